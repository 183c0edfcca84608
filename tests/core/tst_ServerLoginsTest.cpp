// The operators' own server logins on the real server, as the server's
// administrator installs them (scripts/operator_logins.sql and
// scripts/list_names.sql): the account set owned by a role that is not a
// superuser, as the set-up script makes it; each operator a role of its own
// that follows its row; the listing role that reads only names.
#include "core/InputPrompt.h"
#include "core/PasswordHash.h"
#include "core/RunState.h"
#include "core/ServerLogins.h"
#include "core/UnitDm.h"
#include "core/UnitLogin.h"
#include "core/UserRights.h"
#include "core/db/EngineChecks.h"
#include "core/db/TAdoConnection.h"
#include "support/Fixtures.h"
#include "support/ModalDriver.h"
#include "support/ServerLogins.h"
#include "support/TestRegistry.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using testing_support::ModalDriver;
using testing_support::OperatorInput;
using testing_support::PgServer;

class ServerLoginsTest : public QObject {
    Q_OBJECT

    QString suffix_, owner_, list_, dbA_, dbB_, listDb_;
    const QString ownerPw_ = u"owner pw"_s, listPw_ = u"list pw"_s;
    std::unique_ptr<TAdoConnection> ownerA_;

    TConnectionParams as(const QString& db, const QString& role, const QString& password) const
    {
        return testing_support::ServerParamsAs(db, role, password);
    }
    bool opens(const QString& db, const QString& role, const QString& password) const
    {
        return testing_support::ServerLoginOpens(db, role, password);
    }
    // The role the listing role sees for the operator; empty when none.
    QString roleOf(const QString& code) const
    {
        TAdoConnection l;
        l.Open(as(dbA_, list_, listPw_));
        for (const auto& n : server_logins::LoginNames(l))
            if (n.code == code)
                return n.role;
        return QString();
    }
    // As scripts/server does it as the administrator: the account set owned
    // by the program's role, then the logins installed (with the rights the
    // server holds, in an account set).
    void install(const QString& db, const QString& file)
    {
        QString error;
        const QStringList files = file == u"operator_logins.sql"_s ? QStringList{file, u"server_rights.sql"_s}
                                                                   : QStringList{file};
        QVERIFY2(testing_support::InstallServerScripts(db, owner_, list_, files, &error), qPrintable(error));
    }
    void makeRole(TAdoConnection& admin, const QString& role, const QString& password)
    {
        testing_support::MakeServerLoginRole(admin, role, password);
    }
    static QString refusal(TAdoConnection& con, const QString& sql) { return testing_support::ServerRefusal(con, sql); }

private Q_SLOTS:
    void initTestCase()
    {
        JXC_REQUIRE_PG();
        const testing_support::TServerRoles roles = testing_support::MakeOwnerAndListRoles(ownerPw_, listPw_);
        suffix_ = roles.suffix;
        owner_ = roles.owner;
        list_ = roles.list;
        dbA_ = PgServer::CreateDatabase(u"logins_a"_s);
        dbB_ = PgServer::CreateDatabase(u"logins_b"_s);
        listDb_ = PgServer::CreateDatabase(u"logins_list"_s, u"list"_s);
        install(dbA_, u"operator_logins.sql"_s);
        install(dbB_, u"operator_logins.sql"_s);
        install(listDb_, u"list_names.sql"_s);
        ownerA_ = std::make_unique<TAdoConnection>();
        ownerA_->Open(as(dbA_, owner_, ownerPw_));
        QVERIFY(!ownerA_->Scalar(u"SELECT rolsuper FROM pg_roles WHERE rolname = current_user"_s).toBool());
        QVERIFY(server_logins::Installed(*ownerA_));
    }
    void cleanupTestCase()
    {
        if (suffix_.isEmpty())
            return;
        ownerA_.reset();
        const QStringList roles = testing_support::ServerLoginRoles({dbA_, dbB_});
        for (const QString& db : {dbA_, dbB_, listDb_})
            PgServer::DropDatabase(db);
        testing_support::DropServerRoles(roles + QStringList{owner_, list_});
    }

