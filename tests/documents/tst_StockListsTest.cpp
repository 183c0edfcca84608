// The sales return list and the three stock lists (other stock-in, other
// stock-out, stocktaking) on real account sets, as one table over the four
// pages where they share a behaviour: columns, money formats, footer sums
// and the detail grid of each kind; the period, state and field search;
// delete; the texts of each kind; review and un-review with each kind's
// stock movement; the sales return's invoice filter and invoice number;
// printing to PDF; the rights rows of the toolbar; a look at each page.
#include "ui/DataGrid.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "core/db/Money.h"
#include "core/db/TRecordSet.h"
#include "ui/InputPrompt.h"
#include "documents/Unit_KCPD.h"
#include "documents/Unit_SPCK.h"
#include "documents/Unit_SPRK.h"
#include "documents/Unit_SXTH.h"
#include "framework/MainMenu.h"
#include "printing/ReportPreview.h"
#include "printing/Unit_Report.h"
#include "support/EngineRows.h"
#include "support/EntrySteps.h"
#include "support/Fixtures.h"
#include "support/Grab.h"
#include "support/GridTitles.h"
#include "support/ListSteps.h"
#include "support/ModalDriver.h"
#include "support/TableRows.h"
#include "support/TestRegistry.h"
#include "TestDirs.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace tst_StockListsTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

std::unique_ptr<TfrmDocumentList> makePage(TTradingKindId kind)
{
    switch (kind) {
    case tkStockIn: return std::make_unique<TfrmSPRK>();
    case tkStockOut: return std::make_unique<TfrmSPCK>();
    case tkStocktaking: return std::make_unique<TfrmKCPD>();
    default: return std::make_unique<TfrmSXTH>();
    }
}

} // namespace

class StockListsTest : public QObject, ListAccount {
    Q_OBJECT

public:
    StockListsTest() : ListAccount(u"stocklists"_s) {}

private:


    // X.1 draft by 张三 with two lines of A, X.2 reviewed by 李四, X.3 draft
    // by "张%" on the month's last second, X.0 last month, X.9 on the next
    // month's first second; goods A 10 at cost 12.
    void open(const QString& engine, const TTradingKind& k)
    {
        if (engine == QLatin1String("pg")) {
            QStringList tables;
            for (const TTradingKind* d : DocumentKinds())
                tables << d->headerTable << d->lineTable;
            UseServer(tables + QStringList{u"ZlSpInfo"_s, u"JHFK_2"_s, u"SXSK_2"_s});
        }
        con().Execute(
            u"INSERT INTO ZlSpInfo (SpCode, SpName, SpCount, SpCosPrice) VALUES ('A', '不锈钢水壶', 100000, 120000)"_s);
        const QDate t = QDate::currentDate();
        addBill(k, code(k, 1), ThisMonth(1), false, u"张三"_s);
        addBill(k, code(k, 2), ThisMonth(2, 9), true, u"李四"_s);
        addBill(k, code(k, 3), QDateTime(QDate(t.year(), t.month(), t.daysInMonth()), QTime(23, 59, 59)), false,
                u"张%"_s);
        addBill(k, code(k, 0), ThisMonth(1).addSecs(-1), false, u"张三"_s);
        addBill(k, code(k, 9), ThisMonth(1).addMonths(1), false, u"张三"_s);
        addLine(k, code(k, 1), 1, u"A"_s, 3, 10);
        addLine(k, code(k, 1), 2, u"A"_s, 1, 12);
    }

    void addBill(const TTradingKind& k, const QString& billCode, const QDateTime& when, bool reviewed,
                 const QString& handler)
    {
        TParams p{{u"BillCode"_s, billCode}, {u"dDate"_s, when}, {u"IsSH"_s, reviewed ? 1 : 0}, {k.handlerColumn, handler}};
        if (k.hasTotals) {
            p.insert(u"BillMoney"_s, 420000);
            p.insert(u"BillQty"_s, 40000);
        }
        if (k.hasInOutType) {
            p.insert(u"InOutType"_s, u"盘盈"_s);
        }
        if (k.trading) {
            p.insert(u"NotGetMoney"_s, 20000);
            p.insert(u"GetedMoney"_s, 100000);
            p.insert(u"FpCode"_s, reviewed ? u"FP9"_s : QString());
            p.insert(u"IsFp"_s, reviewed ? 1 : 0);
            p.insert(u"TheUnit"_s, u"华联超市"_s);
        }
        InsertRow(con(), k.headerTable, p);
    }

