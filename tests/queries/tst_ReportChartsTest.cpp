// The charts under the report pages: the figures drawn from rows (signs,
// the top categories and the rest, rates, shares, blank categories); on
// each charted page over the sales fixture and both engines, the chart's
// figures against the grid's rows after a refresh, a sort and a hidden
// column; the chart's picture and axes; its state in the page's layout
// file; the printout carrying it; the exported workbook's native chart
// over the exported cells.
#include "core/DataGrid.h"
#include "core/GridExport.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "core/db/Money.h"
#include "core/db/TRecordSet.h"
#include "framework/ChartData.h"
#include "framework/MainMenu.h"
#include "framework/ReportChart.h"
#include "framework/ReportPage.h"
#include "printing/ReportPreview.h"
#include "printing/Unit_Report.h"
#include "support/EntrySteps.h"
#include "support/Fixtures.h"
#include "support/ModalDriver.h"
#include "support/PgSession.h"
#include "support/TestRegistry.h"
#include "SalesFixture.h"

#include <QBarCategoryAxis>
#include <QChart>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <QValueAxis>
#include <memory>
#include <minizip/unzip.h>

namespace tst_ReportChartsTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// "a=1/2;b=3/4": per category its series' values.
using TFigures = QList<std::pair<QString, QList<double>>>;

TFigures Figures(const QString& text)
{
    TFigures out;
    for (const QString& part : text.split(u';', Qt::SkipEmptyParts)) {
        const QString cat = part.section(u'=', 0, 0);
        QList<double> v;
        for (const QString& n : part.section(u'=', 1).split(u'/'))
            v << n.toDouble();
        out.append({cat, v});
    }
    return out;
}

TFigures Figures(const TChartData& d)
{
    TFigures out;
    for (int i = 0; i < d.categories.size(); ++i) {
        QList<double> v;
        for (const TChartSeries& s : d.series)
            v << s.values.value(i);
        out.append({d.categories[i], v});
    }
    return out;
}

QString Text(const TFigures& f)
{
    QStringList parts;
    for (const auto& [cat, v] : f) {
        QStringList n;
        for (double x : v)
            n << QString::number(x, 'g', 10);
        parts << cat + u'=' + n.join(u'/');
    }
    return parts.join(u';');
}

bool Same(const TFigures& a, const TFigures& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a[i].first != b[i].first || a[i].second.size() != b[i].second.size())
            return false;
        for (int s = 0; s < a[i].second.size(); ++s)
            if (std::abs(a[i].second[s] - b[i].second[s]) > 1e-6)
                return false;
    }
    return true;
}

// The expected figures in the order in which their categories first
// appear in the grid's column `title` (blank: "未分类").
TFigures InGridOrder(const DataGrid& grid, const QString& title, const TFigures& expected)
{
    int col = -1;
    for (int pos = 0; pos < grid.ColumnCount(); ++pos)
        if (grid.ColumnTitle(pos) == title)
            col = pos;
    const QString field = grid.ColumnFieldName(col);
    const TRecordSet* rs = const_cast<DataGrid&>(grid).RecordSet();
    QStringList order;
    for (int r = 0; r < rs->RecordCount(); ++r) {
        QString t = rs->DisplayText(r, rs->FieldIndex(field)).trimmed();
        if (t.isEmpty())
            t = u"未分类"_s;
        if (!order.contains(t))
            order << t;
    }
    TFigures out;
    for (const QString& c : order)
        for (const auto& e : expected)
            if (e.first == c)
                out.append(e);
    return out.size() == expected.size() ? out : TFigures{{u"grid: "_s + order.join(u','), {}}};
}

struct Opened {
    std::unique_ptr<QWidget> widget;
    TfrmReportPage* page = nullptr;
};

// The page of `cls` over `begin`..`end`, its kind `kind` (when given)
// chosen, refreshed.
Opened OpenPage(const QString& cls, QDate begin, QDate end, const QString& kind = {})
{
    Opened o;
    const TPageFactory make = FindPage(cls);
    if (!make)
        return o;
    o.widget.reset(make());
    o.page = qobject_cast<TfrmReportPage*>(o.widget.get());
    if (!o.page)
        return o;
    o.page->resize(1366, 768);
    o.page->dDate1->setDate(begin);
    o.page->dDate2->setDate(end);
    if (!kind.isEmpty())
        if (auto* r = o.page->findChild<QRadioButton*>(kind))
            r->setChecked(true);
    o.page->btnCount->click();
    return o;
}

