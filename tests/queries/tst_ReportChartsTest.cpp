// The charts under the report pages, the stock view, the bank balances and
// the ledgers: the figures drawn from rows (signs, the top categories and
// the rest, rates, shares, blank categories); on each charted page over the
// sales fixture and both engines, the chart's
// figures against the grid's rows after a refresh, a sort and a hidden
// column; the chart's picture and axes; its state in the page's layout
// file; the printout carrying it; the exported workbook's native chart
// over the exported cells; the stock view's cancelled refresh.
#include "ui/DataGrid.h"
#include "ui/GridExport.h"
#include "core/RunState.h"
#include "core/Progress.h"
#include "core/UnitDm.h"
#include "core/db/Money.h"
#include "core/db/TRecordSet.h"
#include "framework/ChartData.h"
#include "framework/GridChart.h"
#include "framework/MainMenu.h"
#include "framework/ReportChart.h"
#include "framework/ReportPage.h"
#include "framework/UnitBaseBaseInfoManagerForm.h"
#include "framework/UnitBaseQueryLeftManagerForm.h"
#include "printing/ReportPreview.h"
#include "queries/SalesReports.h"
#include "printing/Unit_Report.h"
#include "support/EngineRows.h"
#include "support/EntrySteps.h"
#include "support/Fixtures.h"
#include "support/ModalDriver.h"
#include "support/PgSession.h"
#include "support/TestRegistry.h"
#include "support/ZipPart.h"
#include "SalesFixture.h"
#include "TestDirs.h"

#include <QBarCategoryAxis>
#include <QChart>
#include <QDateEdit>
#include <QDir>
#include <QGraphicsTextItem>
#include <QGraphicsScene>
#include <QGraphicsRectItem>
#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <QValueAxis>
#include <memory>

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

// The expected figures in the order in which their keys first appear in
// the grid's column `key` (or in the field of that name the grid does not
// show; none: the column `title` itself), each named by the column `title`
// of that first row (blank: "未分类"), a folded "其他" last. An expected
// category is its key or its name and may carry its share: "饮料 (69.6%)".
TFigures InGridOrder(const DataGrid& grid, const QString& title, const TFigures& expected, const QString& key = {})
{
    const auto fieldOf = [&](const QString& t) {
        for (int pos = 0; pos < grid.ColumnCount(); ++pos)
            if (grid.ColumnTitle(pos) == t)
                return grid.ColumnFieldName(pos);
        return t;
    };
    const TRecordSet* rs = const_cast<DataGrid&>(grid).RecordSet();
    const int nameField = rs->FieldIndex(fieldOf(title));
    const int keyField = key.isEmpty() ? nameField : rs->FieldIndex(fieldOf(key));
    QStringList order, names;
    for (int r = 0; r < rs->RecordCount(); ++r) {
        const QString k = rs->DisplayText(r, keyField).trimmed();
        if (order.contains(k))
            continue;
        const QString n = rs->DisplayText(r, nameField).trimmed();
        order << k;
        names << (n.isEmpty() || k.isEmpty() ? u"未分类"_s : n);
    }
    order << ChartOthersText();
    names << ChartOthersText();
    // A name shown as it is, told apart by its key, or with its share.
    const auto shows = [](const QString& text, const QString& name, const QString& k) {
        for (const QString& c : {name, name + u" ("_s + k + u')'})
            if (text == c || (text.startsWith(c + u" ("_s) && text.endsWith(u"%)"_s) &&
                              !text.mid(c.size() + 2).contains(u'(')))
                return true;
        return false;
    };
    TFigures out;
    for (int i = 0; i < order.size(); ++i)
        for (const auto& e : expected)
            if (e.first == order[i] || shows(e.first, names[i], order[i]))
                out.append({e.first == order[i] ? names[i] : e.first, e.second});
    return out.size() == expected.size() ? out : TFigures{{u"grid: "_s + names.join(u','), {}}};
}

// A charted page: a report page, or one of the pages on other bases.
struct Opened {
    std::unique_ptr<QWidget> widget;
    TfrmBaseManager* page = nullptr;
    TGridChart* chart = nullptr;
    DataGrid* grid = nullptr;

    TReportChart& pane() const { return *chart->Chart(); }
    QToolButton* button(const QString& name) const { return page->findChild<QToolButton*>(name); }
    TRecordSet& rows() const { return *grid->RecordSet(); }
    void refresh() const
    {
        if (auto* q = qobject_cast<TfrmBaseQueryManager*>(page))
            q->RefreshRecord();
        else if (auto* l = qobject_cast<TfrmBaseBaseInfoManager*>(page))
            l->RefreshRecord(QString());
    }
};

// The page of `cls`, over `begin`..`end` when it has a period, its kind
// `kind` (when given) chosen, refreshed.
Opened OpenPage(const QString& cls, QDate begin, QDate end, const QString& kind = {})
{
    Opened o;
    const TPageFactory make = FindPage(cls);
    if (!make)
        return o;
    o.widget.reset(make());
    o.page = qobject_cast<TfrmBaseManager*>(o.widget.get());
    if (!o.page)
        return o;
    o.chart = o.page->findChild<TGridChart*>();
    o.grid = o.page->findChild<DataGrid*>(u"DBGrid"_s);
    if (!o.chart || !o.grid) {
        o.page = nullptr;
        return o;
    }
    o.page->resize(1366, 768);
    if (!kind.isEmpty())
        if (auto* r = o.page->findChild<QRadioButton*>(kind))
            r->setChecked(true);
    if (auto* left = qobject_cast<TfrmBaseQueryLeftManager*>(o.page)) {
        left->dDate1->setDate(begin);
        left->dDate2->setDate(end);
        left->btnCount->click();
    } else {
        o.refresh();
    }
    return o;
}

