// Review and un-review of receipts and payments on real account sets of
// both engines, the documents stored with plain SQL: the settled amounts,
// advance balances and account balances after the review and back exactly
// after the un-review, as one table over the kinds; every refusal rolling
// the whole posting back with the header still a draft; and, on the
// server, two workstations posting at once.
#include "core/db/Money.h"
#include "money/MoneyKinds.h"
#include "money/SettlementPosting.h"
#include "support/BillStates.h"
#include "support/CashAccount.h"
#include "support/EngineRows.h"
#include "support/Fixtures.h"
#include "support/TestRegistry.h"
#include "support/TwoWorkstations.h"

#include <QTest>
#include <tuple>
#include <memory>

namespace tst_SettlementPostingTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Amounts in the tests start as decimal text and go through Money, both as input and as
// expectation, so four-decimal values such as 150.0001 are compared exactly, with no floating
// point in between.
Money M(const QString& text) { return Money::Parse(text).value(); }

// A settlement line: "number|kind text|amount".
using TLines = QStringList;

// Emptied before each seeding, so the fixed numbers D.1, SX.1 and the like can be stored again for
// the next data row. A table that the seed or a test starts writing to has to be added here, or
// its rows carry over into the next row's snapshot.
const QStringList kTables{u"SXSK"_s, u"SXSK_2"_s, u"JHFK"_s, u"JHFK_2"_s, u"SXCH"_s, u"SXTH"_s, u"CKJH"_s,
                          u"CKTH"_s, u"ZlInitMoney"_s, u"ZlCustom"_s, u"ZlBank"_s};

} // namespace

// Each test opens an engine, which empties and reseeds the tables, stores drafts by plain SQL and
// then calls the posting functions directly. Results are judged from three sides: the returned
// outcome, the header's state text, and a snapshot of the amounts and balances taken before and
// after.
class SettlementPostingTest : public QObject {
    Q_OBJECT

    EngineAccountSet db_{QStringLiteral("settlement")};
    // Borrowed from db_, which owns the connection. It is set by open() and reset in cleanup(), so
    // the helpers below work only after open() has run in the current test.
    TAdoConnection* con_ = nullptr;
    // The iID of the seeded account, taken anew at each seeding. store() uses it as the BankID
    // unless the caller passes another one.
    int bank_ = 0;

    // Leaves the account set in the same known state whichever test ran before. The deletes come
    // first because the seed inserts fixed codes.
    void open(const QString& engine)
    {
        con_ = &db_.Open(engine);
        for (const QString& t : kTables)
            con_->Execute(u"DELETE FROM "_s + t);
        seed();
    }

    void exec(const QString& sql, const TParams& p = {}) { con_->Execute(sql, p); }

    // Two customers-and-suppliers K1, K2 with advances of 1000 each way; one
    // account with nothing on it; of K1 a sale 500 (200 settled), a second
    // sale 300, a return 100, an opening receivable 400, a purchase 820 less
    // 20 discount, a purchase return 50, an opening payable 300; all reviewed.
    void seed()
    {
        // Both partners get both advances, so a receipt drawing on YsMoney and a payment drawing
        // on YfMoney start from the same 1000. K2 owns no documents and serves as the wrong
        // partner in the refusals.
        for (const char* c : {"K1", "K2"})
            exec(u"INSERT INTO ZlCustom (CusCode, CusName, YsMoney, YfMoney) VALUES (:c, :c, :m, :m)"_s,
                 {{u"c"_s, QString::fromLatin1(c)}, {u"m"_s, M(u"1000"_s).toVariant()}});
        // The account starts at zero, so BankMoney after one review is exactly the signed amount
        // which that review moved.
        bank_ = AddCashAccount(*con_);
        // Documents are stored as reviewed (IsSH = 1) and belong to K1. What is still open on one
        // is BillMoney less NotGetMoney less GetedMoney.
        const auto doc = [&](const char* table, const char* code, const char* bill, const char* discount,
                             const char* settled) {
            exec(u"INSERT INTO %1 (BillCode, UnitCode, BillMoney, NotGetMoney, GetedMoney, IsSH) "
                 "VALUES (:c, 'K1', :b, :n, :g, 1)"_s.arg(QLatin1String(table)),
                 {{u"c"_s, QString::fromLatin1(code)},
                  {u"b"_s, M(QString::fromLatin1(bill)).toVariant()},
                  {u"n"_s, M(QString::fromLatin1(discount)).toVariant()},
                  {u"g"_s, M(QString::fromLatin1(settled)).toVariant()}});
        };
        // 500 less 200 already settled leaves 300 open. The starting 200 also shows that a review
        // adds to the settled amount instead of replacing it: settling 300 must give 500.
        doc("SXCH", "SX.1", "500", "0", "200");
        doc("SXCH", "SX.2", "300", "0", "0");
        // Returns are stored with positive amounts, but a settlement line names them with a
        // negative one. A line of -100 therefore brings GetedMoney here up to +100.
        doc("SXTH", "ST.1", "100", "0", "0");
        // The discount counts against the open amount: 820 less 20 leaves 800, so 800 is accepted
        // and 800.0001 is refused.
        doc("CKJH", "JH.1", "820", "20", "0");
        doc("CKTH", "TH.1", "50", "0", "0");
        // Receivable and payable opening balances share one table and differ by BillType: 1 is
        // settled by receipts, 2 by payments. The review has to check the type as well as the
        // number.
        const auto init = [&](const char* code, int type, const char* bill) {
            exec(u"INSERT INTO ZlInitMoney (BillCode, BillType, UnitCode, BillMoney, GetedMoney, IsSH) "
                 "VALUES (:c, :t, 'K1', :b, 0, 1)"_s,
                 {{u"c"_s, QString::fromLatin1(code)}, {u"t"_s, type}, {u"b"_s, M(QString::fromLatin1(bill)).toVariant()}});
        };
        init("YS.1", 1, "400");
        init("YF.1", 2, "300");
    }

