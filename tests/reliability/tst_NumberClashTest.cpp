// A new document whose number the unique key refuses, while no stored
// document holds that number any more when the save looks (another
// workstation stored it and deleted it again in between): the save draws
// again and stores the document instead of failing.
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "documents/TradingSave.h"
#include "support/Fixtures.h"
#include "support/TestRegistry.h"

#include <QScopeGuard>
#include <QTest>

namespace tst_NumberClashTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

class NumberClashTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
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
