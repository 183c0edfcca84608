// Opening the account set: the file account set in data/, the server's list
// of account sets and account-set databases, and the address lookup.
#include "core/Common.h"
#include "core/LookupClient.h"
#include "core/RunState.h"
#include "core/Secrets.h"
#include "core/UnitDm.h"
#include "core/db/AccountSetBuilder.h"
#include "core/db/EngineChecks.h"
#include "support/Fixtures.h"
#include "support/HttpTestServer.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"
#include "support/UnprivilegedFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>

#include <sys/stat.h>

namespace tst_ConnectionTest {

using namespace testing_support;

namespace {

// A program folder whose SysSet.ini points at the test server.
QByteArray serverIni(const QString& appPath, int linkFlag, const QString& ip, const QString& port,
                     const QString& extra = QString())
{
    // The protected password depends on appPath, so callers pass the same folder in which they
    // then write the settings file.
    QString s = QStringLiteral("[SysSet]\nDBType=929\nSysTip=1\n[Servercfg]\nLinkFlag=%1\nServerIP=%2\n").arg(linkFlag).arg(ip);
    // Tests for null, not for empty: QString() leaves the whole line out, so that the program has
    // to use its default port.
    if (!port.isNull())
        s += QStringLiteral("ServerPort=%1\n").arg(port);
    // Both values go into one arg() call, so a %2 inside the user name is not taken for the second
    // place.
    s += QStringLiteral("LoginNetName=%1\nPWD=%2\n")
             .arg(qEnvironmentVariable("JXC_PG_USER"), ProtectSecret(appPath, qEnvironmentVariable("JXC_PG_PASSWORD")));
    // The extra lines are appended last and so still belong to the Servercfg section.
    s += extra;
    return s.toUtf8();
}

void ensureListDatabase()
{
    // The list database has a fixed name; test programs running side by side
    // may both make it.
    for (int attempt = 0;; ++attempt) {
        // A collision with another program is expected to pass, so the set-up is tried up to four
        // times with half a second between. The fourth failure is thrown on to the test.
        try {
            SetUpServer(PgServer::Params(QStringLiteral("postgres")), QStringLiteral("MutilDB"), {});
            return;
        } catch (const std::exception&) {
            if (attempt == 3)
                throw;
            QTest::qWait(500);
        }
    }
}

} // namespace

// Takes the data module through its start with settings that work or fail, and tests the file
// engine's connection on its own. A test of the start first sets the program folder, then
// AccountSetName and, for a server, gEngine and SysSet.ini, since DataModuleCreate works from
// these. TempAppFolder is declared before Tdm, so the connection is closed before the folder is
// removed.
class ConnectionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each data row. These values are global, and a test that switches
    // to the server engine or shortens the timeout relies on this reset.
    void init()
    {
        gEngine = TEngine::File;
        gSysTip = 1;
        Tdm::LookupTimeoutMs = 3000;
    }
    // Also runs after a failed test, so the next one does not start with the path of a temporary
    // folder that is already gone.
    void cleanup() { Tdm::SetProgramFolder(QString()); }

