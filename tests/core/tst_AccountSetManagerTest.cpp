// The account sets of an installation: create, list, delete and change the
// password on the file engine; listing on the server with and without a
// customer key; the manager form's choice.
#include "core/AccountSetManager.h"
#include "core/PasswordHash.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitSelectDB.h"
#include "core/db/AccountSetBuilder.h"
#include "support/FailingReads.h"
#include "support/Fixtures.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <utility>

// Drives the account set manager against a staged program folder and compares three things after a
// call: the reply text, the rows of MultiDBTable and the .MDB files under data. A set lives both
// as a row and as a file, so the checks look at the two sides together. Slots ending in _data
// supply the rows, and QtTest runs the slot of the same name once per row. The server listing uses
// a temporary PostgreSQL database instead of a folder, and the last two tests go through the form,
// which needs the static program folder and gEngine set first. The metatype declared here lets a
// copy method be a test column.
Q_DECLARE_METATYPE(TNoReplaceMethod)

namespace tst_AccountSetManagerTest {

using namespace testing_support;

namespace {

// A program folder with the template, the default account set and the list.
struct Installation {
    // The folder is declared before the manager, so the manager and its open list connection are
    // destroyed first, while the folder object still exists.
    TempAppFolder app;
    TAccountSetManager m;
    Installation()
    {
        // Staging has to come first, because the list opened on the next line lies in the staged
        // folder.
        StageProgramFolder(app.path());
        m.OpenFileList(app.path());
    }
    // Keeps the order in which List() returns the rows, so comparisons with this result check the
    // order as well as the names.
    QStringList names()
    {
        QStringList out;
        for (const TAccountSetRow& r : m.List())
            out << r.name;
        return out;
    }
    // Reads DBPwd straight from the table instead of through List(), to show the form in which the
    // password is really held.
    QString stored(const QString& name)
    {
        return m.con.Scalar(QStringLiteral("SELECT DBPwd FROM MultiDBTable WHERE DBName = :n"), {{"n", name}}).toString();
    }
    // Tells "Shop" from "shop" only where the file system does; namesWithoutLetterCase, which has
    // both files side by side, depends on that.
    bool file(const QString& name) { return QFileInfo::exists(app.file(QStringLiteral("data/") + name + ".MDB")); }
};

} // namespace

// Tests that touch files build their own temporary folder, so an account set created or deleted in
// one is not seen by the next.
class AccountSetManagerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this slot once before the tests, so the cost is in force before the first
    // Create hashes a password.
    void initTestCase() { SetSecretHashCost({1, 8192}); }

    void create()
    {
        Installation i;
        // The arguments are name, password, note and the password to use when the second is blank.
        // Here "  " counts as blank, so the fourth argument is what gets stored, while the name
        // and the note lose their outer blanks.
        const TManagerReply r = i.m.Create(QStringLiteral(" 分店 "), QStringLiteral("  "), QStringLiteral(" 二号店 "),
                                           QStringLiteral("qb-t.net"));
        QCOMPARE(r.text, QStringLiteral("建立账套成功。"));
        QCOMPARE(r.kind, TManagerReply::Info);
        QVERIFY(i.file(QStringLiteral("分店")));
        // The extra parentheses are needed: without them the preprocessor would split the macro's
        // arguments at the comma inside the braces.
        QCOMPARE(i.names(), (QStringList{"默认账套", "分店"}));
        QCOMPARE(i.m.List().last().note, QStringLiteral("二号店"));
        // The column must hold a hash, not the password's text, so it can be checked only through
        // SecretMatches.
        QVERIFY(IsHashedSecret(i.stored(QStringLiteral("分店"))));
        // The password was given in lower case and is matched here in upper case: letter case does
        // not count, even though a hash is stored.
        QVERIFY(SecretMatches(i.stored(QStringLiteral("分店")), QStringLiteral("QB-T.NET")));
        // A byte copy of the template.
        QCOMPARE(i.app.ReadFile(QStringLiteral("data/分店.MDB")), i.app.ReadFile(QStringLiteral("data/qvSale.MDB")));
    }

