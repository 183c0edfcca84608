// Long work stopped by 取消 at random points on both engines leaves every
// table as it was, and the connection goes on working: the stock and bank
// recounts, the spreadsheet import, the clearing of the system
// initialisation; not stopped, each gives its full result. The file work
// (backup copy, compaction) leaves no partial file behind and the account
// set as it was.
#include "basicinfo/SpreadsheetImport.h"
#include "basicinfo/Workbook.h"
#include "core/AccountSetManager.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "documents/StockRecount.h"
#include "documents/TradingPosting.h"
#include "framework/SystemInit.h"
#include "money/BankRecount.h"
#include "support/EngineRows.h"
#include "support/CancelRuns.h"
#include "support/Fixtures.h"
#include "support/StockBills.h"
#include "support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace tst_CancelledWorkTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// The parse result is unwrapped with no check, so the text has to be a literal that is a valid
// amount.
Money M(const QString& text) { return Money::Parse(text).value(); }

// Builds the table the import reads without going through a workbook file. The first inner list
// becomes the heading row, whose texts the column choices refer to.
TSheetTable sheetOf(const QList<QStringList>& rows)
{
    QList<TWorkbookRow> out;
    for (const QStringList& r : rows) {
        TWorkbookRow row;
        // An empty string becomes a default cell, not a text cell of length zero.
        for (const QString& v : r)
            row << (v.isEmpty() ? TWorkbookCell() : TWorkbookCell::Text(v));
        out << row;
    }
    return SheetTable(out, u"Sheet1"_s);
}

} // namespace

// The table tests hand CheckCancelledAnywhere two callbacks: one prepares an account set on the
// engine of the data row, the other does the work on the connection it gets. The file tests use
// RunCancelledAt directly: a first run at 0 goes through and counts the checks, then one run
// follows for each counted check.
class CancelledWorkTest : public QObject {
    Q_OBJECT

    EngineAccountSet db_{u"cancelled"_s};

    static void addEngines()
    {
        AddEngineRows();
    }

    // Returned by value, so a test can append a table of its own, as the import does with
    // ZlCustom, without changing the list for the others.
    QStringList emptied() const
    {
        QStringList t = StockMoveTables();
        t << u"ZlBank"_s << u"SRDJ"_s << u"ZCDJ"_s << u"SXSK"_s << u"JHFK"_s << u"YSYFMoney"_s;
        return t;
    }

    // Goods with reviewed documents of three kinds and stock counts that
    // no longer agree with them.
    TAdoConnection& goodsWithWrongCounts(const QString& engine)
    {
        TAdoConnection& con = db_.Open(engine, emptied());
        for (const QString& code : {u"A"_s, u"B"_s, u"C"_s})
            con.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpCount, SpCosPrice) VALUES (:c, :c, 0, :p)"_s,
                        {{u"c"_s, code}, {u"p"_s, M(u"2"_s).toVariant()}});
        // The purchase stands before the sale, so A has its 10 before 3 leave. The documents give
        // A 7, B 4 and C 2.
        const QList<std::pair<TTradingKindId, QStringList>> docs{
            {tkPurchase, {u"A 10"_s, u"B 4"_s}}, {tkSale, {u"A 3"_s}}, {tkStockIn, {u"C 2"_s}}};
        for (const auto& [id, lines] : docs) {
            const TTradingKind& kind = TradingKind(id);
            const QString code = StoreStockBill(con, kind, QDate(2026, 3, 15), lines);
            // The posting has to succeed or the prepared data means nothing. QVERIFY returns
            // without a value and so cannot be used in a function that returns a connection;
            // qFatal ends the program instead.
            const TPostingOutcome r = ReviewBill(con, kind, code, u"审核人"_s);
            if (!r.ok())
                qFatal("%s", qPrintable(r.message));
        }
        // Comes after the reviews, which move SpCount themselves. With no WHERE it hits all three
        // goods, and the value agrees with none of 7, 4 and 2.
        con.Execute(u"UPDATE ZlSpInfo SET SpCount = 123450000"_s);
        return con;
    }

    // Two accounts with reviewed income and expense and balances that no
    // longer agree with them.
    TAdoConnection& banksWithWrongBalances(const QString& engine)
    {
        TAdoConnection& con = db_.Open(engine, emptied());
        // Both accounts start with 9 and an opening balance of 0, while the documents below give A
        // 100 in and B 30 out, so neither balance agrees.
        for (const QString& code : {u"A"_s, u"B"_s})
            con.Execute(u"INSERT INTO ZlBank (BankName, BankCode, BankMoney, BankInitMoney) VALUES (:c, :c, 9, 0)"_s,
                        {{u"c"_s, code}});
        // The documents name their account by iID, which the insert above leaves to the engine, so
        // it is read back by code.
        const int a = con.Scalar(u"SELECT iID FROM ZlBank WHERE BankCode = 'A'"_s).toInt();
        const int b = con.Scalar(u"SELECT iID FROM ZlBank WHERE BankCode = 'B'"_s).toInt();
        // Written as reviewed straight into the table, not through a posting, so BankMoney keeps
        // its 9 and the recount has something to correct.
        con.Execute(u"INSERT INTO SRDJ (BillCode, dDate, BankID, BillMoney, IsSH) VALUES ('SR.1', :d, :b, :m, 1)"_s,
                    {{u"d"_s, QDate(2026, 3, 1)}, {u"b"_s, a}, {u"m"_s, M(u"100"_s).toVariant()}});
        con.Execute(u"INSERT INTO ZCDJ (BillCode, dDate, BankID, BillMoney, IsSH) VALUES ('ZC.1', :d, :b, :m, 1)"_s,
                    {{u"d"_s, QDate(2026, 3, 1)}, {u"b"_s, b}, {u"m"_s, M(u"30"_s).toVariant()}});
        return con;
    }

