#pragma once
// The rules of the login and of the password recovery on the operator table,
// without widgets; the form is ui/UnitLogin.h.
#include <QString>
#include <QStringList>
#include <optional>

class TAdoConnection;

// One operator as the login and the recovery see it (texts trimmed).
struct TOperatorInfo {
    QString Code;
    QString Name;
};

// The rules of the login and the password recovery on the operators of an
// account set (ZlUserInfo). Lookups take operator values as parameters;
// failures raise EDatabaseError. Stored passwords and hint answers are
// compared and written through PasswordHash.h.
class TLoginService {
public:
    explicit TLoginService(TAdoConnection& con);

    // The active operator (UseState 1) with this code or name, trimmed; none
    // when there is no such row.
    std::optional<TOperatorInfo> ActiveByCode(const QString& code) const;
    std::optional<TOperatorInfo> ActiveByName(const QString& name) const;
    // The names of the active operators, in the order the database returns
    // them.
    QStringList ActiveNames() const;

    // The check of the login: false when code and password are both blank
    // after trimming; otherwise true when the active operator with the
    // trimmed code exists and the trimmed password matches its stored
    // password. On true *needsUpgrade says whether the stored value was plain
    // (or of another hash cost) and should be replaced.
    bool CheckLogin(const QString& code, const QString& password, bool* needsUpgrade = nullptr) const;

    // MustChoosePassword: the built-in admin of a server account set with
    // the operators' own logins, logged in on the program's own login with
    // its stored password before it has a server login: it must choose a
    // password (SetPassword) before anything else. As the listing role such
    // an admin gets NoServerLogin like any other operator without one.
    // NoServerLogin: another operator of such an account set that has no
    // server login yet (it was there before the logins were installed): the
    // administrator must give it a password first.
    enum class TLoginResult { LoggedIn, NameBlank, Refused, MustChoosePassword, NoServerLogin };
    // A whole login attempt with the texts of the form: a blank name is
    // refused first; then CheckLogin. On success sets CurUserCode (trimmed
    // code) and CurUserName (trimmed name text), replaces a plain stored
    // password by its stored form and writes [SysSet] LastLoginUser into
    // `iniPath`. A failure to write either of these two does not undo the
    // login (the next login tries the upgrade again).
    //
    // On a server account set with the operators' own logins
    // (server_logins::Installed) the server checks the password instead: the
    // login is a connection as the operator's role with the password as the
    // program compares it, and from then on the connection of the service
    // is that one (the stored password of the row is not read).
    TLoginResult Login(const QString& code, const QString& nameText, const QString& password,
                       const QString& iniPath);
    // Whether every operator must have a password: a server account set
    // with the operators' own logins, where the server refuses a login
    // without one and admin chooses its password at the first login. The
    // login window then does not say that the default password is empty.
    bool PasswordRequired() const;

    // Recovery. The trimmed hint question of the first operator with this
    // name (any UseState); none when there is no such operator.
    std::optional<QString> HintQuestion(const QString& name) const;
    // The operator with this name and hint question whose stored hint answer
    // matches `answer` (all three trimmed; any UseState); none when there is
    // none. *answerNeedsUpgrade as for CheckLogin.
    std::optional<TOperatorInfo> FindByHint(const QString& name, const QString& question, const QString& answer,
                                            bool* answerNeedsUpgrade = nullptr) const;
    // Stores the stored form of the new password in the row with this code,
    // and of `answer` in its UserDaan when `answer` is given.
    void SetPassword(const QString& code, const QString& newPassword,
                     const std::optional<QString>& answer = std::nullopt);
    // The recovery's last step: the operator that FindByHint finds gets the
    // new password (a plain answer its stored form). Before a login on a
    // server account set (the listing role's connection) the server checks
    // the answer and sets the password of the row and of the operator's
    // login in one step. False when the answer does not match.
    bool Recover(const QString& name, const QString& question, const QString& answer, const QString& newPassword);
    // After MustChoosePassword: the built-in admin's first server password,
    // `oldPassword` (the stored one it logged in with) checked once more;
    // false when it no longer matches. Only on the program's own login: as
    // the listing role admin has no way in without a server login (the
    // set-up gives it its first password).
    bool SetFirstPassword(const QString& oldPassword, const QString& newPassword);

private:
    TLoginResult serverLogin(const QString& code, const QString& password);
    // The log's row of a refused login: the name typed, nothing else.
    void logFailure(const QString& nameText) const;
    TAdoConnection& con_;
};
