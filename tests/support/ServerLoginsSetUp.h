#pragma once
// A server account set with the operators' own logins, as the server's
// administrator sets it up (scripts/server): roles that are not superusers,
// the database owned by the program's role, the set-up scripts installed
// with the administrator's rights.
#include "core/db/EngineChecks.h"
#include "support/Fixtures.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace testing_support {

// A login role that is no superuser, its password sent as a verifier.
inline void MakeLoginRole(TAdoConnection& admin, const QString& role, const QString& password)
{
    admin.Execute(QStringLiteral("CREATE ROLE %1 LOGIN NOSUPERUSER PASSWORD '%2'")
                      .arg(role, ServerPasswordVerifier(&admin, role, password)));
}

// The text of scripts/`name`.
inline QString ServerScript(const QString& name)
{
    QFile f(QStringLiteral(JXC_SOURCE_DIR "/scripts/") + name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Gives `db` and its tables to `owner`, then installs the secret checks and
// `file` (operator_logins.sql or list_names.sql) with `listRole` as the
// listing role. The server's error text, or empty when all went in.
inline QString InstallServerLogins(const QString& db, const QString& owner, const QString& listRole,
                                   const QString& file)
{
    TAdoConnection admin;
    admin.Open(PgServer::Params(db));
    admin.Execute(QStringLiteral("ALTER DATABASE \"%1\" OWNER TO %2").arg(db, owner));
    admin.Execute(QStringLiteral("DO $$ DECLARE t text; BEGIN FOR t IN SELECT tablename FROM pg_tables "
                                 "WHERE schemaname = 'public' LOOP EXECUTE format('ALTER TABLE public.%I OWNER TO %I', "
                                 "t, '%1'); END LOOP; END $$")
                      .arg(owner));
    admin.Scalar(QStringLiteral("SELECT set_config('jxc.list_role', :r, false)"), {{QStringLiteral("r"), listRole}});
    for (const QString& f : {QStringLiteral("secret_checks.sql"), file}) {
        QSqlQuery q(admin.Database());
        if (!q.exec(ServerScript(f)))
            return f + QStringLiteral(": ") + q.lastError().text();
    }
    return QString();
}

} // namespace testing_support
