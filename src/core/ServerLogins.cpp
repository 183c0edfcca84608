/*
 * Handles operator logins and password checks through functions and views in the server's public
 * schema. Typed passwords and answers are never bound as query parameters themselves: they are
 * first turned into a verifier, a derived secret or a proof for a challenge the server gave. A
 * null from the server means there is no such thing or no match, and becomes nullopt or false;
 * database failures raise. The last functions fetch the listing role's login and switch the
 * settings file to it.
 */
#include "core/ServerLogins.h"

#include "core/PasswordHash.h"
#include "core/Settings.h"
#include "core/db/EngineChecks.h"
#include "core/db/TAdoConnection.h"

#include <QSqlQuery>

namespace server_logins {

bool Installed(TAdoConnection& con)
{
    // The engine is tested first because the query uses PostgreSQL functions. to_regprocedure
    // gives null for an unknown function instead of raising.
    if (con.Engine() != TEngine::Server)
        return false;
    return con
        .Scalar(QStringLiteral("SELECT to_regprocedure('public.jxc_save_operator_login(text, text)') IS NOT NULL"))
        .toBool();
}

void SaveLogin(TAdoConnection& con, const QString& code, const std::optional<QString>& password)
{
    // A null of string type, which is what the server gets when no password is given.
    QVariant verifier(QMetaType::fromType<QString>());
    if (password) {
        const QString secret = NormalizeSecret(*password);
        // Tested after normalizing, so a password that normalizes to nothing is refused as well.
        if (secret.isEmpty())
            throw EDatabaseError(kPasswordNeeded);
        verifier = ServerPasswordVerifier(&con, QString(), secret);
    }
    con.Scalar(QStringLiteral("SELECT public.jxc_save_operator_login(:sCode, :sVerifier)"),
               {{QStringLiteral("sCode"), code.trimmed()}, {QStringLiteral("sVerifier"), verifier}});
}

void DropLogin(TAdoConnection& con, const QString& code)
{
    con.Scalar(QStringLiteral("SELECT public.jxc_drop_operator_login(:sCode)"), {{QStringLiteral("sCode"), code.trimmed()}});
}

QList<TLoginName> LoginNames(TAdoConnection& listing)
{
    QList<TLoginName> out;
    QSqlQuery q = listing.Exec(QStringLiteral("SELECT usercode, username, rolename FROM public.jxc_login_names"));
    while (q.next())
        out.append({q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), q.value(2).toString()});
    // next() returns false at the last row and also when a fetch fails, so the end of the loop
    // alone does not prove the list complete.
    CheckReadEnd(listing, q);
    return out;
}

QStringList AccountSetNames(TAdoConnection& listingList)
{
    QStringList out;
    QSqlQuery q = listingList.Exec(QStringLiteral("SELECT dbname FROM public.jxc_account_set_names ORDER BY dbname"));
    while (q.next())
        out << q.value(0).toString();
    CheckReadEnd(listingList, q);
    return out;
}

bool ListingOnly(TAdoConnection& con)
{
    if (con.Engine() != TEngine::Server)
        return false;
    // True when no column of either table can be read. to_regclass gives null for a table that
    // does not exist, and coalesce turns that into "not readable", so a missing table counts the
    // same as a forbidden one.
    return con
        .Scalar(QStringLiteral("SELECT NOT coalesce(has_any_column_privilege(to_regclass('public.zluserinfo'), 'SELECT'), false) "
                               "AND NOT coalesce(has_any_column_privilege(to_regclass('public.multidbtable'), 'SELECT'), false)"))
        .toBool();
}

QString ListingListSql(bool byCustomer)
{
    // Both queries give the same three columns, so the reader need not care which one ran, but
    // only the customer form has the parameter :sKey to bind.
    return byCustomer ? QStringLiteral("SELECT dbname AS DBName, dbdata AS DBData, dbnote AS DBNote "
                                       "FROM public.jxc_account_sets_of(:sKey)")
                      : QStringLiteral("SELECT dbname AS DBName, dbdata AS DBData, dbnote AS DBNote "
                                       "FROM public.jxc_account_set_names");
}

