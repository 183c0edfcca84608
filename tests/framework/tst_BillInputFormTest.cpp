// The document entry base: the save-review-print flow by the settings and
// the review right (also when the rights cannot be read), the review button
// before a save, Enter through the grid up to the save on the last line,
// goods lines from a scanned barcode on a real account set, line deletion
// with the numbers travelling with their lines, and the window file of the
// form.
#include "core/IniFile.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "framework/UnitBaseBillInputForm.h"
#include "support/Fixtures.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <memory>

namespace tst_BillInputFormTest {

using namespace Qt::StringLiterals;
using namespace testing_support;
namespace C = TradingCol;

namespace {

// A purchase document whose store, review and print steps are counted and whose results the test
// sets, while grid, rights and the save flow itself come from the base class.
class TTestBill : public TfrmBaseBillInput {
public:
    // The object name also names the window file, GridDB/frmTestBill.ini, which the window tests
    // at the end read and write.
    TTestBill() : TfrmBaseBillInput(TBillKind::CKJH)
    {
        setObjectName(u"frmTestBill"_s);
        InitGrid();
    }
    bool storeOk = true;
    bool reviewOk = true;
    int stores = 0, reviews = 0, prints = 0;

    // The comma operator counts the call first and then returns storeOk, so a failed store is
    // counted as well.
    bool SaveAddBill() override { return ++stores, storeOk; }
    bool SaveEditBill() override { return ++stores, storeOk; }
    // With reviewOk false the base review is skipped by the short circuit and the result is false.
    // With it true the base still decides, so both must agree before the review counts as done.
    bool ConfirmBill() override
    {
        ++reviews;
        return reviewOk && TfrmBaseBillInput::ConfirmBill();
    }
    void PrintBill() override { ++prints; }
    // Rights are applied after the base has shown the form, under the module name mmCKJH. The rows
    // that saveFlow inserts into ZlUserModule use the same name; with another one they would not
    // touch btnSh.
    void FormShow() override
    {
        TfrmBaseBillInput::FormShow();
        ApplyFormRights(u"mmCKJH"_s);
    }
    // The mode is set before NewBill, so the blank document is built as an added one.
    void AddRecord() override
    {
        FOpt = otAdd;
        NewBill();
    }
    using TfrmBaseBillInput::FDeletedSH;
    using TfrmBaseBillInput::FOpt;
};

// The two prices differ on purpose, so a line shows which one was taken: S00003 with "30" and
// "8.25" gives 30 normally and 8.25 under the cost setting. The amounts must parse, since value()
// is taken without a test.
void addGoods(const QString& code, const QString& sn, const char* price, const char* cos)
{
    dm->ADOCon.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpSn, SpDw, SpPrice, SpOutPrice, SpCosPrice, SpNote) "
                       "VALUES (:c, :n, :s, '个', :p, 0, :k, '注')"_s,
                       {{u"c"_s, code}, {u"n"_s, u"商品"_s + code}, {u"s"_s, sn},
                        {u"p"_s, QVariant::fromValue(Money::Parse(QString::fromLatin1(price)).value())},
                        {u"k"_s, QVariant::fromValue(Money::Parse(QString::fromLatin1(cos)).value())}});
}

} // namespace

// Each test function and each data row gets its own account set from init, so a test may drop a
// table or insert rights without disturbing the next.
class BillInputFormTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void saveFlow_data();
    void saveFlow();
    void unreadableRightsAllowNoReview();
    void reviewButtonBeforeSave();
    void enterWalksTheLinesAndSavesOnTheLast();
    void barcodeLines();
    void pickedGoodsWarnings();
    void viewedDocumentTakesNoBarcode();
    void deletedLineKeepsNumbersAndWaitsForTheSave();
    void windowFile();
    void windowSizeSurvivesAnOpening_data();
    void windowSizeSurvivesAnOpening();

private:
    std::unique_ptr<FileAccountSet> fx_;
};

void BillInputFormTest::init()
{
    fx_ = std::make_unique<FileAccountSet>(QString());
}

