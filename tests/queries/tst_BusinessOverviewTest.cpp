// The business overview: every tile agrees with the footer of the report
// page it opens, for the month, the month before, a year before and the
// month after (the period's edges), on both engines over the report
// fixture; the trend's months and the top lists agree with the profit page
// and the customer ranking; the page's tiles open their pages with the
// same period and the same figure in the footer.
#include "ui/DataGrid.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/UnitDm.h"
#include "core/db/TRecordSet.h"
#include "core/db/TTransaction.h"
#include "framework/ReportChart.h"
#include "framework/ReportPage.h"
#include "framework/UnitBaseQueryLeftManagerForm.h"
#include "framework/UnitMain.h"
#include "money/Ledgers.h"
#include "queries/BusinessOverview.h"
#include "queries/DetailReports.h"
#include "queries/SalesReports.h"
#include "queries/StockView.h"
#include "queries/Unit_JYGK.h"
#include "support/EngineRows.h"
#include "support/Fixtures.h"
#include "support/Grab.h"
#include "support/MenuSteps.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"
#include "ReportsFixture.h"

#include <QDateEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace tst_BusinessOverviewTest {

using namespace Qt::StringLiterals;
using namespace testing_support;
using namespace reports_fixture;


namespace {

// Beside the report fixture, whose sales and returns (and purchases and
// their returns) cancel out: a reviewed sale and a reviewed purchase in
// March with four-decimal amounts, sales in February (its last second) and
// in March a year before, and stock, cost and limits for both goods.
void AddOverviewDocuments(TAdoConnection& con)
{
    const auto doc = [&](const QString& table, const QString& code, const QDateTime& date, const char* goods,
                         const char* name, const char* qty, const char* amount) {
        con.Execute(u"INSERT INTO %1 (BillCode, dDate, IsSH, UnitCode, TheUnit, BillQty, BillMoney, NotGetMoney) "
                    "VALUES (:c, :d, 1, 'C2', '乙', :q, :m, 0)"_s.arg(table),
                    {{u"c"_s, code}, {u"d"_s, date}, {u"q"_s, Num(qty)}, {u"m"_s, Num(amount)}});
        con.Execute(u"INSERT INTO %1_2 (BillCode, SH, SpCode, SpName, SpKg, SpColor, SpDw, SpQty, SpPrice, SpMoney) "
                    "VALUES (:c, 1, :g, :n, :kg, :cl, '个', :q, 0, :m)"_s.arg(table),
                    {{u"c"_s, code}, {u"g"_s, QString::fromLatin1(goods)}, {u"n"_s, QString::fromUtf8(name)},
                     {u"kg"_s, u"K-"_s + QString::fromLatin1(goods)}, {u"cl"_s, u"C-"_s + QString::fromLatin1(goods)},
                     {u"q"_s, Num(qty)}, {u"m"_s, Num(amount)}});
    };
    doc(u"SXCH"_s, u"SXCH-6"_s, At(2026, 3, 20), "G1", "甲'50%_", "3", "10.0001");
    doc(u"SXCH"_s, u"SXCH-7"_s, At(2026, 2, 28, 23, 59, 59), "G1", "甲'50%_", "1", "2");
    doc(u"SXCH"_s, u"SXCH-8"_s, At(2025, 3, 12), "G2", "乙", "1", "4");
    doc(u"CKJH"_s, u"CKJH-6"_s, At(2026, 3, 5), "G2", "乙", "2", "7.5");
    // G1 under its lower limit, G2 over its upper one.
    con.Execute(u"UPDATE ZlSpInfo SET SpCount = :n, SpCosPrice = :c, SpLow = :l, SpHi = 0 WHERE SpCode = 'G1'"_s,
                {{u"n"_s, Num("7")}, {u"c"_s, Num("1.2345")}, {u"l"_s, Num("10")}});
    con.Execute(u"UPDATE ZlSpInfo SET SpCount = :n, SpCosPrice = :c, SpLow = 0, SpHi = :h WHERE SpCode = 'G2'"_s,
                {{u"n"_s, Num("3.5")}, {u"c"_s, Num("2")}, {u"h"_s, Num("3")}});
}

QStringList OverviewTables() { return Tables() << u"ZlInitMoney"_s; }

// The sum of the column titled `title` over the rows of `def` for `period`
// (kind `kind`, reviewed documents), as the page's footer sums it.
Money Footer(TAdoConnection& con, const TReportDef& def, const QString& title, const TReportPeriod& period, int kind = 0)
{
    TReportChoices c;
    c.period = period;
    c.review = TReviewState::Reviewed;
    c.kind = kind;
    TRecordSet rs;
    OpenReport(con, rs, def, c);
    QString field;
    for (const TReportColumn& col : def.ColumnsFor(0))
        if (col.title == title)
            field = col.field;
    Money sum;
    for (int r = 0; r < rs.RecordCount(); ++r)
        sum += rs.FieldAt(r, field).AsMoney();
    return sum;
}

Money ColumnSum(const TRecordSet& rs, const QString& field)
{
    Money sum;
    for (int r = 0; r < rs.RecordCount(); ++r)
        sum += rs.FieldAt(r, field).AsMoney();
    return sum;
}

// What the tile's page shows in its footer for the period the tile gives it.
Money PageFigure(TAdoConnection& con, TOverviewTile tile, const TReportPeriod& month)
{
    const TReportPeriod p = TilePeriod(OverviewTileDef(tile), month);
    switch (tile) {
    case TOverviewTile::Sales: {
        const TReportDef day = SalesByPeriodReport(TSalesPeriod::Day);
        return Footer(con, day, u"总销售金额"_s, p, 0) + Footer(con, day, u"总销售金额"_s, p, 1);
    }
    case TOverviewTile::Profit: return Footer(con, SalesProfitReport(), u"商品利润"_s, p);
    case TOverviewTile::Purchases:
        return Footer(con, GoodsDetailReport(tkPurchase), u"采购金额"_s, p) -
               Footer(con, GoodsDetailReport(tkPurchaseReturn), u"退货金额"_s, p);
    case TOverviewTile::Received: return Footer(con, MoneyDetailReport(mkReceipt), u"收款金额"_s, p);
    case TOverviewTile::Paid: return Footer(con, MoneyDetailReport(mkPayment), u"付款金额"_s, p);
    case TOverviewTile::Receivable:
    case TOverviewTile::Payable: {
        TRecordSet rs;
        OpenLedger(con, rs, tile == TOverviewTile::Receivable ? TLedgerSide::Receivable : TLedgerSide::Payable, p,
                   TSettledFilter::All);
        return ColumnSum(rs, u"NoGetMoney"_s);
    }
    case TOverviewTile::StockValue: {
        const TStockQuery q = StockQuery(StockAllCondition(), gShowZero, gSpState);
        TRecordSet rs;
        rs.SetFieldKind(u"SpMoney"_s, TFieldKind::Money);
        rs.Open(con, q.sql, q.params);
        return ColumnSum(rs, u"SpMoney"_s);
    }
    case TOverviewTile::StockWarning: {
        // The goods the stock warning box lists.
        TRecordSet rs;
        rs.Open(con, u"SELECT SpCode, SpLow, SpHi, SpCount FROM ZlSpInfo"_s);
        int n = 0;
        for (int r = 0; r < rs.RecordCount(); ++r) {
            const Money count = rs.FieldAt(r, u"SpCount"_s).AsMoney(), low = rs.FieldAt(r, u"SpLow"_s).AsMoney(),
                        high = rs.FieldAt(r, u"SpHi"_s).AsMoney();
            n += (!low.isZero() && count < low) || (!high.isZero() && count > high);
        }
        return Money::FromInt(n);
    }
    }
    return {};
}

const QDate kMarch(2026, 3, 15);

// A test's rows: the file engine and the server.
void EngineRows()
{
    AddEngineRows();
}

} // namespace

