#include "core/db/QueryPlan.h"

#include "core/db/EngineChecks.h"

#include <QHash>
#include <QSqlQuery>
#include <algorithm>

namespace {

QString literalOf(const QVariant& value)
{
    const QVariant v = TAdoConnection::ToDb(value);
    if (v.isNull())
        return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return v.toString();
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return u'\'' + v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + u'\'';
    default:
        return u'\'' + v.toString().replace(u'\'', QStringLiteral("''")) + u'\'';
    }
}

} // namespace

QStringList QueryPlan(TAdoConnection& con, const QString& sql, const TParams& params, bool analyze)
{
    QStringList out;
    if (con.Engine() == TEngine::Server) {
        // Longer names first, so that :d1 never takes the front of :d10.
        QStringList names = params.keys();
        std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
        QString text = sql;
        for (const QString& n : names)
            text.replace(u':' + n, literalOf(params.value(n)));
        QSqlQuery q = con.Exec((analyze ? QStringLiteral("EXPLAIN ANALYZE ") : QStringLiteral("EXPLAIN ")) + text);
        while (q.next())
            out << q.value(0).toString();
        CheckReadEnd(con, q);
        return out;
    }
    QSqlQuery q = con.Exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, params);
    QHash<int, int> depth; // of each step's id
    while (q.next()) {
        const int d = depth.value(q.value(1).toInt(), -1) + 1;
        depth.insert(q.value(0).toInt(), d);
        out << QString(2 * d, u' ') + q.value(3).toString();
    }
    CheckReadEnd(con, q);
    return out;
}