// The picker of barcodeLines captures local variables by reference, and they are gone once the
// test returns. Removing it here keeps a later scan from calling into them.
void BillInputFormTest::cleanup()
{
    SetGoodsPicker({});
    fx_.reset();
}

// With the right to review, saveAndSh 1 reviews at once and 0 asks first; without it both store a
// draft. The answers column feeds the question box, and popPrint 1 prints unless the store or the
// review failed.
void BillInputFormTest::saveFlow_data()
{
    QTest::addColumn<int>("saveAndSh");
    QTest::addColumn<bool>("mayReview");
    QTest::addColumn<bool>("storeOk");
    QTest::addColumn<bool>("reviewOk");
    QTest::addColumn<int>("popPrint");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("reviews");
    QTest::addColumn<int>("prints");

    const QString ask = u"系统询问|单据信息已成功存入草稿，审核后单据正式生效，是否审核？"_s;
    const QString draft = u"友情提示|单据已成功存入草稿。"_s;
    const QString failed = u"错误提示|单据审核失败，请关闭该窗口，刷新后重试。"_s;
    QTest::newRow("review at once, print") << 1 << true << true << true << 1 << QList<bool>{}
                                           << QStringList{u"友情提示|单据信息已保存并审核入账成功。"_s} << 1 << 1;
    QTest::newRow("review at once fails: no print") << 1 << true << true << false << 1 << QList<bool>{}
                                                    << QStringList{failed} << 1 << 0;
    // Lacking the right turns an immediate review into a plain draft, not an error, and the print
    // setting still applies: 0 reviews, 1 print.
    QTest::newRow("review at once without the right") << 1 << false << true << true << 1 << QList<bool>{}
                                                      << QStringList{draft} << 0 << 1;
    QTest::newRow("asked, yes") << 0 << true << true << true << 1 << QList<bool>{true}
                                << QStringList{ask, u"友情提示|单据信息已审核入账成功。"_s} << 1 << 1;
    QTest::newRow("asked, yes, review fails") << 0 << true << true << false << 0 << QList<bool>{true}
                                              << QStringList{ask, failed} << 1 << 0;
    // Declining the review is no failure, so the draft is still printed, and no further box
    // follows the question.
    QTest::newRow("asked, no, prints silently") << 0 << true << true << true << 1 << QList<bool>{false}
                                                << QStringList{ask} << 0 << 1;
    QTest::newRow("asked, no") << 0 << true << true << true << 0 << QList<bool>{false} << QStringList{ask} << 0 << 0;
    QTest::newRow("draft without the right") << 0 << false << true << true << 0 << QList<bool>{}
                                             << QStringList{draft} << 0 << 0;
    // Review and print are both switched on here, yet a failed store must stop the flow before
    // either: one error box, 0 reviews, 0 prints.
    QTest::newRow("store failed") << 1 << true << false << true << 1 << QList<bool>{}
                                  << QStringList{u"错误提示|保存失败"_s} << 0 << 0;
}

