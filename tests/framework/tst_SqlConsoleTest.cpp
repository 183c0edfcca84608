// The SQL console: a query over several lines runs as one, an update script
// runs line by line and stops at its first failing line, Enter in the memo
// starts a new line.
#include "ui/DataGrid.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "core/db/EngineChecks.h"
#include "framework/SqlConsole.h"
#include "framework/Unit_SQL.h"
#include "support/EngineRows.h"
#include "support/Fixtures.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QLabel>
#include <QTest>
#include <memory>

namespace tst_SqlConsoleTest {

using namespace testing_support;

namespace {
// Gives a test the account set behind the global dm, which the form tests use. Declare it before
// the form and before any use of dm->ADOCon; being declared first, it is also destroyed after the
// form.
struct OpenBooks : FileAccountSet {
    OpenBooks() : FileAccountSet(QString()) {}
    static QStringList units()
    {
        QStringList out;
        // Sorted by name, so the list does not depend on the order of insertion.
        QSqlQuery q = dm->ADOCon.Exec(QStringLiteral("SELECT DWName FROM ZlDW ORDER BY DWName"));
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
};
} // namespace

// Two ways in are tested: the functions IsSingleStatement, RunConsoleScript, RunConsoleQuery and
// QueryRefusal on a connection of either engine, and the form itself on a file account set, with
// its message boxes caught by ModalDriver.
class SqlConsoleTest : public QObject {
    Q_OBJECT

    EngineAccountSet db_{QStringLiteral("sqlconsole")};

