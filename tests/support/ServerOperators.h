#pragma once
// One server account set of a test with the operators' own logins, as
// scripts/server installs it (the logins, the rights, the server's own
// postings): its database owned by a role that is not a superuser,
// operators added through the program's operator store with the rights of
// the rights page, each logging in as its own role with its own password.
//
//   TServerOperators set;
//   QVERIFY2(set.Make(u"money"_s, &error), qPrintable(error));
//   auto op = set.Login(set.OperatorWithout({{u"mmSRDJ"_s, u"btnSh"_s}}));
#include "core/UserRights.h"
#include "core/db/TAdoConnection.h"
#include "support/Fixtures.h"
#include "support/ServerLogins.h"
#include "support/TableRows.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace testing_support {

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
    TServerOperators() = default;
    TServerOperators(const TServerOperators&) = delete;
    TServerOperators& operator=(const TServerOperators&) = delete;
    ~TServerOperators() { Drop(); }

    // Makes the roles and database `prefix`_... and installs the files as
    // scripts/server does. False with *error set when a file fails.
    bool Make(const QString& prefix, QString* error)
    {
        const TServerRoles roles = MakeOwnerAndListRoles(ownerPassword_, QStringLiteral("list pw"));
        suffix_ = roles.suffix;
        ownerRole_ = roles.owner;
        listRole_ = roles.list;
        db_ = PgServer::CreateDatabase(prefix);
        if (!InstallServerScripts(db_, ownerRole_, listRole_,
                                  {QStringLiteral("operator_logins.sql"), QStringLiteral("server_rights.sql")}, error))
            return false;
        owner_ = std::make_unique<TAdoConnection>(QStringLiteral("owner-") + suffix_);
        owner_->Open(ServerParamsAs(db_, ownerRole_, ownerPassword_));
        return true;
    }
    // Runs the files again over the set, as a second scripts/server run
    // does. False with *error set when a file fails.
    bool Reinstall(QString* error)
    {
        return InstallServerScripts(db_, ownerRole_, listRole_,
                                    {QStringLiteral("operator_logins.sql"), QStringLiteral("server_rights.sql")}, error);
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

    // The account set's owner, the program's role of the set-up, bound by
    // none of the server's rights.
    TAdoConnection& Owner() { return *owner_; }
    const QString& Database() const { return db_; }

    // A new operator `code` named `name` with every rights row but those
    // of `denied`.
    void Add(const QString& code, const QString& name, const QList<TRightName>& denied = {})
    {
        AddOperatorWithout(Owner(), code, name, password, denied);
    }
    // A new operator named "操作员" + its code with every rights row allowed
    // but those of `denied`; its code.
    QString OperatorWithout(const QList<TRightName>& denied)
    {
        const QString code = QStringLiteral("op%1").arg(++operators_);
        Add(code, OperatorName(code), denied);
        return code;
    }
    static QString OperatorName(const QString& code) { return QStringLiteral("操作员") + code; }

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
        auto con = std::make_unique<TAdoConnection>(QStringLiteral("op-%1-%2-%3").arg(code, suffix_).arg(++logins_));
        con->Open(ServerParamsAs(db_, RoleOf(code), password));
        return con;
    }

    // Every operator's password.
    const QString password = QStringLiteral("op pw");

private:
    QString suffix_, ownerRole_, listRole_, db_;
    const QString ownerPassword_ = QStringLiteral("owner pw");
    std::unique_ptr<TAdoConnection> owner_;
    int operators_ = 0;
    int logins_ = 0;
};

} // namespace testing_support
