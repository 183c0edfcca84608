#pragma once
// The account sets of an installation as the account-set manager keeps
// them: on the file engine the list MultiDBTable in data/MultiDB.MDB, one
// file data/<name>.MDB per account set (a copy of the template
// data/qvSale.MDB); on the server the list in its database MutilDB, all
// rows or those of one customer key (hosted server).
//
// Account-set passwords are kept in the stored form of core/PasswordHash.h;
// a plain value in the list still compares (letter case ignored). The
// password guards deleting the account set and changing the password only.
//
// The file engine's list has no database password of its own: SQLite files
// have no counterpart of one.
#include "core/db/TAdoConnection.h"

#include <QList>
#include <QString>
#include <optional>

// How a finished copy takes its new name without replacing a file. Auto
// tries them in this order and takes the next when the file system lacks
// the one before (no hard links: vfat, exFAT, some network shares; no
// renaming that refuses to replace).
enum class TNoReplaceMethod {
    Auto,
    HardLink,          // link the copy to the name, then drop the copy's name
    RenameNoReplace,   // rename that fails when the name is taken
    ClaimThenRename,   // take the name with an empty file created exclusively,
                       // then rename the copy over that file of our own
};

// Copies `from` to `to` (replacing it), a megabyte at a time: while a work
// is current (core/Progress.h) it counts the bytes, and after 取消 the
// partial `to` is removed and ECancelled raised. False with the reason in
// `error`, `to` removed.
bool CopyFileCounted(const QString& from, const QString& to, QString* error = nullptr);

// Copies `from` to `to` unless `to` exists: the copy is made beside `to`
// under a temporary name, written to disk and then takes the name in one
// step that fails when the name was taken meanwhile, so `to` is never a
// partial copy and an existing file is never touched. No temporary file
// is left. False with the reason in `error`. Counted and stopped as
// CopyFileCounted.
bool CopyFileNoReplace(const QString& from, const QString& to, QString* error = nullptr,
                       TNoReplaceMethod method = TNoReplaceMethod::Auto);

// Writes a file to disk (false when it cannot be opened or written), the
// folder entry of a file, and the system's text for the last failure.
bool SyncFile(const QString& file);
void SyncFolderOf(const QString& file);
QString SystemErrorText();

// Opens `con` on a file account set for its sole use: it leaves
// write-ahead logging (which needs every other connection gone) and holds
// the file's exclusive lock until `con` is closed, so that no other program
// has the file open meanwhile or opens it. Raises EDatabaseError saying that
// the file is in use by another program. Compaction and restore replace the
// file only under this lock.
void OpenForSoleUse(TAdoConnection& con, const QString& file);

// A name beside `target` for a temporary of the program's own:
// "/.<file name>.<kind>.<12 hex digits>.tmp" ("kind." left out when empty).
QString TemporaryBeside(const QString& target, const QString& kind = QString());
// The kind of temporary that a restore keeps the replaced account set
// under until the restored one has opened. Such a file is never removed
// as a leftover.
inline const QString KeptFileKind = QStringLiteral("replaced");

// Holds a temporary of the program's own as in use (an advisory lock of
// its own, never the engine's locks) while it lives: RemoveLeftovers leaves
// it alone. Creates the file, empty, unless it exists.
class TTemporaryInUse {
public:
    explicit TTemporaryInUse(const QString& file);
    ~TTemporaryInUse() { Release(); }
    TTemporaryInUse(const TTemporaryInUse&) = delete;
    TTemporaryInUse& operator=(const TTemporaryInUse&) = delete;
    // Lets go before the file is opened as an account set.
    void Release();

private:
    int fd_ = -1;
};

// Removes the temporaries of `kind` (TemporaryBeside: "" those of the
// copies, "restore", KeptFileKind) that a killed run of the same work left
// in `folder`, with the engine's files beside them. A temporary that
// a run at work holds (TTemporaryInUse) stays, and a kept file stays
// unless it is only a second name of the file it was taken from (a restore
// ended before it replaced anything). Returns how many went.
int RemoveLeftovers(const QString& folder, const QString& kind);

