// Stock on hand checked four ways after random reviews and un-reviews of
// documents of the seven kinds, stored through the program's save and
// posted through its reviews, on both engines: for every goods, the in/out
// detail's footer over all reviewed history, the summary's 本期库存量 over
// all history, the goods' SpCount as the postings left it, and SpCount
// after a stock recount are one figure.
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "documents/StockRecount.h"
#include "documents/TradingPosting.h"
#include "queries/InOutReports.h"
#include "support/Fixtures.h"
#include "support/StockBills.h"
#include "support/TestRegistry.h"
#include "InOutFixture.h"

#include <QRandomGenerator>
#include <QTest>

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
        QTest::addColumn<QString>("engine");
        QTest::addColumn<quint32>("seed");
        for (const char* e : {"sqlite", "pg"})
            for (quint32 seed : {11u, 2026u, 90210u})
                QTest::addRow("%s seed %u", e, seed) << QString::fromLatin1(e) << seed;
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
};

JXC_TEST(StockCrossCheckTest)
#include "tst_StockCrossCheckTest.moc"
