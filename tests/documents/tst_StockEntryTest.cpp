// The entry forms of the three stock kinds (other stock-in, other
// stock-out, stocktaking) on a real account set, a table over the kinds
// where they share the behaviour: what a new document and an edit store,
// the order and texts of the checks before saving, the line arithmetic as
// stored, the starting price of a new line, the stock question of the
// stock-out, the barcode, the review from the form; and the stocktaking's
// counted and book quantities, its exact difference and its one line per
// goods.
#include "basicinfo/Unit_KgPinPaiColor.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "documents/BillForms.h"
#include "documents/TradingKinds.h"
#include "documents/TradingPosting.h"
#include "documents/TradingSave.h"
#include "documents/Unit_KCPDBill.h"
#include "documents/Unit_SPCKBill.h"
#include "documents/Unit_SPRKBill.h"
#include "printing/Unit_Report.h"
#include "support/StoredPicks.h"
#include "support/EntrySteps.h"
#include "support/Fixtures.h"
#include "support/GoodsRows.h"
#include "support/Grab.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"
#include "TestDirs.h"

#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <tuple>

namespace tst_StockEntryTest {

using namespace Qt::StringLiterals;
using namespace testing_support;
namespace C = StockCol;

namespace {

// The parse result is unwrapped without a check, so the text has to be a well-formed number. Tests
// that take a total out of a "|" separated header do so just for kinds with totals, as the
// stocktaking's header has none.
Money M(const QString& t) { return Money::Parse(t).value(); }

// The argument is pasted into the SQL after FROM, so a caller may add a condition: the edit test
// passes the line table followed by " WHERE SpNote='晚了'".
qlonglong rows(const QString& table)
{
    return dm->ADOCon.Scalar(u"SELECT COUNT(*) FROM "_s + table).toLongLong();
}

// The stored lines of the kind, one text each: SH:code:three numbers.
QStringList storedLines(const TTradingKind& k)
{
    // The stocktaking keeps counted, book and difference where the other two kinds keep quantity,
    // price and amount. Both selections give three numbers in the order of the grid's columns, so
    // one text form serves the three kinds.
    const bool taking = k.id == tkStocktaking;
    QSqlQuery q = dm->ADOCon.Exec(u"SELECT SH, SpCode, %1 FROM %2 ORDER BY SH"_s.arg(
        taking ? u"SpPdQty, SpSysQty, SpQty"_s : u"SpQty, SpPrice, SpMoney"_s, k.lineTable));
    QStringList out;
    // The numbers are stored as whole ten-thousandths, 2.6 as 26000, so they go through Money to
    // come out as the decimal text the expectations are written in.
    while (q.next())
        out << u"%1:%2:%3:%4:%5"_s.arg(q.value(0).toString(), q.value(1).toString(),
                                        Money::fromVariant(q.value(2)).ToString(),
                                        Money::fromVariant(q.value(3)).ToString(),
                                        Money::fromVariant(q.value(4)).ToString());
    return out;
}

// Moves the cursor to the cell and returns the editor this opened, found as the visible line edit
// under the viewport; hidden ones are passed over. The result is null when the cell opened no
// editor.
QLineEdit* openEditor(TStringGrid* g, int col, int row)
{
    g->setFocus();
    g->SetCell(col, row);
    for (QLineEdit* e : g->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible())
            return e;
    return nullptr;
}

// Replaces the cell's text by real key presses, so that the editor's own key handling is part of
// the test. The cursor stays in the cell with the editor open: moving on, which makes the form
// work out the line, is left to the caller. A failed check here returns from this helper alone;
// the scenario that called it runs on with the failure recorded.
void typeIntoCell(TStringGrid* g, int col, int row, const QString& text)
{
    QLineEdit* ed = openEditor(g, col, row);
    QVERIFY2(ed, "the cell editor is open");
    ed->selectAll();
    QTest::keyClick(ed, Qt::Key_Delete);
    QTest::keyClicks(ed, text);
}

// A click on the cell, as the operator makes it.
void clickCell(TStringGrid* g, int col, int row)
{
    g->setFocus();
    // CellRect counts from the grid's corner and mouseClick from the viewport's, so the rectangle
    // is moved back by the viewport's position before its centre is taken.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                      g->CellRect(col, row).translated(-g->viewport()->pos()).center());
}

// The goods the next pick hands back.
QString gNextPick;
// Picks asked for since init(). A test compares the count before and after a key press to tell
// whether that key opened the picker.
int gPicks = 0;
QString gPickerKind; // the kind the picker was opened with last

} // namespace

// Qt Test runs init() and cleanup() around each data row, so a row starts with its own account set
// and absolute counts such as "one header stored" hold. A test sets up a ModalDriver with the
// answers to the questions it expects, in the order they come, and passes a scenario that works in
// the open form. Afterwards it compares the boxes shown, as "title|text", and then reads the
// tables. A box nobody expected therefore fails the test just as a missing one does.
class StockEntryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void newDocumentStored_data();
    void newDocumentStored();
    void editStoresTheGridsLines_data();
    void editStoresTheGridsLines();
    void checksBeforeSaving_data();
    void checksBeforeSaving();
    void storedArithmetic_data();
    void storedArithmetic();
    void startingPrice_data();
    void startingPrice();
    void stockOutQuestion_data();
    void stockOutQuestion();
    void stocktakingBarcodeInTheCell();
    void barcodeTwiceIsOneLine_data();
    void barcodeTwiceIsOneLine();
    void saveAndReview_data();
    void saveAndReview();
    void printsOnlyWhatIsStored_data();
    void printsOnlyWhatIsStored();
    void stocktakingLines();
    void stocktakingOneLinePerGoods();

private:
    // Opens the kind's form for a new document, runs `scenario` in it.
    void runNew(TTradingKindId kind, ModalDriver& driver, const std::function<void(TfrmStockBill&)>& scenario);
    // Opens the stored document for editing (as the list does), runs `scenario`.
    void runEdit(TTradingKindId kind, const QString& code, ModalDriver& driver,
                 const std::function<void(TfrmStockBill&)>& scenario);
    // Handler, type and the goods `code` on line `row` with quantity (or
    // counted quantity) `qty`.
    void fillHeader(TfrmStockBill& f);
    void putLine(TfrmStockBill& f, int row, const QString& code, const QString& qty);

    // Made in init() before anything touches dm, and given up in cleanup() after the pickers are
    // taken out.
    std::unique_ptr<FileAccountSet> fx_;
};

