// Review and un-review of advance receipts and payments on both engines:
// the partner's advance balance and the account move by the stored amount
// (a negative amount the other way) and back exactly; an advance already
// consumed, a negative one beyond the balance, the wrong state, a missing
// partner or account refuse and change nothing. Also the save and the
// delete: a new number drawn by the save, the account copied from its row,
// edits and deletes of reviewed documents refused.
#include "money/AdvanceBill.h"
#include "money/AdvancePosting.h"
#include "support/BillStates.h"
#include "support/CashAccount.h"
#include "support/EngineRows.h"
#include "support/Fixtures.h"
#include "support/TestRegistry.h"

#include <QTest>

namespace tst_AdvancePostingTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

Money M(const char* t) { return Money::Parse(QString::fromLatin1(t)).value(); }

} // namespace

// Each test runs once per engine and builds its own data: open() resets partner and account, the
// test adds its document, and cleanup() closes the set again. Balances and states are read back
// through SQL rather than from the outcome of the posting call.
class AdvancePostingTest : public QObject {
    Q_OBJECT

    EngineAccountSet db_{u"advposting"_s};
    // Points at the connection that db_ opened, so it is usable only between open() and cleanup().
    TAdoConnection* con_ = nullptr;
    int bank_ = 0;

    // Partner C1 with both advance balances 100, account B1 with 100.
    void open(const QString& engine)
    {
        con_ = &db_.Open(engine, {u"YSYFMoney"_s});
        con_->Execute(u"DELETE FROM ZlBank"_s);
        con_->Execute(u"DELETE FROM ZlCustom"_s);
        // Added after the DELETE, so this is the only account. That lets refusals() count rows and
        // use a nearby id as one that is not stored.
        bank_ = AddCashAccount(*con_, Money::FromInt(100));
        // Money is stored in ten-thousandths: 1000000 is 100, and the 500000 used further down is
        // 50.
        con_->Execute(u"INSERT INTO ZlCustom (CusCode, CusName, YsMoney, YfMoney) VALUES ('C1', '甲公司', 1000000, 1000000)"_s);
    }

    // Writes a draft straight into the table instead of through SaveAdvance, so a posting test can
    // hold rows that the save would refuse. bank is a QVariant so that BankID can also be NULL;
    // BankCode and BankName stay those of B1 even when the id is wrong.
    void addAdvance(int type, const QString& code, Money amount, const QVariant& bank, const QString& partner = u"C1"_s)
    {
        con_->Execute(u"INSERT INTO YSYFMoney (BillCode, BillType, dDate, yyMan, CusCode, CusName, yyMoney, BankID, "
                      "BankCode, BankName, ISSH) VALUES (:c, :t, :d, '张三', :p, '甲公司', :m, :b, 'B1', '现金', 0)"_s,
                      {{u"c"_s, code}, {u"t"_s, type}, {u"d"_s, QDate(2026, 12, 1)}, {u"p"_s, partner},
                       {u"m"_s, amount.toVariant()}, {u"b"_s, bank}});
    }

    // "advance bank" after a posting.
    QString balances(int type)
    {
        // Type 1, the receipt, moves YsMoney and type 2, the payment, moves YfMoney. Only the
        // column of the given type is read.
        const Money adv = Money::fromVariant(con_->Scalar(
            u"SELECT %1 FROM ZlCustom WHERE CusCode = 'C1'"_s.arg(type == 1 ? u"YsMoney"_s : u"YfMoney"_s)));
        const Money bank =
            Money::fromVariant(con_->Scalar(u"SELECT BankMoney FROM ZlBank WHERE iID = :i"_s, {{u"i"_s, bank_}}));
        return adv.ToString() + u" "_s + bank.ToString();
    }

    // Gives the state and the last recorded name as one text, such as "reviewed 审核员". With no name
    // recorded the space remains, hence the expected "draft ".
    QString state(const QString& code) { return ReviewState(*con_, u"YSYFMoney"_s, code); }

private Q_SLOTS:
    // Qt Test calls this after each data row, also after a failed one, so the next row can open
    // its engine afresh.
    void cleanup()
    {
        db_.Close();
        con_ = nullptr;
    }

