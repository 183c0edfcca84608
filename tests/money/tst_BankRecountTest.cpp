// The bank balance recount on both engines: BankMoney rebuilt from the
// reviewed documents of the six kinds with their signs, drafts and
// advance-paid receipts and payments left out, 0 for an account without
// any, BankInitMoney untouched; the incremental postings and the rebuild
// agree after a random run of reviews; a failure changes nothing; on the
// server a review held open while the recount starts is counted once.
#include "core/db/TTransaction.h"
#include "core/db/Money.h"
#include "money/BankRecount.h"
#include "money/MoneyKinds.h"
#include "money/SettlementPosting.h"
#include "support/EngineRows.h"
#include "support/Fixtures.h"
#include "support/TestRegistry.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>
#include <memory>
#include <semaphore>

namespace tst_BankRecountTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Each test puts accounts and documents straight into real tables, runs BankRecount on them and
// compares the balances read back as text. open() must come first, because it picks the engine,
// sets con_ and empties the tables; addBank, addDoc and the reading helpers then all work through
// con_ until cleanup() closes the set. addDoc writes header rows with their review state already
// set and moves no balance, so an account disagrees with its documents until the recount runs.
// Tests that go through the real postings insert their own header and line rows instead.
Money M(const QString& text) { return Money::Parse(text).value(); }

// open() creates and empties exactly these tables, so a table that a new test or posting touches
// has to be added here, or rows of an earlier run could remain in it.
const QStringList kTables{u"SRDJ"_s, u"SRDJ_2"_s, u"ZCDJ"_s, u"ZCDJ_2"_s, u"SXSK"_s, u"SXSK_2"_s, u"JHFK"_s,
                          u"JHFK_2"_s, u"YSYFMoney"_s, u"SXCH"_s, u"CKJH"_s, u"ZlCustom"_s, u"ZlBank"_s};

// A document of one of the six kinds, as a table row names it.
enum TDocKind { dkIncome, dkExpense, dkReceipt, dkPayment, dkAdvanceIn, dkAdvanceOut };

} // namespace

// The accounts' starting balances are mostly wrong on purpose: a recount that added to the old
// balance, or skipped an account, would then show up in the comparison.
class BankRecountTest : public QObject {
    Q_OBJECT

    EngineAccountSet db_{u"bankrecount"_s};
    // Borrowed from db_, which owns the connection. It is valid only between open() and cleanup().
    TAdoConnection* con_ = nullptr;

    // The rows are deleted even right after opening, so each data row starts from empty tables
    // whatever the account set still holds from the row before.
    void open(const QString& engine)
    {
        con_ = &db_.Open(engine, kTables);
        for (const QString& t : kTables)
            con_->Execute(u"DELETE FROM "_s + t);
    }

    // Returns the new account's iID, found again by its code, so codes must be unique within a
    // test. The balance is a QVariant so that a caller can store NULL as well as an amount.
    int addBank(const QString& code, const QVariant& money, const QString& init = u"50"_s)
    {
        con_->Execute(u"INSERT INTO ZlBank (BankName, BankCode, BankMoney, BankInitMoney) VALUES (:c, :c, :m, :i)"_s,
                      {{u"c"_s, code}, {u"m"_s, money}, {u"i"_s, M(init).toVariant()}});
        return con_->Scalar(u"SELECT iID FROM ZlBank WHERE BankCode = :c"_s, {{u"c"_s, code}}).toInt();
    }

