#pragma once
// One server account set of a test with the operators' own logins, as the
// set-up installs it: its database owned by a role that is not a
// superuser, the server's files installed, operators added through the
// program's operator store with the rights of the rights page, each
// logging in as its own role with its own password.
#include "core/UserRights.h"
#include "core/db/TAdoConnection.h"
#include "support/Fixtures.h"
#include "support/ServerLogins.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <memory>

namespace testing_support {

// The rows `sql` answers on `con`, each its trimmed values joined by
// spaces (NULL as "null" where `nulls` is set, else empty).
inline QStringList QueryRows(TAdoConnection& con, const QString& sql, bool nulls = false)
{
    QStringList out;
    QSqlQuery q = con.Exec(sql);
    while (q.next()) {
        QStringList f;
        for (int i = 0; i < q.record().count(); ++i)
            f << (nulls && q.value(i).isNull() ? QStringLiteral("null") : q.value(i).toString().trimmed());
        out << f.join(u' ');
    }
    return out;
}

// The rights row `control` of page `page` (empty: the page's own row).
struct TRightName {
    QString page, control;
};

// Adds operator `code` named `name` with `password` through the program's
// operator store on `owner`, with every rights row but those of `denied`.
inline void AddOperatorWithout(TAdoConnection& owner, const QString& code, const QString& name,
                               const QString& password, const QList<TRightName>& denied)
{
    TOperatorStore store(owner);
    store.AddOperator(OperatorInput(code, name, password));
    const QList<TRightRow> rows = store.LoadRights(code);
    QList<int> deniedKeys;
    for (const TRightName& r : denied) {
        const int key = RightsKey(rows, r.page, r.control);
        if (key == 0)
            qFatal("no rights row %s/%s", qPrintable(r.page), qPrintable(r.control));
        deniedKeys << key;
    }
    QList<QPair<int, int>> canPop;
    for (const TRightRow& r : rows)
        canPop.append({r.MainKey, deniedKeys.contains(r.MainKey) ? 0 : 1});
    store.SaveRights(code, canPop);
}

class TServerOperators {
public:
    ~TServerOperators() { Drop(); }

    // Makes the roles and database `prefix`_... and installs the files as
    // scripts/server does. False with *error set when a file fails.
    bool Make(const QString& prefix, QString* error)
    {
        const TServerRoles roles = MakeOwnerAndListRoles(password, password);
        suffix_ = roles.suffix;
        ownerRole_ = roles.owner;
        listRole_ = roles.list;
        db_ = PgServer::CreateDatabase(prefix);
        if (!InstallServerScripts(db_, ownerRole_, listRole_,
                                  {QStringLiteral("operator_logins.sql"), QStringLiteral("server_rights.sql")}, error))
            return false;
        owner_ = std::make_unique<TAdoConnection>(QStringLiteral("owner-") + suffix_);
        owner_->Open(ServerParamsAs(db_, ownerRole_, password));
        return true;
    }
    void Drop()
    {
        if (suffix_.isEmpty())
            return;
        owner_.reset();
        const QStringList roles = ServerLoginRoles({db_});
        PgServer::DropDatabase(db_);
        DropServerRoles(roles + QStringList{ownerRole_, listRole_});
        suffix_.clear();
    }

    // The account set's owner, the program's role of the set-up.
    TAdoConnection& Owner() { return *owner_; }
    const QString& Database() const { return db_; }

    // A new operator `code` named `name` with every rights row but those
    // of `denied`.
    void Add(const QString& code, const QString& name, const QList<TRightName>& denied = {})
    {
        AddOperatorWithout(Owner(), code, name, password, denied);
    }
    // The server role of operator `code`.
    QString RoleOf(const QString& code)
    {
        return Owner()
            .Scalar(QStringLiteral("SELECT rolename FROM jxc_login_names WHERE usercode = :c"), {{QStringLiteral("c"), code}})
            .toString();
    }
    // A connection of operator `code` as its own role.
    std::unique_ptr<TAdoConnection> Login(const QString& code)
    {
        auto con = std::make_unique<TAdoConnection>(QStringLiteral("op-%1-%2").arg(code).arg(++logins_));
        con->Open(ServerParamsAs(db_, RoleOf(code), password));
        return con;
    }

    const QString password = QStringLiteral("op pw");

private:
    QString suffix_, ownerRole_, listRole_, db_;
    std::unique_ptr<TAdoConnection> owner_;
    int logins_ = 0;
};

} // namespace testing_support
