// The report page bases: viewing, exporting and printing a report that has
// not been run (or found nothing) are refused with their warnings, a run
// report prints through the report output dialog with its period and
// exports through the save dialog, unreviewed rows are red on the pages with
// a period panel, and title clicks sort without running the query again.
#include "ui/DataGrid.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "core/db/TRecordSet.h"
#include "framework/UnitBaseQueryLeftManagerForm.h"
#include "framework/UnitBaseQueryNotLeftManagerForm.h"
#include "printing/Unit_Report.h"
#include "support/Fixtures.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"

#include <QBrush>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace tst_QueryBasesTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Three documents: one unreviewed, one reviewed, one whose state is unknown.
const QString kDocsSql = u"SELECT 'D001' AS BillCode, 30 AS Amount, 0 AS IsSH "
                         u"UNION ALL SELECT 'D002', 10, 1 "
                         u"UNION ALL SELECT 'D003', 20, NULL"_s;
// The condition 1=0 keeps the columns but returns no row, which gives a report that has been run
// and is open yet empty, unlike one never run.
const QString kNoRowsSql = u"SELECT 'D001' AS BillCode, 30 AS Amount, 0 AS IsSH WHERE 1=0"_s;
// There is no IsSH column here, so the row colouring has no review state to read and must leave
// the rows alone.
const QString kSummarySql = u"SELECT 'S1' AS BillCode, 0 AS Amount UNION ALL SELECT 'S2', 5"_s;

// A report as the concrete pages build it: its own record set, its query on
// each refresh, and a print of its period.
template <class Base>
class TTestReport : public Base {
public:
    // The base is a template parameter, so its members are reached through this->. The object name
    // matters beyond lookup: the saved grid layout is stored in a file named after it.
    TTestReport()
    {
        this->setObjectName(u"frmTestReport"_s);
        this->setWindowTitle(u"  日报表  "_s);
        this->DBGrid->SetRecordSet(&rs);
        this->DBGrid->AddColumn(u"BillCode"_s, u"单据编号"_s, 90);
        this->DBGrid->AddColumn(u"Amount"_s, u"金额"_s, 80);
    }
    // The record set is a member of this class and is destroyed before the base that owns the
    // grid. Detaching it first keeps the grid from holding a pointer to a dead record set during
    // the base's destruction.
    ~TTestReport() override { this->DBGrid->SetRecordSet(nullptr); }

    TRecordSet rs;
    QString sql = kDocsSql;
    QDateTime begin, end;
    // Counters the tests read to tell whether an action reached the page: refreshes counts queries
    // run, views counts calls that got past the check for data.
    int refreshes = 0, views = 0;

    void RefreshRecord() override
    {
        ++refreshes;
        rs.Close();
        rs.Open(dm->ADOCon, sql);
    }
    void ViewRecord() override { ++views; }
    void PrintRecord() override
    {
        // The dialog lives only for this call, and the period has to be set before ShowReport
        // opens it. A test that wants to see the dates must read them while the dialog is up.
        TfrmReport frm;
        frm.FBeginDate = begin;
        frm.FEndDate = end;
        frm.ShowReport(btDayReport, QString());
    }
    // The layout is restored once the record set is open.
    void Open() { this->RestoreGridLayout(); }
    // Reads the rows by index in the record set's present order, so the result shows the effect of
    // a sort.
    QStringList Codes() const
    {
        QStringList out;
        for (int r = 0; r < rs.RecordCount(); ++r)
            out << rs.FieldAt(r, u"BillCode"_s).AsString();
        return out;
    }
};

using TLeftReport = TTestReport<TfrmBaseQueryLeftManager>;
using TNotLeftReport = TTestReport<TfrmBaseQueryNotLeftManager>;

// The two page types share only the manager base, so a test that needs the counters must cast back
// with the same left flag it passed here. The query is set before the first refresh, which is left
// to the caller.
std::unique_ptr<TfrmBaseQueryManager> makeReport(bool left, const QString& sql)
{
    if (left) {
        auto p = std::make_unique<TLeftReport>();
        p->sql = sql;
        return p;
    }
    auto p = std::make_unique<TNotLeftReport>();
    p->sql = sql;
    return p;
}

// Message boxes also pass through the driver, under the name frmMsgDialog. Leaving them out lets a
// test check separately which real dialogs opened and which warnings appeared.
QStringList dialogNames(const ModalDriver& driver)
{
    QStringList out;
    for (const auto& b : driver.shown)
        if (b.objectName != u"frmMsgDialog"_s)
            out << b.objectName;
    return out;
}

QToolButton* button(QWidget& page, const QString& name) { return page.findChild<QToolButton*>(name); }

} // namespace

class QueryBasesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void unrunReportRefuses_data();
    void unrunReportRefuses();
    void runReportPrints();
    void runReportExportsAndViews_data();
    void runReportExportsAndViews();
    void unreviewedRowsInRed_data();
    void unreviewedRowsInRed();
    void titleClickSortsWithoutQuery();
    void hiddenColumnStaysHidden();
    void periodPanel();

