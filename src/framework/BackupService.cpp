#include "framework/BackupService.h"

#include "core/OpLog.h"
#include "core/AccountSetManager.h"
#include "ui/Dialogs.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "ui/UnitProcess.h"
#include "core/db/AccountSetBuilder.h"
#include "core/db/AccountSetUpgrade.h"
#include "core/db/TAdoConnection.h"
#include "framework/BackupDownload.h"
#include "framework/UnitMain.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSet>
#include <QUuid>

#include <optional>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace backup {

std::function<void(const char* step)> RestoreStepHook;
std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

QString& HostedServerBackupFolder()
{
    static QString folder = QStringLiteral("/srv/岚栎服务器端/Backup/");
    return folder;
}

namespace {

QString withSlash(const QString& dir) { return dir.endsWith(u'/') ? dir : dir + u'/'; }

// Why a copy of the account set would not be the whole of it.
const QString kLogNotWrittenBack =
    QStringLiteral("账套文件的日志没有写回账套文件（可能有其它程序正在使用账套文件），请关闭其它程序后重试。");

// The platform's simple message box.
void plainMessage(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("PlainMessage"));
    box.setTextFormat(Qt::PlainText);
    ExecModal(box);
}


void removeSideFiles(const QString& file)
{
    for (const char* side : {"-wal", "-shm", "-journal"})
        QFile::remove(file + QString::fromLatin1(side));
}

// Reopens the account set's connection with the settings it had.
struct TReopen {
    TAdoConnection& con;
    TConnectionParams params;
    bool wasOpen;
    explicit TReopen(TAdoConnection& c) : con(c), params(c.Params()), wasOpen(c.Connected()) {}
    // The error text of a failed reopening, or "".
    QString Reopen()
    {
        if (!wasOpen || con.Connected())
            return QString();
        try {
            con.Open(params);
        } catch (const EDatabaseError& e) {
            return e.Message();
        }
        return QString();
    }
};

void closeRecordSetsAndConnection()
{
    if (!dm)
        return;
    dm->CloseAllRecordSets();
    CloseForFileCopy(dm->ADOCon);
}

