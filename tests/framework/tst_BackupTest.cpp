// Backups of a file account set: at exit, from the menu, restore and
// compaction, and the exit dialog, with 取消 of the exit backup.
#include "core/AccountSetManager.h"
#include "core/Progress.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "core/db/TAdoConnection.h"
#include "framework/BackupService.h"
#include "framework/UnitClose.h"
#include "support/Fixtures.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QTest>

#include <unistd.h>

namespace tst_BackupTest {

using namespace testing_support;

namespace {

// Every test that lets a backup name itself runs with the clock frozen at this moment. kStamp is
// the same moment as it appears in the file name, with underscores for the colons: 05:06:07
// becomes 05_06_07. Change the two together.
const QDateTime kNow(QDate(2026, 3, 4), QTime(5, 6, 7));
const QString kStamp = QStringLiteral("2026-03-04 05_06_07");

// A program folder with the open account set "默认账套" holding `goods` goods.
struct OpenAccountSet {
    // Members are destroyed after the destructor body has run, so dm is deleted before the folder
    // object goes.
    TempAppFolder app;
    QString file;
    // The program folder, account set name and engine are globals that have to be in place before
    // ConnToAccess, which takes no arguments. Tests that need another AutoDir or engine set it
    // after this constructor.
    explicit OpenAccountSet(int goods = 3)
    {
        file = app.CreateAccountSet();
        Tdm::SetProgramFolder(app.path());
        AccountSetName = QStringLiteral("默认账套");
        gEngine = TEngine::File;
        // An empty AutoDir sends exit backups to the Backup folder, which
        // exitBackupTwiceInOneSecond and the exit dialog tests rely on.
        gAutoDir.clear();
        // Deleting null does nothing, so this works both on the first run and when a Tdm is still
        // around.
        delete dm;
        dm = new Tdm;
        AppPath = app.path();
        dm->ConnToAccess();
        // The index is padded to five digits, so 3 goods give S00000, S00001 and S00002. With a
        // fixed width, text order equals number order, which the "> 'S00030'" in compaction needs.
        for (int i = 0; i < goods; ++i)
            AddGoods(QStringLiteral("S%1").arg(i, 5, 10, QLatin1Char('0')));
    }
    // dm is reset to null as well as deleted, so the next constructor does not delete it twice.
    ~OpenAccountSet()
    {
        delete dm;
        dm = nullptr;
        Tdm::SetProgramFolder(QString());
    }
    void AddGoods(const QString& code)
    {
        dm->ADOCon.Execute(QStringLiteral("INSERT INTO ZlSpInfo (SpCode, SpName) VALUES (:c, :n)"),
                           {{QStringLiteral("c"), code}, {QStringLiteral("n"), QStringLiteral("商品") + code}});
    }
    // Goods codes of the open account set, reopened when closed.
    QStringList Goods()
    {
        if (!dm->ADOCon.Connected())
            dm->ConnToAccess();
        return GoodsIn(dm->ADOCon);
    }
    // Sorted by code, so a result can be compared with a literal list whatever order the rows are
    // stored in.
    static QStringList GoodsIn(TAdoConnection& con)
    {
        QStringList out;
        QSqlQuery q = con.Exec(QStringLiteral("SELECT SpCode FROM ZlSpInfo ORDER BY SpCode"));
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    // Reads a backup through a connection of its own, leaving dm and its open or closed state
    // untouched for the checks that follow.
    static QStringList GoodsOfFile(const QString& file)
    {
        TAdoConnection con;
        TConnectionParams p;
        p.fileName = file;
        con.Open(p);
        return GoodsIn(con);
    }
    // Hidden files are included because the temporaries of a restore start with a dot. Without
    // that flag a leftover would go unnoticed.
    QStringList DataFolder() const
    {
        return QDir(app.file(QStringLiteral("data"))).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

// A copy of the account set `from` at `to`, with `statements` run on it as
// another program would.
void copyChanged(const QString& from, const QString& to, const QStringList& statements)
{
    // QFile::copy does not overwrite, so `to` must not exist yet. The statements then run on the
    // copy alone and `from` keeps its content.
    QFile::copy(from, to);
    TAdoConnection other;
    TConnectionParams p;
    p.fileName = to;
    other.Open(p);
    for (const QString& s : statements)
        other.Execute(s);
}

// Answers the file dialogs with `path` ("" cancels).
void answerFileDialogs(ModalDriver& driver, const QString& path)
{
    // The path is captured by value because the handler runs long after this function has
    // returned. The same handler answers each later dialog too, so one call can serve a backup and
    // the restore after it.
    driver.onDialog = [path](QDialog& dlg) {
        auto* fd = qobject_cast<QFileDialog*>(&dlg);
        if (!fd || path.isEmpty())
            return int(QDialog::Rejected);
        fd->selectFile(path);
        return int(QDialog::Accepted);
    };
}

} // namespace

class BackupTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init and cleanup around each test function and each data row.
    void init() { backup::Now = [] { return kNow; }; }
    // This runs even when a failed check has left the test function early, so a frozen clock or a
    // throwing step hook cannot leak into the next row.
    void cleanup()
    {
        backup::Now = [] { return QDateTime::currentDateTime(); };
        backup::RestoreStepHook = nullptr;
    }

    void exitBackup_data()
    {
        // The temporary folder does not exist yet when the rows are built, hence the placeholder.
        // The text replacing it ends with a slash, as "%app%Backup/" shows.
        QTest::addColumn<QString>("autoDir"); // "%app%" stands for the program folder
        QTest::addColumn<QString>("expected"); // the copy, or "" for none
        QTest::addColumn<QString>("message");
        // Two spaces count as no folder at all, and the copy goes to Backup under the program
        // folder.
        QTest::newRow("blank AutoDir") << QStringLiteral("  ") << QStringLiteral("%app%Backup/") + kStamp + ".MDB"
                                       << QStringLiteral("数据已成功备份至：%app%Backup/") + kStamp + ".MDB";
        QTest::newRow("own folder") << QStringLiteral("%app%mine") << QStringLiteral("%app%mine/") + kStamp + ".MDB"
                                    << QStringLiteral("数据已成功备份至：%app%mine/") + kStamp + ".MDB";
        // A configured folder that does not exist is reported. It is neither created nor replaced
        // by the default one.
        QTest::newRow("missing folder") << QStringLiteral("%app%gone") << QString()
                                        << QStringLiteral("指定的备份目录不存在，请在系统管理-系统设置窗口重新设置备份目录。");
    }
    void exitBackup()
    {
        QFETCH(QString, autoDir);
        QFETCH(QString, expected);
        QFETCH(QString, message);
        OpenAccountSet a;
        // Made for each row, though only "own folder" uses it. "gone" is never made, which is what
        // the third row needs.
        QDir().mkpath(a.app.file(QStringLiteral("mine")));
        // replace() changes the string it is called on, so it works on a copy here.
        gAutoDir = QString(autoDir).replace(QStringLiteral("%app%"), a.app.path());
        ModalDriver boxes;
        backup::ExitBackupFile();
        QCOMPARE(boxes.messages(), QStringList{QString(message).replace(QStringLiteral("%app%"), a.app.path())});
        QVERIFY(!dm->ADOCon.Connected()); // the program is ending
        if (expected.isEmpty()) {
            // No copy may land in the default folder either. A folder that does not exist also
            // lists as empty.
            QCOMPARE(QDir(a.app.file(QStringLiteral("Backup"))).entryList(QDir::Files), QStringList());
        } else {
            QCOMPARE(OpenAccountSet::GoodsOfFile(expected.replace(QStringLiteral("%app%"), a.app.path())),
                     (QStringList{"S00000", "S00001", "S00002"}));
        }
    }

    // With the clock frozen, the second backup gets the name of the first. It has to fail with a
    // warning and leave the first file byte for byte as it was.
    void exitBackupTwiceInOneSecond()
    {
        OpenAccountSet a;
        ModalDriver boxes;
        backup::ExitBackupFile();
        const QString first = a.app.file(QStringLiteral("Backup/") + kStamp + ".MDB");
        const QByteArray before = a.app.ReadFile(QStringLiteral("Backup/") + kStamp + ".MDB");
        // The exit backup closed the connection, so it must be opened again before goods can be
        // added.
        dm->ConnToAccess();
        // A fourth goods makes the account set differ from the first backup, so overwriting would
        // show in the byte comparison.
        a.AddGoods(QStringLiteral("S00009"));
        backup::ExitBackupFile();
        QCOMPARE(boxes.messages().last(), QStringLiteral("本次备份不成功，请在系统管理页面手工备份数据。\n文件已存在：") +
                                              first);
        QCOMPARE(boxes.shown.last().title, QStringLiteral("系统警告"));
        QCOMPARE(a.app.ReadFile(QStringLiteral("Backup/") + kStamp + ".MDB"), before);
        // Listing hidden files as well proves that the refused backup left no temporary behind.
        QCOMPARE(QDir(a.app.file(QStringLiteral("Backup"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(first).fileName()});
    }

    // The dialog's buttons decide whether the program ends; a backup runs
    // once even when its button is pressed again while it runs.
    void exitDialog()
    {
        OpenAccountSet a;
        {
            TfrmClose dlg;
            // FisClose starts out true, so "X" has to clear it; a dialog that did nothing would
            // end the program.
            QVERIFY(dlg.FisClose);
            QVERIFY(dlg.ProgressBar1->isHidden() && dlg.Label1->isHidden());
            dlg.SpeedButton1->click();
            QVERIFY(!dlg.FisClose);
        }
        {
            TfrmClose dlg;
            dlg.SpeedButton2->click();
            QVERIFY(dlg.FisClose);
            QVERIFY(dm->ADOCon.Connected()); // no backup
        }
        TfrmClose dlg;
        int pressedAgain = 0;
        // The driver is called for each modal dialog. On the first report pressedAgain is 0 and
        // the button is pressed again from inside it. If that press started another backup, its
        // own report would raise the count to 2.
        auto previous = SetModalDriver([&](QDialog&) {
            if (pressedAgain++ == 0)
                dlg.SpeedButton3Click(); // while the first backup reports
            return int(QDialog::Accepted);
        });
        dlg.SpeedButton3->click();
        // The lambda refers to locals of this function, so the previous driver must be back before
        // they go out of scope.
        SetModalDriver(previous);
        QVERIFY(dlg.FisClose);
        QCOMPARE(pressedAgain, 1);
        // The count of files alone would not prove a single run: under the frozen clock a second
        // backup would ask for the same name and be refused.
        QCOMPARE(QDir(a.app.file(QStringLiteral("Backup"))).entryList(QDir::Files).size(), 1);
    }

    // 取消 of the exit backup leaves no file and asks; the answer decides
    // whether the program ends, and going on opens the account set again.
    void exitBackupCancelled_data()
    {
        QTest::addColumn<bool>("goOn");
        QTest::newRow("go on working") << true;
        QTest::newRow("end all the same") << false;
    }
    void exitBackupCancelled()
    {
        QFETCH(bool, goOn);
        OpenAccountSet a;
        ModalDriver boxes;
        // The question asks whether to end, so "yes" is the answer for ending: goOn true gives the
        // answer false, and FisClose becomes false.
        boxes.answers = {!goOn};
        // Cancels at each poll, so the backup stops the first time it polls its progress.
        TProgress::SetPollHook([](TProgress& p) { p.Cancel(); });
        TfrmClose dlg;
        dlg.SpeedButton3->click();
        // Cleared before the checks, because a failing check returns at once and would leave later
        // tests with every operation cancelled.
        TProgress::SetPollHook({});
        QCOMPARE(dlg.FisClose, !goOn);
        QCOMPARE(dlg.result(), goOn ? int(QDialog::Rejected) : int(QDialog::Accepted));
        QCOMPARE(boxes.shown.size(), 1);
        QVERIFY(boxes.shown.first().question);
        QVERIFY(boxes.shown.first().message.startsWith(QStringLiteral("备份已取消，本次退出没有备份账套。")));
        // Hidden files count here too: a cancelled copy must not leave its temporary.
        QCOMPARE(QDir(a.app.file(QStringLiteral("Backup"))).entryList(QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(dm->ADOCon.Connected(), goOn);
        if (goOn) {
            // Being connected is not enough; the reopened account set must also take writes. 3
            // goods plus this one make 4.
            a.AddGoods(QStringLiteral("S00009"));
            QCOMPARE(a.Goods().size(), 4);
        }
    }

    // Esc and the window's close go on working as "X" does: no backup, and
    // the program does not end.
    void exitDialogGoesOn_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("X") << QStringLiteral("X");
        QTest::newRow("Esc") << QStringLiteral("Esc");
        QTest::newRow("close box") << QStringLiteral("close");
    }
    void exitDialogGoesOn()
    {
        QFETCH(QString, way);
        OpenAccountSet a;
        ModalDriver boxes;
        TfrmClose dlg;
        // All three ways start from true, so each has to clear the flag itself.
        QVERIFY(dlg.FisClose);
        dlg.show();
        // The key press and the close are only meaningful on a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        if (way == u"X")
            dlg.SpeedButton1->click();
        else if (way == u"Esc")
            QTest::keyClick(&dlg, Qt::Key_Escape);
        else
            dlg.close();
        QVERIFY(!dlg.isVisible());
        QVERIFY(!dlg.FisClose);
        QCOMPARE(boxes.shown.size(), 0);
        QVERIFY(dm->ADOCon.Connected());
        QCOMPARE(QDir(a.app.file(QStringLiteral("Backup"))).entryList(QDir::Files), QStringList());
    }

    void menuBackup_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("message");
        // A name without an extension gets ".mdb".
        QTest::newRow("no extension") << QStringLiteral("Backup/周一") << QStringLiteral("Backup/周一.mdb")
                                      << QStringLiteral("已成功备份当前账套。");
        // An extension that is already there is kept as typed, capitals included.
        QTest::newRow("own extension") << QStringLiteral("Backup/a.MDB") << QStringLiteral("Backup/a.MDB")
                                       << QStringLiteral("已成功备份当前账套。");
        // An empty `written` means that no new backup is expected. The file already there must
        // survive, which is checked at the end for every row.
        QTest::newRow("existing file") << QStringLiteral("Backup/old.mdb") << QString()
                                       << QStringLiteral("数据备份失败：文件已存在：%app%Backup/old.mdb");
        // The reason the copy gave, not a guess.
        QTest::newRow("folder gone") << QStringLiteral("Backup/gone/a.mdb") << QString()
                                     << QStringLiteral("数据备份失败：无法复制文件：%app%Backup/gone/.a.mdb.");
        // With nothing chosen, the file dialog is all that appears and no message follows.
        QTest::newRow("cancelled") << QString() << QString() << QString();
    }
    void menuBackup()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QFETCH(QString, message);
        OpenAccountSet a;
        a.app.WriteFile(QStringLiteral("Backup/old.mdb"), "keep me");
        ModalDriver boxes;
        answerFileDialogs(boxes, chosen.isEmpty() ? QString() : a.app.file(chosen));
        // Replaces the plain answer set above, for this row only.
        if (chosen.contains(QStringLiteral("gone")))
            boxes.onDialog = [path = a.app.file(chosen)](QDialog& dlg) {
                // The folder goes after it was chosen.
                auto* fd = qobject_cast<QFileDialog*>(&dlg);
                if (!fd)
                    return int(QDialog::Rejected);
                // The folder has to exist while the file is selected and be gone when the dialog
                // returns, so that the copy fails and not the choice. rmdir removes only an empty
                // folder.
                QDir().mkpath(QFileInfo(path).absolutePath());
                fd->selectFile(path);
                QDir().rmdir(QFileInfo(path).absolutePath());
                return int(QDialog::Accepted);
            };
        backup::MenuBackup();
        QCOMPARE(boxes.shown.first().objectName, QStringLiteral("SaveDlg"));
        QCOMPARE(boxes.shown.first().title, QStringLiteral("备份当前帐套"));
        // The file dialog itself is the first entry, so a cancelled backup gives 1 and a reported
        // one 2. The report is therefore at index 1.
        QCOMPARE(boxes.messages().size(), message.isEmpty() ? 1 : 2);
        // Compared by its beginning, because the temporary file named in the "folder gone" message
        // goes on after ".a.mdb." with a part the test does not know.
        if (!message.isEmpty())
            QVERIFY2(boxes.messages().at(1).startsWith(QString(message).replace(QStringLiteral("%app%"), a.app.path())),
                     qPrintable(boxes.messages().at(1)));
        QVERIFY(dm->ADOCon.Connected()); // reopened in every case
        QCOMPARE(a.app.ReadFile(QStringLiteral("Backup/old.mdb")), QByteArray("keep me"));
        if (!written.isEmpty())
            QCOMPARE(OpenAccountSet::GoodsOfFile(a.app.file(written)).size(), 3);
    }

    // Makes a backup of 2 goods, adds a third and restores. The added S00005 must be gone, which
    // proves that the content came from the backup.
    void restore()
    {
        OpenAccountSet a(2);
        ModalDriver boxes;
        answerFileDialogs(boxes, a.app.file(QStringLiteral("Backup/b.mdb")));
        backup::MenuBackup();
        a.AddGoods(QStringLiteral("S00005"));
        backup::MenuRestore();
        // Index 0 is the save dialog and 1 its report, so the restore's open dialog is at 2.
        QCOMPARE(boxes.shown.at(2).objectName, QStringLiteral("OpenDlg"));
        QCOMPARE(boxes.shown.at(2).title, QStringLiteral("恢复当前帐套文件"));
        QCOMPARE(boxes.messages().last(), QStringLiteral("数据恢复成功，请重新启动本软件。"));
        QVERIFY(dm->ADOCon.Connected());
        QCOMPARE(a.Goods(), (QStringList{"S00000", "S00001"}));
        QCOMPARE(a.DataFolder().filter(QStringLiteral(".tmp")), QStringList());
    }

    // A refused or failed restore leaves the account set as it was, open.
    void restoreRefused_data()
    {
        // `what` picks the preparation in restoreRefused; `message` is only the beginning of the
        // expected text, since some messages go on with details.
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a database") << QStringLiteral("text") << QStringLiteral("数据恢复失败，所选文件不是本程序的账套文件");
        QTest::newRow("database without the tables")
            << QStringLiteral("list") << QStringLiteral("数据恢复失败，所选文件不是本程序的账套文件（缺少数据表：");
        QTest::newRow("account set without a column")
            << QStringLiteral("column")
            << QStringLiteral("数据恢复失败，所选文件不是本程序的账套文件（表 ZlSpInfo 缺少字段 SpCosPrice）。");
        QTest::newRow("another program's trigger")
            << QStringLiteral("trigger") << QStringLiteral("数据恢复失败，所选文件含有本程序未定义的触发器 wipe，");
        QTest::newRow("the account set's own file") << QStringLiteral("itself")
                                                    << QStringLiteral("数据恢复失败，所选文件就是当前账套文件。");
        // No branch prepares anything for "missing": the chosen path simply never exists.
        QTest::newRow("deleted after choosing") << QStringLiteral("missing") << QStringLiteral("源文件不存在。");
        // A known cause is said as it is.
        QTest::newRow("failing before the swap") << QStringLiteral("fault") << QStringLiteral("数据恢复失败：disk full");
        // The account set keeps its name throughout: the replaced file is
        // kept by a second name before the restored one takes the first.
        QTest::newRow("failing between keeping and replacing")
            << QStringLiteral("kept") << QStringLiteral("数据恢复失败：cut short");
        QTest::newRow("held open by another program")
            << QStringLiteral("held") << QStringLiteral("数据恢复失败，可能数据文件已经被占用，请稍后再试。");
        // The restored file has the account set's name but does not open:
        // the replaced one, kept beside it, takes the name back.
        QTest::newRow("failing after the swap") << QStringLiteral("swapped") << QStringLiteral("数据恢复失败：no open");
    }
    void restoreRefused()
    {
        QFETCH(QString, what);
        QFETCH(QString, message);
        OpenAccountSet a(2);
        QString chosen = a.app.file(QStringLiteral("Backup/x.mdb"));
        // Lives until the end of the test, so in the "held" row the file stays open during the
        // restore and can be written through afterwards.
        TAdoConnection other(QStringLiteral("another-program"));
        if (what == u"text")
            a.app.WriteFile(QStringLiteral("Backup/x.mdb"), "not an account set");
        else if (what == u"list")
            chosen = a.app.CreateAccountList();
        else if (what == u"column") {
            // The table is still there and only a column has another name, so a check of table
            // names alone would accept this file.
            copyChanged(a.file, chosen, {QStringLiteral("ALTER TABLE ZlSpInfo RENAME COLUMN SpCosPrice TO SpOldCost")});
        } else if (what == u"swapped") {
            QFile::copy(a.file, chosen);
            // The hook is called with the name of each step reached: "closed", then "kept", then
            // "swapped". Throwing from it stands in for a failure at that point, and the
            // exception's text ends up in the message to the user.
            backup::RestoreStepHook = [](const char* step) {
                if (qstrcmp(step, "swapped") == 0)
                    throw std::runtime_error("no open");
            };
        }
        else if (what == u"trigger") {
            copyChanged(a.file, chosen,
                        {QStringLiteral("CREATE TRIGGER wipe AFTER UPDATE ON ZlUserInfo BEGIN DELETE FROM SXCH; END")});
        } else if (what == u"itself") {
            chosen = a.file;
        } else if (what == u"kept") {
            QFile::copy(a.file, chosen);
            backup::RestoreStepHook = [file = a.file](const char* step) {
                if (qstrcmp(step, "kept") != 0)
                    return;
                // At this step the old file must still be found under its first name. QVERIFY
                // returns only from the lambda, but the failure is recorded all the same.
                QVERIFY(QFileInfo(file).isFile());
                throw std::runtime_error("cut short");
            };
        } else if (what == u"fault") {
            QFile::copy(a.file, chosen);
            backup::RestoreStepHook = [](const char* step) {
                if (qstrcmp(step, "closed") == 0)
                    throw std::runtime_error("disk full");
            };
        } else if (what == u"held") {
            QFile::copy(a.file, chosen);
            TConnectionParams p;
            p.fileName = a.file;
            other.Open(p);
            other.Scalar(QStringLiteral("SELECT count(*) FROM ZlSpInfo"));
        }
        // Added after the copy was made, so S00007 is in the current account set and not in the
        // chosen file. Finding it at the end shows that the original is the one in place.
        a.AddGoods(QStringLiteral("S00007"));
        // Comparing the folder with this list afterwards catches both a leftover temporary and a
        // kept file that was not put back.
        const QStringList files = a.DataFolder();
        ModalDriver boxes;
        answerFileDialogs(boxes, chosen);
        backup::MenuRestore();
        QVERIFY2(boxes.messages().last().startsWith(message), qPrintable(boxes.messages().last()));
        QCOMPARE(boxes.shown.last().title, QStringLiteral("错误提示"));
        QVERIFY(dm->ADOCon.Connected());
        QCOMPARE(a.Goods(), (QStringList{"S00000", "S00001", "S00007"}));
        QCOMPARE(a.DataFolder(), files);
        // True in the "held" row only. If the restore had swapped the file under the other
        // connection, this write would go to the old file and S00008 would be missing from Goods.
        if (other.Connected()) {
            // The other program's later writes are in the account set.
            other.Execute(QStringLiteral("INSERT INTO ZlSpInfo (SpCode, SpName) VALUES ('S00008', '其它')"));
            QCOMPARE(a.Goods(), (QStringList{"S00000", "S00001", "S00007", "S00008"}));
        }
    }

    // 取消 while the copy is checked says that it was cancelled, nothing else.
    void restoreCancelledWhileChecking()
    {
        OpenAccountSet a(2);
        const QString chosen = a.app.file(QStringLiteral("Backup/x.mdb"));
        QVERIFY(QFile::copy(a.file, chosen));
        ModalDriver boxes;
        answerFileDialogs(boxes, chosen);
        // Cancels in the checking stage only, recognised by its text, so earlier polls pass. If
        // that text changes in the program, it must change here too.
        TProgress::SetPollHook([](TProgress& p) {
            if (p.Stage() == QStringLiteral("正在检查备份文件..."))
                p.Cancel();
        });
        backup::MenuRestore();
        TProgress::SetPollHook({});
        // mid(1) skips the open dialog. Exactly one message may follow, with no failure report
        // beside it.
        QCOMPARE(boxes.messages().mid(1), QStringList{QStringLiteral("已取消。")});
        QVERIFY(dm->ADOCon.Connected());
        QCOMPARE(a.Goods(), (QStringList{"S00000", "S00001"}));
    }

    // A set of a newer version restores, with the warning naming both
    // versions.
    void restoreNewerVersion()
    {
        OpenAccountSet a(2);
        const QString chosen = a.app.file(QStringLiteral("Backup/x.mdb"));
        // Adding one to the stored version keeps the row valid when the program's own version goes
        // up.
        copyChanged(a.file, chosen, {QStringLiteral("UPDATE SysSchema SET Version = Version + 1")});
        ModalDriver boxes;
        answerFileDialogs(boxes, chosen);
        backup::MenuRestore();
        // The open dialog, the success message and then the warning: a newer version does not stop
        // the restore.
        QCOMPARE(boxes.messages().size(), 3);
        QCOMPARE(boxes.messages().at(1), QStringLiteral("数据恢复成功，请重新启动本软件。"));
        QVERIFY2(boxes.messages().at(2).startsWith(QStringLiteral("这个账套由较新版本的程序建立")),
                 qPrintable(boxes.messages().at(2)));
    }

    // What killed backups and restores left is removed by the next run of
    // the same work; a temporary that a run at work holds stays, and so
    // does a kept account set that differs from the current one.
    void leftoversOfKilledRuns()
    {
        OpenAccountSet a(2);
        // A temporary is named after its target: a dot, the file name, twelve hex digits and
        // ".tmp". Restores put "restore" or "replaced" before the digits.
        const QStringList backupLeft{QStringLiteral("Backup/.周一.mdb.0123456789ab.tmp")};
        const QStringList restoreLeft{QStringLiteral("data/.默认账套.MDB.restore.0123456789ab.tmp"),
                                      QStringLiteral("data/.默认账套.MDB.restore.0123456789ab.tmp-wal")};
        // Holds the text "left", so it differs from the current account set and might be someone's
        // only copy. It has to survive.
        const QString keptOther = QStringLiteral("data/.默认账套.MDB.replaced.0123456789ab.tmp");
        const QString keptLink = a.app.file(QStringLiteral("data/.默认账套.MDB.replaced.ba9876543210.tmp"));
        const QString busy = QStringLiteral("Backup/.周二.mdb.00000000ffff.tmp");
        for (const QString& f : backupLeft + restoreLeft + QStringList{keptOther, busy})
            a.app.WriteFile(f, "left");
        // A hard link gives the account set's own file a second name, as a restore does before the
        // swap. Its content is already in the current file, so it may be removed.
        QCOMPARE(::link(QFile::encodeName(a.file).constData(), QFile::encodeName(keptLink).constData()), 0);
        // Marks the temporary as belonging to a run at work. It must stay in scope through both
        // menu commands.
        TTemporaryInUse atWork(a.app.file(busy));
        ModalDriver boxes;
        // The new backup has another name than the leftover for 周一, so removal must not depend on
        // backing up to the same file again.
        answerFileDialogs(boxes, a.app.file(QStringLiteral("Backup/周三.mdb")));
        backup::MenuBackup();
        for (const QString& f : backupLeft)
            QVERIFY2(!QFile::exists(a.app.file(f)), qPrintable(f));
        QVERIFY(QFile::exists(a.app.file(busy)));
        // A backup clears only backup leftovers; those of a restore wait for the next restore.
        for (const QString& f : restoreLeft)
            QVERIFY(QFile::exists(a.app.file(f)));
        answerFileDialogs(boxes, a.app.file(QStringLiteral("Backup/周三.mdb")));
        backup::MenuRestore();
        QCOMPARE(boxes.messages().last(), QStringLiteral("数据恢复成功，请重新启动本软件。"));
        for (const QString& f : restoreLeft)
            QVERIFY2(!QFile::exists(a.app.file(f)), qPrintable(f));
        QVERIFY(!QFile::exists(keptLink));
        QCOMPARE(a.app.ReadFile(keptOther), QByteArray("left"));
    }

    void compaction()
    {
        // Codes run from S00000 to S00039. Deleting those above S00030 removes 9 and leaves 31, so
        // the file has freed space to compact.
        OpenAccountSet a(40);
        dm->ADOCon.Execute(QStringLiteral("DELETE FROM ZlSpInfo WHERE SpCode > 'S00030'"));
        const QStringList before = a.Goods();
        ModalDriver boxes;
        // "Yes" means going without a backup and compacting at once.
        boxes.answers = {true};
        backup::MenuCompact();
        QVERIFY(boxes.shown.first().question);
        QVERIFY(boxes.messages().first().endsWith(QStringLiteral("\n点击【是】按钮放弃备份数据立即执行账套数据维护。")));
        QCOMPARE(boxes.messages().last(), QStringLiteral("系统维护成功，请重新启动本软件。"));
        QVERIFY(dm->ADOCon.Connected());
        QCOMPARE(a.Goods(), before);
        QCOMPARE(before.size(), 31);

        // "否" backs up first and does not compact.
        ModalDriver again;
        again.answers = {false};
        backup::MenuCompact();
        QCOMPARE(again.shown.at(1).objectName, QStringLiteral("SaveDlg"));
        // The question and the save dialog only: no success message follows, so nothing was
        // compacted.
        QCOMPARE(again.shown.size(), 2);
    }

    void serverKind_data()
    {
        // 0 is backup, 1 restore and 2 compaction, as the call in serverKind chooses them.
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("message");
        QTest::newRow("backup") << 0 << QStringLiteral("提示：网络版请联系管理员在服务器端的帐套管理程序中备份帐套信息。");
        QTest::newRow("restore") << 1 << QStringLiteral("提示：网络版请联系管理员在服务器端的帐套管理程序中恢复帐套信息。");
        QTest::newRow("compaction") << 2 << QStringLiteral("提示：网络版请在服务器端优化帐套信息。");
    }
    void serverKind()
    {
        QFETCH(int, command);
        QFETCH(QString, message);
        // No account set is opened here, since a server engine gets its hint before any file work.
        gEngine = TEngine::Server;
        ModalDriver boxes;
        (command == 0 ? backup::MenuBackup : command == 1 ? backup::MenuRestore : backup::MenuCompact)();
        // Put back before the checks, because a failing one returns and the tests after it expect
        // the file engine.
        gEngine = TEngine::File;
        QCOMPARE(boxes.messages(), QStringList{message});
        QCOMPARE(boxes.shown.first().title, QStringLiteral("系统警告"));
    }

    void hostedLinkNeedsAdmin()
    {
        gEngine = TEngine::Server;
        gLinkFlag = 3;
        // Written with a capital A, this user is still told to use the admin account.
        CurUserCode = QStringLiteral("Admin");
        ModalDriver boxes;
        backup::ExitBackup();
        // Both globals are restored before the check, so a failure here cannot change the engine
        // or link of a later test.
        gEngine = TEngine::File;
        gLinkFlag = 1;
        QCOMPARE(boxes.messages(), QStringList{QStringLiteral("请使用admin管理员帐号备份。")});
    }
};

JXC_TEST(BackupTest)

} // namespace tst_BackupTest
#include "tst_BackupTest.moc"
