// The editor base: the save protocol in every mode, the captions and locks
// of the three modes, automatic codes of new goods, partners and employees,
// Esc to close, and the one dimming layer over the main window however many
// editors and boxes are stacked.
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitLayer.h"
#include "ui/UnitMsgDialog.h"
#include "framework/UnitBaseBaseInfoInputForm.h"
#include "support/Fixtures.h"
#include "support/Grab.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"
#include "ui/MainWindow.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <memory>

namespace tst_BaseFormsTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// An editor with one field beside the code whose steps the test chooses.
class TTestEditor : public TfrmBaseBaseInfoInput {
public:
    // Raise differs from False in what the editor shows: a false result leaves it open without a
    // box, while the exception brings up an error box that carries its text.
    enum TSave { Ok, False, Raise };

    // The object name steers behaviour: btnAddClick chooses the automatic code by it, so autoCode
    // passes names such as frmEditSp. AddField registers edtName with the base, which then locks
    // it in view mode and empties it after an added record.
    explicit TTestEditor(const QString& name = u"frmTestEditor"_s)
    {
        setObjectName(name);
        edtName = new QLineEdit(pnlClient);
        edtName->setObjectName(u"edtName"_s);
        AddField(u"名称"_s, edtName);
    }

    QLineEdit* edtName;
    bool checkOk = true;
    TSave save = Ok;
    // Counted on entry to both save overrides, before step can throw. A raising save therefore
    // still counts as 1, and 0 proves that the protocol stopped before any save.
    int saveCalls = 0;
    // When set, SaveAddRecord stores the goods of edtCode for real.
    bool storeGoods = false;

protected:
    bool CheckInput() override { return checkOk; }
    // The insert comes before step, so with storeGoods set the row is already in the table when
    // the editor draws the next code.
    bool SaveAddRecord() override
    {
        ++saveCalls;
        if (storeGoods)
            dm->ADOCon.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName) VALUES (:c, :n)"_s,
                               {{u"c"_s, edtCode->text()}, {u"n"_s, edtName->text()}});
        return step();
    }
    bool SaveEditRecord() override
    {
        ++saveCalls;
        return step();
    }

private:
    bool step()
    {
        if (save == Raise)
            throw EDatabaseError(u"UNIQUE constraint failed: ZlSpInfo.SpCode"_s);
        return save == Ok;
    }
};

// Edit and view name S00001 although these tests store no such goods beforehand; the tests fill
// the boxes themselves where they need text.
void enterMode(TTestEditor& e, TOpType mode)
{
    switch (mode) {
    case otAdd: e.AddRecord(); break;
    case otEdit: e.EditRecord(u"S00001"_s); break;
    case otView: e.ViewRecord(u"S00001"_s); break;
    }
}

// The search covers all descendants of the main window, so a layer put up by a nested editor would
// be counted too. Without a main window the count is 0.
int layerCount() { return frmMain ? int(frmMain->findChildren<TfrmLayer*>().size()) : 0; }

} // namespace

// Qt Test runs init and cleanup around each test function and around each data row, so every row
// starts on a new temporary account set and no stored code leaks into the next one.
class BaseFormsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void saveProtocol_data();
    void saveProtocol();
    void modes_data();
    void modes();

    void autoCode_data();
    void autoCode();
    void autoCodeIsDrawnAfterEachSave();

    void escClosesWithoutSaving();
    void oneLayerAcrossNestedEditors();

private:
    std::unique_ptr<TempAppFolder> app_;
    // The switches for automatic codes are globals that outlive a test; init keeps their values
    // here and cleanup puts them back.
    int savedSp_ = 0, savedCus_ = 0, savedEmp_ = 0;
};

// The account set must exist and the program folder must point to it before ConnToAccess runs. A
// dm left over from elsewhere is deleted first; deleting a null pointer does nothing.
void BaseFormsTest::init()
{
    app_ = std::make_unique<TempAppFolder>();
    app_->CreateAccountSet();
    Tdm::SetProgramFolder(app_->path());
    AccountSetName = u"默认账套"_s;
    gEngine = TEngine::File;
    CurUserName = u"tester"_s;
    delete dm;
    dm = new Tdm;
    dm->ConnToAccess();
    savedSp_ = gAutoSpCode;
    savedCus_ = gAutoCusCode;
    savedEmp_ = gAutoEmpCode;
}

// Undoes init in reverse: dm goes while its folder still exists, then the program folder is reset,
// and app_ is released last. Setting dm to null keeps the delete in the next init harmless.
void BaseFormsTest::cleanup()
{
    gAutoSpCode = savedSp_;
    gAutoCusCode = savedCus_;
    gAutoEmpCode = savedEmp_;
    delete dm;
    dm = nullptr;
    Tdm::SetProgramFolder(QString());
    app_.reset();
}

