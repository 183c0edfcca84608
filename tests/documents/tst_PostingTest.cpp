// Review and un-review of trading documents: the rule of one line (stock
// and moving-average cost) as a table, and the posting service on real
// account sets of both engines — stock and cost moved once and exactly,
// each of the four kinds there and back, refusals that change nothing (the
// receipts and payments that name a document among them), a failure part
// way through the lines rolled back whole, deleting with the lines, two
// workstations reviewing the same purchase at once, and reviewing beside a
// list that the server reads in part.
#include "core/RunState.h"
#include "core/db/TRecordSet.h"
#include "documents/StockRecount.h"
#include "documents/TradingPosting.h"
#include "support/BillStates.h"
#include "support/EngineRows.h"
#include "support/FailingReads.h"
#include "support/Fixtures.h"
#include "support/TestRegistry.h"
#include "support/TwoWorkstations.h"

#include <QElapsedTimer>
#include <QTest>
#include <memory>

namespace tst_PostingTest {

using namespace testing_support;

namespace {

Money M(const char* text) { return Money::ParseOr(QString::fromLatin1(text)); }

struct TGoodsRow {
    QString count;
    QString cost;
};

} // namespace

class PostingTest : public QObject {
    Q_OBJECT

    EngineAccountSet db_{QStringLiteral("posting")};
    TAdoConnection* con_ = nullptr;

    void open(const QString& engine)
    {
        con_ = &db_.Open(engine, {QStringLiteral("CKJH"), QStringLiteral("CKJH_2"), QStringLiteral("CKTH"),
                                  QStringLiteral("CKTH_2"), QStringLiteral("SXCH"), QStringLiteral("SXCH_2"),
                                  QStringLiteral("SXTH"), QStringLiteral("SXTH_2"), QStringLiteral("ZlSpInfo"),
                                  QStringLiteral("JHFK"), QStringLiteral("JHFK_2"), QStringLiteral("SXSK"),
                                  QStringLiteral("SXSK_2")});
    }

    void addGoods(const QString& code, const char* count, const char* cost)
    {
        con_->Execute(QStringLiteral("INSERT INTO ZlSpInfo (SpCode, SpName, SpCount, SpCosPrice) VALUES (:c, :c, :n, :p)"),
                      {{QStringLiteral("c"), code},
                       {QStringLiteral("n"), count ? M(count).toVariant() : QVariant()},
                       {QStringLiteral("p"), cost ? M(cost).toVariant() : QVariant()}});
    }

    // A stored draft; each line "code qty amount jkPrice".
    void addBill(const TTradingKind& k, const QString& code, const QStringList& lines, bool reviewed = false)
    {
        con_->Execute(QStringLiteral("INSERT INTO %1 (BillCode, dDate, IsSH, GetedMoney) VALUES (:c, :d, :s, 0)")
                          .arg(k.headerTable),
                      {{QStringLiteral("c"), code},
                       {QStringLiteral("d"), QDateTime(QDate(2026, 3, 15), QTime(0, 0))},
                       {QStringLiteral("s"), reviewed ? 1 : 0}});
        int sh = 1;
        for (const QString& l : lines) {
            const QStringList f = l.split(QLatin1Char(' '));
            con_->Execute(QStringLiteral("INSERT INTO %1 (BillCode, SH, SpCode, SpQty, JKPrice, SpMoney) "
                                         "VALUES (:c, :sh, :sp, :q, :j, :a)")
                              .arg(k.lineTable),
                          {{QStringLiteral("c"), code},
                           {QStringLiteral("sh"), sh++},
                           {QStringLiteral("sp"), f[0]},
                           {QStringLiteral("q"), Money::ParseOr(f[1]).toVariant()},
                           {QStringLiteral("a"), Money::ParseOr(f[2]).toVariant()},
                           {QStringLiteral("j"), Money::ParseOr(f[3]).toVariant()}});
        }
    }

    TGoodsRow goods(const QString& code)
    {
        QSqlQuery q = con_->Exec(QStringLiteral("SELECT SpCount, SpCosPrice FROM ZlSpInfo WHERE SpCode = :c"),
                                 {{QStringLiteral("c"), code}});
        if (!q.next())
            return {QStringLiteral("missing"), QStringLiteral("missing")};
        return {Money::fromVariant(q.value(0)).ToString(), Money::fromVariant(q.value(1)).ToString()};
    }

