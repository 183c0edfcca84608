// The SQL console: a query over several lines runs as one, an update script
// runs line by line and stops at its first failing line, Enter in the memo
// starts a new line.
#include "core/DataGrid.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "framework/SqlConsole.h"
#include "framework/Unit_SQL.h"
#include "support/Fixtures.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QLabel>
#include <QTest>
#include <memory>

using namespace testing_support;

namespace {
struct OpenBooks {
    TempAppFolder app;
    OpenBooks()
    {
        app.CreateAccountSet();
        Tdm::SetProgramFolder(app.path());
        AccountSetName = QStringLiteral("默认账套");
        gDBType = DB_SQLITE;
        delete dm;
        dm = new Tdm;
        dm->ConnToAccess();
    }
    ~OpenBooks()
    {
        delete dm;
        dm = nullptr;
        Tdm::SetProgramFolder(QString());
    }
    static QStringList units()
    {
        QStringList out;
        QSqlQuery q = dm->ADOCon.Exec(QStringLiteral("SELECT DWName FROM ZlDW ORDER BY DWName"));
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
};
} // namespace

class SqlConsoleTest : public QObject {
    Q_OBJECT

    QString pgDb_;

    // A connection to a fresh account set of the engine, its units emptied.
    std::unique_ptr<TAdoConnection> connect(const QString& engine, TempAppFolder& app)
    {
        auto con = std::make_unique<TAdoConnection>();
        if (engine == QLatin1String("pg")) {
            if (pgDb_.isEmpty())
                pgDb_ = PgServer::CreateDatabase(QStringLiteral("sqlconsole"));
            con->Open(PgServer::Params(pgDb_));
        } else {
            TConnectionParams p;
            p.fileName = app.CreateAccountSet();
            con->Open(p);
        }
        con->Execute(QStringLiteral("DELETE FROM ZlDW"));
        return con;
    }
    static QStringList unitsOn(TAdoConnection& con)
    {
        QStringList out;
        QSqlQuery q = con.Exec(QStringLiteral("SELECT DWName FROM ZlDW ORDER BY DWName"));
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

private Q_SLOTS:
    void cleanupTestCase()
    {
        if (!pgDb_.isEmpty())
            PgServer::DropDatabase(pgDb_);
    }

    // Semicolons inside quotes and comments do not end a statement.
    void countStatements_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::newRow("one") << QStringLiteral("SELECT 1") << 1;
        QTest::newRow("closing semicolon") << QStringLiteral("SELECT 1;  ") << 1;
        QTest::newRow("two") << QStringLiteral("DELETE FROM ZlDW; DELETE FROM ZlColor") << 2;
        QTest::newRow("two, closed") << QStringLiteral("SELECT 1;SELECT 2;") << 2;
        QTest::newRow("in a text") << QStringLiteral("INSERT INTO ZlDW (DWName) VALUES ('a;b')") << 1;
        QTest::newRow("doubled quote") << QStringLiteral("SELECT 'it''s; fine'") << 1;
        QTest::newRow("after a doubled quote") << QStringLiteral("SELECT 'it''s'; SELECT 2") << 2;
        QTest::newRow("escaped quote") << QStringLiteral("SELECT E'a\\';b'") << 1;
        QTest::newRow("quoted name") << QStringLiteral("SELECT 1 AS \"a;b\"") << 1;
        QTest::newRow("line comment") << QStringLiteral("SELECT 1 -- a; b\n") << 1;
        QTest::newRow("comment after") << QStringLiteral("SELECT 1; -- done") << 1;
        QTest::newRow("block comment") << QStringLiteral("SELECT /* ; */ 1") << 1;
        QTest::newRow("dollar quote") << QStringLiteral("SELECT $x$a;b$x$") << 1;
        QTest::newRow("empty pieces") << QStringLiteral(" ; ;SELECT 1;;") << 1;
        QTest::newRow("blank") << QStringLiteral("  ") << 0;
    }
    void countStatements()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QCOMPARE(CountSqlStatements(text), count);
    }

