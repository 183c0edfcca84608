// The pickers of basic information: what the goods, partner, employee and
// fee pickers list (goods and partners in use only, classes with their
// sub-classes, keyword and field searches with the operator's text as a
// parameter, on both engines), what they hand back through the hooks (the
// goods picker's selected rows and price columns per picking kind, the
// partner's code)name and balances, the employee's name, the fee item's
// name), cancelling, the warnings on an empty list and the add buttons that
// follow the operator's rights.
#include "basicinfo/PickerRules.h"
#include "basicinfo/Unit_SelectCustom.h"
#include "basicinfo/Unit_SelectEmp.h"
#include "basicinfo/Unit_SelectFee.h"
#include "basicinfo/Unit_SelectSp.h"
#include "core/Common.h"
#include "ui/DataGrid.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "framework/MainMenu.h"
#include "framework/PickerHooks.h"
#include "support/EngineRows.h"
#include "support/EntrySteps.h"
#include "support/FilledAccountSets.h"
#include "support/Fixtures.h"
#include "support/Grab.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"
#include "ui/DmWindows.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <memory>

namespace tst_PickerTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Classes 食品 > 饮料 > 果汁 and 日用; goods in use and out of use, texts
// with letter case and a LIKE wildcard.
void fillGoods(TAdoConnection& con)
{
    // The parent is looked up by name at the moment of the insert, so a class has to be added
    // after its parent. An empty parent stores ParentID 0, which makes a top class.
    auto addClass = [&con](const QString& name, const QString& parent) {
        const QVariant p = parent.isEmpty()
                               ? QVariant(0)
                               : con.Scalar(u"SELECT MainID FROM ZlSpClass WHERE ClsName=:n"_s, {{u"n"_s, parent}});
        con.Execute(u"INSERT INTO ZlSpClass (ParentID, ClsName) VALUES (:p, :n)"_s, {{u"p"_s, p}, {u"n"_s, name}});
    };
    addClass(u"食品"_s, {});
    addClass(u"饮料"_s, u"食品"_s);
    addClass(u"果汁"_s, u"饮料"_s);
    addClass(u"日用"_s, {});
    // Prices and stock are whole numbers here and go through Money::FromInt() on insert, so the
    // table can be read in plain units.
    struct Row {
        const char16_t *code, *name, *cls, *state, *sn, *im;
        int buy, sale, stock;
    };
    // G005 is the trap for a missing filter on SpState: its name holds 可乐, its barcode begins like
    // G001's, its class is 饮料, and its stock of 100 would stand out in a total. G006 and G007 are
    // there for letter case and the percent sign.
    const Row rows[] = {
        {u"G001", u"可乐", u"饮料", u"启用", u"6901", u"KL", 25, 35, 10},
        {u"G002", u"橙汁", u"果汁", u"启用", u"6902", u"CZ", 40, 60, 5},
        {u"G003", u"饼干", u"食品", u"启用", u"6903", u"BG", 30, 45, 7},
        {u"G004", u"牙刷", u"日用", u"启用", u"6904", u"YS", 20, 30, 3},
        {u"G005", u"旧可乐", u"饮料", u"停用", u"690111", u"JKL", 25, 35, 100},
        {u"G006", u"Cola Light", u"饮料", u"启用", u"6906", u"CL", 26, 36, 1},
        {u"G007", u"50%折扣装", u"日用", u"启用", u"6907", u"ZKZ", 10, 20, 2},
    };
    // The class id comes from the SELECT, so the row is stored once for each class of that name. A
    // misspelled class would insert nothing and raise no error; the lists below would then come up
    // one goods short.
    for (const Row& r : rows)
        con.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpClass, SpState, SpSn, IMCode, SpPrice, SpOutPrice, "
                    "SpCount) SELECT :c, :n, MainID, :s, :sn, :im, :b, :o, :q FROM ZlSpClass WHERE ClsName=:cls"_s,
                    {{u"c"_s, QString::fromUtf16(r.code)},
                     {u"n"_s, QString::fromUtf16(r.name)},
                     {u"s"_s, QString::fromUtf16(r.state)},
                     {u"sn"_s, QString::fromUtf16(r.sn)},
                     {u"im"_s, QString::fromUtf16(r.im)},
                     {u"b"_s, QVariant::fromValue(Money::FromInt(r.buy))},
                     {u"o"_s, QVariant::fromValue(Money::FromInt(r.sale))},
                     {u"q"_s, QVariant::fromValue(Money::FromInt(r.stock))},
                     {u"cls"_s, QString::fromUtf16(r.cls)}});
}

void fillPartners(TAdoConnection& con)
{
    // The balances are text because one of them has a fraction, 120.5, which Money::FromInt()
    // could not take. Money::Parse() is dereferenced unchecked, so each text has to be a valid
    // amount.
    struct Row {
        const char16_t *code, *name, *type, *state, *phone;
        const char *ys, *yf;
    };
    // S001 carries two things the pick test needs: a ")" inside the name, and two different
    // balances, so that swapping them would show. C002 has the word 停用 in its name as well as in
    // its state, which lets a keyword aim at it.
    const Row rows[] = {
        {u"C001", u"甲公司", u"客户", u"启用", u"010-1", "0", "0"},
        {u"C002", u"停用客户", u"客户", u"停用", u"010-2", "0", "0"},
        {u"C003", u"Acme Ltd", u"客户", u"启用", u"555-0101", "0", "0"},
        {u"S001", u"乙)商行", u"供应商", u"启用", u"021-1", "30", "120.5"},
        {u"O001", u"丙", u"其它", u"启用", u"0755-1", "0", "0"},
    };
    for (const Row& r : rows)
        con.Execute(u"INSERT INTO ZlCustom (CusCode, CusName, CusType, CusState, CusPhone, YsMoney, YfMoney) "
                    "VALUES (:c, :n, :t, :s, :p, :ys, :yf)"_s,
                    {{u"c"_s, QString::fromUtf16(r.code)},
                     {u"n"_s, QString::fromUtf16(r.name)},
                     {u"t"_s, QString::fromUtf16(r.type)},
                     {u"s"_s, QString::fromUtf16(r.state)},
                     {u"p"_s, QString::fromUtf16(r.phone)},
                     {u"ys"_s, QVariant::fromValue(*Money::Parse(QString::fromLatin1(r.ys)))},
                     {u"yf"_s, QVariant::fromValue(*Money::Parse(QString::fromLatin1(r.yf)))}});
}

