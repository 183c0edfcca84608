// The list page bases: the search bar's clause on both engines (blank,
// exact, partial with wildcards and quotes typed by the operator, a date as
// one whole day), the column chooser, the popup items and shortcuts that
// follow their buttons, the moves, the export and the closing of a page with
// its stored layout.
#include "ui/DataGrid.h"
#include "ui/GridExport.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "framework/UnitBaseBaseInfoLeftManager.h"
#include "framework/UnitBaseBaseInfoNotLeftManager.h"
#include "framework/UnitMain.h"
#include "framework/Unit_SetColVisible.h"
#include "support/EngineRows.h"
#include "support/FilledAccountSets.h"
#include "support/Fixtures.h"
#include "support/Grab.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTableWidget>
#include <memory>

namespace tst_PageBasesTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// An employee list as the concrete lists build it on the search-bar base.
class TTestEmpList : public TfrmBaseBaseInfoLeftManager {
public:
    // The order of the AddColumn calls fixes the positions the tests use as bare numbers: 0 is 工号,
    // 1 is 姓名, 2 is 联系地址, 3 is 入职日期 and 4 is 拼音简码. Inserting a column in between would shift them
    // all.
    TTestEmpList()
    {
        // The layout file takes its name from this: the closing test looks for
        // GridDB/frmTestEmpList.db.
        setObjectName(u"frmTestEmpList"_s);
        // The blanks around the title are wanted: the tab is expected to show 职员资料 without them.
        setWindowTitle(u"  职员资料  "_s);
        // The grid shows the data module's own query, so the tests can check the rows and the SQL
        // text through dm without asking the page.
        DBGrid->SetRecordSet(&dm->dsQryZlEmployee);
        DBGrid->AddColumn(u"EmpCode"_s, u"工号"_s, 70);
        DBGrid->AddColumn(u"EmpName"_s, u"姓名"_s, 90);
        DBGrid->AddColumn(u"EmpAddr"_s, u"联系地址"_s, 140);
        DBGrid->AddColumn(u"EmpInDate"_s, u"入职日期"_s, 150);
        DBGrid->AddColumn(u"IMCode"_s, u"拼音简码"_s, 80);
    }

    // The four operations only count their calls and touch no data, so a test can tell which one
    // ran and how often.
    int adds = 0, edits = 0, dels = 0, views = 0;
    // Every clause handed to RefreshRecord, in call order: last() is the newest search and size()
    // the number of refreshes.
    QStringList wheres;

    void AddRecord() override { ++adds; }
    void EditRecord() override { ++edits; }
    void DelRecord() override { ++dels; }
    void ViewRecord() override { ++views; }
    // Both the search bar and the tests come through here. The fixed order by EmpCode is what lets
    // Codes() be compared with plain lists.
    void RefreshRecord(const QString& AWhere) override
    {
        wheres << AWhere;
        OpenListQuery(&dm->dsQryZlEmployee, AWhere, QString(), u"ORDER BY EmpCode"_s);
    }
    // The order here gives the indexes in the choice: 1 is 姓名 and 3 is 入职日期, which the search bar
    // tests rely on.
    void FillComboBoxField() override
    {
        AddSearchField(u"EmpCode"_s, u"工号"_s);
        AddSearchField(u"EmpName"_s, u"姓名"_s);
        AddSearchField(u"EmpAddr"_s, u"联系地址"_s);
        AddSearchField(u"EmpInDate"_s, u"入职日期"_s);
        AddSearchField(u"IMCode"_s, u"拼音简码"_s);
    }

    // Loads the whole list and then applies the stored layout. This adds one empty entry to
    // wheres, so a page just opened has a count of 1, not 0.
    void Open()
    {
        RefreshRecord(QString());
        RestoreGridLayout();
    }
    // Chooses the field by its caption and searches as the button does.
    void Search(const QString& caption, const QString& value, bool exact)
    {
        // The choice is empty until it drops down for the first time. Without this call findText
        // would return -1 and no field would be chosen.
        cbbFieldDropDown();
        cbbField->setCurrentIndex(cbbField->findText(caption));
        edtKey->setText(value);
        // A ticked box means an exact match and an unticked one a partial match, whatever the name
        // of the box suggests.
        cbxLike->setChecked(exact);
        btnSearchClick();
    }
    // Walks the record set by row number and returns the employee codes as the query delivered
    // them, which makes the result depend on both the clause and the sort order.
    QStringList Codes() const
    {
        QStringList out;
        const TRecordSet& rs = dm->dsQryZlEmployee;
        for (int r = 0; r < rs.RecordCount(); ++r)
            out << rs.FieldAt(r, u"EmpCode"_s).AsString();
        return out;
    }
};