    // Stores a draft receipt or payment of `partner`; its total is the sum
    // of the lines unless given.
    void store(const TMoneyKind& k, const QString& code, const TLines& lines, bool advance = false,
               const QString& partner = u"K1"_s, std::optional<Money> total = {}, std::optional<int> bank = {})
    {
        // The lines go in first and are summed on the way, so the header's total matches them by
        // default. Passing `total` breaks that match on purpose, for the refusals of a differing
        // total.
        Money sum;
        int sh = 1;
        for (const QString& l : lines) {
            // Splits into number, kind text and amount. All three parts must be present, because
            // f[2] is read unchecked.
            const QStringList f = l.split(u'|');
            sum += M(f[2]);
            exec(u"INSERT INTO %1 (BillCode, SH, BusBillCode, BillType, ThisGet) VALUES (:c, :sh, :b, :t, :g)"_s.arg(
                     k.lineTable),
                 {{u"c"_s, code}, {u"sh"_s, sh++}, {u"b"_s, f[0]}, {u"t"_s, f[1]}, {u"g"_s, M(f[2]).toVariant()}});
        }
        // The header is stored as a draft, and it names an account even when the advance option is
        // set. A review out of the advance must therefore ignore a valid BankID, which the check
        // of the other side in reviewThenUnReview relies on.
        exec(u"INSERT INTO %1 (BillCode, UnitCode, GetedMoney, BankID, %2, IsSH) VALUES (:c, :u, :g, :b, :a, 0)"_s.arg(
                 k.headerTable, k.advanceColumn),
             {{u"c"_s, code},
              {u"u"_s, partner},
              {u"g"_s, total.value_or(sum).toVariant()},
              {u"b"_s, bank.value_or(bank_)},
              {u"a"_s, advance ? 1 : 0}});
    }

    // Reads one amount and returns it in Money's own text form, so results can be compared with
    // M(...).ToString() on either engine.
    QString money(const QString& sql, const TParams& p = {})
    {
        return Money::fromVariant(con_->Scalar(sql, p)).ToString();
    }

    // Every settled amount and balance the postings may touch.
    QStringList snapshot()
    {
        // The rows are ordered by code so that two snapshots compare entry by entry. Header states
        // are not part of it, so tests check them separately through state().
        QStringList out;
        for (const char* t : {"SXCH", "SXTH", "CKJH", "CKTH", "ZlInitMoney"}) {
            QSqlQuery q = con_->Exec(u"SELECT BillCode, GetedMoney FROM %1 ORDER BY BillCode"_s.arg(QLatin1String(t)));
            while (q.next())
                out << q.value(0).toString() + u':' + Money::fromVariant(q.value(1)).ToString();
        }
        QSqlQuery q = con_->Exec(u"SELECT CusCode, YsMoney, YfMoney FROM ZlCustom ORDER BY CusCode"_s);
        while (q.next())
            out << u"%1:%2:%3"_s.arg(q.value(0).toString(), Money::fromVariant(q.value(1)).ToString(),
                                     Money::fromVariant(q.value(2)).ToString());
        out << u"bank:"_s + money(u"SELECT BankMoney FROM ZlBank WHERE iID = :i"_s, {{u"i"_s, bank_}});
        return out;
    }

