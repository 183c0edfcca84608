#pragma once
// Copying the open account set to and from files: the backup at exit (file
// copy, a dump on the server, or a dump on the hosted server downloaded into
// the local backup folder), the menu's backup, restore and compaction.
// Messages are shown through the message box routines; file choices go
// through the two file dialogs, both shown with ExecModal.
#include <QDateTime>
#include <QString>
#include <functional>

class QFileDialog;
class TAdoConnection;

namespace backup {

// The clock of the backup names; tests fix it.
extern std::function<QDateTime()> Now;

// "yyyy-MM-dd hh_mm_ss" and the fourteen digits yyyyMMddhhmmss.
QString Stamp(const QDateTime& t);
QString Stamp14(const QDateTime& t);

// AppPath + "data/" + AccountSetName + ".MDB".
QString AccountSetFile();
// The folder of the exit backup on this computer: gAutoDir, or AppPath +
// "Backup" when gAutoDir is blank.
QString LocalBackupFolder();
// AppPath + "Backup": where the file dialogs start.
QString DefaultBackupFolder();

// The folder on the hosted server into which its dumps are written,
// "/srv/岚栎服务器端/Backup/" unless changed.
QString& HostedServerBackupFolder();
// The port of the hosted server's backup download.
constexpr quint16 HostedDownloadPort = 9925;

// Copies are made by CopyFileNoReplace (core/AccountSetManager.h): whole,
// and never over an existing file.

// Closes the account set's connection so that its file is complete on
// disk (the engine's log written back); false when it is not.
bool CloseForFileCopy(TAdoConnection& con);

// The file dialogs: "SaveDlg" and "OpenDlg" (object names), with the title,
// starting folder and the account-set file filter. The chosen path, or ""
// when cancelled.
QString ChooseSaveFile(const QString& title, const QString& folder);
QString ChooseOpenFile(const QString& title, const QString& folder);

// Progress of the hosted download (the exit dialog's bar and label).
struct TProgress {
    std::function<void(qint64 maximum)> start; // shows the bar at 0 of `maximum`
    std::function<void(qint64 count)> step;    // advances it
    std::function<void()> finish;              // hides bar and label
};

// How the hosted download is reached; tests point it at a local server.
struct TDownloadTarget {
    QString host;        // empty: gServerIP
    quint16 port = HostedDownloadPort;
    int connectTimeoutMs = 15000;
    int readTimeoutMs = 60000;
};
TDownloadTarget& DownloadTarget();

// The exit backup by gEngine and gLinkFlag (any other link kind makes
// none). The result shows in the boxes; nothing is raised. Each step shows
// in the progress window with 取消 (the copy and the download in bytes, the
// server's dump as a moving bar); a cancelled backup leaves no file of its
// own and asks whether the program ends all the same, saying that nothing
// was backed up. False when the operator goes on working: the account set
// is open again as before. True when the program ends (file account sets:
// ADOCon stays closed).
bool ExitBackup(const TProgress& progress = {});
bool ExitBackupFile();
bool ExitBackupServer();
bool ExitBackupHosted(const TProgress& progress);

// The dump of the account set on the server, through the server's backup
// function in its list database, into a file the server names (the account
// set's name and the server's time) in its backup folder; returns that
// file's path on the server. Raises EDatabaseError.
QString RunServerBackup();

// The main menu's commands.
void MenuBackup();
void MenuRestore();
void MenuCompact();

// True when the file opens as an account set with every table of one and
// nothing the schema does not define (triggers, views, indexes); `reason`
// then holds the warning for a set that a newer version made, or "".
// Otherwise false with the reason. 取消 of the current work raises
// ECancelled.
bool IsAccountSetFile(const QString& file, QString* reason = nullptr);

// Called by the restore between its steps ("copied", "closed", "kept":
// the replaced file has its second name, "swapped"); a test
// raises from it to see a failure in the middle.
extern std::function<void(const char* step)> RestoreStepHook;

} // namespace backup
