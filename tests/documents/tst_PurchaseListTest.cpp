// The purchase list page on real account sets: it opens on the current
// month with unreviewed purchases in red; the state, invoice and field
// filters; review and un-review through the posting service with the row
// showing what is stored afterwards; delete with its lines; the invoice
// number; the messages of an empty list; and a look at the page.
#include "ui/DataGrid.h"
#include "ui/InputPrompt.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "core/db/TRecordSet.h"
#include "documents/Unit_CKJH.h"
#include "support/EngineRows.h"
#include "support/Fixtures.h"
#include "support/ListSteps.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace tst_PurchaseListTest {

using namespace testing_support;

namespace {

} // namespace

class PurchaseListTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FileAccountSet> fx_;
    ServerDataModule server_{QStringLiteral("purchaselist")};

    TAdoConnection& con() { return dm->ADOCon; }

    void open(const QString& engine)
    {
        if (engine == QLatin1String("pg"))
            server_.Open({QStringLiteral("CKJH"), QStringLiteral("CKJH_2"), QStringLiteral("ZlSpInfo"),
                          QStringLiteral("JHFK_2")});
        con().Execute(QStringLiteral("INSERT INTO ZlSpInfo (SpCode, SpName, SpCount, SpCosPrice) VALUES ('A', 'A', 100000, 50000)"));
        // JH.1 draft, JH.2 reviewed and invoiced, JH.3 draft on the last
        // second of the month, JH.0 last month.
        addBill(QStringLiteral("JH.1"), ThisMonth(1), false, QString(), QStringLiteral("北方公司"));
        addBill(QStringLiteral("JH.2"), ThisMonth(2, 9), true, QStringLiteral("FP9"), QStringLiteral("南方贸易"));
        const QDate t = QDate::currentDate();
        addBill(QStringLiteral("JH.3"), QDateTime(QDate(t.year(), t.month(), t.daysInMonth()), QTime(23, 59, 59)), false,
                QString(), QStringLiteral("北方%"));
        addBill(QStringLiteral("JH.0"), ThisMonth(1).addDays(-1), false, QString(), QStringLiteral("北方公司"));
        con().Execute(QStringLiteral("INSERT INTO CKJH_2 (BillCode, SH, SpCode, SpQty, JKPrice, SpMoney) VALUES "
                                     "('JH.1', 1, 'A', 50000, 80000, 400000), ('JH.1', 2, 'A', 10000, 10000, 10000)"));
    }

    void addBill(const QString& code, const QDateTime& when, bool reviewed, const QString& fp, const QString& unit)
    {
        con().Execute(QStringLiteral("INSERT INTO CKJH (BillCode, dDate, IsSH, FpCode, IsFp, TheUnit, BillMoney, "
                                     "NotGetMoney, GetedMoney, BillQty) VALUES (:c, :d, :s, :fp, :f, :u, 410000, 0, 0, 60000)"),
                      {{QStringLiteral("c"), code},
                       {QStringLiteral("d"), when},
                       {QStringLiteral("s"), reviewed ? 1 : 0},
                       {QStringLiteral("fp"), fp},
                       {QStringLiteral("f"), fp.isEmpty() ? 0 : 1},
                       {QStringLiteral("u"), unit}});
    }

    QString stored(const QString& sql) { return con().Scalar(sql).toString(); }

#define OPEN_ENGINE()                                                                           \
    JXC_FETCH_ENGINE();                                                                         \
    open(engine)

