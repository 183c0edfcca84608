#pragma once
// A read-only table model over a record set for the grids: one column per
// field (calculated fields included), the display text in the display
// formats, the typed value under Qt::UserRole, numbers right-aligned, the
// field's caption as the column title. It follows every change the record
// set makes (opening, sorting, rows refreshed, appended or removed).
#include "core/db/TRecordSet.h"

#include <QAbstractTableModel>
#include <functional>

class TRecordSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        ValueRole = Qt::UserRole,   // data: the typed value (Money, QDateTime, ...)
        FieldNameRole = Qt::UserRole + 1, // header and data: the field's name
        KindRole,                   // header and data: the field's TFieldKind as int
    };
    // The text colour of a row (a QColor or QBrush), or a null value for the
    // grid's own colour.
    using RowColorFn = std::function<QVariant(const TRecordSet& rs, int row)>;

    explicit TRecordSetModel(TRecordSet* rs = nullptr, QObject* parent = nullptr);

    void SetRecordSet(TRecordSet* rs);
    TRecordSet* RecordSet() const { return rs_; }
    void SetRowColor(RowColorFn fn);
    // Red text for a row whose IsSH is false; rows with IsSH true or empty,
    // and record sets without IsSH, keep the grid's colour.
    static RowColorFn UnreviewedInRed();

    // The model column of a field, or -1.
    int ColumnOf(const QString& fieldName) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Sorts the record set by the column's field (TRecordSet::Sort).
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // The rows the record set has not read yet, read as the views scroll.
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    void attach();
    void detach();

    TRecordSet* rs_ = nullptr;
    int rows_ = 0; // the rows the views know of
    RowColorFn rowColor_;
    QList<QMetaObject::Connection> links_;
};
