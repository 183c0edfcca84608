#pragma once
// Goods and documents of the seven stock-moving kinds for the in/out pages'
// tests: rows written straight into the tables (any date, time and review
// state), or documents stored through the program's save so that the
// postings can review them; and the rows of an open report as text.
#include "core/db/Money.h"
#include "core/db/TAdoConnection.h"
#include "core/db/TRecordSet.h"
#include "documents/StockMoves.h"
#include "documents/TradingSave.h"

#include <QDateTime>
#include <QStringList>

namespace inout_fixture {

using namespace Qt::StringLiterals;

inline Money M(const QString& text) { return Money::Parse(text).value(); }

// Every table the in/out pages read.
inline QStringList Tables()
{
    QStringList t{u"ZlSpInfo"_s};
    for (const TStockMoveKind& k : StockMoveKinds())
        t << k.headerTable << k.lineTable;
    return t;
}

inline void AddGoods(TAdoConnection& con, const QString& code, const QString& name, const QString& count)
{
    con.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpCount) VALUES (:c, :n, :q)"_s,
                {{u"c"_s, code}, {u"n"_s, name}, {u"q"_s, M(count).toVariant()}});
}

// One line as written: "code name kg colour qty money" (stocktaking: the
// money is ignored, the qty is the difference).
struct TRawLine {
    QString code, name, kg, color, qty, money;
};

// A header of `kind` with its lines, written straight into the tables.
inline void AddDoc(TAdoConnection& con, TTradingKindId kind, const QString& billCode, const QDateTime& date,
                   bool reviewed, const QList<TRawLine>& lines)
{
    const TStockMoveKind* k = nullptr;
    for (const TStockMoveKind& m : StockMoveKinds())
        if (m.id == kind)
            k = &m;
    con.Execute(u"INSERT INTO %1 (BillCode, %2, IsSH) VALUES (:c, :d, :s)"_s.arg(k->headerTable, k->dateColumn),
                {{u"c"_s, billCode}, {u"d"_s, date}, {u"s"_s, reviewed ? 1 : 0}});
    int sh = 0;
    for (const TRawLine& l : lines) {
        TParams p{{u"c"_s, billCode}, {u"h"_s, ++sh},     {u"g"_s, l.code},  {u"n"_s, l.name},
                  {u"k"_s, l.kg},     {u"o"_s, l.color}, {u"w"_s, u"个"_s}, {u"q"_s, M(l.qty).toVariant()}};
        if (kind == tkStocktaking) {
            con.Execute(u"INSERT INTO KCPD_2 (BillCode, SH, SpCode, SpName, SpKg, SpColor, SpDw, SpQty) "
                        "VALUES (:c, :h, :g, :n, :k, :o, :w, :q)"_s,
                        p);
        } else {
            p.insert(u"m"_s, M(l.money).toVariant());
            con.Execute(u"INSERT INTO %1 (BillCode, SH, SpCode, SpName, SpKg, SpColor, SpDw, SpQty, SpMoney) "
                        "VALUES (:c, :h, :g, :n, :k, :o, :w, :q, :m)"_s.arg(k->lineTable),
                        p);
        }
    }
}

// Stores a new document of `kind` through the program's save, dated
// `date`; each line "code qty" at a price of 2 (stocktaking: "code
// difference", counted against a book of 10). Returns its number.
inline QString StoreBill(TAdoConnection& con, const TTradingKind& kind, const QDate& date, const QStringList& lines)
{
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
            l.qty = M(f[1]);
            l.price = l.jkPrice = M(u"2"_s);
            l.jk = M(u"1"_s);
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
        l.qty = M(f[1]);
        if (kind.id == tkStocktaking) {
            l.sysQty = M(u"10"_s);
            l.pdQty = l.sysQty + l.qty;
        } else {
            l.price = M(u"2"_s);
            l.money = l.qty + l.qty;
        }
        ls << l;
    }
    return SaveNewStockBill(con, kind, h, ls).billCode;
}

// Each row of `rs` as its `fields` joined by blanks (numbers as the
// record set reads them), sorted.
inline QStringList Rows(const TRecordSet& rs, const QStringList& fields)
{
    QStringList out;
    for (int r = 0; r < rs.RecordCount(); ++r) {
        QStringList cells;
        for (const QString& f : fields)
            cells << rs.FieldAt(r, f).AsString();
        out << cells.join(u' ');
    }
    out.sort();
    return out;
}

// The sum of a number column over every row, as the footer adds it.
inline Money Total(const TRecordSet& rs, const QString& field)
{
    Money sum;
    for (int r = 0; r < rs.RecordCount(); ++r)
        sum = sum + rs.FieldAt(r, field).AsMoney();
    return sum;
}

} // namespace inout_fixture