    // A line of `qty` at `price`; a stocktaking line counts book 10 + qty.
    void addLine(const TTradingKind& k, const QString& billCode, int sh, const QString& goods, int qty, int price)
    {
        const TParams p{{u"c"_s, billCode}, {u"sh"_s, sh}, {u"g"_s, goods}, {u"q"_s, qty * 10000},
                        {u"p"_s, price * 10000}, {u"m"_s, qty * price * 10000}, {u"pd"_s, (10 + qty) * 10000}};
        if (k.id == tkStocktaking)
            con().Execute(u"INSERT INTO KCPD_2 (BillCode, SH, SpCode, SpName, SpPdQty, SpSysQty, SpQty) "
                          "VALUES (:c, :sh, :g, '不锈钢水壶', :pd, 100000, :q)"_s,
                          p);
        else if (k.trading)
            con().Execute(u"INSERT INTO %1 (BillCode, SH, SpCode, SpName, SpQty, SpPrice, JK, JKPrice, SpMoney) "
                          "VALUES (:c, :sh, :g, '不锈钢水壶', :q, :p, 10000, :p, :m)"_s.arg(k.lineTable),
                          p);
        else
            con().Execute(u"INSERT INTO %1 (BillCode, SH, SpCode, SpName, SpQty, SpPrice, SpMoney) "
                          "VALUES (:c, :sh, :g, '不锈钢水壶', :q, :p, :m)"_s.arg(k.lineTable),
                          p);
    }

    static void addKinds()
    {
        QTest::addColumn<int>("kind");
        for (TTradingKindId id : {tkSalesReturn, tkStockIn, tkStockOut, tkStocktaking})
            QTest::newRow(qPrintable(TradingKind(id).billKind)) << int(id);
    }
    static void addKindsAndEngines()
    {
        AddEngineKindRows({tkSalesReturn, tkStockIn, tkStockOut, tkStocktaking},
                          [](TTradingKindId id) { return TradingKind(id).billKind; });
    }

private Q_SLOTS:
    void init()
    {
        Start();
        // Three formats told apart: money, price, quantity.
        gMoneySet = u"0.000"_s;
        gPriceSet = u"0.0"_s;
        gCountSet = u"0."_s;
    }
    void cleanup() { End(); }
    void cleanupTestCase() { Drop(); }

