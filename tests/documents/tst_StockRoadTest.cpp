// The stock documents as an operator walks them on a fresh file account
// set, from the main menu: an other stock-in with two picked goods and a
// scanned one, saved and reviewed; an other stock-out of a goods found by
// its keyword; a stocktaking filled from a counter's GBK comma file through
// the count dialog, reviewed and printed from its list. After each, the
// goods' stock and moving-average cost.
#include "basicinfo/Unit_KgPinPaiColor.h"
#include "basicinfo/Unit_SelectEmp.h"
#include "basicinfo/Unit_SelectSp.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/UnitDm.h"
#include "ui/UnitLogin.h"
#include "documents/TradingPosting.h"
#include "documents/Unit_ExportInPD.h"
#include "documents/Unit_KCPD.h"
#include "documents/Unit_KCPDBill.h"
#include "documents/Unit_SPCK.h"
#include "documents/Unit_SPCKBill.h"
#include "documents/Unit_SPRK.h"
#include "documents/Unit_SPRKBill.h"
#include "framework/UnitMain.h"
#include "printing/ReportPreview.h"
#include "printing/Unit_Report.h"
#include "support/EntrySteps.h"
#include "support/Fixtures.h"
#include "support/GoodsRows.h"
#include "support/Grab.h"
#include "support/MenuSteps.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <optional>

namespace tst_StockRoadTest {

using namespace Qt::StringLiterals;
using namespace testing_support;
namespace C = StockCol;

namespace {

Money M(const char* t) { return Money::Parse(QString::fromLatin1(t)).value(); }

// The pickers as the operator answers them: the first handler, the first
// stock in/out type, and the goods `pick` in the goods picker.
int answerPickers(QDialog& d, const QStringList& pick)
{
    const QString name = d.objectName();
    if (name == u"frmSelectEmp"_s) {
        auto& p = static_cast<TfrmSelectEmp&>(d);
        p.show();
        p.gdGrid->selectRow(0);
        p.btnSelect->click();
    } else if (name == u"frmGroup"_s) {
        static_cast<TfrmGroup&>(d).DBGridDblClick();
    } else if (name == u"frmSelectSp"_s) {
        auto& p = static_cast<TfrmSelectSp&>(d);
        p.show();
        selectRows(p.gdGrid, u"SpCode"_s, pick);
        p.btnSelect->click();
    } else {
        return int(QDialog::Rejected);
    }
    return d.result();
}

} // namespace

class StockRoadTest : public QObject {
    Q_OBJECT

    ProgramRoad road_;

private Q_SLOTS:
    void init()
    {
        // A first run's settings, the review asked after a save, the
        // stock question on.
        QVERIFY(road_.Start("SaveAndSh=0\nSavedPopPrint=0\nSameRec=0\nIfCosPrice=0\nNoOutStock=1\n", true));
        gDefaultEmp.clear();

        TAdoConnection& con = dm->ADOCon;
        // 10 in stock at 5.00; none; 4 at 3.50.
        con.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpDw, SpSn, SpState, SpPrice, SpOutPrice, SpCount, "
                    "SpCosPrice, SpNote) VALUES "
                    "('S00001', '十字螺丝', 'M4', '盒', '6900000000011', '启用', 60000, 90000, 100000, 50000, ''), "
                    "('S00002', '六角螺母', 'M6', '包', '6900000000028', '启用', 25000, 40000, 0, 0, ''), "
                    "('S00003', '平垫片', 'Φ8', '袋', '6901234567892', '启用', 40000, 60000, 40000, 35000, '货架B')"_s);
        con.Execute(u"INSERT INTO ZlEmployee (EmpCode, EmpName, EmpState) VALUES ('E00001', '张三', '在职')"_s);
        con.Execute(u"INSERT INTO ZlInOutType (ClassName) VALUES ('盘盈入库')"_s);

        QVERIFY(road_.ShowMain());
    }

    void cleanup() { road_.End(); }

