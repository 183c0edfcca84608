/*
 * Logs operators in and recovers their passwords, in one of two ways that server_logins decides
 * for the connection. Without installed server logins the typed password is compared with the
 * stored value in ZlUserInfo; with them a test connection as the operator's role decides, and con_
 * is then reopened as that role. An accepted login sets the shared CurUserCode and CurUserName
 * before it touches the ini file and the log. The password upgrade after a login, the first admin
 * password and the recovery outside the listing role end in SetPassword, which keeps the row and
 * the server login in step.
 */
#include "core/LoginService.h"

#include "core/OpLog.h"
#include "core/IniFile.h"
#include "core/PasswordHash.h"
#include "core/RunState.h"
#include "core/ServerLogins.h"
#include "core/Settings.h"
#include "core/UserRights.h"
#include "core/db/EngineChecks.h"
#include "core/db/TAdoConnection.h"
#include "core/db/TTransaction.h"

#include <QSqlQuery>
#include <stdexcept>

namespace {

// Takes the first row and ignores further ones; the query must select code and name, in that
// order.
std::optional<TOperatorInfo> firstOperator(QSqlQuery q)
{
    if (!q.next())
        return std::nullopt;
    return TOperatorInfo{q.value(0).toString().trimmed(), q.value(1).toString().trimmed()};
}

} // namespace

TLoginService::TLoginService(TAdoConnection& con) : con_(con) {}

// With server logins installed the lookup goes to jxc_login_names and ignores case, so "ADMIN"
// finds "admin". Otherwise the table's own comparison applies and UseState = 1 picks the active
// rows. ActiveByName follows the same pattern.
std::optional<TOperatorInfo> TLoginService::ActiveByCode(const QString& code) const
{
    if (server_logins::Installed(con_))
        return firstOperator(con_.Exec(QStringLiteral("SELECT usercode, username FROM public.jxc_login_names "
                                                      "WHERE lower(usercode) = lower(:sCode)"),
                                       {{QStringLiteral("sCode"), code.trimmed()}}));
    return firstOperator(con_.Exec(
        QStringLiteral("SELECT UserCode, UserName FROM ZlUserInfo WHERE UserCode = :sCode AND UseState = 1"),
        {{QStringLiteral("sCode"), code.trimmed()}}));
}

std::optional<TOperatorInfo> TLoginService::ActiveByName(const QString& name) const
{
    if (server_logins::Installed(con_))
        return firstOperator(con_.Exec(QStringLiteral("SELECT usercode, username FROM public.jxc_login_names "
                                                      "WHERE lower(username) = lower(:sName)"),
                                       {{QStringLiteral("sName"), name.trimmed()}}));
    return firstOperator(con_.Exec(
        QStringLiteral("SELECT UserCode, UserName FROM ZlUserInfo WHERE UserName = :sName AND UseState = 1"),
        {{QStringLiteral("sName"), name.trimmed()}}));
}

QStringList TLoginService::ActiveNames() const
{
    QStringList names;
    QSqlQuery q = con_.Exec(server_logins::Installed(con_)
                                ? QStringLiteral("SELECT username FROM public.jxc_login_names")
                                : QStringLiteral("SELECT UserName FROM ZlUserInfo WHERE UseState = 1"));
    while (q.next())
        names << q.value(0).toString();
    // next() returns false on an error as well as after the last row, so the end of the loop alone
    // does not prove the list complete.
    CheckReadEnd(con_, q);
    return names;
}

bool TLoginService::CheckLogin(const QString& code, const QString& password, bool* needsUpgrade) const
{
    // Cleared before the early returns, so a caller reads false there and not a leftover value.
    if (needsUpgrade)
        *needsUpgrade = false;
    const QString c = code.trimmed();
    // Both must be blank to stop here. A code with a blank password goes on, and the stored value
    // of its row decides.
    if (c.isEmpty() && password.trimmed().isEmpty())
        return false;
    QSqlQuery q = con_.Exec(
        QStringLiteral("SELECT UserPassWord FROM ZlUserInfo WHERE UserCode = :sCode AND UseState = 1"),
        {{QStringLiteral("sCode"), c}});
    if (!q.next())
        return false;
    return SecretMatches(q.value(0).toString(), password, needsUpgrade);
}