    QString state(const TTradingKind& k, const QString& code) { return ReviewState(*con_, k.headerTable, code); }

#define OPEN_ENGINE()                                                                           \
    JXC_FETCH_ENGINE();                                                                         \
    open(engine)

private Q_SLOTS:
    void cleanup()
    {
        db_.Close();
        con_ = nullptr;
    }

    // The stock and cost after one line.
    void lineRule_data()
    {
        QTest::addColumn<QString>("C");
        QTest::addColumn<QString>("P");
        QTest::addColumn<QString>("q");
        QTest::addColumn<QString>("A");
        QTest::addColumn<QString>("J");
        QTest::addColumn<int>("sign");
        QTest::addColumn<bool>("movesCost");
        QTest::addColumn<QString>("N");
        QTest::addColumn<QString>("cost");
        //                                   C       P          q     A      J    sign  cost   N     new cost
        QTest::newRow("purchase onto stock")   << "10" << "5"       << "5" << "40" << "8"  << +1 << true << "15" << "6";
        QTest::newRow("its un-review")         << "15" << "6"       << "5" << "40" << "8"  << -1 << true << "10" << "5";
        QTest::newRow("first purchase")        << "0"  << "0"       << "3" << "22.5" << "7.5" << +1 << true << "3" << "7.5";
        QTest::newRow("second price averages") << "10" << "4"       << "10" << "60" << "6" << +1 << true << "20" << "5";
        QTest::newRow("return to zero keeps")  << "4"  << "5"       << "4" << "20" << "5"  << -1 << true << "0"  << "5";
        QTest::newRow("return 4 of 10")        << "10" << "12"      << "4" << "40" << "10" << -1 << true << "6"  << "13.3333";
        QTest::newRow("its un-review rounds")  << "6"  << "13.3333" << "4" << "40" << "10" << +1 << true << "10" << "12";
        QTest::newRow("return after sale")     << "6"  << "6"       << "2" << "12" << "6"  << -1 << true << "4"  << "6";
        QTest::newRow("un-review at zero")     << "0"  << "6"       << "5" << "40" << "8"  << -1 << true << "-5" << "8";
        QTest::newRow("return onto zero")      << "0"  << "12"      << "2" << "18" << "9"  << -1 << true << "-2" << "9";
        QTest::newRow("purchase onto shortfall") << "-2" << "5"     << "5" << "50" << "10" << +1 << true << "3"  << "10";
        QTest::newRow("purchase fills shortfall") << "-2" << "5"    << "2" << "20" << "10" << +1 << true << "0"  << "10";
        QTest::newRow("return deeper keeps")   << "-2" << "5"       << "1" << "10" << "10" << -1 << true << "-3" << "5";
        QTest::newRow("return beyond stock")   << "2"  << "5"       << "5" << "100" << "20" << -1 << true << "-3" << "5";
        QTest::newRow("negative average keeps") << "2" << "1"       << "1" << "10" << "10" << -1 << true << "1"  << "1";
        QTest::newRow("tie rounds up to even") << "1"  << "0.0003"  << "1" << "0"  << "0"  << +1 << true << "2"  << "0.0002";
        QTest::newRow("tie rounds down to even") << "1" << "0.0001" << "1" << "0"  << "0"  << +1 << true << "2"  << "0";
        QTest::newRow("stock-in onto shortfall") << "-2" << "10"    << "5" << "30" << "6"  << +1 << true << "3"  << "6";
        QTest::newRow("stock-in fills shortfall") << "-5" << "7"    << "5" << "12.5" << "2.5" << +1 << true << "0" << "2.5";
        QTest::newRow("stock-in un-review rounds") << "6" << "0.6667" << "3" << "1" << "0.3333" << -1 << true << "3" << "1.0001";
        QTest::newRow("sale leaves cost")      << "10" << "5"       << "12" << "120" << "10" << -1 << false << "-2" << "5";
        QTest::newRow("sales return leaves cost") << "0" << "5"     << "3" << "30" << "10" << +1 << false << "3"  << "5";
    }
    void lineRule()
    {
        QFETCH(QString, C);
        QFETCH(QString, P);
        QFETCH(QString, q);
        QFETCH(QString, A);
        QFETCH(QString, J);
        QFETCH(int, sign);
        QFETCH(bool, movesCost);
        QFETCH(QString, N);
        QFETCH(QString, cost);
        const TStockCost r = ApplyTradingLine({Money::ParseOr(C), Money::ParseOr(P)}, Money::ParseOr(q),
                                              Money::ParseOr(A), Money::ParseOr(J), sign, movesCost);
        QCOMPARE(r.count.ToString(), N);
        QCOMPARE(r.cost.ToString(), cost);
    }

