// The start: which account set is opened, when the manager comes, what is
// written on a first run, and where the start ends.
#include "core/RunState.h"
#include "core/Secrets.h"
#include "core/Startup.h"
#include "core/UnitNetConfig.h"
#include "core/UnitDm.h"
#include "support/Fixtures.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"

#include <QFile>
#include <QTest>

using namespace testing_support;

namespace {

struct StepsRecorder {
    int managerCalls = 0, loginCalls = 0, mainCalls = 0;
    bool managerResult = false, loginResult = false;
    TStartupSteps saved;
    StepsRecorder()
    {
        saved = StartupSteps();
        StartupSteps().SelectAccountSet = [this] {
            ++managerCalls;
            return managerResult;
        };
        StartupSteps().Login = [this] {
            ++loginCalls;
            return loginResult;
        };
        StartupSteps().CreateMainWindow = [this]() -> QWidget* {
            ++mainCalls;
            return nullptr;
        };
    }
    ~StepsRecorder() { StartupSteps() = saved; }
};

} // namespace

class StartupTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        Tdm::SetProgramFolder(QString());
        delete dm;
        dm = nullptr;
    }

    // The start switches decide whether the manager comes first.
    void manager_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("manager");
        QTest::addColumn<int>("dbType");
        QTest::newRow("no file") << QByteArray() << false << 326;
        QTest::newRow("defaults") << QByteArray("[SysSet]\nSysTip=1\n") << false << 326;
        QTest::newRow("server always lists") << QByteArray("[SysSet]\nMultiDB=326\nDBType=929\n") << true << 929;
        QTest::newRow("several file account sets") << QByteArray("[SysSet]\nMultiDB=929\nDBType=326\n") << true << 326;
        QTest::newRow("no DBType key") << QByteArray("[SysSet]\nMultiDB=326\n") << false << 326;
        QTest::newRow("switches outside SysSet") << QByteArray("[Other]\nMultiDB=929\nDBType=929\n") << false << 326;
        QTest::newRow("lower-case names") << QByteArray("[sysset]\nmultidb=929\n") << true << 326;
    }
    void manager()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, manager);
        QFETCH(int, dbType);
        TempAppFolder app;
        app.CreateAccountSet();
        if (!ini.isNull())
            app.WriteFile(QStringLiteral("SysSet.ini"), ini);
        Tdm::SetProgramFolder(app.path());
        StepsRecorder steps;
        steps.managerResult = false;
        ModalDriver boxes;
        const TStartupEnd end = RunStartup(false);
        QCOMPARE(gDBType, dbType);
        QCOMPARE(steps.managerCalls, manager ? 1 : 0);
        if (manager) {
            QCOMPARE(int(end), int(TStartupEnd::ManagerClosed));
            QCOMPARE(steps.loginCalls, 0);
            QVERIFY(dm == nullptr || !dm->ADOCon.Connected());
        } else {
            QCOMPARE(AccountSetName, QStringLiteral("默认账套"));
            QCOMPARE(int(end), int(TStartupEnd::LoginCancelled));
            QVERIFY(dm && dm->ADOCon.Connected());
            QCOMPARE(steps.loginCalls, 1);
        }
        QCOMPARE(steps.mainCalls, 0);
        // The first-run file is written only when there was none.
        const QByteArray after = app.ReadFile(QStringLiteral("SysSet.ini"));
        if (ini.isNull() && !manager)
            QVERIFY(after.startsWith("[FloatSet]"));
        else
            QCOMPARE(after, ini);
    }

    void loginThenMainWindow()
    {
        TempAppFolder app;
        app.CreateAccountSet();
        Tdm::SetProgramFolder(app.path());
        StepsRecorder steps;
        steps.loginResult = true;
        QCOMPARE(int(RunStartup(false)), int(TStartupEnd::Finished));
        QCOMPARE(steps.mainCalls, 1);
    }

    void missingAccountSetEndsBeforeLogin()
    {
        TempAppFolder app;
        Tdm::SetProgramFolder(app.path());
        StepsRecorder steps;
        ModalDriver boxes;
        QCOMPARE(int(RunStartup(false)), int(TStartupEnd::ConnectionFailed));
        QCOMPARE(steps.loginCalls, 0);
        QCOMPARE(boxes.messages(), QStringList{QStringLiteral("账套文件不存在，不能启动应用程序！")});
        QVERIFY(!QFile::exists(app.file(QStringLiteral("SysSet.ini"))));
    }

    // A server password sealed with a key this installation lacks ends the
    // start before anything connects: the warning, then the server settings
    // dialog to enter it again; the manager does not come.
    void sealedPasswordWithoutKey()
    {
        TempAppFolder app;
        const QString sealed = ProtectSecret(app.path(), QStringLiteral("secret"));
        QVERIFY(QFile::remove(SecretKeyFile(app.path())));
        app.WriteFile(QStringLiteral("SysSet.ini"),
                      QStringLiteral("[SysSet]\nDBType=929\n[Servercfg]\nServerIP=127.0.0.1\nPWD=%1\n").arg(sealed).toUtf8());
        Tdm::SetProgramFolder(app.path());
        StepsRecorder steps;
        int dialogs = 0;
        Tdm::ShowNetConfig = [&] { ++dialogs; };
        ModalDriver boxes;
        const TStartupEnd end = RunStartup(false);
        Tdm::ShowNetConfig = nullptr;
        QCOMPARE(int(end), int(TStartupEnd::ConnectionFailed));
        QCOMPARE(boxes.messages(), QStringList{kServerPasswordUnreadable});
        QCOMPARE(dialogs, 1);
        QCOMPARE(steps.managerCalls, 0);
    }

    // The reminder counts are taken only while SysTip is 0.
    void reminderCounts_data()
    {
        QTest::addColumn<int>("sysTip");
        QTest::newRow("counted") << 0;
        QTest::newRow("switched off") << 1;
        QTest::newRow("any other value") << 2;
    }
    void reminderCounts()
    {
        QFETCH(int, sysTip);
        TempAppFolder app;
        app.CreateAccountSet();
        {
            TAdoConnection c;
            TConnectionParams p;
            p.fileName = app.file(QStringLiteral("data/默认账套.MDB"));
            c.Open(p);
            for (const char* code : {"JH.20260101-00001", "JH.20260101-00002"})
                c.Execute(QStringLiteral("INSERT INTO CKJH (BillCode, IsSH, BillMoney, NotGetMoney, GetedMoney) "
                                         "VALUES (:c, 0, 10000, 0, 0)"),
                          {{QStringLiteral("c"), QString::fromLatin1(code)}});
            c.Execute(QStringLiteral("INSERT INTO SXCH (BillCode, IsSH, BillMoney, NotGetMoney, GetedMoney) "
                                     "VALUES ('SX.20260101-00001', 1, 50000, 10000, 40000)"));
        }
        app.WriteFile(QStringLiteral("SysSet.ini"), QStringLiteral("[SysSet]\nSysTip=%1\n").arg(sysTip).toUtf8());
        Tdm::SetProgramFolder(app.path());
        gWaitShCKJH = gWaitPayCKJH = gWaitShSXCH = gWaitPaySXCH = -1;
        StepsRecorder steps;
        RunStartup(false);
        if (sysTip == 0) {
            QCOMPARE(gWaitShCKJH, 2);
            QCOMPARE(gWaitPayCKJH, 2);
            QCOMPARE(gWaitShSXCH, 0);
            QCOMPARE(gWaitPaySXCH, 0);
        } else {
            QCOMPARE(gWaitShCKJH, -1);
            QCOMPARE(gWaitPayCKJH, -1);
        }
    }
};

JXC_TEST(StartupTest)
#include "tst_StartupTest.moc"