    void stockInOutAndStocktaking()
    {
        // --- other stock-in: two goods picked, one scanned --------------------
        auto* rk = qobject_cast<TfrmSPRK*>(road_.Open(u"mmRKDJ"_s, u"TfrmSPRK"_s));
        QVERIFY(rk);
        ModalDriver driver;
        driver.answers = {true}; // "是" to the review question
        bool entered = false;
        auto stockIn = [&](TfrmSPRKBill& f) {
            entered = true;
            f.show();
            QCOMPARE(f.windowTitle(), u"新建其它入库单"_s);
            QVERIFY(f.edtCode->text().startsWith(u"RK."_s + QDate::currentDate().toString(u"yyyyMMdd"_s)));
            pressPickerButton(f.edtEmp);
            QCOMPARE(f.edtEmp->text(), u"张三"_s);
            pressPickerButton(f.cbbType);
            QCOMPARE(f.cbbType->text(), u"盘盈入库"_s);

            f.strGrid->setFocus();
            f.strGrid->SetCell(C::Code, 1);
            f.btnSelectSP->click();
            QCOMPARE(f.strGrid->Cells(C::Code, 1), u"S00001"_s);
            QCOMPARE(f.strGrid->Cells(C::Code, 2), u"S00002"_s);
            QCOMPARE(f.strGrid->Cells(C::Price, 1), u"6"_s); // the reference purchase price
            typeIntoCell(f.strGrid, C::Qty, 1, u"5"_s);
            typeIntoCell(f.strGrid, C::Price, 1, u"8"_s);
            typeIntoCell(f.strGrid, C::Qty, 2, u"4"_s);
            typeIntoCell(f.strGrid, C::Price, 2, u"2.5"_s);
            // Scanned twice: one line of 2.
            for (int i = 0; i < 2; ++i) {
                f.edtSn->setFocus();
                f.edtSn->setText(u"6901234567892"_s);
                QTest::keyClick(f.edtSn, Qt::Key_Return);
            }
            QCOMPARE(f.strGrid->Cells(C::Code, 3), u"S00003"_s);
            QCOMPARE(f.strGrid->Cells(C::Qty, 3), u"2"_s);
            typeIntoCell(f.strGrid, C::Price, 3, u"3.5"_s);
            f.strGrid->SetCell(C::Note, 3);
            QCOMPARE(f.strGrid->Cells(C::Amount, 1), u"40.00"_s);
            QCOMPARE(f.strGrid->Cells(C::Amount, 2), u"10.00"_s);
            QCOMPARE(f.strGrid->Cells(C::Amount, 3), u"7.00"_s);
            QCOMPARE(f.edtMoney->text(), u"57.00"_s);
            QCOMPARE(f.edtQty->text(), u"11"_s);
            GrabIfAsked(f, u"stock-road-in.png"_s);
            f.btnSave->click();
            QVERIFY(!f.btnSave->isEnabled());
            QVERIFY(!f.btnSh->isEnabled());
            QVERIFY(f.imgYes->isVisible());
            f.btnClose->click();
        };
        driver.onDialog = [&](QDialog& d) -> int {
            if (d.objectName() != u"frmSPRKBill"_s)
                return answerPickers(d, {u"S00001"_s, u"S00002"_s});
            stockIn(static_cast<TfrmSPRKBill&>(d));
            return int(QDialog::Accepted);
        };
        rk->btnAdd->click();
        QVERIFY(entered);
        QCOMPARE(driver.boxTexts(), (QStringList{u"单据信息已成功存入草稿，审核后单据正式生效，是否审核？"_s,
                                             u"单据信息已审核入账成功。"_s}));
        QCOMPARE(GoodsCost(u"S00001"_s), (TStockCost{M("15"), M("6")}));   // (10 × 5 + 40) / 15
        QCOMPARE(GoodsCost(u"S00002"_s), (TStockCost{M("4"), M("2.5")}));  // none in stock: the price
        QCOMPARE(GoodsCost(u"S00003"_s), (TStockCost{M("6"), M("3.5")}));  // (4 × 3.5 + 7) / 6
        QCOMPARE(rk->List()->RecordCount(), 1);
        QVERIFY(rk->List()->FieldByName(u"IsSH"_s).AsBoolean());
        QCOMPARE(rk->List()->FieldByName(u"BillMoney"_s).AsMoney(), M("57"));

        // --- other stock-out: a goods found by its keyword, more than stock ---
        auto* ck = qobject_cast<TfrmSPCK*>(road_.Open(u"mmCKDJ"_s, u"TfrmSPCK"_s));
        QVERIFY(ck);
        driver.shown.clear();
        // "是" to the stock question, then to the review question.
        driver.answers = {true, true};
        entered = false;
        auto stockOut = [&](TfrmSPCKBill& f) {
            entered = true;
            f.show();
            pressPickerButton(f.edtEmp);
            pressPickerButton(f.cbbType);
            f.strGrid->SetCell(C::Note, 1);
            typeIntoCell(f.strGrid, C::Code, 1, u"M6"_s); // its model (规格型号)
            for (QLineEdit* e : f.strGrid->viewport()->findChildren<QLineEdit*>())
                if (e->isVisible())
                    QTest::keyClick(e, Qt::Key_Return);
            QCOMPARE(f.strGrid->Cells(C::Code, 1), u"S00002"_s);
            QCOMPARE(f.strGrid->Cells(C::Price, 1), u"4"_s); // the reference sale price
            typeIntoCell(f.strGrid, C::Qty, 1, u"5"_s);
            f.strGrid->SetCell(C::Note, 1);
            f.btnSave->click();
            QVERIFY(f.imgYes->isVisible());
            f.btnClose->click();
        };
        driver.onDialog = [&](QDialog& d) -> int {
            if (d.objectName() != u"frmSPCKBill"_s)
                return answerPickers(d, {u"S00002"_s});
            stockOut(static_cast<TfrmSPCKBill&>(d));
            return int(QDialog::Accepted);
        };
        ck->btnAdd->click();
        QVERIFY(entered);
        QCOMPARE(driver.boxTexts(),
                 (QStringList{u"商品【S00002】的当前出库数量大于该商品的库存数量，是否继续保存该单据？"_s,
                              u"单据信息已成功存入草稿，审核后单据正式生效，是否审核？"_s,
                              u"单据信息已审核入账成功。"_s}));
        QCOMPARE(GoodsCost(u"S00002"_s), (TStockCost{M("-1"), M("2.5")})); // the cost stays

        // --- stocktaking from a counter's GBK comma file ---------------------
        // An unknown barcode in Chinese (GBK bytes of "无码") between two counts.
        const QString file = road_.app().file(u"count.txt"_s);
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("6900000000011,12\r\n\xce\xde\xc2\xeb,3\r\n6901234567892,5.6\r\n");
        }
        auto* pd = qobject_cast<TfrmKCPD*>(road_.Open(u"mmKCPD"_s, u"TfrmKCPD"_s));
        QVERIFY(pd);
        driver.shown.clear();
        driver.answers = {true}; // review
        entered = false;
        QString code;
        auto counts = [&](TfrmExportInPD& x) {
            x.show();
            x.ComboBox1->setCurrentIndex(0); // 逗号
            x.BitBtn1->click();
            QCOMPARE(x.edtQty->text(), u"3"_s);
            GrabIfAsked(x, u"stock-road-count.png"_s);
            x.BitBtn2->click();
        };
        auto taking = [&](TfrmKCPDBill& f) {
            entered = true;
            f.show();
            pressPickerButton(f.edtEmp);
            f.BitBtn1->click();
            // Row 2 named no goods: rows 1 and 3 hold the counts.
            QCOMPARE(f.strGrid->Cells(C::Code, 1), u"S00001"_s);
            QCOMPARE(f.strGrid->Cells(C::Code, 2), QString());
            QCOMPARE(f.strGrid->Cells(C::Code, 3), u"S00003"_s);
            QCOMPARE(f.strGrid->Cells(C::Book, 1), u"15"_s);
            QCOMPARE(f.strGrid->Cells(C::Diff, 1), u"-3"_s);
            // 5.6 arrives in the count format "0." as 6; against 6 on the books.
            QCOMPARE(f.strGrid->Cells(C::Counted, 3), u"6"_s);
            QCOMPARE(f.strGrid->Cells(C::Diff, 3), u"0"_s);
            GrabIfAsked(f, u"stock-road-taking.png"_s);
            f.btnSave->click();
            code = f.edtCode->text();
            QVERIFY(f.imgYes->isVisible());
            f.btnClose->click();
        };
        driver.onDialog = [&](QDialog& d) -> int {
            if (auto* fd = qobject_cast<QFileDialog*>(&d)) {
                fd->selectFile(file);
                return int(QDialog::Accepted);
            }
            if (auto* x = qobject_cast<TfrmExportInPD*>(&d)) {
                counts(*x);
                return x->result();
            }
            if (d.objectName() != u"frmKCPDBill"_s)
                return answerPickers(d, {});
            taking(static_cast<TfrmKCPDBill&>(d));
            return int(QDialog::Accepted);
        };
        pd->btnAdd->click();
        QVERIFY(entered);
        const QStringList shown = driver.boxTexts();
        QCOMPARE(shown.size(), 4);
        QCOMPARE(shown[0], u"提示：导入盘点机数据将会覆盖当前表格数据。"_s);
        QVERIFY2(shown[1].contains(u"无码"_s), qPrintable(shown[1]));
        QCOMPARE(shown[3], u"单据信息已审核入账成功。"_s);
        QCOMPARE(GoodsCost(u"S00001"_s), (TStockCost{M("12"), M("6")}));
        QCOMPARE(GoodsCost(u"S00003"_s), (TStockCost{M("6"), M("3.5")}));
        QCOMPARE(dm->ADOCon.Scalar(u"SELECT COUNT(*) FROM KCPD_2"_s).toInt(), 2);

        // Printed from its list to a PDF: title, number and a line.
        const QString pdf = road_.app().file(u"stocktaking.pdf"_s);
        driver.onDialog = [&](QDialog& d) { return PrintToPdf(d, pdf); };
        QCOMPARE(pd->List()->FieldByName(u"BillCode"_s).AsString(), code);
        pd->btnPrint->click();
        QVERIFY(QFile::exists(pdf));
        const QString text = PdfText(pdf);
        for (const QString& s : {u"库存盘点单"_s, code, u"十字螺丝"_s})
            QVERIFY2(text.contains(s), qPrintable(s + u" in "_s + text));
    }
};

JXC_TEST(StockRoadTest)

} // namespace tst_StockRoadTest
#include "tst_StockRoadTest.moc"
