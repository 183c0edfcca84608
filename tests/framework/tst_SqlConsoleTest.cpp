// The SQL console: a query over several lines runs as one, an update script
// runs line by line and stops at its first failing line, Enter in the memo
// starts a new line.
#include "core/DataGrid.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "framework/Unit_SQL.h"
#include "support/Fixtures.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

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

private Q_SLOTS:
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
