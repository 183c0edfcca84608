// The purchase entry form on a real account set: the road from a new
// document with picked and scanned goods through the save and the review
// to the goods' stock and cost; a draft opened for editing whose deleted
// line stays stored when the window closes unsaved and goes with the save;
// an edit refused once the document was reviewed elsewhere; the checks
// before a save.
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "documents/TradingPosting.h"
#include "documents/TradingSave.h"
#include "basicinfo/Unit_QueryPrice.h"
#include "documents/Unit_CKJHBill.h"
#include "support/StoredPicks.h"
#include "support/EntrySteps.h"
#include "support/Fixtures.h"
#include "support/GoodsRows.h"
#include "support/Grab.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"
#include "TestDirs.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <memory>

namespace tst_PurchaseEntryTest {

using namespace Qt::StringLiterals;
using namespace testing_support;
namespace C = TradingCol;

namespace {

// For literals in the tests only: the parsed result is taken with value() and no check, so the
// text has to be a well-formed number.
Money M(const char* t) { return Money::Parse(QString::fromLatin1(t)).value(); }

// Reads the lines straight from the table, not from a form, so it shows what was really stored.
// Each entry is SH, goods code and quantity, such as "1:S00001:1.5". Sorting by SH gives the tests
// a fixed order to compare, and a gap in the numbers shows that a line was removed.
QStringList storedLines(const QString& code)
{
    QStringList out;
    QSqlQuery q = dm->ADOCon.Exec(u"SELECT SH, SpCode, SpQty FROM CKJH_2 WHERE BillCode=:c ORDER BY SH"_s,
                                  {{u"c"_s, code}});
    while (q.next())
        out << u"%1:%2:%3"_s.arg(q.value(0).toString(), q.value(1).toString(),
                                 Money::fromVariant(q.value(2)).ToString());
    return out;
}

// A stored draft with three lines, quantities 1.5, 2 and 3.
QString storeDraft()
{
    // The draft goes in through SaveNewTradingBill without any form, so the tests that edit or
    // print it do not depend on the entry path. The code returned is the one the save assigned,
    // and callers need it to open the document.
    TTradingHeader h;
    h.date = QDate::currentDate();
    h.handler = u"张三"_s;
    h.unitCode = u"K00001"_s;
    h.theUnit = u"供应商甲"_s;
    h.billMoney = M("23.5");
    h.billQty = M("6.5");
    QList<TTradingLine> lines;
    const char* qty[] = {"1.5", "2", "3"};
    for (int i = 0; i < 3; ++i) {
        TTradingLine l;
        l.sh = i + 1;
        l.spCode = u"S0000%1"_s.arg(i + 1);
        l.spName = u"商品"_s + l.spCode;
        l.qty = M(qty[i]);
        l.price = M("3");
        l.jk = M("1");
        l.jkPrice = M("3");
        l.money = l.qty.Mul(l.price);
        lines << l;
    }
    return SaveNewTradingBill(dm->ADOCon, TradingKind(tkPurchase), h, lines).billCode;
}

} // namespace

// Qt Test runs init and cleanup around every test function and every data row, so each starts with
// a new account set, reset settings and the same three goods. The forms run modally: a test
// installs a ModalDriver handler first, then calls AddRecord, EditRecord or ViewRecord, and the
// handler works the dialog while that call is still running.
class PurchaseEntryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void newPurchaseToStockAndCost();
    void deletedLineAndClosedUnsaved();
    void editRefusedOnceReviewedElsewhere();
    void checksBeforeSaving_data();
    void checksBeforeSaving();
    void printsTheStoredDocument();
    void withoutTheReviewRightSavesADraft();
    void recentPriceIntoTheLine();

private:
    // Created anew in init and released in cleanup, so documents and stock changes of one test do
    // not reach the next.
    std::unique_ptr<FileAccountSet> fx_;
};