private:
    std::unique_ptr<TempAppFolder> app_;
    QString oldAppPath_;
};

// The order counts: the account set is created and both program paths point at the temporary
// folder before the data module is built and connected. Deleting dm first drops a module left by
// an earlier test; on null the delete does nothing.
void QueryBasesTest::init()
{
    app_ = std::make_unique<TempAppFolder>();
    app_->CreateAccountSet();
    Tdm::SetProgramFolder(app_->path());
    oldAppPath_ = AppPath;
    AppPath = app_->path();
    AccountSetName = u"默认账套"_s;
    CurUserCode = u"admin"_s;
    CurUserName = u"admin"_s;
    gEngine = TEngine::File;
    delete dm;
    dm = new Tdm;
    dm->ConnToAccess();
}

// The data module goes before the folder object, so it is never left working in a folder that has
// been given up. Setting dm to null makes the delete in the next init harmless.
void QueryBasesTest::cleanup()
{
    delete dm;
    dm = nullptr;
    AppPath = oldAppPath_;
    Tdm::SetProgramFolder(QString());
    app_.reset();
}

void QueryBasesTest::unrunReportRefuses_data()
{
    QTest::addColumn<bool>("left");
    QTest::addColumn<bool>("run"); // run, finding nothing
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<QString>("message");

    const struct {
        const char* tag;
        QString button, message;
    } cases[] = {
        {"print", u"btnPrint"_s, u"没有数据可打印。"_s},
        {"export", u"btnExcel"_s, u"没有数据可导出。"_s},
        {"view", u"btnView"_s, u"没有数据可查看。"_s},
    };
    // Crosses two page types, two states and three buttons into 12 rows, with tags such as "period
    // panel, not run: print".
    for (bool left : {true, false})
        for (bool run : {false, true})
            for (const auto& c : cases)
                QTest::addRow("%s, %s: %s", left ? "period panel" : "no panel", run ? "found nothing" : "not run",
                              c.tag)
                    << left << run << c.button << c.message;
}

void QueryBasesTest::unrunReportRefuses()
{
    QFETCH(bool, left);
    QFETCH(bool, run);
    QFETCH(QString, buttonName);
    QFETCH(QString, message);

    // A template exists, so that a print that got through would open the dialog.
    app_->WriteFile(u"Reports/"_s + BillTypeInfo(btDayReport).templateName + u".jxr"_s, "template");
    auto page = makeReport(left, kNoRowsSql);
    if (run)
        page->btnRefreshClick();

    // The driver is created after the refresh, so whatever it records comes from the click alone.
    ModalDriver driver;
    button(*page, buttonName)->click();

    // Comparing the whole list demands exactly one box; a second warning or a missing one fails.
    // It also guarantees that the first() calls below have an entry to read.
    QCOMPARE(driver.boxTexts(), QStringList{message});
    QCOMPARE(driver.shown.first().title, u"系统警告"_s);
    QVERIFY(!driver.shown.first().question);
    QCOMPARE(dialogNames(driver), QStringList());
    if (left)
        QCOMPARE(static_cast<TLeftReport*>(page.get())->views, 0);
    else
        QCOMPARE(static_cast<TNotLeftReport*>(page.get())->views, 0);
}

void QueryBasesTest::runReportPrints()
{
    app_->WriteFile(u"Reports/"_s + BillTypeInfo(btDayReport).templateName + u".jxr"_s, "template");
    TLeftReport page;
    page.begin = QDateTime(QDate(2011, 1, 1), QTime(0, 0));
    page.end = QDateTime(QDate(2011, 1, 31), QTime(23, 59, 59));
    page.btnRefreshClick();

    ModalDriver driver;
    QDateTime shownBegin, shownEnd;
    // The dates are copied out here because the report dialog is gone once the click returns.
    // Rejecting it ends the dialog's loop, so the click can finish.
    driver.onDialog = [&](QDialog& d) {
        if (auto* r = qobject_cast<TfrmReport*>(&d)) {
            shownBegin = r->FBeginDate;
            shownEnd = r->FEndDate;
        }
        return int(QDialog::Rejected);
    };
    button(page, u"btnPrint"_s)->click();

    QCOMPARE(driver.boxTexts(), QStringList());
    QCOMPARE(dialogNames(driver), QStringList{u"frmReport"_s});
    QCOMPARE(shownBegin, page.begin);
    QCOMPARE(shownEnd, page.end);
}

void QueryBasesTest::runReportExportsAndViews_data()
{
    QTest::addColumn<bool>("left");
    QTest::newRow("period panel") << true;
    QTest::newRow("no panel") << false;
}

