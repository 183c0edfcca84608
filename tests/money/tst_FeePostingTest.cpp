// Review and un-review of other income and expense on both engines: the
// account moves by the stored total (up for income, down for expense, a
// negative total the other way) and back exactly; a total that is not its
// lines, a missing account or an unknown number refuses and changes
// nothing; the income un-review waits while the connection is busy.
#include "core/db/TTransaction.h"
#include "money/SettlementPosting.h"
#include "support/BillStates.h"
#include "support/CashAccount.h"
#include "support/EngineRows.h"
#include "support/Fixtures.h"
#include "support/TestRegistry.h"

#include <QTest>

namespace tst_FeePostingTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Posts made-up income and expense documents through ReviewFeeBill and UnReviewFeeBill and reads
// the account balance and review state back from the database. A test calls open() first, which
// sets con_ and creates an account of 100; addBill() then writes a draft against it, and bank()
// and state() query the tables after the posting calls. The expected balances all start from that
// 100. The data-driven tests run on both engines, the busy test on sqlite alone.
Money M(const char* t) { return Money::Parse(QString::fromLatin1(t)).value(); }

} // namespace

class FeePostingTest : public QObject {
    Q_OBJECT

    EngineAccountSet db_{u"feeposting"_s};
    // Points at the connection that open() got from db_, so it is valid from open() until
    // cleanup() closes the set and nulls it.
    TAdoConnection* con_ = nullptr;
    int bank_ = 0;

    void open(const QString& engine)
    {
        con_ = &db_.Open(engine, {u"SRDJ"_s, u"SRDJ_2"_s, u"ZCDJ"_s, u"ZCDJ_2"_s});
        // With the table emptied, the new account is its only row, so bank_ + 7 in the refusal
        // cases cannot hit an existing account.
        con_->Execute(u"DELETE FROM ZlBank"_s);
        bank_ = AddCashAccount(*con_, Money::FromInt(100));
    }

    // A draft of `kind` with lines of `amounts` and the header total `total`.
    void addBill(const TMoneyKind& k, const QString& code, const QList<Money>& amounts, Money total, QVariant bank)
    {
        // The header total is written as given and not computed from the lines, so a case can make
        // the two disagree. Table and column names go in through arg(), while the values are
        // bound, which lets a null bank arrive as NULL.
        con_->Execute(u"INSERT INTO %1 (BillCode, dDate, %2, BillMoney, BankID, IsSH) VALUES (:c, :d, '张三', :m, :b, 0)"_s
                          .arg(k.headerTable, k.handlerColumn),
                      {{u"c"_s, code}, {u"d"_s, QDate(2026, 12, 1)}, {u"m"_s, total.toVariant()}, {u"b"_s, bank}});
        int sh = 1;
        for (Money a : amounts)
            con_->Execute(u"INSERT INTO %1 (BillCode, SH, FeeName, FeeMoney) VALUES (:c, :sh, '房租', :m)"_s
                              .arg(k.lineTable),
                          {{u"c"_s, code}, {u"sh"_s, sh++}, {u"m"_s, a.toVariant()}});
    }

    Money bank() { return Money::fromVariant(con_->Scalar(u"SELECT BankMoney FROM ZlBank WHERE iID = :i"_s, {{u"i"_s, bank_}})); }

    QString state(const TMoneyKind& k, const QString& code) { return ReviewState(*con_, k.headerTable, code); }

private Q_SLOTS:
    // Qt Test runs this after each data row, also after a failed one, so the next open() starts
    // from a closed set.
    void cleanup()
    {
        db_.Close();
        con_ = nullptr;
    }

    // The account after the review and after the un-review.
    void reviewThenUnReview_data()
    {
        AddEngineColumn();
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("lines"); // amounts, comma separated
        QTest::addColumn<QString>("reviewed");
        for (const QString& en : Engines()) {
            // The lines add up to 120.5004, so 100 becomes 220.5004 as income and 100 - 120.5004 =
            // -20.5004 as expense. The fourth decimal shows that nothing is rounded to cents on
            // the way.
            EngineRow(en, "income") << int(mkIncome) << u"120.5,0.0004"_s << u"220.5004"_s;
            EngineRow(en, "expense") << int(mkExpense) << u"120.5,0.0004"_s << u"-20.5004"_s;
            // The lines add up to -30 + 10 = -20, so income lowers the account to 80 and the same
            // amounts as expense raise it to 120.
            EngineRow(en, "income, negative") << int(mkIncome) << u"-30,10"_s << u"80"_s;
            EngineRow(en, "expense, negative") << int(mkExpense) << u"-30,10"_s << u"120"_s;
            // An expense larger than the balance is not refused: 100 - 150 leaves the account at
            // -50.
            EngineRow(en, "expense below zero") << int(mkExpense) << u"150"_s << u"-50"_s;
        }
    }
    void reviewThenUnReview()
    {
        QFETCH(QString, engine);
        QFETCH(int, kind);
        QFETCH(QString, lines);
        QFETCH(QString, reviewed);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        open(engine);
        const TMoneyKind& k = MoneyKind(TMoneyKindId(kind));
        QList<Money> amounts;
        Money total;
        // emplace_back returns the element just added, so one statement fills the line list and
        // keeps the total equal to its sum.
        for (const QString& a : lines.split(u','))
            total += amounts.emplace_back(Money::Parse(a).value());
        const QString code = k.numberPrefix + u"1"_s;
        addBill(k, code, amounts, total, bank_);

        // The number is passed with blanks around it and must still find the document, so the
        // review has to trim it.
        TPostingOutcome r = ReviewFeeBill(*con_, k, u" %1 "_s.arg(code), u"审核员"_s);
        QVERIFY2(r.ok(), qPrintable(r.message));
        QCOMPARE(r.message, u"单据审核成功。"_s);
        QCOMPARE(bank(), Money::Parse(reviewed).value());
        QCOMPARE(state(k, code), u"reviewed 审核员"_s);
        r = UnReviewFeeBill(*con_, k, code, u"去审员"_s);
        QVERIFY2(r.ok(), qPrintable(r.message));
        QCOMPARE(r.message, u"单据去审成功。"_s);
        QCOMPARE(bank(), M("100"));
        // The un-review writes its own user over the reviewer's name instead of clearing it.
        QCOMPARE(state(k, code), u"draft 去审员"_s);
    }