void PurchaseEntryTest::init()
{
    // The account set has to exist before the goods and the supplier are inserted through
    // dm->ADOCon below.
    fx_ = std::make_unique<FileAccountSet>();
    // These settings are globals that single tests change, such as gCountSet and gSaveAndSh, so
    // they are put back here before each test.
    gPriceSet = u"0.00"_s;
    gMoneySet = u"0.00"_s;
    gCountSet = u"0.00"_s;
    gIfCosPrice = 0;
    gSameRec = 0;
    gSaveAndSh = 0;
    gSavedPopPrint = 0;
    // The opening count and cost feed the expected averages: 10 at 5 for S00001, nothing in stock
    // for S00002, 2 at 3 for S00003. Only S00003 is given the number 690003 that the scan test
    // enters.
    AddGoods(dm->ADOCon, {.code = u"S00001"_s, .price = u"10"_s, .count = u"10"_s, .cost = u"5"_s});
    AddGoods(dm->ADOCon, {.code = u"S00002"_s, .price = u"2.5"_s, .count = u"0"_s, .cost = u"0"_s});
    AddGoods(dm->ADOCon, {.code = u"S00003"_s, .sn = u"690003"_s, .price = u"4"_s, .count = u"2"_s, .cost = u"3"_s});
    dm->ADOCon.Execute(u"INSERT INTO ZlCustom (CusCode, CusName, CusAddr, CusPrice) "
                       "VALUES ('K00001', '供应商甲', '北京路1号', 10000)"_s);
    SetCustomPicker([] { return u"K00001)供应商甲"_s; });
    SetEmpPicker(testing_support::StoredEmployee(u"张三"_s));
    // Stands in for the goods selection window. For a manual pick it fills dsQrySelectSp itself
    // with S00001 and S00002; for a scan it uses the rows already in that dataset. Either way all
    // rows are picked, and an empty dataset gives an empty pick.
    SetGoodsPicker([](const QString&, bool scan) {
        TGoodsPick p;
        if (!scan)
            dm->dsQrySelectSp.Open(dm->ADOCon,
                                   u"SELECT * FROM ZlSpInfo WHERE SpCode IN ('S00001', 'S00002') ORDER BY SpCode"_s);
        if (dm->dsQrySelectSp.IsEmpty())
            return p;
        p.code = dm->dsQrySelectSp.FieldAt(0, u"SpCode"_s).AsString();
        for (int r = 0; r < dm->dsQrySelectSp.RecordCount(); ++r)
            p.rows << r;
        return p;
    });
}

void PurchaseEntryTest::cleanup()
{
    // The pickers are set globally and would outlast the test, so they are cleared before the
    // account set they query goes away.
    SetCustomPicker({});
    SetEmpPicker({});
    SetGoodsPicker({});
    fx_.reset();
}