void StockEntryTest::init()
{
    fx_ = std::make_unique<FileAccountSet>();
    // Comes before the test's body, where single tests then set gSameRec, gNoOutStock, gIfCosPrice
    // or gCountSet to what they need.
    PlainEntrySettings();
    // S00001 has barcode 690001, purchase price 10, sale price 15, stock 10 and cost 5. The
    // expected prices, totals, differences and costs in the tables below are worked out from these
    // figures and from those of S00003 (4, 6, stock 5, cost 3).
    AddGoods(dm->ADOCon, {u"S00001"_s, u"690001"_s, u"10"_s, u"15"_s, u"10"_s, u"5"_s, u"红"_s, u"注S00001"_s});
    // Stock and cost are both 0.
    AddGoods(dm->ADOCon, {u"S00002"_s, u"690002"_s, u"2"_s, u"3"_s, u"0"_s, u"0"_s, u"红"_s, u"注S00002"_s});
    // Has no barcode, so the tests bring it in by the picker alone. Its stock of 5 is what the
    // stock question is measured against.
    AddGoods(dm->ADOCon, {u"S00003"_s, u""_s, u"4"_s, u"6"_s, u"5"_s, u"3"_s, u"红"_s, u"注S00003"_s});
    // The one type the tests use, for stock-in and stock-out alike; newDocumentStored() picks it
    // from the list, the other tests write its name into the field.
    dm->ADOCon.Execute(u"INSERT INTO ZlInOutType (ClassName) VALUES ('盘盈入库')"_s);
    // Answers the handler's pick button without a dialog, so edtEmpRightButtonClick() fills the
    // field at once.
    SetEmpPicker(testing_support::StoredEmployee(u"张三"_s));
    gPicks = 0;
    // Takes the place of the goods dialog: it answers with gNextPick, which a test sets before the
    // pick. For a scan the query is not opened here, and the row is looked for in what
    // dsQrySelectSp already holds.
    SetGoodsPicker([](const QString& kind, bool snScan) {
        ++gPicks;
        gPickerKind = kind;
        TGoodsPick p;
        if (!snScan)
            dm->dsQrySelectSp.Open(dm->ADOCon, u"SELECT * FROM ZlSpInfo WHERE SpCode=:c"_s, {{u"c"_s, gNextPick}});
        // The pick names its goods by row number in dsQrySelectSp, so the number is valid just as
        // long as that result stays open.
        const int row = dm->dsQrySelectSp.FindRow({u"SpCode"_s}, {gNextPick});
        // A goods that was not found gives an empty pick, as if nothing had been chosen.
        if (row < 0)
            return p;
        p.code = gNextPick;
        p.rows << row;
        return p;
    });
    // The lists are opened while there are no documents yet. A list that shows one row after a
    // save has therefore followed the save, and did not just read the table late.
    for (const TTradingKind* k : DocumentKinds())
        dm->FindRecordSet(k->listRecordSet)->Open(dm->ADOCon, Tdm::SQLOf(*dm->FindRecordSet(k->listRecordSet)));
}

void StockEntryTest::cleanup()
{
    // The goods picker works on dm, so both pickers are taken out before the account set goes.
    SetEmpPicker({});
    SetGoodsPicker({});
    fx_.reset();
}

void StockEntryTest::runNew(TTradingKindId kind, ModalDriver& driver,
                            const std::function<void(TfrmStockBill&)>& scenario)
{
    // The driver's dialog handler is passed on as an argument of its own, so a test has to set
    // driver.onDialog before it calls runNew().
    RunNewBill(driver, CreateBillForm(kind), scenario, TradingKind(kind).billFormName, driver.onDialog);
}

void StockEntryTest::runEdit(TTradingKindId kind, const QString& code, ModalDriver& driver,
                             const std::function<void(TfrmStockBill&)>& scenario)
{
    // EditRecord() loads the stored document into a newly made form, so each call starts from what
    // the tables hold and not from an earlier form's grid.
    RunInBillForm(driver, CreateBillForm(kind), [&](TfrmBaseBillInput& f) { f.EditRecord(code); }, scenario);
}

// Fills what the save asks for beside the lines. The type is written straight into its field,
// without its list; the stocktaking has no such field and its pointer is null.
void StockEntryTest::fillHeader(TfrmStockBill& f)
{
    f.edtEmpRightButtonClick();
    if (f.cbbType)
        f.cbbType->setText(u"盘盈入库"_s);
}

// Enters one line as an operator would. The order matters: the picker reads gNextPick during the
// click, and the pick goes into the line the cursor is on. The quantity can be typed only
// afterwards, since the pick itself puts a 1 there. The click on the note ends the entry.
void StockEntryTest::putLine(TfrmStockBill& f, int row, const QString& code, const QString& qty)
{
    gNextPick = code;
    f.strGrid->SetCell(C::Code, row);
    f.btnSelectSPClick();
    typeIntoCell(f.strGrid, C::Qty, row, qty);
    f.strGrid->SetCell(C::Note, row);
    clickCell(f.strGrid, C::Note, row);
}

// ---------------------------------------------------------------------------

void StockEntryTest::newDocumentStored_data()
{
    QTest::addColumn<TTradingKindId>("kind");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("typeField");   // "" without a type
    QTest::addColumn<QString>("titles");      // columns 6 to 8
    QTest::addColumn<QString>("captions");    // window|title|remark label|type label|window when viewed
    // Handler, summary and remark, then for the kinds with totals also the type, the amount and
    // the quantity. For the stock-in the amount is 2 × 10 + 1.5 × 4 = 26 and the quantity 2 + 1.5
    // = 3.5.
    QTest::addColumn<QString>("header");      // the stored header
    QTest::addColumn<QStringList>("lines");   // SH:code:three numbers

    // Lines: S00001 × 2 and S00003 × 1.5 (stocktaking: counted), each at
    // its kind's price (stock-in 10 and 4, stock-out 15 and 6).
    QTest::newRow("stock-in") << tkStockIn << u"TfrmSPRKBill"_s << u"cbbRKType"_s << u"数量|单价|金额"_s
                              << u"新建其它入库单|其它入库单|入库说明|入库类型|浏览其它入库单"_s
                              << u"张三|摘要|入库备注|盘盈入库|26|3.5"_s
                              << QStringList{u"1:S00001:2:10:20"_s, u"2:S00003:1.5:4:6"_s};
    // At sale prices the same two lines come to 2 × 15 + 1.5 × 6 = 39.
    QTest::newRow("stock-out") << tkStockOut << u"TfrmSPCKBill"_s << u"cbbCKType"_s << u"数量|单价|金额"_s
                               << u"新建商品出库单|其它出库单|出库说明|出库类型|浏览其它出库单"_s
                               << u"张三|摘要|出库备注|盘盈入库|39|3.5"_s
                               << QStringList{u"1:S00001:2:15:30"_s, u"2:S00003:1.5:6:9"_s};
    // The third number is counted less book: 2 − 10 = −8 and 1.5 − 5 = −3.5. Without a type and
    // totals the header ends at the remark, and the type label in the captions is empty.
    QTest::newRow("stocktaking") << tkStocktaking << u"TfrmKCPDBill"_s << QString() << u"实际库存|系统库存|损溢数量"_s
                                 << u"新建商品盘点单|库存盘点单|盘点说明||浏览商品盘点单"_s << u"张三|摘要|盘点备注"_s
                                 << QStringList{u"1:S00001:2:10:-8"_s, u"2:S00003:1.5:5:-3.5"_s};
}

