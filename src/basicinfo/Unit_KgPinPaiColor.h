#pragma once
// The name-list dialog TfrmGroup: keeps one of the six simple lists
// (1 colours, 2 brands, 3 models (规格), 4 stock in/out types,
// 5 settlement methods, 6 units; ClassRules.h) and hands back the picked
// name.
//
//     TfrmGroup dlg;            // no owner
//     dlg.ShowME(6);            // returns when the dialog closes
//     QString unit = dlg.FClassName; // empty: nothing picked
#include "ui/UnitBaseForm.h"
#include "core/db/TRecordSet.h"

class DataGrid;
class QPushButton;
struct TNameListKind;

class TfrmGroup : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmGroup(QWidget* parent = nullptr);
    ~TfrmGroup() override;

    // Loads the list of that table type and shows the dialog modally.
    void ShowME(int TableType);

    TRecordSet dsQry; // the list's rows, field "名称"
    DataGrid* DBGrid;
    QPushButton* btnAdd;   // "新增(&A)"
    QPushButton* btnMod;   // "修改(&M)"
    QPushButton* btnDel;   // "删除(&D)"
    QPushButton* BitBtn1;  // "选入(&S)"
    QPushButton* btnClose; // "关闭(&C)"

    QString FClassName;

public Q_SLOTS:
    void btnAddClick();
    void btnModClick();
    void btnDelClick();
    void DBGridDblClick(); // picks the current name and closes
    void btnCloseClick();

protected:
    void done(int r) override; // FormClose: the rows are closed

private:
    int FTableType = 0;
    const TNameListKind* kind() const;
};
