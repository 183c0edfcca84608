// The receivable and payable ledgers on both engines: the five sums per
// partner and copied name (returns negated, openings by their own date,
// drafts and documents outside the period never), the settled filter per
// source row, and a receipt dated after the period lowering what is open.
#include "core/db/TRecordSet.h"
#include "money/Ledgers.h"
#include "money/MoneyKinds.h"
#include "money/SettlementPosting.h"
#include "support/EngineRows.h"
#include "support/CashAccount.h"
#include "support/TestRegistry.h"
#include "LedgerFixture.h"

#include <QTest>

namespace tst_LedgerQueryTest {

using namespace Qt::StringLiterals;
using namespace testing_support;
using namespace ledger_fixture;

class LedgerQueryTest : public QObject {
    Q_OBJECT
    EngineAccountSet db_{u"ledgers"_s};

    TAdoConnection& open(const QString& engine)
    {
        TAdoConnection& con = db_.Open(engine, kTables + QStringList{u"SXSK_2"_s, u"SXSK"_s, u"ZlBank"_s, u"ZlCustom"_s});
        AddAll(con);
        return con;
    }

    static QStringList ledger(TAdoConnection& con, TLedgerSide side, const TReportPeriod& p, TSettledFilter f)
    {
        TRecordSet rs;
        OpenLedger(con, rs, side, p, f);
        if (rs.FieldNames() != LedgerFields())
            return {u"columns: "_s + rs.FieldNames().join(u',')};
        return Rows(rs, LedgerFields());
    }

private Q_SLOTS:
    void cleanup() { db_.Close(); }

    // Rows: "UnitCode TheUnit 单据总金额 已收 本期余额 优惠 应收款".
    void sums_data()
    {
        AddEngineColumn();
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QStringList>("expected");
        const int rec = int(TLedgerSide::Receivable), pay = int(TLedgerSide::Payable);
        const int all = int(TSettledFilter::All), done = int(TSettledFilter::Settled),
                  open = int(TSettledFilter::Unsettled);
        for (const QString& en : Engines()) {
            EngineRow(en, "receivables") << rec << all << kBegin << kEnd
                << QStringList{u"C1 甲 800 600 100 100 700"_s, u"C2 乙 250 -50 300 0 250"_s,
                               u"C3 丙 100 100 0 0 100"_s, u"C3 丙公司 40 40 0 0 40"_s};
            // The partly received sale row and the unrefunded return row of
            // C1 are dropped; C2 keeps only its refunded return.
            EngineRow(en, "receivables settled") << rec << done << kBegin << kEnd
                << QStringList{u"C2 乙 -50 -50 0 0 -50"_s, u"C3 丙 100 100 0 0 100"_s,
                               u"C3 丙公司 40 40 0 0 40"_s};
            EngineRow(en, "receivables unsettled") << rec << open << kBegin << kEnd
                << QStringList{u"C1 甲 800 600 100 100 700"_s, u"C2 乙 300 0 300 0 300"_s};
            EngineRow(en, "payables") << pay << all << kBegin << kEnd
                                            << QStringList{u"P1 供甲 800 600 100 100 700"_s,
                                                           u"P2 供乙 250 50 200 0 250"_s};
            EngineRow(en, "payables settled") << pay << done << kBegin << kEnd << QStringList{};
            EngineRow(en, "payables unsettled") << pay << open << kBegin << kEnd
                                                      << QStringList{u"P1 供甲 800 600 100 100 700"_s,
                                                                     u"P2 供乙 250 50 200 0 250"_s};
            // The last day at any time, not the day after; the opening of
            // February once its own date is inside.
            EngineRow(en, "last day") << rec << all << kEnd << kEnd
                                            << QStringList{u"C1 甲 -200 0 -200 0 -200"_s};
            EngineRow(en, "day after") << rec << all << QDate(2026, 4, 1) << QDate(2026, 4, 1)
                                             << QStringList{u"C1 甲 70 0 70 0 70"_s};
            EngineRow(en, "opening by its date") << rec << all << QDate(2026, 2, 1) << QDate(2026, 2, 28)
                << QStringList{u"C1 甲 90 0 90 0 90"_s, u"C3 丙 80 0 80 0 80"_s};
            EngineRow(en, "begin after end") << rec << all << kEnd << kBegin << QStringList{};
        }
    }

    void sums()
    {
        QFETCH(QString, engine);
        QFETCH(int, side);
        QFETCH(int, filter);
        QFETCH(QDate, begin);
        QFETCH(QDate, end);
        QFETCH(QStringList, expected);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        TAdoConnection& con = open(engine);
        QCOMPARE(ledger(con, TLedgerSide(side), {begin, end}, TSettledFilter(filter)), expected);
    }

    // The choice of the box and its combo.
    void settledFilterOf_data()
    {
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("filter");
        QTest::newRow("settled") << true << u" 统计已结算 "_s << int(TSettledFilter::Settled);
        QTest::newRow("unsettled") << true << u"统计未结算"_s << int(TSettledFilter::Unsettled);
        QTest::newRow("all") << true << u"统计全部"_s << int(TSettledFilter::All);
        QTest::newRow("empty") << true << QString() << int(TSettledFilter::All);
        QTest::newRow("other") << true << u"已结算"_s << int(TSettledFilter::All);
        QTest::newRow("unticked") << false << u"统计已结算"_s << int(TSettledFilter::All);
    }

    void settledFilterOf()
    {
        QFETCH(bool, ticked);
        QFETCH(QString, text);
        QFETCH(int, filter);
        QCOMPARE(int(SettledFilterOf(ticked, text)), filter);
    }

    // A receipt of April settling 100 of the March sale lowers March's
    // 本期应收余额 and moves the row under 统计已结算 once all is received.
    void receiptAfterPeriod_data()
    {
        AddEngineRows();
    }

    void receiptAfterPeriod()
    {
        QFETCH(QString, engine);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        TAdoConnection& con = open(engine);
        con.Execute(u"INSERT INTO ZlCustom (CusCode, CusName) VALUES ('C1', '甲')"_s);
        const QVariant bank = AddCashAccount(con);
        con.Execute(u"INSERT INTO SXSK (BillCode, dDate, UnitCode, TheUnit, GetedMoney, SKMoney, BankID, IFYS, IsSH) "
                    "VALUES ('SK1', :d, 'C1', '甲', :m, :m, :b, 0, 0)"_s,
                    {{u"d"_s, At(4, 5)}, {u"m"_s, M("300")}, {u"b"_s, bank}});
        con.Execute(u"INSERT INTO SXSK_2 (BillCode, SH, BusBillCode, BillType, ThisGet) "
                    "VALUES ('SK1', 1, 'SX1', '销售出货单', :m)"_s,
                    {{u"m"_s, M("300")}});
        const TPostingOutcome r = ReviewSettlement(con, MoneyKind(mkReceipt), u"SK1"_s, u"sh"_s);
        QVERIFY2(r.ok(), qPrintable(r.message));
        const TReportPeriod march{kBegin, kEnd};
        QCOMPARE(ledger(con, TLedgerSide::Receivable, march, TSettledFilter::All).value(0),
                 u"C1 甲 800 900 -200 100 700"_s);
        // The sale row is now settled; the unrefunded return row still is not.
        QCOMPARE(ledger(con, TLedgerSide::Receivable, march, TSettledFilter::Settled).value(0),
                 u"C1 甲 1000 900 0 100 900"_s);
    }
};

JXC_TEST(LedgerQueryTest)

} // namespace tst_LedgerQueryTest
#include "tst_LedgerQueryTest.moc"