void fillEmployees(TAdoConnection& con)
{
    struct Row {
        const char16_t *code, *name, *state, *im, *phone, *addr;
    };
    // E001 and E003 share the name 张三 and the pinyin code ZS, so a search can return two rows and
    // a picked name can be told apart from a picked code. E002 has left and must stay out of the
    // lists.
    const Row rows[] = {
        {u"E001", u"张三", u"在职", u"ZS", u"13800", u"东路"},
        {u"E002", u"李四", u"离职", u"LS", u"13900", u"西路"},
        {u"E003", u"张三", u"在职", u"ZS", u"13700", u"南路"},
        {u"E004", u"王五", u"在职", u"WW", u"13600", u"50%路"},
    };
    for (const Row& r : rows)
        con.Execute(u"INSERT INTO ZlEmployee (EmpCode, EmpName, EmpState, IMCode, EmpPhone, EmpAddr) "
                    "VALUES (:c, :n, :s, :im, :p, :a)"_s,
                    {{u"c"_s, QString::fromUtf16(r.code)},
                     {u"n"_s, QString::fromUtf16(r.name)},
                     {u"s"_s, QString::fromUtf16(r.state)},
                     {u"im"_s, QString::fromUtf16(r.im)},
                     {u"p"_s, QString::fromUtf16(r.phone)},
                     {u"a"_s, QString::fromUtf16(r.addr)}});
}

QStringList column(const TRecordSet& rs, const QString& field, bool sorted = true)
{
    QStringList out;
    // RecordCount() counts the rows read so far, not the whole result, as bigListsReadOnDemand()
    // shows. The helper therefore suits the small fixture lists and would miss the unread rows of
    // a long one.
    for (int r = 0; r < rs.RecordCount(); ++r)
        out << rs.FieldAt(r, field).AsString();
    // Sorting frees the comparisons from the order in which the picker or the engine lists the
    // rows, so expected lists have to be written in ascending order.
    if (sorted)
        out.sort();
    return out;
}

QTreeWidgetItem* findNode(QTreeWidget* tree, const QString& text)
{
    // The recursive flag is needed because sub-classes such as 果汁 lie below the top level. The
    // match is on the whole text, and the first hit wins if a text occurs twice; without a hit the
    // result is null.
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// A case of a picker's list on both engines: where the operator looks (the
// class or kind clicked, or the field searched), the keyword typed, the
// codes listed.
struct TListedCase {
    const char* tag;
    QString where, keyword;
    // Compared with the sorted output of column(), so the codes must stand in ascending order. An
    // empty list means the search has to find nothing.
    QStringList codes;
};

// The columns "engine", `where`, "keyword" and "codes", and a row
// "<engine>: <tag>" of each case on each engine.
void addListedRows(const char* where, const QList<TListedCase>& cases)
{
    // Qt Test fills a row in the order its columns were added. The engine column comes first
    // because EngineRow() starts the row, and the three values streamed after it follow the order
    // of the columns below.
    AddEngineColumn();
    QTest::addColumn<QString>(where);
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("codes");
    for (const QString& engine : Engines())
        for (const TListedCase& c : cases)
            EngineRow(engine, c.tag) << c.where << c.keyword << c.codes;
}

// The targets of the three list items, so that the items count as part of
// the program while no list page is linked into the tests.
const QStringList kListPages = {u"TfrmZlSp"_s, u"TfrmZlCustom"_s, u"TfrmZlEmployee"_s};

} // namespace

// Qt Test runs the private slots as tests and pairs each with the slot of the same name ending in
// _data. init() and cleanup() surround every data row, not just every function, so a row can
// change the account set without its effect being planned into the next one.
class PickerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void goodsListed_data();
    void goodsListed();
    void goodsPickReturnsSelectedRows_data();
    void goodsPickReturnsSelectedRows();
    void goodsPickerCancelAndEmpty_data();
    void goodsPickerCancelAndEmpty();
    void addButtonsFollowRights_data();
    void addButtonsFollowRights();
    void addingListsTheNewRecord_data();
    void addingListsTheNewRecord();

    void partnersListed_data();
    void partnersListed();
    void partnerPickAndCancel();

    void employeesSearched_data();
    void employeesSearched();
    void employeePickAndWarnings();

    void feePick();

    void bigListsReadOnDemand_data();
    void bigListsReadOnDemand();

    void pickersLookAsDesigned();

private:
    void connectTo(const QString& engine);

    // The three fills write to separate tables, so their order is free. No fee items are stored:
    // feePick() and pickersLookAsDesigned() count on an empty ZlFeeClass and insert their own.
    FilledAccountSets books_{u"jxc_pickers"_s, [](TAdoConnection& con) {
                                 fillGoods(con);
                                 fillPartners(con);
                                 fillEmployees(con);
                             }};
    QList<QString> registeredPages_;
};

void PickerTest::initTestCase()
{
    // A page that is already registered is kept. Otherwise a bare QWidget stands in, which is
    // enough for the menu item to count as part of the program.
    for (const QString& page : kListPages)
        if (!FindPage(page)) {
            RegisterPage(page, [] { return new QWidget; });
            registeredPages_ << page;
        }
    books_.FillServer();
}

void PickerTest::cleanupTestCase()
{
    for (const QString& page : registeredPages_)
        RegisterPage(page, {});
    books_.DropServer();
}

void PickerTest::init() { books_.StartCase(); }

void PickerTest::cleanup() { books_.EndCase(); }

void PickerTest::connectTo(const QString& engine)
{
    // Any other engine stays on what init() has set up. For "pg" the data module is opened on the
    // server's account set, so a test has to call this before it builds a picker or runs a
    // statement.
    if (engine == u"pg"_s) {
        JXC_REQUIRE_PG();
        books_.server.OpenDataModule();
    }
}

// ---------------------------------------------------------------------------
// Goods picker

