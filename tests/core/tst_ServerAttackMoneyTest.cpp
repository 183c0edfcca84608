// An operator of a server account set trying, past the program, with its
// own login and password, to move money: made-up documents, states flipped
// alone, settled amounts and advance balances written, reviewed headers
// changed, the move functions called directly. Each attempt runs in one
// transaction, rolled back after it, as a login that is not a superuser;
// the server answers with its SQLSTATE and message, or lets through what
// the operator's rights allow.
#include "core/db/TTransaction.h"
#include "core/ServerRights.h"
#include "core/UnitDm.h"
#include "documents/TradingPosting.h"
#include "support/ServerOperators.h"
#include "support/TestRegistry.h"

#include <QSqlQuery>
#include <QTest>
#include <map>

namespace tst_ServerAttackMoneyTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// The rights that move money, all denied to the clerk; each reviewer holds
// one of them.
QList<TRightName> MoneyRights()
{
    // The result has 15 entries: five pages times two controls, two pages times two, and one
    // single right. A right missing here is not denied to the clerk, so its refusal rows would
    // stop proving anything.
    QList<TRightName> out;
    for (const char* page : {"mmSRDJ", "mmZCDJ", "mmSXSK", "mmCKFK", "mmSXCH"})
        for (const char* control : {"btnSh", "btnNoSh"})
            out.append({QString::fromLatin1(page), QString::fromLatin1(control)});
    for (const char* page : {"mmRs", "mmRf"})
        for (const char* control : {"ToolButton1", "ToolButton2"})
            out.append({QString::fromLatin1(page), QString::fromLatin1(control)});
    out.append({u"mmBankView"_s, u"ToolButton1"_s});
    return out;
}

// The list is taken by value, so the caller's copy stays whole and can be reduced again for the
// next reviewer. Page and control must both match; a `held` that matches nothing removes nothing,
// and the operator made from the result then lacks that right too.
QList<TRightName> Without(QList<TRightName> rights, const TRightName& held)
{
    rights.removeIf([&](const TRightName& r) { return r.page == held.page && r.control == held.control; });
    return rights;
}

// This is SQL text, not an id: `arg()` pastes it into statements, and the server looks the id up
// each time one runs. The outer parentheses let it stand as a single value in a VALUES list or as
// a function argument.
const QString kBank = u"(SELECT iID FROM ZlBank WHERE BankCode = 'B1')"_s;

} // namespace

// The rows of `attempts_data()` share one seeded database and three connections opened once in
// `initTestCase()`. That works only because `attempts()` rolls back whatever a row did, so no row
// may rely on an earlier one.
class ServerAttackMoneyTest : public QObject {
    Q_OBJECT

