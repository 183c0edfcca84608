// The receivable and payable statements on both engines: the seventeen
// columns of sales, returns and opening balances, the partner, handler and
// settlement filters (returns judged on their stored amounts), the net
// outstanding of one partner, the half-open period, and what a number opens.
#include "core/db/TRecordSet.h"
#include "money/Ledgers.h"
#include "support/TestRegistry.h"
#include "LedgerFixture.h"

#include <QTest>

namespace tst_StatementQueryTest {

using namespace Qt::StringLiterals;
using namespace testing_support;
using namespace ledger_fixture;

namespace {
}

// Runs the receivable and payable statements against a freshly filled database and compares what
// comes back with hand-worked lists. Each data function crosses its cases with the engines, except
// the one for StatementViewOf, which needs no database. A database test opens its engine through
// open(), queries through statement() into a local record set, and reads rows back by column name
// or by codes(). The connections live in the shared db_ member, which cleanup() closes between
// data rows, so no case relies on what another left behind.
class StatementQueryTest : public QObject {
    Q_OBJECT
    EngineAccountSet db_{u"statements"_s};

    // The fixture documents go in first, then SX7 on top of them, so the expected lists below hold
    // for AddAll plus this one row. The connection is handed out by db_ and is used only until
    // cleanup() closes it.
    TAdoConnection& open(const QString& engine)
    {
        TAdoConnection& con = db_.Open(engine, kTables);
        AddAll(con);
        // Settled beyond what is due: "未结算", yet at least the amount due.
        AddDocument(con, {"SXCH", "SX7", "C4", "丁", "100", "0", "120", 1, At(3, 15)});
        return con;
    }

    // Fills the caller's record set and returns its address. With the defaults neither partner nor
    // handler nor settlement state narrows the result, leaving side and period to decide.
    static TRecordSet* statement(TAdoConnection& con, TRecordSet& rs, TLedgerSide side, const TReportPeriod& p,
                                 const std::optional<QString>& partner = std::nullopt,
                                 const std::optional<QString>& handler = std::nullopt,
                                 TSettledFilter f = TSettledFilter::All)
    {
        OpenStatement(con, rs, side, p, partner, handler, f);
        return &rs;
    }

    // Callers compare this list without sorting it, so their expected numbers must stand in the
    // order Rows gives them.
    static QStringList codes(const TRecordSet& rs) { return Rows(rs, {u"单据编号"_s}); }

private Q_SLOTS:
    // Qt Test calls this after each data row, also when a failed QCOMPARE has left the test early.
    // It runs after the viewOf rows too, where nothing was opened, so Close has to cope with that.
    void cleanup() { db_.Close(); }

    void rows_data()
    {
        AddEngineColumn();
        QTest::addColumn<int>("side");
        QTest::addColumn<QStringList>("expected");
        // Each expected string is one row's seventeen cells joined by single spaces, so an empty
        // cell shows as an extra space: YS1 has two empty cells between 乙 and 300, hence three
        // spaces. The amounts chain together: for SX1, 1000 less 100 is 900 due, less 600 settled
        // leaves 300. Returns carry negative amounts, so ST2 has -50 less -50, which is 0. Partner
        // C3 appears under two names, 丙 on SX5 and 丙公司 on SX6, so the name may differ between rows
        // of one code.
        for (const QString& e : Engines()) {
            EngineRow(e, "receivables") << int(TLedgerSide::Receivable)
                << QStringList{
                       u"ST1 2026-03-31 h-ST1 销售退货单 C1 甲 o-ST1 f-ST1 -200 0 -200 0 -200 未结算 op sh n-ST1"_s,
                       u"ST2 2026-03-20 h-ST2 销售退货单 C2 乙 o-ST2 f-ST2 -50 0 -50 -50 0 已结算 op sh n-ST2"_s,
                       u"SX1 2026-03-10 h-SX1 销售出货单 C1 甲 o-SX1 f-SX1 1000 100 900 600 300 未结算 op sh n-SX1"_s,
                       u"SX5 2026-03-05 h-SX5 销售出货单 C3 丙 o-SX5 f-SX5 100 0 100 100 0 已结算 op sh n-SX5"_s,
                       u"SX6 2026-03-06 h-SX6 销售出货单 C3 丙公司 o-SX6 f-SX6 40 0 40 40 0 已结算 op sh n-SX6"_s,
                       u"SX7 2026-03-15 h-SX7 销售出货单 C4 丁 o-SX7 f-SX7 100 0 100 120 -20 未结算 op sh n-SX7"_s,
                       u"YS1 2026-03-01 h-YS1 期初应收 C2 乙   300 0 300 0 300 未结算 op sh n-YS1"_s,
                   };
            EngineRow(e, "payables") << int(TLedgerSide::Payable)
                << QStringList{
                       u"JH1 2026-03-10 h-JH1 采购入库单 P1 供甲 o-JH1 f-JH1 1000 100 900 600 300 未结算 op sh n-JH1"_s,
                       u"TH1 2026-03-31 h-TH1 采购退货单 P1 供甲 o-TH1 f-TH1 -200 0 -200 0 -200 未结算 op sh n-TH1"_s,
                       u"YF1 2026-03-31 h-YF1 期初应付 P2 供乙   250 0 250 50 200 未结算 op sh n-YF1"_s,
                   };
        }
    }

