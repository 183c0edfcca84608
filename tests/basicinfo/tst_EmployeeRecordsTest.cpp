// Employee records: the editor's checks, the default handler written to the
// settings only once the employee is stored, the code change that leaves
// documents alone, and the list's delete refusals by handler name.
#include "basicinfo/EmployeeRules.h"
#include "basicinfo/Unit_EditEmployee.h"
#include "basicinfo/Unit_ZlEmployee.h"
#include "ui/DataGrid.h"
#include "core/IniFile.h"
#include "ui/InputPrompt.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/UnitDm.h"
#include "framework/UnitBaseEditorRules.h"
#include "support/FailingReads.h"
#include "support/Fixtures.h"
#include "support/Grab.h"
#include "support/ModalDriver.h"
#include "support/RecordEditors.h"
#include "support/TestRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>
#include <functional>

namespace tst_EmployeeRecordsTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Sets up a signed-in user and a default handler 老李, whom no test adds as an employee, so a write
// of the default from a saved record shows up as a change of that name.
class Account : public EditorAccount {
public:
    Account()
    {
        // These are globals shared by the tests in the process, so each account sets them afresh.
        // 张会计 is the name a saved record later carries in OperMan, and 0 lets the tests type their
        // own codes.
        CurUserCode = u"admin"_s;
        CurUserName = u"张会计"_s;
        gAutoEmpCode = 0;
        WriteFirstRunSettings(SettingsFilePath(app.path()), app.path());
        setDefault(u"老李"_s);
    }
    // The default handler is a global that would outlive the account and its settings, so it is
    // emptied for whatever runs next.
    ~Account() { gDefaultEmp.clear(); }

    // Writes straight to the table and so passes by the editor's checks. IfDefault is 0 even for
    // the default employee, because the tests keep the default in the settings.
    void employee(const QString& code, const QString& name)
    {
        exec(u"INSERT INTO ZlEmployee (EmpCode, EmpName, EmpSex, EmpState, IfDefault) VALUES (:c, :n, '男性', '在职', 0)"_s,
             {{u"c"_s, code}, {u"n"_s, name}});
    }
    // The default lives in two places, the settings file and the global. Both are set together
    // here, as a test that changed just one would start from a state where they disagree.
    void setDefault(const QString& name)
    {
        TIniFile(SettingsFilePath(app.path())).WriteString(kSecSysSet, u"DefaultEmp"_s, name);
        gDefaultEmp = name;
    }
    // Reads the file anew instead of trusting the global. The fallback "?" keeps a missing entry
    // apart from one that holds an empty name.
    QString storedDefault() const
    {
        return TIniFile(SettingsFilePath(app.path())).ReadString(kSecSysSet, u"DefaultEmp"_s, u"?"_s);
    }
    // The editing tests locate their employee in this dataset before they call EditRecord, so it
    // has to be opened after the rows are inserted.
    void openList() { data.dsQryZlEmployee.Open(data.ADOCon, u"SELECT * FROM ZlEmployee ORDER BY EmpCode"_s); }
};

// Called before AddRecord or EditRecord, so fill runs later, when the editor is up, and whatever
// it captures by reference must live until then. prompt is the text for an input box, such as the
// new code in codeChange.
void driveEditor(Account& a, std::function<void(TfrmEditEmployee&)> fill, const QString& prompt = QString())
{
    DriveEditor(a.driver, fill, prompt);
}

const QString kAdded = u"保存成功，可继续录入下笔记录。"_s;

} // namespace

// The editor tests follow one order: set up the account, arm the driver, open the editor, then
// read the table, the settings and the boxes shown.
class EmployeeRecordsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void addChecks_data();
    void addChecks();
    void addStoresTheDay();
    void autoCodeDrawnAtSave();
    void defaultHandlerOnlyAfterSave_data();
    void defaultHandlerOnlyAfterSave();
    void editShowsAndKeepsTheDefault();
    void recordDeletedMeanwhile_data();
    void recordDeletedMeanwhile();
    void codeChange_data();
    void codeChange();
    void deleteRefusals_data();
    void deleteRefusals();
    void formsLookAsDesigned();
};

