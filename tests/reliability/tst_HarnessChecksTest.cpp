// The harness's checks catch what they are there for: after a short mix of
// the seven kinds on a file account set everything agrees, and each kind of
// damage — a document posted twice, a review flag set without its posting,
// a posting without its flag, lost lines, a shared number, a cost moved by
// the wrong price, a stock-in at another price, a stock-out's posting lost,
// a stocktaking difference that is not count less book, a header's quantity
// that is not its lines' sum, a document the journals never saw, and on the
// money side a settled amount off its reviewed lines or beyond what is due,
// a reviewed line naming a draft or another partner's document, a total off
// its lines, an account or advance balance moved twice or not at all, an
// advance below zero, a posting undone behind the journals' back; an
// advance posted twice, flagged without its posting or without moving its
// account, a second or a draft opening balance — is reported, and so is an
// account the bank recount moves.
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "documents/TradingPosting.h"
#include "money/MoneyKinds.h"
#include "money/SettlementPosting.h"
#include "reliability/Harness.h"
#include "support/Fixtures.h"
#include "support/TestRegistry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace tst_HarnessChecksTest {

using namespace Qt::StringLiterals;
using namespace testing_support;
using namespace reliability;

// initTestCase runs the mix once and closes the account set; init gives each case a copy of the
// file and of its journal; the case damages the copy through con_, runs a check and looks for the
// expected text among the violations. No case sees the damage of another, so their order does not
// matter.
class HarnessChecksTest : public QObject {
    Q_OBJECT

    // One short mix, stored once; each case damages its own copy.
    std::unique_ptr<TempAppFolder> app_;
    // Holds the journal of the mix and the copies of all cases; they go together when it is reset.
    std::unique_ptr<QTemporaryDir> dir_;
    QString pristine_, pristineJournal_;
    // Open from init to cleanup, on the current case's copy only.
    std::unique_ptr<TAdoConnection> con_;
    // The journals handed to CheckInvariants, here a single one. A case may clear the list or
    // append to the file, since both are its own.
    QStringList journals_;
    // Numbers the copies, as in copy-1.MDB and journal-1.txt. QFile::copy does not overwrite, so a
    // repeated name would fail the case.
    int copies_ = 0;

    // The first document of a kind in that state whose first line moves
    // stock (a stocktaking line may count what the book says).
    QString firstCode(const QString& header, bool reviewed)
    {
        // MIN makes the choice repeatable. With no match it yields NULL and so an empty string,
        // which the callers check before they damage anything. The quantity must not be zero
        // because some damages add it to the stock, where zero would change nothing.
        return con_
            ->Scalar(u"SELECT MIN(h.BillCode) FROM %1 h JOIN %1_2 l ON l.BillCode = h.BillCode AND l.SH = 1 "
                     "WHERE h.IsSH = %2 AND l.SpQty <> 0"_s.arg(header)
                         .arg(reviewed ? 1 : 0))
            .toString();
    }