    void rows()
    {
        QFETCH(QString, engine);
        QFETCH(int, side);
        QFETCH(QStringList, expected);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        TAdoConnection& con = open(engine);
        TRecordSet rs;
        statement(con, rs, TLedgerSide(side), {kBegin, kEnd});
        // Checks names and order of the columns before any cell. The loop below walks the same
        // list, so a moved column fails here rather than as a puzzling text difference.
        QCOMPARE(rs.FieldNames(), StatementFields(TLedgerSide(side)));
        QStringList shown;
        for (int r = 0; r < rs.RecordCount(); ++r) {
            QStringList cells;
            for (const QString& f : rs.FieldNames()) {
                // Money and dates are turned into text by kind, which gives both engines one
                // expected spelling.
                const TField v = rs.FieldAt(r, f);
                cells << (v.Kind() == TFieldKind::Money ? v.AsMoney().ToString()
                          : v.Kind() == TFieldKind::Date ? v.AsDate().toString(u"yyyy-MM-dd"_s)
                                                         : v.AsString());
            }
            shown << cells.join(u' ');
        }
        // Row order is not under test here. Sorting puts the rows in order of their leading
        // document number, and new expected strings must be listed that way.
        shown.sort();
        QCOMPARE(shown, expected);
    }

    // The numbers listed under each filter of the receivables in March.
    void filters_data()
    {
        AddEngineColumn();
        QTest::addColumn<QString>("partner"); // "-": no filter
        QTest::addColumn<QString>("handler");
        QTest::addColumn<int>("settled");
        QTest::addColumn<QStringList>("expected");
        const QStringList all{u"ST1"_s, u"ST2"_s, u"SX1"_s, u"SX5"_s, u"SX6"_s, u"SX7"_s, u"YS1"_s};
        // The settled state cannot be read off the displayed figures alone: ST1 shows 0 settled
        // against -200 due, and 0 is more than -200, yet it belongs under unsettled. ST2, with -50
        // of -50, is settled.
        const int any = int(TSettledFilter::All), done = int(TSettledFilter::Settled),
                  open = int(TSettledFilter::Unsettled);
        // A partner filter is written as code, bracket, name; a bare C1 finds nothing instead of
        // being ignored. A blank partner or handler counts as no filter, and spaces around a
        // handler are dropped.
        for (const QString& e : Engines()) {
            // Returns a pointer because a plain lambda would return QTestData by value, and that
            // class cannot be copied.
            const auto row = [&](const char* name) { return &EngineRow(e, name); };
            *row("none") << u"-"_s << u"-"_s << any << all;
            // The refunded return and the sale settled beyond its due are settled.
            *row("settled") << u"-"_s << u"-"_s << done << QStringList{u"ST2"_s, u"SX5"_s, u"SX6"_s, u"SX7"_s};
            *row("unsettled") << u"-"_s << u"-"_s << open << QStringList{u"ST1"_s, u"SX1"_s, u"YS1"_s};
            *row("partner") << u"C1)甲"_s << u"-"_s << any << QStringList{u"ST1"_s, u"SX1"_s};
            *row("partner settled") << u"C1)甲"_s << u"-"_s << done << QStringList{};
            *row("partner blank") << u"  "_s << u"-"_s << any << all;
            *row("partner without )") << u"C1"_s << u"-"_s << any << QStringList{};
            *row("handler") << u"-"_s << u" h-SX1 "_s << any << QStringList{u"SX1"_s};
            *row("handler of an opening") << u"-"_s << u"h-YS1"_s << any << QStringList{u"YS1"_s};
            *row("handler blank") << u"-"_s << u" "_s << any << all;
            *row("partner and handler") << u"C2)乙"_s << u"h-ST2"_s << done << QStringList{u"ST2"_s};
        }
    }