void BillInputFormTest::saveFlow()
{
    QFETCH(int, saveAndSh);
    QFETCH(bool, mayReview);
    QFETCH(bool, storeOk);
    QFETCH(bool, reviewOk);
    QFETCH(int, popPrint);
    QFETCH(QList<bool>, answers);
    QFETCH(QStringList, expected);
    QFETCH(int, reviews);
    QFETCH(int, prints);

    gSaveAndSh = saveAndSh;
    gSavedPopPrint = popPrint;
    CurUserCode = u"u1"_s;
    auto restore = qScopeGuard([] { CurUserCode = QString(); });
    // The two rows give user u1 the document form but set CanPop to 0 for btnSh, the review button
    // inside it. The other cases run without these rows and expect the button enabled.
    if (!mayReview)
        dm->ADOCon.Execute(u"INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, ModuleEnName, IfForm, CanPop) VALUES "
                           "('u1', 301, 3, 'mmCKJH', 1, 1), ('u1', 30107, 301, 'btnSh', 0, 0)"_s);
    ModalDriver driver;
    driver.answers = answers;
    TTestBill f;
    f.storeOk = storeOk;
    f.reviewOk = reviewOk;
    f.AddRecord();
    f.show();
    // Checked before the save, because the flow follows the same right as the button.
    QCOMPARE(f.btnSh->isEnabled(), mayReview);
    f.btnSaveClick();

    QCOMPARE(driver.titledBoxes(u"|"_s), expected);
    QCOMPARE(f.reviews, reviews);
    QCOMPARE(f.prints, prints);
    // A stored document is locked: save button, grid and barcode box go off and only then does the
    // add button come on. After a failed store all of this is reversed, so the input can be
    // corrected and saved again.
    QCOMPARE(f.btnSave->isEnabled(), !storeOk);
    QCOMPARE(f.strGrid->isEnabled(), !storeOk);
    QCOMPARE(f.edtSn->isEnabled(), !storeOk);
    QCOMPARE(f.btnAdd->isEnabled(), storeOk);
    // The mark needs a review that both ran and succeeded; a draft or a failed review leaves it
    // hidden.
    QCOMPARE(f.imgYes->isVisible(), reviews > 0 && reviewOk);

    // A new document in the same window keeps the review right as found.
    if (storeOk) {
        f.btnAddClick();
        QCOMPARE(f.btnSh->isEnabled(), mayReview);
        QVERIFY(f.btnSave->isEnabled());
        QVERIFY(f.edtSn->isEnabled());
        QVERIFY(!f.btnAdd->isEnabled());
        QVERIFY(!f.IfSave());
    }
}

// Rights that cannot be read refuse the review as they refuse the button:
// the save stores a draft and asks nothing.
void BillInputFormTest::unreadableRightsAllowNoReview()
{
    gSaveAndSh = 1;
    CurUserCode = u"u1"_s;
    auto restore = qScopeGuard([] { CurUserCode = QString(); });
    // Dropping the table makes the read itself fail, which is a different case from a user without
    // rows. The error box comes when the form opens, the draft message when it saves.
    dm->ADOCon.Execute(u"DROP TABLE ZlUserModule"_s);
    ModalDriver driver;
    TTestBill f;
    f.AddRecord();
    f.show();
    QVERIFY(!f.btnSh->isEnabled());
    f.btnSaveClick();
    const QStringList boxes = driver.titledBoxes(u"|"_s);
    QCOMPARE(boxes.size(), 2);
    QVERIFY2(boxes[0].contains(u"读取操作员权限失败"_s), qPrintable(boxes[0]));
    QCOMPARE(boxes[1], u"友情提示|单据已成功存入草稿。"_s);
    QCOMPARE(f.reviews, 0);
}

void BillInputFormTest::reviewButtonBeforeSave()
{
    ModalDriver driver;
    TTestBill f;
    f.EditRecord(u"JH.20260101-00001"_s);
    // The handler is called on a document opened for editing but not yet saved. It has to refuse
    // before ConfirmBill, hence 0 reviews.
    f.btnShClick();
    QCOMPARE(driver.titledBoxes(u"|"_s), QStringList{u"系统警告|单据未保存或已审核，不能执行此操作。"_s});
    QCOMPARE(f.reviews, 0);
}

void BillInputFormTest::enterWalksTheLinesAndSavesOnTheLast()
{
    ModalDriver driver;
    // Answers no to the review question that the save at the end may raise, so the test stops at
    // the stored draft.
    driver.answers = {false};
    TTestBill f;
    f.AddRecord();
    f.show();
    TStringGrid* g = f.strGrid;
    g->SetCell(C::Qty, 5);
    QList<int> walked;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(g, Qt::Key_Return);
        walked << g->Col();
    }
    QCOMPARE(walked, (QList<int>{C::Price, C::Discount, C::Note, C::Code}));
    QCOMPARE(g->Row(), 6);
    QCOMPARE(f.stores, 0);

    // Enter in the last Enter column of line 100 saves.
    g->SetCell(C::Note, 100);
    QTest::keyClick(g, Qt::Key_Return);
    QCOMPARE(f.stores, 1);
    QCOMPARE(g->Row(), 100);
}