    // A document the first reviewed line of a reviewed receipt or payment
    // (`lines`) settles with a non-zero amount, in `table`.
    QString settledCode(const QString& lines, const QString& table)
    {
        // The header table's name is the first four letters of the line table's, SXSK_2 giving
        // SXSK, so this fits four-letter names only. The join to `table` drops lines that settle a
        // document of another table.
        const QString header = lines.left(4);
        return con_
            ->Scalar(u"SELECT MIN(l.BusBillCode) FROM %1 l JOIN %2 h ON h.BillCode = l.BillCode JOIN %3 d ON "
                     "d.BillCode = l.BusBillCode WHERE h.IsSH = 1 AND l.ThisGet <> 0"_s.arg(lines, header, table))
            .toString();
    }
    // The first money document in that state with a non-zero total; `where`
    // narrows it further.
    QString firstMoney(const QString& header, bool reviewed, const QString& where = QString())
    {
        // Receipts and payments keep their total in GetedMoney, the other money documents in
        // BillMoney. A total of zero is passed over, as repeating its posting would move nothing.
        // `where` is appended as it stands and must therefore begin with " AND".
        const QString total = header == u"SXSK"_s || header == u"JHFK"_s ? u"GetedMoney"_s : u"BillMoney"_s;
        return con_
            ->Scalar(u"SELECT MIN(BillCode) FROM %1 WHERE IsSH = %2 AND %3 <> 0 AND EXISTS (SELECT 1 FROM %1_2 l "
                     "WHERE l.BillCode = %1.BillCode)%4"_s.arg(header).arg(reviewed ? 1 : 0).arg(total, where))
            .toString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        app_ = std::make_unique<TempAppFolder>();
        dir_ = std::make_unique<QTemporaryDir>();
        pristine_ = app_->CreateAccountSet();
        pristineJournal_ = dir_->filePath(u"journal.txt"_s);
        TConnectionParams p;
        p.fileName = pristine_;
        // A connection local to this function, so that nothing holds the pristine file once the
        // mix is stored.
        TAdoConnection con(u"harness-checks-mix"_s);
        con.Open(p);
        PrepareAccountSet(con);
        // The global data module is replaced by a fresh one for the mix; cleanupTestCase removes
        // it again. Deleting a null pointer is harmless in C++, so it need not exist beforehand.
        delete dm;
        dm = new Tdm;
        TWorkloadOptions o;
        // Fixed, so that the mix is repeatable. Another seed or fewer operations may miss one of
        // the conditions below, which then fail here and not in some later case.
        o.seed = 2;
        o.operations = 1000;
        o.journalFile = pristineJournal_;
        o.alone = true;
        const TFigures f = RunWorkload(con, o);
        qInfo("%s", qPrintable(f.Report(u"the mix"_s)));
        // An error during the mix would leave an account set whose violations have nothing to do
        // with the damage of a case.
        QVERIFY2(f.errors.isEmpty(), qPrintable(f.errors.join(u'\n')));
        QCOMPARE(f.operations(), o.operations);
        QVERIFY(f.done.value(u"review"_s) > 0 && f.done.value(u"delete"_s) > 0);
        // The clean run below passes over stock-in posted onto negative
        // stock, and over reviews refused for settling more than is open or
        // more than the advance holds.
        QVERIFY(f.ontoShortfall > 0);
        QVERIFY(f.refusals.value(u"review: not open"_s) > 0);
        QVERIFY(f.refusals.value(u"review: advance short"_s) > 0);
        // Every kind the damages take has a draft and a reviewed document.
        for (const char* kind : {"CKJH", "SPRK", "SPCK", "KCPD", "SXSK", "JHFK", "SRDJ", "ZCDJ"})
            for (bool reviewed : {false, true})
                QVERIFY2(con.Scalar(u"SELECT COUNT(*) FROM %1 WHERE IsSH = %2"_s.arg(QLatin1String(kind))
                                        .arg(reviewed ? 1 : 0))
                                 .toLongLong() > 0,
                         kind);
        // The same conditions by which advanceDamageIsReported picks its documents: both
        // BillTypes, draft and reviewed, with an amount that is not zero.
        for (int type : {1, 2})
            for (bool reviewed : {false, true})
                QVERIFY(con.Scalar(u"SELECT COUNT(*) FROM YSYFMoney WHERE BillType = %1 AND ISSH = %2 AND "
                                   "yyMoney <> 0"_s.arg(type)
                                       .arg(reviewed ? 1 : 0))
                            .toLongLong() > 0);
        con.Close(); // the last connection folds the log into the file
    }
    // Qt Test calls this before each test function and each data row, so every row of the tables
    // below starts from undamaged data.
    void init()
    {
        const QString n = QString::number(++copies_);
        const QString file = dir_->filePath(u"copy-"_s + n + u".MDB"_s);
        journals_ = {dir_->filePath(u"journal-"_s + n + u".txt"_s)};
        // Only the one file is copied. That is enough because initTestCase closed its connection,
        // leaving no separate log with changes in it.
        QVERIFY(QFile::copy(pristine_, file));
        QVERIFY(QFile::copy(pristineJournal_, journals_.first()));
        TConnectionParams p;
        p.fileName = file;
        con_ = std::make_unique<TAdoConnection>(u"harness-checks"_s);
        con_->Open(p);
    }
    // Ends the connection before the next copy is opened and before cleanupTestCase removes the
    // folder.
    void cleanup() { con_.reset(); }
    void cleanupTestCase()
    {
        // The pointer is set to null after the delete, so a later test in the same program that
        // also deletes `dm` does not free it twice.
        delete dm;
        dm = nullptr;
        dir_.reset();
        app_.reset();
    }

    // The ground for all the damage cases: were a violation present without damage, a case could
    // find its text by accident.
    void cleanRunAgrees()
    {
        QCOMPARE(CheckInvariants(*con_, journals_), QStringList());
        // Second on purpose: the recount rewrites the account balances, and the invariants have to
        // see what the postings left.
        QCOMPARE(CheckRecount(*con_), QStringList());
    }