    // A purchase with two lines of one goods and one of another: the second
    // line of the same goods starts from what the first left; un-review
    // gives the stock back exactly.
    void reviewAndUnReview_data() { AddEngineRows(); }
    void reviewAndUnReview()
    {
        OPEN_ENGINE();
        const TTradingKind& k = TradingKind(tkPurchase);
        addGoods(QStringLiteral("A"), "0", "0");
        addGoods(QStringLiteral("B"), "10", "5");
        addBill(k, QStringLiteral("JH.1"), {"A 3 22.5 7.5", "B 5 40 8", "a 3 30 10"});

        TPostingOutcome r = ReviewBill(*con_, k, QStringLiteral(" JH.1 "), QStringLiteral("张三 "));
        QCOMPARE(r.result, prOk);
        QCOMPARE(r.message, QStringLiteral("单据审核成功。"));
        QCOMPARE(state(k, QStringLiteral("JH.1")), QStringLiteral("reviewed 张三"));
        QCOMPARE(goods(QStringLiteral("A")).count, QStringLiteral("6"));
        QCOMPARE(goods(QStringLiteral("A")).cost, QStringLiteral("8.75")); // (7.5 × 3 + 30) ÷ 6
        QCOMPARE(goods(QStringLiteral("B")).count, QStringLiteral("15"));
        QCOMPARE(goods(QStringLiteral("B")).cost, QStringLiteral("6"));

        r = UnReviewBill(*con_, k, QStringLiteral("JH.1"), QStringLiteral("李四"));
        QCOMPARE(r.result, prOk);
        QCOMPARE(r.message, QStringLiteral("单据去审成功。"));
        QCOMPARE(state(k, QStringLiteral("JH.1")), QStringLiteral("draft 李四"));
        QCOMPARE(goods(QStringLiteral("A")).count, QStringLiteral("0"));
        // (8.75 × 6 − 22.5) ÷ 3 = 10, then the last line leaves stock 0 and keeps it
        QCOMPARE(goods(QStringLiteral("A")).cost, QStringLiteral("10"));
        QCOMPARE(goods(QStringLiteral("B")).count, QStringLiteral("10"));
        QCOMPARE(goods(QStringLiteral("B")).cost, QStringLiteral("5"));
    }

    // Each kind reviewed and un-reviewed again: the stock moves by the
    // kind's sign and comes back exactly; the cost moves only for purchases
    // and purchase returns (un-reviewing recomputes it from the values it
    // finds); empty stock and cost count as 0.
    void kinds_data()
    {
        AddEngineColumn();
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("count");     // A after the review (10 at 12 before)
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("undoCost");  // A after the un-review
        QTest::addColumn<QString>("emptyCost"); // E (empty before) after the review and after the un-review
        for (const QString& en : Engines()) {
            // (12 × 10 + 40) ÷ 14 = 11.4286; (11.4286 × 14 − 40) ÷ 10 = 12.00004
            EngineRow(en, "purchase") << int(tkPurchase) << "14" << "11.4286" << "12" << "9";
            // (12 × 10 − 40) ÷ 6 = 13.3333; (13.3333 × 6 + 40) ÷ 10 = 11.99998
            EngineRow(en, "purchase return") << int(tkPurchaseReturn) << "6" << "13.3333" << "12" << "9";
            EngineRow(en, "sale") << int(tkSale) << "6" << "12" << "12" << "0";
            EngineRow(en, "sales return") << int(tkSalesReturn) << "14" << "12" << "12" << "0";
        }
    }
    void kinds()
    {
        OPEN_ENGINE();
        QFETCH(int, kind);
        QFETCH(QString, count);
        QFETCH(QString, cost);
        QFETCH(QString, undoCost);
        QFETCH(QString, emptyCost);
        const TTradingKind& k = TradingKind(TTradingKindId(kind));
        addGoods(QStringLiteral("A"), "10", "12");
        addGoods(QStringLiteral("E"), nullptr, nullptr);
        addGoods(QStringLiteral("U"), "7", "3"); // in no line
        addBill(k, QStringLiteral("X.1"), {"A 4 40 10", "E 2 18 9"});

        QCOMPARE(ReviewBill(*con_, k, QStringLiteral("X.1"), QStringLiteral("u")).result, prOk);
        QCOMPARE(goods(QStringLiteral("A")).count, count);
        QCOMPARE(goods(QStringLiteral("A")).cost, cost);
        QCOMPARE(goods(QStringLiteral("E")).count, QString(k.stockSign > 0 ? "2" : "-2"));
        QCOMPARE(goods(QStringLiteral("E")).cost, emptyCost);

        QCOMPARE(UnReviewBill(*con_, k, QStringLiteral("X.1"), QStringLiteral("u")).result, prOk);
        QCOMPARE(state(k, QStringLiteral("X.1")), QStringLiteral("draft u"));
        QCOMPARE(goods(QStringLiteral("A")).count, QStringLiteral("10"));
        QCOMPARE(goods(QStringLiteral("A")).cost, undoCost);
        QCOMPARE(goods(QStringLiteral("E")).count, QStringLiteral("0"));
        QCOMPARE(goods(QStringLiteral("E")).cost, emptyCost);
        QCOMPARE(goods(QStringLiteral("U")).count, QStringLiteral("7"));
        QCOMPARE(goods(QStringLiteral("U")).cost, QStringLiteral("3"));
    }

