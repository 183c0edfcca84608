#pragma once
// The column chooser "表格列设置" that every list and report page opens with
// its "设置" button: one row per grid column, ticked while the column is
// shown. Saving sets the visibility of every column whose title equals a
// row's text (surrounding blanks ignored), so columns sharing a title change
// together; the page stores the visibility with its layout when it closes.
#include "ui/UnitBaseForm.h"

#include <QPointer>

class DataGrid;
class QPushButton;
class QTableWidget;

class TfrmSetCol : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmSetCol(QWidget* parent = nullptr);
    ~TfrmSetCol() override;

    // Nothing without a grid; otherwise fills lView from the grid's columns
    // in display order and shows the dialog modally.
    void ShowMe(DataGrid* dbgrid);

    QTableWidget* lView;   // per grid column: "是否显示" (check box), "列名" (its title)
    QPushButton* btnSave;  // "保存设置(&S)"
    QPushButton* btnCancel; // "取消设置(&C)"

public Q_SLOTS:
    // "确定要设置当前的列参数吗？": on yes the check marks become the columns'
    // visibility, "设置成功。", and the dialog closes; on no it stays open.
    void btnSaveClick();
    void btnCancelClick();

private:
    QPointer<DataGrid> gGrid;
};