const QDate kBegin(2026, 3, 1), kEnd(2026, 3, 31);

QByteArray ZipPart(const QString& file, const QString& part)
{
    unzFile z = unzOpen64(QFile::encodeName(file).constData());
    if (!z)
        return {};
    QByteArray out;
    if (unzLocateFile(z, part.toUtf8().constData(), 0) == UNZ_OK && unzOpenCurrentFile(z) == UNZ_OK) {
        char buf[8192];
        int n = 0;
        while ((n = unzReadCurrentFile(z, buf, sizeof buf)) > 0)
            out.append(buf, n);
        unzCloseCurrentFile(z);
    }
    unzClose(z);
    return out;
}

} // namespace

class ReportChartsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FileAccountSet> fx_;
    QString pgDb_;

    // The sales fixture with classes: G1 under 饮料 > 碳酸, G2 under 食品,
    // G3 without a class.
    void open(const QString& engine)
    {
        fx_ = std::make_unique<FileAccountSet>();
        gMoneySet = u"0.00"_s;
        if (engine == u"pg"_s) {
            if (pgDb_.isEmpty())
                pgDb_ = PgServer::CreateDatabase(u"reportcharts"_s);
            dm->ADOCon.Open(PgServer::Params(pgDb_));
            gDBType = DB_SERVER;
            for (const QString& t : sales_fixture::Tables() + QStringList{u"ZlSpClass"_s})
                dm->ADOCon.Execute(u"DELETE FROM "_s + t);
        }
        TAdoConnection& con = dm->ADOCon;
        sales_fixture::Add(con);
        con.Execute(u"INSERT INTO ZlSpClass (MainID, ParentID, ClsName) VALUES (1, 0, '饮料'), (2, 1, '碳酸'), "
                    "(3, 0, '食品')"_s);
        con.Execute(u"UPDATE ZlSpInfo SET SpClass = 2 WHERE SpCode = 'G1'"_s);
        con.Execute(u"UPDATE ZlSpInfo SET SpClass = 3 WHERE SpCode = 'G2'"_s);
    }

