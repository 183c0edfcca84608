// The bank journal query on both engines: the six kinds with their texts,
// signs and summary columns, drafts and advance-paid receipts and payments
// left out; both days of the period included and nothing beside them; one
// account or all; an account's journal over all dates adding up to its
// BankMoney after a recount.
#include "core/db/Money.h"
#include "core/db/TRecordSet.h"
#include "money/BankJournal.h"
#include "money/BankRecount.h"
#include "support/EngineRows.h"
#include "support/Fixtures.h"
#include "support/TestRegistry.h"

#include <QTest>

namespace tst_BankJournalTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

Money M(const QString& text) { return Money::Parse(text).value(); }

// Used twice by open(): as the tables asked of the account set and as the list to empty. YSYFMoney
// stands here once though it serves two of the six kinds.
const QStringList kTables{u"SRDJ"_s, u"ZCDJ"_s, u"SXSK"_s, u"JHFK"_s, u"YSYFMoney"_s, u"ZlBank"_s};

// The six sources as the rows name them: table, note column, the column
// of a second text that must not show, amount column, advance column.
struct TSource {
    // Table and column names are put into the SQL text by addDoc(), since names cannot be bound as
    // parameters.
    const char* table;
    const char* note;
    // Null where the table has no second text to fill.
    const char* otherText;
    const char* amount;
    // Null where a document cannot be settled from an advance; addDoc() then ignores its advance
    // argument.
    const char* advance;
    // 0 for tables without a BillType; otherwise 1 or 2, which tells the two kinds in YSYFMoney
    // apart.
    int billType;
};
const TSource kSources[] = {
    {"SRDJ", "SRRemark", "SRNote", "BillMoney", nullptr, 0},
    {"ZCDJ", "ZCRemark", "ZCNote", "BillMoney", nullptr, 0},
    {"SXSK", "SKNote", nullptr, "GetedMoney", "IFYS", 0},
    {"JHFK", "FKNote", nullptr, "GetedMoney", "IFYF", 0},
    {"YSYFMoney", "yyNote", nullptr, "yyMoney", nullptr, 1},
    {"YSYFMoney", "yyNote", nullptr, "yyMoney", nullptr, 2},
};
// These are indexes into kSources, so both must keep the same order. addsUpToRecount() also runs
// from the first to the last of them.
enum { sIncome, sExpense, sReceipt, sPayment, sAdvanceIn, sAdvanceOut };

} // namespace

class BankJournalTest : public QObject {
    Q_OBJECT

    EngineAccountSet db_{u"bankjournal"_s};
    TAdoConnection* con_ = nullptr;
    int bankA_ = 0, bankB_ = 0;

    // Leaves exactly two accounts, A and B, with zero balances and no documents. The ids are
    // assigned by the database, hence they are read back afterwards.
    void open(const QString& engine)
    {
        con_ = &db_.Open(engine, kTables);
        for (const QString& t : kTables)
            con_->Execute(u"DELETE FROM "_s + t);
        for (const char* c : {"A", "B"})
            con_->Execute(u"INSERT INTO ZlBank (BankName, BankCode, BankMoney, BankInitMoney) VALUES (:n, :c, 0, 0)"_s,
                          {{u"n"_s, u"帐户"_s + QLatin1String(c)}, {u"c"_s, QString::fromLatin1(c)}});
        bankA_ = con_->Scalar(u"SELECT iID FROM ZlBank WHERE BankCode = 'A'"_s).toInt();
        bankB_ = con_->Scalar(u"SELECT iID FROM ZlBank WHERE BankCode = 'B'"_s).toInt();
    }