// All six employees in EmpCode order, as an unfiltered list returns them.
const QStringList kAllCodes = {u"E001"_s, u"E002"_s, u"E003"_s, u"E004"_s, u"E005"_s, u"E006"_s};

// The employees every search runs over: texts holding the LIKE wildcards,
// the escape character and a quote; hire times at both ends of one day and
// just outside it.
void fillEmployees(TAdoConnection& con)
{
    struct Row {
        const char16_t* code;
        const char16_t* name;
        const char16_t* addr;
        QDateTime in;
    };
    // The rows come in pairs that a wrong clause would mix up. A raw 50% as a pattern would find
    // 5000号 as well as 50%折扣区, and a raw a_b would find axb路 too. E001 and E002 are the first and
    // last second of 2011-01-01, while E003 and E004 lie one second outside that day on either
    // side.
    const Row rows[] = {
        {u"E001", u"张三", u"50%折扣区", QDateTime(QDate(2011, 1, 1), QTime(0, 0))},
        {u"E002", u"李四", u"5000号", QDateTime(QDate(2011, 1, 1), QTime(23, 59, 59))},
        {u"E003", u"王五", u"a_b路", QDateTime(QDate(2011, 1, 2), QTime(0, 0))},
        {u"E004", u"赵六", u"axb路", QDateTime(QDate(2010, 12, 31), QTime(23, 59, 59))},
        {u"E005", u"O'Brien", u"O'Neil街", QDateTime()},
        {u"E006", u"钱七", u"甲!乙", QDateTime(QDate(2012, 5, 5), QTime(8, 0))},
    };
    // Values go in as parameters, so the quotes in O'Brien and O'Neil街 need no doubling. An
    // invalid time becomes a null variant, which leaves E005 without a hire date. IMCode is not
    // filled for anyone.
    for (const Row& r : rows)
        con.Execute(u"INSERT INTO ZlEmployee (EmpCode, EmpName, EmpAddr, EmpInDate) VALUES (:c, :n, :a, :d)"_s,
                    {{u"c"_s, QString::fromUtf16(r.code)},
                     {u"n"_s, QString::fromUtf16(r.name)},
                     {u"a"_s, QString::fromUtf16(r.addr)},
                     {u"d"_s, r.in.isValid() ? QVariant(r.in) : QVariant()}});
}

// Finds a tool button by its object name, at any depth below the page. The result is null if there
// is none, and the callers use it unchecked, so a renamed button crashes the test instead of
// failing a comparison.
QToolButton* button(QWidget& page, const QString& name) { return page.findChild<QToolButton*>(name); }

} // namespace

// Qt Test pairs each slot with the _data slot of the same name and runs it once per row. The pages
// are created inside the test functions, so none survives into the next row.
class PageBasesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void searchClause_data();
    void searchClause();
    void invalidDateLeavesTheList();
    void searchBarNeedsAField();
    void searchBarKeys();

    void columnChooser_data();
    void columnChooser();
    void closedPageKeepsItsLayoutAndLeavesItsTab();

    void popupFollowsButtons_data();
    void popupFollowsButtons();
    void moves();

    void exportGrid_data();
    void exportGrid();

    void pageLooksAsDesigned();

private:
    void connectTo(const QString& engine);

    // fillEmployees is handed over here as the filler, so every set of books the fixture fills
    // starts from the same six employees.
    FilledAccountSets books_{u"jxc_pagebases"_s, fillEmployees};
};

void PageBasesTest::initTestCase() { books_.FillServer(); }

void PageBasesTest::cleanupTestCase() { books_.DropServer(); }

// Qt Test calls init and cleanup around every data row, not once per test function, so a row
// cannot lean on what an earlier row left behind.
void PageBasesTest::init() { books_.StartCase(); }

void PageBasesTest::cleanup() { books_.EndCase(); }

// Only "pg" needs a step of its own; for any other engine the data module stays as StartCase left
// it. It has to run before a page is built, because the page's constructor already uses dm.
void PageBasesTest::connectTo(const QString& engine)
{
    if (engine == u"pg"_s) {
        books_.server.OpenDataModule();
    }
}

// ---------------------------------------------------------------------------
// Search