// ---------------------------------------------------------------------------
// Save protocol

void BaseFormsTest::saveProtocol_data()
{
    // The enums travel as int, which needs no metatype registration, and saveProtocol casts them
    // back.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("checkOk");
    QTest::addColumn<int>("save");
    QTest::addColumn<QStringList>("boxes");  // "title|message"
    QTest::addColumn<int>("saveCalls");
    QTest::addColumn<bool>("stillOpen");
    QTest::addColumn<bool>("inputKept");     // false: emptied for the next record

    const QString dbMsg = u"UNIQUE constraint failed: ZlSpInfo.SpCode"_s;
    const QString addedMsg = u"友情提示|保存成功，可继续录入下笔记录。"_s;
    const QString editedMsg = u"友情提示|保存成功，即将关闭该窗口。"_s;
    const QString viewMsg = u"错误提示|保存失败，不是新增或修改状态。"_s;
    using E = TTestEditor;

    QTest::newRow("add, check refused") << int(otAdd) << false << int(E::Ok) << QStringList() << 0 << true << true;
    // The one row that empties the input: one box, one save, and the editor stays open in add mode
    // for the next record.
    QTest::newRow("add, saved") << int(otAdd) << true << int(E::Ok) << QStringList{addedMsg} << 1 << true << false;
    QTest::newRow("add, save returns false") << int(otAdd) << true << int(E::False) << QStringList() << 1 << true << true;
    QTest::newRow("add, save raises") << int(otAdd) << true << int(E::Raise)
                                      << QStringList{u"错误提示|保存失败，错误信息："_s + dbMsg} << 1 << true << true;
    QTest::newRow("edit, check refused") << int(otEdit) << false << int(E::Ok) << QStringList() << 0 << true << true;
    // The one row that closes the editor. It keeps its texts, since no further record follows.
    QTest::newRow("edit, saved") << int(otEdit) << true << int(E::Ok) << QStringList{editedMsg} << 1 << false << true;
    QTest::newRow("edit, save returns false") << int(otEdit) << true << int(E::False) << QStringList() << 1 << true << true;
    // The prefix depends on the mode: a failed edit reports 修改失败, a failed add 保存失败, each followed
    // by the database message.
    QTest::newRow("edit, save raises") << int(otEdit) << true << int(E::Raise)
                                       << QStringList{u"错误提示|修改失败，错误信息："_s + dbMsg} << 1 << true << true;
    // Input is checked before the mode is. A refused check in view mode shows nothing, while a
    // passed check in the next two rows reaches the mode test and its error box, still with 0 save
    // calls.
    QTest::newRow("view, check refused") << int(otView) << false << int(E::Ok) << QStringList() << 0 << true << true;
    QTest::newRow("view, would save") << int(otView) << true << int(E::Ok) << QStringList{viewMsg} << 0 << true << true;
    QTest::newRow("view, would raise") << int(otView) << true << int(E::Raise) << QStringList{viewMsg} << 0 << true << true;
}

void BaseFormsTest::saveProtocol()
{
    QFETCH(int, mode);
    QFETCH(bool, checkOk);
    QFETCH(int, save);
    QFETCH(QStringList, boxes);
    QFETCH(int, saveCalls);
    QFETCH(bool, stillOpen);
    QFETCH(bool, inputKept);

    // Has to exist before the save is pressed: the boxes are modal and would otherwise wait for a
    // user. It records each one in shown.
    ModalDriver driver;
    TTestEditor e;
    e.checkOk = checkOk;
    e.save = TTestEditor::TSave(save);
    enterMode(e, TOpType(mode));
    e.show();
    // Filled after the mode is entered, because AddRecord empties the code box and would wipe the
    // text.
    e.edtCode->setText(u"S00001"_s);
    e.edtName->setText(u"钢笔"_s);

    // A click on a disabled button does nothing, so in view mode the handler is called directly to
    // reach the protocol itself.
    if (e.btnSave->isEnabled())
        e.btnSave->click();
    else
        e.btnSaveClick(); // view mode locks the button; the protocol still refuses

    QStringList shown;
    for (const auto& b : driver.shown)
        shown << b.title + u'|' + b.message;
    // Comparing the whole list checks number, order, title and text at once; an empty list demands
    // that no box appeared.
    QCOMPARE(shown, boxes);
    QCOMPARE(e.saveCalls, saveCalls);
    QCOMPARE(e.isVisible(), stillOpen);
    QCOMPARE(e.Opt(), TOpType(mode)); // a new record saved starts the next one in add mode
    if (inputKept) {
        QCOMPARE(e.edtCode->text(), u"S00001"_s);
        QCOMPARE(e.edtName->text(), u"钢笔"_s);
    } else {
        // QString compares null and empty as equal, so a cleared box matches QString().
        QCOMPARE(e.edtCode->text(), QString());
        QCOMPARE(e.edtName->text(), QString());
        QVERIFY(e.btnSave->isEnabled());
        QVERIFY(!e.btnAdd->isEnabled());
        QCOMPARE(e.windowTitle(), u"新增记录"_s);
    }
    if (!stillOpen)
        QCOMPARE(e.result(), int(QDialog::Accepted));
}

