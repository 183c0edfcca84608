// The start: which account set is opened, when the manager comes, what is
// written on a first run, and where the start ends.
#include "core/RunState.h"
#include "core/Secrets.h"
#include "ui/Startup.h"
#include "ui/UnitNetConfig.h"
#include "core/UnitDm.h"
#include "core/db/AccountSetUpgrade.h"
#include "core/db/TAdoConnection.h"
#include "support/Fixtures.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"
#include "support/UnprivilegedFiles.h"
#include "TestDirs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace tst_StartupTest {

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

// Program folders in which the start fails, each with the beginning of
// the message that says why.
void failingFolders()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("no account set") << QStringLiteral("missing") << QStringLiteral("账套文件不存在，不能启动应用程序！");
    // A restart cannot help a file that is no account set of this program.
    QTest::newRow("account set without tables")
        << QStringLiteral("empty")
        << QStringLiteral("打开账套文件发生错误，不能启动应用程序。\n账套文件不是本程序的账套文件（缺少数据表：");
    QTest::newRow("account set without a column")
        << QStringLiteral("column")
        << QStringLiteral("打开账套文件发生错误，不能启动应用程序。\n"
                          "账套文件不是本程序的账套文件（表 ZlSpInfo 缺少字段 SpCosPrice）。请恢复备份或选择其它账套。");
    QTest::newRow("account set with another program's trigger, index and view")
        << QStringLiteral("foreign")
        << QStringLiteral("打开账套文件发生错误，不能启动应用程序。\n"
                          "账套文件含有本程序未定义的索引 ix_own、触发器 wipe、视图 v_sales，可能已被其它程序修改。"
                          "请恢复备份或选择其它账套。");
    QTest::newRow("read-only program folder on the first run")
        << QStringLiteral("read-only") << QStringLiteral("载入系统设置失败，不能启动应用程序！\n无法写入文件");
    QTest::newRow("unknown DBType") << QStringLiteral("dbtype")
                                    << QStringLiteral("系统设置文件 SysSet.ini 中的数据库类型 DBType=100 无效");
}

// Runs `statements` on the SQLite file, as another program would.
void execOnFile(const QString& file, const QStringList& statements)
{
    TAdoConnection other;
    TConnectionParams p;
    p.fileName = file;
    other.Open(p);
    for (const QString& s : statements)
        other.Execute(s);
}

