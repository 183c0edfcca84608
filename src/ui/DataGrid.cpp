/*
 * Shows a record set in a table view with movable and hideable columns, sorting by title click, a
 * search and an optional footer. DataGridModel relays the signals of an inner record-set model and
 * maps its own column list to fields by name; DataGrid keeps header, selection, sort mark and
 * footer in step with it. Two numberings meet here: the model and the header sections use logical
 * indexes, while the grid's column methods take display positions and convert them with logical().
 * The syncing_ flag marks changes the grid makes itself, so that its signal handlers do not send
 * them back. Footer texts are computed on demand and cached until something changes.
 */
#include "ui/DataGrid.h"

#include "core/GridFind.h"
#include "ui/GridFindDialog.h"
#include "ui/UnitMsgDialog.h"
#include "ui/UnitProcess.h"
#include "core/RunState.h"

#include <QAction>
#include <QBrush>
#include <QEvent>
#include <QHash>
#include <QHeaderView>
#include <QItemSelection>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <numeric>

namespace {

// Used to align a fixed footer text like the values above it: right for these kinds, left for the
// others.
bool isNumericKind(TFieldKind k)
{
    switch (k) {
    case TFieldKind::Money:
    case TFieldKind::Price:
    case TFieldKind::Count:
    case TFieldKind::Integer:
    case TFieldKind::AutoInc:
        return true;
    default:
        return false;
    }
}

// The sort of a record set when it is by one field: its name and order.
std::optional<std::pair<QString, Qt::SortOrder>> singleSort(const TRecordSet* rs)
{
    if (!rs)
        return std::nullopt;
    // simplified() collapses runs of blanks, so "Name   desc" splits into two words and gives
    // Name, descending. A sort by several fields, or words in another form, gives nothing, and the
    // header then shows no mark.
    const QString sortText = rs->SortText().simplified();
    if (sortText.isEmpty() || sortText.contains(u','))
        return std::nullopt;
    const QStringList w = sortText.split(u' ');
    if (w.size() == 1)
        return std::pair{w[0], Qt::AscendingOrder};
    if (w.size() == 2 && w[1].compare(QStringLiteral("DESC"), Qt::CaseInsensitive) == 0)
        return std::pair{w[0], Qt::DescendingOrder};
    if (w.size() == 2 && w[1].compare(QStringLiteral("ASC"), Qt::CaseInsensitive) == 0)
        return std::pair{w[0], Qt::AscendingOrder};
    return std::nullopt;
}

} // namespace

// ---------------------------------------------------------------------------
// DataGridModel

DataGridModel::DataGridModel(QObject* parent) : QAbstractTableModel(parent)
{
    connect(&source_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    // Columns and field numbers are redone between beginResetModel and endResetModel, so a view
    // does not see old columns over new fields. The result is kept in rebuilt_ for the grid to
    // collect in afterReset.
    connect(&source_, &QAbstractItemModel::modelReset, this, [this] {
        rebuilt_ = followFields();
        remap();
        endResetModel();
    });
    // Rows correspond one to one with the source, so row numbers pass through unchanged here and
    // in the removal below.
    connect(&source_, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex&, int f, int l) { beginInsertRows({}, f, l); });
    connect(&source_, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
    connect(&source_, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int f, int l) { beginRemoveRows({}, f, l); });
    connect(&source_, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
    // Source columns are field numbers and do not match this model's columns, so a change is
    // widened to the whole width of the rows concerned.
    connect(&source_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& tl, const QModelIndex& br, const QList<int>& roles) {
                if (cols_.isEmpty())
                    return;
                Q_EMIT dataChanged(index(tl.row(), 0), index(br.row(), int(cols_.size()) - 1), roles);
            });
    connect(&source_, &QAbstractItemModel::headerDataChanged, this, [this] {
        if (!cols_.isEmpty())
            Q_EMIT headerDataChanged(Qt::Horizontal, 0, int(cols_.size()) - 1);
    });
}