    // Adding, stopping, starting, a new password and deleting an operator
    // change its server role in the same step; the login takes the password
    // as the program compares it (blanks around and letter case aside).
    void loginFollowsTheOperator()
    {
        TOperatorStore store(*ownerA_);
        store.AddOperator(OperatorInput(u"y01"_s, u"营业员甲"_s, u" Kai Men "_s));
        const QString role = roleOf(u"y01"_s);
        QVERIFY(role.startsWith(u"jxc_op_"_s));
        QVERIFY(opens(dbA_, role, NormalizeSecret(u"KAI MEN"_s)));
        QVERIFY(!opens(dbA_, role, u"Kai Men"_s));
        {
            TAdoConnection op;
            op.Open(as(dbA_, role, u"kai men"_s));
            QCOMPARE(op.Scalar(u"SELECT rolsuper FROM pg_roles WHERE rolname = current_user"_s).toBool(), false);
            QCOMPARE(op.Scalar(u"SELECT count(*) FROM ZlUserInfo WHERE UserCode = 'y01'"_s).toInt(), 1);
        }

        store.UpdateOperator(u"y01"_s, OperatorInput(u"y01"_s, u"营业员甲"_s, QString(), u"停用"_s));
        QVERIFY(!opens(dbA_, role, u"kai men"_s));
        store.UpdateOperator(u"y01"_s, OperatorInput(u"y01"_s, u"营业员甲"_s, QString()));
        QVERIFY(opens(dbA_, role, u"kai men"_s));
        store.UpdateOperator(u"y01"_s, OperatorInput(u"y01"_s, u"营业员甲"_s, u"第二个"_s));
        QVERIFY(!opens(dbA_, role, u"kai men"_s));
        QVERIFY(opens(dbA_, role, u"第二个"_s));

        store.DeleteOperator(u"y01"_s);
        QVERIFY(roleOf(u"y01"_s).isEmpty());
        QCOMPARE(ownerA_->Scalar(u"SELECT count(*) FROM pg_roles WHERE rolname = :r"_s, {{u"r"_s, role}}).toInt(), 0);
        QVERIFY(!opens(dbA_, role, u"第二个"_s));
    }

    // The server needs a password: an operator without one is refused
    // before anything is written.
    void serverOperatorNeedsPassword()
    {
        TOperatorStore store(*ownerA_);
        try {
            store.AddOperator(OperatorInput(u"y09"_s, u"无密码"_s, u"  "_s));
            QFAIL("an operator without a password was added");
        } catch (const EDatabaseError& e) {
            QCOMPARE(e.Message(), server_logins::kPasswordNeeded);
        }
        QVERIFY(!store.CodeExists(u"y09"_s));
    }

    // Logged in as itself, an operator changes its own password (it holds
    // at the next login) and nothing of another operator's.
    void operatorChangesOnlyItsOwnPassword()
    {
        TOperatorStore owner(*ownerA_);
        owner.AddOperator(OperatorInput(u"y02"_s, u"营业员乙"_s, u"yi"_s));
        owner.AddOperator(OperatorInput(u"y03"_s, u"营业员丙"_s, u"bing"_s));
        const QString yi = roleOf(u"y02"_s), bing = roleOf(u"y03"_s);
        {
            TAdoConnection op;
            op.Open(as(dbA_, yi, u"yi"_s));
            TOperatorStore self(op);
            self.SetPassword(u"y02"_s, u"yi new"_s);
            try {
                self.SetPassword(u"y03"_s, u"taken"_s);
                QFAIL("an operator changed another operator's password");
            } catch (const EDatabaseError& e) {
                QCOMPARE(e.NativeCode(), u"42501"_s);
            }
            QCOMPARE(refusal(op, u"SELECT jxc_drop_operator_login('y03')"_s), u"42501"_s);
            QCOMPARE(refusal(op, u"SELECT jxc_save_operator_login('y02', NULL)"_s), u"42501"_s);
        }
        QVERIFY(opens(dbA_, yi, u"yi new"_s));
        QVERIFY(!opens(dbA_, yi, u"yi"_s));
        QVERIFY(opens(dbA_, bing, u"bing"_s));
        QVERIFY(!opens(dbA_, bing, u"taken"_s));
        QVERIFY(TOperatorStore(*ownerA_).PasswordMatches(u"y03"_s, u"bing"_s)); // the row rolled back too
    }

    // A clear password is no verifier: the server refuses to store it.
    void serverTakesVerifiersOnly()
    {
        QCOMPARE(refusal(*ownerA_, u"SELECT jxc_save_operator_login('y03', 'bing')"_s), u"22023"_s);
        QVERIFY(opens(dbA_, roleOf(u"y03"_s), u"bing"_s));
    }