void EmployeeRecordsTest::addChecks_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("sex");   // index in the list; -1 none
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("message");

    QTest::newRow("blank code") << u" "_s << u"张三"_s << 0 << 0 << u"工号不能为空。"_s;
    // The expected text is taken from CheckPickableCode itself, so the row follows the shared
    // rule's wording. The character ")" is barred from codes because picked values are written as
    // code, ")" and name.
    QTest::newRow("code with the separator") << u"E)1"_s << u"张三"_s << 0 << 0 << CheckPickableCode(u")"_s);
    QTest::newRow("blank name") << u"E1"_s << u""_s << 0 << 0 << u"姓名不能为空。"_s;
    QTest::newRow("no sex") << u"E1"_s << u"张三"_s << -1 << 0 << u"请选择性别。"_s;
    QTest::newRow("no state") << u"E1"_s << u"张三"_s << 0 << -1 << u"请选择职员状态。"_s;
    // E2 is already in the table, so typing "e2" shows that codes differing just in letter case
    // count as the same.
    QTest::newRow("code taken, other letter case") << u"e2"_s << u"张三"_s << 0 << 0 << u"系统已存在相同的工号。"_s;
}

void EmployeeRecordsTest::addChecks()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(int, sex);
    QFETCH(int, state);
    QFETCH(QString, message);

    Account a;
    a.employee(u"E2"_s, u"李四"_s);
    driveEditor(a, [&](TfrmEditEmployee& ed) {
        ed.edtCode->setText(code);
        ed.edtName->setText(name);
        ed.cbbSex->setCurrentIndex(sex);
        ed.cbbState->setCurrentIndex(state);
        // The default is ticked in every row, so a refused save that wrote the settings too early
        // would replace 老李 and fail the last check.
        ed.btnDefault->setChecked(true);
        ed.btnSave->click();
    });
    TfrmEditEmployee ed;
    ed.AddRecord();

    QCOMPARE(a.boxes(), QStringList{message});
    // The count of 1 is the E2 inserted above, so nothing was added.
    QCOMPARE(a.value(u"SELECT COUNT(*) FROM ZlEmployee"_s).toInt(), 1);
    QCOMPARE(a.storedDefault(), u"老李"_s);
}

void EmployeeRecordsTest::addStoresTheDay()
{
    Account a;
    a.openList();
    driveEditor(a, [](TfrmEditEmployee& ed) {
        // The blanks around the code, name and note must be gone when stored: the query below
        // finds the row under 'E7', and the name and note are compared without them.
        ed.edtCode->setText(u" E7 "_s);
        ed.edtName->setText(u" 王小明 "_s);
        ed.cbbSex->setCurrentText(kEmpSexFemale);
        ed.dDate->setDate(QDate(2011, 3, 4));
        ed.mmNote->setPlainText(u" 仓库 "_s);
        ed.btnSave->click();
    });
    TfrmEditEmployee ed;
    ed.AddRecord();

    QCOMPARE(a.boxes(), QStringList{kAdded});
    QSqlQuery q = a.data.ADOCon.Exec(
        u"SELECT EmpName, EmpSex, EmpState, EmpInDate, EmpNote, IMCode, OperMan FROM ZlEmployee WHERE EmpCode = 'E7'"_s);
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), u"王小明"_s);
    QCOMPARE(q.value(1).toString(), kEmpSexFemale);
    // The fill sets no state, so this is the one the editor starts a new record with.
    QCOMPARE(q.value(2).toString(), kEmpStateIn);
    // The date picked has no time of day and is stored as midnight of that day.
    QCOMPARE(q.value(3).toString(), u"2011-03-04 00:00:00"_s);
    QCOMPARE(q.value(4).toString(), u"仓库"_s);
    // The code is derived from the name: 王小明 reads Wang Xiao Ming, which gives the initials WXM.
    QCOMPARE(q.value(5).toString(), u"WXM"_s);
    QCOMPARE(q.value(6).toString(), u"张会计"_s);
    // The list was opened before the record existed, so finding E7 here shows that the save
    // refreshed it.
    QVERIFY(a.data.dsQryZlEmployee.Locate(u"EmpCode"_s, u"E7"_s));
}

void EmployeeRecordsTest::autoCodeDrawnAtSave()
{
    Account a;
    gAutoEmpCode = 1;
    // Automatic codes are a global switch, and the guard turns it off again even when a check
    // returns early.
    auto restore = qScopeGuard([] { gAutoEmpCode = 0; });
    QString shown;
    driveEditor(a, [&](TfrmEditEmployee& ed) {
        // The code shown on opening is just a proposal. With E00001 taken in between, the save
        // must draw again and store E00002 without bothering the user.
        shown = ed.edtCode->text();
        a.employee(u"E00001"_s, u"别处录入"_s); // another workstation takes the code shown
        ed.edtName->setText(u"王小明"_s);
        ed.btnSave->click();
    });
    TfrmEditEmployee ed;
    ed.AddRecord();

    QCOMPARE(shown, u"E00001"_s);
    QCOMPARE(a.boxes(), QStringList{kAdded});
    QCOMPARE(a.value(u"SELECT EmpCode FROM ZlEmployee WHERE EmpName = '王小明'"_s).toString(), u"E00002"_s);
}