bool CheckAccountSetPassword(TAdoConnection& listingList, const QString& name, const QString& password)
{
    const QVariant challenge = listingList.Scalar(QStringLiteral("SELECT public.jxc_account_set_challenge(:sName)"),
                                                  {{QStringLiteral("sName"), name.trimmed()}});
    // Without a challenge there is nothing to prove, and the password is not used at all.
    if (challenge.isNull())
        return false;
    const QString c = challenge.toString();
    QVariant upgrade(QMetaType::fromType<QString>());
    // Only a challenge beginning with "plain$" is answered with a derived secret as well;
    // otherwise sUpgrade stays null.
    if (c.startsWith(QStringLiteral("plain$")))
        upgrade = DerivedSecret(HashSecret(password));
    return listingList
        .Scalar(QStringLiteral("SELECT public.jxc_check_account_set_password(:sName, :sProof, :sUpgrade)"),
                {{QStringLiteral("sName"), name.trimmed()},
                 {QStringLiteral("sProof"), SecretProof(c, password)},
                 {QStringLiteral("sUpgrade"), upgrade}})
        .toBool();
}

std::optional<QString> HintQuestion(TAdoConnection& listing, const QString& name)
{
    const QVariant q = listing.Scalar(QStringLiteral("SELECT public.jxc_hint_question(:sName)"),
                                      {{QStringLiteral("sName"), name.trimmed()}});
    // nullopt means the server returned no question; a question that is merely empty comes back as
    // an empty string.
    if (q.isNull())
        return std::nullopt;
    return q.toString().trimmed();
}

std::optional<QString> RecoverPassword(TAdoConnection& listing, const QString& name, const QString& question,
                                       const QString& answer, const std::optional<QString>& newPassword)
{
    const QString secret = NormalizeSecret(newPassword.value_or(QString()));
    // An absent new password also normalizes to the empty text, so its presence is tested too. The
    // check comes before the challenge, so a refused password does not use one up.
    if (newPassword && secret.isEmpty())
        throw EDatabaseError(kPasswordNeeded);
    TParams p{{QStringLiteral("sName"), name.trimmed()}, {QStringLiteral("sWenTi"), question.trimmed()}};
    // One challenge, one proof: the server counts the failures.
    const QVariant challenge = listing.Scalar(QStringLiteral("SELECT public.jxc_hint_challenge(:sName, :sWenTi)"), p);
    if (challenge.isNull())
        return std::nullopt;
    const QVariant none(QMetaType::fromType<QString>());
    // p still holds the name and question sent for the challenge, so the proof goes back with
    // exactly the same values. sVerifier and sPwd are either both set or both null, depending on
    // newPassword.
    p.insert(QStringLiteral("sProof"), SecretProof(challenge.toString(), answer));
    p.insert(QStringLiteral("sVerifier"), newPassword ? QVariant(ServerPasswordVerifier(&listing, QString(), secret)) : none);
    p.insert(QStringLiteral("sPwd"), newPassword ? QVariant(DerivedSecret(HashSecret(*newPassword))) : none);
    const QVariant code = listing.Scalar(
        QStringLiteral("SELECT public.jxc_recover_password(:sName, :sWenTi, :sProof, :sVerifier, :sPwd)"), p);
    if (code.isNull())
        return std::nullopt;
    return code.toString().trimmed();
}

QString StoredSecret(TAdoConnection& con, const QString& plain)
{
    const QString stored = HashSecret(plain);
    // The server gets only the part that DerivedSecret takes from the hash; a file account set
    // gets the whole hash.
    return con.Engine() == TEngine::Server ? DerivedSecret(stored) : stored;
}