    void damageIsReported_data()
    {
        // `damage` names a branch of the test, `kind` the header table it works on, and `reported`
        // a piece of the violation's text. Rewording a message of the checks means changing the
        // rows here as well.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reported");
        QTest::newRow("posted twice") << "post again" << "CKJH" << "stock";
        QTest::newRow("flag without posting") << "flag draft" << "CKJH" << "reviewed, but reviewed";
        QTest::newRow("posting without flag") << "unflag" << "CKJH" << "stock";
        QTest::newRow("lines lost") << "drop lines" << "CKJH" << "is not the sum";
        QTest::newRow("orphan lines") << "drop header" << "CKJH" << "CKJH_2 lines without their document";
        QTest::newRow("shared number") << "copy number" << "CKJH" << "share the number";
        QTest::newRow("wrong cost") << "cost" << "CKJH" << "traded only at";
        // The database stays intact here; without the journals every stored document is one nobody
        // saved.
        QTest::newRow("unknown document") << "forget journal" << "CKJH" << "saved 0 times";
        // This row and the next share the doubled price. The draft is caught by the price on its
        // line; once posted, the goods' cost shows it as well.
        QTest::newRow("stock-in line at another price") << "line price" << "SPRK" << "not at the goods' one price";
        QTest::newRow("stock-in posted at another price") << "post at price" << "SPRK" << "traded only at";
        QTest::newRow("stock-in amount not quantity × price") << "line amount" << "SPRK" << "the amount";
        // Adding the quantity of a stock-out back undoes its effect: from 10, a reviewed stock-out
        // of 3 leaves 7, and adding 3 gives 10 again, as if it had never been posted.
        QTest::newRow("stock-out posting lost") << "post again" << "SPCK" << "stock";
        QTest::newRow("stock-out posting without flag") << "unflag" << "SPCK" << "stock";
        QTest::newRow("stocktaking posted twice") << "post again" << "KCPD" << "stock";
        QTest::newRow("stocktaking difference") << "difference" << "KCPD" << "is not counted";
        QTest::newRow("orphan stock-in line") << "drop header" << "SPRK" << "SPRK_2 lines without their document";
        QTest::newRow("orphan stocktaking line") << "drop header" << "KCPD" << "KCPD_2 lines without their document";
        // The stock-in's number goes into KCPD, so the sharing has to be found across two tables.
        QTest::newRow("number across kinds") << "copy number" << "SPRK" << "share the number";
        QTest::newRow("stock-in quantity") << "quantity" << "SPRK" << "is not the sum";
        QTest::newRow("stock-out quantity") << "quantity" << "SPCK" << "is not the sum";
        QTest::newRow("stock-out lines lost") << "drop lines" << "SPCK" << "is not the sum";
    }
    void damageIsReported()
    {
        QFETCH(QString, damage);
        QFETCH(QString, kind);
        QFETCH(QString, reported);
        const QString lines = kind + u"_2"_s;
        const QString reviewed = firstCode(kind, true);
        const QString draft = firstCode(kind, false);
        // Both are required for every row although a damage uses only one of them. An empty code
        // would make the statement match no row, and the case would fail later with a misleading
        // message.
        QVERIFY(!reviewed.isEmpty() && !draft.isEmpty());
        // `r` serves damages to what a posting did, `d` mostly those to the stored document
        // itself. A draft has not moved the stock, so its damage shows without a stock violation
        // beside it.
        const TParams r{{u"c"_s, reviewed}};
        const TParams d{{u"c"_s, draft}};
        if (damage == u"post again"_s) {
            // The first line's quantity added to its goods once more: a
            // purchase or a stocktaking posted twice, a stock-out's posting
            // lost.
            con_->Execute(u"UPDATE ZlSpInfo SET SpCount = SpCount + (SELECT SpQty FROM %1 WHERE BillCode = :c "
                          "AND SH = 1) WHERE SpCode = (SELECT SpCode FROM %1 WHERE BillCode = :c AND SH = 1)"_s
                              .arg(lines),
                          r);
        } else if (damage == u"flag draft"_s) {
            // The flag alone: no stock moves, and no journal holds a review of this document.
            con_->Execute(u"UPDATE %1 SET IsSH = 1 WHERE BillCode = :c"_s.arg(kind), d);
        } else if (damage == u"unflag"_s) {
            // The reverse: the stock keeps the movement, but no reviewed document accounts for it
            // any more.
            con_->Execute(u"UPDATE %1 SET IsSH = 0 WHERE BillCode = :c"_s.arg(kind), r);
        } else if (damage == u"drop lines"_s) {
            // The header keeps its BillQty, which now stands against no lines at all.
            con_->Execute(u"DELETE FROM %1 WHERE BillCode = :c"_s.arg(lines), d);
        } else if (damage == u"drop header"_s) {
            con_->Execute(u"DELETE FROM %1 WHERE BillCode = :c"_s.arg(kind), d);
        } else if (damage == u"copy number"_s) {
            // Each table's key allows it: the number again in another kind.
            const QString other = kind == u"CKJH"_s ? u"SXCH"_s : u"KCPD"_s;
            // `other` must differ from `kind`, or the insert would meet the number in its own
            // table. As written, a row for KCPD would need another choice here.
            con_->Execute(u"INSERT INTO %1 (BillCode, IsSH) VALUES (:c, 0)"_s.arg(other), d);
        } else if (damage == u"cost"_s) {
            // Touches one fixed good; the documents picked above play no part in this damage.
            con_->Execute(u"UPDATE ZlSpInfo SET SpCosPrice = SpCosPrice + 1 WHERE SpCode = 'RG02'"_s);
        } else if (damage == u"forget journal"_s) {
            journals_.clear();
        } else if (damage == u"line price"_s || damage == u"post at price"_s) {
            // Twice the price on every line, the amounts with it (so only
            // the price is off); posted through the program's review.
            con_->Execute(u"UPDATE %1 SET SpPrice = SpPrice * 2, SpMoney = SpMoney * 2 WHERE BillCode = :c"_s.arg(lines),
                          d);
            // The price has to be changed before the review, so that the posting takes it over.
            // The kind is fixed to stock-in, so this damage fits SPRK rows only.
            if (damage == u"post at price"_s) {
                const TPostingOutcome o = ReviewBill(*con_, TradingKind(tkStockIn), draft, u"checks"_s);
                QVERIFY2(o.ok(), qPrintable(o.message));
            }
        } else if (damage == u"line amount"_s) {
            // Quantity and price stay as they are, so only the product no longer matches.
            con_->Execute(u"UPDATE %1 SET SpMoney = SpMoney + 1 WHERE BillCode = :c AND SH = 1"_s.arg(lines), d);
        } else if (damage == u"difference"_s) {
            // The counted and the book quantity stay, so their difference no longer equals SpQty.
            // On a draft this leaves the stock alone.
            con_->Execute(u"UPDATE %1 SET SpQty = SpQty + 2500 WHERE BillCode = :c AND SH = 1"_s.arg(lines), d);
        } else if (damage == u"quantity"_s) {
            con_->Execute(u"UPDATE %1 SET BillQty = BillQty + 2500 WHERE BillCode = :c"_s.arg(kind), d);
        } else {
            // Catches a damage name in the data that no branch knows; without it such a row would
            // run on undamaged data.
            QFAIL("unknown damage");
        }
        const QStringList v = CheckInvariants(*con_, journals_);
        // One violation containing the text is enough, since a damage often breaks several rules
        // at once. The match is on part of the text and respects case; on failure all violations
        // are shown.
        QVERIFY2(!v.filter(reported).isEmpty(), qPrintable(v.join(u'\n')));
    }

