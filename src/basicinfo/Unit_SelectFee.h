#pragma once
// The fee picker: a modal dialog listing the fee items, for the lines of
// income and expense documents. The chosen item's name is left in
// FstrFeeName ("" when cancelled). Esc does nothing here; the grid does not
// sort.
#include "ui/UnitBaseForm.h"
#include "core/db/TRecordSet.h"

class DataGrid;
class QPushButton;

class TfrmSelectFee : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmSelectFee(QWidget* parent = nullptr);
    ~TfrmSelectFee() override;

    DataGrid* DBGrid;
    QPushButton* btnSelect; // "选择(&S)"
    QPushButton* btnClose;  // "关闭(&C)"
    QPushButton* BitBtn1;   // "增加费用"
    TRecordSet ADODataSet1;

    QString FstrFeeName;

    // Handlers.
    void FormShow();
    void btnSelectClick();
    void btnCloseClick();
    void BitBtn1Click();
    void DBGridDblClick() { btnSelectClick(); }
    void DBGridKeyDown(int key);

protected:
    bool FormKeyPress(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void FormCreate();
};

// The picker shown modally, as PickFee runs it when the program starts
// (tests put it back after a hook of their own): the chosen item's name.
QString RunFeePicker();
