/*
 * Reads the two installation passwords from Install.ini in the program folder, key by key, falling
 * back to the copy in the program's Qt resources, and puts that copy into the folder when it has
 * no such file. Both accessors share one reader, which finds the stored text and then decodes it
 * with UnprotectSecret. Reading does not depend on staging having run.
 */
#include "core/InstallSettings.h"

#include "core/IniFile.h"
#include "core/Secrets.h"

#include <QFile>
#include <QFileInfo>

namespace {
const QString kShipped = QStringLiteral(":/schema/Install.ini");
const QString kInstallSection = QStringLiteral("Install");

QString joined(const QString& appPath, const QString& name)
{
    return appPath.endsWith(u'/') ? appPath + name : appPath + u'/' + name;
}

// The value of `key` in the shipped file (only [Install] keys, no sections
// of the folder's file format are needed there).
QString shippedValue(const QString& key)
{
    QFile f(kShipped);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    for (const QString& raw : QString::fromUtf8(f.readAll()).split(u'\n')) {
        const QString line = raw.trimmed();
        const qsizetype eq = line.indexOf(u'=');
        // "[Install]" has no "=" and is skipped here, like comments and lines with an empty name.
        if (line.startsWith(u';') || eq <= 0)
            continue;
        if (line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return QString();
}

QString readSecret(const QString& appPath, const QString& key)
{
    const QString own = InstallFilePath(appPath);
    // A key the folder's file lacks falls back to the shipped value.
    const QString missing = QStringLiteral("\x01missing");
    // The marker default tells a missing key from an empty one: "ServerPassword=" in the folder's
    // file gives an empty text, without the fallback.
    QString stored = !appPath.isEmpty() && QFileInfo::exists(own) ? TIniFile(own).ReadString(kInstallSection, key, missing) : missing;
    if (stored == missing)
        stored = shippedValue(key);
    return UnprotectSecret(appPath, stored.trimmed());
}
} // namespace

QString InstallFilePath(const QString& appPath) { return joined(appPath, kInstallFileName); }

void StageInstallSettings(const QString& appPath)
{
    const QString own = InstallFilePath(appPath);
    if (QFileInfo::exists(own))
        return;
    QFile f(kShipped);
    if (!f.open(QIODevice::ReadOnly))
        throw EFileWriteError(QStringLiteral("安装设置缺失：%1").arg(kShipped));
    // Built beside the target, so the rename stays in one folder and Install.ini gets its name
    // once the copy is written.
    const QString tmp = own + QStringLiteral(".tmp");
    QFile out(tmp);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(f.readAll()) < 0 || !out.flush())
        throw EFileWriteError(QStringLiteral("写入文件失败：%1").arg(own));
    out.close();
    // QFile::rename does not replace an existing target, so a file that appeared meanwhile is kept
    // and this raises.
    if (!QFile::rename(tmp, own)) {
        QFile::remove(tmp);
        throw EFileWriteError(QStringLiteral("写入文件失败：%1").arg(own));
    }
}

QString DefaultAccountSetPassword(const QString& appPath) { return readSecret(appPath, QStringLiteral("AccountSetPassword")); }
QString DefaultServerPassword(const QString& appPath) { return readSecret(appPath, QStringLiteral("ServerPassword")); }
