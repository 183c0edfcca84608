// The whole road of a purchase as an operator walks it, on a fresh file
// account set: log in, open the purchase list from the main menu, "新开单",
// pick the supplier, the handler and two goods in their pickers, scan a
// third goods by its barcode, type quantities and prices, save, answer the
// review question, close; then the goods' stock and moving-average cost and
// the list's row, reviewed.
#include "basicinfo/Unit_SelectCustom.h"
#include "basicinfo/Unit_SelectEmp.h"
#include "basicinfo/Unit_SelectSp.h"
#include "ui/DataGrid.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/UnitDm.h"
#include "ui/UnitLogin.h"
#include "core/db/TRecordSet.h"
#include "ui/TRecordSetModel.h"
#include "documents/TradingPosting.h"
#include "documents/Unit_CKJH.h"
#include "documents/Unit_CKJHBill.h"
#include "framework/UnitMain.h"
#include "support/EntrySteps.h"
#include "support/Fixtures.h"
#include "support/GoodsRows.h"
#include "support/Grab.h"
#include "support/MenuSteps.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>
#include <optional>

namespace tst_PurchaseRoadTest {

using namespace Qt::StringLiterals;
using namespace testing_support;
namespace C = TradingCol;

namespace {

Money M(const char* t) { return Money::Parse(QString::fromLatin1(t)).value(); }

} // namespace

class PurchaseRoadTest : public QObject {
    Q_OBJECT

    ProgramRoad road_;

private Q_SLOTS:
    void init()
    {
        // The settings of a first run, with the review asked after a save.
        QVERIFY(road_.Start("SaveAndSh=0\nSavedPopPrint=0\nSameRec=0\nIfCosPrice=0\n"));

        TAdoConnection& con = dm->ADOCon;
        // Goods: 10 in stock at 5.00; none in stock; 4 in stock at 3.50 with a barcode.
        con.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpDw, SpSn, SpState, SpPrice, SpCount, SpCosPrice) "
                    "VALUES ('S00001', '十字螺丝', 'M4', '盒', '6900000000011', '启用', 60000, 100000, 50000), "
                    "('S00002', '六角螺母', 'M6', '包', '6900000000028', '启用', 25000, 0, 0), "
                    "('S00003', '平垫片', 'Φ8', '袋', '6901234567892', '启用', 40000, 40000, 35000), "
                    "('S00004', '旧螺栓', 'M8', '个', '6900000000042', '停用', 10000, 0, 0)"_s);
        // The supplier buys at 90 %.
        con.Execute(u"INSERT INTO ZlCustom (CusCode, CusName, CusType, CusState, CusAddr, CusPhone, CusMan, CusPrice) "
                    "VALUES ('K00001', '华东五金', '供应商', '启用', '上海路8号', '021-5550101', '王经理', 9000), "
                    "('K00002', '城南超市', '客户', '启用', '', '', '', 10000)"_s);
        con.Execute(u"INSERT INTO ZlEmployee (EmpCode, EmpName, EmpState) VALUES ('E00001', '张三', '在职'), "
                    "('E00002', '李四', '在职')"_s);