void QueryBasesTest::runReportExportsAndViews()
{
    QFETCH(bool, left);
    auto page = makeReport(left, kDocsSql);
    page->btnRefreshClick();

    ModalDriver driver;
    // Stays empty unless a file dialog really opens, so the title comparison below also shows that
    // the export got that far.
    QString saveTitle;
    driver.onDialog = [&](QDialog& d) {
        if (auto* fd = qobject_cast<QFileDialog*>(&d))
            saveTitle = fd->windowTitle();
        return int(QDialog::Rejected); // the operator cancels the save dialog
    };
    button(*page, u"btnExcel"_s)->click();
    button(*page, u"btnView"_s)->click();

    // A cancelled save must end quietly, and the view click after it must still work and count
    // once.
    QCOMPARE(driver.boxTexts(), QStringList());
    QCOMPARE(saveTitle, TfrmBaseManager::SaveDialogTitle());
    const int views = left ? static_cast<TLeftReport*>(page.get())->views
                           : static_cast<TNotLeftReport*>(page.get())->views;
    QCOMPARE(views, 1);
}

void QueryBasesTest::unreviewedRowsInRed_data()
{
    QTest::addColumn<bool>("left");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QList<bool>>("red"); // by row, in the query's order

    // The three documents carry IsSH 0, 1 and NULL. Only the 0 turns red: an unknown state is not
    // taken as unreviewed.
    QTest::newRow("detail: IsSH false red, true and empty not") << true << kDocsSql << QList<bool>{true, false, false};
    QTest::newRow("summary without IsSH") << true << kSummarySql << QList<bool>{false, false};
    QTest::newRow("page without panel") << false << kDocsSql << QList<bool>{false, false, false};
}

void QueryBasesTest::unreviewedRowsInRed()
{
    QFETCH(bool, left);
    QFETCH(QString, sql);
    QFETCH(QList<bool>, red);

    auto page = makeReport(left, sql);
    page->btnRefreshClick();

    QAbstractItemModel* model = page->DBGrid->model();
    // Besides checking the query's size, this stops the test before the loop if the rows and the
    // expected flags differ in number.
    QCOMPARE(model->rowCount(), red.size());
    for (int r = 0; r < red.size(); ++r) {
        // A cell without a colour of its own returns an invalid value, which counts as not red.
        const QVariant v = model->index(r, 0).data(Qt::ForegroundRole);
        const bool isRed = v.isValid() && v.value<QBrush>().color() == QColor(Qt::red);
        QVERIFY2(isRed == red.at(r), qPrintable(u"row %1"_s.arg(r)));
    }
}

void QueryBasesTest::titleClickSortsWithoutQuery()
{
    TLeftReport page;
    page.btnRefreshClick();
    const QString sql = page.rs.CommandText();

    page.DBGrid->TitleClick(1); // 金额
    // The amounts of D001, D002 and D003 are 30, 10 and 20, so the first click sorts ascending as
    // 10, 20, 30 and the second reverses it. The refresh count of 1 and the unchanged command text
    // show that the rows were reordered in place.
    QCOMPARE(page.Codes(), (QStringList{u"D002"_s, u"D003"_s, u"D001"_s}));
    page.DBGrid->TitleClick(1);
    QCOMPARE(page.Codes(), (QStringList{u"D001"_s, u"D003"_s, u"D002"_s}));
    QCOMPARE(page.refreshes, 1);
    QCOMPARE(page.rs.CommandText(), sql);
}

void QueryBasesTest::hiddenColumnStaysHidden()
{
    {
        // The first page must be closed and destroyed before the second is built: closing writes
        // the layout file, and the second page finds it because both carry the same object name.
        TLeftReport page;
        page.btnRefreshClick();
        page.Open();
        page.DBGrid->SetColumnVisible(1, false);
        page.close();
    }
    QVERIFY(QFile::exists(app_->file(u"GridDB/frmTestReport.db"_s)));

    TLeftReport again;
    again.btnRefreshClick();
    again.Open();
    // The untouched first column is checked too, so a restore that hid everything would not pass.
    QVERIFY(again.DBGrid->ColumnVisible(0));
    QVERIFY(!again.DBGrid->ColumnVisible(1));
}

void QueryBasesTest::periodPanel()
{
    TLeftReport page;
    QCOMPARE(page.pgLeft->count(), 1);
    QCOMPARE(page.pgLeft->tabText(0), u"查询信息"_s);
    QCOMPARE(page.pgLeft->width(), 269);
    QVERIFY(page.pgLeft->isAncestorOf(page.dDate1));
    QVERIFY(page.pgLeft->isAncestorOf(page.dDate2));
    QVERIFY(page.pgLeft->isAncestorOf(page.btnCount));
    // The run button has no action of its own: each report binds it.
    ModalDriver driver;
    // The page was never refreshed, so a count of 0 means the click ran no query, and the empty
    // driver means it raised no box either.
    page.btnCount->click();
    QCOMPARE(page.refreshes, 0);
    QVERIFY(driver.shown.isEmpty());

    TNotLeftReport plain;
    // The page without a panel must not have the tab widget at all, not merely hide it, since
    // findChild also finds hidden widgets.
    QVERIFY(!plain.findChild<QTabWidget*>(u"pgLeft"_s));
}

JXC_TEST(QueryBasesTest)

} // namespace tst_QueryBasesTest
#include "tst_QueryBasesTest.moc"
