/*
 * Decides which operator actions are refused, checks what the operator editor holds, and stores
 * operators, their rights and their secrets. The rules and checks return a message and touch no
 * database themselves; TOperatorStore does not call them, so a caller has to ask them before it
 * stores anything. The store's changes share one pattern: secrets are turned into their stored
 * form first, then the row, its log entry and, where server logins are installed, the login change
 * inside one transaction. A throw anywhere in that transaction undoes all of it.
 */
#include "core/UserRights.h"

#include "core/OpLog.h"
#include "core/ServerLogins.h"
#include "core/db/EngineChecks.h"

#include "core/PasswordHash.h"
#include "core/db/TAdoConnection.h"
#include "core/db/TTransaction.h"

#include <QHash>
#include <QSqlQuery>

namespace {

const QString kBuiltIn = QStringLiteral("admin");

// A change of an operator whose row another workstation deleted meanwhile:
// nothing is stored, and the operator is told so rather than of a success.
void requireOperatorRow(int changedRows, const QString& code)
{
    // Called inside the transaction, so the throw also takes back log entries and login changes
    // made before it.
    if (changedRows == 0)
        throw EDatabaseError(QStringLiteral("操作员“%1”已经不存在（可能已在别的电脑上删除），本次修改没有保存。")
                                 .arg(code.trimmed()));
}

bool sameCode(const QString& a, const QString& b)
{
    // Compares in memory, so " Admin " equals "admin"; the queries below leave the comparison of
    // codes to the engine instead.
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// Runs `work` inside one transaction of `con`: committed at the end, rolled
// back (and the failure passed on) on any error.
template <class F>
void inTransaction(TAdoConnection& con, F&& work)
{
    // The work has no result to report failure with: it must throw to keep Commit from being
    // reached.
    TTransaction tx(con);
    work();
    tx.Commit();
}

} // namespace

bool IsBuiltInOperator(const QString& code) { return sameCode(code, kBuiltIn); }

bool IsAdministrator(const QString& curUserCode) { return IsBuiltInOperator(curUserCode); }

// The order of the tests in each case picks the message when several reasons apply. For SelectAll,
// operator "u01" on row "u02" gets the text about other operators, on its own row the text about
// rights, and "admin" on row "admin" the text about the built-in account.
QString OperatorActionRefusal(TOperatorAction action, const QString& curUser, const QString& rowCode)
{
    const bool admin = IsAdministrator(curUser);
    const bool own = sameCode(rowCode, curUser);
    const bool builtIn = IsBuiltInOperator(rowCode);
    // Rights are the administrator's alone, also those of the own row.
    const QString ownRights = QStringLiteral("您不是系统管理员，不能更改操作员权限，请联系管理员来操作。");

    switch (action) {
    case TOperatorAction::SelectAll:
    case TOperatorAction::Clean:
        if (!admin && !own)
            return QStringLiteral("您不是系统管理员，不能更改其它操作员信息，请联系管理员来操作。");
        if (!admin)
            return ownRights;
        if (builtIn)
            return action == TOperatorAction::SelectAll
                       ? QStringLiteral("当前选中的为系统操作员，已捅有全权，不需再执行此操作。")
                       : QStringLiteral("系经内置的管理员帐号，不能修改权限。");
        return {};
    case TOperatorAction::SaveRights:
        // Unlike the two actions above, the built-in row is tested first, so "u01" saving the
        // rights of "admin" is told about the built-in account and not about the missing
        // administrator role.
        if (builtIn)
            return QStringLiteral("当前选中的为系统管理员，不能更改权限。");
        if (!admin && !own)
            return QStringLiteral("您不是系统管理员，不能保存其它操作员信息，请联系管理员来操作。");
        if (!admin)
            return ownRights;
        return {};
    case TOperatorAction::Modify:
        // The built-in row may be modified by its owner; CheckOperatorInput is what keeps it from
        // being disabled.
        if (!admin && !own)
            return QStringLiteral("您不是系统管理员，不能修改其它操作员信息。");
        return {};
    case TOperatorAction::Delete:
        if (!admin)
            return QStringLiteral("不是系统管理员，不能删除操作员，请用系统管理员登陆再操作。");
        if (builtIn)
            return QStringLiteral("系统内置的管理员帐号不能删除。");
        return {};
    }
    return {};
}

// ---------------------------------------------------------------------------
// editor

bool IsOperatorCodeChar(char32_t c)
{
    // Plain ranges keep the set to ASCII; a Unicode letter or digit test would also accept Chinese
    // characters and full-width digits.
    return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

bool IsPasswordChar(char32_t c)
{
    return IsOperatorCodeChar(c) || c == U'!' || c == U'.' || c == U'_' || c == U'~';
}

QString FilterChars(const QString& text, bool (*accept)(char32_t))
{
    QString out;
    // Going through UCS-4 joins surrogate pairs, so neither half is judged alone. With
    // IsPasswordChar "a-b_1" becomes "ab_1", with IsOperatorCodeChar "ab1".
    for (const char32_t c : text.toUcs4())
        if (accept(c))
            out += QString::fromUcs4(&c, 1);
    return out;
}

QStringList HintQuestions()
{
    // The chosen question is stored as its text, not as an index. Rewording an entry leaves stored
    // rows with the old wording, which no longer equals the new one in HintMatches.
    return {QStringLiteral("我最爱的人是谁"),     QStringLiteral("我爸爸的名字是什么"),
            QStringLiteral("我妈妈的名字是什么"), QStringLiteral("我的家乡在那里"),
            QStringLiteral("我的生日是多少"),     QStringLiteral("我小学的名字是什么"),
            QStringLiteral("我大学的名字是什么"), QStringLiteral("我配偶的名字是什么"),
            QStringLiteral("我的小学老师是谁"),   QStringLiteral("我的中学老师是谁")};
}

// The first failed check ends the run, so the operator sees one message and one field at a time.
// The checks that call back to the caller come after the blank fields are ruled out, and an empty
// callback skips its check.
TInputCheck CheckOperatorInput(TEditMode mode, const TOperatorInput& in,
                               const std::function<bool(const QString&)>& codeExists,
                               const std::function<bool(const QString& name, const QString& code)>& nameTaken)
{
    const bool adding = mode == TEditMode::otAdd;
    const QString code = in.code.trimmed();
    if (code.isEmpty())
        return {QStringLiteral("用户编码不能为空。"), TInputField::Code};
    if (in.name.trimmed().isEmpty())
        return {QStringLiteral("用户名称不能为空。"), TInputField::Name};
    // Question and answer are required for a new operator only; when editing, a blank one means
    // that UpdateOperator keeps the stored value.
    if (adding && in.question.trimmed().isEmpty())
        return {QStringLiteral("请输入密码提示问题，用于找回密码。"), TInputField::Question};
    if (adding && in.answer.trimmed().isEmpty())
        return {QStringLiteral("请输入密码提示问题的回答，用于找回客码。"), TInputField::Answer};
    // Two blank passwords agree and pass. When editing, that leaves the password unchanged; when
    // adding, AddOperator still refuses it where server logins are installed.
    if (in.password.trimmed() != in.password2.trimmed())
        return {QStringLiteral("两次输入的用户密码不一致，请重新输入。"), TInputField::Password2};
    if (in.state.trimmed().isEmpty())
        return {QStringLiteral("请选择该用户的状态。"), TInputField::State};
    // Applies to adding and editing alike, since the built-in operator is the one who passes the
    // administrator tests above.
    if (in.state.trimmed() == kStateDisabled && IsBuiltInOperator(code))
        return {QStringLiteral("系统内置帐号，不能停用。"), TInputField::State};
    if (adding && codeExists && codeExists(code))
        return {QStringLiteral("系统已存在相同的用户编码，请重新输入。"), TInputField::Code};
    // Refuses the reserved code in any letter case even if codeExists found no such row, and the
    // reserved display name under any code.
    if (adding && (IsBuiltInOperator(code) || in.name.trimmed() == QStringLiteral("超级管理员")))
        return {QStringLiteral("该用户为系统内置帐户，不能添加，请重新输入。"), TInputField::Code};
    // The code goes along so that an operator who keeps the name while being edited does not
    // collide with itself.
    if (nameTaken && nameTaken(in.name.trimmed(), code))
        return {QStringLiteral("系统已存在相同的登陆名称，请重新输入。"), TInputField::Name};
    return {};
}

// ---------------------------------------------------------------------------
// storage

TOperatorStore::TOperatorStore(TAdoConnection& con) : con_(con) {}

QList<TRightRow> TOperatorStore::LoadRights(const QString& userCode) const
{
    QList<TRightRow> rows;
    QSqlQuery q = con_.Exec(QStringLiteral("SELECT MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, CanPop "
                                           "FROM ZlUserModule WHERE UserCode = :sCode ORDER BY UpKey, MainKey"),
                            {{QStringLiteral("sCode"), userCode.trimmed()}});
    while (q.next()) {
        TRightRow r;
        r.MainKey = q.value(0).toInt();
        r.UpKey = q.value(1).toInt();
        r.ModuleEnName = q.value(2).toString().trimmed();
        r.ModuleChName = q.value(3).toString().trimmed();
        r.IfForm = q.value(4).toInt();
        // Anything but 1, NULL included, reads as denied: a stored 2 becomes 0.
        r.CanPop = q.value(5).toInt() == 1 ? 1 : 0;
        rows.append(r);
    }
    // next() returns false at the end of the rows and also when a fetch fails, so without a check
    // here a broken read would pass for a shorter list of rights.
    CheckReadEnd(con_, q);
    return rows;
}

void TOperatorStore::SaveRights(const QString& userCode, const QList<QPair<int, int>>& canPop)
{
    const QString code = userCode.trimmed();
    inTransaction(con_, [&] {
        // The rights before, for the log: who gave whom which right.
        QHash<int, std::pair<QString, int>> before;
        // When the log writes no rows, `before` stays empty; then nothing counts as changed below
        // and no entry is made, while the updates still run.
        if (oplog::WritesRows(con_)) {
            QSqlQuery q = con_.Exec(QStringLiteral("SELECT MainKey, ModuleChName, ModuleEnName, CanPop FROM ZlUserModule "
                                                   "WHERE UserCode = :sCode"),
                                    {{QStringLiteral("sCode"), code}});
            while (q.next()) {
                // The log names a right by its Chinese module name, or by the English one when
                // that is blank.
                const QString ch = q.value(1).toString().trimmed();
                before.insert(q.value(0).toInt(),
                              {ch.isEmpty() ? q.value(2).toString().trimmed() : ch, q.value(3).toInt() == 1 ? 1 : 0});
            }
        }
        QList<TLogChange> given;
        for (const auto& [mainKey, pop] : canPop) {
            const auto it = before.constFind(mainKey);
            // Only real changes are logged: stored 0 and new 1 gives "0" to "1", stored 1 and new
            // 1 gives nothing. A key without a stored row has no earlier value and is left out.
            if (it != before.cend() && it->second != (pop == 1 ? 1 : 0))
                given << TLogChange{it->first, QString::number(it->second), QString::number(pop == 1 ? 1 : 0)};
        }
        if (!given.isEmpty())
            oplog::Write(con_, LogEntry(QStringLiteral("ZlUserInfo"), code, QStringLiteral("授权"), given));
        // The old values have to be read before this loop overwrites them. The value is stored as
        // passed, though LoadRights and the log count anything but 1 as 0.
        for (const auto& [mainKey, pop] : canPop)
            con_.Execute(QStringLiteral("UPDATE ZlUserModule SET CanPop = :iPop WHERE MainKey = :iKey AND UserCode = :sCode"),
                         {{QStringLiteral("iPop"), pop}, {QStringLiteral("iKey"), mainKey}, {QStringLiteral("sCode"), code}});
    });
}

bool TOperatorStore::CodeExists(const QString& code) const
{
    // A missing row is recognised by the null value it yields.
    return !con_.Scalar(QStringLiteral("SELECT UserCode FROM ZlUserInfo WHERE UserCode = :sCode"),
                        {{QStringLiteral("sCode"), code.trimmed()}})
                .isNull();
}

bool TOperatorStore::NameTaken(const QString& name, const QString& code) const
{
    // Leaving out the row of `code` lets an edited operator keep its name; for a new code no
    // stored row is left out.
    return con_.Scalar(QStringLiteral("SELECT count(*) FROM ZlUserInfo WHERE UserName = :sName AND UserCode <> :sCode"),
                       {{QStringLiteral("sName"), name.trimmed()}, {QStringLiteral("sCode"), code.trimmed()}})
               .toInt() > 0;
}

// Both queries return seven columns in the same order: the NULLs stand in the places of password
// and answer, so the indexes below fit either one, and those two fields come out empty under
// server logins.
std::optional<TOperatorRow> TOperatorStore::Read(const QString& code) const
{
    // On a server account set with the operators' logins no operator reads
    // the password or the answer (the server checks them).
    QSqlQuery q = con_.Exec(server_logins::Installed(con_)
                                ? QStringLiteral("SELECT UserCode, UserName, NULL, UseState, UserWenTi, NULL, "
                                                 "UserNote FROM ZlUserInfo WHERE UserCode = :sCode")
                                : QStringLiteral("SELECT UserCode, UserName, UserPassWord, UseState, UserWenTi, "
                                                 "UserDaan, UserNote FROM ZlUserInfo WHERE UserCode = :sCode"),
                            {{QStringLiteral("sCode"), code.trimmed()}});
    if (!q.next())
        return std::nullopt;
    TOperatorRow r;
    r.UserCode = q.value(0).toString().trimmed();
    r.UserName = q.value(1).toString().trimmed();
    // Password and answer are taken untrimmed, because they are stored forms and not typed text.
    r.UserPassWord = q.value(2).toString();
    r.UseState = q.value(3).toInt();
    r.UserWenTi = q.value(4).toString().trimmed();
    r.UserDaan = q.value(5).toString();
    r.UserNote = q.value(6).toString().trimmed();
    return r;
}

void TOperatorStore::AddOperator(const TOperatorInput& in)
{
    const QString code = in.code.trimmed();
    // Hash first: a failure there writes nothing.
    const QString password = server_logins::StoredSecret(con_, in.password.trimmed());
    const QString answer = server_logins::StoredSecret(con_, in.answer.trimmed());
    const bool logins = server_logins::Installed(con_);
    // A blank password is refused before the transaction opens, as the new server login is saved
    // with it further down.
    if (logins && NormalizeSecret(in.password).isEmpty())
        throw EDatabaseError(server_logins::kPasswordNeeded);
    inTransaction(con_, [&] {
        // Here and in the other changes the log object is made before the statement and written
        // after it, inside the transaction, so an entry is kept or dropped together with its
        // change.
        oplog::TRecordLog log(con_, QStringLiteral("ZlUserInfo"), QStringLiteral("UserCode"), code);
        // The state is stored as 1 for "使用" and as 0 for any other text.
        con_.Execute(QStringLiteral("INSERT INTO ZlUserInfo (UserCode, UserName, UserPassWord, UseState, UserWenTi, "
                                    "UserDaan, UserNote) VALUES (:sCode, :sName, :sPwd, :iState, :sWenTi, :sDaan, :sNote)"),
                     {{QStringLiteral("sCode"), code},
                      {QStringLiteral("sName"), in.name.trimmed()},
                      {QStringLiteral("sPwd"), password},
                      {QStringLiteral("iState"), in.state.trimmed() == kStateInUse ? 1 : 0},
                      {QStringLiteral("sWenTi"), in.question.trimmed()},
                      {QStringLiteral("sDaan"), answer},
                      {QStringLiteral("sNote"), in.note.trimmed()}});
        log.Write(QStringLiteral("新增"), code);
        // Every module of the template, denied.
        con_.Execute(QStringLiteral("INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, ModuleEnName, ModuleChName, "
                                    "IfForm, CanPop) SELECT :sCode, MainKey, UpKey, TRIM(ModuleEnName), "
                                    "TRIM(ModuleChName), IfForm, 0 FROM ZlFunModule"),
                     {{QStringLiteral("sCode"), code}});
        // The operator's server login, in the same transaction.
        if (logins)
            server_logins::SaveLogin(con_, code, in.password);
    });
}

// Builds the statement piece by piece: each optional column adds its SQL and its parameter
// together, so placeholders and values always match. With just a password typed, the SET list is
// name, state, note and UserPassWord.
void TOperatorStore::UpdateOperator(const QString& code, const TOperatorInput& in)
{
    TParams p{{QStringLiteral("sCode"), code.trimmed()},
              {QStringLiteral("sName"), in.name.trimmed()},
              {QStringLiteral("iState"), in.state.trimmed() == kStateInUse ? 1 : 0},
              {QStringLiteral("sNote"), in.note.trimmed()}};
    QString sql = QStringLiteral("UPDATE ZlUserInfo SET UserName = :sName, UseState = :iState, UserNote = :sNote");
    if (!in.password.trimmed().isEmpty()) {
        sql += QStringLiteral(", UserPassWord = :sPwd");
        // Making the stored form here, before the transaction, means that a failure in it has
        // changed nothing.
        p.insert(QStringLiteral("sPwd"), server_logins::StoredSecret(con_, in.password.trimmed()));
    }
    if (!in.question.trimmed().isEmpty()) {
        sql += QStringLiteral(", UserWenTi = :sWenTi");
        p.insert(QStringLiteral("sWenTi"), in.question.trimmed());
    }
    if (!in.answer.trimmed().isEmpty()) {
        sql += QStringLiteral(", UserDaan = :sDaan");
        p.insert(QStringLiteral("sDaan"), server_logins::StoredSecret(con_, in.answer.trimmed()));
    }
    const bool logins = server_logins::Installed(con_);
    inTransaction(con_, [&] {
        oplog::TRecordLog log(con_, QStringLiteral("ZlUserInfo"), QStringLiteral("UserCode"), code.trimmed());
        const int changed = con_.Execute(sql + QStringLiteral(" WHERE UserCode = :sCode"), p);
        // The presence of a parameter tells which secrets were typed. SecretChanged receives just
        // the column name, so neither the password nor the answer can reach the log through it.
        QList<TLogChange> secrets;
        if (p.contains(QStringLiteral("sPwd")))
            secrets << SecretChanged(QStringLiteral("UserPassWord"));
        if (p.contains(QStringLiteral("sDaan")))
            secrets << SecretChanged(QStringLiteral("UserDaan"));
        log.Write(QStringLiteral("修改"), code.trimmed(), secrets);
        // The login is saved even when no password was typed; nullopt then says that there is no
        // new one.
        if (logins)
            server_logins::SaveLogin(con_, code,
                                     in.password.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(in.password));
        // Tested last, so an error raised by SaveLogin reaches the operator before the message
        // about a missing row; the throw still undoes the log entry.
        requireOperatorRow(changed, code);
    });
}

void TOperatorStore::DeleteOperator(const QString& code)
{
    const TParams p{{QStringLiteral("sCode"), code.trimmed()}};
    inTransaction(con_, [&] {
        oplog::TRecordLog log(con_, QStringLiteral("ZlUserInfo"), QStringLiteral("UserCode"), code.trimmed());
        // The number of deleted rows is not tested: an operator already deleted elsewhere is no
        // error, and its leftover rights and login are still removed.
        con_.Execute(QStringLiteral("DELETE FROM ZlUserInfo WHERE UserCode = :sCode"), p);
        log.Write(QStringLiteral("删除"), code.trimmed());
        con_.Execute(QStringLiteral("DELETE FROM ZlUserModule WHERE UserCode = :sCode"), p);
        if (server_logins::Installed(con_))
            server_logins::DropLogin(con_, code);
    });
}

// Not const, because a successful check may rewrite the stored password. An empty result from the
// server check means that the server does not decide, and the stored form is compared instead.
bool TOperatorStore::PasswordMatches(const QString& code, const QString& typed)
{
    // On the server its own login answers, never the stored form.
    if (const auto server = server_logins::PasswordIsTheServers(con_, code, typed))
        return *server;
    QSqlQuery q = con_.Exec(QStringLiteral("SELECT UserPassWord FROM ZlUserInfo WHERE UserCode = :sCode"),
                            {{QStringLiteral("sCode"), code.trimmed()}});
    if (!q.next())
        return false;
    bool upgrade = false;
    if (!SecretMatches(q.value(0).toString(), typed, &upgrade))
        return false;
    if (upgrade) {
        // The password has already matched by now, so a failed rewrite must not turn the answer
        // into false.
        try {
            // SetPassword opens its own transaction and logs the change, so a mere password check
            // can leave a log entry for UserPassWord.
            SetPassword(code, typed);
        } catch (const std::exception& e) {
            // The plain value stays and still compares; the next check tries again.
            qWarning("operators: the stored password of %s could not be replaced: %s", qPrintable(code.trimmed()),
                     e.what());
        }
    }
    return true;
}

void TOperatorStore::SetPassword(const QString& code, const QString& newPassword)
{
    const QString stored = server_logins::StoredSecret(con_, newPassword.trimmed());
    const bool logins = server_logins::Installed(con_);
    inTransaction(con_, [&] {
        const int changed = con_.Execute(QStringLiteral("UPDATE ZlUserInfo SET UserPassWord = :sPwd WHERE UserCode = :sCode"),
                                         {{QStringLiteral("sPwd"), stored}, {QStringLiteral("sCode"), code.trimmed()}});
        // With no row changed nothing is logged, and the code goes on so that either SaveLogin or
        // the row check below raises the error.
        if (changed > 0)
            oplog::Write(con_, LogEntry(QStringLiteral("ZlUserInfo"), code, QStringLiteral("修改"),
                                        {SecretChanged(QStringLiteral("UserPassWord"))}));
        // The server's own refusal of another operator's login (its row is
        // hidden from this login, so nothing changed) comes first.
        if (logins)
            server_logins::SaveLogin(con_, code, newPassword);
        requireOperatorRow(changed, code);
    });
}

QString TOperatorStore::HintQuestion(const QString& code) const
{
    // An unknown code gives an empty text too, so the result does not tell a missing operator from
    // one without a question.
    return con_.Scalar(QStringLiteral("SELECT UserWenTi FROM ZlUserInfo WHERE UserCode = :sCode"),
                       {{QStringLiteral("sCode"), code.trimmed()}})
        .toString()
        .trimmed();
}

bool TOperatorStore::HintMatches(const QString& code, const QString& password, const QString& question,
                                 const QString& answer)
{
    if (server_logins::Installed(con_)) {
        // The server checks both: the password by its own login, the answer
        // by its check of the operator's own row.
        const auto byServer = server_logins::PasswordIsTheServers(con_, code, password);
        if (byServer) {
            // This compares the trimmed questions exactly, letter case included, while the query
            // further down leaves that comparison to the engine.
            if (!*byServer || HintQuestion(code) != question.trimmed())
                return false;
            // The call takes no code: it concerns the row of the operator who is connected. An
            // empty result counts as no match.
            const auto own = server_logins::OwnAnswerMatches(con_, answer);
            return own && *own;
        }
    }
    // In SQL a NULL never equals '', so COALESCE is what lets an operator without a stored
    // question match a blank one.
    QSqlQuery q = con_.Exec(QStringLiteral("SELECT UserPassWord, UserDaan FROM ZlUserInfo WHERE UserCode = :sCode "
                                           "AND COALESCE(UserWenTi, '') = :sWenTi"),
                            {{QStringLiteral("sCode"), code.trimmed()}, {QStringLiteral("sWenTi"), question.trimmed()}});
    if (!q.next())
        return false;
    // No upgrade flag is passed, so a plain stored value is compared but, unlike in
    // PasswordMatches, not replaced.
    return SecretMatches(q.value(0).toString(), password) && SecretMatches(q.value(1).toString(), answer);
}

// Question and answer are written together, blank or not; UpdateOperator, in contrast, skips the
// blank ones.
void TOperatorStore::SetHint(const QString& code, const QString& question, const QString& answer)
{
    const QString stored = server_logins::StoredSecret(con_, answer.trimmed());
    inTransaction(con_, [&] {
        oplog::TRecordLog log(con_, QStringLiteral("ZlUserInfo"), QStringLiteral("UserCode"), code.trimmed());
        // The row is checked before the log is written, so a vanished operator ends the
        // transaction without an entry.
        requireOperatorRow(
            con_.Execute(QStringLiteral("UPDATE ZlUserInfo SET UserWenTi = :sWenTi, UserDaan = :sDaan WHERE UserCode = :sCode"),
                         {{QStringLiteral("sWenTi"), question.trimmed()},
                          {QStringLiteral("sDaan"), stored},
                          {QStringLiteral("sCode"), code.trimmed()}}),
            code);
        log.Write(QStringLiteral("修改"), code.trimmed(), {SecretChanged(QStringLiteral("UserDaan"))});
    });
}