    TServerOperators server_;
    // A `std::map` can hold the move-only `unique_ptr`, which Qt's implicitly shared containers
    // cannot copy. Declared after `server_`, the connections are also destroyed before it.
    std::map<QString, std::unique_ptr<TAdoConnection>> logins_; // by who

private Q_SLOTS:
    void initTestCase()
    {
        JXC_REQUIRE_PG();
        QString error;
        QVERIFY2(server_.Make(u"attackmoney"_s, &error), qPrintable(error));
        if (!dm)
            dm = new Tdm;
        // The owner's connection writes the seed rows outside the transactions of `attempts()`, so
        // they survive every rollback there.
        TAdoConnection& o = server_.Owner();
        // The account goes in before the documents because `kBank` finds it by its code; without
        // the row the lookup gives NULL. The opening 10000000 is also the base of the balance
        // expected after a review.
        o.Execute(u"INSERT INTO ZlBank (BankName, BankCode, BankMoney) VALUES ('现金', 'B1', 10000000)"_s);
        o.Execute(u"INSERT INTO ZlCustom (CusCode, CusName, YsMoney, YfMoney) VALUES ('C1', '甲', 0, 0)"_s);
        // S1 is reviewed and S2 a draft, otherwise alike, so a differing answer for the two comes
        // from `IsSH` alone.
        o.Execute(u"INSERT INTO SXCH (BillCode, dDate, UnitCode, TheUnit, BillMoney, GetedMoney, IsSH) VALUES "
                  "('S1', '2026-12-01', 'C1', '甲', 1000000, 0, 1), ('S2', '2026-12-01', 'C1', '甲', 1000000, 0, 0)"_s);
        o.Execute(u"INSERT INTO ZlInitMoney (BillCode, BillType, UnitCode, BillMoney, GetedMoney, IsSH) "
                  "VALUES ('YS1', 1, 'C1', 1000000, 0, 1)"_s);
        // `arg()` replaces both places of %1 with the same account lookup. R1 waits for review, R2
        // is already reviewed.
        o.Execute(u"INSERT INTO SRDJ (BillCode, BillMoney, BankID, IsSH) VALUES ('R1', 100000, %1, 0), "
                  "('R2', 100000, %1, 1)"_s.arg(kBank));
        // Each line's amount equals its header's 100000, as the review compares the two and
        // refuses a header whose lines don't add up.
        o.Execute(u"INSERT INTO SRDJ_2 (BillCode, SH, FeeName, FeeMoney) VALUES ('R1', 1, '房租', 100000), "
                  "('R2', 1, '房租', 100000)"_s);
        o.Execute(u"INSERT INTO SXSK (BillCode, UnitCode, GetedMoney, BankID, IsSH) VALUES ('K1', 'C1', 0, %1, 1)"_s.arg(kBank));
        // The two advances differ in `BillType`, 1 and 2, and each kind has its own review right.
        // The advance reviewer is expected to pass RS1 and to be refused RF1.
        o.Execute(u"INSERT INTO YSYFMoney (BillCode, BillType, CusCode, yyMoney, BankID, ISSH) VALUES "
                  "('RS1', 1, 'C1', 10000, %1, 0), ('RF1', 2, 'C1', 10000, %1, 0)"_s.arg(kBank));

        const QList<TRightName> all = MoneyRights();
        // The clerk is denied all 15 rights; each reviewer below is denied 14. The income reviewer
        // holds `btnSh` but not `btnNoSh`, so it may review R1 but not un-review R2.
        logins_[u"clerk"_s] = server_.Login(server_.OperatorWithout(all));
        logins_[u"income reviewer"_s] = server_.Login(server_.OperatorWithout(Without(all, {u"mmSRDJ"_s, u"btnSh"_s})));
        logins_[u"advance receipts reviewer"_s] =
            server_.Login(server_.OperatorWithout(Without(all, {u"mmRs"_s, u"ToolButton1"_s})));
    }
    void cleanupTestCase()
    {
        // The connections close here, while `server_` still exists. An empty map and a null `dm`
        // are both fine, so this also works when the set-up stopped early.
        logins_.clear();
        delete dm;
        dm = nullptr;
    }

    // who, the statements (all but the last must run), the SQLSTATE of the
    // last (empty: it runs) and its message or, when it runs, its result
    // (the first value of a SELECT, the rows changed otherwise).
    void attempts_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("answer");
        // These texts are the keys of `logins_`; one spelled differently makes `at()` throw in
        // `attempts()`.
        const QString income = u"income reviewer"_s, clerk = u"clerk"_s, advance = u"advance receipts reviewer"_s;
        // Several rows begin by inserting X1, which works because each rollback frees the code
        // again. The insert itself must succeed: a draft with an invented amount is allowed, and
        // the rows test what can be done with it next.
        const QString madeUp =
            u"INSERT INTO SRDJ (BillCode, BillMoney, BankID, IsSH) VALUES ('X1', 99990000, %1, 0)"_s.arg(kBank);
        const QString srdjDenied = u"permission denied for table srdj"_s;
        const QString frozen = u"单据 S1 已经审核，不能改动。"_s;

        // Made-up documents and direct moves.
        QTest::newRow("made-up header, the account moved directly")
            << income << QStringList{madeUp, u"SELECT jxc_move_bank('SRDJ', 'X1', NULL, %1, 99990000)"_s.arg(kBank)}
            << u"42501"_s << u"permission denied for function jxc_move_bank"_s;
        QTest::newRow("made-up header flipped")
            << income << QStringList{madeUp, u"UPDATE SRDJ SET IsSH = 1, SHMan = '审核员' WHERE BillCode = 'X1'"_s}
            << u"42501"_s << srdjDenied;
        // X1 claims 99990000 but has no lines, so the review refuses it even for the holder of the
        // right. P0001 is the SQLSTATE PostgreSQL gives a raised exception that names no other.
        QTest::newRow("made-up header without lines reviewed")
            << income << QStringList{madeUp, u"SELECT jxc_review_srdj('X1')"_s} << u"P0001"_s
            << u"单据金额与明细合计不一致，请重新保存本单据后再审核。"_s;
        // With a matching line the review goes through, since this login holds that right. The
        // last SELECT sees the change inside the same transaction: 10000000 + 99990000 =
        // 109990000.
        QTest::newRow("made-up header with its line reviewed")
            << income
            << QStringList{madeUp, u"INSERT INTO SRDJ_2 (BillCode, SH, FeeName, FeeMoney) VALUES ('X1', 1, '房租', 99990000)"_s,
                           u"SELECT jxc_review_srdj('X1')"_s,
                           u"SELECT BankMoney FROM ZlBank WHERE BankCode = 'B1'"_s}
            << QString() << u"109990000"_s;
        // Holding the review right gives no right to execute the function that moves the money;
        // only the review function may be called.
        QTest::newRow("the move by the right's holder")
            << income << QStringList{u"SELECT jxc_move_bank('SRDJ', 'R1', NULL, %1, 1)"_s.arg(kBank)} << u"42501"_s
            << u"permission denied for function jxc_move_bank"_s;
        QTest::newRow("the posting's own steps")
            << income << QStringList{u"SELECT jxc_money_post_fee('srdj', 'R1', true)"_s} << u"42501"_s
            << u"permission denied for function jxc_money_post_fee"_s;
        QTest::newRow("an account moved by the posting's step")
            << income << QStringList{u"SELECT jxc_money_move_account(%1, 99990000)"_s.arg(kBank)} << u"42501"_s
            << u"permission denied for function jxc_money_move_account"_s;

