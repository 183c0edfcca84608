/*
 * Builds SQL fragments around the caller's expressions, inserted as they stand; Period writes
 * placeholders that BindPeriod must fill under the same names.
 */
#include "core/db/SqlDialect.h"

#include "core/RunState.h"

#include <QDateTime>

SqlDialect SqlDialect::Current() { return SqlDialect(gEngine); }

QString SqlDialect::Concat(const QStringList& parts) const
{
    // Both engines take ||; PostgreSQL needs text on at least one side,
    // which every caller's column or literal is.
    return u'(' + parts.join(QStringLiteral(" || ")) + u')';
}

QString SqlDialect::Period(const QString& column, const QString& from, const QString& to)
{
    return QStringLiteral("%1 >= :%2 AND %1 < :%3").arg(column, from, to);
}

void SqlDialect::BindPeriod(TParams& params, const QDate& first, const QDate& last, const QString& from,
                            const QString& to)
{
    params.insert(from, QDateTime(first, QTime(0, 0)));
    // With last 2024-03-31 the bound is 2024-04-01 00:00:00, so a row at 23:59:59 on the 31st
    // still matches.
    params.insert(to, QDateTime(last.addDays(1), QTime(0, 0)));
}

QString SqlDialect::ServerFolded(const QString& text)
{
    // The inner collation decides how LOWER folds; the outer one makes the compare bytewise.
    return QStringLiteral("(LOWER(CAST(%1 AS TEXT) COLLATE \"default\") COLLATE \"C\")").arg(text);
}

QString SqlDialect::ServerExact(const QString& text)
{
    // Without the cast a citext column would still compare folded.
    return QStringLiteral("(CAST(%1 AS TEXT) COLLATE \"C\")").arg(text);
}