    // Stores one header row; `flag` is IFYS / IFYF of receipts and payments
    // (an invalid variant leaves it empty), `amount` empty stores no amount.
    void addDoc(TDocKind kind, const QString& code, int bank, const QString& amount, bool reviewed,
                const QVariant& flag = 0, QDate date = QDate(2026, 3, 1))
    {
        const QVariant m = amount.isEmpty() ? QVariant() : M(amount).toVariant();
        // Only the values that all the insert statements share go in here; the flag and the
        // advance type are added in the branches whose SQL names them. For income, expense and
        // advances the flag argument therefore has no effect.
        TParams p{{u"c"_s, code}, {u"b"_s, bank}, {u"m"_s, m}, {u"s"_s, reviewed ? 1 : 0}, {u"d"_s, date}};
        switch (kind) {
        case dkIncome:
        case dkExpense:
            con_->Execute(u"INSERT INTO %1 (BillCode, dDate, BillMoney, BankID, IsSH) VALUES (:c, :d, :m, :b, :s)"_s
                              .arg(kind == dkIncome ? u"SRDJ"_s : u"ZCDJ"_s),
                          p);
            break;
        case dkReceipt:
        case dkPayment:
            p.insert(u"f"_s, flag);
            con_->Execute(u"INSERT INTO %1 (BillCode, dDate, UnitCode, GetedMoney, BankID, %2, IsSH) "
                          "VALUES (:c, :d, 'K1', :m, :b, :f, :s)"_s
                              .arg(kind == dkReceipt ? u"SXSK"_s : u"JHFK"_s, kind == dkReceipt ? u"IFYS"_s : u"IFYF"_s),
                          p);
            break;
        case dkAdvanceIn:
        case dkAdvanceOut:
            // Both advance kinds live in one table and differ only in BillType, 1 for money coming
            // in and 2 for money going out. The recount has to take the sign from that column, not
            // from the table.
            p.insert(u"t"_s, kind == dkAdvanceIn ? 1 : 2);
            con_->Execute(u"INSERT INTO YSYFMoney (BillCode, BillType, dDate, CusCode, yyMoney, BankID, ISSH) "
                          "VALUES (:c, :t, :d, 'K1', :m, :b, :s)"_s,
                          p);
            break;
        }
    }

    // A NULL balance comes back as the text "null", so an account that the recount never wrote
    // cannot pass for one with the balance 0.
    QString bankMoney(int id)
    {
        const QVariant v = con_->Scalar(u"SELECT BankMoney FROM ZlBank WHERE iID = :i"_s, {{u"i"_s, id}});
        return v.isNull() ? u"null"_s : Money::fromVariant(v).ToString();
    }
    QString initMoney(int id)
    {
        return Money::fromVariant(con_->Scalar(u"SELECT BankInitMoney FROM ZlBank WHERE iID = :i"_s, {{u"i"_s, id}}))
            .ToString();
    }
    // One text per account, in iID order so that two snapshots compare directly. The opening
    // amount is included, so comparing snapshots also catches a change to BankInitMoney.
    QStringList balances()
    {
        QStringList out;
        QSqlQuery q = con_->Exec(u"SELECT iID, BankMoney, BankInitMoney FROM ZlBank ORDER BY iID"_s);
        while (q.next())
            out << u"%1:%2:%3"_s.arg(q.value(0).toString(), Money::fromVariant(q.value(1)).ToString(),
                                     Money::fromVariant(q.value(2)).ToString());
        return out;
    }

private Q_SLOTS:
    // Qt Test runs this after every data row, also when a failed check has left the test function
    // early, so the next open() never meets a connection still in use.
    void cleanup()
    {
        db_.Close();
        con_ = nullptr;
    }