void BaseFormsTest::modes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("codeEnabled");
    QTest::addColumn<bool>("fieldEnabled");
    QTest::addColumn<bool>("saveEnabled");
    QTest::addColumn<QString>("codeText"); // after entering the mode over "OLD"

    QTest::newRow("add") << int(otAdd) << u"新增记录"_s << true << true << true << QString();
    // Edit locks only the code, which identifies the record, and leaves the other field and the
    // save button open.
    QTest::newRow("edit") << int(otEdit) << u"修改记录"_s << false << true << true << u"OLD"_s;
    QTest::newRow("view") << int(otView) << u"查看记录"_s << false << false << false << u"OLD"_s;
}

void BaseFormsTest::modes()
{
    QFETCH(int, mode);
    QFETCH(QString, caption);
    QFETCH(bool, codeEnabled);
    QFETCH(bool, fieldEnabled);
    QFETCH(bool, saveEnabled);
    QFETCH(QString, codeText);

    TTestEditor e;
    QVERIFY(!e.btnAdd->isEnabled()); // disabled from creation on
    e.edtCode->setText(u"OLD"_s);
    e.edtName->setText(u"OLD"_s);
    enterMode(e, TOpType(mode));

    QCOMPARE(e.Opt(), TOpType(mode));
    QCOMPARE(e.windowTitle(), caption);
    QCOMPARE(e.edtCode->isEnabled(), codeEnabled);
    QCOMPARE(e.edtName->isEnabled(), fieldEnabled);
    QCOMPARE(e.btnSave->isEnabled(), saveEnabled);
    QVERIFY(!e.btnAdd->isEnabled());
    QVERIFY(e.btnClose->isEnabled());
    QCOMPARE(e.edtCode->text(), codeText);
    // The label does not follow the code box: in edit mode the box is locked but its label stays
    // enabled, and only view mode disables both.
    QCOMPARE(e.lbCode->isEnabled(), mode != otView);

    e.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e));
    GrabIfAsked(e, u"editor-%1.png"_s.arg(QString::fromLatin1(QTest::currentDataTag())));
}

// ---------------------------------------------------------------------------
// Automatic codes

void BaseFormsTest::autoCode_data()
{
    QTest::addColumn<QString>("formName");
    QTest::addColumn<int>("sp");
    QTest::addColumn<int>("cus");
    QTest::addColumn<int>("emp");
    QTest::addColumn<QString>("code");

    // Stored: S00009, S00010 (goods), E00007 (employee), no partner.
    QTest::newRow("goods, switch 1") << u"frmEditSp"_s << 1 << 0 << 0 << u"S00011"_s;
    // The two other switches are 1 here, so an editor that read the wrong switch would draw a code
    // and fail the row.
    QTest::newRow("goods, switch 0") << u"frmEditSp"_s << 0 << 1 << 1 << QString();
    // Only the exact value 1 turns automatic codes on; 2 counts as off.
    QTest::newRow("goods, switch 2") << u"frmEditSp"_s << 2 << 1 << 1 << QString();
    QTest::newRow("goods, name in other case") << u"FRMEDITSP"_s << 1 << 0 << 0 << u"S00011"_s;
    QTest::newRow("partner, first code") << u"frmEditCustom"_s << 0 << 1 << 0 << u"K00001"_s;
    QTest::newRow("partner, switch 0") << u"frmEditCustom"_s << 1 << 0 << 1 << QString();
    QTest::newRow("employee") << u"frmEditEmployee"_s << 0 << 0 << 1 << u"E00008"_s;
    QTest::newRow("other editor") << u"frmEditBank"_s << 1 << 1 << 1 << QString();
}

