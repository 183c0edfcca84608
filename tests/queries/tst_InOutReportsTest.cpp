// The goods in/out detail and summary on both engines over one fixture:
// the signs of the seven kinds, review states as text, the period's edges
// at any time of the last day, goods filters on the values stored on the
// lines, and the summary's totals (a negative stocktaking difference
// lowers what came in), reviewed lines only, a renamed goods in two rows
// each with the whole stock, goods no longer on file left out.
#include "core/db/TRecordSet.h"
#include "ui/DataGrid.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "framework/MainMenu.h"
#include "framework/ReportPage.h"
#include "queries/InOutReports.h"
#include "support/EngineRows.h"
#include "support/Fixtures.h"
#include "support/ModalDriver.h"
#include "support/StockBills.h"
#include "support/TestRegistry.h"
#include "InOutFixture.h"
#include "ui/DmWindows.h"

#include <QPushButton>
#include <QTest>
#include <memory>
#include <functional>

namespace tst_InOutReportsTest {

using namespace Qt::StringLiterals;
using namespace testing_support;
using namespace inout_fixture;

namespace {

// Runs two goods reports over a handful of documents whose figures can be added up by hand.
// AddFixture writes the documents, open() does so on the engine asked for, and Choices turns a
// period, a review state and filters into what a report is opened with. Each _data slot lists the
// cases with their rows written out as text, and the slot of the same name opens the report and
// compares. Two slots do without these documents: one checks the report definitions and their SQL,
// the other a page's stored column width. Both reports are checked against the same lines, so
// changing one fixture quantity can move expected figures in both tables.
QDateTime At(int y, int m, int d, int h = 0, int min = 0, int s = 0) { return {QDate(y, m, d), QTime(h, min, s)}; }

// Quantity and money are passed as text, so that 1.5 or 0.25 never goes through a binary
// floating-point number here. The size K1 on these lines is also the code of a stocktaking
// document; the two have nothing to do with each other.
TRawLine G1(const char* qty, const char* money)
{
    return {u"G1"_s, u"一号"_s, u"K1"_s, u"红"_s, QString::fromLatin1(qty), QString::fromLatin1(money)};
}
// The name can be replaced because it is stored on the line: a sale can carry a name that differs
// from the one AddGoods put on file for the same code.
TRawLine G2(const char* qty, const char* money, const QString& name = u"二号"_s)
{
    return {u"G2"_s, name, u"K2"_s, u"蓝"_s, QString::fromLatin1(qty), QString::fromLatin1(money)};
}

// March 2026: one reviewed document of each kind, the first at 00:00 of the
// first day and the sale and the stocktaking late on the last; two drafts;
// a sale of G2 stored under its earlier name; a stock-in of goods no
// longer on file; reviewed documents just before and just after March.
// G3 has stock but only a draft in March.
void AddFixture(TAdoConnection& con)
{
    // The third value is the stock on file, which the summary shows as it stands. The documents
    // below do not have to add up to it: G1 moves by 4 in March and still shows 50.
    AddGoods(con, u"G1"_s, u"一号"_s, u"50"_s);
    AddGoods(con, u"G2"_s, u"二号"_s, u"7"_s);
    AddGoods(con, u"G3"_s, u"三号"_s, u"30"_s);
    AddDoc(con, tkPurchase, u"P1"_s, At(2026, 3, 1), true, {G1("10", "20"), G2("5", "15")});
    AddDoc(con, tkPurchaseReturn, u"PT1"_s, At(2026, 3, 5, 9), true, {G1("3", "6")});
    AddDoc(con, tkSale, u"S1"_s, At(2026, 3, 31, 23, 59, 59), true, {G1("4", "12")});
    AddDoc(con, tkSalesReturn, u"ST1"_s, At(2026, 3, 10), true, {G1("1", "3")});
    AddDoc(con, tkStockIn, u"R1"_s, At(2026, 3, 12), true, {G1("2", "4")});
    AddDoc(con, tkStockOut, u"C1"_s, At(2026, 3, 13), true, {G1("1.5", "3")});
    AddDoc(con, tkStocktaking, u"K1"_s, At(2026, 3, 31, 18), true, {G1("-0.5", "0"), G2("0.25", "0")});
    // A draft counted by mistake stands out: this one alone would take the reviewed March total of
    // the detail from 14.25 to -85.75.
    AddDoc(con, tkSale, u"S2"_s, At(2026, 3, 15), false, {G1("100", "200")});
    AddDoc(con, tkStocktaking, u"K2"_s, At(2026, 3, 16), false,
           {{u"G3"_s, u"三号"_s, QString(), QString(), u"9"_s, u"0"_s}});
    AddDoc(con, tkSale, u"S3"_s, At(2026, 3, 20), true, {G2("1", "2", u"二号旧"_s)});
    // GX is never given to AddGoods. The detail still lists its 6, as it reads the lines, while
    // the summary has no row for it.
    AddDoc(con, tkStockIn, u"R2"_s, At(2026, 3, 20), true, {{u"GX"_s, u"已删"_s, QString(), QString(), u"6"_s, u"6"_s}});
    // One second before the period begins, and P2 falls on the very instant after it ends. An edge
    // wrong by a day at either end would bring in 1000 of G1 or 8 of G3.
    AddDoc(con, tkPurchase, u"P0"_s, At(2026, 2, 28, 23, 59, 59), true, {G1("1000", "1")});
    AddDoc(con, tkPurchase, u"P2"_s, At(2026, 4, 1), true, {{u"G3"_s, u"三号"_s, QString(), QString(), u"8"_s, u"16"_s}});
}

// Reviewed is the default, so a case that is to see drafts has to name its state. Filters are
// keyed by the name of the combo box, which is not the same in both reports for the size.
TReportChoices Choices(QDate begin, QDate end, TReviewState review = TReviewState::Reviewed,
                       const QMap<QString, QString>& filters = {})
{
    TReportChoices c;
    c.period = {begin, end};
    c.review = review;
    c.filters = filters;
    return c;
}

// kEnd is the last day itself, not the day after. The query compares with "less than :d2", so S1
// at 23:59:59 on this day counts only if :d2 lies beyond it.
const QDate kBegin(2026, 3, 1), kEnd(2026, 3, 31);

const QStringList kDetailFields{u"单据编号"_s, u"单据类型"_s, u"审核状态"_s, u"库存变动"_s, u"商品编码"_s};

// The fields compared for the summary, in the order of the report's own columns. Leaving out size,
// unit, colour and the two class fields keeps 21: code, name and 19 figures. Moving a column in
// the report therefore means rearranging every expected row in summary_data.
QStringList SumFields()
{
    QStringList f;
    for (const TReportColumn& c : InOutSumReport().columns)
        if (c.field != u"规格型号"_s && c.field != u"单位"_s && c.field != u"颜色"_s && c.field != u"一级类别"_s &&
            c.field != u"一级类别编号"_s)
            f << c.field;
    return f;
}

} // namespace

class InOutReportsTest : public QObject {
    Q_OBJECT
    EngineAccountSet db_{u"inoutreports"_s};