// Follows one document from the form into the tables and back: it is entered and saved as a draft,
// its header and lines are read with SQL, and it is opened again for viewing.
void StockEntryTest::newDocumentStored()
{
    QFETCH(TTradingKindId, kind);
    QFETCH(QString, className);
    QFETCH(QString, typeField);
    QFETCH(QString, titles);
    QFETCH(QString, captions);
    QFETCH(QString, header);
    QFETCH(QStringList, lines);
    const TTradingKind& k = TradingKind(kind);
    const QStringList caption = captions.split(u'|');

    ModalDriver driver;
    driver.answers = {false}; // no review
    // The type's pick button opens the list of stock in/out types.
    driver.onDialog = [](QDialog& dlg) {
        // The name is checked first because the cast below does not check. Other dialogs are
        // turned away, so an unexpected one does not keep the test waiting.
        if (dlg.objectName() != u"frmGroup"_s)
            return int(QDialog::Rejected);
        auto& g = static_cast<TfrmGroup&>(dlg);
        // Chooses the list's current row, which here can only be the one type stored in init().
        g.DBGridDblClick();
        return int(QDialog::Accepted);
    };
    runNew(kind, driver, [&](TfrmStockBill& f) {
        // Shows that CreateBillForm() made the subclass belonging to the kind and not just some
        // stock form with the right texts.
        QCOMPARE(QString::fromLatin1(f.metaObject()->className()), className);
        QCOMPARE(f.windowTitle(), caption[0]);
        QCOMPARE(f.lbTitle->text(), caption[1]);
        QCOMPARE(f.lbRemark->text(), caption[2]);
        QCOMPARE(f.lbNote->text(), u"摘要说明"_s);
        QVERIFY(f.edtCode->text().startsWith(k.numberPrefix));
        QCOMPARE(QStringList({f.strGrid->Cells(6, 0), f.strGrid->Cells(7, 0), f.strGrid->Cells(8, 0)}).join(u'|'),
                 titles);
        // Ten columns, 0 to 9, the last being the note.
        for (int c = 0; c < 10; ++c)
            QCOMPARE(f.strGrid->columnWidth(c), k.billColWidths.at(c));
        QCOMPARE(f.edtSn->isVisible(), k.hasTotals);
        // Without totals the field does not exist at all, so code that reads edtMoney has to ask
        // for hasTotals, or for the form's class, first.
        QCOMPARE(f.edtMoney != nullptr, k.hasTotals);
        if (typeField.isEmpty()) {
            QVERIFY(!f.cbbType);
        } else {
            QCOMPARE(f.cbbType->objectName(), typeField);
            QCOMPARE(f.Label2->text(), caption[3]);
            // The list runs modally inside trigger() and is answered by onDialog above, so the
            // chosen type is in the field when the call returns.
            f.cbbType->findChild<QAction*>(typeField + u"Button"_s)->trigger();
            QCOMPARE(f.cbbType->text(), u"盘盈入库"_s);
        }
        f.edtEmpRightButtonClick();
        f.edtNote->setText(u"摘要"_s);
        f.edtRemark->setText(header.section(u'|', 2, 2));
        putLine(f, 1, u"S00001"_s, u"2"_s);
        putLine(f, 2, u"S00003"_s, u"1.5"_s);
        if (k.hasTotals) {
            // Totals are shown with two decimals, 26 as "26.00", whereas the stored values are
            // compared without trailing zeros.
            QCOMPARE(f.edtMoney->text(), M(header.section(u'|', 4, 4)).Format(u"0.00"_s));
            QCOMPARE(f.edtQty->text(), u"3.50"_s);
        }
        GrabIfAsked(f, k.billFormName + u".png"_s);
        f.btnSaveClick();
        // Once stored, the document is locked in this form: no second save and no typing in the
        // grid, but a next document can be begun.
        QVERIFY(!f.btnSave->isEnabled());
        QVERIFY(!f.strGrid->isEnabled());
        QVERIFY(f.btnAdd->isEnabled());
    });
    // The review question is the sole box, so no check before saving objected to the lines as
    // entered.
    QCOMPARE(driver.titledBoxes(u"|"_s), QStringList{u"系统询问|单据信息已成功存入草稿，审核后单据正式生效，是否审核？"_s});

    // The comparison of addresses gives 1 for the kind under test and 0 for the others: the save
    // wrote to its own header table and to no other kind's. It relies on TradingKind() handing out
    // the same objects as DocumentKinds().
    for (const TTradingKind* other : DocumentKinds())
        QCOMPARE(rows(other->headerTable), qlonglong(other == &k));
    // The columns are put together in the order of the fields in `header`, because the loop below
    // joins them by position.
    QString cols = k.handlerColumn + u","_s + k.noteColumn + u","_s + k.remarkColumn;
    if (k.hasInOutType)
        cols += u",InOutType,BillMoney,BillQty"_s;
    QSqlQuery h = dm->ADOCon.Exec(u"SELECT BillCode, IsSH, OperMan, dDate, %1 FROM %2"_s.arg(cols, k.headerTable));
    QVERIFY(h.next());
    // The number is the kind's prefix followed by today's date; what comes after the date is left
    // open.
    QVERIFY(h.value(0).toString().startsWith(k.numberPrefix + QDate::currentDate().toString(u"yyyyMMdd"_s)));
    QCOMPARE(h.value(1).toLongLong(), qlonglong(0));
    QCOMPARE(h.value(2).toString(), u"tester"_s);
    QStringList stored;
    // Columns 0 to 3 were checked above. From 4 on come handler, summary, remark and type as text;
    // 8 and 9 are amount and quantity and need Money to become decimals. The stocktaking's row
    // ends at column 6, so it does not reach the numbers.
    for (int i = 4; i < h.record().count(); ++i)
        stored << (i >= 8 ? Money::fromVariant(h.value(i)).ToString() : h.value(i).toString());
    QCOMPARE(stored.join(u'|'), header);
    QCOMPARE(storedLines(k), lines);
    QCOMPARE(GoodsCost(u"S00001"_s).count, M(u"10"_s)); // a draft moves nothing
    // The list shows the stored row.
    QCOMPARE(dm->FindRecordSet(k.listRecordSet)->RecordCount(), 1);

    // Viewed by its number: nothing to change.
    ModalDriver viewer;
    // Filled while the form is open and compared after it has closed.
    QStringList seen;
    // Here the dialog handed over is the bill form itself, so the handler does all the looking and
    // closes it again.
    viewer.onDialog = [&](QDialog& dlg) {
        auto& f = static_cast<TfrmStockBill&>(dlg);
        f.show();
        seen << f.windowTitle() << f.strGrid->Cells(C::Code, 2) << f.edtNote->text()
             << (f.imgYes->isHidden() ? u"draft"_s : u"reviewed"_s)
             << (f.btnSave->isHidden() && f.btnSh->isHidden() ? u"no save"_s : u"save"_s);
        // The sixth entry differs by kind: the stocktaking has no total fields to read, so the
        // state of its import button is noted instead. Either way the list has six entries to
        // compare.
        if (auto* pd = qobject_cast<TfrmKCPDBill*>(&f))
            seen << (pd->BitBtn1->isEnabled() ? u"import"_s : u"no import"_s);
        else
            seen << f.edtMoney->text() + u"/"_s + f.edtQty->text();
        GrabIfAsked(f, k.billFormName + u"-view.png"_s);
        f.close();
        return int(QDialog::Rejected);
    };
    // The query still stands on the header row, so the document is asked for by the number that
    // was really stored.
    CreateBillForm(kind)->ViewRecord(h.value(0).toString());
    QCOMPARE(seen, (QStringList{caption[4], u"S00003"_s, u"摘要"_s, u"draft"_s, u"no save"_s,
                                k.hasTotals ? M(header.section(u'|', 4, 4)).Format(u"0.00"_s) + u"/3.50"_s
                                            : u"no import"_s}));
}

