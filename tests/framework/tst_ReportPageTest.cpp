// The report page built from a descriptor, on a file account set: its panel
// (filter rows and their pickers, review radios and combo, groupings,
// kinds, quick ranges), refreshes and their failures, the toolbar, "查看",
// the export read back from the workbook and the printout read back from
// its PDF (what the grid shows, in its order, with its footer sums only).
#include "basicinfo/Workbook.h"
#include "ui/DataGrid.h"
#include "core/Common.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "core/db/Money.h"
#include "core/db/TRecordSet.h"
#include "framework/PickerHooks.h"
#include "framework/ReportPage.h"
#include "printing/ReportPreview.h"
#include "printing/Unit_Report.h"
#include "support/EntrySteps.h"
#include "support/FailingReads.h"
#include "support/Fixtures.h"
#include "support/Grab.h"
#include "support/GridTitles.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"
#include "ui/DmWindows.h"
#include "TestDirs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace tst_ReportPageTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

const QDate kDay = QDate::currentDate();

TReportSource Source(const QString& table)
{
    return ReportSource(u"a.BillCode, a.dDate, a.UnitCode, b.SpCode, b.SpName, b.SpQty, b.SpMoney, a.IsSH"_s,
                        u"%1 a, %1_2 b, ZlSpInfo c"_s.arg(table), u"a.BillCode = b.BillCode AND b.SpCode = c.SpCode"_s);
}

// Sales lines with one filter of each sort: the quantity is shown but not
// summed in the footer, the partner code is hidden.
TReportDef Detail()
{
    TReportDef d;
    d.formName = u"frmTestDetail"_s;
    d.caption = u"测试明细报表"_s;
    d.recordSet = u"dsQrySXCHDetail"_s;
    d.columns = {ReportColumn(u"BillCode"_s, u"单据编号"_s),
                 ReportColumn(u"dDate"_s, u"日期"_s, TFieldKind::Date),
                 ReportColumn(u"UnitCode"_s, u"客户编码"_s, TFieldKind::Text, TReportFormat::None, false, false),
                 ReportColumn(u"SpCode"_s, u"商品编码"_s),
                 ReportColumn(u"SpName"_s, u"商品名称"_s),
                 ReportColumn(u"SpQty"_s, u"数量"_s, TFieldKind::Count, TReportFormat::Count),
                 ReportColumn(u"SpMoney"_s, u"金额"_s, TFieldKind::Money, TReportFormat::Money, true)};
    d.sources = {Source(u"SXCH"_s)};
    d.filters = {ReportFilter(u"a.UnitCode"_s, u"btnUnit"_s, u"cbbUnit"_s, u"客户名称"_s, TPickerKind::Partner, false),
                 ReportFilter(u"b.SpName"_s, u"btnSpName"_s, u"cbbSpName"_s, u"商品名称"_s, TPickerKind::GoodsName, false),
                 ReportFilter(u"c.SpClass"_s, u"btnClass"_s, u"cbbClass"_s, u"所属类别"_s, TPickerKind::GoodsClass, false),
                 ReportFilter(u"a.SXMan"_s, u"btnMan"_s, u"cbbMan"_s, u"经  手  人"_s, TPickerKind::Handler, true,
                        u"SELECT DISTINCT SXMan FROM SXCH ORDER BY SXMan"_s)};
    d.failureLead = u"生成测试报表出错："_s;
    d.printType = btSXDetail;
    return d;
}

