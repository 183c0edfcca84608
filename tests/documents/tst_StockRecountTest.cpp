// The stock recount on real account sets of both engines, over documents
// stored through the program's save and reviewed through its postings:
// the seven kinds' reviewed lines rebuild a damaged stock (drafts left
// out, goods without reviewed lines at 0, letter case of codes ignored,
// costs untouched); a refused update leaves every count as it was; after
// random reviews and un-reviews a recount finds nothing to change; and on
// the server a review still open when the recount starts is waited for and
// counted once.
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "documents/StockMoves.h"
#include "documents/StockRecount.h"
#include "documents/TradingPosting.h"
#include "documents/TradingSave.h"
#include "support/FailingReads.h"
#include "support/BillStates.h"
#include "support/EngineRows.h"
#include "support/Fixtures.h"
#include "support/StockBills.h"
#include "support/TestRegistry.h"
#include "support/TwoWorkstations.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>
#include <memory>

namespace tst_StockRecountTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

Money M(const QString& text) { return Money::Parse(text).value(); }

} // namespace

class StockRecountTest : public QObject {
    Q_OBJECT

    EngineAccountSet db_{QStringLiteral("stockrecount")};
    TAdoConnection* con_ = nullptr;

    void open(const QString& engine)
    {
        con_ = &db_.Open(engine, StockMoveTables());
    }

    void addGoods(const QString& code, const QString& count, const QString& cost)
    {
        con_->Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpCount, SpCosPrice) VALUES (:c, :c, :n, :p)"_s,
                      {{u"c"_s, code}, {u"n"_s, M(count).toVariant()}, {u"p"_s, M(cost).toVariant()}});
    }

    // "code:count:cost" of every goods, in code order.
    QStringList goods() { return StockCostTexts(*con_); }

    void damage() { con_->Execute(u"UPDATE ZlSpInfo SET SpCount = 123450000"_s); }

    // Stores a new document of `k` through the program's save, dated in
    // March 2026.
    QString store(const TTradingKind& k, const QStringList& lines)
    {
        return StoreStockBill(*con_, k, QDate(2026, 3, 15), lines);
    }

    // A trigger on the update of goods B: `pgBody` (PL/pgSQL) on the server,
    // `sqliteBody` on SQLite; the server's is dropped after the test.
    void onWriteOfB(const QString& pgBody, const QString& sqliteBody)
    {
        if (con_->Engine() == TEngine::Server) {
            serverTriggers_ = true;
            con_->Execute(u"CREATE FUNCTION recount_test_refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "_s +
                          pgBody + u" END $$"_s);
            con_->Execute(u"CREATE TRIGGER recount_test_refuse BEFORE UPDATE ON ZlSpInfo FOR EACH ROW "
                          "WHEN (NEW.SpCode = 'B') EXECUTE FUNCTION recount_test_refuse()"_s);
        } else {
            EnableStoredCode(*con_);
            con_->Execute(u"CREATE TRIGGER recount_test_refuse BEFORE UPDATE ON ZlSpInfo "
                          "WHEN NEW.SpCode = 'B' BEGIN "_s + sqliteBody + u" END"_s);
        }
    }

    bool serverTriggers_ = false;
    void dropTestTriggers()
    {
        if (con_ && serverTriggers_) {
            con_->Execute(u"DROP TRIGGER IF EXISTS recount_test_refuse ON ZlSpInfo"_s);
            con_->Execute(u"DROP TRIGGER IF EXISTS recount_test_hold ON ZlSpInfo"_s);
            con_->Execute(u"DROP FUNCTION IF EXISTS recount_test_refuse()"_s);
            con_->Execute(u"DROP FUNCTION IF EXISTS recount_test_hold()"_s);
        }
        serverTriggers_ = false;
    }

#define OPEN_ENGINE()                                                                           \
    JXC_FETCH_ENGINE();                                                                         \
    open(engine)