    // Gives the state and the stored name as one text, such as "reviewed a". A draft that nobody
    // has touched reads "draft " with a trailing space, because the name is empty.
    QString state(const TMoneyKind& k, const QString& code) { return ReviewState(*con_, k.headerTable, code); }

    QString settled(const QString& table, const QString& code)
    {
        return money(u"SELECT GetedMoney FROM %1 WHERE BillCode = :c"_s.arg(table), {{u"c"_s, code}});
    }

// A macro because the engine fetched from the data row has to be a name in the test function
// itself. It expands to more than one statement, so it belongs at the top of a test body and not
// under an unbraced if.
#define OPEN_ENGINE()                                                                           \
    JXC_FETCH_ENGINE();                                                                         \
    open(engine)

private Q_SLOTS:
    // Qt Test calls this after each data row, also after a failed one, so the next row opens its
    // engine afresh.
    void cleanup()
    {
        db_.Close();
        con_ = nullptr;
    }

    // One line of each settled kind, paid into the account or out of the
    // advance: the settled amount and the balance after the review, and all
    // back after the un-review, SHMan the un-reviewer.
    void reviewThenUnReview_data()
    {
        AddEngineColumn();
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("line");     // "number|kind text|amount"
        QTest::addColumn<QString>("table");    // the settled document's table
        QTest::addColumn<bool>("advance");
        QTest::addColumn<QString>("settledAfter");
        QTest::addColumn<QString>("balanceAfter"); // YsMoney / YfMoney with the advance, else BankMoney
        // One row holds the expectations for both ways of paying. The loop below turns it into two
        // data rows per engine and picks `bank` or `advance` as the expected balance.
        struct Row {
            const char* name;
            TMoneyKindId kind;
            const char* line;
            const char* table;
            const char* settled;
            const char* bank;    // BankMoney after the review without the advance
            const char* advance; // the advance balance after the review with it
        };
        // Worked from the seed: SX.1 goes from 200 to 500 settled with a line of 300, and the
        // money either enters the account (300) or leaves the advance (1000 - 300 = 700). A return
        // runs the other way: -100 takes 100 from the account or raises the advance to 1100. For
        // payments the account's sign flips: 800 paid gives -800, while the advance still falls,
        // to 200.
        const Row rows[] = {
            {"receipt sale", mkReceipt, "SX.1|销售出货单|300", "SXCH", "500", "300", "700"},
            {"receipt return", mkReceipt, "ST.1|销售退货单|-100", "SXTH", "100", "-100", "1100"},
            {"receipt opening", mkReceipt, "YS.1|期初应收款|150.0001", "ZlInitMoney", "150.0001", "150.0001", "849.9999"},
            {"payment purchase", mkPayment, "JH.1|采购入库单|800", "CKJH", "800", "-800", "200"},
            {"payment return", mkPayment, "TH.1|采购退货单|-50", "CKTH", "50", "50", "1050"},
            {"payment opening", mkPayment, "YF.1|期初应付款|300", "ZlInitMoney", "300", "-300", "700"},
        };
        for (const QString& e : Engines())
            for (const Row& r : rows)
                for (const bool adv : {false, true})
                    EngineRow(e, QString::asprintf("%s %s", r.name, adv ? "advance" : "account"))
                        << int(r.kind) << QString::fromUtf8(r.line)
                        << QString::fromLatin1(r.table) << adv << M(QString::fromLatin1(r.settled)).ToString()
                        << M(QString::fromLatin1(adv ? r.advance : r.bank)).ToString();
    }
    void reviewThenUnReview()
    {
        OPEN_ENGINE();
        QFETCH(int, kind);
        QFETCH(QString, line);
        QFETCH(QString, table);
        QFETCH(bool, advance);
        QFETCH(QString, settledAfter);
        QFETCH(QString, balanceAfter);
        const TMoneyKind& k = MoneyKind(TMoneyKindId(kind));
        const QString bus = line.section(u'|', 0, 0);
        store(k, u"D.1"_s, {line}, advance);
        // Taken after the draft is stored and before the review, as the state the un-review must
        // restore.
        const QStringList before = snapshot();

        // The blanks around the number and the name are deliberate: the review must still find
        // D.1, and the stored name must come out without them.
        const TPostingOutcome r = ReviewSettlement(*con_, k, u" D.1 "_s, u" 审核人 "_s);
        QVERIFY2(r.ok(), qPrintable(r.message));
        QCOMPARE(r.message, u"单据审核已成功。"_s);
        QCOMPARE(state(k, u"D.1"_s), u"reviewed 审核人"_s);
        QCOMPARE(settled(table, bus), settledAfter);
        const QString balance =
            advance ? money(u"SELECT %1 FROM ZlCustom WHERE CusCode = 'K1'"_s.arg(k.advanceBalanceColumn))
                    : money(u"SELECT BankMoney FROM ZlBank WHERE iID = :i"_s, {{u"i"_s, bank_}});
        QCOMPARE(balance, balanceAfter);
        // Nothing else moved: the other side of the money stays.
        const QString otherSide =
            advance ? money(u"SELECT BankMoney FROM ZlBank WHERE iID = :i"_s, {{u"i"_s, bank_}})
                    : money(u"SELECT %1 FROM ZlCustom WHERE CusCode = 'K1'"_s.arg(k.advanceBalanceColumn));
        // A review moves either the account or the advance, so the untouched one must still hold
        // its seeded value: 0 for the account, 1000 for the advance.
        QCOMPARE(otherSide, advance ? M(u"0"_s).ToString() : M(u"1000"_s).ToString());

        const TPostingOutcome u = UnReviewSettlement(*con_, k, u"D.1"_s, u"去审人"_s);
        QVERIFY2(u.ok(), qPrintable(u.message));
        QCOMPARE(u.message, u"单据去审已成功。"_s);
        QCOMPARE(state(k, u"D.1"_s), u"draft 去审人"_s);
        // Comparing the whole snapshot, and not just the one document and balance, also catches a
        // reversal that touches an unrelated row.
        QCOMPARE(snapshot(), before);
    }