    // The page of the kind: name, caption, its visible columns in order and
    // the hidden ones, the invoice radios of the sales return only; the
    // menu item opens it, and closing it clears its unit variable.
    void pageOfKind_data()
    {
        QTest::addColumn<int>("kind");
        AddListPageColumns();
        QTest::newRow("SXTH") << int(tkSalesReturn) << u"销售退货单管理"_s << u"TfrmSXTH"_s << u"mmSXTH"_s
                              << QStringList{u"单据编号"_s, u"业务日期"_s, u"经办人"_s, u"客户编码"_s, u"客户名称"_s,
                                             u"订单号码"_s, u"单据金额"_s, u"已退金额"_s, u"摘要说明"_s, u"审核状态"_s,
                                             u"操作员"_s, u"录入时间"_s, u"最后修改时间"_s, u"开票状态"_s, u"发票号码"_s,
                                             u"审核人"_s, u"结算方式"_s, u"单据数量"_s, u"本单应退"_s, u"优惠金额"_s}
                              << QStringList{u"UnitAddr"_s, u"UnitPhone"_s, u"UnitMan"_s, u"NoPay"_s, u"IsOver"_s,
                                             u"IsPrint"_s};
        QTest::newRow("SPRK") << int(tkStockIn) << u"其它入库单管理"_s << u"TfrmSPRK"_s << u"mmRKDJ"_s
                              << QStringList{u"单据编号"_s, u"业务日期"_s, u"经手人"_s, u"摘要说明"_s, u"入库说明"_s,
                                             u"审核状态"_s, u"操作员"_s, u"录入时间"_s, u"最后修改时间"_s, u"审核人"_s,
                                             u"单据金额"_s, u"入库类型"_s, u"单据数量"_s}
                              << QStringList{u"IsPrint"_s};
        QTest::newRow("SPCK") << int(tkStockOut) << u"其它出库单管理"_s << u"TfrmSPCK"_s << u"mmCKDJ"_s
                              << QStringList{u"单据编号"_s, u"业务日期"_s, u"经手人"_s, u"摘要说明"_s, u"出库说明"_s,
                                             u"审核状态"_s, u"操作员"_s, u"录入时间"_s, u"最后修改时间"_s, u"审核人"_s,
                                             u"出库类型"_s, u"单据金额"_s, u"单据数量"_s}
                              << QStringList{u"IsPrint"_s};
        QTest::newRow("KCPD") << int(tkStocktaking) << u"商品库存盘点单管理"_s << u"TfrmKCPD"_s << u"mmKCPD"_s
                              << QStringList{u"单据编号"_s, u"业务日期"_s, u"经手人"_s, u"摘要说明"_s, u"盘点说明"_s,
                                             u"审核状态"_s, u"操作员"_s, u"录入时间"_s, u"最后修改时间"_s, u"审核人"_s}
                              << QStringList{u"IsPrint"_s};
    }
    void pageOfKind()
    {
        JXC_FETCH_TRADING_KIND();
        open(u"sqlite"_s, k);
        const std::unique_ptr<TfrmDocumentList> page = MenuListPage(k.listFormName);
        if (!page)
            return;
        DataGrid* g = page->DBGridMain;
        // The computed amounts never sort; any other title does.
        if (k.trading)
            for (const QString& f : {u"GetPay"_s, u"NoPay"_s}) {
                g->TitleClick(g->ColumnPosition(f));
                QCOMPARE(g->SortColumn(), -1);
            }
        g->TitleClick(g->ColumnPosition(u"dDate"_s));
        QCOMPARE(g->SortColumn(), g->ColumnPosition(u"dDate"_s));
        QCOMPARE(page->List()->Value(0, u"BillCode"_s).toString(), code(k, 1));

        const bool invoice = kind == tkSalesReturn;
        QCOMPARE(page->btnIsFp != nullptr, invoice);
        QCOMPARE(page->btnIsNoFp != nullptr, invoice);
        QCOMPARE(page->N19 != nullptr, invoice);
        QCOMPARE(page->findChildren<QRadioButton*>().size(), invoice ? 5 : 3);

        QWidget* const* var = kind == tkSalesReturn ? reinterpret_cast<QWidget* const*>(&frmSXTH)
                              : kind == tkStockIn  ? reinterpret_cast<QWidget* const*>(&frmSPRK)
                              : kind == tkStockOut ? reinterpret_cast<QWidget* const*>(&frmSPCK)
                                                   : reinterpret_cast<QWidget* const*>(&frmKCPD);
        CheckClosingClears(var, *page);
    }

