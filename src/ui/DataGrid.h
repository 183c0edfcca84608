#pragma once
// The grid of every list, report and picker page: a read-only table over a
// record set whose columns are bound to fields by name, with
//
// - a footer row of sums ("合计" under the first column, sums, counts or
//   averages under the columns given a footer kind),
// - title-click sorting in memory (first click ascending, each further
//   click on the same title reversing),
// - columns that can be resized, moved and hidden, and a layout that the
//   data module stores in GridDB/<form>.db (SaveDBGridCol in ui/DmWindows.h) and
//   restores (GetDBGridCol),
// - the text "暂无数据显示" while it holds no row,
// - unreviewed documents (IsSH false) drawn in red where the page asks,
// - whole-row selection that follows the record set's current row and
//   moves it, and the font size of the settings (gFontSize),
// - the find dialog on Ctrl+F.
//
// Columns are addressed by their display position (0 = leftmost, hidden
// columns included), as a page sees them. Without columns of its own the
// grid shows one column per field of the record set and follows the fields
// whenever the record set opens another query, keeping width, visibility,
// order and footer of the fields it already had. The grid's object name is
// set by the page (the name its layout keys carry).
#include "core/GridLayout.h"
#include "core/UnitDm.h"
#include "ui/TRecordSetModel.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>
#include <QTableView>
#include <functional>
#include <optional>
#include <utility>

class DataGridFooter;

// Footer kinds of a grid column.
enum TFooterValueType { fvtNon, fvtSum, fvtCount, fvtAvg, fvtStaticText };

// The rows a page reads at a time from a result it shows (the first
// screen and more as the grid scrolls).
inline constexpr int kPageFetchBatch = 256;
class QAction;
class TfrmGridFind;

// One column of a grid.
struct DataGridColumn {
    QString fieldName;
    QString caption;            // the title; empty: the field's caption
    int width = 100;            // pixels, kept while hidden
    bool visible = true;
    TFooterValueType footerKind = fvtNon;
    QString footerText;         // shown for fvtStaticText
};

// The columns of a grid over the record set's model: column i of this model
// is column i of the grid in the order the columns were made (the display
// order is the header's). Rows have the odd/even background colours.
class DataGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataGridModel(QObject* parent = nullptr);

    TRecordSetModel* Source() { return &source_; }
    TRecordSet* RecordSet() const { return source_.RecordSet(); }

    // Columns made by the page; false while the grid follows the fields.
    bool CustomColumns() const { return custom_; }
    const QList<DataGridColumn>& Columns() const { return cols_; }
    DataGridColumn& Column(int logical) { return cols_[logical]; }
    // The record set's field of a column, or -1 (not open, no such field).
    int FieldOf(int logical) const;
    QString Title(int logical) const;

    void AddColumn(const DataGridColumn& c);
    void ClearColumns(); // back to one column per field
    // Replaces the columns (in the order given).
    void SetColumns(const QList<DataGridColumn>& cols, bool custom);

    QColor oddRowColor{246, 246, 246}; // rows 1, 3, 5, ... as counted on screen
    QColor evenRowColor{255, 255, 255};

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // The grid's display order (logical columns from left to right), read
    // when the columns follow new fields.
    std::function<QList<int>()> displayOrder;
    // True once after a reset that made the columns anew (in display order).
    bool TakeRebuilt() { return std::exchange(rebuilt_, false); }

private:
    void remap();
    bool followFields(); // auto columns: true when the columns changed

    TRecordSetModel source_;
    QList<DataGridColumn> cols_;
    QList<int> map_; // column -> source column, or -1
    bool custom_ = false;
    bool rebuilt_ = false;
};

class DataGrid : public QTableView {
    Q_OBJECT
public:
    static QString EmptyText() { return QStringLiteral("暂无数据显示"); }
    static constexpr int DefaultRowHeight = 20;

    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    // --- data ---------------------------------------------------------------
    void SetRecordSet(TRecordSet* rs);
    TRecordSet* RecordSet() const { return model_->RecordSet(); }
    // True when the record set is set and open (the condition of the layout
    // services).
    bool RecordSetActive() const;
    DataGridModel* GridModel() const { return model_; }

