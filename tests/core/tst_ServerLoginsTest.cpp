// The operators' own server logins on the real server, as the server's
// administrator installs them (scripts/secret_checks.sql,
// scripts/operator_logins.sql and scripts/list_names.sql): the account set
// owned by a role that is not a superuser, as the set-up script makes it;
// each operator a role of its own that follows its row; the listing role
// that reads only names and has the server check secrets; a workstation of
// the shared login moved to the listing login; what the connection
// settings keep; the backup right.
#include "ui/InputPrompt.h"
#include "core/IniFile.h"
#include "core/Secrets.h"
#include "core/Settings.h"
#include "ui/UnitSelectDB.h"
#include "core/PasswordHash.h"
#include "core/RunState.h"
#include "core/ServerLogins.h"
#include "core/UnitDm.h"
#include "ui/UnitLogin.h"
#include "ui/UnitNetConfig.h"
#include "core/UserRights.h"
#include "core/db/EngineChecks.h"
#include "core/db/TAdoConnection.h"
#include "support/Fixtures.h"
#include "support/ModalDriver.h"
#include "support/ServerLogins.h"
#include "support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace tst_ServerLoginsTest {

using namespace Qt::StringLiterals;
using testing_support::ModalDriver;
using testing_support::OperatorInput;
using testing_support::PgServer;

class ServerLoginsTest : public QObject {
    Q_OBJECT