    // The connection belongs to db_, so the reference is good only until cleanup() closes it. The
    // fixture is written at each call; call this once in a test.
    TAdoConnection& open(const QString& engine)
    {
        TAdoConnection& con = db_.Open(engine, StockMoveTables());
        AddFixture(con);
        return con;
    }

private Q_SLOTS:
    // Qt Test runs this after every test function and every data row, also after a failed or
    // skipped one, so Close() is reached even when nothing was opened, as after descriptors().
    void cleanup() { db_.Close(); }

    // Both pages are registered under their class names with the panel's
    // object names, and every member carries the period, the review state
    // and the goods filters itself.
    void descriptors()
    {
        const auto& pages = RegisteredReports();
        QVERIFY(pages.contains(u"TfrmInOutDetail"_s) && pages.contains(u"TfrmInOutSum"_s));
        const TReportDef detail = pages.value(u"TfrmInOutDetail"_s)();
        const TReportDef sum = pages.value(u"TfrmInOutSum"_s)();
        QCOMPARE(detail.formName + u' ' + detail.caption + u' ' + detail.recordSet,
                 u"frmInOutDetail 商品出入库明细报表 dsQryInOutDetail"_s);
        QCOMPARE(sum.formName + u' ' + sum.caption + u' ' + sum.recordSet, u"frmInOutSum 商品进出存汇总表 dsQryInOutSum"_s);
        QStringList combos;
        // The names of both reports go into one list, detail first, so the order of the filters is
        // checked too. The parameter names further down depend on that order.
        for (const TReportDef* d : {&detail, &sum})
            for (const TReportFilter& f : d->filters)
                combos << f.checkName + u'/' + f.comboName;
        QCOMPARE(combos, (QStringList{u"btnSpCode/cbbSpCode"_s, u"btnSpName/cbbSpName"_s, u"btnSpKg/cbbSpKg"_s,
                                      u"btnColor/cbbColor"_s, u"btnSpCode/cbbSpCode"_s, u"btnSpName/cbbSpName"_s,
                                      u"btnSpKg/cbbkg"_s, u"btnColor/cbbColor"_s}));
        QCOMPARE(detail.FooterCaptions(), u"库存变动"_s);
        QCOMPARE(sum.FooterCaptions(),
                 u"采购入库数量,采购入库金额,采购退货数量,采购退货金额,销售出库数量,销售出库金额,销售退货数量,"
                 "销售退货金额,其它入库数量,其它入库金额,其它出库数量,其它出库金额,盘点盈亏,入库总数量,入库总金额,"
                 "出库总数量,出库总金额,本期库存量,现有库存量"_s);
        QVERIFY(!detail.showView && detail.printType == btInOutReport && detail.failureAsError);
        QVERIFY(!sum.showView && !sum.showPrint && !sum.failureAsError && sum.review == TReviewChoice::Fixed);

        const QMap<QString, QString> filters{{u"cbbSpCode"_s, u"G1"_s}, {u"cbbColor"_s, u"红"_s}};
        for (const TReportDef* d : {&detail, &sum}) {
            // Only the statement is built here, for the server's dialect; no connection is needed.
            // Seven hits for a condition mean one for each kind of document. A kind that lacked it
            // would let in lines outside the period, drafts or other goods.
            const TReportSql q =
                ReportQuery(*d, Choices(kBegin, kEnd, TReviewState::Reviewed, filters), SqlDialect(TEngine::Server));
            // Parameters are numbered by the filter's place in the report, not by how many are
            // chosen: with only code and colour set, colour is still f3, as name and size keep 1
            // and 2.
            for (const QString& cond : {u"a.dDate >= :d1 AND a.dDate < :d2"_s, u"a.IsSH = :sh"_s, u"b.SpCode = :f0"_s,
                                        u"b.SpColor = :f3"_s})
                QCOMPARE(int(q.sql.count(cond)), 7);
            QCOMPARE(q.params.value(u"f3"_s).toString(), u"红"_s);
        }
    }