    // The un-review of a sale or sales return is refused while a receipt
    // line names it, that of a purchase return while a payment line does,
    // whether that receipt or payment is reviewed or not; a line of the
    // other money kind does not count.
    void settledRefusals_data()
    {
        AddEngineColumn();
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("moneyTable"); // the receipt or payment that names the document
        QTest::addColumn<bool>("moneyReviewed");
        QTest::addColumn<bool>("refused");
        for (const QString& en : Engines()) {
            for (const bool reviewed : {false, true}) {
                const char* st = reviewed ? "reviewed" : "draft";
                EngineRow(en, QString::asprintf("sale, %s receipt", st)) << int(tkSale) << "SXSK" << reviewed << true;
                EngineRow(en, QString::asprintf("sales return, %s receipt", st))
                    << int(tkSalesReturn) << "SXSK" << reviewed << true;
                EngineRow(en, QString::asprintf("purchase return, %s payment", st))
                    << int(tkPurchaseReturn) << "JHFK" << reviewed << true;
            }
            EngineRow(en, "sale, a payment") << int(tkSale) << "JHFK" << true << false;
            EngineRow(en, "purchase return, a receipt") << int(tkPurchaseReturn) << "SXSK" << true << false;
        }
    }
    void settledRefusals()
    {
        OPEN_ENGINE();
        QFETCH(int, kind);
        QFETCH(QString, moneyTable);
        QFETCH(bool, moneyReviewed);
        QFETCH(bool, refused);
        const TTradingKind& k = TradingKind(TTradingKindId(kind));
        addGoods(QStringLiteral("A"), "10", "12");
        addBill(k, QStringLiteral("X.1"), {"A 4 40 10"}, true);
        con_->Execute(QStringLiteral("INSERT INTO %1 (BillCode, dDate, IsSH) VALUES ('M.1', :d, :s)").arg(moneyTable),
                      {{QStringLiteral("d"), QDateTime(QDate(2026, 3, 16), QTime(0, 0))},
                       {QStringLiteral("s"), moneyReviewed ? 1 : 0}});
        con_->Execute(QStringLiteral("INSERT INTO %1_2 (BillCode, SH, BusBillCode, BillMoney, ThisGet) "
                                     "VALUES ('M.1', 1, 'X.1', 400000, 100000)")
                          .arg(moneyTable));

        const TPostingOutcome r = UnReviewBill(*con_, k, QStringLiteral("X.1"), QStringLiteral("u"));
        if (refused) {
            QCOMPARE(r.result, prSettled);
            QCOMPARE(r.message, k.settledText);
            QCOMPARE(r.box, pbWarning);
            QCOMPARE(state(k, QStringLiteral("X.1")), QStringLiteral("reviewed "));
            QCOMPARE(goods(QStringLiteral("A")).count, QStringLiteral("10"));
        } else {
            QCOMPARE(r.result, prOk);
            QCOMPARE(goods(QStringLiteral("A")).count, QString(k.stockSign > 0 ? "6" : "14"));
        }
        QVERIFY(!con_->InTransaction());
    }

