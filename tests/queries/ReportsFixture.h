#pragma once
// One account set's worth of documents for the report tests, written
// straight into the tables on either engine: drafts and reviewed documents
// of every goods and money kind in March 2026 and one just after it.
//
// Goods: G1 "甲'50%_" of class 2, G2 "乙" of class 3 (a sub-class of 2);
// G9 is named by lines but gone from ZlSpInfo.
// Each goods kind (header table T, numbers "T-1" ...):
//   T-1 reviewed 2026-03-01 00:00, partner C1 "甲'公司%_", 张三:
//       G1 2 × 1.5 = 3, G2 1 × 4 = 4, G9 5 × 1 = 5; header totals 8, 12, discount 1
//   T-2 reviewed 2026-03-31 23:59:59, C2 "乙", 李四: G1 named "甲'50xy" (the
//       goods renamed since) 3 × 2 = 6, G2 2 × 4 = 8; totals 5, 14
//   T-3 draft 2026-03-15, C1, 张三: G2 7 × 1 = 7; totals 7, 7
//   T-4 reviewed 2026-03-10, C1, 张三, no lines; totals 1, 10
//   T-5 reviewed 2026-04-01 00:00, C1, 张三: G1 100 × 1 = 100
// Stocktaking lines hold counted and book quantities, G1 counted 3 of 5
// (difference -2), G2 4 of 1 (3), G9 1 of 0 (1).
// Receipts and payments (SXSK / JHFK): "-1" reviewed, C1, 张三, settling
// three documents: "<sale/purchase>-1" 5, "<…>-2" 3, "<return>-1" -2;
// "-2" draft, C2, 李四, one line 4; "-3" reviewed without lines.
// Income and expense (SRDJ / ZCDJ): "-1" reviewed, 张三: "房租'%_" 100 and
// "水电" 20; "-2" draft, 李四: "水电" 5. ZlFeeClass holds 房租'%_, 水电, 杂项.
#include "core/db/Money.h"
#include "core/db/TRecordSet.h"
#include "documents/TradingKinds.h"
#include "framework/ReportDef.h"
#include "money/MoneyKinds.h"
#include "support/Fixtures.h"
#include "support/RecordRows.h"

#include <QDateTime>
#include <QStringList>