class BusinessOverviewTest : public QObject {
    Q_OBJECT
    EngineAccountSet db_{u"overview"_s};
    ProgramRoad road_;

    TAdoConnection& openEngine(const QString& engine)
    {
        TAdoConnection& con = db_.Open(engine, OverviewTables());
        AddFixture(con);
        AddOverviewDocuments(con);
        return con;
    }

    // The program on a file account set holding the fixture, logged in,
    // the overview opened from its menu item and set to March 2026.
    TfrmJYGK* openPage()
    {
        if (!road_.Start())
            return nullptr;
        AddFixture(dm->ADOCon);
        AddOverviewDocuments(dm->ADOCon);
        if (!road_.ShowMain())
            return nullptr;
        auto* page = qobject_cast<TfrmJYGK*>(road_.Open(u"mmJYGK"_s, u"TfrmJYGK"_s));
        if (page)
            page->dMonth->setDate(kMarch);
        return page;
    }

private Q_SLOTS:
    void cleanup()
    {
        db_.Close();
        road_.End();
    }

    void tiles_data()
    {
        AddEngineColumn();
        QTest::addColumn<TOverviewTile>("tile");
        QTest::addColumn<QString>("march");  // the March figure
        // Sales: the extra sale alone (the fixture's sales and returns
        // cancel); profit: 10.0001 less 3 × 1.2345; the ledgers: every
        // reviewed total up to March's end less discounts and returns; the
        // stock: 7 × 1.2345 + 3.5 × 2.
        const struct {
            TOverviewTile tile;
            const char* name;
            const char* march;
        } tiles[] = {
            {TOverviewTile::Sales, "sales", "10.0001"},         {TOverviewTile::Profit, "profit", "6.2966"},
            {TOverviewTile::Purchases, "purchases", "7.5"},     {TOverviewTile::Received, "received", "6"},
            {TOverviewTile::Paid, "paid", "6"},                 {TOverviewTile::Receivable, "receivable", "16.0001"},
            {TOverviewTile::Payable, "payable", "7.5"},         {TOverviewTile::StockValue, "stock value", "15.6415"},
            {TOverviewTile::StockWarning, "stock warning", "2"},
        };
        for (const QString& engine : Engines())
            for (const auto& t : tiles)
                EngineRow(engine, t.name) << t.tile
                                                       << QString::fromLatin1(t.march);
    }