void PageBasesTest::searchClause_data()
{
    // The engine column comes first because EngineRow starts the row and the remaining values are
    // streamed after it in the order of the columns below.
    AddEngineColumn();
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<QString>("probe"); // a harmless value whose query must be the same text
    QTest::addColumn<QStringList>("codes");

    struct Case {
        const char* tag;
        QString caption, value;
        bool exact;
        QString probe;
        QStringList codes;
    };
    const QString name = u"姓名"_s, addr = u"联系地址"_s, date = u"入职日期"_s;
    // An empty probe marks the cases that must end with no clause at all. The date cases need a
    // date as their probe, since another text would be refused before any query is built. In "!%"
    // the first character would turn the second into a plain percent sign if it were not escaped
    // itself, and E001 would be found; the right answer is nothing.
    const QList<Case> cases = {
        {"blank value lists all", name, QString(), false, QString(), kAllCodes},
        {"blanks only list all", name, u"   "_s, true, QString(), kAllCodes},
        {"exact", name, u"李四"_s, true, u"zz"_s, {u"E002"_s}},
        {"exact is not partial", name, u"李"_s, true, u"zz"_s, {}},
        {"exact ignores letter case", name, u"o'brien"_s, true, u"zz"_s, {u"E005"_s}},
        {"exact value is trimmed", name, u" 李四 "_s, true, u"zz"_s, {u"E002"_s}},
        {"partial", name, u"四"_s, false, u"zz"_s, {u"E002"_s}},
        {"partial ignores letter case", name, u"BRIEN"_s, false, u"zz"_s, {u"E005"_s}},
        {"partial, percent is a character", addr, u"50%"_s, false, u"zz"_s, {u"E001"_s}},
        {"partial, underscore is a character", addr, u"a_b"_s, false, u"zz"_s, {u"E003"_s}},
        {"partial, quote", addr, u"O'N"_s, false, u"zz"_s, {u"E005"_s}},
        {"partial, escape character", addr, u"!"_s, false, u"zz"_s, {u"E006"_s}},
        {"partial, escape character before percent", addr, u"!%"_s, false, u"zz"_s, {}},
        {"date covers the whole day", date, u"2011-01-01"_s, false, u"2000-01-01"_s, {u"E001"_s, u"E002"_s}},
        {"date in short form", date, u"2011-1-1"_s, true, u"2000-01-01"_s, {u"E001"_s, u"E002"_s}},
        {"date of a day without hires", date, u"2011-01-03"_s, false, u"2000-01-01"_s, {}},
    };
    // Each case is repeated for each engine, as both must give the same codes for the same input.
    for (const QString& engine : Engines())
        for (const Case& c : cases)
            EngineRow(engine, c.tag) << c.caption << c.value << c.exact << c.probe << c.codes;
}

void PageBasesTest::searchClause()
{
    QFETCH(QString, engine);
    QFETCH(QString, caption);
    QFETCH(QString, value);
    QFETCH(bool, exact);
    QFETCH(QString, probe);
    QFETCH(QStringList, codes);

    // Checked before connectTo, which would otherwise try to open the data module on the server.
    if (engine == u"pg"_s)
        JXC_REQUIRE_PG();
    connectTo(engine);
    // Declared before the page so that it is in place for any message the page shows and outlives
    // the page.
    ModalDriver driver;
    TTestEmpList page;
    page.Open();

    QString probeSql;
    // The probe search uses the same field and the same exact flag as the real one, so the two
    // command texts can differ only through the value. A value pasted into the SQL would show up
    // as a difference.
    if (!probe.isEmpty()) {
        page.Search(caption, probe, exact);
        probeSql = dm->dsQryZlEmployee.CommandText();
    }
    page.Search(caption, value, exact);

    // A message box would mean that the search was refused, and the list would then still hold the
    // probe's result. Its text is printed as the reason for the failure.
    QVERIFY2(driver.shown.isEmpty(), qPrintable(driver.messages().join(u'\n')));
    QCOMPARE(page.Codes(), codes);
    // The typed text travels as a parameter: the query is the probe's.
    if (!probe.isEmpty())
        QCOMPARE(dm->dsQryZlEmployee.CommandText(), probeSql);
    else
        QCOMPARE(page.wheres.last(), QString());
}