private Q_SLOTS:
    void cleanup() { fx_.reset(); }

    // The figures from rows, without a page.
    void figures_data()
    {
        QTest::addColumn<QString>("rows");  // "cat:amount:base;..."
        QTest::addColumn<int>("top");
        QTest::addColumn<bool>("share");
        QTest::addColumn<QString>("shape");  // "signs", "amount", "rate"
        QTest::addColumn<QString>("expected");
        QTest::newRow("sales and returns apart, the net")
            << u"a:5:0;a:-2:0;b:-3:0;a:1:0"_s << 0 << false << u"signs"_s << u"a=6/-2/4;b=0/-3/-3"_s;
        QTest::newRow("top two in row order, the rest folded")
            << u"a:1:0;b:5:0;c:3:0;d:2:0"_s << 2 << false << u"amount"_s << u"b=5;c=3;其他=3"_s;
        QTest::newRow("no fold when all fit") << u"a:1:0;b:5:0"_s << 2 << false << u"amount"_s << u"a=1;b=5"_s;
        QTest::newRow("rate of each and of the rest")
            << u"a:1:4;b:6:10;c:1:1;b:0:0"_s << 1 << false << u"rate"_s << u"b=6/60;其他=2/40"_s;
        QTest::newRow("rate of a zero base") << u"a:3:0"_s << 0 << false << u"rate"_s << u"a=3/0"_s;
        QTest::newRow("shares of the whole")
            << u"a:1:0;b:3:0"_s << 0 << true << u"amount"_s << u"a (25.0%)=1;b (75.0%)=3"_s;
        QTest::newRow("blank categories together") << u":1:0; :2:0;x:1:0"_s << 0 << false << u"amount"_s
                                                   << u"未分类=3;x=1"_s;
    }

    void figures()
    {
        QFETCH(QString, rows);
        QFETCH(int, top);
        QFETCH(bool, share);
        QFETCH(QString, shape);
        QFETCH(QString, expected);
        TRecordSet rs;
        rs.CreateDataSet({TFieldDef(u"cat"_s), TFieldDef(u"amt"_s, TFieldKind::Money),
                          TFieldDef(u"base"_s, TFieldKind::Money)});
        for (const QString& r : rows.split(u';')) {
            const QStringList f = r.split(u':');
            rs.AppendRow({{u"cat"_s, f[0]},
                          {u"amt"_s, f[1]},
                          {u"base"_s, f[2]}});
        }
        TChartDef d;
        d.category = u"cat"_s;
        d.top = top;
        d.share = share;
        if (shape == u"signs"_s)
            d.series = {ChartBars(u"销售"_s, u"amt"_s, TChartSign::Positive),
                        ChartBars(u"退货"_s, u"amt"_s, TChartSign::Negative), ChartLine(u"净额"_s, u"amt"_s)};
        else if (shape == u"rate"_s)
            d.series = {ChartBars(u"利润"_s, u"amt"_s), ChartLine(u"利润率"_s, u"amt"_s, u"base"_s)};
        else
            d.series = {ChartBars(u"金额"_s, u"amt"_s)};
        const TFigures got = Figures(BuildChartData(d, rs));
        QVERIFY2(Same(got, Figures(expected)), qPrintable(Text(got)));

        // A field the rows lack draws nothing.
        d.series.push_back(ChartBars(u"缺"_s, u"nothere"_s));
        QVERIFY(BuildChartData(d, rs).IsEmpty());
    }

    // Each charted page draws what its grid holds, in the grid's order, and
    // keeps doing so after a sort, a hidden column and a refresh.
    void seriesFollowTheGrid_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<QString>("category");  // the grid column the chart names its bars by
        QTest::addColumn<QString>("sortBy");
        QTest::addColumn<QString>("hide");
        QTest::addColumn<QString>("expected");
        for (const QString& engine : {u"sqlite"_s, u"pg"_s}) {
            const QByteArray e = engine.toLatin1();
            QTest::addRow("%s daily sales", e.constData())
                << engine << u"TfrmDaySale"_s << u""_s << kBegin << u"日期"_s << u"总销售金额"_s << u"总销售金额"_s
                << u"2026-03-01=59/0/59;2026-03-15=23/0/23;2026-03-31=33/0/33"_s;
            QTest::addRow("%s daily returns", e.constData())
                << engine << u"TfrmDaySale"_s << u"btnSXTH"_s << kBegin << u"日期"_s << u"商品编码"_s << u"日期"_s
                << u"2026-03-20=0/-14/-14;2026-03-21=0/-5/-5"_s;
            QTest::addRow("%s monthly", e.constData())
                << engine << u"TfrmMonthSale"_s << u""_s << QDate(2026, 2, 1) << u"月份"_s << u"总销售金额"_s
                << u"商品名称"_s << u"2026-02=3/0/3;2026-03=115/0/115"_s;
            QTest::addRow("%s yearly", e.constData())
                << engine << u"TfrmYearSale"_s << u""_s << QDate(2025, 1, 1) << u"年份"_s << u"总销售数量"_s
                << u"总销售金额"_s << u"2025=30/0/30;2026=153/0/153"_s;
            QTest::addRow("%s customers", e.constData())
                << engine << u"TfrmCustomSale"_s << u""_s << kBegin << u"客户名称"_s << u"销售额"_s << u"销售额"_s
                << u"甲公司=59;甲商贸=33;乙公司=23"_s;
            QTest::addRow("%s profit", e.constData())
                << engine << u"TfrmCountSpCos"_s << u""_s << kBegin << u"商品名称"_s << u"商品利润"_s << u"商品利润"_s
                << u"可乐=32.5/50;雪碧'50%_=5.2965/58.85;旧货=0/0;果汁=-1/25"_s;
            QTest::addRow("%s classes", e.constData())
                << engine << u"TfrmInOutSum"_s << u""_s << kBegin << u"一级类别"_s << u"出库总金额"_s
                << u"入库总金额"_s << u"饮料=10/75;食品=0/9;未分类=4/0"_s;
        }
    }

    void seriesFollowTheGrid()
    {
        QFETCH(QString, engine);
        QFETCH(QString, cls);
        QFETCH(QString, kind);
        QFETCH(QDate, begin);
        QFETCH(QString, category);
        QFETCH(QString, sortBy);
        QFETCH(QString, hide);
        QFETCH(QString, expected);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        open(engine);
        ModalDriver boxes;
        Opened o = OpenPage(cls, begin, cls == u"TfrmYearSale"_s ? QDate(2026, 12, 31) : kEnd, kind);
        QVERIFY(o.page && o.page->ChartPane() && o.page->btnChart);
        QCOMPARE(o.page->btnChart->text(), u"图表"_s);
        o.page->btnChart->click();
        QVERIFY(o.page->ChartPane()->isVisibleTo(o.page));
        TReportChart& chart = *o.page->ChartPane();
        DataGrid& grid = *o.page->DBGrid;
        const TFigures want = Figures(expected);

        auto check = [&](const char* step) {
            const TFigures got = Figures(chart.Data());
            const TFigures order = InGridOrder(grid, category, want);
            QVERIFY2(Same(got, order), qPrintable(QString::fromLatin1(step) + u": "_s + Text(got) + u" / "_s +
                                                  Text(order)));
        };
        check("refresh");
        if (QTest::currentTestFailed())
            return;

        // Descending by the column: the bars follow the rows.
        const int sortPos = [&] {
            for (int p = 0; p < grid.ColumnCount(); ++p)
                if (grid.ColumnTitle(p) == sortBy)
                    return p;
            return -1;
        }();
        QVERIFY(sortPos >= 0);
        grid.TitleClick(sortPos);
        grid.TitleClick(sortPos);
        check("sort");

        // A hidden column changes nothing the chart reads.
        for (int p = 0; p < grid.ColumnCount(); ++p)
            if (grid.ColumnTitle(p) == hide)
                grid.SetColumnVisible(p, false);
        check("hidden");
        o.page->RefreshRecord();
        check("refresh again");
        QCOMPARE(boxes.messages(), QStringList());
    }

    // The chart on a 1366×768 page: a picture with bars in it, the page's
    // categories on its axis in the grid's order, the value axis from 0.
    void picture_data()
    {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("categoryTitle");
        QTest::addColumn<QString>("valueTitle");
        QTest::newRow("day") << u"TfrmDaySale"_s << u"日期"_s << u"金额"_s;
        QTest::newRow("month") << u"TfrmMonthSale"_s << u"月份"_s << u"金额"_s;
        QTest::newRow("year") << u"TfrmYearSale"_s << u"年份"_s << u"金额"_s;
        QTest::newRow("customers") << u"TfrmCustomSale"_s << u"客户"_s << u"销售额"_s;
        QTest::newRow("profit") << u"TfrmCountSpCos"_s << u"商品"_s << u"商品利润"_s;
        QTest::newRow("classes") << u"TfrmInOutSum"_s << u"商品类别"_s << u"金额"_s;
    }

    void picture()
    {
        QFETCH(QString, cls);
        QFETCH(QString, categoryTitle);
        QFETCH(QString, valueTitle);
        open(u"sqlite"_s);
        ModalDriver boxes;
        Opened o = OpenPage(cls, QDate(2025, 1, 1), QDate(2026, 12, 31));
        QVERIFY(o.page);
        o.page->show();
        o.page->resize(1366, 768);
        QVERIFY(QTest::qWaitForWindowExposed(o.page));
        o.page->btnChart->click();
        QCoreApplication::processEvents();
        TReportChart& chart = *o.page->ChartPane();
        QChart* c = chart.Chart();

        auto* cats = c->findChild<QBarCategoryAxis*>(u"axCategory"_s);
        auto* vals = c->findChild<QValueAxis*>(u"axValue"_s);
        if (!cats || !vals)
            for (QAbstractAxis* a : c->axes()) {
                if (!cats)
                    cats = qobject_cast<QBarCategoryAxis*>(a);
                if (!vals && a->objectName() == u"axValue"_s)
                    vals = qobject_cast<QValueAxis*>(a);
            }
        QVERIFY(cats && vals);
        QCOMPARE(cats->titleText(), categoryTitle);
        QCOMPARE(vals->titleText(), valueTitle);
        QStringList shown = cats->categories();
        if (chart.Def().horizontal)
            std::reverse(shown.begin(), shown.end());
        QCOMPARE(shown, chart.Data().categories);
        QVERIFY(!shown.isEmpty());
        QVERIFY2(vals->min() <= 0 && vals->max() >= 0, qPrintable(u"%1..%2"_s.arg(vals->min()).arg(vals->max())));

        const QString dir = qEnvironmentVariable("JXC_GRAB_DIR");
        if (!dir.isEmpty()) {
            o.page->grab().save(QDir(dir).filePath(u"chart_page_%1.png"_s.arg(cls)));
            chart.Picture(QSize(900, 475)).save(QDir(dir).filePath(u"chart_print_%1.png"_s.arg(cls)));
        }
        const QImage img = chart.grab().toImage();
        QVERIFY2(img.width() > 300 && img.height() > 150, qPrintable(u"%1x%2"_s.arg(img.width()).arg(img.height())));
        // Bars in the chart's two darkest and lightest colours, not a blank box.
        int dark = 0, coloured = 0;
        for (int y = 0; y < img.height(); y += 2)
            for (int x = 0; x < img.width(); x += 2) {
                const QColor px = img.pixelColor(x, y);
                if (px == QColor(31, 78, 121))
                    ++dark;
                if (px.saturation() > 60)
                    ++coloured;
            }
        QVERIFY2(dark > 100 || coloured > 200, qPrintable(u"%1 %2"_s.arg(dark).arg(coloured)));
        QCOMPARE(boxes.messages(), QStringList());
    }

    // Shown or hidden and the splitter's sizes come back with the page.
    void stateKeptInLayoutFile()
    {
        open(u"sqlite"_s);
        ModalDriver boxes;
        QList<int> sizes;
        {
            Opened o = OpenPage(u"TfrmMonthSale"_s, kBegin, kEnd);
            QVERIFY(o.page && !o.page->ChartPane()->isVisibleTo(o.page) && !o.page->btnChart->isChecked());
            o.page->show();
            o.page->btnChart->click();
            auto* split = o.page->findChild<QSplitter*>(u"splChart"_s);
            QVERIFY(split);
            split->setSizes({500, 180});
            sizes = split->sizes();
            // The handle dragged: what the operator does.
            Q_EMIT split->splitterMoved(sizes[0], 1);
        }
        {
            Opened o = OpenPage(u"TfrmMonthSale"_s, kBegin, kEnd);
            o.page->show();
            QVERIFY(o.page->ChartPane()->isVisibleTo(o.page) && o.page->btnChart->isChecked());
            // As stored, give or take the rounding of a splitter laid out anew.
            const QList<int> back = o.page->findChild<QSplitter*>(u"splChart"_s)->sizes();
            QCOMPARE(back.size(), 2);
            QVERIFY2(qAbs(back[0] - sizes[0]) <= 6 && qAbs(back[1] - sizes[1]) <= 6,
                     qPrintable(u"%1,%2"_s.arg(back[0]).arg(back[1])));
            o.page->btnChart->click();
        }
        Opened o = OpenPage(u"TfrmMonthSale"_s, kBegin, kEnd);
        QVERIFY(!o.page->ChartPane()->isVisibleTo(o.page));
        // Another page keeps its own state.
        Opened other = OpenPage(u"TfrmDaySale"_s, kBegin, kEnd);
        QVERIFY(!other.page->ChartPane()->isVisibleTo(other.page));
        QCOMPARE(boxes.messages(), QStringList());
    }

    // 打印 carries the chart under the table while it is shown, not else.
    void printCarriesTheChart()
    {
        open(u"sqlite"_s);
        const QDir src(QStringLiteral(JXC_SOURCE_DIR "/resources/Reports"));
        for (const QString& f : src.entryList({u"*.jxr"_s}, QDir::Files))
            QFile::copy(src.filePath(f), fx_->app().file(u"Reports/"_s + f));
        ModalDriver driver;
        Opened o = OpenPage(u"TfrmDaySale"_s, kBegin, kEnd);
        QVERIFY(o.page);
        auto imagesIn = [&](bool shown) {
            if (o.page->ChartPane()->isVisibleTo(o.page) != shown)
                o.page->btnChart->click();
            const QString pdf = fx_->app().file(shown ? u"with.pdf"_s : u"without.pdf"_s);
            driver.onDialog = [&](QDialog& d) { return PrintToPdf(d, pdf); };
            o.page->btnPrint->click();
            if (!QFile::exists(pdf))
                return -1;
            QProcess p;
            p.start(u"pdfimages"_s, {u"-list"_s, pdf});
            p.waitForFinished();
            // Two title lines, then one line per picture.
            return int(QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).size()) - 2;
        };
        QCOMPARE(imagesIn(false), 0);
        QVERIFY(PdfText(fx_->app().file(u"without.pdf"_s)).contains(u"2026-03-01"_s));
        QCOMPARE(imagesIn(true), 1);
        const QString text = PdfText(fx_->app().file(u"with.pdf"_s));
        QVERIFY2(text.contains(u"2026-03-31"_s), qPrintable(text));
    }

    // The exported workbook of a page showing its chart holds a native chart
    // whose series read a sheet of sums over the exported cells.
    void workbookChart_data()
    {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("category");  // grid titles of the summed cells
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("criterion");  // of the first bar series: "" for all rows, ">0"
        QTest::addColumn<bool>("rates");         // a line chart of rates below
        QTest::newRow("sales by day") << u"TfrmDaySale"_s << u"日期"_s << u"总销售金额"_s << u">0"_s << false;
        QTest::newRow("profit") << u"TfrmCountSpCos"_s << u"商品名称"_s << u"商品利润"_s << u""_s << true;
        // The class column is not shown: written after the exported ones.
        QTest::newRow("classes") << u"TfrmInOutSum"_s << u"一级类别"_s << u"入库总金额"_s << u""_s << false;
    }

    void workbookChart()
    {
        QFETCH(QString, cls);
        QFETCH(QString, category);
        QFETCH(QString, value);
        QFETCH(QString, criterion);
        QFETCH(bool, rates);
        open(u"sqlite"_s);
        ModalDriver boxes;
        Opened o = OpenPage(cls, kBegin, kEnd);
        QVERIFY(o.page);
        const QString file = fx_->app().file(u"chart.xlsx"_s);

        // Hidden: no chart in the workbook.
        QVERIFY(GridToExcel(o.page->DBGrid, &o.page->Rows(), o.page->windowTitle(), file, o.page->WorkbookAddition));
        QVERIFY(ZipPart(file, u"xl/charts/chart1.xml"_s).isEmpty());
        QFile::remove(file);

        o.page->btnChart->click();
        QVERIFY(GridToExcel(o.page->DBGrid, &o.page->Rows(), o.page->windowTitle(), file, o.page->WorkbookAddition));
        const QString chart = QString::fromUtf8(ZipPart(file, u"xl/charts/chart1.xml"_s));
        QVERIFY2(chart.contains(u"<c:barChart>"_s), qPrintable(chart.left(400)));
        // Categories and values from the sums' sheet, one row per bar.
        const int n = int(o.page->ChartPane()->Data().categories.size());
        QVERIFY2(chart.contains(u"<c:f>'图表数据'!$A$2:$A$%1</c:f>"_s.arg(n + 1)), qPrintable(chart));
        QVERIFY2(chart.contains(u"<c:f>'图表数据'!$B$2:$B$%1</c:f>"_s.arg(n + 1)), qPrintable(chart));
        QCOMPARE(!ZipPart(file, u"xl/charts/chart2.xml"_s).isEmpty(), rates);

        // The sums read the exported sheet's cells: the columns where the
        // grid shows them (or after them), the rows of every record.
        const DataGrid& grid = *o.page->DBGrid;
        const QList<int> shown = grid.VisibleColumns();
        auto letter = [&](const QString& title) {
            int c = int(shown.size());
            for (int i = 0; i < shown.size(); ++i)
                if (grid.ColumnTitle(shown[i]) == title)
                    c = i;
            return QString(QChar(u'A' + c % 26)).prepend(c >= 26 ? QString(QChar(u'A' + c / 26 - 1)) : QString());
        };
        const QString sheet = u"'"_s + o.page->windowTitle().trimmed() + u"'!"_s;
        const int last = o.page->Rows().RecordCount() + 1;
        auto range = [&](const QString& title) {
            return sheet + u"$%1$2:$%1$%2"_s.arg(letter(title)).arg(last);
        };
        const QString want = criterion.isEmpty()
                                 ? u"SUMIF(%1,$A$2,%2)"_s.arg(range(category), range(value))
                                 : u"SUMIFS(%2,%1,$A$2,%2,\"%3\")"_s.arg(range(category), range(value), criterion);
        const QString sums = QString::fromUtf8(ZipPart(file, u"xl/worksheets/sheet2.xml"_s));
        QString xmlWant = want;
        xmlWant.replace(u'&', u"&amp;"_s).replace(u'<', u"&lt;"_s).replace(u'>', u"&gt;"_s);
        QVERIFY2(sums.contains(xmlWant), qPrintable(want + u"\n"_s + sums.left(2000)));
        QCOMPARE(boxes.messages(), QStringList());
    }
};

JXC_TEST(ReportChartsTest)

} // namespace tst_ReportChartsTest
#include "tst_ReportChartsTest.moc"
