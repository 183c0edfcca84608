// The operator page and the operator editor: rights granted on the page
// reach the next login's menu and page; the tree's cascade; refusals
// write nothing; deleting takes the checked operator; an add whose rights
// fail leaves no operator; the editor's character filters and masking.
#include "OperatorFixture.h"
#include "ui/UnitLogin.h"
#include "core/Settings.h"
#include "core/db/TRecordSet.h"
#include "framework/MainMenu.h"
#include "framework/Unit_EditUser.h"
#include "framework/Unit_UserManager.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"
#include "ui/DmWindows.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QSet>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace tst_UserManagerTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Looks through all levels of the tree for an item with exactly this caption. The first match is
// taken, so use it for captions that occur once; without a match value(0) gives null.
QTreeWidgetItem* node(QTreeWidget* tree, const QString& text)
{
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.value(0);
}

// Names of the modules the operator is allowed, read from the table and not from the page. An
// operator with every right denied and one without any rows both give an empty set.
QSet<QString> allowedModules(const QString& code)
{
    QSet<QString> out;
    QSqlQuery q = dm->ADOCon.Exec(u"SELECT ModuleEnName FROM ZlUserModule WHERE UserCode = :c AND CanPop = 1"_s,
                                  {{u"c"_s, code}});
    while (q.next())
        out.insert(q.value(0).toString());
    return out;
}

// A menu bar with every item of the main menu, all enabled.
void buildMenu(QMenuBar& bar)
{
    // The top menu that the following items belong to. The definitions are taken in order, so an
    // item standing before the first top entry would be left out.
    QMenu* top = nullptr;
    for (const TMenuItemDef& d : MainMenuItems()) {
        if (d.kind == TMenuKind::Top) {
            top = bar.addMenu(QString::fromUtf16(d.caption));
            top->setObjectName(QString::fromUtf16(d.name));
        } else if (d.kind != TMenuKind::Separator && top) {
            // The object names are what rightsEndToEnd reads back from the enabled actions and
            // compares with the granted modules.
            top->addAction(QString::fromUtf16(d.caption))->setObjectName(QString::fromUtf16(d.name));
        }
    }
}

// Fills the editor and saves; the dialog's result.
int fillAndSave(QDialog& d, const QString& code, const QString& name, const QString& password)
{
    // Any other dialog that reaches the handler is turned down.
    auto* e = qobject_cast<TfrmEditUser*>(&d);
    if (!e)
        return QDialog::Rejected;
    e->edtUserCode->setText(code);
    e->edtUserName->setText(name);
    e->edtPassWord->setText(password);
    e->edtPassWord2->setText(password);
    e->cbbWenTi->setEditText(u"我的生日是多少"_s);
    e->edtDaan->setText(u"春天"_s);
    e->btnSaveClick();
    // A successful save sets the result to Accepted. When the save is refused the dialog keeps its
    // initial result, Rejected, so the page sees what it would see after a cancelled editor.
    return e->result();
}

// Types each character as one key press carrying it, as a keyboard or an
// input method without composition delivers it.
void typeText(QWidget* w, const QString& text)
{
    // Goes through whole code points, so a character made of two UTF-16 units is still sent as one
    // key press. For "a" the key is 0x41, which is Qt::Key_A, with the text "a"; for "中" the key
    // is unknown and only the text tells what was typed.
    for (const char32_t c : text.toUcs4()) {
        const QString t = QString::fromUcs4(&c, 1);
        const int key = c < 0x80 ? int(QChar(c).toUpper().unicode()) : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, t);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, t);
        // The event is handled before sendEvent() returns, so a character filter has done its
        // work, warning included, before the next character is sent.
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
}

void showPage(QWidget& w)
{
    w.resize(1000, 620);
    w.show();
    // A failure here leaves only this helper: the test is marked as failed but its caller goes on.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
}

} // namespace