    // Each tile against its page's footer for March, February (a sale on
    // its last second) and March a year before, then for April (documents
    // at its first moment) and the two months it compares with: the
    // periods are half-open whole months.
    void tiles()
    {
        QFETCH(QString, engine);
        QFETCH(TOverviewTile, tile);
        QFETCH(QString, march);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        TAdoConnection& con = openEngine(engine);
        const bool stored = OverviewTileDef(tile).span == TTileSpan::Now;
        for (const QDate& day : {kMarch, QDate(2026, 4, 1)}) {
            const TOverviewMonths m = OverviewMonths(day);
            const TOverviewFigures f = OverviewTileFigures(con, tile, m);
            if (day == kMarch)
                QCOMPARE(f.current.ToString(), march);
            QCOMPARE(f.current.ToString(), PageFigure(con, tile, m.current).ToString());
            QCOMPARE(f.previous.ToString(), stored ? u"0"_s : PageFigure(con, tile, m.previous).ToString());
            QCOMPARE(f.lastYear.ToString(), stored ? u"0"_s : PageFigure(con, tile, m.lastYear).ToString());
        }
    }

    void sideBySide_data()
    {
        EngineRows();
    }

    // Every tile read side by side, on connections of their own beside the
    // caller's, as the page reads them: the figures each tile reads alone,
    // for March, April (documents at its first moment) and a month with
    // nothing in it, each tile once; inside the caller's transaction they
    // count what it changed and has not committed, which no other
    // connection sees.
    void sideBySide()
    {
        QFETCH(QString, engine);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        TAdoConnection& con = openEngine(engine);
        const auto text = [](const TOverviewFigures& f) {
            return QStringList{f.current.ToString(), f.previous.ToString(), f.lastYear.ToString()}.join(u' ');
        };
        for (const QDate& day : {kMarch, QDate(2026, 4, 1), QDate(2031, 7, 1)}) {
            const TOverviewMonths m = OverviewMonths(day);
            int steps = 0;
            const QMap<TOverviewTile, TOverviewFigures> all = ReadOverviewTiles(con, m, [&] { ++steps; });
            QCOMPARE(steps, int(OverviewTiles().size()));
            QCOMPARE(all.size(), int(OverviewTiles().size()));
            for (const TOverviewTileDef& def : OverviewTiles())
                QCOMPARE(def.caption + u' ' + text(all.value(def.id)),
                         def.caption + u' ' + text(OverviewTileFigures(con, def.id, m)));
        }
        {
            TTransaction t(con);
            con.Execute(u"UPDATE SXCH_2 SET SpMoney = SpMoney + :one WHERE BillCode = 'SXCH-6'"_s, {{u"one"_s, Num("1")}});
            con.Execute(u"UPDATE ZlSpInfo SET SpLow = 0 WHERE SpCode = 'G1'"_s);
            const QMap<TOverviewTile, TOverviewFigures> all = ReadOverviewTiles(con, OverviewMonths(kMarch));
            QCOMPARE(all.value(TOverviewTile::Sales).current.ToString(), u"11.0001"_s);
            QCOMPARE(all.value(TOverviewTile::StockWarning).current.ToString(), u"1"_s);
        }
        QCOMPARE(ReadOverviewTiles(con, OverviewMonths(kMarch)).value(TOverviewTile::Sales).current.ToString(),
                 u"10.0001"_s);
    }