    // The summary shows in the layout the operator stored as soon as it
    // opens, and keeps it after 生成报表.
    void summaryOpensInItsStoredLayout()
    {
        // Declared before the pages, so that the account set and the watcher for message boxes
        // outlive them.
        testing_support::FileAccountSet fx;
        testing_support::ModalDriver boxes;
        const TPageFactory make = FindPage(u"TfrmInOutSum"_s);
        QVERIFY(make);
        const int col = 1;
        int width = 0;
        {
            std::unique_ptr<QWidget> page(make());
            auto* grid = page->findChild<DataGrid*>(u"DBGrid"_s);
            QVERIFY(grid);
            // The width is taken from the grid's current one plus 57, so it cannot equal the width
            // the page opened with, and finding it again shows that the stored layout was applied.
            width = grid->ColumnWidth(col) + 57;
            grid->SetColumnWidth(col, width);
            // Stored under the form name, not the page's class name TfrmInOutSum. The first page
            // is gone at the end of this block, so the second can have the width only from what
            // was stored.
            SaveDBGridCol(u"frmInOutSum"_s, grid);
        }
        std::unique_ptr<QWidget> page(make());
        auto* grid = page->findChild<DataGrid*>(u"DBGrid"_s);
        QCOMPARE(grid->ColumnWidth(col), width);
        auto* count = page->findChild<QPushButton*>(u"btnCount"_s);
        QVERIFY(count);
        count->click();
        QCOMPARE(grid->ColumnWidth(col), width);
        // An empty list means that no message box came up, neither at the opening nor after the
        // click.
        QCOMPARE(boxes.messages(), QStringList());
    }