void BaseFormsTest::autoCode()
{
    QFETCH(QString, formName);
    QFETCH(int, sp);
    QFETCH(int, cus);
    QFETCH(int, emp);
    QFETCH(QString, code);

    // Two goods make the choice of the highest code visible: S00010 plus one gives S00011, whereas
    // counting on from S00009 would give the taken S00010.
    for (const char* c : {"S00009", "S00010"})
        dm->ADOCon.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName) VALUES (:c, 'x')"_s, {{u"c"_s, QString::fromLatin1(c)}});
    dm->ADOCon.Execute(u"INSERT INTO ZlEmployee (EmpCode, EmpName) VALUES ('E00007', 'x')"_s);
    gAutoSpCode = sp;
    gAutoCusCode = cus;
    gAutoEmpCode = emp;

    ModalDriver driver;
    TTestEditor e(formName);
    e.AddRecord();
    // Typed text must give way in every row: a drawn code replaces it, and without one the box
    // ends up empty.
    e.edtCode->setText(u"typed"_s);
    // Called directly, since btnAdd is disabled in add mode and a click would have no effect.
    e.btnAddClick();
    QCOMPARE(e.edtCode->text(), code);
    QCOMPARE(driver.shown.size(), 0);
}

void BaseFormsTest::autoCodeIsDrawnAfterEachSave()
{
    gAutoSpCode = 1;
    ModalDriver driver;
    TTestEditor e(u"frmEditSp"_s);
    e.storeGoods = true;
    e.AddRecord();
    e.btnAddClick(); // the editor's own AddRecord draws the first code the same way
    e.show();
    QCOMPARE(e.edtCode->text(), u"S00001"_s);

    // The first save stores S00001 and shows S00002, the second stores S00002 and shows S00003.
    // That last code is only displayed, so the table ends with 2 rows.
    for (const QString& next : {u"S00002"_s, u"S00003"_s}) {
        e.edtName->setText(u"钢笔"_s);
        e.btnSave->click();
        QCOMPARE(driver.messages().last(), u"保存成功，可继续录入下笔记录。"_s);
        QCOMPARE(e.edtCode->text(), next);
        QCOMPARE(e.edtName->text(), QString());
        QVERIFY(e.isVisible());
    }
    QCOMPARE(dm->ADOCon.Scalar(u"SELECT COUNT(*) FROM ZlSpInfo"_s).toInt(), 2);
}

// ---------------------------------------------------------------------------
// Keys and the dimming layer

void BaseFormsTest::escClosesWithoutSaving()
{
    ModalDriver driver;
    TTestEditor e;
    e.EditRecord(u"S00001"_s);
    e.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e));
    e.edtName->setFocus();
    // Real key events change the field, which is what makes Esc ask before it closes.
    QTest::keyClicks(e.edtName, u"changed"_s);
    QTest::keyClick(e.edtName, Qt::Key_Escape);

    // Input that was never saved: the question first; "是" gives it up.
    QVERIFY(!e.isVisible());
    QCOMPARE(e.result(), int(QDialog::Rejected));
    QCOMPARE(e.saveCalls, 0);
    QCOMPARE(driver.messages(), QStringList{u"单据尚未保存，是否放弃本次录入的内容？"_s});
}

void BaseFormsTest::oneLayerAcrossNestedEditors()
{
    QWidget main;
    main.resize(800, 600);
    main.show();
    frmMain = &main;
    // Locals are destroyed in reverse order, so this guard clears frmMain after the last editor is
    // gone but before main itself is, and no later test meets a dangling pointer.
    auto restore = qScopeGuard([] { frmMain = nullptr; });

    auto outer = std::make_unique<TTestEditor>();
    QCOMPARE(layerCount(), 1);
    QVERIFY(outer->Layer());
    QCOMPARE(outer->Layer()->geometry(), main.rect());

    // The inner editor finds the layer of the outer one and adds none, so its Layer() is null and
    // its destruction leaves the dimming alone.
    auto inner = std::make_unique<TTestEditor>();
    QCOMPARE(layerCount(), 1);
    QVERIFY(!inner->Layer());

    // A message box over the inner editor adds none either.
    int layersDuringBox = -1;
    const TModalDriver previous = SetModalDriver([&](QDialog&) {
        layersDuringBox = layerCount();
        return int(QDialog::Accepted);
    });
    ShowInfo(u"保存成功，可继续录入下笔记录。"_s);
    SetModalDriver(previous);
    QCOMPARE(layersDuringBox, 1);
    QCOMPARE(layerCount(), 1);

    inner.reset();
    QCOMPARE(layerCount(), 1); // the outer editor still dims the window
    outer.reset();
    QCOMPARE(layerCount(), 0);

    // The next editor puts it up again.
    TTestEditor again;
    QCOMPARE(layerCount(), 1);
}

JXC_TEST(BaseFormsTest)

} // namespace tst_BaseFormsTest
#include "tst_BaseFormsTest.moc"