    void trendAndTops_data()
    {
        EngineRows();
    }

    // The trend: twelve months up to March, each month's sales and profit
    // the profit page's footers for that month; the tops: the profit page's
    // and the ranking's rows (sales less returns) by net sales.
    void trendAndTops()
    {
        QFETCH(QString, engine);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        TAdoConnection& con = openEngine(engine);
        TRecordSet trend;
        OpenOverviewTrend(con, trend, kMarch);
        QCOMPARE(trend.RecordCount(), 12);
        QCOMPARE(trend.FieldAt(0, u"月份"_s).AsString(), u"2025-04"_s);
        QStringList got;
        for (int r = 0; r < trend.RecordCount(); ++r) {
            const QDate first = QDate::fromString(trend.FieldAt(r, u"月份"_s).AsString() + u"-01"_s, u"yyyy-MM-dd"_s);
            const TReportPeriod month = OverviewMonths(first).current;
            QCOMPARE(trend.FieldAt(r, u"销售额"_s).AsMoney().ToString(),
                     Footer(con, SalesProfitReport(), u"销售总金额"_s, month).ToString());
            QCOMPARE(trend.FieldAt(r, u"毛利"_s).AsMoney().ToString(),
                     Footer(con, SalesProfitReport(), u"商品利润"_s, month).ToString());
            if (!trend.FieldAt(r, u"销售额"_s).AsMoney().isZero())
                got << trend.FieldAt(r, u"月份"_s).AsString() + u' ' + trend.FieldAt(r, u"销售额"_s).AsString() +
                           u' ' + trend.FieldAt(r, u"毛利"_s).AsString();
        }
        QCOMPARE(got, (QStringList{u"2026-02 2 0.7655"_s, u"2026-03 10.0001 6.2966"_s}));

        const TReportPeriod march = OverviewMonths(kMarch).current;
        TRecordSet goods;
        OpenOverviewTopGoods(con, goods, march);
        QCOMPARE(goods.RecordCount(), 4);  // G1 under two names, G2, G9
        QCOMPARE(Rows(goods, {u"商品编码"_s, u"商品名称"_s, u"销售总金额"_s, u"商品利润"_s}).size(), 4);
        QCOMPARE(goods.FieldAt(0, u"商品名称"_s).AsString(), u"甲'50%_"_s);
        QCOMPARE(goods.FieldAt(0, u"商品利润"_s).AsString(), u"6.2966"_s);
        TRecordSet customers;
        OpenOverviewTopCustomers(con, customers, march);
        QCOMPARE(customers.RecordCount(), 2);
        QCOMPARE(customers.FieldAt(0, u"客户简码"_s).AsString() + u' ' + customers.FieldAt(0, u"销售量"_s).AsString() +
                     u' ' + customers.FieldAt(0, u"销售额"_s).AsString(),
                 u"C2 3 10.0001"_s);
        QCOMPARE(customers.FieldAt(1, u"销售额"_s).AsString(), u"0"_s);
    }

