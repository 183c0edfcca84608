// The entry forms of the four trading kinds on a real account set, one
// table over the kinds: each form names its partner and amount due as its
// kind does, starts new lines with its kind's price, stores into its own
// tables under its own prefix and, saved and reviewed, moves stock (and for
// the purchase kinds the cost) by its kind's sign. The stock question of
// the kinds that take stock out, with the setting NoOutStock: line by
// line, "否" stores nothing.
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "documents/BillForms.h"
#include "documents/TradingKinds.h"
#include "documents/TradingPosting.h"
#include "documents/Unit_CKJHBill.h"
#include "documents/Unit_CKTHBill.h"
#include "documents/Unit_SXCHBill.h"
#include "documents/Unit_SXTHBill.h"
#include "documents/Unit_TradingBill.h"
#include "support/StoredPicks.h"
#include "support/EntrySteps.h"
#include "support/Fixtures.h"
#include "support/GoodsRows.h"
#include "support/Grab.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace tst_TradingEntryTest {

using namespace Qt::StringLiterals;
using namespace testing_support;
namespace C = TradingCol;

namespace {

Money M(const char* t) { return Money::Parse(QString::fromLatin1(t)).value(); }

qlonglong rows(const QString& table)
{
    return dm->ADOCon.Scalar(u"SELECT COUNT(*) FROM "_s + table).toLongLong();
}
// The goods the next pick hands back.
QString gNextPick;

// A click on `w` that waits in the event queue, as one that the operator
// makes while the program is busy.
void queueClick(QWidget* w)
{
    const QPointF p = QRectF(w->rect()).center();
    const QPointF g = w->mapToGlobal(p);
    QCoreApplication::postEvent(
        w, new QMouseEvent(QEvent::MouseButtonPress, p, g, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(
        w, new QMouseEvent(QEvent::MouseButtonRelease, p, g, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

} // namespace

class TradingEntryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void eachKindStoresAndReviewsItsOwn_data();
    void eachKindStoresAndReviewsItsOwn();
    void stockQuestionBeforeSaving_data();
    void stockQuestionBeforeSaving();
    void secondTriggerWhileRunning_data();
    void secondTriggerWhileRunning();

private:
    // Opens the kind's form for a new document and runs `scenario` in it.
    void runNew(TTradingKindId kind, ModalDriver& driver, const std::function<void(TfrmTradingBill&)>& scenario);
    // Puts goods `code` with quantity `qty` on line `row`.
    void putLine(TfrmTradingBill& f, int row, const QString& code, const QString& qty);

    std::unique_ptr<FileAccountSet> fx_;
};

void TradingEntryTest::init()
{
    fx_ = std::make_unique<FileAccountSet>();
    PlainEntrySettings();
    AddGoods(dm->ADOCon, {.code = u"S00001"_s, .price = u"10"_s, .outPrice = u"15"_s, .count = u"10"_s, .cost = u"5"_s});
    AddGoods(dm->ADOCon, {.code = u"S00002"_s, .price = u"2"_s, .outPrice = u"3"_s, .count = u"0"_s, .cost = u"0"_s});
    AddGoods(dm->ADOCon, {.code = u"S00003"_s, .price = u"4"_s, .outPrice = u"6"_s, .count = u"2"_s, .cost = u"3"_s});
    dm->ADOCon.Execute(u"INSERT INTO ZlCustom (CusCode, CusName, CusAddr, CusPrice) "
                       "VALUES ('K00001', '往来甲', '北京路1号', 9000)"_s); // discount 0.9
    SetCustomPicker([] { return u"K00001)往来甲"_s; });
    SetEmpPicker(testing_support::StoredEmployee(u"张三"_s));
    SetGoodsPicker([](const QString&, bool) {
        TGoodsPick p;
        dm->dsQrySelectSp.Open(dm->ADOCon, u"SELECT * FROM ZlSpInfo WHERE SpCode=:c"_s, {{u"c"_s, gNextPick}});
        if (dm->dsQrySelectSp.IsEmpty())
            return p;
        p.code = gNextPick;
        p.rows << 0;
        return p;
    });
    for (const TTradingKind* k : TradingKinds())
        dm->FindRecordSet(k->listRecordSet)->Open(dm->ADOCon, Tdm::SQLOf(*dm->FindRecordSet(k->listRecordSet)));
}

void TradingEntryTest::cleanup()
{
    SetCustomPicker({});
    SetEmpPicker({});
    SetGoodsPicker({});
    fx_.reset();
}

void TradingEntryTest::runNew(TTradingKindId kind, ModalDriver& driver,
                              const std::function<void(TfrmTradingBill&)>& scenario)
{
    RunNewBill(driver, CreateBillForm(kind), scenario, TradingKind(kind).billFormName);
}

void TradingEntryTest::putLine(TfrmTradingBill& f, int row, const QString& code, const QString& qty)
{
    gNextPick = code;
    f.strGrid->SetCell(C::Code, row);
    f.btnSelectSPClick();
    typeIntoCell(f.strGrid, C::Qty, row, qty);
}

void TradingEntryTest::eachKindStoresAndReviewsItsOwn_data()
{
    QTest::addColumn<TTradingKindId>("kind");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("partnerLabel"); // object name|text
    QTest::addColumn<QString>("moneyTypeLabel");
    QTest::addColumn<QString>("getPay");
    QTest::addColumn<QString>("priceTitle");
    QTest::addColumn<QString>("noPartner"); // recent prices without a partner
    QTest::addColumn<QString>("price");     // the new line's price
    QTest::addColumn<QString>("stock");     // S00001 after the review of 2
    QTest::addColumn<QString>("cost");
    QTest::addColumn<QStringList>("titles"); // the new form's caption, its title band, the viewing caption

    // The line: 2 at price × 0.9, amount 2 × 9 = 18 (purchase kinds) or
    // 2 × 13.5 = 27 (sale kinds); stock 10 at cost 5 before.
    QTest::newRow("purchase") << tkPurchase << u"TfrmCKJHBill"_s << u"Label2|供 应 商"_s << u"Tabel1"_s
                              << u"本单应付"_s << u"单价"_s << u"请选择供应商。"_s << u"10"_s << u"12"_s
                              << u"5.6667"_s // (50 + 18) / 12
                              << QStringList{u"新建采购入库单"_s, u"采购进货单"_s, u"查看采购入库单"_s};
    QTest::newRow("purchase return") << tkPurchaseReturn << u"TfrmCKTHBill"_s << u"Label3|供 应  商"_s << u"Label2"_s
                                     << u"本单应退"_s << u"单价"_s << u"请选择供应商。"_s << u"10"_s << u"8"_s
                                     << u"4"_s // (50 − 18) / 8
                                     << QStringList{u"新建采购退货单"_s, u"采购退货单"_s, u"浏览采购退货单"_s};
    QTest::newRow("sale") << tkSale << u"TfrmSXCHBill"_s << u"Label3|销售客户"_s << u"Label2"_s << u"本单应收"_s
                          << u"单价"_s << u"请选择客户。"_s << u"15"_s << u"8"_s << u"5"_s
                          << QStringList{u"新建销售出库单"_s, u"销售出货单"_s, u"浏览销售出库单"_s};
    QTest::newRow("sales return") << tkSalesReturn << u"TfrmSXTHBill"_s << u"Label3|销售客户"_s << u"Label2"_s
                                  << u"本单应退"_s << u"退价"_s << u"请选择客户。"_s << u"15"_s << u"12"_s
                                  << u"5"_s << QStringList{u"新建销售退货单"_s, u"销售退货单"_s, u"浏览销售退货单"_s};
}

void TradingEntryTest::eachKindStoresAndReviewsItsOwn()
{
    QFETCH(TTradingKindId, kind);
    QFETCH(QString, className);
    QFETCH(QString, partnerLabel);
    QFETCH(QString, moneyTypeLabel);
    QFETCH(QString, getPay);
    QFETCH(QString, priceTitle);
    QFETCH(QString, noPartner);
    QFETCH(QString, price);
    QFETCH(QString, stock);
    QFETCH(QString, cost);
    QFETCH(QStringList, titles);
    const TTradingKind& k = TradingKind(kind);
    gNoOutStock = 1; // no line here is above stock: no question

    ModalDriver driver;
    driver.answers = {true}; // review it
    runNew(kind, driver, [&](TfrmTradingBill& f) {
        QCOMPARE(QString::fromLatin1(f.metaObject()->className()), className);
        QCOMPARE(f.windowTitle(), titles[0]);
        QCOMPARE(f.lbTitle->text(), titles[1]);
        auto* lp = f.findChild<QLabel*>(partnerLabel.section(u'|', 0, 0));
        QVERIFY(lp);
        QCOMPARE(lp->text(), partnerLabel.section(u'|', 1));
        auto* lm = f.findChild<QLabel*>(moneyTypeLabel);
        QVERIFY(lm);
        QCOMPARE(lm->text(), u"结算方式"_s);
        QCOMPARE(f.lbGetPay->text(), getPay);
        QCOMPARE(f.strGrid->Cells(C::Price, 0), priceTitle);
        QCOMPARE(f.strGrid->columnWidth(1), k.billColWidths.at(1));
        QVERIFY(f.edtCode->text().startsWith(k.numberPrefix));

        f.btnQueryPriceClick(); // no partner yet

        f.edtEmpRightButtonClick();
        f.edtCustomNameRightButtonClick(); // its discount 0.9 for new lines
        putLine(f, 1, u"S00001"_s, u"2"_s);
        QCOMPARE(f.strGrid->Data().Value(C::Price, 1), Money::Parse(price).value());
        QCOMPARE(f.strGrid->Data().Value(C::Discount, 1), M("0.9"));
        f.edtRemark->setText(u"备注甲"_s);
        GrabIfAsked(f, k.billFormName + u".png"_s);
        f.btnSaveClick();
        QVERIFY(!f.btnSave->isEnabled());
        QVERIFY(f.imgYes->isVisible());
    });
    QCOMPARE(driver.titledBoxes(u"|"_s),
             (QStringList{u"友情提示|"_s + noPartner,
                          u"系统询问|单据信息已成功存入草稿，审核后单据正式生效，是否审核？"_s,
                          u"友情提示|单据信息已审核入账成功。"_s}));

    // Its own tables, number, handler and note columns; nothing elsewhere.
    for (const TTradingKind* other : TradingKinds()) {
        QCOMPARE(rows(other->headerTable), qlonglong(other == &k));
        QCOMPARE(rows(other->lineTable), qlonglong(other == &k));
    }
    QSqlQuery h = dm->ADOCon.Exec(u"SELECT BillCode, %1, %2, IsSH, BillMoney, UnitAddr FROM %3"_s.arg(
        k.handlerColumn, k.noteColumn, k.headerTable));
    QVERIFY(h.next());
    const QString code = h.value(0).toString();
    QVERIFY2(code.startsWith(k.numberPrefix + QDate::currentDate().toString(u"yyyyMMdd"_s)), qPrintable(code));
    QCOMPARE(h.value(1).toString(), u"张三"_s);
    QCOMPARE(h.value(2).toString(), u"备注甲"_s);
    QCOMPARE(h.value(3).toLongLong(), qlonglong(1));
    QCOMPARE(Money::fromVariant(h.value(4)), Money::Parse(price).value().Mul(M("1.8")));
    QCOMPARE(h.value(5).toString(), u"北京路1号"_s);
    // The review moved the stock by the kind's sign, the cost by its rule.
    QCOMPARE(GoodsCost(u"S00001"_s), (TStockCost{Money::Parse(stock).value(), Money::Parse(cost).value()}));
    // The list shows the stored row.
    QCOMPARE(dm->FindRecordSet(k.listRecordSet)->RecordCount(), 1);

    // Viewed by its number from its own tables.
    ModalDriver viewer;
    QStringList seen;
    viewer.onDialog = [&](QDialog& dlg) {
        auto& f = static_cast<TfrmTradingBill&>(dlg);
        seen << f.windowTitle() << f.strGrid->Cells(C::Code, 1) << f.edtEmp->text()
             << (f.edtGetPay->text() == f.edtMoney->text() ? u"due = total"_s : f.edtGetPay->text())
             << (f.imgYes->isHidden() ? u"draft"_s : u"reviewed"_s);
        return int(QDialog::Rejected);
    };
    CreateBillForm(kind)->ViewRecord(code);
    QCOMPARE(seen, (QStringList{titles[2], u"S00001"_s, u"张三"_s, u"due = total"_s, u"reviewed"_s}));
}

void TradingEntryTest::stockQuestionBeforeSaving_data()
{
    QTest::addColumn<TTradingKindId>("kind");
    QTest::addColumn<int>("noOutStock");
    QTest::addColumn<QString>("lines");   // code:qty, ...; stock S00001 10, S00002 0, S00003 2
    QTest::addColumn<QString>("answers"); // to the stock questions, in order: y/n
    QTest::addColumn<QString>("asked");   // the goods asked about, in order
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("error"); // the error box that stops the save

    QTest::newRow("sale above stock, no") << tkSale << 1 << u"S00001:12"_s << u"n"_s << u"S00001"_s << false << QString();
    QTest::newRow("sale above stock, yes") << tkSale << 1 << u"S00001:12"_s << u"y"_s << u"S00001"_s << true << QString();
    QTest::newRow("sale of the whole stock") << tkSale << 1 << u"S00001:10"_s << u""_s << u""_s << true << QString();
    QTest::newRow("sale, setting off") << tkSale << 0 << u"S00001:12"_s << u""_s << u""_s << true << QString();
    QTest::newRow("sale, lines of one goods each alone")
        << tkSale << 1 << u"S00001:6,S00001:6"_s << u""_s << u""_s << true << QString();
    QTest::newRow("sale, three above, no at the second")
        << tkSale << 1 << u"S00001:11,S00002:1,S00003:3"_s << u"y,n"_s << u"S00001,S00002"_s << false << QString();
    // A quantity that is no number leaves the line without an amount: the
    // save stops at the line check, before any stock question.
    QTest::newRow("sale, a quantity that is no number")
        << tkSale << 1 << u"S00001:1.2.3"_s << u""_s << u""_s << false
        << u"系统警告|表格中的商品资料填写不完整。如：数量、单价等商品信息"_s;
    // Typed values are bounded, so that a price times a quantity always fits.
    const QString tooLarge =
        u"系统警告|第1行：输入的数值太大：金额、单价和数量的绝对值不能超过 9999999.9999。"_s;
    QTest::newRow("sale, a quantity beyond the bound of typed values")
        << tkSale << 1 << u"S00001:10000000"_s << u""_s << u""_s << false << tooLarge;
    QTest::newRow("purchase, a pasted barcode as the quantity")
        << tkPurchase << 1 << u"S00002:6901234567892"_s << u""_s << u""_s << false << tooLarge;
    QTest::newRow("purchase, a quantity at the bound")
        << tkPurchase << 1 << u"S00002:9999999.9999"_s << u""_s << u""_s << true << QString();
    QTest::newRow("purchase return above stock, no")
        << tkPurchaseReturn << 1 << u"S00003:3"_s << u"n"_s << u"S00003"_s << false << QString();
    QTest::newRow("purchase return above stock, yes")
        << tkPurchaseReturn << 1 << u"S00003:3"_s << u"y"_s << u"S00003"_s << true << QString();
    QTest::newRow("sales return never asks") << tkSalesReturn << 1 << u"S00002:100"_s << u""_s << u""_s << true << QString();
    QTest::newRow("purchase never asks") << tkPurchase << 1 << u"S00002:100"_s << u""_s << u""_s << true << QString();
}

void TradingEntryTest::stockQuestionBeforeSaving()
{
    QFETCH(TTradingKindId, kind);
    QFETCH(int, noOutStock);
    QFETCH(QString, lines);
    QFETCH(QString, answers);
    QFETCH(QString, asked);
    QFETCH(bool, stored);
    QFETCH(QString, error);
    const TTradingKind& k = TradingKind(kind);
    gNoOutStock = noOutStock;
    gSameRec = 1;

    ModalDriver driver;
    for (const QString& a : answers.split(u',', Qt::SkipEmptyParts))
        driver.answers << (a == u"y"_s);
    driver.answers << false; // no review
    runNew(kind, driver, [&](TfrmTradingBill& f) {
        f.edtEmpRightButtonClick();
        f.edtCustomNameRightButtonClick();
        int row = 1;
        for (const QString& l : lines.split(u','))
            putLine(f, row++, l.section(u':', 0, 0), l.section(u':', 1));
        f.btnSaveClick();
        QCOMPARE(!f.btnSave->isEnabled(), stored);
        QCOMPARE(f.strGrid->isEnabled(), !stored);
    });

    QStringList expected;
    for (const QString& c : asked.split(u',', Qt::SkipEmptyParts))
        expected << u"系统询问|商品【"_s + c + u"】的当前出库数量大于该商品的库存数量，是否继续保存该单据？"_s;
    if (!error.isEmpty())
        expected << error;
    if (stored)
        expected << u"系统询问|单据信息已成功存入草稿，审核后单据正式生效，是否审核？"_s;
    QCOMPARE(driver.titledBoxes(u"|"_s), expected);
    QCOMPARE(rows(k.headerTable), qlonglong(stored));
    QCOMPARE(rows(k.lineTable), stored ? qlonglong(lines.count(u',') + 1) : 0);
    QCOMPARE(GoodsCost(u"S00001"_s).count, M("10")); // drafts move no stock
}

void TradingEntryTest::secondTriggerWhileRunning_data()
{
    QTest::addColumn<QString>("action"); // save or review
    QTest::addColumn<QString>("queued"); // what waits in the queue meanwhile
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("stock"); // S00001, 10 before, the line 2

    const QString ask = u"系统询问|单据信息已成功存入草稿，审核后单据正式生效，是否审核？"_s;
    QTest::newRow("save, a second click on 保存") << u"save"_s << u"click"_s << QStringList{ask} << u"10"_s;
    QTest::newRow("save, Enter on the last line") << u"save"_s << u"enter"_s << QStringList{ask} << u"10"_s;
    QTest::newRow("save and review, a second click on 保存")
        << u"save"_s << u"click, review"_s << QStringList{ask, u"友情提示|单据信息已审核入账成功。"_s} << u"8"_s;
    QTest::newRow("review, a second click on 审核")
        << u"review"_s << u"click"_s << QStringList{ask, u"友情提示|审核成功，本单据已生效！"_s} << u"8"_s;
}

void TradingEntryTest::secondTriggerWhileRunning()
{
    QFETCH(QString, action);
    QFETCH(QString, queued);
    QFETCH(QStringList, messages);
    QFETCH(QString, stock);
    const TTradingKind& k = TradingKind(tkSale);
    gNoOutStock = 1; // the check reads the stock while the click waits

    ModalDriver driver;
    driver.answers = {queued.endsWith(u"review"_s)};
    runNew(tkSale, driver, [&](TfrmTradingBill& f) {
        f.edtEmpRightButtonClick();
        f.edtCustomNameRightButtonClick();
        putLine(f, 1, u"S00001"_s, u"2"_s);
        if (action == u"review"_s) {
            f.btnSaveClick();
            queueClick(f.btnSh);
            QTest::mouseClick(f.btnSh, Qt::LeftButton);
        } else {
            if (queued.startsWith(u"enter"_s)) {
                f.strGrid->SetCell(C::Note, f.strGrid->RowCount() - 1);
                QCoreApplication::postEvent(f.strGrid,
                                            new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
            } else {
                queueClick(f.btnSave);
            }
            QTest::mouseClick(f.btnSave, Qt::LeftButton);
        }
        QCoreApplication::processEvents();
        QVERIFY(!f.btnSave->isEnabled());
        QVERIFY(f.btnAdd->isEnabled());
        QCOMPARE(f.btnSh->isEnabled(), stock == u"10"_s);
    });
    QCOMPARE(driver.titledBoxes(u"|"_s), messages);
    QCOMPARE(rows(k.headerTable), qlonglong(1));
    QCOMPARE(rows(k.lineTable), qlonglong(1));
    QCOMPARE(GoodsCost(u"S00001"_s).count, Money::Parse(stock).value());
}

JXC_TEST(TradingEntryTest)

} // namespace tst_TradingEntryTest
#include "tst_TradingEntryTest.moc"