private Q_SLOTS:
    // Qt Test runs this after each data row, also after one that failed midway. The poll hook is
    // static, so one left behind would act on the next row; it is taken away before the account
    // set closes.
    void cleanup()
    {
        TProgress::SetPollHook({});
        db_.Close();
    }

    void stockRecount_data() { addEngines(); }
    void stockRecount()
    {
        QFETCH(QString, engine);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        // 3 is the number of goods, each with a wrong count. The comparison is reached only when
        // the recount returns; a run that leaves by an exception skips it.
        CheckCancelledAnywhere([&]() -> TAdoConnection& { return goodsWithWrongCounts(engine); },
                               [](TAdoConnection& con) { QCOMPARE(StockRecount(con), 3); });
    }

    void bankRecount_data() { addEngines(); }
    void bankRecount()
    {
        QFETCH(QString, engine);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        CheckCancelledAnywhere([&]() -> TAdoConnection& { return banksWithWrongBalances(engine); },
                               [](TAdoConnection& con) { BankRecount(con); });
    }

    // The import reports 取消 as its own outcome, with nothing stored.
    void spreadsheetImport_data() { addEngines(); }
    void spreadsheetImport()
    {
        QFETCH(QString, engine);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        const TImportKindDef& def = ImportKindDef(TImportKind::ikPartners);
        TImportChoices ch;
        // Ties the code and name columns of the partner table to the headings of the sheet's first
        // row; the texts must match those in `rows` exactly.
        ch.columns = {{def.Code().column, u"编码"_s}, {def.Name().column, u"名称"_s}};
        // Columns the sheet does not supply take their default choice. A negative default index is
        // raised to 0, the first item, and value() gives an empty one where the list has none.
        for (const TImportFixed& f : def.fixed)
            ch.fixed.insert(f.column, f.items.value(qMax(0, f.defaultIndex)));
        QList<QStringList> rows{{u"编码"_s, u"名称"_s}};
        // Codes are padded to three digits, K001 to K012, so the twelve rows are distinct and
        // match the count of 12 expected at the end.
        for (int i = 1; i <= 12; ++i)
            rows << QStringList{u"K%1"_s.arg(i, 3, 10, QChar(u'0')), u"客户%1"_s.arg(i)};
        const TSheetTable sheet = sheetOf(rows);
        // A fixed moment, so that repeated runs are given the same input.
        const QDateTime now(QDate(2026, 3, 1), QTime(9, 30));
        CheckCancelledAnywhere([&]() -> TAdoConnection& { return db_.Open(engine, emptied() << u"ZlCustom"_s); },
                               [&](TAdoConnection& con) {
                                   const TImportResult r = RunSpreadsheetImport(con, def, sheet, ch, u"tester"_s, now);
                                   // The import returns its cancellation as an outcome, where the
                                   // helper's other work throws. Turning it into ECancelled lets
                                   // the same check serve both; the message is compared first, as
                                   // it would be lost after the throw.
                                   if (r.outcome == TImportOutcome::Cancelled) {
                                       QCOMPARE(r.message, u"已取消。"_s);
                                       throw ECancelled();
                                   }
                                   QVERIFY2(r.outcome == TImportOutcome::Imported, qPrintable(r.message));
                                   QCOMPARE(r.imported, 12);
                               });
    }

    // One item of the initialisation: a document kind's headers and lines.
    void clearingOfInitialisation_data() { addEngines(); }
    void clearingOfInitialisation()
    {
        QFETCH(QString, engine);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        const TTradingKind& kind = TradingKind(tkPurchase);
        CheckCancelledAnywhere(
            [&]() -> TAdoConnection& {
                TAdoConnection& con = db_.Open(engine, emptied());
                con.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpCount) VALUES ('A', 'A', 0)"_s);
                // Two lines under one header, so the clearing has rows in both the header and the
                // line table. The bill stays a draft, and no posting is involved.
                StoreStockBill(con, kind, QDate(2026, 3, 15), {u"A 1"_s, u"A 2"_s});
                return con;
            },
            [&](TAdoConnection& con) { RunClearAction(con, TClearAction{kind.headerTable, u"进货单"_s}); });
    }

    // A backup copy stopped anywhere leaves no file, neither the backup
    // nor its temporary copy.
    void backupCopyLeavesNoFile()
    {
        TempAppFolder app;
        const QString source = app.CreateAccountSet();
        const QString target = app.file(u"Backup/copy.MDB"_s);
        int checks = 0;
        // Position 0 cancels nothing: the copy must succeed, and `checks` receives how often it
        // asked about a cancellation.
        QVERIFY(!RunCancelledAt(0, [&] { QVERIFY(CopyFileNoReplace(source, target)); }, &checks));
        QFile a(source), b(target);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QVERIFY(a.readAll() == b.readAll());
        // The copy does not replace an existing file, and the loop expects an empty folder, so the
        // result of the full run has to go first.
        QVERIFY(QFile::remove(target));
        for (int at = 1; at <= checks; ++at) {
            // Each counted check must really stop the copy, so the result is required on every
            // pass.
            QVERIFY(RunCancelledAt(at, [&] { CopyFileNoReplace(source, target); }));
            // Hidden files are listed too, so a temporary copy cannot escape the comparison by its
            // attribute.
            QCOMPARE(QDir(app.file(u"Backup"_s)).entryList(QDir::Files | QDir::Hidden), QStringList());
        }
    }

    // Compaction stopped anywhere: the account set as it was, open again,
    // no compacted copy left beside it.
    void compactionLeavesTheFile()
    {
        FileAccountSet account;
        const QString file = account.app().file(u"data/默认账套.MDB"_s);
        dm->ADOCon.Execute(u"INSERT INTO ZlBank (BankName, BankCode) VALUES ('A', 'A')"_s);
        // Taken after the insert and before the first compaction, so the full run and the stopped
        // ones are all measured against the same contents.
        const QMap<QString, QStringList> before = AllTables(dm->ADOCon);
        int checks = 0;
        QVERIFY(!RunCancelledAt(0, [&] { QVERIFY(dm->CompressDB(file)); }, &checks));
        // With a single check the loop would try only one place to stop.
        QVERIFY(checks > 1);
        int cancelled = 0;
        for (int at = 1; at <= checks; ++at) {
            // Unlike the backup copy, a stop here need not end in a cancellation; the runs that do
            // are counted and one is enough. The three conditions below hold whichever way the run
            // ended.
            cancelled += RunCancelledAt(at, [&] { dm->CompressDB(file); }) ? 1 : 0;
            QVERIFY(dm->ADOCon.Connected());
            // FirstDifference gives an empty string when the two sets of tables are equal,
            // otherwise a text that the failure shows.
            QCOMPARE(FirstDifference(AllTables(dm->ADOCon), before), QString());
            QVERIFY(!QFileInfo::exists(file + u".compact"_s));
        }
        QVERIFY(cancelled > 0);
    }
};

JXC_TEST(CancelledWorkTest)

} // namespace tst_CancelledWorkTest
#include "tst_CancelledWorkTest.moc"