    // What a payment settles after a month's end was still owed at that
    // end: a purchase of 3,000 on 11-30 and a return of 500 on 11-20, both
    // settled on 12-15 (and a purchase of 100 paid before its own date,
    // on 11-25, owed from 12-02 on); so November closes owing 2,500 and
    // December 0. A payment line of another kind or partner settles none.
    void settledAfterMonthEnd_data()
    {
        EngineRows();
    }

    void settledAfterMonthEnd()
    {
        QFETCH(QString, engine);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        TAdoConnection& con = openEngine(engine);
        const auto doc = [&](const QString& table, const QString& code, const QDate& day, const char* amount,
                             const char* settled) {
            con.Execute(u"INSERT INTO %1 (BillCode, dDate, IsSH, UnitCode, TheUnit, BillMoney, NotGetMoney, GetedMoney) "
                        "VALUES (:c, :d, 1, 'V7', '丙', :m, 0, :g)"_s.arg(table),
                        {{u"c"_s, code}, {u"d"_s, QDateTime(day, QTime(10, 0))}, {u"m"_s, Num(amount)},
                         {u"g"_s, Num(settled)}});
        };
        doc(u"CKJH"_s, u"JH.P1"_s, QDate(2025, 11, 30), "3000", "3000");
        doc(u"CKTH"_s, u"TH.P1"_s, QDate(2025, 11, 20), "500", "500");
        doc(u"CKJH"_s, u"JH.P2"_s, QDate(2025, 12, 2), "100", "100");
        const auto payment = [&](const QString& code, const QDate& day, const QString& unit) {
            con.Execute(u"INSERT INTO JHFK (BillCode, dDate, IsSH, UnitCode, TheUnit, BankName, BankCode) "
                        "VALUES (:c, :d, 1, :u, '丙', '工行', '6222')"_s,
                        {{u"c"_s, code}, {u"d"_s, QDateTime(day, QTime(9, 0))}, {u"u"_s, unit}});
        };
        const auto line = [&](const QString& code, int sh, const QString& settles, const QString& kind,
                              const char* amount) {
            con.Execute(u"INSERT INTO JHFK_2 (BillCode, SH, BusBillCode, BillType, ThisGet) VALUES (:c, :s, :b, :t, :m)"_s,
                        {{u"c"_s, code}, {u"s"_s, sh}, {u"b"_s, settles}, {u"t"_s, kind}, {u"m"_s, Num(amount)}});
        };
        payment(u"FK.P1"_s, QDate(2025, 12, 15), u"V7"_s);
        line(u"FK.P1"_s, 1, u"jh.p1"_s, u"采购入库单"_s, "3000");
        line(u"FK.P1"_s, 2, u"TH.P1"_s, u"采购退货单"_s, "-500");
        payment(u"FK.P2"_s, QDate(2025, 11, 25), u"V7"_s);
        line(u"FK.P2"_s, 1, u"JH.P2"_s, u"采购入库单"_s, "100");
        // Not settling: another kind's number, another partner's payment.
        payment(u"FK.P3"_s, QDate(2025, 12, 20), u"V8"_s);
        line(u"FK.P3"_s, 1, u"JH.P1"_s, u"采购入库单"_s, "7");
        line(u"FK.P1"_s, 3, u"JH.P1"_s, u"采购退货单"_s, "9");

        const TOverviewFigures dec = OverviewTileFigures(con, TOverviewTile::Payable, OverviewMonths(QDate(2025, 12, 1)));
        QCOMPARE(dec.current.ToString(), u"0"_s);
        QCOMPARE(dec.previous.ToString(), u"2500"_s);
        QCOMPARE(OverviewChange(dec.current, dec.previous), u"-100.0%"_s);
        // A year on, all settled: the page's figure for December.
        const TOverviewFigures later = OverviewTileFigures(con, TOverviewTile::Payable, OverviewMonths(QDate(2026, 12, 1)));
        QCOMPARE(later.lastYear.ToString(), PageFigure(con, TOverviewTile::Payable, OverviewMonths(QDate(2025, 12, 1)).current).ToString());
        QCOMPARE(OverviewTileFigures(con, TOverviewTile::Payable, OverviewMonths(QDate(2025, 11, 1))).current.ToString(),
                 u"2500"_s);
    }

