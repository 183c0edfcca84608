// The logged-in operator's own dialogs: changing the password (then the
// lock takes the new one, in any letter case), the hint question, the lock
// that refuses every other way out, the about box and the start tip.
#include "OperatorFixture.h"
#include "core/Common.h"
#include "core/IniFile.h"
#include "core/Settings.h"
#include "ui/UnitLogin.h"
#include "ui/Unit_GetPassWord.h"
#include "framework/MainMenu.h"
#include "framework/UnitMain.h"
#include "framework/Unit_About.h"
#include "framework/Unit_LockSys.h"
#include "framework/Unit_ModPWD.h"
#include "framework/Unit_ModWenTi.h"
#include "framework/Unit_StartTip.h"
#include "support/ManualFixture.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"
#include "ui/HelpWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QInputDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace tst_OwnPasswordTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// This is the password as stored, which is not what was typed. The result of Read is used without
// a check, so the operator must have been added before.
QString storedPassword(const QString& code) { return TOperatorStore(dm->ADOCon).Read(code)->UserPassWord; }

// Waiting matters because some dialogs fill their fields when shown, as TfrmModWenTi does with the
// stored question. A failed wait ends this helper only, and the caller goes on.
void show(QWidget& w)
{
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
}

// One try of the own-password dialog: the box it shows, and whether it closed.
struct TPasswordTry {
    // The texts of the message boxes in the order they came up, so a comparison with one text also
    // shows that no second box followed.
    QStringList boxes;
    // True only if the dialog was accepted and is hidden; a dialog that merely disappeared does
    // not count.
    bool closed = false;
};

// Each try has a new dialog, so no text is left over from the one before. The driver is made first
// because click() runs the whole save, with its message boxes, before it returns.
TPasswordTry changePassword(const QString& oldPwd, const QString& newPwd, const QString& confirm)
{
    ModalDriver driver;
    TfrmModPWD dlg;
    show(dlg);
    dlg.edtOldPWD->setText(oldPwd);
    dlg.edtNewPWD->setText(newPwd);
    dlg.edtNewPWD2->setText(confirm);
    dlg.btnSave->click();
    return {driver.messages(), dlg.result() == QDialog::Accepted && !dlg.isVisible()};
}

} // namespace

