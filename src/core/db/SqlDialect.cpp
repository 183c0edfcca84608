#include "core/db/SqlDialect.h"

#include "core/RunState.h"

#include <QDateTime>

SqlDialect SqlDialect::Current() { return SqlDialect(gEngine); }

QString SqlDialect::Year(const QString& column) const
{
    if (IsServer())
        return QStringLiteral("CAST(EXTRACT(YEAR FROM %1) AS INTEGER)").arg(column);
    return QStringLiteral("CAST(strftime('%Y', %1) AS INTEGER)").arg(column);
}

QString SqlDialect::Month(const QString& column) const
{
    if (IsServer())
        return QStringLiteral("CAST(EXTRACT(MONTH FROM %1) AS INTEGER)").arg(column);
    return QStringLiteral("CAST(strftime('%m', %1) AS INTEGER)").arg(column);
}

QString SqlDialect::Day(const QString& column) const
{
    if (IsServer())
        return QStringLiteral("CAST(EXTRACT(DAY FROM %1) AS INTEGER)").arg(column);
    return QStringLiteral("CAST(strftime('%d', %1) AS INTEGER)").arg(column);
}

QString SqlDialect::YearMonth(const QString& column) const
{
    if (IsServer())
        return QStringLiteral("to_char(%1, 'YYYY-MM')").arg(column);
    return QStringLiteral("strftime('%Y-%m', %1)").arg(column);
}

QString SqlDialect::DateOf(const QString& column) const
{
    if (IsServer())
        return QStringLiteral("CAST(%1 AS DATE)").arg(column);
    return QStringLiteral("date(%1)").arg(column);
}

QString SqlDialect::Now() const
{
    if (IsServer()) {
        // The workstation's wall clock, as SQLite's "localtime" gives it,
        // whatever time zone the server runs in.
        const int offset = QDateTime::currentDateTime().offsetFromUtc() / 60;
        const QString zone = QStringLiteral("%1%2:%3")
                                 .arg(offset < 0 ? QStringLiteral("-") : QStringLiteral("+"))
                                 .arg(qAbs(offset) / 60, 2, 10, QChar(u'0'))
                                 .arg(qAbs(offset) % 60, 2, 10, QChar(u'0'));
        return QStringLiteral("CAST(CURRENT_TIMESTAMP AT TIME ZONE INTERVAL '%1' AS TIMESTAMP(0))").arg(zone);
    }
    return QStringLiteral("datetime('now', 'localtime')");
}

QString SqlDialect::Concat(const QStringList& parts) const
{
    // Both engines take ||; PostgreSQL needs text on at least one side,
    // which every caller's column or literal is.
    return u'(' + parts.join(QStringLiteral(" || ")) + u')';
}

QString SqlDialect::ForUpdate() const { return IsServer() ? QStringLiteral(" FOR UPDATE") : QString(); }

QString SqlDialect::Period(const QString& column, const QString& from, const QString& to)
{
    return QStringLiteral("%1 >= :%2 AND %1 < :%3").arg(column, from, to);
}

void SqlDialect::BindPeriod(TParams& params, const QDate& first, const QDate& last, const QString& from,
                            const QString& to)
{
    params.insert(from, QDateTime(first, QTime(0, 0)));
    params.insert(to, QDateTime(last.addDays(1), QTime(0, 0)));
}

QString SqlDialect::ServerFolded(const QString& text)
{
    return QStringLiteral("(LOWER(CAST(%1 AS TEXT) COLLATE \"default\") COLLATE \"C\")").arg(text);
}

QString SqlDialect::ServerExact(const QString& text)
{
    return QStringLiteral("(CAST(%1 AS TEXT) COLLATE \"C\")").arg(text);
}