    // A goods whose lines carry no amount ranks last on both engines.
    void topGoodsWithoutAmount_data()
    {
        EngineRows();
    }

    void topGoodsWithoutAmount()
    {
        QFETCH(QString, engine);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        TAdoConnection& con = openEngine(engine);
        con.Execute(u"INSERT INTO SXCH (BillCode, dDate, IsSH, UnitCode, TheUnit) VALUES ('SXCH-N', :d, 1, 'C2', '乙')"_s,
                    {{u"d"_s, At(2026, 3, 9)}});
        con.Execute(u"INSERT INTO SXCH_2 (BillCode, SH, SpCode, SpName, SpKg, SpColor, SpDw, SpQty, SpMoney) "
                    "VALUES ('SXCH-N', 1, 'G2', '无价', 'K-G2', 'C-G2', '个', :q, NULL)"_s,
                    {{u"q"_s, Num("2")}});
        TRecordSet goods;
        OpenOverviewTopGoods(con, goods, OverviewMonths(kMarch).current);
        QCOMPARE(goods.RecordCount(), 5);
        QCOMPARE(goods.FieldAt(0, u"商品名称"_s).AsString(), u"甲'50%_"_s);
        QCOMPARE(goods.FieldAt(4, u"商品名称"_s).AsString(), u"无价"_s);
    }

    void partQuantities_data()
    {
        AddEngineColumn();
        QTest::addColumn<QDate>("month");
        QTest::addColumn<QString>("lines");   // "kind goods name quantity amount;...", "-" no quantity
        QTest::addColumn<QString>("sales");   // the month's 销售额
        QTest::addColumn<QString>("profit");  // and 毛利 (G1's cost 1.2345, G2's 2)
        const struct {
            const char* name;
            QDate month;
            const char* lines;
            const char* sales;
            const char* profit;
        } cases[] = {
            // Two rows of 0.5 each: 2 × (1 - 0.6172), where the goods' whole
            // 1 × 1.2345 would give 0.7655.
            {"halves under two names", QDate(2025, 6, 1), "SXCH G1 甲'50%_ 0.5 1;SXCH G1 甲'50xy 0.5 1", "2", "0.7656"},
            // The row's quantity 1.5: 3 - 1.8518 (the product's tie to even).
            {"a part return", QDate(2025, 8, 1), "SXCH G1 甲'50%_ 2 4;SXTH G1 甲'50%_ 0.5 1", "3", "1.1482"},
            // A line without quantity in G2's row beside one of 1: the row's
            // 7 less 1 × 2.
            {"a line without quantity", QDate(2025, 7, 1), "SXCH G2 乙 - 3;SXCH G2 乙 1 4", "7", "5"},
        };
        for (const QString& engine : Engines())
            for (const auto& c : cases)
                EngineRow(engine, c.name) << c.month << QString::fromUtf8(c.lines)
                    << QString::fromLatin1(c.sales) << QString::fromLatin1(c.profit);
    }

