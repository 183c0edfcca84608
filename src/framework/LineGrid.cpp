/*
 * Shows the cells of a TBillGridData as a table and lets them be edited in place. The data counts
 * its title row as row 0 while the model starts at the first line, so each crossing between them
 * adds or subtracts one. Typed text goes from the cell editor through the model's setData into the
 * data, whose callbacks tell the model and so the view. Keys and clicks reach the form's hooks
 * from two sides, the grid's own event handlers and the delegate's event filter on the open
 * editor, because the editor takes its input itself.
 */
#include "framework/LineGrid.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

using namespace Qt::StringLiterals;

// ---------------------------------------------------------------------------
// the grid's model and drawing

void PaintLineGridCell(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& i)
{
    const int row = i.row() + 1;
    p->save();
    p->fillRect(opt.rect, (row % 2) ? QColor(245, 245, 245) : QColor(Qt::white));
    // The selection colour is nearly transparent, so the row's shade stays visible under it.
    if (opt.state & QStyle::State_Selected)
        p->fillRect(opt.rect, QColor(0, 120, 215, 40));
    p->setPen(Qt::black);
    p->drawText(opt.rect.adjusted(2, 2, -1, -1), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                i.data(Qt::DisplayRole).toString());
    p->setPen(QColor(215, 215, 215));
    p->setBrush(Qt::NoBrush);
    p->drawRect(opt.rect.adjusted(-1, -1, 0, 0));
    p->restore();
}

void StyleLineGridHeader(QHeaderView* h)
{
    h->setMinimumHeight(30);
    h->setHighlightSections(false);
    // A click on a title therefore does not select its column.
    h->setSectionsClickable(false);
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // 30 pixels with the line below.
    h->setStyleSheet(u"QHeaderView::section { background-color: #DAECF9; color: black; padding-left: 6px; "
                     "border: 0px; border-right: 1px solid #D7D7D7; border-bottom: 1px solid #D7D7D7; "
                     "height: 29px; }"_s);
}

void StyleLineGridRows(QTableView* v)
{
    v->setTabKeyNavigation(true);
    v->setShowGrid(false);
    v->setWordWrap(false);
    v->verticalHeader()->hide();
    v->verticalHeader()->setDefaultSectionSize(25);
    v->verticalHeader()->setMinimumSectionSize(12);
}

int TLineGridModel::rowCount(const QModelIndex& parent) const
{
    // The title row is not counted: 101 data rows give 100 lines. Data without rows would give -1,
    // hence the floor of 0. A valid parent has no children, as in any table model.
    return parent.isValid() ? 0 : std::max(data_.RowCount() - 1, 0);
}

int TLineGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : data_.ColCount();
}

QVariant TLineGridModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && role == Qt::DisplayRole)
        return data_.Cells(section, 0);
    return {};
}

void TLineGridModel::cellChanged(int col, int row)
{
    // The titles are no model row, so they need the header's signal; data row 5 is announced as
    // model row 4.
    if (row == 0) {
        Q_EMIT headerDataChanged(Qt::Horizontal, col, col);
        return;
    }
    const QModelIndex i = index(row - 1, col);
    Q_EMIT dataChanged(i, i);
}

void TLineGridModel::resetAll()
{
    // The data has already changed by now; the pair only makes the views read everything again,
    // and they forget their current cell.
    beginResetModel();
    endResetModel();
}

class TStringGridModel : public TLineGridModel {
public:
    explicit TStringGridModel(TStringGrid* g) : TLineGridModel(g->data_, g), g_(g) {}

    QVariant data(const QModelIndex& i, int role) const override
    {
        if (!i.isValid())
            return {};
        if (role == Qt::DisplayRole)
            return data_.Cells(i.column(), i.row() + 1);
        if (role == Qt::EditRole)
            return data_.EditText(i.column(), i.row() + 1);
        return {};
    }
    bool setData(const QModelIndex& i, const QVariant& v, int role) override
    {
        if (!i.isValid() || role != Qt::EditRole)
            return false;
        // An unchanged editor text keeps the value behind the cell.
        if (v.toString() == data_.EditText(i.column(), i.row() + 1))
            return true;
        // No dataChanged is sent here: views learn of changes through onCellChanged, set in the
        // grid's constructor.
        data_.SetTypedText(i.column(), i.row() + 1, v.toString());
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& i) const override
    {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Column 0 holds the line numbers and is never editable. editing_ is read at each call, so
        // switching it needs no model reset.
        if (g_->editing_ && i.column() > 0)
            f |= Qt::ItemIsEditable;
        return f;
    }

private:
    TStringGrid* g_;
};