// Makes the columns match the record set's fields and returns whether the list was replaced. It
// has to run inside a model reset and be followed by remap(), because it changes cols_ without
// telling the views.
bool DataGridModel::followFields()
{
    // Columns set by hand stay as they are. With no record set or no fields the present list stays
    // too, so its widths and captions are still there when fields appear.
    const TRecordSet* rs = RecordSet();
    if (custom_ || !rs || rs->FieldCount() == 0)
        return false;
    QStringList names;
    for (int i = 0; i < rs->FieldCount(); ++i)
        names << rs->Field(i).name;
    QStringList have;
    for (const DataGridColumn& c : cols_)
        have << c.fieldName;
    auto folded = [](QStringList l) {
        for (QString& s : l)
            s = s.toCaseFolded();
        return l;
    };
    // Order counts as well as names. After columns were carried over in display order this can
    // differ on later resets too; the rebuild then yields the columns in the order shown.
    if (folded(names) == folded(have))
        return false;

    // Fields already shown keep their settings and their display order;
    // new fields follow in the record set's order.
    QList<int> order = displayOrder ? displayOrder() : QList<int>();
    // The header's order can be used if it covers the same number of columns; otherwise, or with
    // no callback set, the list's own order stands.
    if (order.size() != cols_.size()) {
        order.resize(cols_.size());
        std::iota(order.begin(), order.end(), 0);
    }
    QList<DataGridColumn> next;
    // Marks fields that already have a column, so a field shown twice keeps just its first column
    // here. Example: columns shown as C, A, B and new fields A, C, D give C, A from the first
    // loop, B drops out, and the second loop appends D.
    QList<bool> taken(names.size(), false);
    for (int l : order) {
        const int f = rs->FieldIndex(cols_[l].fieldName);
        if (f < 0 || taken[f])
            continue;
        taken[f] = true;
        DataGridColumn c = cols_[l];
        // Takes over the record set's own spelling of the name.
        c.fieldName = names[f];
        next << c;
    }
    for (int f = 0; f < names.size(); ++f) {
        if (taken[f])
            continue;
        DataGridColumn c;
        c.fieldName = names[f];
        next << c;
    }
    cols_ = next;
    return true;
}

// Stores the field number of each column, or -1 where there is none. It must run after a change to
// the columns or the fields, or FieldOf would point cells and footers at the wrong field.
void DataGridModel::remap()
{
    map_.clear();
    const TRecordSet* rs = RecordSet();
    for (const DataGridColumn& c : cols_)
        map_ << (rs ? rs->FieldIndex(c.fieldName) : -1);
}

int DataGridModel::FieldOf(int logical) const
{
    return logical >= 0 && logical < map_.size() ? map_[logical] : -1;
}

QString DataGridModel::Title(int logical) const
{
    if (logical < 0 || logical >= cols_.size())
        return {};
    // The column's own caption wins, then the caption of its field, then the bare field name.
    // RecordSet() is not null where FieldOf gives a number, because remap() stores -1 without a
    // record set.
    const DataGridColumn& c = cols_[logical];
    if (!c.caption.isEmpty())
        return c.caption;
    const int f = FieldOf(logical);
    if (f >= 0)
        return RecordSet()->Field(f).caption;
    return c.fieldName;
}

void DataGridModel::AddColumn(const DataGridColumn& c)
{
    // The first column added by hand replaces the automatic ones and switches the model to custom
    // mode. With fields A, B, C shown, adding B leaves B alone; the next call appends to it.
    if (!custom_) {
        SetColumns({c}, true);
        return;
    }
    const int n = int(cols_.size());
    beginInsertColumns({}, n, n);
    cols_ << c;
    remap();
    endInsertColumns();
}

// Leaving custom mode lets followFields() refill the list at once from the fields of the record
// set, if it has some.
void DataGridModel::ClearColumns() { SetColumns({}, false); }

void DataGridModel::SetColumns(const QList<DataGridColumn>& cols, bool custom)
{
    beginResetModel();
    cols_ = cols;
    custom_ = custom;
    followFields();
    // Set whatever followFields() returned: the list is new in either case, and afterReset must
    // put the header sections back in plain order.
    rebuilt_ = true;
    remap();
    endResetModel();
}

int DataGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : source_.rowCount();
}

int DataGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(cols_.size());
}

QVariant DataGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= cols_.size())
        return {};
    // Answered before the field lookup, so a column without a field is striped too. Row index 0 is
    // the first row and so takes the odd colour.
    if (role == Qt::BackgroundRole)
        return QBrush(index.row() % 2 == 0 ? oddRowColor : evenRowColor);
    if (role == TRecordSetModel::FieldNameRole)
        return cols_[index.column()].fieldName;
    const int sc = FieldOf(index.column());
    if (sc < 0)
        return {};
    return source_.data(source_.index(index.row(), sc), role);
}

bool DataGridModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && source_.canFetchMore({});
}

void DataGridModel::fetchMore(const QModelIndex& parent)
{
    TRecordSet* rs = RecordSet();
    if (parent.isValid() || !rs)
        return;
    try {
        // Called on the record set directly so that a failed read is caught here and does not
        // travel up through the view that asked for rows.
        rs->FetchMore();
    } catch (const EDatabaseError& e) {
        // The rows read so far stay; the box shows once the view is done.
        const QString message = e.Message();
        // The text is copied because the exception ends with the handler. With the model as
        // context object, the box is dropped if the model is destroyed before the timer fires.
        QTimer::singleShot(0, this, [message] { ShowError(message); });
    }
}

QVariant DataGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row titles are counted from 1.
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (section < 0 || section >= cols_.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return Title(section);
    case Qt::InitialSortOrderRole:
        return int(Qt::AscendingOrder);
    case TRecordSetModel::FieldNameRole:
        return cols_[section].fieldName;
    default:
        return {};
    }
}

Qt::ItemFlags DataGridModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// ---------------------------------------------------------------------------
// The footer row: one cell under each visible column, aligned with the
// title row as the grid scrolls and its columns move.

