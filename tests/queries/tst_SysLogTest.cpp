// The operation log view on both engines: the period at any time of the
// last day, the operator, the kind, action and key of the object, the
// operator list from the operators' names; the clearing of every row
// whatever the panel shows (the row saying so written after it), and its
// question, answer and error; the selected row's details under the rows;
// 查看修改记录 on every document and basic-information list.
#include "core/OpLog.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "core/db/TRecordSet.h"
#include "framework/ChangeHistory.h"
#include "framework/MainMenu.h"
#include "framework/ReportPage.h"
#include "framework/UnitBaseBaseInfoManagerForm.h"
#include "ui/DataGrid.h"
#include "queries/SysLogReport.h"
#include "printing/ReportPreview.h"
#include "support/EngineRows.h"
#include "support/FailingReads.h"
#include "support/Fixtures.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"
#include "SalesFixture.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QTest>
#include <tuple>

namespace tst_SysLogTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// A null `oper`, the default, leaves the filter map empty, while an empty or blank text is still
// passed on as a filter value. That difference lets a test tell "no operator chosen" from "spaces
// typed in the box".
TReportChoices Choices(QDate begin, QDate end, const QString& oper = {})
{
    TReportChoices c;
    c.period = {begin, end};
    if (!oper.isNull())
        c.filters[u"cbbOperMan"_s] = oper;
    return c;
}

// The notes are sorted here, so the comparisons do not depend on the order in which an engine
// returns its rows. The expected lists must therefore be written in sorted order too.
QStringList Notes(TRecordSet& rs)
{
    QStringList out;
    for (int r = 0; r < rs.RecordCount(); ++r)
        out << rs.FieldAt(r, u"sNote"_s).AsString();
    out.sort();
    return out;
}

// Counts the whole table directly, past the report's period and filters, so it also sees the row
// that a clearing leaves behind.
int LogCount(TAdoConnection& con)
{
    TRecordSet rs;
    rs.Open(con, u"SELECT COUNT(*) AS n FROM SysLog"_s);
    return int(rs.FieldAt(0, u"n"_s).AsInteger());
}

// The last day of a month is used on purpose: the day after `kEnd` is 1 April, so the upper bound
// of the period has to cross into the next month.
const QDate kBegin(2026, 3, 1), kEnd(2026, 3, 31);

using TFilterTexts = QMap<QString, QString>; // combo name → text

} // namespace

// The tests that run on either engine share `db_` and open it per data row. Those that go through
// a page or the data module's connection build a local `FileAccountSet` instead and use
// `dm->ADOCon`.
class SysLogTest : public QObject {
    Q_OBJECT
    EngineAccountSet db_{u"syslog"_s};

private Q_SLOTS:
    // Qt Test runs this after every data row, even when a check has left the test early, so the
    // next row's `Open` starts from a closed account set.
    void cleanup() { db_.Close(); }

    // Checks the statement and its parameters alone, without opening a database.
    void text()
    {
        // The operator is given with spaces on both sides, and the value bound as `:f0` must come
        // out trimmed.
        const TReportSql q = ReportQuery(SysLogReport(), Choices(kBegin, kEnd, u" 张三 "_s), SqlDialect(TEngine::Server));
        QCOMPARE(q.sql, u"SELECT iID, dDate, sUserName, sNote, sAction, sKind, sKey, sHost, sDetail FROM SysLog "
                        "WHERE dDate >= :d1 AND dDate < :d2 AND sUserName = :f0"_s);
        QCOMPARE(q.params.value(u"d1"_s).toDateTime(), QDateTime(kBegin, QTime(0, 0)));
        // The end day is included by way of an exclusive bound at the next midnight: 31 March
        // becomes `dDate < 2026-04-01 00:00`, so an entry at 23:59:59 on the 31st still counts.
        QCOMPARE(q.params.value(u"d2"_s).toDateTime(), QDateTime(QDate(2026, 4, 1), QTime(0, 0)));
        QCOMPARE(q.params.value(u"f0"_s).toString(), u"张三"_s);
        // Period start, period end and operator make three; a filter that was not chosen may bind
        // nothing.
        QCOMPARE(q.params.size(), 3);
    }