    // One document on a damaged account: what it adds; a second account
    // without documents gets 0; neither opening amount moves.
    void oneDocument_data()
    {
        AddEngineColumn();
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("reviewed");
        QTest::addColumn<QVariant>("flag");
        QTest::addColumn<QString>("expected");
        for (const QString& en : Engines()) {
            // The fourth decimal is there to catch a rebuild that rounds or sums in floating
            // point.
            EngineRow(en, "income") << int(dkIncome) << u"100.0001"_s << true << QVariant(0) << u"100.0001"_s;
            EngineRow(en, "income, negative") << int(dkIncome) << u"-30"_s << true << QVariant(0) << u"-30"_s;
            EngineRow(en, "income draft") << int(dkIncome) << u"100"_s << false << QVariant(0) << u"0"_s;
            EngineRow(en, "expense") << int(dkExpense) << u"20.25"_s << true << QVariant(0) << u"-20.25"_s;
            EngineRow(en, "expense draft") << int(dkExpense) << u"20"_s << false << QVariant(0) << u"0"_s;
            EngineRow(en, "receipt") << int(dkReceipt) << u"300"_s << true << QVariant(0) << u"300"_s;
            // An empty advance flag counts the same as 0: the receipt did move the bank account. A
            // plain comparison with 0 in SQL would drop this row, since NULL = 0 is not true.
            EngineRow(en, "receipt, flag empty") << int(dkReceipt) << u"300"_s << true << QVariant() << u"300"_s;
            EngineRow(en, "receipt from advance") << int(dkReceipt) << u"300"_s << true << QVariant(1) << u"0"_s;
            EngineRow(en, "receipt draft") << int(dkReceipt) << u"300"_s << false << QVariant(0) << u"0"_s;
            EngineRow(en, "payment") << int(dkPayment) << u"40"_s << true << QVariant(0) << u"-40"_s;
            EngineRow(en, "payment from advance") << int(dkPayment) << u"40"_s << true << QVariant(1) << u"0"_s;
            EngineRow(en, "payment draft") << int(dkPayment) << u"40"_s << false << QVariant(0) << u"0"_s;
            EngineRow(en, "advance receipt") << int(dkAdvanceIn) << u"60"_s << true << QVariant(0) << u"60"_s;
            EngineRow(en, "advance receipt draft") << int(dkAdvanceIn) << u"60"_s << false << QVariant(0) << u"0"_s;
            EngineRow(en, "advance payment") << int(dkAdvanceOut) << u"15"_s << true << QVariant(0) << u"-15"_s;
            EngineRow(en, "advance payment draft") << int(dkAdvanceOut) << u"15"_s << false << QVariant(0) << u"0"_s;
            // The account's only reviewed document has no amount, so a bare SQL SUM would give
            // NULL here; the balance must still come out as 0.
            EngineRow(en, "income, amount empty") << int(dkIncome) << QString() << true << QVariant(0) << u"0"_s;
        }
    }
    void oneDocument()
    {
        QFETCH(QString, engine);
        QFETCH(int, kind);
        QFETCH(QString, amount);
        QFETCH(bool, reviewed);
        QFETCH(QVariant, flag);
        QFETCH(QString, expected);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        open(engine);
        // 777 matches no document, so the expected value appears only if the recount replaces the
        // balance. With income of 100.0001, adding to it would give 877.0001.
        const int a = addBank(u"A"_s, M(u"777"_s).toVariant(), u"12.5"_s);
        // Starts with a NULL balance and gets no document, so the recount has to write 0 to
        // accounts that its sums never mention.
        const int b = addBank(u"B"_s, QVariant());
        addDoc(TDocKind(kind), u"D.1"_s, a, amount, reviewed, flag);
        BankRecount(*con_);
        // The expected text goes through Money as well, so both sides are formatted alike.
        QCOMPARE(bankMoney(a), M(expected).ToString());
        QCOMPARE(bankMoney(b), u"0"_s);
        QCOMPARE(initMoney(a), u"12.5"_s);
        QCOMPARE(initMoney(b), u"50"_s);
    }