void PurchaseEntryTest::newPurchaseToStockAndCost()
{
    // The checks at the end read this dataset without opening it again here, so the saved and
    // reviewed row has to reach it while the form is running.
    dm->dsQryCKJH1.Open(dm->ADOCon, Tdm::SQLOf(dm->dsQryCKJH1)); // the list is open
    ModalDriver driver;
    driver.answers = {true}; // review it
    bool ran = false;
    // The steps sit in a void lambda because a failing QCOMPARE or QVERIFY does a plain return,
    // which would not compile in the handler that returns int. That return leaves only the lambda,
    // and a dialog that never opened would check nothing, hence the ran flag tested afterwards.
    auto scenario = [&](TfrmCKJHBill& f) {
        ran = true;
        f.show();
        QCOMPARE(f.windowTitle(), u"新建采购入库单"_s);
        QCOMPARE(f.lbTitle->text(), u"采购进货单"_s);
        QVERIFY(f.edtCode->text().startsWith(u"JH."_s));
        f.edtEmpRightButtonClick();
        f.edtCustomNameRightButtonClick();
        f.strGrid->SetCell(C::Code, 1);
        f.btnSelectSPClick(); // two goods onto lines 1 and 2
        QCOMPARE(f.strGrid->Cells(C::Code, 2), u"S00002"_s);
        QCOMPARE(f.strGrid->Col(), C::Qty);
        typeIntoCell(f.strGrid, C::Qty, 1, u"5"_s);
        typeIntoCell(f.strGrid, C::Price, 1, u"8"_s);
        typeIntoCell(f.strGrid, C::Qty, 2, u"4x"_s); // the letter is dropped
        f.edtSn->setText(u"690003"_s);
        QTest::keyClick(f.edtSn, Qt::Key_Return);
        QCOMPARE(f.strGrid->Cells(C::Code, 3), u"S00003"_s);
        QCOMPARE(f.edtMoney->text(), u"54.00"_s);
        QCOMPARE(f.edtQty->text(), u"10.00"_s);
        f.edtYhMoney->setText(u"4"_s);
        // Setting the text from code sends no key event, so the handler that works out 54 - 4 = 50
        // is called by hand.
        f.edtYhMoneyKeyUp();
        QCOMPARE(f.edtGetPay->text(), u"50.00"_s);
        GrabIfAsked(f, u"purchase-entry.png"_s);
        // click() does nothing on a disabled button, so this also shows that Save was available,
        // unlike a direct call of btnSaveClick.
        f.btnSave->click();
        QVERIFY(!f.btnSave->isEnabled());
        QVERIFY(!f.btnSh->isEnabled());
        QVERIFY(f.imgYes->isVisible());
        QVERIFY(f.btnAdd->isEnabled());
        f.close();
    };
    driver.onDialog = [&](QDialog& dlg) {
        if (dlg.objectName() != u"frmCKJHBill"_s)
            return int(QDialog::Rejected);
        scenario(static_cast<TfrmCKJHBill&>(dlg));
        return int(QDialog::Accepted);
    };
    {
        // The inner block destroys the form before the results are checked.
        TfrmCKJHBill f;
        f.AddRecord();
    }
    QVERIFY(ran);
    QCOMPARE(driver.titledBoxes(u"|"_s),
             (QStringList{u"系统询问|单据信息已成功存入草稿，审核后单据正式生效，是否审核？"_s,
                          u"友情提示|单据信息已审核入账成功。"_s}));

    TRecordSet& list = dm->dsQryCKJH1;
    QCOMPARE(list.RecordCount(), 1);
    QVERIFY(list.FieldByName(u"IsSH"_s).AsBoolean());
    QCOMPARE(list.FieldByName(u"BillMoney"_s).AsMoney(), M("54"));
    // The 4 taken off in the form is kept in its own field, while BillMoney above stays at the
    // full 54.
    QCOMPARE(list.FieldByName(u"NotGetMoney"_s).AsMoney(), M("4"));
    QCOMPARE(list.FieldByName(u"UnitAddr"_s).AsString(), u"北京路1号"_s);
    QCOMPARE(list.FieldByName(u"JhMan"_s).AsString(), u"张三"_s);
    const QString code = list.FieldByName(u"BillCode"_s).AsString();
    QCOMPARE(storedLines(code), (QStringList{u"1:S00001:5"_s, u"2:S00002:4"_s, u"3:S00003:1"_s}));
    // Stock and moving-average cost after the review.
    QCOMPARE(GoodsCost(u"S00001"_s), (TStockCost{M("15"), M("6")}));     // (5 x 10 + 40) / 15
    QCOMPARE(GoodsCost(u"S00002"_s), (TStockCost{M("4"), M("2.5")}));    // none in stock: the price
    QCOMPARE(GoodsCost(u"S00003"_s), (TStockCost{M("3"), M("3.3333")})); // (3 x 2 + 4) / 3
}