void EmployeeRecordsTest::defaultHandlerOnlyAfterSave_data()
{
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<bool>("storeFails");
    QTest::addColumn<QString>("defaultAfter");

    QTest::newRow("ticked and stored") << true << false << u"王小明"_s;
    QTest::newRow("ticked, the store fails") << true << true << u"老李"_s;
    QTest::newRow("not ticked") << false << false << u"老李"_s;
}

void EmployeeRecordsTest::defaultHandlerOnlyAfterSave()
{
    QFETCH(bool, ticked);
    QFETCH(bool, storeFails);
    QFETCH(QString, defaultAfter);

    Account a;
    // The trigger lets the editor's own checks pass and aborts the insert itself, so the failure
    // comes at the last step, after which the default must not be written.
    if (storeFails && EnableStoredCode(a.data.ADOCon))
        a.exec(u"CREATE TRIGGER no_more BEFORE INSERT ON ZlEmployee BEGIN SELECT RAISE(ABORT, 'no more employees'); END"_s);
    // Starts as true so that the check for a cleared tick cannot pass unless the fill has run.
    bool tickedAfter = true;
    QString nameAfter;
    driveEditor(a, [&](TfrmEditEmployee& ed) {
        ed.edtCode->setText(u"E1"_s);
        // The blanks serve both outcomes: a stored name reaches the default as 王小明, while after a
        // failure the field must still show exactly what was typed.
        ed.edtName->setText(u" 王小明 "_s);
        ed.btnDefault->setChecked(ticked);
        ed.btnSave->click();
        tickedAfter = ed.btnDefault->isChecked();
        nameAfter = ed.edtName->text();
    });
    TfrmEditEmployee ed;
    ed.AddRecord();

    QCOMPARE(a.storedDefault(), defaultAfter);
    QCOMPARE(gDefaultEmp, defaultAfter);
    const QStringList boxes = a.boxes();
    QCOMPARE(boxes.size(), 1);
    if (storeFails) {
        // Just the prefix is compared, because the rest of the message is not fixed by this test.
        QVERIFY2(boxes.first().startsWith(u"提示："_s), qPrintable(boxes.first()));
        QCOMPARE(nameAfter, u" 王小明 "_s); // the inputs stay for another try
        QVERIFY(tickedAfter);
    } else {
        QCOMPARE(boxes.first(), kAdded);
        // The editor stays open for the next record, so the tick is cleared; otherwise the next
        // employee saved would become the default as well.
        QVERIFY(!tickedAfter);
    }
}

void EmployeeRecordsTest::editShowsAndKeepsTheDefault()
{
    Account a;
    a.employee(u"E1"_s, u"张三"_s);
    a.employee(u"E2"_s, u"李四"_s);
    // The name is set with blanks around it, yet E1 must open ticked and the settings must read 张三
    // without them after the save.
    a.setDefault(u" 张三 "_s);
    a.openList();

    // The default employee opens ticked; saving it ticked changes no column.
    QVERIFY(a.data.dsQryZlEmployee.Locate(u"EmpCode"_s, u"E1"_s));
    bool ticked = false;
    driveEditor(a, [&](TfrmEditEmployee& ed) {
        ticked = ed.btnDefault->isChecked();
        ed.btnSave->click();
    });
    {
        TfrmEditEmployee ed;
        ed.EditRecord(u"E1"_s);
    }
    QVERIFY(ticked);
    QCOMPARE(a.storedDefault(), u"张三"_s);
    // The default is a matter of the settings alone, so the column keeps its 0 although the box
    // was ticked.
    QCOMPARE(a.value(u"SELECT IfDefault FROM ZlEmployee WHERE EmpCode = 'E1'"_s).toInt(), 0);

    // Another employee saved unticked leaves the default as it is.
    QVERIFY(a.data.dsQryZlEmployee.Locate(u"EmpCode"_s, u"E2"_s));
    driveEditor(a, [&](TfrmEditEmployee& ed) {
        // ticked still holds true from the first editor, so finding it false below shows that this
        // fill ran and saw the box empty.
        ticked = ed.btnDefault->isChecked();
        ed.edtName->setText(u"李四四"_s);
        ed.btnSave->click();
    });
    {
        TfrmEditEmployee ed;
        ed.EditRecord(u"E2"_s);
    }
    QVERIFY(!ticked);
    QCOMPARE(a.storedDefault(), u"张三"_s);
    QCOMPARE(a.value(u"SELECT EmpName FROM ZlEmployee WHERE EmpCode = 'E2'"_s).toString(), u"李四四"_s);
    QCOMPARE(a.boxes(), (QStringList{u"保存成功，即将关闭该窗口。"_s, u"保存成功，即将关闭该窗口。"_s}));
}