void BillInputFormTest::barcodeLines()
{
    addGoods(u"S00001"_s, u"690001"_s, "10", "6.5");
    addGoods(u"S00002"_s, u"690001"_s, "20", "7.5");
    addGoods(u"S00003"_s, u"690003"_s, "30", "8.25");
    ModalDriver driver;
    TTestBill f;
    f.AddRecord();
    f.show();
    TStringGrid* g = f.strGrid;

    // A barcode that two goods share: the picker offers exactly those two.
    QStringList offered;
    QString choose;
    bool snScan = false;
    SetGoodsPicker([&](const QString& kind, bool scan) {
        snScan = scan;
        offered.clear();
        for (int r = 0; r < dm->dsQrySelectSp.RecordCount(); ++r)
            offered << dm->dsQrySelectSp.FieldAt(r, u"SpCode"_s).AsString();
        Q_UNUSED(kind);
        TGoodsPick p;
        p.code = choose;
        return p;
    });
    g->SetCell(C::Code, 7); // the cursor elsewhere
    // The blanks around the barcode must be ignored. As choose is still empty, the pick names no
    // goods, which counts as a cancel: no line is filled and no box appears.
    f.FillSpToGrid_SN(u" 690001 "_s, u"JH"_s);
    QVERIFY(snScan);
    offered.sort();
    QCOMPARE(offered, (QStringList{u"S00001"_s, u"S00002"_s}));
    for (int r = 1; r < g->RowCount(); ++r)
        QVERIFY(g->Cells(C::Code, r).isEmpty());
    QVERIFY(!dm->dsQrySelectSp.Active());
    QVERIFY(driver.shown.isEmpty());

    choose = u"S00002"_s;
    f.FillSpToGrid_SN(u"690001"_s, u"JH"_s);
    QCOMPARE(g->Cells(C::Code, 1), u"S00002"_s);
    QCOMPARE(g->Cells(C::Price, 1), u"20"_s);
    // The goods were stored with a note, but it is not carried over into the line.
    QVERIFY(g->Cells(C::Note, 1).isEmpty());

    // One goods: no picker; with the cost setting the cost price; a second
    // scan adds 1 to its line.
    gIfCosPrice = 1;
    f.FillSpToGrid_SN(u"690003"_s, u"JH"_s);
    f.FillSpToGrid_SN(u"690003"_s, u"JH"_s);
    QCOMPARE(g->Cells(C::Code, 2), u"S00003"_s);
    QCOMPARE(g->Cells(C::Price, 2), u"8.25"_s);
    QCOMPARE(g->Cells(C::Qty, 2), u"2"_s);
    QVERIFY(g->Cells(C::Code, 3).isEmpty());

    // An unknown barcode warns instead of opening the picker, and the query is closed on this path
    // too.
    f.FillSpToGrid_SN(u"000"_s, u"JH"_s);
    QCOMPARE(driver.titledBoxes(u"|"_s),
             QStringList{u"系统警告|找不到该商品条码，请确认商品资料管理中是否已录入该条形码。"_s});
    QVERIFY(!dm->dsQrySelectSp.Active());
}