    QString suffix_, owner_, list_, dbA_, dbB_, dbC_, listDb_, ops_;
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
    static QString sqlFile(const QString& name) { return testing_support::ServerScript(name); }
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
    static void makeRole(TAdoConnection& admin, const QString& role, const QString& password)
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
        dbC_ = PgServer::CreateDatabase(u"logins_c"_s);
        listDb_ = PgServer::CreateDatabase(u"logins_list"_s, u"list"_s);
        install(dbA_, u"operator_logins.sql"_s);
        install(dbB_, u"operator_logins.sql"_s);
        install(dbC_, u"operator_logins.sql"_s);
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
        const QStringList roles = testing_support::ServerLoginRoles({dbA_, dbB_, dbC_});
        for (const QString& db : {dbA_, dbB_, dbC_, listDb_})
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
        QTest::newRow("hint answers") << false << u"SELECT UserDaan FROM ZlUserInfo"_s;
        QTest::newRow("secret check inside") << false << u"SELECT jxc_secret_challenge('x', 'y')"_s;
        QTest::newRow("admin's login given away") << false << u"SELECT jxc_put_operator_login('admin', NULL)"_s;
        QTest::newRow("account-set list") << true << u"SELECT DBPwd FROM MultiDBTable"_s;
        QTest::newRow("server folder") << true << u"SELECT * FROM OtherInfo"_s;
        QTest::newRow("workstations' login") << true << u"SELECT * FROM jxc_listing_login()"_s;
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
        QVERIFY(server_logins::ListingOnly(list));
        QVERIFY(server_logins::ListingOnly(l));
        QVERIFY(!server_logins::ListingOnly(*ownerA_));
    }

    // The account-set password is checked by the server: the listing role
    // hands in a proof of the typed password and gets yes or no, for the
    // stored form and for a plain legacy value (which the first match
    // replaces by the stored form); a wrong password changes nothing.
    void accountSetPasswordIsTheServers_data()
    {
        QTest::addColumn<bool>("hashed");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");
        QTest::newRow("stored form, right") << true << u" ZhangTao 密 "_s << true;
        QTest::newRow("stored form, wrong") << true << u"zhangtao"_s << false;
        QTest::newRow("plain, right") << false << u"zhangtao 密"_s << true;
        QTest::newRow("plain, wrong") << false << u"zhangtao 蜜"_s << false;
        QTest::newRow("plain, empty typed") << false << QString() << false;
    }
    void accountSetPasswordIsTheServers()
    {
        QFETCH(bool, hashed);
        QFETCH(QString, typed);
        QFETCH(bool, matches);
        const QString name = u"密码账套 "_s + QString::fromLatin1(QTest::currentDataTag());
        const QString stored = hashed ? HashSecret(u"ZhangTao 密"_s) : u" ZhangTao 密"_s;
        TAdoConnection admin;
        admin.Open(PgServer::Params(listDb_));
        admin.Execute(u"INSERT INTO MultiDBTable (DBName, DBPwd) VALUES (:n, :p)"_s, {{u"n"_s, name}, {u"p"_s, stored}});
        TAdoConnection list;
        list.Open(as(listDb_, list_, listPw_));
        QCOMPARE(server_logins::CheckAccountSetPassword(list, name, typed), matches);
        QCOMPARE(server_logins::CheckAccountSetPassword(list, u"没有的账套"_s, typed), false);
        const QString after =
            admin.Scalar(u"SELECT DBPwd FROM MultiDBTable WHERE DBName = :n"_s, {{u"n"_s, name}}).toString();
        // The server keeps the derived form of what the program wrote.
        if (matches && !hashed)
            QVERIFY(IsDerivedSecret(after) && SecretMatches(after, typed));
        else
            QCOMPARE(after, DerivedSecret(stored));
        // The next check takes the same password again.
        QCOMPARE(server_logins::CheckAccountSetPassword(list, name, u"ZHANGTAO 密"_s), true);
    }

    // The forgotten password, before a login as the listing role: the
    // server checks the hint answer and sets the
    // row's and the login's password in one step; the next login takes it.
    // A wrong answer changes nothing.
    void recoveryIsTheServers()
    {
        const QString code = u"r01"_s, name = u"找回"_s + code;
        TOperatorStore(*ownerA_).AddOperator(testing_support::OperatorInput(code, name, u"old pw"_s));
        ownerA_->Execute(u"UPDATE ZlUserInfo SET UserWenTi = '母亲的名字', UserDaan = :a WHERE UserCode = :c"_s,
                         {{u"a"_s, HashSecret(u"Li Hua"_s)}, {u"c"_s, code}});
        QTemporaryDir dir;
        const QString ini = dir.filePath(u"SysSet.ini"_s);
        TAdoConnection con;
        con.Open(as(dbA_, list_, listPw_));
        TLoginService svc(con);
        QCOMPARE(svc.HintQuestion(name), std::optional<QString>(u"母亲的名字"_s));
        QVERIFY(!svc.HintQuestion(u"无此人"_s));

        QVERIFY(!svc.FindByHint(name, u"母亲的名字"_s, u"li ming"_s));
        QVERIFY(!svc.Recover(name, u"母亲的名字"_s, u"li ming"_s, u"taken"_s));
        QVERIFY(!svc.Recover(name, u"父亲的名字"_s, u"li hua"_s, u"taken"_s));
        QVERIFY(opens(dbA_, roleOf(code), u"old pw"_s));
        QVERIFY(TOperatorStore(*ownerA_).PasswordMatches(code, u"old pw"_s));

        QCOMPARE(svc.FindByHint(name, u" 母亲的名字 "_s, u" LI HUA "_s)->Code, code);
        QVERIFY(svc.Recover(name, u"母亲的名字"_s, u"li hua"_s, u"New Pw"_s));
        QVERIFY(!opens(dbA_, roleOf(code), u"old pw"_s));
        QVERIFY(TOperatorStore(*ownerA_).PasswordMatches(code, u"new pw"_s));
        // What the server keeps of the answer is its derived form, which
        // the program still compares (a copy on a file).
        const QString answer =
            ownerA_->Scalar(u"SELECT UserDaan FROM ZlUserInfo WHERE UserCode = :c"_s, {{u"c"_s, code}}).toString();
        QVERIFY(IsDerivedSecret(answer) && SecretMatches(answer, u"li hua"_s));
        QCOMPARE(svc.Login(code, name, u"new pw"_s, ini), TLoginService::TLoginResult::LoggedIn);
        QCOMPARE(con.Scalar(u"SELECT session_user"_s).toString(), roleOf(code));
    }

    // A workstation set up with the shared login (its password sealed in
    // SysSet.ini) is asked once to move to the listing login: refusing
    // keeps everything and says what is needed; a wrong administrator's
    // password changes nothing; with the right one the file holds only the
    // listing login, readable without the key file, and the next start
    // asks no more.
    void sharedLoginMovesOnceWithConsent()
    {
        // The listing login as scripts/server keeps it: the password in a
        // file of the server's.
        QTemporaryDir kept;
        const QString pwFile = kept.filePath(u"listing-role.password"_s);
        {
            QFile f(pwFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(listPw_.toUtf8() + '\n');
        }
        QFile::setPermissions(kept.path(), QFileDevice::Permissions(0x7755));
        QFile::setPermissions(pwFile, QFileDevice::Permissions(0x6444));
        {
            TAdoConnection admin;
            admin.Open(PgServer::Params(listDb_));
            admin.Execute(u"ALTER FUNCTION jxc_listing_login() SET jxc.listing_login = '%1'"_s.arg(list_));
            admin.Execute(u"ALTER FUNCTION jxc_listing_login() SET jxc.listing_password_file = '%1'"_s.arg(pwFile));
            // The list database is the program's role's, as the set-up makes it.
            admin.Execute(u"ALTER DATABASE \"%1\" OWNER TO %2"_s.arg(listDb_, owner_));
        }
        QTemporaryDir app;
        const QString savedApp = AppPath;
        const TEngine savedType = gEngine;
        AppPath = app.path() + u'/';
        gEngine = TEngine::Server;
        const auto restore = qScopeGuard([&] {
            AppPath = savedApp;
            gEngine = savedType;
        });
        const QString ini = SettingsFilePath(AppPath);
        TIniFile(ini).WriteString(kSecServercfg, u"LoginNetName"_s, owner_);
        WriteServerPassword(ini, AppPath, u"PWD"_s, ownerPw_);
        const auto iniText = [&] {
            QFile f(ini);
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        };
        const QString before = iniText();

        QStringList passwords{QString(), u"wrong"_s, ownerPw_};
        QList<QString> shown;
        ModalDriver driver;
        driver.onDialog = [&](QDialog& d) -> int {
            auto* frm = qobject_cast<TfrmMoveLogin*>(&d);
            if (!frm)
                return QDialog::Rejected;
            shown << frm->edtName->text();
            // The whole text is in view, its first and last lines included:
            // the window is as high as its lines need at its width.
            if (frm->height() < frm->layout()->totalHeightForWidth(frm->width()) ||
                frm->minimumHeight() < frm->layout()->totalHeightForWidth(frm->width()))
                shown << u"text cut off"_s;
            const QString pw = passwords.takeFirst();
            if (pw.isNull())
                return QDialog::Rejected;
            frm->edtPwd->setText(pw);
            return QDialog::Accepted;
        };
        const auto offer = [&] {
            TfrmSelectDB sel;
            TConnectionParams p = as(listDb_, ReadServerLink(ini, AppPath).LoginNetName,
                                     ReadServerLink(ini, AppPath).PWD);
            sel.Manager.OpenServerList(p);
            return sel.OfferListingMove();
        };
        const auto boxes = [&] { return driver.boxTexts(); };
        QVERIFY(!offer());
        QCOMPARE(iniText(), before);
        QCOMPARE(boxes().size(), 1);
        QVERIFY(boxes().last().contains(u"需要服务器管理员输入该登录的密码"_s));

        QVERIFY(offer());
        QCOMPARE(shown, (QStringList{owner_, owner_, owner_}));
        QCOMPARE(boxes().size(), 3);
        QVERIFY(boxes().at(1).startsWith(u"服务器拒绝了输入的登录名或密码，未做任何修改。"_s));
        QVERIFY(boxes().last().startsWith(u"此工作站已改用"_s));

        QFile::remove(SecretKeyFile(AppPath));
        const QString after = iniText();
        QVERIFY(!after.contains(kProtectedSecretMarker));
        QVERIFY(!after.contains(owner_));
        const TServerLinkSettings link = ReadServerLink(ini, AppPath);
        QCOMPARE(link.LoginNetName, list_);
        QCOMPARE(link.PWD, listPw_);
        QVERIFY(!offer());
        QCOMPARE(shown.size(), 3);

        // Saved again in 服务器连接设置, the moved workstation keeps the
        // listing login as it is: no sealed password, no key file.
        {
            TfrmNetConfig dlg;
            QCOMPARE(dlg.edtName->text(), list_);
            dlg.edtIP->setText(u"192.168.1.20"_s);
            QTest::mouseClick(dlg.btnYes, Qt::LeftButton);
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
        }
        QVERIFY(!iniText().contains(kProtectedSecretMarker));
        QVERIFY(!QFileInfo::exists(SecretKeyFile(AppPath)));
        QCOMPARE(ReadServerLink(ini, AppPath).ServerIP, u"192.168.1.20"_s);
        QCOMPARE(ReadServerLink(ini, AppPath).PWD, listPw_);
        QVERIFY(!offer());
    }

    // A new workstation set up in 服务器连接设置 with the listing login keeps
    // it without sealing: no sealed password and no SysSet.key, and the
    // login it keeps opens the list on the server. A workstation that still
    // holds the shared login's sealed password keeps it sealed until the
    // administrator moves it.
    void netConfigKeepsNoSealedPassword()
    {
        QTemporaryDir app;
        const QString savedApp = AppPath;
        AppPath = app.path() + u'/';
        const auto restore = qScopeGuard([&] { AppPath = savedApp; });
        const QString ini = SettingsFilePath(AppPath);
        const TConnectionParams server = PgServer::Params(listDb_);
        const auto save = [&](const std::function<void(TfrmNetConfig&)>& type) {
            ModalDriver driver;
            TfrmNetConfig dlg;
            type(dlg);
            QTest::mouseClick(dlg.btnYes, Qt::LeftButton);
            return dlg.result() == QDialog::Accepted;
        };
        QVERIFY(save([&](TfrmNetConfig& dlg) {
            dlg.btnLan->setChecked(true);
            dlg.edtIP->setText(server.host);
            dlg.edtPort->setText(QString::number(server.port));
            dlg.edtName->setText(list_);
            dlg.edtPwd->setText(listPw_);
        }));
        QFile f(ini);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY(!text.contains(kProtectedSecretMarker));
        QVERIFY(!text.contains(listPw_));
        QVERIFY(!QFileInfo::exists(SecretKeyFile(AppPath)));
        QVERIFY(!KeepsSharedServerLogin(ini));
        const TServerLinkSettings link = ReadServerLink(ini, AppPath);
        TConnectionParams kept = server;
        kept.host = link.ServerIP;
        kept.port = link.Port(kServerPortAccountSet).toInt();
        kept.user = link.LoginNetName;
        kept.password = link.PWD;
        {
            TAdoConnection listing;
            listing.Open(kept);
            QVERIFY(server_logins::ListingOnly(listing));
            server_logins::AccountSetNames(listing);
        }

        WriteServerPassword(ini, AppPath, u"PWD"_s, ownerPw_);
        QVERIFY(KeepsSharedServerLogin(ini));
        QVERIFY(save([&](TfrmNetConfig& dlg) {
            QCOMPARE(dlg.edtPwd->text(), ownerPw_);
            dlg.edtIP->setText(u"192.168.1.21"_s);
        }));
        QVERIFY(KeepsSharedServerLogin(ini));
        QCOMPARE(ReadServerLink(ini, AppPath).PWD, ownerPw_);
    }

    // The server backup is the operator's own right (the rights row
    // mmBackup): refused without it, the dump written with it, as the
    // operator's own role; the built-in admin always has it.
    void backupIsTheOperatorsRight()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + u"/Backup"_s;
        QDir().mkpath(folder);
        for (const QString& p : {dir.path(), folder})
            QFile::setPermissions(p, QFileDevice::Permissions(0x7777));
        {
            TAdoConnection admin;
            admin.Open(PgServer::Params(listDb_));
            if (admin.Scalar(u"SELECT count(*) FROM pg_hba_file_rules WHERE type = 'local' AND auth_method = 'peer'"_s)
                        .toInt() == 0
                && !PgServer::Required())
                QSKIP("the test server predates the socket login of scripts/pg");
            QSqlQuery q(admin.Database());
            QVERIFY2(q.exec(sqlFile(u"backup_account_set.sql"_s)), qPrintable(q.lastError().text()));
            admin.Execute(u"ALTER FUNCTION backup_account_set(text) SET jxc.backup_folder = '%1'"_s.arg(folder));
            // As scripts/server does for each account set.
            TAdoConnection adminA;
            adminA.Open(PgServer::Params(dbA_));
            const QString ops =
                adminA.Scalar(u"SELECT role_name FROM jxc_login_roles WHERE kind = 'operators'"_s).toString();
            const QString bk = adminA.Scalar(u"SELECT role_name FROM jxc_login_roles WHERE kind = 'backup'"_s).toString();
            QVERIFY(bk.startsWith(u"jxc_bk_"_s));
            admin.Execute(u"GRANT CONNECT ON DATABASE \"%1\" TO %2"_s.arg(listDb_, ops));
            ops_ = ops;
            admin.Execute(u"INSERT INTO jxc_backup_roles (dbname, role_name) VALUES (:d, :r)"_s,
                          {{u"d"_s, dbA_}, {u"r"_s, bk}});
            admin.Execute(u"GRANT EXECUTE ON FUNCTION backup_account_set(text) TO %1"_s.arg(bk));
        }
        const auto closeList = qScopeGuard([&] {
            TAdoConnection admin;
            admin.Open(PgServer::Params(listDb_));
            admin.Execute(u"REVOKE CONNECT ON DATABASE \"%1\" FROM %2"_s.arg(listDb_, ops_));
        });
        TOperatorStore owner(*ownerA_);
        owner.AddOperator(testing_support::OperatorInput(u"b01"_s, u"备份员"_s, u"bk"_s));
        int backupKey = 0;
        for (const TRightRow& r : owner.LoadRights(u"b01"_s))
            if (r.ModuleEnName == u"mmBackup"_s)
                backupKey = r.MainKey;
        QVERIFY(backupKey > 0);
        owner.SaveRights(u"b01"_s, {{backupKey, 0}});
        const auto backup = [&] {
            TAdoConnection op;
            op.Open(as(listDb_, roleOf(u"b01"_s), u"bk"_s));
            try {
                op.Exec(u"SELECT backup_account_set(:d)"_s, {{u"d"_s, dbA_}});
                return QString();
            } catch (const EDatabaseError& e) {
                return e.NativeCode() + u' ' + e.Message();
            }
        };
        QVERIFY(backup().startsWith(u"42501"_s));
        QVERIFY(QDir(folder).isEmpty());
        owner.SaveRights(u"b01"_s, {{backupKey, 1}});
        QCOMPARE(backup(), QString());
        const QStringList made = QDir(folder).entryList(QDir::Files);
        QCOMPARE(made.size(), 1);
        QVERIFY(QFileInfo(folder + u'/' + made.first()).size() > 0);
        // Another account set's backup stays refused.
        TAdoConnection op;
        op.Open(as(listDb_, roleOf(u"b01"_s), u"bk"_s));
        QCOMPARE(refusal(op, u"SELECT backup_account_set('%1')"_s.arg(dbB_)), u"P0001"_s);
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);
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

    // The login window of a fresh server account set: on the program's own
    // login admin, with the empty default password (which the window does
    // not hint at), is made to choose a server password (not empty, typed
    // twice alike) and is then logged in as itself. As the listing role it
    // is told that its first password is given at the set-up, and nothing
    // changes.
    void loginWindowMakesAdminChoose_data()
    {
        QTest::addColumn<bool>("listing");
        QTest::newRow("shared login") << false;
        QTest::newRow("listing login") << true;
    }
    void loginWindowMakesAdminChoose()
    {
        QFETCH(bool, listing);
        const QString db = listing ? dbC_ : dbB_;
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
        dm->ADOCon.Open(listing ? as(db, list_, listPw_) : as(db, owner_, ownerPw_));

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
        // No hint that the default password is empty: here it must be chosen.
        QVERIFY(frm.Label1->isHidden());
        // A wrong stored password is refused by the server too.
        frm.edtPassWord->setText(u"x"_s);
        frm.btnLoginClick();
        QVERIFY(!frm.CanLogin());
        QCOMPARE(boxes.size(), 1);
        boxes.clear();
        frm.edtPassWord->clear();
        frm.btnLoginClick();
        if (listing) {
            QVERIFY(!frm.CanLogin());
            QCOMPARE(boxes, QStringList{kAdminHasNoServerLogin});
            TAdoConnection admin;
            admin.Open(PgServer::Params(db));
            QVERIFY(admin.Scalar(u"SELECT public.jxc_operator_role('admin')"_s).isNull());
            return;
        }
        QVERIFY(frm.CanLogin());
        QVERIFY(answers.isEmpty());
        QCOMPARE(boxes, (QStringList{u"服务器账套的管理员还没有服务器登录密码，请先为管理员设置密码（不能为空）。"_s,
                                     server_logins::kPasswordNeeded, u"两次输入的密码不一致，请重新输入。"_s}));
        QCOMPARE(CurUserCode, u"admin"_s);
        const QString role = dm->ADOCon.Scalar(u"SELECT session_user"_s).toString();
        QVERIFY2(role.startsWith(u"jxc_op_"_s), qPrintable(role));
        QVERIFY(opens(db, role, u"新 密码"_s));
        // The row has the stored form of the same password.
        TAdoConnection admin;
        admin.Open(PgServer::Params(db));
        QVERIFY(SecretMatches(admin.Scalar(u"SELECT UserPassWord FROM ZlUserInfo WHERE UserCode = 'admin'"_s).toString(),
                              u"新 密码"_s));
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

} // namespace tst_ServerLoginsTest
#include "tst_ServerLoginsTest.moc"