    void createRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank") << QStringLiteral("  ") << QStringLiteral("请输入账套名称！");
        // Joined to the data folder, this name would lead to a file one level up, in the program
        // folder itself. The last check of createRefused looks for exactly that file.
        QTest::newRow("path separator") << QStringLiteral("../外面") << QStringLiteral("账套名称不能含有路径分隔符");
        QTest::newRow("backslash") << QStringLiteral("a\\b") << QStringLiteral("账套名称不能含有路径分隔符");
        // The reserved names are refused with and without the extension and in any letter case;
        // this row and the three below cover both forms for the template and for the list.
        QTest::newRow("demo set") << QStringLiteral("qvsale.mdb") << QStringLiteral("系统演示账套，不能建立，请重新输入。");
        QTest::newRow("the template's name") << QStringLiteral("QvSale") << QStringLiteral("系统演示账套，不能建立，请重新输入。");
        QTest::newRow("the list's name") << QStringLiteral("multidb") << QStringLiteral("系统演示账套，不能建立，请重新输入。");
        QTest::newRow("the list's file") << QStringLiteral("MultiDB.mdb") << QStringLiteral("系统演示账套，不能建立，请重新输入。");
        // One character over the limit of 50, so this is the shortest name that must be refused
        // for its length.
        QTest::newRow("longer than the list's column") << QString(51, u'长') << QStringLiteral("账套名称最多50个字符");
        // createRefused writes shop.MDB without listing it. The refusal must therefore come from
        // looking at the files, and must ignore case even where the file system would allow both
        // names.
        QTest::newRow("a file of the name in other case") << QStringLiteral("SHOP") << QStringLiteral("该账套文件已存在，请重新输入。");
        QTest::newRow("existing") << QStringLiteral("默认账套") << QStringLiteral("该账套文件已存在，请重新输入。");
    }
    void createRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        Installation i;
        // Written before the snapshot below, so that it counts as part of the starting state.
        i.app.WriteFile(QStringLiteral("data/shop.MDB"), "an unlisted file");
        // Hidden files are included so that a temporary file left by a refused create would show
        // up as a difference.
        const QStringList before = QDir(i.app.file(QStringLiteral("data"))).entryList(QDir::Files | QDir::Hidden);
        const QByteArray defaultSet = i.app.ReadFile(QStringLiteral("data/默认账套.MDB"));
        const TManagerReply r = i.m.Create(name, QString(), QString(), QStringLiteral("x"));
        // The expected text is a prefix, which leaves room for a reply that goes on after it.
        QVERIFY2(r.text.startsWith(message), qPrintable(r.text));
        QCOMPARE(r.kind, TManagerReply::Warning);
        QCOMPARE(r.field, QStringLiteral("name"));
        QCOMPARE(QDir(i.app.file(QStringLiteral("data"))).entryList(QDir::Files | QDir::Hidden), before);
        // Comparing the bytes matters for the "existing" row: a copy of the template over the
        // default set would leave the list of file names unchanged.
        QCOMPARE(i.app.ReadFile(QStringLiteral("data/默认账套.MDB")), defaultSet);
        QCOMPARE(i.names(), QStringList{"默认账套"});
        QVERIFY(!QFileInfo::exists(i.app.file(QStringLiteral("外面.MDB"))));
    }

    // Names compare without letter case: a listed name in other case is
    // taken; of two rows that differ only in case (an older list) a delete
    // takes exactly the chosen one and its file.
    void namesWithoutLetterCase()
    {
        Installation i;
        QVERIFY(i.m.Create(QStringLiteral("Shop"), QStringLiteral("a"), QString(), QStringLiteral("x")).ok);
        // Trimmed and compared without case, " shop " is the "Shop" created above, so the
        // different password does not make it a new set.
        const TManagerReply again = i.m.Create(QStringLiteral(" shop "), QStringLiteral("b"), QString(), QStringLiteral("x"));
        QCOMPARE(again.text, QStringLiteral("该账套文件已存在，请重新输入。"));
        QVERIFY(!QFileInfo::exists(i.app.file(QStringLiteral("data/shop.MDB"))));

        // Builds by hand the state that Create refuses to make: a second file and a second row
        // whose names differ from the first in case only.
        QVERIFY(QFile::copy(i.app.file(QStringLiteral("data/qvSale.MDB")), i.app.file(QStringLiteral("data/shop.MDB"))));
        // The password goes in as plain text, so the delete below also shows that an unhashed
        // stored password is accepted, again without regard to case ("A" against "a").
        i.m.con.Execute(QStringLiteral("INSERT INTO MultiDBTable (DBName, DBData, DBPwd, DBNote) VALUES ('shop', '', 'a', '')"));
        // Both rows would match "shop" without case. The exact spelling has to decide, or the
        // wrong set and its file would go.
        const TManagerReply r = i.m.Delete(QStringLiteral("shop"), QStringLiteral("A"));
        QCOMPARE(r.text, QStringLiteral("该账套已删除。"));
        QCOMPARE(i.names(), (QStringList{"默认账套", "Shop"}));
        QVERIFY(i.file(QStringLiteral("Shop")));
        QVERIFY(!QFileInfo::exists(i.app.file(QStringLiteral("data/shop.MDB"))));
        // The password of the other row does not delete this one.
        QCOMPARE(i.m.Delete(QStringLiteral("Shop"), QStringLiteral("b")).text,
                 QStringLiteral("您提供的账套密码不正确，不能删除。"));
        // "Shop" was created with "a" and still answers to it, so deleting the other row left its
        // password alone.
        QVERIFY(i.m.Delete(QStringLiteral("Shop"), QStringLiteral("a")).ok);
        QCOMPARE(i.names(), QStringList{"默认账套"});
    }

    // A create that fails after the copy removes the copy: the name stays free.
    void failedCreateLeavesNothing()
    {
        Installation i;
        const QStringList before = QDir(i.app.file(QStringLiteral("data"))).entryList(QDir::Files | QDir::Hidden);
        // Comes before the trigger is created, and is checked, because the failure staged below
        // depends on stored code in the list being able to run.
        QVERIFY(EnableStoredCode(i.m.con));
        // RAISE(ABORT) makes the insert into the list fail with a text of its own. Create has
        // copied the template by then, so this reaches the path that must take the copy away
        // again.
        i.m.con.Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON MultiDBTable "
                                       "BEGIN SELECT RAISE(ABORT, 'list refused'); END"));
        const TManagerReply r = i.m.Create(QStringLiteral("分店"), QString(), QString(), QStringLiteral("x"));
        QCOMPARE(r.kind, TManagerReply::Error);
        // The reply carries both the fixed text and the database's own message, which is how the
        // trigger's text can be found in it.
        QVERIFY2(r.text.startsWith(QStringLiteral("建立账套失败。")) && r.text.contains(QStringLiteral("list refused")),
                 qPrintable(r.text));
        // With hidden files counted, neither the finished copy nor a temporary one may remain.
        QCOMPARE(QDir(i.app.file(QStringLiteral("data"))).entryList(QDir::Files | QDir::Hidden), before);
        // With the trigger gone the same name must work at once; a leftover file would make it
        // "already exists".
        i.m.con.Execute(QStringLiteral("DROP TRIGGER refuse"));
        QVERIFY(i.m.Create(QStringLiteral("分店"), QString(), QString(), QStringLiteral("x")).ok);
    }

    // The form's name field takes no more than the list holds.
    void longNameInForm()
    {
        Installation i;
        TfrmAddDB dlg(i.m);
        // Sixty characters are typed and the field keeps the first fifty, so the create succeeds
        // under the shortened name instead of being refused for its length.
        QTest::keyClicks(dlg.edtName, QString(60, u'a'));
        // Has to exist before the click, since btnYesClick raises a modal box that the driver
        // answers and records.
        ModalDriver boxes;
        dlg.btnYesClick();
        QCOMPARE(boxes.messages(), QStringList{QStringLiteral("建立账套成功。")});
        QVERIFY(i.file(QString(50, u'a')));
        QCOMPARE(i.names().last(), QString(50, u'a'));
    }

    // Every way of taking the name copies whole and never replaces a file,
    // also those used where the file system has no hard links.
    void copyNoReplace_data()
    {
        QTest::addColumn<TNoReplaceMethod>("method");
        QTest::addColumn<bool>("taken");
        // Four methods, each with a free and a taken target name, give eight rows.
        for (auto [name, m] : {std::pair{"any", TNoReplaceMethod::Auto}, std::pair{"hard link", TNoReplaceMethod::HardLink},
                               std::pair{"rename without replacing", TNoReplaceMethod::RenameNoReplace},
                               std::pair{"claim, then rename", TNoReplaceMethod::ClaimThenRename}}) {
            QTest::addRow("%s, free name", name) << m << false;
            QTest::addRow("%s, name taken", name) << m << true;
        }
    }
    void copyNoReplace()
    {
        QFETCH(TNoReplaceMethod, method);
        QFETCH(bool, taken);
        TempAppFolder app;
        // The source is large and uniform, so a copy that stopped early would differ in length
        // from the expected 100000 bytes.
        app.WriteFile(QStringLiteral("data/from.MDB"), QByteArray(100000, 'n'));
        if (taken)
            app.WriteFile(QStringLiteral("data/to.MDB"), "keep me");
        QString error;
        const bool ok = CopyFileNoReplace(app.file(QStringLiteral("data/from.MDB")), app.file(QStringLiteral("data/to.MDB")),
                                          &error, method);
        // Success, an empty error text and a free target name go together. When the name is taken,
        // the call must return false and say why.
        QCOMPARE(ok, !taken);
        QCOMPARE(error.isEmpty(), !taken);
        // A taken target keeps its old bytes; a free one receives the whole source.
        QCOMPARE(app.ReadFile(QStringLiteral("data/to.MDB")), taken ? QByteArray("keep me") : QByteArray(100000, 'n'));
        // The source must still be there, as this is a copy and not a move, and no helper file may
        // remain, hidden ones included.
        QCOMPARE(QDir(app.file(QStringLiteral("data"))).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"from.MDB", "to.MDB"}));
    }

    // A listed account set whose file is gone: its row can still be deleted,
    // with its password.
    void removeRowWithoutFile_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("right password") << QStringLiteral("secret") << true;
        QTest::newRow("wrong password") << QStringLiteral("guess") << false;
    }
    void removeRowWithoutFile()
    {
        QFETCH(QString, password);
        QFETCH(bool, deleted);
        Installation i;
        // A password is given here, so the fourth argument plays no part and "secret" is the one
        // to match.
        i.m.Create(QStringLiteral("分店"), QStringLiteral("secret"), QString(), QStringLiteral("x"));
        QVERIFY(QFile::remove(i.app.file(QStringLiteral("data/分店.MDB"))));
        // A missing file does not stop the check as long as the name is in the list. An unlisted
        // name without a file is refused instead, as the "a path" row of removeChecks shows.
        QVERIFY(i.m.CheckDelete(true, QStringLiteral("分店")).ok);
        // The password is still asked for although there is no file left to protect: a wrong one
        // keeps the row.
        const TManagerReply r = i.m.Delete(QStringLiteral("分店"), password);
        QCOMPARE(r.ok, deleted);
        QCOMPARE(r.text, deleted ? QStringLiteral("该账套的文件已不存在，已从账套列表中删除。")
                                 : QStringLiteral("您提供的账套密码不正确，不能删除。"));
        QCOMPARE(i.names(), deleted ? QStringList{"默认账套"} : (QStringList{"默认账套", "分店"}));
    }

    void remove_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("message");
        // The set is created with "secret"; outer blanks and letter case are ignored, so " SECRET
        // " deletes it.
        QTest::newRow("right password, other case") << QStringLiteral(" SECRET ") << true << QStringLiteral("该账套已删除。");
        QTest::newRow("wrong password") << QStringLiteral("guess") << false
                                        << QStringLiteral("您提供的账套密码不正确，不能删除。");
        // A cancelled prompt hands over a null string, which must be treated as a wrong password
        // and not as consent.
        QTest::newRow("cancelled prompt") << QString() << false << QStringLiteral("您提供的账套密码不正确，不能删除。");
    }
    void remove()
    {
        QFETCH(QString, password);
        QFETCH(bool, deleted);
        QFETCH(QString, message);
        Installation i;
        i.m.Create(QStringLiteral("分店"), QStringLiteral("secret"), QString(), QStringLiteral("x"));
        QVERIFY(i.m.CheckDelete(true, QStringLiteral("分店")).ok);
        const TManagerReply r = i.m.Delete(QStringLiteral("分店"), password);
        QCOMPARE(r.text, message);
        // File and row must share one fate: both gone after a delete, both kept after a refusal.
        QCOMPARE(i.file(QStringLiteral("分店")), !deleted);
        QCOMPARE(i.names().contains(QStringLiteral("分店")), !deleted);
        QVERIFY(i.file(QStringLiteral("默认账套")));
    }

    void removeChecks_data()
    {
        QTest::addColumn<bool>("rows");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        // The installation does have one listed set, so it is the false flag passed to
        // CheckDelete, not the table, that brings this message.
        QTest::newRow("no list") << false << QStringLiteral("分店") << QStringLiteral("当前没有账套信息。");
        QTest::newRow("blank") << true << QStringLiteral(" ") << QStringLiteral("请在列表中选择一个账套。");
        // Followed as a path, this name reaches the file of the default set, which does exist. It
        // must still be refused, because it is not the name of a listed set.
        QTest::newRow("a path") << true << QStringLiteral("../data/默认账套") << QStringLiteral("当前选中的账套文件不存在，删除失败。");
    }
    void removeChecks()
    {
        QFETCH(bool, rows);
        QFETCH(QString, name);
        QFETCH(QString, message);
        Installation i;
        QCOMPARE(i.m.CheckDelete(rows, name).text, message);
        // Delete is called without regard to what CheckDelete answered and with the password that
        // fits the default set, so it must refuse the name by itself.
        QCOMPARE(i.m.Delete(name, QStringLiteral("qb-t.net")).ok, false);
        QVERIFY(i.file(QStringLiteral("默认账套")));
    }

    void changePassword_data()
    {
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("works"); // the password that matches afterwards
        // The old password matches in upper case, and " neu " equals the new password "neu" once
        // its blanks are trimmed.
        QTest::newRow("changed") << QStringLiteral("QB-T.NET") << QStringLiteral(" neu ")
                                 << QStringLiteral("该账套的新密码修改成功，请记住新密码。") << QStringLiteral("neu");
        QTest::newRow("repeat differs") << QStringLiteral("qb-t.net") << QStringLiteral("nev")
                                        << QStringLiteral("两次输入的新密码不一致，请重新输入。") << QStringLiteral("qb-t.net");
        QTest::newRow("wrong old") << QStringLiteral("guess") << QStringLiteral("neu")
                                   << QStringLiteral("输入的账套旧密码不正确，请重试。") << QStringLiteral("qb-t.net");
    }
    void changePassword()
    {
        QFETCH(QString, oldPassword);
        QFETCH(QString, repeat);
        QFETCH(QString, message);
        QFETCH(QString, works);
        Installation i; // the staged default account set holds the shipped default
        // The new password is "neu" in every row; the rows vary the old password and the
        // repetition.
        const TManagerReply r = i.m.ChangePassword(QStringLiteral("默认账套"), oldPassword, QStringLiteral("neu"), repeat);
        QCOMPARE(r.text, message);
        // In the refused rows this shows that the earlier password still works, so a refusal
        // changes nothing in the list.
        QVERIFY(SecretMatches(i.stored(QStringLiteral("默认账套")), works));
    }

    void serverListing_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("byCustomer");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("all") << QString() << false << QStringList{"甲", "乙", "丙"};
        QTest::newRow("customer key") << QStringLiteral("KEY-B") << true << QStringList{"乙", "丙"};
        // A key that no customer has must give an empty list, not fall back to showing every set.
        QTest::newRow("unknown key") << QStringLiteral("KEY-X") << true << QStringList();
    }
    void serverListing()
    {
        // Stands first because everything after it needs a PostgreSQL server.
        JXC_REQUIRE_PG();
        QFETCH(QString, key);
        QFETCH(bool, byCustomer);
        QFETCH(QStringList, names);
        const QString db = PgServer::CreateDatabase(QStringLiteral("mlist"), QStringLiteral("list"));
        TAccountSetManager m;
        m.OpenServerList(PgServer::Params(db));
        m.con.Execute(QStringLiteral("INSERT INTO ZlCustom (UKEY) VALUES ('KEY-A'), ('KEY-B')"));
        // The ids are assigned by the database, so they are read back instead of assumed.
        const int a = m.con.Scalar(QStringLiteral("SELECT iID FROM ZlCustom WHERE UKEY = 'KEY-A'")).toInt();
        const int b = m.con.Scalar(QStringLiteral("SELECT iID FROM ZlCustom WHERE UKEY = 'KEY-B'")).toInt();
        int n = 0;
        // One set belongs to KEY-A and two to KEY-B, which is why the KEY-B row expects 乙 and 丙.
        // The counter fills the notes with 1 to 3.
        for (const auto& [name, uid] : QList<std::pair<QString, int>>{{"甲", a}, {"乙", b}, {"丙", b}})
            m.con.Execute(QStringLiteral("INSERT INTO MultiDBTable (DBName, UID, DBNote) VALUES (:n, :u, :o)"),
                          {{"n", name}, {"u", uid}, {"o", QString::number(++n)}});
        QStringList got;
        for (const TAccountSetRow& r : m.List(key, byCustomer))
            got << r.name;
        // PostgreSQL does not drop a database that still has connections, so the list is closed
        // first. The comparison waits until after the drop, as a failing QCOMPARE leaves the
        // function at once.
        m.Close();
        PgServer::DropDatabase(db);
        // Both sides are sorted, so this test says nothing about the order List() gives.
        got.sort();
        names.sort();
        QCOMPARE(got, names);
    }

    // The form: choosing sets the account set; the creation dialog adds one.
    void managerForm()
    {
        TempAppFolder app;
        StageProgramFolder(app.path());
        // Static state that OpenManager depends on, so it is set before the form opens and put
        // back at the end.
        Tdm::SetProgramFolder(app.path());
        gEngine = TEngine::File;
        TfrmSelectDB f;
        QVERIFY(f.OpenManager());
        QVERIFY(f.btnNew->isVisibleTo(&f));
        ModalDriver boxes;
        bool masked = false;
        // Runs while the click on btnNew is still waiting inside the modal dialog, so it has to
        // fill in and finish that dialog itself.
        boxes.onDialog = [&masked](QDialog& dlg) {
            auto* add = qobject_cast<TfrmAddDB*>(&dlg);
            if (!add)
                return int(QDialog::Rejected);
            masked = add->edtPWD->echoMode() == QLineEdit::Password;
            add->edtName->setText(QStringLiteral("分店"));
            add->btnYes->click();
            // The click on btnYes has already settled the dialog's result, so that result is
            // passed on instead of a fixed one.
            return add->result();
        };
        f.btnNew->click();
        QVERIFY(masked);
        QCOMPARE(boxes.messages(), (QStringList{QString(), QStringLiteral("建立账套成功。")})); // the dialog, then its box
        // The staged default set and the new one: the form's data set must have been reloaded
        // after the dialog.
        QCOMPARE(f.ADODataSet.RecordCount(), 2);
        // The new set is the last row, and btnIn takes the row the data set stands on.
        f.ADODataSet.Last();
        f.btnIn->click();
        QVERIFY(f.CanLogin);
        QCOMPARE(AccountSetName, QStringLiteral("分店"));
        Tdm::SetProgramFolder(QString());
    }

    // Deleting asks the question and then the password in a masked prompt.
    void deletePrompts()
    {
        TempAppFolder app;
        StageProgramFolder(app.path());
        Tdm::SetProgramFolder(app.path());
        gEngine = TEngine::File;
        TfrmSelectDB f;
        QVERIFY(f.OpenManager());
        ModalDriver boxes;
        // Answers yes to the confirmation, without which the password prompt would not be reached.
        boxes.answers = {true};
        bool masked = false;
        boxes.onDialog = [&masked](QDialog& dlg) {
            auto* prompt = qobject_cast<QInputDialog*>(&dlg);
            if (!prompt)
                return int(QDialog::Rejected);
            // The prompt must hide what is typed and must not show the default password in its
            // label.
            masked = prompt->textEchoMode() == QLineEdit::Password &&
                     !prompt->labelText().contains(QStringLiteral("qb-t.net"));
            prompt->setTextValue(QStringLiteral("qb-t.net"));
            return int(QDialog::Accepted);
        };
        f.btnDel->click();
        QVERIFY(masked);
        // The question and the prompt are recorded before it, so only the last message is the
        // outcome.
        QCOMPARE(boxes.messages().last(), QStringLiteral("该账套已删除。"));
        QVERIFY(!QFileInfo::exists(app.file(QStringLiteral("data/默认账套.MDB"))));
        // The staged folder lists a single set, so after the delete the form must show none.
        QCOMPARE(f.ADODataSet.RecordCount(), 0);
        Tdm::SetProgramFolder(QString());
    }
};

JXC_TEST(AccountSetManagerTest)

} // namespace tst_AccountSetManagerTest
#include "tst_AccountSetManagerTest.moc"