// The list is first narrowed to E002. Had it still shown all rows, a search that wrongly reloaded
// the full list could not be told from one that left it alone.
void PageBasesTest::invalidDateLeavesTheList()
{
    ModalDriver driver;
    TTestEmpList page;
    page.Open();
    page.Search(u"姓名"_s, u"李四"_s, true);
    const QString sql = dm->dsQryZlEmployee.CommandText();
    const int refreshes = int(page.wheres.size());

    // Month 13 has the shape of a date but is none, so the check has to look at the value and not
    // just at the pattern.
    page.Search(u"入职日期"_s, u"2011-13-01"_s, false);

    QCOMPARE(driver.messages(), QStringList{u"日期非法，请重新输入。格式如：2011-01-01"_s});
    QCOMPARE(driver.shown.first().title, u"系统警告"_s);
    // The same count of refreshes shows that the query was not even run again; the codes and the
    // command text alone could also match after a repeated run.
    QCOMPARE(page.wheres.size(), refreshes);
    QCOMPARE(page.Codes(), QStringList{u"E002"_s});
    QCOMPARE(dm->dsQryZlEmployee.CommandText(), sql);
}

void PageBasesTest::searchBarNeedsAField()
{
    ModalDriver driver;
    TTestEmpList page;
    page.Open();
    page.show();
    // No fields yet: they are filled in when the choice drops down, not when the page is built or
    // opened.
    QCOMPARE(page.cbbField->count(), 0);
    page.edtKey->setText(u"李四"_s);

    // The real button is clicked here instead of calling Search(), which would fill the choice and
    // pick a field first.
    page.btnSearch->click();

    QCOMPARE(driver.messages(), QStringList{u"请选择查询字段。"_s});
    QCOMPARE(driver.shown.first().title, u"友情提示"_s);
    QCOMPARE(page.wheres.size(), 1); // only the opening
    // The choice dropped down, filled once from the list's fields.
    QCOMPARE(page.cbbField->count(), 5);
    // The popup is closed and the handler called a second time: the count must stay 5, not grow to
    // 10.
    page.cbbField->hidePopup();
    page.cbbFieldDropDown();
    QCOMPARE(page.cbbField->count(), 5);
    QCOMPARE(page.cbbField->itemText(3), u"入职日期"_s);
    // Each entry carries its field as item data, which ties the caption the operator sees to the
    // column name used in the clause.
    QCOMPARE(page.cbbField->itemData(3).value<TFieldObj>().FEnName, u"EmpInDate"_s);
}

void PageBasesTest::searchBarKeys()
{
    ModalDriver driver;
    TTestEmpList page;
    page.Open();
    page.show();
    page.activateWindow();
    // Key events and focus depend on an active window; without the wait, focusWidget() could still
    // be null below.
    QVERIFY(QTest::qWaitForWindowActive(&page));
    page.cbbFieldDropDown();
    page.cbbField->setCurrentIndex(1); // 姓名
    page.cbbField->setFocus();

    QTest::keyClick(page.cbbField, Qt::Key_G); // nothing can be typed into the choice
    QCOMPARE(page.cbbField->currentIndex(), 1);
    // Return works in two steps: in the choice it moves on to the text, and in the text it starts
    // the search. The exact box is left as built, and brien finding O'Brien shows that the search
    // is then partial.
    QTest::keyClick(page.cbbField, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), page.edtKey);
    QTest::keyClicks(page.edtKey, u"brien"_s);
    QTest::keyClick(page.edtKey, Qt::Key_Return);

    QCOMPARE(page.Codes(), QStringList{u"E005"_s});

    // "刷新" shows the whole list again: the kept search values bind to nothing.
    page.btnRefresh->click();
    QCOMPARE(page.wheres.last(), QString());
    QCOMPARE(page.Codes(), kAllCodes);
    QVERIFY(driver.shown.isEmpty());
}

// ---------------------------------------------------------------------------
// Column chooser

void PageBasesTest::columnChooser_data()
{
    QTest::addColumn<QStringList>("hiddenBefore");  // titles hidden before the dialog opens
    QTest::addColumn<QString>("sharedTitle");       // caption given to 拼音简码 as well, or ""
    QTest::addColumn<QList<int>>("toggleRows");     // rows whose check mark the operator flips
    QTest::addColumn<QString>("button");            // "save" or "cancel"
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QList<bool>>("visible");       // of the five columns afterwards

    const QString ask = u"确定要设置当前的列参数吗？"_s;
    const QString done = u"设置成功。"_s;
    using B = QList<bool>;
    // The row numbers in the dialog equal the grid positions, so flipping row 2 hides 联系地址, the
    // third flag. A successful save shows two boxes, the question and then the confirmation.
    QTest::newRow("hide a column") << QStringList() << QString() << QList<int>{2} << u"save"_s << true
                                   << QStringList{ask, done} << B{true, true, false, true, true};
    QTest::newRow("show a hidden column") << QStringList{u"入职日期"_s} << QString() << QList<int>{3} << u"save"_s
                                          << true << QStringList{ask, done} << B{true, true, true, true, true};
    QTest::newRow("answer no changes nothing") << QStringList() << QString() << QList<int>{2} << u"save"_s << false
                                               << QStringList{ask} << B{true, true, true, true, true};
    // Two marks are flipped, yet neither a question nor a change may follow.
    QTest::newRow("cancel changes nothing") << QStringList() << QString() << QList<int>{0, 2} << u"cancel"_s << true
                                            << QStringList() << B{true, true, true, true, true};
    // The last row of a shared title decides for every column of that title.
    QTest::newRow("shared title changes together") << QStringList() << u"姓名"_s << QList<int>{4} << u"save"_s << true
                                                   << QStringList{ask, done} << B{true, false, true, true, false};
}

