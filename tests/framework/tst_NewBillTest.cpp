// A new document when its number cannot be drawn (the server connection
// broke, the account set cannot be read): "开单(&A)" in an entry form after
// a save shows the error with the reason and leaves the window as it was
// (mode, number, stamps, buttons, lines), so that no save stores the shown
// document a second time, and the next "开单(&A)" starts the new document;
// "新开单" in a list opens no entry form. One table over the four families
// of entry form (trading, stock, income and expense, receipts and payments)
// on both engines.
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "documents/BillForms.h"
#include "documents/DocumentList.h"
#include "documents/Unit_CKJH.h"
#include "documents/Unit_SPRK.h"
#include "documents/Unit_StockBill.h"
#include "documents/Unit_TradingBill.h"
#include "money/BankComboBox.h"
#include "money/BankRules.h"
#include "money/MoneyBillForms.h"
#include "money/Unit_FeeBill.h"
#include "money/Unit_SRDJ.h"
#include "money/Unit_SXSK.h"
#include "money/Unit_SettlementBill.h"
#include "support/EngineRows.h"
#include "support/Fixtures.h"
#include "support/ModalDriver.h"
#include "support/PgSession.h"
#include "support/TestRegistry.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace tst_NewBillTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

enum TFamily { fTrading, fStock, fFee, fSettlement };

std::unique_ptr<TfrmBaseBillInput> formOf(TFamily f)
{
    switch (f) {
    case fTrading: return CreateBillForm(tkPurchase);
    case fStock: return CreateBillForm(tkStockIn);
    case fFee: return CreateMoneyBillForm(mkIncome);
    case fSettlement: break;
    }
    return CreateMoneyBillForm(mkReceipt);
}

std::unique_ptr<TfrmDocumentList> listOf(TFamily f)
{
    switch (f) {
    case fTrading: return std::make_unique<TfrmCKJH>();
    case fStock: return std::make_unique<TfrmSPRK>();
    case fFee: return std::make_unique<TfrmSRDJ>();
    case fSettlement: break;
    }
    return std::make_unique<TfrmSXSK>();
}

QString headerTableOf(TFamily f)
{
    static const QString tables[] = {u"CKJH"_s, u"SPRK"_s, u"SRDJ"_s, u"SXSK"_s};
    return tables[f];
}

// Fills a document that the form's checks accept: the handler, what the
// family asks for, one line.
void fill(TFamily family, TfrmBaseBillInput& f)
{
    f.edtEmp->setText(u"张三"_s);
    TBillGridData& g = f.strGrid->Data();
    const auto cells = [&g](const QStringList& texts) {
        for (int c = 0; c < texts.size(); ++c)
            if (!texts[c].isEmpty())
                g.SetCells(c + 1, 1, texts[c]);
    };
    switch (family) {
    case fTrading:
        dynamic_cast<TfrmTradingBill&>(f).edtCustomName->setText(u"K1)甲公司"_s);
        cells({u"S1"_s, u"商品一"_s, {}, {}, u"个"_s, u"1"_s, u"2"_s, u"1"_s, u"2"_s, u"2"_s});
        break;
    case fStock:
        dynamic_cast<TfrmStockBill&>(f).cbbType->setText(u"其它"_s);
        cells({u"S1"_s, u"商品一"_s, {}, {}, u"个"_s, u"1"_s, u"2"_s, u"2"_s});
        break;
    case fFee:
        dynamic_cast<TfrmFeeBill&>(f).cbbBank->SetAccountText(BankAccountItems(dm->ADOCon).value(0));
        cells({u"房租"_s, u"5"_s});
        break;
    case fSettlement: {
        auto& s = dynamic_cast<TfrmSettlementBill&>(f);
        s.edtCustomName->setText(u"K1)甲公司"_s);
        s.cbbBank->SetAccountText(BankAccountItems(dm->ADOCon).value(0));
        cells({u"SX.1"_s, u"销售出货单"_s, u"100"_s, u"0"_s, u"100"_s, u"0"_s, u"100"_s, u"100"_s});
        break;
    }
    }
}

