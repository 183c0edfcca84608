/*
 * Creates, lists, deletes and re-passwords account sets, each made of a row in MultiDBTable and a
 * database file. One of the two open methods must run first: it opens the connection that the list
 * methods share and sets or clears dataFolder_. Create copies the template into a locked
 * temporary, syncs it, gives it its final name without replacing anything, and only then inserts
 * the row. Delete and ChangePassword find the row by exact name and password, then change it by
 * rowid. The free functions also repair what an interrupted run left: abandoned temporaries, a
 * kept original whose file is missing, and a log older than its database.
 */
#include "core/AccountSetManager.h"

#include "core/db/EngineChecks.h"
#include "core/TextColumns.h"
#include "core/PasswordHash.h"
#include "core/Progress.h"
#include "core/RunState.h"
#include "core/db/AccountSetBuilder.h"
#include "core/db/TTransaction.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ok defaults to false, so a reply counts as success only where the caller says so. field names
// the input that the message is about and stays empty when there is none.
TManagerReply reply(TManagerReply::TKind kind, const QString& text, bool ok = false, const QString& field = QString())
{
    TManagerReply r;
    r.kind = kind;
    r.text = text;
    r.ok = ok;
    r.field = field;
    return r;
}


// The file system has no such operation (or refuses it for these files).
bool unsupported(int err) { return err == EPERM || err == EOPNOTSUPP || err == ENOSYS || err == EINVAL; }

// SQLite keeps these beside the database under the same name plus a suffix. One left behind could
// be taken for part of a later file of that name.
void removeSideFiles(const QString& file)
{
    for (const char* side : {"-wal", "-shm", "-journal"})
        QFile::remove(file + QString::fromLatin1(side));
}

} // namespace