    // --- columns (by display position) ----------------------------------------
    // Adds a column bound to a field at the right end; the first call ends
    // the one-column-per-field mode.
    void AddColumn(const QString& fieldName, const QString& caption = QString(), int width = 100);
    void ClearColumns();
    int ColumnCount() const;
    DataGridColumn Column(int pos) const;
    QString ColumnFieldName(int pos) const;
    QString ColumnTitle(int pos) const; // what the title shows
    int ColumnWidth(int pos) const;     // also of a hidden column
    bool ColumnVisible(int pos) const;
    void SetColumnWidth(int pos, int width);
    void SetColumnVisible(int pos, bool visible);
    void SetColumnCaption(int pos, const QString& caption);
    void MoveColumn(int from, int to);
    // Display position of the first column bound to the field (letter case
    // ignored), or -1.
    int ColumnPosition(const QString& fieldName) const;
    // The visible columns in display order.
    QList<int> VisibleColumns() const;

    // A stored layout, one entry per column by its present display position:
    // the display position, width and visibility it had (each optional).
    // Columns with a position take it in the order of those positions;
    // columns without one keep their place among them.
    using LayoutItem = TGridColumnLayout;
    void ApplyLayout(const QList<LayoutItem>& byPosition);

    // --- footer ---------------------------------------------------------------
    void SetFooterVisible(bool on);
    bool FooterVisible() const { return footerVisible_; }
    void SetColumnFooter(int pos, TFooterValueType kind, const QString& text = QString());
    TFooterValueType ColumnFooterKind(int pos) const;
    // The text the footer shows under a column: its static text, or the sum,
    // count or average of the column's field over all rows in the field's
    // display format ("" for a field that cannot be summed).
    QString FooterText(int pos) const;

    // --- sorting --------------------------------------------------------------
    // What a click on a column title does: sorts the record set in memory by
    // the column's field, ascending unless it is sorted ascending by it
    // already, then descending. Columns of fields named in SetNoSortFields
    // and columns without a field ignore it.
    void TitleClick(int pos);
    void SetNoSortFields(const QStringList& fields);
    void SetTitleSort(bool on) { titleSort_ = on; }
    // The column the record set is sorted by (display position) and its
    // order; -1 when it is not sorted by one column of the grid.
    int SortColumn() const;
    Qt::SortOrder SortOrder() const;

    // --- look -----------------------------------------------------------------
    // Red text for rows whose IsSH is false (document lists, detail reports).
    void SetUnreviewedInRed(bool on);
    int RowHeight() const { return rowHeight_; }
    void SetRowHeight(int h);
    int RowLines() const { return rowLines_; }
    // Applies a font size in points (the pages pass gFontSize; the grid takes
    // it at creation when it is set).
    void SetFontSize(int points);

    // --- find -----------------------------------------------------------------
    // Moves the current cell to the next cell after it, downwards or upwards
    // and going on from the other end, whose shown text contains `text`
    // (letter case ignored): in the column at display position `pos`, or in
    // every visible column when pos is -1. False when no cell holds it.
    bool FindText(const QString& text, int pos = -1, bool forward = true);
    // Ctrl+F: shows the grid's find dialog (made on first use).
    void ShowFindDialog();
    // The find dialog once shown, else nullptr.
    TfrmGridFind* FindDialog() const { return find_; }
    QAction* actFind;

Q_SIGNALS:
    void TitleClicked(int pos);

protected:
    void paintEvent(QPaintEvent* e) override;
    void updateGeometries() override;
    void changeEvent(QEvent* e) override;

private:
    friend class DataGridFooter;
    int logical(int pos) const;
    void afterReset();
    void pushToHeader();
    void syncSortIndicator();
    void selectCurrent();
    // The values of every field of a record set row, as one text.
    static QString rowKey(const TRecordSet& rs, int row);
    void placeFooter();
    void footerChanged();
    std::optional<QString> computeFooter(int logical) const;
    std::optional<QString> engineFooter(int logical) const;

    DataGridModel* model_;
    DataGridFooter* footer_ = nullptr;
    TfrmGridFind* find_ = nullptr;
    bool footerVisible_ = false;
    bool titleSort_ = true;
    bool syncing_ = false;
    bool redRows_ = false;
    int rowHeight_ = DefaultRowHeight;
    int rowLines_ = 0;
    QStringList noSort_;
    mutable QList<std::optional<QString>> footerCache_;
    mutable bool footerDirty_ = true;
};