// At the start, for an account-set file `file` that is missing: a kept file
// found beside it (a restore ended between its steps) takes its name back.
// The text that says so, or that names the kept files when none could;
// "" when there was none.
QString PutBackKeptAccountSet(const QString& file);

// Before an account-set file is opened, when no program has it open: a
// log (-wal) that is not empty and older than the file itself belongs to
// another file (a set copied in by hand over the one that left it) and
// would be replayed onto it. It is moved aside with its shared index
// (-shm), the time in their names; returns the text that says so, or "".
QString SetAsideStaleLog(const QString& file);

struct TAccountSetRow {
    QString name;    // DBName
    QString created; // DBData
    QString note;    // DBNote
};

// What an operation tells the operator: the box kind and its text.
struct TManagerReply {
    enum TKind { Info, Warning, Error };
    TKind kind = Info;
    QString text;
    bool ok = false;
    // Create: which field a refusal points at ("name"), so the form can
    // focus it; empty otherwise.
    QString field;
};

class TAccountSetManager {
public:
    TAdoConnection con; // the list's connection

    // Opens data/MultiDB.MDB of the program folder `appPath` (ending in
    // "/"). Raises EDatabaseError with the text to show.
    void OpenFileList(const QString& appPath);
    // Opens the server's list database with `p`.
    void OpenServerList(const TConnectionParams& p);
    void Close() { con.Close(); }

    // The rows in the order the database returns them; with a customer key
    // only the rows whose UID is the iID of the customer with that UKEY.
    QList<TAccountSetRow> List(const QString& customerKey = QString(), bool byCustomer = false);
    // The SQL of List (the manager's grid opens it) and its parameters.
    static QString ListSql(bool byCustomer);

    // Names that can name a file in data/: not blank, no path separator,
    // no character that file names cannot hold, not "." or "..".
    static bool IsPlainFileName(const QString& name);
    // The most characters an account-set name may have: the width of the
    // list's DBName column.
    static int NameMaxLength();
    // True when `name` is that of the template or the list ("qvSale",
    // "MultiDB", with or without ".MDB", letter case ignored).
    static bool IsReservedName(const QString& name);

    // Creates the account set `name` (trimmed) as a copy of the template,
    // never replacing a file, and lists it with the stored form of the
    // password (the trimmed `password`, or `defaultPassword` when blank).
    // Names are compared without letter case: one that a listed account
    // set or a file in data/ has already is refused. A failure removes
    // what the create made.
    TManagerReply Create(const QString& name, const QString& password, const QString& note,
                         const QString& defaultPassword);

    // The checks before deleting or changing a password: no list, blank
    // name; for the password, no file (the form asks its questions after
    // these pass). A listed account set whose file is gone can still be
    // deleted: only its row goes.
    TManagerReply CheckDelete(bool haveRows, const QString& name) const;
    TManagerReply CheckChangePassword(bool haveRows, const QString& name) const;
    // Deletes the account set's file and the one list row of exactly that
    // name that `password` matches; a file already gone leaves only the
    // row to delete.
    TManagerReply Delete(const QString& name, const QString& password);
    // Stores the new password when the old one matches a row of that name.
    TManagerReply ChangePassword(const QString& name, const QString& oldPassword, const QString& newPassword,
                                 const QString& repeated);

    QString DataFolder() const { return dataFolder_; }
    // True when data/<name>.MDB is a file.
    bool FileExists(const QString& name) const;

private:
    QString fileOf(const QString& name) const { return dataFolder_ + name.trimmed() + QStringLiteral(".MDB"); }
    // The stored password of the row of exactly `name` that `password`
    // matches, or none.
    std::optional<QString> matchingRow(const QString& name, const QString& password);

    QString dataFolder_;
};
