#pragma once
// A server account set as scripts/server installs it (the logins, the
// rights, the server's own postings), owned by a role that is not a
// superuser, with operators made on its operators page and logged in as
// their own roles: for the tests that act as an operator with some rights.
//
//   TServerOperators set;
//   QVERIFY2(set.Make(u"money"_s, &error), qPrintable(error));
//   auto op = set.Login(set.OperatorWithout({{u"mmSRDJ"_s, u"btnSh"_s}}));
#include "core/UserRights.h"
#include "core/db/TAdoConnection.h"
#include "support/Fixtures.h"
#include "support/ServerLogins.h"

#include <QList>
#include <QString>
#include <memory>

namespace testing_support {

// A rights row: the page's ModuleEnName and the control's (empty: the page
// row itself).
struct TRightName {
    QString page, control;
};

// Adds the operator `code` named `name` on the operators page of `owner`'s
// account set, with every rights row allowed but those of `denied`.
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

    // The database `prefix`... with its owner and listing roles and the
    // server's files installed. False with *error set when a file fails.
    bool Make(const QString& prefix, QString* error)
    {
        const TServerRoles roles = MakeOwnerAndListRoles(ownerPw_, QStringLiteral("list pw"));
        suffix_ = roles.suffix;
        owner_ = roles.owner;
        list_ = roles.list;
        db_ = PgServer::CreateDatabase(prefix);
        if (!InstallServerScripts(db_, owner_, list_,
                                  {QStringLiteral("operator_logins.sql"), QStringLiteral("server_rights.sql")}, error))
            return false;
        ownerCon_ = std::make_unique<TAdoConnection>(QStringLiteral("owner-") + suffix_);
        ownerCon_->Open(ServerParamsAs(db_, owner_, ownerPw_));
        return true;
    }
    void Drop()
    {
        if (suffix_.isEmpty())
            return;
        ownerCon_.reset();
        const QStringList roles = ServerLoginRoles({db_});
        PgServer::DropDatabase(db_);
        DropServerRoles(roles + QStringList{owner_, list_});
        suffix_.clear();
    }

    // The account set's owner, bound by none of the server's rights.
    TAdoConnection& Owner() { return *ownerCon_; }

    // A new operator named "操作员" + its code with every rights row allowed
    // but those of `denied`; its code.
    QString OperatorWithout(const QList<TRightName>& denied)
    {
        const QString code = QStringLiteral("op%1").arg(++operators_);
        AddOperatorWithout(Owner(), code, OperatorName(code), opPw_, denied);
        return code;
    }
    static QString OperatorName(const QString& code) { return QStringLiteral("操作员") + code; }

    // `code` logged in as its own role.
    std::unique_ptr<TAdoConnection> Login(const QString& code)
    {
        TAdoConnection admin;
        admin.Open(PgServer::Params(db_));
        const QString role = admin.Scalar(QStringLiteral("SELECT role_name FROM jxc_operator_logins WHERE usercode = :c"),
                                          {{QStringLiteral("c"), code}})
                                 .toString();
        auto con = std::make_unique<TAdoConnection>(QStringLiteral("op-") + code + suffix_);
        con->Open(ServerParamsAs(db_, role, opPw_));
        return con;
    }

private:
    QString suffix_, owner_, list_, db_;
    const QString ownerPw_ = QStringLiteral("owner pw"), opPw_ = QStringLiteral("op pw");
    std::unique_ptr<TAdoConnection> ownerCon_;
    int operators_ = 0;
};

} // namespace testing_support
