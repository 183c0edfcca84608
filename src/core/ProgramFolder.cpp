/*
 * Chooses the folder the program works in, fills a user's folder from installed templates, and
 * finds the manual's start page. ChooseProgramFolder yields a folder and, for an installed
 * program, the templates' place, the two paths PrepareProgramFolder works with. That function
 * copies what is absent and replaces a refreshable template only while the user's copy still has
 * the SHA-256 noted at its last installation. These digests live in a record file in the folder,
 * read at the start and written last. Files that cannot be written raise EFileWriteError.
 */
#include "core/ProgramFolder.h"

#include "core/IniFile.h"
#include "core/db/AccountSetBuilder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSaveFile>

namespace {

QString endingInSlash(QString p)
{
    if (!p.endsWith(u'/'))
        p += u'/';
    return p;
}

QString installedTemplatesBeside(const QString& exeDir)
{
    // For a program in /usr/bin this is /usr/share/jxc. The data subfolder must exist too,
    // otherwise the empty text says that there are no templates.
    const QString share = QDir::cleanPath(exeDir + QStringLiteral("/../share/jxc"));
    return QFileInfo(share + QStringLiteral("/data")).isDir() ? endingInSlash(share) : QString();
}

QString userProgramFolder(const QString& xdgDataHome, const QString& home)
{
    // A relative XDG_DATA_HOME is invalid and ignored, as an empty one is.
    const QString base = !xdgDataHome.isEmpty() && QDir::isAbsolutePath(xdgDataHome)
                             ? xdgDataHome
                             : home + QStringLiteral("/.local/share");
    return endingInSlash(QDir::cleanPath(base + QStringLiteral("/jxc")));
}

// Templates a newer installation may refresh; every other installed file is
// the user's from the moment it is copied.
bool isRefreshableTemplate(const QString& rel)
{
    // `rel` is relative and uses "/", so the prefixes match whole folder names. Of the data folder
    // only the template file itself qualifies.
    return rel.startsWith(QStringLiteral("Reports/")) || rel.startsWith(QStringLiteral("Excel/")) ||
           rel == QStringLiteral("data/") + TemplateFileName;
}

QByteArray readTemplateFile(const QString& file)
{
    QFile f(file);
    // Raising here keeps a template that cannot be opened from being installed as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        throw EFileWriteError(QStringLiteral("读取安装的模板失败：%1").arg(file));
    return f.readAll();
}

QByteArray sha256Hex(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(); }

void writeFileAtomically(const QString& file, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failure before
    // that leaves the former file as it was.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw EFileWriteError(QStringLiteral("写入文件失败：%1").arg(file));
}

QMap<QString, QByteArray> readTemplateRecord(const QString& file)
{
    QMap<QString, QByteArray> r;
    QFile f(file);
    // No record is not an error: with an empty map, existing templates that differ from the
    // installed ones are left alone.
    if (!f.open(QIODevice::ReadOnly))
        return r;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const qsizetype sep = line.indexOf("  ");
        // A digest has 64 hex digits, so a line whose first double space stands elsewhere is
        // dropped. Later double spaces belong to the file name.
        if (sep == 64)
            r.insert(QString::fromUtf8(line.mid(sep + 2)), line.left(sep).toLower());
    }
    return r;
}

QByteArray templateRecordText(const QMap<QString, QByteArray>& r)
{
    QByteArray text;
    // QMap runs in key order, so equal records give equal text, in the form readTemplateRecord
    // takes apart.
    for (auto it = r.cbegin(); it != r.cend(); ++it)
        text += it.value() + "  " + it.key().toUtf8() + '\n';
    return text;
}

} // namespace

TProgramFolderChoice ChooseProgramFolder(const QString& exeDir, const QString& xdgDataHome, const QString& home)
{
    const QString own = endingInSlash(QDir::cleanPath(exeDir));
    // A data folder beside the program wins over installed templates, and the empty second text
    // means there is nothing to copy.
    if (QFileInfo(own + QStringLiteral("data")).isDir())
        return {own, QString()};
    const QString templates = installedTemplatesBeside(own);
    if (templates.isEmpty())
        return {own, QString()};
    return {userProgramFolder(xdgDataHome, home), templates};
}

