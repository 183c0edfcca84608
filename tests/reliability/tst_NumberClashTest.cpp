// New document numbers with several workstations saving at once.
//
// Workstations that save new documents of one kind on one day at once (each
// in a thread of its own on a connection of its own, on both engines): every
// draw waits for the one before it, so all of them are stored, under the
// day's serials 1 to their count without a gap, and the unique key refuses
// none. The goods documents, the advances and the opening balances draw
// their numbers so.
//
// A new document whose number the unique key refuses all the same, while no
// stored document holds that number any more when the save looks (another
// workstation stored it and deleted it again in between): the save draws
// again and stores the document instead of failing.
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "documents/TradingKinds.h"
#include "documents/TradingSave.h"
#include "money/AdvanceBill.h"
#include "money/AdvanceKinds.h"
#include "money/OpeningBalances.h"
#include "support/CashAccount.h"
#include "support/EngineRows.h"
#include "support/Fixtures.h"
#include "support/TestRegistry.h"
#include "support/TwoWorkstations.h"

#include <QMutex>
#include <QScopeGuard>
#include <QTest>

namespace tst_NumberClashTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

class NumberClashTest : public QObject {
    Q_OBJECT

    // The kinds whose new documents draw a number: the table, the prefix
    // and one save of document `i` of workstation `w` on `con`, which gives
    // the number stored under ("" when it stored nothing).
    struct TDrawingKind {
        QString table, prefix;
        std::function<QString(TAdoConnection& con, int w, int i)> save;
    };
    static TDrawingKind drawingKind(const QString& name, int bank)
    {
        if (name == u"purchase"_s) {
            const TTradingKind& k = TradingKind(tkPurchase);
            return {k.headerTable, k.numberPrefix, [&k](TAdoConnection& con, int w, int i) {
                        TTradingHeader h;
                        h.date = QDate::currentDate();
                        h.operMan = u"w%1"_s.arg(w);
                        TTradingLine l;
                        l.sh = 1;
                        l.spCode = u"S1"_s;
                        l.qty = Money::FromInt(i + 1);
                        l.money = Money::FromInt(3 * (i + 1));
                        const TTradingSaveOutcome r = SaveNewTradingBill(con, k, h, {l});
                        return r.result == tsSaved ? r.billCode : QString();
                    }};
        }
        if (name == u"advance"_s)
            return {u"YSYFMoney"_s, AdvanceKind(1).numberPrefix, [bank](TAdoConnection& con, int w, int) {
                        TAdvanceInput in;
                        in.date = QDate::currentDate();
                        in.account = u"%1)现金)B1"_s.arg(bank);
                        in.partner = u"C1)甲公司"_s;
                        in.amount = u"12.3456"_s;
                        in.handler = u"w%1"_s.arg(w);
                        const TAdvanceSave r = SaveAdvance(con, 1, in, u"w%1"_s.arg(w), true);
                        return r.result == asSaved ? r.billCode : QString();
                    }};
        // Opening receivables: one partner each.
        return {u"ZlInitMoney"_s, OpeningKind(1).prefix, [](TAdoConnection& con, int w, int i) {
                    TOpeningInput in;
                    in.date = QDate::currentDate();
                    in.partner = u"P%1-%2)单位"_s.arg(w).arg(i);
                    in.handler = u"w%1"_s.arg(w);
                    in.amount = u"100"_s;
                    const TOpeningOutcome r = AddOpeningBalance(con, OpeningKind(1), in, u"w%1"_s.arg(w));
                    return r.result == orStored ? r.billCode : QString();
                }};
    }

private Q_SLOTS:
    void savesAtOnce_data()
    {
        AddEngineColumn();
        QTest::addColumn<QString>("kind");
        for (const QString& engine : Engines())
            for (const QString& kind : {u"purchase"_s, u"advance"_s, u"opening"_s})
                EngineRow(engine, kind) << kind;
    }