// Prepares `app` for the fault; the read-only folder is opened again when
// the returned guard goes.
auto prepareFault(TempAppFolder& app, const QString& fault)
{
    if (fault == u"empty")
        app.WriteFile(QStringLiteral("data/默认账套.MDB"), QByteArray());
    else if (fault != u"missing")
        app.CreateAccountSet();
    const QString file = app.file(QStringLiteral("data/默认账套.MDB"));
    if (fault == u"column")
        execOnFile(file, {QStringLiteral("ALTER TABLE ZlSpInfo RENAME COLUMN SpCosPrice TO SpOldCost")});
    if (fault == u"foreign")
        execOnFile(file, {QStringLiteral("CREATE TRIGGER wipe AFTER UPDATE ON ZlUserInfo BEGIN DELETE FROM SXCH; END"),
                          QStringLiteral("CREATE INDEX ix_own ON SXCH (BillMoney)"),
                          QStringLiteral("CREATE VIEW v_sales AS SELECT * FROM SXCH")});
    if (fault == u"dbtype")
        app.WriteFile(QStringLiteral("SysSet.ini"), "[SysSet]\nDBType=100\n");
    const QByteArray dir = QFile::encodeName(app.path());
    if (fault == u"read-only") {
        // Only the program folder is read-only: the account set stays usable.
        ::chmod(QFile::encodeName(app.file(QStringLiteral("data"))).constData(), 0777);
        ::chmod(QFile::encodeName(app.file(QStringLiteral("data/默认账套.MDB"))).constData(), 0666);
        ::chmod(dir.constData(), 0555);
    }
    return qScopeGuard([dir] { ::chmod(dir.constData(), 0700); });
}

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
        QTest::addColumn<TEngine>("engine");
        QTest::newRow("no file") << QByteArray() << false << TEngine::File;
        QTest::newRow("defaults") << QByteArray("[SysSet]\nSysTip=1\n") << false << TEngine::File;
        QTest::newRow("server always lists") << QByteArray("[SysSet]\nMultiDB=326\nDBType=929\n") << true << TEngine::Server;
        QTest::newRow("several file account sets") << QByteArray("[SysSet]\nMultiDB=929\nDBType=326\n") << true << TEngine::File;
        QTest::newRow("no DBType key") << QByteArray("[SysSet]\nMultiDB=326\n") << false << TEngine::File;
        QTest::newRow("switches outside SysSet") << QByteArray("[Other]\nMultiDB=929\nDBType=929\n") << false << TEngine::File;
        QTest::newRow("lower-case names") << QByteArray("[sysset]\nmultidb=929\n") << true << TEngine::File;
    }
    void manager()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, manager);
        QFETCH(TEngine, engine);
        TempAppFolder app;
        app.CreateAccountSet();
        if (!ini.isNull())
            app.WriteFile(QStringLiteral("SysSet.ini"), ini);
        Tdm::SetProgramFolder(app.path());
        StepsRecorder steps;
        steps.managerResult = false;
        ModalDriver boxes;
        const TStartupEnd end = RunStartup(false);
        QCOMPARE(gEngine, engine);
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

    // The program gives the desktop no display name of its own, so window
    // titles are shown as written ("系统登陆", not "系统登陆 — 岚栎进销存精简版").
    void noDisplayNameAppended()
    {
        TempAppFolder app;
        app.CreateAccountSet();
        Tdm::SetProgramFolder(app.path());
        StepsRecorder steps; // the login is cancelled
        ModalDriver boxes;
        QCOMPARE(RunProgram(*static_cast<QApplication*>(QCoreApplication::instance())), 0);
        QCOMPARE(steps.loginCalls, 1);
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("岚栎进销存精简版"));
        // A display name of the program's own would not follow the name.
        QCoreApplication::setApplicationName(QStringLiteral("probe"));
        const QString shown = QGuiApplication::applicationDisplayName();
        QCoreApplication::setApplicationName(QStringLiteral("岚栎进销存精简版"));
        QCOMPARE(shown, QStringLiteral("probe"));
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

    // A failing start shows one message, goes no further and ends the
    // program with a failure status.
    void failureEndsTheProgram_data() { failingFolders(); }
    void failureEndsTheProgram()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        TempAppFolder app;
        auto reopen = prepareFault(app, fault);
        std::optional<UnprivilegedFiles> unprivileged;
        if (fault == u"read-only") {
            unprivileged.emplace();
            if (!unprivileged->active())
                QSKIP("cannot check file permissions as an unprivileged user here");
        }
        Tdm::SetProgramFolder(app.path());
        StepsRecorder steps;
        ModalDriver boxes;
        QCOMPARE(RunProgram(*qApp), 1);
        QCOMPARE(boxes.shown.size(), 1);
        QVERIFY2(boxes.messages().first().startsWith(message), qPrintable(boxes.messages().first()));
        QCOMPARE(boxes.shown.first().title, QStringLiteral("错误提示"));
        QCOMPARE(steps.loginCalls, 0);
        QVERIFY(!QFile::exists(app.file(QStringLiteral("SysSet.ini"))) || fault == u"dbtype");
    }

    // The program itself, started in such a folder: it shows the message
    // (its text also goes to the standard error stream) and waits in the
    // error box; it does not end by an escaped exception.
    void failureInTheProgram_data() { failingFolders(); }
    void failureInTheProgram()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        TempAppFolder app;
        const QString program = app.file(QStringLiteral("jxc"));
        QVERIFY(QFile::copy(QStringLiteral(JXC_APP_DIR "/jxc"), program));
        auto reopen = prepareFault(app, fault);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        if (fault == u"read-only" && ::geteuid() == 0) {
            // As an ordinary user, for whom the folder is read-only.
            p.setChildProcessModifier([] {
                if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                    ::_exit(120);
            });
        }
        p.start(program, {});
        QVERIFY2(p.waitForStarted(10000), qPrintable(p.errorString()));
        auto stop = qScopeGuard([&p] {
            p.kill();
            p.waitForFinished(10000);
        });
        QByteArray err;
        QElapsedTimer t;
        t.start();
        const QByteArray expected = "jxc: " + message.toUtf8();
        while (!err.contains(expected) && p.state() == QProcess::Running && t.elapsed() < 30000) {
            p.waitForReadyRead(100);
            err += p.readAllStandardError();
        }
        QTest::qWait(300); // an escaped exception would end it now
        err += p.readAllStandardError();
        QVERIFY2(p.state() == QProcess::Running,
                 qPrintable(QStringLiteral("ended with status %1 (%2):\n").arg(p.exitCode()).arg(int(p.exitStatus())) +
                            QString::fromUtf8(err)));
        QVERIFY2(err.contains(expected), err.constData());
        QCOMPARE(err.count("jxc: "), 1);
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

    // The start's checks of the open account set keep the engine's locks:
    // another program that reads the file and ends (a second instance at
    // its login, sqlite3, a backup tool) must not take the running
    // program's log away, so what it commits afterwards is in the file as
    // everybody else reads it.
    void otherProgramsSeeLaterCommits()
    {
        TempAppFolder app;
        app.CreateAccountSet();
        Tdm::SetProgramFolder(app.path());
        StepsRecorder steps; // the login is cancelled; the account set stays open
        ModalDriver boxes;
        QCOMPARE(int(RunStartup(false)), int(TStartupEnd::LoginCancelled));
        QVERIFY(dm && dm->ADOCon.Connected());
        const QString file = app.file(QStringLiteral("data/默认账套.MDB"));
        const auto count = [&file] {
            QProcess sqlite;
            sqlite.start(QStringLiteral("sqlite3"), {file, QStringLiteral("SELECT count(*) FROM ZlSpPinPai;")});
            if (!sqlite.waitForFinished(30000) || sqlite.exitCode() != 0)
                return -1;
            return sqlite.readAllStandardOutput().trimmed().toInt();
        };
        const int before = count();
        QVERIFY(before >= 0);
        QCOMPARE(dm->ADOCon.Execute(QStringLiteral("INSERT INTO ZlSpPinPai (SpPinPai) VALUES ('后来的品牌')")), 1);
        QCOMPARE(count(), before + 1);
    }

    // A restore that ended between its steps left the replaced account set
    // kept beside the missing one: it takes its name back, and the start
    // says so and goes on.
    void keptFileBesideMissingAccountSet()
    {
        TempAppFolder app;
        const QString file = app.CreateAccountSet();
        const QString kept = app.file(QStringLiteral("data/.默认账套.MDB.replaced.0123456789ab.tmp"));
        QVERIFY(QFile::rename(file, kept));
        Tdm::SetProgramFolder(app.path());
        StepsRecorder steps;
        ModalDriver boxes;
        QCOMPARE(int(RunStartup(false)), int(TStartupEnd::LoginCancelled));
        QCOMPARE(boxes.messages(),
                 QStringList{QStringLiteral("上次恢复账套没有完成，账套文件不存在；已把恢复前保留的原账套文件放回原处：") + file});
        QVERIFY(QFileInfo(file).isFile() && !QFile::exists(kept));
    }

    // A log left beside an account set by another file (a set copied in by
    // hand over it) is moved aside when it is older than the file; a newer
    // one is the file's own (committed work after a crash) and is replayed.
    void logBesideTheFile_data()
    {
        QTest::addColumn<bool>("logOlder");
        QTest::newRow("older log: another file's") << true;
        QTest::newRow("newer log: the file's own") << false;
    }
    void logBesideTheFile()
    {
        QFETCH(bool, logOlder);
        TempAppFolder app;
        const QString file = app.CreateAccountSet();
        const QString otherSet = app.CreateAccountSet(QStringLiteral("另一个"));
        const QString savedLog = app.file(QStringLiteral("saved-wal"));
        {
            TAdoConnection running;
            TConnectionParams p;
            p.fileName = file;
            running.Open(p);
            running.Execute(QStringLiteral("INSERT INTO ZlSpPinPai (SpPinPai) VALUES ('旧文件的品牌')"));
            QVERIFY(QFile::copy(file + QStringLiteral("-wal"), savedLog)); // as a killed program leaves it
        }
        QVERIFY(QFile::remove(file));
        QVERIFY(QFile::copy(otherSet, file));
        QVERIFY(QFile::copy(savedLog, file + QStringLiteral("-wal")));
        const QDateTime now = QDateTime::currentDateTime();
        const auto touch = [](const QString& f, const QDateTime& t) {
            QFile h(f);
            return h.open(QIODevice::ReadWrite) && h.setFileTime(t, QFileDevice::FileModificationTime);
        };
        QVERIFY(touch(file + QStringLiteral("-wal"), logOlder ? now.addSecs(-3600) : now));
        QVERIFY(touch(file, logOlder ? now : now.addSecs(-3600)));
        Tdm::SetProgramFolder(app.path());
        StepsRecorder steps;
        ModalDriver boxes;
        QCOMPARE(int(RunStartup(false)), int(TStartupEnd::LoginCancelled));
        const int oldBrand =
            dm->ADOCon.Scalar(QStringLiteral("SELECT count(*) FROM ZlSpPinPai WHERE SpPinPai = '旧文件的品牌'")).toInt();
        QCOMPARE(oldBrand, logOlder ? 0 : 1);
        QCOMPARE(dm->ADOCon.Scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        const QStringList aside = QDir(app.file(QStringLiteral("data"))).entryList({QStringLiteral("默认账套.MDB-wal.old-*")});
        QCOMPARE(aside.size(), logOlder ? 1 : 0);
        if (logOlder) {
            QCOMPARE(boxes.messages().size(), 1);
            QVERIFY2(boxes.messages().first().startsWith(QStringLiteral("账套文件旁的日志文件比账套文件旧")),
                     qPrintable(boxes.messages().first()));
            QVERIFY(boxes.messages().first().endsWith(aside.first()));
        } else {
            QCOMPARE(boxes.messages(), QStringList());
        }
    }

    // A set made by a newer version opens, with a warning that names both
    // versions.
    void newerSchemaVersion()
    {
        TempAppFolder app;
        execOnFile(app.CreateAccountSet(), {QStringLiteral("UPDATE SysSchema SET Version = Version + 1")});
        Tdm::SetProgramFolder(app.path());
        StepsRecorder steps;
        ModalDriver boxes;
        QCOMPARE(int(RunStartup(false)), int(TStartupEnd::LoginCancelled));
        QCOMPARE(steps.loginCalls, 1);
        QCOMPARE(boxes.messages().size(), 1);
        const QString shown = boxes.messages().first();
        QVERIFY2(shown.startsWith(QStringLiteral("这个账套由较新版本的程序建立（账套结构第 %1 版），本程序使用第 %2 版的账套结构。")
                                      .arg(AccountSetSchemaVersion() + 1)
                                      .arg(AccountSetSchemaVersion())),
                 qPrintable(shown));
        QCOMPARE(boxes.shown.first().title, QStringLiteral("系统警告"));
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

} // namespace tst_StartupTest
#include "tst_StartupTest.moc"