const QDate kBegin(2026, 3, 1), kEnd(2026, 3, 31);

} // namespace

class ReportChartsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FileAccountSet> fx_;
    ServerDataModule server_{u"reportcharts"_s};

    // The sales fixture with classes: G1 under 饮料 > 碳酸, G2 under 食品,
    // G3 without a class; stock of 25, 4.938 and 6 (G1 to G3). Three bank
    // accounts: 现金 120.5, 工行 -20, 建行 0.0001. Open receivables in
    // March: 甲公司 39, 甲商贸 19 (a sale less a return), 客户01 to 客户20
    // with 0.5 to 10 from opening balances; open payables 丙厂 50, 丁厂 12.5.
    void open(const QString& engine)
    {
        fx_ = std::make_unique<FileAccountSet>();
        gMoneySet = u"0.00"_s;
        if (engine == u"pg"_s)
            server_.Open(sales_fixture::Tables() + QStringList{u"ZlSpClass"_s, u"ZlBank"_s, u"ZlInitMoney"_s});
        TAdoConnection& con = dm->ADOCon;
        sales_fixture::Add(con);
        con.Execute(u"INSERT INTO ZlSpClass (MainID, ParentID, ClsName) VALUES (1, 0, '饮料'), (2, 1, '碳酸'), "
                    "(3, 0, '食品')"_s);
        con.Execute(u"UPDATE ZlSpInfo SET SpClass = 2 WHERE SpCode = 'G1'"_s);
        con.Execute(u"UPDATE ZlSpInfo SET SpClass = 3 WHERE SpCode = 'G2'"_s);
        gShowZero = 0;
        gSpState = 0;
        for (const auto& [code, count] : {std::pair{"G1", "10"}, {"G2", "4"}, {"G3", "2"}})
            con.Execute(u"UPDATE ZlSpInfo SET SpCount = :q WHERE SpCode = :c"_s,
                        {{u"q"_s, sales_fixture::M(count)}, {u"c"_s, QString::fromLatin1(code)}});

        for (const auto& [name, code, moved, opening] :
             {std::tuple{"现金", "B1", "100", "20.5"}, {"工行", "B2", "-30", "10"}, {"建行", "B3", "0", "0.0001"}})
            con.Execute(u"INSERT INTO ZlBank (BankName, BankCode, BankAddr, BankMoney, BankInitMoney) "
                        "VALUES (:n, :c, '某地', :m, :i)"_s,
                        {{u"n"_s, QString::fromUtf8(name)}, {u"c"_s, QString::fromLatin1(code)},
                         {u"m"_s, sales_fixture::M(moved)}, {u"i"_s, sales_fixture::M(opening)}});

        for (const auto& [table, code, total, settled] : {std::tuple{"SXCH", "S1", "59", "20"}, {"SXCH", "S2", "33", "0"},
                                                          {"SXCH", "S3", "23", "0"}, {"SXTH", "R1", "14", "0"}})
            con.Execute(u"UPDATE %1 SET BillMoney = :m, GetedMoney = :g WHERE BillCode = :c"_s.arg(QString::fromLatin1(table)),
                        {{u"m"_s, sales_fixture::M(total)}, {u"g"_s, sales_fixture::M(settled)},
                         {u"c"_s, QString::fromLatin1(code)}});
        auto opening = [&](int type, const QString& unit, const QString& name, const Money& total,
                           const Money& settled) {
            con.Execute(u"INSERT INTO ZlInitMoney (BillCode, BillType, dDate, UnitCode, TheUnit, BillMoney, "
                        "GetedMoney, IsSH) VALUES (:b, :t, :d, :u, :n, :m, :g, 1)"_s,
                        {{u"b"_s, u"QC"_s + unit}, {u"t"_s, type}, {u"d"_s, QDate(2026, 3, 5)}, {u"u"_s, unit},
                         {u"n"_s, name}, {u"m"_s, total.toVariant()}, {u"g"_s, settled.toVariant()}});
        };
        for (int i = 1; i <= 20; ++i)
            opening(1, u"P%1"_s.arg(i, 2, 10, QChar(u'0')), u"客户%1"_s.arg(i, 2, 10, QChar(u'0')),
                    Money::FromDouble(i * 0.5).value(), Money());
        opening(2, u"V1"_s, u"丙厂"_s, Money::FromDouble(80).value(), Money::FromDouble(30).value());
        opening(2, u"V2"_s, u"丁厂"_s, Money::FromDouble(12.5).value(), Money());
    }

    // The receivable ledger's figures: the 20 partners with the most open
    // in the order given, the two least as "其他".
    static QString receivables()
    {
        // C1 under both its names, one bar.
        QStringList parts{u"C1=58"_s};
        for (int i = 20; i >= 2; --i)
            parts << u"客户%1=%2"_s.arg(i, 2, 10, QChar(u'0')).arg(i * 0.5);
        parts << u"其他=0.5"_s;
        return parts.join(u';');
    }