    // The rows sit on the edges of the period: entries at midnight, in the evening and in the last
    // second of 31 March, and one on the day after.
    void rows_data()
    {
        AddEngineColumn();
        QTest::addColumn<TReportChoices>("choices");
        QTest::addColumn<QStringList>("expected");
        const QStringList march{u"first"_s, u"last 00:00"_s, u"last 18:00"_s, u"last 23:59:59"_s};
        for (const QString& en : Engines()) {
            EngineRow(en, "month") << Choices(kBegin, kEnd) << march;
            EngineRow(en, "start day") << Choices(kBegin, kBegin) << QStringList{u"first"_s};
            EngineRow(en, "end day") << Choices(kEnd, kEnd)
                                           << QStringList{u"last 00:00"_s, u"last 18:00"_s, u"last 23:59:59"_s};
            EngineRow(en, "next day") << Choices(kEnd.addDays(1), kEnd.addDays(1))
                                            << QStringList{u"after"_s};
            // With the dates swapped the bounds are 31 March and 2 March, which no date can meet.
            // The result is empty rather than an error.
            EngineRow(en, "start after end") << Choices(kEnd, kBegin) << QStringList{};
            EngineRow(en, "operator") << Choices(kBegin, kEnd, u"张三"_s)
                                            << QStringList{u"last 00:00"_s, u"last 18:00"_s};
            // Two spaces must act as no filter at all, not as a search for an operator of that
            // name.
            EngineRow(en, "blank operator") << Choices(kBegin, kEnd, u"  "_s) << march;
            // The quote must not break the statement, and the percent sign and underscore must
            // match as plain characters. The period runs to 1 April, so the entry of that day is
            // kept out by the operator alone.
            EngineRow(en, "quote percent underscore") << Choices(kBegin, QDate(2026, 4, 1), u"o'50%_"_s)
                                                            << QStringList{u"last 23:59:59"_s};
            EngineRow(en, "unknown operator") << Choices(kBegin, kEnd, u"nobody"_s) << QStringList{};
        }
    }

    void rows()
    {
        QFETCH(QString, engine);
        QFETCH(TReportChoices, choices);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        TAdoConnection& con = db_.Open(engine, {u"SysLog"_s});
        sales_fixture::AddSysLog(con);
        TRecordSet rs;
        OpenReport(con, rs, SysLogReport(), choices);
        QTEST(Notes(rs), "expected");
        // "时间" shows the entry's time of day.
        for (int r = 0; r < rs.RecordCount(); ++r)
            if (rs.FieldAt(r, u"sNote"_s).AsString() == u"last 18:00"_s)
                QCOMPARE(rs.FieldAt(r, u"dDate"_s).DisplayText(), u"2026-03-31 18:00:00"_s);
    }

    // Shared by the tests that vary only by engine. Qt Test finds a test's data by the name with
    // `_data` added, so each of them has a small forwarding slot.
    void engines_data()
    {
        AddEngineRows();
    }

    // The drop-down lists the operators' names, one column, nothing else.
    void operatorList_data() { engines_data(); }
    void operatorList()
    {
        QFETCH(QString, engine);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        TAdoConnection& con = db_.Open(engine, {u"ZlUserInfo"_s});
        // Removes whatever users the account set came with, so that the two inserted below are the
        // whole expected list.
        con.Execute(u"DELETE FROM ZlUserInfo"_s);
        // The password column is filled so that the single-column check below has something to
        // leave out. The doubled quote is SQL escaping: the stored name is `o'50%_`.
        con.Execute(u"INSERT INTO ZlUserInfo (UserCode, UserName, UserPassWord) VALUES ('U1', '王五', 'secret'), "
                    "('U2', 'o''50%_', 'x')"_s);
        const TReportDef d = SysLogReport();
        const TReportFilter& f = d.filters.front();
        QCOMPARE(f.comboName, u"cbbOperMan"_s);
        QVERIFY(f.checkName.isEmpty());
        TRecordSet rs;
        rs.Open(con, f.listSql);
        QCOMPARE(rs.FieldCount(), 1);
        // Lowered before comparing, so the check holds whatever letter case the engine reports for
        // the column name.
        QCOMPARE(rs.Field(0).name.toLower(), u"username"_s);
        QStringList names;
        for (int r = 0; r < rs.RecordCount(); ++r)
            names << rs.FieldAt(r, rs.Field(0).name).AsString();
        names.sort();
        QCOMPARE(names, (QStringList{u"o'50%_"_s, u"王五"_s}));
    }