namespace reports_fixture {

inline QVariant Num(const char* text) { return Money::Parse(QString::fromLatin1(text)).value().toVariant(); }

inline QDateTime At(int y, int m, int d, int h = 0, int min = 0, int s = 0) { return {QDate(y, m, d), QTime(h, min, s)}; }

// Every table the fixture writes (emptied before it on the server).
inline QStringList Tables()
{
    QStringList t{QStringLiteral("ZlSpInfo"), QStringLiteral("ZlSpClass"), QStringLiteral("ZlFeeClass")};
    for (int k = tkPurchase; k <= tkStocktaking; ++k)
        t << TradingKind(TTradingKindId(k)).headerTable << TradingKind(TTradingKindId(k)).lineTable;
    for (int k = mkReceipt; k <= mkExpense; ++k)
        t << MoneyKind(TMoneyKindId(k)).headerTable << MoneyKind(TMoneyKindId(k)).lineTable;
    return t;
}

struct GoodsLine {
    const char* code;
    const char* name;
    const char* qty;
    const char* price;   // stocktaking: counted quantity
    const char* amount;  // stocktaking: book quantity
};

struct GoodsDoc {
    int n;
    QDateTime date;
    int reviewed;
    const char* unit;
    const char* unitName;
    const char* handler;
    const char* qty, *amount, *discount;
    std::vector<GoodsLine> lines;
};

inline std::vector<GoodsDoc> GoodsDocs(bool stocktaking)
{
    const GoodsLine g1{"G1", "甲'50%_", "2", "1.5", "3"}, g2{"G2", "乙", "1", "4", "4"}, g9{"G9", "旧货", "5", "1", "5"};
    const GoodsLine renamed{"G1", "甲'50xy", "3", "2", "6"}, g2b{"G2", "乙", "2", "4", "8"};
    const GoodsLine p1{"G1", "甲'50%_", "-2", "3", "5"}, p2{"G2", "乙", "3", "4", "1"}, p9{"G9", "旧货", "1", "1", "0"};
    return {
        {1, At(2026, 3, 1), 1, "C1", "甲'公司%_", "张三", "8", "12", "1",
         stocktaking ? std::vector<GoodsLine>{p1, p2, p9} : std::vector<GoodsLine>{g1, g2, g9}},
        {2, At(2026, 3, 31, 23, 59, 59), 1, "C2", "乙", "李四", "5", "14", "0",
         stocktaking ? std::vector<GoodsLine>{} : std::vector<GoodsLine>{renamed, g2b}},
        {3, At(2026, 3, 15), 0, "C1", "甲'公司%_", "张三", "7", "7", "0", {{"G2", "乙", "7", "1", "7"}}},
        {4, At(2026, 3, 10), 1, "C1", "甲'公司%_", "张三", "1", "10", "0", {}},
        {5, At(2026, 4, 1), 1, "C1", "甲'公司%_", "张三", "100", "100", "0", {{"G1", "甲'50%_", "100", "1", "100"}}},
    };
}

inline QString Number(const QString& table, int n) { return table + u'-' + QString::number(n); }

inline void AddGoodsKind(TAdoConnection& con, TTradingKindId id)
{
    const TTradingKind& k = TradingKind(id);
    const bool pd = id == tkStocktaking;
    for (const GoodsDoc& doc : GoodsDocs(pd)) {
        const QString code = Number(k.headerTable, doc.n);
        TParams p{{QStringLiteral("c"), code}, {QStringLiteral("d"), doc.date}, {QStringLiteral("s"), doc.reviewed},
                  {QStringLiteral("h"), QString::fromUtf8(doc.handler)}, {QStringLiteral("o"), QStringLiteral("摘要")}};
        QString cols = QStringLiteral("BillCode, dDate, IsSH, ") + k.handlerColumn + QStringLiteral(", ") + k.noteColumn;
        QString vals = QStringLiteral(":c, :d, :s, :h, :o");
        if (k.trading) {
            cols += QStringLiteral(", UnitCode, TheUnit, BillQty, BillMoney, NotGetMoney");
            vals += QStringLiteral(", :u, :un, :q, :m, :dm");
            p.insert(QStringLiteral("u"), QString::fromUtf8(doc.unit));
            p.insert(QStringLiteral("un"), QString::fromUtf8(doc.unitName));
            p.insert(QStringLiteral("dm"), Num(doc.discount));
        }
        if (k.hasTotals) {
            if (!k.trading) {
                cols += QStringLiteral(", BillQty, BillMoney, InOutType");
                vals += QStringLiteral(", :q, :m, '调拨'");
            }
            p.insert(QStringLiteral("q"), Num(doc.qty));
            p.insert(QStringLiteral("m"), Num(doc.amount));
        }
        if (!k.remarkColumn.isEmpty()) {
            cols += QStringLiteral(", ") + k.remarkColumn;
            vals += QStringLiteral(", '说明'");
        }
        con.Execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(k.headerTable, cols, vals), p);
        int sh = 0;
        for (const GoodsLine& l : doc.lines) {
            const QString tail = pd ? QStringLiteral("SpPdQty, SpSysQty") : QStringLiteral("SpPrice, SpMoney");
            con.Execute(QStringLiteral("INSERT INTO %1 (BillCode, SH, SpCode, SpName, SpKg, SpColor, SpDw, SpQty, %2) "
                                       "VALUES (:c, :sh, :g, :n, :kg, :cl, '个', :q, :a, :b)")
                            .arg(k.lineTable, tail),
                        {{QStringLiteral("c"), code},
                         {QStringLiteral("sh"), ++sh},
                         {QStringLiteral("g"), QString::fromLatin1(l.code)},
                         {QStringLiteral("n"), QString::fromUtf8(l.name)},
                         {QStringLiteral("kg"), QStringLiteral("K-") + QString::fromLatin1(l.code)},
                         {QStringLiteral("cl"), QStringLiteral("C-") + QString::fromLatin1(l.code)},
                         {QStringLiteral("q"), Num(l.qty)},
                         {QStringLiteral("a"), Num(l.price)},
                         {QStringLiteral("b"), Num(l.amount)}});
        }
    }
}