// Reads errno, so call it straight after the failing system call; a close or remove in between can
// overwrite the value.
QString SystemErrorText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Flushes the file's contents to disk. fsync works on the file, not on the descriptor that wrote
// it, so a fresh read-only descriptor is enough on Linux.
bool SyncFile(const QString& file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// A new, renamed or removed name lives in the folder, so the folder needs its own fsync to survive
// a power loss. This is best effort: failures are not reported, since the change itself has
// already been made.
void SyncFolderOf(const QString& file)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Copies in chunks and reports progress if a TProgress is current. The target is truncated, and
// removed on every failure, so it must be a name whose contents the caller can lose.
// CopyFileNoReplace passes a fresh temporary.
bool CopyFileCounted(const QString& from, const QString& to, QString* error)
{
    QFile in(from), out(to);
    const auto failWith = [&](const QString& why) {
        out.close();
        QFile::remove(to);
        if (error)
            *error = why;
        return false;
    };
    if (!in.open(QIODevice::ReadOnly))
        return failWith(QStringLiteral("无法复制文件：") + from);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return failWith(QStringLiteral("无法复制文件：") + to);
    TProgress* work = TProgress::Current();
    // One chunk is 1048576 bytes. A file of 2500000 bytes takes reads of 1048576, 1048576 and
    // 402848, and then a read of 0 ends the loop.
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    qint64 copied = 0;
    // The progress calls stay inside the try because a cancel arrives from them as an exception,
    // and the partial target must be removed before it travels on.
    try {
        if (work)
            work->SetTotal(in.size());
        for (;;) {
            const qint64 n = in.read(chunk.data(), chunk.size());
            if (n < 0)
                return failWith(QStringLiteral("无法读取文件：") + from);
            if (n == 0)
                break;
            if (out.write(chunk.constData(), n) != n)
                return failWith(QStringLiteral("无法写入文件：") + to + u'\n' + out.errorString());
            copied += n;
            if (work)
                work->SetDone(copied);
        }
    } catch (...) {
        // 取消: no partial copy stays behind.
        out.close();
        QFile::remove(to);
        throw;
    }
    // QFile buffers writes, so a full disk may show only here, after every write call has reported
    // success.
    if (!out.flush())
        return failWith(QStringLiteral("无法写入文件：") + to + u'\n' + out.errorString());
    out.close();
    return true;
}

// Builds the copy under a temporary name and gives it the real name only when complete and synced,
// so a reader never sees a half-written target. With Auto the three placing methods are tried in
// turn; any other value runs just its own branch.
bool CopyFileNoReplace(const QString& from, const QString& to, QString* error, TNoReplaceMethod method)
{
    auto failWith = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (QFileInfo::exists(to))
        return failWith(QStringLiteral("文件已存在：") + to);
    // What an earlier copy into this folder left when it was killed.
    RemoveLeftovers(QFileInfo(to).absolutePath(), QString());
    // The lock is taken before the first byte is copied, so that RemoveLeftovers in another run
    // skips this temporary while it is being filled.
    const QString tmp = TemporaryBeside(to);
    TTemporaryInUse inUse(tmp);
    if (!CopyFileCounted(from, tmp, error))
        return false;
    // The contents must reach the disk before the final name does; otherwise a crash could leave
    // the real name on an incomplete file.
    if (!SyncFile(tmp)) {
        const QString why = SystemErrorText();
        QFile::remove(tmp);
        return failWith(why);
    }
    const QByteArray src = QFile::encodeName(tmp);
    const QByteArray dst = QFile::encodeName(to);
    const bool any = method == TNoReplaceMethod::Auto;
    bool placed = false;
    int err = 0;
    bool tryNext = true;
    if (tryNext && (any || method == TNoReplaceMethod::HardLink)) {
        // link fails with EEXIST if the target has appeared since the check above, so nothing is
        // overwritten. On success both names share one file, and removing the temporary name
        // leaves the target.
        placed = ::link(src.constData(), dst.constData()) == 0;
        err = errno;
        // Only Auto moves on, and only when the file system lacks the operation. EPERM from link
        // leads to renameat2, while EEXIST ends the attempts, because another method would meet
        // the same taken name.
        tryNext = !placed && any && unsupported(err);
        if (placed)
            QFile::remove(tmp);
    }
    if (tryNext && (any || method == TNoReplaceMethod::RenameNoReplace)) {
        // A plain rename would silently replace an existing target; RENAME_NOREPLACE makes the
        // kernel refuse with EEXIST instead. The temporary name is gone after success, so no
        // removal follows.
        placed = ::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0;
        err = errno;
        tryNext = !placed && any && unsupported(err);
    }
    if (tryNext && (any || method == TNoReplaceMethod::ClaimThenRename)) {
        // The empty file keeps the name ours until the copy replaces it.
        const int fd = ::open(dst.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        err = errno;
        if (fd >= 0) {
            ::close(fd);
            // The plain rename may replace here, because O_EXCL proved that the empty file under
            // this name was created by this call. If the rename fails, that empty file is removed
            // so that it does not block the name.
            placed = std::rename(src.constData(), dst.constData()) == 0;
            err = errno;
            if (!placed)
                QFile::remove(to);
        }
    }
    if (!placed) {
        // The clean-up calls may have changed errno, so the value saved from the deciding call is
        // put back before its text is read.
        errno = err;
        const QString why = SystemErrorText();
        QFile::remove(tmp);
        return failWith(why);
    }
    SyncFolderOf(to);
    return true;
}

QString TemporaryBeside(const QString& target, const QString& kind)
{
    const QFileInfo fi(target);
    return fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + u'.' + (kind.isEmpty() ? QString() : kind + u'.') +
           QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".tmp");
}

// Creates the file if needed and holds an flock on it as the sign that it is in use. The kernel
// drops the lock when the process ends, even if killed, so an abandoned temporary can be told from
// a live one. If the open or the lock fails, fd_ stays -1 and no error is raised.
TTemporaryInUse::TTemporaryInUse(const QString& file)
{
    fd_ = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

// Closing the descriptor gives up the lock. Setting fd_ to -1 makes a second call harmless, where
// closing a reused number would hit some other file.
void TTemporaryInUse::Release()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

namespace {

// dev and ino together identify a file whatever its name, so two hard links compare equal. exists
// is true only for a regular file.
struct TFileId {
    dev_t dev = 0;
    ino_t ino = 0;
    timespec mtime{};
    off_t size = 0;
    bool exists = false;
};

TFileId fileId(const QString& file)
{
    TFileId id;
    struct stat st {};
    // lstat does not follow a symbolic link, so a link counts as not existing, just like a folder
    // or a missing file.
    if (::lstat(QFile::encodeName(file).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        id = {st.st_dev, st.st_ino, st.st_mtim, st.st_size, true};
    }
    return id;
}

// Strict comparison: seconds first, nanoseconds only when the seconds are equal. Equal times give
// false, so a log written in the same instant as its database is not called stale.
bool olderThan(const timespec& a, const timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Whether any process holds a lock on the bytes [start, start + length) of
// `file`: asked without taking one. The file is opened and closed, so this
// is for a file that this program has not open on a connection.
bool lockedByAnyone(const QString& file, off_t start, off_t length)
{
    // Closing any descriptor of a file drops the process's own POSIX record locks on it, which is
    // why the file must not be open on a connection here. A file that cannot be opened, such as a
    // missing -shm, counts as not locked.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    // The zeroed structure matters: the open-file-description commands require l_pid to be 0.
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    l.l_start = start;
    l.l_len = length;
    // Asking about a write lock finds readers as well as writers, since both would conflict with
    // it. The kernel sets l_type to F_UNLCK when nothing stands in the way.
    const bool locked = ::fcntl(fd, F_OFD_GETLK, &l) == 0 && l.l_type != F_UNLCK;
    ::close(fd);
    return locked;
}

// The engine's locks: the database file's (from its pending byte on) and
// the shared index's (its whole lock area).
bool openByAnyProgram(const QString& file)
{
    // The ranges are bytes 0x40000000 to 0x400001FF of the database and bytes 120 to 128 of the
    // -shm file. Both are asked, because a connection in WAL mode also locks in the shared index.
    return lockedByAnyone(file, 0x40000000, 512) || lockedByAnyone(file + QStringLiteral("-shm"), 120, 9);
}

// A temporary that no run holds: taken, so that no run takes it meanwhile.
bool removeIfNotInUse(const QString& file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    bool removed = false;
    // Does not wait: a lock held through TTemporaryInUse makes this fail at once and the file
    // stays. The unlink happens while the lock is still held.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        removed = ::unlink(QFile::encodeName(file).constData()) == 0;
    ::close(fd);
    if (removed)
        removeSideFiles(file);
    return removed;
}

} // namespace

// Removes abandoned temporaries of one kind from a folder and returns how many went. An empty kind
// selects only names without a kind part, so a plain copy does not touch what a restore left.
int RemoveLeftovers(const QString& folder, const QString& kind)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\.(.+\\.[mM][dD][bB])\\.(?:(restore|replaced)\\.)?[0-9a-f]{12}\\.tmp$"));
    // Only the temporaries of account-set files: a backup folder may be
    // anybody's.
    const QDir dir(folder);
    int removed = 0;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        // For .Shop.MDB.restore.0123456789ab.tmp the first capture is Shop.MDB and the second is
        // restore. Without a kind part the second is empty, which equals an empty kind.
        const QRegularExpressionMatch m = pattern.match(name);
        if (!m.hasMatch())
            continue;
        if (m.captured(2) != kind)
            continue;
        const QString path = dir.absoluteFilePath(name);
        // Same device and inode mean that the original name still reaches the same data, so
        // dropping this name loses nothing. If the original is missing or is another file, the
        // kept one may be the last copy, and PutBackKeptAccountSet may need it.
        if (kind == KeptFileKind) {
            // Only a second name of the account set it was taken from.
            const TFileId kept = fileId(path), original = fileId(dir.absoluteFilePath(m.captured(1)));
            if (!kept.exists || !original.exists || kept.dev != original.dev || kept.ino != original.ino)
                continue;
        }
        if (removeIfNotInUse(path))
            ++removed;
    }
    return removed;
}

// Returns an empty text when the file exists or nothing was kept. Otherwise the text tells the
// user either that the original was put back or where the kept files lie, so a non-empty result is
// not necessarily a failure.
QString PutBackKeptAccountSet(const QString& file)
{
    const QFileInfo fi(file);
    if (fi.exists())
        return {};
    const QDir dir = fi.absoluteDir();
    const QString prefix = u'.' + fi.fileName() + u'.' + KeptFileKind + u'.';
    QStringList kept;
    // QDir::Time sorts the newest first, which the use of kept.first() below depends on.
    for (const QString& name : dir.entryList({prefix + QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden | QDir::System,
                                             QDir::Time))
        kept << dir.absoluteFilePath(name);
    if (kept.isEmpty())
        return {};
    // The newest is the one the last restore took away.
    if (std::rename(QFile::encodeName(kept.first()).constData(), QFile::encodeName(file).constData()) == 0) {
        SyncFolderOf(file);
        return QStringLiteral("上次恢复账套没有完成，账套文件不存在；已把恢复前保留的原账套文件放回原处：") +
               QDir::toNativeSeparators(file);
    }
    QStringList shown;
    for (const QString& k : kept)
        shown << QDir::toNativeSeparators(k);
    return QStringLiteral("上次恢复账套没有完成，账套文件不存在。恢复前的原账套文件保存在：") + u'\n' +
           shown.join(u'\n') + u'\n' + SystemErrorText();
}

// SQLite can replay a -wal file it finds beside a database into that database, so a log left from
// an earlier file must go before opening. The files are renamed, not deleted, so their contents
// stay available. Empty text means nothing was moved; otherwise it reports the move or why it
// failed.
QString SetAsideStaleLog(const QString& file)
{
    const TFileId base = fileId(file);
    if (!base.exists)
        return {};
    // The log is judged: the shared index is rebuilt from it, and its time
    // lags behind its contents.
    const TFileId log = fileId(file + QStringLiteral("-wal"));
    // Cheap tests come first and the lock test last. An empty log has nothing to replay, and a log
    // in use by a program is left alone whatever its time.
    if (!log.exists || log.size == 0 || !olderThan(log.mtime, base.mtime) || openByAnyProgram(file))
        return {};
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
    QStringList moved;
    for (const char* side : {"-wal", "-shm"}) {
        const QString from = file + QString::fromLatin1(side);
        if (!QFileInfo::exists(from))
            continue;
        const QString to = from + QStringLiteral(".old-") + stamp;
        if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
            return QStringLiteral("账套文件旁有比它旧的日志文件，不属于这个账套文件，但不能移开：") +
                   QDir::toNativeSeparators(from) + u'\n' + SystemErrorText();
        moved << QDir::toNativeSeparators(to);
    }
    SyncFolderOf(file);
    return QStringLiteral("账套文件旁的日志文件比账套文件旧，不属于这个账套文件（账套文件是后来放入的），"
                          "已移到一旁，账套按文件本身打开：") +
           u'\n' + moved.join(u'\n');
}

// Returns with con open and holding the file exclusively, or throws with con closed again once the
// open itself has succeeded.
void OpenForSoleUse(TAdoConnection& con, const QString& file)
{
    TConnectionParams p;
    p.engine = TEngine::File;
    p.fileName = file;
    p.commandTimeout = 2;
    con.Open(p);
    const QString inUse = QStringLiteral("账套文件正在被其它程序使用。");
    try {
        // SQLite can leave WAL mode only when no other connection uses the file, and it answers
        // with the mode now in force. Any answer but delete therefore means someone else has it
        // open.
        const QString mode = con.Scalar(QStringLiteral("PRAGMA journal_mode = DELETE")).toString();
        if (mode.compare(QStringLiteral("delete"), Qt::CaseInsensitive) != 0)
            throw EDatabaseError(inUse);
        // In this mode SQLite keeps its locks after a transaction ends. The empty exclusive
        // transaction takes the lock now, and the COMMIT does not give it back.
        con.Execute(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
        con.Execute(QStringLiteral("BEGIN EXCLUSIVE"));
        con.Execute(QStringLiteral("COMMIT"));
    } catch (const ECancelled&) {
        con.Close();
        throw;
    } catch (const EDatabaseError& e) {
        con.Close();
        throw EDatabaseError(e.Message() == inUse ? inUse : inUse + u'\n' + e.Message());
    }
}

// appPath must end with a separator, because data/ is appended directly.
void TAccountSetManager::OpenFileList(const QString& appPath)
{
    dataFolder_ = appPath + QStringLiteral("data/");
    const QString list = dataFolder_ + AccountListFileName;
    if (!QFileInfo(list).isFile())
        throw EDatabaseError(QStringLiteral("账套管理文件不存在，不能启动应用程序！"));
    TConnectionParams p;
    p.engine = TEngine::File;
    p.fileName = list;
    p.commandTimeout = 15;
    try {
        con.Open(p);
        // SQLite reads little or nothing of a file when opening it, so this query is what reveals
        // a file that is no database or lacks the table.
        con.Scalar(QStringLiteral("SELECT count(*) FROM MultiDBTable"));
    } catch (const EDatabaseError& e) {
        con.Close();
        throw EDatabaseError(QStringLiteral("连接失败：") + e.Message());
    }
}

void TAccountSetManager::OpenServerList(const TConnectionParams& p)
{
    // A server list has no data folder, so one set by an earlier OpenFileList must not linger.
    dataFolder_.clear();
    con.Open(p);
}

// The :sKey placeholder exists only when byCustomer is true; List binds it under the same
// condition, and the two must stay in step.
QString TAccountSetManager::ListSql(bool byCustomer)
{
    QString sql = QStringLiteral("SELECT DBName, DBData, DBNote FROM MultiDBTable");
    if (byCustomer)
        sql += QStringLiteral(" WHERE UID IN (SELECT iID FROM ZlCustom WHERE UKEY = :sKey)");
    return sql;
}

QList<TAccountSetRow> TAccountSetManager::List(const QString& customerKey, bool byCustomer)
{
    QList<TAccountSetRow> rows;
    TParams params;
    if (byCustomer)
        params.insert(QStringLiteral("sKey"), customerKey);
    QSqlQuery q = con.Exec(ListSql(byCustomer), params);
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    // next() returns false on a read error as well as at the end, so the loop's end alone does not
    // prove that the list is complete.
    CheckReadEnd(con, q);
    return rows;
}

// Judges the trimmed name, and is the guard that keeps a name from reaching outside the data
// folder: a/b, .. and a blank name are refused, Shop.MDB passes.
bool TAccountSetManager::IsPlainFileName(const QString& name)
{
    const QString n = name.trimmed();
    if (n.isEmpty() || n == QStringLiteral(".") || n == QStringLiteral(".."))
        return false;
    for (QChar c : n)
        if (QStringLiteral("/\\:*?\"<>|").contains(c) || c.category() == QChar::Other_Control)
            return false;
    return true;
}

int TAccountSetManager::NameMaxLength()
{
    static const int width = TextColumnWidth(QStringLiteral("MultiDBTable"), QStringLiteral("DBName"));
    return width;
}

// The .MDB ending is cut from both sides and case is ignored, so a reserved file is recognised
// with or without its ending.
bool TAccountSetManager::IsReservedName(const QString& name)
{
    QString n = name.trimmed();
    if (n.endsWith(QStringLiteral(".MDB"), Qt::CaseInsensitive))
        n.chop(4);
    for (const QString& file : {TemplateFileName, AccountListFileName}) {
        QString reserved = file;
        if (reserved.endsWith(QStringLiteral(".MDB"), Qt::CaseInsensitive))
            reserved.chop(4);
        if (n.compare(reserved, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool TAccountSetManager::FileExists(const QString& name) const
{
    return IsPlainFileName(name) && QFileInfo(fileOf(name)).isFile();
}

// Checks the input, then looks for the name in both folder and list, copies the template and
// inserts the row last. A failed insert takes the new file away again.
TManagerReply TAccountSetManager::Create(const QString& nameIn, const QString& password, const QString& note,
                                         const QString& defaultPassword)
{
    const QString name = nameIn.trimmed();
    if (name.isEmpty())
        return reply(TManagerReply::Warning, QStringLiteral("请输入账套名称！"), false, QStringLiteral("name"));
    if (!IsPlainFileName(name))
        return reply(TManagerReply::Warning,
                     QStringLiteral("账套名称不能含有路径分隔符或文件名中不允许的字符（/ \\ : * ? \" < > |），请重新输入。"),
                     false, QStringLiteral("name"));
    if (name.size() > NameMaxLength())
        return reply(TManagerReply::Warning,
                     QStringLiteral("账套名称最多%1个字符，请重新输入。").arg(NameMaxLength()), false,
                     QStringLiteral("name"));
    if (IsReservedName(name))
        return reply(TManagerReply::Warning, QStringLiteral("系统演示账套，不能建立，请重新输入。"), false,
                     QStringLiteral("name"));
    // A blank password falls back to the default. Otherwise it is trimmed, as matchingRow also
    // trims what the user types later.
    const QString pwd = password.trimmed().isEmpty() ? defaultPassword : password.trimmed();
    const QString file = fileOf(name);
    const QString fileName = QFileInfo(file).fileName();
    bool taken = QFileInfo::exists(file);
    // The exact test above misses names that differ only in case, which Linux treats as separate
    // files. With shop.mdb in the folder, Shop.MDB counts as taken.
    for (const QString& f : QDir(dataFolder_).entryList(QDir::Files | QDir::Hidden | QDir::System))
        taken = taken || f.compare(fileName, Qt::CaseInsensitive) == 0;
    QString error;
    bool created = false;
    try {
        for (const TAccountSetRow& r : List())
            taken = taken || r.name.trimmed().compare(name, Qt::CaseInsensitive) == 0;
        if (taken)
            return reply(TManagerReply::Warning, QStringLiteral("该账套文件已存在，请重新输入。"), false,
                         QStringLiteral("name"));
        if (!CopyFileNoReplace(dataFolder_ + TemplateFileName, file, &error))
            return reply(TManagerReply::Error, QStringLiteral("建立账套失败。") + error);
        // Set only after the copy succeeded, so the clean-up below cannot delete a file that
        // belongs to someone else.
        created = true;
        con.Execute(QStringLiteral("INSERT INTO MultiDBTable (DBName, DBData, DBPwd, DBNote) "
                                   "VALUES (:sName, :sData, :sPwd, :sNote)"),
                    {{QStringLiteral("sName"), name},
                     {QStringLiteral("sData"), FormatDateTime(QDateTime::currentDateTime())},
                     {QStringLiteral("sPwd"), HashSecret(pwd)},
                     {QStringLiteral("sNote"), note.trimmed()}});
        return reply(TManagerReply::Info, QStringLiteral("建立账套成功。"), true);
    } catch (const EDatabaseError& e) {
        error = e.Message();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    // What this create made goes again: an unlisted file would block the name.
    if (created) {
        QFile::remove(file);
        removeSideFiles(file);
    }
    return reply(TManagerReply::Error, QStringLiteral("建立账套失败。") + error);
}

// A missing file is no obstacle here, unlike in CheckChangePassword: Delete can still clear the
// row that is left in the list.
TManagerReply TAccountSetManager::CheckDelete(bool haveRows, const QString& name) const
{
    if (!haveRows)
        return reply(TManagerReply::Warning, QStringLiteral("当前没有账套信息。"));
    if (name.trimmed().isEmpty())
        return reply(TManagerReply::Warning, QStringLiteral("请在列表中选择一个账套。"));
    if (!IsPlainFileName(name))
        return reply(TManagerReply::Error, QStringLiteral("当前选中的账套文件不存在，删除失败。"));
    return reply(TManagerReply::Info, QString(), true);
}

TManagerReply TAccountSetManager::CheckChangePassword(bool haveRows, const QString& name) const
{
    if (!haveRows)
        return reply(TManagerReply::Warning, QStringLiteral("当前没有账套信息。"));
    if (name.trimmed().isEmpty())
        return reply(TManagerReply::Warning, QStringLiteral("请选择一个账套。"));
    if (!IsPlainFileName(name) || !QFileInfo(fileOf(name)).isFile())
        return reply(TManagerReply::Error, QStringLiteral("当前选中的账套文件不存在。"));
    return reply(TManagerReply::Info, QString(), true);
}

// Returns the stored password value of the first row that fits, which the callers then use to pin
// down that row. An unknown name and a wrong password both give nullopt. Several rows can come
// back, as the list compares names without case.
std::optional<QString> TAccountSetManager::matchingRow(const QString& name, const QString& password)
{
    const QString n = name.trimmed();
    QSqlQuery q = con.Exec(QStringLiteral("SELECT DBPwd, DBName FROM MultiDBTable WHERE DBName = :sName"),
                           {{QStringLiteral("sName"), n}});
    while (q.next()) {
        const QString stored = q.value(0).toString();
        if (q.value(1).toString().trimmed() == n && SecretMatches(stored, password.trimmed()))
            return stored;
    }
    CheckReadEnd(con, q);
    return std::nullopt;
}

namespace {
// The list row of exactly `name` (letter case counts: on this system
// "Shop.MDB" and "shop.MDB" are two files) holding `storedPwd`; the list
// compares names without case, so the exact name is tested here. The list
// of the file engine is an SQLite file: rowid names one row.
QVariant exactRow(TAdoConnection& con, const QString& name, const QString& storedPwd)
{
    QSqlQuery q = con.Exec(
        QStringLiteral("SELECT rowid, DBName FROM MultiDBTable WHERE DBName = :sName AND DBPwd = :sPwd"),
        {{QStringLiteral("sName"), name.trimmed()}, {QStringLiteral("sPwd"), storedPwd}});
    while (q.next())
        if (q.value(1).toString().trimmed() == name.trimmed())
            return q.value(0);
    CheckReadEnd(con, q);
    return {};
}
} // namespace

// The row is deleted first but committed last. If the file cannot be removed, the return comes
// before Commit, so the row's deletion is not committed.
TManagerReply TAccountSetManager::Delete(const QString& name, const QString& password)
{
    const TManagerReply check = CheckDelete(true, name);
    if (!check.ok)
        return check;
    try {
        const std::optional<QString> stored = matchingRow(name, password);
        if (!stored)
            return reply(TManagerReply::Warning, QStringLiteral("您提供的账套密码不正确，不能删除。"));
        const QVariant row = exactRow(con, name, *stored);
        if (!row.isValid())
            return reply(TManagerReply::Warning, QStringLiteral("您提供的账套密码不正确，不能删除。"));
        const QString file = fileOf(name);
        // Noted before anything is removed, because it decides whether a failed removal is an
        // error and which message ends the call.
        const bool hadFile = QFileInfo(file).isFile();
        TTransaction tx(con);
        // Anything but one affected row means that the row went away after it was looked up, and
        // the throw comes before the file is touched.
        if (con.Execute(QStringLiteral("DELETE FROM MultiDBTable WHERE rowid = :iRow"), {{QStringLiteral("iRow"), row}}) != 1)
            throw EDatabaseError(QStringLiteral("账套列表中的这一行已被更改，请重新选择。"));
        if (hadFile && !QFile::remove(file))
            return reply(TManagerReply::Error, QStringLiteral("删除账套失败。"));
        removeSideFiles(file);
        tx.Commit();
        if (!hadFile)
            return reply(TManagerReply::Info, QStringLiteral("该账套的文件已不存在，已从账套列表中删除。"), true);
    } catch (const EDatabaseError& e) {
        return reply(TManagerReply::Error, QStringLiteral("删除账套发生错误:") + e.Message());
    }
    return reply(TManagerReply::Info, QStringLiteral("该账套已删除。"), true);
}

TManagerReply TAccountSetManager::ChangePassword(const QString& name, const QString& oldPassword,
                                                 const QString& newPassword, const QString& repeated)
{
    const TManagerReply check = CheckChangePassword(true, name);
    if (!check.ok)
        return check;
    // Both are compared trimmed, the same form that is hashed below, so surrounding spaces make no
    // difference.
    if (newPassword.trimmed() != repeated.trimmed())
        return reply(TManagerReply::Warning, QStringLiteral("两次输入的新密码不一致，请重新输入。"));
    try {
        const std::optional<QString> stored = matchingRow(name, oldPassword);
        if (!stored)
            return reply(TManagerReply::Warning, QStringLiteral("输入的账套旧密码不正确，请重试。"));
        const QVariant row = exactRow(con, name, *stored);
        // An invalid row skips the UPDATE. The old value in its WHERE clause guards against a
        // change made since the lookup: then no row matches, and the user is told that the old
        // password is wrong instead of overwriting the newer one.
        if (!row.isValid() ||
            con.Execute(QStringLiteral("UPDATE MultiDBTable SET DBPwd = :sNew WHERE rowid = :iRow AND DBPwd = :sOld"),
                        {{QStringLiteral("sNew"), HashSecret(newPassword.trimmed())},
                         {QStringLiteral("iRow"), row},
                         {QStringLiteral("sOld"), *stored}}) != 1)
            return reply(TManagerReply::Warning, QStringLiteral("输入的账套旧密码不正确，请重试。"));
    } catch (const EDatabaseError& e) {
        return reply(TManagerReply::Error, QStringLiteral("修改失败：") + e.Message());
    } catch (const std::exception& e) {
        return reply(TManagerReply::Error, QStringLiteral("修改失败：") + QString::fromUtf8(e.what()));
    }
    return reply(TManagerReply::Info, QStringLiteral("该账套的新密码修改成功，请记住新密码。"), true);
}