// Totals by goods or by partner, each grouping with its own columns.
TReportDef Grouped()
{
    TReportDef d = Detail();
    d.formName = u"frmTestGrouped"_s;
    d.filters.clear();
    d.review = TReviewChoice::Combo;
    d.groupings.resize(2);
    d.groupings[0].caption = u"按商品"_s;
    d.groupings[0].select = u"b.SpCode, CAST(SUM(b.SpQty) AS BIGINT) AS Qty"_s;
    d.groupings[0].columns = {u"b.SpCode"_s};
    d.groupings[0].gridColumns = {ReportColumn(u"SpCode"_s, u"商品编码"_s),
                                  ReportColumn(u"Qty"_s, u"数量"_s, TFieldKind::Count, TReportFormat::Count, true)};
    d.groupings[1].caption = u"按客户"_s;
    d.groupings[1].select = u"a.UnitCode, CAST(SUM(b.SpMoney) AS BIGINT) AS Amount"_s;
    d.groupings[1].columns = {u"a.UnitCode"_s};
    d.groupings[1].gridColumns = {ReportColumn(u"UnitCode"_s, u"客户编码"_s),
                                  ReportColumn(u"Amount"_s, u"金额"_s, TFieldKind::Money, TReportFormat::Money, true)};
    return d;
}

// Sales or returns, with the monthly quick ranges.
TReportDef Kinds()
{
    TReportDef d = Detail();
    d.formName = u"frmTestKinds"_s;
    d.filters.clear();
    d.sources.clear();
    d.kindsCaption = u"报表选项"_s;
    d.kinds = {{u"btnSXCH"_s, u"销售出货"_s, {Source(u"SXCH"_s)}}, {u"btnSXTH"_s, u"销售退货"_s, {Source(u"SXTH"_s)}}};
    d.quickRanges = TQuickRanges::Month;
    d.note = u"提示：未审核单据不在汇总范围内"_s;
    return d;
}

void AddDoc(const QString& table, const QString& code, const QString& unit, const QString& man, int reviewed,
            const QString& goods, const QString& qty, const QString& amount)
{
    dm->ADOCon.Execute(u"INSERT INTO %1 (BillCode, dDate, UnitCode, SXMan, IsSH) VALUES (:c, :d, :u, :m, :s)"_s.arg(table),
                       {{u"c"_s, code}, {u"d"_s, kDay.startOfDay()}, {u"u"_s, unit}, {u"m"_s, man}, {u"s"_s, reviewed}});
    dm->ADOCon.Execute(
        u"INSERT INTO %1_2 (BillCode, SpCode, SpName, SpQty, SpMoney) VALUES (:c, :g, :n, :q, :a)"_s.arg(table),
        {{u"c"_s, code}, {u"g"_s, goods}, {u"n"_s, dm->GetSpField(goods, u"SpName"_s)},
         {u"q"_s, Money::Parse(qty).value().toVariant()}, {u"a"_s, Money::Parse(amount).value().toVariant()}});
}

QStringList column(TRecordSet& rs, const QString& field)
{
    QStringList out;
    for (int r = 0; r < rs.RecordCount(); ++r)
        out << rs.Value(r, field).toString().trimmed();
    return out;
}

template <class T> T* child(QWidget& page, const QString& name)
{
    T* w = page.findChild<T*>(name);
    if (!w)
        qWarning("no %s", qPrintable(name));
    return w;
}

} // namespace