    // Inserts one document directly, without posting it, so BankMoney does not move. The default
    // date lies inside March 2026, the period most tests ask for. A default argument cannot read a
    // member, so bank 0 stands for bankA_.
    void addDoc(int source, const QString& code, const QString& amount, bool reviewed = true, bool advance = false,
                const QDateTime& when = QDateTime(QDate(2026, 3, 10), QTime(9, 30)), int bank = 0)
    {
        const TSource& s = kSources[source];
        const int id = bank ? bank : bankA_;
        // Columns and values grow side by side from here on. Each name added to cols needs its
        // value in vals at the same place.
        QString cols = u"BillCode, dDate, BankID, BankName, BankCode, %1, %2"_s.arg(QLatin1String(s.note),
                                                                                    QLatin1String(s.amount));
        QString vals = u":c, :d, :b, :bn, :bc, :n, :m"_s;
        TParams p{{u"c"_s, code},
                  {u"d"_s, when},
                  {u"b"_s, id},
                  {u"bn"_s, id == bankA_ ? u"帐户A"_s : u"帐户B"_s},
                  {u"bc"_s, id == bankA_ ? u"A"_s : u"B"_s},
                  {u"n"_s, u"说明"_s + code},
                  {u"m"_s, M(amount).toVariant()},
                  {u"s"_s, reviewed ? 1 : 0}};
        cols += QLatin1String(s.billType ? ", ISSH" : ", IsSH");
        vals += u", :s"_s;
        // The second text is filled so that a journal reading the wrong column shows 另一项 in place
        // of the expected note.
        if (s.otherText) {
            cols += u", "_s + QLatin1String(s.otherText);
            vals += u", '另一项'"_s;
        }
        if (s.advance) {
            cols += u", "_s + QLatin1String(s.advance);
            vals += u", :a"_s;
            p.insert(u"a"_s, advance ? 1 : 0);
        }
        if (s.billType) {
            cols += u", BillType"_s;
            vals += u", :t"_s;
            p.insert(u"t"_s, s.billType);
        }
        // The three texts go in with one arg call, which does not search inserted text for further
        // place marks.
        con_->Execute(u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(QLatin1String(s.table), cols, vals), p);
    }

    // The journal's rows as "number|kind|account|name|code|note|amount|day",
    // sorted by number.
    QStringList journal(QDate from, QDate to, std::optional<int> bank = std::nullopt)
    {
        TRecordSet rs;
        OpenBankJournal(*con_, rs, {from, to}, bank);
        QStringList out;
        for (int r = 0; r < rs.RecordCount(); ++r) {
            QStringList f;
            for (const QString& c : {BankJournalCol::BillCode, BankJournalCol::Kind, BankJournalCol::BankID,
                                     BankJournalCol::BankName, BankJournalCol::BankCode, BankJournalCol::Note})
                f << rs.FieldAt(r, c).AsString().trimmed();
            // The third field is the account id, which can differ between engines; a letter keeps
            // the expected rows the same for both. An unknown id stays a number and so shows up in
            // a failed comparison.
            f[2] = f[2] == QString::number(bankA_) ? u"A"_s : f[2] == QString::number(bankB_) ? u"B"_s : f[2];
            f << rs.FieldAt(r, BankJournalCol::Amount).AsMoney().ToString()
              << rs.FieldAt(r, BankJournalCol::Date).AsDate().toString(u"MM-dd"_s);
            out << f.join(u'|');
        }
        // The tests check which rows are listed, not in what order the query gives them.
        out.sort();
        return out;
    }

    // Shared by the tests that need only the engine column. It stands outside the slots because Qt
    // Test would run a private slot as a test of its own.
    static void engines()
    {
        AddEngineRows();
    }

private Q_SLOTS:
    void cleanup()
    {
        db_.Close();
        con_ = nullptr;
    }

    void columnsInOrder()
    {
        // The inner brackets keep the commas of the list from splitting the macro's arguments.
        QCOMPARE(BankJournalCol::All(),
                 (QStringList{u"单据编号"_s, u"业务日期"_s, u"收支类型"_s, u"帐户编号"_s, u"银行名称"_s, u"卡号"_s,
                              u"摘要说明"_s, u"收支金额"_s}));
    }