void PickerTest::goodsListed_data()
{
    // "node": the class clicked, or "" for the keyword; "keyword": typed
    // into the box and Enter.
    const QStringList inUse = {u"G001"_s, u"G002"_s, u"G003"_s, u"G004"_s, u"G006"_s, u"G007"_s};
    // A class lists its own goods and those of all classes below it: 饮料 gives G001 and G006
    // directly and G002 through 果汁, and 食品 adds G003. Where a row has both a node and a keyword,
    // the class is chosen first, so 橙 finding G002 after a click on 日用 proves the search covers
    // all classes.
    addListedRows("node", {
        {"root lists the goods in use", u"所有类别"_s, {}, inUse},
        {"class with sub-classes", u"饮料"_s, {}, {u"G001"_s, u"G002"_s, u"G006"_s}},
        {"class two levels up", u"食品"_s, {}, {u"G001"_s, u"G002"_s, u"G003"_s, u"G006"_s}},
        {"leaf class", u"果汁"_s, {}, {u"G002"_s}},
        {"keyword by name skips goods out of use", {}, u"可乐"_s, {u"G001"_s}},
        {"keyword ignores letter case", {}, u"cOLA"_s, {u"G006"_s}},
        {"keyword by pinyin code", {}, u"kl"_s, {u"G001"_s}},
        {"keyword by barcode of goods out of use", {}, u"690111"_s, {}},
        {"keyword percent is a character", {}, u"50%"_s, {u"G007"_s}},
        {"keyword ignores the class chosen", u"日用"_s, u"橙"_s, {u"G002"_s}},
        {"blank keyword keeps the list", u"果汁"_s, u"   "_s, {u"G002"_s}},
        {"hint text keeps the list", u"果汁"_s, TfrmSelectSp::KeyHint(), {u"G002"_s}},
    });
}

void PickerTest::goodsListed()
{
    QFETCH(QString, engine);
    QFETCH(QString, node);
    QFETCH(QString, keyword);
    QFETCH(QStringList, codes);
    connectTo(engine);

    ModalDriver driver;
    QStringList listed;
    // The callback plays the operator on the dialog that PickGoods() raises, and what it returns
    // stands as the dialog's result. The form is not shown here, so its handlers are called
    // directly instead of sending mouse and key events.
    driver.onDialog = [&](QDialog& d) {
        auto& frm = static_cast<TfrmSelectSp&>(d);
        if (!node.isEmpty()) {
            frm.tvClass->setCurrentItem(findNode(frm.tvClass, node));
            // Setting the current item is not a click, so the click handler is called by hand. The
            // partner picker differs: there the change of the current item alone refilters the
            // list.
            frm.tvClassClick();
        }
        if (!keyword.isEmpty()) {
            frm.edtSpKey->setText(keyword);
            frm.edtSpKeyKeyDown(Qt::Key_Return);
        }
        // The goods picker lists through the data module's shared record set, whereas the partner,
        // employee and fee forms have one of their own. It is read while the picker is still up,
        // before the cancel.
        listed = column(dm->dsQrySelectSp, u"SpCode"_s);
        frm.btnOutClick();
        return d.result();
    };
    PickGoods(u"SX"_s);
    // A search without hits must not raise a message; the case with barcode 690111 has an empty
    // list and still expects no box. The warning belongs to confirming on an empty list.
    QVERIFY2(driver.boxTexts().isEmpty(), qPrintable(driver.boxTexts().join(u'\n')));
    QCOMPARE(listed, codes);
}

void PickerTest::goodsPickReturnsSelectedRows_data()
{
    // The kind decides which price the operator sees: the sale price for SX and CK, the purchase
    // price for JH and RK, and neither for TH, ST and PD. The row with "jh" in lower case checks
    // that the letter case of the kind does not matter.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("purchasePrice");
    QTest::addColumn<bool>("salePrice");
    // Titles clicked after the rows are marked (a click each).
    QTest::addColumn<QStringList>("sortClicks");
    QTest::newRow("SX sale") << u"SX"_s << false << true << QStringList();
    QTest::newRow("jh purchase, lower case") << u"jh"_s << true << false << QStringList();
    QTest::newRow("CK other stock-out") << u"CK"_s << false << true << QStringList();
    QTest::newRow("RK other stock-in") << u"RK"_s << true << false << QStringList();
    QTest::newRow("TH purchase return") << u"TH"_s << false << false << QStringList();
    QTest::newRow("ST sales return") << u"ST"_s << false << false << QStringList();
    QTest::newRow("PD stocktaking") << u"PD"_s << false << false << QStringList();
    QTest::newRow("SX, sorted by name after marking") << u"SX"_s << false << true << QStringList{u"SpName"_s};
    QTest::newRow("JH, sorted by stock, then reversed")
        << u"JH"_s << true << false << QStringList{u"SpCount"_s, u"SpCount"_s};
}