    void validIP_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "192.168.1.10" << true;
        // A line break at the end is accepted because a lookup reply may end with one; the lookup
        // test has such a row.
        QTest::newRow("trailing line break") << "192.168.1.10\r\n" << true;
        // Blanks before a part are accepted, but the blank after the last part further down is
        // not.
        QTest::newRow("leading blanks") << " 10. 1.2.3" << true;
        QTest::newRow("first zero") << "0.1.2.3" << false;
        QTest::newRow("three parts") << "1.2.3" << false;
        QTest::newRow("five parts") << "1.2.3.4.5" << false;
        QTest::newRow("over 255") << "1.2.3.256" << false;
        QTest::newRow("letters") << "a.b.c.d" << false;
        QTest::newRow("trailing blank in part") << "1.2.3.4 " << false;
        QTest::newRow("empty") << "" << false;
        // The lookup service can answer with words in place of an address, and such a reply must
        // not be used as a host.
        QTest::newRow("message") << "用户已停用" << false;
    }
    void validIP()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(IsValidIP(text), valid);
    }

    // A file account set: found by its trimmed name in data/; a missing
    // file or a name that is not a plain file name ends the start before any
    // settings file is written.
    void fileAccountSet_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("connects");
        QTest::newRow("default") << "默认账套" << true;
        QTest::newRow("blank-padded") << "  默认账套  " << true;
        QTest::newRow("missing") << "别的账套" << false;
        // Appended to the data folder, this path would lead back to the existing account set. The
        // start must fail because of the form of the name, not because no file is found.
        QTest::newRow("parent folder") << "../data/默认账套" << false;
        QTest::newRow("separator") << "data/默认账套" << false;
        QTest::newRow("backslash") << "..\\默认账套" << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("control character") << "默认\x01账套" << false;
    }
    void fileAccountSet()
    {
        QFETCH(QString, name);
        QFETCH(bool, connects);
        TempAppFolder app;
        app.CreateAccountSet();
        // A decoy with the right name in the program folder itself. If the program looked there,
        // or a name could climb out of data, it would find this file.
        app.WriteFile(QStringLiteral("默认账套.MDB"), "outside the data folder");
        Tdm::SetProgramFolder(app.path());
        AccountSetName = name;
        ModalDriver boxes;
        Tdm d;
        QCOMPARE(d.DataModuleCreate(), connects);
        QCOMPARE(d.ADOCon.Connected(), connects);
        if (connects) {
            QVERIFY(boxes.shown.isEmpty());
            // The path holds the name without its blanks, also in the padded row.
            QCOMPARE(d.ADOCon.Params().fileName, app.file(QStringLiteral("data/默认账套.MDB")));
            QVERIFY(QFile::exists(app.file(QStringLiteral("SysSet.ini"))));
        } else {
            QCOMPARE(boxes.shown.size(), 1);
            QCOMPARE(boxes.shown[0].title, QStringLiteral("错误提示"));
            QCOMPARE(boxes.shown[0].message, QStringLiteral("账套文件不存在，不能启动应用程序！"));
            // A refused start must leave the folder as it was, without a newly made settings file.
            QVERIFY(!QFile::exists(app.file(QStringLiteral("SysSet.ini"))));
        }
    }

    // A file that is no account set, or one whose first page is damaged,
    // ends the start with what to do, the engine's words after it.
    void damagedFileAtStart_data()
    {
        QTest::addColumn<bool>("damagedPage");
        QTest::newRow("no database at all") << false;
        QTest::newRow("first page damaged") << true;
    }
    void damagedFileAtStart()
    {
        QFETCH(bool, damagedPage);
        TempAppFolder app;
        if (damagedPage) {
            // The file object lives only in this block, so its changes are written and the file is
            // closed before the program opens it.
            QFile f(app.CreateAccountSet());
            QVERIFY(f.open(QIODevice::ReadWrite));
            // A SQLite file starts with a header of 100 bytes. It is left intact so the file still
            // looks like a database, and the 3996 bytes after it fill the file up to byte 4096
            // with damage.
            QVERIFY(f.seek(100));
            f.write(QByteArray(3996, '\xA5'));
        } else {
            // Here the header is missing too, so the engine cannot take the file for a database at
            // all. The message to the operator is the same in both rows.
            app.WriteFile(QStringLiteral("data/默认账套.MDB"), QByteArray(4096, 'x'));
        }
        Tdm::SetProgramFolder(app.path());
        AccountSetName = QStringLiteral("默认账套");
        ModalDriver boxes;
        Tdm d;
        QVERIFY(!d.DataModuleCreate());
        QCOMPARE(boxes.shown.size(), 1);
        const QString prefix = QStringLiteral("打开账套文件发生错误，不能启动应用程序。\n"
                                              "账套文件已损坏，或不是本程序的账套文件，不能继续使用。请用最近的备份恢复账套。\n");
        QVERIFY2(boxes.shown[0].message.startsWith(prefix), qPrintable(boxes.shown[0].message));
        // The text must go on after the advice, so that the engine's own reason is not lost.
        QVERIFY(boxes.shown[0].message.size() > prefix.size()); // the engine's words
        QVERIFY(!d.ADOCon.Connected());
    }

    // An account set file that the operator cannot write, or one in a
    // folder that cannot be written (where the engine cannot keep its
    // journal), opens for viewing with a warning at once, and a save then
    // says what to do and stores nothing.
    void readOnlyAccountSet_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("message");
        const QString toDo =
            QStringLiteral("，本次只能查看数据，不能保存任何修改。请把账套文件及其所在文件夹设为可写（或请管理员修改权限）后重新启动程序。");
        QTest::newRow("the file") << false << QStringLiteral("账套文件不能写入") + toDo;
        QTest::newRow("its folder") << true << QStringLiteral("账套文件所在的文件夹不能写入") + toDo;
    }
    void readOnlyAccountSet()
    {
        QFETCH(bool, folder);
        QFETCH(QString, message);
        TempAppFolder app;
        const QByteArray file = QFile::encodeName(app.CreateAccountSet());
        // The modes below block one thing at a time: either a writable file in a folder with mode
        // 0555, or a file with mode 0444 in a writable folder. The program folder is opened to
        // everyone because the test goes on as another user.
        const QByteArray data = QFile::encodeName(app.file(QStringLiteral("data")));
        ::chmod(QFile::encodeName(app.path()).constData(), 0777);
        ::chmod(data.constData(), folder ? 0555 : 0777);
        ::chmod(file.constData(), folder ? 0666 : 0444);
        // Without write permission on data its files could not be deleted. The guard is declared
        // after app and before unprivileged, so it runs once the normal rights are back and before
        // the folder is removed.
        const auto reopen = qScopeGuard([&] { ::chmod(data.constData(), 0777); });
        // Permission bits do not hold back the superuser, so a test run as root would be able to
        // write and prove nothing.
        UnprivilegedFiles unprivileged;
        if (!unprivileged.active())
            QSKIP("cannot check file permissions as an unprivileged user here");
        Tdm::SetProgramFolder(app.path());
        AccountSetName = QStringLiteral("默认账套");
        ModalDriver boxes;
        Tdm d;
        // A read-only account set counts as a successful start. The warning is the only box, and
        // the connection stays usable for queries.
        QVERIFY(d.DataModuleCreate());
        QCOMPARE(boxes.shown.size(), 1);
        QVERIFY2(boxes.shown[0].message.startsWith(message), qPrintable(boxes.shown[0].message));
        QVERIFY(boxes.shown[0].message.endsWith(QStringLiteral("data/默认账套.MDB")));
        QVERIFY(d.ADOCon.Scalar(QStringLiteral("SELECT COUNT(*) FROM ZlUserInfo")).isValid()); // it reads
        const QString units = QStringLiteral("SELECT COUNT(*) FROM ZlDW");
        // The count is taken before the refused insert and compared after it, which shows that
        // nothing was stored.
        const int before = d.ADOCon.Scalar(units).toInt();
        try {
            d.ADOCon.Execute(QStringLiteral("INSERT INTO ZlDW (DWName) VALUES ('箱子')"));
            QFAIL("a read-only account set took a row");
        } catch (const EDatabaseError& e) {
            // The native error code is first turned into a file condition, the same one for a
            // read-only file and a read-only folder, so one message covers both.
            QCOMPARE(int(SqliteFileCondition(e.NativeCode())), int(TFileCondition::ReadOnly));
            QVERIFY2(e.Message().startsWith(QStringLiteral(
                         "账套文件或其所在文件夹是只读的，不能保存数据。请把账套文件及其所在文件夹设为可写"
                         "（或请管理员修改权限）后重新启动程序。\n")),
                     qPrintable(e.Message()));
        }
        QCOMPARE(d.ADOCon.Scalar(units).toInt(), before);
    }

    // A full disk: the save says so and what to do, the engine's words after.
    void fullFile()
    {
        TempAppFolder app;
        TConnectionParams p;
        p.fileName = app.CreateAccountSet();
        TAdoConnection con;
        con.Open(p);
        // The table must exist before the limit is set, because creating it takes a new page.
        con.Execute(QStringLiteral("CREATE TABLE Filler (t TEXT)"));
        const int pages = con.Scalar(QStringLiteral("PRAGMA page_count")).toInt();
        // Sets the limit to the present size, so the file cannot grow and the engine reports a
        // full disk while the real disk still has room.
        con.Scalar(QStringLiteral("PRAGMA max_page_count = %1").arg(pages));
        try {
            // A row of 2000 Chinese characters takes about 6000 bytes in UTF-8. A thousand of them
            // soon use up the free space left inside the existing pages.
            for (int i = 0; i < 1000; ++i)
                con.Execute(QStringLiteral("INSERT INTO Filler (t) VALUES (:n)"),
                            {{QStringLiteral("n"), QString(2000, QChar(u'箱')) + QString::number(i)}});
            QFAIL("the file took every row");
        } catch (const EDatabaseError& e) {
            QCOMPARE(int(SqliteFileCondition(e.NativeCode())), int(TFileCondition::Full));
            QVERIFY2(e.Message().startsWith(
                         QStringLiteral("磁盘空间已满，本次数据没有保存。请清理账套所在磁盘的空间后重试。\n")),
                     qPrintable(e.Message()));
        }
    }

    // The page cache and the memory map follow the file's size within the
    // bounds the machine's memory sets.
    void sqliteCacheBounds_data()
    {
        constexpr qint64 MiB = 1024 * 1024, GiB = 1024 * MiB;
        QTest::addColumn<qint64>("file");
        QTest::addColumn<qint64>("memory");
        QTest::addColumn<qint64>("cacheKiB");
        QTest::addColumn<qint64>("mmapBytes");
        // The streamed values must have the column's type qint64, hence the casts and LL suffixes.
        // An empty file still gets the lower bounds, 2 MiB of cache and a 64 MiB map.
        QTest::newRow("new file") << qint64(0) << 16 * GiB << qint64(2048) << 64 * MiB;
        QTest::newRow("small file") << 300 * 1024LL << 16 * GiB << qint64(2048) << 64 * MiB;
        // A sixteenth of 16 GiB is 1 GiB, more than the file, so the cache takes the whole 600
        // MiB. The map is twice the file, 1200 MiB.
        QTest::newRow("whole file held") << 600 * MiB << 16 * GiB << 600 * 1024LL << 1200 * MiB;
        // With 4 GiB of memory a sixteenth is 256 MiB, less than the file, and so limits the
        // cache. The map stops at a quarter of the memory, 1 GiB, below the 1200 MiB that twice
        // the file would give.
        QTest::newRow("a sixteenth of the memory") << 600 * MiB << 4 * GiB << 256 * 1024LL << 1 * GiB;
        // A sixteenth of 64 GiB would be 4 GiB of cache, and a quarter would be 16 GiB of map, so
        // here the fixed upper bounds decide.
        QTest::newRow("at most 1 GiB cache, 4 GiB map") << 8 * GiB << 64 * GiB << 1024 * 1024LL << 4 * GiB;
        // A sixteenth of 16 MiB is 1 MiB, which is below the lower bound, so the cache is raised
        // to 2 MiB again.
        QTest::newRow("little memory") << 600 * MiB << 16 * MiB << qint64(2048) << 64 * MiB;
        // A memory size of 0 means unknown and not none: the result is a middle setting, well
        // above the lower bounds.
        QTest::newRow("memory unknown") << 600 * MiB << qint64(0) << 64 * 1024LL << 256 * MiB;
    }
    void sqliteCacheBounds()
    {
        QFETCH(qint64, file);
        QFETCH(qint64, memory);
        QFETCH(qint64, cacheKiB);
        QFETCH(qint64, mmapBytes);
        const TSqliteCacheSettings s = SqliteCacheSettings(file, memory);
        QCOMPARE(s.cacheKiB, cacheKiB);
        QCOMPARE(s.mmapBytes, mmapBytes);
    }

    // An opened file account set runs with the settings of its size.
    void sqliteCacheSet()
    {
        TempAppFolder app;
        TConnectionParams p;
        p.fileName = app.CreateAccountSet();
        TAdoConnection con;
        con.Open(p);
        const TSqliteCacheSettings s = SqliteCacheSettings(QFileInfo(p.fileName).size(), MachineMemoryBytes());
        // SQLite reads a negative cache_size as KiB and a positive one as a number of pages, hence
        // the minus sign.
        QCOMPARE(con.Scalar(QStringLiteral("PRAGMA cache_size")).toLongLong(), -s.cacheKiB);
        // The engine's own ceiling of the map may be lower than asked.
        const qint64 map = con.Scalar(QStringLiteral("PRAGMA mmap_size")).toLongLong();
        QVERIFY2(map > 0 && map <= s.mmapBytes, qPrintable(QString::number(map)));
        QVERIFY(MachineMemoryBytes() > 0);
    }

    // A trigger or view that a file brings never runs on the program's own
    // connections: the program's writes do only what they say.
    void storedCodeDoesNotRun()
    {
        TempAppFolder app;
        TConnectionParams p;
        p.fileName = app.CreateAccountSet();
        TAdoConnection con;
        con.Open(p);
        // This row is the bait: the trigger below would delete it.
        con.Execute(QStringLiteral("INSERT INTO SXCH (BillCode) VALUES ('SX-1')"));
        // Creating the trigger and the view is allowed, as a file may bring them along. Only their
        // use is stopped.
        con.Execute(QStringLiteral("CREATE TRIGGER wipe AFTER UPDATE ON ZlUserInfo BEGIN DELETE FROM SXCH; END"));
        con.Execute(QStringLiteral("CREATE VIEW v_sales AS SELECT * FROM SXCH"));
        // Sets each name to itself, which changes no data but would fire an update trigger.
        con.Execute(QStringLiteral("UPDATE ZlUserInfo SET UserName = UserName"));
        QCOMPARE(con.Scalar(QStringLiteral("SELECT count(*) FROM SXCH")).toInt(), 1);
        // Reading through the view has to fail with an error and not quietly return a count.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, con.Scalar(QStringLiteral("SELECT count(*) FROM v_sales")));
    }

    // Without ServerPort the list database is sought on 1433 and account sets
    // on 9296 of the same address; nothing listens there, so both fail with
    // their own texts and the server settings dialog follows.
    void serverDefaultPorts()
    {
        TempAppFolder app;
        Tdm::SetProgramFolder(app.path());
        // The null port leaves ServerPort out of the settings, so both connections have to fall
        // back to their own defaults.
        app.WriteFile(QStringLiteral("SysSet.ini"), serverIni(app.path(), 1, QStringLiteral("127.0.0.1"), QString()));
        AppPath = app.path();
        AccountSetName = QStringLiteral(" 某账套 ");
        gEngine = TEngine::Server;
        Tdm d;
        try {
            d.ConnToMutil();
            QFAIL("connected to a port where nothing listens");
        } catch (const EDatabaseError& e) {
            QVERIFY(e.Message().startsWith(QStringLiteral("连接到远程配置数据库失败，请正确配置服务器信息。")));
            // The two failures are told apart by what follows the same kind of sentence: here no
            // line break comes directly after it, while the account set's message below has one.
            QVERIFY(!e.Message().startsWith(QStringLiteral("连接到远程配置数据库失败，请正确配置服务器信息。\n")));
        }
        // The parameters can still be read after the failed attempt, which shows where the
        // connection was tried.
        QCOMPARE(d.ADOMutilCon.Params().port, 1433);
        QCOMPARE(d.ADOMutilCon.Params().database, QStringLiteral("MutilDB"));
        try {
            d.ConnToMSSQL2000();
            QFAIL("connected to a port where nothing listens");
        } catch (const EDatabaseError& e) {
            QVERIFY(e.Message().startsWith(QStringLiteral("连接到指定账套失败，请正确配置服务器信息。\n")));
        }
        QCOMPARE(d.ADOCon.Params().port, 9296);
        QCOMPARE(d.ADOCon.Params().database, QStringLiteral("某账套"));
        QVERIFY(!d.ADOCon.Connected());

        int netConfigShown = 0;
        // The callback takes the place of the settings dialog and only counts. It refers to a
        // local, so it is removed again right after the start.
        Tdm::ShowNetConfig = [&] { ++netConfigShown; };
        ModalDriver boxes;
        Tdm d2;
        QVERIFY(!d2.DataModuleCreate());
        Tdm::ShowNetConfig = nullptr;
        QCOMPARE(netConfigShown, 1);
        // The list database is tried first and its failure ends the start, so there is one box and
        // no second one about the account set.
        QCOMPARE(boxes.shown.size(), 1);
        QVERIFY(boxes.shown[0].message.startsWith(QStringLiteral("连接到远程配置数据库失败")));
    }

    // A server installation with no server settings yet tries the address
    // the server settings dialog then shows, and its message names it.
    void serverWithoutSettings()
    {
        TempAppFolder app;
        Tdm::SetProgramFolder(app.path());
        // The file says nothing about a server: the whole Servercfg section is missing, so address
        // and port must both come from defaults.
        app.WriteFile(QStringLiteral("SysSet.ini"), "[SysSet]\nDBType=929\n");
        AppPath = app.path();
        AccountSetName = QStringLiteral("默认账套");
        gEngine = TEngine::Server;
        // An empty function in place of the dialog, so nothing waits for input.
        Tdm::ShowNetConfig = [] {};
        ModalDriver boxes;
        Tdm d;
        QVERIFY(!d.DataModuleCreate());
        Tdm::ShowNetConfig = nullptr;
        QCOMPARE(d.ADOMutilCon.Params().host, QStringLiteral("127.0.0.1"));
        QCOMPARE(boxes.shown.size(), 1);
        const QString& message = boxes.shown[0].message;
        QVERIFY2(message.contains(QStringLiteral("无法连接到服务器 127.0.0.1 的端口 1433")), qPrintable(message));
        // That text is part of the name of PostgreSQL's local socket file. It would appear if the
        // client library had been called without a host and had tried the local socket.
        QVERIFY2(!message.contains(QStringLiteral(".s.PGSQL")), qPrintable(message));
    }

    // Link kinds 1 and 3 connect to ServerIP; both connections come up and
    // the data module loads the settings.
    void serverConnects_data()
    {
        QTest::addColumn<int>("linkFlag");
        QTest::newRow("LAN server") << 1;
        QTest::newRow("hosted server") << 3;
    }
    void serverConnects()
    {
        JXC_REQUIRE_PG();
        QFETCH(int, linkFlag);
        // The start opens the list database as well as the account set, so both must exist
        // beforehand.
        ensureListDatabase();
        const QString db = PgServer::CreateDatabase(QStringLiteral("conn"));
        TempAppFolder app;
        Tdm::SetProgramFolder(app.path());
        app.WriteFile(QStringLiteral("SysSet.ini"),
                      serverIni(app.path(), linkFlag, QStringLiteral(" 127.0.0.1 "), qEnvironmentVariable("JXC_PG_PORT")));
        // The blanks around the name, like those around the address in the settings, must be
        // trimmed before use.
        AccountSetName = QStringLiteral("  ") + db + QStringLiteral(" ");
        gEngine = TEngine::Server;
        ModalDriver boxes;
        {
            // The inner block closes both connections before the database is dropped, since
            // PostgreSQL refuses to drop a database that still has sessions.
            Tdm d;
            QVERIFY(d.DataModuleCreate());
            QVERIFY(boxes.shown.isEmpty());
            QVERIFY(d.ADOCon.Connected());
            QVERIFY(d.ADOMutilCon.Connected());
            QCOMPARE(d.ADOCon.Params().database, db);
            QCOMPARE(d.ADOCon.CommandTimeout(), 0);
            QCOMPARE(gLinkFlag, linkFlag);
        }
        PgServer::DropDatabase(db);
    }

    // Link kind 2: the lookup service names the server. Every kind of reply.
    void lookup_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("box");         // the lookup message, "" for none
        QTest::addColumn<QString>("failure");     // how the connection failure starts, "" when it connects
        const QString catalog = QStringLiteral("连接到指定账套失败，请正确配置服务器信息。\n");
        const QString list = QStringLiteral("连接到远程配置数据库失败，请正确配置服务器信息。");
        QTest::newRow("address") << QByteArray("127.0.0.1") << false << "" << "";
        QTest::newRow("address and line break") << QByteArray("127.0.0.1\r\n") << false << "" << "";
        QTest::newRow("unknown user") << QByteArray("用户名不存在") << false << "您的岚栎IP精灵用户名或密码不正确" << list;
        // This reply arrives in GBK with blanks at its end, while the other Chinese replies are in
        // the encoding of the source. The lookup has to recognise both and ignore the blanks.
        QTest::newRow("disabled, GBK, blanks") << QByteArray("\xd3\xc3\xbb\xa7\xd2\xd1\xcd\xa3\xd3\xc3  ") << false
                                               << "您的岚栎IP精灵帐户已停用" << list;
        QTest::newRow("expired") << QByteArray("帐户失效") << false << "您的岚栎IP精灵帐户已失效或余额不足" << list;
        // A reply that is neither an address nor a known message gets the general text, so a web
        // server's error page is never taken for a host.
        QTest::newRow("other") << QByteArray("<html>500</html>") << false << "返回服务器信息错误" << list;
        // A service that does not answer brings no lookup message. The operator sees only the
        // connection failure that follows.
        QTest::newRow("silent server") << QByteArray() << true << "" << list;
    }
    void lookup()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, silent);
        QFETCH(QString, box);
        QFETCH(QString, failure);
        // Only rows that end in a connection need the database server. The failing rows run
        // without it.
        if (failure.isEmpty())
            JXC_REQUIRE_PG();
        HttpTestServer http;
        if (silent)
            http.setSilent();
        else
            http.setReply(reply);
        // Shortens the wait in the silent row. The reset before the next row restores the usual
        // limit.
        Tdm::LookupTimeoutMs = 1500;

        QString db;
        if (failure.isEmpty()) {
            ensureListDatabase();
            db = PgServer::CreateDatabase(QStringLiteral("lookup"));
        }
        TempAppFolder app;
        Tdm::SetProgramFolder(app.path());
        // The user name and password hold blanks, &, = and +, which have a meaning of their own in
        // form data and would garble the request if sent as they are.
        const QString extra = QStringLiteral("WanUser= 张三&a=b \nWanPsw=%1\nWEBURL=%2\n")
                                  .arg(ProtectSecret(app.path(), QStringLiteral("p w+&")), http.hostAndPort());
        // ServerIP is set to an address reserved for documentation, where no server answers. A row
        // that connects has therefore used the address from the lookup reply.
        app.WriteFile(QStringLiteral("SysSet.ini"),
                      serverIni(app.path(), 2, QStringLiteral("192.0.2.1"), qEnvironmentVariable("JXC_PG_PORT", QStringLiteral("5432")), extra));
        AccountSetName = db.isEmpty() ? QStringLiteral("x") : db;
        gEngine = TEngine::Server;
        ModalDriver boxes;
        // Declared outside the block so the result outlives the data module, whose connections
        // must be closed before the database is dropped.
        bool ok;
        {
            Tdm d;
            ok = d.DataModuleCreate();
        }
        if (!db.isEmpty())
            PgServer::DropDatabase(db);

        // The request as the service expects it.
        QVERIFY(http.requests() >= 1);
        // The name is sent as GBK bytes in percent form: 张三 becomes %D5%C5%C8%FD, & becomes %26
        // and = becomes %3D. The blanks around it in the settings are gone.
        QVERIFY2(http.lastRequestLine().startsWith(
                     "POST /IpMan/checkuserinfo.asp?strUserName=%D5%C5%C8%FD%26a%3Db HTTP/1.1"),
                 http.lastRequestLine().constData());
        QVERIFY(http.lastHeaders().toLower().contains("content-type: application/x-www-form-urlencoded"));
        // In the body a blank is sent as %20 and a plus sign as %2B, so the two cannot be confused
        // when the service decodes the password.
        QCOMPARE(http.lastBody(), QByteArray("strUserPsw=p%20w%2B%26"));

        QCOMPARE(ok, failure.isEmpty());
        QStringList msgs = boxes.messages();
        if (!box.isEmpty()) {
            QVERIFY(!msgs.isEmpty());
            // Takes the lookup message off the list, so that what remains must be the connection
            // failure alone. This also checks the order: the cause is shown before its
            // consequence.
            QCOMPARE(msgs.takeFirst(), box);
        }
        if (failure.isEmpty()) {
            QVERIFY(msgs.isEmpty());
        } else {
            QCOMPARE(msgs.size(), 1);
            QVERIFY2(msgs[0].startsWith(failure), qPrintable(msgs[0]));
        }
    }
};

JXC_TEST(ConnectionTest)

} // namespace tst_ConnectionTest
#include "tst_ConnectionTest.moc"