    // A connection to an account set of the engine, its units emptied.
    TAdoConnection* connect(const QString& engine)
    {
        // The connection belongs to db_ and is good until cleanup closes it, so callers must not
        // delete the pointer. Within this class the name hides QObject::connect.
        TAdoConnection& con = db_.Open(engine);
        con.Execute(QStringLiteral("DELETE FROM ZlDW"));
        return &con;
    }
    // Reads the same list as OpenBooks::units, but from the given connection, since these tests do
    // not go through dm.
    static QStringList unitsOn(TAdoConnection& con)
    {
        QStringList out;
        QSqlQuery q = con.Exec(QStringLiteral("SELECT DWName FROM ZlDW ORDER BY DWName"));
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

private Q_SLOTS:
    void cleanup() { db_.Close(); }

    // The engine says how many statements a text holds: semicolons inside
    // quotes and comments end none, and a name that runs into a dollar sign
    // opens no quoted text.
    void engineCountsStatements_data()
    {
        AddEngineColumn();
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("single");
        for (const QString& e : Engines()) {
            // Returns a pointer because a lambda with a deduced return type would drop the
            // reference and try to copy the row, which QTestData does not allow.
            auto row = [&](const char* name) { return &EngineRow(e, name); };
            *row("one") << QStringLiteral("SELECT 1") << true;
            *row("closing semicolon") << QStringLiteral("SELECT 1;  ") << true;
            *row("two") << QStringLiteral("DELETE FROM ZlDW; DELETE FROM ZlColor") << false;
            *row("two, closed") << QStringLiteral("SELECT 1;SELECT 2;") << false;
            *row("in a text") << QStringLiteral("INSERT INTO ZlDW (DWName) VALUES ('a;b')") << true;
            *row("doubled quote") << QStringLiteral("SELECT 'it''s; fine'") << true;
            *row("after a doubled quote") << QStringLiteral("SELECT 'it''s'; SELECT 2") << false;
            *row("quoted name") << QStringLiteral("SELECT 1 AS \"a;b\"") << true;
            *row("line comment") << QStringLiteral("SELECT 1 -- a; b\n") << true;
            *row("comment after") << QStringLiteral("SELECT 1; -- done") << true;
            *row("block comment") << QStringLiteral("SELECT /* ; */ 1") << true;
            *row("empty pieces") << QStringLiteral(" ; ;SELECT 1;;") << true;
            *row("a second that the engine refuses") << QStringLiteral("SELECT 1; DROP TABLE NoSuchTable") << false;
            *row("a name ending in dollars") << QStringLiteral("SELECT 1 AS 、$$; DROP TABLE zz; SELECT 2 AS 、$$")
                                             << false;
        }
        // Quotes only the server has.
        for (const QString& e : Engines({QStringLiteral("pg")})) {
            // The tag $x$ opens and closes the text, so the semicolon between the two is part of
            // the value.
            EngineRow(e, "dollar quote") << QStringLiteral("SELECT $x$a;b$x$") << true;
            // The engine sees E'a\';b': in an E string the backslash keeps the quote from ending
            // the text, and the semicolon stays inside.
            EngineRow(e, "escaped quote") << QStringLiteral("SELECT E'a\\';b'") << true;
        }
    }
    // The requirement for the server is checked before connect, which would otherwise try to open
    // an account set on it.
    void engineCountsStatements()
    {
        QFETCH(QString, engine);
        QFETCH(QString, text);
        QFETCH(bool, single);
        if (engine == QLatin1String("pg"))
            JXC_REQUIRE_PG();
        auto con = connect(engine);
        QCOMPARE(IsSingleStatement(*con, text), single);
        // A first statement the engine refuses raises its own words.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, IsSingleStatement(*con, QStringLiteral("SELEC 1; SELECT 2")));
    }

    // A text of two statements is refused before anything runs, on both
    // engines; one statement with a semicolon in a text runs.
    void oneStatementPerExecution_data()
    {
        AddEngineRows();
    }
    // Runs one account set through refused and accepted texts in turn. The order matters: the unit
    // list must still be empty after the refusals, and the last insert is then its sole entry.
    void oneStatementPerExecution()
    {
        QFETCH(QString, engine);
        if (engine == QLatin1String("pg"))
            JXC_REQUIRE_PG();
        auto con = connect(engine);

        // The first line is fine by itself and the second holds two statements. The whole script
        // is checked before line one runs, so 个 must not be inserted either.
        const TScriptResult two = RunConsoleScript(
            *con, QStringLiteral("INSERT INTO ZlDW (DWName) VALUES ('个')\n"
                                 "INSERT INTO ZlDW (DWName) VALUES ('箱'); INSERT INTO ZlDW (DWName) VALUES ('件')"));
        // The refused flag tells a script turned away beforehand from one that failed while
        // running, where earlier lines have already taken effect.
        QVERIFY(!two.ok && two.refused);
        QVERIFY2(two.error.startsWith(QStringLiteral("第2行含有多条SQL语句")), qPrintable(two.error));
        QCOMPARE(unitsOn(*con), QStringList());

        TRecordSet rs;
        // In query mode a refusal is raised as an exception, while QueryRefusal returns the same
        // refusal as text. A line break between the statements makes no difference to the count.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, RunConsoleQuery(*con, rs, QStringLiteral("SELECT 1; DELETE FROM ZlDW")));
        QCOMPARE(QueryRefusal(*con, QStringLiteral("SELECT 1;\nSELECT 2")),
                 QStringLiteral("查询命令每次只能执行一条SQL语句，请把多条语句分开执行。"));

        // A name that runs into "$$" is no dollar quote to the engine: three
        // statements, refused in both modes, and nothing dropped.
        con->Execute(QStringLiteral("CREATE TABLE zz (a INTEGER)"));
        const QString dollars = QStringLiteral("SELECT 1 AS 、$$; DROP TABLE zz; SELECT 2 AS 、$$");
        // Caught by hand because the message is compared too, not just the type. QFAIL is reached
        // if nothing is thrown, and it leaves the test.
        try {
            RunConsoleQuery(*con, rs, dollars);
            QFAIL("three statements ran as one query");
        } catch (const EDatabaseError& e) {
            QCOMPARE(e.Message(), QStringLiteral("查询命令每次只能执行一条SQL语句，请把多条语句分开执行。"));
        }
        const TScriptResult three = RunConsoleScript(*con, dollars);
        QVERIFY(!three.ok && three.refused);
        QCOMPARE(three.error, QStringLiteral("第1行含有多条SQL语句，更新命令每行只能写一条语句，没有执行任何语句。"));
        // Counting the rows also proves the table is still there: had the DROP run, this query
        // would raise an error instead of giving 0.
        QCOMPARE(con->Scalar(QStringLiteral("SELECT COUNT(*) FROM zz")).toInt(), 0);
        // The table is made for this test alone and is removed once the count has been checked.
        con->Execute(QStringLiteral("DROP TABLE zz"));

        // Neither the semicolon inside the value nor the closing one makes a second statement, so
        // the line runs and the value is stored whole.
        const TScriptResult one = RunConsoleScript(*con, QStringLiteral("INSERT INTO ZlDW (DWName) VALUES ('a;b');"));
        QVERIFY2(one.ok, qPrintable(one.error));
        QCOMPARE(unitsOn(*con), QStringList{QStringLiteral("a;b")});
        RunConsoleQuery(*con, rs, QStringLiteral("SELECT DWName FROM ZlDW WHERE DWName = 'a;b';"));
        QCOMPARE(rs.RecordCount(), 1);
    }

    // The console refuses two statements in query mode with its own words,
    // and its help line says why.
    void consoleRefusesTwoQueries()
    {
        OpenBooks b;
        TfrmSQL f;
        QVERIFY(f.lbHelp->text().contains(QStringLiteral("每次执行只能含一条SQL语句")));
        // RadioButton1 selects query mode; a new form starts in update mode.
        f.RadioButton1->setChecked(true);
        f.mmSQL->setPlainText(QStringLiteral("SELECT * FROM ZlDW; DELETE FROM ZlDW"));
        // The driver has to exist before the click, because the message box opens inside the
        // handler and the test could not go on to answer it.
        ModalDriver boxes;
        f.BitBtn1Click();
        QCOMPARE(boxes.messages(), QStringList{QStringLiteral("查询命令每次只能执行一条SQL语句，请把多条语句分开执行。")});
        QCOMPARE(boxes.shown.first().title, QStringLiteral("系统警告"));
    }

    // Each row gives the script, the units left in the table afterwards and the start of the
    // message shown.
    void updateScript_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("units");
        QTest::addColumn<QString>("message");
        // The blank line is skipped and the spaces around the second statement do no harm. The
        // units are expected in name order, not in the order of the script.
        QTest::newRow("three lines") << QStringLiteral("INSERT INTO ZlDW (DWName) VALUES ('个')\n\n  INSERT INTO ZlDW (DWName) VALUES ('箱')  \n"
                                                       "INSERT INTO ZlDW (DWName) VALUES ('件')")
                                     << QStringList{"个", "件", "箱"} << QStringLiteral("更新成功。");
        // The first line's insert stays, as nothing is rolled back, and the third line is never
        // reached, so 件 is missing.
        QTest::newRow("error on the second") << QStringLiteral("INSERT INTO ZlDW (DWName) VALUES ('个')\nINSERT INTO NoSuch VALUES (1)\n"
                                                               "INSERT INTO ZlDW (DWName) VALUES ('件')")
                                             << QStringList{"个"} << QStringLiteral("更新失败：");
        // Spaces and line breaks alone count as an empty command: a message appears and nothing
        // runs.
        QTest::newRow("blank memo") << QStringLiteral("  \n ") << QStringList() << QStringLiteral("SQL命令不能为空。");
    }
    void updateScript()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, units);
        QFETCH(QString, message);
        OpenBooks b;
        // Emptied first, so the units compared at the end come from the script alone.
        dm->ADOCon.Execute(QStringLiteral("DELETE FROM ZlDW"));
        TfrmSQL f;
        // The test relies on update mode being the form's initial choice and does not set it.
        QVERIFY(f.RadioButton2->isChecked());
        f.mmSQL->setPlainText(script);
        ModalDriver boxes;
        f.BitBtn1Click();
        // One box per run, on success as well as on failure.
        QCOMPARE(boxes.shown.size(), 1);
        // Just the start is compared, because the engine's own error text follows the failure
        // prefix and is not fixed here.
        QVERIFY2(boxes.messages().first().startsWith(message), qPrintable(boxes.messages().first()));
        QCOMPARE(OpenBooks::units(), units);
    }

