// The purchase return list and the sales list on real account sets, as one
// table over the two kinds: each page's columns, captions, rights and
// footer; the state, invoice and field filters; the refresh stopped by 取消;
// review and un-review from
// the list with the kind's stock direction and the kind's settlement guard;
// delete; the messages of an empty list; printing with the kind's layouts;
// the entry form opened to add, change and view; the menu opening the page;
// the number column wide enough for a whole number; the page on a laptop
// screen; and a look at each page.
#include "ui/DataGrid.h"
#include "core/Progress.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "core/db/TRecordSet.h"
#include "documents/Unit_CKJH.h"
#include "documents/Unit_CKTH.h"
#include "documents/Unit_SXCH.h"
#include "documents/Unit_SXTH.h"
#include "framework/MainMenu.h"
#include "printing/Unit_Report.h"
#include "support/EngineRows.h"
#include "support/Fixtures.h"
#include "support/Grab.h"
#include "support/GridTitles.h"
#include "support/ListSteps.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"
#include "TestDirs.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableWidget>
#include <QTest>
#include <QScopeGuard>
#include <QToolButton>
#include <memory>

namespace tst_TradingListsTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

std::unique_ptr<TfrmDocumentList> makePage(TTradingKindId kind)
{
    if (kind == tkSale)
        return std::make_unique<TfrmSXCH>();
    return std::make_unique<TfrmCKTH>();
}

} // namespace

class TradingListsTest : public QObject, ListAccount {
    Q_OBJECT

public:
    TradingListsTest() : ListAccount(u"tradinglists"_s) {}

private:


    // X.1 draft with two lines of A, X.2 reviewed and invoiced, X.3 draft on
    // the month's last second, X.0 last month; goods A 10 at cost 12.
    void open(const QString& engine, const TTradingKind& k)
    {
        if (engine == QLatin1String("pg"))
            UseServer({u"CKTH"_s, u"CKTH_2"_s, u"SXCH"_s, u"SXCH_2"_s, u"ZlSpInfo"_s, u"JHFK_2"_s, u"SXSK_2"_s});
        con().Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpCount, SpCosPrice) VALUES ('A', 'A', 100000, 120000)"_s);
        addBill(k, code(k, 1), ThisMonth(1), false, QString(), u"K00001"_s, u"北方公司"_s);
        addBill(k, code(k, 2), ThisMonth(2, 9), true, u"FP9"_s, u"K00002"_s, u"南方贸易"_s);
        const QDate t = QDate::currentDate();
        addBill(k, code(k, 3), QDateTime(QDate(t.year(), t.month(), t.daysInMonth()), QTime(23, 59, 59)), false,
                QString(), u"K00001"_s, u"北方%"_s);
        addBill(k, code(k, 0), ThisMonth(1).addDays(-1), false, QString(), u"K00001"_s, u"北方公司"_s);
        // Lines of 3 at 30.00 and of 1 at 12.00.
        con().Execute(u"INSERT INTO %1 (BillCode, SH, SpCode, SpName, SpQty, SpPrice, JK, JKPrice, SpMoney) VALUES "
                      "(:c, 1, 'A', 'A', 30000, 100000, 10000, 100000, 300000), "
                      "(:c, 2, 'A', 'A', 10000, 120000, 10000, 120000, 120000)"_s
                          .arg(k.lineTable),
                      {{u"c"_s, code(k, 1)}});
    }

    void addBill(const TTradingKind& k, const QString& billCode, const QDateTime& when, bool reviewed, const QString& fp,
                 const QString& unitCode, const QString& unit)
    {
        con().Execute(u"INSERT INTO %1 (BillCode, dDate, IsSH, FpCode, IsFp, UnitCode, TheUnit, BillMoney, NotGetMoney, "
                      "GetedMoney, BillQty) VALUES (:c, :d, :s, :fp, :f, :uc, :u, 420000, 20000, 100000, 40000)"_s
                          .arg(k.headerTable),
                      {{u"c"_s, billCode},
                       {u"d"_s, when},
                       {u"s"_s, reviewed ? 1 : 0},
                       {u"fp"_s, fp},
                       {u"f"_s, fp.isEmpty() ? 0 : 1},
                       {u"uc"_s, unitCode},
                       {u"u"_s, unit}});
    }

    static void addKinds()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("purchase return") << int(tkPurchaseReturn);
        QTest::newRow("sale") << int(tkSale);
    }
    static void addKindsAndEngines()
    {
        AddEngineKindRows({{u"purchase return"_s, int(tkPurchaseReturn)}, {u"sale"_s, int(tkSale)}});
    }