    // Every kind on one account over several years, the kinds cancelling on
    // a second, a third whose only document was reviewed and un-reviewed
    // through its posting and whose balance was then damaged.
    void severalAccounts_data()
    {
        AddEngineRows();
    }
    void severalAccounts()
    {
        QFETCH(QString, engine);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        open(engine);
        const int a = addBank(u"A"_s, 0);
        const int b = addBank(u"B"_s, M(u"5"_s).toVariant());
        const int c = addBank(u"C"_s, 0);
        // The dates run from 2019 to 2030, so a recount limited to a year or to today would miss
        // SR.1 or ZC.1.
        addDoc(dkIncome, u"SR.1"_s, a, u"100.5"_s, true, 0, QDate(2019, 1, 1));
        addDoc(dkIncome, u"SR.2"_s, a, u"7"_s, false);
        addDoc(dkExpense, u"ZC.1"_s, a, u"20.25"_s, true, 0, QDate(2030, 12, 31));
        addDoc(dkReceipt, u"SK.1"_s, a, u"300"_s, true, 0);
        addDoc(dkReceipt, u"SK.2"_s, a, u"50"_s, true, 1);
        addDoc(dkPayment, u"FK.1"_s, a, u"40"_s, true, 0);
        addDoc(dkPayment, u"FK.2"_s, a, u"5"_s, true, 1);
        addDoc(dkAdvanceIn, u"RS.1"_s, a, u"60"_s, true);
        addDoc(dkAdvanceIn, u"RS.2"_s, a, u"1000"_s, false);
        addDoc(dkAdvanceOut, u"RF.1"_s, a, u"15"_s, true);
        addDoc(dkIncome, u"SR.3"_s, b, u"30"_s, true);
        addDoc(dkExpense, u"ZC.2"_s, b, u"30"_s, true);

        const TMoneyKind& income = MoneyKind(mkIncome);
        // Inserted by hand as a draft with a matching line row, because addDoc writes only headers
        // and this document goes through the real posting.
        con_->Execute(u"INSERT INTO SRDJ (BillCode, BillMoney, BankID, IsSH) VALUES ('SR.9', :m, :b, 0)"_s,
                      {{u"m"_s, M(u"9"_s).toVariant()}, {u"b"_s, c}});
        con_->Execute(u"INSERT INTO SRDJ_2 (BillCode, SH, FeeName, FeeMoney) VALUES ('SR.9', 1, '房租', :m)"_s,
                      {{u"m"_s, M(u"9"_s).toVariant()}});
        QVERIFY(ReviewFeeBill(*con_, income, u"SR.9"_s, u"u"_s).ok());
        QVERIFY(UnReviewFeeBill(*con_, income, u"SR.9"_s, u"u"_s).ok());
        // After the un-review SR.9 is a draft again and adds nothing, so 123 has no document
        // behind it and must become 0.
        con_->Execute(u"UPDATE ZlBank SET BankMoney = :m WHERE iID = :i"_s, {{u"m"_s, M(u"123"_s).toVariant()}, {u"i"_s, c}});

        BankRecount(*con_);
        // Left out of the sum are the drafts SR.2 (7) and RS.2 (1000) and the advance-paid SK.2
        // (50) and FK.2 (5).
        QCOMPARE(bankMoney(a), u"385.25"_s); // 100.5 - 20.25 + 300 - 40 + 60 - 15
        QCOMPARE(bankMoney(b), u"0"_s);
        QCOMPARE(bankMoney(c), u"0"_s);
        const QStringList after = balances();
        // A second recount on correct balances must change nothing, which fails if any step builds
        // on the stored balance.
        BankRecount(*con_);
        QCOMPARE(balances(), after);
    }

