// Stock on hand checked four ways after random reviews and un-reviews of
// documents of the seven kinds, stored through the program's save and
// posted through its reviews, on both engines: for every goods, the in/out
// detail's footer over all reviewed history, the summary's 本期库存量 over
// all history, the goods' SpCount as the postings left it, and SpCount
// after a stock recount are one figure. The system initialisation that
// clears the documents and keeps the stock leaves the four agreeing.
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "documents/StockRecount.h"
#include "documents/TradingPosting.h"
#include "framework/SystemInit.h"
#include "queries/InOutReports.h"
#include "support/EngineRows.h"
#include "support/Fixtures.h"
#include "support/StockBills.h"
#include "support/TestRegistry.h"
#include "InOutFixture.h"

#include <QRandomGenerator>
#include <QTest>

namespace tst_StockCrossCheckTest {

using namespace Qt::StringLiterals;
using namespace testing_support;
using namespace inout_fixture;

class StockCrossCheckTest : public QObject {
    Q_OBJECT
    EngineAccountSet db_{u"stockcrosscheck"_s};

    // "code:figure" of every goods, in code order.
    static QStringList Counts(TAdoConnection& con)
    {
        QStringList out;
        QSqlQuery q = con.Exec(u"SELECT SpCode, SpCount FROM ZlSpInfo ORDER BY SpCode"_s);
        while (q.next())
            out << q.value(0).toString() + u':' + Money::fromVariant(q.value(1)).ToString();
        return out;
    }

private Q_SLOTS:
    void init()
    {
        if (!dm)
            dm = new Tdm;
    }
    void cleanup()
    {
        db_.Close();
        delete dm;
        dm = nullptr;
    }

    void fourFiguresAgree_data()
    {
        AddEngineColumn();
        QTest::addColumn<quint32>("seed");
        for (const QString& e : Engines())
            for (quint32 seed : {11u, 2026u, 90210u})
                EngineRow(e, QString::asprintf("seed %u", seed)) << seed;
    }

    void fourFiguresAgree()
    {
        QFETCH(QString, engine);
        QFETCH(quint32, seed);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        TAdoConnection& con = db_.Open(engine, StockMoveTables());
        QRandomGenerator rnd(seed);
        const QStringList codes{u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s};
        for (const QString& c : codes)
            AddGoods(con, c, c, u"0"_s);

        struct Bill {
            const TTradingKind* kind;
            QString code;
            bool reviewed = false;
        };
        QList<Bill> bills;
        for (const TStockMoveKind& k : StockMoveKinds())
            for (int n = 0; n < 3; ++n) {
                // 0.0001 to 5; E is on no line at all.
                const QStringList lines = RandomStockLines(rnd, k.id, codes.mid(0, codes.size() - 1), 50000);
                const TTradingKind& kind = TradingKind(k.id);
                const QDate date = QDate(2024, 1, 1).addDays(rnd.bounded(1000));
                const QString code = StoreStockBill(con, kind, date, lines);
                QVERIFY2(!code.isEmpty(), qPrintable(kind.kindName));
                bills.append({&kind, code});
            }
        for (int step = 0; step < 80; ++step) {
            Bill& b = bills[rnd.bounded(int(bills.size()))];
            const TPostingOutcome r = b.reviewed ? UnReviewBill(con, *b.kind, b.code, u"甲"_s)
                                                 : ReviewBill(con, *b.kind, b.code, u"甲"_s);
            QVERIFY2(r.ok(), qPrintable(r.message));
            b.reviewed = !b.reviewed;
        }

        TReportChoices history;
        history.period = {QDate(2000, 1, 1), QDate(2099, 12, 31)};
        history.review = TReviewState::Reviewed;
        TRecordSet sum;
        OpenReport(con, sum, InOutSumReport(), history);
        QStringList detailFigures, sumFigures;
        for (const QString& c : codes) {
            TReportChoices one = history;
            one.filters[u"cbbSpCode"_s] = c;
            TRecordSet detail;
            OpenReport(con, detail, InOutDetailReport(), one);
            detailFigures << c + u':' + Total(detail, u"库存变动"_s).ToString();
            Money net;
            int rows = 0;
            for (int r = 0; r < sum.RecordCount(); ++r)
                if (sum.FieldAt(r, u"商品编码"_s).AsString() == c) {
                    net = net + sum.FieldAt(r, u"本期库存量"_s).AsMoney();
                    ++rows;
                }
            QVERIFY(rows <= 1); // the names on the lines never changed
            sumFigures << c + u':' + net.ToString();
        }
        const QStringList posted = Counts(con);
        QCOMPARE(detailFigures, posted);
        QCOMPARE(sumFigures, posted);
        StockRecount(con);
        QCOMPARE(Counts(con), posted);
        QCOMPARE(posted.last(), u"E:0"_s);
    }