    void detail_data()
    {
        AddEngineColumn();
        QTest::addColumn<TReportChoices>("choices");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("footer");
        const QStringList reviewed{
            u"C1 其它出库单 已审核 -1.5 G1"_s, u"K1 库存盘点单 已审核 -0.5 G1"_s, u"K1 库存盘点单 已审核 0.25 G2"_s,
            u"P1 采购入库单 已审核 10 G1"_s,   u"P1 采购入库单 已审核 5 G2"_s,    u"PT1 采购退货单 已审核 -3 G1"_s,
            u"R1 其它入库单 已审核 2 G1"_s,    u"R2 其它入库单 已审核 6 GX"_s,    u"S1 销售出货单 已审核 -4 G1"_s,
            u"S3 销售出货单 已审核 -1 G2"_s,   u"ST1 销售退货单 已审核 1 G1"_s};
        const QStringList drafts{u"K2 库存盘点单 未审核 9 G3"_s, u"S2 销售出货单 未审核 -100 G1"_s};
        QStringList all = reviewed + drafts;
        // The expected rows stand in text order, so the joined list is sorted again: K2 moves in
        // before P1, and S2 between S1 and S3. Text order also puts "10" before "5" within P1.
        all.sort();
        for (const QString& en : Engines()) {
            // Signs decide the footer: 10 + 5 - 3 - 4 + 1 + 2 - 1.5 - 0.5 + 0.25 - 1 + 6 = 14.25.
            // The drafts give 9 - 100 = -91, and both together -76.75.
            EngineRow(en, "reviewed") << Choices(kBegin, kEnd) << reviewed << u"14.25"_s;
            EngineRow(en, "drafts") << Choices(kBegin, kEnd, TReviewState::Unreviewed) << drafts
                                          << u"-91"_s;
            EngineRow(en, "all") << Choices(kBegin, kEnd, TReviewState::All) << all << u"-76.75"_s;
            EngineRow(en, "last day") << Choices(kEnd, kEnd)
                                            << QStringList{u"K1 库存盘点单 已审核 -0.5 G1"_s,
                                                           u"K1 库存盘点单 已审核 0.25 G2"_s,
                                                           u"S1 销售出货单 已审核 -4 G1"_s}
                                            << u"-4.25"_s;
            EngineRow(en, "day after") << Choices(kEnd.addDays(1), kEnd.addDays(1))
                                             << QStringList{u"P2 采购入库单 已审核 8 G3"_s} << u"8"_s;
            EngineRow(en, "day before") << Choices(kBegin.addDays(-1), kBegin.addDays(-1))
                                              << QStringList{u"P0 采购入库单 已审核 1000 G1"_s} << u"1000"_s;
            // A period turned round gives no rows and a footer of 0, not an error.
            EngineRow(en, "start after end") << Choices(kEnd, kBegin, TReviewState::All) << QStringList{}
                                                   << u"0"_s;
            // The blanks around the code must not matter. The sale under the earlier name is found
            // too, since the code is the same: 5 + 0.25 - 1 = 4.25.
            EngineRow(en, "goods code") << Choices(kBegin, kEnd, TReviewState::Reviewed, {{u"cbbSpCode"_s, u" G2 "_s}})
                                              << QStringList{u"K1 库存盘点单 已审核 0.25 G2"_s,
                                                             u"P1 采购入库单 已审核 5 G2"_s,
                                                             u"S3 销售出货单 已审核 -1 G2"_s}
                                              << u"4.25"_s;
            // The name stored on the line, not the goods' current one.
            EngineRow(en, "earlier name") << Choices(kBegin, kEnd, TReviewState::All, {{u"cbbSpName"_s, u"二号旧"_s}})
                                                << QStringList{u"S3 销售出货单 已审核 -1 G2"_s} << u"-1"_s;
            EngineRow(en, "kg and colour")
                << Choices(kBegin, kEnd, TReviewState::All, {{u"cbbSpKg"_s, u"K1"_s}, {u"cbbColor"_s, u"红"_s}})
                << QStringList{u"C1 其它出库单 已审核 -1.5 G1"_s, u"K1 库存盘点单 已审核 -0.5 G1"_s,
                               u"P1 采购入库单 已审核 10 G1"_s,   u"PT1 采购退货单 已审核 -3 G1"_s,
                               u"R1 其它入库单 已审核 2 G1"_s,    u"S1 销售出货单 已审核 -4 G1"_s,
                               u"S2 销售出货单 未审核 -100 G1"_s, u"ST1 销售退货单 已审核 1 G1"_s}
                << u"-96"_s;
        }
    }