class DataGridFooter : public QWidget {
public:
    explicit DataGridFooter(DataGrid* grid) : QWidget(grid), grid_(grid)
    {
        setObjectName(QStringLiteral("footer"));
        // Tells Qt not to clear the background first, which holds as long as paintEvent starts by
        // filling the whole rectangle.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QColor back(236, 236, 236);
        const QColor line(200, 200, 200);
        p.fillRect(rect(), back);
        p.setPen(line);
        p.drawLine(0, 0, width(), 0);
        QHeaderView* h = grid_->horizontalHeader();
        const DataGridModel* m = grid_->model_;
        // Walks the header by display position but asks for sizes by logical index.
        // sectionViewportPosition already includes the scroll offset, which puts each cell under
        // its title.
        for (int pos = 0; pos < h->count(); ++pos) {
            const int l = h->logicalIndex(pos);
            if (h->isSectionHidden(l))
                continue;
            const int x = h->sectionViewportPosition(l);
            const int w = h->sectionSize(l);
            // Columns out of sight are left out before computeFooter, which may query the engine
            // or read all remaining rows.
            if (x + w < 0 || x > width())
                continue;
            const QRect cell(x, 1, w, height() - 1);
            p.setPen(line);
            p.drawLine(cell.right(), 0, cell.right(), height());
            const std::optional<QString> text = grid_->computeFooter(l);
            if (!text || text->isEmpty())
                continue;
            const DataGridColumn& c = m->Columns()[l];
            const int f = m->FieldOf(l);
            // Counts, sums and averages stand at the right; a fixed text follows the kind of its
            // field and stands at the left if the column has none.
            bool right = c.footerKind == fvtCount;
            if (c.footerKind == fvtSum || c.footerKind == fvtAvg)
                right = true;
            if (c.footerKind == fvtStaticText && f >= 0)
                right = isNumericKind(m->RecordSet()->Field(f).kind);
            p.setPen(palette().color(QPalette::Text));
            p.drawText(cell.adjusted(4, 0, -4, 0), (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, *text);
        }
    }

private:
    DataGrid* grid_;
};

// ---------------------------------------------------------------------------
// DataGrid

DataGrid::DataGrid(QWidget* parent) : QTableView(parent), model_(new DataGridModel(this))
{
    // Gives the model the logical indexes from left to right. During a reset the header still
    // holds its old sections, so followFields can read the order the user last saw.
    model_->displayOrder = [this] {
        QList<int> order;
        QHeaderView* h = horizontalHeader();
        for (int pos = 0; pos < h->count(); ++pos)
            order << h->logicalIndex(pos);
        return order;
    };
    footer_ = new DataGridFooter(this);
    footer_->hide();
    setModel(model_);

    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    QHeaderView* h = horizontalHeader();
    h->setSectionsMovable(true);
    h->setSectionsClickable(true);
    h->setSortIndicatorShown(true);
    // Section -1 means that no title carries the arrow.
    h->setSortIndicator(-1, Qt::AscendingOrder);
    h->setHighlightSections(false);
    h->setMinimumSectionSize(8);
    h->setDefaultSectionSize(100);
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    h->setMinimumHeight(DefaultRowHeight);

    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::white);
    setPalette(pal);

    // The header reports a logical index, while TitleClick takes a display position.
    connect(h, &QHeaderView::sectionClicked, this, [this](int l) { TitleClick(horizontalHeader()->visualIndex(l)); });
    // Keeps the width after a drag by the user. Hiding a section reports size 0, which is ignored
    // so that the column gets its old width back when it is shown again.
    connect(h, &QHeaderView::sectionResized, this, [this](int l, int, int size) {
        if (!syncing_ && size > 0 && l >= 0 && l < model_->Columns().size())
            model_->Column(l).width = size;
        footer_->update();
    });
    connect(h, &QHeaderView::sectionMoved, footer_, qOverload<>(&QWidget::update));
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, footer_, qOverload<>(&QWidget::update));

    // Qt calls slots in the order they were connected. setModel has run by now, so the header and
    // the view have handled a reset before afterReset touches their sections.
    connect(model_, &QAbstractItemModel::modelReset, this, &DataGrid::afterReset);
    connect(model_, &QAbstractItemModel::columnsInserted, this, [this] {
        pushToHeader();
        footerChanged();
    });
    for (auto sig : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model_, sig, this, &DataGrid::footerChanged);
    connect(model_, &QAbstractItemModel::dataChanged, this, &DataGrid::footerChanged);
    connect(model_, &QAbstractItemModel::headerDataChanged, this, &DataGrid::footerChanged);

    // Moves the record set to the row the user goes to. The flag is raised around SetCurrentRow
    // because its CurrentChanged signal would otherwise lead back into selectCurrent.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& cur) {
        TRecordSet* rs = RecordSet();
        if (syncing_ || !rs || !cur.isValid() || cur.row() == rs->CurrentRow())
            return;
        syncing_ = true;
        rs->SetCurrentRow(cur.row());
        syncing_ = false;
    });

    actFind = new QAction(QStringLiteral("查找(&F)..."), this);
    actFind->setObjectName(QStringLiteral("actFind"));
    actFind->setShortcut(QKeySequence::Find);
    // The shortcut answers while the focus is in this grid, so several grids in one window do not
    // compete for it.
    actFind->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(actFind);
    connect(actFind, &QAction::triggered, this, &DataGrid::ShowFindDialog);

    // A font change arrives in changeEvent, which sets the row height on header and footer, so
    // both must exist by now.
    SetFontSize(gFontSize);
}

