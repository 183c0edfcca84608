#include "core/ServerLogins.h"

#include "core/PasswordHash.h"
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

} // namespace server_logins
