// 开单 and 新开单 right after the server went away under the program: the
// test's own PostgreSQL server restarted (or the program's session ended by
// the server). The operator is told that the connection was lost and made
// again; no copy of the document on the screen is stored, and no entry form
// opens without its number.
#include "DesktopBooks.h"
#include "DesktopInput.h"
#include "DesktopSteps.h"

#include "core/RunState.h"
#include "core/UnitDm.h"
#include "support/Fixtures.h"
#include "support/TestRegistry.h"
#include "TestDirs.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace tst_ServerRestartTest {

using namespace Qt::StringLiterals;
using namespace desktop;
using testing_support::PgServer;

namespace {

// "name=value" lines of scripts/pg's settings file.
QString setting(const QByteArray& text, const char* name)
{
    for (const QByteArray& line : text.split('\n'))
        if (line.startsWith(QByteArray(name) + '='))
            return QString::fromUtf8(line.mid(qstrlen(name) + 1)).trimmed();
    return QString();
}

bool run(const QString& program, const QStringList& args, QString* out)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (out)
        *out = QString::fromUtf8(p.readAll());
    return ok;
}

} // namespace

class ServerRestartTest : public QObject {
    Q_OBJECT

    QTemporaryDir envDir_;
    QString envFile_, serverDir_, database_;

    // The server restarted, its settings as before.
    bool restartServer(QString* out)
    {
        const QString script =
            u"bindir=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1); "
            "if [ \"$(id -u)\" -eq 0 ]; then as=\"runuser -u postgres --\"; else as=; fi; "
            "$as \"$bindir/pg_ctl\" -D \"$1/data\" -l \"$1/server.log\" -w -t 60 -m fast restart"_s;
        return run(u"bash"_s, {u"-c"_s, script, u"restart"_s, serverDir_}, out);
    }
    // The program's sessions ended by the server.
    bool endSessions(QString* out)
    {
        try {
            TAdoConnection admin;
            admin.Open(PgServer::Params(u"postgres"_s));
            admin.Execute(u"SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = :d AND "
                          "pid <> pg_backend_pid()"_s,
                          {{u"d"_s, database_}});
            return true;
        } catch (const EDatabaseError& e) {
            *out = e.Message();
            return false;
        }
    }

    // The first run's settings with the default handler a sale needs.
    static QByteArray salesSettings()
    {
        const QByteArray settings = DesktopBooks::FirstRunSettingsWithHandler();
        return settings;
    }

private Q_SLOTS:
    void initTestCase()
    {
        JXC_REQUIRE_DESKTOP();
        // A server of this test's own, so that restarting it disturbs no
        // other test.
        envFile_ = envDir_.filePath(u"pg.env"_s);
        QString out;
        QVERIFY2(run(QStringLiteral(JXC_SOURCE_DIR "/scripts/pg"), {u"start"_s, envFile_}, &out), qPrintable(out));
        QFile f(envFile_);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray env = f.readAll();
        serverDir_ = setting(env, "JXC_PG_DIR");
        for (const char* name : {"JXC_PG_HOST", "JXC_PG_PORT", "JXC_PG_USER", "JXC_PG_PASSWORD"})
            qputenv(name, setting(env, name).toUtf8());
        database_ = PgServer::CreateDatabase(u"desk_restart"_s);
    }
    void cleanupTestCase()
    {
        if (!database_.isEmpty())
            PgServer::DropDatabase(database_);
        if (!envFile_.isEmpty())
            run(QStringLiteral(JXC_SOURCE_DIR "/scripts/pg"), {u"stop"_s, envFile_}, nullptr);
    }
    void init()
    {
        TAdoConnection con;
        con.Open(PgServer::Params(database_));
        for (const char* t : {"SXCH", "SXCH_2", "ZlSpInfo", "ZlCustom", "ZlEmployee"})
            con.Execute(u"DELETE FROM "_s + QString::fromLatin1(t));
    }