void PageBasesTest::columnChooser()
{
    QFETCH(QStringList, hiddenBefore);
    QFETCH(QString, sharedTitle);
    QFETCH(QList<int>, toggleRows);
    QFETCH(QString, button);
    QFETCH(bool, answer);
    QFETCH(QStringList, messages);
    QFETCH(QList<bool>, visible);

    TTestEmpList page;
    page.Open();
    DataGrid* g = page.DBGrid;
    // Hidden before the dialog opens, so that the check marks can be shown to start from the
    // grid's real state and not from all ticked.
    for (int pos = 0; pos < g->ColumnCount(); ++pos)
        if (hiddenBefore.contains(g->ColumnTitle(pos)))
            g->SetColumnVisible(pos, false);
    if (!sharedTitle.isEmpty())
        g->SetColumnCaption(4, sharedTitle);

    ModalDriver driver;
    driver.answers = {answer};
    QStringList listed;
    QList<bool> ticked;
    // Plays the operator while the dialog is open: it notes what is listed, flips the marks and
    // presses the button. Any dialog other than the column chooser is rejected.
    driver.onDialog = [&](QDialog& d) {
        auto* dlg = qobject_cast<TfrmSetCol*>(&d);
        if (!dlg)
            return int(QDialog::Rejected);
        // Read before any mark is flipped, so ticked holds the state in which the dialog opened.
        // Column 0 holds the check mark and column 1 the title.
        for (int i = 0; i < dlg->lView->rowCount(); ++i) {
            listed << dlg->lView->item(i, 1)->text();
            ticked << (dlg->lView->item(i, 0)->checkState() == Qt::Checked);
        }
        // One row is enough for the picture, and this one shows the repeated title.
        if (QTest::currentDataTag() == QByteArray("shared title changes together")) {
            d.show();
            if (QTest::qWaitForWindowExposed(&d))
                GrabIfAsked(d, u"column-chooser.png"_s);
        }
        for (int row : toggleRows) {
            QTableWidgetItem* it = dlg->lView->item(row, 0);
            it->setCheckState(it->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        }
        (button == u"save"_s ? dlg->btnSave : dlg->btnCancel)->click();
        // The button just clicked has already set the result, so it is passed on unchanged.
        return d.result();
    };
    page.btnSet->click();

    // The chooser must be the first thing shown; the boxes that follow it are compared separately
    // through boxTexts().
    QCOMPARE(driver.shown.first().title, u"表格列设置"_s);
    const QStringList titles = {u"工号"_s, u"姓名"_s, u"联系地址"_s, u"入职日期"_s,
                                sharedTitle.isEmpty() ? u"拼音简码"_s : sharedTitle};
    QList<bool> before;
    for (const QString& t : titles)
        before << !hiddenBefore.contains(t);
    QCOMPARE(listed, titles);
    QCOMPARE(ticked, before);
    QCOMPARE(driver.boxTexts(), messages);
    QList<bool> after;
    // Read from the grid itself, so a dialog that reports success without applying the change
    // would fail here.
    for (int pos = 0; pos < g->ColumnCount(); ++pos)
        after << g->ColumnVisible(pos);
    QCOMPARE(after, visible);
}

void PageBasesTest::closedPageKeepsItsLayoutAndLeavesItsTab()
{
    TfrmMain main;
    // The main window calls this when it needs a new page, so it can serve both openings below
    // with separate objects.
    const auto make = [] { return static_cast<QWidget*>(new TTestEmpList); };
    // A QPointer turns null when the page is destroyed, which makes the check for the freed page
    // possible; a plain pointer would dangle.
    QPointer<TTestEmpList> page = dynamic_cast<TTestEmpList*>(main.ShowMPIForm(u"TTestEmpList"_s, make));
    QVERIFY(page);
    // A new page is added as the last tab.
    QCOMPARE(main.MainPage->indexOf(page), main.MainPage->count() - 1);
    QCOMPARE(main.MainPage->tabText(main.MainPage->indexOf(page)), u"职员资料"_s);
    page->Open();
    page->DBGrid->SetColumnVisible(2, false);

    button(*page, u"btnClose"_s)->click();
    // The tab has to go at once, while the page object may still wait for its deletion.
    QCOMPARE(main.MainPage->indexOf(page), -1);
    // Deferred deletions are carried out by the event loop, and none runs between these lines, so
    // they are delivered by hand. Without this the page would still exist at the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!page); // freed
    QVERIFY(QFile::exists(books_.app().file(u"GridDB/frmTestEmpList.db"_s)));

    // The same page opened again shows the column still hidden.
    page = dynamic_cast<TTestEmpList*>(main.ShowMPIForm(u"TTestEmpList"_s, make));
    QVERIFY(page);
    page->Open();
    QVERIFY(!page->DBGrid->ColumnVisible(2));
    // A neighbouring column is checked as well, so a layout that came back with everything hidden
    // would not pass.
    QVERIFY(page->DBGrid->ColumnVisible(1));
    page->close();
}

// ---------------------------------------------------------------------------
// Popup items, shortcuts and the double click follow their buttons

void PageBasesTest::popupFollowsButtons_data()
{
    QTest::addColumn<QString>("how");      // a popup item's name, "Ctrl+D" or "double click"
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<QString>("state");    // "enabled", "disabled", "hidden", "shown"
    QTest::addColumn<QString>("counter");  // which operation ran
    QTest::addColumn<int>("runs");

    // Each way in is tried with its button usable and, for delete, view and edit, with the button
    // disabled or hidden. The expected number of runs is 1 or 0, so an operation that runs twice
    // fails as well.
    QTest::newRow("N3, delete enabled") << u"N3"_s << u"btnDel"_s << u"enabled"_s << u"dels"_s << 1;
    QTest::newRow("N3, delete disabled") << u"N3"_s << u"btnDel"_s << u"disabled"_s << u"dels"_s << 0;
    QTest::newRow("Ctrl+D, delete enabled") << u"Ctrl+D"_s << u"btnDel"_s << u"enabled"_s << u"dels"_s << 1;
    QTest::newRow("Ctrl+D, delete disabled") << u"Ctrl+D"_s << u"btnDel"_s << u"disabled"_s << u"dels"_s << 0;
    QTest::newRow("N1, add enabled") << u"N1"_s << u"btnAdd"_s << u"enabled"_s << u"adds"_s << 1;
    QTest::newRow("N4, view hidden by design") << u"N4"_s << u"btnView"_s << u"hidden"_s << u"views"_s << 0;
    QTest::newRow("N4, view shown by the list") << u"N4"_s << u"btnView"_s << u"shown"_s << u"views"_s << 1;
    QTest::newRow("double click, edit enabled") << u"double click"_s << u"btnMod"_s << u"enabled"_s << u"edits"_s << 1;
    QTest::newRow("double click, edit disabled") << u"double click"_s << u"btnMod"_s << u"disabled"_s << u"edits"_s << 0;
    QTest::newRow("double click, edit hidden") << u"double click"_s << u"btnMod"_s << u"hidden"_s << u"edits"_s << 0;
}

void PageBasesTest::popupFollowsButtons()
{
    QFETCH(QString, how);
    QFETCH(QString, buttonName);
    QFETCH(QString, state);
    QFETCH(QString, counter);
    QFETCH(int, runs);

    TTestEmpList page;
    page.Open();
    page.resize(900, 500);
    page.setWindowState(Qt::WindowNoState);
    page.show();
    page.activateWindow();
    // The shortcut reaches its action only in an active window.
    QVERIFY(QTest::qWaitForWindowActive(&page));
    page.DBGrid->setFocus();

    QToolButton* b = button(page, buttonName);
    // "enabled" has no branch: the button stays as the page built it, which also shows that it is
    // usable by default.
    if (state == u"disabled"_s)
        b->setEnabled(false); // as the operator's rights do
    else if (state == u"hidden"_s)
        b->setVisible(false);
    else if (state == u"shown"_s)
        b->setVisible(true);

    if (how == u"Ctrl+D"_s) {
        QTest::keyClick(page.DBGrid, Qt::Key_D, Qt::ControlModifier);
    } else if (how == u"double click"_s) {
        // Row 1, column 1 is an ordinary cell inside the visible area. visualRect gives viewport
        // coordinates, which is why the mouse events go to the viewport and not to the grid.
        const QRect cell = page.DBGrid->visualRect(page.DBGrid->model()->index(1, 1));
        // What the window system delivers: a click, then the second press as a double click.
        QTest::mouseClick(page.DBGrid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(page.DBGrid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseRelease(page.DBGrid->viewport(), Qt::LeftButton, {}, cell.center());
    } else {
        // The popup items are found by object name and triggered directly, so the menu need not be
        // opened.
        auto* item = page.findChild<QAction*>(how);
        QVERIFY(item);
        item->trigger();
    }

    const int ran = counter == u"dels"_s ? page.dels : counter == u"adds"_s ? page.adds
                  : counter == u"views"_s ? page.views : page.edits;
    QCOMPARE(ran, runs);
    // Together with the line above this leaves the other three counters at 0: if dels is 1 and the
    // sum is 1, nothing else can have run.
    QCOMPARE(page.adds + page.dels + page.views + page.edits, runs); // nothing else ran
}

void PageBasesTest::moves()
{
    TTestEmpList page;
    page.Open();
    // A reference, not a copy, so the position is seen after each click and after the refresh
    // further down.
    const TRecordSet& rs = dm->dsQryZlEmployee;
    QCOMPARE(rs.CurrentRow(), 0);

    page.btnNext->click();
    QCOMPARE(rs.CurrentRow(), 1);
    page.btnLast->click();
    // Six employees give rows 0 to 5. Moving on from 5 or back from 0 must leave the position
    // where it is, without wrapping round.
    QCOMPARE(rs.CurrentRow(), 5);
    page.btnNext->click();
    QCOMPARE(rs.CurrentRow(), 5);
    page.btnUp->click();
    QCOMPARE(rs.CurrentRow(), 4);
    page.btnFirst->click();
    QCOMPARE(rs.CurrentRow(), 0);
    page.btnUp->click();
    QCOMPARE(rs.CurrentRow(), 0);

    // Nothing moves over an empty list.
    page.RefreshRecord(u" WHERE 1=0"_s);
    page.btnLast->click();
    // With no rows there is no current row, which the record set reports as -1, and moving to the
    // last one must not change that.
    QCOMPARE(rs.CurrentRow(), -1);
}

// ---------------------------------------------------------------------------
// Export

void PageBasesTest::exportGrid_data()
{
    QTest::addColumn<QString>("rows");      // "all", "none" (open, empty), "closed"
    QTest::addColumn<QString>("chosen");    // the name typed in the save dialog; null cancels
    QTest::addColumn<bool>("dialog");       // the save dialog was shown
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("written");   // the file written and opened, or ""

    const QString ask = u"文件已经成功导出，是否现在打开该文件？"_s;
    // With nothing to export the page must refuse before it asks for a name, so the save dialog is
    // expected not to appear.
    QTest::newRow("empty list") << u"none"_s << u"out"_s << false << QStringList{u"没有数据可导出。"_s} << QString();
    QTest::newRow("closed list") << u"closed"_s << u"out"_s << false << QStringList{u"没有数据可导出。"_s} << QString();
    QTest::newRow("cancelled") << u"all"_s << QString() << true << QStringList() << QString();
    // Confirming a name of blanks only ends as quietly as a cancel: no message and no file.
    QTest::newRow("blank name") << u"all"_s << u"  "_s << true << QStringList() << QString();
    QTest::newRow("existing file") << u"all"_s << u"exists"_s << true
                                   << QStringList{u"文件已经存在，请输入其它的文件名。"_s} << QString();
    // A missing extension is added, so out becomes out.xlsx, while list.xlsx keeps its name and
    // does not become list.xlsx.xlsx.
    QTest::newRow("name without extension") << u"all"_s << u"out"_s << true << QStringList{ask} << u"out.xlsx"_s;
    QTest::newRow("name with extension") << u"all"_s << u"list.xlsx"_s << true << QStringList{ask} << u"list.xlsx"_s;
}

void PageBasesTest::exportGrid()
{
    QFETCH(QString, rows);
    QFETCH(QString, chosen);
    QFETCH(bool, dialog);
    QFETCH(QStringList, messages);
    QFETCH(QString, written);

    // The closing slash matters, as file names are appended to this text directly.
    const QString dir = books_.app().file(u"Backup/"_s);
    // This file makes the name exists.xlsx taken. Its content is compared at the end to prove that
    // no export wrote over it.
    books_.app().WriteFile(u"Backup/exists.xlsx"_s, "keep");
    QList<QUrl> opened;
    // Takes the place of opening the file in a real program: the address is noted and success
    // reported.
    const TOpenUrlHook previous = SetOpenUrlHook([&](const QUrl& u) {
        opened << u;
        return true;
    });
    // A failed check returns from the function early, so the hook is put back by a guard. Left in
    // place, it would refer to the local list after that is gone.
    auto restore = qScopeGuard([&] { SetOpenUrlHook(previous); });

    TTestEmpList page;
    // "closed" matches neither branch, so this page never opens its query.
    if (rows == u"all"_s)
        page.Open();
    else if (rows == u"none"_s)
        page.RefreshRecord(u" WHERE 1=0"_s);

    ModalDriver driver;
    driver.answers = {true};
    QString dialogTitle;
    driver.onDialog = [&](QDialog& d) {
        auto* fd = qobject_cast<QFileDialog*>(&d);
        // Null and blank are different here: a null name cancels the dialog, while the two blanks
        // of "blank name" are not null and go on to be accepted.
        if (!fd || chosen.isNull())
            return int(QDialog::Rejected);
        dialogTitle = fd->windowTitle();
        fd->setDirectory(dir);
        // A blank name is passed as it is; with the folder in front it would no longer be blank.
        fd->selectFile(chosen.trimmed().isEmpty() ? chosen : dir + chosen);
        return int(QDialog::Accepted);
    };
    page.btnExcel->click();

    // Message boxes are recorded in the same list, so the save dialog is picked out by its object
    // name.
    bool shown = false;
    for (const auto& b : driver.shown)
        shown = shown || b.objectName == u"SaveDlg"_s;
    QCOMPARE(shown, dialog);
    // The handler notes the title only after the cancel check, so a cancelled row has none to
    // compare.
    if (dialog && !chosen.isNull())
        QCOMPARE(dialogTitle, u"岚栎软件数据导出程序"_s);
    QCOMPARE(driver.boxTexts(), messages);
    QCOMPARE(books_.app().ReadFile(u"Backup/exists.xlsx"_s), QByteArray("keep"));
    // Without an export the folder must hold just the file prepared above and nothing may have
    // been opened; this also catches an empty or half-written file left behind.
    if (written.isEmpty()) {
        QVERIFY(opened.isEmpty());
        QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList{u"exists.xlsx"_s});
    } else {
        QVERIFY(QFileInfo(dir + written).size() > 0);
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(dir + written)});
    }
}