TLoginService::TLoginResult TLoginService::Login(const QString& code, const QString& nameText,
                                                 const QString& password, const QString& iniPath)
{
    if (nameText.trimmed().isEmpty())
        return TLoginResult::NameBlank;
    if (server_logins::Installed(con_)) {
        const TLoginResult r = serverLogin(code, password);
        // serverLogin has two other results, LoggedIn and MustChoosePassword; both count as
        // accepted and go on to set the current operator.
        if (r == TLoginResult::Refused || r == TLoginResult::NoServerLogin) {
            logFailure(nameText);
            return r;
        }
        CurUserCode = code.trimmed();
        CurUserName = nameText.trimmed();
        // The login already stands at this point, so a failed write of the remembered code is
        // reported as a warning and does not change the result.
        try {
            TIniFile(iniPath).WriteString(kSecSysSet, QStringLiteral("LastLoginUser"), CurUserCode);
        } catch (const EFileWriteError& e) {
            qWarning("login: %s", e.what());
        }
        // MustChoosePassword writes no login row here, since that operator still has to set a
        // password.
        if (r == TLoginResult::LoggedIn)
            oplog::WriteQuietly(con_, LogEvent(oplog::kSystem, QString(), QStringLiteral("登录")));
        return r;
    }
    bool upgrade = false;
    if (!CheckLogin(code, password, &upgrade)) {
        logFailure(nameText);
        return TLoginResult::Refused;
    }

    CurUserCode = code.trimmed();
    CurUserName = nameText.trimmed();
    if (upgrade) {
        try {
            // This branch runs without installed server logins, so SetPassword does its single
            // UPDATE and leaves the connection as it is.
            SetPassword(CurUserCode, password);
        } catch (const std::exception& e) {
            // The plain value stays; the next login replaces it.
            qWarning("login: the stored password of operator %s could not be replaced: %s",
                     qPrintable(CurUserCode), e.what());
        }
    }
    try {
        TIniFile(iniPath).WriteString(kSecSysSet, QStringLiteral("LastLoginUser"), CurUserCode);
    } catch (const EFileWriteError& e) {
        qWarning("login: %s", e.what());
    }
    oplog::WriteQuietly(con_, LogEvent(oplog::kSystem, QString(), QStringLiteral("登录")));
    return TLoginResult::LoggedIn;
}

void TLoginService::logFailure(const QString& nameText) const
{
    // The name as typed, never what was typed as the password.
    TLogEntry e = LogEvent(oplog::kSystem, QString(), QStringLiteral("登录失败"),
                           {TLogChange{QStringLiteral("UserName"), QString(), nameText.trimmed()}});
    // No operator is logged in after a refusal, so the row's user is set by hand to the typed
    // name.
    e.userName = nameText.trimmed();
    oplog::WriteQuietly(con_, e);
}

TLoginService::TLoginResult TLoginService::serverLogin(const QString& code, const QString& password)
{
    const QString c = code.trimmed();
    if (c.isEmpty())
        return TLoginResult::Refused;
    QSqlQuery q =
        con_.Exec(QStringLiteral("SELECT rolename FROM public.jxc_login_names WHERE lower(usercode) = lower(:sCode)"),
                  {{QStringLiteral("sCode"), c}});
    if (!q.next())
        return TLoginResult::Refused;
    const QString role = q.value(0).toString();
    // q lives until the end of the method; finish() releases its result before con_ runs other
    // statements or is closed.
    q.finish();
    if (role.isEmpty()) {
        // Without a server login only the built-in administrator gets in,
        // with its stored password, to choose its server password at once,
        // and only on the program's own login (which reads the stored
        // form). Before a login as the listing role nobody can: the set-up
        // gives admin its first password.
        if (c.compare(QStringLiteral("admin"), Qt::CaseInsensitive) == 0 && !server_logins::ListingOnly(con_))
            return CheckLogin(c, password) ? TLoginResult::MustChoosePassword : TLoginResult::Refused;
        return TLoginResult::NoServerLogin;
    }
    // A local copy: con_ keeps its own parameters until Open(p) below, and host and database
    // settings carry over while user and password change.
    TConnectionParams p = con_.Params();
    p.user = role;
    p.password = NormalizeSecret(password);
    // Tested after NormalizeSecret, so a password that becomes empty there is refused without a
    // connection attempt.
    if (p.password.isEmpty())
        return TLoginResult::Refused;
    try {
        // The password is tried on a separate connection, so a wrong one leaves con_ open under
        // its present user.
        TAdoConnection probe;
        probe.Open(p);
    } catch (const EDatabaseError&) {
        // A server that answers no more is the connection's failure, not a
        // wrong password.
        con_.Scalar(QStringLiteral("SELECT 1"));
        // Reached when con_ still answered. If the statement above raises instead, the exception
        // leaves Login before logFailure and no refused login is recorded.
        return TLoginResult::Refused;
    }
    // From now on the session is the operator's own.
    con_.Close();
    // The same TAdoConnection object is reopened, so other code that holds a reference to it also
    // works as the operator's role from here on.
    con_.Open(p);
    return TLoginResult::LoggedIn;
}