void PurchaseEntryTest::deletedLineAndClosedUnsaved()
{
    // No decimals are shown for quantities in this test, which separates the displayed text from
    // the exact value: 1.5 appears as 2.
    gCountSet = u"0."_s;
    const QString code = storeDraft();
    ModalDriver driver;
    // One list of answers serves both openings in turn: the first true confirms the deletion in
    // the first window, the second true that in the second window, and false declines the review
    // after the save.
    driver.answers = {true, true, false}; // delete, delete, no review
    int round = 0;
    auto scenario = [&](TfrmCKJHBill& f) {
        f.show();
        TStringGrid* g = f.strGrid;
        // The shown quantity rounds; the value behind it stays exact.
        QCOMPARE(g->Cells(C::Qty, 1), u"2"_s);
        QCOMPARE(g->Data().Value(C::Qty, 1), M("1.5"));
        // Column 0 already numbers the empty line that follows the three stored ones.
        QCOMPARE(g->Cells(0, 4), u"4"_s);
        g->SetCell(C::Qty, 2);
        f.mmDelClick();
        QCOMPARE(g->Cells(C::Code, 2), u"S00003"_s);
        // Only the second opening saves. The first closes with the deletion pending, and the table
        // must then still hold all three lines.
        if (++round == 2) {
            f.btnSaveClick();
            QVERIFY(!f.btnSave->isEnabled());
        }
        f.close();
    };
    driver.onDialog = [&](QDialog& dlg) {
        if (dlg.objectName() == u"frmCKJHBill"_s)
            scenario(static_cast<TfrmCKJHBill&>(dlg));
        return int(QDialog::Rejected);
    };
    TfrmCKJHBill first;
    first.EditRecord(code);
    QCOMPARE(storedLines(code), (QStringList{u"1:S00001:1.5"_s, u"2:S00002:2"_s, u"3:S00003:3"_s}));

    TfrmCKJHBill second;
    second.EditRecord(code);
    QCOMPARE(storedLines(code), (QStringList{u"1:S00001:1.5"_s, u"3:S00003:3"_s}));
    QCOMPARE(dm->ADOCon.Scalar(u"SELECT BillQty FROM CKJH WHERE BillCode=:c"_s, {{u"c"_s, code}}).toLongLong(),
             M("5").raw()); // 4.5 shown in "0." as 5
}

void PurchaseEntryTest::editRefusedOnceReviewedElsewhere()
{
    const QString code = storeDraft();
    ModalDriver driver;
    auto scenario = [&](TfrmCKJHBill& f) {
        f.show();
        // The review flag is set directly in the table while the form is open, so the form still
        // holds the document as an unreviewed draft when it saves.
        dm->ADOCon.Execute(u"UPDATE CKJH SET IsSH=1 WHERE BillCode=:c"_s, {{u"c"_s, code}});
        typeIntoCell(f.strGrid, C::Qty, 1, u"9"_s);
        f.btnSaveClick();
        // Save stays enabled after the refusal, whereas a successful save disables it.
        QVERIFY(f.btnSave->isEnabled());
    };
    driver.onDialog = [&](QDialog& dlg) {
        scenario(static_cast<TfrmCKJHBill&>(dlg));
        return int(QDialog::Rejected);
    };
    TfrmCKJHBill f;
    f.EditRecord(code);
    QCOMPARE(driver.titledBoxes(u"|"_s), (QStringList{u"系统警告|"_s + EditReviewedMessage(), u"错误提示|保存失败"_s}));
    QCOMPARE(storedLines(code).first(), u"1:S00001:1.5"_s);
}

// Each row breaks one condition and keeps the others valid, so exactly one warning is expected and
// it can be traced to that condition.
void PurchaseEntryTest::checksBeforeSaving_data()
{
    QTest::addColumn<bool>("handler");
    QTest::addColumn<bool>("supplier");
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("message");
    const QString incomplete = u"系统警告|表格中的商品资料填写不完整 如：数量、单价等商品信息。"_s;
    QTest::newRow("no handler") << false << true << u"1"_s << u"系统警告|请选择经手人。"_s;
    QTest::newRow("no supplier") << true << false << u"1"_s << u"系统警告|请选择供应商。"_s;
    QTest::newRow("quantity missing") << true << true << QString() << incomplete;
    QTest::newRow("quantity not a number") << true << true << u"1.2.3"_s << incomplete;
}

