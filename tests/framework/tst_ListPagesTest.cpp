// Every list page the main menu opens, as the operator opens it: when the
// operator's rights cannot be read the buttons they govern are disabled,
// the entry and change times show their time of day, and a list shows what
// is stored whenever it comes to the front (its tab chosen again, a command
// of the menu done).
#include "ui/DataGrid.h"
#include "ui/Dialogs.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "core/db/TRecordSet.h"
#include "documents/BillForms.h"
#include "money/MoneyBillForms.h"
#include "framework/UnitMain.h"
#include "support/Fixtures.h"
#include "support/MenuSteps.h"
#include "support/ModalDriver.h"
#include "support/ProgramBooks.h"
#include "support/TestRegistry.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <memory>
#include <QFileDialog>
#include <QTabBar>
#include <QTest>

namespace tst_ListPagesTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// A program folder with a fresh account set and its settings, the data
// module connected, admin logged in and the main window shown.
struct Desk : ProgramBooks {
    TfrmMain* main = nullptr;

    explicit Desk(const QStringList& sql = {}) : ProgramBooks(sql)
    {
        main = LogInAndShowMainWindow(app.file(u"SysSet.ini"_s));
    }

    QWidget* open(const QString& item, const QString& pageClass) { return OpenFromMenu(main, item, pageClass); }
    // Brings a page to the front by a click on its tab, as the operator
    // does, and lets the change settle.
    void clickTab(QWidget* page)
    {
        QTabBar* tabs = main->MainPage->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(main->MainPage->indexOf(page)).center());
        QCOMPARE(main->ActivePage(), page);
        QCoreApplication::processEvents();
    }
    // The page's main grid: the one bound to the page's shared record set.
    static DataGrid* grid(QWidget* page)
    {
        for (const char* name : {"DBGridMain", "DBGrid"})
            if (auto* g = page->findChild<DataGrid*>(QString::fromLatin1(name)))
                return g;
        return nullptr;
    }
    // The text the grid shows in the column titled `title` on the row whose
    // `keyField` holds `key`; "(no row)" or "(no column)" when there is none.
    static QString shown(DataGrid* g, const QString& title, const QString& keyField, const QString& key)
    {
        TRecordSet* rs = g->RecordSet();
        const int row = rs && rs->Active() ? rs->FindRow({keyField}, {key}) : -1;
        if (row < 0)
            return u"(no row)"_s;
        for (int pos = 0; pos < g->ColumnCount(); ++pos)
            if (g->ColumnTitle(pos) == title)
                return rs->DisplayText(row, rs->FieldIndex(g->ColumnFieldName(pos)));
        return u"(no column)"_s;
    }
};

const QString kToday = QDate::currentDate().toString(u"yyyy-MM-dd 00:00:00"_s);

// A stored record of each list, entered at 09:30:15 and changed at 18:05:01.
QString documentRow(const QString& table, const QString& code)
{
    // Receipts and payments keep their amount in a column of their own.
    const QString money = table == u"SXSK"_s ? u"SKMoney"_s : table == u"JHFK"_s ? u"FKMoney"_s : u"BillMoney"_s;
    return u"INSERT INTO %1 (BillCode, dDate, IsSH, %4, InputDate, LastDate) "
           "VALUES ('%2', '%3', 0, 10000, '2026-03-05 09:30:15', '2026-03-06 18:05:01')"_s.arg(table, code, kToday,
                                                                                               money);
}

struct TListPage {
    const char* item;
    const char* pageClass;
    QString row;          // the stored record
    const char* keyField; // what names it
    const char* key;
    QStringList times;    // titles of the time columns, entry first
    QStringList governed; // buttons the rights govern
};