// ---------------------------------------------------------------------------

void StockEntryTest::editStoresTheGridsLines_data()
{
    QTest::addColumn<TTradingKindId>("kind");
    QTest::addColumn<QString>("caption"); // the window's title in an edit
    QTest::newRow("stock-in") << tkStockIn << u"编辑其它入库单"_s;
    QTest::newRow("stock-out") << tkStockOut << u"编辑其它出库单"_s;
    QTest::newRow("stocktaking") << tkStocktaking << u"编辑商品盘点单"_s;
}

// Stores three lines, then edits the document three times: left unsaved, saved, and saved after
// somebody else's review. The stored lines are read again after each.
void StockEntryTest::editStoresTheGridsLines()
{
    QFETCH(TTradingKindId, kind);
    QFETCH(QString, caption);
    const TTradingKind& k = TradingKind(kind);
    QString code;
    {
        ModalDriver driver;
        driver.answers = {false};
        runNew(kind, driver, [&](TfrmStockBill& f) {
            fillHeader(f);
            putLine(f, 1, u"S00001"_s, u"1"_s);
            putLine(f, 2, u"S00002"_s, u"2"_s);
            putLine(f, 3, u"S00003"_s, u"3"_s);
            f.btnSaveClick();
            // The edits below find the document by this number.
            code = f.edtCode->text();
        });
    }
    const QStringList before = storedLines(k);
    QCOMPARE(before.size(), 3);

    // Deleting a line and emptying another, then closing unsaved: nothing changes.
    {
        ModalDriver driver; // "是" to the deletion
        runEdit(kind, code, driver, [&](TfrmStockBill& f) {
            QCOMPARE(f.windowTitle(), caption);
            f.strGrid->SetCell(C::Code, 2);
            f.mmDelClick();
            f.strGrid->Data().ClearRow(2); // the former line 3, its label gone with it
            QCOMPARE(f.strGrid->Cells(C::Code, 1), u"S00001"_s);
        });
        // The deletion is the one question: leaving with unsaved changes raises no further box.
        QCOMPARE(driver.titledBoxes(u"|"_s), QStringList{u"系统询问|是否真的要删除选中的信息行？删除后不能恢复。"_s});
    }
    QCOMPARE(storedLines(k), before);

    // The same, saved: the stored lines are exactly the grid's.
    {
        ModalDriver driver;
        driver.answers = {true, false}; // delete; no review
        runEdit(kind, code, driver, [&](TfrmStockBill& f) {
            f.strGrid->SetCell(C::Code, 2);
            f.mmDelClick();
            // Just the code is emptied; name, quantity and the rest of the line stay. A line
            // without a code is passed over by the save, neither stored nor reported as
            // incomplete.
            f.strGrid->Data().SetCells(C::Code, 2, QString()); // emptied: S00003's code gone
            f.edtRemark->setText(u"改过"_s);
            f.btnSaveClick();
            QVERIFY(!f.btnSave->isEnabled());
        });
    }
    // S00001 keeps its number 1 and its figures; the deleted and the emptied line are both gone
    // from the table.
    QCOMPARE(storedLines(k), QStringList{before.at(0)});
    QCOMPARE(dm->ADOCon.Scalar(u"SELECT %1 FROM %2"_s.arg(k.remarkColumn, k.headerTable)).toString(), u"改过"_s);
    // The edit replaced the document under its number and did not add a second one.
    QCOMPARE(rows(k.headerTable), qlonglong(1));

    // Reviewed meanwhile (from the list of another workstation): the edit is refused.
    {
        ModalDriver driver;
        runEdit(kind, code, driver, [&](TfrmStockBill& f) {
            // Written straight into the table while the form is open, so the form still takes the
            // document for a draft and the save has to find the new state in the database.
            dm->ADOCon.Execute(u"UPDATE %1 SET IsSH=1"_s.arg(k.headerTable));
            f.strGrid->SetCells(C::Note, 1, u"晚了"_s);
            f.btnSaveClick();
            // After the refusal the form stays as it was, with the save button still enabled.
            QVERIFY(f.btnSave->isEnabled());
        });
        // Two boxes in this order: the reason for the refusal, then the general failure text. The
        // review question does not follow a failed save.
        QCOMPARE(driver.titledBoxes(u"|"_s), (QStringList{u"系统警告|"_s + EditReviewedMessage(), u"错误提示|保存失败"_s}));
    }
    QCOMPARE(storedLines(k), QStringList{before.at(0)});
    // storedLines() does not read the note, so the comparison above would not notice the changed
    // one; it is looked for separately.
    QCOMPARE(rows(k.lineTable + u" WHERE SpNote='晚了'"_s), qlonglong(0));
}

// ---------------------------------------------------------------------------

void StockEntryTest::checksBeforeSaving_data()
{
    QTest::addColumn<TTradingKindId>("kind");
    // Names the one thing that checksBeforeSaving() leaves out or spoils.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");

    const QString incomplete = u"系统警告|表格中的商品资料填写不完整。"_s;
    // The kind, its incomplete-lines text and its missing-type text (none without a type).
    const QList<std::tuple<TTradingKindId, QString, QString>> kinds{
        {tkStockIn, incomplete, u"系统警告|请选择入库类型。"_s},
        {tkStockOut, incomplete, u"系统警告|请选择出库类型。"_s},
        {tkStocktaking, u"系统警告|表格中的商品资料填写不完整。如：数量等信息"_s, QString()}};
    for (const auto& [id, lines, noType] : kinds) {
        const QString name = TradingKind(id).billKind + u", "_s;
        QTest::newRow(qPrintable(name + u"no number"_s)) << id << u"number"_s << u"系统警告|单据编号不能为空。"_s;
        QTest::newRow(qPrintable(name + u"no handler"_s)) << id << u"handler"_s << u"系统警告|请选择经手人。"_s;
        // The stocktaking has an empty text here and so gets no such row.
        if (!noType.isEmpty())
            QTest::newRow(qPrintable(name + u"no type"_s)) << id << u"type"_s << noType;
        QTest::newRow(qPrintable(name + u"no line"_s)) << id << u"lines"_s << lines;
        QTest::newRow(qPrintable(name + u"a quantity that is no number"_s)) << id << u"badqty"_s << lines;
        QTest::newRow(qPrintable(name + u"a line without name"_s)) << id << u"noname"_s << lines;
    }
    QTest::newRow("SPRK, a line without price") << tkStockIn << u"noprice"_s << incomplete;
    QTest::newRow("KCPD, one goods twice") << tkStocktaking << u"twice"_s
                                           << u"系统警告|表格中已存在相同编码的货品信息，请重新选择。编码：s00001"_s;
}