    // Before a login the listing role reads the names and nothing else.
    void listingRoleReadsOnlyNames_data()
    {
        QTest::addColumn<bool>("listDb");
        QTest::addColumn<QString>("sql");
        QTest::newRow("operators' rows") << false << u"SELECT UserPassWord FROM ZlUserInfo"_s;
        QTest::newRow("logins table") << false << u"SELECT * FROM jxc_operator_logins"_s;
        QTest::newRow("goods") << false << u"SELECT * FROM ZlSpInfo"_s;
        QTest::newRow("write") << false << u"INSERT INTO ZlSpInfo (SpCode) VALUES ('x')"_s;
        QTest::newRow("make a login") << false << u"SELECT jxc_save_operator_login('y03', NULL)"_s;
        QTest::newRow("role lookup") << false << u"SELECT jxc_operator_role('y03')"_s;
        QTest::newRow("account-set list") << true << u"SELECT DBPwd FROM MultiDBTable"_s;
        QTest::newRow("server folder") << true << u"SELECT * FROM OtherInfo"_s;
    }
    void listingRoleReadsOnlyNames()
    {
        QFETCH(bool, listDb);
        QFETCH(QString, sql);
        TAdoConnection l;
        l.Open(as(listDb ? listDb_ : dbA_, list_, listPw_));
        QCOMPARE(refusal(l, sql), u"42501"_s);
    }
    void listingRoleReadsNames()
    {
        TAdoConnection l;
        l.Open(as(dbA_, list_, listPw_));
        QStringList names;
        for (const auto& n : server_logins::LoginNames(l))
            names << n.code + u' ' + n.name + u' ' + (n.role.isEmpty() ? u"-"_s : u"role"_s);
        names.sort();
        QCOMPARE(names, (QStringList{u"admin 超级管理员 -"_s, u"y02 营业员乙 role"_s, u"y03 营业员丙 role"_s}));
        {
            TAdoConnection admin;
            admin.Open(PgServer::Params(listDb_));
            admin.Execute(u"INSERT INTO MultiDBTable (DBName) VALUES ('分店')"_s);
        }
        TAdoConnection list;
        list.Open(as(listDb_, list_, listPw_));
        QVERIFY(server_logins::AccountSetNames(list).contains(u"分店"_s));
    }

    // An operator of one account set cannot even connect to another; a
    // role without a grant connects to neither.
    void operatorStaysInItsAccountSet()
    {
        const QString bing = roleOf(u"y03"_s);
        QVERIFY(opens(dbA_, bing, u"bing"_s));
        QVERIFY(!opens(dbB_, bing, u"bing"_s));
        QVERIFY(!opens(listDb_, bing, u"bing"_s));
        const QString stranger = u"t_stranger_"_s + suffix_;
        {
            TAdoConnection admin;
            admin.Open(PgServer::Params(u"postgres"_s));
            makeRole(admin, stranger, u"s"_s);
        }
        const bool inA = opens(dbA_, stranger, u"s"_s), inList = opens(listDb_, stranger, u"s"_s);
        TAdoConnection admin;
        admin.Open(PgServer::Params(u"postgres"_s));
        admin.Execute(u"DROP ROLE %1"_s.arg(stranger));
        QVERIFY(!inA);
        QVERIFY(!inList);
    }