private Q_SLOTS:
    void init()
    {
        Start();
    }
    void cleanup() { End(); }
    void cleanupTestCase() { Drop(); }

    // The page of the kind: its name and caption, its visible columns in
    // order, the sums under the settled and due columns, the invoice radios'
    // names; the menu item opens it.
    void pageOfKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("pageClass");
        QTest::addColumn<QString>("menuItem");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("radios");
        QTest::newRow("purchase return")
            << int(tkPurchaseReturn) << u"frmCKTH"_s << u"采购退货单管理"_s << u"TfrmCKTH"_s << u"mmCKTH"_s
            << QStringList{u"单据编号"_s, u"业务日期"_s, u"经办人"_s, u"供应商编码"_s, u"供应商名称"_s, u"订单号码"_s,
                           u"单据金额"_s, u"已收金额"_s, u"摘要说明"_s, u"审核状态"_s, u"操作员"_s, u"录入时间"_s,
                           u"最后修改时间"_s, u"开票状态"_s, u"发票号码"_s, u"审核人"_s, u"结算方式"_s, u"单据数量"_s,
                           u"优惠金额"_s, u"本单应退"_s}
            << QStringList{u"btnIsFP"_s, u"btnIsNoFP"_s};
        QTest::newRow("sale") << int(tkSale) << u"frmSXCH"_s << u"销售出库单管理"_s << u"TfrmSXCH"_s << u"mmSXCH"_s
                              << QStringList{u"单据编号"_s, u"业务日期"_s, u"经办人"_s, u"客户编码"_s, u"客户名称"_s,
                                             u"订单号码"_s, u"单据金额"_s, u"已收金额"_s, u"摘要说明"_s, u"审核状态"_s,
                                             u"操作员"_s, u"录入时间"_s, u"最后修改时间"_s, u"开票状态"_s, u"发票号码"_s,
                                             u"审核人"_s, u"结算方式"_s, u"单据数量"_s, u"优惠金额"_s, u"本单应收"_s}
                              << QStringList{u"btnIsFp"_s, u"btnIsNoFp"_s};
    }
    void pageOfKind()
    {
        JXC_FETCH_TRADING_KIND();
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, pageClass);
        QFETCH(QString, menuItem);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, radios);
        open(u"sqlite"_s, k);
        std::unique_ptr<TfrmDocumentList> page = makePage(TTradingKindId(kind));
        QCOMPARE(page->objectName(), name);
        QCOMPARE(page->windowTitle(), caption);
        DataGrid* g = page->DBGridMain;
        QCOMPARE(VisibleTitles(*g), titles);
        // The hidden open amount still sums: 3 documents × (42 − 2 − 10).
        QCOMPARE(g->FooterText(g->ColumnPosition(u"NoPay"_s)), u"90.00"_s);
        QCOMPARE(g->FooterText(g->ColumnPosition(u"GetedMoney"_s)), u"30.00"_s);
        QCOMPARE(g->FooterText(g->ColumnPosition(u"GetPay"_s)), u"120.00"_s);
        QCOMPARE(g->FooterText(g->ColumnPosition(u"BillQty"_s)), u"12.00"_s);
        for (const QString& r : radios)
            QVERIFY2(page->findChild<QRadioButton*>(r), qPrintable(r));

        const std::unique_ptr<QWidget> opened = MenuPage(menuItem, pageClass);
        QVERIFY(opened);
        QCOMPARE(opened->objectName(), name);
    }

    // Every column of the four trading lists in the order a page without a
    // stored layout shows them, hidden ones ("-") included, with its title;
    // each kind keeps its own few neighbours the other way round.
    void columnsInDesignOrder_data()
    {
        QTest::addColumn<QString>("pageClass");
        QTest::addColumn<QString>("columns");
        const QString head = u"BillCode=单据编号 dDate=业务日期 "_s;
        const QString units = u" -UnitAddr=联系地址 -UnitPhone=联系电话 -UnitMan=联系人 DBillCode=订单号码 "
                              "BillMoney=单据金额 "_s;
        const QString dates = u" OperMan=操作员 InputDate=录入时间 LastDate=最后修改时间 "_s;
        const QString tail = u" SHMan=审核人 MoneyType=结算方式 BillQty=单据数量 "_s;
        QTest::newRow("CKJH") << u"TfrmCKJH"_s
                              << head + u"JhMan=经办人 UnitCode=供应商编码 TheUnit=供应商名称"_s + units +
                                     u"GetedMoney=已付金额 -NoPay=未付金额 JhNote=摘要说明 IsSH=审核状态 -IsOver=IsOver "
                                     "-IsPrint=IsPrint"_s + dates + u"FpCode=发票号码 IsFp=开票状态"_s + tail +
                                     u"GetPay=本单应付 NotGetMoney=优惠金额"_s;
        QTest::newRow("CKTH") << u"TfrmCKTH"_s
                              << head + u"ThMan=经办人 UnitCode=供应商编码 TheUnit=供应商名称"_s + units +
                                     u"GetedMoney=已收金额 -NoPay=未收金额 ThNote=摘要说明 IsSH=审核状态 -IsOver=IsOver "
                                     "-IsPrint=IsPrint"_s + dates + u"IsFp=开票状态 FpCode=发票号码"_s + tail +
                                     u"NotGetMoney=优惠金额 GetPay=本单应退"_s;
        QTest::newRow("SXCH") << u"TfrmSXCH"_s
                              << head + u"SXMan=经办人 UnitCode=客户编码 TheUnit=客户名称"_s + units +
                                     u"GetedMoney=已收金额 -NoPay=未收金额 SxNote=摘要说明 -IsOver=IsOver IsSH=审核状态 "
                                     "-IsPrint=IsPrint"_s + dates + u"IsFp=开票状态 FpCode=发票号码"_s + tail +
                                     u"NotGetMoney=优惠金额 GetPay=本单应收"_s;
        QTest::newRow("SXTH") << u"TfrmSXTH"_s
                              << head + u"SXMan=经办人 UnitCode=客户编码 TheUnit=客户名称"_s + units +
                                     u"GetedMoney=已退金额 -NoPay=未退金额 SxNote=摘要说明 IsSH=审核状态 -IsOver=IsOver "
                                     "-IsPrint=IsPrint"_s + dates + u"IsFp=开票状态 FpCode=发票号码"_s + tail +
                                     u"GetPay=本单应退 NotGetMoney=优惠金额"_s;
    }
    void columnsInDesignOrder()
    {
        QFETCH(QString, pageClass);
        QFETCH(QString, columns);
        const TPageFactory factory = FindPage(pageClass);
        QVERIFY(factory);
        std::unique_ptr<TfrmDocumentList> page(qobject_cast<TfrmDocumentList*>(factory()));
        QVERIFY(page);
        const DataGrid* g = page->DBGridMain;
        QStringList shown;
        for (int pos = 0; pos < g->ColumnCount(); ++pos)
            shown << (g->ColumnVisible(pos) ? QString() : u"-"_s) + g->ColumnFieldName(pos) + u'=' +
                         g->ColumnTitle(pos);
        QCOMPARE(shown, columns.split(u' '));
    }

    // A whole number in the grid's font fits the number column: as
    // designed, with a larger font, and after the column was stored
    // narrower.
    void numberColumnFitsTheNumber_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("fontSize");
        QTest::addColumn<int>("storedWidth"); // 0: no stored layout
        for (TTradingKindId id : {tkPurchase, tkPurchaseReturn, tkSale}) {
            const QString name = TradingKind(id).listCaption;
            QTest::newRow(qPrintable(name + u", as designed"_s)) << int(id) << 0 << 0;
            QTest::newRow(qPrintable(name + u", font 14"_s)) << int(id) << 14 << 0;
            QTest::newRow(qPrintable(name + u", stored narrower"_s)) << int(id) << 0 << 60;
        }
    }
    void numberColumnFitsTheNumber()
    {
        JXC_FETCH_TRADING_KIND();
        QFETCH(int, fontSize);
        QFETCH(int, storedWidth);
        const int oldFont = gFontSize;
        auto restore = qScopeGuard([oldFont] { gFontSize = oldFont; });
        gFontSize = fontSize;
        auto makeAny = [&]() -> std::unique_ptr<TfrmDocumentList> {
            if (k.id == tkPurchase)
                return std::make_unique<TfrmCKJH>();
            return makePage(k.id);
        };
        if (storedWidth > 0) {
            std::unique_ptr<TfrmDocumentList> first = makeAny();
            DataGrid* g = first->DBGridMain;
            g->SetColumnWidth(g->ColumnPosition(u"BillCode"_s), storedWidth);
            first->close();
        }
        std::unique_ptr<TfrmDocumentList> page = makeAny();
        DataGrid* g = page->DBGridMain;
        const int width = g->ColumnWidth(g->ColumnPosition(u"BillCode"_s));
        // The item text keeps the focus margin + 1 on each side, the grid
        // line one pixel.
        const int margin = g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1;
        const QString number = k.numberPrefix + u"20261216-00001"_s;
        const QFontMetrics fm(g->font());
        QVERIFY2(fm.elidedText(number, Qt::ElideRight, width - 2 * margin - 1) == number,
                 qPrintable(u"%1 wide, %2 needs %3"_s.arg(width).arg(number).arg(fm.horizontalAdvance(number))));
        if (fontSize > 0)
            QCOMPARE(g->font().pointSize(), fontSize);
    }

    // On a laptop screen 1366 pixels wide, as the page is drawn: the number
    // column shows the longest number the program gives (prefix, date, "-",
    // five-digit serial, in the widest digit of the grid's font) whole, and
    // the toolbar keeps every button with its caption in a single row.
    void fitsALaptopScreen_data() { addKinds(); }
    void fitsALaptopScreen()
    {
        JXC_FETCH_TRADING_KIND();
        open(u"sqlite"_s, k);
        std::unique_ptr<TfrmDocumentList> page = makePage(TTradingKindId(kind));
        // Laid out at that width whatever the test screen measures.
        page->setAttribute(Qt::WA_DontShowOnScreen);
        page->showNormal();
        page->resize(1366, 700);
        QCoreApplication::processEvents();
        QCOMPARE(page->width(), 1366);
        DataGrid* g = page->DBGridMain;
        const QFontMetrics fm(g->font());
        QChar widest = u'0';
        for (QChar d = u'0'; d <= u'9'; d = QChar(d.unicode() + 1))
            if (fm.horizontalAdvance(d) > fm.horizontalAdvance(widest))
                widest = d;
        const QString longest = k.numberPrefix + QString(8, widest) + u'-' + QString(5, widest);
        addBill(k, longest, ThisMonth(1), false, QString(), u"K00001"_s, u"北方公司"_s);
        page->btnRefresh->click();
        QVERIFY(page->List()->Locate(u"BillCode"_s, longest));
        const int column = g->horizontalHeader()->logicalIndex(g->ColumnPosition(u"BillCode"_s));
        const QRect cell = g->visualRect(g->model()->index(page->List()->CurrentRow(), column));
        // The item text keeps the focus margin + 1 on each side.
        const int margin = g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1;
        QVERIFY2(fm.elidedText(longest, Qt::ElideRight, cell.width() - 2 * margin) == longest,
                 qPrintable(u"%1 shown %2 wide, needs %3"_s.arg(longest).arg(cell.width()).arg(fm.horizontalAdvance(longest))));

        QStringList captions;
        QList<QRect> placed;
        for (QToolButton* b : page->ttBar->findChildren<QToolButton*>())
            if (b->isVisible()) {
                captions << b->text().trimmed();
                placed << QRect(b->mapTo(page->ttBar, QPoint(0, 0)), b->size());
                // Room for the caption: never elided.
                QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->objectName()));
            }
        QCOMPARE(captions, (QStringList{u"新开单"_s, u"修改"_s, u"删除"_s, u"查看"_s, u"刷新"_s, u"导出"_s, u"打印"_s,
                                        u"审核"_s, u"去审"_s, u"退出"_s, u"设置"_s}));
        for (const QRect& r : placed) {
            QCOMPARE(r.top(), placed.first().top());
            QVERIFY(r.right() < page->ttBar->width());
        }
        GrabIfAsked(*page, u"%1-1366.png"_s.arg(page->objectName()));
    }

    // The state radios, the invoice radios (keeping the search object's
    // state), the field search by the partner's code and name (the value
    // only a parameter, "%" matching itself), and "刷新".
    void filters_data() { addKindsAndEngines(); }
    void filters()
    {
        JXC_FETCH_TRADING_KIND();
        JXC_OPEN_ROW_ENGINE(k);
        std::unique_ptr<TfrmDocumentList> page = makePage(TTradingKindId(kind));
        TfrmDocumentList& p = *page;
        CheckStateRadios(p, k);
        if (QTest::currentTestFailed())
            return;
        const QString c1 = code(k, 1), c2 = code(k, 2), c3 = code(k, 3);
        p.btnIsNoFp->click();
        QCOMPARE(codes(*p.List()), (QStringList{c1, c3}));
        p.btnIsFp->click();
        QCOMPARE(codes(*p.List()), QStringList{});
        p.btnAll->click();
        QCOMPARE(codes(*p.List()), (QStringList{c1, c2, c3}));

        const QString codeCaption = kind == tkSale ? u"客户编码"_s : u"供应商简码"_s;
        const QString nameCaption = kind == tkSale ? u"客户名称"_s : u"供应商名称"_s;
        p.cbbFieldDropDown();
        // The partner's name comes before its code in both lists.
        QCOMPARE(p.cbbField->findText(nameCaption), 2);
        QCOMPARE(p.cbbField->findText(codeCaption), 3);
        p.cbbField->setCurrentIndex(p.cbbField->findText(codeCaption));
        p.edtKey->setText(u" K00002 "_s);
        p.cbxLike->setChecked(true); // exact
        p.btnSearch->click();
        QCOMPARE(codes(*p.List()), QStringList{c2});
        p.cbbField->setCurrentIndex(p.cbbField->findText(nameCaption));
        p.edtKey->setText(u"北方%"_s);
        p.cbxLike->setChecked(false);
        p.btnSearch->click();
        QCOMPARE(codes(*p.List()), QStringList{c3});
        QVERIFY(!p.List()->CommandText().contains(u"北方"_s));

        p.btnRefresh->click();
        QCOMPARE(codes(*p.List()), (QStringList{c1, c2, c3}));
    }

    // The refresh stopped by 取消 at any of its checks: the list, its search
    // and its dates as they were, and "已取消。"; run through, the documents
    // of this month. While it reads its buttons and search panel are off and
    // neither a refresh nor a search asked for then starts.
    void cancelledRefresh_data() { addKindsAndEngines(); }
    void cancelledRefresh()
    {
        JXC_FETCH_TRADING_KIND();
        JXC_OPEN_ROW_ENGINE(k);
        const QString c4 = code(k, 4);
        addBill(k, c4, ThisMonth(3), false, QString(), u"K00001"_s, u"北方公司"_s);
        std::unique_ptr<TfrmDocumentList> page = makePage(TTradingKindId(kind));
        TfrmDocumentList& p = *page;
        QStringList month{code(k, 1), code(k, 2), c4, code(k, 3)};
        month.sort();
        // From last month on, reviewed only.
        const QDate from = ThisMonth(1).date().addMonths(-1);
        const auto reviewedSinceLastMonth = [&] {
            p.dt1->setDate(from);
            p.btnSearchClick();
            p.btnShed->click();
            QCOMPARE(codes(*p.List()), QStringList{code(k, 2)});
        };
        int seen = 0, cancelAt = 0;
        bool watch = false, inside = false, startedInside = false, panelsOff = true;
        TProgress::SetPollHook([&](TProgress& work) {
            if (!watch)
                return;
            startedInside = startedInside || inside;
            if (inside)
                return;
            panelsOff = panelsOff && !p.ttBar->isEnabled() && !p.pgLeft->isEnabled();
            if (++seen == 1) {
                inside = true;
                p.RefreshRecord();
                p.btnAllClick();
                inside = false;
            }
            if (seen == cancelAt)
                work.Cancel();
        });
        const auto cleanup = qScopeGuard([] { TProgress::SetPollHook({}); });
        ModalDriver driver;
        reviewedSinceLastMonth();
        watch = true;
        p.btnRefresh->click();
        watch = false;
        const int checks = seen;
        QVERIFY(checks > 0);
        QVERIFY(!startedInside);
        QVERIFY(panelsOff);
        QVERIFY(p.ttBar->isEnabled() && p.pgLeft->isEnabled());
        QCOMPARE(codes(*p.List()), month);
        QCOMPARE(driver.boxTexts(), QStringList());
        int cancelled = 0;
        for (int at = 1; at <= checks; ++at) {
            reviewedSinceLastMonth();
            driver.shown.clear();
            seen = 0;
            cancelAt = at;
            watch = true;
            p.btnRefresh->click();
            watch = false;
            const QString where = u"check %1 of %2"_s.arg(at).arg(checks);
            const bool stopped = driver.boxTexts() == QStringList{kCancelledText};
            QVERIFY2(stopped || driver.boxTexts().isEmpty(), qPrintable(where + driver.boxTexts().join(u'|')));
            cancelled += stopped ? 1 : 0;
            QVERIFY2(codes(*p.List()) == (stopped ? QStringList{code(k, 2)} : month),
                     qPrintable(where));
            if (stopped) {
                QCOMPARE(p.dt1->date(), from);
                QCOMPARE(p.SearchObj().FBeginDate, from.toString(u"yyyy-MM-dd"_s));
                QCOMPARE(int(p.SearchObj().FBs), int(bsComfir));
            }
            QVERIFY(p.ttBar->isEnabled() && p.pgLeft->isEnabled());
        }
        QVERIFY(cancelled > 0);
    }

    // Review and un-review from the list: the stock moves by the kind's
    // sign (the cost only for the return), the row shows the stored state,
    // and a line of the kind's receipt or payment blocks the un-review.
    void reviewFromList_data()
    {
        AddEngineColumn();
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("reviewedStock");
        QTest::addColumn<QString>("reviewedCost");
        QTest::addColumn<QString>("settleTable");
        QTest::addColumn<QString>("alreadyText");
        QTest::addColumn<QString>("settledText");
        for (const QString& e : Engines()) {
            // (12 × 10 − 30 − 12) ÷ 6 = 13
            EngineRow(e, "purchase return")
                << int(tkPurchaseReturn) << u"6"_s << u"13"_s << u"JHFK_2"_s
                << u"单据已经处于审核状态，不能执行此操作。"_s << u"单据去审失败，已有付款记录，不能去审。"_s;
            EngineRow(e, "sale") << int(tkSale) << u"6"_s << u"12"_s << u"SXSK_2"_s
                                         << u"单据已经处于审核状态，不需执行此操作。"_s
                                         << u"单据去审失败，已有收款记录，不能去审。"_s;
        }
    }
    void reviewFromList()
    {
        JXC_FETCH_TRADING_KIND();
        JXC_OPEN_ROW_ENGINE(k);
        QFETCH(QString, reviewedStock);
        QFETCH(QString, reviewedCost);
        QFETCH(QString, settleTable);
        QFETCH(QString, alreadyText);
        QFETCH(QString, settledText);
        std::unique_ptr<TfrmDocumentList> page = makePage(TTradingKindId(kind));
        TfrmDocumentList& p = *page;
        ModalDriver driver;
        const QString c1 = code(k, 1);
        QVERIFY(select(p, c1));
        p.btnSh->click();
        QCOMPARE(driver.boxTexts().last(), u"单据审核成功。"_s);
        QCOMPARE(p.List()->FieldByName(u"IsSH"_s).AsBoolean(), true);
        QCOMPARE(p.List()->FieldByName(u"SHMan"_s).AsString(), u"admin"_s);
        QCOMPARE(stock(), reviewedStock);
        QCOMPARE(cost(), reviewedCost);

        p.btnSh->click();
        QCOMPARE(driver.boxTexts().last(), alreadyText);
        QCOMPARE(stock(), reviewedStock);

        // The other money kind's line does not count; the kind's own does.
        const QString other = settleTable == u"SXSK_2"_s ? u"JHFK_2"_s : u"SXSK_2"_s;
        for (const QString& t : {settleTable, other})
            con().Execute(u"INSERT INTO %1 (BillCode, SH, BusBillCode) VALUES ('M.1', 1, :c)"_s.arg(t), {{u"c"_s, c1}});
        p.btnNoSh->click();
        QCOMPARE(driver.boxTexts().last(), settledText);
        QCOMPARE(p.List()->FieldByName(u"IsSH"_s).AsBoolean(), true);
        QCOMPARE(stock(), reviewedStock);

        con().Execute(u"DELETE FROM %1"_s.arg(settleTable));
        p.btnNoSh->click();
        QCOMPARE(driver.boxTexts().last(), u"单据去审成功。"_s);
        QCOMPARE(p.List()->FieldByName(u"IsSH"_s).AsBoolean(), false);
        QCOMPARE(stock(), u"10"_s);
        QCOMPARE(cost(), u"12"_s);
        QCOMPARE(p.List()->FieldByName(u"SHMan"_s).AsString(), u"admin"_s);
    }

    // Delete: a reviewed document is refused with the kind's text; a draft
    // goes with its lines after the kind's question.
    void deleteFromList_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("reviewedText");
        QTest::addColumn<QString>("question");
        QTest::newRow("purchase return") << int(tkPurchaseReturn) << u"已审核的单据不能删除，请去审后再删除。"_s
                                         << u"是否真的要删除当前选中的采购退货单？"_s;
        QTest::newRow("sale") << int(tkSale) << u"单据已审核不能删除，请去审后再删除。"_s
                              << u"是否真的要删除当前选中的销售出货单？"_s;
    }
    void deleteFromList()
    {
        JXC_FETCH_TRADING_KIND();
        QFETCH(QString, reviewedText);
        QFETCH(QString, question);
        open(u"sqlite"_s, k);
        std::unique_ptr<TfrmDocumentList> page = makePage(TTradingKindId(kind));
        ModalDriver driver;
        QVERIFY(select(*page, code(k, 2)));
        page->btnDel->click();
        QCOMPARE(driver.boxTexts().last(), reviewedText);
        QVERIFY(select(*page, code(k, 1)));
        driver.answers = {false};
        page->btnDel->click();
        QCOMPARE(driver.boxTexts().last(), question);
        QCOMPARE(stored(u"SELECT COUNT(*) FROM %1"_s.arg(k.lineTable)), u"2"_s);
        page->btnDel->click();
        QCOMPARE(codes(*page->List()), (QStringList{code(k, 2), code(k, 3)}));
        QCOMPARE(stored(u"SELECT COUNT(*) FROM %1"_s.arg(k.lineTable)), u"0"_s);
    }

    // With nothing in the range every action answers the kind's text.
    void emptyList_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("purchase return")
            << int(tkPurchaseReturn)
            << QStringList{u"当前没有采购退货单记录。"_s, u"当前没有采购退货单记录。"_s, u"当前没有采购退货单记录。"_s,
                           u"没有数据可打印。"_s,       u"当前没有采购退货单据。"_s,   u"当前没有采购退货单据。"_s,
                           u"没有采购退货单据。"_s};
        QTest::newRow("sale") << int(tkSale)
                              << QStringList{u"当前没有销售出货单记录。"_s, u"当前没有销售出货单记录。"_s,
                                             u"当前没有销售出货单记录。"_s, u"没有数据可打印。"_s,
                                             u"当前没有销售出货单据。"_s,   u"当前没有销售出货单据。"_s,
                                             u"没有销售出库单据。"_s};
    }
    void emptyList()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, texts);
        std::unique_ptr<TfrmDocumentList> page = makePage(TTradingKindId(kind));
        ModalDriver driver;
        QVERIFY(page->List()->IsEmpty());
        for (QToolButton* b : {page->btnMod, page->btnView, page->btnDel, page->btnPrint, page->btnSh, page->btnNoSh})
            b->click();
        page->N19->trigger();
        QCOMPARE(driver.boxTexts(), texts);
    }

    // "打印" opens the report output dialog on the current document with the
    // kind's layouts: the three sale layouts, the first one chosen.
    void printFromList_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("layouts");
        QTest::addColumn<QString>("templateFile");
        QTest::newRow("purchase return") << int(tkPurchaseReturn) << QStringList{u"报表模版"_s} << u"采购退货.jxr"_s;
        QTest::newRow("sale") << int(tkSale) << QStringList{u"销售出货"_s, u"销售出货单二"_s, u"销售出货单三"_s}
                              << u"销售出货.jxr"_s;
    }
    void printFromList()
    {
        JXC_FETCH_TRADING_KIND();
        QFETCH(QStringList, layouts);
        QFETCH(QString, templateFile);
        open(u"sqlite"_s, k);
        app().CopyReports();
        std::unique_ptr<TfrmDocumentList> page = makePage(TTradingKindId(kind));
        ModalDriver driver;
        QStringList shown;
        QString selected, file;
        int lines = -1;
        driver.onDialog = [&](QDialog& d) {
            auto* r = qobject_cast<TfrmReport*>(&d);
            if (!r)
                return int(QDialog::Rejected);
            for (int i = 0; i < r->ltvReport->rowCount(); ++i)
                shown << r->ltvReport->item(i, 0)->text();
            if (!r->ltvReport->selectedItems().isEmpty())
                selected = r->ltvReport->selectedItems().first()->text();
            file = QFileInfo(r->ReportFileName()).fileName();
            lines = r->ADODataSet2->RecordCount();
            return int(QDialog::Rejected);
        };
        QVERIFY(select(*page, code(k, 1)));
        page->btnPrint->click();
        QCOMPARE(driver.boxTexts(), QStringList{});
        QCOMPARE(shown, layouts);
        QCOMPARE(selected, layouts.first());
        QCOMPARE(file, templateFile);
        QCOMPARE(lines, 2);
        QCOMPARE(page->List()->FieldByName(u"BillCode"_s).AsString(), code(k, 1));
    }

    // "新开单", "修改" and "查看" open the kind's entry form modally in the
    // mode asked; "修改" of a reviewed document is refused.
    void opensEntryForm_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("expectedForms"); // object name|caption of the add, edit and view forms
        QTest::newRow("purchase return")
            << int(tkPurchaseReturn)
            << QStringList{u"frmCKTHBill|新建采购退货单"_s, u"frmCKTHBill|编辑采购退货单"_s, u"frmCKTHBill|浏览采购退货单"_s};
        QTest::newRow("sale") << int(tkSale)
                              << QStringList{u"frmSXCHBill|新建销售出库单"_s, u"frmSXCHBill|编辑销售出库单"_s,
                                             u"frmSXCHBill|浏览销售出库单"_s};
    }
    void opensEntryForm()
    {
        JXC_FETCH_TRADING_KIND();
        QFETCH(QStringList, expectedForms);
        open(u"sqlite"_s, k);
        std::unique_ptr<TfrmDocumentList> page = makePage(TTradingKindId(kind));
        ModalDriver driver;
        QStringList forms;
        driver.onDialog = [&](QDialog& d) {
            forms << d.objectName() + u"|"_s + d.windowTitle();
            return int(QDialog::Rejected);
        };
        page->btnAdd->click();
        QVERIFY(select(*page, code(k, 1)));
        page->btnMod->click();
        QVERIFY(select(*page, code(k, 2)));
        page->btnView->click();
        page->btnMod->click();
        QCOMPARE(forms, expectedForms);
        QCOMPARE(driver.boxTexts(), QStringList{u"已审核的单据不能修改，请去审后再修改。"_s});
    }
};

JXC_TEST(TradingListsTest)


} // namespace tst_TradingListsTest
#include "tst_TradingListsTest.moc"
