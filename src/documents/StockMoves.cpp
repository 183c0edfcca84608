#include "documents/StockMoves.h"

#include <QStringList>

const QList<TStockMoveKind>& StockMoveKinds()
{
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
    return (kind.sign < 0 ? QStringLiteral("-") : QString()) + lineAlias + QStringLiteral(".SpQty");
}

QString StockMovesUnion(const std::function<QString(const TStockMoveKind&)>& selectList, const QString& where)
{
    QStringList members;
    for (const TStockMoveKind& k : StockMoveKinds()) {
        QString m = selectList(k) +
                    QStringLiteral(" FROM %1 h JOIN %2 l ON l.BillCode = h.BillCode").arg(k.headerTable, k.lineTable);
        if (!where.isEmpty())
            m += QStringLiteral(" WHERE ") + where;
        members << m;
    }
    return members.join(QStringLiteral(" UNION ALL "));
}

QString ReviewedStockMovesSql()
{
    return StockMovesUnion(
        [](const TStockMoveKind& k) { return QStringLiteral("SELECT l.SpCode AS SpCode, %1 AS Qty").arg(SignedQty(k)); },
        QStringLiteral("h.IsSH <> 0"));
}