    void filters()
    {
        QFETCH(QString, engine);
        QFETCH(QString, partner);
        QFETCH(QString, handler);
        QFETCH(int, settled);
        QFETCH(QStringList, expected);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        TAdoConnection& con = open(engine);
        // Turns the "-" marker into an absent filter, which keeps it apart from the blank strings
        // that are passed on as given.
        const auto given = [](const QString& v) { return v == u"-"_s ? std::nullopt : std::optional<QString>(v); };
        TRecordSet rs;
        statement(con, rs, TLedgerSide::Receivable, {kBegin, kEnd}, given(partner), given(handler),
                  TSettledFilter(settled));
        QCOMPARE(codes(rs), expected);
    }

    // One partner's 未结算金额 summed: its sales and opening balance less its
    // returns' outstanding amounts.
    void partnerOutstanding_data()
    {
        AddEngineColumn();
        QTest::addColumn<QString>("partner");
        QTest::addColumn<QString>("sum");
        // C1 has 300 open on SX1 and -200 on ST1, giving 100. C2 has 300 on YS1 and 0 on the
        // refunded ST2, giving 300.
        for (const QString& e : Engines()) {
            EngineRow(e, "C1") << u"C1)甲"_s << u"100"_s;
            EngineRow(e, "C2") << u"C2)乙"_s << u"300"_s;
        }
    }

    void partnerOutstanding()
    {
        QFETCH(QString, engine);
        QFETCH(QString, partner);
        QFETCH(QString, sum);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        TAdoConnection& con = open(engine);
        TRecordSet rs;
        statement(con, rs, TLedgerSide::Receivable, {kBegin, kEnd}, partner);
        Money total;
        // Plain addition is enough, since returns already come with a negative sign.
        for (int r = 0; r < rs.RecordCount(); ++r)
            total = total + rs.FieldAt(r, u"未结算金额"_s).AsMoney();
        QCOMPARE(total.ToString(), sum);
    }

    void period_data()
    {
        AddEngineColumn();
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QStringList>("expected");
        for (const QString& e : Engines()) {
            // Begin and end on the same date still cover that whole day, so ST1 of 31 March is
            // found.
            EngineRow(e, "last day") << kEnd << kEnd << QStringList{u"ST1"_s};
            EngineRow(e, "day after") << QDate(2026, 4, 1) << QDate(2026, 4, 1)
                                                         << QStringList{u"SX3"_s};
            // The late hour of the end day, and an opening before March.
            EngineRow(e, "february") << QDate(2026, 2, 1) << QDate(2026, 2, 28)
                                                        << QStringList{u"SX4"_s, u"YS2"_s};
            // A reversed period gives an empty statement, not an error.
            EngineRow(e, "begin after end") << kEnd << kBegin << QStringList{};
        }
    }

    void period()
    {
        QFETCH(QString, engine);
        QFETCH(QDate, begin);
        QFETCH(QDate, end);
        QFETCH(QStringList, expected);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        TAdoConnection& con = open(engine);
        TRecordSet rs;
        statement(con, rs, TLedgerSide::Receivable, {begin, end});
        QCOMPARE(codes(rs), expected);
    }

    // The view depends on the letters before the dot together with the side: YS opens the opening
    // view on receivables but nothing on payables. Leading spaces and lower case are accepted, and
    // a blank number gives None.
    void viewOf_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("view");
        const int rec = int(TLedgerSide::Receivable), pay = int(TLedgerSide::Payable);
        const int none = int(TStatementView::None), bill = int(TStatementView::Trading),
                  opening = int(TStatementView::Opening);
        QTest::newRow("sale") << rec << u" SX.2026-0001"_s << bill;
        QTest::newRow("return, lower case") << rec << u"st.1"_s << bill;
        QTest::newRow("opening receivable") << rec << u"YS.1"_s << opening;
        QTest::newRow("purchase on receivables") << rec << u"JH.1"_s << none;
        QTest::newRow("purchase") << pay << u"JH.1"_s << bill;
        QTest::newRow("purchase return") << pay << u"TH.1"_s << bill;
        QTest::newRow("opening payable") << pay << u"yf.1"_s << opening;
        QTest::newRow("opening receivable on payables") << pay << u"YS.1"_s << none;
        QTest::newRow("blank") << rec << u" "_s << none;
    }

    void viewOf()
    {
        QFETCH(int, side);
        QFETCH(QString, code);
        QFETCH(int, view);
        // Compared as int so that a failure prints both values.
        QCOMPARE(int(StatementViewOf(TLedgerSide(side), code)), view);
    }
};

JXC_TEST(StatementQueryTest)

} // namespace tst_StatementQueryTest
#include "tst_StatementQueryTest.moc"
