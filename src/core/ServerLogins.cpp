#include "core/ServerLogins.h"

#include "core/PasswordHash.h"
#include "core/Settings.h"
#include "core/db/EngineChecks.h"
#include "core/db/TAdoConnection.h"

#include <QSqlQuery>

namespace server_logins {

bool Installed(TAdoConnection& con)
{
    if (con.DBType() != 929)
        return false;
    return con
        .Scalar(QStringLiteral("SELECT to_regprocedure('public.jxc_save_operator_login(text, text)') IS NOT NULL"))
        .toBool();
}

void SaveLogin(TAdoConnection& con, const QString& code, const std::optional<QString>& password)
{
    QVariant verifier(QMetaType::fromType<QString>());
    if (password) {
        const QString secret = NormalizeSecret(*password);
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
    if (con.DBType() != 929)
        return false;
    return con
        .Scalar(QStringLiteral("SELECT NOT coalesce(has_any_column_privilege(to_regclass('public.zluserinfo'), 'SELECT'), false) "
                               "AND NOT coalesce(has_any_column_privilege(to_regclass('public.multidbtable'), 'SELECT'), false)"))
        .toBool();
}

QString ListingListSql(bool byCustomer)
{
    return byCustomer ? QStringLiteral("SELECT dbname AS DBName, dbdata AS DBData, dbnote AS DBNote "
                                       "FROM public.jxc_account_sets_of(:sKey)")
                      : QStringLiteral("SELECT dbname AS DBName, dbdata AS DBData, dbnote AS DBNote "
                                       "FROM public.jxc_account_set_names");
}

bool CheckAccountSetPassword(TAdoConnection& listingList, const QString& name, const QString& password)
{
    const QVariant challenge = listingList.Scalar(QStringLiteral("SELECT public.jxc_account_set_challenge(:sName)"),
                                                  {{QStringLiteral("sName"), name.trimmed()}});
    if (challenge.isNull())
        return false;
    const QString c = challenge.toString();
    QVariant upgrade(QMetaType::fromType<QString>());
    if (c.startsWith(QStringLiteral("plain$")))
        upgrade = HashSecret(password);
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
    if (q.isNull())
        return std::nullopt;
    return q.toString().trimmed();
}

std::optional<QString> RecoverPassword(TAdoConnection& listing, const QString& name, const QString& question,
                                       const QString& answer, const std::optional<QString>& newPassword)
{
    const QString secret = NormalizeSecret(newPassword.value_or(QString()));
    if (newPassword && secret.isEmpty())
        throw EDatabaseError(kPasswordNeeded);
    const TParams key{{QStringLiteral("sName"), name.trimmed()}, {QStringLiteral("sWenTi"), question.trimmed()}};
    QStringList proofs;
    bool plainAnswer = false;
    QSqlQuery q = listing.Exec(QStringLiteral("SELECT public.jxc_hint_challenges(:sName, :sWenTi)"), key);
    while (q.next()) {
        const QString c = q.value(0).toString();
        plainAnswer = plainAnswer || c.startsWith(QStringLiteral("plain$"));
        // The proof of each answer's own salt: the server tries them in turn.
        proofs << SecretProof(c, answer);
    }
    CheckReadEnd(listing, q);
    if (proofs.isEmpty())
        return std::nullopt;
    TParams p = key;
    // A text array as PostgreSQL reads it: every element quoted and escaped.
    QStringList quoted;
    for (QString proof : std::as_const(proofs))
        quoted << u'"' + proof.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\"")) + u'"';
    p.insert(QStringLiteral("sProofs"), u'{' + quoted.join(u',') + u'}');
    const QVariant none(QMetaType::fromType<QString>());
    p.insert(QStringLiteral("sVerifier"), newPassword ? QVariant(ServerPasswordVerifier(&listing, QString(), secret)) : none);
    p.insert(QStringLiteral("sPwd"), newPassword ? QVariant(HashSecret(*newPassword)) : none);
    p.insert(QStringLiteral("sDaan"), newPassword && plainAnswer ? QVariant(HashSecret(answer)) : none);
    const QVariant code = listing.Scalar(
        QStringLiteral("SELECT public.jxc_recover_password(:sName, :sWenTi, CAST(:sProofs AS text[]), :sVerifier, "
                       ":sPwd, :sDaan)"),
        p);
    if (code.isNull())
        return std::nullopt;
    return code.toString().trimmed();
}

bool ClaimFirstLogin(TAdoConnection& listing, const QString& password, const std::optional<QString>& newPassword)
{
    const QVariant challenge = listing.Scalar(QStringLiteral("SELECT public.jxc_first_login_challenge()"));
    if (challenge.isNull())
        return false;
    TParams p{{QStringLiteral("sProof"), SecretProof(challenge.toString(), password)},
              {QStringLiteral("sVerifier"), QVariant(QMetaType::fromType<QString>())},
              {QStringLiteral("sPwd"), QVariant(QMetaType::fromType<QString>())}};
    if (newPassword) {
        const QString secret = NormalizeSecret(*newPassword);
        if (secret.isEmpty())
            throw EDatabaseError(kPasswordNeeded);
        p.insert(QStringLiteral("sVerifier"), ServerPasswordVerifier(&listing, QString(), secret));
        p.insert(QStringLiteral("sPwd"), HashSecret(*newPassword));
    }
    return listing.Scalar(QStringLiteral("SELECT public.jxc_claim_first_login(:sProof, :sVerifier, :sPwd)"), p).toBool();
}

std::optional<TListingLogin> ListingLogin(TAdoConnection& adminList)
{
    if (!adminList.Scalar(QStringLiteral("SELECT to_regprocedure('public.jxc_listing_login()') IS NOT NULL")).toBool())
        return std::nullopt;
    QSqlQuery q = adminList.Exec(QStringLiteral("SELECT role_name, password FROM public.jxc_listing_login()"));
    if (!q.next())
        return std::nullopt;
    return TListingLogin{q.value(0).toString(), q.value(1).toString()};
}

bool KeepsListingLogin(TAdoConnection& list)
{
    return list.DBType() == 929 &&
           list.Scalar(QStringLiteral("SELECT to_regprocedure('public.jxc_listing_login()') IS NOT NULL")).toBool();
}

bool MoveToListingLogin(const QString& iniPath, TConnectionParams list, const QString& adminUser,
                        const QString& adminPassword)
{
    list.user = adminUser.trimmed();
    list.password = adminPassword;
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
        AccountSetNames(listing);
    }
    WriteListingLogin(iniPath, login->role, login->password);
    return true;
}

} // namespace server_logins
