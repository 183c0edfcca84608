/*
 * Composes the SQL text that reads the stock movements of the document kinds as one row set, with
 * one SELECT per kind over its header and line tables.
 */
#include "documents/StockMoves.h"

#include <QStringList>

const QList<TStockMoveKind>& StockMoveKinds()
{
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid.
    static const QList<TStockMoveKind> kinds = [] {
        QList<TStockMoveKind> list;
        for (const TTradingKind* k : DocumentKinds())
            list.append({k->id, k->headerTable, k->lineTable, k->kindName, k->stockSign, QStringLiteral("dDate")});
        return list;
    }();
    return kinds;
}

QString SignedQty(const TStockMoveKind& kind, const QString& lineAlias)
{
    // Sign -1 with alias l gives "-l.SpQty"; a sign of 0 counts as positive.
    return (kind.sign < 0 ? QStringLiteral("-") : QString()) + lineAlias + QStringLiteral(".SpQty");
}

QString StockMoveFrom(const TStockMoveKind& kind, const QString& headerAlias, const QString& lineAlias)
{
    return QStringLiteral("%1 %2 JOIN %3 %4 ON %4.BillCode = %2.BillCode")
        .arg(kind.headerTable, headerAlias, kind.lineTable, lineAlias);
}

QString StockMovesUnion(const std::function<QString(const TStockMoveKind&)>& selectList, const QString& where)
{
    QStringList members;
    for (const TStockMoveKind& k : StockMoveKinds()) {
        QString m = selectList(k) + QStringLiteral(" FROM ") + StockMoveFrom(k);
        // The same text goes into each member, so it may name only columns that all the kinds'
        // tables have.
        if (!where.isEmpty())
            m += QStringLiteral(" WHERE ") + where;
        members << m;
    }
    // ALL keeps equal rows: a plain UNION would merge two documents that move the same quantity of
    // the same goods, and a sum would come out wrong.
    return members.join(QStringLiteral(" UNION ALL "));
}

QString ReviewedStockMovesSql()
{
    return StockMovesUnion(
        [](const TStockMoveKind& k) { return QStringLiteral("SELECT l.SpCode AS SpCode, %1 AS Qty").arg(SignedQty(k)); },
        QStringLiteral("h.IsSH <> 0"));
}