    // A receipt of a sale and a return together, and one document settled by
    // two lines: the amounts are summed per document.
    void linesSummedPerDocument_data() { AddEngineRows(); }
    void linesSummedPerDocument()
    {
        OPEN_ENGINE();
        const TMoneyKind& k = MoneyKind(mkReceipt);
        // The two SX.1 lines stand apart on purpose. Together they make 300, exactly what is open,
        // so the sale ends at 200 + 300 = 500. The account receives the net total, 100 - 100 + 200
        // = 200.
        store(k, u"D.1"_s, {u"SX.1|销售出货单|100"_s, u"ST.1|销售退货单|-100"_s, u"SX.1|销售出货单|200"_s});
        const QStringList before = snapshot();
        QVERIFY(ReviewSettlement(*con_, k, u"D.1"_s, u"a"_s).ok());
        QCOMPARE(settled(u"SXCH"_s, u"SX.1"_s), M(u"500"_s).ToString());
        QCOMPARE(settled(u"SXTH"_s, u"ST.1"_s), M(u"100"_s).ToString());
        QCOMPARE(money(u"SELECT BankMoney FROM ZlBank"_s), M(u"200"_s).ToString());
        QVERIFY(UnReviewSettlement(*con_, k, u"D.1"_s, u"a"_s).ok());
        QCOMPARE(snapshot(), before);
    }

    // The state refusals: each kind's text and box, nothing changed.
    void stateRefusals_data() { AddEngineRows(); }
    void stateRefusals()
    {
        OPEN_ENGINE();
        // The kind, its refusal of an un-review of a draft and of a document
        // not there.
        const QList<std::tuple<TMoneyKindId, QString, QString>> kinds{
            {mkReceipt, u"单据已经处于未审核状态，不需执行此操作。"_s, u"当前没有收款单据。"_s},
            {mkPayment, u"单据已经处于去审状态，不需执行此操作。"_s, u"当前没有付款单据。"_s}};
        // Both kinds run on the same account set. The number D.1 can be used twice because each
        // kind has its own header table.
        for (const auto& [id, notReviewed, notFound] : kinds) {
            const TMoneyKind& k = MoneyKind(id);
            const QString line = id == mkReceipt ? u"SX.2|销售出货单|10"_s : u"JH.1|采购入库单|10"_s;
            store(k, u"D.1"_s, {line});
            // D.1 is still a draft here, so the un-review has nothing to take back.
            TPostingOutcome r = UnReviewSettlement(*con_, k, u"D.1"_s, u"a"_s);
            QCOMPARE(r.result, prNotReviewed);
            QCOMPARE(r.message, notReviewed);
            QCOMPARE(r.box, pbWarning);
            // D.9 was not stored. A missing document is reported with the kind's own text and a
            // warning box, unlike a failed posting, which gives the error box.
            r = ReviewSettlement(*con_, k, u"D.9"_s, u"a"_s);
            QCOMPARE(r.result, prNotFound);
            QCOMPARE(r.message, notFound);
            QCOMPARE(r.box, pbWarning);
            QVERIFY(ReviewSettlement(*con_, k, u"D.1"_s, u"a"_s).ok());
            const QStringList reviewed = snapshot();
            // Reviewed again under another name: the state must still read "reviewed a", so a
            // refused review neither posts twice nor overwrites the first reviewer.
            r = ReviewSettlement(*con_, k, u"D.1"_s, u"b"_s);
            QCOMPARE(r.result, prAlreadyReviewed);
            QCOMPARE(r.message, u"单据已经处于审核状态，不需执行此操作。"_s);
            QCOMPARE(state(k, u"D.1"_s), u"reviewed a"_s);
            QCOMPARE(snapshot(), reviewed);
        }
    }