DataGrid::~DataGrid() = default;

void DataGrid::SetRecordSet(TRecordSet* rs)
{
    // Without this the old record set would go on moving the selection and marking the footer as
    // changed.
    if (TRecordSet* old = RecordSet())
        disconnect(old, nullptr, this, nullptr);
    model_->Source()->SetRecordSet(rs);
    if (rs) {
        connect(rs, &TRecordSet::CurrentChanged, this, [this] {
            if (!syncing_)
                selectCurrent();
        });
        connect(rs, &TRecordSet::FieldChanged, this, &DataGrid::footerChanged);
    }
    if (redRows_)
        model_->Source()->SetRowColor(TRecordSetModel::UnreviewedInRed());
    afterReset();
}

bool DataGrid::RecordSetActive() const { return RecordSet() && RecordSet()->Active(); }

// Brings the view in line with the model after a reset or a new record set. Widths and hidden
// columns go to the header before the row is selected and the footer is placed.
void DataGrid::afterReset()
{
    if (model_->TakeRebuilt()) {
        // The columns were made anew in display order.
        syncing_ = true;
        // The model now lists its columns in display order, so old moves left in the header would
        // shuffle them a second time. A header showing 2, 0, 1 is put back to 0, 1, 2; positions
        // below v are already settled when v is moved.
        QHeaderView* h = horizontalHeader();
        for (int v = 0; v < h->count(); ++v)
            if (h->logicalIndex(v) != v)
                h->moveSection(h->visualIndex(v), v);
        syncing_ = false;
    }
    pushToHeader();
    syncSortIndicator();
    selectCurrent();
    footerChanged();
    updateGeometries();
    viewport()->update();
}

void DataGrid::pushToHeader()
{
    QHeaderView* h = horizontalHeader();
    // Resizing raises sectionResized, whose handler would otherwise write these widths back to the
    // model.
    syncing_ = true;
    verticalHeader()->setDefaultSectionSize(rowHeight_);
    const auto& cols = model_->Columns();
    for (int l = 0; l < cols.size() && l < h->count(); ++l) {
        h->setSectionHidden(l, !cols[l].visible);
        // A hidden column keeps its width in the model and receives it when it becomes visible.
        if (cols[l].visible)
            h->resizeSection(l, cols[l].width);
    }
    // The flag is cleared, not restored to its earlier value, so code that raises syncing_ itself
    // has to finish its guarded part before calling this.
    syncing_ = false;
}

// Puts the selection on the record set's current row. Nothing happens if there is no current row
// or if it lies beyond the rows the model has so far.
void DataGrid::selectCurrent()
{
    TRecordSet* rs = RecordSet();
    if (!rs || rs->CurrentRow() < 0 || rs->CurrentRow() >= model_->rowCount())
        return;
    // The current cell goes to the first visible column, since a cell in a hidden one could not be
    // seen; with all columns hidden it falls back to logical column 0.
    int col = 0;
    const QList<int> vis = VisibleColumns();
    if (!vis.isEmpty())
        col = logical(vis.first());
    if (col >= model_->columnCount())
        return;
    const QModelIndex idx = model_->index(rs->CurrentRow(), col);
    // If the row is already current and marked, the cell is left alone, so the user stays in the
    // same column.
    if (currentIndex().row() == idx.row() && selectionModel()->isRowSelected(idx.row(), {}))
        return;
    syncing_ = true;
    setCurrentIndex(idx);
    syncing_ = false;
}

// --- columns -------------------------------------------------------------

int DataGrid::logical(int pos) const
{
    const QHeaderView* h = horizontalHeader();
    if (pos < 0 || pos >= model_->columnCount())
        return -1;
    // While header and model disagree on the number of columns, the header's order cannot be used
    // and the position itself serves as the logical index.
    const int l = h->count() == model_->columnCount() ? h->logicalIndex(pos) : pos;
    return l >= 0 ? l : pos;
}

void DataGrid::AddColumn(const QString& fieldName, const QString& caption, int width)
{
    DataGridColumn c;
    c.fieldName = fieldName;
    c.caption = caption;
    c.width = width > 0 ? width : 100;
    model_->AddColumn(c);
    // An inserted column is not a reset: the header learns its width here.
    pushToHeader();
}

void DataGrid::ClearColumns() { model_->ClearColumns(); }

int DataGrid::ColumnCount() const { return model_->columnCount(); }

// Returns a copy. A position out of range gives a default column, so the getters built on it
// return default values and do not read past the list.
DataGridColumn DataGrid::Column(int pos) const
{
    const int l = logical(pos);
    return l >= 0 ? model_->Columns()[l] : DataGridColumn();
}