    // One document: the row it lists, or none.
    void oneDocument_data()
    {
        AddEngineColumn();
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("reviewed");
        QTest::addColumn<bool>("advance");
        QTest::addColumn<QString>("row"); // empty: not listed
        for (const QString& en : Engines()) {
            EngineRow(en, "income") << int(sIncome) << u"100.0001"_s << true << false
                                          << u"D|日常收入|A|帐户A|A|说明D|100.0001|03-10"_s;
            // Income keeps the stored sign, so a negative one lowers the account. Kinds that pay
            // out are turned round: the expense of 20.25 below is listed as -20.25.
            EngineRow(en, "income, negative") << int(sIncome) << u"-30"_s << true << false
                                                    << u"D|日常收入|A|帐户A|A|说明D|-30|03-10"_s;
            EngineRow(en, "income draft") << int(sIncome) << u"100"_s << false << false << QString();
            EngineRow(en, "expense") << int(sExpense) << u"20.25"_s << true << false
                                           << u"D|日常支出|A|帐户A|A|说明D|-20.25|03-10"_s;
            EngineRow(en, "expense draft") << int(sExpense) << u"20"_s << false << false << QString();
            EngineRow(en, "receipt") << int(sReceipt) << u"300"_s << true << false
                                           << u"D|销售收入|A|帐户A|A|说明D|300|03-10"_s;
            // The account already moved when the advance itself was reviewed. Listing this receipt
            // as well would count the same money twice.
            EngineRow(en, "receipt from advance") << int(sReceipt) << u"300"_s << true << true << QString();
            EngineRow(en, "receipt draft") << int(sReceipt) << u"300"_s << false << false << QString();
            EngineRow(en, "payment") << int(sPayment) << u"40"_s << true << false
                                           << u"D|采购支出|A|帐户A|A|说明D|-40|03-10"_s;
            EngineRow(en, "payment from advance") << int(sPayment) << u"40"_s << true << true << QString();
            EngineRow(en, "payment draft") << int(sPayment) << u"40"_s << false << false << QString();
            EngineRow(en, "advance receipt") << int(sAdvanceIn) << u"60"_s << true << false
                                                   << u"D|预收款项|A|帐户A|A|说明D|60|03-10"_s;
            EngineRow(en, "advance receipt draft") << int(sAdvanceIn) << u"60"_s << false << false << QString();
            // Same table as the advance receipt; BillType 2 gives the other kind text and the
            // minus sign.
            EngineRow(en, "advance payment") << int(sAdvanceOut) << u"15"_s << true << false
                                                   << u"D|预付款项|A|帐户A|A|说明D|-15|03-10"_s;
            EngineRow(en, "advance payment draft") << int(sAdvanceOut) << u"15"_s << false << false << QString();
        }
    }
    void oneDocument()
    {
        QFETCH(QString, engine);
        QFETCH(int, source);
        QFETCH(QString, amount);
        QFETCH(bool, reviewed);
        QFETCH(bool, advance);
        QFETCH(QString, row);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        open(engine);
        addDoc(source, u"D"_s, amount, reviewed, advance);
        // An empty row text means no row at all, not a row with empty fields.
        const QStringList expected = row.isEmpty() ? QStringList() : QStringList{row};
        QCOMPARE(journal(QDate(2026, 3, 1), QDate(2026, 3, 31)), expected);
    }