inline void AddMoneyKind(TAdoConnection& con, TMoneyKindId id)
{
    const TMoneyKind& k = MoneyKind(id);
    struct Line {
        int doc;
        const char* text;  // the settled number's table, or the fee item
        int settledN;
        const char* amount;
    };
    std::vector<Line> lines;
    if (k.settles) {
        const bool sale = id == mkReceipt;
        const char* main = sale ? "SXCH" : "CKJH";
        const char* ret = sale ? "SXTH" : "CKTH";
        lines = {{1, main, 1, "5"}, {1, main, 2, "3"}, {1, ret, 1, "-2"}, {2, main, 3, "4"}};
    } else {
        lines = {{1, "房租'%_", 0, "100"}, {1, "水电", 0, "20"}, {2, "水电", 0, "5"}};
    }
    const int docs = k.settles ? 3 : 2;
    for (int n = 1; n <= docs; ++n) {
        TParams p{{QStringLiteral("c"), Number(k.headerTable, n)},
                  {QStringLiteral("d"), At(2026, 3, 2 * n)},
                  {QStringLiteral("s"), n == 2 ? 0 : 1},
                  {QStringLiteral("h"), n == 2 ? QStringLiteral("李四") : QStringLiteral("张三")}};
        QString cols = QStringLiteral("BillCode, dDate, IsSH, BankName, BankCode, ") + k.handlerColumn;
        QString vals = QStringLiteral(":c, :d, :s, '工行', '6222', :h");
        if (k.settles) {
            cols += QStringLiteral(", UnitCode, TheUnit");
            vals += QStringLiteral(", :u, :un");
            p.insert(QStringLiteral("u"), n == 2 ? QStringLiteral("C2") : QStringLiteral("C1"));
            p.insert(QStringLiteral("un"), n == 2 ? QStringLiteral("乙") : QStringLiteral("甲'公司%_"));
        }
        con.Execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(k.headerTable, cols, vals), p);
    }
    int sh = 0;
    for (const Line& l : lines) {
        const QString code = Number(k.headerTable, l.doc);
        if (k.settles)
            con.Execute(QStringLiteral("INSERT INTO %1 (BillCode, SH, BusBillCode, BillType, ThisGet) "
                                       "VALUES (:c, :sh, :b, :t, :m)")
                            .arg(k.lineTable),
                        {{QStringLiteral("c"), code},
                         {QStringLiteral("sh"), ++sh},
                         {QStringLiteral("b"), Number(QString::fromLatin1(l.text), l.settledN)},
                         {QStringLiteral("t"), QString::fromLatin1(l.text)},
                         {QStringLiteral("m"), Num(l.amount)}});
        else
            con.Execute(QStringLiteral("INSERT INTO %1 (BillCode, SH, FeeName, FeeMoney) VALUES (:c, :sh, :f, :m)")
                            .arg(k.lineTable),
                        {{QStringLiteral("c"), code},
                         {QStringLiteral("sh"), ++sh},
                         {QStringLiteral("f"), QString::fromUtf8(l.text)},
                         {QStringLiteral("m"), Num(l.amount)}});
    }
}

// Writes the whole fixture.
inline void AddFixture(TAdoConnection& con)
{
    con.Execute(QStringLiteral("INSERT INTO ZlSpClass (MainID, ParentID, ClsName) VALUES (2, 0, '饮料'), (3, 2, '果汁')"));
    con.Execute(QStringLiteral("INSERT INTO ZlSpInfo (SpCode, SpName, SpClass) VALUES (:a, :an, 2), ('G2', '乙', 3)"),
                {{QStringLiteral("a"), QStringLiteral("G1")}, {QStringLiteral("an"), QStringLiteral("甲'50%_")}});
    con.Execute(QStringLiteral("INSERT INTO ZlFeeClass (FeeName) VALUES (:a), ('水电'), ('杂项')"),
                {{QStringLiteral("a"), QStringLiteral("房租'%_")}});
    for (int k = tkPurchase; k <= tkStocktaking; ++k)
        AddGoodsKind(con, TTradingKindId(k));
    for (int k = mkReceipt; k <= mkExpense; ++k)
        AddMoneyKind(con, TMoneyKindId(k));
}

// Opens the engine's account set of `db` and writes the fixture into it.
inline TAdoConnection& OpenWithFixture(testing_support::EngineAccountSet& db, const QString& engine)
{
    TAdoConnection& con = db.Open(engine, Tables());
    AddFixture(con);
    return con;
}

using testing_support::Rows;

// March 2026, the fixture's month, under `review` with the ticked filter
// rows `filters`.
inline TReportChoices March(TReviewState review = TReviewState::Reviewed, const QMap<QString, QString>& filters = {})
{
    TReportChoices c;
    c.period = {QDate(2026, 3, 1), QDate(2026, 3, 31)};
    c.review = review;
    c.filters = filters;
    return c;
}

// The rows of `def` for `choices` over the fixture written into the
// engine's account set of `db`, as Rows shows them.
inline QStringList FixtureRows(testing_support::EngineAccountSet& db, const QString& engine, const TReportDef& def,
                               const TReportChoices& choices, const QStringList& fields)
{
    TAdoConnection& con = OpenWithFixture(db, engine);
    TRecordSet rs;
    OpenReport(con, rs, def, choices);
    return Rows(rs, fields);
}

} // namespace reports_fixture
