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
#include "core/db/TAdoConnection.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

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

// --- before a login, as the listing role -----------------------------------
// The workstations of a server keep only the listing role's login: it
// reads the names of the account sets and operators and, through the
// server's functions, has secrets checked by the server (a proof of the
// typed secret goes there, never the secret, and the stored forms never
// come back; PasswordHash.h SecretProof).

// Whether `con` is a server connection that cannot read the list or the
// operators' rows itself: the listing role's (or any other role without
// those rights).
bool ListingOnly(TAdoConnection& con);

// The list's rows (DBName, DBData, DBNote) as the listing role reads them;
// with a customer key those of that customer (hosted server).
QString ListingListSql(bool byCustomer);

// Whether `password` is the password of the account set `name`, as the
// server answers; a plain stored password it matches is replaced by its
// stored form.
bool CheckAccountSetPassword(TAdoConnection& listingList, const QString& name, const QString& password);

// The hint question of the first operator with this name; none when there
// is no such operator.
std::optional<QString> HintQuestion(TAdoConnection& listing, const QString& name);

// The recovery in one step on the server: the operator with this name and
// question whose hint answer `answer` is gets `newPassword` for its row and
// its login. Its code, or none when the answer does not match (nothing
// changes; the server counts the failure, five in a row lock the
// operator's recovery for fifteen minutes). Without `newPassword` only the
// answer is checked. Raises EDatabaseError with the server's text for an
// operator without a hint answer (42501) and while the recovery is locked
// (55P03).
std::optional<QString> RecoverPassword(TAdoConnection& listing, const QString& name, const QString& question,
                                       const QString& answer,
                                       const std::optional<QString>& newPassword = std::nullopt);

// The stored form of `plain` as `con`'s engine keeps it: on the server the
// derived form (PasswordHash.h), so that no statement carries a form that
// answers a challenge.
QString StoredSecret(TAdoConnection& con, const QString& plain);

// On a server account set with the operators' own logins: whether `typed`
// is the password of the operator of `code`, as the server's own login
// answers it (a connection attempt as its role). None when `con` is no such
// account set or the operator has no login there.
std::optional<bool> PasswordIsTheServers(TAdoConnection& con, const QString& code, const QString& typed);

// The operator logged in as itself on such an account set: whether `answer`
// is its own hint answer, checked by the server (failures count as those of
// its recovery). None for any other login.
std::optional<bool> OwnAnswerMatches(TAdoConnection& con, const QString& answer);

// The listing role's login kept on the server for the workstations, read
// with the administrator's server login (the list database's owner) on
// `adminList`; none when the server does not keep one yet (scripts/server
// has not run since).
struct TListingLogin {
    QString role, password;
};
std::optional<TListingLogin> ListingLogin(TAdoConnection& adminList);

// Whether the server of `list` keeps the listing login for the workstations
// (any login may ask).
bool KeepsListingLogin(TAdoConnection& list);

// Moves a workstation set up with the shared login (its password kept in
// `iniPath`) to the listing role's login, with the administrator's consent:
// connects to the list database of `list` as `adminUser` with
// `adminPassword`, reads the listing login, makes sure it opens the list
// and writes it to LoginNetName and PWD (WriteListingLogin): the shared
// password is gone from the file. False when the server keeps no listing
// login (nothing changes); raises EDatabaseError when the server refuses
// the administrator's login or the listing login (nothing changes).
bool MoveToListingLogin(const QString& iniPath, TConnectionParams list, const QString& adminUser,
                        const QString& adminPassword);

} // namespace server_logins
