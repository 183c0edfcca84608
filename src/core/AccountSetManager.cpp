#include "core/AccountSetManager.h"

#include "core/PasswordHash.h"
#include "core/RunState.h"
#include "core/db/AccountSetBuilder.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

TManagerReply reply(TManagerReply::TKind kind, const QString& text, bool ok = false, const QString& field = QString())
{
    TManagerReply r;
    r.kind = kind;
    r.text = text;
    r.ok = ok;
    r.field = field;
    return r;
}

// Copies `from` to `to` unless `to` exists; the copy takes its name in one
// step (a hard link to a complete temporary copy), so it is never partial
// and never replaces a file.
bool copyNoReplace(const QString& from, const QString& to)
{
    if (QFileInfo::exists(to))
        return false;
    const QFileInfo fi(to);
    const QString tmp = fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + u'.' +
                        QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".tmp");
    if (!QFile::copy(from, tmp)) {
        QFile::remove(tmp);
        return false;
    }
    bool ok = false;
    const int fd = ::open(QFile::encodeName(tmp).constData(), O_RDONLY);
    if (fd >= 0) {
        ok = ::fsync(fd) == 0;
        ::close(fd);
    }
    ok = ok && ::link(QFile::encodeName(tmp).constData(), QFile::encodeName(to).constData()) == 0;
    QFile::remove(tmp);
    return ok;
}

} // namespace

void TAccountSetManager::OpenFileList(const QString& appPath)
{
    dataFolder_ = appPath + QStringLiteral("data/");
    const QString list = dataFolder_ + AccountListFileName;
    if (!QFileInfo(list).isFile())
        throw EDatabaseError(QStringLiteral("账套管理文件不存在，不能启动应用程序！"));
    TConnectionParams p;
    p.dbType = DB_SQLITE;
    p.fileName = list;
    p.commandTimeout = 15;
    try {
        con.Open(p);
        con.Scalar(QStringLiteral("SELECT count(*) FROM MultiDBTable"));
    } catch (const EDatabaseError& e) {
        con.Close();
        throw EDatabaseError(QStringLiteral("连接失败：") + e.Message());
    }
}

void TAccountSetManager::OpenServerList(const TConnectionParams& p)
{
    dataFolder_.clear();
    con.Open(p);
}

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
    return rows;
}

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
    if (name.compare(QStringLiteral("QVSALE.MDB"), Qt::CaseInsensitive) == 0)
        return reply(TManagerReply::Warning, QStringLiteral("系统演示账套，不能建立，请重新输入。"), false,
                     QStringLiteral("name"));
    const QString pwd = password.trimmed().isEmpty() ? defaultPassword : password.trimmed();
    const QString file = fileOf(name);
    if (QFileInfo::exists(file))
        return reply(TManagerReply::Warning, QStringLiteral("该账套文件已存在，请重新输入。"), false,
                     QStringLiteral("name"));
    try {
        if (!copyNoReplace(dataFolder_ + TemplateFileName, file))
            return reply(TManagerReply::Error, QStringLiteral("建立账套失败。"));
        con.Execute(QStringLiteral("INSERT INTO MultiDBTable (DBName, DBData, DBPwd, DBNote) "
                                   "VALUES (:sName, :sData, :sPwd, :sNote)"),
                    {{QStringLiteral("sName"), name},
                     {QStringLiteral("sData"), FormatDateTime(QDateTime::currentDateTime())},
                     {QStringLiteral("sPwd"), HashSecret(pwd)},
                     {QStringLiteral("sNote"), note.trimmed()}});
    } catch (const EDatabaseError& e) {
        return reply(TManagerReply::Error, QStringLiteral("建立账套失败。") + e.Message());
    } catch (const std::exception& e) {
        return reply(TManagerReply::Error, QStringLiteral("建立账套失败。") + QString::fromUtf8(e.what()));
    }
    return reply(TManagerReply::Info, QStringLiteral("建立账套成功。"), true);
}

TManagerReply TAccountSetManager::CheckDelete(bool haveRows, const QString& name) const
{
    if (!haveRows)
        return reply(TManagerReply::Warning, QStringLiteral("当前没有账套信息。"));
    if (name.trimmed().isEmpty())
        return reply(TManagerReply::Warning, QStringLiteral("请在列表中选择一个账套。"));
    if (!IsPlainFileName(name) || !QFileInfo(fileOf(name)).isFile())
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

std::optional<QString> TAccountSetManager::matchingRow(const QString& name, const QString& password)
{
    QSqlQuery q = con.Exec(QStringLiteral("SELECT DBPwd FROM MultiDBTable WHERE DBName = :sName"),
                           {{QStringLiteral("sName"), name.trimmed()}});
    while (q.next()) {
        const QString stored = q.value(0).toString();
        if (SecretMatches(stored, password.trimmed()))
            return stored;
    }
    return std::nullopt;
}

TManagerReply TAccountSetManager::Delete(const QString& name, const QString& password)
{
    const TManagerReply check = CheckDelete(true, name);
    if (!check.ok)
        return check;
    try {
        if (!matchingRow(name, password))
            return reply(TManagerReply::Warning, QStringLiteral("您提供的账套密码不正确，不能删除。"));
        const QString file = fileOf(name);
        if (!QFile::remove(file))
            return reply(TManagerReply::Error, QStringLiteral("删除账套失败。"));
        QFile::remove(file + QStringLiteral("-wal"));
        QFile::remove(file + QStringLiteral("-shm"));
        con.Execute(QStringLiteral("DELETE FROM MultiDBTable WHERE DBName = :sName"),
                    {{QStringLiteral("sName"), name.trimmed()}});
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
    if (newPassword.trimmed() != repeated.trimmed())
        return reply(TManagerReply::Warning, QStringLiteral("两次输入的新密码不一致，请重新输入。"));
    try {
        const std::optional<QString> stored = matchingRow(name, oldPassword);
        if (!stored)
            return reply(TManagerReply::Warning, QStringLiteral("输入的账套旧密码不正确，请重试。"));
        con.Execute(QStringLiteral("UPDATE MultiDBTable SET DBPwd = :sNew WHERE DBName = :sName AND DBPwd = :sOld"),
                    {{QStringLiteral("sNew"), HashSecret(newPassword.trimmed())},
                     {QStringLiteral("sName"), name.trimmed()},
                     {QStringLiteral("sOld"), *stored}});
    } catch (const EDatabaseError& e) {
        return reply(TManagerReply::Error, QStringLiteral("修改失败：") + e.Message());
    } catch (const std::exception& e) {
        return reply(TManagerReply::Error, QStringLiteral("修改失败：") + QString::fromUtf8(e.what()));
    }
    return reply(TManagerReply::Info, QStringLiteral("该账套的新密码修改成功，请记住新密码。"), true);
}