    void newDocumentAfterTheServerWentAway_data()
    {
        QTest::addColumn<QString>("where"); // "form": 开单 after a stored sale; "list": 新开单
        QTest::addColumn<QString>("how");   // "restart" or "end session"
        QTest::newRow("开单, server restarted") << u"form"_s << u"restart"_s;
        QTest::newRow("开单, session ended") << u"form"_s << u"end session"_s;
        QTest::newRow("新开单, server restarted") << u"list"_s << u"restart"_s;
        QTest::newRow("新开单, session ended") << u"list"_s << u"end session"_s;
    }
    void newDocumentAfterTheServerWentAway()
    {
        QFETCH(QString, where);
        QFETCH(QString, how);
        const TConnectionParams server = PgServer::Params(database_);
        DesktopBooks books(&server, salesSettings());
        QVERIFY2(books.Ready(), qPrintable(books.Failure()));
        books.AddGoodsAndPartners();

        QString stored;     // the number of the sale stored before
        QString wentAway;   // what the restart or the ending said when it failed
        bool formOpened = false;
        QString openedNumber;
        const auto goAway = [&] {
            QString out;
            if (!(how == u"restart"_s ? restartServer(&out) : endSessions(&out)))
                wentAway = out.isEmpty() ? u"failed"_s : out;
        };

        TfrmDocumentList* page = nullptr;
        DesktopScript s;
        OpenListFromMenu(s, u"mmSXCH"_s, u"TfrmSXCH"_s, &page);
        if (where == u"form"_s) {
            s.Click(u"新开单"_s, [&] { return page->btnAdd; });
            FillTradingForm(s, "TfrmSXCHBill", u"S00001"_s, u"2"_s)
                .Click(u"保存"_s, [] { return ActiveTradingForm()->btnSave; })
                .AnswerBox(Qt::Key_Escape) // no review
                .WaitModal("TfrmSXCHBill")
                .Do(u"the stored number"_s, [&] { stored = ActiveTradingForm()->edtCode->text(); })
                .Do(u"the server goes away"_s, goAway)
                .Click(u"开单"_s, [] { return ActiveTradingForm()->btnAdd; })
                .AnswerBoxIfShown(Qt::Key_Return, 3000)
                .WaitModal("TfrmSXCHBill")
                .Do(u"a picture"_s, [&] { GrabScreenIfAsked(u"restart-form-"_s + how); })
                // Whatever the form offers now, 保存 stores no copy.
                .Do(u"保存, if it is offered"_s, [] {
                    TfrmTradingBill* f = ActiveTradingForm();
                    if (f->btnSave->isEnabled())
                        XInput::Click(f->btnSave);
                })
                .AnswerBoxIfShown(Qt::Key_Escape, 3000) // the review question of a copy
                .WaitModal("TfrmSXCHBill")
                .Do(u"what the form shows"_s, [&] { openedNumber = ActiveTradingForm()->edtCode->text(); })
                .Click(u"关闭"_s, [] { return ActiveTradingForm()->btnClose; })
                .WaitNoModal();
        } else {
            s.Do(u"the server goes away"_s, goAway)
                .Click(u"新开单"_s, [&] { return page->btnAdd; })
                .Until(u"a message or an entry form"_s, [&] {
                    if (TfrmTradingBill* f = ActiveTradingForm(); f && f->isVisible()) {
                        formOpened = true;
                        openedNumber = f->edtCode->text();
                    }
                    return formOpened || ActiveMessageBox();
                })
                .Do(u"a picture"_s, [&] { GrabScreenIfAsked(u"restart-list-"_s + how); })
                .Check(u"no entry form opened"_s, [&] { return !formOpened; })
                .AnswerBox()
                .Pause(500)
                .Check(u"no entry form opened after the message"_s, [] { return !ActiveTradingForm(); });
        }
        const bool ran = s.Run(90000);
        QVERIFY2(wentAway.isEmpty(), qPrintable(wentAway));
        QVERIFY2(!formOpened, qPrintable(u"an entry form opened, numbered \"%1\""_s.arg(openedNumber)));
        QVERIFY2(ran, qPrintable(s.Failure() + u"; boxes: "_s + s.AllBoxes().join(u" / "_s)));

        // No copy stored, no line of one.
        QCOMPARE(dm->ADOCon.Scalar(u"SELECT COUNT(*) FROM SXCH"_s).toLongLong(), qlonglong(where == u"form"_s));
        QCOMPARE(dm->ADOCon.Scalar(u"SELECT COUNT(*) FROM SXCH_2"_s).toLongLong(), qlonglong(where == u"form"_s));
        QStringList boxes = s.AllBoxes();
        if (where == u"form"_s) {
            QVERIFY(!boxes.isEmpty());
            QCOMPARE(boxes.takeFirst(), u"系统询问|单据信息已成功存入草稿，审核后单据正式生效，是否审核？"_s);
            // The form still shows the stored sale.
            QCOMPARE(openedNumber, stored);
        }
        QVERIFY2(boxes.size() == 1, qPrintable(boxes.join(u" / "_s)));
        QVERIFY2(boxes.first().startsWith(u"错误提示|"_s) && boxes.first().contains(u"与服务器的连接曾经中断"_s) &&
                     boxes.first().contains(u"已重新连接"_s),
                 qPrintable(boxes.first()));
    }

    // A save whose session the server ended: one box says that nothing was
    // stored and the connection is back, no second one after it.
    void saveAfterTheSessionEnded()
    {
        const TConnectionParams server = PgServer::Params(database_);
        DesktopBooks books(&server, salesSettings());
        QVERIFY2(books.Ready(), qPrintable(books.Failure()));
        books.AddGoodsAndPartners();
        QString wentAway;
        TfrmDocumentList* page = nullptr;
        DesktopScript s;
        OpenListFromMenu(s, u"mmSXCH"_s, u"TfrmSXCH"_s, &page);
        s.Click(u"新开单"_s, [&] { return page->btnAdd; });
        FillTradingForm(s, "TfrmSXCHBill", u"S00001"_s, u"2"_s)
            .Do(u"the session ends"_s, [&] {
                QString out;
                if (!endSessions(&out))
                    wentAway = out.isEmpty() ? u"failed"_s : out;
            })
            .Click(u"保存"_s, [] { return ActiveTradingForm()->btnSave; })
            .AnswerBox()
            .AnswerBoxIfShown(Qt::Key_Return, 3000) // a second box, if any
            .WaitModal("TfrmSXCHBill")
            // The form still holds the unsaved sale: closing asks first.
            .Click(u"关闭"_s, [] { return ActiveTradingForm()->btnClose; })
            .AnswerBox()
            .WaitNoModal();
        const bool ran = s.Run(90000);
        QVERIFY2(wentAway.isEmpty(), qPrintable(wentAway));
        const QStringList boxes = s.AllBoxes();
        QVERIFY2(ran, qPrintable(s.Failure() + u"; boxes: "_s + boxes.join(u" / "_s)));
        QVERIFY2(boxes.size() == 2 && boxes.first().contains(u"与服务器的连接曾经中断"_s) &&
                     boxes.last() == u"系统询问|单据尚未保存，是否放弃本次录入的内容？"_s,
                 qPrintable(boxes.join(u" / "_s)));
        QCOMPARE(dm->ADOCon.Scalar(u"SELECT COUNT(*) FROM SXCH"_s).toLongLong(), 0);
    }
};

JXC_TEST(ServerRestartTest)

} // namespace tst_ServerRestartTest
#include "tst_ServerRestartTest.moc"
