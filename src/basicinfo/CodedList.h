#pragma once
// The list page of a coded record kind (partners, employees; a tabbed page
// of the kind's menu item): the grid of the kind's data module record set,
// the kind tree on the left where the kind has one, the search bar with the
// pinyin rebuild "生成拼音简码", the kind's editor for adding, changing and
// viewing, the usage checks before a delete, and the kind's import on the
// relabelled print button "导入".
#include "basicinfo/CodedKinds.h"
#include "framework/UnitBaseBaseInfoLeftManager.h"

#include <functional>

class QPushButton;
class TfrmCodedEdit;

class TfrmCodedList : public TfrmBaseBaseInfoLeftManager {
    Q_OBJECT
public:
    TfrmCodedList(const TCodedKind& kind, QWidget* parent);

    void AddRecord() override;
    void EditRecord() override;
    void DelRecord() override;
    void ViewRecord() override;
    void RefreshRecord(const QString& AWhere) override;
    void FillComboBoxField() override;

    const TCodedKind& Kind() const { return kind_; }

    // tvClass: the kind tree; none for a kind without one.
    QPushButton* BitBtn1;  // "生成拼音简码"

public Q_SLOTS:
    void tvClassChange();
    void BitBtn1Click();

protected:
    // The first showing: the kind's rights, every record, the stored layout.
    void FormShow() override;

private:
    TRecordSet& records() const;
    // False, after the warning `emptyText`, when the list is empty.
    bool needRows(const QString& emptyText) const;
    // The kind's editor, run by `op`; a failure to open it is shown.
    void runEditor(const std::function<void(TfrmCodedEdit&)>& op);
    // The editor opened by `open` on the current row's code, after the
    // warning `emptyText` on an empty list.
    void runOnCurrent(const QString& emptyText, void (TfrmCodedEdit::*open)(const QString&));

    const TCodedKind& kind_;
};
