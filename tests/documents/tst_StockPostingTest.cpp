// Review and un-review of the stock documents (other stock-in, other
// stock-out, stocktaking) and of the sales return, stored through the
// program's own save, on real account sets of both engines: stock and cost
// after the review and after the un-review that follows it, as one table
// over the kinds; refusals with each kind's text that change nothing; a
// failure on a later line rolled back whole; the sales return held by a
// receipt line; deleting only drafts, with their lines; the stocktaking
// against stock that moved after the count; and, on the server, two
// workstations posting at once.
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "documents/TradingPosting.h"
#include "documents/TradingSave.h"
#include "support/BillStates.h"
#include "support/EngineRows.h"
#include "support/Fixtures.h"
#include "support/TestRegistry.h"
#include "support/TwoWorkstations.h"

#include <QTest>
#include <cstdlib>
#include <memory>

namespace tst_StockPostingTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

Money M(const QString& text) { return Money::Parse(text).value(); }

// "code:count:cost" of one goods row; "code:missing" when there is none.
using TGoodsList = QStringList;

} // namespace

class StockPostingTest : public QObject {
    Q_OBJECT

    EngineAccountSet db_{QStringLiteral("stockposting")};
    TAdoConnection* con_ = nullptr;

    void open(const QString& engine)
    {
        con_ = &db_.Open(engine, {u"SPRK"_s, u"SPRK_2"_s, u"SPCK"_s, u"SPCK_2"_s, u"KCPD"_s, u"KCPD_2"_s, u"SXTH"_s,
                                  u"SXTH_2"_s, u"SXCH"_s, u"SXCH_2"_s, u"SXSK"_s, u"SXSK_2"_s, u"ZlSpInfo"_s});
    }