// The class has no init() or cleanup(): each test makes its own OperatorFixture as its first
// local. Locals are destroyed in reverse order, so the dialogs and drivers are gone before the
// account set they work on.
class OwnPasswordTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A changed password is the one the lock takes; a wrong old one stores nothing.
    void passwordThenLock()
    {
        OperatorFixture f;
        OperatorFixture::AddOperator(u"u01"_s, u"张三"_s, u"Old1"_s);
        // The blanks around code and name are there on purpose: the dialog must show both without
        // them.
        OperatorFixture::LogIn(u" u01 "_s, u"张三 "_s);
        {
            // The inner block destroys this dialog before changePassword() opens others.
            TfrmModPWD dlg;
            show(dlg);
            QCOMPARE(dlg.windowTitle(), u"修改当前用户密码"_s);
            QCOMPARE(dlg.edtCurUser->text(), u"u01"_s);
            QCOMPARE(dlg.edtUserName->text(), u"张三"_s);
            QVERIFY(dlg.edtCurUser->isReadOnly() && dlg.edtUserName->isReadOnly());
            for (QLineEdit* e : {dlg.edtOldPWD, dlg.edtNewPWD, dlg.edtNewPWD2})
                QCOMPARE(e->echoMode(), QLineEdit::Password);
            OperatorFixture::Grab(dlg, u"mod-pwd.png"_s);
        }
        // Kept to show after the two refused tries that the stored text is the same to the letter.
        const QString before = storedPassword(u"u01"_s);

        TPasswordTry t = changePassword(u"old2"_s, u"new1"_s, u"new1"_s);
        QCOMPARE(t.boxes, QStringList{u"旧密码不正确。"_s});
        QVERIFY(!t.closed);
        // The old password is stored as Old1 and typed as old1, which is accepted. So the box
        // speaks of the two new ones, which differ.
        t = changePassword(u"old1"_s, u"new1"_s, u"new2"_s);
        QCOMPARE(t.boxes, QStringList{u"两次输入的新密码不一致，请重新输入。"_s});
        QCOMPARE(storedPassword(u"u01"_s), before);

        // Blanks at the ends and letter case do not count: " OLD1 " passes for Old1, and "New1"
        // equals "New1 ".
        t = changePassword(u" OLD1 "_s, u"New1"_s, u"New1 "_s);
        QCOMPARE(t.boxes, QStringList{u"已成功修改当前用户密码，请您记住新密码。"_s});
        QVERIFY(t.closed);
        // Twice in a row: the second needs the first one's new password.
        QCOMPARE(changePassword(u"Old1"_s, u"x"_s, u"x"_s).boxes, QStringList{u"旧密码不正确。"_s});
        // The password was set as New1 and is given here as new1. From now on Third! is the valid
        // one.
        QVERIFY(changePassword(u"new1"_s, u"Third!"_s, u"Third!"_s).closed);
        QVERIFY(IsHashedSecret(storedPassword(u"u01"_s)));

        // The driver must exist before the lock is used, since it takes the message boxes that
        // would otherwise wait for a user.
        ModalDriver driver;
        TfrmLockSys lock;
        show(lock);
        QCOMPARE(lock.windowTitle(), u"系统锁定"_s);
        QCOMPARE(lock.edtPWD->echoMode(), QLineEdit::Password);
        // new1 was valid until the last change, so the lock has to check against what is stored
        // now.
        lock.edtPWD->setText(u"new1"_s);
        lock.BitBtn1->click();
        QCOMPARE(driver.messages(), QStringList{u"当前用户密码错误，不能解锁，请输入正确的密码！"_s});
        // The refused text stays in the field, selected, so that the next typing replaces it.
        QCOMPARE(lock.edtPWD->selectedText(), u"new1"_s);
        QVERIFY(lock.isVisible());

        // Neither the window's close nor Esc lets it go.
        driver.shown.clear();
        // close() returns false when the window refuses the close event. Esc takes another way,
        // through the dialog's key handling, so both are tried and each brings up its own box.
        QVERIFY(!lock.close());
        QTest::keyClick(&lock, Qt::Key_Escape);
        QVERIFY(lock.isVisible());
        QCOMPARE(driver.messages(), (QStringList{u"请输入正确的密码解锁。"_s, u"请输入正确的密码解锁。"_s}));

        driver.shown.clear();
        // The letters of Third! with their case turned round: the lock ignores case just as the
        // dialog did.
        lock.edtPWD->setText(u"tHIRD!"_s);
        lock.BitBtn1->click();
        QVERIFY(driver.shown.isEmpty());
        // The unlock shows in three places that must agree: IfLocal(), the dialog's result and its
        // visibility.
        QVERIFY(lock.IfLocal());
        QCOMPARE(lock.result(), int(QDialog::Accepted));
        QVERIFY(!lock.isVisible());
    }

    // "退出系统" on the lock ends the program at once after "是".
    void lockExit()
    {
        OperatorFixture f;
        int quits = 0;
        // A copy of the whole set of hooks, taken before quit is replaced, so that the others are
        // put back unchanged too.
        TfrmMain::TShell saved = TfrmMain::Shell();
        // The replacement only counts. With the real one, a "是" would end the test program itself.
        TfrmMain::Shell().quit = [&] { ++quits; };
        // The guard restores the hooks even when a failed check leaves the function early. It is
        // made after saved and quits, so it runs while both still exist.
        const auto restore = qScopeGuard([&] { TfrmMain::Shell() = saved; });
        ModalDriver driver;
        TfrmLockSys lock;
        show(lock);
        // With "否" nothing may have happened yet: the lock stays, the connection is open and quit
        // was not called.
        driver.answers = {false};
        lock.BitBtn2->click();
        QCOMPARE(driver.messages(), QStringList{u"退出系统吗？"_s});
        QVERIFY(lock.isVisible() && dm->ADOCon.Connected() && quits == 0);
        driver.answers = {true};
        // With "是" the connection is closed and the lock goes away as well, and quit is called
        // exactly once over both clicks.
        lock.BitBtn2->click();
        QCOMPARE(quits, 1);
        QVERIFY(!dm->ADOCon.Connected());
        QVERIFY(!lock.isVisible());
    }

    // The hint change needs password, old question and old answer.
    void hintQuestion_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("changed");
        // Each refused row has one wrong field and the other two right, so that field alone must
        // be enough for the refusal.
        QTest::newRow("wrong password") << u"pw"_s << u"我的生日是多少"_s << u"春天"_s << false;
        QTest::newRow("wrong question") << u"secret"_s << u"我的家乡在那里"_s << u"春天"_s << false;
        QTest::newRow("wrong answer") << u"secret"_s << u"我的生日是多少"_s << u"夏天"_s << false;
        // The password was stored as Secret. The blanks are around the question and the answer
        // only.
        QTest::newRow("all three, other case and blanks") << u"SECRET"_s << u" 我的生日是多少 "_s << u" 春天 "_s << true;
    }
    void hintQuestion()
    {
        QFETCH(QString, password);
        QFETCH(QString, question);
        QFETCH(QString, answer);
        QFETCH(bool, changed);
        OperatorFixture f;
        OperatorFixture::AddOperator(u"u02"_s, u"李四"_s, u"Secret"_s);
        OperatorFixture::LogIn(u"u02"_s, u"李四"_s);
        // A copy of the row as it was before the click, for comparing field by field with the row
        // read afterwards.
        const TOperatorRow before = *TOperatorStore(dm->ADOCon).Read(u"u02"_s);

        ModalDriver driver;
        TfrmModWenTi dlg;
        show(dlg);
        QCOMPARE(dlg.edtCode->text(), u"u02)李四"_s);
        QCOMPARE(dlg.cbbOldWenTi->currentText(), u"我的生日是多少"_s); // the stored question, read on show
        QCOMPARE(dlg.edtPassword->echoMode(), QLineEdit::Password);
        QCOMPARE(dlg.cbbNewWenTi->count(), 10);
        dlg.edtPassword->setText(password);
        // setEditText puts in any text, listed or not, so the blanks around the question reach the
        // check.
        dlg.cbbOldWenTi->setEditText(question);
        dlg.edtOldDaan->setText(answer);
        dlg.cbbNewWenTi->setEditText(u"我的中学老师是谁"_s);
        dlg.edtNewDaan->setText(u"Wang"_s);
        OperatorFixture::Grab(dlg, u"mod-wenti.png"_s);
        dlg.btnYes->click();

        // Read again from the account set, because the dialog's message alone does not show what
        // was stored.
        const TOperatorRow after = *TOperatorStore(dm->ADOCon).Read(u"u02"_s);
        if (changed) {
            QCOMPARE(driver.messages(), QStringList{u"新的密码提示问题修改成功，请您记住新的内容。"_s});
            QVERIFY(!dlg.isVisible());
            QCOMPARE(after.UserWenTi, u"我的中学老师是谁"_s);
            QVERIFY(SecretMatches(after.UserDaan, u"wang"_s));
        } else {
            // The same text answers all three kinds of mistake, so it does not tell which field
            // was wrong.
            QCOMPARE(driver.messages(), QStringList{u"密码或密码提示问题错误，请重新输入。"_s});
            QVERIFY(dlg.isVisible());
            QCOMPARE(after.UserWenTi, before.UserWenTi);
            QCOMPARE(after.UserDaan, before.UserDaan);
        }
        // The stored answer: the new one after a change, else still the old
        // one; the password stays as it was.
        QVERIFY(SecretMatches(after.UserDaan, changed ? u"WANG"_s : u"春天"_s));
        // The counterpart of the check above: after a change the old answer no longer works, and
        // after a refusal the new one does not work either.
        QVERIFY(!SecretMatches(after.UserDaan, changed ? u"春天"_s : u"wang"_s));
        // The stored text is compared, so even storing the same password anew in another form
        // would be noticed.
        QCOMPARE(after.UserPassWord, before.UserPassWord);
    }

    // A password longer than the login's field, set by the own-password
    // dialog or by the recovery, is taken as the login's field takes it, so
    // typing it at the login and at the lock still works.
    void longPasswordStillLogsIn_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("own password") << u"own"_s;
        QTest::newRow("recovery") << u"recovery"_s;
    }
    void longPasswordStillLogsIn()
    {
        QFETCH(QString, way);
        OperatorFixture f;
        OperatorFixture::AddOperator(u"u03"_s, u"王五"_s, u"old"_s);
        OperatorFixture::LogIn(u"u03"_s, u"王五"_s);
        const QString typed = u"abcdefghij0123456789xyz!_"_s; // 25 characters
        // Both ways must cut the typed text just as the login's field does. If one stored all 25
        // characters, the shortened text from the login would no longer match.
        if (way == u"own") {
            QVERIFY(changePassword(u"old"_s, typed, typed).closed);
        } else {
            ModalDriver driver;
            // Each input prompt gets the same text, so asking for the new password more than once
            // works too. A dialog of another kind is rejected.
            driver.onDialog = [&](QDialog& d) {
                auto* prompt = qobject_cast<QInputDialog*>(&d);
                if (!prompt)
                    return int(QDialog::Rejected);
                if (auto* e = prompt->findChild<QLineEdit*>())
                    QTest::keyClicks(e, typed);
                return int(QDialog::Accepted);
            };
            TfrmGetPassWord frm;
            // The operator's name is given here although the code is u03, so the recovery must
            // find operators by name as well.
            frm.edtUserCode->setText(u"王五"_s);
            frm.edtWen->setText(u"我的生日是多少"_s);
            frm.edtTi->setText(u"春天"_s);
            frm.btnYesClick();
            // Shows that the recovery really replaced the old password before the new one is
            // tried.
            QVERIFY(!SecretMatches(storedPassword(u"u03"_s), u"old"_s));
        }
        TfrmLogin login;
        // Typed key by key into the login's own field and read back from it, so that the field's
        // length limit takes part in the check.
        QTest::keyClicks(login.edtPassWord, typed);
        QVERIFY(TLoginService(dm->ADOCon).CheckLogin(u"u03"_s, login.edtPassWord->text()));

        ModalDriver boxes;
        TfrmLockSys lock;
        show(lock);
        QTest::keyClicks(lock.edtPWD, typed);
        QTest::mouseClick(lock.BitBtn1, Qt::LeftButton);
        // A refused password would have brought up a box, so an empty list means that the lock
        // took it.
        QCOMPARE(boxes.messages(), QStringList());
        QVERIFY(lock.IfLocal());
    }

    // The start tip writes FirstRun = 1 when it closes ticked, however it closes.
    void startTip_data()
    {
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QString>("how"); // "close", "manual"
        QTest::addColumn<int>("firstRun");
        QTest::newRow("ticked, window closed") << true << u"close"_s << 1;
        QTest::newRow("clear, window closed") << false << u"close"_s << 0;
        QTest::newRow("ticked, manual") << true << u"manual"_s << 1;
        QTest::newRow("clear, manual") << false << u"manual"_s << 0;
    }
    void startTip()
    {
        QFETCH(bool, ticked);
        QFETCH(QString, how);
        QFETCH(int, firstRun);
        // FirstRun starts as 0. A 1 found at the end was therefore written by the tip, and a 0
        // means that a clear box left it or wrote it so.
        OperatorFixture f("[SysSet]\nSysTip=1\nStartWarning=0\nFirstRun=0\n");
        QStringList opened;
        // The hook notes each address and reports success without opening anything. The list must
        // stay empty, since the manual is to appear in the program's own window.
        const TOpenUrlHook saved = SetOpenUrlHook([&](const QUrl& url) {
            opened << url.toLocalFile();
            return true;
        });
        // The earlier hook is put back on each way out of the function, also after a failed check;
        // this one refers to the local list opened.
        const auto restore = qScopeGuard([&] { SetOpenUrlHook(saved); });
        ModalDriver driver;
        CreateMainWindow();
        QTemporaryDir manual;
        QVERIFY(WriteSmallManual(manual.path()));
        // The tip's button opens the manual named here, so it must be set before the click. The
        // temporary folder has to last until the help window is gone.
        HelpFile = manual.filePath(u"index.html"_s);

        TfrmStartTip tip;
        show(tip);
        QCOMPARE(tip.windowTitle(), u"提示"_s);
        QVERIFY(tip.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(tip.Memo1->toPlainText().split(u'\n'), TfrmStartTip::TipLines());
        QVERIFY(tip.Memo1->isReadOnly());
        QCOMPARE(tip.BitBtn2->text(), u"使用说明书"_s);
        tip.CheckBox1->setChecked(ticked);
        OperatorFixture::Grab(tip, u"start-tip.png"_s);
        if (how == u"close"_s)
            QVERIFY(tip.close());
        else
            tip.BitBtn2->click();
        QVERIFY(!tip.isVisible());
        // The default -1 tells a missing entry from a stored 0, so the rows with a clear box fail
        // if the key is lost.
        QCOMPARE(TIniFile(SettingsFilePath(AppPath)).ReadInteger(kSecSysSet, u"FirstRun"_s, -1), firstRun);
        // The manual opens in the program's help window, at its contents.
        QCOMPARE(opened, QStringList{});
        THelpWindow* help = CurrentHelpWindow();
        // Closing the tip by its window must not open the manual; only the button does.
        QCOMPARE(bool(help && help->isVisible()), how == u"manual"_s);
        if (help) {
            QCOMPARE(help->Browser->source().fileName(), u"index.html"_s);
            // Waiting until the window is gone keeps it from outliving the temporary manual and
            // from being found by the next row.
            help->close();
            QTRY_VERIFY(!CurrentHelpWindow());
        }
    }

    // The about box shows this build's version; "X" and "确定" close it.
    void about()
    {
        OperatorFixture f;
        // Each way of closing gets a new box, as the first one is already hidden after its click.
        for (const char* closer : {"SpeedButton1", "Panel2"}) {
            TfrmAbout box;
            show(box);
            QCOMPARE(box.size(), QSize(511, 306));
            QVERIFY(box.windowFlags() & Qt::FramelessWindowHint);
            const QString version = GetFileVersionStr(QCoreApplication::applicationFilePath());
            // Without this check an empty version would pass unseen, because the label "v" would
            // equal "v" with nothing after it.
            QVERIFY(!version.isEmpty());
            QCOMPARE(box.lbVersion->text(), u"v"_s + version);
            QCOMPARE(box.lbName->text(), u"岚栎进销存精简版"_s);
            OperatorFixture::Grab(box, u"about.png"_s);
            // qstrcmp compares the characters; "==" on two char pointers would compare addresses.
            if (qstrcmp(closer, "SpeedButton1") == 0)
                box.SpeedButton1->click();
            else
                QTest::mouseClick(box.Panel2, Qt::LeftButton);
            QVERIFY(!box.isVisible());
        }
    }

    // The menu items reach the dialogs.
    void menuItems_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("修改我的登陆密码") << u"mmModPas"_s << u"frmModPWD"_s;
        QTest::newRow("修改密码提示问题") << u"mmModWenTi"_s << u"frmModWenTi"_s;
        QTest::newRow("锁定系统") << u"mmLock"_s << u"frmLockSys"_s;
        QTest::newRow("关于...") << u"N65"_s << u"frmAbout"_s;
    }
    void menuItems()
    {
        QFETCH(QString, item);
        QFETCH(QString, dialog);
        OperatorFixture f;
        ModalDriver driver;
        // The lock cannot be rejected like the other three dialogs, so it is unlocked through its
        // own button handler and its own result is handed back.
        driver.onDialog = [](QDialog& d) {
            if (auto* lock = qobject_cast<TfrmLockSys*>(&d)) { // unlocked with the empty password
                lock->BitBtn1Click();
                return lock->result();
            }
            return int(QDialog::Rejected);
        };
        auto* m = static_cast<TfrmMain*>(CreateMainWindow());
        QAction* a = m->MenuItem(item);
        QVERIFY(a && a->isEnabled() && a->isVisible());
        // trigger() returns only after the dialog has been answered by the driver, so the list of
        // shown dialogs is complete on the next line.
        a->trigger();
        // value(0) gives an empty entry if nothing was shown, so the comparison fails with a
        // message where an index would be out of range.
        QCOMPARE(driver.shown.value(0).objectName, dialog);
        // One entry only: the item opens its dialog with no message box before or after it.
        QCOMPARE(driver.shown.size(), 1);
    }
};

JXC_TEST(OwnPasswordTest)

} // namespace tst_OwnPasswordTest
#include "tst_OwnPasswordTest.moc"