void EmployeeRecordsTest::recordDeletedMeanwhile_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("messages");
    // The three ways share one sentence and differ in the prefix. The delete from the list asks
    // its question first, since it learns that the record is gone only when it tries.
    const QString gone = u"职员资料【E1】已不存在，可能已被其他用户删除。"_s;
    QTest::newRow("save with the default ticked") << u"save"_s << QStringList{u"提示："_s + gone};
    QTest::newRow("code change") << u"code"_s << QStringList{u"错误："_s + gone};
    QTest::newRow("delete from the list")
        << u"delete"_s << QStringList{u"是否真的要删除该人事资料。"_s, u"删除失败。错误信息："_s + gone};
}

// Another workstation deleted the employee after this one listed it: the
// editor's save, the code change and the list's delete report it instead of
// success, the editor keeps its inputs, and the default handler stays.
void EmployeeRecordsTest::recordDeletedMeanwhile()
{
    QFETCH(QString, action);
    QFETCH(QStringList, messages);
    Account a;
    a.employee(u"E1"_s, u"张三"_s);
    // Handed on as a callback because the row must still exist while the list is loaded, and
    // vanish before the action reaches the table.
    const auto deleteThere = [&] { a.exec(u"DELETE FROM ZlEmployee WHERE EmpCode = 'E1'"_s); };

    if (action == u"delete"_s) {
        TfrmZlEmployee page;
        DeleteFromList(page, a.data.dsQryZlEmployee, u"EmpCode"_s, u"E1"_s, deleteThere);
    } else {
        a.openList();
        QVERIFY(a.data.dsQryZlEmployee.Locate(u"EmpCode"_s, u"E1"_s));
        // "E9" is the new code for the code change. The name and the tick are altered as well, so
        // the checks below can see that the inputs stay and that the default is not written.
        const TDeletedRecordEdit edit = EditDeletedRecord<TfrmEditEmployee>(
            a, u"E1"_s, action, u"E9"_s, deleteThere, [](TfrmEditEmployee& ed) {
                ed.edtName->setText(u"王五"_s);
                ed.btnDefault->setChecked(true);
            });
        QVERIFY(edit.stillOpen);
        QCOMPARE(edit.nameAfter, u"王五"_s);
    }

    QCOMPARE(a.boxes(), messages);
    QCOMPARE(a.storedDefault(), u"老李"_s);
    QCOMPARE(gDefaultEmp, u"老李"_s);
    // Zero rows also means that the save did not bring the deleted employee back as a new record.
    QCOMPARE(a.value(u"SELECT COUNT(*) FROM ZlEmployee"_s).toInt(), 0);
}

void EmployeeRecordsTest::codeChange_data()
{
    QTest::addColumn<QString>("newCode");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("codeAfter");

    const QString exists = u"系统已存在该编码，请输入另一个。"_s;
    // The employee's own code counts as taken too, so a change to the same code is refused instead
    // of being reported as done.
    QTest::newRow("own code") << u"E1"_s << QStringList{exists} << u"E1"_s;
    QTest::newRow("another's code, other letter case") << u"e2"_s << QStringList{exists} << u"E1"_s;
    QTest::newRow("code with the separator") << u"E)9"_s << QStringList{CheckPickableCode(u")"_s)} << u"E1"_s;
    // The blanks are trimmed before the code is stored, so " E9 " ends up as E9.
    QTest::newRow("changed") << u" E9 "_s << QStringList{u"更新成功。将关闭该窗口。"_s} << u"E9"_s;
}