private Q_SLOTS:
    void cleanup()
    {
        TProgress::SetPollHook({});
        fx_.reset();
    }

    // The figures from rows, without a page.
    void figures_data()
    {
        QTest::addColumn<QString>("rows");  // "cat:amount:base[:key];..."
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
        // Keyed rows: a bar per key, named by its first row.
        QTest::newRow("one name, two keys: two bars told apart")
            << u"甲:1:0:C1;乙:4:0:C3;甲:2:0:C2;甲:1:0:C1"_s << 0 << false << u"amount"_s << u"甲 (C1)=2;乙=4;甲 (C2)=2"_s;
        QTest::newRow("one key under two names: one bar")
            << u"甲:1:0:C1;乙:2:0:C1;丙:1:0:C2"_s << 0 << false << u"amount"_s << u"甲=3;丙=1"_s;
        QTest::newRow("a name shared with a folded bar stays plain")
            << u"甲:5:0:C1;甲:1:0:C2;乙:3:0:C3"_s << 2 << false << u"amount"_s << u"甲=5;乙=3;其他=1"_s;
        QTest::newRow("shares of keyed bars")
            << u"甲:1:0:C1;甲:3:0:C2"_s << 0 << true << u"amount"_s << u"甲 (C1) (25.0%)=1;甲 (C2) (75.0%)=3"_s;
        // The account set compares codes without regard to letter case.
        QTest::newRow("one code in two letter cases: one bar")
            << u"商品19:1:0:S00019;乙:4:0:C3;商品19旧:2:0:s00019"_s << 0 << false << u"amount"_s << u"商品19=3;乙=4"_s;
        QTest::newRow("a blank key among keys")
            << u"甲:1:0:;乙:2:0:;甲:1:0:C1"_s << 0 << false << u"amount"_s << u"未分类=3;甲=1"_s;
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
                          TFieldDef(u"base"_s, TFieldKind::Money), TFieldDef(u"code"_s)});
        bool keyed = false;
        for (const QString& r : rows.split(u';')) {
            const QStringList f = r.split(u':');
            keyed = keyed || f.size() > 3;
            rs.AppendRow({{u"cat"_s, f[0]},
                          {u"amt"_s, f[1]},
                          {u"base"_s, f[2]},
                          {u"code"_s, f.value(3)}});
        }
        TChartDef d;
        d.category = u"cat"_s;
        if (keyed)
            d.key = u"code"_s;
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
        AddEngineColumn();
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<QString>("category");  // the grid column the chart names its bars by
        QTest::addColumn<QString>("key");       // the column (or field) that tells them apart
        QTest::addColumn<QString>("sortBy");
        QTest::addColumn<QString>("hide");
        QTest::addColumn<QString>("expected");
        for (const QString& engine : Engines()) {
            EngineRow(engine, "daily sales")
                << u"TfrmDaySale"_s << u""_s << kBegin << u"日期"_s << u""_s << u"总销售金额"_s << u"总销售金额"_s
                << u"2026-03-01=59/0/59;2026-03-15=23/0/23;2026-03-31=33/0/33"_s;
            EngineRow(engine, "daily returns")
                << u"TfrmDaySale"_s << u"btnSXTH"_s << kBegin << u"日期"_s << u""_s << u"商品编码"_s << u"日期"_s
                << u"2026-03-20=0/-14/-14;2026-03-21=0/-5/-5"_s;
            EngineRow(engine, "monthly")
                << u"TfrmMonthSale"_s << u""_s << QDate(2026, 2, 1) << u"月份"_s << u""_s << u"总销售金额"_s
                << u"商品名称"_s << u"2026-02=3/0/3;2026-03=115/0/115"_s;
            EngineRow(engine, "yearly")
                << u"TfrmYearSale"_s << u""_s << QDate(2025, 1, 1) << u"年份"_s << u""_s << u"总销售数量"_s
                << u"总销售金额"_s << u"2025=30/0/30;2026=153/0/153"_s;
            EngineRow(engine, "customers")
                << u"TfrmCustomSale"_s << u""_s << kBegin << u"客户名称"_s << u"客户简码"_s << u"销售额"_s << u"销售额"_s
                << u"C1=92;乙公司=23"_s;
            EngineRow(engine, "profit")
                << u"TfrmCountSpCos"_s << u""_s << kBegin << u"商品名称"_s << u"商品编码"_s << u"商品利润"_s << u"商品利润"_s
                << u"可乐=32.5/50;雪碧'50%_=5.2965/58.85;旧货=0/0;果汁=-1/25"_s;
            EngineRow(engine, "classes") << u"TfrmInOutSum"_s << u""_s << kBegin << u"一级类别"_s << u""_s << u"出库总金额"_s
                << u"入库总金额"_s << u"饮料=10/75;食品=0/9;未分类=4/0"_s;
            // The pages on other bases; the stock's class is no grid column.
            EngineRow(engine, "stock")
                << u"TfrmViewStock"_s << u""_s << kBegin << u"SpTopClass"_s << u""_s << u"库存金额"_s << u"条码"_s
                << u"饮料 (69.6%)=25;食品 (13.7%)=4.938;未分类 (16.7%)=6"_s;
            EngineRow(engine, "bank balances")
                << u"TfrmViewBankMoney"_s << u""_s << kBegin << u"帐户名称"_s << u"iID"_s << u"本帐户余额"_s
                << u"开户地址"_s << u"现金=120.5;工行=-20;建行=0.0001"_s;
            EngineRow(engine, "receivables")
                << u"TfrmYsSum"_s << u""_s << kBegin << u"往来单位名称"_s << u"往来单位编码"_s << u"本期应收余额"_s
                << u"往来单位编码"_s << receivables();
            EngineRow(engine, "payables")
                << u"TfrmYfSum"_s << u""_s << kBegin << u"往来单位名称"_s << u"往来单位编码"_s << u"本期应付余额"_s
                << u"往来单位编码"_s << u"丙厂=50;丁厂=12.5"_s;
        }
    }

    void seriesFollowTheGrid()
    {
        QFETCH(QString, engine);
        QFETCH(QString, cls);
        QFETCH(QString, kind);
        QFETCH(QDate, begin);
        QFETCH(QString, category);
        QFETCH(QString, key);
        QFETCH(QString, sortBy);
        QFETCH(QString, hide);
        QFETCH(QString, expected);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        open(engine);
        ModalDriver boxes;
        Opened o = OpenPage(cls, begin, cls == u"TfrmYearSale"_s ? QDate(2026, 12, 31) : kEnd, kind);
        QVERIFY(o.page);
        QCOMPARE(o.chart->Button()->text(), u"图表"_s);
        o.chart->Button()->click();
        QVERIFY(o.pane().isVisibleTo(o.page));
        TReportChart& chart = o.pane();
        DataGrid& grid = *o.grid;
        const TFigures want = Figures(expected);

        auto check = [&](const char* step) {
            const TFigures got = Figures(chart.Data());
            const TFigures order = InGridOrder(grid, category, want, key);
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
        o.refresh();
        check("refresh again");
        QCOMPARE(boxes.messages(), QStringList());
    }

    // Two partners (accounts, first-level classes) of one name are two
    // bars, each named with its code (number), on the axis as in the
    // figures; beside them C1 under its two names stays one bar.
    void namesSharedApart_data()
    {
        AddEngineColumn();
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");  // {B1}: the id of account B1
        QStringList ledger{u"C1=58"_s, u"乙公司=6.25"_s, u"客户05 (P21)=7.25"_s, u"客户05 (P05)=2.5"_s, u"其他=3"_s};
        for (int i = 20; i >= 4; --i)
            if (i != 5)
                ledger << u"客户%1=%2"_s.arg(i, 2, 10, QChar(u'0')).arg(i * 0.5);
        for (const QString& engine : Engines()) {
            EngineRow(engine, "customers") << u"TfrmCustomSale"_s << u"客户名称"_s
                                                         << u"客户简码"_s << u"C1=92;乙公司 (C2)=23;乙公司 (C3)=6.25"_s;
            EngineRow(engine, "receivables") << u"TfrmYsSum"_s << u"往来单位名称"_s
                                                           << u"往来单位编码"_s << ledger.join(u';');
            EngineRow(engine, "bank balances") << u"TfrmViewBankMoney"_s << u"帐户名称"_s << u"iID"_s
                << u"现金 ({B1})=120.5;工行=-20;建行=0.0001;现金 ({B4})=5"_s;
            // G3 under a second class 饮料 (4) beside G1's 饮料 (1).
            EngineRow(engine, "classes") << u"TfrmInOutSum"_s << u"一级类别"_s
                                                       << u"一级类别编号"_s << u"饮料 (1)=10/75;食品=0/9;饮料 (4)=4/6.25"_s;
            EngineRow(engine, "stock") << u"TfrmViewStock"_s << u"SpTopClass"_s << u"SpTopClassID"_s
                << u"饮料 (1) (69.6%)=25;食品 (13.7%)=4.938;饮料 (4) (16.7%)=6"_s;
        }
    }

    void namesSharedApart()
    {
        QFETCH(QString, engine);
        QFETCH(QString, cls);
        QFETCH(QString, category);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        open(engine);
        TAdoConnection& con = dm->ADOCon;
        // C3 of C2's name; P21 of P05's name; a second account 现金; a
        // second first-level class 饮料, G3's.
        con.Execute(u"INSERT INTO ZlSpClass (MainID, ParentID, ClsName) VALUES (4, 0, '饮料')"_s);
        con.Execute(u"UPDATE ZlSpInfo SET SpClass = 4 WHERE SpCode = 'G3'"_s);
        sales_fixture::AddDocument(con, u"SXCH"_s, u"S7"_s, sales_fixture::At(2026, 3, 10), u"C3"_s, u"乙公司"_s,
                                   u"张三"_s, 1, {{"G3", "果汁", "1", "6.25"}});
        con.Execute(u"UPDATE SXCH SET BillMoney = :m WHERE BillCode = 'S7'"_s, {{u"m"_s, sales_fixture::M("6.25")}});
        con.Execute(u"INSERT INTO ZlInitMoney (BillCode, BillType, dDate, UnitCode, TheUnit, BillMoney, GetedMoney, "
                    "IsSH) VALUES ('QCP21', 1, :d, 'P21', '客户05', :m, 0, 1)"_s,
                    {{u"d"_s, QDate(2026, 3, 6)}, {u"m"_s, sales_fixture::M("7.25")}});
        con.Execute(u"INSERT INTO ZlBank (BankName, BankCode, BankMoney, BankInitMoney) VALUES ('现金', 'B4', :m, 0)"_s,
                    {{u"m"_s, sales_fixture::M("5")}});
        for (const QString& b : {u"B1"_s, u"B4"_s})
            expected.replace(u'{' + b + u'}',
                             con.Scalar(u"SELECT iID FROM ZlBank WHERE BankCode = :c"_s, {{u"c"_s, b}}).toString());

        ModalDriver boxes;
        Opened o = OpenPage(cls, kBegin, kEnd);
        QVERIFY(o.page);
        o.chart->Button()->click();
        TReportChart& chart = o.pane();
        const TFigures got = Figures(chart.Data());
        const TFigures order = InGridOrder(*o.grid, category, Figures(expected), key);
        QVERIFY2(Same(got, order), qPrintable(Text(got) + u" / "_s + Text(order)));
        // Every bar has its own text on the axis.
        auto* cats = chart.Chart()->findChild<QBarCategoryAxis*>(u"axCategory"_s);
        if (!cats)
            for (QAbstractAxis* a : chart.Chart()->axes())
                if (!cats)
                    cats = qobject_cast<QBarCategoryAxis*>(a);
        QVERIFY(cats);
        QCOMPARE(cats->count(), int(chart.Data().categories.size()));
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
        QTest::newRow("stock") << u"TfrmViewStock"_s << u"商品类别"_s << u"库存金额"_s;
        QTest::newRow("bank balances") << u"TfrmViewBankMoney"_s << u"帐户名称"_s << u"本帐户余额"_s;
        QTest::newRow("receivables") << u"TfrmYsSum"_s << u"往来单位"_s << u"本期应收余额"_s;
        QTest::newRow("payables") << u"TfrmYfSum"_s << u"往来单位"_s << u"本期应付余额"_s;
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
        o.chart->Button()->click();
        QCoreApplication::processEvents();
        TReportChart& chart = o.pane();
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

    // The printed picture of the profit chart: no goods label under the
    // axis title, a single goods' bar in the middle of the plot.
    void pictureLayout_data()
    {
        QTest::addColumn<int>("goods");
        QTest::addColumn<QString>("name");  // of each goods, %1 its number
        QTest::newRow("one goods") << 1 << u"可口可乐%1"_s;
        QTest::newRow("three goods") << 3 << u"可口可乐%1"_s;
        QTest::newRow("twenty goods, long names") << 20 << u"农夫山泉天然饮用水550毫升装%1"_s;
    }

    void pictureLayout()
    {
        QFETCH(int, goods);
        QFETCH(QString, name);
        gMoneySet = u"0.00"_s;
        const TChartDef def = SalesProfitReport().chart;
        TRecordSet rs;
        rs.CreateDataSet({TFieldDef(u"商品编码"_s), TFieldDef(u"商品名称"_s),
                          TFieldDef(u"商品利润"_s, TFieldKind::Money), TFieldDef(u"销售总金额"_s, TFieldKind::Money)});
        for (int i = 1; i <= goods; ++i)
            rs.AppendRow({{u"商品编码"_s, u"G%1"_s.arg(i)},
                          {u"商品名称"_s, name.arg(i)},
                          {u"商品利润"_s, QVariant::fromValue(Money::FromInt(100 * i))},
                          {u"销售总金额"_s, QVariant::fromValue(Money::FromInt(300 * i))}});
        // Shown at the printed picture's size, as a page prints it.
        TReportChart chart(def, &rs);
        chart.resize(900, 475);
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        const QImage img = chart.Picture(QSize(900, 475));
        const QString dir = qEnvironmentVariable("JXC_GRAB_DIR");
        if (!dir.isEmpty())
            img.save(QDir(dir).filePath(u"profit_chart_%1.png"_s.arg(goods)));
        QChart* c = chart.Chart();
        QRectF title;
        QList<QRectF> labels;
        QList<QRectF> bars;
        for (QGraphicsItem* item : c->scene()->items()) {
            if (!item->isVisible())
                continue;
            if (auto* t = dynamic_cast<QGraphicsTextItem*>(item)) {
                const QString text = t->toPlainText();
                if (text == def.categoryTitle)
                    title = t->sceneBoundingRect();
                else if (text.startsWith(name.left(4)))
                    labels << t->sceneBoundingRect();
            } else if (auto* r = dynamic_cast<QGraphicsRectItem*>(item)) {
                if (r->brush().color() == QColor(31, 78, 121) && c->plotArea().contains(r->sceneBoundingRect().center()))
                    bars << r->sceneBoundingRect();
            }
        }
        QCOMPARE(labels.size(), goods);
        for (const QRectF& l : labels)
            QVERIFY2(!l.intersects(title), qPrintable(u"label %1,%2 %3x%4, title %5,%6 %7x%8"_s.arg(l.x()).arg(l.y())
                                                          .arg(l.width()).arg(l.height()).arg(title.x()).arg(title.y())
                                                          .arg(title.width()).arg(title.height())));
        QCOMPARE(bars.size(), goods);
        if (goods == 1) {
            const QRectF plot = c->plotArea();
            QVERIFY2(std::abs(bars[0].center().x() - plot.center().x()) < 2,
                     qPrintable(u"bar %1, plot %2"_s.arg(bars[0].center().x()).arg(plot.center().x())));
        }
    }

    // Shown or hidden and the splitter's sizes come back with the page.
    void stateKeptInLayoutFile_data()
    {
        QTest::addColumn<QString>("cls");
        QTest::newRow("report page") << u"TfrmMonthSale"_s;
        QTest::newRow("stock") << u"TfrmViewStock"_s;
        QTest::newRow("bank balances") << u"TfrmViewBankMoney"_s;
        QTest::newRow("receivables") << u"TfrmYsSum"_s;
    }

    void stateKeptInLayoutFile()
    {
        QFETCH(QString, cls);
        open(u"sqlite"_s);
        ModalDriver boxes;
        QList<int> sizes;
        {
            Opened o = OpenPage(cls, kBegin, kEnd);
            QVERIFY(o.page && !o.pane().isVisibleTo(o.page) && !o.chart->Button()->isChecked());
            o.page->show();
            o.chart->Button()->click();
            auto* split = o.page->findChild<QSplitter*>(u"splChart"_s);
            QVERIFY(split);
            split->setSizes({500, 180});
            sizes = split->sizes();
            // The handle dragged: what the operator does.
            Q_EMIT split->splitterMoved(sizes[0], 1);
        }
        {
            Opened o = OpenPage(cls, kBegin, kEnd);
            o.page->show();
            QVERIFY(o.pane().isVisibleTo(o.page) && o.chart->Button()->isChecked());
            // As stored, give or take the rounding of a splitter laid out anew.
            const QList<int> back = o.page->findChild<QSplitter*>(u"splChart"_s)->sizes();
            QCOMPARE(back.size(), 2);
            QVERIFY2(qAbs(back[0] - sizes[0]) <= 6 && qAbs(back[1] - sizes[1]) <= 6,
                     qPrintable(u"%1,%2"_s.arg(back[0]).arg(back[1])));
            o.chart->Button()->click();
        }
        Opened o = OpenPage(cls, kBegin, kEnd);
        QVERIFY(!o.pane().isVisibleTo(o.page));
        // Another page keeps its own state.
        Opened other = OpenPage(u"TfrmDaySale"_s, kBegin, kEnd);
        QVERIFY(!other.pane().isVisibleTo(other.page));
        QCOMPARE(boxes.messages(), QStringList());
    }

    // 打印 carries the chart under the table while it is shown, not else.
    void printCarriesTheChart_data()
    {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("text");  // of a row, printed either way
        QTest::newRow("report page") << u"TfrmDaySale"_s << u"2026-03-31"_s;
        QTest::newRow("stock") << u"TfrmViewStock"_s << u"可乐"_s;
        QTest::newRow("receivables") << u"TfrmYsSum"_s << u"甲公司"_s;
        QTest::newRow("payables") << u"TfrmYfSum"_s << u"丙厂"_s;
    }

    void printCarriesTheChart()
    {
        QFETCH(QString, cls);
        QFETCH(QString, text);
        open(u"sqlite"_s);
        fx_->app().CopyReports();
        ModalDriver driver;
        Opened o = OpenPage(cls, kBegin, kEnd);
        QVERIFY(o.page);
        auto imagesIn = [&](bool shown) {
            if (o.pane().isVisibleTo(o.page) != shown)
                o.chart->Button()->click();
            const QString pdf = fx_->app().file(shown ? u"with.pdf"_s : u"without.pdf"_s);
            driver.onDialog = [&](QDialog& d) { return PrintToPdf(d, pdf); };
            o.button(u"btnPrint"_s)->click();
            if (!QFile::exists(pdf))
                return -1;
            QProcess p;
            p.start(u"pdfimages"_s, {u"-list"_s, pdf});
            p.waitForFinished();
            // Two title lines, then one line per picture.
            return int(QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).size()) - 2;
        };
        QCOMPARE(imagesIn(false), 0);
        QVERIFY(PdfText(fx_->app().file(u"without.pdf"_s)).contains(text));
        QCOMPARE(imagesIn(true), 1);
        const QString printed = PdfText(fx_->app().file(u"with.pdf"_s));
        QVERIFY2(printed.contains(text), qPrintable(printed));
    }

    // The exported workbook of a page showing its chart holds native charts
    // over a sheet of the figures the page drew, as values: the charts'
    // cached values are those figures, so that any spreadsheet program
    // shows what the page showed; lying bars read from the top with their
    // value axis below, as on the page.
    void workbookChart_data()
    {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("below");  // the chart under the bars: "" none, "lines", "rates"
        QTest::newRow("sales by day") << u"TfrmDaySale"_s << u"lines"_s;
        QTest::newRow("profit") << u"TfrmCountSpCos"_s << u"rates"_s;
        QTest::newRow("customers") << u"TfrmCustomSale"_s << u""_s;
        QTest::newRow("classes") << u"TfrmInOutSum"_s << u""_s;
        QTest::newRow("stock") << u"TfrmViewStock"_s << u""_s;
        QTest::newRow("bank balances") << u"TfrmViewBankMoney"_s << u""_s;
        QTest::newRow("receivables") << u"TfrmYsSum"_s << u""_s;
    }

    void workbookChart()
    {
        QFETCH(QString, cls);
        QFETCH(QString, below);
        open(u"sqlite"_s);
        ModalDriver boxes;
        Opened o = OpenPage(cls, kBegin, kEnd);
        QVERIFY(o.page);
        const QString file = fx_->app().file(u"chart.xlsx"_s);

        // Hidden: no chart in the workbook.
        QVERIFY(GridToExcel(o.grid, &o.rows(), o.page->windowTitle(), file, o.page->WorkbookAddition));
        QVERIFY(ZipPart(file, u"xl/charts/chart1.xml"_s).isEmpty());
        QFile::remove(file);

        o.chart->Button()->click();
        QVERIFY(GridToExcel(o.grid, &o.rows(), o.page->windowTitle(), file, o.page->WorkbookAddition));
        const TChartData& data = o.pane().Data();
        const TChartDef& def = o.pane().Def();
        const int n = int(data.categories.size());
        const QString bars = QString::fromUtf8(ZipPart(file, u"xl/charts/chart1.xml"_s));
        QVERIFY2(bars.contains(u"<c:barChart>"_s), qPrintable(bars.left(400)));
        QVERIFY(bars.contains(def.horizontal ? u"<c:barDir val=\"bar\"/>"_s : u"<c:barDir val=\"col\"/>"_s));

        // Each series: its cells on the figures' sheet and, cached, the
        // page's texts and figures.
        struct Series {
            QString cats, vals;
            QStringList catCache;
            QList<double> valCache;
        };
        const auto seriesOf = [](const QString& xml) {
            QList<Series> out;
            static const QRegularExpression ser(u"<c:ser>(.*?)</c:ser>"_s);
            static const QRegularExpression f(u"<c:f>([^<]*)</c:f>"_s);
            static const QRegularExpression pt(u"<c:pt idx=\"\\d+\"><c:v>([^<]*)</c:v></c:pt>"_s);
            for (auto m = ser.globalMatch(xml); m.hasNext();) {
                const QString body = m.next().captured(1);
                const QString cat = body.section(u"<c:cat>"_s, 1).section(u"</c:cat>"_s, 0, 0);
                const QString val = body.section(u"<c:val>"_s, 1).section(u"</c:val>"_s, 0, 0);
                Series s;
                s.cats = f.match(cat).captured(1);
                s.vals = f.match(val).captured(1);
                for (auto p = pt.globalMatch(cat); p.hasNext();)
                    s.catCache << p.next().captured(1).replace(u"&amp;"_s, u"&"_s).replace(u"&apos;"_s, u"'"_s);
                for (auto p = pt.globalMatch(val); p.hasNext();)
                    s.valCache << p.next().captured(1).toDouble();
                out << s;
            }
            return out;
        };
        QList<Series> drawn = seriesOf(bars);
        const QString second = QString::fromUtf8(ZipPart(file, u"xl/charts/chart2.xml"_s));
        QCOMPARE(!second.isEmpty(), !below.isEmpty());
        if (!below.isEmpty()) {
            QVERIFY2(second.contains(u"<c:lineChart>"_s), qPrintable(second.left(400)));
            drawn += seriesOf(second);
        }
        QCOMPARE(drawn.size(), int(data.series.size()));
        for (int i = 0; i < drawn.size(); ++i) {
            const Series& s = drawn[i];
            const QString col(QChar(u'B' + i));
            QCOMPARE(s.cats, u"'图表数据'!$A$2:$A$%1"_s.arg(n + 1));
            QCOMPARE(s.vals, u"'图表数据'!$%1$2:$%1$%2"_s.arg(col).arg(n + 1));
            QCOMPARE(s.catCache, data.categories);
            QCOMPARE(s.valCache.size(), n);
            for (int c = 0; c < n; ++c)
                QVERIFY2(std::abs(s.valCache[c] - data.series[i].values[c]) < 1e-6,
                         qPrintable(u"%1 %2: %3 / %4"_s.arg(data.series[i].title, data.categories[c])
                                        .arg(s.valCache[c]).arg(data.series[i].values[c])));
        }
        if (below == u"lines"_s)
            QVERIFY(second.contains(u"净额"_s));

        // The figures' sheet holds values, not formulas; its amounts in the
        // money format, their column wide enough for the widest.
        const QString sheet = QString::fromUtf8(ZipPart(file, u"xl/worksheets/sheet2.xml"_s));
        QVERIFY2(!sheet.contains(u"<f>"_s), qPrintable(sheet.left(1500)));
        QVERIFY(QString::fromUtf8(ZipPart(file, u"xl/styles.xml"_s)).contains(u"formatCode=\"0.00\""_s));
        int widest = 0;
        for (double v : data.series[0].values)
            widest = qMax(widest, int(Money::FromDouble(v).value().Format(u"0.00"_s).size()));
        static const QRegularExpression colB(u"<col min=\"2\" max=\"2\" width=\"([0-9.]+)\""_s);
        const auto width = colB.match(sheet);
        QVERIFY2(width.hasMatch() && width.captured(1).toDouble() >= widest + 1, qPrintable(sheet.left(800)));

        // The axes: the category axis titled with the categories, read from
        // the top when the bars lie, the value axis at its foot.
        const QString catAx = bars.section(u"<c:catAx>"_s, 1).section(u"</c:catAx>"_s, 0, 0);
        const QString valAx = bars.section(u"<c:valAx>"_s, 1).section(u"</c:valAx>"_s, 0, 0);
        QVERIFY2(catAx.contains(u"<a:t>"_s + def.categoryTitle + u"</a:t>"_s), qPrintable(catAx));
        QVERIFY2(valAx.contains(u"<a:t>"_s + def.valueTitle + u"</a:t>"_s), qPrintable(valAx));
        QVERIFY(valAx.contains(u"<c:orientation val=\"minMax\"/>"_s));
        QCOMPARE(catAx.contains(u"<c:orientation val=\"maxMin\"/>"_s), def.horizontal);
        QCOMPARE(valAx.contains(u"<c:crosses val=\"max\"/>"_s), def.horizontal);
        QCOMPARE(boxes.messages(), QStringList());
    }

    // A code in two letter cases is one bar on the page and in its
    // workbook, and the exported figures are the page's whatever the codes
    // hold ("*" and "?" that a spreadsheet's sums take for patterns).
    void workbookChartOfCodes()
    {
        open(u"sqlite"_s);
        ModalDriver boxes;
        TAdoConnection& con = dm->ADOCon;
        const auto sale = [&](const QString& code, const QString& goods, const QString& name, const char* amount) {
            con.Execute(u"INSERT INTO SXCH (BillCode, dDate, IsSH, UnitCode, TheUnit) VALUES (:c, :d, 1, 'C1', '甲公司')"_s,
                        {{u"c"_s, code}, {u"d"_s, QDateTime(QDate(2026, 3, 20), QTime(15, 30))}});
            con.Execute(u"INSERT INTO SXCH_2 (BillCode, SH, SpCode, SpName, SpQty, SpPrice, SpMoney) "
                        "VALUES (:c, 1, :g, :n, :q, 0, :m)"_s,
                        {{u"c"_s, code}, {u"g"_s, goods}, {u"n"_s, name}, {u"q"_s, sales_fixture::M("1")},
                         {u"m"_s, sales_fixture::M(amount)}});
        };
        for (const QString& goods : {u"S00019"_s, u"A*"_s, u"A?1"_s})
            con.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpCosPrice) VALUES (:g, :g, 0)"_s, {{u"g"_s, goods}});
        sale(u"SXW1"_s, u"S00019"_s, u"商品19"_s, "700");
        sale(u"SXW2"_s, u"s00019"_s, u"商品19旧"_s, "300");
        sale(u"SXW3"_s, u"A*"_s, u"星号"_s, "70000000");
        sale(u"SXW4"_s, u"A?1"_s, u"问号"_s, "5");
        Opened o = OpenPage(u"TfrmCountSpCos"_s, kBegin, kEnd);
        QVERIFY(o.page);
        o.chart->Button()->click();
        const TChartData& data = o.pane().Data();
        QVERIFY2(!data.names.contains(u"商品19旧"_s), qPrintable(data.names.join(u',')));
        const qsizetype at = data.names.indexOf(u"商品19"_s);
        QVERIFY2(at >= 0, qPrintable(data.names.join(u',')));
        QCOMPARE(data.series[0].values[at], 1000.0);
        const QString file = fx_->app().file(u"codes.xlsx"_s);
        QVERIFY(GridToExcel(o.grid, &o.rows(), o.page->windowTitle(), file, o.page->WorkbookAddition));
        const QString sheet = QString::fromUtf8(ZipPart(file, u"xl/worksheets/sheet2.xml"_s));
        QVERIFY2(sheet.contains(u"<v>70000000</v>"_s), qPrintable(sheet));
        QVERIFY(!sheet.contains(u"<f>"_s));
        QCOMPARE(boxes.messages(), QStringList());
    }

    // 取消 while the stock view reads puts back the rows it showed, and the
    // chart drawn from them; the next refresh shows what is stored.
    void stockRefreshCancelled()
    {
        open(u"sqlite"_s);
        ModalDriver boxes;
        Opened o = OpenPage(u"TfrmViewStock"_s, kBegin, kEnd);
        QVERIFY(o.page);
        o.chart->Button()->click();
        const TFigures before = Figures(o.pane().Data());
        QCOMPARE(o.rows().RecordCount(), 3);
        dm->ADOCon.Execute(u"UPDATE ZlSpInfo SET SpCount = 0"_s);

        TProgress::SetPollHook([](TProgress& p) { p.Cancel(); });
        o.refresh();
        TProgress::SetPollHook({});
        QCOMPARE(boxes.messages(), QStringList{kCancelledText});
        QCOMPARE(o.rows().RecordCount(), 3);
        QCOMPARE(o.rows().FieldAt(0, u"SpMoney"_s).AsMoney(), Money::FromDouble(25).value());
        QVERIFY2(Same(Figures(o.pane().Data()), before), qPrintable(Text(Figures(o.pane().Data()))));

        o.refresh();
        QCOMPARE(o.rows().RecordCount(), 3);
        QVERIFY2(Same(Figures(o.pane().Data()), Figures(u"饮料=0;食品=0;未分类=0"_s)),
                 qPrintable(Text(Figures(o.pane().Data()))));
        QCOMPARE(boxes.messages(), QStringList{kCancelledText});
    }
};

JXC_TEST(ReportChartsTest)

} // namespace tst_ReportChartsTest
#include "tst_ReportChartsTest.moc"