void PurchaseEntryTest::checksBeforeSaving()
{
    QFETCH(bool, handler);
    QFETCH(bool, supplier);
    QFETCH(QString, qty);
    QFETCH(QString, message);
    ModalDriver driver;
    driver.onDialog = [&](QDialog& dlg) {
        auto& f = static_cast<TfrmCKJHBill&>(dlg);
        f.show();
        if (handler)
            f.edtEmpRightButtonClick();
        if (supplier)
            f.edtCustomNameRightButtonClick();
        f.strGrid->SetCell(C::Code, 1);
        f.btnSelectSPClick();
        // The quantity is overwritten on purpose: withoutTheReviewRightSavesADraft saves the same
        // picked goods without typing any. SetCells places the text without key strokes, so the
        // value does not pass through typing, where newPurchaseToStockAndCost sees a letter
        // dropped.
        f.strGrid->SetCells(C::Qty, 1, qty);
        f.btnSaveClick();
        return int(QDialog::Rejected);
    };
    TfrmCKJHBill f;
    f.AddRecord();
    QCOMPARE(driver.titledBoxes(u"|"_s), QStringList{message});
    // A refused save must not leave a header behind either.
    QCOMPARE(dm->ADOCon.Scalar(u"SELECT COUNT(*) FROM CKJH"_s).toInt(), 0);
}

void PurchaseEntryTest::withoutTheReviewRightSavesADraft()
{
    // The user code is global, so the guard resets it even when a failed check returns early.
    CurUserCode = u"u1"_s;
    auto restore = qScopeGuard([] { CurUserCode = QString(); });
    // The user may open the purchase module but is denied its btnSh entry, which hangs under the
    // module through UpKey 301.
    dm->ADOCon.Execute(u"INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, ModuleEnName, IfForm, CanPop) VALUES "
                       "('u1', 301, 3, 'mmCKJH', 1, 1), ('u1', 30107, 301, 'btnSh', 0, 0)"_s);
    // Saving with review is switched on, yet the missing right must win: the only box is the draft
    // notice, no review question appears, and the stock of S00001 stays at 10.
    gSaveAndSh = 1;
    ModalDriver driver;
    auto scenario = [&](TfrmCKJHBill& f) {
        f.show();
        QVERIFY(!f.btnSh->isEnabled());
        QVERIFY(f.btnSave->isEnabled());
        f.edtEmpRightButtonClick();
        f.edtCustomNameRightButtonClick();
        f.strGrid->SetCell(C::Code, 1);
        f.btnSelectSPClick();
        f.btnSaveClick();
        // Starting another document sets the buttons anew, and this must not enable the review
        // button.
        f.btnAddClick();
        QVERIFY(!f.btnSh->isEnabled());
    };
    driver.onDialog = [&](QDialog& dlg) {
        if (dlg.objectName() == u"frmCKJHBill"_s)
            scenario(static_cast<TfrmCKJHBill&>(dlg));
        return int(QDialog::Rejected);
    };
    TfrmCKJHBill f;
    f.AddRecord();
    QCOMPARE(driver.titledBoxes(u"|"_s), QStringList{u"友情提示|单据已成功存入草稿。"_s});
    QCOMPARE(dm->ADOCon.Scalar(u"SELECT COUNT(*) FROM CKJH WHERE IsSH=0"_s).toInt(), 1);
    QCOMPARE(GoodsCost(u"S00001"_s).count, M("10"));
}

