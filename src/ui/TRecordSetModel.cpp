/*
 * Presents a TRecordSet to Qt views as a table and passes on its changes. attach turns the record
 * set's signals into the begin and end calls that Qt demands, and detach drops those links before
 * another set takes over. Views are told the cached rows_, not the live RecordCount, so the size
 * they see changes in step with the announced insertions and removals. Sorting and fetching are
 * handed to the record set, whose signals bring the result back.
 */
#include "ui/TRecordSetModel.h"

#include <QBrush>
#include <QColor>

TRecordSetModel::TRecordSetModel(TRecordSet* rs, QObject* parent) : QAbstractTableModel(parent)
{
    SetRecordSet(rs);
}

void TRecordSetModel::SetRecordSet(TRecordSet* rs)
{
    if (rs == rs_)
        return;
    // The old links must go before rs_ changes, because the connected lambdas read rs_ and would
    // mix signals of the old set with rows of the new one. Passing the current set again causes no
    // reset.
    beginResetModel();
    detach();
    rs_ = rs;
    rows_ = rs ? rs->RecordCount() : 0;
    attach();
    endResetModel();
}

void TRecordSetModel::detach()
{
    for (const auto& c : links_)
        disconnect(c);
    links_.clear();
}

void TRecordSetModel::attach()
{
    if (!rs_)
        return;
    TRecordSet* rs = rs_;
    // The AboutTo signals open a change and their partners close it, so the record set must emit
    // them in pairs. rows_ is refreshed just before the closing call, when Qt expects the new
    // count.
    links_ << connect(rs, &TRecordSet::AboutToReset, this, [this] { beginResetModel(); });
    links_ << connect(rs, &TRecordSet::WasReset, this, [this] {
        rows_ = rs_->RecordCount();
        endResetModel();
    });
    links_ << connect(rs, &TRecordSet::AboutToInsertRow, this, [this](int r) { beginInsertRows({}, r, r); });
    links_ << connect(rs, &TRecordSet::RowInserted, this, [this](int) {
        rows_ = rs_->RecordCount();
        endInsertRows();
    });
    links_ << connect(rs, &TRecordSet::AboutToRemoveRow, this, [this](int r) { beginRemoveRows({}, r, r); });
    links_ << connect(rs, &TRecordSet::RowRemoved, this, [this](int) {
        rows_ = rs_->RecordCount();
        endRemoveRows();
    });
    links_ << connect(rs, &TRecordSet::RowsAppended, this, [this](int first, int last) {
        // One signal covers the whole append, and the rows are already in the set when it arrives.
        // That works because rowCount still gives the old rows_: with 50 rows known and 50 more
        // read, first is 50, last is 99, and rows_ becomes 100 between the two calls.
        beginInsertRows({}, first, last);
        rows_ = rs_->RecordCount();
        endInsertRows();
    });
    links_ << connect(rs, &TRecordSet::RowChanged, this, [this](int r) {
        if (columnCount() > 0)
            Q_EMIT dataChanged(index(r, 0), index(r, columnCount() - 1));
    });
    links_ << connect(rs, &TRecordSet::FieldChanged, this, [this](int f) {
        Q_EMIT headerDataChanged(Qt::Horizontal, f, f);
        if (rowCount() > 0)
            Q_EMIT dataChanged(index(0, f), index(rowCount() - 1, f));
    });
    // The record set's own members are gone by the time this arrives: forget
    // it before the views ask anything.
    links_ << connect(rs, &QObject::destroyed, this, [this] {
        // The connections die with the sender, so the handles are just dropped. rs_ is null before
        // the reset begins, so a view that asks during it gets zero rows.
        links_.clear();
        rs_ = nullptr;
        rows_ = 0;
        beginResetModel();
        endResetModel();
    });
}

void TRecordSetModel::SetRowColor(RowColorFn fn)
{
    rowColor_ = std::move(fn);
    if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::ForegroundRole});
}

TRecordSetModel::RowColorFn TRecordSetModel::UnreviewedInRed()
{
    return [](const TRecordSet& rs, int row) -> QVariant {
        // The field is looked up on each call, so one function serves record sets with different
        // columns.
        const int f = rs.FieldIndex(QStringLiteral("IsSH"));
        if (f < 0)
            return {};
        const QVariant v = rs.Value(row, f);
        if (!v.isValid() || v.isNull() || v.toBool())
            return {};
        return QBrush(QColor(Qt::red));
    };
}

int TRecordSetModel::ColumnOf(const QString& fieldName) const { return rs_ ? rs_->FieldIndex(fieldName) : -1; }

int TRecordSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !rs_ ? 0 : rows_;
}

int TRecordSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !rs_ ? 0 : rs_->FieldCount();
}

QVariant TRecordSetModel::data(const QModelIndex& index, int role) const
{
    // Both row limits are needed, since rows_ and RecordCount can differ in the middle of a
    // change. If a removal has cut the set to 9 rows while rows_ is still 10, row 9 gets an empty
    // value instead of a read past the end.
    if (!rs_ || !index.isValid() || index.row() >= rows_ || index.row() >= rs_->RecordCount() ||
        index.column() >= rs_->FieldCount())
        return {};
    const int row = index.row(), col = index.column();
    const TFieldDef& def = rs_->Field(col);
    switch (role) {
    case Qt::DisplayRole:
        return rs_->DisplayText(row, col);
    case ValueRole:
        return rs_->Value(row, col);
    case FieldNameRole:
        return def.name;
    case KindRole:
        return int(def.kind);
    case Qt::TextAlignmentRole:
        switch (def.kind) {
        case TFieldKind::Money:
        case TFieldKind::Price:
        case TFieldKind::Count:
        case TFieldKind::Integer:
        case TFieldKind::AutoInc:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
    case Qt::ForegroundRole:
        return rowColor_ ? rowColor_(*rs_, row) : QVariant();
    default:
        return {};
    }
}

QVariant TRecordSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row titles count from 1 (section 0 shows 1) and need no record set, so this comes before the
    // rs_ check.
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (!rs_ || section < 0 || section >= rs_->FieldCount())
        return {};
    const TFieldDef& def = rs_->Field(section);
    switch (role) {
    case Qt::DisplayRole:
        return def.caption;
    case FieldNameRole:
        return def.name;
    case KindRole:
        return int(def.kind);
    default:
        return {};
    }
}

Qt::ItemFlags TRecordSetModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void TRecordSetModel::sort(int column, Qt::SortOrder order)
{
    // Qt passes column -1 for "no sorting"; the set then keeps its order.
    if (!rs_ || column < 0 || column >= rs_->FieldCount())
        return;
    rs_->Sort(rs_->Field(column).name, order);
}

bool TRecordSetModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && rs_ && rs_->CanFetchMore();
}

void TRecordSetModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || !rs_)
        return;
    try {
        // Inserts nothing itself: the new rows reach the views through RowsAppended.
        rs_->FetchMore();
    } catch (const EDatabaseError&) {
        // The rows read stay; the next scroll tries again and shows the error
        // where an action reads on (export, find).
    }
}