    void detail()
    {
        QFETCH(QString, engine);
        QFETCH(TReportChoices, choices);
        // Comes before open(), so that the requirement is checked before anything is done on the
        // server.
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        TAdoConnection& con = open(engine);
        TRecordSet rs;
        OpenReport(con, rs, InOutDetailReport(), choices);
        // Checked apart from the rows, because kDetailFields leaves out date, name, colour and
        // size; only this line notices if one of them is missing or moved.
        QCOMPARE(rs.FieldNames(), (QStringList{u"单据编号"_s, u"业务日期"_s, u"单据类型"_s, u"审核状态"_s, u"库存变动"_s,
                                               u"商品编码"_s, u"商品名称"_s, u"颜色"_s, u"规格型号"_s}));
        QTEST(Rows(rs, kDetailFields), "expected");
        QTEST(Total(rs, u"库存变动"_s).ToString(), "footer");
    }

    void summary_data()
    {
        AddEngineColumn();
        QTest::addColumn<TReportChoices>("choices");
        QTest::addColumn<QStringList>("expected");
        // Code, name, the thirteen kind columns, 入库 and 出库 totals,
        // 本期库存量, 现有库存量.
        const QString g1 = u"G1 一号 10 20 3 6 4 12 1 3 2 4 1.5 3 -0.5 12.5 27 8.5 21 4 50"_s;
        // For G1, what came in is 10 + 1 + 2 - 0.5 = 12.5, with the stocktaking loss taken off
        // there and not added to what went out. Out went 3 + 4 + 1.5 = 8.5, which leaves 4 for the
        // period. Stocktaking has a quantity but no money column, so the money in is 20 + 3 + 4 =
        // 27.
        const QString g2 = u"G2 二号 5 15 0 0 0 0 0 0 0 0 0 0 0.25 5.25 15 0 0 5.25 7"_s;
        const QString g2old = u"G2 二号旧 0 0 0 0 1 2 0 0 0 0 0 0 0 0 0 1 2 -1 7"_s;
        for (const QString& en : Engines()) {
            // G3 (a draft only) and GX (no longer on file) are not listed.
            EngineRow(en, "march") << Choices(kBegin, kEnd) << QStringList{g1, g2, g2old};
            // With only the loss of 0.5 coming in, the incoming total itself goes below zero, and
            // the period's change is -0.5 - 4 = -4.5.
            EngineRow(en, "last day") << Choices(kEnd, kEnd)
                                            << QStringList{u"G1 一号 0 0 0 0 4 12 0 0 0 0 0 0 -0.5 -0.5 0 4 12 -4.5 50"_s,
                                                           u"G2 二号 0 0 0 0 0 0 0 0 0 0 0 0 0.25 0.25 0 0 0 0.25 7"_s};
            EngineRow(en, "day after") << Choices(kEnd.addDays(1), kEnd.addDays(1))
                                             << QStringList{u"G3 三号 8 16 0 0 0 0 0 0 0 0 0 0 0 8 16 0 0 8 30"_s};
            EngineRow(en, "start after end") << Choices(kEnd, kBegin) << QStringList{};
            EngineRow(en, "goods code") << Choices(kBegin, kEnd, TReviewState::Reviewed, {{u"cbbSpCode"_s, u"G2"_s}})
                                              << QStringList{g2, g2old};
            EngineRow(en, "earlier name") << Choices(kBegin, kEnd, TReviewState::Reviewed, {{u"cbbSpName"_s, u"二号旧"_s}})
                                                << QStringList{g2old};
            // The size combo is cbbkg in this report and cbbSpKg in the detail, so a case copied
            // from detail_data needs its key changed.
            EngineRow(en, "kg") << Choices(kBegin, kEnd, TReviewState::Reviewed, {{u"cbbkg"_s, u"K1"_s}})
                                      << QStringList{g1};
            // The summary fixes the review state: a draft choice changes nothing.
            EngineRow(en, "review fixed") << Choices(kBegin, kEnd, TReviewState::All)
                                                << QStringList{g1, g2, g2old};
        }
    }

    void summary()
    {
        QFETCH(QString, engine);
        QFETCH(TReportChoices, choices);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        TAdoConnection& con = open(engine);
        TRecordSet rs;
        const TReportDef def = InOutSumReport();
        OpenReport(con, rs, def, choices);
        QStringList columns;
        for (const TReportColumn& c : def.columns)
            columns << c.field;
        // The statement has to return the report's columns under the same names and in the same
        // order, including the five that SumFields() leaves out of the row comparison.
        QCOMPARE(rs.FieldNames(), columns);
        QTEST(Rows(rs, SumFields()), "expected");
    }
};

JXC_TEST(InOutReportsTest)

} // namespace tst_InOutReportsTest
#include "tst_InOutReportsTest.moc"