QString DataGrid::ColumnFieldName(int pos) const { return Column(pos).fieldName; }

QString DataGrid::ColumnTitle(int pos) const { return model_->Title(logical(pos)); }

int DataGrid::ColumnWidth(int pos) const { return Column(pos).width; }

bool DataGrid::ColumnVisible(int pos) const { return logical(pos) >= 0 && Column(pos).visible; }

void DataGrid::SetColumnWidth(int pos, int width)
{
    const int l = logical(pos);
    if (l < 0 || width <= 0)
        return;
    // Written to the model first, as pushToHeader takes its widths from there. For a hidden column
    // the new width shows once it is visible.
    model_->Column(l).width = width;
    pushToHeader();
}

void DataGrid::SetColumnVisible(int pos, bool visible)
{
    const int l = logical(pos);
    if (l < 0)
        return;
    model_->Column(l).visible = visible;
    pushToHeader();
    footer_->update();
}

void DataGrid::SetColumnCaption(int pos, const QString& caption)
{
    const int l = logical(pos);
    if (l < 0)
        return;
    model_->Column(l).caption = caption;
    // The header reads titles through headerData and has to be told to ask again; the same signal
    // marks the footer as changed.
    Q_EMIT model_->headerDataChanged(Qt::Horizontal, l, l);
}

void DataGrid::MoveColumn(int from, int to)
{
    const int n = ColumnCount();
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    // This changes the header's order alone. The model's list stays as it is until a rebuild asks
    // for the order through displayOrder.
    horizontalHeader()->moveSection(from, to);
}

int DataGrid::ColumnPosition(const QString& fieldName) const
{
    // Hidden columns are searched too, and case does not matter.
    for (int pos = 0; pos < ColumnCount(); ++pos)
        if (ColumnFieldName(pos).compare(fieldName, Qt::CaseInsensitive) == 0)
            return pos;
    return -1;
}

QList<int> DataGrid::VisibleColumns() const
{
    QList<int> out;
    for (int pos = 0; pos < ColumnCount(); ++pos)
        if (ColumnVisible(pos))
            out << pos;
    return out;
}

void DataGrid::ApplyLayout(const QList<LayoutItem>& byPosition)
{
    const int n = ColumnCount();
    // The layout refers to positions as they are now, so their logical indexes are noted before
    // the moves below shift them.
    QList<int> logicalAt(n);
    for (int pos = 0; pos < n; ++pos)
        logicalAt[pos] = logical(pos);

    const QList<int> order = GridLayoutOrder(byPosition, n);

    // Columns beyond the end of the layout keep their settings, as do those whose item lacks a
    // width or a visible flag. A width of 0 or less is ignored and a large one is cut to
    // kMaxGridColumnWidth.
    for (int pos = 0; pos < n && pos < byPosition.size(); ++pos) {
        DataGridColumn& c = model_->Column(logicalAt[pos]);
        const LayoutItem& it = byPosition[pos];
        if (it.width && *it.width > 0)
            c.width = qMin(*it.width, kMaxGridColumnWidth);
        if (it.visible)
            c.visible = *it.visible;
    }
    QHeaderView* h = horizontalHeader();
    syncing_ = true;
    // order[target] is the old position of the column that belongs at target. With logicalAt 0, 1,
    // 2 and order 2, 0, 1, the first move puts section 2 in front, and the other two are then
    // already in place.
    for (int target = 0; target < n; ++target) {
        const int l = logicalAt[order[target]];
        if (h->visualIndex(l) != target)
            h->moveSection(h->visualIndex(l), target);
    }
    // Lowered before pushToHeader, which raises and clears the flag itself.
    syncing_ = false;
    pushToHeader();
    footer_->update();
}

// --- footer --------------------------------------------------------------

void DataGrid::SetFooterVisible(bool on)
{
    if (footerVisible_ == on)
        return;
    footerVisible_ = on;
    // The layout ends in placeFooter, which makes room for the footer or gives it back.
    updateGeometries();
}

void DataGrid::SetColumnFooter(int pos, TFooterValueType kind, const QString& text)
{
    const int l = logical(pos);
    if (l < 0)
        return;
    DataGridColumn& c = model_->Column(l);
    c.footerKind = kind;
    // A text passed with another kind is stored for later use. An empty one clears the stored text
    // if the kind is fvtStaticText and leaves it alone otherwise.
    if (kind == fvtStaticText || !text.isEmpty())
        c.footerText = text;
    footerChanged();
}

TFooterValueType DataGrid::ColumnFooterKind(int pos) const { return Column(pos).footerKind; }

QString DataGrid::FooterText(int pos) const { return computeFooter(logical(pos)).value_or(QString()); }

// Marks the cache as old and asks for a repaint; the work is done when a text is next needed, so a
// burst of changes does not cost one calculation each.
void DataGrid::footerChanged()
{
    footerDirty_ = true;
    footer_->update();
}

