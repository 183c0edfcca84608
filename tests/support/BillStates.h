#pragma once
// What the posting tests read back of a document and its goods: the
// review state of a header, and a goods' stock and cost as text.
#include "core/db/Money.h"
#include "core/db/TAdoConnection.h"

#include <QSqlQuery>
#include <QStringList>

namespace testing_support {

// "reviewed <SHMan>" or "draft <SHMan>" of the document `code` in
// `headerTable`; "missing" when there is none.
inline QString ReviewState(TAdoConnection& con, const QString& headerTable, const QString& code)
{
    QSqlQuery q = con.Exec(QStringLiteral("SELECT IsSH, SHMan FROM %1 WHERE BillCode = :c").arg(headerTable),
                           {{QStringLiteral("c"), code}});
    if (!q.next())
        return QStringLiteral("missing");
    return (q.value(0).toLongLong() ? QStringLiteral("reviewed ") : QStringLiteral("draft ")) + q.value(1).toString();
}

// "code:count:cost" of one goods; "code:missing" when there is none.
inline QString StockCostText(TAdoConnection& con, const QString& code)
{
    QSqlQuery q = con.Exec(QStringLiteral("SELECT SpCount, SpCosPrice FROM ZlSpInfo WHERE SpCode = :c"),
                           {{QStringLiteral("c"), code}});
    if (!q.next())
        return code + QStringLiteral(":missing");
    return QStringLiteral("%1:%2:%3").arg(code, Money::fromVariant(q.value(0)).ToString(),
                                          Money::fromVariant(q.value(1)).ToString());
}

// "code:count:cost" of every goods, in code order.
inline QStringList StockCostTexts(TAdoConnection& con)
{
    QStringList out;
    QSqlQuery q = con.Exec(QStringLiteral("SELECT SpCode, SpCount, SpCosPrice FROM ZlSpInfo ORDER BY SpCode"));
    while (q.next())
        out << QStringLiteral("%1:%2:%3").arg(q.value(0).toString(), Money::fromVariant(q.value(1)).ToString(),
                                              Money::fromVariant(q.value(2)).ToString());
    return out;
}

} // namespace testing_support