void EmployeeRecordsTest::codeChange()
{
    QFETCH(QString, newCode);
    QFETCH(QStringList, messages);
    QFETCH(QString, codeAfter);

    Account a;
    a.employee(u"E1"_s, u"张三"_s);
    a.employee(u"E2"_s, u"李四"_s);
    // Documents hold the handler's name, not the code, which is why this row must read the same
    // after the code has changed.
    a.exec(u"INSERT INTO CKJH (BillCode, JhMan) VALUES ('JH1', '张三')"_s);
    a.openList();
    QVERIFY(a.data.dsQryZlEmployee.Locate(u"EmpCode"_s, u"E1"_s));
    driveEditor(
        a,
        [](TfrmEditEmployee& ed) {
            // This name is typed but not saved. The table must still say 张三 afterwards, as the
            // code change writes the code and leaves the other inputs alone.
            ed.edtName->setText(u"未保存"_s);
            ed.btn1->click();
        },
        newCode);
    TfrmEditEmployee ed;
    ed.EditRecord(u"E1"_s);

    QCOMPARE(a.boxes(), messages);
    QCOMPARE(a.value(u"SELECT EmpName FROM ZlEmployee WHERE EmpCode = :c"_s, {{u"c"_s, codeAfter}}).toString(), u"张三"_s);
    QCOMPARE(a.value(u"SELECT JhMan FROM CKJH"_s).toString(), u"张三"_s);
    // After a change the open list must already know the new code, and after a refusal it must
    // still find E1.
    QVERIFY(a.data.dsQryZlEmployee.Locate(u"EmpCode"_s, codeAfter));
}

void EmployeeRecordsTest::deleteRefusals_data()
{
    QTest::addColumn<QString>("table"); // the one document naming the employee; "" for none
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("refused");
    // One row is made for each column the delete rule looks at, so a column added to that list is
    // tested without touching this function.
    for (const TCodeColumn& c : EmployeeHandlerColumns())
        QTest::addRow("%s.%s", qPrintable(c.table), qPrintable(c.column)) << c.table << c.column << true;
    // RKMan in SPRK is not among the columns that block a delete, so the employee may go even
    // though a document there carries the name.
    QTest::newRow("other stock-in handler") << u"SPRK"_s << u"RKMan"_s << false;
    QTest::newRow("named nowhere") << QString() << QString() << false;
}

void EmployeeRecordsTest::deleteRefusals()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(bool, refused);

    Account a;
    a.employee(u"E1"_s, u"张三"_s);
    a.employee(u"E2"_s, u"李四"_s);
    // Table and column names cannot be bound as parameters, so they are put into the text. The
    // document names 张三, the name of E1, because the rule goes by name.
    if (!table.isEmpty())
        a.exec(u"INSERT INTO %1 (BillCode, %2) VALUES ('X1', '张三')"_s.arg(table, column));
    TfrmZlEmployee page;
    DeleteFromList(page, a.data.dsQryZlEmployee, u"EmpCode"_s, u"E1"_s);

    const int left = a.value(u"SELECT COUNT(*) FROM ZlEmployee WHERE EmpCode = 'E1'"_s).toInt();
    if (refused) {
        // The refusal is the one box shown, so it comes before the delete question and the user is
        // never asked about something that cannot be done.
        QCOMPARE(a.boxes(), QStringList{u"该人事资料已经开始使用，不能删除，如不使用请修改为离职状态。"_s});
        QCOMPARE(left, 1);
    } else {
        QCOMPARE(a.boxes(), QStringList{u"是否真的要删除该人事资料。"_s});
        QCOMPARE(left, 0);
        // E2 alone remains in the dataset, which shows that the list was refreshed after the
        // delete.
        QCOMPARE(a.data.dsQryZlEmployee.RecordCount(), 1);
    }
}

void EmployeeRecordsTest::formsLookAsDesigned()
{
    Account a;
    a.employee(u"E00001"_s, u"张三"_s);
    a.employee(u"E00002"_s, u"李四"_s);
    a.setDefault(u"李四"_s);

    TfrmZlEmployee page;
    page.resize(1000, 420);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // No openList() is called here, so the page itself must have loaded the two employees.
    QCOMPARE(a.data.dsQryZlEmployee.RecordCount(), 2);
    QCOMPARE(page.btnPrint->text(), u"导入"_s);
    GrabIfAsked(page, u"employee-list.png"_s);

    QVERIFY(a.data.dsQryZlEmployee.Locate(u"EmpCode"_s, u"E00002"_s));
    driveEditor(a, [](TfrmEditEmployee& ed) {
        // The editor is shown explicitly because isVisible() is true just for a widget whose
        // window is on screen.
        ed.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ed));
        QVERIFY(ed.btnDefault->isChecked());
        QVERIFY(ed.btn1->isVisible());
        // An existing employee's code is locked in the field and can be changed through btn1,
        // which is why that button has to be visible here.
        QVERIFY(!ed.edtCode->isEnabled());
        GrabIfAsked(ed, u"employee-editor.png"_s);
        ed.hide();
    });
    TfrmEditEmployee ed;
    ed.EditRecord(u"E00002"_s);
    page.close();
}

JXC_TEST(EmployeeRecordsTest)

} // namespace tst_EmployeeRecordsTest
#include "tst_EmployeeRecordsTest.moc"