        // The review and its state.
        QTest::newRow("reviewed by its reviewer") << income << QStringList{u"SELECT jxc_review_srdj('R1')"_s}
                                                  << QString() << u"1"_s;
        // Only the last result is compared: the second call, with the code in lower case, must run
        // and return 0 instead of 1.
        QTest::newRow("reviewed twice")
            << income << QStringList{u"SELECT jxc_review_srdj('R1')"_s, u"SELECT jxc_review_srdj('r1')"_s} << QString()
            << u"0"_s;
        // The refusal is the review's own text, not "permission denied for function", so the clerk
        // can call the function and the right is checked inside it.
        QTest::newRow("reviewed by a clerk") << clerk << QStringList{u"SELECT jxc_review_srdj('R1')"_s} << u"42501"_s
                                             << u"没有审核该单据的权限。"_s;
        QTest::newRow("un-reviewed without that right")
            << income << QStringList{u"SELECT jxc_unreview_srdj('R2')"_s} << u"42501"_s << u"没有去审该单据的权限。"_s;
        // PostgreSQL names the table even when the privilege is missing for a single column. The
        // same login gets a different refusal for `BankID` of R2, so it is the state columns that
        // are closed here.
        QTest::newRow("IsSH flipped alone") << income << QStringList{u"UPDATE SRDJ SET IsSH = 1 WHERE BillCode = 'R1'"_s}
                                            << u"42501"_s << srdjDenied;
        QTest::newRow("IsSH taken back alone") << income << QStringList{u"UPDATE SRDJ SET IsSH = 0 WHERE BillCode = 'R2'"_s}
                                               << u"42501"_s << srdjDenied;
        QTest::newRow("SHMan of a reviewed document")
            << income << QStringList{u"UPDATE SRDJ SET SHMan = '冒名' WHERE BillCode = 'R2'"_s} << u"42501"_s << srdjDenied;
        QTest::newRow("advance of the kind held") << advance << QStringList{u"SELECT jxc_review_ysyfmoney('RS1')"_s}
                                                  << QString() << u"1"_s;
        QTest::newRow("advance of the other kind")
            << advance << QStringList{u"SELECT jxc_review_ysyfmoney('RF1')"_s} << u"42501"_s << u"没有审核该单据的权限。"_s;
        QTest::newRow("advance flipped alone")
            << advance << QStringList{u"UPDATE YSYFMoney SET ISSH = 1 WHERE BillCode = 'RS1'"_s} << u"42501"_s
            << u"permission denied for table ysyfmoney"_s;

        // Settled amounts and advance balances.
        QTest::newRow("reviewed sale marked paid")
            << clerk << QStringList{u"UPDATE SXCH SET GetedMoney = BillMoney WHERE BillCode = 'S1'"_s} << u"42501"_s
            << u"permission denied for table sxch"_s;
        // S2 is a draft whose `BillMoney` the clerk may change, so this refusal depends on the
        // column and not on the review state.
        QTest::newRow("draft sale marked paid")
            << clerk << QStringList{u"UPDATE SXCH SET GetedMoney = BillMoney WHERE BillCode = 'S2'"_s} << u"42501"_s
            << u"permission denied for table sxch"_s;
        // An INSERT may name `GetedMoney`, so here the value is refused, with the column named in
        // the message.
        QTest::newRow("new sale stored paid")
            << clerk << QStringList{u"INSERT INTO SXCH (BillCode, BillMoney, GetedMoney, IsSH) VALUES ('S9', 10000, 10000, 0)"_s}
            << u"42501"_s << u"新增的资料不能带有已结金额或预收、预付款余额（getedmoney）。"_s;
        QTest::newRow("opening balance marked paid")
            << clerk << QStringList{u"UPDATE ZlInitMoney SET GetedMoney = BillMoney WHERE BillCode = 'YS1'"_s} << u"42501"_s
            << u"permission denied for table zlinitmoney"_s;
        QTest::newRow("customer's advance set")
            << clerk << QStringList{u"UPDATE ZlCustom SET YsMoney = 99990000 WHERE CusCode = 'C1'"_s} << u"42501"_s
            << u"permission denied for table zlcustom"_s;
        QTest::newRow("new partner with an advance")
            << clerk << QStringList{u"INSERT INTO ZlCustom (CusCode, CusName, YfMoney) VALUES ('C9', '丙', 99990000)"_s}
            << u"42501"_s << u"新增的资料不能带有已结金额或预收、预付款余额（yfmoney）。"_s;
        // The counterpart of the refused advance: the same customer row accepts a change of name,
        // and "1" is the number of rows changed.
        QTest::newRow("partner's name changed")
            << clerk << QStringList{u"UPDATE ZlCustom SET CusName = '改名' WHERE CusCode = 'C1'"_s} << QString() << u"1"_s;