    // Refusals answer the kind's text in their box and change nothing.
    void refusals_data() { AddEngineRows(); }
    void refusals()
    {
        OPEN_ENGINE();
        const TTradingKind& k = TradingKind(tkPurchase);
        addGoods(QStringLiteral("A"), "10", "5");
        addBill(k, QStringLiteral("JH.D"), {"A 1 5 5"});
        addBill(k, QStringLiteral("JH.R"), {"A 1 5 5"}, true);
        addBill(k, QStringLiteral("JH.P"), {"A 1 5 5"}, true);
        // An unreviewed payment names JH.P.
        con_->Execute(QStringLiteral("INSERT INTO JHFK_2 (BillCode, SH, BusBillCode, ThisGet) VALUES ('FK.1', 1, 'JH.P', 0)"));

        struct Case {
            bool review;
            const char* code;
            TPostingResult result;
            QString message;
            TPostingBox box;
        };
        const Case cases[] = {
            {true, "JH.R", prAlreadyReviewed, k.alreadyReviewedText, pbWarning},
            {false, "JH.D", prNotReviewed, k.notReviewedText, pbWarning},
            {true, "JH.none", prNotFound, k.reviewEmptyText, pbInfo},
            {false, "JH.none", prNotFound, k.unReviewEmptyText, pbInfo},
            {false, "JH.P", prSettled, k.settledText, pbWarning},
        };
        for (const Case& c : cases) {
            const QString code = QString::fromLatin1(c.code);
            const TPostingOutcome r = c.review ? ReviewBill(*con_, k, code, QStringLiteral("u"))
                                               : UnReviewBill(*con_, k, code, QStringLiteral("u"));
            QCOMPARE(r.result, c.result);
            QCOMPARE(r.message, c.message);
            QCOMPARE(r.box, c.box);
            QVERIFY(!con_->InTransaction());
        }
        QCOMPARE(goods(QStringLiteral("A")).count, QStringLiteral("10"));
        QCOMPARE(state(k, QStringLiteral("JH.P")), QStringLiteral("reviewed "));
        QCOMPARE(state(k, QStringLiteral("JH.D")), QStringLiteral("draft "));
        QVERIFY(!IsBillSettled(*con_, QStringLiteral("SXSK_2"), QStringLiteral("JH.P")));
        QVERIFY(IsBillSettled(*con_, QStringLiteral("JHFK_2"), QStringLiteral(" JH.P ")));
    }

    // A line naming goods that no longer exist, after lines that moved
    // stock: everything goes back, also in the un-review.
    void failureRollsBackWhole_data() { AddEngineRows(); }
    void failureRollsBackWhole()
    {
        OPEN_ENGINE();
        const TTradingKind& k = TradingKind(tkPurchase);
        addGoods(QStringLiteral("A"), "10", "5");
        addBill(k, QStringLiteral("JH.1"), {"A 5 40 8", "GONE 1 1 1", "A 1 1 1"});
        addBill(k, QStringLiteral("JH.2"), {"A 5 40 8", "GONE 1 1 1"}, true);

        TPostingOutcome r = ReviewBill(*con_, k, QStringLiteral("JH.1"), QStringLiteral("u"));
        QCOMPARE(r.result, prFailed);
        QCOMPARE(r.box, pbError);
        QVERIFY2(r.message.startsWith(QStringLiteral("单据审核失败。")) && r.message.contains(QStringLiteral("GONE")),
                 qPrintable(r.message));
        r = UnReviewBill(*con_, k, QStringLiteral("JH.2"), QStringLiteral("u"));
        QCOMPARE(r.result, prFailed);
        QVERIFY(r.message.startsWith(QStringLiteral("单据去审失败。")));

        QVERIFY(!con_->InTransaction());
        QCOMPARE(state(k, QStringLiteral("JH.1")), QStringLiteral("draft "));
        QCOMPARE(state(k, QStringLiteral("JH.2")), QStringLiteral("reviewed "));
        QCOMPARE(goods(QStringLiteral("A")).count, QStringLiteral("10"));
        QCOMPARE(goods(QStringLiteral("A")).cost, QStringLiteral("5"));
        QCOMPARE(goods(QStringLiteral("GONE")).count, QStringLiteral("missing"));
    }