class TStringGridDelegate : public QStyledItemDelegate {
public:
    explicit TStringGridDelegate(TStringGrid* g) : QStyledItemDelegate(g), g_(g) {}

    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& i) const override
    {
        PaintLineGridCell(p, opt, i);
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& i) const override
    {
        auto* e = new QLineEdit(parent);
        e->setFrame(false);
        // A QPointer, so it turns null by itself once the view has deleted the editor.
        g_->editor_ = e;
        // What the cell held before this edit, for Esc.
        g_->editIndex_ = i;
        g_->editBefore_ = i.data(Qt::EditRole).toString();
        if (const int n = g_->ColMaxLength(i.column()); n > 0)
            e->setMaxLength(n);
        // A model reset invalidates the persistent index, after which typed text is no longer
        // written to a cell. textEdited fires for the user's typing only, so setEditorData's
        // setText does not come back here.
        const QPersistentModelIndex pi(i);
        connect(e, &QLineEdit::textEdited, e, [pi](const QString& t) {
            // The cell follows the editor at every key, as the line
            // arithmetic reads the cells.
            if (pi.isValid())
                const_cast<QAbstractItemModel*>(pi.model())->setData(pi, t, Qt::EditRole);
        });
        return e;
    }
    void setEditorData(QWidget* editor, const QModelIndex& i) const override
    {
        auto* e = static_cast<QLineEdit*>(editor);
        const QString t = i.data(Qt::EditRole).toString();
        // Each key changes the cell, which can bring the view back here; setting an equal text
        // again would throw the cursor to the end.
        if (e->text() != t)
            e->setText(t);
    }

protected:
    bool eventFilter(QObject* o, QEvent* ev) override
    {
        if (ev->type() == QEvent::KeyPress) {
            auto* ke = static_cast<QKeyEvent*>(ev);
            // Plain Esc is handled before the hooks, so OnKeyDown does not see it while an editor
            // is open.
            if (ke->key() == Qt::Key_Escape && ke->modifiers() == Qt::NoModifier) {
                // Esc ends the edit and gives the cell back what it held:
                // the cell follows the editor at every key, so it is put
                // back here before the editor closes.
                if (g_->editIndex_.isValid())
                    const_cast<QAbstractItemModel*>(g_->editIndex_.model())
                        ->setData(g_->editIndex_, g_->editBefore_, Qt::EditRole);
                Q_EMIT closeEditor(static_cast<QWidget*>(o), QAbstractItemDelegate::RevertModelCache);
                return true;
            }
            // A key the hooks consume stops here and never reaches the editor.
            if (g_->handleKeyPress(ke))
                return true;
            if (ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) {
                // Tab moves between cells with the editor closed.
                g_->CommitEditor();
                // The grid's keyPressEvent makes the move; the key passes the hooks there again.
                QCoreApplication::sendEvent(g_, ev);
                return true;
            }
        } else if (ev->type() == QEvent::KeyRelease) {
            const bool r = QStyledItemDelegate::eventFilter(o, ev);
            // The text changed at the key press and is already in the cell, so the hook can
            // calculate with it.
            if (g_->OnKeyUp)
                g_->OnKeyUp();
            return r;
        } else if (ev->type() == QEvent::MouseButtonDblClick) {
            // What the double click opens may close this editor: it runs
            // after the event.
            g_->queueDblClick();
        } else if (ev->type() == QEvent::MouseButtonRelease) {
            if (g_->OnClick)
                g_->OnClick();
        }
        return QStyledItemDelegate::eventFilter(o, ev);
    }

private:
    TStringGrid* g_;
};

TStringGrid::TStringGrid(QWidget* parent) : QTableView(parent), data_(0, BillGridLines + 1)
{
    auto* m = new TStringGridModel(this);
    model_ = m;
    data_.onCellChanged = [m](int c, int r) { m->cellChanged(c, r); };
    // The reset loses the current cell, so it is read first and set again within the new size: row
    // 50 becomes 19 when 20 rows remain. The check for lines and columns keeps the clamp ranges
    // valid. Setting the cell also runs OnSelectCell.
    data_.onReset = [this, m] {
        const int c = Col(), r = Row();
        m->resetAll();
        if (RowCount() > 1 && ColCount() > 0)
            SetCell(std::clamp(c, 0, ColCount() - 1), std::clamp(r, 1, RowCount() - 1));
    };
    setModel(m);
    setItemDelegate(new TStringGridDelegate(this));
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // Typing or the edit key opens the editor; a double click does not, as it belongs to
    // OnDblClick.
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    StyleLineGridRows(this);
    horizontalHeader()->setDefaultSectionSize(40);
    StyleLineGridHeader(horizontalHeader());
}

TStringGrid::~TStringGrid()
{
    // The callbacks hold the grid and its model, so they are cut before the members are destroyed.
    data_.onCellChanged = nullptr;
    data_.onReset = nullptr;
}