std::optional<QString> DataGrid::computeFooter(int l) const
{
    const auto& cols = model_->Columns();
    if (l < 0 || l >= cols.size())
        return std::nullopt;
    // The cache is dropped as a whole, also when the number of columns no longer fits. The flag
    // goes down before the calculation, so a change reported while rows are being read raises it
    // again and the next call starts afresh.
    if (footerDirty_ || footerCache_.size() != cols.size()) {
        footerCache_ = QList<std::optional<QString>>(cols.size());
        footerDirty_ = false;
    }
    if (footerCache_[l])
        return footerCache_[l];

    const DataGridColumn& c = cols[l];
    TRecordSet* rs = RecordSet();
    // With rows still unread, the engine is asked first. If it cannot give the figure, all rows
    // are read and the loops below add them up.
    if (rs && rs->CanFetchMore()) {
        if (const auto text = engineFooter(l)) {
            footerCache_[l] = *text;
            return text;
        }
        try {
            rs->FetchAll();
        } catch (const EDatabaseError&) {
            // Nothing is cached on a failed read, so the next request for this text tries again.
            return std::nullopt;
        }
    }
    const int rows = rs ? rs->RecordCount() : 0;
    QString text;
    switch (c.footerKind) {
    case fvtNon:
        break;
    case fvtStaticText:
        text = c.footerText;
        break;
    case fvtCount:
        text = QString::number(rows);
        break;
    case fvtSum:
    case fvtAvg: {
        const int f = model_->FieldOf(l);
        if (f < 0)
            break;
        const TFieldDef& def = rs->Field(f);
        try {
            // Whole numbers are added as 64-bit integers; the average goes through Money because
            // it can have decimals.
            if (def.kind == TFieldKind::Integer || def.kind == TFieldKind::AutoInc) {
                qint64 sum = 0;
                for (int r = 0; r < rows; ++r)
                    sum += rs->Value(r, f).toLongLong();
                if (c.footerKind == fvtSum)
                    text = QString::number(sum);
                else if (rows > 0)
                    text = Money::FromInt(sum).Div(Money::FromInt(rows)).Format(gMoneySet);
            } else if (def.kind == TFieldKind::Money || def.kind == TFieldKind::Price ||
                       def.kind == TFieldKind::Count || def.kind == TFieldKind::Text) {
                Money sum;
                for (int r = 0; r < rows; ++r) {
                    const QVariant v = rs->Value(r, f);
                    if (!v.isValid() || v.isNull())
                        continue;
                    sum += def.kind == TFieldKind::Text ? Money::ParseOr(v.toString()) : Money::fromVariant(v);
                }
                if (c.footerKind == fvtAvg) {
                    // No rows means nothing to divide by; the break leaves the switch with an
                    // empty text.
                    if (rows == 0)
                        break;
                    // The divisor is the number of rows, including those without a value: 10, null
                    // and 20 give 30 / 3 = 10, not 15.
                    sum = sum.Div(Money::FromInt(rows));
                }
                // The sum of a text field takes the general money format, while the other kinds
                // are shown the way their field is.
                if (def.kind == TFieldKind::Text)
                    text = sum.Format(gMoneySet);
                else
                    text = RecordDisplayText(QVariant::fromValue(sum), def);
            }
        } catch (const std::exception&) {
            // A failed calculation leaves the cell empty. The exception must not get out, because
            // this runs inside a paint event.
            text.clear();
        }
        break;
    }
    }
    footerCache_[l] = text;
    return text;
}

std::optional<QString> DataGrid::engineFooter(int l) const
{
    // While not all rows are read, the count and the sums come from the
    // engine: one statement for every summed column of the grid. A column
    // the engine cannot sum (a text, a calculation) has the rest read first.
    TRecordSet* rs = RecordSet();
    // Requires a record set, which computeFooter has checked. A returned text, even an empty one,
    // is final; nullopt tells computeFooter to read the remaining rows and add them up itself.
    const auto& cols = model_->Columns();
    auto summable = [rs](int f) {
        if (f < 0 || rs->Field(f).calculated)
            return false;
        const TFieldKind k = rs->Field(f).kind;
        return IsScaledKind(k) || k == TFieldKind::Integer || k == TFieldKind::AutoInc;
    };
    const DataGridColumn& c = cols[l];
    const int field = model_->FieldOf(l);
    switch (c.footerKind) {
    case fvtNon:
        return QString();
    case fvtStaticText:
        return c.footerText;
    case fvtCount:
        break;
    case fvtSum:
    case fvtAvg:
        if (field < 0)
            return QString();
        if (!summable(field))
            return std::nullopt;
        break;
    }
    // The list is the same whichever column asks, and a field shown in two columns appears once:
    // Qty, Price, Qty gives Qty, Price. A field's place in this list is also the place of its sum
    // in the result.
    QStringList fields;
    for (int i = 0; i < cols.size(); ++i) {
        const int f = model_->FieldOf(i);
        if ((cols[i].footerKind == fvtSum || cols[i].footerKind == fvtAvg) && summable(f) &&
            !fields.contains(rs->Field(f).name))
            fields << rs->Field(f).name;
    }
    TRecordSet::TTotals totals;
    try {
        totals = rs->Totals(fields);
    } catch (const EDatabaseError&) {
        return std::nullopt;
    }
    if (c.footerKind == fvtCount)
        return QString::number(totals.count);
    const TFieldDef& def = rs->Field(field);
    const QVariant sum = totals.sums.value(int(fields.indexOf(def.name)));
    try {
        if (def.kind == TFieldKind::Integer || def.kind == TFieldKind::AutoInc) {
            // A missing sum counts as 0, so the footer shows a zero and not a blank.
            const qint64 n = sum.isValid() ? sum.toLongLong() : 0;
            if (c.footerKind == fvtSum)
                return QString::number(n);
            return totals.count > 0 ? Money::FromInt(n).Div(Money::FromInt(totals.count)).Format(gMoneySet)
                                    : QString();
        }
        Money m = sum.isValid() ? sum.value<Money>() : Money();
        if (c.footerKind == fvtAvg) {
            if (totals.count == 0)
                return QString();
            // Divides by the count of rows, as computeFooter does with the rows it has read.
            m = m.Div(Money::FromInt(totals.count));
        }
        return RecordDisplayText(QVariant::fromValue(m), def);
    } catch (const std::exception&) {
        return QString();
    }
}