    // Lines of part quantities (or none): the profit page rounds each of its
    // goods rows' cost on its own, and the trend and the profit tile give
    // that page's figures for the month.
    void partQuantities()
    {
        QFETCH(QString, engine);
        QFETCH(QDate, month);
        QFETCH(QString, lines);
        QFETCH(QString, sales);
        QFETCH(QString, profit);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        TAdoConnection& con = openEngine(engine);
        int n = 0;
        for (const QString& line : lines.split(u';')) {
            const QStringList f = line.split(u' ');
            const QString code = f[0] + u"-P"_s + QString::number(++n);
            con.Execute(u"INSERT INTO %1 (BillCode, dDate, IsSH, UnitCode, TheUnit) VALUES (:c, :d, 1, 'C2', '乙')"_s.arg(f[0]),
                        {{u"c"_s, code}, {u"d"_s, QDateTime(month.addDays(n), QTime(0, 0))}});
            con.Execute(u"INSERT INTO %1_2 (BillCode, SH, SpCode, SpName, SpKg, SpColor, SpDw, SpQty, SpPrice, SpMoney) "
                        "VALUES (:c, 1, :g, :n, :kg, :cl, '个', :q, 0, :m)"_s.arg(f[0]),
                        {{u"c"_s, code}, {u"g"_s, f[1]}, {u"n"_s, f[2]}, {u"kg"_s, u"K-"_s + f[1]},
                         {u"cl"_s, u"C-"_s + f[1]},
                         {u"q"_s, f[3] == u"-"_s ? QVariant() : Num(f[3].toLatin1().constData())},
                         {u"m"_s, Num(f[4].toLatin1().constData())}});
        }
        const TReportPeriod period = OverviewMonths(month).current;
        QCOMPARE(Footer(con, SalesProfitReport(), u"销售总金额"_s, period).ToString(), sales);
        QCOMPARE(Footer(con, SalesProfitReport(), u"商品利润"_s, period).ToString(), profit);
        TRecordSet trend;
        OpenOverviewTrend(con, trend, kMarch);
        QVERIFY(trend.Locate(u"月份"_s, month.toString(u"yyyy-MM"_s)));
        QCOMPARE(trend.FieldByName(u"销售额"_s).AsMoney().ToString(), sales);
        QCOMPARE(trend.FieldByName(u"毛利"_s).AsMoney().ToString(), profit);
        // March beside it as read on its own.
        QVERIFY(trend.Locate(u"月份"_s, u"2026-03"_s));
        QCOMPARE(trend.FieldByName(u"毛利"_s).AsMoney().ToString(), u"6.2966"_s);
        QCOMPARE(OverviewTileFigures(con, TOverviewTile::Profit, OverviewMonths(month)).current.ToString(), profit);
    }

    void changes_data()
    {
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("text");
        QTest::newRow("up") << u"112.5"_s << u"100"_s << u"+12.5%"_s;
        QTest::newRow("down from a negative base") << u"-20"_s << u"-10"_s << u"-100.0%"_s;
        QTest::newRow("rounds to nothing") << u"99.99999"_s << u"100"_s << u"0.0%"_s;
        QTest::newRow("no base") << u"5"_s << u"0"_s << u"—"_s;
    }

    void changes()
    {
        QFETCH(QString, now);
        QFETCH(QString, before);
        QTEST(OverviewChange(Money::ParseOr(now), Money::ParseOr(before)), "text");
    }

    void clicks_data()
    {
        QTest::addColumn<TOverviewTile>("tile");
        QTest::addColumn<QString>("pageClass");
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<QString>("footer");  // the page's column whose footer shows the tile's figure
        const QDate march(2026, 3, 1), history = OverviewHistoryStart();
        QTest::newRow("sales") << TOverviewTile::Sales << u"TfrmDaySale"_s << march << QString();
        QTest::newRow("profit") << TOverviewTile::Profit << u"TfrmCountSpCos"_s << march << u"商品利润"_s;
        QTest::newRow("purchases") << TOverviewTile::Purchases << u"TfrmCKJHDetail"_s << march << QString();
        QTest::newRow("received") << TOverviewTile::Received << u"TfrmSXSKDetail"_s << march << u"收款金额"_s;
        QTest::newRow("paid") << TOverviewTile::Paid << u"TfrmJHFKDetail"_s << march << u"付款金额"_s;
        QTest::newRow("receivable") << TOverviewTile::Receivable << u"TfrmYsSum"_s << history << u"本期应收余额"_s;
        QTest::newRow("payable") << TOverviewTile::Payable << u"TfrmYfSum"_s << history << u"本期应付余额"_s;
        QTest::newRow("stock value") << TOverviewTile::StockValue << u"TfrmViewStock"_s << QDate() << QString();
    }