TProgramFolderChoice ChooseOwnProgramFolder()
{
    return ChooseProgramFolder(QCoreApplication::applicationDirPath(), qEnvironmentVariable("XDG_DATA_HOME"),
                               QDir::homePath());
}

void PrepareProgramFolder(const QString& templates, const QString& folder)
{
    const QString dst = endingInSlash(folder);
    // The folder holds the key that seals the stored server passwords: a new
    // one is the user's alone.
    if (!QFileInfo::exists(dst)) {
        if (!QDir().mkpath(dst))
            throw EFileWriteError(QStringLiteral("不能建立文件夹：%1").arg(dst));
        QFile::setPermissions(dst, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // mkpath also succeeds for a folder that already exists, so this can run at each start.
    for (const char* sub : {"data", "Reports", "Excel", "GridDB", "Backup"})
        if (!QDir().mkpath(dst + QString::fromLatin1(sub)))
            throw EFileWriteError(QStringLiteral("不能建立文件夹：%1").arg(dst + QString::fromLatin1(sub)));

    const QString recordFile = dst + kTemplateRecordName;
    // The record as read is kept unchanged, to tell at the end whether it must be written.
    const QMap<QString, QByteArray> before = readTemplateRecord(recordFile);
    QMap<QString, QByteArray> record = before;
    const QDir src(templates);
    QDirIterator it(templates, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString rel = src.relativeFilePath(from);
        // The manual is not copied; ManualIndexFile finds it in its installed place.
        if (rel.startsWith(kManualFolderName + u'/'))
            continue;
        const QString to = dst + rel;
        if (!QDir().mkpath(QFileInfo(to).path()))
            throw EFileWriteError(QStringLiteral("不能建立文件夹：%1").arg(QFileInfo(to).path()));
        const bool present = QFileInfo::exists(to);
        if (!isRefreshableTemplate(rel)) {
            // Copied only when absent: an existing file is never overwritten, and one the user
            // deleted comes back. These files do not enter the record.
            if (!present)
                writeFileAtomically(to, readTemplateFile(from));
            continue;
        }
        const QByteArray bytes = readTemplateFile(from);
        const QByteArray installed = sha256Hex(bytes);
        // `last` points into `record`, so it has to be read before record[rel] is assigned, as
        // each branch below does.
        const auto last = record.constFind(rel);
        if (!present) {
            writeFileAtomically(to, bytes);
            record[rel] = installed;
            continue;
        }
        if (last != record.cend() && *last == installed)
            continue; // the newest is installed; the copy is the user's business
        QFile current(to);
        if (!current.open(QIODevice::ReadOnly))
            continue; // unreadable: not ours to replace
        const QByteArray now = sha256Hex(current.readAll());
        current.close();
        // Say the record holds digest A and B is installed now. A copy with digest B only needs
        // recording; one still at A is untouched since its installation and is replaced; one at C
        // was edited, so both file and record stay as they are.
        if (now == installed) {
            record[rel] = installed;
        } else if (last != record.cend() && now == *last) {
            writeFileAtomically(to, bytes);
            record[rel] = installed;
        }
    }
    // After an exception the old record remains. The next run then finds the files already copied
    // equal to the installed ones and records them without writing them again.
    if (record != before || !QFileInfo::exists(recordFile))
        writeFileAtomically(recordFile, templateRecordText(record));
}

QString ManualIndexFile(const QString& appPath, const QString& exeDir)
{
    const QString page = kManualFolderName + QStringLiteral("/index.html");
    const QString own = endingInSlash(QDir::cleanPath(appPath)) + page;
    // The first existing page wins: in the program folder, in the parent of the executable's
    // folder, then in the shared folder.
    for (const QString& p : {own, QDir::cleanPath(exeDir + QStringLiteral("/../") + page),
                             QDir::cleanPath(exeDir + QStringLiteral("/../share/jxc/") + page)})
        if (QFileInfo(p).isFile())
            return p;
    // With no page found the caller still gets a path, the one in the program folder, so the
    // result does not prove that the file exists.
    return own;
}

QString OwnManualIndexFile(const QString& appPath)
{
    return ManualIndexFile(appPath, QCoreApplication::applicationDirPath());
}