void PickerTest::goodsPickReturnsSelectedRows()
{
    QFETCH(QString, kind);
    QFETCH(bool, purchasePrice);
    QFETCH(bool, salePrice);
    QFETCH(QStringList, sortClicks);

    // A stored layout that shows both price columns does not override the kind.
    {
        TfrmSelectSp layout;
        layout.RefreshRecord(GoodsInUseCondition());
        // The layout is stored under the form's objectName, which the picker opened by PickGoods()
        // shares. This form is destroyed at the end of the block, so only its stored layout is
        // left to influence the test.
        SaveDBGridCol(layout.objectName(), layout.gdGrid);
    }

    ModalDriver driver;
    bool buyShown = false, saleShown = false;
    QString footer;
    driver.onDialog = [&](QDialog& d) {
        auto& frm = static_cast<TfrmSelectSp&>(d);
        DataGrid* g = frm.gdGrid;
        // Visibility and footer are copied out while the dialog is up, and are compared after
        // PickGoods() has returned.
        buyShown = g->ColumnVisible(g->ColumnPosition(u"SpPrice"_s));
        saleShown = g->ColumnVisible(g->ColumnPosition(u"SpOutPrice"_s));
        footer = g->FooterText(g->ColumnPosition(u"SpCount"_s));
        // Rows chosen bottom-up with Ctrl; the current row is the last clicked.
        auto* sel = g->selectionModel();
        // Select without Clear adds each row to the selection, as Ctrl does. The current row ends
        // on 1, which is G002, while the marked rows are 0, 1 and 3: G001, G002 and G004. The
        // result must name the current goods and give the rows in ascending order, not in the
        // order clicked.
        for (int row : {3, 0, 1})
            sel->setCurrentIndex(g->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        if (!sortClicks.isEmpty()) {
            frm.show();
            // Title clicks need a window on the screen, so the form is shown just for the sorted
            // cases. If it never appears, 0 is returned, which is Rejected, and the checks on the
            // pick fail.
            if (!QTest::qWaitForWindowExposed(&frm))
                return 0;
            for (const QString& field : sortClicks)
                clickTitle(g, field);
        }
        frm.btnSelectClick();
        return d.result();
    };
    const TGoodsPick pick = PickGoods(kind);

    QCOMPARE(buyShown, purchasePrice);
    QCOMPARE(saleShown, salePrice);
    // The total is 10 + 5 + 7 + 3 + 1 + 2 = 28. With G005 counted by mistake it would be 128.
    QCOMPARE(footer, Money::FromInt(28).Format(gCountSet)); // the stock of the goods in use
    // This holds for the sorted cases too: the current row has to follow G002 to its new place
    // instead of staying on row 1.
    QCOMPARE(pick.code, u"G002"_s);
    // Row numbers are compared only while the list keeps its first order. After a sort the same
    // goods sit on other rows, so those cases are checked by code further down.
    if (sortClicks.isEmpty())
        QCOMPARE(pick.rows, (QList<int>{0, 1, 3}));
    // The record set stays open for the caller, on the rows the grid listed;
    // a sort keeps the goods marked, wherever it moved them.
    QVERIFY(dm->dsQrySelectSp.Active());
    QStringList picked;
    for (int r : pick.rows)
        picked << dm->dsQrySelectSp.FieldAt(r, u"SpCode"_s).AsString();
    picked.sort();
    QCOMPARE(picked, (QStringList{u"G001"_s, u"G002"_s, u"G004"_s}));
}

void PickerTest::goodsPickerCancelAndEmpty_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("cancel button") << u"cancel"_s;
    QTest::newRow("Esc") << u"esc"_s;
    QTest::newRow("window closed") << u"close"_s;
    QTest::newRow("confirm on an empty list") << u"empty"_s;
}

void PickerTest::goodsPickerCancelAndEmpty()
{
    QFETCH(QString, how);
    ModalDriver driver;
    bool stayedOpen = false;
    driver.onDialog = [&](QDialog& d) {
        auto& frm = static_cast<TfrmSelectSp&>(d);
        frm.show();
        DataGrid* g = frm.gdGrid;
        // With every row marked, an empty result proves that cancelling throws the selection away,
        // rather than that there was nothing to return.
        g->selectAll();
        if (how == u"cancel"_s) {
            frm.btnOutClick();
        } else if (how == u"esc"_s) {
            // Esc is sent to the grid because that is where the operator's focus would be; the key
            // has to get from there to the dialog and cancel it.
            g->setFocus();
            QTest::keyClick(g, Qt::Key_Escape);
        } else if (how == u"close"_s) {
            frm.close();
        } else {
            frm.edtSpKey->setText(u"没有这种商品"_s);
            frm.edtSpKeyKeyDown(Qt::Key_Return);
            frm.btnSelectClick();
            // Read before the cancel below, which closes the form. Confirming on an empty list
            // must warn and leave the picker open for another search.
            stayedOpen = frm.isVisible();
            frm.btnOutClick();
        }
        return d.result();
    };
    const TGoodsPick pick = PickGoods(u"JH"_s);
    QCOMPARE(pick.code, QString());
    QVERIFY(pick.rows.isEmpty());
    if (how == u"empty"_s) {
        QVERIFY(stayedOpen);
        QCOMPARE(driver.boxTexts(), QStringList{u"没有商品信息。"_s});
        QCOMPARE(driver.shown.last().title, u"系统警告"_s);
    } else {
        QVERIFY(driver.boxTexts().isEmpty());
    }
}

void PickerTest::addButtonsFollowRights_data()
{
    QTest::addColumn<QString>("picker");
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("allowed");
    // Each picker is paired with the menu item of its list page, whose right decides whether new
    // records may be added from the picker.
    const std::pair<const char*, const char*> pickers[] = {
        {"goods", "mmSpInfo"}, {"partner", "mmCustom"}, {"employee", "mmEmp"}};
    for (const auto& [picker, item] : pickers)
        for (bool allowed : {true, false})
            QTest::addRow("%s, %s", picker, allowed ? "allowed" : "refused")
                << QString::fromLatin1(picker) << QString::fromLatin1(item) << allowed;
}

void PickerTest::addButtonsFollowRights()
{
    QFETCH(QString, picker);
    QFETCH(QString, item);
    QFETCH(bool, allowed);
    dm->ADOCon.Execute(u"UPDATE ZlUserModule SET CanPop=:p WHERE UserCode='admin' AND ModuleEnName=:n"_s,
                       {{u"p"_s, allowed ? 1 : 0}, {u"n"_s, item}});
    // Checks the premise before the button: if the UPDATE had no effect on the menu item, the test
    // stops here and not at a picker that is working correctly.
    QCOMPARE(MenuItemEnabled(item), allowed);

    ModalDriver driver;
    // Owns whichever form is built. The button pointer belongs to that form and is valid only as
    // long as it lives.
    std::unique_ptr<QDialog> frm;
    QPushButton* add = nullptr;
    if (picker == u"goods"_s) {
        auto* f = new TfrmSelectSp;
        frm.reset(f);
        add = f->btnAddSp;
    } else if (picker == u"partner"_s) {
        auto* f = new TfrmSelectCustom;
        frm.reset(f);
        add = f->btnAddUnit;
    } else {
        auto* f = new TfrmSelectEmp;
        frm.reset(f);
        add = f->btnAddUnit;
    }
    frm->show();
    QCOMPARE(add->isEnabled(), allowed);
    frm->reject();
}

void PickerTest::addingListsTheNewRecord_data()
{
    QTest::addColumn<QString>("picker");
    QTest::addColumn<bool>("listOpen"); // the list page has its record set open
    for (const char* picker : {"goods", "partner", "employee", "fee"})
        for (bool open : {false, true})
            QTest::addRow("%s, list %s", picker, open ? "open" : "closed") << QString::fromLatin1(picker) << open;
}

