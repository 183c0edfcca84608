// The lock on the desktop: the operator sets a password in "修改我的登陆密码",
// locks the program from the menu and types the same password to unlock.
// The own-password dialog keeps as much of a long password as every
// password field takes, so the lock takes the same: typed alike, the
// password unlocks, however long it was typed.
#include "DesktopBooks.h"
#include "DesktopInput.h"
#include "DesktopSteps.h"

#include "framework/Unit_LockSys.h"
#include "framework/Unit_ModPWD.h"
#include "support/TestRegistry.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace tst_LockPasswordTest {

using namespace Qt::StringLiterals;
using namespace desktop;

namespace {
template <class T> T* active() { return qobject_cast<T*>(QApplication::activeModalWidget()); }
} // namespace

class LockPasswordTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        JXC_REQUIRE_DESKTOP();
    }

    void unlocksWithTheOwnPassword_data()
    {
        QTest::addColumn<QString>("typed"); // in both dialogs
        QTest::newRow("the longest the own-password dialog keeps") << u"Abcdefghij0123456789"_s;
        QTest::newRow("longer than that") << u"Abcdefghij0123456789klmno"_s;
    }
    void unlocksWithTheOwnPassword()
    {
        QFETCH(QString, typed);
        DesktopBooks books;
        QVERIFY2(books.Ready(), qPrintable(books.Failure()));

        DesktopScript s;
        s.ChooseMenuItem(u"mmModPas"_s)
            .WaitModal("TfrmModPWD")
            .WaitFocus(u"旧密码"_s, [] { return active<TfrmModPWD>()->edtOldPWD; })
            .Key(Qt::Key_Return) // admin had none
            .WaitFocus(u"新密码"_s, [] { return active<TfrmModPWD>()->edtNewPWD; })
            .Type(typed)
            .Key(Qt::Key_Return)
            .WaitFocus(u"确认新密码"_s, [] { return active<TfrmModPWD>()->edtNewPWD2; })
            .Type(typed)
            .Until(u"the password typed"_s, [typed] {
                QLineEdit* e = active<TfrmModPWD>()->edtNewPWD2;
                return e->text() == typed.left(e->maxLength());
            })
            .Click(u"保存"_s, [] { return active<TfrmModPWD>()->btnSave; })
            .AnswerBox()
            .Until(u"the own-password dialog closed"_s, [] { return !active<TfrmModPWD>(); })
            .WaitNoModal()
            .ChooseMenuItem(u"mmLock"_s)
            .WaitModal("TfrmLockSys")
            .WaitFocus(u"the lock's password"_s, [] { return active<TfrmLockSys>()->edtPWD; })
            .Type(typed)
            .Until(u"the password typed into the lock"_s, [typed] {
                QLineEdit* e = active<TfrmLockSys>()->edtPWD;
                return e->text() == typed.left(e->maxLength());
            })
            .Pause(200)
            .Do(u"a picture"_s, [] { GrabScreenIfAsked(u"lock"_s); })
            .Click(u"解锁"_s, [] { return active<TfrmLockSys>()->BitBtn1; })
            .Until(u"the program unlocked"_s, [] { return !QApplication::activeModalWidget(); }, 5000);
        QVERIFY2(s.Run(), qPrintable(s.Failure() + u"; boxes: "_s + s.AllBoxes().join(u" / "_s)));
        QCOMPARE(s.AllBoxes(), QStringList{u"友情提示|已成功修改当前用户密码，请您记住新密码。"_s});
    }
};

JXC_TEST(LockPasswordTest)

} // namespace tst_LockPasswordTest
#include "tst_LockPasswordTest.moc"