    // Reviews refused with the reason, the whole posting rolled back and the
    // header still a draft. `damage` runs after the save.
    void reviewRefused_data()
    {
        AddEngineColumn();
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("advance");
        QTest::addColumn<QString>("partner");
        QTest::addColumn<QString>("total"); // blank: the lines' sum
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("why");
        const QString notOpen = MoneyTexts::NotOpen;
        for (const QString& en : Engines()) {
            // An empty `total` means the sum of the lines, and an empty `damage` means nothing is
            // changed after the save. The amounts sit one ten-thousandth beyond a limit where a
            // limit is tested.
            const auto row = [&](const char* name, TMoneyKindId k, QStringList lines, bool adv, const QString& partner,
                                 const QString& total, const QString& damage, const QString& why) {
                EngineRow(en, name) << int(k) << lines << adv << partner << total << damage << why;
            };
            row("over-settlement", mkReceipt, {u"SX.1|销售出货单|300.0001"_s}, false, u"K1"_s, {}, {}, notOpen + u"SX.1"_s);
            row("over-settlement of a discounted purchase", mkPayment, {u"JH.1|采购入库单|800.0001"_s}, false, u"K1"_s, {},
                {}, notOpen + u"JH.1"_s);
            // Each line alone fits into the 300 open on SX.2, but together they ask for 300.0001.
            // The check must therefore work on the sum per document and not line by line.
            row("two lines over together", mkReceipt, {u"SX.2|销售出货单|200"_s, u"SX.2|销售出货单|100.0001"_s}, false,
                u"K1"_s, {}, {}, notOpen + u"SX.2"_s);
            row("return settled beyond its amount", mkReceipt, {u"ST.1|销售退货单|-100.0001"_s}, false, u"K1"_s, {}, {},
                notOpen + u"ST.1"_s);
            // The amount must have the sign of its document: positive for sales and purchases,
            // negative for returns. The next row is the opposite case.
            row("sale with a negative amount", mkReceipt, {u"SX.1|销售出货单|-10"_s}, false, u"K1"_s, {}, {},
                notOpen + u"SX.1"_s);
            row("return with a positive amount", mkPayment, {u"TH.1|采购退货单|10"_s}, false, u"K1"_s, {}, {},
                notOpen + u"TH.1"_s);
            // SX.2 belongs to K1 while the receipt is stored for K2.
            row("another partner's document", mkReceipt, {u"SX.2|销售出货单|10"_s}, false, u"K2"_s, {}, {},
                notOpen + u"SX.2"_s);
            // The kind text says receivable, but YF.1 is stored with BillType 2, a payable. The
            // text on the line must not be enough to settle it.
            row("opening balance of the other direction", mkReceipt, {u"YF.1|期初应收款|10"_s}, false, u"K1"_s, {}, {},
                notOpen + u"YF.1"_s);
            // The document was fine when the draft was saved. The review has to judge it as it is
            // stored at posting time.
            row("sale un-reviewed after the save", mkReceipt, {u"SX.2|销售出货单|10"_s}, false, u"K1"_s, {},
                u"UPDATE SXCH SET IsSH = 0 WHERE BillCode = 'SX.2'"_s, notOpen + u"SX.2"_s);
            row("purchase deleted after the save", mkPayment, {u"JH.1|采购入库单|10"_s}, false, u"K1"_s, {},
                u"DELETE FROM CKJH WHERE BillCode = 'JH.1'"_s, notOpen + u"JH.1"_s);
            // The column holds ten-thousandths, so 2999999 is 299.9999, one step short of the 300
            // to be settled.
            row("advance short", mkReceipt, {u"SX.2|销售出货单|300"_s}, true, u"K1"_s, {},
                u"UPDATE ZlCustom SET YsMoney = 2999999 WHERE CusCode = 'K1'"_s, u"客户预收款余额不足结算本次单据，请取消使用预收款结算。"_s);
            // Here the balance is 200.0000 and the line asks for 200.0001. The refusal text is the
            // payment's own.
            row("payment advance short", mkPayment, {u"YF.1|期初应付款|200.0001"_s}, true, u"K1"_s, {},
                u"UPDATE ZlCustom SET YfMoney = 2000000 WHERE CusCode = 'K1'"_s, u"预付款余额不足结算本次单据，请取消使用预付款结算。"_s);
            // The number SX.1 exists, but the kind text is not one that a receipt settles, so the
            // line is refused for its kind before its amount can matter.
            row("unknown kind", mkReceipt, {u"SX.2|销售出货单|10"_s, u"SX.1|销售订单|10"_s}, false, u"K1"_s, {}, {},
                MoneyTexts::UnknownKind + u"SX.1"_s);
            // The header's total is what reaches the account and the lines are what reaches the
            // documents, so a difference in either direction must stop the posting.
            row("total above the lines", mkReceipt, {u"SX.2|销售出货单|10"_s}, false, u"K1"_s, u"10.0001"_s, {},
                MoneyTexts::TotalDiffers);
            row("total below the lines", mkPayment, {u"JH.1|采购入库单|10"_s}, false, u"K1"_s, u"9.9999"_s, {},
                MoneyTexts::TotalDiffers);
            // The sale moves first (tables in order), then the opening
            // balance is refused: the sale's move is rolled back.
            row("failure after a moved document", mkReceipt, {u"YS.1|期初应收款|400.0001"_s, u"SX.1|销售出货单|300"_s},
                false, u"K1"_s, {}, {}, notOpen + u"YS.1"_s);
            // The receipt goes to the account, so no balance of the partner is needed, yet a
            // missing partner still refuses it. The next row asks for the same reason with the
            // advance option set, rather than a text about a short balance.
            row("partner deleted", mkReceipt, {u"SX.2|销售出货单|10"_s}, false, u"K1"_s, {},
                u"DELETE FROM ZlCustom WHERE CusCode = 'K1'"_s, MoneyTexts::PartnerMissing);
            row("partner deleted, advance", mkPayment, {u"JH.1|采购入库单|10"_s}, true, u"K1"_s, {},
                u"DELETE FROM ZlCustom WHERE CusCode = 'K1'"_s, MoneyTexts::PartnerMissing);
            // The draft still carries the iID of an account that is gone. The row after it covers
            // a BankID that is NULL, and both end in the same refusal.
            row("account deleted", mkPayment, {u"JH.1|采购入库单|10"_s}, false, u"K1"_s, {},
                u"DELETE FROM ZlBank"_s, MoneyTexts::AccountMissing);
            row("no account", mkReceipt, {u"SX.2|销售出货单|10"_s}, false, u"K1"_s, {},
                u"UPDATE SXSK SET BankID = NULL"_s, MoneyTexts::AccountMissing);
        }
    }
    void reviewRefused()
    {
        OPEN_ENGINE();
        QFETCH(int, kind);
        QFETCH(QStringList, lines);
        QFETCH(bool, advance);
        QFETCH(QString, partner);
        QFETCH(QString, total);
        QFETCH(QString, damage);
        QFETCH(QString, why);
        const TMoneyKind& k = MoneyKind(TMoneyKindId(kind));
        // An empty text becomes nullopt, which makes store() use the sum of the lines.
        store(k, u"D.1"_s, lines, advance, partner, total.isEmpty() ? std::nullopt : std::optional<Money>(M(total)));
        if (!damage.isEmpty())
            exec(damage);
        // Taken after the damage, so the comparison at the end covers what the review did and not
        // what the row changed itself.
        const QStringList before = snapshot();

        const TPostingOutcome r = ReviewSettlement(*con_, k, u"D.1"_s, u"a"_s);
        QCOMPARE(r.result, prFailed);
        QCOMPARE(r.detail, why);
        QCOMPARE(r.message, u"单据审核失败。"_s + why);
        QCOMPARE(r.box, pbError);
        // No name after the state: the header's own change must be rolled back together with the
        // amounts.
        QCOMPARE(state(k, u"D.1"_s), u"draft "_s);
        QCOMPARE(snapshot(), before);
        // A refusal must end the transaction too, otherwise later statements on this connection
        // would run inside the failed one.
        QVERIFY(!con_->InTransaction());
    }