void PickerTest::addingListsTheNewRecord()
{
    QFETCH(QString, picker);
    QFETCH(bool, listOpen);
    // What differs between the pickers: the record set of the list page, the objectName of the
    // editor, the statement that stands for its save, and the field and value by which the new
    // record is found. A fee item is found by its name, which the record set gives under a Chinese
    // field name.
    struct Kind {
        TRecordSet* list;
        QString editor, insert, keyField, code;
    };
    const Kind kind =
        picker == u"goods"_s
            ? Kind{&dm->dsQrySp, u"frmEditSp"_s, u"INSERT INTO ZlSpInfo (SpCode, SpName, SpState) VALUES ('N001', '新货', '启用')"_s,
                   u"SpCode"_s, u"N001"_s}
        : picker == u"partner"_s
            ? Kind{&dm->dsQryZlCustom, u"frmEditCustom"_s,
                   u"INSERT INTO ZlCustom (CusCode, CusName, CusState) VALUES ('N001', '新单位', '启用')"_s, u"CusCode"_s,
                   u"N001"_s}
        : picker == u"employee"_s
            ? Kind{&dm->dsQryZlEmployee, u"frmEditEmployee"_s,
                   u"INSERT INTO ZlEmployee (EmpCode, EmpName, EmpState) VALUES ('N001', '新人', '在职')"_s, u"EmpCode"_s,
                   u"N001"_s}
            : Kind{&dm->dsQryFeeClass, u"frmEditFeeClass"_s, u"INSERT INTO ZlFeeClass (FeeName) VALUES ('新费用')"_s,
                   u"费用项目名称"_s, u"新费用"_s};
    // Puts the list page's record set in the state the row asks for. Closed, the picker has to
    // open it for the editor and close it afterwards; open, it has to stay open.
    if (listOpen)
        kind.list->Open(dm->ADOCon, Tdm::SQLOf(*kind.list));

    ModalDriver driver;
    bool listOpenInEditor = false;
    driver.onDialog = [&](QDialog& d) {
        // Only the expected editor stores the record. If the button opened another dialog, nothing
        // would be inserted and the checks at the end would fail.
        if (d.objectName() != kind.editor)
            return int(QDialog::Rejected);
        listOpenInEditor = kind.list->Active();
        // The row is stored and yet the dialog answers Rejected, so the picker has to read its
        // list again whatever result the editor gives.
        dm->ADOCon.Execute(kind.insert); // what the editor's save stores
        return int(QDialog::Rejected);
    };
    QStringList listed;
    if (picker == u"goods"_s) {
        // The goods form gets its list from RefreshRecord() without being shown, with the
        // condition for goods in use. The other three forms are shown instead and fill their lists
        // themselves.
        TfrmSelectSp frm;
        frm.RefreshRecord(GoodsInUseCondition());
        frm.btnAddSp->click();
        listed = column(dm->dsQrySelectSp, kind.keyField);
    } else if (picker == u"partner"_s) {
        TfrmSelectCustom frm;
        frm.show();
        frm.btnAddUnit->click();
        listed = column(frm.ado_ds, kind.keyField);
    } else if (picker == u"employee"_s) {
        TfrmSelectEmp frm;
        frm.show();
        frm.btnAddUnit->click();
        listed = column(frm.ado_ds, kind.keyField);
    } else {
        TfrmSelectFee frm;
        frm.show();
        frm.BitBtn1->click();
        listed = column(frm.ADODataSet1, kind.keyField);
    }
    QVERIFY(driver.shown.size() >= 1);
    QVERIFY(listOpenInEditor);
    QVERIFY(listed.contains(kind.code));
    // The picker must leave the list page's record set as it found it, open or closed, even though
    // it was open while the editor ran.
    QCOMPARE(kind.list->Active(), listOpen);
}

// ---------------------------------------------------------------------------
// Partner picker

void PickerTest::partnersListed_data()
{
    // The keyword 停用 matches the name of C002 and still finds nothing, because the state filter
    // applies to searches as well. The keyword 甲 after a choice of suppliers finds the customer
    // C001, so a search drops the kind chosen.
    addListedRows("node", {
        {"all partners in use", u"所有往来单位"_s, {}, {u"C001"_s, u"C003"_s, u"O001"_s, u"S001"_s}},
        {"customers", u"客户信息"_s, {}, {u"C001"_s, u"C003"_s}},
        {"suppliers", u"供应商信息"_s, {}, {u"S001"_s}},
        {"others", u"其它信息"_s, {}, {u"O001"_s}},
        {"keyword ignores letter case", {}, u"ACME"_s, {u"C003"_s}},
        {"keyword by phone", {}, u"555"_s, {u"C003"_s}},
        {"keyword never finds a partner out of use", {}, u"停用"_s, {}},
        {"keyword ignores the kind chosen", u"供应商信息"_s, u"甲"_s, {u"C001"_s}},
        {"hint text keeps the list", u"其它信息"_s, TfrmSelectCustom::KeyHint(), {u"O001"_s}},
    });
}

void PickerTest::partnersListed()
{
    QFETCH(QString, engine);
    QFETCH(QString, node);
    QFETCH(QString, keyword);
    QFETCH(QStringList, codes);
    connectTo(engine);

    ModalDriver driver;
    // The form is built directly and not through the hook, so its record set can still be examined
    // after the steps and after the close.
    TfrmSelectCustom frm;
    frm.show();
    if (!node.isEmpty())
        frm.tvClass->setCurrentItem(findNode(frm.tvClass, node));
    if (!keyword.isEmpty()) {
        frm.edtCustom->setText(keyword);
        frm.edtCustomKeyDown(Qt::Key_Return);
    }
    QVERIFY2(driver.boxTexts().isEmpty(), qPrintable(driver.boxTexts().join(u'\n')));
    QCOMPARE(column(frm.ado_ds, u"CusCode"_s), codes);
    frm.btnCloseClick();
    // Closing the form must also close its record set, which is the form's own and of no use to a
    // caller, unlike the one of the goods picker.
    QVERIFY(!frm.ado_ds.Active());
}