    // Balances after the review, then back after the un-review.
    void reviewThenUnReview_data()
    {
        AddEngineColumn();
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("reviewed"); // advance balance, account
        for (const QString& en : Engines()) {
            // A receipt raises both sides: 100 + 300 = 400 for the advance balance and for the
            // account.
            EngineRow(en, "receipt") << 1 << u"300"_s << u"400 400"_s;
            // A payment raises the advance balance but lowers the account: 100 - 300 = -200. The
            // account may go below zero; only the advance balance is guarded.
            EngineRow(en, "payment") << 2 << u"300"_s << u"400 -200"_s;
            EngineRow(en, "receipt, negative") << 1 << u"-50"_s << u"50 50"_s;
            EngineRow(en, "payment, negative") << 2 << u"-50"_s << u"50 150"_s;
            // 0.0001 is one stored unit, so any rounding on the way to the balances would show
            // here.
            EngineRow(en, "receipt, smallest part") << 1 << u"0.0001"_s << u"100.0001 100.0001"_s;
            // The edge of the balance check: 100 - 100 leaves exactly 0 and is accepted. The
            // refused neighbour in refusals() is -100.0001.
            EngineRow(en, "payment, whole balance back") << 2 << u"-100"_s << u"0 200"_s;
        }
    }
    void reviewThenUnReview()
    {
        QFETCH(QString, engine);
        QFETCH(int, type);
        QFETCH(QString, amount);
        QFETCH(QString, reviewed);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        open(engine);
        addAdvance(type, u"R.1"_s, Money::Parse(amount).value(), bank_);

        // The number and the reviewer are padded with blanks on purpose. The document must still
        // be found, and the state below must show the name without them.
        TPostingOutcome r = ReviewAdvance(*con_, type, u" R.1 "_s, u" 审核员 "_s);
        QVERIFY2(r.ok(), qPrintable(r.message));
        QCOMPARE(r.message, u"单据审核成功。"_s);
        QCOMPARE(balances(type), reviewed);
        QCOMPARE(state(u"R.1"_s), u"reviewed 审核员"_s);
        // The un-review records its own user in place of the reviewer, so the state then reads
        // "draft 去审员".
        r = UnReviewAdvance(*con_, type, u"R.1"_s, u"去审员"_s);
        QVERIFY2(r.ok(), qPrintable(r.message));
        QCOMPARE(r.message, u"单据去审核成功。"_s);
        // Both start at 100 in open(), so this one text holds for every type and amount.
        QCOMPARE(balances(type), u"100 100"_s);
        QCOMPARE(state(u"R.1"_s), u"draft 去审员"_s);
        QVERIFY(!con_->InTransaction());
    }