QList<TListPage> listPages()
{
    const QStringList documentButtons{u"btnAdd"_s, u"btnMod"_s, u"btnDel"_s, u"btnSh"_s, u"btnNoSh"_s, u"btnPrint"_s};
    const QStringList both{u"录入时间"_s, u"最后修改时间"_s};
    QList<TListPage> out{
        {"mmCKJH", "TfrmCKJH", documentRow(u"CKJH"_s, u"JH.1"_s), "BillCode", "JH.1", both, documentButtons},
        {"mmCKTH", "TfrmCKTH", documentRow(u"CKTH"_s, u"JT.1"_s), "BillCode", "JT.1", both, documentButtons},
        {"mmSXCH", "TfrmSXCH", documentRow(u"SXCH"_s, u"SX.1"_s), "BillCode", "SX.1", both, documentButtons},
        {"mmSXTH", "TfrmSXTH", documentRow(u"SXTH"_s, u"ST.1"_s), "BillCode", "ST.1", both, documentButtons},
        {"mmRKDJ", "TfrmSPRK", documentRow(u"SPRK"_s, u"RK.1"_s), "BillCode", "RK.1", both, documentButtons},
        {"mmCKDJ", "TfrmSPCK", documentRow(u"SPCK"_s, u"CK.1"_s), "BillCode", "CK.1", both, documentButtons},
        {"mmKCPD", "TfrmKCPD",
         u"INSERT INTO KCPD (BillCode, dDate, IsSH, InputDate, LastDate) "
         "VALUES ('PD.1', '%1', 0, '2026-03-05 09:30:15', '2026-03-06 18:05:01')"_s.arg(kToday),
         "BillCode", "PD.1", both, documentButtons},
        {"mmSRDJ", "TfrmSRDJ", documentRow(u"SRDJ"_s, u"SR.1"_s), "BillCode", "SR.1", {u"入录时间"_s, u"最后修改时间"_s}, documentButtons},
        {"mmZCDJ", "TfrmZCDJ", documentRow(u"ZCDJ"_s, u"ZC.1"_s), "BillCode", "ZC.1", both, documentButtons},
        {"mmSXSK", "TfrmSXSK", documentRow(u"SXSK"_s, u"SK.1"_s), "BillCode", "SK.1", both, documentButtons},
        {"mmCKFK", "TfrmJHFK", documentRow(u"JHFK"_s, u"FK.1"_s), "BillCode", "FK.1", both, documentButtons},
        {"mmYsInit", "TfrmYsMoney",
         u"INSERT INTO ZlInitMoney (BillCode, BillType, dDate, IsSH, BillMoney, GetedMoney, InputDate, LastDate) "
         "VALUES ('QC.1', 1, '%1', 1, 10000, 0, '2026-03-05 09:30:15', '2026-03-06 18:05:01')"_s.arg(kToday),
         "BillCode", "QC.1", both, {u"btnAdd"_s, u"btnMod"_s, u"btnDel"_s}},
        {"mmSpInfo", "TfrmZlSp",
         u"INSERT INTO ZlSpInfo (SpCode, SpName, SpState, InputDate, LastModDate) "
         "VALUES ('G1', '水壶', '启用', '2026-03-05 09:30:15', '2026-03-06 18:05:01')"_s,
         "SpCode", "G1", both, {u"btnAdd"_s, u"btnMod"_s, u"btnDel"_s, u"btnExcel"_s}},
        {"mmCustom", "TfrmZlCustom",
         u"INSERT INTO ZlCustom (CusCode, CusName, InputDate, LastModDate) "
         "VALUES ('C1', '城东商店', '2026-03-05 09:30:15', '2026-03-06 18:05:01')"_s,
         "CusCode", "C1", both, {u"btnAdd"_s, u"btnMod"_s, u"btnDel"_s, u"BitBtn1"_s}},
        {"mmEmp", "TfrmZlEmployee",
         u"INSERT INTO ZlEmployee (EmpCode, EmpName, InputDate, LastModDate) "
         "VALUES ('E1', '张三', '2026-03-05 09:30:15', '2026-03-06 18:05:01')"_s,
         "EmpCode", "E1", both, {u"btnAdd"_s, u"btnMod"_s, u"btnDel"_s, u"BitBtn1"_s}},
        {"mmBank", "TfrmZlBank",
         u"INSERT INTO ZlBank (BankName, BankCode, BankMoney, BankInitMoney, InputDate, LastDate) "
         "VALUES ('工商银行', '6222-01', 0, 0, '2026-03-05 09:30:15', '2026-03-06 18:05:01')"_s,
         "BankCode", "6222-01", both, {}},
        {"mmFeeClass", "TfrmZlFeeClass",
         u"INSERT INTO ZlFeeClass (FeeName, InputDate) VALUES ('水费', '2026-03-05 09:30:15')"_s, "FeeName", "水费",
         {u"录入时间"_s}, {}},
        {"mmRs", "TfrmYsYfMoney", QString(), "", "", {}, {u"btnAdd"_s, u"btnMod"_s, u"btnDel"_s, u"ToolButton1"_s}},
        {"mmRf", "TfrmRfMoney", QString(), "", "", {}, {u"btnAdd"_s, u"btnMod"_s, u"btnDel"_s, u"ToolButton1"_s}},
        {"mmBankView", "TfrmViewBankMoney", QString(), "", "", {}, {u"btnExcel"_s, u"ToolButton1"_s}},
        {"mmOperMan", "TfrmUserManager", QString(), "", "", {}, {u"btnAdd"_s, u"btnDel"_s, u"btnSave"_s}},
    };
    return out;
}