    // The first day from midnight and the whole last day; nothing before or
    // after.
    void periodEdges_data() { engines(); }
    void periodEdges()
    {
        QFETCH(QString, engine);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        open(engine);
        // The last second before the period, as February 2026 has 28 days.
        addDoc(sIncome, u"E.before"_s, u"1"_s, true, false, QDateTime(QDate(2026, 2, 28), QTime(23, 59, 59)));
        addDoc(sIncome, u"E.first"_s, u"2"_s, true, false, QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
        // A last day bounded at its own midnight would lose this document.
        addDoc(sExpense, u"E.last"_s, u"3"_s, true, false, QDateTime(QDate(2026, 3, 31), QTime(23, 59, 59)));
        // Midnight of the next day: an upper bound that included it would list this document in
        // March.
        addDoc(sAdvanceIn, u"E.after"_s, u"4"_s, true, false, QDateTime(QDate(2026, 4, 1), QTime(0, 0)));
        QCOMPARE(journal(QDate(2026, 3, 1), QDate(2026, 3, 31)),
                 (QStringList{u"E.first|日常收入|A|帐户A|A|说明E.first|2|03-01"_s,
                              u"E.last|日常支出|A|帐户A|A|说明E.last|-3|03-31"_s}));
        // A period of a single day takes in that day from its first moment.
        QCOMPARE(journal(QDate(2026, 4, 1), QDate(2026, 4, 1)),
                 QStringList{u"E.after|预收款项|A|帐户A|A|说明E.after|4|04-01"_s});
        QCOMPARE(journal(QDate(2026, 5, 1), QDate(2026, 5, 31)), QStringList());
    }

    // One account, then all of them again; an account without movements.
    void accountBound_data() { engines(); }
    void accountBound()
    {
        QFETCH(QString, engine);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        open(engine);
        const QDateTime when(QDate(2026, 3, 5), QTime(12, 0));
        addDoc(sIncome, u"A.1"_s, u"10"_s, true, false, when, bankA_);
        addDoc(sPayment, u"B.1"_s, u"7"_s, true, false, when, bankB_);
        const QDate from(2026, 3, 1), to(2026, 3, 31);
        QCOMPARE(journal(from, to, bankB_), QStringList{u"B.1|采购支出|B|帐户B|B|说明B.1|-7|03-05"_s});
        QCOMPARE(journal(from, to).size(), 2);
        // The sum is larger than either id, so no account has it. An unknown account must give an
        // empty journal and not fall back to all.
        QCOMPARE(journal(from, to, bankB_ + bankA_ + 100), QStringList());
    }

    // Every kind on two accounts over several years: the journal of each
    // over all dates adds up to its BankMoney after a recount.
    void addsUpToRecount_data() { engines(); }
    void addsUpToRecount()
    {
        QFETCH(QString, engine);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        open(engine);
        int n = 0;
        // Two accounts, six kinds and both advance values make 24 documents, n from 0 to 23, the
        // first 12 on A. The advance flag takes effect only for receipts and payments.
        for (int bank : {bankA_, bankB_})
            for (int s = sIncome; s <= sAdvanceOut; ++s)
                for (bool advance : {false, true}) {
                    // Spreads the documents over 2015 to 2026; n = 13 gives 2016-02-14 13:17. The
                    // day never passes 24 here, so it exists in every month.
                    const QDateTime when(QDate(2015 + n % 12, 1 + n % 12, 1 + n % 28), QTime(n % 24, 17));
                    // Amounts all differ, as 101.3 for n = 13, so two errors are unlikely to
                    // cancel out. Numbers 4, 9, 14 and 19 are drafts and must count on neither
                    // side.
                    addDoc(s, u"S.%1"_s.arg(n), u"%1.%2"_s.arg(10 + 7 * n).arg(n % 10), n % 5 != 4, advance, when, bank);
                    ++n;
                }
        // The documents were inserted without posting, so BankMoney is still 0 before this.
        // BankInitMoney is 0 too, so no opening balance stands between the two sums.
        BankRecount(*con_);
        for (int bank : {bankA_, bankB_}) {
            TRecordSet rs;
            OpenBankJournal(*con_, rs, {QDate(2000, 1, 1), QDate(2100, 12, 31)}, bank);
            // Guards against an empty journal agreeing with a balance that was never recounted.
            QVERIFY(rs.RecordCount() > 0);
            Money sum;
            for (int r = 0; r < rs.RecordCount(); ++r)
                sum += rs.FieldAt(r, BankJournalCol::Amount).AsMoney();
            // For A the sum is -181.3: income 27.1, expenses -55.5, payment -52.6, advance receipt
            // 66.8 and advance payments -167.1. Its two sales receipts drop out, one a draft and
            // one settled from an advance.
            QCOMPARE(sum.ToString(),
                     Money::fromVariant(con_->Scalar(u"SELECT BankMoney FROM ZlBank WHERE iID = :i"_s, {{u"i"_s, bank}}))
                         .ToString());
        }
    }
};

JXC_TEST(BankJournalTest)

} // namespace tst_BankJournalTest
#include "tst_BankJournalTest.moc"