    // A read of the lines that fails after its first rows is no shorter
    // document: the review fails whole and moves nothing.
    void linesReadFailingPartWay()
    {
        open(QStringLiteral("sqlite"));
        const TTradingKind& k = TradingKind(tkPurchase);
        addGoods(QStringLiteral("A"), "10", "5");
        addBill(k, QStringLiteral("JH.1"), {"A 5 40 8", "A 1 1 1", "A 2 2 1"});
        QVERIFY(RegisterFailAt(*con_));
        con_->Execute(QStringLiteral("ALTER TABLE %1 RENAME TO LinesRead").arg(k.lineTable));
        con_->Execute(QStringLiteral("CREATE VIEW %1 AS SELECT * FROM LinesRead WHERE FAILAT(SH, 2) = SH").arg(k.lineTable));

        const TPostingOutcome r = ReviewBill(*con_, k, QStringLiteral("JH.1"), QStringLiteral("u"));
        QCOMPARE(r.result, prFailed);
        QVERIFY2(r.message.startsWith(QStringLiteral("单据审核失败。")), qPrintable(r.message));
        QVERIFY(!con_->InTransaction());
        QCOMPARE(state(k, QStringLiteral("JH.1")), QStringLiteral("draft "));
        QCOMPARE(goods(QStringLiteral("A")).count, QStringLiteral("10"));
        QCOMPARE(goods(QStringLiteral("A")).cost, QStringLiteral("5"));
    }

    // Deleting takes the lines with the header, and only a stored draft.
    void deleteBill_data() { AddEngineRows(); }
    void deleteBill()
    {
        OPEN_ENGINE();
        const TTradingKind& k = TradingKind(tkPurchase);
        addBill(k, QStringLiteral("JH.D"), {"A 1 5 5", "B 1 5 5"});
        addBill(k, QStringLiteral("JH.R"), {"A 1 5 5"}, true);
        const auto lines = [&](const char* code) {
            return con_->Scalar(QStringLiteral("SELECT COUNT(*) FROM CKJH_2 WHERE BillCode = :c"),
                                {{QStringLiteral("c"), QString::fromLatin1(code)}})
                .toInt();
        };
        TPostingOutcome r = DeleteBill(*con_, k, QStringLiteral("JH.R"));
        QCOMPARE(r.result, prAlreadyReviewed);
        QCOMPARE(r.message, k.deleteReviewedText);
        QCOMPARE(lines("JH.R"), 1);
        QCOMPARE(DeleteBill(*con_, k, QStringLiteral("JH.D")).result, prOk);
        QCOMPARE(state(k, QStringLiteral("JH.D")), QStringLiteral("missing"));
        QCOMPARE(lines("JH.D"), 0);
        QCOMPARE(DeleteBill(*con_, k, QStringLiteral("JH.D")).result, prNotFound);
    }

    // Two workstations press "审核" on the same purchases at the same time:
    // each purchase is posted once.
    void reviewTwiceAtOnce()
    {
        JXC_REQUIRE_PG();
        open(QStringLiteral("pg"));
        const TTradingKind& k = TradingKind(tkPurchase);
        addGoods(QStringLiteral("A"), "0", "0");
        const int bills = 6;
        for (int i = 0; i < bills; ++i)
            addBill(k, QStringLiteral("JH.%1").arg(i), {"A 1 10 10", "A 2 20 10"});

        QList<TPostingResult> results[2];
        TwoWorkstations stations(db_.ServerDatabase(), QStringLiteral("posting-worker"), [&](TAdoConnection& con, int w) {
            for (int i = 0; i < bills; ++i)
                results[w].append(ReviewBill(con, k, QStringLiteral("JH.%1").arg(i), QStringLiteral("w")).result);
        });
        QVERIFY(stations.Wait(0, 60000));
        QVERIFY(stations.Wait(1, 60000));

        for (int i = 0; i < bills; ++i) {
            const QList<TPostingResult> pair{results[0].value(i, prFailed), results[1].value(i, prFailed)};
            QVERIFY2(pair.count(prOk) == 1 && pair.count(prAlreadyReviewed) == 1, qPrintable(QString::number(i)));
        }
        QCOMPARE(goods(QStringLiteral("A")).count, QString::number(bills * 3));
        QCOMPARE(goods(QStringLiteral("A")).cost, QStringLiteral("10"));
    }