void addListPages(bool withRights, bool withTimes)
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("pageClass");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("keyField");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("times");
    QTest::addColumn<QStringList>("governed");
    for (const TListPage& p : listPages()) {
        if ((withRights && p.governed.isEmpty()) || (withTimes && p.times.isEmpty()))
            continue;
        QTest::newRow(p.item) << QString::fromLatin1(p.item) << QString::fromLatin1(p.pageClass) << p.row
                              << QString::fromLatin1(p.keyField) << QString::fromUtf8(p.key) << p.times
                              << p.governed;
    }
}

#define FETCH_PAGE()                                                                                    \
    QFETCH(QString, item);                                                                              \
    QFETCH(QString, pageClass);                                                                         \
    QFETCH(QString, row);                                                                               \
    QFETCH(QString, keyField);                                                                          \
    QFETCH(QString, key);                                                                               \
    QFETCH(QStringList, times);                                                                         \
    QFETCH(QStringList, governed)

QStringList enabledOf(QWidget* page, const QStringList& names)
{
    QStringList out;
    for (const QString& n : names) {
        auto* b = page->findChild<QAbstractButton*>(n);
        if (!b)
            out << n + u" missing"_s;
        else if (b->isEnabled())
            out << n;
    }
    return out;
}

} // namespace

class ListPagesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rights cannot be read (their table is gone): every button they
    // govern is disabled and the operator is told; readable rights of the
    // administrator leave them enabled.
    void rightsUnreadable_data() { addListPages(true, false); }
    void rightsUnreadable()
    {
        FETCH_PAGE();
        Q_UNUSED(row);
        Q_UNUSED(keyField);
        Q_UNUSED(key);
        Q_UNUSED(times);
        Desk d;
        QVERIFY(d.main);
        QWidget* page = d.open(item, pageClass);
        QVERIFY(page);
        QCOMPARE(enabledOf(page, governed), governed);
        QVERIFY(d.main->ClosePage(page));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        dm->ADOCon.Execute(u"ALTER TABLE ZlUserModule RENAME TO ZlUserModuleGone"_s);
        page = d.open(item, pageClass);
        QVERIFY(page);
        QCOMPARE(enabledOf(page, governed), QStringList());
        const QStringList shown = d.boxes.messages();
        // (The operator page then also fails to list the rights it edits.)
        QVERIFY2(!shown.isEmpty() && shown.first().startsWith(u"读取操作员权限失败，受权限控制的按钮已停用。\n"_s),
                 qPrintable(shown.join(u" | "_s)));
    }

    // The entry forms govern their own buttons the same way.
    void entryFormRightsUnreadable_data()
    {
        QTest::addColumn<int>("goodsKind"); // -1: a money form
        QTest::addColumn<int>("moneyKind");
        for (int k = tkPurchase; k <= tkStocktaking; ++k)
            QTest::addRow("%s", qPrintable(TradingKind(TTradingKindId(k)).rightsKey)) << k << -1;
        for (TMoneyKindId k : {mkReceipt, mkPayment, mkIncome, mkExpense})
            QTest::addRow("%s", qPrintable(MoneyKind(k).rightsKey)) << -1 << int(k);
    }
    void entryFormRightsUnreadable()
    {
        QFETCH(int, goodsKind);
        QFETCH(int, moneyKind);
        const QStringList governed{u"btnSave"_s, u"btnSh"_s};
        Desk d;
        QVERIFY(d.main);
        QStringList enabled[2];
        for (int unreadable = 0; unreadable < 2; ++unreadable) {
            if (unreadable)
                dm->ADOCon.Execute(u"ALTER TABLE ZlUserModule RENAME TO ZlUserModuleGone"_s);
            std::unique_ptr<TfrmBaseBillInput> form =
                goodsKind >= 0 ? CreateBillForm(TTradingKindId(goodsKind)) : CreateMoneyBillForm(TMoneyKindId(moneyKind));
            QVERIFY(form);
            d.boxes.onDialog = [&](QDialog& dlg) {
                if (&dlg == form.get()) {
                    dlg.show();
                    enabled[unreadable] = enabledOf(&dlg, governed);
                    dlg.hide();
                }
                return int(QDialog::Rejected);
            };
            form->AddRecord();
        }
        QCOMPARE(enabled[0], governed);
        QCOMPARE(enabled[1], QStringList());
        QVERIFY2(d.boxes.messages().filter(u"读取操作员权限失败"_s).size() == 1, qPrintable(d.boxes.messages().join(u" | "_s)));
    }

    // "录入时间" and "最后修改时间" show the day and the time of day.
    void entryTimes_data() { addListPages(false, true); }
    void entryTimes()
    {
        FETCH_PAGE();
        Q_UNUSED(governed);
        Desk d({row});
        QVERIFY(d.main);
        QWidget* page = d.open(item, pageClass);
        QVERIFY(page);
        DataGrid* g = Desk::grid(page);
        QVERIFY(g);
        const QStringList expected{u"2026-03-05 09:30:15"_s, u"2026-03-06 18:05:01"_s};
        for (int i = 0; i < times.size(); ++i)
            QCOMPARE(Desk::shown(g, times[i], keyField, key), expected[i]);
        QCOMPARE(d.boxes.messages(), QStringList());
    }

    // A list shows what is stored whenever it comes to the front: its tab
    // chosen again after a change made elsewhere, and after a backup, which
    // closes every record set while it copies the file.
    void showsStoredAtFront_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("tab chosen again") << u"tab"_s;
        QTest::newRow("after a backup") << u"backup"_s;
    }
    void showsStoredAtFront()
    {
        QFETCH(QString, way);
        Desk d({u"INSERT INTO ZlSpInfo (SpCode, SpName, SpState, SpCount) VALUES ('G1', '水壶', '启用', 50000)"_s,
                documentRow(u"CKJH"_s, u"JH.1"_s),
                u"INSERT INTO CKJH_2 (BillCode, SH, SpCode, SpName, SpQty) VALUES ('JH.1', 1, 'G1', '水壶', 20000)"_s});
        QVERIFY(d.main);
        QWidget* goods = d.open(u"mmSpInfo"_s, u"TfrmZlSp"_s);
        QWidget* purchases = d.open(u"mmCKJH"_s, u"TfrmCKJH"_s);
        QVERIFY(goods && purchases);
        DataGrid* goodsGrid = Desk::grid(goods);
        auto* detail = purchases->findChild<DataGrid*>(u"DBGridDetail"_s);
        QVERIFY(goodsGrid && detail);
        QCOMPARE(Desk::shown(goodsGrid, u"库存数量"_s, u"SpCode"_s, u"G1"_s), u"5.00"_s);
        QCOMPARE(detail->RecordSet()->RecordCount(), 1);

        if (way == u"tab"_s) {
            // A review at another page moves the stock.
            dm->ADOCon.Execute(u"UPDATE ZlSpInfo SET SpCount = 70000 WHERE SpCode = 'G1'"_s);
            d.clickTab(goods);
            QTRY_COMPARE(Desk::shown(goodsGrid, u"库存数量"_s, u"SpCode"_s, u"G1"_s), u"7.00"_s);
        } else {
            const QString copy = QDir(d.app.path()).filePath(u"Backup/copy.MDB"_s);
            d.boxes.onDialog = [&](QDialog& dlg) {
                auto* files = qobject_cast<QFileDialog*>(&dlg);
                if (!files)
                    return int(QDialog::Rejected);
                files->selectFile(copy);
                return int(QDialog::Accepted);
            };
            d.main->ItemClick(u"mmBackup"_s);
            QVERIFY(QFileInfo::exists(copy));
            QCOMPARE(d.boxes.messages().filter(u"备份"_s), QStringList{u"已成功备份当前账套。"_s});
            QCOMPARE(d.main->ActivePage(), purchases);
            QCOMPARE(Desk::shown(Desk::grid(purchases), u"单据编号"_s, u"BillCode"_s, u"JH.1"_s), u"JH.1"_s);
            QCOMPARE(detail->RecordSet()->RecordCount(), 1);
            // The goods list shows its goods again once it is in front.
            d.main->ShowMPIForm(u"TfrmZlSp"_s);
            QTRY_COMPARE(Desk::shown(goodsGrid, u"库存数量"_s, u"SpCode"_s, u"G1"_s), u"5.00"_s);
        }
        QCOMPARE(d.boxes.messages().filter(u"失败"_s), QStringList());
    }

    // A list that cannot be read again shows none of the old document's
    // lines, also while its error is shown.
    void failedRefreshEmptiesDetail_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("刷新") << u"refresh"_s;
        QTest::newRow("tab chosen again") << u"tab"_s;
    }
    void failedRefreshEmptiesDetail()
    {
        QFETCH(QString, way);
        Desk d({documentRow(u"CKJH"_s, u"JH.1"_s),
                u"INSERT INTO CKJH_2 (BillCode, SH, SpCode, SpName, SpQty) VALUES ('JH.1', 1, 'G1', '水壶', 20000)"_s});
        QVERIFY(d.main);
        QWidget* page = d.open(u"mmCKJH"_s, u"TfrmCKJH"_s);
        QVERIFY(page);
        auto* detail = page->findChild<DataGrid*>(u"DBGridDetail"_s);
        QCOMPARE(detail->RecordSet()->RecordCount(), 1);
        int linesWhileTold = -1;
        TModalDriver boxes;
        boxes = SetModalDriver([&](QDialog& dlg) {
            linesWhileTold = detail->RecordSet()->RecordCount();
            return boxes(dlg);
        });
        const auto restore = qScopeGuard([&] { SetModalDriver(boxes); });
        dm->ADOCon.Execute(u"ALTER TABLE CKJH RENAME TO CKJHGone"_s);
        if (way == u"refresh"_s) {
            page->findChild<QAbstractButton*>(u"btnRefresh"_s)->click();
        } else {
            d.clickTab(d.main->OpenPage(u"TfrmUI"_s));
            d.clickTab(page);
            QTRY_VERIFY(!d.boxes.shown.isEmpty());
        }
        QCOMPARE(d.boxes.shown.size(), 1);
        QCOMPARE(linesWhileTold, 0);
        QCOMPARE(detail->RecordSet()->RecordCount(), 0);
        QVERIFY(!Desk::grid(page)->RecordSet()->Active());
    }
};

JXC_TEST(ListPagesTest)

#undef FETCH_PAGE

} // namespace tst_ListPagesTest
#include "tst_ListPagesTest.moc"