void PurchaseEntryTest::printsTheStoredDocument()
{
    // The report template is copied to the folder below AppPath before the form prints.
    QFile::copy(QStringLiteral(JXC_SOURCE_DIR) + u"/resources/Reports/采购进货.jxr"_s,
                AppPath + u"Reports/采购进货.jxr"_s);
    const QString code = storeDraft();
    ModalDriver driver;
    bool reportShown = false;
    driver.onDialog = [&](QDialog& dlg) {
        // The handler is entered again while the bill form is still inside its own call:
        // btnPrintClick opens frmReport, which arrives here as a second dialog and is closed at
        // once.
        if (dlg.objectName() == u"frmCKJHBill"_s) {
            auto& f = static_cast<TfrmCKJHBill&>(dlg);
            f.show();
            GrabIfAsked(f, u"purchase-view.png"_s);
            f.btnPrintClick();
            // Has to come after the first print, since the changed number makes the second one end
            // in the warning instead of a report.
            f.edtCode->setText(u"JH.19990101-00001"_s); // a number nothing is stored under
            f.btnPrintClick();
        } else if (dlg.objectName() == u"frmReport"_s) {
            reportShown = true;
        }
        return int(QDialog::Rejected);
    };
    TfrmCKJHBill f;
    f.ViewRecord(code);
    QVERIFY(reportShown); // the report dialog came up for the stored document
    QCOMPARE(driver.titledBoxes(u"|"_s), QStringList{u"系统警告|不能执行打印，系统找不到该单据，请保存本单据再执行打印。"_s});
}

void PurchaseEntryTest::recentPriceIntoTheLine()
{
    // An earlier purchase of S00001 from this supplier this month.
    TTradingHeader h;
    h.date = QDate::currentDate();
    h.handler = u"李四"_s;
    h.unitCode = u"K00001"_s;
    h.theUnit = u"供应商甲"_s;
    TTradingLine l;
    l.sh = 1;
    l.spCode = u"S00001"_s;
    l.qty = M("1");
    l.price = M("7.5");
    l.jk = M("0.9");
    // 7.5 x 0.9 = 6.75, and with quantity 1 the amount is the same.
    l.jkPrice = M("6.75");
    l.money = M("6.75");
    SaveNewTradingBill(dm->ADOCon, TradingKind(tkPurchase), h, {l});

    ModalDriver driver;
    int offered = -1;
    auto scenario = [&](TfrmCKJHBill& f) {
        f.show();
        f.strGrid->SetCell(C::Code, 1);
        f.btnSelectSPClick();
        f.strGrid->SetCell(C::Price, 1);
        f.btnQueryPriceClick(); // no supplier yet
        f.edtCustomNameRightButtonClick();
        f.strGrid->SetCell(C::Price, 3);
        f.btnQueryPriceClick(); // no goods on the line
        f.strGrid->SetCell(C::Price, 1);
        f.btnQueryPriceClick();
        // The goods were set up with price 10, so 7.5 and the discount 0.9 can only come from the
        // earlier purchase.
        QCOMPARE(f.strGrid->Cells(C::Price, 1), u"7.5"_s);
        QCOMPARE(f.strGrid->Cells(C::Discount, 1), u"0.9"_s);
        QCOMPARE(f.strGrid->Data().Value(C::DiscPrice, 1), M("6.75"));
        QCOMPARE(f.strGrid->Cells(C::Amount, 1), u"6.75"_s);
    };
    driver.onDialog = [&](QDialog& dlg) {
        if (dlg.objectName() == u"frmCKJHBill"_s) {
            scenario(static_cast<TfrmCKJHBill&>(dlg));
        } else if (dlg.objectName() == u"frmQueryPrice"_s) {
            // Counted while the window is open, because the dataset is expected to be closed by
            // the end of the test.
            offered = dm->dsQryQueryPrice.RecordCount();
            // The double click takes over the current row, here the only one offered.
            static_cast<TfrmQueryPrice&>(dlg).DBGridEh1DblClick();
            return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    };
    TfrmCKJHBill f;
    f.AddRecord();
    // The start value -1 would remain if the price window had never opened, which keeps that case
    // apart from an empty list.
    QCOMPARE(offered, 1);
    QCOMPARE(driver.titledBoxes(u"|"_s), (QStringList{u"友情提示|请选择供应商。"_s, u"友情提示|请选择该行的商品信息。"_s}));
    QVERIFY(!dm->dsQryQueryPrice.Active());
}

JXC_TEST(PurchaseEntryTest)

} // namespace tst_PurchaseEntryTest
#include "tst_PurchaseEntryTest.moc"