    void savesAtOnce()
    {
        QFETCH(QString, engine);
        QFETCH(QString, kind);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        constexpr int stations = 8, each = 12;
        EngineAccountSet db(u"jxc_numbersatonce"_s);
        TAdoConnection& con = db.Open(engine);
        const int bank = AddCashAccount(con);
        con.Execute(u"INSERT INTO ZlCustom (CusCode, CusName) VALUES ('C1', '甲公司')"_s);
        for (int w = 0; w < stations; ++w)
            for (int i = 0; i < each; ++i)
                con.Execute(u"INSERT INTO ZlCustom (CusCode, CusName) VALUES (:c, '单位')"_s,
                            {{u"c"_s, u"P%1-%2"_s.arg(w).arg(i)}});
        const TDrawingKind k = drawingKind(kind, bank);
        const TConnectionParams params = engine == u"pg"_s ? PgServer::Params(db.ServerDatabase()) : con.Params();

        Tdm* saved = dm;
        dm = new Tdm;
        auto restore = qScopeGuard([saved] {
            delete dm;
            dm = saved;
        });
        const qint64 refusedBefore = Tdm::RefusedNumbers();
        QMutex mutex;
        QStringList stored, failures;
        {
            Workstations at(stations, params, u"numbers"_s, [&](TAdoConnection& c, int w) {
                for (int i = 0; i < each; ++i) {
                    QString number, failure;
                    try {
                        number = k.save(c, w, i);
                    } catch (const std::exception& e) {
                        failure = QString::fromUtf8(e.what());
                    }
                    QMutexLocker hold(&mutex);
                    if (number.isEmpty())
                        failures << u"w%1 #%2: %3"_s.arg(w).arg(i).arg(failure.isEmpty() ? u"nothing stored"_s : failure);
                    else
                        stored << number;
                }
            });
            QVERIFY(at.WaitAll(240000));
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
        QCOMPARE(Tdm::RefusedNumbers() - refusedBefore, 0);

        // The day's serials 1 to N × M, each stored once.
        const QString stem = k.prefix + QDate::currentDate().toString(u"yyyyMMdd"_s);
        QStringList expected;
        for (int n = 1; n <= stations * each; ++n)
            expected << stem + u"-%1"_s.arg(n, 5, 10, QLatin1Char('0'));
        stored.sort();
        QCOMPARE(stored, expected);
        QStringList inTable;
        QSqlQuery q = con.Exec(u"SELECT BillCode FROM %1 WHERE BillCode LIKE :s ORDER BY BillCode"_s.arg(k.table),
                               {{u"s"_s, stem + u'%'}});
        while (q.next())
            inTable << q.value(0).toString().trimmed();
        QCOMPARE(inTable, expected);
    }

    void clashWithANumberDeletedMeanwhile()
    {
        JXC_REQUIRE_PG();
        const QString db = PgServer::CreateDatabase(u"jxc_numberclash"_s);
        auto drop = qScopeGuard([&db] { PgServer::DropDatabase(db); });
        TAdoConnection con(u"numberclash"_s);
        con.Open(PgServer::Params(db));
        // The key refuses the first insert as a duplicate (a sequence
        // counts the inserts past the rollback); the number is not stored
        // afterwards, as after the other workstation's delete.
        con.Execute(u"CREATE SEQUENCE clash_count"_s);
        con.Execute(u"CREATE FUNCTION clash_once() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                    "IF nextval('clash_count') = 1 THEN RAISE EXCEPTION USING ERRCODE = '23505', "
                    "MESSAGE = 'duplicate key value violates unique constraint'; END IF; RETURN NEW; END $$"_s);
        con.Execute(u"CREATE TRIGGER clash BEFORE INSERT ON CKJH FOR EACH ROW EXECUTE FUNCTION clash_once()"_s);

        Tdm* saved = dm;
        dm = new Tdm;
        auto restore = qScopeGuard([saved] {
            delete dm;
            dm = saved;
        });
        TTradingHeader h;
        h.date = QDate(2026, 3, 14);
        h.operMan = u"tester"_s;
        TTradingLine l;
        l.sh = 1;
        l.spCode = u"S1"_s;
        l.qty = Money::FromInt(2);
        l.money = Money::FromInt(6);
        QString error;
        TTradingSaveOutcome r;
        try {
            r = SaveNewTradingBill(con, TradingKind(tkPurchase), h, {l});
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(r.result, tsSaved);
        QCOMPARE(con.Scalar(u"SELECT COUNT(*) FROM CKJH_2 WHERE BillCode = :c"_s, {{u"c"_s, r.billCode}}).toInt(), 1);
        QCOMPARE(con.Scalar(u"SELECT COUNT(*) FROM CKJH"_s).toInt(), 1);
        QCOMPARE(con.Scalar(u"SELECT last_value FROM clash_count"_s).toInt(), 2); // refused once, then stored
    }
};

JXC_TEST(NumberClashTest)

} // namespace tst_NumberClashTest
#include "tst_NumberClashTest.moc"