void StockEntryTest::checksBeforeSaving()
{
    QFETCH(TTradingKindId, kind);
    QFETCH(QString, fault);
    QFETCH(QString, message);
    const TTradingKind& k = TradingKind(kind);
    // Allows one goods on several lines elsewhere. The stocktaking has to refuse the repeat in
    // spite of it.
    gSameRec = 1;

    ModalDriver driver;
    // A data row spoils just the piece named by `fault` and fills in the rest, so the expected box
    // can be traced to that one check.
    runNew(kind, driver, [&](TfrmStockBill& f) {
        // Every fault of the table at once; the check names the first.
        if (fault != u"handler"_s)
            f.edtEmpRightButtonClick();
        if (f.cbbType && fault != u"type"_s)
            f.cbbType->setText(u"盘盈入库"_s);
        if (fault == u"number"_s)
            f.edtCode->clear();
        // "1.2.3" consists of digits and points but is no number, so it is left to the check at
        // saving to stop it.
        if (fault != u"lines"_s)
            putLine(f, 1, u"S00001"_s, fault == u"badqty"_s ? u"1.2.3"_s : u"1"_s);
        TBillGridData& g = f.strGrid->Data();
        // Emptied in the grid's data after a proper pick, so the line still has its code and
        // quantity and is incomplete by the name alone.
        if (fault == u"noname"_s)
            g.SetCells(C::Name, 1, QString());
        if (fault == u"noprice"_s)
            g.SetCells(C::Price, 1, QString());
        if (fault == u"twice"_s) {
            // Past the picker, as a typed code.
            g.SetCells(C::Code, 3, u"s00001"_s);
            for (int c : {C::Name, C::Counted, C::Book})
                g.SetCells(c, 3, g.Cells(c, 1));
            f.strGrid->SetCell(C::Note, 3);
            clickCell(f.strGrid, C::Note, 3);
        }
        f.btnSaveClick();
        // A refused save leaves the form open to typing, so the operator can correct the entry and
        // try again.
        QVERIFY(f.btnSave->isEnabled());
        QVERIFY(f.strGrid->isEnabled());
    });
    QCOMPARE(driver.titledBoxes(u"|"_s), QStringList{message});
    // The checks come before any writing: neither a header nor a single line has been stored.
    QCOMPARE(rows(k.headerTable), qlonglong(0));
    QCOMPARE(rows(k.lineTable), qlonglong(0));
}

// ---------------------------------------------------------------------------

void StockEntryTest::storedArithmetic_data()
{
    QTest::addColumn<TTradingKindId>("kind");
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("amount"); // typed with the cursor staying in the amount column
    QTest::addColumn<QString>("line");   // stored quantity:price:amount
    // A typed price is shown as typed, "3.333"; one worked out from the amount is shown with two
    // decimals, "2.50".
    QTest::addColumn<QString>("priceShown");

    // The stocktaking is left out, having neither price nor amount.
    for (TTradingKindId id : {tkStockIn, tkStockOut}) {
        const QString n = TradingKind(id).billKind + u", "_s;
        // 3 × 3.333 = 9.999 is stored as the amount 10, while the price keeps its three decimals.
        QTest::newRow(qPrintable(n + u"3 x 3.333"_s)) << id << u"3"_s << u"3.333"_s << QString() << u"3:3.333:10"_s
                                                      << u"3.333"_s;
        // The typed amount wins over the typed price: 10 ÷ 4 = 2.5 replaces the 1.
        QTest::newRow(qPrintable(n + u"amount 10 over 4"_s)) << id << u"4"_s << u"1"_s << u"10"_s << u"4:2.5:10"_s
                                                             << u"2.50"_s;
        // With a quantity of 0 there would be nothing to divide by. It becomes 1, and the price 10
        // ÷ 1 = 10.
        QTest::newRow(qPrintable(n + u"quantity 0 becomes 1"_s)) << id << u"0"_s << u"1"_s << u"10"_s
                                                                 << u"1:10:10"_s << u"10.00"_s;
    }
}

void StockEntryTest::storedArithmetic()
{
    QFETCH(TTradingKindId, kind);
    QFETCH(QString, qty);
    QFETCH(QString, price);
    QFETCH(QString, amount);
    QFETCH(QString, line);
    QFETCH(QString, priceShown);
    const TTradingKind& k = TradingKind(kind);

    ModalDriver driver;
    driver.answers = {false};
    runNew(kind, driver, [&](TfrmStockBill& f) {
        fillHeader(f);
        putLine(f, 1, u"S00001"_s, qty);
        typeIntoCell(f.strGrid, C::Price, 1, price);
        if (!amount.isEmpty()) {
            // Typed over the amount; the click that leaves the cursor there derives the price.
            f.strGrid->Data().SetCells(C::Amount, 1, amount);
            clickCell(f.strGrid, C::Amount, 1);
        } else {
            // Leaving the price for the note works the other way round: the amount is derived from
            // quantity and price.
            clickCell(f.strGrid, C::Note, 1);
        }
        QCOMPARE(f.strGrid->Cells(C::Price, 1), priceShown);
        f.btnSaveClick();
    });
    QCOMPARE(storedLines(k), QStringList{u"1:S00001:"_s + line});
    // The figures are chosen so that the one line comes to 10 in all the rows, hence the fixed
    // total.
    QCOMPARE(Money::fromVariant(dm->ADOCon.Scalar(u"SELECT BillMoney FROM "_s + k.headerTable)), M(u"10"_s));
}

// ---------------------------------------------------------------------------

void StockEntryTest::startingPrice_data()
{
    QTest::addColumn<TTradingKindId>("kind");
    QTest::addColumn<int>("ifCosPrice");
    QTest::addColumn<QString>("price");
    QTest::newRow("stock-in, purchase price") << tkStockIn << 0 << u"10"_s;
    // The setting replaces the purchase price 10 by the goods' cost 5.
    QTest::newRow("stock-in, IfCosPrice: the cost") << tkStockIn << 1 << u"5"_s;
    QTest::newRow("stock-out, sale price") << tkStockOut << 0 << u"15"_s;
    // The sale price 15 stays, whatever the setting.
    QTest::newRow("stock-out, IfCosPrice plays no part") << tkStockOut << 1 << u"15"_s;
}