    // Each refusal leaves the document, the partner and the account as they were.
    void refusals_data()
    {
        AddEngineColumn();
        QTest::addColumn<int>("type");
        // A keyword that refusals() turns into the broken condition. It is matched by its start or
        // end as well as whole: "partner+reviewed" gives both the missing partner and the reviewed
        // state.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("review");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("after"); // state of R.1
        for (const QString& en : Engines()) {
            // The amount is -100.0001 against a balance of 100, one stored unit too much.
            EngineRow(en, "receipt beyond balance")
                << 1 << u"negative"_s << true << u"单据审核失败。预收款余额不足，不能审核本单据。"_s << u"draft "_s;
            EngineRow(en, "payment beyond balance")
                << 2 << u"negative"_s << true << u"单据审核失败。预付款余额不足，不能审核本单据。"_s << u"draft "_s;
            EngineRow(en, "receipt consumed") << 1 << u"consumed"_s << false
                << u"单据去审核失败。该预收款已被收款单使用，请先将使用预收款结算的收款单去审。"_s << u"reviewed 甲"_s;
            EngineRow(en, "payment consumed") << 2 << u"consumed"_s << false
                << u"单据去审核失败。该预付款已被付款单使用，请先将使用预付款结算的付款单去审。"_s << u"reviewed 甲"_s;
            EngineRow(en, "partner missing") << 1 << u"partner"_s << true << u"单据审核失败。找不到本单据的往来单位。"_s << u"draft "_s;
            EngineRow(en, "partner missing on un-review")
                << 2 << u"partner+reviewed"_s << false << u"单据去审核失败。找不到本单据的往来单位。"_s
                << u"reviewed 甲"_s;
            EngineRow(en, "account missing") << 2 << u"account"_s << true << u"单据审核失败。找不到本单据的结算帐户。"_s << u"draft "_s;
            // A NULL BankID must give the same message as an id without a row.
            EngineRow(en, "no account named") << 1 << u"noaccount"_s << true << u"单据审核失败。找不到本单据的结算帐户。"_s << u"draft "_s;
            EngineRow(en, "reviewed already")
                << 1 << u"reviewed"_s << true << u"此单据已经处于审核状态，不需执行此操作。"_s << u"reviewed 甲"_s;
            EngineRow(en, "un-review of a draft") << 2 << u""_s << false << u"此单据已经处于未审核状态，不需执行此操作。"_s << u"draft "_s;
            // The message names the kind that was asked for, not the kind stored: R.1 is a receipt
            // here, and the review asks for a payment.
            EngineRow(en, "other kind's number") << 1 << u"otherkind"_s << true << u"没有预付款单据。"_s << u"draft "_s;
            EngineRow(en, "other kind's number on un-review")
                << 2 << u"otherkind+reviewed"_s << false << u"没有预收款单据。"_s << u"reviewed 甲"_s;
        }
    }
    void refusals()
    {
        QFETCH(QString, engine);
        QFETCH(int, type);
        QFETCH(QString, damage);
        QFETCH(bool, review);
        QFETCH(QString, message);
        QFETCH(QString, after);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        open(engine);
        // The set holds one account, so bank_ + 7 is an id without a row. An empty QVariant stores
        // NULL.
        const QVariant bank = damage == u"noaccount"_s ? QVariant() : QVariant(damage == u"account"_s ? bank_ + 7 : bank_);
        const Money amount = damage == u"negative"_s ? M("-100.0001") : M("200");
        // C9 is never added to ZlCustom, so both partner cases name a partner without a row.
        addAdvance(type, u"R.1"_s, amount, bank, damage.startsWith(u"partner"_s) ? u"C9"_s : u"C1"_s);
        // Taken before the call under test; adding a draft by SQL has not moved anything, so this
        // is "100 100" until the consumed case replaces it.
        QString before = balances(type);
        // The reviewed state is set by SQL alone, without posting. In the plain reviewed cases the
        // balances therefore stay at 100, which does not matter as the call must refuse. 甲 differs
        // from the reviewer passed below, so an overwritten name would show.
        if (damage == u"consumed"_s || damage.endsWith(u"reviewed"_s)) {
            con_->Execute(u"UPDATE YSYFMoney SET ISSH = 1, SHMan = '甲'"_s);
            // 0 + 200 - 150 leaves 50, and taking the 200 back would bring the advance balance to
            // -150. That shortfall is what the un-review must notice.
            if (damage == u"consumed"_s) {
                // Reviewed onto a balance of 0, then 150 of its 200 consumed.
                con_->Execute(u"UPDATE ZlCustom SET YsMoney = 500000, YfMoney = 500000"_s);
                // The account keeps the full posting whatever was consumed: 100 + 200 = 300 for a
                // receipt, 100 - 200 = -100 for a payment.
                con_->Execute(u"UPDATE ZlBank SET BankMoney = BankMoney + :d"_s,
                              {{u"d"_s, (type == 1 ? M("200") : M("-200")).toVariant()}});
                before = balances(type);
                QCOMPARE(before, type == 1 ? u"50 300"_s : u"50 -100"_s);
            }
        }
        // 3 - type swaps the two kinds: 1 becomes 2 and 2 becomes 1.
        const int asked = damage.startsWith(u"otherkind"_s) ? 3 - type : type;
        const TPostingOutcome r = review ? ReviewAdvance(*con_, asked, u"R.1"_s, u"审核员"_s)
                                         : UnReviewAdvance(*con_, asked, u"R.1"_s, u"审核员"_s);
        QVERIFY(!r.ok());
        QCOMPARE(r.message, message);
        QCOMPARE(balances(type), before);
        QCOMPARE(state(u"R.1"_s), after);
        // With partner or account missing, the posting must not create the row it was looking for;
        // in all cases one partner and one account remain.
        QCOMPARE(con_->Scalar(u"SELECT COUNT(*) FROM ZlCustom"_s).toInt(), 1);
        QCOMPARE(con_->Scalar(u"SELECT COUNT(*) FROM ZlBank"_s).toInt(), 1);
        // A refusal must also end its transaction, or later work on this connection would run
        // inside it.
        QVERIFY(!con_->InTransaction());
    }
    // New documents take the next number of their kind, drawn by the save,
    // and the account's number and name from its row; an edit changes a
    // draft only; a document naming no stored account is never stored.
    void saveAndDelete_data()
    {
        AddEngineColumn();
        QTest::addColumn<int>("type");
        for (const QString& e : Engines()) {
            EngineRow(e, "receipt") << 1;
            EngineRow(e, "payment") << 2;
        }
    }
    void saveAndDelete()
    {
        QFETCH(QString, engine);
        QFETCH(int, type);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        open(engine);
        // The number carries today's date, not the document's date of 2026-12-03, with RS for
        // receipts and RF for payments.
        const QString prefix = (type == 1 ? u"RS."_s : u"RF."_s) + QDate::currentDate().toString(u"yyyyMMdd"_s) + u"-"_s;
        // The text's name is stale: the row's is stored.
        TAdvanceInput in{u"ignored"_s, QDate(2026, 12, 3), u"%1)旧名)B0"_s.arg(bank_), u"C1)甲公司"_s,
                         u" -12.3456 "_s, u" 张三 "_s, u"订金"_s};
        // The last argument true asks for a new document, so the number in the input is not used.
        // Of the account text only the id before the first bracket counts; 旧名 and B0 differ from
        // the stored row to prove it.
        TAdvanceSave r = SaveAdvance(*con_, type, in, u"录入员"_s, true);
        QCOMPARE(r.result, asSaved);
        QCOMPARE(r.billCode, prefix + u"00001"_s);
        // Saving the same input again makes a second draft with the next number. It is left alone
        // until the deletes at the end.
        QCOMPARE(SaveAdvance(*con_, type, in, u"录入员"_s, true).billCode, prefix + u"00002"_s);

        TStoredAdvance st;
        QVERIFY(LoadAdvance(*con_, type, prefix + u"00001"_s, st));
        // Name and code come back as 现金 and B1, as in the account's row, not as the input had
        // them.
        QCOMPARE(st.input.account, u"%1)现金)B1"_s.arg(bank_));
        QCOMPARE(st.input.partner, u"C1)甲公司"_s);
        QCOMPARE(st.input.amount, u"-12.3456"_s);
        QCOMPARE(st.input.date, QDate(2026, 12, 3));
        QCOMPARE(st.input.handler, u"张三"_s);
        QVERIFY(!st.reviewed);
        // A number is found only under its own kind, so the other kind must not load this
        // document.
        QVERIFY(!LoadAdvance(*con_, 3 - type, prefix + u"00001"_s, st));
        QCOMPARE(state(prefix + u"00001"_s), u"draft 录入员"_s);

        // Accounts that are not stored.
        const qlonglong rows = con_->Scalar(u"SELECT COUNT(*) FROM YSYFMoney"_s).toLongLong();
        // An id without a row, a text without an id, and an id that is not a number.
        for (const QString& account : {u"%1)现金)B1"_s.arg(bank_ + 7), u"现金"_s, u"x)现金)B1"_s}) {
            TAdvanceInput bad = in;
            bad.account = account;
            QCOMPARE(SaveAdvance(*con_, type, bad, u"录入员"_s, true).result, asNoAccount);
            // Tried again as an edit of a draft that exists, so the refusal can only come from the
            // account and not from an unknown number.
            bad.billCode = prefix + u"00001"_s;
            QCOMPARE(SaveAdvance(*con_, type, bad, u"录入员"_s, false).result, asNoAccount);
        }
        QCOMPARE(con_->Scalar(u"SELECT COUNT(*) FROM YSYFMoney"_s).toLongLong(), rows);
        QVERIFY(LoadAdvance(*con_, type, prefix + u"00001"_s, st));
        QCOMPARE(st.input.amount, u"-12.3456"_s);

        // An edit of the draft, then of the reviewed document.
        in.billCode = prefix + u"00001"_s;
        in.amount = u"80"_s;
        QCOMPARE(SaveAdvance(*con_, type, in, u"改单员"_s, false).result, asSaved);
        QVERIFY(ReviewAdvance(*con_, type, in.billCode, u"审核员"_s).ok());
        // The review posts the edited 80, not the -12.3456 first saved: 100 + 80 = 180, and for a
        // payment the account falls to 20.
        QCOMPARE(balances(type), type == 1 ? u"180 180"_s : u"180 20"_s);
        in.amount = u"90"_s;
        QCOMPARE(SaveAdvance(*con_, type, in, u"改单员"_s, false).result, asReviewed);
        QVERIFY(LoadAdvance(*con_, type, in.billCode, st));
        QCOMPARE(st.input.amount, u"80"_s);
        QVERIFY(st.reviewed);
        in.billCode = prefix + u"00009"_s;
        // Number 00009 was never drawn. An edit must report that and not add the document.
        QCOMPARE(SaveAdvance(*con_, type, in, u"改单员"_s, false).result, asMissing);

        // Deletes: the reviewed one refused, the draft gone, then missing.
        QCOMPARE(DeleteAdvance(*con_, type, prefix + u"00001"_s), asReviewed);
        // 00002 does exist, but as the other kind, so it is reported missing and survives for the
        // next line.
        QCOMPARE(DeleteAdvance(*con_, 3 - type, prefix + u"00002"_s), asMissing);
        // Blanks around the number are ignored here too. A delete that worked answers asSaved, as
        // a save does.
        QCOMPARE(DeleteAdvance(*con_, type, u" %1 "_s.arg(prefix + u"00002"_s)), asSaved);
        QCOMPARE(DeleteAdvance(*con_, type, prefix + u"00002"_s), asMissing);
        QCOMPARE(state(prefix + u"00001"_s), u"reviewed 审核员"_s);
        // The refused edit and the refused delete left the posting of 80 in place.
        QCOMPARE(balances(type), type == 1 ? u"180 180"_s : u"180 20"_s);
    }
};

JXC_TEST(AdvancePostingTest)

} // namespace tst_AdvancePostingTest
#include "tst_AdvancePostingTest.moc"
