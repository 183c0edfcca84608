// Opening receivables and payables without widgets, on both engines: the
// editor's checks, one balance per partner on adding and on editing (also
// against a second workstation adding at the same moment), what a new and
// an edited balance store, and the edit and the delete refused while a
// receipt or payment line names the balance.
#include "core/db/TTransaction.h"
#include "basicinfo/ClassesFixture.h"
#include "core/db/TRecordSet.h"
#include "money/OpeningBalances.h"
#include "support/EngineRows.h"
#include "support/TestRegistry.h"

#include <QSqlQuery>
#include <chrono>
#include <future>
#include <thread>

namespace tst_OpeningBalanceTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

QString today() { return QDate::currentDate().toString(u"yyyyMMdd"_s); }

TOpeningInput input(const QString& partner, const QString& amount = u"100"_s)
{
    return {u"YS.x"_s, QDate(2026, 1, 5), partner, u" 张三 "_s, amount, u" 期初 "_s};
}

void addPartners(EngineAccount& db)
{
    db.exec(u"INSERT INTO ZlCustom (CusCode, CusName) VALUES ('K1', '甲公司'), ('K2', '乙公司'), "
            "('K3', '丙公司')"_s);
}

// A stored balance, as the editor would have added it.
void storeBalance(EngineAccount& db, const QString& code, int billType, const QString& unit)
{
    db.exec(u"INSERT INTO ZlInitMoney (BillCode, BillType, dDate, UnitCode, TheUnit, BillMoney, GetedMoney, IsSH) "
            "VALUES (:c, :t, '2026-01-01 00:00:00', :u, 'x', 1000000, 0, 1)"_s,
            {{u"c"_s, code}, {u"t"_s, billType}, {u"u"_s, unit}});
}

// "UnitCode:BillType" of every stored balance, sorted.
QStringList balances(EngineAccount& db)
{
    QStringList out;
    QSqlQuery q = db.data.ADOCon.Exec(u"SELECT UnitCode, BillType FROM ZlInitMoney"_s);
    while (q.next())
        out << q.value(0).toString() + u':' + q.value(1).toString();
    out.sort();
    return out;
}

} // namespace

class OpeningBalanceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void checks_data()
    {
        QTest::addColumn<QString>("blank"); // the fields left blank
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("field");
        QTest::newRow("all blank: the number first") << u"code,unit,man"_s << u""_s << u"单据编号不能为空。"_s << int(ofCode);
        QTest::newRow("partner before handler") << u"unit,man"_s << u""_s << u"往来单位名称不能为空。"_s << int(ofUnit);
        QTest::newRow("handler") << u"man"_s << u"1"_s << u"经办人不能为空。"_s << int(ofMan);
        QTest::newRow("amount blank") << u""_s << u"  "_s << u"期初金额不能为空。"_s << int(ofMoney);
        for (const char* a : {"0", "0.00", ".", "1-2", "-5", "abc"})
            QTest::addRow("amount %s", a) << u""_s << QString::fromLatin1(a) << u"请输入期初金额。"_s << int(ofMoney);
        QTest::newRow("amount 0.0001 passes") << u""_s << u"0.0001"_s << u""_s << int(ofNone);
        QTest::newRow("amount 12.5 passes") << u""_s << u" 12.5 "_s << u""_s << int(ofNone);
    }
    void checks()
    {
        QFETCH(QString, blank);
        QFETCH(QString, amount);
        QFETCH(QString, message);
        QFETCH(int, field);
        TOpeningInput in = input(u"K1)甲公司"_s, amount);
        if (blank.contains(u"code"_s))
            in.billCode = u" "_s;
        if (blank.contains(u"unit"_s))
            in.partner = u" "_s;
        if (blank.contains(u"man"_s))
            in.handler.clear();
        const TOpeningCheck c = CheckOpeningBalance(in);
        QCOMPARE(c.message, message);
        QCOMPARE(int(c.field), field);
    }

    // One balance per partner, counting both kinds, on adding and on
    // editing (the edited balance itself not counted); partner codes
    // compare as the engines compare text.
    void onePerPartner_data()
    {
        AddEngineColumn();
        QTest::addColumn<bool>("editing"); // else adding
        QTest::addColumn<int>("billType");
        QTest::addColumn<QString>("partner");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("after");
        // Stored before each row: YS.1 (K1, receivable), YF.1 (K2, payable).
        for (const QString& en : Engines()) {
            EngineRow(en, "add: a second receivable")
                << false << 1 << u"K1)甲公司"_s << int(orPartnerTaken) << u"K1:1|K2:2"_s;
            EngineRow(en, "add: a receivable beside a payable")
                << false << 1 << u"K2)乙公司"_s << int(orPartnerTaken) << u"K1:1|K2:2"_s;
            EngineRow(en, "add: a payable beside a receivable, other case")
                << false << 2 << u"k1)甲公司"_s << int(orPartnerTaken) << u"K1:1|K2:2"_s;
            EngineRow(en, "add: a free partner") << false << 2 << u"K3)丙公司"_s << int(orStored) << u"K1:1|K2:2|K3:2"_s;
            EngineRow(en, "add: no such partner") << false << 1 << u"K9)无"_s << int(orPartnerMissing) << u"K1:1|K2:2"_s;
            EngineRow(en, "edit: the same partner") << true << 1 << u"K1)甲公司"_s << int(orStored) << u"K1:1|K2:2"_s;
            EngineRow(en, "edit: onto a partner with a payable")
                << true << 1 << u"K2)乙公司"_s << int(orPartnerTaken) << u"K1:1|K2:2"_s;
            EngineRow(en, "edit: onto a free partner") << true << 1 << u"K3)丙公司"_s << int(orStored) << u"K2:2|K3:1"_s;
        }
    }
    void onePerPartner()
    {
        JXC_FETCH_ENGINE();
        QFETCH(bool, editing);
        QFETCH(int, billType);
        QFETCH(QString, partner);
        QFETCH(int, result);
        QFETCH(QString, after);
        EngineAccount db(engine);
        addPartners(db);
        storeBalance(db, u"YS.1"_s, 1, u"K1"_s);
        storeBalance(db, u"YF.1"_s, 2, u"K2"_s);
        TOpeningInput in = input(partner);
        TOpeningOutcome r;
        if (editing) {
            in.billCode = u"YS.1"_s;
            r = EditOpeningBalance(db.data.ADOCon, OpeningKind(billType), in, u"乙"_s);
        } else {
            r = AddOpeningBalance(db.data.ADOCon, OpeningKind(billType), in, u"乙"_s);
        }
        QCOMPARE(int(r.result), result);
        QCOMPARE(balances(db).join(u'|'), after);
        QVERIFY(!db.data.ADOCon.InTransaction());
    }

    // A new balance is stored reviewed, unsettled, under a number drawn at
    // the save (a number taken meanwhile is passed over), and joins the
    // list's record set; an edit rewrites the operator and the moment of
    // change and keeps InputDate and GetedMoney.
    void addThenEdit_data()
    {
        AddEngineRows();
    }
    void addThenEdit()
    {
        JXC_FETCH_ENGINE();
        EngineAccount db(engine);
        addPartners(db);
        const QString taken = u"YF."_s + today() + u"-00001"_s;
        storeBalance(db, taken, 2, u"K2"_s);
        TRecordSet& rs = db.data.dsQryYfMoney;
        rs.Open(db.data.ADOCon, u"SELECT * FROM ZlInitMoney WHERE BillType=2"_s);

        TOpeningInput in = input(u"K1)甲公司"_s, u"1234.5678"_s);
        in.billCode = taken;
        const TOpeningOutcome r = AddOpeningBalance(db.data.ADOCon, OpeningKind(2), in, u" 甲 "_s, &rs);
        QCOMPARE(int(r.result), int(orStored));
        QCOMPARE(r.billCode, u"YF."_s + today() + u"-00002"_s);
        QCOMPARE(rs.RecordCount(), 2);
        QCOMPARE(rs.FieldByName(u"BillCode"_s).AsString(), r.billCode);

        const QString row = u"SELECT BillType, dDate, InMan, UnitCode, TheUnit, InNote, BillMoney, GetedMoney, "
                            "IsSH, SHMan, OperMan, InputDate, LastDate FROM ZlInitMoney WHERE BillCode=:c"_s;
        auto read = [&] {
            TRecordSet q;
            q.Open(db.data.ADOCon, row, {{u"c"_s, r.billCode}});
            QStringList out;
            for (int f = 0; f < 11; ++f)
                out << q.FieldAt(0, q.Field(f).name).AsString();
            return out.join(u'|');
        };
        QCOMPARE(read(), u"2|2026-01-05|张三|K1|甲公司|期初|1234.5678|0|True|甲|甲"_s);
        const QDateTime added = rs.FieldByName(u"InputDate"_s).AsDateTime();
        QVERIFY(qAbs(added.secsTo(QDateTime::currentDateTime())) < 60);

        // Settled meanwhile by 4; added long ago.
        db.exec(u"UPDATE ZlInitMoney SET GetedMoney=40000, InputDate='2025-03-04 05:06:07', "
                "LastDate='2025-03-04 05:06:07' WHERE BillCode=:c"_s,
                {{u"c"_s, r.billCode}});
        in = input(u"K3)丙公司"_s, u"99"_s);
        in.billCode = u" "_s + r.billCode;
        in.date = QDate(2026, 2, 1);
        in.note = u"改"_s;
        QCOMPARE(int(EditOpeningBalance(db.data.ADOCon, OpeningKind(2), in, u"乙"_s, &rs).result), int(orStored));
        QCOMPARE(read(), u"2|2026-02-01|张三|K3|丙公司|改|99|4|True|乙|乙"_s);
        TRecordSet q;
        q.Open(db.data.ADOCon, row, {{u"c"_s, r.billCode}});
        QCOMPARE(q.FieldByName(u"InputDate"_s).AsDateTime(), QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7)));
        QVERIFY(q.FieldByName(u"LastDate"_s).AsDate() == QDate::currentDate());
        QCOMPARE(rs.FieldByName(u"TheUnit"_s).AsString(), u"丙公司"_s);
    }

    // Two workstations adding a balance for one partner at once: the
    // second waits for the first's lock on the partner and then sees its
    // balance.
    void concurrentAdds()
    {
        JXC_REQUIRE_PG();
        EngineAccount db(u"pg"_s);
        addPartners(db);
        std::promise<void> locked;
        std::thread other([&] {
            TAdoConnection con(u"other"_s);
            con.Open(PgServer::Params(db.ServerDatabase()));
            TTransaction tx(con);
            con.Exec(u"SELECT CusCode FROM ZlCustom WHERE CusCode='K1' FOR UPDATE"_s);
            con.Execute(u"INSERT INTO ZlInitMoney (BillCode, BillType, UnitCode, BillMoney, GetedMoney, IsSH) "
                        "VALUES ('YF.other', 2, 'K1', 10000, 0, 1)"_s);
            locked.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            tx.Commit();
            con.Close();
        });
        locked.get_future().wait();
        const TOpeningOutcome r = AddOpeningBalance(db.data.ADOCon, OpeningKind(1), input(u"K1)甲公司"_s), u"甲"_s);
        other.join();
        QCOMPARE(int(r.result), int(orPartnerTaken));
        QCOMPARE(balances(db), QStringList{u"K1:2"_s});
    }

    // A receipt (payables: payment) line naming the balance, a draft's
    // too, refuses the edit and the delete, also when it was saved after
    // the list's own check; a line naming another number does not.
    void settledRefused_data()
    {
        AddEngineColumn();
        QTest::addColumn<int>("billType");
        QTest::addColumn<QString>("lineTable");
        QTest::addColumn<QString>("busCode"); // the number the line names
        QTest::addColumn<int>("result");
        for (const QString& en : Engines()) {
            EngineRow(en, "receivable, receipt line") << 1 << u"SXSK_2"_s << u"YS.1"_s << int(orSettled);
            EngineRow(en, "payable, payment line") << 2 << u"JHFK_2"_s << u"YF.1"_s << int(orSettled);
            EngineRow(en, "receivable, a payment line") << 1 << u"JHFK_2"_s << u"YS.1"_s << int(orStored);
            EngineRow(en, "payable, another number") << 2 << u"JHFK_2"_s << u"YS.1"_s << int(orStored);
        }
    }
    void settledRefused()
    {
        JXC_FETCH_ENGINE();
        QFETCH(int, billType);
        QFETCH(QString, lineTable);
        QFETCH(QString, busCode);
        QFETCH(int, result);
        EngineAccount db(engine);
        addPartners(db);
        const TOpeningKind& k = OpeningKind(billType);
        const QString code = k.prefix + u"1"_s;
        storeBalance(db, code, billType, u"K1"_s);
        QVERIFY(!HasSettlementLine(db.data.ADOCon, k, code));
        // The line of a draft, saved after the check above.
        db.exec(u"INSERT INTO %1 (BillCode, SH, BusBillCode, BillMoney, ThisGet) VALUES ('D1', 1, :b, 0, 0)"_s.arg(
                    lineTable),
                {{u"b"_s, busCode}});
        QCOMPARE(HasSettlementLine(db.data.ADOCon, k, code), result == orSettled);

        TOpeningInput in = input(u"K1)甲公司"_s, u"5"_s);
        in.billCode = code;
        QCOMPARE(int(EditOpeningBalance(db.data.ADOCon, k, in, u"乙"_s).result), result);
        const qlonglong amount = result == orSettled ? 1000000 : 50000;
        QCOMPARE(db.data.ADOCon.Scalar(u"SELECT BillMoney FROM ZlInitMoney"_s).toLongLong(), amount);
        QCOMPARE(int(DeleteOpeningBalance(db.data.ADOCon, k, code).result), result);
        QCOMPARE(balances(db).size(), result == orSettled ? 1 : 0);
        QVERIFY(!db.data.ADOCon.InTransaction());
        // Gone meanwhile.
        if (result == orStored)
            QCOMPARE(int(DeleteOpeningBalance(db.data.ADOCon, k, code).result), int(orMissing));
    }

    // A balance of the other kind is neither edited nor deleted through a kind.
    void otherKindUntouched()
    {
        EngineAccount db;
        addPartners(db);
        storeBalance(db, u"YS.1"_s, 1, u"K1"_s);
        TOpeningInput in = input(u"K1)甲公司"_s, u"5"_s);
        in.billCode = u"YS.1"_s;
        QCOMPARE(int(EditOpeningBalance(db.data.ADOCon, OpeningKind(2), in, u"乙"_s).result), int(orMissing));
        QCOMPARE(int(DeleteOpeningBalance(db.data.ADOCon, OpeningKind(2), u"YS.1"_s).result), int(orMissing));
        QCOMPARE(balances(db), QStringList{u"K1:1"_s});
    }
};

JXC_TEST(OpeningBalanceTest)

} // namespace tst_OpeningBalanceTest
#include "tst_OpeningBalanceTest.moc"
