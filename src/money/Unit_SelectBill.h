#pragma once
// The open-document picker ("单据选择") of the receipt and payment forms:
// for one partner, every reviewed document with an amount outstanding
// (OpenDocumentQuery), narrowed to a period by "过滤" and "搜索(&F)",
// sorted by a click on a column title, several rows selected at once. The
// rows selected when the dialog closes, however it is closed, are what the
// caller takes. The dialog writes nothing.
#include "money/OpenDocumentQuery.h"

#include "ui/UnitBaseForm.h"

#include <QList>
#include <QStringList>
#include <QString>
#include <functional>

class QCheckBox;
class QDateEdit;
class QPushButton;
class DataGrid;

class TfrmSelectBill : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmSelectBill(QWidget* parent = nullptr);
    ~TfrmSelectBill() override;

    // Set by the caller before showing: "OUT" (receipt) or "IN" (payment),
    // letter case ignored; and the partner's code.
    QString FType;
    QString FCode;

    QCheckBox* btnCheck;   // "过滤"
    QDateEdit* dDate1;     // "开始日期"
    QDateEdit* dDate2;     // "结束日期"
    QPushButton* btnSearch; // "搜索(&F)"
    QPushButton* btnSelect; // "确认选择"
    DataGrid* DBGrid;

    // Lists the partner's open documents again (with the period while
    // "过滤" is ticked) and restores the stored grid layout. A database
    // error reaches the caller.
    void ShowBillInfo();
    // Shows the dialog modally; ShowBillInfo runs as it opens.
    int ShowModal();
    // The selected rows, in the order the grid lists them.
    QList<TOpenDocument> SelectedDocuments() const;

public Q_SLOTS:
    void btnSelectClick();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    bool layoutSaved_ = false;
};

// What the receipt and payment forms call: shows the picker for `type`
// ("OUT", "IN") and the partner `partnerCode` and returns the documents
// selected when it closed (none when nothing was selected). Tests put in
// their own picker with SetOpenDocPicker. A database error reaches the
// caller.
using TOpenDocPickerHook = std::function<QList<TOpenDocument>(const QString& type, const QString& partnerCode)>;
void SetOpenDocPicker(TOpenDocPickerHook hook);
QList<TOpenDocument> PickOpenDocuments(const QString& type, const QString& partnerCode);
