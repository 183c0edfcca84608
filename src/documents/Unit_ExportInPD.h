#pragma once
// The count dialog of the stocktaking (盘点机数据导入) and the filling of a
// stocktaking's lines from it.
#include "ui/UnitBaseForm.h"
#include "core/db/TAdoConnection.h"
#include "documents/CountFileReader.h"
#include "documents/CountImport.h"
#include "framework/BillInputRules.h"

#include <QTableView>

class QComboBox;
class QLineEdit;
class QPushButton;

// The dialog's grid: two columns, barcode (0) and quantity (1), row 0 the
// titles shown as the column headers and 1000 rows below; every cell may be
// edited; whole rows are selected.
class TCountGrid : public QTableView {
    Q_OBJECT
public:
    explicit TCountGrid(QWidget* parent = nullptr);
    ~TCountGrid() override;

    int ColCount() const { return data_.ColCount(); }
    int RowCount() const { return data_.RowCount(); }
    QString Cells(int col, int row) const { return data_.Cells(col, row); }
    void SetCells(int col, int row, const QString& text) { data_.SetCells(col, row, text); }
    // Ends an open editor, keeping what was typed.
    void CommitEditor();

private:
    friend class TCountGridModel;
    TBillGridData data_;
    QAbstractTableModel* model_;
};

class TfrmExportInPD : public TfrmBase {
    Q_OBJECT
public:
    static constexpr int CountRows = 1000;

    explicit TfrmExportInPD(QWidget* parent = nullptr);

    QComboBox* ComboBox1;  // the separator: "逗号", "TAB制表符"
    QPushButton* BitBtn1;  // "导入TXT文件"
    TCountGrid* strGrid;
    QLineEdit* edtQty;     // "共计行数"
    QPushButton* BitBtn2;  // "生成盘点"
    QPushButton* BitBtn3;  // "清空表格"

    // True once the grid was confirmed with 生成盘点.
    bool iFlag = false;

    // The rows with a barcode, in row order: barcode and quantity trimmed.
    QList<TCountRow> Rows() const;

    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();

private:
    // Reads the file into the free rows.
    void readFile(const QString& path, TCountSeparator sep);
    bool running_ = false;
};

// Fills the stocktaking grid from a counter's files through the count
// dialog: tells that the lines will be replaced, shows the dialog modally
// and, once the operator confirmed it, clears the lines and puts each
// counted goods (looked up by barcode on `con`) onto them, then tells what
// was not taken. False when the dialog was left without confirming or the
// goods could not be read (the error shown): the grid is untouched.
bool RunCountImport(TAdoConnection& con, TBillGridData& grid);