void StockEntryTest::startingPrice()
{
    QFETCH(TTradingKindId, kind);
    QFETCH(int, ifCosPrice);
    QFETCH(QString, price);
    // Set before the form is opened, so it is in force from the first pick on.
    gIfCosPrice = ifCosPrice;
    ModalDriver driver;
    runNew(kind, driver, [&](TfrmStockBill& f) {
        // Picks by hand and not with putLine(), which would type over the quantity and move the
        // cursor, the very things looked at here.
        gNextPick = u"S00001"_s;
        f.strGrid->SetCell(C::Code, 1);
        f.btnSelectSPClick();
        QCOMPARE(f.strGrid->Cells(C::Qty, 1), u"1"_s);
        QCOMPARE(f.strGrid->Data().Value(C::Price, 1), M(price));
        QCOMPARE(f.strGrid->Cells(C::Note, 1), u"注S00001"_s);
        QCOMPARE(gPickerKind, TradingKind(kind).pickKind); // the price column of the kind shown
        // The cursor waits in the quantity.
        QCOMPARE(f.strGrid->Col(), C::Qty);
    });
}

// ---------------------------------------------------------------------------

void StockEntryTest::stockOutQuestion_data()
{
    QTest::addColumn<int>("noOutStock");
    QTest::addColumn<QString>("lines");   // code:qty, ...; stock S00003 5
    QTest::addColumn<QString>("answers"); // y/n to the questions
    QTest::addColumn<int>("asked");
    QTest::addColumn<bool>("stored");

    QTest::newRow("setting off") << 0 << u"S00003:6"_s << QString() << 0 << true;
    QTest::newRow("above stock, no") << 1 << u"S00003:6"_s << u"n"_s << 1 << false;
    QTest::newRow("above stock, yes") << 1 << u"S00003:6"_s << u"y"_s << 1 << true;
    // Together the lines take 6 out of a stock of 5, but the question compares line by line, and 3
    // is not above 5.
    QTest::newRow("two lines of 3, each alone") << 1 << u"S00003:3,S00003:3"_s << QString() << 0 << true;
}

void StockEntryTest::stockOutQuestion()
{
    QFETCH(int, noOutStock);
    QFETCH(QString, lines);
    QFETCH(QString, answers);
    QFETCH(int, asked);
    QFETCH(bool, stored);
    const TTradingKind& k = TradingKind(tkStockOut);
    gNoOutStock = noOutStock;
    // Needed by the row that enters S00003 on two lines.
    gSameRec = 1;

    ModalDriver driver;
    for (const QString& a : answers.split(u',', Qt::SkipEmptyParts))
        driver.answers << (a == u"y"_s);
    // Comes after the answers to the stock question, as the review is asked about after the save.
    // Where the operator says no to the stock question, this answer is left unused.
    driver.answers << false; // no review
    runNew(tkStockOut, driver, [&](TfrmStockBill& f) {
        fillHeader(f);
        int row = 1;
        for (const QString& l : lines.split(u','))
            putLine(f, row++, l.section(u':', 0, 0), l.section(u':', 1));
        f.btnSaveClick();
        QCOMPARE(!f.btnSave->isEnabled(), stored);
        // Whatever was answered, the quantity is not cut down to the stock.
        QCOMPARE(f.strGrid->Cells(C::Qty, 1), lines.section(u',', 0, 0).section(u':', 1)); // kept as typed
    });
    QStringList expected;
    for (int i = 0; i < asked; ++i)
        expected << u"系统询问|商品【S00003】的当前出库数量大于该商品的库存数量，是否继续保存该单据？"_s;
    // The review question belongs to a stored document, so its absence also shows that the save
    // was given up.
    if (stored)
        expected << u"系统询问|单据信息已成功存入草稿，审核后单据正式生效，是否审核？"_s;
    QCOMPARE(driver.titledBoxes(u"|"_s), expected);
    QCOMPARE(rows(k.headerTable), qlonglong(stored));
    // The lines are separated by commas, so their number is the commas plus one.
    QCOMPARE(rows(k.lineTable), stored ? qlonglong(lines.count(u',') + 1) : 0);
}

// ---------------------------------------------------------------------------

void StockEntryTest::barcodeTwiceIsOneLine_data()
{
    QTest::addColumn<TTradingKindId>("kind");
    QTest::addColumn<QString>("how"); // the second scan: barcode field or a total field
    QTest::addColumn<QString>("qty"); // after both
    QTest::newRow("stock-in") << tkStockIn << u"sn"_s << u"2"_s;
    QTest::newRow("stock-in, Enter in a total") << tkStockIn << u"total"_s << u"2"_s;
    QTest::newRow("stock-out") << tkStockOut << u"sn"_s << u"2"_s;
    // In the stock-out, Enter in a total field does not repeat the scan, so the quantity stays at
    // 1.
    QTest::newRow("stock-out, Enter in a total does nothing") << tkStockOut << u"total"_s << u"1"_s;
}

void StockEntryTest::barcodeTwiceIsOneLine()
{
    QFETCH(TTradingKindId, kind);
    QFETCH(QString, how);
    QFETCH(QString, qty);
    ModalDriver driver;
    runNew(kind, driver, [&](TfrmStockBill& f) {
        f.edtSn->setText(u"690001"_s);
        QTest::keyClick(f.edtSn, Qt::Key_Return);
        QCOMPARE(f.strGrid->Cells(C::Code, 1), u"S00001"_s);
        if (how == u"sn"_s) {
            // The barcode is not typed again: it is still in the field after the first scan, and a
            // second Enter reads it once more.
            QTest::keyClick(f.edtSn, Qt::Key_Return);
        } else {
            f.edtQty->setFocus();
            // In the stock-in, Enter in this field scans what the barcode field holds, just as
            // Enter in the barcode field does.
            QTest::keyClick(f.edtQty, Qt::Key_Return);
        }
        QCOMPARE(f.strGrid->Cells(C::Code, 2), QString());
        QCOMPARE(f.strGrid->Data().Value(C::Qty, 1), M(qty));
        QCOMPARE(f.edtQty->text(), M(qty).Format(u"0.00"_s));
    });
    QCOMPARE(driver.titledBoxes(u"|"_s), QStringList());
}

// ---------------------------------------------------------------------------