// Tests the password by opening a second connection as the operator's own role. nullopt means the
// server cannot decide, because the login functions are not installed or the operator has no role;
// the caller must not read that as a wrong password.
std::optional<bool> PasswordIsTheServers(TAdoConnection& con, const QString& code, const QString& typed)
{
    if (!Installed(con))
        return std::nullopt;
    const QVariant role =
        con.Scalar(QStringLiteral("SELECT rolename FROM public.jxc_login_names WHERE lower(usercode) = lower(:sCode)"),
                   {{QStringLiteral("sCode"), code.trimmed()}});
    if (role.isNull() || role.toString().isEmpty())
        return std::nullopt;
    // Same server and database as con; only the user and password are replaced, and con itself
    // stays logged in as before.
    TConnectionParams p = con.Params();
    p.user = role.toString();
    p.password = NormalizeSecret(typed);
    // An empty password is wrong without any attempt to connect.
    if (p.password.isEmpty())
        return false;
    try {
        TAdoConnection probe;
        probe.Open(p);
    } catch (const EDatabaseError&) {
        // A server that answers no more is the connection's failure, not a
        // wrong password.
        con.Scalar(QStringLiteral("SELECT 1"));
        return false;
    }
    return true;
}

std::optional<bool> OwnAnswerMatches(TAdoConnection& con, const QString& answer)
{
    // The order matters: Installed is false for a file account set, and the server function is
    // then not called. A null operator code also gives nullopt, meaning not decided rather than a
    // wrong answer.
    if (!Installed(con) || con.Scalar(QStringLiteral("SELECT public.jxc_operator_code()")).isNull())
        return std::nullopt;
    const QString challenge = con.Scalar(QStringLiteral("SELECT public.jxc_own_answer_challenge()")).toString();
    return con
        .Scalar(QStringLiteral("SELECT public.jxc_check_own_answer(:sProof)"),
                {{QStringLiteral("sProof"), SecretProof(challenge, answer)}})
        .toBool();
}

std::optional<TListingLogin> ListingLogin(TAdoConnection& adminList)
{
    // Selecting from a function that does not exist would raise, so its presence is asked first.
    // The engine is not tested here, unlike in KeepsListingLogin, so the caller must pass a server
    // connection.
    if (!adminList.Scalar(QStringLiteral("SELECT to_regprocedure('public.jxc_listing_login()') IS NOT NULL")).toBool())
        return std::nullopt;
    QSqlQuery q = adminList.Exec(QStringLiteral("SELECT role_name, password FROM public.jxc_listing_login()"));
    if (!q.next())
        return std::nullopt;
    return TListingLogin{q.value(0).toString(), q.value(1).toString()};
}

bool KeepsListingLogin(TAdoConnection& list)
{
    return list.Engine() == TEngine::Server &&
           list.Scalar(QStringLiteral("SELECT to_regprocedure('public.jxc_listing_login()') IS NOT NULL")).toBool();
}

// Fetches the listing login as administrator, tries it, and only then writes it to the settings. A
// failure at any earlier step raises or returns false with the file unchanged. list is a copy, so
// the caller's parameters keep their user and password.
bool MoveToListingLogin(const QString& iniPath, TConnectionParams list, const QString& adminUser,
                        const QString& adminPassword)
{
    list.user = adminUser.trimmed();
    list.password = adminPassword;
    // Declared outside the block so that the login outlives the administrator's connection object.
    std::optional<TListingLogin> login;
    {
        TAdoConnection admin;
        admin.Open(list);
        login = ListingLogin(admin);
    }
    if (!login)
        return false;
    list.user = login->role;
    list.password = login->password;
    {
        TAdoConnection listing;
        listing.Open(list);
        // The names are dropped; reading them proves that the role can not only log in but also
        // see the list.
        AccountSetNames(listing);
    }
    WriteListingLogin(iniPath, login->role, login->password);
    return true;
}

} // namespace server_logins