    // The initialisation clears the documents and keeps the stock: the kept
    // stock is written down as reviewed opening stock-ins, so that a
    // recount leaves it and the in/out summary shows it.
    void initialisationKeepsTheStock_data()
    {
        AddEngineRows();
    }
    void initialisationKeepsTheStock()
    {
        QFETCH(QString, engine);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        TAdoConnection& con = db_.Open(engine, StockMoveTables());
        for (const QString& c : {u"A"_s, u"B"_s, u"C"_s, u"D"_s})
            AddGoods(con, c, u"商品"_s + c, u"0"_s);
        const TTradingKind& buy = TradingKind(tkPurchase);
        const TTradingKind& sell = TradingKind(tkSale);
        const QString bought = StoreStockBill(con, buy, QDate(2026, 3, 1), {u"A 10"_s, u"B 2.5"_s, u"C 1"_s});
        QVERIFY(ReviewBill(con, buy, bought, u"甲"_s).ok());
        const QString sold = StoreStockBill(con, sell, QDate(2026, 3, 2), {u"A 4"_s, u"C 1"_s});
        QVERIFY(ReviewBill(con, sell, sold, u"甲"_s).ok());
        StoreStockBill(con, buy, QDate(2026, 3, 3), {u"D 7"_s}); // a draft moves nothing
        // Stock that no document ever held: a count left from older books.
        con.Execute(u"UPDATE ZlSpInfo SET SpCount = :q, SpCosPrice = :p WHERE SpCode = 'D'"_s,
                    {{u"q"_s, M(u"-3"_s).toVariant()}, {u"p"_s, M(u"1.5"_s).toVariant()}});
        const QStringList kept = Counts(con);
        QCOMPARE(kept, (QStringList{u"A:6"_s, u"B:2.5"_s, u"C:0"_s, u"D:-3"_s}));

        // Every document table cleared, the stock table not.
        QList<TClearAction> cleared;
        for (const TClearAction& a : ClearActions())
            if (a.table != u"ZlSpInfo"_s) {
                RunClearAction(con, a);
                cleared << a;
            }
        const QStringList opening = RecordKeptStock(con, cleared, u"管理员"_s);
        QCOMPARE(opening.size(), 1);
        QCOMPARE(Counts(con), kept);
        QSqlQuery h = con.Exec(u"SELECT BillCode, InOutType, IsSH, SHMan, RKMan, BillQty, BillMoney, dDate FROM SPRK"_s);
        QVERIFY(h.next());
        QCOMPARE(h.value(0).toString(), opening.first());
        QVERIFY(opening.first().startsWith(u"RK."_s));
        QCOMPARE(h.value(1).toString(), u"期初库存"_s);
        QCOMPARE(h.value(2).toInt(), 1);
        QCOMPARE(h.value(3).toString(), u"管理员"_s);
        QCOMPARE(h.value(4).toString(), u"管理员"_s);
        QCOMPARE(Money::fromVariant(h.value(5)), M(u"5.5"_s));
        QCOMPARE(Money::fromVariant(h.value(6)), M(u"12.5"_s)); // 6 × 2 + 2.5 × 2 - 3 × 1.5
        QCOMPARE(h.value(7).toString().left(10), QDate::currentDate().toString(u"yyyy-MM-dd"_s));
        QVERIFY(!h.next());
        QStringList lines;
        QSqlQuery l = con.Exec(u"SELECT SH, SpCode, SpName, SpQty, SpPrice, SpMoney FROM SPRK_2 ORDER BY SH"_s);
        while (l.next())
            lines << u"%1 %2 %3 %4 %5 %6"_s.arg(l.value(0).toString(), l.value(1).toString(), l.value(2).toString(),
                                               Money::fromVariant(l.value(3)).ToString(),
                                               Money::fromVariant(l.value(4)).ToString(),
                                               Money::fromVariant(l.value(5)).ToString());
        QCOMPARE(lines, (QStringList{u"1 A 商品A 6 2 12"_s, u"2 B 商品B 2.5 2 5"_s, u"3 D 商品D -3 1.5 -4.5"_s}));

        // The recount keeps the stock; the summary of all history shows it.
        StockRecount(con);
        QCOMPARE(Counts(con), kept);
        TReportChoices history;
        history.period = {QDate(2000, 1, 1), QDate(2099, 12, 31)};
        history.review = TReviewState::Reviewed;
        TRecordSet sum;
        OpenReport(con, sum, InOutSumReport(), history);
        QStringList summed;
        for (int r = 0; r < sum.RecordCount(); ++r)
            summed << sum.FieldAt(r, u"商品编码"_s).AsString() + u':' + sum.FieldAt(r, u"本期库存量"_s).AsMoney().ToString();
        summed.sort();
        QCOMPARE(summed, (QStringList{u"A:6"_s, u"B:2.5"_s, u"D:-3"_s}));

        // A second initialisation finds every goods' stock held: it writes nothing.
        QCOMPARE(RecordKeptStock(con, cleared, u"管理员"_s), QStringList());
        // Nor does one that empties the stock figures, or clears no stock document.
        con.Execute(u"DELETE FROM SPRK_2"_s);
        con.Execute(u"DELETE FROM SPRK"_s);
        QCOMPARE(RecordKeptStock(con, ClearActions(), u"管理员"_s), QStringList());
        QCOMPARE(RecordKeptStock(con, {ClearActions().first()}, u"管理员"_s), QStringList());
        QCOMPARE(con.Scalar(u"SELECT COUNT(*) FROM SPRK"_s).toInt(), 0);
    }
};

JXC_TEST(StockCrossCheckTest)

} // namespace tst_StockCrossCheckTest
#include "tst_StockCrossCheckTest.moc"
