#pragma once
// The rows of an open record set as text, for comparing a query's result
// with a table of expected rows.
#include "core/db/TRecordSet.h"

#include <QStringList>

namespace testing_support {

// One string per row: its `fields` joined by blanks (numbers exact as the
// record set reads them, `null` for NULL), sorted.
inline QStringList Rows(const TRecordSet& rs, const QStringList& fields, const QString& null = QString())
{
    QStringList out;
    for (int r = 0; r < rs.RecordCount(); ++r) {
        QStringList cells;
        for (const QString& f : fields) {
            const TField field = rs.FieldAt(r, f);
            cells << (field.IsNull() ? null : field.AsString());
        }
        out << cells.join(u' ');
    }
    out.sort();
    return out;
}

} // namespace testing_support