// What the window shows of its document and its state.
QString stateOf(const TfrmBaseBillInput& f)
{
    return QStringList{f.edtCode->text(),
                       f.Opt() == otAdd ? u"add"_s : u"other"_s,
                       f.IfSave() ? u"saved"_s : u"not saved"_s,
                       f.imgNo->isVisible() ? u"draft stamp"_s : u""_s,
                       f.imgYes->isVisible() ? u"reviewed stamp"_s : u""_s,
                       f.btnAdd->isEnabled() ? u"开单 on"_s : u"开单 off"_s,
                       f.btnSave->isEnabled() ? u"保存 on"_s : u"保存 off"_s,
                       f.btnSh->isEnabled() ? u"审核 on"_s : u"审核 off"_s,
                       f.strGrid->isEnabled() ? u"lines open"_s : u"lines closed"_s,
                       f.strGrid->Cells(1, 1)}
        .join(u'|');
}

} // namespace

class NewBillTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FileAccountSet> fx_;
    ServerDataModule server_{u"newbill"_s};
    QString engine_;

    int stored(TFamily f)
    {
        return dm->ADOCon.Scalar(u"SELECT COUNT(*) FROM "_s + headerTableOf(f)).toInt();
    }

    // The account set of the row: the file one, or the test's server
    // database emptied; a customer K1 with a reviewed sale SX.1 of 100, an
    // account and the employee 张三.
    void open(const QString& engine)
    {
        engine_ = engine;
        if (engine == u"pg"_s)
            server_.Open({u"CKJH"_s, u"CKJH_2"_s, u"SPRK"_s, u"SPRK_2"_s, u"SRDJ"_s, u"SRDJ_2"_s, u"SXSK"_s,
                          u"SXSK_2"_s, u"SXCH"_s, u"ZlCustom"_s, u"ZlBank"_s, u"ZlEmployee"_s});
        dm->ADOCon.Execute(u"INSERT INTO ZlCustom (CusCode, CusName, YsMoney, YfMoney) VALUES ('K1', '甲公司', 0, 0)"_s);
        dm->ADOCon.Execute(u"INSERT INTO ZlEmployee (EmpCode, EmpName, EmpState) VALUES ('E1', '张三', '在职')"_s);
        dm->ADOCon.Execute(u"INSERT INTO SXCH (BillCode, UnitCode, TheUnit, BillMoney, NotGetMoney, GetedMoney, IsSH) "
                           "VALUES ('SX.1', 'K1', '甲公司', 1000000, 0, 0, 1)"_s);
        dm->ADOCon.Execute(u"INSERT INTO ZlBank (BankName, BankCode, BankMoney) VALUES ('现金', 'B1', 0)"_s);
    }

    // Breaks what the next statement needs: the server ends the session
    // (it is opened again by that statement, which fails saying so); the
    // file account set is closed. Returns the reason the error box gives.
    QString breakConnection()
    {
        if (engine_ == u"pg"_s) {
            EndSession(BackendOf(dm->ADOCon));
            return u"与服务器的连接曾经中断，已重新连接，请重试。"_s;
        }
        params_ = dm->ADOCon.Params();
        dm->ADOCon.Close();
        return u"数据库连接未打开"_s;
    }
    // After the failure: the file account set opened again.
    void mend()
    {
        if (engine_ != u"pg"_s)
            dm->ADOCon.Open(params_);
    }
    TConnectionParams params_;

    static void addRows()
    {
        AddEngineColumn();
        QTest::addColumn<int>("family");
        for (const QString& e : Engines())
            for (const auto& [name, f] : {std::pair{"trading", fTrading}, std::pair{"stock", fStock},
                                           std::pair{"fee", fFee}, std::pair{"settlement", fSettlement}})
                EngineRow(e, name) << int(f);
    }