    // The money side: `kind` the table damaged (or the line table of the
    // receipts or payments whose settled document `target` is damaged).
    void moneyDamageIsReported_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("kind");
        // What `target` means depends on the row: the settled document's table for a line table, a
        // balance column of ZlCustom for the advances, a second header table for a shared number.
        // Where it is not needed it is empty.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("reported");
        QTest::newRow("sale settled again") << "settle again" << "SXSK_2" << "SXCH" << "but the reviewed lines";
        QTest::newRow("return settled again") << "settle again" << "SXSK_2" << "SXTH" << "but the reviewed lines";
        QTest::newRow("opening payable settled again")
            << "settle again" << "JHFK_2" << "ZlInitMoney" << "but the reviewed lines";
        QTest::newRow("purchase settled again") << "settle again" << "JHFK_2" << "CKJH" << "but the reviewed lines";
        // With NotGetMoney raised to the whole BillMoney nothing remains due, so an amount already
        // settled lies outside the range.
        QTest::newRow("sale settled beyond due") << "due" << "SXSK_2" << "SXCH" << "outside 0";
        QTest::newRow("settled sale a draft") << "unflag named" << "SXSK_2" << "SXCH" << "which is not a reviewed";
        QTest::newRow("settled purchase another partner's")
            << "other partner" << "JHFK_2" << "CKJH" << "which is not a reviewed";
        QTest::newRow("line of the wrong sign") << "line sign" << "SXSK_2" << "SXCH" << "the wrong sign";
        QTest::newRow("line of an unknown kind") << "line kind" << "JHFK_2" << "CKJH" << "unknown kind";
        QTest::newRow("receipt total") << "total" << "SXSK" << "" << "is not the sum";
        QTest::newRow("payment total") << "total" << "JHFK" << "" << "is not the sum";
        QTest::newRow("income line") << "fee line" << "SRDJ" << "" << "is not the sum";
        QTest::newRow("expense line") << "fee line" << "ZCDJ" << "" << "is not the sum";
        // The text looked for is the column name: the check compares the account's BankMoney with
        // what the reviewed documents give.
        QTest::newRow("income posted twice") << "account again" << "SRDJ" << "" << "BankMoney";
        QTest::newRow("receipt posted twice") << "account again" << "SXSK" << "" << "BankMoney";
        QTest::newRow("expense flag without posting") << "flag draft" << "ZCDJ" << "" << "BankMoney";
        QTest::newRow("payment posting without flag") << "unflag account" << "JHFK" << "" << "BankMoney";
        QTest::newRow("receipt advance taken twice") << "advance" << "SXSK" << "YsMoney" << "YsMoney";
        QTest::newRow("payment advance taken twice") << "advance" << "JHFK" << "YfMoney" << "YfMoney";
        // Sets the balance outright to -1, where the two rows above only take 1 off and need not
        // end below zero.
        QTest::newRow("advance below zero") << "advance negative" << "SXSK" << "YsMoney" << "below zero";
        QTest::newRow("orphan receipt line") << "drop header" << "SXSK" << "" << "SXSK_2 lines without their document";
        QTest::newRow("orphan expense line") << "drop header" << "ZCDJ" << "" << "ZCDJ_2 lines without their document";
        QTest::newRow("number across money kinds") << "copy number" << "SRDJ" << "ZCDJ" << "share the number";
        QTest::newRow("number across goods and money") << "copy number" << "JHFK" << "CKJH" << "share the number";
        // The un-review goes through the program, so all amounts agree; only the count of reviews
        // in the journals contradicts the flag.
        QTest::newRow("receipt un-reviewed unjournaled") << "unjournaled" << "SXSK" << "" << "but reviewed";
        QTest::newRow("income un-reviewed unjournaled") << "unjournaled" << "SRDJ" << "" << "but reviewed";
    }
    void moneyDamageIsReported()
    {
        QFETCH(QString, damage);
        QFETCH(QString, kind);
        QFETCH(QString, target);
        QFETCH(QString, reported);
        // The suffix decides the shape of the case: a line table leads to a document settled by a
        // reviewed receipt or payment, a header table to the receipt, payment, income or expense
        // itself.
        if (kind.endsWith(u"_2"_s)) {
            // A document with a non-zero reviewed line is needed: changing the sign of zero, or
            // leaving nothing due where nothing was settled, would break no rule.
            const QString named = settledCode(kind, target);
            QVERIFY2(!named.isEmpty(), qPrintable(target));
            const TParams n{{u"c"_s, named}};
            // The first reviewed line naming it.
            const QString line = u"(SELECT MIN(l.BillCode) FROM %1 l JOIN %2 h ON h.BillCode = l.BillCode "
                                 "WHERE h.IsSH = 1 AND l.BusBillCode = :c AND l.ThisGet <> 0)"_s.arg(kind, kind.left(4));
            // The first four damages change the settled document and leave the line that names it
            // alone; the last two change the line. In the first, GetedMoney grows by 1 while the
            // lines keep their sum, so with 40 settled the document says 41 against 40.
            if (damage == u"settle again"_s)
                con_->Execute(u"UPDATE %1 SET GetedMoney = GetedMoney + 1 WHERE BillCode = :c"_s.arg(target), n);
            else if (damage == u"due"_s)
                con_->Execute(u"UPDATE %1 SET NotGetMoney = BillMoney WHERE BillCode = :c"_s.arg(target), n);
            else if (damage == u"unflag named"_s)
                con_->Execute(u"UPDATE %1 SET IsSH = 0 WHERE BillCode = :c"_s.arg(target), n);
            else if (damage == u"other partner"_s)
                con_->Execute(u"UPDATE %1 SET UnitCode = 'K99999' WHERE BillCode = :c"_s.arg(target), n);
            else if (damage == u"line sign"_s)
                con_->Execute(u"UPDATE %1 SET ThisGet = -ThisGet WHERE BusBillCode = :c AND BillCode = %2"_s.arg(kind, line), n);
            else if (damage == u"line kind"_s)
                con_->Execute(u"UPDATE %1 SET BillType = '其它单据' WHERE BusBillCode = :c AND BillCode = %2"_s.arg(kind, line), n);
            else
                QFAIL("unknown damage");
        } else {
            const QString reviewed = firstMoney(kind, true);
            const QString draft = firstMoney(kind, false);
            QVERIFY(!reviewed.isEmpty() && !draft.isEmpty());
            const TParams r{{u"c"_s, reviewed}};
            const TParams d{{u"c"_s, draft}};
            const QString total = kind == u"SXSK"_s || kind == u"JHFK"_s ? u"GetedMoney"_s : u"BillMoney"_s;
            // The flag of a receipt or payment that draws on the partner's advance. It is used
            // only where `settles` holds below, so its value for income and expense does not
            // matter.
            const QString advance = kind == u"SXSK"_s ? u"IFYS"_s : u"IFYF"_s;
            if (damage == u"total"_s) {
                // On a draft, so the lines' sum is the only thing contradicted and no balance is
                // involved.
                con_->Execute(u"UPDATE %1 SET %2 = %2 + 1 WHERE BillCode = :c"_s.arg(kind, total), d);
            } else if (damage == u"fee line"_s) {
                // Every line of the draft grows by 1 and BillMoney stays: with two lines the sum
                // is 2 above the total.
                con_->Execute(u"UPDATE %1_2 SET FeeMoney = FeeMoney + 1 WHERE BillCode = :c"_s.arg(kind), d);
            } else if (damage == u"account again"_s || damage == u"unflag account"_s) {
                // A reviewed one that went through its account.
                const bool settles = kind == u"SXSK"_s || kind == u"JHFK"_s;
                // One paid from the advance left the account alone, so repeating or unflagging it
                // would test something else. COALESCE counts an empty flag as not set; income and
                // expense have no such flag and take no further condition.
                const QString through =
                    firstMoney(kind, true, settles ? u" AND COALESCE(%1, 0) = 0"_s.arg(advance) : QString());
                QVERIFY(!through.isEmpty());
                const TParams t{{u"c"_s, through}};
                // The first branch adds the total to the account once more, which repeats a
                // posting only for money coming in, as in the receipt and income rows. The second
                // leaves the balance and takes away the flag that accounted for it.
                if (damage == u"account again"_s)
                    con_->Execute(u"UPDATE ZlBank SET BankMoney = BankMoney + (SELECT %2 FROM %1 WHERE BillCode = :c) "
                                  "WHERE iID = (SELECT BankID FROM %1 WHERE BillCode = :c)"_s.arg(kind, total),
                                  t);
                else
                    con_->Execute(u"UPDATE %1 SET IsSH = 0 WHERE BillCode = :c"_s.arg(kind), t);
            } else if (damage == u"flag draft"_s) {
                // The account is not touched, so it now stands higher than the reviewed expenses
                // allow, by the draft's total.
                con_->Execute(u"UPDATE %1 SET IsSH = 1 WHERE BillCode = :c"_s.arg(kind), d);
            } else if (damage == u"advance"_s) {
                // `target` is a column name here. One unit less than the reviewed documents give
                // looks like an advance drawn on twice.
                con_->Execute(u"UPDATE ZlCustom SET %1 = %1 - 1 WHERE CusCode = 'K00001'"_s.arg(target));
            } else if (damage == u"advance negative"_s) {
                con_->Execute(u"UPDATE ZlCustom SET %1 = -1 WHERE CusCode = 'K00001'"_s.arg(target));
            } else if (damage == u"drop header"_s) {
                con_->Execute(u"DELETE FROM %1 WHERE BillCode = :c"_s.arg(kind), d);
            } else if (damage == u"copy number"_s) {
                // The number is the draft's, and `target` is another table than `kind`, so the
                // insert does not meet the same number there.
                con_->Execute(u"INSERT INTO %1 (BillCode, IsSH) VALUES (:c, 0)"_s.arg(target), d);
            } else if (damage == u"unjournaled"_s) {
                // Through the program's own un-review, but not in any journal.
                const TMoneyKind& k = MoneyKind(kind == u"SXSK"_s ? mkReceipt : mkIncome);
                // Receipts and payments are un-reviewed by the settlement service, income and
                // expense by the one for fee bills. The choice of `k` above covers SXSK and
                // otherwise income, so only those two kinds can be used with this damage.
                const TPostingOutcome o = k.settles ? UnReviewSettlement(*con_, k, reviewed, u"checks"_s)
                                                    : UnReviewFeeBill(*con_, k, reviewed, u"checks"_s);
                QVERIFY2(o.ok(), qPrintable(o.message));
            } else {
                QFAIL("unknown damage");
            }
        }
        const QStringList v = CheckInvariants(*con_, journals_);
        QVERIFY2(!v.filter(reported).isEmpty(), qPrintable(v.join(u'\n')));
    }

    // Advances, opening balances and the recount: `type` the advance's
    // BillType the damage takes; `check` "invariants" or "recount".
    void advanceDamageIsReported_data()
    {
        QTest::addColumn<QString>("damage");
        // 1 is an advance receipt with its balance in YsMoney, 2 an advance payment with YfMoney.
        // 0 marks damages that need no advance document.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("reported");
        QTest::newRow("advance receipt posted twice") << "balance again" << 1 << "invariants" << "YsMoney";
        QTest::newRow("advance payment posted twice") << "balance again" << 2 << "invariants" << "YfMoney";
        QTest::newRow("advance receipt flag without posting") << "flag draft" << 1 << "invariants" << "YsMoney";
        // The same damage as in the row above, but looked for on the account: a flagged advance
        // without its posting is missing from both the partner's balance and BankMoney.
        QTest::newRow("advance payment flag without posting") << "flag draft" << 2 << "invariants" << "BankMoney";
        QTest::newRow("advance receipt account lost") << "account lost" << 1 << "invariants" << "BankMoney";
        QTest::newRow("advance payment account lost") << "account lost" << 2 << "invariants" << "BankMoney";
        QTest::newRow("advance un-done unjournaled") << "undo" << 1 << "invariants" << "but reviewed";
        QTest::newRow("advance state empty") << "state" << 2 << "invariants" << "ISSH is";
        QTest::newRow("advance number shared") << "copy number" << 1 << "invariants" << "share the number";
        QTest::newRow("opening balance a draft") << "opening draft" << 1 << "invariants" << "stored with IsSH";
        QTest::newRow("second opening balance") << "opening again" << 2 << "invariants" << "one allowed";
        QTest::newRow("opening balance unknown") << "opening unjournaled" << 1 << "invariants" << "saved 0 times";
        QTest::newRow("account opening changed") << "account opening" << 0 << "invariants" << "BankInitMoney";
        // The two recount rows damage only BankMoney, which the bank recount rebuilds; the account
        // it has to correct is the violation.
        QTest::newRow("recount of an account holding its opening")
            << "opening in movements" << 0 << "recount" << "the recount moves";
        QTest::newRow("recount of an advance's account lost")
            << "account lost" << 2 << "recount" << "the recount moves";
    }
    void advanceDamageIsReported()
    {
        QFETCH(QString, damage);
        QFETCH(int, type);
        QFETCH(QString, check);
        QFETCH(QString, reported);
        // The type is captured, so the calls below choose only between draft and reviewed. Without
        // a match the code is an empty string.
        const auto first = [this, type](int isSh) {
            return con_
                ->Scalar(u"SELECT MIN(BillCode) FROM YSYFMoney WHERE BillType = %1 AND ISSH = %2 AND yyMoney <> 0"_s
                             .arg(type)
                             .arg(isSh))
                .toString();
        };
        const QString reviewed = first(1), draft = first(0);
        // Rows of type 0 find no document and use none, so they are exempt.
        if (type)
            QVERIFY(!reviewed.isEmpty() && !draft.isEmpty());
        const TParams r{{u"c"_s, reviewed}};
        const QString balance = type == 1 ? u"YsMoney"_s : u"YfMoney"_s;
        // This subquery and the two conditions below all read the advance through the same :c, so
        // one parameter set serves any statement put together from them.
        const QString amount = u"(SELECT yyMoney FROM YSYFMoney WHERE BillCode = :c)"_s;
        const QString bankSign = type == 1 ? u"+"_s : u"-"_s;
        const QString ofPartner = u" WHERE CusCode = (SELECT CusCode FROM YSYFMoney WHERE BillCode = :c)"_s;
        const QString ofAccount = u" WHERE iID = (SELECT BankID FROM YSYFMoney WHERE BillCode = :c)"_s;
        // Only the partner's balance moves. The account still agrees, so the violation has to name
        // the balance column.
        if (damage == u"balance again"_s) {
            con_->Execute(u"UPDATE ZlCustom SET %1 = %1 + %2"_s.arg(balance, amount) + ofPartner, r);
        } else if (damage == u"flag draft"_s) {
            con_->Execute(u"UPDATE YSYFMoney SET ISSH = 1 WHERE BillCode = :c"_s, {{u"c"_s, draft}});
        } else if (damage == u"account lost"_s) {
            // The sign opposite to the posting's takes the movement back: an advance receipt of
            // 100 had added 100 to the account and now loses it, an advance payment gets its
            // amount returned.
            con_->Execute(u"UPDATE ZlBank SET BankMoney = BankMoney %1 %2"_s.arg(bankSign == u"+"_s ? u"-"_s : u"+"_s,
                                                                                amount) +
                              ofAccount,
                          r);
        } else if (damage == u"undo"_s) {
            // Taken back whole, balances and all, but by no workstation.
            con_->Execute(u"UPDATE ZlCustom SET %1 = %1 - %2"_s.arg(balance, amount) + ofPartner, r);
            // The amount is subtracted, which takes back a receipt only; the row with this damage
            // has type 1.
            con_->Execute(u"UPDATE ZlBank SET BankMoney = BankMoney - %1"_s.arg(amount) + ofAccount, r);
            con_->Execute(u"UPDATE YSYFMoney SET ISSH = 0 WHERE BillCode = :c"_s, r);
        } else if (damage == u"state"_s) {
            // Empty is neither draft nor reviewed, so the document belongs to no state the check
            // accepts.
            con_->Execute(u"UPDATE YSYFMoney SET ISSH = NULL WHERE BillCode = :c"_s, {{u"c"_s, draft}});
        } else if (damage == u"copy number"_s) {
            con_->Execute(u"INSERT INTO SXSK (BillCode, IsSH) VALUES (:c, 0)"_s, {{u"c"_s, draft}});
        } else if (damage == u"opening draft"_s) {
            // Opening balances are stored as reviewed from the start, so a 0 in the flag is itself
            // the violation.
            con_->Execute(u"UPDATE ZlInitMoney SET IsSH = 0 WHERE BillCode = "
                          "(SELECT MIN(BillCode) FROM ZlInitMoney WHERE BillType = %1)"_s.arg(type));
        } else if (damage == u"opening again"_s || damage == u"opening unjournaled"_s) {
            // A partner's second one, or one no workstation stored.
            const QString partner =
                damage == u"opening again"_s
                    ? con_->Scalar(u"SELECT MIN(UnitCode) FROM ZlInitMoney WHERE BillType = %1"_s.arg(type)).toString()
                    : u"K99999"_s;
            // Empty when the mix stored no opening balance of this type, and then there would be
            // nothing to double.
            QVERIFY(!partner.isEmpty());
            // Stored as reviewed and with nothing settled, so the row itself is in order; what
            // breaks the rule is the second one for a partner, or the number missing from the
            // journals.
            con_->Execute(u"INSERT INTO ZlInitMoney (BillCode, BillType, UnitCode, BillMoney, GetedMoney, IsSH) "
                          "VALUES ('YS.DAMAGE-1', :t, :u, 1, 0, 1)"_s,
                          {{u"t"_s, type}, {u"u"_s, partner}});
        } else if (damage == u"account opening"_s) {
            // Changes the opening balance and not BankMoney, so the check has to compare that
            // column too.
            con_->Execute(u"UPDATE ZlBank SET BankInitMoney = BankInitMoney + 1 WHERE BankCode = 'B01'"_s);
        } else if (damage == u"opening in movements"_s) {
            // BankMoney holds the movements without the opening balance. With an opening of 500
            // and movements of 80 it now reads 580, and the recount brings it back to 80.
            con_->Execute(u"UPDATE ZlBank SET BankMoney = BankMoney + BankInitMoney WHERE BankCode = 'B02'"_s);
        } else {
            QFAIL("unknown damage");
        }
        // The recount check needs no journals: it runs the bank recount on the damaged copy and
        // reports the accounts that changed.
        const QStringList v = check == u"recount"_s ? CheckRecount(*con_) : CheckInvariants(*con_, journals_);
        QVERIFY2(!v.filter(reported).isEmpty(), qPrintable(v.join(u'\n')));
    }

    // A killed workstation's last operation has no outcome in its journal:
    // either ending of it is accepted, nothing else.
    void pendingOperationEitherWay()
    {
        const QString draft = firstCode(u"CKJH"_s, false);
        // The line is added to the case's own copy of the journal. Its fields are separated by
        // tabs, with ? where an outcome would stand, then operation, kind and number. Closing the
        // file writes it out before the check reads it.
        QFile f(journals_.first());
        QVERIFY(f.open(QIODevice::Append));
        f.write(u"?\treview\tCKJH\t%1\n"_s.arg(draft).toUtf8());
        f.close();
        // First ending: the review never happened. The document is still a draft, and the open
        // line must not count as a review.
        QCOMPARE(CheckInvariants(*con_, journals_), QStringList());
        // Second ending, with the flag alone. The journal side accepts the review now, but the
        // stock was not moved, so the stock violation must remain: an open operation excuses its
        // own uncertainty and not a half-done posting.
        con_->Execute(u"UPDATE CKJH SET IsSH = 1 WHERE BillCode = :c"_s, {{u"c"_s, draft}});
        QVERIFY(CheckInvariants(*con_, journals_).filter(u"reviewed, but reviewed"_s).isEmpty());
        QVERIFY(!CheckInvariants(*con_, journals_).filter(u"stock"_s).isEmpty());
    }
};

JXC_TEST(HarnessChecksTest)

} // namespace tst_HarnessChecksTest
#include "tst_HarnessChecksTest.moc"