void PickerTest::partnerPickAndCancel()
{
    ModalDriver driver;
    // A name holding ")" still splits at the first one; both balances come back.
    {
        TfrmSelectCustom frm;
        frm.show();
        frm.tvClass->setCurrentItem(findNode(frm.tvClass, u"供应商信息"_s));
        frm.gdGrid->setFocus();
        QTest::keyClick(frm.gdGrid, Qt::Key_Return);
        QVERIFY(!frm.isVisible());
        QCOMPARE(frm.GetCusCode(), u"S001)乙)商行"_s);
        // Callers cut the result at the first ")". That works as long as the code itself holds
        // none; the name may, as S001 followed by 乙)商行 shows.
        QCOMPARE(StrBefore(frm.GetCusCode(), u")"_s), u"S001"_s);
        QCOMPARE(StrAfter(frm.GetCusCode(), u")"_s), u"乙)商行"_s);
        QCOMPARE(frm.GetYfMoney(), *Money::Parse(u"120.5"_s));
        QCOMPARE(frm.GetysMoney(), Money::FromInt(30));
    }
    // Confirmed, then the picker is cancelled: nothing comes back.
    {
        TfrmSelectCustom frm;
        frm.show();
        frm.tvClass->setCurrentItem(findNode(frm.tvClass, u"供应商信息"_s));
        // The confirm fills in the name and balances; the close after it has to clear all three
        // again, so that a caller cannot take over a choice that was withdrawn.
        frm.btnSelectClick();
        frm.btnCloseClick();
        QCOMPARE(frm.GetCusCode(), QString());
        QCOMPARE(frm.GetYfMoney(), Money());
        QCOMPARE(frm.GetysMoney(), Money());
    }
    // Through the hook, and the warning on an empty list.
    driver.onDialog = [&](QDialog& d) {
        auto& frm = static_cast<TfrmSelectCustom&>(d);
        frm.show();
        frm.edtCustom->setText(u"无此单位"_s);
        frm.edtCustomKeyDown(Qt::Key_Return);
        frm.btnSelectClick();
        // Taken right after the confirm on the empty list, since the later double click closes the
        // form. The second search then shows that the picker is still usable after the warning.
        const bool open = frm.isVisible();
        frm.edtCustom->setText(u"acme"_s);
        frm.edtCustomKeyDown(Qt::Key_Return);
        frm.gdGridDblClick();
        // If the picker had closed on the empty list, -1 is returned instead of its real result.
        // It is not Accepted, so the pick of C003 is not reported as confirmed.
        return open ? d.result() : -1;
    };
    QCOMPARE(PickCustom(), u"C003)Acme Ltd"_s);
    QCOMPARE(driver.boxTexts(), QStringList{u"没有往来单位信息。"_s});
}

// ---------------------------------------------------------------------------
// Employee picker

void PickerTest::employeesSearched_data()
{
    // 李 matches only E002, who has left, so the list is empty. The code search e00 would match all
    // four employees and gives three for the same reason.
    addListedRows("field", {
        {"pinyin code ignores letter case", u"拼音简码"_s, u"zs"_s, {u"E001"_s, u"E003"_s}},
        {"code", u"工号"_s, u"e00"_s, {u"E001"_s, u"E003"_s, u"E004"_s}},
        {"name of an employee who left", u"姓名"_s, u"李"_s, {}},
        {"phone", u"电话"_s, u"138"_s, {u"E001"_s}},
        {"address, percent is a character", u"地址"_s, u"50%"_s, {u"E004"_s}},
    });
}

void PickerTest::employeesSearched()
{
    QFETCH(QString, engine);
    QFETCH(QString, field);
    QFETCH(QString, keyword);
    QFETCH(QStringList, codes);
    connectTo(engine);

    ModalDriver driver;
    TfrmSelectEmp frm;
    frm.show();
    // Before any search the picker already lists the employees in service, so a search that did
    // nothing would be noticed in the cases expecting fewer rows.
    QCOMPARE(column(frm.ado_ds, u"EmpCode"_s), (QStringList{u"E001"_s, u"E003"_s, u"E004"_s}));
    // findText() gives -1 for an unknown field name. No field would then be chosen and the search
    // would warn, which the check for message boxes catches.
    frm.cbbField->setCurrentIndex(frm.cbbField->findText(field));
    frm.edtCustom->setText(keyword);
    frm.btnFindClick();
    QVERIFY2(driver.boxTexts().isEmpty(), qPrintable(driver.boxTexts().join(u'\n')));
    QCOMPARE(column(frm.ado_ds, u"EmpCode"_s), codes);
    frm.btnCloseClick();
}

void PickerTest::employeePickAndWarnings()
{
    ModalDriver driver;
    TfrmSelectEmp frm;
    frm.show();
    QCOMPARE(frm.cbbField->currentText(), u"拼音简码"_s);
    // The two refusals are provoked one at a time: first a blank keyword with a field chosen, then
    // a good keyword with no field. The warnings are compared in that order.
    frm.edtCustom->setText(u"  "_s);
    frm.btnFindClick();
    frm.cbbField->setCurrentIndex(-1);
    frm.edtCustom->setText(u"zs"_s);
    frm.btnFindClick();
    // Closes the field list in case it is dropped down, so that it cannot take the keys sent
    // below.
    frm.cbbField->hidePopup();
    QCOMPARE(driver.boxTexts(), (QStringList{u"请输入查询关键字。"_s, u"请选择一个查询字段。"_s}));
    // boxTexts() is built from what is in shown, so clearing it keeps these two warnings out of
    // the comparison at the end.
    driver.shown.clear();

    // Enter in the keyword box moves on to "查询(&F)", Enter there searches.
    frm.cbbField->setCurrentIndex(frm.cbbField->findText(u"工号"_s));
    frm.edtCustom->setText(u"E003"_s);
    frm.edtCustom->setFocus();
    QTest::keyClick(frm.edtCustom, Qt::Key_Return);
    QCOMPARE(frm.focusWidget(), static_cast<QWidget*>(frm.btnFind));
    QTest::keyClick(frm.btnFind, Qt::Key_Return);
    QCOMPARE(column(frm.ado_ds, u"EmpCode"_s), QStringList{u"E003"_s});
    // The name comes back, not the code.
    frm.gdGridDblClick();
    // GetEmpCode() returns the name despite what it is called. As E001 is also 张三, the result
    // alone does not tell which of the two was picked.
    QCOMPARE(frm.GetEmpCode(), u"张三"_s);

    // Through the hook: cancel gives nothing; an empty list warns.
    driver.onDialog = [](QDialog& d) {
        auto& f = static_cast<TfrmSelectEmp&>(d);
        f.show();
        f.cbbField->setCurrentIndex(f.cbbField->findText(u"姓名"_s));
        f.edtCustom->setText(u"无此人"_s);
        f.btnFindClick();
        f.btnSelectClick();
        f.btnCloseClick();
        return d.result();
    };
    QCOMPARE(PickEmp(), QString());
    QCOMPARE(driver.boxTexts(), QStringList{u"没有经手人信息。"_s});
}