// Every test creates its OperatorFixture before its pages and editors. Locals are destroyed in
// reverse order, so the windows are gone before the data they work on; keep that order in new
// tests.
class UserManagerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A new operator starts with every right denied; one menu item and one
    // button granted on the page are exactly what that operator finds
    // enabled at the next login.
    void rightsEndToEnd()
    {
        OperatorFixture f;
        QVERIFY(f.connected);
        ModalDriver boxes;
        // Held by a pointer, so that the page can be closed in the middle of the test, before the
        // new operator logs in.
        QScopedPointer<TfrmUserManager> page(new TfrmUserManager);
        showPage(*page);
        QCOMPARE(page->CurrentCode(), u"admin"_s);

        boxes.onDialog = [](QDialog& d) { return fillAndSave(d, u"u01"_s, u"张三"_s, u"pw1"_s); };
        page->btnAdd->click();
        // Picks the last message. value() gives an empty string for an index out of range, so a
        // missing message fails the comparison and does not stop the program.
        QCOMPARE(boxes.messages().value(boxes.shown.size() - 1),
                 u"添加操作员成功，请返回操作员管理界面赋予该用户的操作权限。"_s);
        // After the add, both the list and the rights tree have moved to the new operator, so the
        // ticks set below belong to u01 and not to admin.
        QCOMPARE(page->CurrentCode(), u"u01"_s);
        QCOMPARE(page->TreeUserCode(), u"u01"_s);
        QTreeWidget* tree = page->TVQX;
        int nodes = 0;
        for (QTreeWidgetItemIterator it(tree); *it; ++it, ++nodes)
            QCOMPARE((*it)->checkState(0), Qt::Unchecked);
        // Comparing with the module table shows that the tree is complete; with an empty tree the
        // loop above would have passed without checking anything.
        QCOMPARE(nodes, OperatorFixture::Count(u"SELECT count(*) FROM ZlFunModule"_s));

        // Ticking a top node ticks its direct children only.
        QTreeWidgetItem* system = node(tree, u"系统管理"_s);
        QTreeWidgetItem* oper = node(tree, u"系统操作员管理"_s);
        // The loops below prove something only if there are children to visit, so their presence
        // and the nesting of the two nodes are checked first.
        QVERIFY(system && oper && oper->parent() == system && oper->childCount() >= 6);
        system->setCheckState(0, Qt::Checked);
        for (int i = 0; i < system->childCount(); ++i)
            QCOMPARE(system->child(i)->checkState(0), Qt::Checked);
        for (int i = 0; i < oper->childCount(); ++i)
            QCOMPARE(oper->child(i)->checkState(0), Qt::Unchecked);
        system->setCheckState(0, Qt::Unchecked);
        QCOMPARE(oper->checkState(0), Qt::Unchecked);

        // The operator page and one of its buttons, and the purchase list.
        oper->setCheckState(0, Qt::Checked);
        for (int i = 0; i < oper->childCount(); ++i)
            QCOMPARE(oper->child(i)->checkState(0), Qt::Checked);
        // The page node stays ticked and, of its buttons, only 修改 does. This is the mix that the
        // table, the menu and the operator's own page are compared with later.
        for (int i = 0; i < oper->childCount(); ++i)
            if (oper->child(i)->text(0) != u"修改"_s)
                oper->child(i)->setCheckState(0, Qt::Unchecked);
        QCOMPARE(oper->checkState(0), Qt::Checked); // a child does not move its parent
        QTreeWidgetItem* ckjh = node(tree, u"采购入库单管理"_s);
        QVERIFY(ckjh);
        ckjh->setCheckState(0, Qt::Checked);
        // Ticking the list also ticked its buttons. They are taken back, so that the menu item
        // alone is granted.
        for (int i = 0; i < ckjh->childCount(); ++i)
            ckjh->child(i)->setCheckState(0, Qt::Unchecked);
        OperatorFixture::Grab(*page, u"rights-page.png"_s);

        // Forgets the boxes of the add, so that the comparison below sees only the question and
        // the report of the save. The queued answer confirms the question.
        boxes.shown.clear();
        boxes.answers = {true};
        page->btnSave->click();
        QCOMPARE(boxes.messages(), (QStringList{u"确定要更改用户：张三 的权限吗？"_s,
                                                u"操作员权限已分配成功，该操作员在下次登陆系统后设置才会生效。"_s}));
        // Three ticks are left and three rights are stored: the operator page, its 修改 button and
        // the purchase list. The top node 系统管理 was unticked and stays out, because ticking a child
        // does not tick its parent.
        QCOMPARE(allowedModules(u"u01"_s), (QSet<QString>{u"mmOperMan"_s, u"btnMod"_s, u"mmCKJH"_s}));
        page.reset();

        // The next login of that operator.
        TLoginService login(dm->ADOCon);
        // The operator was added as u01 with the password pw1. Logging in with U01 and PW1 shows
        // that capitals make no difference in either.
        QCOMPARE(login.Login(u"U01"_s, u"张三"_s, u"PW1"_s, SettingsFilePath(AppPath)),
                 TLoginService::TLoginResult::LoggedIn);
        QMenuBar bar;
        buildMenu(bar);
        // The bar was built with everything enabled, so whatever is disabled afterwards was
        // disabled by this call.
        MenuPop(*dm, &bar);
        QSet<QString> enabled;
        for (QAction* top : bar.actions())
            for (QAction* a : top->menu()->actions())
                if (a->isEnabled())
                    enabled.insert(a->objectName());
        // btnMod is a button of a page and not a menu item, so it is missing here; the operator's
        // own page is checked for it next.
        QCOMPARE(enabled, (QSet<QString>{u"mmOperMan"_s, u"mmCKJH"_s}));

        TfrmUserManager own;
        showPage(own);
        QVERIFY(own.btnMod->isEnabled());
        // Each of these buttons needs a right of its own, and none was granted. The close button
        // below was not granted either, yet it has to stay enabled.
        for (QToolButton* b : {own.btnAdd, own.btnDel, own.btnSave, own.btnSelectAll, own.btnClean})
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        QVERIFY(own.btnClose->isEnabled());
    }

    // Refused actions of another operator write nothing.
    void refusalsWriteNothing_data()
    {
        // Operator u01 is logged in for all rows. `row` is the operator selected in the list when
        // the button is pressed, and the expected text depends on whether that is u01 itself, a
        // colleague or the built-in admin.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("message");
        QTest::newRow("全选, another row") << u"btnSelectAll"_s << u"u02"_s
                                           << u"您不是系统管理员，不能更改其它操作员信息，请联系管理员来操作。"_s;
        QTest::newRow("清选, own row") << u"btnClean"_s << u"u01"_s
                                       << u"您不是系统管理员，不能更改操作员权限，请联系管理员来操作。"_s;
        QTest::newRow("保存权限, own row") << u"btnSave"_s << u"u01"_s
                                           << u"您不是系统管理员，不能更改操作员权限，请联系管理员来操作。"_s;
        // Here u01 is not an administrator and the selected row is the built-in one. The text
        // about the built-in operator is the one expected, so the order of the checks behind the
        // button matters.
        QTest::newRow("保存权限, the built-in row") << u"btnSave"_s << u"admin"_s
                                                    << u"当前选中的为系统管理员，不能更改权限。"_s;
        QTest::newRow("修改, another row") << u"btnMod"_s << u"u02"_s << u"您不是系统管理员，不能修改其它操作员信息。"_s;
        QTest::newRow("删除, another row") << u"btnDel"_s << u"u02"_s
                                           << u"不是系统管理员，不能删除操作员，请用系统管理员登陆再操作。"_s;
    }
    void refusalsWriteNothing()
    {
        QFETCH(QString, button);
        QFETCH(QString, row);
        QFETCH(QString, message);
        OperatorFixture f;
        OperatorFixture::AddOperator(u"u01"_s, u"张三"_s);
        OperatorFixture::AddOperator(u"u02"_s, u"李四"_s);
        OperatorFixture::SetRight(u"u01"_s, u"mmOperMan"_s, 1);
        // With a right for each button the buttons are enabled, so the refusal has to come from
        // the click itself and not from a disabled button.
        for (const char* b : {"btnAdd", "btnMod", "btnDel", "btnSave", "btnSelectAll", "btnClean"})
            OperatorFixture::SetRight(u"u01"_s, QString::fromLatin1(b), 1);
        OperatorFixture::LogIn(u"u01"_s, u"张三"_s);
        const QSet<QString> rightsBefore = allowedModules(row);
        const int operators = OperatorFixture::Count(u"SELECT count(*) FROM ZlUserInfo"_s);

        ModalDriver boxes;
        // If a question did appear it would be answered with yes and the action would go ahead, so
        // the comparisons below would notice. A "no" could hide a missing refusal.
        boxes.answers = {true, true};
        TfrmUserManager page;
        showPage(page);
        QVERIFY(dm->dsQryUser.Locate(u"UserCode"_s, row));
        // The tree has to follow the cursor of the list; otherwise the click would be tried on
        // another operator than the row names.
        QCOMPARE(page.TreeUserCode(), row);
        QTreeWidgetItem* first = page.TVQX->topLevelItem(0);
        // The tick of the first top node stands for the tree: it is compared again after the
        // click, since a refused 全选 or 清选 must leave the ticks alone.
        const Qt::CheckState shown = first->checkState(0);
        auto* b = page.findChild<QToolButton*>(button);
        // click() does nothing on a disabled button, so the test would wait for a message in vain.
        QVERIFY(b && b->isEnabled());
        b->click();
        // Exactly one box is expected: the refusal comes without a question before it.
        QCOMPARE(boxes.messages(), QStringList{message});
        QCOMPARE(boxes.shown.value(0).title, u"系统警告"_s);
        QCOMPARE(first->checkState(0), shown);
        QCOMPARE(allowedModules(row), rightsBefore);
        QCOMPARE(OperatorFixture::Count(u"SELECT count(*) FROM ZlUserInfo"_s), operators);
    }

    // The operator asked about is the one deleted, wherever the list's cursor
    // stands meanwhile; its rights go with it.
    void deleteTakesTheCheckedOperator()
    {
        OperatorFixture f;
        OperatorFixture::AddOperator(u"u01"_s, u"张三"_s);
        OperatorFixture::AddOperator(u"u02"_s, u"李四"_s);
        TfrmUserManager page;
        QStringList seen;
        // A driver of its own is installed because the test has to act while the question is open.
        // It reads the label lbMsg of every dialog, so only message boxes may appear in this test.
        const TModalDriver previous = SetModalDriver([&](QDialog& d) {
            seen << d.findChild<QLabel*>(u"lbMsg"_s)->text();
            // The question names u01 and the cursor then goes to u02. A page that read the current
            // row again after the answer would delete u02, so the code has to be remembered before
            // asking.
            if (seen.size() == 1) // the question: the cursor moves before the answer
                dm->dsQryUser.Locate(u"UserCode"_s, u"u02"_s);
            return int(QDialog::Accepted);
        });
        // Puts the former driver back even when a failed comparison leaves the test early. The
        // guard is declared after `seen`, so the driver that refers to `seen` is removed first.
        const auto restore = qScopeGuard([&] { SetModalDriver(previous); });
        showPage(page);
        QVERIFY(dm->dsQryUser.Locate(u"UserCode"_s, u"u01"_s));
        page.btnDel->click();
        QCOMPARE(seen, (QStringList{u"确定要从系统中删除操作员：张三 吗？"_s, u"已成功删除该操作员。"_s}));
        TOperatorStore store(dm->ADOCon);
        QVERIFY(!store.CodeExists(u"u01"_s));
        QVERIFY(store.CodeExists(u"u02"_s));
        QCOMPARE(OperatorFixture::Count(u"SELECT count(*) FROM ZlUserModule WHERE UserCode = 'u01'"_s), 0);
        // The other operator still has its rights, so the delete was limited to the code of u01.
        QVERIFY(OperatorFixture::Count(u"SELECT count(*) FROM ZlUserModule WHERE UserCode = 'u02'"_s) > 0);
        // A negative row means not found: the list on the page has been read again, and not only
        // the table changed.
        QVERIFY(dm->dsQryUser.FindRow({u"UserCode"_s}, {u"u01"_s}) < 0);

        // The built-in operator is never deleted.
        QVERIFY(dm->dsQryUser.Locate(u"UserCode"_s, u"admin"_s));
        // Emptying the list also makes the next box count as the first one, so the driver moves
        // the cursor again. That does no harm here, because the text of the refusal is already
        // fixed when the box opens.
        seen.clear();
        page.btnDel->click();
        QCOMPARE(seen, QStringList{u"系统内置的管理员帐号不能删除。"_s});
        QVERIFY(store.CodeExists(u"admin"_s));
    }

    // The rights insert fails: the editor reports it and no operator is stored.
    void addWhoseRightsFailStoresNothing()
    {
        OperatorFixture f;
        // The rights row exists before its operator does. When u03 is added, the rights written
        // along with it run into this row, which makes the second half of the add fail.
        dm->ADOCon.Execute(u"INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, "
                           u"CanPop) VALUES ('u03', 301, 3, 'mmCKJH', '采购入库单管理', 1, 1)"_s);
        ModalDriver boxes;
        // Starts at a value no dialog result has, so the test also fails if the editor is never
        // opened.
        int result = -1;
        // The assignment keeps the result for the check below and at the same time returns it to
        // the page.
        boxes.onDialog = [&](QDialog& d) { return result = fillAndSave(d, u"u03"_s, u"王五"_s, QString()); };
        TfrmUserManager page;
        showPage(page);
        page.btnAdd->click();
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(boxes.shown.last().message, u"添加操作员失败，请关闭该窗口重试。"_s);
        QCOMPARE(boxes.shown.last().title, u"错误提示"_s);
        QVERIFY(!TOperatorStore(dm->ADOCon).CodeExists(u"u03"_s));
        // The failed add has to end its transaction. One left open would swallow the writes that
        // follow, and the missing operator above shows that the first insert was undone.
        QVERIFY(!dm->ADOCon.InTransaction());
    }

    // Changing an operator: the code stays, empty passwords keep the stored one.
    void editKeepsThePassword()
    {
        OperatorFixture f;
        OperatorFixture::AddOperator(u"u04"_s, u"赵六"_s, u"keep"_s);
        ModalDriver boxes;
        bool readOnly = false;
        boxes.onDialog = [&](QDialog& d) {
            auto* e = qobject_cast<TfrmEditUser*>(&d);
            readOnly = e->edtUserCode->isReadOnly();
            // QCOMPARE and QVERIFY leave a function with a plain return, which does not compile in
            // a handler that returns an int. The inner function without a result makes room for
            // them; after a failure the handler still goes on and saves.
            [&] {
                QCOMPARE(e->windowTitle(), u"修改操作员"_s);
                QCOMPARE(e->edtUserCode->text(), u"u04"_s);
                QVERIFY(e->edtPassWord->text().isEmpty() && e->edtDaan->text().isEmpty());
            }();
            e->edtUserName->setText(u"赵六六"_s);
            // The second entry of the state list is the one stored as 0, as the check of UseState
            // below shows. The password fields are left empty on purpose, since that is the case
            // under test.
            e->cbbState->setCurrentIndex(1);
            e->btnSaveClick();
            return e->result();
        };
        TfrmUserManager page;
        showPage(page);
        QVERIFY(dm->dsQryUser.Locate(u"UserCode"_s, u"u04"_s));
        page.btnMod->click();
        QVERIFY(readOnly);
        QCOMPARE(boxes.shown.last().message, u"修改操作员成功，请您记住该操作员的新信息。"_s);
        const TOperatorRow row = *TOperatorStore(dm->ADOCon).Read(u"u04"_s);
        QCOMPARE(row.UserName, u"赵六六"_s);
        QCOMPARE(row.UseState, 0);
        // The operator was added with the password "keep", and the stored secret still matches it,
        // here given in capitals.
        QVERIFY(SecretMatches(row.UserPassWord, u"KEEP"_s));
        // The test does not search for the row again: after the save the page has reloaded the
        // list and its cursor is back on the changed operator.
        QCOMPARE(dm->dsQryUser.FieldByName(u"UserName"_s).AsString(), u"赵六六"_s);

        // An operator that is gone: the warning, no dialog.
        TfrmEditUser gone;
        boxes.shown.clear();
        // The editor is called directly, because the page can only offer operators that are in its
        // list.
        QVERIFY(!gone.EditUser(u"nobody"_s));
        QCOMPARE(boxes.messages(), QStringList{u"没有此操作员信息。"_s});
    }

    // Refused characters are dropped with their warning however they
    // arrive; the password fields are masked; the state list takes no keys.
    void editorCharacters()
    {
        OperatorFixture f;
        ModalDriver boxes;
        TfrmEditUser e;
        // The call sets the editor up for a new operator. It is then shown without a modal loop,
        // so that the steps below can type into it directly.
        QVERIFY(e.AddUser() == false); // the driver rejects the shown dialog
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        QCOMPARE(e.windowTitle(), u"新增操作员"_s);
        QCOMPARE(e.cbbState->currentText(), u"使用"_s);
        QCOMPARE(e.edtPassWord->echoMode(), QLineEdit::Password);
        QCOMPARE(e.edtPassWord2->echoMode(), QLineEdit::Password);
        boxes.shown.clear();

        // Traced by character: "a" stays, "中" is dropped with a warning, "1" stays and "-" is
        // dropped with a second warning, which leaves "a1".
        typeText(e.edtUserCode, u"a中1-"_s);
        QCOMPARE(e.edtUserCode->text(), u"a1"_s);
        QCOMPARE(boxes.messages(), (QStringList{u"非法的操作员编号。"_s, u"非法的操作员编号。"_s}));
        // The character filter must let editing keys through: Backspace removes the "1" and raises
        // no warning.
        QTest::keyClick(e.edtUserCode, Qt::Key_Backspace);
        QCOMPARE(e.edtUserCode->text(), u"a"_s);

        boxes.shown.clear();
        // The password takes the signs ! . _ ~ as well, while the operator code refuses even a
        // hyphen. Only "中" is dropped, with the warning for passwords.
        typeText(e.edtPassWord, u"x!._~中"_s);
        QCOMPARE(e.edtPassWord->text(), u"x!._~"_s);
        QCOMPARE(boxes.messages(), QStringList{u"非法的密码字符。"_s});

        // Text committed by an input method: only the allowed characters stay.
        boxes.shown.clear();
        // The commit arrives as one piece, so it is filtered in one go: two characters are dropped
        // from "汉b字2" but only one warning appears.
        QInputMethodEvent ime;
        ime.setCommitString(u"汉b字2"_s);
        QCoreApplication::sendEvent(e.edtPassWord2, &ime);
        QCOMPARE(e.edtPassWord2->text(), u"b2"_s);
        QInputMethodEvent codeIme;
        // The first letter is the full-width form of z, a different character from the ASCII one.
        // It is refused and the plain z is added to the "a" already there, giving "az".
        codeIme.setCommitString(u"ｚz"_s);
        QCoreApplication::sendEvent(e.edtUserCode, &codeIme);
        QCOMPARE(e.edtUserCode->text(), u"az"_s);
        QCOMPARE(boxes.messages(), (QStringList{u"非法的密码字符。"_s, u"非法的操作员编号。"_s}));

        // Pasted text with a refused character is refused whole.
        boxes.shown.clear();
        QGuiApplication::clipboard()->setText(u"ab中"_s);
        // Not every platform lets a test use the clipboard. The text is read back first, and this
        // part is left out if it did not arrive.
        if (QGuiApplication::clipboard()->text() == u"ab中"_s) {
            QTest::keySequence(e.edtUserCode, QKeySequence::Paste);
            // Neither "a" nor "b" of the pasted text is taken over. This differs from the input
            // method above, where the allowed characters stay.
            QCOMPARE(e.edtUserCode->text(), u"az"_s);
            QCOMPARE(boxes.messages(), QStringList{u"非法的操作员编号。"_s});
        }

        // Typed keys do not choose a state.
        typeText(e.cbbState, u"停"_s);
        QTest::keyClick(e.cbbState, Qt::Key_T);
        QCOMPARE(e.cbbState->currentText(), u"使用"_s);
        OperatorFixture::Grab(e, u"edit-user.png"_s);
    }
};

JXC_TEST(UserManagerTest)

} // namespace tst_UserManagerTest
#include "tst_UserManagerTest.moc"
