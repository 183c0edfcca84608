#pragma once
// The partner list "客户,供应商资料管理" (a tabbed page of the menu item
// mmCustom): the grid of Tdm::dsQryZlCustom with the type tree on its left,
// the search bar with the pinyin rebuild, the partner editor for adding and
// changing, the usage checks before a delete, and the partner import on the
// relabelled print button "导入".
#include "framework/UnitBaseBaseInfoLeftManager.h"

class QTreeWidget;
class QPushButton;

class TfrmZlCustom : public TfrmBaseBaseInfoLeftManager {
    Q_OBJECT
public:
    explicit TfrmZlCustom(QWidget* parent = nullptr);
    ~TfrmZlCustom() override;

    void AddRecord() override;
    void EditRecord() override;
    void DelRecord() override;
    void ViewRecord() override;
    void RefreshRecord(const QString& AWhere) override;
    void PrintRecord() override {}
    void FillComboBoxField() override;

    QTreeWidget* tvClass;  // "所有分类" and the three kinds
    QPushButton* BitBtn1;  // "生成拼音简码"

public Q_SLOTS:
    void tvClassChange();
    void BitBtn1Click();
    void btnPrintClick();

protected:
    // The first showing: rights of mmCustom, every partner, the stored layout.
    void FormShow();
    void showEvent(QShowEvent* e) override;
    void FormClose() override;

private:
    bool hasRows() const;
    // The trimmed code of the current row.
    QString currentCode() const;
    bool shown_ = false;
};

extern TfrmZlCustom* frmZlCustom;