// ---------------------------------------------------------------------------
// Fee picker

void PickerTest::feePick()
{
    ModalDriver driver;
    QStringList listed;
    // One operator for all the PickFee() calls: it notes the list and confirms the first row. The
    // variable listed is overwritten on each call.
    auto pickFirst = [&](QDialog& d) {
        auto& f = static_cast<TfrmSelectFee&>(d);
        f.show();
        listed = column(f.ADODataSet1, u"费用项目名称"_s);
        f.btnSelectClick();
        // A refused confirm leaves the form open, and it must be closed for PickFee() to return.
        // After a successful one it is already hidden, and closing it again could disturb the
        // result.
        if (f.isVisible())
            f.btnCloseClick();
        return d.result();
    };
    driver.onDialog = pickFirst;

    QCOMPARE(PickFee(), QString());
    QCOMPARE(driver.boxTexts(), QStringList{u"当前没有费用项目，请在基础资料中新增。"_s});

    // A name of spaces only is refused as invalid, with a warning other than the one for an empty
    // list, and no name comes back.
    dm->ADOCon.Execute(u"INSERT INTO ZlFeeClass (FeeName) VALUES ('   ')"_s);
    driver.shown.clear();
    QCOMPARE(PickFee(), QString());
    QCOMPARE(driver.boxTexts(), QStringList{u"费用项目名称非法。"_s});

    // The blank item has to go first, because the callback confirms the first row and could meet
    // it again. The next name has a space at each end and must come back trimmed.
    dm->ADOCon.Execute(u"DELETE FROM ZlFeeClass"_s);
    dm->ADOCon.Execute(u"INSERT INTO ZlFeeClass (FeeName) VALUES (' 运输费 ')"_s);
    driver.shown.clear();
    QCOMPARE(PickFee(), u"运输费"_s);
    QVERIFY(driver.boxTexts().isEmpty());

    // Esc does nothing in the fee picker.
    TfrmSelectFee frm;
    frm.show();
    // A QDialog closes on Esc by default, so this form has to hold the key back; the goods picker,
    // in contrast, is cancelled by it.
    QTest::keyClick(frm.DBGrid, Qt::Key_Escape);
    QVERIFY(frm.isVisible());
    frm.DBGrid->setFocus();
    QTest::keyClick(frm.DBGrid, Qt::Key_Return);
    QVERIFY(!frm.isVisible());
    QCOMPARE(frm.FstrFeeName, u"运输费"_s);
}

// ---------------------------------------------------------------------------
// Long lists

void PickerTest::bigListsReadOnDemand_data()
{
    AddEngineColumn();
    QTest::addColumn<QString>("picker");
    for (const QString& engine : Engines())
        for (const char* picker : {"goods", "partners", "employees"})
            EngineRow(engine, picker) << QString::fromLatin1(picker);
}

