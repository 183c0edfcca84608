// The login window of a server account set on the desktop, as a workstation
// that keeps only the listing login opens it: the operator's password typed
// into the real window is checked by the server (a wrong one is refused
// with the login's message), and the right one makes the session the
// operator's own.
#include "DesktopInput.h"
#include "DesktopSteps.h"

#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitLogin.h"
#include "core/UserRights.h"
#include "support/Fixtures.h"
#include "support/ServerLogins.h"
#include "support/TestRegistry.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>

namespace tst_ServerLoginWindowTest {

using namespace Qt::StringLiterals;
using namespace desktop;
using testing_support::PgServer;

namespace {
// Gives null when the topmost modal window is of another class or there is none. The steps below
// use the result unchecked, so each of them comes after a WaitModal for that class.
template <class T> T* active() { return qobject_cast<T*>(QApplication::activeModalWidget()); }
} // namespace

class ServerLoginWindowTest : public QObject {
    Q_OBJECT

    QString suffix_, owner_, list_, db_;
    const QString ownerPw_ = u"owner pw"_s, listPw_ = u"list pw"_s;

    // Only the user and password change; the other settings stay those of the test's database, so
    // db_ must be set before the first call.
    TConnectionParams as(const QString& role, const QString& password) const
    {
        TConnectionParams p = PgServer::Params(db_);
        p.user = role;
        p.password = password;
        return p;
    }

private Q_SLOTS:
    void initTestCase()
    {
        JXC_REQUIRE_DESKTOP();
        JXC_REQUIRE_PG();
        // Roles belong to the whole PostgreSQL server, not to one database, so ten random hex
        // digits keep these names apart from those of another run.
        suffix_ = QUuid::createUuid().toString(QUuid::Id128).left(10);
        owner_ = u"t_owner_"_s + suffix_;
        list_ = u"t_list_"_s + suffix_;
        {
            TAdoConnection admin;
            admin.Open(PgServer::Params(u"postgres"_s));
            testing_support::MakeServerLoginRole(admin, owner_, ownerPw_);
            testing_support::MakeServerLoginRole(admin, list_, listPw_);
        }
        db_ = PgServer::CreateDatabase(u"desk_login"_s);
        QString error;
        testing_support::InstallServerScripts(db_, owner_, list_, {u"operator_logins.sql"_s, u"server_rights.sql"_s}, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        TAdoConnection owner;
        owner.Open(as(owner_, ownerPw_));
        TOperatorInput in;
        in.code = u"y01"_s;
        in.name = u"营业员甲"_s;
        // Stored in mixed case: the test later logs in with "KAI MEN", while "kai man", one letter
        // off, must be refused.
        in.password = in.password2 = u"Kai Men"_s;
        in.state = kStateInUse;
        TOperatorStore(owner).AddOperator(in);
    }
    void cleanupTestCase()
    {
        // QTest calls this even when initTestCase was skipped; with no database created there is
        // no table to read role names from.
        if (db_.isEmpty())
            return;
        QStringList roles;
        try {
            // The names must be read while the database still exists, since the tables go with it.
            // If one of the tables is missing, the whole UNION fails and the list stays empty; the
            // owner and listing roles are dropped all the same.
            TAdoConnection admin;
            admin.Open(PgServer::Params(db_));
            QSqlQuery q = admin.Exec(u"SELECT role_name FROM jxc_operator_logins UNION "
                                     "SELECT role_name FROM jxc_login_roles UNION SELECT role_name FROM jxc_server_rights"_s);
            while (q.next())
                roles << q.value(0).toString();
        } catch (const EDatabaseError&) {
        }
        // The database goes before the roles: PostgreSQL refuses to drop a role that still owns
        // objects or holds privileges in a database.
        PgServer::DropDatabase(db_);
        TAdoConnection admin;
        admin.Open(PgServer::Params(u"postgres"_s));
        for (const QString& r : roles + QStringList{owner_, list_})
            admin.Execute(u"DROP ROLE IF EXISTS \"%1\""_s.arg(r));
    }

    void operatorTypesItsPassword()
    {
        QTemporaryDir app;
        const QString savedApp = AppPath, savedLast = gLastLoginUser;
        const int savedIfLogin = gIfLogin;
        const TEngine savedType = gEngine;
        Tdm* savedDm = dm;
        AppPath = app.path() + u'/';
        gIfLogin = 1;
        gLastLoginUser = u"y01"_s;
        gEngine = TEngine::Server;
        dm = new Tdm;
        // A failing QVERIFY2 returns from the function at once, so the globals are put back by a
        // guard. The test's own dm is deleted before the engine setting reverts.
        const auto restore = qScopeGuard([&] {
            delete dm;
            dm = savedDm;
            AppPath = savedApp;
            gIfLogin = savedIfLogin;
            gLastLoginUser = savedLast;
            gEngine = savedType;
        });
        dm->ADOCon.Open(as(list_, listPw_));

        bool loggedIn = false;
        DesktopScript s;
        // RunLogin returns only after the login is over, so a zero timer starts it from the event
        // loop; this step then ends and the following ones can work the window.
        s.Do(u"the login window"_s, [&] { QTimer::singleShot(0, [&] { loggedIn = RunLogin(); }); })
            .WaitModal("TfrmLogin")
            .Check(u"the operator shown"_s, [] { return active<TfrmLogin>()->cbbName->currentText() == u"营业员甲"_s; })
            .WaitFocus(u"the password"_s, [] { return active<TfrmLogin>()->edtPassWord; })
            .Type(u"kai man"_s)
            .Key(Qt::Key_Return)
            .WaitModal("QMessageBox")
            .Check(u"the login's refusal"_s,
                   [] {
                       return active<QMessageBox>()->text() ==
                              u"登陆失败，登陆用户或密码错误，请重新输入您的密码。"_s;
                   })
            .Key(Qt::Key_Return)
            .WaitModal("TfrmLogin")
            .WaitFocus(u"the password again"_s, [] { return active<TfrmLogin>()->edtPassWord; })
            .Type(u"KAI MEN"_s) // the whole text was selected: typing replaces it
            .Until(u"the password typed"_s, [] { return active<TfrmLogin>()->edtPassWord->text() == u"KAI MEN"_s; })
            .Do(u"a picture"_s, [] { GrabScreenIfAsked(u"server-login"_s); })
            .Click(u"登 陆"_s, [] { return active<TfrmLogin>()->btnLogin; })
            .WaitNoModal();
        QVERIFY2(s.Run(), qPrintable(s.Failure()));
        QVERIFY(loggedIn);
        QCOMPARE(CurUserCode, u"y01"_s);
        // session_user stays the same under SET ROLE, so a name with the operator prefix, instead
        // of the t_list_ one the connection was opened with, shows a new login.
        const QString role = dm->ADOCon.Scalar(u"SELECT session_user"_s).toString();
        QVERIFY2(role.startsWith(u"jxc_op_"_s), qPrintable(role));
        // The test adds no goods, so zero is expected; the query runs under the operator's own
        // role.
        QCOMPARE(dm->ADOCon.Scalar(u"SELECT count(*) FROM ZlSpInfo"_s).toInt(), 0);
    }
};

JXC_TEST(ServerLoginWindowTest)
} // namespace tst_ServerLoginWindowTest
#include "tst_ServerLoginWindowTest.moc"