// ---------------------------------------------------------------------------
// Look

void PageBasesTest::pageLooksAsDesigned()
{
    TTestEmpList page;
    page.Open();
    page.setWindowState(Qt::WindowNoState);
    page.resize(1000, 420);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    // Only visible buttons count, in the order in which findChildren returns them, so the list
    // pins the set of buttons as well as their sequence. Captions may carry blanks for spacing,
    // which are trimmed.
    QStringList shown;
    for (QToolButton* b : page.ttBar->findChildren<QToolButton*>())
        if (b->isVisible())
            shown << b->text().trimmed();
    QCOMPARE(shown, (QStringList{u"新增"_s, u"修改"_s, u"删除"_s, u"刷新"_s, u"导出"_s, u"退出"_s, u"设置"_s}));
    QVERIFY(!page.btnPrint->isEnabled());
    QCOMPARE(page.btnDel->toolTip(), u"删除记录选中的记录"_s);
    QVERIFY(page.pnlSearch->isVisible());
    QVERIFY(page.pnlSearch->geometry().top() >= page.ttBar->geometry().bottom());
    QCOMPARE(page.DBGrid->model()->rowCount(), 6);

    QStringList items;
    // Separators and hidden items are skipped, so what is compared is the menu as the operator
    // would see it.
    for (QAction* a : page.PopupMenu->actions())
        if (!a->isSeparator() && a->isVisible())
            items << a->text();
    QCOMPARE(items, (QStringList{u"新增记录"_s, u"修改记录"_s, u"删除记当"_s, u"刷新记录"_s, u"导出EXCEL文件"_s,
                                 u"关闭当前窗口"_s}));
    GrabIfAsked(page, u"page-list.png"_s);

    // The page without the search bar is the same list.
    TfrmBaseBaseInfoNotLeftManager plain;
    QVERIFY(!plain.findChild<QComboBox*>(u"cbbField"_s));
    QVERIFY(plain.findChild<DataGrid*>(u"DBGrid"_s));
}

JXC_TEST(PageBasesTest)

} // namespace tst_PageBasesTest
#include "tst_PageBasesTest.moc"