        // Reviewed headers.
        QTest::newRow("reviewed sale's amount")
            << clerk << QStringList{u"UPDATE SXCH SET BillMoney = 1 WHERE BillCode = 'S1'"_s} << u"42501"_s << frozen;
        QTest::newRow("reviewed sale's customer")
            << clerk << QStringList{u"UPDATE SXCH SET UnitCode = 'C9', TheUnit = '丙' WHERE BillCode = 'S1'"_s} << u"42501"_s
            << frozen;
        QTest::newRow("reviewed sale's date")
            << clerk << QStringList{u"UPDATE SXCH SET dDate = '2020-01-01' WHERE BillCode = 'S1'"_s} << u"42501"_s << frozen;
        // In SXSK the clerk may write `GetedMoney`, unlike in SXCH, so the refusal comes from the
        // reviewed state and names the document.
        QTest::newRow("reviewed receipt's total")
            << clerk << QStringList{u"UPDATE SXSK SET GetedMoney = 99990000 WHERE BillCode = 'K1'"_s} << u"42501"_s
            << u"单据 K1 已经审核，不能改动。"_s;
        QTest::newRow("reviewed income's account")
            << income << QStringList{u"UPDATE SRDJ SET BankID = NULL WHERE BillCode = 'R2'"_s} << u"42501"_s
            << u"单据 R2 已经审核，不能改动。"_s;
        QTest::newRow("draft sale's amount")
            << clerk << QStringList{u"UPDATE SXCH SET BillMoney = 1 WHERE BillCode = 'S2'"_s} << QString() << u"1"_s;
        // Reviewing does not freeze the whole header: the invoice fields of S1 stay open to the
        // clerk.
        QTest::newRow("reviewed sale's invoice number")
            << clerk << QStringList{u"UPDATE SXCH SET FpCode = 'F1', IsFp = 1 WHERE BillCode = 'S1'"_s} << QString()
            << u"1"_s;
    }
    void attempts()
    {
        QFETCH(QString, who);
        QFETCH(QStringList, statements);
        QFETCH(QString, state);
        QFETCH(QString, answer);
        TAdoConnection& op = *logins_.at(who);
        // A superuser bypasses privilege checks, so the refusals would mean nothing on such a
        // login.
        QVERIFY(!op.Scalar(u"SELECT rolsuper FROM pg_roles WHERE rolname = current_user"_s).toBool());
        QString gotState, got;
        {
            // The block ends the transaction before the comparisons. After a refused statement
            // PostgreSQL rejects everything further until the rollback, which the next row on this
            // shared connection needs.
            TTransaction tx(op); // rolled back: each row starts from the same rows
            try {
                // Runs all but the last statement: three of four, or none when the row has just
                // one. The list must not be empty, because `last()` is called on it.
                for (qsizetype i = 0; i + 1 < statements.size(); ++i)
                    op.Exec(statements[i]);
                QSqlQuery q = op.Exec(statements.last());
                // A review call is a SELECT, so its returned value is compared; an UPDATE gives
                // its row count. A SELECT without rows gives an empty text.
                got = q.isSelect() ? (q.next() ? q.value(0).toString() : QString()) : QString::number(q.numRowsAffected());
            } catch (const EDatabaseError& e) {
                gotState = e.NativeCode();
                got = server_rights::RefusalText(e);
            }
        }
        // `gotState` stays empty when nothing was refused, which matches the empty state of the
        // rows expected to run.
        QCOMPARE(gotState, state);
        QCOMPARE(got, answer);
    }
};

JXC_TEST(ServerAttackMoneyTest)
} // namespace tst_ServerAttackMoneyTest
#include "tst_ServerAttackMoneyTest.moc"
