#pragma once
// The stock warning: a modal dialog listing the goods whose stock on hand
// lies outside their stock limits, as Tdm::IfShowStockWarning left them in
// dm->dsQryShowWarning. The main window shows it at its first painting.
// The grid's layout is restored under the form's name when shown and saved
// when the dialog closes.
#include "ui/UnitBaseForm.h"

class DataGrid;
class QLabel;
class QPushButton;

class TfrmShowStockWarning : public TfrmBase {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 837;
    static constexpr int ClientHeight = 467;

    explicit TfrmShowStockWarning(QWidget* parent = nullptr);

    DataGrid* DBGrid;
    QLabel* Label1;       // the note on switching the warning off
    QPushButton* BitBtn1; // "导出Excel"
    QPushButton* btnYes;  // "知道了"

    // "导出Excel": the grid into a workbook whose sheet is StockWarning,
    // after the save dialog.
    void BitBtn1Click();

    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;
};
