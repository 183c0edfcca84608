#pragma once
// The seven goods document kinds that move stock on hand, as one table:
// each kind's header and line tables, the text that names the kind in the
// goods movement pages, the sign its lines take (+1 adds stock) and the
// header's date column. The rows come from the goods document kinds, so the
// reviews, the stock recount and the movement pages share one source of
// tables and signs. A stocktaking line's SpQty is its stored difference,
// so that kind takes +1.
//
//   for (const TStockMoveKind& k : StockMoveKinds()) ...
//   QString sql = StockMovesUnion([](const TStockMoveKind& k) {
//       return u"SELECT l.SpCode, " + SignedQty(k) + u" AS Qty";
//   }, u"h.IsSH <> 0");
#include "documents/TradingKinds.h"

#include <QList>
#include <QString>
#include <functional>

struct TStockMoveKind {
    TTradingKindId id;
    QString headerTable; // "CKJH"
    QString lineTable;   // "CKJH_2"
    QString kindText;    // "采购入库单"
    int sign;            // +1: a reviewed line adds its SpQty; -1: takes it away
    QString dateColumn;  // the header's business date, "dDate"
};

// The seven kinds in the order of the goods document kinds: purchase,
// purchase return, sale, sales return, other stock-in, other stock-out,
// stocktaking.
const QList<TStockMoveKind>& StockMoveKinds();

// A line's signed quantity over the line alias: "l.SpQty" or "-l.SpQty".
QString SignedQty(const TStockMoveKind& kind, const QString& lineAlias = QStringLiteral("l"));

// The kind's header joined with its lines on BillCode, under the two
// aliases: "CKJH h JOIN CKJH_2 l ON l.BillCode = h.BillCode".
QString StockMoveFrom(const TStockMoveKind& kind, const QString& headerAlias = QStringLiteral("h"),
                      const QString& lineAlias = QStringLiteral("l"));

// The UNION ALL of one member per kind: `selectList(kind)` (the member's
// "SELECT ..." part, over the header alias h and the line alias l), then
// "FROM <header> h JOIN <lines> l ON l.BillCode = h.BillCode", then
// " WHERE " + `where` when it is not empty. Identifiers come from the
// table only; values in `where` go in as bound parameters.
QString StockMovesUnion(const std::function<QString(const TStockMoveKind&)>& selectList,
                        const QString& where = {});

// The reviewed lines of all seven kinds as rows (SpCode, Qty): the goods
// code as stored on the line and its signed quantity.
QString ReviewedStockMovesSql();