    // The login is a connection as the operator's role: the server checks
    // the password, and the session is the operator's from then on.
    void loginIsTheServers_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("in");
        QTest::newRow("right, other case and blanks") << u" BING "_s << true;
        QTest::newRow("wrong") << u"bong"_s << false;
        QTest::newRow("empty") << QString() << false;
    }
    void loginIsTheServers()
    {
        QFETCH(QString, password);
        QFETCH(bool, in);
        QTemporaryDir dir;
        TAdoConnection con;
        con.Open(as(dbA_, owner_, ownerPw_));
        TLoginService svc(con);
        QCOMPARE(svc.ActiveByCode(u"Y03"_s)->Name, u"营业员丙"_s);
        const auto r = svc.Login(u"y03"_s, u"营业员丙"_s, password, dir.filePath(u"SysSet.ini"_s));
        QCOMPARE(r == TLoginService::TLoginResult::LoggedIn, in);
        QCOMPARE(con.Scalar(u"SELECT session_user"_s).toString(), in ? roleOf(u"y03"_s) : owner_);
    }

    // The built-in admin without a server login gets in with its stored
    // (empty) password only to choose one; then it logs in as itself and
    // manages the operators, which another operator cannot.
    void adminChoosesPasswordFirst()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(u"SysSet.ini"_s);
        TAdoConnection con;
        con.Open(as(dbA_, owner_, ownerPw_));
        TLoginService svc(con);
        // An operator from before the logins: refused until it has one.
        {
            TAdoConnection admin;
            admin.Open(PgServer::Params(dbA_));
            admin.Execute(u"INSERT INTO ZlUserInfo (UserCode, UserName, UserPassWord, UseState) "
                          "VALUES ('old1', '老员工', '', 1)"_s);
        }
        QCOMPARE(svc.Login(u"old1"_s, u"老员工"_s, QString(), ini), TLoginService::TLoginResult::NoServerLogin);
        QCOMPARE(svc.Login(u"nobody"_s, u"无此人"_s, u"x"_s, ini), TLoginService::TLoginResult::Refused);
        QCOMPARE(svc.Login(u"admin"_s, u"超级管理员"_s, u"x"_s, ini), TLoginService::TLoginResult::Refused);
        QCOMPARE(svc.Login(u"admin"_s, u"超级管理员"_s, QString(), ini),
                 TLoginService::TLoginResult::MustChoosePassword);
        QCOMPARE(con.Scalar(u"SELECT session_user"_s).toString(), owner_);
        svc.SetPassword(u"admin"_s, u"管理 1"_s);
        QCOMPARE(svc.Login(u"admin"_s, u"超级管理员"_s, u"管理 1"_s, ini), TLoginService::TLoginResult::LoggedIn);
        QCOMPARE(con.Scalar(u"SELECT session_user"_s).toString(), roleOf(u"admin"_s));
        TOperatorStore(con).AddOperator(OperatorInput(u"y04"_s, u"营业员丁"_s, u"ding"_s));
        QVERIFY(opens(dbA_, roleOf(u"y04"_s), u"ding"_s));

        TAdoConnection op;
        op.Open(as(dbA_, roleOf(u"y03"_s), u"bing"_s));
        try {
            TOperatorStore(op).AddOperator(OperatorInput(u"y05"_s, u"营业员戊"_s, u"wu"_s));
            QFAIL("an operator without the right added an operator");
        } catch (const EDatabaseError& e) {
            QCOMPARE(e.NativeCode(), u"42501"_s);
        }
        QVERIFY(!TOperatorStore(con).CodeExists(u"y05"_s));
    }

    // The login window of a fresh server account set: admin, with the
    // empty default password, is made to choose a server password (not
    // empty, typed twice alike) and is then logged in as itself.
    void loginWindowMakesAdminChoose()
    {
        QTemporaryDir app;
        const QString savedApp = AppPath;
        const int savedIfLogin = gIfLogin;
        AppPath = app.path() + u'/';
        gIfLogin = 0;
        Tdm* savedDm = dm;
        dm = new Tdm;
        const auto restore = qScopeGuard([&] {
            delete dm;
            dm = savedDm;
            AppPath = savedApp;
            gIfLogin = savedIfLogin;
        });
        dm->ADOCon.Open(as(dbB_, owner_, ownerPw_));

        QStringList boxes;
        QStringList answers{QString(u" "_s), u"新 密码"_s, u"不同"_s, u"新 密码"_s, u"新 密码"_s};
        ModalDriver driver;
        driver.onDialog = [&](QDialog& d) -> int {
            if (auto* box = qobject_cast<QMessageBox*>(&d)) {
                boxes << box->text();
                return QMessageBox::Ok;
            }
            auto* prompt = qobject_cast<TfrmInputPrompt*>(&d);
            if (!prompt || answers.isEmpty())
                return QDialog::Rejected;
            if (prompt->edtValue->echoMode() != QLineEdit::Password)
                boxes << u"unmasked"_s;
            prompt->edtValue->setText(answers.takeFirst());
            return QDialog::Accepted;
        };
        TfrmLogin frm;
        frm.FormShow();
        QCOMPARE(frm.cbbName->currentText(), u"超级管理员"_s);
        frm.edtPassWord->clear();
        frm.btnLoginClick();
        QVERIFY(frm.CanLogin());
        QVERIFY(answers.isEmpty());
        QCOMPARE(boxes, (QStringList{u"服务器账套的管理员还没有服务器登录密码，请先为管理员设置密码（不能为空）。"_s,
                                     server_logins::kPasswordNeeded, u"两次输入的密码不一致，请重新输入。"_s}));
        QCOMPARE(CurUserCode, u"admin"_s);
        const QString role = dm->ADOCon.Scalar(u"SELECT session_user"_s).toString();
        QVERIFY2(role.startsWith(u"jxc_op_"_s), qPrintable(role));
        QVERIFY(opens(dbB_, role, u"新 密码"_s));
    }

    // The right to manage the operators is the server's: without it an
    // operator can neither add one nor give itself rights or touch another
    // operator's row, sent directly; the rights row gives and takes it.
    void rightsRowGivesManaging()
    {
        TOperatorStore owner(*ownerA_);
        owner.AddOperator(OperatorInput(u"y06"_s, u"营业员己"_s, u"ji"_s));
        int managingKey = 0;
        for (const TRightRow& r : owner.LoadRights(u"y06"_s))
            if (r.ModuleEnName == u"mmOperMan"_s)
                managingKey = r.MainKey;
        QVERIFY(managingKey > 0);

        TAdoConnection op;
        op.Open(as(dbA_, roleOf(u"y06"_s), u"ji"_s));
        auto adds = [&](const QString& code) {
            try {
                TOperatorStore(op).AddOperator(OperatorInput(code, u"新人"_s + code, u"pw"_s));
                return QString();
            } catch (const EDatabaseError& e) {
                return e.NativeCode();
            }
        };
        QCOMPARE(adds(u"y07"_s), u"42501"_s);
        QCOMPARE(refusal(op, u"UPDATE ZlUserModule SET CanPop = 1 WHERE UserCode = 'y06'"_s), u"42501"_s);
        QCOMPARE(refusal(op, u"UPDATE ZlUserInfo SET UserName = '改名' WHERE UserCode = 'y03'"_s), u"42501"_s);
        QCOMPARE(refusal(op, u"DELETE FROM ZlUserInfo WHERE UserCode = 'y03'"_s), u"42501"_s);
        // Its own row's password column, and not another's.
        QCOMPARE(op.Execute(u"UPDATE ZlUserInfo SET UserPassWord = 'x' WHERE UserCode = 'y06'"_s), 1);
        QCOMPARE(op.Execute(u"UPDATE ZlUserInfo SET UserPassWord = 'x' WHERE UserCode = 'y03'"_s), 0);

        owner.SaveRights(u"y06"_s, {{managingKey, 1}});
        QCOMPARE(adds(u"y07"_s), QString());
        QVERIFY(opens(dbA_, roleOf(u"y07"_s), u"pw"_s));
        owner.SaveRights(u"y06"_s, {{managingKey, 0}});
        QCOMPARE(adds(u"y08"_s), u"42501"_s);
        QVERIFY(!owner.CodeExists(u"y08"_s));
    }

    // Deleting a document of each kind is the server's right: refused
    // without the rights row, sent directly; allowed once the rights page
    // stores it, and refused again when it is taken away.
    void deletingDocumentsIsTheServers_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("table");
        QTest::newRow("purchase") << u"mmCKJH"_s << u"CKJH"_s;
        QTest::newRow("purchase return") << u"mmCKTH"_s << u"CKTH"_s;
        QTest::newRow("sale") << u"mmSXCH"_s << u"SXCH"_s;
        QTest::newRow("sale return") << u"mmSXTH"_s << u"SXTH"_s;
    }
    void deletingDocumentsIsTheServers()
    {
        QFETCH(QString, page);
        QFETCH(QString, table);
        const QString code = u"d_"_s + page.right(4).toLower();
        TOperatorStore owner(*ownerA_);
        owner.AddOperator(OperatorInput(code, u"删单"_s + code, u"del"_s));
        int pageKey = 0, deleteKey = 0;
        const QList<TRightRow> rows = owner.LoadRights(code);
        for (const TRightRow& r : rows)
            if (r.ModuleEnName == page && r.IfForm == 1)
                pageKey = r.MainKey;
        for (const TRightRow& r : rows)
            if (r.ModuleEnName == u"btnDel"_s && r.UpKey == pageKey)
                deleteKey = r.MainKey;
        QVERIFY(pageKey > 0 && deleteKey > 0);
        {
            TAdoConnection admin;
            admin.Open(PgServer::Params(dbA_));
            admin.Execute(u"INSERT INTO %1 (BillCode) VALUES ('T1'), ('T2')"_s.arg(table));
        }
        TAdoConnection op;
        op.Open(as(dbA_, roleOf(code), u"del"_s));
        const QString del = u"DELETE FROM %1 WHERE BillCode = '%2'"_s.arg(table);
        QCOMPARE(refusal(op, del.arg(u"T1"_s)), u"42501"_s);
        owner.SaveRights(code, {{pageKey, 1}, {deleteKey, 1}});
        QCOMPARE(op.Execute(del.arg(u"T1"_s)), 1);
        owner.SaveRights(code, {{deleteKey, 0}});
        QCOMPARE(refusal(op, del.arg(u"T2"_s)), u"42501"_s);
        QCOMPARE(ownerA_->Scalar(u"SELECT count(*) FROM %1 WHERE BillCode = 'T2'"_s.arg(table)).toInt(), 1);
    }
};

JXC_TEST(ServerLoginsTest)
#include "tst_ServerLoginsTest.moc"
