#pragma once
// The line grid of the document entry forms: a table view over the cells
// of TBillGridData with the entry forms' drawing, cell editor and key
// hooks, and the model and drawing that other line grids share.
#include "framework/BillInputRules.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableView>
#include <functional>

class QHeaderView;
class QPainter;
class QStyleOptionViewItem;

// Paints a cell of a line grid as the entry forms show it: rows white and
// light grey in turn, black text two pixels in, a light grey frame one
// pixel outside the cell.
void PaintLineGridCell(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& i);
// The title row of a line grid: light blue, 30 pixels high, titles six
// pixels in.
void StyleLineGridHeader(QHeaderView* h);
// The rows of a line grid: Tab moves between the cells, no grid lines, no
// wrapping, no row numbers, rows 25 pixels high.
void StyleLineGridRows(QTableView* v);

// The model of a line grid over its cells: a row for each row of the data
// below the titles, which are the column headers. What a cell shows and
// takes, and whether it may be edited, are the grid's own.
class TLineGridModel : public QAbstractTableModel {
public:
    TLineGridModel(TBillGridData& data, QObject* parent) : QAbstractTableModel(parent), data_(data) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    // The cell (col, row) of the data changed; row 0 is a title.
    void cellChanged(int col, int row);
    void resetAll();

protected:
    TBillGridData& data_;
};

// The lines of a document grid.
inline constexpr int BillGridLines = 100;

// The line grid: cells addressed by column and row as in TBillGridData
// (row 0 the titles, shown as the column headers; column 0 the line
// numbers). Editing is switched on and off by the entry form per cell; the
// editor shows the exact value of a number cell.
class TStringGrid : public QTableView {
    Q_OBJECT
public:
    explicit TStringGrid(QWidget* parent = nullptr);
    ~TStringGrid() override;

    TBillGridData& Data() { return data_; }
    const TBillGridData& Data() const { return data_; }

    int ColCount() const { return data_.ColCount(); }
    int RowCount() const { return data_.RowCount(); }
    void SetColCount(int n) { data_.SetColCount(n); }
    void SetRowCount(int n) { data_.SetRowCount(n); }
    QString Cells(int col, int row) const { return data_.Cells(col, row); }
    void SetCells(int col, int row, const QString& text) { data_.SetCells(col, row, text); }

    // The current cell (row 1 at least while there are lines).
    int Col() const;
    int Row() const;
    void SetCell(int col, int row);

    int ColWidths(int col) const { return columnWidth(col); }
    void SetColWidth(int col, int width) { setColumnWidth(col, width); }
    // The cell's rectangle in the grid widget's coordinates.
    QRect CellRect(int col, int row) const;

    // The most characters the cell editor of a column takes (0: no limit),
    // for columns whose text is stored in a text column.
    void SetColMaxLength(int col, int chars) { maxLengths_[col] = chars; }
    int ColMaxLength(int col) const { return maxLengths_.value(col); }

    // Cell editing, and opening the editor on the current cell; an editor
    // already open gets the keyboard focus.
    bool Editing() const { return editing_; }
    void SetEditing(bool on);
    void ShowEditor();
    // Ends an open editor, keeping what was typed.
    void CommitEditor();
    // The open cell editor, else nullptr.
    QWidget* OpenEditor() const;
    // Makes the cell current and puts the keyboard there: into its editor
    // when the cell may be edited, else onto the grid.
    void FocusCell(int col, int row);
    // Keeps the line numbers in view whenever the cell and the columns left
    // of it fit in the grid together.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

    // Hooks of the entry form. Key presses (also those of the cell editor):
    // OnKeyDown sees each key first and consumes it by returning true;
    // OnKeyPress filters typed characters (false drops the character);
    // OnKeyUp runs after a key is released. OnDblClick runs once the double
    // click (on the grid or in a cell editor) has been delivered, so that
    // what it opens may close the editor.
    std::function<bool(QKeyEvent*)> OnKeyDown;
    std::function<bool(const QString& text)> OnKeyPress;
    std::function<void()> OnKeyUp;
    std::function<void()> OnClick;
    std::function<void()> OnDblClick;
    std::function<void(int col, int row)> OnSelectCell;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    friend class TStringGridModel;
    friend class TStringGridDelegate;
    bool handleKeyPress(QKeyEvent* e);
    void queueDblClick();
    TBillGridData data_;
    QHash<int, int> maxLengths_;
    QAbstractTableModel* model_;
    bool editing_ = false;
    bool dblClickQueued_ = false;
    QPointer<QWidget> editor_;
    QPersistentModelIndex editIndex_;
    QString editBefore_;
};