    void query()
    {
        OpenBooks b;
        dm->ADOCon.Execute(QStringLiteral("DELETE FROM ZlDW"));
        dm->ADOCon.Execute(QStringLiteral("INSERT INTO ZlDW (DWName) VALUES ('个')"));
        dm->ADOCon.Execute(QStringLiteral("INSERT INTO ZlDW (DWName) VALUES ('箱')"));
        TfrmSQL f;
        f.RadioButton1->setChecked(true);
        // One statement over three lines with spaces around it. In update mode each line would be
        // taken as its own statement; in query mode the text goes as a whole.
        f.mmSQL->setPlainText(QStringLiteral("  SELECT DWName\nFROM ZlDW\nORDER BY DWName  "));
        ModalDriver boxes;
        f.BitBtn1Click();
        // A query that succeeds shows no box; its result is the rows in the grid.
        QCOMPARE(boxes.shown.size(), 0);
        QCOMPARE(f.ADODataSet1.RecordCount(), 2);
        // The dataset and the grid's model are checked separately, so the grid must have picked up
        // the opened rows.
        QCOMPARE(f.DBGridEh1->model()->rowCount(), 2);
        // The second click uses the same form after a successful query, so a failure is also
        // tested with a result already open.
        f.mmSQL->setPlainText(QStringLiteral("SELECT nothing FROM NoSuch"));
        f.BitBtn1Click();
        QVERIFY(boxes.messages().last().startsWith(QStringLiteral("查询失败：")));
        QCOMPARE(boxes.shown.last().title, QStringLiteral("系统警告"));
    }

    // Typing goes through real key events, which need a window that is shown and a memo that has
    // the focus; hence the wait before the first key.
    void enterStartsANewLine()
    {
        OpenBooks b;
        TfrmSQL f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.mmSQL->setFocus();
        QTest::keyClicks(f.mmSQL, QStringLiteral("a"));
        // Enter must reach the memo as a line break, not press a button or move on to the next
        // control. The text and the focus are both checked for that.
        QTest::keyClick(f.mmSQL, Qt::Key_Return);
        QTest::keyClicks(f.mmSQL, QStringLiteral("b"));
        QCOMPARE(f.mmSQL->toPlainText(), QStringLiteral("a\nb"));
        QCOMPARE(QApplication::focusWidget(), f.mmSQL);
        // This button empties the memo.
        f.BitBtn4Click();
        QCOMPARE(f.mmSQL->toPlainText(), QString());
    }
};

JXC_TEST(SqlConsoleTest)

} // namespace tst_SqlConsoleTest
#include "tst_SqlConsoleTest.moc"