// --- sorting -------------------------------------------------------------

void DataGrid::SetNoSortFields(const QStringList& fields) { noSort_ = fields; }

// The sort is read from the record set's own sort text and not stored here, so a sort set
// elsewhere is seen too. The result is a display position, or -1 if the sort has several fields or
// its field has no column.
int DataGrid::SortColumn() const
{
    const auto s = singleSort(RecordSet());
    return s ? ColumnPosition(s->first) : -1;
}

Qt::SortOrder DataGrid::SortOrder() const
{
    const auto s = singleSort(RecordSet());
    return s ? s->second : Qt::AscendingOrder;
}

void DataGrid::TitleClick(int pos)
{
    // Emitted before the tests, so listeners hear of clicks on titles that do not sort as well.
    Q_EMIT TitleClicked(pos);
    TRecordSet* rs = RecordSet();
    const QString field = ColumnFieldName(pos);
    const bool sortable = titleSort_ && rs && rs->Active() && !field.isEmpty() && rs->FieldIndex(field) >= 0 &&
                          !noSort_.contains(field, Qt::CaseInsensitive);
    if (sortable) {
        // A click on the column already sorted ascending turns it to descending. Any other click
        // sorts ascending, so repeated clicks alternate and a new column starts ascending.
        const bool ascNow = SortColumn() == pos && SortOrder() == Qt::AscendingOrder;
        // The rows marked before the sort (a picker's several rows) are
        // marked again where the sort puts them: the reset and the record
        // set's current row would leave only the current one marked.
        QHash<QString, int> marked;
        if (selectionMode() != QAbstractItemView::SingleSelection &&
            selectionMode() != QAbstractItemView::NoSelection)
            for (const QModelIndex& i : selectionModel()->selectedRows())
                if (i.row() < rs->RecordCount())
                    ++marked[rowKey(*rs, i.row())];
        try {
            rs->Sort(rs->Field(rs->FieldIndex(field)).name, ascNow ? Qt::DescendingOrder : Qt::AscendingOrder);
        } catch (const EDatabaseError&) {
        }
        if (!marked.isEmpty()) {
            QItemSelection sel;
            const int last = model_->columnCount() - 1;
            for (int r = 0; r < rs->RecordCount() && r < model_->rowCount() && last >= 0; ++r) {
                const auto it = marked.find(rowKey(*rs, r));
                // Once the count for a key is used up, further equal rows stay unmarked: of two
                // identical rows with one marked before, the first in the new order is marked.
                if (it == marked.end() || *it == 0)
                    continue;
                --*it;
                sel.select(model_->index(r, 0), model_->index(r, last));
            }
            const QModelIndex cur = currentIndex();
            // The record set already has its current row, so the changes to the selection below
            // must not reach it.
            syncing_ = true;
            selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            // NoUpdate sets the current cell without touching the marks just made.
            if (cur.isValid())
                selectionModel()->setCurrentIndex(cur, QItemSelectionModel::NoUpdate);
            syncing_ = false;
        }
    }
    // Qt's header moves its arrow by itself on a click, so the mark is set again from the real
    // sort, also when the click sorted nothing.
    syncSortIndicator();
}

QString DataGrid::rowKey(const TRecordSet& rs, int row)
{
    // Rows with the same values in every field cannot be told apart, and
    // need not be.
    QString key;
    for (int f = 0; f < rs.FieldCount(); ++f) {
        const QVariant v = rs.Value(row, f);
        // Null gets a character of its own, so it differs from an empty text. The separator after
        // each field keeps "ab", "c" apart from "a", "bc".
        key += v.isNull() ? QString(QChar(1)) : v.toString();
        key += QChar(0x1f);
    }
    return key;
}