bool TLoginService::PasswordRequired() const { return server_logins::Installed(con_); }

std::optional<QString> TLoginService::HintQuestion(const QString& name) const
{
    if (server_logins::ListingOnly(con_))
        return server_logins::HintQuestion(con_, name);
    QSqlQuery q = con_.Exec(QStringLiteral("SELECT UserWenTi FROM ZlUserInfo WHERE UserName = :sName"),
                            {{QStringLiteral("sName"), name.trimmed()}});
    // No row gives no value, while an operator without a question gives an empty text; callers can
    // tell the two apart.
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString().trimmed();
}

std::optional<TOperatorInfo> TLoginService::FindByHint(const QString& name, const QString& question,
                                                      const QString& answer, bool* answerNeedsUpgrade) const
{
    if (answerNeedsUpgrade)
        *answerNeedsUpgrade = false;
    // On this path *answerNeedsUpgrade stays false, and the returned name is the typed one,
    // trimmed, not one read from a row.
    if (server_logins::ListingOnly(con_)) {
        // The server checks the answer; Recover replaces a plain one.
        if (const auto code = server_logins::RecoverPassword(con_, name, question, answer))
            return TOperatorInfo{*code, name.trimmed()};
        return std::nullopt;
    }
    QSqlQuery q = con_.Exec(QStringLiteral("SELECT UserCode, UserName, UserDaan FROM ZlUserInfo "
                                           "WHERE UserName = :sName AND UserWenTi = :sWenTi"),
                            {{QStringLiteral("sName"), name.trimmed()}, {QStringLiteral("sWenTi"), question.trimmed()}});
    // Several operators may share a name and question. Each row's answer is tried in turn and the
    // first match wins.
    while (q.next()) {
        if (SecretMatches(q.value(2).toString(), answer, answerNeedsUpgrade))
            return TOperatorInfo{q.value(0).toString().trimmed(), q.value(1).toString().trimmed()};
    }
    CheckReadEnd(con_, q);
    return std::nullopt;
}

bool TLoginService::Recover(const QString& name, const QString& question, const QString& answer,
                            const QString& newPassword)
{
    if (server_logins::ListingOnly(con_))
        return server_logins::RecoverPassword(con_, name, question, answer, newPassword).has_value();
    bool answerPlain = false;
    const auto op = FindByHint(name, question, answer, &answerPlain);
    if (!op)
        return false;
    // The answer is passed on when its stored form was out of date, so the same UPDATE renews it
    // together with the password; otherwise UserDaan is left alone.
    SetPassword(op->Code, newPassword, answerPlain ? std::optional<QString>(answer) : std::nullopt);
    return true;
}

bool TLoginService::SetFirstPassword(const QString& oldPassword, const QString& newPassword)
{
    // The old password is checked again because this is a separate call from the login, and the
    // row may have changed in between.
    if (!CheckLogin(QStringLiteral("admin"), oldPassword))
        return false;
    SetPassword(QStringLiteral("admin"), newPassword);
    return true;
}

void TLoginService::SetPassword(const QString& code, const QString& newPassword, const std::optional<QString>& answer)
{
    TParams p{{QStringLiteral("sCode"), code.trimmed()},
              {QStringLiteral("sPwd"), server_logins::StoredSecret(con_, newPassword)}};
    QString sql = QStringLiteral("UPDATE ZlUserInfo SET UserPassWord = :sPwd");
    // The extra column and its parameter are added together, so the placeholders in the SQL and
    // the entries in p always match.
    if (answer) {
        sql += QStringLiteral(", UserDaan = :sDaan");
        p.insert(QStringLiteral("sDaan"), server_logins::StoredSecret(con_, *answer));
    }
    sql += QStringLiteral(" WHERE UserCode = :sCode");
    // A single UPDATE takes effect as a whole, so it needs no transaction of its own; the two
    // steps below do.
    if (!server_logins::Installed(con_)) {
        con_.Execute(sql, p);
        return;
    }
    // The operator's server login takes the same password in the same step.
    TTransaction tx(con_);
    con_.Execute(sql, p);
    server_logins::SaveLogin(con_, code, newPassword);
    // Reached only when both the row and the server login were written; an exception from either
    // step leaves the method before the commit.
    tx.Commit();
}