private Q_SLOTS:
    void init()
    {
        fx_ = std::make_unique<FileAccountSet>(QStringLiteral("admin"));
        CurUserCode = QStringLiteral("admin");
    }
    void cleanup() { fx_.reset(); }
    void cleanupTestCase() { server_.Drop(); }

    // The current month, whole; unreviewed rows in red; the lines of the
    // current purchase below.
    void opensOnCurrentMonth_data() { AddEngineRows(); }
    void opensOnCurrentMonth()
    {
        OPEN_ENGINE();
        TfrmCKJH page;
        QCOMPARE(page.windowTitle(), QStringLiteral("采购入库单管理"));
        QCOMPARE(codes(*page.List()), (QStringList{"JH.1", "JH.2", "JH.3"}));
        QAbstractItemModel* m = page.DBGridMain->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            const bool reviewed = page.List()->Value(r, QStringLiteral("IsSH")).toBool();
            const QVariant fg = m->data(m->index(r, 0), Qt::ForegroundRole);
            QCOMPARE(fg.isValid() && fg.value<QBrush>().color() == QColor(Qt::red), !reviewed);
        }
        QVERIFY(select(page, QStringLiteral("JH.1")));
        QCOMPARE(page.DBGridDetail->RecordSet()->RecordCount(), 2);
        QCOMPARE(page.DBGridDetail->RecordSet()->Field(0).caption, QStringLiteral("序号"));
    }

    // The state radios, the invoice radios (which keep the state of the
    // search object) and the field search, its value only a parameter.
    void filters_data() { AddEngineRows(); }
    void filters()
    {
        OPEN_ENGINE();
        TfrmCKJH page;
        page.btnNotSh->click();
        QCOMPARE(codes(*page.List()), (QStringList{"JH.1", "JH.3"}));
        page.btnIsNoFp->click();
        QVERIFY(!page.btnNotSh->isChecked());
        QCOMPARE(codes(*page.List()), (QStringList{"JH.1", "JH.3"}));
        page.btnIsFp->click();
        QCOMPARE(codes(*page.List()), QStringList{});
        page.btnAll->click();
        QVERIFY(!page.btnIsFp->isChecked());
        QCOMPARE(codes(*page.List()), (QStringList{"JH.1", "JH.2", "JH.3"}));

        page.cbbFieldDropDown();
        page.cbbField->setCurrentIndex(page.cbbField->findText(QStringLiteral("供应商名称")));
        page.edtKey->setText(QStringLiteral("北方%"));
        page.btnSearch->click();
        QCOMPARE(codes(*page.List()), QStringList{"JH.3"}); // "%" matches itself
        QVERIFY(!page.List()->CommandText().contains(QStringLiteral("北方")));

        // "刷新" goes back to the month, every state, no field.
        page.btnRefresh->click();
        QCOMPARE(codes(*page.List()), (QStringList{"JH.1", "JH.2", "JH.3"}));
    }

    // Review and un-review from the list: the stock moves once, the row
    // shows the stored state, a payment line blocks the un-review.
    void reviewFromList_data() { AddEngineRows(); }
    void reviewFromList()
    {
        OPEN_ENGINE();
        TfrmCKJH page;
        ModalDriver driver;
        QVERIFY(select(page, QStringLiteral("JH.1")));
        page.btnSh->click();
        QCOMPARE(driver.boxTexts().last(), QStringLiteral("单据审核成功。"));
        QCOMPARE(page.List()->FieldByName(QStringLiteral("IsSH")).AsBoolean(), true);
        QCOMPARE(page.List()->FieldByName(QStringLiteral("SHMan")).AsString(), QStringLiteral("admin"));
        QCOMPARE(stored(QStringLiteral("SELECT SpCount FROM ZlSpInfo WHERE SpCode = 'A'")), QStringLiteral("160000"));

        page.btnSh->click();
        QCOMPARE(driver.boxTexts().last(), QStringLiteral("单据已经处于审核状态，不需再执行此操作。"));
        QCOMPARE(stored(QStringLiteral("SELECT SpCount FROM ZlSpInfo WHERE SpCode = 'A'")), QStringLiteral("160000"));

        con().Execute(QStringLiteral("INSERT INTO JHFK_2 (BillCode, SH, BusBillCode) VALUES ('FK.1', 1, 'JH.1')"));
        page.btnNoSh->click();
        QCOMPARE(driver.boxTexts().last(), QStringLiteral("单据去审失败，已发生付款记录，此单据不能去审。"));
        QCOMPARE(page.List()->FieldByName(QStringLiteral("IsSH")).AsBoolean(), true);

        con().Execute(QStringLiteral("DELETE FROM JHFK_2"));
        page.btnNoSh->click();
        QCOMPARE(driver.boxTexts().last(), QStringLiteral("单据去审成功。"));
        QCOMPARE(page.List()->FieldByName(QStringLiteral("IsSH")).AsBoolean(), false);
        QCOMPARE(stored(QStringLiteral("SELECT SpCount FROM ZlSpInfo WHERE SpCode = 'A'")), QStringLiteral("100000"));

        // A row that shows a draft which another workstation has reviewed
        // meanwhile: refused from the database, and the row then shows it.
        QVERIFY(select(page, QStringLiteral("JH.3")));
        con().Execute(QStringLiteral("UPDATE CKJH SET IsSH = 1 WHERE BillCode = 'JH.3'"));
        QCOMPARE(page.List()->FieldByName(QStringLiteral("IsSH")).AsBoolean(), false);
        page.btnSh->click();
        QCOMPARE(driver.boxTexts().last(), QStringLiteral("单据已经处于审核状态，不需再执行此操作。"));
        QCOMPARE(page.List()->FieldByName(QStringLiteral("IsSH")).AsBoolean(), true);
    }

    // Delete: a reviewed purchase is refused; a draft goes with its lines.
    void deleteFromList()
    {
        open(QStringLiteral("sqlite"));
        TfrmCKJH page;
        ModalDriver driver;
        QVERIFY(select(page, QStringLiteral("JH.2")));
        page.btnDel->click();
        QCOMPARE(driver.boxTexts().last(), QStringLiteral("已审核的单据不能删除，请去审后再删除。"));
        QVERIFY(select(page, QStringLiteral("JH.1")));
        driver.answers = {false};
        page.btnDel->click();
        QCOMPARE(driver.boxTexts().last(), QStringLiteral("是否真的要删除当前选中的采购入库单？"));
        QCOMPARE(stored(QStringLiteral("SELECT COUNT(*) FROM CKJH_2")), QStringLiteral("2"));
        page.btnDel->click();
        QCOMPARE(codes(*page.List()), (QStringList{"JH.2", "JH.3"}));
        QCOMPARE(stored(QStringLiteral("SELECT COUNT(*) FROM CKJH WHERE BillCode = 'JH.1'")), QStringLiteral("0"));
        QCOMPARE(stored(QStringLiteral("SELECT COUNT(*) FROM CKJH_2")), QStringLiteral("0"));
    }

    // The invoice number: any review state; a cancelled box keeps the
    // number; blanks clear it; a document deleted meanwhile at another
    // workstation is reported and leaves the list.
    void invoiceNumber_data()
    {
        QTest::addColumn<QString>("typed"); // empty: the box is cancelled
        QTest::addColumn<QString>("fp");
        QTest::addColumn<bool>("isFp");
        QTest::addColumn<bool>("deleted"); // while the box is open
        QTest::newRow("typed") << "  FP-1 " << "FP-1" << true << false;
        QTest::newRow("cancelled") << "" << "FP9" << true << false;
        QTest::newRow("blanks") << "   " << "" << false << false;
        QTest::newRow("deleted meanwhile") << "FP-1" << "" << false << true;
    }
    void invoiceNumber()
    {
        QFETCH(QString, typed);
        QFETCH(QString, fp);
        QFETCH(bool, isFp);
        QFETCH(bool, deleted);
        open(QStringLiteral("sqlite"));
        TfrmCKJH page;
        ModalDriver driver;
        QString prompt;
        driver.onDialog = [&](QDialog& d) {
            auto* box = qobject_cast<TfrmInputPrompt*>(&d);
            if (deleted)
                con().Execute(QStringLiteral("DELETE FROM CKJH WHERE BillCode = 'JH.2'"));
            if (!box || typed.isEmpty())
                return int(QDialog::Rejected);
            prompt = box->lbPrompt->text();
            box->edtValue->setText(typed);
            return int(QDialog::Accepted);
        };
        QVERIFY(select(page, QStringLiteral("JH.2")));
        page.N19->trigger();
        if (deleted) {
            QCOMPARE(driver.boxTexts(), QStringList{QStringLiteral("系统找不到单据JH.2，可能已被删除，发票号码没有更新。")});
            QCOMPARE(driver.shown.last().title, QStringLiteral("错误提示"));
            QCOMPARE(stored(QStringLiteral("SELECT COUNT(*) FROM CKJH")), QStringLiteral("3"));
            QVERIFY(!page.List()->Locate(QStringLiteral("BillCode"), QStringLiteral("JH.2")));
            return;
        }
        QCOMPARE(driver.boxTexts().last(), QStringLiteral("更新发票号码成功。"));
        if (!typed.isEmpty())
            QCOMPARE(prompt, QStringLiteral("请输入单据编号：JH.2的发票号码"));
        QCOMPARE(stored(QStringLiteral("SELECT FpCode FROM CKJH WHERE BillCode = 'JH.2'")), fp);
        QCOMPARE(stored(QStringLiteral("SELECT IsFp FROM CKJH WHERE BillCode = 'JH.2'")), QString(isFp ? "1" : "0"));
        QCOMPARE(page.List()->FieldByName(QStringLiteral("FpCode")).AsString(), fp);
    }

    // With no purchase in the range every action says so.
    void emptyList()
    {
        TfrmCKJH page;
        ModalDriver driver;
        QVERIFY(page.List()->IsEmpty());
        page.btnMod->click();
        page.btnView->click();
        page.btnDel->click();
        page.btnPrint->click();
        page.btnSh->click();
        page.btnNoSh->click();
        page.N19->trigger();
        QCOMPARE(driver.boxTexts(), (QStringList{"当前没有采购入库单记录。", "当前没有采购入库单记录。", "当前没有采购进货单记录。",
                                             "没有数据可打印。", "当前没有采购入库单据。", "没有采购入库单据。",
                                             "没有采购入库单据。"}));
    }
};

JXC_TEST(PurchaseListTest)

#undef OPEN_ENGINE

} // namespace tst_PurchaseListTest
#include "tst_PurchaseListTest.moc"
