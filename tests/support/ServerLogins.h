#pragma once
// Server account sets with the operators' own logins, as the server's
// administrator installs them (scripts/server): the account set owned by a
// role that is not a superuser, the SQL files of scripts/ installed, and
// the operators as roles of their own, for the tests that log in as them.
#include "core/PasswordHash.h"
#include "core/ServerLogins.h"
#include "core/UserRights.h"
#include "core/db/EngineChecks.h"
#include "support/Fixtures.h"
#include "TestDirs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>

#include <cstdio>

namespace testing_support {

inline TOperatorInput OperatorInput(const QString& code, const QString& name, const QString& password,
                                    const QString& state = kStateInUse)
{
    TOperatorInput in;
    in.code = code;
    in.name = name;
    in.password = in.password2 = password;
    in.state = state;
    return in;
}

// The settings of the test server's database `db` as `role`.
inline TConnectionParams ServerParamsAs(const QString& db, const QString& role, const QString& password)
{
    TConnectionParams p = PgServer::Params(db);
    p.user = role;
    p.password = password;
    return p;
}

// Whether `role` logs in to `db` with `password`.
inline bool ServerLoginOpens(const QString& db, const QString& role, const QString& password)
{
    try {
        TAdoConnection c;
        c.Open(ServerParamsAs(db, role, password));
        return c.Scalar(QStringLiteral("SELECT 1")).toInt() == 1;
    } catch (const EDatabaseError&) {
        return false;
    }
}

// A login role that is not a superuser, as the administrator makes one.
inline void MakeServerLoginRole(TAdoConnection& admin, const QString& role, const QString& password)
{
    admin.Execute(QStringLiteral("CREATE ROLE %1 LOGIN NOSUPERUSER PASSWORD '%2'")
                      .arg(role, ServerPasswordVerifier(&admin, role, password)));
}

// The program's role of the set-up (the account sets' owner) and the
// listing role of one test, each with a name of its own.
struct TServerRoles {
    QString suffix, owner, list;
};
inline TServerRoles MakeOwnerAndListRoles(const QString& ownerPassword, const QString& listPassword)
{
    TServerRoles r;
    r.suffix = QUuid::createUuid().toString(QUuid::Id128).left(10);
    r.owner = QStringLiteral("t_owner_") + r.suffix;
    r.list = QStringLiteral("t_list_") + r.suffix;
    TAdoConnection admin;
    admin.Open(PgServer::Params(QStringLiteral("postgres")));
    MakeServerLoginRole(admin, r.owner, ownerPassword);
    MakeServerLoginRole(admin, r.list, listPassword);
    return r;
}

// The text of scripts/`name`.
inline QString ServerScript(const QString& name)
{
    QFile f(QStringLiteral(JXC_SOURCE_DIR "/scripts/") + name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The operation log's library as the test server loads it: JXC_OPLOG_MODULE
// names the built one (unset or empty: the server's scripts alone). A copy
// in the test server's own folder, which the server's account reads wherever
// the build lies; a new file each time, never written over in place, so
// that a server process keeps the one it loaded.
inline QString OplogModuleForServer()
{
    const QString built = qEnvironmentVariable("JXC_OPLOG_MODULE");
    const QString dir = qEnvironmentVariable("JXC_PG_DIR");
    if (built.isEmpty() || dir.isEmpty() || !QDir().mkpath(dir + QStringLiteral("/lib")))
        return built;
    const QString target = dir + QStringLiteral("/lib/jxc_oplog.so");
    const QString copy = target + QStringLiteral(".%1").arg(QCoreApplication::applicationPid());
    QFile::remove(copy);
    if (!QFile::copy(built, copy) ||
        !QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther) ||
        std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(copy);
        return built;
    }
    return target;
}

// As scripts/server does it as the administrator: database `db` and its
// tables owned by `owner`, then the secret checks and each of `files`
// installed with the listing role `listRole`. False with *error set when a
// file fails.
inline bool InstallServerScripts(const QString& db, const QString& owner, const QString& listRole,
                                 QStringList files, QString* error)
{
    if (!files.contains(QStringLiteral("secret_checks.sql")))
        files.prepend(QStringLiteral("secret_checks.sql"));
    // The server's own postings and its operation log come with its
    // rights, as scripts/server installs them.
    if (const qsizetype at = files.indexOf(QStringLiteral("server_rights.sql")); at >= 0) {
        for (const QString& postings : {QStringLiteral("oplog.sql"), QStringLiteral("money_postings.sql"),
                                        QStringLiteral("goods_postings.sql")})
            if (!files.contains(postings))
                files.insert(at + 1, postings);
    }
    TAdoConnection admin;
    admin.Open(PgServer::Params(db));
    admin.Execute(QStringLiteral("ALTER DATABASE \"%1\" OWNER TO %2").arg(db, owner));
    admin.Execute(QStringLiteral("DO $$ DECLARE t text; BEGIN FOR t IN SELECT tablename FROM pg_tables WHERE "
                                 "schemaname = 'public' LOOP EXECUTE format('ALTER TABLE public.%I OWNER TO %I', t, "
                                 "'%1'); END LOOP; END $$")
                      .arg(owner));
    admin.Scalar(QStringLiteral("SELECT set_config('jxc.list_role', :r, false)"), {{QStringLiteral("r"), listRole}});
    const QString module = OplogModuleForServer();
    admin.Scalar(QStringLiteral("SELECT set_config('jxc.oplog_module', :m, false)"), {{QStringLiteral("m"), module}});
    for (const QString& file : files) {
        QSqlQuery q(admin.Database());
        if (!q.exec(ServerScript(file))) {
            *error = file + QStringLiteral(": ") + q.lastError().text();
            return false;
        }
    }
    // A run with the library tests it, or fails.
    if (!module.isEmpty() && files.contains(QStringLiteral("oplog.sql")) &&
        !admin.Scalar(QStringLiteral("SELECT to_regnamespace('jxc_native') IS NOT NULL")).toBool()) {
        *error = QStringLiteral("the operation log's library %1 did not load (see the server's warning)").arg(module);
        return false;
    }
    return true;
}

// The roles the installed files made in `dbs` (the operators', the groups,
// the rights'), to drop after the databases.
inline QStringList ServerLoginRoles(const QStringList& dbs)
{
    QStringList roles;
    for (const QString& db : dbs) {
        try {
            TAdoConnection admin;
            admin.Open(PgServer::Params(db));
            QSqlQuery q = admin.Exec(QStringLiteral("SELECT role_name FROM jxc_operator_logins UNION "
                                                    "SELECT role_name FROM jxc_login_roles UNION "
                                                    "SELECT role_name FROM jxc_server_rights"));
            while (q.next())
                roles << q.value(0).toString();
        } catch (const EDatabaseError&) {
        }
    }
    return roles;
}

inline void DropServerRoles(const QStringList& roles)
{
    TAdoConnection admin;
    admin.Open(PgServer::Params(QStringLiteral("postgres")));
    for (const QString& r : roles)
        admin.Execute(QStringLiteral("DROP ROLE IF EXISTS \"%1\"").arg(r));
}

// The SQLSTATE the server answers `sql` with; empty when it runs.
inline QString ServerRefusal(TAdoConnection& con, const QString& sql)
{
    try {
        con.Exec(sql);
        return QString();
    } catch (const EDatabaseError& e) {
        return e.NativeCode();
    }
}

// The MainKey of the rights row `control` of page `page` (the page's own
// row when `control` is empty) among `rows`; 0 when there is none.
inline int RightsKey(const QList<TRightRow>& rows, const QString& page, const QString& control = QString())
{
    int pageKey = 0;
    for (const TRightRow& r : rows)
        if (r.ModuleEnName == page && r.IfForm == 1)
            pageKey = r.MainKey;
    if (control.isEmpty() || pageKey == 0)
        return pageKey;
    for (const TRightRow& r : rows)
        if (r.ModuleEnName == control && r.UpKey == pageKey)
            return r.MainKey;
    return 0;
}

} // namespace testing_support