    // An un-review after the settled amounts moved on: refused, nothing
    // changed, the document stays reviewed.
    void unReviewRefused_data()
    {
        AddEngineColumn();
        QTest::addColumn<QString>("damage");
        for (const QString& e : Engines()) {
            // After the review SX.1 stands at 500. Lowered to 299.9999 it no longer holds the 300
            // to be taken back, and the un-review would push it below zero.
            EngineRow(e, "settled amount lowered") << u"UPDATE SXCH SET GetedMoney = 2999999 WHERE BillCode = 'SX.1'"_s;
            EngineRow(e, "document deleted") << u"DELETE FROM SXCH WHERE BillCode = 'SX.1'"_s;
            // The amount would still allow the reversal, but the sale no longer belongs to the
            // receipt's partner.
            EngineRow(e, "partner changed") << u"UPDATE SXCH SET UnitCode = 'K2' WHERE BillCode = 'SX.1'"_s;
        }
    }
    void unReviewRefused()
    {
        OPEN_ENGINE();
        QFETCH(QString, damage);
        const TMoneyKind& k = MoneyKind(mkReceipt);
        // The SX.2 line could be reversed by itself. With SX.1 refused, the snapshot must show
        // that SX.2 was not reversed either.
        store(k, u"D.1"_s, {u"SX.2|销售出货单|10"_s, u"SX.1|销售出货单|300"_s});
        QVERIFY(ReviewSettlement(*con_, k, u"D.1"_s, u"a"_s).ok());
        exec(damage);
        const QStringList before = snapshot();
        const TPostingOutcome r = UnReviewSettlement(*con_, k, u"D.1"_s, u"b"_s);
        QCOMPARE(r.result, prFailed);
        QCOMPARE(r.detail, MoneyTexts::NotReversible + u"SX.1"_s);
        QCOMPARE(r.message, u"单据去审失败。"_s + r.detail);
        // The name stays a: the refused attempt by b leaves no trace in the header.
        QCOMPARE(state(k, u"D.1"_s), u"reviewed a"_s);
        QCOMPARE(snapshot(), before);
    }