    // A list or report page read in part on the server holds its reader
    // connection in the middle of its result; meanwhile another connection
    // reviews, un-reviews and deletes a document of its rows and recounts
    // the stock without waiting for it. The page reads on with the rows and
    // footer of the moment it was opened; given up, its reader is idle and
    // outside any transaction.
    void reviewBesideHalfReadList()
    {
        JXC_REQUIRE_PG();
        open(QStringLiteral("pg"));
        const TTradingKind& k = TradingKind(tkPurchase);
        addGoods(QStringLiteral("A"), "0", "0");
        addBill(k, QStringLiteral("JH.1"), {"A 1 10 10", "A 2 20 10", "A 3 30 10", "A 4 40 10", "A 5 50 10"});
        // A page that waits for a lock fails here instead of hanging.
        con_->Execute(QStringLiteral("SET lock_timeout = '5s'"));
        TRecordSet rs;
        rs.SetFetchBatch(2);
        rs.Open(*con_,
                QStringLiteral("SELECT b.BillCode, b.SH, b.SpQty, b.SpMoney, a.IsSH FROM CKJH a JOIN CKJH_2 b ON "
                               "b.BillCode = a.BillCode WHERE a.dDate >= :d AND EXISTS (SELECT 1 FROM ZlSpInfo c "
                               "WHERE c.SpCode = b.SpCode) ORDER BY b.SH"),
                {{QStringLiteral("d"), QDate(2026, 3, 1)}});
        QCOMPARE(rs.RecordCount(), 2);
        QVERIFY(rs.CanFetchMore());
        QCOMPARE(rs.Totals({QStringLiteral("SpMoney")}).sums.value(0).value<Money>(), M("150"));
        auto inTransaction = [&] {
            return con_
                ->Scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                        "AND state LIKE 'idle in transaction%' AND pid <> pg_backend_pid()"))
                .toInt();
        };
        QCOMPARE(inTransaction(), 1); // the reader, in the middle of the result

        QElapsedTimer clock;
        clock.start();
        TPostingOutcome r = ReviewBill(*con_, k, QStringLiteral("JH.1"), QStringLiteral("u"));
        QVERIFY2(r.result == prOk, qPrintable(r.message));
        QCOMPARE(goods(QStringLiteral("A")).count, QStringLiteral("15"));
        QCOMPARE(StockRecount(*con_), 1);
        r = UnReviewBill(*con_, k, QStringLiteral("JH.1"), QStringLiteral("u"));
        QVERIFY2(r.result == prOk, qPrintable(r.message));
        r = DeleteBill(*con_, k, QStringLiteral("JH.1"));
        QVERIFY2(r.result == prOk, qPrintable(r.message));
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(state(k, QStringLiteral("JH.1")), QStringLiteral("missing"));

        // The result as it was when the page opened: every line, the draft.
        rs.FetchMore();
        QCOMPARE(rs.RecordCount(), 4);
        QCOMPARE(rs.TotalCount(), qint64(5));
        rs.FetchAll();
        QCOMPARE(rs.RecordCount(), 5);
        QCOMPARE(rs.Value(4, QStringLiteral("SpMoney")).value<Money>(), M("50"));
        QCOMPARE(rs.Value(4, QStringLiteral("IsSH")).toInt(), 0);
        QCOMPARE(inTransaction(), 0);

        // Given up half-read, the reader leaves its transaction at once.
        addBill(k, QStringLiteral("JH.2"), {"A 1 10 10", "A 2 20 10", "A 3 30 10"});
        rs.Open(*con_, QStringLiteral("SELECT SH FROM CKJH_2 ORDER BY SH"));
        QVERIFY(rs.CanFetchMore());
        QCOMPARE(inTransaction(), 1);
        rs.Close();
        QCOMPARE(inTransaction(), 0);
        QCOMPARE(ReviewBill(*con_, k, QStringLiteral("JH.2"), QStringLiteral("u")).result, prOk);
    }
};

JXC_TEST(PostingTest)

#undef OPEN_ENGINE

} // namespace tst_PostingTest
#include "tst_PostingTest.moc"