void StockEntryTest::saveAndReview_data()
{
    QTest::addColumn<TTradingKindId>("kind");
    QTest::addColumn<bool>("unknownGoods"); // a line whose goods is not stored
    // For the stock-in the cost is the weighted average: (10 × 5 + 2 × 8) ÷ 12 = 66 ÷ 12 = 5.5.
    // Quantities add up to 10 + 2 = 12.
    QTest::addColumn<QString>("stock");     // S00001 after: count:cost
    QTest::addColumn<QStringList>("messages");

    const QString ask = u"系统询问|单据信息已成功存入草稿，审核后单据正式生效，是否审核？"_s;
    const QString ok = u"友情提示|单据信息已审核入账成功。"_s;
    const QString failed = u"错误提示|单据审核失败，请关闭该窗口，刷新后重试。"_s;
    // S00001: stock 10 at cost 5; the line 2 at 8 (stocktaking: counted 12).
    QTest::newRow("stock-in moves the cost") << tkStockIn << false << u"12:5.5"_s << QStringList{ask, ok};
    // 10 − 2 = 8. The line's price of 8 has no part in the cost, which stays at 5.
    QTest::newRow("stock-out leaves the cost") << tkStockOut << false << u"8:5"_s << QStringList{ask, ok};
    // The difference 12 − 10 = 2 is added to the stock, which gives the counted 12; the cost is
    // untouched.
    QTest::newRow("stocktaking adds the difference") << tkStocktaking << false << u"12:5"_s << QStringList{ask, ok};
    for (TTradingKindId id : {tkStockIn, tkStockOut, tkStocktaking}) {
        const TTradingKind& k = TradingKind(id);
        QTest::newRow(qPrintable(k.billKind + u", missing goods rolls back"_s))
            << id << true << u"10:5"_s
            << QStringList{ask, (k.formReviewFailIsError ? u"错误提示|"_s : u"系统警告|"_s) + k.formReviewFailPrefix,
                           failed};
    }
}

void StockEntryTest::saveAndReview()
{
    QFETCH(TTradingKindId, kind);
    QFETCH(bool, unknownGoods);
    QFETCH(QString, stock);
    QFETCH(QStringList, messages);
    const TTradingKind& k = TradingKind(kind);
    const bool taking = kind == tkStocktaking;

    ModalDriver driver;
    driver.answers = {true}; // review
    runNew(kind, driver, [&](TfrmStockBill& f) {
        fillHeader(f);
        putLine(f, 1, u"S00001"_s, taking ? u"12"_s : u"2"_s);
        if (!taking)
            typeIntoCell(f.strGrid, C::Price, 1, u"8"_s);
        if (unknownGoods) {
            putLine(f, 2, u"S00002"_s, u"1"_s);
            // Overwritten after a proper pick, so the line is complete and gets past the checks at
            // saving. The unknown code is met only by the review.
            f.strGrid->SetCells(C::Code, 2, u"NOSUCH"_s);
        }
        clickCell(f.strGrid, C::Note, 1);
        f.btnSaveClick();
        // The mark of a reviewed document and the review button go opposite ways: after a failed
        // review the draft can be reviewed again from the same form.
        QCOMPARE(f.imgYes->isVisible(), !unknownGoods);
        QCOMPARE(f.btnSh->isEnabled(), unknownGoods);
    });
    QStringList shown = driver.titledBoxes(u"|"_s);
    // The size is tested first, so that a wrong number of boxes shows up in the comparison below
    // and not as an index out of range.
    if (unknownGoods && shown.size() == 3)
        shown[1] = shown[1].left(messages[1].size()); // the posting's own reason follows the prefix
    QCOMPARE(shown, messages);
    QCOMPARE(GoodsCost(u"S00001"_s), (TStockCost{M(stock.section(u':', 0, 0)), M(stock.section(u':', 1))}));
    // A failed review takes back the posting but not the save: the document is still there, as a
    // draft.
    QCOMPARE(dm->ADOCon.Scalar(u"SELECT IsSH FROM "_s + k.headerTable).toLongLong(), qlonglong(!unknownGoods));
    // The list's row follows the review.
    TRecordSet* list = dm->FindRecordSet(k.listRecordSet);
    QCOMPARE(list->RecordCount(), 1);
    QCOMPARE(list->FieldAt(0, u"IsSH"_s).AsBoolean(), !unknownGoods);
}

// ---------------------------------------------------------------------------

void StockEntryTest::printsOnlyWhatIsStored_data()
{
    QTest::addColumn<TTradingKindId>("kind");
    QTest::newRow("stock-in") << tkStockIn;
    QTest::newRow("stock-out") << tkStockOut;
    QTest::newRow("stocktaking") << tkStocktaking;
}

void StockEntryTest::printsOnlyWhatIsStored()
{
    QFETCH(TTradingKindId, kind);
    const TTradingKind& k = TradingKind(kind);
    const QString tmpl = BillTypeInfo(k.printKind).templateName + u".jxr"_s;
    // The form prints from the Reports folder of the account set's application directory, so the
    // template is put there first. The copy fails if the file is already there, which the new
    // account set of each data row rules out.
    QVERIFY(QFile::copy(QStringLiteral(JXC_SOURCE_DIR "/resources/Reports/") + tmpl, fx_->app().file(u"Reports/"_s + tmpl)));
    ModalDriver driver;
    driver.answers = {false};
    QStringList reports;
    driver.onDialog = [&](QDialog& dlg) {
        // The report window is told from other dialogs by its class. Both are closed with
        // Rejected, so nothing waits for an operator.
        if (auto* r = qobject_cast<TfrmReport*>(&dlg))
            reports << QFileInfo(r->ReportFileName()).completeBaseName();
        return int(QDialog::Rejected);
    };
    runNew(kind, driver, [&](TfrmStockBill& f) {
        fillHeader(f);
        putLine(f, 1, u"S00001"_s, u"1"_s);
        f.btnPrintClick(); // not stored yet
        QVERIFY(reports.isEmpty());
        f.btnSaveClick();
        // A stored draft is enough for printing: the review was declined and the report opens all
        // the same.
        f.btnPrintClick();
    });
    QCOMPARE(driver.titledBoxes(u"|"_s),
             (QStringList{u"系统警告|不能执行打印，系统找不到该单据，请保存本单据再执行打印。"_s,
                          u"系统询问|单据信息已成功存入草稿，审核后单据正式生效，是否审核？"_s}));
    // One report from two presses of the button, and it was made from the kind's own template.
    QCOMPARE(reports, QStringList{BillTypeInfo(k.printKind).templateName});
}

