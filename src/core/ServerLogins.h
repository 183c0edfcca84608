#pragma once
// The operators' own logins on the server of a server account set, where
// the server's administrator has installed them (scripts/server): each
// operator is a server role of its own, so the server checks its password
// and holds its rights. A password reaches the server only as a SCRAM
// verifier computed here, of the password as the program compares it
// (NormalizeSecret: trimmed, letter case ignored); names reach it only as
// bound values, the server builds the role names itself.
//
// On an SQLite account set, or on a server database without them, there are
// no such logins: Installed is false and the operators' rows alone count.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class TAdoConnection;

namespace server_logins {

// Whether `con` is a server account set with the operators' logins.
bool Installed(TAdoConnection& con);

// The text shown when a server account set's operator would have no
// password: the server refuses a login without one.
inline const QString kPasswordNeeded = QStringLiteral("服务器账套的操作员必须设置密码（不能为空）。");

// Gives the operator of `code` its login in the transaction open on `con`:
// made when missing, the password set when `password` is given (blank
// raises kPasswordNeeded; without a password an operator that has no login
// yet gets none), able to log in while its row is in use (UseState 1,
// as written before in the same transaction). The logged-in
// operator may change only its own password this way; anything else needs
// the right to manage the operators (the server refuses with 42501).
void SaveLogin(TAdoConnection& con, const QString& code, const std::optional<QString>& password);

// Takes the operator's login away (its role is dropped); nothing when it
// has none.
void DropLogin(TAdoConnection& con, const QString& code);

// One operator in use as the login window lists it before anyone has
// logged in (the listing role's view); `role` is empty while it has no
// login on the server.
struct TLoginName {
    QString code, name, role;
};
QList<TLoginName> LoginNames(TAdoConnection& listing);

// The account sets named in the list database, as the listing role reads
// them.
QStringList AccountSetNames(TAdoConnection& listingList);

} // namespace server_logins
