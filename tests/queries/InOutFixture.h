#pragma once
// Goods and documents of the seven stock-moving kinds for the in/out pages'
// tests: rows written straight into the tables (any date, time and review
// state; documents stored through the program's save are in
// support/StockBills.h); and the rows of an open report as text.
#include "core/db/Money.h"
#include "core/db/TAdoConnection.h"
#include "core/db/TRecordSet.h"
#include "documents/StockMoves.h"
#include "support/RecordRows.h"

#include <QDateTime>
#include <QStringList>

namespace inout_fixture {

using namespace Qt::StringLiterals;

inline Money M(const QString& text) { return Money::Parse(text).value(); }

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

using testing_support::Rows;

// The sum of a number column over every row, as the footer adds it.
inline Money Total(const TRecordSet& rs, const QString& field)
{
    Money sum;
    for (int r = 0; r < rs.RecordCount(); ++r)
        sum = sum + rs.FieldAt(r, field).AsMoney();
    return sum;
}

} // namespace inout_fixture