QString chooseFile(bool save, const QString& title, const QString& folder)
{
    QFileDialog dlg(frmMain, title, folder, TfrmMain::AccountFileFilter());
    dlg.setObjectName(save ? QStringLiteral("SaveDlg") : QStringLiteral("OpenDlg"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The copy itself refuses an existing file; the dialog asks nothing.
    dlg.setOption(QFileDialog::DontConfirmOverwrite);
    if (ExecModal(dlg) != QDialog::Accepted)
        return QString();
    const QStringList files = dlg.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

} // namespace

QString Stamp(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd hh_mm_ss")); }
QString Stamp14(const QDateTime& t) { return t.toString(QStringLiteral("yyyyMMddhhmmss")); }

QString AccountSetFile() { return AppPath + QStringLiteral("data/") + AccountSetName + QStringLiteral(".MDB"); }

QString DefaultBackupFolder() { return AppPath + QStringLiteral("Backup"); }

QString LocalBackupFolder()
{
    const QString dir = gAutoDir.trimmed();
    return dir.isEmpty() ? DefaultBackupFolder() : dir;
}

TDownloadTarget& DownloadTarget()
{
    static TDownloadTarget t;
    return t;
}

bool CloseForFileCopy(TAdoConnection& con)
{
    const QString file = con.Params().fileName;
    if (con.Connected()) {
        if (con.Engine() == TEngine::File) {
            try {
                con.Execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            } catch (const EDatabaseError&) {
            }
        }
        con.Close();
    }
    // Another program holding the file keeps its log; the file alone is
    // then not the whole account set.
    return file.isEmpty() || QFileInfo(file + QStringLiteral("-wal")).size() == 0;
}

QString ChooseSaveFile(const QString& title, const QString& folder) { return chooseFile(true, title, folder); }
QString ChooseOpenFile(const QString& title, const QString& folder) { return chooseFile(false, title, folder); }

// ---------------------------------------------------------------------------
// exit

bool ExitBackup(const TProgress& progress)
{
    if (gEngine == TEngine::File)
        return ExitBackupFile();
    if (gEngine == TEngine::Server && (gLinkFlag == 1 || gLinkFlag == 2))
        return ExitBackupServer();
    if (gEngine == TEngine::Server && gLinkFlag == 3)
        return ExitBackupHosted(progress);
    return true;
}

namespace {

// After 取消 of the exit backup the program never ends as if it had been
// backed up: the operator says whether it ends without a backup.
bool endWithoutBackup()
{
    return ShowQuestion(QStringLiteral("备份已取消，本次退出没有备份账套。") + u'\n' +
                        QStringLiteral("是否仍然退出程序？（选择“否”继续使用本软件）"));
}

} // namespace

namespace {

// The log's row of a backup, restore or compaction, with its file, on the
// open account set.
void logFileEvent(const QString& action, const QString& file)
{
    if (dm)
        oplog::WriteQuietly(dm->ADOCon, LogEvent(oplog::kSystem, QString(), action,
                                                 {TLogChange{QStringLiteral("文件"), QString(), file}}));
}

} // namespace

bool ExitBackupFile()
{
    std::optional<TReopen> reopen;
    bool complete = true;
    if (dm) {
        reopen.emplace(dm->ADOCon);
        dm->CloseAllRecordSets();
        complete = CloseForFileCopy(dm->ADOCon);
    }
    QString target;
    if (gAutoDir.trimmed().isEmpty()) {
        target = DefaultBackupFolder() + u'/';
    } else {
        const QString dir = gAutoDir.trimmed();
        if (!QFileInfo(dir).isDir()) {
            ShowInfo(QStringLiteral("指定的备份目录不存在，请在系统管理-系统设置窗口重新设置备份目录。"));
            return true;
        }
        target = withSlash(dir);
    }
    target += Stamp(Now()) + QStringLiteral(".MDB");
    bool ok = false;
    QString why = kLogNotWrittenBack;
    try {
        TProgressRun work(QStringLiteral("退出前备份数据"));
        work.SetStage(QStringLiteral("正在备份数据..."), -1, TProgressUnit::Bytes);
        ok = complete && ::CopyFileNoReplace(AccountSetFile(), target, &why);
    } catch (const ECancelled&) {
        if (endWithoutBackup())
            return true;
        const QString failure = reopen ? reopen->Reopen() : QString();
        if (!failure.isEmpty())
            ShowError(failure);
        return false;
    }
    if (ok) {
        // The row goes to the account set itself, opened once more for it
        // and closed again: the program is ending.
        if (reopen && reopen->wasOpen && reopen->Reopen().isEmpty()) {
            logFileEvent(QStringLiteral("备份"), target);
            dm->ADOCon.Close();
        }
        ShowInfo(QStringLiteral("数据已成功备份至：") + target);
    } else
        // The reason on a line of its own: a full disk or a folder that
        // cannot be written is mended otherwise than a name already taken.
        ShowWarning(QStringLiteral("本次备份不成功，请在系统管理页面手工备份数据。") + u'\n' + why);
    return true;
}

QString RunServerBackup()
{
    if (!dm || !dm->ADOMutilCon.Connected())
        throw EDatabaseError(QStringLiteral("没有连接到服务器的账套列表数据库。"));
    try {
        const QString file = dm->ADOMutilCon
                                 .Scalar(QStringLiteral("SELECT backup_account_set(:sDB)"),
                                         {{QStringLiteral("sDB"), AccountSetName}})
                                 .toString();
        if (file.isEmpty())
            throw EDatabaseError(QStringLiteral("服务器没有告知备份文件的名称。"));
        logFileEvent(QStringLiteral("备份"), file);
        return file;
    } catch (const EDatabaseError& e) {
        // The server's refusals before the function runs, in words: no right
        // to run it (insufficient_privilege), or it is not installed
        // (undefined_function).
        if (e.NativeCode() == u"42501")
            throw EDatabaseError(QStringLiteral("只有服务器管理员可以备份账套。") + u'\n' + e.Message(), e.Kind(),
                                 e.NativeCode());
        if (e.NativeCode() == u"42883")
            throw EDatabaseError(QStringLiteral("服务器上没有安装备份功能，请在服务器上运行安装脚本（scripts/server）。") +
                                     u'\n' + e.Message(),
                                 e.Kind(), e.NativeCode());
        throw;
    }
}

namespace {

// The server's dump, run once more when the first try found the session
// with the list database ended and opened it again (the server restarted,
// the network was down for a moment): only a statement run on a dead session
// notices it, and the exit backup is the first statement on that connection
// for a long time.
QString runServerBackupAfterReconnect()
{
    try {
        return RunServerBackup();
    } catch (const EDatabaseError& e) {
        if (!e.IsConnectionLost() || !dm || !dm->ADOMutilCon.Connected())
            throw;
    }
    return RunServerBackup();
}

} // namespace

bool ExitBackupServer()
{
    QString file, error;
    bool cancelled = false;
    try {
        TProgressRun work(QStringLiteral("退出前备份数据"));
        work.SetStage(QStringLiteral("正在服务器上备份账套..."));
        file = runServerBackupAfterReconnect();
    } catch (const ECancelled&) {
        cancelled = true;
    } catch (const EDatabaseError& e) {
        error = e.Message();
    }
    if (cancelled)
        return endWithoutBackup();
    if (error.isEmpty())
        ShowInfo(QStringLiteral("数据已成功备份至服务器电脑：") + file);
    else
        // The program ends after this box: it says that nothing was saved.
        plainMessage(QStringLiteral("本次退出没有备份账套。") + u'\n' + error);
    return true;
}

bool ExitBackupHosted(const TProgress& progress)
{
    if (CurUserCode != QStringLiteral("admin")) {
        ShowInfo(QStringLiteral("请使用admin管理员帐号备份。"));
        return true;
    }
    const QString folder = LocalBackupFolder();
    if (!QFileInfo(folder).isDir()) {
        ShowInfo(QStringLiteral("备份目录不存在，请在系统管理-系统设置窗口重新设置备份目录。"));
        return true;
    }
    QString target;
    if (progress.start)
        progress.start(0);
    QString error;
    bool cancelled = false;
    try {
        TProgressRun work(QStringLiteral("退出前备份数据"));
        work.SetStage(QStringLiteral("正在服务器上备份账套..."));
        const QString serverFile = runServerBackupAfterReconnect();
        target = withSlash(folder) + QFileInfo(serverFile).fileName();
        const TDownloadTarget& where = DownloadTarget();
        TDownloadSettings s;
        s.host = where.host.isEmpty() ? gServerIP.trimmed() : where.host;
        s.port = where.port;
        s.connectTimeoutMs = where.connectTimeoutMs;
        s.readTimeoutMs = where.readTimeoutMs;
        TBackupDownload download(s);
        download.onSize = [&](qint64 n) {
            if (progress.start)
                progress.start(n);
        };
        download.onChunk = [&](qint64 n) {
            if (progress.step)
                progress.step(n);
        };
        work.SetStage(QStringLiteral("正在下载备份文件..."), -1, TProgressUnit::Bytes);
        download.Run(QFileInfo(serverFile).fileName(), target);
    } catch (const ECancelled&) {
        cancelled = true;
    } catch (const EDatabaseError& e) {
        error = e.Message();
    } catch (const EDownloadError& e) {
        error = e.Message();
    }
    if (progress.finish)
        progress.finish();
    if (cancelled)
        return endWithoutBackup();
    if (error.isEmpty())
        ShowInfo(QStringLiteral("数据已成功下载至：") + target);
    else
        plainMessage(error);
    return true;
}

// ---------------------------------------------------------------------------
// menu

void MenuBackup()
{
    if (gEngine == TEngine::Server) {
        ShowWarning(QStringLiteral("提示：网络版请联系管理员在服务器端的帐套管理程序中备份帐套信息。"));
        return;
    }
    const QString source = AccountSetFile();
    if (!QFileInfo(source).isFile()) {
        ShowError(QStringLiteral("源数据文件已经不存在，备份数据失败，请您与开发商联系。"));
        return;
    }
    QString name = ChooseSaveFile(QStringLiteral("备份当前帐套"), DefaultBackupFolder());
    if (name.isEmpty())
        return;
    if (!name.toLower().contains(QStringLiteral(".mdb")))
        name += QStringLiteral(".mdb");
    TReopen reopen(dm->ADOCon);
    dm->CloseAllRecordSets();
    const bool complete = CloseForFileCopy(dm->ADOCon);
    bool ok = false, cancelled = false;
    QString why = kLogNotWrittenBack;
    try {
        TProgressRun work(QStringLiteral("备份当前帐套"));
        work.SetStage(QStringLiteral("正在备份数据..."), -1, TProgressUnit::Bytes);
        ok = complete && ::CopyFileNoReplace(source, name, &why);
    } catch (const ECancelled&) {
        cancelled = true;
    }
    const QString reopenError = reopen.Reopen();
    if (ok && !cancelled)
        logFileEvent(QStringLiteral("备份"), name);
    if (cancelled)
        ShowInfo(kCancelledText);
    else if (ok)
        ShowInfo(QStringLiteral("已成功备份当前账套。"));
    else
        ShowError(QStringLiteral("数据备份失败：") + why);
    if (!reopenError.isEmpty())
        ShowError(reopenError);
}

bool IsAccountSetFile(const QString& file, QString* reason)
{
    auto refuse = [&](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    try {
        TAdoConnection con(QStringLiteral("restore-check-") + QUuid::createUuid().toString(QUuid::Id128));
        TConnectionParams p;
        p.engine = TEngine::File;
        p.fileName = file;
        p.commandTimeout = 2;
        con.Open(p);
        const QString gaps = DescribeSchemaGaps(AccountSetSchemaGaps(con));
        const QString foreign = DescribeForeignSchemaObjects(ForeignSchemaObjects(con));
        const QString check = con.Scalar(QStringLiteral("PRAGMA quick_check")).toString();
        if (reason)
            *reason = NewerSchemaWarning(con);
        con.Close();
        if (!gaps.isEmpty())
            return refuse(QStringLiteral("所选文件不是本程序的账套文件（%1）。").arg(gaps));
        if (!foreign.isEmpty())
            return refuse(QStringLiteral("所选文件%1，可能已被其它程序修改，不能用来恢复。").arg(foreign));
        if (check.compare(QStringLiteral("ok"), Qt::CaseInsensitive) != 0)
            return refuse(QStringLiteral("所选账套文件已损坏：") + check);
    } catch (const ECancelled&) {
        throw;
    } catch (const EDatabaseError& e) {
        return refuse(QStringLiteral("所选文件不是本程序的账套文件：") + e.Message());
    }
    return true;
}

namespace {

// Raises EDatabaseError when the account-set file, now restored, does not
// open as one: on the account set's own connection when the restore closed
// it, else on a connection of its own.
void openRestored(TReopen& reopen, const QString& target)
{
    TAdoConnection own(QStringLiteral("restore-open-") + QUuid::createUuid().toString(QUuid::Id128));
    TAdoConnection* con = &reopen.con;
    if (reopen.wasOpen) {
        const QString failure = reopen.Reopen();
        if (!failure.isEmpty())
            throw EDatabaseError(failure);
    } else {
        TConnectionParams p;
        p.engine = TEngine::File;
        p.fileName = target;
        own.Open(p);
        con = &own;
    }
    const QString gaps = DescribeSchemaGaps(AccountSetSchemaGaps(*con));
    if (!gaps.isEmpty())
        throw EDatabaseError(QStringLiteral("所选文件不是本程序的账套文件（%1）。").arg(gaps));
}

} // namespace

namespace {

bool sameFile(const QString& a, const QString& b)
{
    struct stat sa {}, sb {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Puts `from` in the place of `target` in one step, so that the account set
// never goes missing; the file it replaces stays under `kept` (a second
// name taken first; without hard links the two trade names in one step
// and the replaced one then takes the kept name). `kept` is "" when there
// was no file to replace. Raises EDatabaseError; nothing is replaced then.
void replaceKeeping(const QString& from, const QString& target, QString& kept)
{
    const QByteArray src = QFile::encodeName(from), dst = QFile::encodeName(target);
    kept.clear();
    if (!QFileInfo(target).isFile()) {
        if (std::rename(src.constData(), dst.constData()) != 0)
            throw EDatabaseError(QStringLiteral("无法放入恢复的账套文件：") + SystemErrorText());
        return;
    }
    const QString keep = TemporaryBeside(target, KeptFileKind);
    const QByteArray keepName = QFile::encodeName(keep);
    if (::link(dst.constData(), keepName.constData()) == 0) {
        kept = keep;
        try {
            if (RestoreStepHook)
                RestoreStepHook("kept");
        } catch (...) {
            ::unlink(keepName.constData());
            kept.clear();
            throw;
        }
        if (std::rename(src.constData(), dst.constData()) != 0) {
            const QString why = SystemErrorText();
            ::unlink(keepName.constData());
            kept.clear();
            throw EDatabaseError(QStringLiteral("无法放入恢复的账套文件：") + why);
        }
        return;
    }
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_EXCHANGE) != 0)
        throw EDatabaseError(QStringLiteral("无法放入恢复的账套文件：") + SystemErrorText());
    // The replaced file is under the copy's name now.
    kept = std::rename(src.constData(), keepName.constData()) == 0 ? keep : from;
}

} // namespace

void MenuRestore()
{
    if (gEngine == TEngine::Server) {
        ShowWarning(QStringLiteral("提示：网络版请联系管理员在服务器端的帐套管理程序中恢复帐套信息。"));
        return;
    }
    const QString chosen = ChooseOpenFile(QStringLiteral("恢复当前帐套文件"), DefaultBackupFolder());
    if (chosen.isEmpty())
        return;
    if (!QFileInfo(chosen).isFile()) {
        ShowError(QStringLiteral("源文件不存在。"));
        return;
    }
    const QString target = AccountSetFile();
    // The account set's own file is open on its connection: reading it
    // beside that would let go of the engine's locks, and it restores nothing.
    if (sameFile(chosen, target)) {
        ShowError(QStringLiteral("数据恢复失败，所选文件就是当前账套文件。"));
        return;
    }
    // What a restore of this account set left when it was killed.
    const QString folder = QFileInfo(target).absolutePath();
    RemoveLeftovers(folder, QStringLiteral("restore"));
    RemoveLeftovers(folder, KeptFileKind);
    const QString tmp = TemporaryBeside(target, QStringLiteral("restore"));
    TTemporaryInUse tmpInUse(tmp);
    TReopen reopen(dm->ADOCon);
    QString error, newer;
    bool refused = false, inUse = false;
    // The replaced file is kept beside the account set under `kept` until
    // the restored one has opened; it goes back when that fails.
    QString kept;
    bool swapped = false, cancelled = false;
    try {
        {
            // Copying and checking can be stopped; once the files are
            // swapped the restore runs to its end.
            TProgressRun work(QStringLiteral("恢复当前帐套"));
            work.SetStage(QStringLiteral("正在复制备份文件..."), -1, TProgressUnit::Bytes);
            // The copy is checked, not the chosen file: what is checked is what
            // takes the account set's place.
            QString why;
            if (!CopyFileCounted(chosen, tmp, &why))
                throw EDatabaseError(QStringLiteral("无法复制文件：") + chosen + u'\n' + why);
            removeSideFiles(tmp);
            work.SetStage(QStringLiteral("正在检查备份文件..."));
            QString reason;
            if (!IsAccountSetFile(tmp, &reason)) {
                refused = true;
                throw EDatabaseError(reason);
            }
            newer = reason;
            removeSideFiles(tmp);
            if (!SyncFile(tmp))
                throw EDatabaseError(QStringLiteral("无法写入文件：") + tmp + u'\n' + SystemErrorText());
            work.Check();
        }
        if (RestoreStepHook)
            RestoreStepHook("copied");
        closeRecordSetsAndConnection();
        if (RestoreStepHook)
            RestoreStepHook("closed");
        // The file is replaced only while nobody else has it open: another
        // program's later writes would go into the replaced file and be lost.
        // Its lock is held until the restored file has taken the name.
        TAdoConnection sole(QStringLiteral("restore-sole-") + QUuid::createUuid().toString(QUuid::Id128));
        if (QFileInfo(target).isFile()) {
            try {
                OpenForSoleUse(sole, target);
            } catch (const EDatabaseError&) {
                inUse = true;
                throw;
            }
        }
        // The old file's log would be replayed into the restored one.
        QFile::remove(target + QStringLiteral("-wal"));
        QFile::remove(target + QStringLiteral("-shm"));
        // The copy opens as the account set next: no other descriptor of it
        // may close after that.
        tmpInUse.Release();
        replaceKeeping(tmp, target, kept);
        swapped = true;
        SyncFolderOf(target);
        sole.Close();
        if (RestoreStepHook)
            RestoreStepHook("swapped");
        openRestored(reopen, target);
    } catch (const ECancelled& e) {
        cancelled = true;
        error = e.Message();
    } catch (const EDatabaseError& e) {
        error = e.Message();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    if (swapped && !error.isEmpty()) {
        // The replaced file takes its name back, without the restored one's log.
        CloseForFileCopy(dm->ADOCon);
        removeSideFiles(target);
        if (!kept.isEmpty() &&
            std::rename(QFile::encodeName(kept).constData(), QFile::encodeName(target).constData()) == 0) {
            kept.clear();
            SyncFolderOf(target);
        }
    }
    if (!kept.isEmpty()) {
        if (error.isEmpty()) {
            QFile::remove(kept);
            removeSideFiles(kept);
        } else {
            // It could not take its name back: say where it is.
            error += u'\n' + QStringLiteral("原账套文件保存在：") + QDir::toNativeSeparators(kept);
        }
    }
    if (kept != tmp) {
        QFile::remove(tmp);
        removeSideFiles(tmp);
    }
    const QString reopenError = reopen.Reopen();
    if (error.isEmpty() && !cancelled)
        logFileEvent(QStringLiteral("恢复"), chosen);
    if (cancelled)
        ShowInfo(kCancelledText);
    else if (error.isEmpty())
        ShowInfo(QStringLiteral("数据恢复成功，请重新启动本软件。"));
    else if (refused)
        ShowError(QStringLiteral("数据恢复失败，") + error);
    else if (inUse)
        ShowError(QStringLiteral("数据恢复失败，可能数据文件已经被占用，请稍后再试。") + u'\n' + error);
    else
        ShowError(QStringLiteral("数据恢复失败：") + error);
    if (error.isEmpty() && !cancelled && !newer.isEmpty())
        ShowWarning(newer);
    if (!reopenError.isEmpty())
        ShowError(reopenError);
}

void MenuCompact()
{
    if (gEngine == TEngine::Server) {
        ShowWarning(QStringLiteral("提示：网络版请在服务器端优化帐套信息。"));
        return;
    }
    if (!ShowQuestion(QStringLiteral("警告！在执行账套数据维护前，为了保证您的数据安全，推荐先备份一次数据后再执行此操作，"
                                     "点击【否】按钮执行数据备份，") +
                      u'\n' + QStringLiteral("点击【是】按钮放弃备份数据立即执行账套数据维护。"))) {
        MenuBackup();
        return;
    }
    try {
        bool ok = false;
        {
            TProgressRun work(QStringLiteral("账套数据维护"));
            ok = dm->CompressDB(AccountSetFile());
        }
        if (ok)
            logFileEvent(QStringLiteral("压缩"), AccountSetFile());
        if (ok)
            ShowInfo(QStringLiteral("系统维护成功，请重新启动本软件。"));
        else
            ShowError(QStringLiteral("系统维护失败。"));
    } catch (const ECancelled& e) {
        ShowInfo(e.Message());
    } catch (const EDatabaseError& e) {
        ShowWarning(QStringLiteral("系统维护失败：") + e.Message());
    } catch (const std::exception& e) {
        ShowWarning(QStringLiteral("系统维护失败：") + QString::fromUtf8(e.what()));
    }
}

} // namespace backup