int TStringGrid::Col() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : 0;
}

int TStringGrid::Row() const
{
    const QModelIndex i = currentIndex();
    // Without a current cell this is the first line, or 0 when there are only titles.
    return i.isValid() ? i.row() + 1 : (RowCount() > 1 ? 1 : 0);
}

void TStringGrid::SetCell(int col, int row)
{
    // A position outside the lines, the title row included, is ignored and the current cell stays.
    if (row < 1 || row >= RowCount() || col < 0 || col >= ColCount())
        return;
    setCurrentIndex(model_->index(row - 1, col));
}

QRect TStringGrid::CellRect(int col, int row) const
{
    if (row == 0)
        return QRect(horizontalHeader()->sectionViewportPosition(col) + viewport()->x(), 0, columnWidth(col),
                     horizontalHeader()->height());
    // visualRect counts from the viewport, which lies below the header, so it is shifted into the
    // grid's coordinates.
    const QRect r = visualRect(model_->index(row - 1, col));
    return r.translated(viewport()->pos());
}

void TStringGrid::SetEditing(bool on)
{
    if (editing_ == on)
        return;
    // Cleared before the commit, so that nothing the commit sets off can open an editor again
    // through ShowEditor.
    editing_ = on;
    if (!on)
        CommitEditor();
}

void TStringGrid::ShowEditor()
{
    if (!editing_ || !currentIndex().isValid() || currentIndex().column() == 0)
        return;
    if (QWidget* ed = OpenEditor())
        ed->setFocus();
    else
        edit(currentIndex());
}

QWidget* TStringGrid::OpenEditor() const
{
    // A closed editor is hidden and deleted a little later, so a pointer that is not null does not
    // yet mean an open editor.
    if (state() != QAbstractItemView::EditingState || !editor_ || editor_->isHidden())
        return nullptr;
    return editor_;
}

void TStringGrid::CommitEditor()
{
    if (QWidget* ed = OpenEditor()) {
        // Committed before closing, or the text would be lost; setData leaves the value alone if
        // the text is unchanged.
        commitData(ed);
        closeEditor(ed, QAbstractItemDelegate::NoHint);
    }
}

void TStringGrid::FocusCell(int col, int row)
{
    SetCell(col, row);
    setFocus();
    // Last, so that an editor takes the focus from the grid.
    ShowEditor();
}

void TStringGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    QTableView::scrollTo(index, hint);
    if (!index.isValid() || horizontalScrollBar()->value() == 0)
        return;
    // Adds up the visible columns up to and including the cell's: widths of 40, 100 and 200 make
    // 340, which fits a viewport of 500, so the grid scrolls back to the left edge.
    int left = 0;
    for (int c = 0; c <= index.column(); ++c)
        if (!isColumnHidden(c))
            left += columnWidth(c);
    if (left <= viewport()->width())
        horizontalScrollBar()->setValue(0);
}

void TStringGrid::queueDblClick()
{
    // One double click may be reported by both the editor's filter and the grid; the flag makes it
    // one call.
    if (dblClickQueued_)
        return;
    dblClickQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the hook, which may run a dialog during which further double clicks
            // must be queued.
            dblClickQueued_ = false;
            if (OnDblClick)
                OnDblClick();
        },
        Qt::QueuedConnection);
}

bool TStringGrid::handleKeyPress(QKeyEvent* e)
{
    if (OnKeyDown && OnKeyDown(e))
        return true;
    const QString t = e->text();
    // Only the first character is tested for being printable, so Enter or Backspace is not offered
    // to OnKeyPress.
    if (!t.isEmpty() && t[0].isPrint() && OnKeyPress && !OnKeyPress(t))
        return true;
    return false;
}

void TStringGrid::keyPressEvent(QKeyEvent* e)
{
    if (handleKeyPress(e))
        return;
    QTableView::keyPressEvent(e);
}

void TStringGrid::keyReleaseEvent(QKeyEvent* e)
{
    QTableView::keyReleaseEvent(e);
    if (OnKeyUp)
        OnKeyUp();
}

void TStringGrid::mouseReleaseEvent(QMouseEvent* e)
{
    QTableView::mouseReleaseEvent(e);
    if (OnClick)
        OnClick();
}

void TStringGrid::mouseDoubleClickEvent(QMouseEvent* e)
{
    QTableView::mouseDoubleClickEvent(e);
    queueDblClick();
}

void TStringGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The base class first commits and closes the editor of the cell being left. OnSelectCell
    // comes next and may call SetEditing for the new cell; editing_ is read only after that.
    QTableView::currentChanged(current, previous);
    if (current.isValid() && OnSelectCell)
        OnSelectCell(current.column(), current.row() + 1);
    if (editing_)
        ShowEditor();
}