    // Random reviews and un-reviews through the postings of income,
    // expense, receipts and payments (some paid out of advances): the
    // balances they leave are what the recount rebuilds.
    void postingsAndRecountAgree_data() { severalAccounts_data(); }
    // Both accounts start at 0 and every document starts as a draft, so balances and documents
    // agree at the outset. Each step then moves them together through a posting, and the recount
    // must find nothing to correct.
    void postingsAndRecountAgree()
    {
        QFETCH(QString, engine);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        open(engine);
        // Far more than all the random settlements together, so the amounts on the customer and on
        // the two bills do not limit which of them can be reviewed.
        const Money big = M(u"1000000"_s);
        con_->Execute(u"INSERT INTO ZlCustom (CusCode, CusName, YsMoney, YfMoney) VALUES ('K1', 'K1', :m, :m)"_s,
                      {{u"m"_s, big.toVariant()}});
        con_->Execute(u"INSERT INTO SXCH (BillCode, UnitCode, BillMoney, NotGetMoney, GetedMoney, IsSH) "
                      "VALUES ('SX.1', 'K1', :m, 0, 0, 1)"_s,
                      {{u"m"_s, big.toVariant()}});
        con_->Execute(u"INSERT INTO CKJH (BillCode, UnitCode, BillMoney, NotGetMoney, GetedMoney, IsSH) "
                      "VALUES ('JH.1', 'K1', :m, 0, 0, 1)"_s,
                      {{u"m"_s, big.toVariant()}});
        const int banks[2] = {addBank(u"A"_s, 0), addBank(u"B"_s, 0)};
        struct TDoc {
            TMoneyKindId kind;
            QString code;
        };
        QList<TDoc> docs;
        // A constant seed gives the same documents and steps on every run and on both engines, so
        // a failure can be repeated. Adding or moving a draw changes all the draws after it.
        QRandomGenerator rng(20261216);
        for (int i = 0; i < 12; ++i) {
            // Twelve documents over four kinds make three of each. The cast relies on the four
            // kinds having the enum values 0 to 3.
            const TMoneyKindId kind = TMoneyKindId(i % 4);
            const TMoneyKind& k = MoneyKind(kind);
            const QString code = k.numberPrefix + QString::number(i);
            // The raw amount lies between 1 and 5000000, because bounded() excludes its upper
            // limit and the 1 rules out a zero amount.
            const QVariant amount = Money::FromRaw(1 + rng.bounded(5000000)).toVariant();
            const int bank = banks[rng.bounded(2)];
            if (k.settles) {
                // A kind's three documents are i, i+4 and i+8, and exactly one of these divides by
                // 3: for 2, 6 and 10 it is 6. Each settling kind thus gets one document paid from
                // an advance and two that move the bank.
                const bool fromAdvance = i % 3 == 0;
                con_->Execute(u"INSERT INTO %1 (BillCode, SH, BusBillCode, BillType, ThisGet) VALUES (:c, 1, :s, :t, :m)"_s
                                  .arg(k.lineTable),
                              {{u"c"_s, code},
                               {u"s"_s, kind == mkReceipt ? u"SX.1"_s : u"JH.1"_s},
                               {u"t"_s, kind == mkReceipt ? u"销售出货单"_s : u"采购入库单"_s},
                               {u"m"_s, amount}});
                con_->Execute(u"INSERT INTO %1 (BillCode, UnitCode, GetedMoney, BankID, %2, IsSH) "
                              "VALUES (:c, 'K1', :m, :b, :a, 0)"_s
                                  .arg(k.headerTable, k.advanceColumn),
                              {{u"c"_s, code}, {u"m"_s, amount}, {u"b"_s, bank}, {u"a"_s, fromAdvance ? 1 : 0}});
            } else {
                con_->Execute(u"INSERT INTO %1 (BillCode, BillMoney, BankID, IsSH) VALUES (:c, :m, :b, 0)"_s
                                  .arg(k.headerTable),
                              {{u"c"_s, code}, {u"m"_s, amount}, {u"b"_s, bank}});
                con_->Execute(u"INSERT INTO %1 (BillCode, SH, FeeName, FeeMoney) VALUES (:c, 1, '房租', :m)"_s
                                  .arg(k.lineTable),
                              {{u"c"_s, code}, {u"m"_s, amount}});
            }
            docs << TDoc{kind, code};
        }
        // Mirrors IsSH by index into docs; all start false, as the rows were inserted with 0.
        QList<bool> reviewed(docs.size(), false);
        for (int step = 0; step < 60; ++step) {
            const int i = int(rng.bounded(docs.size()));
            const TMoneyKind& k = MoneyKind(docs[i].kind);
            // Every step flips the chosen document's state, so a posting is never asked to review
            // a reviewed document or un-review a draft, and each outcome must be ok.
            const bool review = !reviewed[i];
            const TPostingOutcome r =
                k.settles ? (review ? ReviewSettlement(*con_, k, docs[i].code, u"u"_s)
                                    : UnReviewSettlement(*con_, k, docs[i].code, u"u"_s))
                          : (review ? ReviewFeeBill(*con_, k, docs[i].code, u"u"_s)
                                    : UnReviewFeeBill(*con_, k, docs[i].code, u"u"_s));
            QVERIFY2(r.ok(), qPrintable(docs[i].code + u": "_s + r.message));
            reviewed[i] = review;
        }
        // If the walk ended with only drafts, both sides would be 0 and the comparison would prove
        // little.
        QVERIFY(reviewed.contains(true));
        const QStringList posted = balances();
        BankRecount(*con_);
        QCOMPARE(balances(), posted);
    }

