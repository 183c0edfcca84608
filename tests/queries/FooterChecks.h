#pragma once
// What the report tests compare a page's rows and footer by: the rows as
// text in the order held, a count and sums as text, and the count and sums
// the engine's own aggregate gives over a record set's statement.
#include "core/db/Money.h"
#include "core/db/TAdoConnection.h"
#include "core/db/TRecordSet.h"
#include "framework/ReportDef.h"

#include <QSqlQuery>
#include <QStringList>

namespace footer_checks {

// The fields of a page's columns under `grouping`, and those its footer sums.
inline QStringList FieldsOf(const TReportDef& def, int grouping = 0)
{
    QStringList fields;
    for (const TReportColumn& c : def.ColumnsFor(grouping))
        fields << c.field;
    return fields;
}
inline QStringList SummedFields(const TReportDef& def, int grouping = 0)
{
    QStringList fields;
    for (const TReportColumn& c : def.ColumnsFor(grouping))
        if (c.footerSum)
            fields << c.field;
    return fields;
}

// Rows to compare with the server's, which gives its groups in no order and
// a group of texts equal without regard to case in either spelling: folded
// to lower case and sorted.
inline QStringList CaseFolded(QStringList rows)
{
    for (QString& r : rows)
        r = r.toLower();
    rows.sort();
    return rows;
}

// The rows as text in the order held, NULL as "∅".
inline QStringList RowsInOrder(const TRecordSet& rs, const QStringList& fields)
{
    QStringList out;
    for (int r = 0; r < rs.RecordCount(); ++r) {
        QStringList cells;
        for (const QString& f : fields) {
            const TField field = rs.FieldAt(r, f);
            cells << (field.IsNull() ? QStringLiteral("∅") : field.AsString());
        }
        out << cells.join(u'|');
    }
    return out;
}

inline QStringList Shown(const TRecordSet::TTotals& t)
{
    QStringList out{QString::number(t.count)};
    for (const QVariant& v : t.sums)
        out << (v.isValid() ? v.value<Money>().ToString() : QStringLiteral("∅"));
    return out;
}

// The count and sums of `fields` over the record set's statement, asked of
// the engine, as the record set's values of each field's kind.
inline TRecordSet::TTotals EngineTotals(TAdoConnection& con, const TRecordSet& rs, const QStringList& fields)
{
    QStringList select{QStringLiteral("COUNT(*)")};
    for (const QString& f : fields) // unquoted: the server folds a plain alias ("Qty") as it did in the page's text
        select << QStringLiteral("CAST(SUM(q.%1) AS BIGINT)").arg(f);
    QSqlQuery q = con.Exec(QStringLiteral("SELECT %1 FROM (%2) q").arg(select.join(QStringLiteral(", ")), rs.CommandText()),
                           rs.Params());
    TRecordSet::TTotals t;
    if (!q.next())
        return t;
    t.count = q.value(0).toLongLong();
    for (qsizetype i = 0; i < fields.size(); ++i)
        t.sums << RecordValueFromDb(q.value(int(i) + 1), rs.Field(rs.FieldIndex(fields[i])).kind);
    return t;
}

} // namespace footer_checks