    // The panel shows one operator's entries of one day; clearing takes
    // every row of the table.
    void clearWithFilter_data() { engines_data(); }
    // Opens the report narrowed to two of the table's six rows, then clears, to show that the
    // choices have no bearing on what is deleted.
    void clearWithFilter()
    {
        QFETCH(QString, engine);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        TAdoConnection& con = db_.Open(engine, {u"SysLog"_s});
        sales_fixture::AddSysLog(con);
        TRecordSet rs;
        OpenReport(con, rs, SysLogReport(), Choices(kEnd, kEnd, u"张三"_s));
        QCOMPARE(rs.RecordCount(), 2);
        // The return value is the number of rows deleted: all six, not the two the report holds.
        QCOMPARE(ClearSysLog(con), 6);
        // What stays is the row of the clearing: the file account set's
        // own (the server writes its row itself, where it keeps the log).
        QCOMPARE(con.Scalar(u"SELECT COUNT(*) FROM SysLog WHERE sAction IS NULL OR sAction <> '清空日志'"_s).toInt(), 0);
        if (engine == u"sqlite"_s) {
            QCOMPARE(LogCount(con), 1);
            QCOMPARE(con.Scalar(u"SELECT sNote FROM SysLog"_s).toString(), u"清空日志 6 条"_s);
            QCOMPARE(con.Scalar(u"SELECT sUserName FROM SysLog"_s).toString(), CurUserName);
        }
        // A second clearing also takes the row written by the first. On SQLite that makes 1; on
        // the server the number is read from the table rather than assumed.
        const int kept = LogCount(con);
        QCOMPARE(ClearSysLog(con), kept);
    }