void StockEntryTest::stocktakingLines()
{
    // Shows quantities as whole numbers, so that the shown difference and the stored one can be
    // told apart below.
    gCountSet = u"0."_s;
    ModalDriver driver;
    driver.answers = {false};
    runNew(tkStocktaking, driver, [&](TfrmStockBill& sf) {
        auto& f = static_cast<TfrmKCPDBill&>(sf);
        QVERIFY(f.BitBtn1->isEnabled());
        QCOMPARE(f.BitBtn1->text(), u"导入盘点机数据"_s);
        const QList<QLabel*> tips = f.pnlTip->findChildren<QLabel*>();
        QCOMPARE(tips.size(), 2);
        QVERIFY(tips[0]->text().startsWith(u"1.盘点前请停止所有出入单据的录入操作"_s));
        QVERIFY(tips[1]->text().startsWith(u"2.请把实际的盘点数量填在实际库存列即可"_s));
        QVERIFY(!f.edtSn->isVisible());
        // A picked goods: counted 1, book its stock, the difference at the next click.
        gNextPick = u"S00003"_s;
        f.strGrid->SetCell(C::Code, 1);
        f.btnSelectSPClick();
        QCOMPARE(f.strGrid->Cells(C::Counted, 1), u"1"_s);
        QCOMPARE(f.strGrid->Cells(C::Book, 1), u"5"_s);
        QCOMPARE(f.strGrid->Cells(C::Diff, 1), u"-4"_s);
        // Only the counted quantity takes typing, and digits only.
        QCOMPARE(f.KindInfo().editable, (QList<int>{1, 6, 9}));
        // counted 2.6 against book 1.
        f.strGrid->Data().SetCells(C::Book, 1, u"1"_s);
        // The editor is kept open across the next steps because the Enter below has to reach it,
        // not the grid.
        QLineEdit* ed = openEditor(f.strGrid, C::Counted, 1);
        QVERIFY(ed);
        ed->selectAll();
        QTest::keyClick(ed, Qt::Key_Delete);
        // The letter is dropped while typing and the rest goes in, which leaves "2.6".
        QTest::keyClicks(ed, u"2a.6"_s);
        QCOMPARE(f.strGrid->Cells(C::Counted, 1), u"2.6"_s);
        QTest::keyClick(ed, Qt::Key_Return); // to the note
        QCOMPARE(f.strGrid->Col(), C::Note);
        // 2.6 − 1 = 1.6, shown as 2 in the format set above. The stored line at the end must still
        // hold 1.6, so the difference is not taken from the shown text.
        QCOMPARE(f.strGrid->Cells(C::Diff, 1), u"2"_s);
        // The book quantity can be entered as a cell but opens no editor, since its column is not
        // among the editable ones.
        f.strGrid->SetCell(C::Book, 1);
        QVERIFY(!f.strGrid->Editing());
        f.edtEmpRightButtonClick();
        f.btnSaveClick();
    });
    QCOMPARE(storedLines(TradingKind(tkStocktaking)), QStringList{u"1:S00003:2.6:1:1.6"_s});
}

void StockEntryTest::stocktakingOneLinePerGoods()
{
    gSameRec = 1; // allows a goods twice elsewhere
    ModalDriver driver;
    runNew(tkStocktaking, driver, [&](TfrmStockBill& f) {
        gNextPick = u"S00001"_s;
        f.strGrid->SetCell(C::Code, 1);
        f.btnSelectSPClick();
        // The picker again on the next line.
        f.strGrid->SetCell(C::Code, 2);
        // gNextPick is still S00001, so this is the same goods again; the line must stay empty.
        f.btnSelectSPClick();
        QCOMPARE(f.strGrid->Cells(C::Code, 2), QString());
        // The keyword search from the code cell.
        QLineEdit* ed = openEditor(f.strGrid, C::Code, 2);
        QVERIFY(ed);
        QTest::keyClicks(ed, u"S00001"_s);
        // Counted just before the Enter, so the picks made above do not matter.
        const int picks = gPicks;
        QTest::keyClick(ed, Qt::Key_Return);
        QCOMPARE(gPicks, picks + 1);
        QCOMPARE(gPickerKind, QString()); // neither price column
        // The refused goods leaves the line without a name; the typed code is cleared next, before
        // another one is tried.
        QCOMPARE(f.strGrid->Cells(C::Name, 2), QString());
        // Another goods by keyword goes in.
        f.strGrid->Data().SetCells(C::Code, 2, QString());
        ed = openEditor(f.strGrid, C::Code, 2);
        QTest::keyClicks(ed, u"S00003"_s);
        // Set before Enter is pressed, because the search reads it at that moment.
        gNextPick = u"S00003"_s;
        QTest::keyClick(ed, Qt::Key_Return);
        QCOMPARE(f.strGrid->Cells(C::Name, 2), u"商品S00003"_s);
        // After a pick the cursor waits where the counted quantity is typed.
        QCOMPARE(f.strGrid->Col(), C::Counted);
        // An Enter that moves on opens no search on the next line.
        const int before = gPicks;
        f.strGrid->SetCell(C::Note, 1);
        QTest::keyClick(f.strGrid, Qt::Key_Return);
        QCOMPARE(f.strGrid->Row(), 2);
        QCOMPARE(f.strGrid->Col(), C::Code);
        QCOMPARE(gPicks, before);
    });
    const QString same = u"系统警告|表格中已存在相同编码的货品信息，请重新选择。编码：S00001"_s;
    // One warning for the picker and one for the keyword search; both ways lead through the same
    // check.
    QCOMPARE(driver.titledBoxes(u"|"_s), (QStringList{same, same}));
}

// A barcode scanned into a stocktaking's code cell brings the goods in as a
// pick does, with its book stock, so the count can be saved; the same
// barcode again is the same goods, refused as a second pick is.
void StockEntryTest::stocktakingBarcodeInTheCell()
{
    // Read as stored, in ten-thousandths, so it is turned into a quantity with FromRaw below.
    const QString book = dm->ADOCon.Scalar(u"SELECT SpCount FROM ZlSpInfo WHERE SpCode='S00001'"_s).toString();
    ModalDriver driver;
    driver.answers = {false}; // no review
    runNew(tkStocktaking, driver, [&](TfrmStockBill& f) {
        // Scans the same barcode into both lines: the first is taken, the second refused.
        for (int row : {1, 2}) {
            f.strGrid->SetCell(C::Note, row); // the editor opens on entering the cell
            QLineEdit* ed = openEditor(f.strGrid, C::Code, row);
            QVERIFY(ed);
            QTest::keyClicks(ed, u"690001"_s);
            QTest::keyClick(ed, Qt::Key_Return);
        }
        QCOMPARE(f.strGrid->Cells(C::Code, 1), u"S00001"_s);
        QCOMPARE(f.strGrid->Cells(C::Counted, 1), u"1"_s);
        QCOMPARE(f.strGrid->Data().Value(C::Book, 1), Money::FromRaw(book.toLongLong()));
        // Counted 1 less the book stock of 10 gives −9, already worked out without the cursor
        // having been moved by the test.
        QCOMPARE(f.strGrid->Data().Value(C::Diff, 1), Money::FromInt(1) - Money::FromRaw(book.toLongLong()));
        QCOMPARE(f.strGrid->Cells(C::Name, 2), QString());
        // The refused barcode is still in the cell; it is cleared so that the save meets one
        // complete line and an empty one.
        f.strGrid->Data().SetCells(C::Code, 2, QString());
        fillHeader(f);
        f.btnSaveClick();
        QVERIFY(!f.btnSave->isEnabled());
    });
    // The warning for the second scan comes first, then the review question, which shows that the
    // save went through.
    QCOMPARE(driver.titledBoxes(u"|"_s),
             (QStringList{u"系统警告|表格中已存在相同编码的货品信息，请重新选择。编码：S00001"_s,
                          u"系统询问|单据信息已成功存入草稿，审核后单据正式生效，是否审核？"_s}));
    QCOMPARE(rows(TradingKind(tkStocktaking).lineTable), qlonglong(1));
}

JXC_TEST(StockEntryTest)

} // namespace tst_StockEntryTest
#include "tst_StockEntryTest.moc"