    // The header columns in the money format (the quantity too), the footer
    // sums of the kind (none for stocktaking), the detail grid's columns with
    // their formats.
    void formatsAndDetail_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("footer"); // BillMoney, BillQty
        QTest::addColumn<QStringList>("detailTitles");
        QTest::addColumn<QStringList>("firstLine");
        const QStringList head{u"序号"_s, u"商品编码"_s, u"商品名称"_s, u"规格型号"_s, u"颜色"_s, u"单位"_s};
        QTest::newRow("SXTH") << int(tkSalesReturn) << QStringList{u"126.000"_s, u"12.000"_s}
                              << head + QStringList{u"数量"_s, u"单价"_s, u"折扣"_s, u"折后价"_s, u"金额"_s, u"备注"_s}
                              << QStringList{u"3"_s, u"10.0"_s, u"10.0"_s, u"30.000"_s};
        for (TTradingKindId id : {tkStockIn, tkStockOut})
            QTest::newRow(qPrintable(TradingKind(id).billKind))
                << int(id) << QStringList{u"126.000"_s, u"12.000"_s}
                << head + QStringList{u"数量"_s, u"单价"_s, u"金额"_s, u"备注"_s}
                << QStringList{u"3"_s, u"10.0"_s, u"30.000"_s};
        QTest::newRow("KCPD") << int(tkStocktaking) << QStringList{}
                              << head + QStringList{u"实际数量"_s, u"库存数量"_s, u"损溢数量"_s, u"备注"_s}
                              << QStringList{u"13"_s, u"10"_s, u"3"_s};
    }
    void formatsAndDetail()
    {
        JXC_FETCH_TRADING_KIND();
        QFETCH(QStringList, footer);
        QFETCH(QStringList, detailTitles);
        QFETCH(QStringList, firstLine);
        open(u"sqlite"_s, k);
        std::unique_ptr<TfrmDocumentList> page = makePage(k.id);
        DataGrid* g = page->DBGridMain;
        TRecordSet& rs = *page->List();
        QVERIFY(select(*page, code(k, 1)));
        if (k.hasTotals) {
            const int row = rs.CurrentRow();
            QCOMPARE(rs.DisplayText(row, rs.FieldIndex(u"BillMoney"_s)), u"42.000"_s);
            QCOMPARE(rs.DisplayText(row, rs.FieldIndex(u"BillQty"_s)), u"4.000"_s);
            QCOMPARE(g->FooterText(g->ColumnPosition(u"BillMoney"_s)), footer.value(0));
            QCOMPARE(g->FooterText(g->ColumnPosition(u"BillQty"_s)), footer.value(1));
            QCOMPARE(g->FooterText(0), u"合计"_s);
        } else {
            QVERIFY(!g->FooterVisible());
            for (int pos = 0; pos < g->ColumnCount(); ++pos)
                QCOMPARE(g->FooterText(pos), QString());
        }
        if (k.trading) {
            QCOMPARE(g->FooterText(g->ColumnPosition(u"NoPay"_s)), u"90.000"_s); // 3 × (42 − 2 − 10)
            QCOMPARE(g->FooterText(g->ColumnPosition(u"GetPay"_s)), u"120.000"_s);
        }

        // The lines of the clicked document, its formats, sized to their contents.
        DataGrid* d = page->DBGridDetail;
        QStringList titles;
        for (int pos = 0; pos < d->ColumnCount(); ++pos)
            titles << d->ColumnTitle(pos);
        QCOMPARE(titles, detailTitles);
        TRecordSet& lines = *page->DBGridDetail->RecordSet();
        QCOMPARE(lines.RecordCount(), 2);
        QStringList shown;
        for (const TDetailColumn& c : k.detailColumns)
            if (c.format != dfNone)
                shown << lines.DisplayText(0, lines.FieldIndex(c.field));
        QCOMPARE(shown, firstLine);
        // Another document clicked: its lines (none).
        QVERIFY(select(*page, code(k, 2)));
        QCOMPARE(lines.RecordCount(), 0);
    }

    // Period (half-open: the month's last second in, the next month's first
    // second out), state radios, the handler searched exactly and by
    // substring ("%" only itself, the value a parameter), and "刷新" back to
    // the current month with the date pickers.
    void search_data() { addKindsAndEngines(); }
    void search()
    {
        JXC_FETCH_TRADING_KIND();
        JXC_OPEN_ROW_ENGINE(k);
        std::unique_ptr<TfrmDocumentList> page = makePage(k.id);
        TfrmDocumentList& p = *page;
        CheckHandlerSearch(p, k, [&](const QStringList& fields) {
            QCOMPARE(fields.mid(0, 2), (QStringList{u"单据编号"_s, u"经手人"_s}));
            if (k.hasInOutType)
                QCOMPARE(fields, (QStringList{u"单据编号"_s, u"经手人"_s, k.searchFields.value(2).chName}));
        });
        if (QTest::currentTestFailed())
            return;
        const QString c1 = code(k, 1), c2 = code(k, 2), c3 = code(k, 3);
        QVERIFY(!p.List()->CommandText().contains(u"张"_s));

        // Another range shown, then "刷新".
        QListWidgetItem* lastYear = p.lsbYear->findItems(u"去年"_s, Qt::MatchExactly).value(0);
        QVERIFY(lastYear);
        p.lsbYearClick(lastYear);
        QCOMPARE(codes(*p.List()), QStringList{});
        p.btnRefresh->click();
        QCOMPARE(codes(*p.List()), (QStringList{c1, c2, c3}));
        const QDate t = QDate::currentDate();
        QCOMPARE(p.dt1->date(), QDate(t.year(), t.month(), 1));
        QCOMPARE(p.dt2->date(), QDate(t.year(), t.month(), t.daysInMonth()));
    }

    // Delete: refused for a document reviewed in the database although the
    // list still shows it as a draft (the row then shows it reviewed); the
    // kind's question; a draft goes with its lines, the other lines stay.
    void deleteFromList_data() { addKindsAndEngines(); }
    void deleteFromList()
    {
        JXC_FETCH_TRADING_KIND();
        JXC_OPEN_ROW_ENGINE(k);
        addLine(k, code(k, 3), 1, u"A"_s, 2, 5);
        std::unique_ptr<TfrmDocumentList> page = makePage(k.id);
        ModalDriver driver;
        QVERIFY(select(*page, code(k, 2)));
        page->btnDel->click();
        QCOMPARE(driver.boxTexts(), QStringList{k.deleteReviewedText});

        // Reviewed at another workstation.
        con().Execute(u"UPDATE %1 SET IsSH = 1 WHERE BillCode = :c"_s.arg(k.headerTable), {{u"c"_s, code(k, 3)}});
        QVERIFY(select(*page, code(k, 3)));
        QVERIFY(!page->List()->FieldByName(u"IsSH"_s).AsBoolean());
        driver.shown.clear();
        page->btnDel->click();
        QCOMPARE(driver.boxTexts(), (QStringList{k.deleteQuestion, k.deleteReviewedText}));
        QVERIFY(page->List()->FieldByName(u"IsSH"_s).AsBoolean());
        QCOMPARE(stored(u"SELECT COUNT(*) FROM %1 WHERE BillCode = '%2'"_s.arg(k.lineTable, code(k, 3))), u"1"_s);

        QVERIFY(select(*page, code(k, 1)));
        driver.shown.clear();
        driver.answers = {false};
        page->btnDel->click();
        QCOMPARE(driver.boxTexts(), QStringList{k.deleteQuestion});
        QCOMPARE(stored(u"SELECT COUNT(*) FROM %1"_s.arg(k.lineTable)), u"3"_s);
        page->btnDel->click();
        QCOMPARE(codes(*page->List()), (QStringList{code(k, 2), code(k, 3)}));
        QCOMPARE(stored(u"SELECT COUNT(*) FROM %1 WHERE BillCode = '%2'"_s.arg(k.headerTable, code(k, 1))), u"0"_s);
        QCOMPARE(stored(u"SELECT COUNT(*) FROM %1"_s.arg(k.lineTable)), u"1"_s);
        // The detail grid shows the lines of the new current row.
        const QString current = page->List()->FieldByName(u"BillCode"_s).AsString();
        QCOMPARE(QString::number(page->DBGridDetail->RecordSet()->RecordCount()),
                 stored(u"SELECT COUNT(*) FROM %1 WHERE BillCode = '%2'"_s.arg(k.lineTable, current)));
    }

    // With nothing in the range every action answers the kind's text.
    void emptyList_data() { addKinds(); }
    void emptyList()
    {
        JXC_FETCH_TRADING_KIND();
        std::unique_ptr<TfrmDocumentList> page = makePage(k.id);
        ModalDriver driver;
        QVERIFY(page->List()->IsEmpty());
        for (QToolButton* b : {page->btnMod, page->btnView, page->btnDel, page->btnPrint, page->btnSh, page->btnNoSh})
            b->click();
        QStringList expected{k.listEmptyText,   k.viewEmptyText,   k.deleteEmptyText,  u"没有数据可打印。"_s,
                             k.reviewEmptyText, k.unReviewEmptyText};
        if (page->N19) {
            page->N19->trigger();
            expected << u"没有销售退货单据。"_s;
        }
        QCOMPARE(driver.boxTexts(), expected);
        // The kinds' own wordings, as the operator reads them.
        const QHash<int, QStringList> words{
            {tkSalesReturn, {u"当前没有销售退货单记录。"_s, u"当前没有销售退货单记录。"_s}},
            {tkStockIn, {u"当前没有商品入库单记录。"_s, u"当前没有商品入库单记录。"_s}},
            {tkStockOut, {u"当前没有商品出库单记录。"_s, u"当前没有商品出库单记录。"_s}},
            {tkStocktaking, {u"当前没有库存盘点单记录。"_s, u"当前没有商品库存盘点单记录。"_s}},
        };
        QCOMPARE(expected.mid(0, 2), words.value(kind));
    }

    // Edit of a reviewed document, of a row without number (only the
    // stock-out list says so), view without number (nothing); the entry
    // form of the kind opened for add, edit and view.
    void editAndViewTexts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("reviewedText");
        QTest::addColumn<QStringList>("blankTexts");
        QTest::newRow("SXTH") << int(tkSalesReturn) << u"已审核单据不能修改，请去审后再修改。。。"_s << QStringList{};
        QTest::newRow("SPRK") << int(tkStockIn) << u"已审核的单据不能修改，请去审后再修改。"_s << QStringList{};
        QTest::newRow("SPCK") << int(tkStockOut) << u"已审核的单据不能修改，请去审后再修改。"_s
                              << QStringList{u"单据编号不能为空。"_s};
        QTest::newRow("KCPD") << int(tkStocktaking) << u"已审核的单据不能修改，请去审后再修改。"_s << QStringList{};
    }
    void editAndViewTexts()
    {
        JXC_FETCH_TRADING_KIND();
        QFETCH(QString, reviewedText);
        QFETCH(QStringList, blankTexts);
        open(u"sqlite"_s, k);
        addBill(k, u"  "_s, ThisMonth(3), false, u"张三"_s);
        std::unique_ptr<TfrmDocumentList> page = makePage(k.id);
        ModalDriver driver;
        QStringList forms;
        driver.onDialog = [&](QDialog& d) {
            forms << d.objectName() + u"|"_s + d.windowTitle();
            return int(QDialog::Rejected);
        };
        QVERIFY(select(*page, code(k, 2)));
        page->btnMod->click();
        QCOMPARE(driver.boxTexts(), QStringList{reviewedText});

        driver.shown.clear();
        QVERIFY(select(*page, u"  "_s));
        page->btnMod->click();
        page->btnView->click();
        QCOMPARE(driver.boxTexts(), blankTexts);
        QCOMPARE(forms, QStringList{});

        driver.shown.clear();
        page->btnAdd->click();
        QVERIFY(select(*page, code(k, 1)));
        page->btnMod->click();
        QVERIFY(select(*page, code(k, 2)));
        page->btnView->click();
        const QString f = k.billFormName + u"|"_s;
        QCOMPARE(forms, (QStringList{f + k.addCaption, f + k.editCaption, f + k.viewCaption}));
        QCOMPARE(driver.boxTexts(), QStringList{});
    }

    // Review and un-review from the list: the stock moves by the kind's
    // sign (the cost by the purchase rule for stock-in only), the row shows
    // the stored state, and each refusal answers the kind's text; a receipt
    // line blocks the sales return's un-review.
    void reviewFromList_data()
    {
        AddEngineColumn();
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("reviewedStock");
        QTest::addColumn<QString>("reviewedCost");
        for (const QString& en : Engines()) {
            EngineRow(en, "SXTH") << int(tkSalesReturn) << u"14"_s << u"12"_s;
            // Line after line: (12 × 10 + 30) ÷ 13 = 11.5385, then
            // (11.5385 × 13 + 12) ÷ 14 = 11.5715.
            EngineRow(en, "SPRK") << int(tkStockIn) << u"14"_s << u"11.5715"_s;
            EngineRow(en, "SPCK") << int(tkStockOut) << u"6"_s << u"12"_s;
            // The stored differences 3 and 1.
            EngineRow(en, "KCPD") << int(tkStocktaking) << u"14"_s << u"12"_s;
        }
    }
    void reviewFromList()
    {
        JXC_FETCH_TRADING_KIND();
        JXC_OPEN_ROW_ENGINE(k);
        QFETCH(QString, reviewedStock);
        QFETCH(QString, reviewedCost);
        CurUserName = u" 王会计 "_s;
        std::unique_ptr<TfrmDocumentList> page = makePage(k.id);
        TfrmDocumentList& p = *page;
        ModalDriver driver;
        const QString c1 = code(k, 1);
        QVERIFY(select(p, c1));
        p.btnNoSh->click();
        QCOMPARE(driver.boxTexts().last(), k.notReviewedText);
        p.btnSh->click();
        QCOMPARE(driver.boxTexts().last(), u"单据审核成功。"_s);
        QCOMPARE(p.List()->FieldByName(u"IsSH"_s).AsBoolean(), true);
        QCOMPARE(p.List()->FieldByName(u"SHMan"_s).AsString(), u"王会计"_s);
        QCOMPARE(stock(), reviewedStock);
        QCOMPARE(cost(), reviewedCost);

        p.btnSh->click();
        QCOMPARE(driver.boxTexts().last(), k.alreadyReviewedText);
        QCOMPARE(stock(), reviewedStock);

        if (k.id == tkSalesReturn) {
            // A line of a receipt, reviewed or not, names it; a payment's does not count.
            for (const char* t : {"SXSK_2", "JHFK_2"})
                con().Execute(u"INSERT INTO %1 (BillCode, SH, BusBillCode) VALUES ('M.1', 1, :c)"_s.arg(QLatin1String(t)),
                              {{u"c"_s, c1}});
            p.btnNoSh->click();
            QCOMPARE(driver.boxTexts().last(), u"单据去审失败，已有收款记录，不能去审。"_s);
            QCOMPARE(p.List()->FieldByName(u"IsSH"_s).AsBoolean(), true);
            QCOMPARE(stock(), reviewedStock);
            con().Execute(u"DELETE FROM SXSK_2"_s);
        }
        p.btnNoSh->click();
        QCOMPARE(driver.boxTexts().last(), u"单据去审成功。"_s);
        QCOMPARE(p.List()->FieldByName(u"IsSH"_s).AsBoolean(), false);
        QCOMPARE(stock(), u"10"_s);
        if (k.id != tkStockIn)
            QCOMPARE(cost(), u"12"_s);

        // Un-reviewed at another workstation meanwhile: the list's row
        // showing it reviewed is corrected, nothing moves twice.
        p.btnSh->click();
        con().Execute(u"UPDATE %1 SET IsSH = 0 WHERE BillCode = :c"_s.arg(k.headerTable), {{u"c"_s, c1}});
        con().Execute(u"UPDATE ZlSpInfo SET SpCount = 100000 WHERE SpCode = 'A'"_s);
        QVERIFY(p.List()->FieldByName(u"IsSH"_s).AsBoolean());
        p.btnNoSh->click();
        QCOMPARE(driver.boxTexts().last(), k.notReviewedText);
        QCOMPARE(p.List()->FieldByName(u"IsSH"_s).AsBoolean(), false);
        QCOMPARE(stock(), u"10"_s);
    }

    // A line naming goods that no longer exist fails the whole review: the
    // row shows the stored draft, no stock moved.
    void failedReview_data() { addKinds(); }
    void failedReview()
    {
        JXC_FETCH_TRADING_KIND();
        open(u"sqlite"_s, k);
        addLine(k, code(k, 3), 1, u"A"_s, 2, 5);
        addLine(k, code(k, 3), 2, u"GONE"_s, 1, 5);
        std::unique_ptr<TfrmDocumentList> page = makePage(k.id);
        ModalDriver driver;
        QVERIFY(select(*page, code(k, 3)));
        page->btnSh->click();
        QVERIFY2(driver.boxTexts().value(0).startsWith(u"单据审核失败。"_s), qPrintable(driver.boxTexts().join(u'\n')));
        QCOMPARE(driver.shown.value(0).title, u"错误提示"_s);
        QCOMPARE(page->List()->FieldByName(u"IsSH"_s).AsBoolean(), false);
        QCOMPARE(stored(u"SELECT IsSH FROM %1 WHERE BillCode = '%2'"_s.arg(k.headerTable, code(k, 3))), u"0"_s);
        QCOMPARE(stock(), u"10"_s);
        QCOMPARE(cost(), u"12"_s);
    }

    // The sales return's invoice radios share one group with the state
    // radios, filter, and keep filtering after "刷新"; a state radio ends
    // the filter.
    void salesReturnInvoiceFilter()
    {
        const TTradingKind& k = TradingKind(tkSalesReturn);
        open(u"sqlite"_s, k);
        TfrmSXTH p;
        const QList<QRadioButton*> radios{p.btnShed, p.btnNotSh, p.btnAll, p.btnIsFp, p.btnIsNoFp};
        for (QRadioButton* r : radios)
            QVERIFY(!r->isChecked());
        p.btnShed->click();
        p.btnIsNoFp->click();
        for (QRadioButton* r : radios)
            QCOMPARE(r->isChecked(), r == p.btnIsNoFp);
        // The reviewed-only state of the search stays with the invoice filter.
        QCOMPARE(codes(*p.List()), QStringList{});
        p.btnAll->click();
        QCOMPARE(codes(*p.List()), (QStringList{code(k, 1), code(k, 2), code(k, 3)}));
        p.btnIsFp->click();
        QCOMPARE(codes(*p.List()), QStringList{code(k, 2)});
        p.btnRefresh->click();
        QVERIFY(p.btnIsFp->isChecked());
        QCOMPARE(codes(*p.List()), QStringList{code(k, 2)});
        p.btnNotSh->click();
        QVERIFY(!p.btnIsFp->isChecked());
        QCOMPARE(codes(*p.List()), (QStringList{code(k, 1), code(k, 3)}));
    }

    // "更新发票号码" on a reviewed return: a number sets IsFp, an empty
    // entry clears both.
    void salesReturnInvoiceNumber_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("fp");
        QTest::addColumn<QString>("isFp");
        QTest::newRow("typed") << u" FP-7 "_s << u"FP-7"_s << u"1"_s;
        QTest::newRow("emptied") << QString() << QString() << u"0"_s;
    }
    void salesReturnInvoiceNumber()
    {
        QFETCH(QString, typed);
        QFETCH(QString, fp);
        QFETCH(QString, isFp);
        const TTradingKind& k = TradingKind(tkSalesReturn);
        open(u"sqlite"_s, k);
        TfrmSXTH page;
        ModalDriver driver;
        QString prompt, proposed;
        driver.onDialog = [&](QDialog& d) {
            auto* box = qobject_cast<TfrmInputPrompt*>(&d);
            if (!box)
                return int(QDialog::Rejected);
            prompt = box->lbPrompt->text();
            proposed = box->edtValue->text();
            box->edtValue->setText(typed);
            return int(QDialog::Accepted);
        };
        QVERIFY(select(page, u"ST.2"_s));
        page.N19->trigger();
        QCOMPARE(driver.boxTexts(), QStringList{u"更新发票号码成功。"_s});
        QCOMPARE(prompt, u"请输入单据编号：ST.2的发票号码"_s);
        QCOMPARE(proposed, u"FP9"_s);
        QCOMPARE(stored(u"SELECT FpCode FROM SXTH WHERE BillCode = 'ST.2'"_s), fp);
        QCOMPARE(stored(u"SELECT IsFp FROM SXTH WHERE BillCode = 'ST.2'"_s), isFp);
        QCOMPARE(page.List()->FieldByName(u"FpCode"_s).AsString(), fp);
        QCOMPARE(page.List()->FieldByName(u"IsFp"_s).AsBoolean(), isFp == u"1"_s);
    }

    // "打印" through the report dialog and its preview to a PDF: the kind's
    // title, the number and a line.
    void printToPdf_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::newRow("SXTH") << int(tkSalesReturn) << u"销售退货单"_s;
        QTest::newRow("SPRK") << int(tkStockIn) << u"其它入库单"_s;
        QTest::newRow("SPCK") << int(tkStockOut) << u"其它出库单"_s;
        QTest::newRow("KCPD") << int(tkStocktaking) << u"库存盘点单"_s;
    }
    void printToPdf()
    {
        JXC_FETCH_TRADING_KIND();
        QFETCH(QString, title);
        open(u"sqlite"_s, k);
        app().CopyReports();
        std::unique_ptr<TfrmDocumentList> page = makePage(k.id);
        ModalDriver driver;
        const QString pdf = QDir(qEnvironmentVariable("JXC_GRAB_DIR", app().path())).filePath(k.billKind + u"-list.pdf"_s);
        QFile::remove(pdf);
        driver.onDialog = [&](QDialog& d) { return PrintToPdf(d, pdf); };
        QVERIFY(select(*page, code(k, 1)));
        page->btnPrint->click();
        QVERIFY2(QFile::exists(pdf), qPrintable(driver.boxTexts().join(u'\n')));
        const QString text = PdfText(pdf);
        for (const QString& s : {title, code(k, 1), u"不锈钢水壶"_s})
            QVERIFY2(text.contains(s), qPrintable(s + u" in "_s + text));
    }

    // The toolbar's rights rows: an operator whose row of a button is not
    // allowed finds the button disabled, the others enabled.
    void rightsRows_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("upKey");
        QTest::newRow("SXTH") << int(tkSalesReturn) << 304;
        QTest::newRow("SPRK") << int(tkStockIn) << 402;
        QTest::newRow("SPCK") << int(tkStockOut) << 403;
        QTest::newRow("KCPD") << int(tkStocktaking) << 404;
    }
    void rightsRows()
    {
        JXC_FETCH_TRADING_KIND();
        QFETCH(int, upKey);
        CheckToolbarRightsRows(con(), upKey, [&] { return makePage(k.id); });
    }
};

JXC_TEST(StockListsTest)


} // namespace tst_StockListsTest
#include "tst_StockListsTest.moc"