private Q_SLOTS:
    void init()
    {
        fx_ = std::make_unique<FileAccountSet>(u"admin"_s);
        CurUserCode = u"admin"_s;
        CurUserName = u"王五"_s;
        gSaveAndSh = 0;
        gSavedPopPrint = 0;
        gNoOutStock = 0;
    }
    void cleanup() { fx_.reset(); }
    void cleanupTestCase() { server_.Drop(); }

    void newBillInTheWindow_data() { addRows(); }
    void newBillInTheWindow()
    {
        QFETCH(QString, engine);
        QFETCH(int, family);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        open(engine);
        const TFamily fam = TFamily(family);
        ModalDriver driver;
        driver.answers = {false}; // not reviewed after the save
        int savedCount = 0, afterSave = 0;
        QString saved, afterFailure, started, reason;
        QStringList failed, next;
        driver.onDialog = [&](QDialog& dlg) {
            auto* f = qobject_cast<TfrmBaseBillInput*>(&dlg);
            if (!f)
                return int(QDialog::Rejected);
            f->show();
            fill(fam, *f);
            f->btnSave->click();
            savedCount = stored(fam);
            saved = stateOf(*f);
            driver.shown.clear();

            reason = breakConnection();
            f->btnAdd->click();
            failed = driver.titledBoxes(u"|"_s);
            afterFailure = stateOf(*f);
            f->btnSave->click();
            mend();
            afterSave = stored(fam);

            driver.shown.clear();
            f->btnAdd->click();
            next = driver.titledBoxes(u"|"_s);
            started = stateOf(*f);
            f->close();
            return int(QDialog::Accepted);
        };
        formOf(fam)->AddRecord();
        QCOMPARE(savedCount, 1);
        QVERIFY2(saved.contains(u"|saved|"_s) && saved.contains(u"保存 off"_s), qPrintable(saved));
        QCOMPARE(failed, QStringList{u"错误提示|新建单据失败。原因：生成单据出错。"_s + reason});
        QCOMPARE(afterFailure, saved);
        QCOMPARE(afterSave, 1);
        QVERIFY(next.isEmpty());
        QVERIFY2(started.section(u'|', 0, 0) != saved.section(u'|', 0, 0), qPrintable(started));
        QCOMPARE(started.section(u'|', 1, 2), u"add|not saved"_s);
        QVERIFY2(started.contains(u"|保存 on|"_s) && started.endsWith(u"|lines open|"_s), qPrintable(started));
        QCOMPARE(stored(fam), 1);
    }

    void newBillFromTheList_data() { addRows(); }
    void newBillFromTheList()
    {
        QFETCH(QString, engine);
        QFETCH(int, family);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        open(engine);
        const TFamily fam = TFamily(family);
        std::unique_ptr<TfrmDocumentList> page = listOf(fam);
        ModalDriver driver;
        QStringList opened;
        driver.onDialog = [&](QDialog& dlg) {
            opened << dlg.objectName();
            return int(QDialog::Rejected);
        };
        const QString reason = breakConnection();
        page->AddRecord();
        mend();
        QCOMPARE(driver.titledBoxes(u"|"_s), QStringList{u"错误提示|新建单据失败。原因：生成单据出错。"_s + reason});
        QVERIFY2(opened.isEmpty(), qPrintable(opened.join(u',')));

        // Once the connection is back, the form opens with its number.
        driver.shown.clear();
        QString number;
        driver.onDialog = [&](QDialog& dlg) {
            if (auto* f = qobject_cast<TfrmBaseBillInput*>(&dlg))
                number = f->edtCode->text();
            return int(QDialog::Rejected);
        };
        page->AddRecord();
        QVERIFY(driver.titledBoxes(u"|"_s).isEmpty());
        QVERIFY2(!number.isEmpty(), "the new document's number");
    }
};

JXC_TEST(NewBillTest)

} // namespace tst_NewBillTest
#include "tst_NewBillTest.moc"