    // Refusals: each leaves the document a draft and the account as it was.
    void refusals_data()
    {
        AddEngineColumn();
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        for (const QString& en : Engines()) {
            EngineRow(en, "total above its lines")
                << int(mkIncome) << u"total"_s << u"单据审核失败。单据金额与明细合计不一致，请重新保存本单据后再审核。"_s;
            EngineRow(en, "account missing") << int(mkExpense) << u"account"_s << u"单据审核失败。找不到本单据的结算帐户。"_s;
            // A NULL BankID and an id without an account row must end in the same message.
            EngineRow(en, "no account named") << int(mkIncome) << u"noaccount"_s << u"单据审核失败。找不到本单据的结算帐户。"_s;
            EngineRow(en, "unknown number") << int(mkExpense) << u"number"_s << u"没有支出单据记录。"_s;
            EngineRow(en, "reviewed already") << int(mkIncome) << u"reviewed"_s << u"此单据已经处于审核状态，不需执行此操作。"_s;
        }
    }
    void refusals()
    {
        QFETCH(QString, engine);
        QFETCH(int, kind);
        QFETCH(QString, damage);
        QFETCH(QString, message);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        open(engine);
        const TMoneyKind& k = MoneyKind(TMoneyKindId(kind));
        const QString code = k.numberPrefix + u"1"_s;
        // The lines add up to 25. The "total" case stores 25.0001, so a difference of one unit in
        // the fourth decimal is enough to refuse. In the other cases the total is right, which
        // leaves their own damage as the reason for the refusal.
        addBill(k, code, {M("20"), M("5")}, damage == u"total"_s ? M("25.0001") : M("25"),
                damage == u"noaccount"_s ? QVariant() : QVariant(damage == u"account"_s ? bank_ + 7 : bank_));
        // The reviewer set here differs from the one passed below, so the final state shows
        // whether a refused review overwrote the name.
        if (damage == u"reviewed"_s)
            con_->Execute(u"UPDATE %1 SET IsSH = 1, SHMan = '甲'"_s.arg(k.headerTable));
        // The "number" case asks for a number that was never stored, while the draft stays in the
        // table to prove that it was not touched.
        const TPostingOutcome r =
            ReviewFeeBill(*con_, k, damage == u"number"_s ? k.numberPrefix + u"9"_s : code, u"审核员"_s);
        QVERIFY(!r.ok());
        QCOMPARE(r.message, message);
        QCOMPARE(bank(), M("100"));
        QCOMPARE(state(k, code), damage == u"reviewed"_s ? u"reviewed 甲"_s : u"draft "_s);
        // A refusal must not leave a transaction open, or later work on this connection would run
        // inside it.
        QVERIFY(!con_->InTransaction());
    }

    // While the connection has a transaction open the income un-review
    // says so and changes nothing; once it is closed the un-review goes on.
    void incomeUnReviewWhileBusy()
    {
        open(u"sqlite"_s);
        const TMoneyKind& k = MoneyKind(mkIncome);
        addBill(k, u"SR.1"_s, {M("40")}, M("40"), bank_);
        QVERIFY(ReviewFeeBill(*con_, k, u"SR.1"_s, u"甲"_s).ok());
        {
            // The transaction stays open to the end of this block, so the state and balance below
            // are read after it is gone.
            TTransaction busy(*con_);
            const TPostingOutcome r = UnReviewFeeBill(*con_, k, u"SR.1"_s, u"乙"_s);
            QVERIFY(!r.ok());
            QCOMPARE(r.message, u"系统正在忙。。。请稍后。"_s);
            QCOMPARE(r.box, pbWarning);
            // The refused call must leave the caller's transaction alone, neither committing it
            // nor rolling it back.
            QVERIFY(con_->InTransaction());
        }
        QCOMPARE(state(k, u"SR.1"_s), u"reviewed 甲"_s);
        // The 40 of the review is still in the account, 100 + 40 = 140; the same call then
        // succeeds and takes it off again.
        QCOMPARE(bank(), M("140"));
        QVERIFY(UnReviewFeeBill(*con_, k, u"SR.1"_s, u"乙"_s).ok());
        QCOMPARE(bank(), M("100"));
    }
};

// The class has Q_OBJECT in a .cpp, so the .moc include that follows is needed for its meta-object
// code.
JXC_TEST(FeePostingTest)

} // namespace tst_FeePostingTest
#include "tst_FeePostingTest.moc"