    // Two workstations review two drafts that each settle the whole open
    // amount of one sale: one goes through, the other is refused.
    void twoDraftsSettleOneSale()
    {
        // Needs the server engine, because two connections have to post at the same time.
        JXC_REQUIRE_PG();
        open(u"pg"_s);
        const TMoneyKind& k = MoneyKind(mkReceipt);
        // Both drafts can be stored since saving reserves nothing. The 300 open on SX.1 is claimed
        // only by a review.
        store(k, u"D.1"_s, {u"SX.1|销售出货单|300"_s});
        store(k, u"D.2"_s, {u"SX.1|销售出货单|300"_s});
        // Each station writes its own slot, and the slots are read after both waits have
        // succeeded.
        TPostingOutcome results[2];
        TwoWorkstations stations(db_.ServerDatabase(), u"settlement-two"_s, [&](TAdoConnection& con, int w) {
            results[w] = ReviewSettlement(con, k, w ? u"D.2"_s : u"D.1"_s, u"w"_s);
        });
        QVERIFY(stations.Wait(0, 60000));
        QVERIFY(stations.Wait(1, 60000));
        QCOMPARE(int(results[0].ok()) + int(results[1].ok()), 1);
        const int refused = results[0].ok() ? 1 : 0;
        QCOMPARE(results[refused].detail, MoneyTexts::NotOpen + u"SX.1"_s);
        // 200 + 300 = 500 shows a single posting. Had both reviews checked the open amount before
        // either wrote, the sale would stand at 800.
        QCOMPARE(settled(u"SXCH"_s, u"SX.1"_s), M(u"500"_s).ToString());
        QCOMPARE(money(u"SELECT BankMoney FROM ZlBank"_s), M(u"300"_s).ToString());
        QCOMPARE(state(k, refused ? u"D.2"_s : u"D.1"_s), u"draft "_s);
    }