    // "清空" on the data module's account set: asked first; yes clears and
    // says so, and the page refreshes; no keeps every row; a failure is
    // shown in the error box and nothing is refreshed.
    void clearAction_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("broken");
        QTest::addColumn<bool>("refresh");
        // `left` is what the table holds afterwards: 1 is the row recording the clearing itself, 6
        // means that nothing was deleted.
        QTest::addColumn<int>("left");
        QTest::addColumn<QStringList>("boxes");
        const QString ask = u"是否要清空所有日志记录。"_s;
        QTest::newRow("yes") << true << false << true << 1 << QStringList{ask, u"日志已清空。"_s};
        QTest::newRow("no") << false << false << false << 6 << QStringList{ask};
        // For this row only the number of boxes and the first text are compared with the list. The
        // second box is checked by its title and by the trigger's own message, so the word "error"
        // is never looked for.
        QTest::newRow("database error") << true << true << false << 6 << QStringList{ask, u"error"_s};
    }

    void clearAction()
    {
        QFETCH(bool, yes);
        QFETCH(bool, broken);
        FileAccountSet account;
        TAdoConnection& con = dm->ADOCon;
        sales_fixture::AddSysLog(con);
        // The trigger aborts the delete inside the database with the text `kept`, which must then
        // reach the user in the error box. It is created only if stored code could be enabled on
        // this connection.
        if (broken && EnableStoredCode(con))
            con.Execute(u"CREATE TRIGGER keep_log BEFORE DELETE ON SysLog BEGIN SELECT RAISE(ABORT, 'kept'); END"_s);
        const TReportDef d = RegisteredReports().value(u"TfrmSysLog"_s)();
        QCOMPARE(d.printCaption, u"清空"_s);
        QVERIFY(!d.showView);
        QVERIFY(d.printAction);
        ModalDriver driver;
        // One answer is enough, because only the first box is a question; the driver must be set
        // up before the action, which opens its boxes while it runs.
        driver.answers = {yes};
        // The return value tells whether the page should read its rows again: true after a
        // clearing, false after a refusal or a failure.
        QTEST(d.printAction(), "refresh");
        QTEST(LogCount(con), "left");
        QFETCH(QStringList, boxes);
        QCOMPARE(driver.shown.size(), boxes.size());
        QVERIFY(driver.shown[0].question);
        QCOMPARE(driver.shown[0].message, boxes[0]);
        if (broken) {
            QCOMPARE(driver.shown[1].title, u"错误提示"_s);
            QVERIFY2(driver.shown[1].message.contains(u"kept"_s), qPrintable(driver.shown[1].message));
        } else if (boxes.size() > 1) {
            QCOMPARE(driver.shown[1].message, boxes[1]);
            QVERIFY(!driver.shown[1].question);
        }
    }

    // The kind, the action and the key of the object, each applied alone
    // and together with the others when not blank.
    void objectFilters_data()
    {
        AddEngineColumn();
        QTest::addColumn<TFilterTexts>("filters");
        QTest::addColumn<QStringList>("expected");
        using F = TFilterTexts;
        // The expected notes follow from three entries: a is SXCH, SX.1, 修改; b is SXCH, SX.1, 审核;
        // c is CKJH, JH.1, 审核. Kind alone gives a and b, action alone gives b and c, and all three
        // filters together leave only b.
        for (const QString& en : Engines()) {
            EngineRow(en, "kind") << F{{u"cbbKind"_s, u"SXCH"_s}}
                                        << QStringList{u"a"_s, u"b"_s};
            EngineRow(en, "action") << F{{u"cbbAction"_s, u"审核"_s}} << QStringList{u"b"_s, u"c"_s};
            EngineRow(en, "key") << F{{u"cbbKey"_s, u"SX.1"_s}} << QStringList{u"a"_s, u"b"_s};
            EngineRow(en, "all three")
                << F{{u"cbbKind"_s, u"SXCH"_s}, {u"cbbAction"_s, u"审核"_s}, {u"cbbKey"_s, u"SX.1"_s}}
                << QStringList{u"b"_s};
            EngineRow(en, "blank") << F{{u"cbbKind"_s, u" "_s}} << QStringList{u"a"_s, u"b"_s, u"c"_s};
        }
    }
    void objectFilters()
    {
        QFETCH(QString, engine);
        QFETCH(TFilterTexts, filters);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        TAdoConnection& con = db_.Open(engine, {u"SysLog"_s});
        // The first element has to be spelt out as `std::tuple`, since the type of the list is
        // deduced from it and the bare braces after it are converted to that type.
        for (const auto& [note, kind, key, action] :
             {std::tuple{"a", "SXCH", "SX.1", "修改"}, {"b", "SXCH", "SX.1", "审核"}, {"c", "CKJH", "JH.1", "审核"}})
            con.Execute(u"INSERT INTO SysLog (dDate, sUserName, sNote, sKind, sKey, sAction) "
                        "VALUES (:d, 'u', :n, :k, :key, :a)"_s,
                        {{u"d"_s, QDateTime(kBegin, QTime(9, 0))}, {u"n"_s, QString::fromUtf8(note)},
                         {u"k"_s, QString::fromUtf8(kind)}, {u"key"_s, QString::fromUtf8(key)},
                         {u"a"_s, QString::fromUtf8(action)}});
        TReportChoices choices = Choices(kBegin, kEnd);
        // Merges the row's filters into the choices by combo name; the period stays March, which
        // holds all three entries.
        choices.filters.insert(filters);
        TRecordSet rs;
        OpenReport(con, rs, SysLogReport(), choices);
        QTEST(Notes(rs), "expected");
    }

    // The page shows the selected row's details, fields by their captions.
    void detailsOfTheSelectedRow()
    {
        FileAccountSet account;
        TAdoConnection& con = dm->ADOCon;
        // One change of a document field and one of a line field. The second is named by the goods
        // code, a colon and the field, a form the page has to turn into readable text.
        oplog::Write(con, LogEntry(u"SXCH"_s, u"SX.1"_s, u"修改"_s,
                                   {TLogChange{u"SXMan"_s, u"张三"_s, u"李四"_s},
                                    TLogChange{u"S00019:SpQty"_s, u"1.0000"_s, u"2.5000"_s}}));
        ModalDriver driver;
        TfrmSysLog page;
        page.RefreshRecord();
        QCOMPARE(page.Rows().RecordCount(), 1);
        // Making a cell of the first row current is what fills the detail grid; nothing else in
        // the test asks for the details.
        page.DBGrid->setCurrentIndex(page.DBGrid->model()->index(0, 1));
        QCOMPARE(page.grdDetail->rowCount(), 2);
        const auto cell = [&](int r, int c) { return page.grdDetail->item(r, c)->text(); };
        QCOMPARE((QStringList{cell(0, 0), cell(0, 1), cell(0, 2)}), (QStringList{u"经手人"_s, u"张三"_s, u"李四"_s}));
        // `S00019:SpQty` is shown as `S00019 数量`: the goods code stays and the field gives way to
        // its caption. The quantities appear as they were logged, with four decimals.
        QCOMPARE((QStringList{cell(1, 0), cell(1, 1), cell(1, 2)}),
                 (QStringList{u"S00019 数量"_s, u"1.0000"_s, u"2.5000"_s}));
    }

    // 查看修改记录 on each list shows the rows of the selected document or
    // record under the kind and key the rules layer writes, none of another
    // record of the same code.
    void historyOfEveryList_data()
    {
        QTest::addColumn<QString>("pageClass");
        QTest::addColumn<QString>("insert");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");
        // The page class doubles as the name of the data row. The statement and the key are read
        // as UTF-8 because the inserts hold Chinese text.
        const auto row = [](const char* page, const char* insert, const char* kind, const char* key) {
            QTest::newRow(page) << QString::fromLatin1(page) << QString::fromUtf8(insert) << QString::fromLatin1(kind)
                                << QString::fromUtf8(key);
        };
        // For these documents the table name is also the kind in the log. The local `insert`
        // buffer may go when the lambda ends, because `row` has copied it into a `QString` by
        // then.
        const auto doc = [&](const char* page, const char* table, const char* code) {
            const QByteArray insert = "INSERT INTO " + QByteArray(table) + " (BillCode, dDate, IsSH) VALUES ('" + code +
                                      "', :today, 0)";
            row(page, insert.constData(), table, code);
        };
        for (const char* t : {"CKJH", "CKTH", "SXCH", "SXTH", "SPRK", "SPCK", "KCPD", "SXSK", "JHFK", "SRDJ", "ZCDJ"})
            doc(("Tfrm" + QByteArray(t)).constData(), t, "D.1");
        row("TfrmZlSp", "INSERT INTO ZlSpInfo (SpCode, SpName, SpClass) VALUES ('S1', '绿茶', 1)", "ZlSpInfo", "S1");
        row("TfrmZlCustom", "INSERT INTO ZlCustom (CusCode, CusName, YsMoney, YfMoney) VALUES ('K1', '客户甲', 0, 0)",
            "ZlCustom", "K1");
        row("TfrmZlEmployee", "INSERT INTO ZlEmployee (EmpCode, EmpName, EmpState) VALUES ('E1', '张三', '在职')",
            "ZlEmployee", "E1");
        // A fee class is logged under its numeric ID written as text, not under its name.
        row("TfrmZlFeeClass", "INSERT INTO ZlFeeClass (ID, FeeName) VALUES (7, '房租')", "ZlFeeClass", "7");
        row("TfrmZlBank", "INSERT INTO ZlBank (BankCode, BankName, BankMoney) VALUES ('B1', '工行', 0)", "ZlBank", "B1");
        row("TfrmYsYfMoney", "INSERT INTO YSYFMoney (BillCode, BillType, dDate, yyMoney, ISSH) VALUES ('YS.1', 1, :today, 0, 0)",
            "YSYFMoney", "YS.1");
        // The kind is the table, `ZlInitMoney`, and not a name taken from the page class. This
        // insert has no `:today`, so the test binds no date for it.
        row("TfrmYsMoney", "INSERT INTO ZlInitMoney (BillCode, BillType, BillMoney, GetedMoney, IsSH) VALUES ('QC.1', 1, 0, 0, 0)",
            "ZlInitMoney", "QC.1");
    }
    void historyOfEveryList()
    {
        QFETCH(QString, pageClass);
        QFETCH(QString, insert);
        QFETCH(QString, kind);
        QFETCH(QString, key);
        FileAccountSet account;
        TAdoConnection& con = dm->ADOCon;
        // The class that the goods row refers to with `SpClass` 1; the other pages' rows do not
        // use it.
        con.Execute(u"INSERT INTO ZlSpClass (MainID, ParentID, ClsName) VALUES (1, 0, '饮料')"_s);
        TParams today;
        if (insert.contains(u":today"_s))
            today[u"today"_s] = QDateTime(QDate::currentDate(), QTime(9, 0));
        con.Execute(insert, today);
        // Two entries belong to the record. The third has the same key under the kind `Other`, so
        // a history looked up by key alone would show one row too many.
        oplog::Write(con, LogEntry(kind, key, u"新增"_s, {}));
        oplog::Write(con, LogEntry(kind, key, u"修改"_s, {TLogChange{u"BillCode"_s, u"a"_s, u"b"_s}}));
        oplog::Write(con, LogEntry(u"Other"_s, key, u"修改"_s, {}));

        const TPageFactory factory = FindPage(pageClass);
        QVERIFY(factory);
        // Declared after `account`, so the page is destroyed first, while the account set it reads
        // from still exists.
        std::unique_ptr<QWidget> opened(factory());
        auto* page = qobject_cast<TfrmBaseRecordManager*>(opened.get());
        QVERIFY(page && page->mniHistory);
        QVERIFY(page->mniHistory->isVisible());
        // Only the basic-information pages are refreshed here; for the others the test relies on
        // the page having its rows already.
        if (auto* records = qobject_cast<TfrmBaseBaseInfoManager*>(page))
            records->RefreshRecord(QString());
        // The page's grid is the one whose rows hold the record.
        DataGrid* grid = nullptr;
        // A page may hold several grids. The first whose open record set has exactly one row is
        // taken, as the test inserted a single record of the page's kind.
        for (DataGrid* g : page->findChildren<DataGrid*>()) {
            TRecordSet* rs = g->RecordSet();
            if (rs && rs->Active() && rs->RecordCount() == 1 && grid == nullptr)
                grid = g;
        }
        QVERIFY2(grid, "no grid shows the record");
        // The history is that of the selected record, so a row has to be current before the menu
        // item is triggered.
        grid->setCurrentIndex(grid->model()->index(0, 0));

        ModalDriver driver;
        QStringList shown;
        // The rows are copied out while the history dialog is open, and the returned code then
        // ends it. If the dialog never appeared, `shown` would stay empty and the last check would
        // fail.
        driver.onDialog = [&](QDialog& d) {
            if (auto* h = qobject_cast<TfrmChangeHistory*>(&d))
                for (const oplog::TLogRow& r : h->Rows())
                    shown << r.action;
            return int(QDialog::Accepted);
        };
        page->mniHistory->trigger();
        QCOMPARE(driver.boxTexts(), QStringList{});
        QCOMPARE(shown, (QStringList{u"新增"_s, u"修改"_s}));
    }

    // 打印 beside 清空: the rows the panel shows, all of them, under the
    // grid's visible columns (no details' text), exported from the preview;
    // 清空 stays.
    void printOfTheRowsShown()
    {
        FileAccountSet account;
        account.app().CopyReports();
        TAdoConnection& con = dm->ADOCon;
        for (int i = 1; i <= 3; ++i)
            oplog::Write(con, LogEvent(u"SXCH"_s, u"SX.%1"_s.arg(i), u"打印"_s, {TLogChange{u"文件"_s, {}, u"secret.pdf"_s}}));
        // The fourth entry differs in its operator, so the filter set below has a row to leave
        // out.
        TLogEntry other = LogEvent(u"SXCH"_s, u"SX.9"_s, u"打印"_s);
        other.userName = u"李四"_s;
        oplog::Write(con, other);

        ModalDriver driver;
        TfrmSysLog page;
        QCOMPARE(page.btnPrint->text(), u"清空"_s);
        // The name is typed into the combo box rather than picked from its list, and it takes
        // effect only with the refresh that follows.
        page.findChild<QComboBox*>(u"cbbOperMan"_s)->setEditText(u"tester"_s);
        page.RefreshRecord();
        QCOMPARE(page.Rows().RecordCount(), 3);

        const QString csv = account.app().file(u"log.csv"_s);
        // One handler serves the whole chain: the report dialog is confirmed by its own button,
        // the preview is told to export, and the file dialog that the export opens comes back here
        // and gets the path. Any other dialog is rejected, so an unexpected one cannot hold up the
        // test.
        driver.onDialog = [&](QDialog& dlg) {
            if (auto* frm = qobject_cast<TfrmReport*>(&dlg)) {
                frm->btnYes->click();
                // Passes on the result that the click gave the dialog, so the driver does not
                // replace it with another.
                return frm->result();
            }
            if (auto* preview = qobject_cast<TfrmReportPreview*>(&dlg)) {
                preview->actExportCsv->trigger();
                return int(QDialog::Rejected);
            }
            if (auto* files = qobject_cast<QFileDialog*>(&dlg)) {
                files->selectFile(csv);
                return int(QDialog::Accepted);
            }
            return int(QDialog::Rejected);
        };
        page.btnPrintLog->click();
        QFile f(csv);
        // If no file was written, the messages collected by the driver are printed, which shows at
        // what point the export stopped.
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(driver.messages().join(u" / "_s)));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY2(text.contains(u"系统日志跟踪"_s) && text.contains(u"操作员"_s) && text.contains(u"工作站"_s), qPrintable(text));
        // The kind `SXCH` must appear in words, as in `打印 销售出库单 SX.1`; the numbers 1 to 3 are the
        // documents logged in the loop above.
        for (int i = 1; i <= 3; ++i)
            QVERIFY2(text.contains(u"打印 销售出库单 SX.%1"_s.arg(i)), qPrintable(text));
        // `SX.9` belongs to the other operator, and `secret.pdf` stands only in the entries'
        // details, which are not a column of the grid.
        QVERIFY2(!text.contains(u"SX.9"_s) && !text.contains(u"secret.pdf"_s), qPrintable(text));
        QCOMPARE(LogCount(con), 4); // 清空 did not run
    }

    // The registry holds a factory under the page's class name; calling it yields the definition
    // whose names and texts are checked here.
    void registered()
    {
        QVERIFY(RegisteredReports().contains(u"TfrmSysLog"_s));
        const TReportDef d = RegisteredReports().value(u"TfrmSysLog"_s)();
        QCOMPARE(d.formName, u"frmSysLog"_s);
        QCOMPARE(d.caption, u"系统日志跟踪"_s);
        QCOMPARE(d.recordSet, u"dsQryLog"_s);
        QCOMPARE(d.failureLead, u"读取系统日志错误,请重试："_s);
        QVERIFY(!d.failureAsError);
    }
};

JXC_TEST(SysLogTest)

} // namespace tst_SysLogTest
#include "tst_SysLogTest.moc"