class ReportPageTest : public QObject {
    Q_OBJECT
    std::unique_ptr<FileAccountSet> fx_;

private Q_SLOTS:
    void init()
    {
        fx_ = std::make_unique<FileAccountSet>(u"admin"_s);
        gMoneySet = u"0.00"_s;
        gCountSet = u"0."_s;
        dm->ADOCon.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpColor, SpClass) VALUES "
                           u"('S001', '螺丝', 'M4', '银', '2'), ('S002', '螺母', 'M5', '黑', '3')"_s);
        AddDoc(u"SXCH"_s, u"XS-001  "_s, u"K001"_s, u"张三"_s, 1, u"S001"_s, u"11"_s, u"100.00"_s);
        AddDoc(u"SXCH"_s, u"XS-002"_s, u"K002"_s, u"李四"_s, 1, u"S002"_s, u"22"_s, u"250.50"_s);
        AddDoc(u"SXCH"_s, u"XS-003"_s, u"K002"_s, u"李四"_s, 0, u"S002"_s, u"5"_s, u"40.00"_s);
        AddDoc(u"SXTH"_s, u"XT-001"_s, u"K001"_s, u"张三"_s, 1, u"S001"_s, u"2"_s, u"20.00"_s);
    }
    void cleanup()
    {
        SetCustomPicker({});
        SetGoodsPicker({});
        SetClassPicker({});
        fx_.reset();
    }

    // Opening: one refresh over the default period, reviewed rows only,
    // columns and footers as the descriptor sets them.
    void opens()
    {
        ModalDriver driver;
        TfrmReportPage page(Detail());
        QCOMPARE(page.objectName(), u"frmTestDetail"_s);
        QCOMPARE(page.windowTitle(), u"测试明细报表"_s);
        QCOMPARE(page.dDate1->date(), QDate(kDay.year(), kDay.month(), 1));
        QCOMPARE(page.dDate2->date(), LastDayOfMonth(kDay));
        QCOMPARE(column(page.Rows(), u"BillCode"_s), (QStringList{u"XS-001"_s, u"XS-002"_s}));
        QCOMPARE(VisibleTitles(*page.DBGrid), (QStringList{u"单据编号"_s, u"日期"_s, u"商品编码"_s, u"商品名称"_s,
                                                    u"数量"_s, u"金额"_s}));
        const DataGrid& g = *page.DBGrid;
        QCOMPARE(g.FooterText(g.ColumnPosition(u"SpMoney"_s)), u"350.50"_s);
        QCOMPARE(g.FooterText(g.ColumnPosition(u"SpQty"_s)), QString());
        for (const char* name : {"cbbUnit", "cbbSpName", "cbbClass", "cbbMan"})
            QVERIFY(!child<QComboBox>(page, QString::fromLatin1(name))->isEnabled());
        QVERIFY(driver.titledBoxes(u"|"_s).isEmpty());
        page.resize(1000, 600);
        GrabIfAsked(page, u"report_page.png"_s);
    }

    // A filter row's combo is enabled exactly while its box is ticked; the
    // pickers fill it, each as its kind says.
    void filterPickers()
    {
        ModalDriver driver;
        TfrmReportPage page(Detail());
        auto* btnUnit = child<QCheckBox>(page, u"btnUnit"_s);
        auto* cbbUnit = child<QComboBox>(page, u"cbbUnit"_s);
        btnUnit->setChecked(true);
        QVERIFY(cbbUnit->isEnabled());
        btnUnit->setChecked(false);
        QVERIFY(!cbbUnit->isEnabled());
        btnUnit->setChecked(true);

        QString partner = u"K002)乙公司"_s;
        SetCustomPicker([&] { return partner; });
        cbbUnit->showPopup();
        QCOMPARE(cbbUnit->currentText(), u"K002)乙公司"_s);
        page.btnCount->click();
        QCOMPARE(column(page.Rows(), u"BillCode"_s), QStringList{u"XS-002"_s});
        // Typing is refused; a cancelled partner picker empties the combo.
        cbbUnit->setFocus();
        QTest::keyClicks(cbbUnit, u"xyz"_s);
        QCOMPARE(cbbUnit->currentText(), u"K002)乙公司"_s);
        partner.clear();
        cbbUnit->showPopup();
        QCOMPARE(cbbUnit->currentText(), QString());
        btnUnit->setChecked(false);

        // The goods name comes from the picked code.
        SetGoodsPicker([](const QString&, bool) { return TGoodsPick{u"S001"_s, {}}; });
        auto* cbbSpName = child<QComboBox>(page, u"cbbSpName"_s);
        cbbSpName->showPopup();
        QCOMPARE(cbbSpName->currentText(), u"螺丝"_s);

        // A cancelled class picker keeps the text.
        QString cls = u"3)五金"_s;
        SetClassPicker([&] { return cls; });
        auto* cbbClass = child<QComboBox>(page, u"cbbClass"_s);
        cbbClass->showPopup();
        QCOMPARE(cbbClass->currentText(), u"3)五金"_s);
        cls.clear();
        cbbClass->showPopup();
        QCOMPARE(cbbClass->currentText(), u"3)五金"_s);
        child<QCheckBox>(page, u"btnClass"_s)->setChecked(true);
        page.btnCount->click();
        QCOMPARE(column(page.Rows(), u"BillCode"_s), QStringList{u"XS-002"_s});

        // A list filter refills from its query and takes typing.
        auto* cbbMan = child<QComboBox>(page, u"cbbMan"_s);
        QCOMPARE(cbbMan->count(), 0);
        cbbMan->showPopup();
        QStringList items;
        for (int i = 0; i < cbbMan->count(); ++i)
            items << cbbMan->itemText(i);
        cbbMan->hidePopup();
        QCOMPARE(items, (QStringList{u"张三"_s, u"李四"_s}));
        child<QCheckBox>(page, u"btnMan"_s)->setChecked(true);
        cbbMan->setFocus();
        QTest::keyClicks(cbbMan, u"Wang"_s);
        QCOMPARE(cbbMan->currentText(), u"Wang"_s);
        QVERIFY(driver.titledBoxes(u"|"_s).isEmpty());
    }

    // Each review radio click refreshes once, with its state.
    void reviewRadios_data()
    {
        QTest::addColumn<QString>("radio");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("未审核") << u"RadioButton2"_s << QStringList{u"XS-003"_s};
        QTest::newRow("全部") << u"RadioButton3"_s << QStringList{u"XS-001"_s, u"XS-002"_s, u"XS-003"_s};
        QTest::newRow("已审核") << u"RadioButton1"_s << QStringList{u"XS-001"_s, u"XS-002"_s};
    }
    void reviewRadios()
    {
        QFETCH(QString, radio);
        QFETCH(QStringList, codes);
        ModalDriver driver;
        TfrmReportPage page(Detail());
        QCOMPARE(page.findChild<QGroupBox*>(u"gbReview"_s)->title(), u"状态选项"_s);
        // The resets of the record set one refresh makes.
        int resets = 0;
        connect(&page.Rows(), &TRecordSet::WasReset, this, [&] { ++resets; });
        page.btnCount->click();
        const int once = resets;
        QVERIFY(once > 0);
        resets = 0;
        child<QRadioButton>(page, radio)->click();
        QCOMPARE(resets, once);
        QStringList got = column(page.Rows(), u"BillCode"_s);
        got.sort();
        QCOMPARE(got, codes);
    }

    // The review combo: unticked or blank chooses every document.
    void reviewCombo_data()
    {
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("state");
        QTest::newRow("unticked") << false << 1 << int(TReviewState::All);
        QTest::newRow("blank") << true << -1 << int(TReviewState::All);
        QTest::newRow("未审核") << true << 0 << int(TReviewState::Unreviewed);
        QTest::newRow("已审核") << true << 1 << int(TReviewState::Reviewed);
    }
    void reviewCombo()
    {
        QFETCH(bool, ticked);
        QFETCH(int, item);
        QFETCH(int, state);
        ModalDriver driver;
        TfrmReportPage page(Grouped());
        auto* btnSh = child<QCheckBox>(page, u"btnSh"_s);
        auto* cbbSh = child<QComboBox>(page, u"cbbSh"_s);
        QCOMPARE(btnSh->text(), u"审核状态"_s);
        QVERIFY(!cbbSh->isEnabled());
        btnSh->setChecked(ticked);
        QCOMPARE(cbbSh->isEnabled(), ticked);
        cbbSh->setCurrentIndex(item);
        QCOMPARE(int(page.Choices().review), state);
        cbbSh->setFocus();
        QTest::keyClicks(cbbSh, u"abc"_s);
        QCOMPARE(cbbSh->currentText(), item < 0 ? QString() : cbbSh->itemText(item));
    }

    // A grouping of its own columns rebuilds the grid's columns and footers
    // at the next refresh.
    void groupingSwitch()
    {
        ModalDriver driver;
        TfrmReportPage page(Grouped());
        const DataGrid& g = *page.DBGrid;
        // The review combo starts unticked: every document counts.
        QCOMPARE(VisibleTitles(g), (QStringList{u"商品编码"_s, u"数量"_s}));
        QCOMPARE(g.FooterText(g.ColumnPosition(u"Qty"_s)), u"38"_s);
        child<QComboBox>(page, u"cbbType"_s)->setCurrentIndex(1);
        QCOMPARE(VisibleTitles(g), (QStringList{u"商品编码"_s, u"数量"_s}));
        page.btnCount->click();
        QCOMPARE(VisibleTitles(g), (QStringList{u"客户编码"_s, u"金额"_s}));
        QCOMPARE(column(page.Rows(), u"UnitCode"_s), (QStringList{u"K001"_s, u"K002"_s}));
        QCOMPARE(g.FooterText(g.ColumnPosition(u"Amount"_s)), u"390.50"_s);
        QCOMPARE(g.ColumnPosition(u"Qty"_s), -1);
        QVERIFY(driver.titledBoxes(u"|"_s).isEmpty());
    }

    // Kinds read their own sources at the next refresh; a quick range sets
    // the dates without refreshing.
    void kindsAndQuickRanges()
    {
        ModalDriver driver;
        TfrmReportPage page(Kinds());
        QCOMPARE(page.findChild<QGroupBox*>(u"gbKinds"_s)->title(), u"报表选项"_s);
        auto* sxch = child<QRadioButton>(page, u"btnSXCH"_s);
        auto* sxth = child<QRadioButton>(page, u"btnSXTH"_s);
        QVERIFY(sxch->isChecked());
        QCOMPARE(column(page.Rows(), u"BillCode"_s), (QStringList{u"XS-001"_s, u"XS-002"_s}));
        int resets = 0;
        connect(&page.Rows(), &TRecordSet::WasReset, this, [&] { ++resets; });
        sxth->click();
        QCOMPARE(resets, 0);
        page.btnCount->click();
        QVERIFY(resets > 0);
        resets = 0;
        QCOMPARE(column(page.Rows(), u"BillCode"_s), QStringList{u"XT-001"_s});

        auto* cbbMonth = child<QComboBox>(page, u"cbbMonth"_s);
        QCOMPARE(cbbMonth->currentText(), u"本月"_s);
        const int last = cbbMonth->findText(u"上月"_s);
        QVERIFY(last >= 0);
        cbbMonth->setCurrentIndex(last);
        Q_EMIT cbbMonth->activated(last);
        const QDate prev = QDate(kDay.year(), kDay.month(), 1).addMonths(-1);
        QCOMPARE(page.dDate1->date(), prev);
        QCOMPARE(page.dDate2->date(), LastDayOfMonth(prev));
        QCOMPARE(resets, 0);
        QVERIFY(page.findChild<QLabel*>(u"lbNote"_s));
    }

    // A stored layout (a column's width) shows from the page's opening,
    // unless the page never applies it; a refresh after a change keeps the
    // change or puts the stored layout back, as the descriptor says.
    void storedLayout_data()
    {
        QTest::addColumn<int>("restore");
        QTest::addColumn<int>("atOpen");
        QTest::addColumn<int>("afterRefresh");
        QTest::newRow("at opening") << int(TLayoutRestore::AtOpen) << 217 << 99;
        QTest::newRow("each refresh") << int(TLayoutRestore::EachRefresh) << 217 << 217;
        QTest::newRow("never") << int(TLayoutRestore::Never) << 100 << 99;
    }
    void storedLayout()
    {
        QFETCH(int, restore);
        QFETCH(int, atOpen);
        QFETCH(int, afterRefresh);
        ModalDriver driver;
        TReportDef d = Detail();
        d.restoreLayout = TLayoutRestore(restore);
        {
            TfrmReportPage page(d);
            page.DBGrid->SetColumnWidth(page.DBGrid->ColumnPosition(u"SpName"_s), 217);
            SaveDBGridCol(d.formName, page.DBGrid);
        }
        TfrmReportPage page(d);
        DataGrid& g = *page.DBGrid;
        const int pos = g.ColumnPosition(u"SpName"_s);
        QCOMPARE(g.ColumnWidth(pos), atOpen);
        g.SetColumnWidth(pos, 99);
        page.btnRefresh->click();
        QCOMPARE(g.ColumnWidth(g.ColumnPosition(u"SpName"_s)), afterRefresh);
        QVERIFY(driver.titledBoxes(u"|"_s).isEmpty());
    }

    // A failure names the page's lead in the box the descriptor chooses
    // and leaves the grid closed; the page stays usable.
    void failure_data()
    {
        QTest::addColumn<bool>("asError");
        QTest::addColumn<bool>("afterFirstRow");
        QTest::newRow("error") << true << false;
        QTest::newRow("warning") << false << false;
        // The first goods' total is read, the second's fails: no part of
        // the result is shown as the whole.
        QTest::newRow("a read failing at its second row") << true << true;
    }
    void failure()
    {
        QFETCH(bool, asError);
        QFETCH(bool, afterFirstRow);
        TReportDef d = Detail();
        if (afterFirstRow) {
            d = Grouped();
            d.groupings[0].select = u"b.SpCode, MMUL(CAST(SUM(b.SpQty) AS BIGINT), 10000) AS Qty"_s;
            QVERIFY(FailMmulAtCall(dm->ADOCon, 2));
        } else {
            d.sources[0].from = u"NoSuchTable a, SXCH_2 b, ZlSpInfo c"_s;
        }
        d.failureAsError = asError;
        ModalDriver driver;
        TfrmReportPage page(d);
        const QStringList shown = driver.titledBoxes(u"|"_s);
        QCOMPARE(shown.size(), 1);
        const QString title = asError ? u"错误提示"_s : u"系统警告"_s;
        QVERIFY2(shown[0].startsWith(title + u"|生成测试报表出错："_s), qPrintable(shown[0]));
        QVERIFY(!page.Rows().Active());
        QCOMPARE(page.DBGrid->model()->rowCount(), 0);
        driver.shown.clear();
        if (afterFirstRow)
            QVERIFY(FailMmulAtCall(dm->ADOCon, 2));
        page.btnRefresh->click();
        QCOMPARE(driver.titledBoxes(u"|"_s).size(), 1);
        QVERIFY(driver.titledBoxes(u"|"_s)[0].startsWith(title + u'|'));
        QVERIFY(!page.Rows().Active());
    }

    // The toolbar as the descriptor sets it; an action in place of
    // printing runs on an empty result and refreshes when it says so.
    void toolbar()
    {
        TReportDef d = Detail();
        d.showView = false;
        d.showExcel = false;
        d.refreshCaption = u"查询"_s;
        d.printCaption = u"清空"_s;
        int runs = 0;
        d.printAction = [&] {
            ++runs;
            dm->ADOCon.Execute(u"DELETE FROM SXCH_2"_s);
            return true;
        };
        ModalDriver driver;
        TfrmReportPage page(d);
        page.show();
        QVERIFY(!page.btnView->isVisible());
        QVERIFY(!page.btnView->isEnabled());
        QVERIFY(!page.btnExcel->isVisible());
        QVERIFY(page.btnPrint->isVisible());
        QVERIFY(page.btnSet->isVisible());
        QCOMPARE(page.btnRefresh->text(), u"查询"_s);
        QCOMPARE(page.btnPrint->text(), u"清空"_s);
        page.btnPrint->click();
        QCOMPARE(runs, 1);
        QVERIFY(page.Rows().Active() && page.Rows().IsEmpty());
        page.btnPrint->click();
        QCOMPARE(runs, 2);
        QVERIFY(driver.titledBoxes(u"|"_s).isEmpty());
    }

    // "查看" hands the trimmed number of the current row.
    void view()
    {
        TReportDef d = Detail();
        QStringList viewed;
        d.view = [&](const QString& code) { viewed << code; };
        ModalDriver driver;
        TfrmReportPage page(d);
        page.Rows().SetCurrentRow(0);
        page.btnView->click();
        QCOMPARE(viewed, QStringList{u"XS-001"_s});
    }

    // The export writes what the grid shows.
    void exportReadBack()
    {
        ModalDriver driver;
        TfrmReportPage page(Detail());
        const TOpenUrlHook previous = SetOpenUrlHook([](const QUrl&) { return true; });
        auto restore = qScopeGuard([&] { SetOpenUrlHook(previous); });
        const QString file = fx_->app().file(u"detail.xlsx"_s);
        driver.onDialog = [&](QDialog& dlg) {
            if (auto* fd = qobject_cast<QFileDialog*>(&dlg)) {
                fd->selectFile(file);
                return int(QDialog::Accepted);
            }
            return int(QDialog::Rejected);
        };
        page.btnExcel->click();
        std::unique_ptr<TWorkbook> wb = OpenWorkbook(file);
        const TWorkbookSheet sheet = wb->ReadSheet(0);
        QCOMPARE(sheet.name, u"测试明细报表"_s);
        QStringList first, codes;
        for (const auto& c : sheet.cells) {
            if (c.row == 0)
                first << c.value.AsText();
            if (c.column == 0 && c.row > 0)
                codes << c.value.AsText().trimmed();
        }
        QCOMPARE(first, VisibleTitles(*page.DBGrid));
        QVERIFY(codes.contains(u"XS-001"_s) && codes.contains(u"XS-002"_s));
    }

    // The printout holds the grid's visible columns in its sorted order and
    // sums only the footer columns.
    void printReadBack()
    {
        ModalDriver driver;
        TfrmReportPage page(Detail());
        fx_->app().CopyReports();
        // Sorted descending by goods code: a second click on the title.
        const int pos = page.DBGrid->ColumnPosition(u"SpCode"_s);
        page.DBGrid->TitleClick(pos);
        page.DBGrid->TitleClick(pos);
        QCOMPARE(column(page.Rows(), u"SpCode"_s), (QStringList{u"S002"_s, u"S001"_s}));

        const QString pdf = QDir(qEnvironmentVariable("JXC_GRAB_DIR", fx_->app().path())).filePath(u"report_page.pdf"_s);
        QFile::remove(pdf);
        driver.onDialog = [&](QDialog& d) { return PrintToPdf(d, pdf); };
        page.btnPrint->click();
        QVERIFY2(QFile::exists(pdf), qPrintable(driver.titledBoxes(u"|"_s).join(u'\n')));
        const QString text = PdfText(pdf);
        QVERIFY2(text.contains(u"商品编码"_s) && text.contains(u"数量"_s), qPrintable(text));
        QVERIFY(!text.contains(u"客户编码"_s));
        QVERIFY(!text.contains(u"K001"_s) && !text.contains(u"K002"_s));
        QVERIFY(text.indexOf(u"S002"_s) >= 0 && text.indexOf(u"S002"_s) < text.indexOf(u"S001"_s));
        // The page foot after the sums carries the print date and time:
        // those digits are not sums.
        QString sums = text.mid(text.lastIndexOf(u"合计"_s));
        sums.remove(QRegularExpression(u"\\d{4}[-/.年]\\d{1,2}[-/.月]\\d{1,2}日?|\\d{1,2}:\\d{2}(:\\d{2})?"_s));
        QVERIFY2(sums.contains(u"350.50"_s), qPrintable(sums));
        QVERIFY2(!sums.contains(u"33"_s), qPrintable(sums));
    }
};

JXC_TEST(ReportPageTest)

} // namespace tst_ReportPageTest
#include "tst_ReportPageTest.moc"