void BillInputFormTest::pickedGoodsWarnings()
{
    addGoods(u"S00001"_s, QString(), "10", "6.5");
    addGoods(u"S00002"_s, QString(), "20", "7.5");
    addGoods(u"S00003"_s, QString(), "30", "8.25");
    ModalDriver driver;
    TTestBill f;
    f.AddRecord();
    TStringGrid* g = f.strGrid;
    g->SetRowCount(4); // three lines
    g->SetCells(C::Code, 2, u"S00003"_s);
    // The sort order fixes what pick.rows means: record 0 is S00001, 1 is S00002 and 2 is S00003.
    dm->dsQrySelectSp.Open(dm->ADOCon, u"SELECT * FROM ZlSpInfo ORDER BY SpCode"_s);
    TGoodsPick pick;
    // Stays S00001 throughout, while rows decides what is placed: rows {1} further down puts
    // S00002 on the line.
    pick.code = u"S00001"_s;

    // S00003 stands on line 2 already: nothing is placed.
    g->SetCell(C::Code, 1);
    pick.rows = {0, 2};
    f.FillSpToGrid(QString(), u"JH"_s, pick);
    // Three goods onto the two free lines: two placed.
    g->SetCells(C::Code, 2, u"X"_s);
    pick.rows = {1, 0, 2};
    f.FillSpToGrid(QString(), u"JH"_s, pick);
    QCOMPARE(driver.titledBoxes(u"|"_s), (QStringList{u"系统警告|表格中已存在相同编码的货品信息，请重新选择。编码：S00003"_s,
                                         u"系统警告|当前表格不足填充您所选择的商品，部份选择的商品行被载断，请在下一张单中录入。"_s}));
    QCOMPARE(g->Cells(C::Code, 1), u"S00002"_s);
    QCOMPARE(g->Cells(C::Code, 3), u"S00001"_s);

    // Several goods among them those of the current row: they would go onto
    // a free line beside it, so they are refused; one alone overwrites it.
    driver.shown.clear();
    g->SetCells(C::Code, 2, QString());
    g->SetCell(C::Code, 1);
    pick.rows = {1, 2};
    f.FillSpToGrid(QString(), u"JH"_s, pick);
    QCOMPARE(driver.titledBoxes(u"|"_s), QStringList{u"系统警告|表格中已存在相同编码的货品信息，请重新选择。编码：S00002"_s});
    QVERIFY(g->Cells(C::Code, 2).isEmpty());
    pick.rows = {1};
    f.FillSpToGrid(QString(), u"JH"_s, pick);
    // The list was not cleared after the refusal, so a size of 1 means that the single pick raised
    // no warning of its own.
    QCOMPARE(driver.titledBoxes(u"|"_s).size(), 1);
    QCOMPARE(g->Cells(C::Code, 1), u"S00002"_s);
    QVERIFY(g->Cells(C::Code, 2).isEmpty());
    dm->dsQrySelectSp.Close();
}

void BillInputFormTest::viewedDocumentTakesNoBarcode()
{
    addGoods(u"S00003"_s, u"690003"_s, "30", "8.25");
    ModalDriver driver;
    TTestBill f;
    f.ViewRecord(u"JH.20260101-00001"_s);
    f.show();
    QVERIFY(!f.edtSn->isEnabled());
    // The locked box alone does not prove the refusal, so the scan is called directly; it must
    // change no line and show no box.
    f.FillSpToGrid_SN(u"690003"_s, u"JH"_s);
    QVERIFY(f.strGrid->Cells(C::Code, 1).isEmpty());
    QVERIFY(driver.shown.isEmpty());
}

void BillInputFormTest::deletedLineKeepsNumbersAndWaitsForTheSave()
{
    ModalDriver driver;
    TTestBill f;
    f.EditRecord(u"JH.20260101-00001"_s);
    f.show();
    TStringGrid* g = f.strGrid;
    for (int r = 1; r <= 5; ++r)
        g->SetCells(C::Code, r, u"S0000%1"_s.arg(r));
    g->SetCell(C::Qty, 3);
    f.DeleteDetailInfo(u"CKJH_2"_s, u"JH.20260101-00001"_s, 3);
    QStringList numbers, codes;
    for (int r = 1; r <= 5; ++r) {
        numbers << g->Cells(0, r);
        codes << g->Cells(C::Code, r);
    }
    QCOMPARE(numbers, (QStringList{u"1"_s, u"2"_s, u"4"_s, u"5"_s, u"6"_s}));
    QCOMPARE(codes, (QStringList{u"S00001"_s, u"S00002"_s, u"S00004"_s, u"S00005"_s, QString()}));
    QCOMPARE(g->RowCount(), 100);
    // The stored line is deleted by the save, not now.
    QCOMPARE(f.DeletedLines(), QList<int>{3});
    f.btnSaveClick();
    // The pending numbers are dropped once the save succeeded, so a second save would not delete
    // those lines again.
    QVERIFY(f.DeletedLines().isEmpty());

    // Copying takes the title row and every line with a code.
    f.N2Click();
    const QStringList copied = QApplication::clipboard()->text().split(u"\r\n"_s);
    // One title row plus the four lines that still have a code; a line break after the last line
    // would add an empty sixth piece.
    QCOMPARE(copied.size(), 5);
    QVERIFY(copied[0].startsWith(u"商品编码\t商品名称\t"_s));
    // The code is followed by 11 tabs, which makes 12 columns with empty cells kept in place. The
    // number column is not copied.
    QCOMPARE(copied[1], u"S00001\t"_s + QString(u"\t"_s).repeated(10));
}