    // A text of two statements is refused before anything runs, on both
    // engines; one statement with a semicolon in a text runs.
    void oneStatementPerExecution_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::newRow("file") << QStringLiteral("sqlite");
        QTest::newRow("server") << QStringLiteral("pg");
    }
    void oneStatementPerExecution()
    {
        QFETCH(QString, engine);
        if (engine == QLatin1String("pg"))
            JXC_REQUIRE_PG();
        TempAppFolder app;
        auto con = connect(engine, app);

        const TScriptResult two = RunConsoleScript(
            *con, QStringLiteral("INSERT INTO ZlDW (DWName) VALUES ('个')\n"
                                 "INSERT INTO ZlDW (DWName) VALUES ('箱'); INSERT INTO ZlDW (DWName) VALUES ('件')"));
        QVERIFY(!two.ok && two.refused);
        QVERIFY2(two.error.startsWith(QStringLiteral("第2行含有多条SQL语句")), qPrintable(two.error));
        QCOMPARE(unitsOn(*con), QStringList());

        TRecordSet rs;
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, RunConsoleQuery(*con, rs, QStringLiteral("SELECT 1; DELETE FROM ZlDW")));
        QCOMPARE(QueryRefusal(QStringLiteral("SELECT 1;\nSELECT 2")).isEmpty(), false);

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
        f.RadioButton1->setChecked(true);
        f.mmSQL->setPlainText(QStringLiteral("SELECT * FROM ZlDW; DELETE FROM ZlDW"));
        ModalDriver boxes;
        f.BitBtn1Click();
        QCOMPARE(boxes.messages(), QStringList{QueryRefusal(f.mmSQL->toPlainText())});
        QCOMPARE(boxes.shown.first().title, QStringLiteral("系统警告"));
    }

    void updateScript_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("units");
        QTest::addColumn<QString>("message");
        QTest::newRow("three lines") << QStringLiteral("INSERT INTO ZlDW (DWName) VALUES ('个')\n\n  INSERT INTO ZlDW (DWName) VALUES ('箱')  \n"
                                                       "INSERT INTO ZlDW (DWName) VALUES ('件')")
                                     << QStringList{"个", "件", "箱"} << QStringLiteral("更新成功。");
        QTest::newRow("error on the second") << QStringLiteral("INSERT INTO ZlDW (DWName) VALUES ('个')\nINSERT INTO NoSuch VALUES (1)\n"
                                                               "INSERT INTO ZlDW (DWName) VALUES ('件')")
                                             << QStringList{"个"} << QStringLiteral("更新失败：");
        QTest::newRow("blank memo") << QStringLiteral("  \n ") << QStringList() << QStringLiteral("SQL命令不能为空。");
    }
    void updateScript()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, units);
        QFETCH(QString, message);
        OpenBooks b;
        dm->ADOCon.Execute(QStringLiteral("DELETE FROM ZlDW"));
        TfrmSQL f;
        QVERIFY(f.RadioButton2->isChecked());
        f.mmSQL->setPlainText(script);
        ModalDriver boxes;
        f.BitBtn1Click();
        QCOMPARE(boxes.shown.size(), 1);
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
        f.mmSQL->setPlainText(QStringLiteral("  SELECT DWName\nFROM ZlDW\nORDER BY DWName  "));
        ModalDriver boxes;
        f.BitBtn1Click();
        QCOMPARE(boxes.shown.size(), 0);
        QCOMPARE(f.ADODataSet1.RecordCount(), 2);
        QCOMPARE(f.DBGridEh1->model()->rowCount(), 2);
        f.mmSQL->setPlainText(QStringLiteral("SELECT nothing FROM NoSuch"));
        f.BitBtn1Click();
        QVERIFY(boxes.messages().last().startsWith(QStringLiteral("查询失败：")));
        QCOMPARE(boxes.shown.last().title, QStringLiteral("系统警告"));
    }

    void enterStartsANewLine()
    {
        OpenBooks b;
        TfrmSQL f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.mmSQL->setFocus();
        QTest::keyClicks(f.mmSQL, QStringLiteral("a"));
        QTest::keyClick(f.mmSQL, Qt::Key_Return);
        QTest::keyClicks(f.mmSQL, QStringLiteral("b"));
        QCOMPARE(f.mmSQL->toPlainText(), QStringLiteral("a\nb"));
        QCOMPARE(QApplication::focusWidget(), f.mmSQL);
        f.BitBtn4Click();
        QCOMPARE(f.mmSQL->toPlainText(), QString());
    }
};

JXC_TEST(SqlConsoleTest)
#include "tst_SqlConsoleTest.moc"