        // The operator logs in as the program's login does.
        TLoginService login(con);
        QCOMPARE(login.Login(u"admin"_s, u"超级管理员"_s, QString(), road_.app().file(kSettingsFileName)),
                 TLoginService::TLoginResult::LoggedIn);
    }

    void cleanup() { road_.End(); }

    void purchaseFromMenuToStock()
    {
        auto* m = static_cast<TfrmMain*>(CreateMainWindow());
        QVERIFY(m);
        m->show();
        QAction* item = m->MenuItem(u"mmCKJH"_s);
        QVERIFY(item && item->isEnabled());
        item->trigger();
        auto* page = qobject_cast<TfrmCKJH*>(m->OpenPage(u"TfrmCKJH"_s));
        QVERIFY(page);
        QCOMPARE(m->ActivePage(), page);
        QCOMPARE(page->List()->RecordCount(), 0);
        QVERIFY(page->btnAdd->isEnabled());

        ModalDriver driver;
        driver.answers = {true}; // "是" to the review question
        bool entered = false;
        QString code;
        auto entry = [&](TfrmCKJHBill& f) {
            entered = true;
            f.show();
            QCOMPARE(f.windowTitle(), u"新建采购入库单"_s);
            QVERIFY(f.edtCode->text().startsWith(u"JH."_s + QDate::currentDate().toString(u"yyyyMMdd"_s)));
            QVERIFY(f.btnSave->isEnabled());
            QVERIFY(f.btnSh->isEnabled());
            QVERIFY(!f.btnAdd->isEnabled());

            pressPickerButton(f.edtCustomName);
            QCOMPARE(f.edtCustomName->text(), u"K00001)华东五金"_s);
            pressPickerButton(f.edtEmp);
            QCOMPARE(f.edtEmp->text(), u"张三"_s);

            // Two goods through the picker onto lines 1 and 2, the cursor
            // then on the quantity.
            f.strGrid->setFocus();
            f.strGrid->SetCell(C::Code, 1);
            QVERIFY(f.btnSelectSP->isVisible());
            f.btnSelectSP->click();
            QCOMPARE(f.strGrid->Cells(C::Code, 1), u"S00001"_s);
            QCOMPARE(f.strGrid->Cells(C::Code, 2), u"S00002"_s);
            QCOMPARE(f.strGrid->Cells(C::Name, 2), u"六角螺母"_s);
            QCOMPARE(f.strGrid->Cells(C::Discount, 1), u"0.9"_s); // the supplier's rate
            QCOMPARE(f.strGrid->Col(), C::Qty);

            typeIntoCell(f.strGrid, C::Qty, 1, u"5"_s);
            typeIntoCell(f.strGrid, C::Price, 1, u"8"_s);
            typeIntoCell(f.strGrid, C::Qty, 2, u"4"_s);

            // The third by its barcode, scanned twice: one line of 2.
            for (int i = 0; i < 2; ++i) {
                f.edtSn->setFocus();
                f.edtSn->setText(u"6901234567892"_s);
                QTest::keyClick(f.edtSn, Qt::Key_Return);
                QCOMPARE(f.edtSn->selectedText(), u"6901234567892"_s);
            }
            QCOMPARE(f.strGrid->Cells(C::Code, 3), u"S00003"_s);
            QCOMPARE(f.strGrid->Cells(C::Qty, 3), u"2"_s);
            QCOMPARE(f.strGrid->Cells(C::Code, 4), QString());

            // 5 x 7.20 + 4 x 2.25 + 2 x 3.60
            QCOMPARE(f.strGrid->Cells(C::DiscPrice, 1), u"7.20"_s);
            QCOMPARE(f.strGrid->Cells(C::Amount, 1), u"36.00"_s);
            QCOMPARE(f.strGrid->Cells(C::Amount, 2), u"9.00"_s);
            QCOMPARE(f.strGrid->Cells(C::Amount, 3), u"7.20"_s);
            QCOMPARE(f.edtMoney->text(), u"52.20"_s);
            QCOMPARE(f.edtQty->text(), u"11"_s);
            QCOMPARE(f.edtGetPay->text(), u"52.20"_s);
            GrabIfAsked(f, u"road-entry.png"_s);

            f.btnSave->click();
            code = f.edtCode->text();
            QVERIFY(!f.btnSave->isEnabled());
            QVERIFY(!f.btnSh->isEnabled());
            QVERIFY(f.btnAdd->isEnabled());
            QVERIFY(f.imgYes->isVisible());
            QVERIFY(!f.imgNo->isVisible());
            GrabIfAsked(f, u"road-entry-reviewed.png"_s);
            f.btnClose->click();
        };
        driver.onDialog = [&](QDialog& d) -> int {
            const QString name = d.objectName();
            if (name == u"frmCKJHBill"_s) {
                entry(static_cast<TfrmCKJHBill&>(d));
            } else if (name == u"frmSelectCustom"_s) {
                auto& p = static_cast<TfrmSelectCustom&>(d);
                p.show();
                const int row = p.ado_ds.FindRow({u"CusCode"_s}, {u"K00001"_s});
                if (row >= 0)
                    p.gdGrid->selectRow(row);
                p.btnSelect->click();
            } else if (name == u"frmSelectEmp"_s) {
                auto& p = static_cast<TfrmSelectEmp&>(d);
                p.show();
                const int row = p.ado_ds.FindRow({u"EmpCode"_s}, {u"E00001"_s});
                if (row >= 0)
                    p.gdGrid->selectRow(row);
                p.btnSelect->click();
            } else if (name == u"frmSelectSp"_s) {
                auto& p = static_cast<TfrmSelectSp&>(d);
                p.show();
                selectRows(p.gdGrid, u"SpCode"_s, {u"S00001"_s, u"S00002"_s});
                GrabIfAsked(p, u"road-goods-picker.png"_s);
                p.btnSelect->click();
            } else {
                return int(QDialog::Rejected);
            }
            return d.result();
        };
        page->btnAdd->click();
        QVERIFY(entered);
        QCOMPARE(driver.titledBoxes(u"|"_s), (QStringList{u"系统询问|单据信息已成功存入草稿，审核后单据正式生效，是否审核？"_s,
                                             u"友情提示|单据信息已审核入账成功。"_s}));

        // The goods: stock and moving-average cost, exact.
        QCOMPARE(GoodsCost(u"S00001"_s), (TStockCost{M("15"), M("5.7333")})); // (10 x 5 + 36) / 15
        QCOMPARE(GoodsCost(u"S00002"_s), (TStockCost{M("4"), M("2.25")}));    // none in stock: the price after discount
        QCOMPARE(GoodsCost(u"S00003"_s), (TStockCost{M("6"), M("3.5333")}));  // (4 x 3.5 + 7.2) / 6
        QCOMPARE(GoodsCost(u"S00004"_s), (TStockCost{M("0"), M("0")}));

        // The stored document.
        QSqlQuery h = dm->ADOCon.Exec(u"SELECT IsSH, SHMan, OperMan, JhMan, UnitCode, TheUnit, UnitAddr, BillMoney, "
                                      "BillQty FROM CKJH"_s);
        QVERIFY(h.next());
        QCOMPARE(h.value(0).toInt(), 1);
        QCOMPARE(h.value(1).toString(), u"超级管理员"_s);
        QCOMPARE(h.value(2).toString(), u"超级管理员"_s);
        QCOMPARE(h.value(3).toString(), u"张三"_s);
        QCOMPARE(h.value(4).toString(), u"K00001"_s);
        QCOMPARE(h.value(5).toString(), u"华东五金"_s);
        QCOMPARE(h.value(6).toString(), u"上海路8号"_s);
        QCOMPARE(Money::fromVariant(h.value(7)), M("52.2"));
        QCOMPARE(Money::fromVariant(h.value(8)), M("11"));
        QVERIFY(!h.next());

        // The list shows the new document reviewed, in black, with its lines
        // (no click needed).
        TRecordSet* list = page->List();
        QCOMPARE(list->RecordCount(), 1);
        QCOMPARE(list->FieldByName(u"BillCode"_s).AsString(), code);
        QVERIFY(list->FieldByName(u"IsSH"_s).AsBoolean());
        QCOMPARE(list->FieldByName(u"SHMan"_s).AsString(), u"超级管理员"_s);
        DataGrid* g = page->DBGridMain;
        const QModelIndex shown = g->model()->index(0, 0);
        QVERIFY(!g->model()->data(shown, Qt::ForegroundRole).isValid()); // red only while unreviewed
        QCOMPARE(page->DBGridDetail->RecordSet()->RecordCount(), 3);
        GrabIfAsked(*page, u"road-list.png"_s);
    }
};

JXC_TEST(PurchaseRoadTest)

} // namespace tst_PurchaseRoadTest
#include "tst_PurchaseRoadTest.moc"