    // A statement that fails inside the recount: every account as it was,
    // the connection usable and out of its transaction.
    void failureChangesNothing_data() { severalAccounts_data(); }
    void failureChangesNothing()
    {
        QFETCH(QString, engine);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        open(engine);
        // The one document would make the balance 1, so a recount that had stored anything before
        // failing would be seen against 777.
        const int a = addBank(u"A"_s, M(u"777"_s).toVariant());
        addDoc(dkIncome, u"SR.1"_s, a, u"1"_s, true);
        const QStringList before = balances();
        // With the advance table out of the way, the recount's own statement on it fails on either
        // engine.
        con_->Execute(u"ALTER TABLE YSYFMoney RENAME TO YSYFMoneyAway"_s);
        bool raised = false;
        try {
            BankRecount(*con_);
        } catch (const EDatabaseError&) {
            // Only noted here and checked later, because a failing QVERIFY returns at once and
            // would leave the table under its other name.
            raised = true;
        }
        // This also shows that the connection still works: PostgreSQL refuses further statements
        // inside a failed transaction until it is rolled back.
        con_->Execute(u"ALTER TABLE YSYFMoneyAway RENAME TO YSYFMoney"_s);
        QVERIFY(raised);
        QVERIFY(!con_->InTransaction());
        QCOMPARE(balances(), before);
    }

    // On the server: a review that has moved the account but not yet
    // committed when the recount starts; the recount waits for it and
    // counts it once.
    void reviewHeldOpenCountedOnce()
    {
        JXC_REQUIRE_PG();
        open(u"pg"_s);
        const int a = addBank(u"A"_s, M(u"100"_s).toVariant());
        addDoc(dkIncome, u"SR.1"_s, a, u"100"_s, true);
        addDoc(dkIncome, u"SR.2"_s, a, u"40"_s, false);
        // Starts at 0, so the main thread waits in acquire() until the other one has made both
        // updates.
        std::binary_semaphore held(0);
        QString failure;
        std::unique_ptr<QThread> other(QThread::create([&] {
            try {
                // The thread opens its own connection, since a Qt SQL connection may be used only
                // in the thread that created it, and the recount needs a separate session to wait
                // for.
                TAdoConnection con(u"bankrecount-other"_s);
                con.Open(PgServer::Params(db_.ServerDatabase()));
                TTransaction tx(con);
                con.Execute(u"UPDATE SRDJ SET IsSH = 1 WHERE BillCode = 'SR.2' AND IsSH = 0"_s);
                // Changing the account row locks it until the commit; together with the update of
                // SR.2 this stands for a review that is complete but not yet visible to others.
                con.Execute(u"UPDATE ZlBank SET BankMoney = COALESCE(BankMoney, 0) + :d WHERE iID = :i"_s,
                            {{u"d"_s, M(u"40"_s).toVariant()}, {u"i"_s, a}});
                held.release();
                QThread::msleep(800);
                tx.Commit();
                con.Close();
            } catch (const EDatabaseError& e) {
                failure = e.Message();
                // Releases the main thread on failure too; otherwise it would wait in acquire()
                // forever and the message would never be reported.
                held.release();
            }
        }));
        other->start();
        held.acquire();
        QElapsedTimer waited;
        waited.start();
        BankRecount(*con_);
        const qint64 ms = waited.elapsed();
        // The thread must have ended before failure is read, because it writes that string without
        // a lock.
        QVERIFY(other->wait(60000));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // The other side sleeps 800 ms after releasing the semaphore; asking for half of that
        // leaves room for a late start of the timer.
        QVERIFY2(ms >= 400, "the recount did not wait for the open review");
        // 100 from SR.1 and 40 from SR.2. Missing the open review would give 100, and adding its
        // 40 on top of the rebuilt sum would give 180.
        QCOMPARE(bankMoney(a), u"140"_s);
    }
};

JXC_TEST(BankRecountTest)

} // namespace tst_BankRecountTest
#include "tst_BankRecountTest.moc"
