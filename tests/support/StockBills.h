#pragma once
// Documents of the seven stock-moving kinds stored through the program's
// save, for the tests that review them afterwards (stock recount, in/out
// pages, the stock cross-check): the tables they write, a document from
// short line texts, and random line texts.
#include "core/db/Money.h"
#include "core/db/TAdoConnection.h"
#include "documents/StockMoves.h"
#include "documents/TradingSave.h"

#include <QDate>
#include <QRandomGenerator>
#include <QStringList>

namespace testing_support {

// A goods line of a trading document at no discount: quantity, price and
// amount as decimal texts.
inline TTradingLine TradingLine(int sh, const QString& code, const char* qty, const char* price, const char* money)
{
    auto m = [](const char* t) { return Money::Parse(QString::fromLatin1(t)).value(); };
    TTradingLine l;
    l.sh = sh;
    l.spCode = code;
    l.spName = QStringLiteral("商品") + code;
    l.qty = m(qty);
    l.price = m(price);
    l.jk = m("1");
    l.jkPrice = m(price);
    l.money = m(money);
    return l;
}

// The goods and the header and line tables of the seven kinds.
inline QStringList StockMoveTables()
{
    QStringList t{QStringLiteral("ZlSpInfo")};
    for (const TStockMoveKind& k : StockMoveKinds())
        t << k.headerTable << k.lineTable;
    return t;
}

// Stores a new document of `kind` through the program's save, dated
// `date`; each line "code qty" at a price of 2 (stocktaking: "code
// difference", counted against a book of 10). Returns its number.
inline QString StoreStockBill(TAdoConnection& con, const TTradingKind& kind, const QDate& date,
                              const QStringList& lines)
{
    using namespace Qt::StringLiterals;
    const auto m = [](const QString& text) { return Money::Parse(text).value(); };
    if (kind.trading) {
        TTradingHeader h;
        h.date = date;
        h.handler = u"张三"_s;
        h.unitCode = u"K00002"_s;
        h.theUnit = u"客户乙"_s;
        h.operMan = u"tester"_s;
        QList<TTradingLine> ls;
        for (const QString& s : lines) {
            const QStringList f = s.split(u' ');
            TTradingLine l;
            l.sh = int(ls.size()) + 1;
            l.spCode = f[0];
            l.qty = m(f[1]);
            l.price = l.jkPrice = m(u"2"_s);
            l.jk = m(u"1"_s);
            l.money = l.qty + l.qty;
            ls << l;
        }
        return SaveNewTradingBill(con, kind, h, ls).billCode;
    }
    TStockHeader h;
    h.date = date;
    h.handler = u"张三"_s;
    h.inOutType = u"其它"_s;
    h.operMan = u"tester"_s;
    QList<TStockLine> ls;
    for (const QString& s : lines) {
        const QStringList f = s.split(u' ');
        TStockLine l;
        l.sh = int(ls.size()) + 1;
        l.spCode = f[0];
        l.qty = m(f[1]);
        if (kind.id == tkStocktaking) {
            l.sysQty = m(u"10"_s);
            l.pdQty = l.sysQty + l.qty;
        } else {
            l.price = m(u"2"_s);
            l.money = l.qty + l.qty;
        }
        ls << l;
    }
    return SaveNewStockBill(con, kind, h, ls).billCode;
}

// One to three random lines "code qty" for a document of `kind`: codes
// drawn from `codes`, quantities of 1 to `maxRaw` ten-thousandths, the
// stocktaking's differences negative at random.
inline QStringList RandomStockLines(QRandomGenerator& rnd, TTradingKindId kind, const QStringList& codes, int maxRaw)
{
    QStringList lines;
    for (int i = 0, count = 1 + rnd.bounded(3); i < count; ++i) {
        const int qty = 1 + rnd.bounded(maxRaw);
        const bool negative = kind == tkStocktaking && rnd.bounded(2);
        const QString code = codes.at(rnd.bounded(int(codes.size())));
        lines << code + u' ' + (negative ? QStringLiteral("-") : QString()) + Money::FromRaw(qty).ToString();
    }
    return lines;
}

} // namespace testing_support