void BillInputFormTest::windowFile()
{
    {
        TTestBill f;
        f.show();
        f.strGrid->SetColWidth(C::Name, 222);
        f.resize(900, 600);
        // Closing the form writes the file, and the inner block destroys the form before the file
        // is read.
        f.close();
    }
    TIniFile ini(AppPath + u"GridDB/frmTestBill.ini"_s);
    // Widths are stored under the column title, not its index, so they survive a change in the
    // column order.
    QCOMPARE(ini.ReadInteger(u"FormGrid"_s, u"商品名称"_s, 0), 222);
    QVERIFY(ini.ReadInteger(u"FormXY"_s, u"X"_s, 0) >= 900);
    // The number column has no entry of its own.
    QVERIFY(!ini.ValueExists(u"FormGrid"_s, u"序号"_s));
    ini.WriteInteger(u"FormGrid"_s, u"旧栏目"_s, 300); // a title the grid no longer has
    ini.WriteInteger(u"FormGrid"_s, u"单位"_s, 55);
    ini.DeleteKey(u"FormGrid"_s, u"颜色"_s);

    TTestBill g;
    // Taken before show, which applies the stored widths, so this is the built-in width a column
    // without an entry must keep.
    const int colourWidth = g.strGrid->ColWidths(C::Color);
    g.show();
    QCOMPARE(g.strGrid->ColWidths(C::Name), 222);
    QCOMPARE(g.strGrid->ColWidths(C::Dw), 55);
    QCOMPARE(g.strGrid->ColWidths(C::Color), colourWidth);
}

void BillInputFormTest::windowSizeSurvivesAnOpening_data()
{
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<bool>("fits"); // else it comes back inside the screen
    QTest::newRow("a size that fits") << QSize(640, 470) << true;
    QTest::newRow("beyond the screen") << QSize(5000, 3000) << false;
}

void BillInputFormTest::windowSizeSurvivesAnOpening()
{
    QFETCH(QSize, stored);
    QFETCH(bool, fits);
    const QString file = AppPath + u"GridDB/frmTestBill.ini"_s;
    // Reads the file anew on each call, so it returns what the last close wrote; a missing entry
    // gives 0.
    auto storedSize = [&file] {
        const TIniFile ini(file);
        return QSize(ini.ReadInteger(u"FormXY"_s, u"X"_s, 0), ini.ReadInteger(u"FormXY"_s, u"Y"_s, 0));
    };
    {
        TIniFile ini(file);
        ini.WriteInteger(u"FormXY"_s, u"X"_s, stored.width());
        ini.WriteInteger(u"FormXY"_s, u"Y"_s, stored.height());
    }
    QRect area, frame;
    // One round would hide a small drift. If closing stored the size with the frame and opening
    // applied it without, the window would grow each time.
    for (int round = 0; round < 3; ++round) {
        TTestBill f;
        f.show();
        // The frame is captured while the window is open and compared after closing. It includes
        // the title bar and borders, so they too must lie within the usable screen area.
        area = f.screen()->availableGeometry();
        frame = f.frameGeometry();
        // The window opens at the stored size, and closing stores it again.
        if (fits)
            QCOMPARE(f.size(), stored);
        f.close();
        if (fits)
            QCOMPARE(storedSize(), stored);
        else
            QVERIFY2(area.contains(frame), qPrintable(u"%1 outside %2"_s.arg(QDebug::toString(frame), QDebug::toString(area))));
    }
    // Once inside the screen it stays as it is.
    const QSize inside = storedSize();
    {
        TTestBill f;
        f.show();
        f.close();
    }
    // For the oversized row the exact size is left open, as it depends on the screen. What matters
    // is that a size already brought inside is not changed by one more opening.
    QCOMPARE(storedSize(), inside);
}

JXC_TEST(BillInputFormTest)

} // namespace tst_BillInputFormTest
#include "tst_BillInputFormTest.moc"