void PickerTest::bigListsReadOnDemand()
{
    QFETCH(QString, engine);
    QFETCH(QString, picker);
    connectTo(engine);

    // 3,000 rows in use beside the fixture's, their codes B100001 ... B103000
    // (before the fixture's in code order), goods g with a stock of g.
    constexpr int big = 3000;
    // returned is the field the picker hands back: the code for goods and partners, the name for
    // employees. fixtureInUse is the number of fixture rows the list holds besides the generated
    // ones: 6 goods, 4 partners, 3 employees.
    struct Kind {
        QString table, key, returned, insert;
        int fixtureInUse;
    };
    // The recursive query yields g from 1 to 3000 and is put in front of the INSERT. Adding g to
    // 100000 keeps all codes equally long, so their text order is also their number order.
    const QString rows = u"WITH RECURSIVE s(g) AS (SELECT 1 UNION ALL SELECT g + 1 FROM s WHERE g < %1) "_s.arg(big);
    const Kind kind = picker == u"goods"_s
                          ? Kind{u"ZlSpInfo"_s, u"SpCode"_s, u"SpCode"_s,
                                 u"INSERT INTO ZlSpInfo (SpCode, SpName, SpState, SpCount) "
                                 "SELECT 'B' || (100000 + g), '批量商品' || g, '启用', g * 10000 FROM s"_s,
                                 6}
                      : picker == u"partners"_s
                          ? Kind{u"ZlCustom"_s, u"CusCode"_s, u"CusCode"_s,
                                 u"INSERT INTO ZlCustom (CusCode, CusName, CusType, CusState) "
                                 "SELECT 'B' || (100000 + g), '批量单位' || g, '客户', '启用' FROM s"_s,
                                 4}
                          : Kind{u"ZlEmployee"_s, u"EmpCode"_s, u"EmpName"_s,
                                 u"INSERT INTO ZlEmployee (EmpCode, EmpName, EmpState) "
                                 "SELECT 'B' || (100000 + g), '批量' || g, '在职' FROM s"_s,
                                 3};
    // The stock is written straight into the column as g * 10000, the scaled form of an amount: g
    // = 3 is stored as 30000 and reads back as 3.
    dm->ADOCon.Execute(rows + kind.insert);
    // The server's account set serves every test: the rows go again.
    const auto removeRows = qScopeGuard([&] {
        // B1 begins every generated code and no fixture code. The guard also runs when a check
        // fails and the function returns early, and it is declared before the driver and the
        // forms, so it runs after they are gone.
        dm->ADOCon.Execute(u"DELETE FROM %1 WHERE %2 LIKE 'B1%'"_s.arg(kind.table, kind.key));
    });

    // The first rows and the count (and the goods' stock in the footer)
    // before the last row is read; the keyboard walks on past the first
    // rows read, and Enter picks the row it reached.
    ModalDriver driver;
    QString reached, footer;
    qint64 count = 0;
    bool firstScreenOnly = false;
    auto walk = [&](QDialog& d, DataGrid* g) {
        TRecordSet& rs = *g->RecordSet();
        d.show();
        // Leaves firstScreenOnly false and reached empty, so a window that never appears fails the
        // checks instead of passing unnoticed.
        if (!QTest::qWaitForWindowExposed(&d))
            return;
        // Both the record set and the grid's model must hold exactly one batch; reading more while
        // the window opens would defeat the purpose of reading on demand.
        firstScreenOnly = rs.RecordCount() == kPageFetchBatch && g->model()->rowCount() == kPageFetchBatch;
        count = rs.TotalCount();
        // The footer must show the total of all rows, unread ones included: 3000 * 3001 / 2 + 28 =
        // 4,501,528. A sum over the first batch would fall far short of it.
        if (picker == u"goods"_s)
            footer = g->FooterText(g->ColumnPosition(u"SpCount"_s));
        // Asked again after the count and the footer, to prove that neither of them was obtained
        // by reading the remaining rows.
        firstScreenOnly = firstScreenOnly && rs.CanFetchMore();
        g->setFocus();
        // Ctrl+End goes to the last row the grid holds so far, and Down has to step beyond it,
        // which is possible only if the next batch is fetched.
        QTest::keyClick(g, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(g, Qt::Key_Down);
        const int row = g->currentIndex().row();
        // Rows count from 0, so the index kPageFetchBatch is the first row of the second batch;
        // anything lower means the cursor was stuck. The value is read before Enter, which ends
        // the picker.
        reached = row >= kPageFetchBatch ? rs.FieldAt(row, kind.returned).AsString() : QString();
        QTest::keyClick(g, Qt::Key_Return);
    };
    QString picked;
    if (picker == u"goods"_s) {
        driver.onDialog = [&](QDialog& d) {
            walk(d, static_cast<TfrmSelectSp&>(d).gdGrid);
            return d.result();
        };
        picked = PickGoods(u"SX"_s).code;
        // Σ g over the generated goods and the fixture's 28 in use.
        QCOMPARE(footer, Money::FromInt(qint64(big) * (big + 1) / 2 + 28).Format(gCountSet));
    } else if (picker == u"partners"_s) {
        TfrmSelectCustom frm;
        walk(frm, frm.gdGrid);
        picked = StrBefore(frm.GetCusCode(), u")"_s);
    } else {
        TfrmSelectEmp frm;
        walk(frm, frm.gdGrid);
        picked = frm.GetEmpCode();
    }
    QVERIFY2(driver.boxTexts().isEmpty(), qPrintable(driver.boxTexts().join(u'\n')));
    QVERIFY(firstScreenOnly);
    // TotalCount() was taken with one batch read, and must still give the generated rows plus
    // those of the fixture: 3006 goods, 3004 partners or 3003 employees.
    QCOMPARE(count, qint64(big + kind.fixtureInUse));
    QVERIFY2(!reached.isEmpty(), "the keyboard stopped at the last row read first");
    QCOMPARE(picked, reached);

    // The sort below concerns the stock, which only the goods have.
    if (picker != u"goods"_s)
        return;
    // A title click sorts the stock on the engine, the rest still unread:
    // the lowest stocks first (1: B100001 and G006, 2: B100002 and G007).
    QList<qint64> lowest;
    bool stillOnDemand = false;
    driver.onDialog = [&](QDialog& d) {
        auto& frm = static_cast<TfrmSelectSp&>(d);
        d.show();
        if (QTest::qWaitForWindowExposed(&d)) {
            clickTitle(frm.gdGrid, u"SpCount"_s);
            const TRecordSet& rs = dm->dsQrySelectSp;
            stillOnDemand = rs.CanFetchMore();
            // Sorting just the rows read first would give 1, 2, 3, 4, 5 from the generated goods.
            // The doubled 1 and 2 come from G006 and G007, which lie at the far end in code order,
            // so the whole table must have been sorted. The fifth row is one of the two goods with
            // a stock of 3, B100003 or G004.
            for (int r = 0; r < 5; ++r)
                lowest << rs.FieldAt(r, u"SpCount"_s).AsInteger();
        }
        frm.btnOutClick();
        return d.result();
    };
    PickGoods(u"SX"_s);
    QVERIFY(stillOnDemand);
    QCOMPARE(lowest, (QList<qint64>{1, 1, 2, 2, 3}));
}

// ---------------------------------------------------------------------------

void PickerTest::pickersLookAsDesigned()
{
    ModalDriver driver;
    // Two items, because the fixture has none; the record count of the fee picker is checked
    // against them at the end.
    dm->ADOCon.Execute(u"INSERT INTO ZlFeeClass (FeeName) VALUES ('运输费'), ('办公费')"_s);
    driver.onDialog = [](QDialog& d) {
        d.show();
        auto& f = static_cast<TfrmSelectSp&>(d);
        f.gdGrid->selectRow(1);
        GrabIfAsked(d, u"frmSelectSp.png"_s);
        return int(QDialog::Rejected);
    };
    PickGoods(u"SX"_s);

    TfrmSelectCustom custom;
    custom.show();
    QCOMPARE(custom.btnAddUnit->text(), u"新客户供应商录入(&A)"_s);
    // The box starts with the hint as its actual text, not as a placeholder. That is why a search
    // has to recognise the hint and leave the list alone, as the hint cases of the listing tests
    // demand.
    QCOMPARE(custom.edtCustom->text(), TfrmSelectCustom::KeyHint());
    GrabIfAsked(custom, u"frmSelectCustom.png"_s);

    TfrmSelectEmp emp;
    emp.show();
    GrabIfAsked(emp, u"frmSelectEmp.png"_s);

    TfrmSelectFee fee;
    fee.show();
    QCOMPARE(fee.ADODataSet1.RecordCount(), 2);
    GrabIfAsked(fee, u"frmSelectFee.png"_s);
}

JXC_TEST(PickerTest)

} // namespace tst_PickerTest
#include "tst_PickerTest.moc"