    // "code:count:cost"; an empty count or cost stays NULL.
    void addGoods(const QString& spec)
    {
        const QStringList f = spec.split(u':');
        con_->Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpCount, SpCosPrice) VALUES (:c, :c, :n, :p)"_s,
                      {{u"c"_s, f[0]},
                       {u"n"_s, f.value(1).isEmpty() ? QVariant() : M(f[1]).toVariant()},
                       {u"p"_s, f.value(2).isEmpty() ? QVariant() : M(f[2]).toVariant()}});
    }

    QString goods(const QString& code)
    {
        QSqlQuery q = con_->Exec(u"SELECT SpCount, SpCosPrice FROM ZlSpInfo WHERE SpCode = :c"_s, {{u"c"_s, code}});
        if (!q.next())
            return code + u":missing"_s;
        return u"%1:%2:%3"_s.arg(code, Money::fromVariant(q.value(0)).ToString(),
                                 Money::fromVariant(q.value(1)).ToString());
    }

    TGoodsList goodsOf(const QStringList& specs)
    {
        TGoodsList out;
        for (const QString& s : specs)
            out << goods(s.section(u':', 0, 0));
        return out;
    }

    QString state(const TTradingKind& k, const QString& code) { return ReviewState(*con_, k.headerTable, code); }

    int storedLineCount(const TTradingKind& k, const QString& code)
    {
        return con_->Scalar(u"SELECT COUNT(*) FROM %1 WHERE BillCode = :c"_s.arg(k.lineTable), {{u"c"_s, code}})
            .toInt();
    }

    // Stores a new document of `k` through the program's save; each line
    // "code qty price amount" (stocktaking: "code counted book difference").
    QString store(const TTradingKind& k, const QStringList& lines)
    {
        if (k.trading) {
            TTradingHeader h;
            h.date = QDate(2026, 3, 15);
            h.handler = u"张三"_s;
            h.unitCode = u"K00002"_s;
            h.theUnit = u"客户乙"_s;
            h.operMan = u"tester"_s;
            QList<TTradingLine> ls;
            int sh = 1;
            for (const QString& s : lines) {
                const QStringList f = s.split(u' ');
                TTradingLine l;
                l.sh = sh++;
                l.spCode = f[0];
                l.qty = M(f[1]);
                l.price = l.jkPrice = M(f[2]);
                l.jk = M(u"1"_s);
                l.money = M(f[3]);
                ls << l;
            }
            return SaveNewTradingBill(*con_, k, h, ls).billCode;
        }
        TStockHeader h;
        h.date = QDate(2026, 3, 15);
        h.handler = u"张三"_s;
        h.inOutType = u"其它"_s;
        h.operMan = u"tester"_s;
        QList<TStockLine> ls;
        int sh = 1;
        for (const QString& s : lines) {
            const QStringList f = s.split(u' ');
            TStockLine l;
            l.sh = sh++;
            l.spCode = f[0];
            if (k.id == tkStocktaking) {
                l.pdQty = M(f[1]);
                l.sysQty = M(f[2]);
                l.qty = M(f[3]);
            } else {
                l.qty = M(f[1]);
                l.price = M(f[2]);
                l.money = M(f[3]);
            }
            ls << l;
        }
        return SaveNewStockBill(*con_, k, h, ls).billCode;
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
        db_.Close();
        con_ = nullptr;
        delete dm;
        dm = nullptr;
    }

    // A document stored, reviewed and at once un-reviewed: the goods after
    // each step.
    void postings_data()
    {
        AddEngineColumn();
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("before");   // "code:count:cost"
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("reviewed"); // the goods after the review
        QTest::addColumn<QStringList>("undone");   // after the un-review
        using L = QStringList;
        for (const QString& en : Engines()) {
            const auto row = [&](const char* name, TTradingKindId k, L before, L lines, L reviewed, L undone) {
                EngineRow(en, name) << int(k) << before << lines << reviewed << undone;
            };
            // Stock-in: the moving average, there and back.
            row("in onto stock", tkStockIn, {"A:10:5"}, {"A 5 8 40"}, {"A:15:6"}, {"A:10:5"});
            row("in, un-review rounds", tkStockIn, {"A:3:1"}, {"A 3 0.3333 1"}, {"A:6:0.6667"}, {"A:3:1.0001"});
            row("in onto none", tkStockIn, {"A:0:7"}, {"A 10 5 50"}, {"A:10:5"}, {"A:0:5"});
            row("in onto empty goods", tkStockIn, {"A::"}, {"A 2 4.5 9"}, {"A:2:4.5"}, {"A:0:4.5"});
            // Coming in onto a shortfall starts from the line's price.
            row("in onto shortfall", tkStockIn, {"A:-2:10"}, {"A 5 6 30"}, {"A:3:6"}, {"A:-2:6"});
            row("in fills shortfall", tkStockIn, {"A:-5:7"}, {"A 5 4.25 21.25"}, {"A:0:4.25"}, {"A:-5:4.25"});
            row("in, tie to even down", tkStockIn, {"A:1:0"}, {"A 1 0.0001 0.0001"}, {"A:2:0"}, {"A:1:0"});
            row("in, tie to even up", tkStockIn, {"A:1:0"}, {"A 1 0.0003 0.0003"}, {"A:2:0.0002"}, {"A:1:0.0001"});
            // Two lines of one goods: the second sees what the first left
            // (un-review: (4 × 4 − 6) ÷ 2 = 5, then stock 0 keeps it).
            row("in, one goods twice", tkStockIn, {"A:0:0"}, {"A 2 3 6", "a 2 5 10"}, {"A:4:4"}, {"A:0:5"});
            row("in, two goods", tkStockIn, {"A:10:5", "B:0:9"}, {"B 1 2 2", "A 5 8 40"}, {"A:15:6", "B:1:2"},
                {"A:10:5", "B:0:2"});
            // Stock-out moves the stock only, also below zero and back.
            row("out", tkStockOut, {"A:10:5"}, {"A 4 7 28"}, {"A:6:5"}, {"A:10:5"});
            row("out below zero", tkStockOut, {"A:3:5"}, {"A 5 7 35", "A 1 7 7"}, {"A:-3:5"}, {"A:3:5"});
            // Stocktaking adds the stored difference; a difference 0 posts nothing.
            row("taking, no difference", tkStocktaking, {"A:10:5"}, {"A 10 10 0"}, {"A:10:5"}, {"A:10:5"});
            row("taking, loss", tkStocktaking, {"A:10:5"}, {"A 8 10 -2"}, {"A:8:5"}, {"A:10:5"});
            row("taking, gain", tkStocktaking, {"A:1:5", "B::"}, {"A 2.6 1 1.6", "B 3 0 3"}, {"A:2.6:5", "B:3:0"},
                {"A:1:5", "B:0:0"});
            // Two lines of one goods each subtract the book: 8 − 2 × 10 posted.
            row("taking, one goods twice", tkStocktaking, {"A:10:5"}, {"A 5 10 -5", "A 3 10 -7"}, {"A:-2:5"},
                {"A:10:5"});
            // A file account set tells letter case apart beyond A to Z: two
            // goods whose codes differ only in wide letters each take their own line.
            if (en == u"sqlite"_s)
                row("in, codes apart in wide letters", tkStockIn, {"\uFF21" "1:10:5", "\uFF41" "1:0:0"},
                    {"\uFF21" "1 5 8 40", "\uFF41" "1 2 3 6"}, {"\uFF21" "1:15:6", "\uFF41" "1:2:3"},
                    {"\uFF21" "1:10:5", "\uFF41" "1:0:3"});
            // Codes go to the engine as they are, quotes and backslashes too.
            row("in, code with quote and backslash", tkStockIn, {"Q\"\\x:10:5"}, {"Q\"\\x 5 8 40"},
                {"Q\"\\x:15:6"}, {"Q\"\\x:10:5"});
            // A cost beyond what a double holds exactly is written exactly.
            row("in, a cost of 17 digits", tkStockIn, {"A:0:0"}, {"A 1 1000000000000.0001 1000000000000.0001"},
                {"A:1:1000000000000.0001"}, {"A:0:1000000000000.0001"});
            // Final and plain sigma are two letters to both engines.
            row("in, codes apart in sigma", tkStockIn, {"\u03C2" "1:10:5", "\u03C3" "1:0:0"},
                {"\u03C2" "1 5 8 40", "\u03C3" "1 2 3 6"}, {"\u03C2" "1:15:6", "\u03C3" "1:2:3"},
                {"\u03C2" "1:10:5", "\u03C3" "1:0:3"});
            // Sales return: both lines of one goods in, both out again.
            row("sales return, one goods twice", tkSalesReturn, {"A:10:5"}, {"A 2 9 18", "A 3 9 27"}, {"A:15:5"},
                {"A:10:5"});
        }
    }
    void postings()
    {
        OPEN_ENGINE();
        QFETCH(int, kind);
        QFETCH(QStringList, before);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, reviewed);
        QFETCH(QStringList, undone);
        const TTradingKind& k = TradingKind(TTradingKindId(kind));
        for (const QString& g : before)
            addGoods(g);
        addGoods(u"U:7:3"_s); // on no line
        const QString code = store(k, lines);
        QVERIFY(code.startsWith(k.numberPrefix));
        QCOMPARE(storedLineCount(k, code), int(lines.size()));

        TPostingOutcome r = ReviewBill(*con_, k, u" %1 "_s.arg(code), u"审核人 "_s);
        QVERIFY2(r.ok(), qPrintable(r.message));
        QCOMPARE(r.message, u"单据审核成功。"_s);
        QCOMPARE(state(k, code), u"reviewed 审核人"_s);
        QCOMPARE(goodsOf(before), reviewed);

        r = UnReviewBill(*con_, k, code, u"去审人"_s);
        QVERIFY2(r.ok(), qPrintable(r.message));
        QCOMPARE(r.message, u"单据去审成功。"_s);
        QCOMPARE(state(k, code), u"draft 去审人"_s);
        QCOMPARE(goodsOf(before), undone);
        QCOMPARE(goods(u"U"_s), u"U:7:3"_s);
        QVERIFY(!con_->InTransaction());
    }

    // Refusals answer each kind's own text in its box and change nothing.
    void refusals_data()
    {
        AddEngineColumn();
        QTest::addColumn<int>("kind");
        for (const QString& e : Engines())
            for (TTradingKindId k : {tkStockIn, tkStockOut, tkStocktaking, tkSalesReturn})
                EngineRow(e, TradingKind(k).headerTable) << int(k);
    }
    void refusals()
    {
        OPEN_ENGINE();
        QFETCH(int, kind);
        const TTradingKind& k = TradingKind(TTradingKindId(kind));
        addGoods(u"A:10:5"_s);
        const QStringList line{k.id == tkStocktaking ? u"A 12 10 2"_s : u"A 2 6 12"_s};
        const QString draft = store(k, line);
        const QString done = store(k, line);
        QVERIFY(ReviewBill(*con_, k, done, u"甲"_s).ok());
        const QString afterReview = goods(u"A"_s);

        struct Case {
            bool review;
            QString code;
            TPostingResult result;
            QString message;
            TPostingBox box;
        };
        const QString none = k.numberPrefix + u"19990101-00001"_s;
        const Case cases[] = {
            {true, done, prAlreadyReviewed, k.alreadyReviewedText, pbWarning},
            {false, draft, prNotReviewed, k.notReviewedText, pbWarning},
            {true, none, prNotFound, k.reviewEmptyText, pbInfo},
            {false, none, prNotFound, k.unReviewEmptyText, pbInfo},
        };
        for (const Case& c : cases) {
            const TPostingOutcome r = c.review ? ReviewBill(*con_, k, c.code, u"乙"_s)
                                               : UnReviewBill(*con_, k, c.code, u"乙"_s);
            QCOMPARE(r.result, c.result);
            QCOMPARE(r.message, c.message);
            QCOMPARE(r.box, c.box);
            QVERIFY(!con_->InTransaction());
        }
        QVERIFY(!k.alreadyReviewedText.isEmpty() && !k.notReviewedText.isEmpty() && !k.reviewEmptyText.isEmpty());
        QCOMPARE(goods(u"A"_s), afterReview);
        QCOMPARE(state(k, done), u"reviewed 甲"_s);
        QCOMPARE(state(k, draft), u"draft "_s);
        QCOMPARE(state(k, none), u"missing"_s);
    }

    // Goods missing on line 2: line 1's stock and cost, and the state, go
    // back, in the review and in the un-review.
    void missingGoodsRollsBack_data() { refusals_data(); }
    void missingGoodsRollsBack()
    {
        OPEN_ENGINE();
        QFETCH(int, kind);
        const TTradingKind& k = TradingKind(TTradingKindId(kind));
        addGoods(u"A:10:5"_s);
        addGoods(u"GONE:1:1"_s);
        const QStringList lines = k.id == tkStocktaking ? QStringList{u"A 12 10 2"_s, u"GONE 3 1 2"_s, u"A 9 10 -1"_s}
                                                        : QStringList{u"A 5 8 40"_s, u"GONE 1 1 1"_s, u"A 1 2 2"_s};
        const QString draft = store(k, lines);
        const QString done = store(k, lines);
        QVERIFY(ReviewBill(*con_, k, done, u"甲"_s).ok());
        const QString a = goods(u"A"_s);
        con_->Execute(u"DELETE FROM ZlSpInfo WHERE SpCode = 'GONE'"_s);

        TPostingOutcome r = ReviewBill(*con_, k, draft, u"乙"_s);
        QCOMPARE(r.result, prFailed);
        QCOMPARE(r.box, pbError);
        QVERIFY2(r.message.startsWith(u"单据审核失败。"_s) && r.message.contains(u"GONE"_s), qPrintable(r.message));
        r = UnReviewBill(*con_, k, done, u"乙"_s);
        QCOMPARE(r.result, prFailed);
        QVERIFY2(r.message.startsWith(u"单据去审失败。"_s) && r.message.contains(u"GONE"_s), qPrintable(r.message));

        QVERIFY(!con_->InTransaction());
        QCOMPARE(state(k, draft), u"draft "_s);
        QCOMPARE(state(k, done), u"reviewed 甲"_s);
        QCOMPARE(goods(u"A"_s), a);
        QCOMPARE(goods(u"GONE"_s), u"GONE:missing"_s);
    }

    // A sales return cannot be un-reviewed while a receipt line names it,
    // even a line of a receipt not yet reviewed; once that line is gone it
    // can.
    void salesReturnHeldByReceipt_data() { AddEngineRows(); }
    void salesReturnHeldByReceipt()
    {
        OPEN_ENGINE();
        const TTradingKind& k = TradingKind(tkSalesReturn);
        addGoods(u"A:10:5"_s);
        const QString code = store(k, {u"A 2 9 18"_s});
        QVERIFY(ReviewBill(*con_, k, code, u"甲"_s).ok());
        con_->Execute(u"INSERT INTO SXSK (BillCode, dDate, IsSH) VALUES ('SK.1', :d, 0)"_s,
                      {{u"d"_s, QDateTime(QDate(2026, 3, 16), QTime(0, 0))}});
        con_->Execute(u"INSERT INTO SXSK_2 (BillCode, SH, BusBillCode, BillType, ThisGet) "
                      "VALUES ('SK.1', 1, :b, '销售退货单', -180000)"_s,
                      {{u"b"_s, code}});

        const TPostingOutcome r = UnReviewBill(*con_, k, code, u"乙"_s);
        QCOMPARE(r.result, prSettled);
        QCOMPARE(r.message, u"单据去审失败，已有收款记录，不能去审。"_s);
        QCOMPARE(r.box, pbWarning);
        QCOMPARE(state(k, code), u"reviewed 甲"_s);
        QCOMPARE(goods(u"A"_s), u"A:12:5"_s);
        QVERIFY(!con_->InTransaction());

        con_->Execute(u"DELETE FROM SXSK_2"_s);
        QVERIFY(UnReviewBill(*con_, k, code, u"乙"_s).ok());
        QCOMPARE(goods(u"A"_s), u"A:10:5"_s);
    }

    // A stock document is deleted with its lines, and only while stored
    // unreviewed; the others' lines stay.
    void deleteOnlyDrafts_data()
    {
        AddEngineColumn();
        QTest::addColumn<int>("kind");
        for (const QString& e : Engines())
            for (TTradingKindId k : {tkStockIn, tkStockOut, tkStocktaking})
                EngineRow(e, TradingKind(k).headerTable) << int(k);
    }
    void deleteOnlyDrafts()
    {
        OPEN_ENGINE();
        QFETCH(int, kind);
        const TTradingKind& k = TradingKind(TTradingKindId(kind));
        addGoods(u"A:10:5"_s);
        addGoods(u"B:10:5"_s);
        const QStringList lines{u"A 1 1 1"_s, u"B 2 2 4"_s};
        const QString draft = store(k, lines);
        const QString done = store(k, lines);
        QVERIFY(ReviewBill(*con_, k, done, u"甲"_s).ok());

        TPostingOutcome r = DeleteBill(*con_, k, done);
        QCOMPARE(r.result, prAlreadyReviewed);
        QCOMPARE(r.message, k.deleteReviewedText);
        QCOMPARE(r.box, pbWarning);
        QCOMPARE(state(k, done), u"reviewed 甲"_s);
        QCOMPARE(storedLineCount(k, done), 2);

        r = DeleteBill(*con_, k, u" %1 "_s.arg(draft));
        QCOMPARE(r.result, prOk);
        QCOMPARE(state(k, draft), u"missing"_s);
        QCOMPARE(storedLineCount(k, draft), 0);
        QCOMPARE(storedLineCount(k, done), 2);
        r = DeleteBill(*con_, k, draft);
        QCOMPARE(r.result, prNotFound);
        QCOMPARE(r.message, k.deleteEmptyText);

        // Un-reviewed, it can go.
        QVERIFY(UnReviewBill(*con_, k, done, u"乙"_s).ok());
        QCOMPARE(DeleteBill(*con_, k, done).result, prOk);
        QCOMPARE(storedLineCount(k, done), 0);
        QVERIFY(!con_->InTransaction());
    }

    // Counted while the books said 10; a sale of 3 reviewed after the count:
    // the review adds the difference to the stock then (5 on the shelf now),
    // the un-review takes exactly that back.
    void stocktakingAgainstMovingStock_data() { AddEngineRows(); }
    void stocktakingAgainstMovingStock()
    {
        OPEN_ENGINE();
        const TTradingKind& taking = TradingKind(tkStocktaking);
        const TTradingKind& sale = TradingKind(tkSale);
        addGoods(u"A:10:5"_s);
        const QString count = store(taking, {u"A 8 10 -2"_s});
        const QString sold = store(sale, {u"A 3 9 27"_s});
        QVERIFY(ReviewBill(*con_, sale, sold, u"甲"_s).ok());
        QCOMPARE(goods(u"A"_s), u"A:7:5"_s);

        QVERIFY(ReviewBill(*con_, taking, count, u"甲"_s).ok());
        QCOMPARE(goods(u"A"_s), u"A:5:5"_s);
        // The stored count and book stay as they were filled.
        QSqlQuery q = con_->Exec(u"SELECT SpPdQty, SpSysQty, SpQty FROM KCPD_2 WHERE BillCode = :c"_s,
                                 {{u"c"_s, count}});
        QVERIFY(q.next());
        QCOMPARE(Money::fromVariant(q.value(0)), M(u"8"_s));
        QCOMPARE(Money::fromVariant(q.value(1)), M(u"10"_s));
        QCOMPARE(Money::fromVariant(q.value(2)), M(u"-2"_s));
        q = QSqlQuery();

        QVERIFY(UnReviewBill(*con_, taking, count, u"乙"_s).ok());
        QCOMPARE(goods(u"A"_s), u"A:7:5"_s);
    }

    // Two workstations press "审核" on the same stock documents at once:
    // each is posted once, the other press is refused.
    void reviewSameAtOnce_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("after"); // A after the reviews
        QTest::newRow("SPRK") << int(tkStockIn) << u"A 2 5 10"_s << u"A:22:5"_s;
        QTest::newRow("SPCK") << int(tkStockOut) << u"A 2 5 10"_s << u"A:-2:5"_s;
        QTest::newRow("KCPD") << int(tkStocktaking) << u"A 12 10 2"_s << u"A:22:5"_s;
    }
    void reviewSameAtOnce()
    {
        JXC_REQUIRE_PG();
        open(u"pg"_s);
        QFETCH(int, kind);
        QFETCH(QString, line);
        QFETCH(QString, after);
        const TTradingKind& k = TradingKind(TTradingKindId(kind));
        addGoods(u"A:10:5"_s);
        const int bills = 6;
        QStringList codes;
        for (int i = 0; i < bills; ++i)
            codes << store(k, {line});

        QList<TPostingResult> results[2];
        TwoWorkstations stations(db_.ServerDatabase(), u"stockposting-same"_s, [&](TAdoConnection& con, int w) {
            for (const QString& c : codes)
                results[w].append(ReviewBill(con, k, c, u"w%1"_s.arg(w)).result);
        });
        QVERIFY(stations.Wait(0, 60000));
        QVERIFY(stations.Wait(1, 60000));

        for (int i = 0; i < bills; ++i) {
            const QList<TPostingResult> pair{results[0].value(i, prFailed), results[1].value(i, prFailed)};
            QVERIFY2(pair.count(prOk) == 1 && pair.count(prAlreadyReviewed) == 1, qPrintable(QString::number(i)));
        }
        QCOMPARE(goods(u"A"_s), after);
    }

    // Two workstations review and un-review, round after round, two
    // documents that name the same two goods in opposite line order: no
    // deadlock, no lost update, stock and cost as they were at the end.
    void reviewUnReviewInParallel_data()
    {
        QTest::addColumn<int>("kind1");
        QTest::addColumn<int>("kind2");
        QTest::newRow("stock-in and stock-out") << int(tkStockIn) << int(tkStockOut);
        QTest::newRow("stock-in twice") << int(tkStockIn) << int(tkStockIn);
        QTest::newRow("stocktaking and sales return") << int(tkStocktaking) << int(tkSalesReturn);
    }
    void reviewUnReviewInParallel()
    {
        JXC_REQUIRE_PG();
        open(u"pg"_s);
        QFETCH(int, kind1);
        QFETCH(int, kind2);
        const TTradingKind* kinds[2] = {&TradingKind(TTradingKindId(kind1)), &TradingKind(TTradingKindId(kind2))};
        addGoods(u"X:10:5"_s);
        addGoods(u"Y:20:4"_s);
        // Prices at the cost, so that the average stays whatever the order.
        const auto lines = [](const TTradingKind& k, bool xFirst) {
            const QString x = k.id == tkStocktaking ? u"X 13 10 3"_s : u"X 3 5 15"_s;
            const QString y = k.id == tkStocktaking ? u"Y 15 20 -5"_s : u"Y 5 4 20"_s;
            return xFirst ? QStringList{x, y} : QStringList{y, x};
        };
        const QString codes[2] = {store(*kinds[0], lines(*kinds[0], true)), store(*kinds[1], lines(*kinds[1], false))};

        const int rounds = 40;
        QStringList failures[2];
        TwoWorkstations stations(db_.ServerDatabase(), u"stockposting-par"_s, [&](TAdoConnection& con, int w) {
            for (int i = 0; i < rounds; ++i)
                for (const bool review : {true, false}) {
                    const TPostingOutcome r = review ? ReviewBill(con, *kinds[w], codes[w], u"w"_s)
                                                     : UnReviewBill(con, *kinds[w], codes[w], u"w"_s);
                    if (!r.ok())
                        failures[w] << r.message;
                }
        });
        QVERIFY(stations.Wait(0, 120000));
        QVERIFY(stations.Wait(1, 120000));
        QVERIFY2(failures[0].isEmpty(), qPrintable(failures[0].join(u'\n')));
        QVERIFY2(failures[1].isEmpty(), qPrintable(failures[1].join(u'\n')));
        QCOMPARE(goods(u"X"_s), u"X:10:5"_s);
        QCOMPARE(goods(u"Y"_s), u"Y:20:4"_s);
        QCOMPARE(state(*kinds[0], codes[0]), u"draft w"_s);
        QCOMPARE(state(*kinds[1], codes[1]), u"draft w"_s);

        // And the two reviewed together once more: both documents' lines.
        QVERIFY(ReviewBill(*con_, *kinds[0], codes[0], u"u"_s).ok());
        QVERIFY(ReviewBill(*con_, *kinds[1], codes[1], u"u"_s).ok());
        const auto delta = [](const TTradingKind& k, int q) {
            return k.id == tkStocktaking ? q : k.stockSign * std::abs(q);
        };
        QCOMPARE(goods(u"X"_s), u"X:%1:5"_s.arg(10 + delta(*kinds[0], 3) + delta(*kinds[1], 3)));
        QCOMPARE(goods(u"Y"_s), u"Y:%1:4"_s.arg(20 + delta(*kinds[0], -5) + delta(*kinds[1], -5)));
    }
};

JXC_TEST(StockPostingTest)

#undef OPEN_ENGINE

} // namespace tst_StockPostingTest
#include "tst_StockPostingTest.moc"
