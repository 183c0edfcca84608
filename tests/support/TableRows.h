#pragma once
// A row stored by the tests as they build the documents and goods a case
// starts from, its columns named by what it holds.
#include "core/db/TAdoConnection.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace testing_support {

// Inserts into `table` one row of the columns that `values` names, each
// bound to its value; returns the rows inserted.
inline int InsertRow(TAdoConnection& con, const QString& table, const TParams& values)
{
    QStringList cols, marks;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        cols << it.key();
        marks << QLatin1Char(':') + it.key();
    }
    return con.Execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(table, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                       values);
}

// The rows `sql` answers on `con`, each its trimmed values joined by
// spaces (NULL as "null" where `nulls` is set, else empty).
inline QStringList QueryRows(TAdoConnection& con, const QString& sql, bool nulls = false)
{
    QStringList out;
    QSqlQuery q = con.Exec(sql);
    while (q.next()) {
        QStringList f;
        for (int i = 0; i < q.record().count(); ++i)
            f << (nulls && q.value(i).isNull() ? QStringLiteral("null") : q.value(i).toString().trimmed());
        out << f.join(u' ');
    }
    return out;
}

} // namespace testing_support