private Q_SLOTS:
    void init()
    {
        if (!dm)
            dm = new Tdm;
    }
    void cleanup()
    {
        dropTestTriggers();
        db_.Close();
        con_ = nullptr;
        delete dm;
        dm = nullptr;
    }

    // The table holds the seven kinds with the signs the reviews use.
    void kinds()
    {
        QStringList rows;
        for (const TStockMoveKind& k : StockMoveKinds())
            rows << u"%1 %2 %3 %4 %5"_s.arg(k.headerTable, k.lineTable, k.kindText, SignedQty(k), k.dateColumn);
        QCOMPARE(rows, (QStringList{u"CKJH CKJH_2 采购入库单 l.SpQty dDate"_s, u"CKTH CKTH_2 采购退货单 -l.SpQty dDate"_s,
                                    u"SXCH SXCH_2 销售出货单 -l.SpQty dDate"_s, u"SXTH SXTH_2 销售退货单 l.SpQty dDate"_s,
                                    u"SPRK SPRK_2 其它入库单 l.SpQty dDate"_s, u"SPCK SPCK_2 其它出库单 -l.SpQty dDate"_s,
                                    u"KCPD KCPD_2 库存盘点单 l.SpQty dDate"_s}));
    }

    // One reviewed and one draft document of each kind: the reviews' stock,
    // damaged, comes back from the recount; the goods on drafts only and
    // the goods on no line get 0; a line's code in other letter case counts
    // for its goods; the costs stay as the reviews left them.
    void rebuildsFromReviewedLines_data() { AddEngineRows(); }
    void rebuildsFromReviewedLines()
    {
        OPEN_ENGINE();
        addGoods(u"A"_s, u"0"_s, u"1"_s);
        addGoods(u"B"_s, u"0"_s, u"1"_s);
        addGoods(u"C"_s, u"9"_s, u"3"_s); // on no line
        addGoods(u"D"_s, u"0"_s, u"4"_s); // on drafts only
        const QHash<TTradingKindId, QStringList> reviewed{
            {tkPurchase, {u"A 10"_s, u"B 2"_s}}, {tkPurchaseReturn, {u"A 3"_s}},
            {tkSale, {u"A 4"_s, u"b 1"_s}},      {tkSalesReturn, {u"A 1"_s}},
            {tkStockIn, {u"B 5"_s}},             {tkStockOut, {u"a 2"_s}},
            {tkStocktaking, {u"A -1.5"_s, u"B 0.25"_s}},
        };
        for (const TStockMoveKind& k : StockMoveKinds()) {
            const TTradingKind& kind = TradingKind(k.id);
            const QString code = store(kind, reviewed.value(k.id));
            store(kind, {u"D 100"_s, u"A 7"_s});
            const TPostingOutcome r = ReviewBill(*con_, kind, code, u"审核人"_s);
            QVERIFY2(r.ok(), qPrintable(r.message));
        }
        // A: 10 − 3 − 4 + 1 − 2 − 1.5; B: 2 − 1 + 5 + 0.25.
        QCOMPARE(goods().mid(0, 2), (QStringList{u"A:0.5:2"_s, u"B:6.25:2"_s}));
        const QStringList posted = goods();

        damage();
        QCOMPARE(StockRecount(*con_), 4);
        QVERIFY(!con_->InTransaction());
        QStringList expected = posted;
        expected[2] = u"C:0:3"_s;
        QCOMPARE(goods(), expected);
        QCOMPARE(expected[3], u"D:0:4"_s);
    }

    // A goods whose update is refused: the recount raises and every count
    // stays as it was, also those written before the refused one.
    void refusedUpdateRollsBack_data() { AddEngineRows(); }
    void refusedUpdateRollsBack()
    {
        OPEN_ENGINE();
        for (const QString& c : {u"A"_s, u"B"_s, u"C"_s})
            addGoods(c, u"0"_s, u"1"_s);
        const QString in = store(TradingKind(tkStockIn), {u"A 3"_s, u"B 4"_s, u"C 5"_s});
        QVERIFY(ReviewBill(*con_, TradingKind(tkStockIn), in, u"甲"_s).ok());
        damage();
        const QStringList before = goods();
        onWriteOfB(u"RAISE EXCEPTION 'refused %', NEW.SpCode;"_s, u"SELECT RAISE(ABORT, 'refused B');"_s);
        try {
            StockRecount(*con_);
            QFAIL("the recount did not raise");
        } catch (const EDatabaseError& e) {
            QVERIFY2(e.Message().contains(u"refused"_s), qPrintable(e.Message()));
        }
        QVERIFY(!con_->InTransaction());
        QCOMPARE(goods(), before);
    }

    // A goods whose write is skipped without an error (a trigger that
    // drops it) is noticed: nothing is kept.
    void skippedWriteRollsBack_data() { AddEngineRows(); }
    void skippedWriteRollsBack()
    {
        OPEN_ENGINE();
        for (const QString& c : {u"A"_s, u"B"_s})
            addGoods(c, u"0"_s, u"1"_s);
        const QString in = store(TradingKind(tkStockIn), {u"A 3"_s, u"B 4"_s});
        QVERIFY(ReviewBill(*con_, TradingKind(tkStockIn), in, u"甲"_s).ok());
        damage();
        const QStringList before = goods();
        onWriteOfB(u"RETURN NULL;"_s, u"SELECT RAISE(IGNORE);"_s);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, StockRecount(*con_));
        QVERIFY(!con_->InTransaction());
        QCOMPARE(goods(), before);
    }

    // The server writes only the goods whose count changes: the others
    // keep their row version.
    void serverWritesOnlyChangedCounts()
    {
        JXC_REQUIRE_PG();
        open(u"pg"_s);
        for (const QString& c : {u"A"_s, u"B"_s, u"C"_s})
            addGoods(c, u"0"_s, u"1"_s);
        const QString in = store(TradingKind(tkStockIn), {u"A 3"_s, u"B 4"_s});
        QVERIFY(ReviewBill(*con_, TradingKind(tkStockIn), in, u"甲"_s).ok());
        const QStringList right = goods();
        con_->Execute(u"UPDATE ZlSpInfo SET SpCount = 990000 WHERE SpCode = 'B'"_s);
        const auto versions = [this] {
            QStringList out;
            QSqlQuery q = con_->Exec(u"SELECT SpCode, xmin::text FROM ZlSpInfo ORDER BY SpCode"_s);
            while (q.next())
                out << q.value(0).toString() + u':' + q.value(1).toString();
            return out;
        };
        const QStringList before = versions();
        QCOMPARE(StockRecount(*con_), 3);
        const QStringList after = versions();
        QCOMPARE(after[0], before[0]);
        QVERIFY(after[1] != before[1]);
        QCOMPARE(after[2], before[2]);
        QCOMPARE(goods(), right);
    }

    // Random reviews and un-reviews over documents of every kind: the
    // postings' stock is what the recount computes.
    void randomPostingsMatchRecount_data()
    {
        AddEngineColumn();
        QTest::addColumn<quint32>("seed");
        for (const QString& e : Engines())
            for (quint32 seed : {7u, 2026u})
                EngineRow(e, QString::asprintf("seed %u", seed)) << seed;
    }
    void randomPostingsMatchRecount()
    {
        OPEN_ENGINE();
        QFETCH(quint32, seed);
        QRandomGenerator rnd(seed);
        const QStringList codes{u"A"_s, u"B"_s, u"C"_s, u"D"_s};
        for (const QString& c : codes)
            addGoods(c, u"0"_s, u"1"_s);
        struct Bill {
            const TTradingKind* kind;
            QString code;
            bool reviewed = false;
        };
        QList<Bill> bills;
        for (const TStockMoveKind& k : StockMoveKinds())
            for (int n = 0; n < 2; ++n) {
                const TTradingKind& kind = TradingKind(k.id);
                bills.append({&kind, store(kind, RandomStockLines(rnd, k.id, codes, 2000))});  // 0.0001 to 0.2
            }
        for (int step = 0; step < 60; ++step) {
            Bill& b = bills[rnd.bounded(int(bills.size()))];
            const TPostingOutcome r = b.reviewed ? UnReviewBill(*con_, *b.kind, b.code, u"甲"_s)
                                                 : ReviewBill(*con_, *b.kind, b.code, u"甲"_s);
            QVERIFY2(r.ok(), qPrintable(r.message));
            b.reviewed = !b.reviewed;
        }
        const QStringList posted = goods();
        QCOMPARE(StockRecount(*con_), int(codes.size()));
        QCOMPARE(goods(), posted);
    }

    // A review that has moved the stock but not yet committed when the
    // recount starts: the recount waits for it and counts it once, and
    // neither side reports a deadlock.
    void reviewHeldOpenIsWaitedFor()
    {
        JXC_REQUIRE_PG();
        open(u"pg"_s);
        addGoods(u"A"_s, u"0"_s, u"1"_s);
        const TTradingKind& buy = TradingKind(tkPurchase);
        const TTradingKind& in = TradingKind(tkStockIn);
        const QString bought = store(buy, {u"A 3"_s});
        QVERIFY(ReviewBill(*con_, buy, bought, u"甲"_s).ok());
        const QString held = store(in, {u"A 5"_s});
        damage();
        serverTriggers_ = true;
        // The workstation that sets the switch holds every goods update
        // open for a while before it commits.
        con_->Execute(u"CREATE FUNCTION recount_test_hold() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                      "IF current_setting('jxc.test_hold', true) = 'on' THEN PERFORM pg_sleep(2); END IF; "
                      "RETURN NULL; END $$"_s);
        con_->Execute(u"CREATE TRIGGER recount_test_hold AFTER UPDATE ON ZlSpInfo FOR EACH STATEMENT "
                      "EXECUTE FUNCTION recount_test_hold()"_s);

        TPostingOutcome review;
        std::unique_ptr<QThread> t(QThread::create([&] {
            TAdoConnection con(u"stockrecount-held"_s);
            con.Open(PgServer::Params(db_.ServerDatabase()));
            con.Execute(u"SET jxc.test_hold = 'on'"_s);
            review = ReviewBill(con, in, held, u"乙"_s);
            con.Close();
        }));
        t->start();
        QDeadlineTimer deadline(20000);
        while (con_->Scalar(u"SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                            "AND wait_event = 'PgSleep'"_s)
                   .toInt() == 0) {
            QVERIFY2(!deadline.hasExpired(), "the review never reached its hold");
            QThread::msleep(20);
        }
        QCOMPARE(StockRecount(*con_), 1);
        QVERIFY(t->wait(30000));
        QVERIFY2(review.ok(), qPrintable(review.message));
        QCOMPARE(goods(), QStringList{u"A:8:2"_s});
    }

    // Two workstations review and un-review, round after round, documents
    // naming the same goods in opposite line order while a third recounts
    // again and again: nobody fails or deadlocks, and the stock is the
    // reviewed movements throughout.
    void recountBesideReviews()
    {
        JXC_REQUIRE_PG();
        open(u"pg"_s);
        addGoods(u"X"_s, u"0"_s, u"1"_s);
        addGoods(u"Y"_s, u"0"_s, u"1"_s);
        const TTradingKind& buy = TradingKind(tkPurchase);
        const QString base = store(buy, {u"X 10"_s, u"Y 20"_s});
        QVERIFY(ReviewBill(*con_, buy, base, u"甲"_s).ok());
        const TTradingKind* kinds[2] = {&TradingKind(tkSale), &TradingKind(tkStocktaking)};
        const QString codes[2] = {store(*kinds[0], {u"X 3"_s, u"Y 4"_s}), store(*kinds[1], {u"Y -2"_s, u"X 1.5"_s})};

        QStringList failures[2];
        TwoWorkstations stations(db_.ServerDatabase(), u"stockrecount-par"_s, [&](TAdoConnection& con, int w) {
            for (int i = 0; i < 30; ++i)
                for (const bool review : {true, false}) {
                    const TPostingOutcome r = review ? ReviewBill(con, *kinds[w], codes[w], u"w"_s)
                                                     : UnReviewBill(con, *kinds[w], codes[w], u"w"_s);
                    if (!r.ok())
                        failures[w] << r.message;
                }
        });
        QStringList recountFailures;
        do {
            try {
                StockRecount(*con_);
            } catch (const EDatabaseError& e) {
                recountFailures << e.Message();
            }
        } while (!stations.Finished());
        QVERIFY(stations.Wait(0, 120000));
        QVERIFY(stations.Wait(1, 120000));
        QVERIFY2(failures[0].isEmpty(), qPrintable(failures[0].join(u'\n')));
        QVERIFY2(failures[1].isEmpty(), qPrintable(failures[1].join(u'\n')));
        QVERIFY2(recountFailures.isEmpty(), qPrintable(recountFailures.join(u'\n')));
        const QStringList expected{u"X:10:2"_s, u"Y:20:2"_s};
        QCOMPARE(goods(), expected);
        StockRecount(*con_);
        QCOMPARE(goods(), expected);
    }
};

JXC_TEST(StockRecountTest)

#undef OPEN_ENGINE

} // namespace tst_StockRecountTest
#include "tst_StockRecountTest.moc"