void DataGrid::syncSortIndicator()
{
    const int pos = SortColumn();
    QHeaderView* h = horizontalHeader();
    if (pos < 0)
        h->setSortIndicator(-1, Qt::AscendingOrder);
    else
        h->setSortIndicator(logical(pos), SortOrder());
}

// --- find ----------------------------------------------------------------

bool DataGrid::FindText(const QString& text, int pos, bool forward)
{
    // The search sees every row of the result: the rest is read first.
    if (TRecordSet* rs = RecordSet(); rs && rs->CanFetchMore()) {
        // Cancelling ends the search without a message, while a database error is shown. Both
        // return false, just as a search without a match does.
        try {
            TProgressRun work(QStringLiteral("查找"));
            work.SetStage(QStringLiteral("正在读取数据..."), rs->TotalCount());
            rs->FetchAll();
        } catch (const ECancelled&) {
            return false;
        } catch (const EDatabaseError& e) {
            ShowError(e.Message());
            return false;
        }
    }
    TGridFindRequest req;
    req.text = text;
    req.forward = forward;
    req.wrap = true;
    // A position of 0 or more limits the search to that column; a negative one takes the visible
    // columns from left to right. The request holds logical indexes because it works on the model.
    if (pos >= 0) {
        if (logical(pos) >= 0)
            req.columns << logical(pos);
    } else {
        for (int p : VisibleColumns())
            req.columns << logical(p);
    }
    const QModelIndex cur = currentIndex();
    // The search starts from the current cell, so calling it again moves on from the last match.
    const auto found = FindInGrid(*model_, req, cur.isValid() ? TGridCell{cur.row(), cur.column()} : TGridCell{});
    if (!found)
        return false;
    const QModelIndex idx = model_->index(found->row, found->column);
    // The syncing_ flag stays down on purpose here: the row change then carries the record set to
    // the row found.
    setCurrentIndex(idx);
    scrollTo(idx);
    return true;
}

void DataGrid::ShowFindDialog()
{
    // Made on first use and kept for later calls.
    if (!find_)
        find_ = new TfrmGridFind(this);
    find_->ShowFor();
}

// --- look ----------------------------------------------------------------

void DataGrid::SetUnreviewedInRed(bool on)
{
    // Remembered so that SetRecordSet can apply the colouring again to the next record set.
    // Switching it off installs an empty colour function.
    redRows_ = on;
    model_->Source()->SetRowColor(on ? TRecordSetModel::UnreviewedInRed() : TRecordSetModel::RowColorFn());
}

void DataGrid::SetRowHeight(int h)
{
    if (h <= 0)
        return;
    rowHeight_ = h;
    verticalHeader()->setDefaultSectionSize(h);
    // The footer is as high as a row, so the bottom margin has to follow.
    updateGeometries();
}

void DataGrid::SetFontSize(int points)
{
    if (points <= 0)
        return;
    QFont f = font();
    f.setPointSize(points);
    setFont(f);
}

void DataGrid::changeEvent(QEvent* e)
{
    QTableView::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        // Font height plus 4 pixels, with DefaultRowHeight as the lower limit: a font 30 pixels
        // high asks for 34. A height set earlier through SetRowHeight is replaced when the font
        // changes.
        const int h = qMax(DefaultRowHeight, fontMetrics().height() + 4);
        if (h != rowHeight_)
            SetRowHeight(h);
        horizontalHeader()->setMinimumHeight(h);
    }
}

void DataGrid::paintEvent(QPaintEvent* e)
{
    QTableView::paintEvent(e);
    if (model_->rowCount() > 0)
        return;
    // The paint event of a scroll area belongs to its viewport, so the painter must be opened on
    // that and not on the grid itself.
    QPainter p(viewport());
    p.setPen(QColor(128, 128, 128));
    p.drawText(viewport()->rect().adjusted(0, 8, 0, 0), Qt::AlignHCenter | Qt::AlignTop, EmptyText());
}

void DataGrid::updateGeometries()
{
    // The base class goes first because it resets the margins that placeFooter then adjusts.
    QTableView::updateGeometries();
    placeFooter();
}

void DataGrid::placeFooter()
{
    // The table view sets the margins for its title row on each layout and
    // leaves the bottom at 0; the footer takes it back (the nested layout
    // this starts ends as soon as the bottom margin is the footer's).
    if (!footer_)
        return;
    const int fh = footerVisible_ ? rowHeight_ : 0;
    const QMargins m = viewportMargins();
    // Setting margins starts another layout, which comes back here; the comparison ends that loop
    // on the second pass.
    if (m.bottom() != fh)
        setViewportMargins(m.left(), m.top(), m.right(), fh);
    footer_->setVisible(footerVisible_);
    if (footerVisible_) {
        // Read after the margin is set, so the viewport already leaves the strip free.
        // QRect::bottom() is the last line inside: top 24 and height 100 give 123, and the footer
        // starts at 124.
        const QRect vg = viewport()->geometry();
        footer_->setGeometry(vg.left(), vg.bottom() + 1, vg.width(), fh);
        footer_->update();
    }
}