    // A tile opens its page as the menu does, with the tile's period, the
    // reviewed documents and, where the page sums the same figure, the
    // tile's value in its footer.
    void clicks()
    {
        QFETCH(TOverviewTile, tile);
        QFETCH(QString, pageClass);
        QFETCH(QDate, begin);
        QFETCH(QString, footer);
        ModalDriver boxes;
        TfrmJYGK* page = openPage();
        QVERIFY(page);
        QVERIFY(page->Tile(tile));
        page->Tile(tile)->click();
        QWidget* opened = road_.main()->ActivePage();
        QVERIFY(opened);
        QCOMPARE(opened->objectName(), u"frm"_s + pageClass.mid(4));
        if (auto* q = qobject_cast<TfrmBaseQueryLeftManager*>(opened)) {
            QCOMPARE(q->Period().begin, begin);
            QCOMPARE(q->Period().end, QDate(2026, 3, 31));
        }
        if (auto* rp = qobject_cast<TfrmReportPage*>(opened))
            QCOMPARE(rp->Choices().review, TReviewState::Reviewed);
        if (!footer.isEmpty()) {
            auto* grid = opened->findChild<DataGrid*>(u"DBGrid"_s);
            QVERIFY(grid);
            int column = -1;
            for (int c = 0; c < grid->model()->columnCount(); ++c)
                if (grid->model()->headerData(c, Qt::Horizontal).toString() == footer)
                    column = c;
            QVERIFY2(column >= 0, qPrintable(footer));
            QCOMPARE(grid->FooterText(column), page->TileText(tile));
        }
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.messages().join(u'\n')));
    }

    // The stock warning tile shows the warning box; the lists open their
    // pages for the month; the page as the operator sees it.
    void page()
    {
        ModalDriver boxes;
        TfrmJYGK* page = openPage();
        QVERIFY(page);
        QCOMPARE(page->windowTitle(), u"经营概况"_s);
        QCOMPARE(page->TileText(TOverviewTile::Sales), u"10.00"_s);
        QCOMPARE(page->TileText(TOverviewTile::StockWarning), u"2 种"_s);
        QCOMPARE(page->Figures(TOverviewTile::Sales).previous.ToString(), u"2"_s);
        QCOMPARE(page->Figures(TOverviewTile::Sales).lastYear.ToString(), u"4"_s);
        QCOMPARE(page->GoodsRows().RecordCount(), 4);
        QVERIFY(!page->chTrend->Data().IsEmpty());
        QCOMPARE(page->chTrend->Data().categories.size(), 12);

        page->Tile(TOverviewTile::StockWarning)->click();
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown.front().objectName, u"frmShowStockWarning"_s);
        QCOMPARE(dm->dsQryShowWarning.RecordCount(), 2);

        page->OpenListPage(OverviewTopCustomersPage());
        auto* ranking = qobject_cast<TfrmReportPage*>(road_.main()->ActivePage());
        QVERIFY(ranking);
        QCOMPARE(ranking->objectName(), u"frmCustomSale"_s);
        QCOMPARE(ranking->Period().begin, QDate(2026, 3, 1));

        road_.main()->resize(1366, 768);
        road_.main()->MainPage->setCurrentWidget(page);
        QVERIFY(QTest::qWaitForWindowExposed(road_.main()));
        GrabIfAsked(*road_.main(), u"overview.png"_s);
    }
};

JXC_TEST(BusinessOverviewTest)
} // namespace tst_BusinessOverviewTest
#include "tst_BusinessOverviewTest.moc"