    // Two receipts naming the same two sales in opposite line order,
    // reviewed and un-reviewed round after round on two workstations: no
    // deadlock, nothing lost, all back at the end.
    void oppositeOrderInParallel()
    {
        JXC_REQUIRE_PG();
        open(u"pg"_s);
        const TMoneyKind& k = MoneyKind(mkReceipt);
        // The amounts are small on purpose: both receipts together ask 50 of each sale, well
        // within the 300 open on each. Neither review can be refused for lack of an open amount,
        // so a failure here comes from the two stations getting in each other's way.
        store(k, u"D.1"_s, {u"SX.1|销售出货单|10"_s, u"SX.2|销售出货单|20"_s});
        store(k, u"D.2"_s, {u"SX.2|销售出货单|30"_s, u"SX.1|销售出货单|40"_s});
        const QStringList before = snapshot();
        // Each round is a review followed by an un-review, so each station makes 60 postings and
        // ends with its receipt as a draft.
        const int rounds = 30;
        QStringList failures[2];
        TwoWorkstations stations(db_.ServerDatabase(), u"settlement-par"_s, [&](TAdoConnection& con, int w) {
            const QString code = w ? u"D.2"_s : u"D.1"_s;
            for (int i = 0; i < rounds; ++i)
                for (const bool review : {true, false}) {
                    const TPostingOutcome r = review ? ReviewSettlement(con, k, code, u"w"_s)
                                                     : UnReviewSettlement(con, k, code, u"w"_s);
                    // Messages are collected and the loop goes on, so a failure shows with its
                    // reason after both stations are done.
                    if (!r.ok())
                        failures[w] << r.message;
                }
        });
        QVERIFY(stations.Wait(0, 120000));
        QVERIFY(stations.Wait(1, 120000));
        QVERIFY2(failures[0].isEmpty(), qPrintable(failures[0].join(u'\n')));
        QVERIFY2(failures[1].isEmpty(), qPrintable(failures[1].join(u'\n')));
        QCOMPARE(snapshot(), before);
        // Posting both once more shows that the rounds left them usable. SX.1 ends at 200 + 10 +
        // 40 = 250, SX.2 at 20 + 30 = 50, and the account at 30 + 70 = 100.
        QVERIFY(ReviewSettlement(*con_, k, u"D.1"_s, u"u"_s).ok());
        QVERIFY(ReviewSettlement(*con_, k, u"D.2"_s, u"u"_s).ok());
        QCOMPARE(settled(u"SXCH"_s, u"SX.1"_s), M(u"250"_s).ToString());
        QCOMPARE(settled(u"SXCH"_s, u"SX.2"_s), M(u"50"_s).ToString());
        QCOMPARE(money(u"SELECT BankMoney FROM ZlBank"_s), M(u"100"_s).ToString());
    }

    // One receipt reviewed on two workstations at once: posted once.
    void sameReceiptTwiceAtOnce()
    {
        JXC_REQUIRE_PG();
        open(u"pg"_s);
        const TMoneyKind& k = MoneyKind(mkReceipt);
        // Stored with the advance option, so a double posting would also show in the partner's
        // balance: 800 instead of 900.
        store(k, u"D.1"_s, {u"SX.2|销售出货单|100"_s}, true);
        // Starts as prFailed so that a station which never reached its review cannot be counted as
        // a success.
        TPostingResult results[2] = {prFailed, prFailed};
        TwoWorkstations stations(db_.ServerDatabase(), u"settlement-same"_s, [&](TAdoConnection& con, int w) {
            results[w] = ReviewSettlement(con, k, u"D.1"_s, u"w"_s).result;
        });
        QVERIFY(stations.Wait(0, 60000));
        QVERIFY(stations.Wait(1, 60000));
        const QList<TPostingResult> both{results[0], results[1]};
        QCOMPARE(both.count(prOk), 1);
        // The loser must see the document as already reviewed, which means it reads the header's
        // state after the winner has finished and not before.
        QCOMPARE(both.count(prAlreadyReviewed), 1);
        QCOMPARE(settled(u"SXCH"_s, u"SX.2"_s), M(u"100"_s).ToString());
        QCOMPARE(money(u"SELECT YsMoney FROM ZlCustom WHERE CusCode = 'K1'"_s), M(u"900"_s).ToString());
    }

private:
};

// The class carries Q_OBJECT and is defined in a source file, so the generated moc file has to be
// included after it, at the end.
JXC_TEST(SettlementPostingTest)

#undef OPEN_ENGINE

} // namespace tst_SettlementPostingTest
#include "tst_SettlementPostingTest.moc"
