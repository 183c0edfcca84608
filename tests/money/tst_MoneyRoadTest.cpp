// The money documents as an operator walks them on a fresh file account
// set, from the main menu: a receipt of a customer's two sales and a sales
// return, chosen with the partner picker and the open-document picker,
// saved and reviewed from its form; the settled amounts and the account's
// balance after it. Then a payment, an income and an expense stored and
// each of the four printed from its list to a PDF that is read back.
// Then the accounts and ledgers over an opening receivable, an advance
// receipt and a receipt settling them: the balance page's recount, the
// journal, the ledger and the statement, the last two printed with the
// period.
#include "basicinfo/Unit_SelectCustom.h"
#include "basicinfo/Unit_SelectEmp.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/UnitDm.h"
#include "ui/UnitLogin.h"
#include "framework/UnitMain.h"
#include "money/AdvanceBill.h"
#include "money/AdvancePosting.h"
#include "money/FeeBill.h"
#include "money/LedgerPages.h"
#include "money/OpeningBalances.h"
#include "money/BankJournal.h"
#include "money/Unit_BankDetail.h"
#include "money/Unit_ViewBankMoney.h"
#include "money/SettlementBill.h"
#include "money/SettlementPosting.h"
#include "money/Unit_JHFK.h"
#include "money/Unit_SRDJ.h"
#include "money/Unit_SXSK.h"
#include "money/Unit_SXSKBill.h"
#include "money/Unit_SelectBill.h"
#include "money/Unit_ZCDJ.h"
#include "printing/ReportPreview.h"
#include "printing/Unit_Report.h"
#include "support/EntrySteps.h"
#include "support/Fixtures.h"
#include "support/MenuSteps.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <optional>

namespace tst_MoneyRoadTest {

using namespace Qt::StringLiterals;
using namespace testing_support;
namespace C = SettleCol;

namespace {

// Keeps the expected sums readable as decimal text, such as "20.25", so that they go through the
// program's own parser and never through a double. The literals must be plain ASCII amounts.
Money M(const char* t) { return Money::Parse(QString::fromLatin1(t)).value(); }

// Reads one amount straight from the database, past all pages and their caches. The query has to
// select a single money column and name the document or account number :c, the only parameter
// bound here.
Money stored(const QString& sql, const QString& code)
{
    return Money::fromVariant(dm->ADOCon.Scalar(sql, {{u"c"_s, code}}));
}

} // namespace

// Qt Test runs init and cleanup around each of the two test slots, so both start from the same
// seeded account set and neither sees what the other stored. Only road_ is shared, and it is
// started and ended with each slot.
class MoneyRoadTest : public QObject {
    Q_OBJECT

    ProgramRoad road_;

    // Prints the page's current document or result to a PDF and returns
    // its text.
    QString printed(QToolButton* print, ModalDriver& driver, const QString& name)
    {
        // Each call within a test needs its own name: the check below only asks whether the file
        // exists, so a PDF left by an earlier call would hide a printout that was never written.
        const QString pdf = road_.app().file(name + u".pdf"_s);
        // Replaces whatever dialog handler the driver had, so printing has to come after the steps
        // that rely on an entry handler. It is set before the click because the dialog opens
        // inside it.
        driver.onDialog = [&](QDialog& d) { return PrintToPdf(d, pdf); };
        print->click();
        // A missing file becomes a text of its own, so the caller's search for a title or number
        // fails and its message shows why.
        return QFile::exists(pdf) ? PdfText(pdf) : u"(no file)"_s;
    }
    QString printFromList(TfrmDocumentList& list, ModalDriver& driver, const QString& name)
    {
        return printed(list.btnPrint, driver, name);
    }

private Q_SLOTS:
    void init()
    {
        // The review asked after a save.
        QVERIFY(road_.Start("SaveAndSh=0\nSavedPopPrint=0\nSameRec=0\nIfCosPrice=0\nNoOutStock=0\n", true));
        // A global outlives a single test, so it is emptied each time.
        gDefaultEmp.clear();

        TAdoConnection& con = dm->ADOCon;
        // The tests refer to this employee by name: it is the first row of the employee picker and
        // the handler of each document stored directly.
        con.Execute(u"INSERT INTO ZlEmployee (EmpCode, EmpName, EmpState) VALUES ('E00001', '张三', '在职')"_s);
        con.Execute(u"INSERT INTO ZlCustom (CusCode, CusName, CusState, YsMoney, YfMoney) VALUES "
                    "('K001', '东方商行', '启用', 0, 0), ('K002', '西城五金', '启用', 0, 0)"_s);
        // The starting balance behind the later sums: 1000 + 220.25 in the first test, and the
        // opening amount of 1000 in the second.
        con.Execute(u"INSERT INTO ZlBank (BankName, BankCode, BankMoney) VALUES ('现金', '0001', :m)"_s,
                    {{u"m"_s, M("1000").toVariant()}});
        con.Execute(u"INSERT INTO ZlFeeClass (FeeName) VALUES ('房租')"_s);
        // Two reviewed sales and a reviewed return of the customer, one sale
        // partly settled; a sale of another customer; a reviewed purchase.
        const QDate d = QDate::currentDate();
        // What stays open is the bill less its discount less what was settled: 500 - 0 - 200 = 300
        // for SX.00001 and 120.50 - 0.50 - 0 = 120 for SX.00002. The return is stored as a
        // positive 100 and counts against the customer only when listed. The amounts stay plain
        // literals so that every tuple has the same type, which the braced list needs.
        for (const auto& [table, code, unit, bill, discount, got] :
             {std::tuple{u"SXCH"_s, u"SX.00001"_s, u"K001"_s, "500", "0", "200"},
              std::tuple{u"SXCH"_s, u"SX.00002"_s, u"K001"_s, "120.50", "0.50", "0"},
              std::tuple{u"SXTH"_s, u"ST.00001"_s, u"K001"_s, "100", "0", "0"},
              std::tuple{u"SXCH"_s, u"SX.00003"_s, u"K002"_s, "80", "0", "0"},
              std::tuple{u"CKJH"_s, u"JH.00001"_s, u"K002"_s, "300", "0", "0"}})
            con.Execute(u"INSERT INTO %1 (BillCode, dDate, UnitCode, TheUnit, BillMoney, NotGetMoney, GetedMoney, "
                        "IsSH) VALUES (:c, :d, :u, :t, :b, :n, :g, 1)"_s.arg(table),
                        {{u"c"_s, code}, {u"d"_s, d}, {u"u"_s, unit},
                         {u"t"_s, unit == u"K001"_s ? u"东方商行"_s : u"西城五金"_s}, {u"b"_s, M(bill).toVariant()},
                         {u"n"_s, M(discount).toVariant()}, {u"g"_s, M(got).toVariant()}});

        QVERIFY(road_.ShowMain());
    }

    // Qt Test calls this after a failed test as well, so the next init starts from a closed
    // account set.
    void cleanup() { road_.End(); }

    // The whole entry happens inside one click on the list's add button: the bill form and the
    // pickers it opens all reach the same handler, which tells them apart by object name. What was
    // stored is then checked in the database, and the printouts follow from the four list pages.
    void receiptAndPrintouts()
    {
        auto* sk = qobject_cast<TfrmSXSK*>(road_.Open(u"mmSXSK"_s, u"TfrmSXSK"_s));
        QVERIFY(sk);
        ModalDriver driver;
        driver.answers = {true}; // "是" to the review question
        bool entered = false;
        // Called again for each nested dialog, while the call for the bill form is still running.
        // A dialog it doesn't recognise is rejected, so that an unexpected one can't block the
        // run.
        driver.onDialog = [&](QDialog& d) {
            const QString name = d.objectName();
            if (name == u"frmSelectEmp"_s) {
                auto& p = static_cast<TfrmSelectEmp&>(d);
                p.show();
                p.gdGrid->selectRow(0);
                p.btnSelect->click();
                // Passes on the result the picker's own button recorded, so a pick the dialog
                // refused is not reported as accepted.
                return d.result();
            }
            if (name == u"frmSelectCustom"_s) {
                auto& p = static_cast<TfrmSelectCustom&>(d);
                p.show();
                selectRows(p.gdGrid, u"CusCode"_s, {u"K001"_s});
                p.btnSelect->click();
                return d.result();
            }
            // Any count but three rejects the picker. The grid then stays without the documents
            // and the comparison of the picked rows fails.
            if (name == u"frmSelectBill"_s) {
                auto& p = static_cast<TfrmSelectBill&>(d);
                p.show();
                // The customer's three open documents, not the others'.
                if (dm->dsQrySelectBill.RecordCount() != 3)
                    return int(QDialog::Rejected);
                selectRows(p.DBGrid, OpenDocCol::BillCode, {u"SX.00001"_s, u"SX.00002"_s, u"ST.00001"_s});
                p.btnSelect->click();
                return d.result();
            }
            auto* f = qobject_cast<TfrmSXSKBill*>(&d);
            if (!f)
                return int(QDialog::Rejected);
            // Set before the checks, so that the test can tell a form that never opened from one
            // whose checks failed.
            entered = true;
            f->show();
            // QCOMPARE leaves the enclosing function with a bare return, which a handler returning
            // int can't hold. The inner lambda returns nothing, so a failed check ends only the
            // entry steps and the dialog is still closed below.
            [&] {
                QCOMPARE(f->windowTitle(), u"新建收款单"_s);
                pressPickerButton(f->edtEmp);
                QCOMPARE(f->edtEmp->text(), u"张三"_s);
                pressPickerButton(f->edtCustomName);
                QCOMPARE(f->edtCustomName->text(), u"K001)东方商行"_s);
                // The account chosen here is the one whose balance is compared after the save.
                f->cbbBank->showPopup();
                f->cbbBank->setCurrentIndex(0);
                f->cbbBank->hidePopup();
                f->strGrid->setFocus();
                // The current cell is put on row 1 before the picker is opened; the picked
                // documents are then read from rows 1 to 3.
                f->strGrid->SetCell(C::Code, 1);
                f->btnSelectSP->click();
                QStringList picked;
                for (int r = 1; r <= 3; ++r)
                    picked << f->strGrid->Cells(C::Code, r) + u" "_s + f->strGrid->Cells(C::ThisGet, r);
                // Sorted because the order in which the picker fills the rows is not part of the
                // check. Each row proposes its whole open amount: 300, 120, and -100 for the
                // return.
                picked.sort();
                QCOMPARE(picked, (QStringList{u"ST.00001 -100"_s, u"SX.00001 300"_s, u"SX.00002 120"_s}));
                // Less than the whole of the second sale this time.
                for (int r = 1; r <= 3; ++r)
                    if (f->strGrid->Cells(C::Code, r) == u"SX.00002"_s)
                        typeIntoCell(f->strGrid, C::ThisGet, r, u"20.25"_s);
                // The total follows the edited cell: 300 + 20.25 - 100 = 220.25.
                QCOMPARE(f->edtMoney->text(), u"220.25"_s);
                f->btnSave->click();
            }();
            // Returned after a successful save too; the outcome is judged from the stored amounts
            // and the list, not from the dialog's result.
            return int(QDialog::Rejected);
        };
        // The click returns only when the form is closed, so the locals the handler captured are
        // still alive while it runs.
        sk->btnAdd->click();
        QVERIFY(entered);
        const QStringList shown = driver.boxTexts();
        // At least the review question and the closing message are expected. The size is checked
        // first because last() must not be called on an empty list.
        QVERIFY2(shown.size() >= 2, qPrintable(shown.join(u" / "_s)));
        QVERIFY2(shown.last().contains(u"成功"_s), qPrintable(shown.join(u" / "_s)));

        const QString settledSql = u"SELECT GetedMoney FROM %1 WHERE BillCode = :c"_s;
        // 200 settled before plus the 300 of this receipt.
        QCOMPARE(stored(settledSql.arg(u"SXCH"_s), u"SX.00001"_s), M("500"));
        QCOMPARE(stored(settledSql.arg(u"SXCH"_s), u"SX.00002"_s), M("20.25"));
        // The receipt line carried -100, but the return's own settled amount grows as a positive
        // number.
        QCOMPARE(stored(settledSql.arg(u"SXTH"_s), u"ST.00001"_s), M("100"));
        // 1000 + 220.25: the account moves by the receipt's net total.
        QCOMPARE(stored(u"SELECT BankMoney FROM ZlBank WHERE BankCode = :c"_s, u"0001"_s).ToString(), u"1220.25"_s);
        QCOMPARE(sk->List()->RecordCount(), 1);
        const QString receipt = sk->List()->FieldByName(u"BillCode"_s).AsString();
        // Shows that the "是" given to the question led to a review and not just to a saved draft.
        QVERIFY(sk->List()->FieldByName(u"IsSH"_s).AsBoolean());

        // A payment, an income and an expense stored as their forms store them.
        TAdoConnection& con = dm->ADOCon;
        // The account in the text form the documents' headers take, read from the list and not
        // spelled out here.
        const QString account = BankAccountItems(con).value(0);
        TSettlementHeader ph;
        ph.date = QDate::currentDate();
        ph.handler = u"张三"_s;
        ph.account = account;
        // The partner has to be the one the purchase JH.00001 was seeded for.
        ph.partner = u"K002)西城五金"_s;
        ph.operMan = CurUserName;
        TSettlementLine pl;
        pl.sh = 1;
        pl.busBillCode = u"JH.00001"_s;
        pl.billType = u"采购入库单"_s;
        pl.thisGet = M("300");
        pl.billMoney = M("300");
        // No review follows: the list and the printout need only the stored document.
        const QString payment = SaveNewSettlement(con, MoneyKind(mkPayment), ph, {pl}).billCode;
        QString fees[2];
        // Both kinds share one save function and differ in kind and amount: the first round stores
        // an income of 88.5, the second an expense of 66.
        for (int i = 0; i < 2; ++i) {
            TFeeHeader fh;
            fh.date = QDate::currentDate();
            fh.handler = u"张三"_s;
            fh.account = account;
            fh.operMan = CurUserName;
            TBillGridData g(4, 3);
            g.SetCells(FeeCol::SH, 1, u"1"_s);
            g.SetCells(FeeCol::Fee, 1, u"房租"_s);
            g.SetCells(FeeCol::Amount, 1, i == 0 ? u"88.5"_s : u"66"_s);
            fees[i] = SaveFeeBill(con, MoneyKind(i == 0 ? mkIncome : mkExpense), fh, g, true).billCode;
        }

        // One round of the print check: the menu item and class that open the page, the number of
        // its only document, and the texts its PDF must hold. Amounts are expected with two
        // decimals, so 88.5 is looked for as 88.50.
        struct Page {
            QString item, pageClass, code;
            QStringList texts;
        };
        const QList<Page> pages{
            {u"mmSXSK"_s, u"TfrmSXSK"_s, receipt, {u"收款单"_s, u"SX.00002"_s, u"ST.00001"_s, u"220.25"_s}},
            {u"mmCKFK"_s, u"TfrmJHFK"_s, payment, {u"付款单"_s, u"JH.00001"_s, u"300.00"_s}},
            {u"mmSRDJ"_s, u"TfrmSRDJ"_s, fees[0], {u"收入单"_s, u"房租"_s, u"88.50"_s}},
            {u"mmZCDJ"_s, u"TfrmZCDJ"_s, fees[1], {u"支出单"_s, u"房租"_s, u"66.00"_s}},
        };
        for (const Page& p : pages) {
            auto* list = qobject_cast<TfrmDocumentList*>(road_.Open(p.item, p.pageClass));
            QVERIFY2(list, qPrintable(p.item));
            // The payment and the fee documents were stored without their pages, so the list is
            // read again before its row is counted.
            list->RefreshRecord();
            QCOMPARE(list->List()->RecordCount(), 1);
            QCOMPARE(list->List()->FieldByName(u"BillCode"_s).AsString(), p.code);
            const QString text = printFromList(*list, driver, p.pageClass);
            for (const QString& s : p.texts + QStringList{p.code})
                QVERIFY2(text.contains(s), qPrintable(p.item + u": "_s + s + u" in "_s + text));
        }
    }

    // Stores its documents through the posting functions instead of the forms, then checks four
    // pages against the same few sums. The order matters: the receipt settles the opening
    // receivable by the number that its saving returned.
    void accountsAndLedgers()
    {
        TAdoConnection& con = dm->ADOCon;
        // The account's 1000 as its opening amount.
        con.Execute(u"UPDATE ZlBank SET BankInitMoney = BankMoney, BankMoney = 0"_s);
        const QString account = BankAccountItems(con).value(0);
        const QDate today = QDate::currentDate();

        TOpeningInput opening;
        opening.date = today;
        opening.partner = u"K001)东方商行"_s;
        opening.handler = u"张三"_s;
        opening.amount = u"50"_s;
        // Kept because the program assigns the number; the receipt's third line and the statement
        // check both need it.
        const QString ys = AddOpeningBalance(con, OpeningKind(1), opening, CurUserName).billCode;
        TAdvanceInput advance;
        advance.date = today;
        advance.account = account;
        advance.partner = u"K001)东方商行"_s;
        advance.amount = u"200"_s;
        advance.handler = u"张三"_s;
        const QString rs = SaveAdvance(con, 1, advance, CurUserName, true).billCode;
        QVERIFY(ReviewAdvance(con, 1, rs, CurUserName).ok());
        // A receipt of the second sale, the return and the opening balance.
        TSettlementHeader h;
        h.date = today;
        h.handler = u"张三"_s;
        h.account = account;
        h.partner = u"K001)东方商行"_s;
        h.operMan = CurUserName;
        // The three lines net to 120 - 100 + 50 = 70, which is the amount the account receives.
        QList<TSettlementLine> lines;
        for (const auto& [sh, code, kind, amount] :
             {std::tuple{1, u"SX.00002"_s, u"销售出货单"_s, "120"}, std::tuple{2, u"ST.00001"_s, u"销售退货单"_s, "-100"},
              std::tuple{3, ys, u"期初应收款"_s, "50"}}) {
            TSettlementLine l;
            l.sh = sh;
            l.busBillCode = code;
            l.billType = kind;
            l.thisGet = M(amount);
            lines << l;
        }
        const QString sk = SaveNewSettlement(con, MoneyKind(mkReceipt), h, lines).billCode;
        QVERIFY(ReviewSettlement(con, MoneyKind(mkReceipt), sk, CurUserName).ok());
        const QString bankSql = u"SELECT BankMoney FROM ZlBank WHERE BankCode = :c"_s;
        // 200 from the advance and 70 from the receipt. The 1000 is missing here because it was
        // moved to the opening amount.
        QCOMPARE(stored(bankSql, u"0001"_s).ToString(), u"270"_s);

        // The balance page: a damaged balance rebuilt by "更新余额", shown
        // after "刷新" with the opening amount.
        con.Execute(u"UPDATE ZlBank SET BankMoney = 999"_s);
        auto* bank = qobject_cast<TfrmViewBankMoney*>(road_.Open(u"mmBankView"_s, u"TfrmViewBankMoney"_s));
        QVERIFY(bank);
        ModalDriver driver;
        // The recount has to arrive at 270 from the documents, since the stored 999 no longer
        // holds any trace of it.
        bank->ToolButton1->click();
        QCOMPARE(driver.shown.size(), 1);
        QCOMPARE(stored(bankSql, u"0001"_s).ToString(), u"270"_s);
        // The recount is checked in the table first; the grid is compared only after it has been
        // read again.
        bank->btnRefresh->click();
        TRecordSet* balances = bank->DBGrid->RecordSet();
        QVERIFY(balances && balances->RecordCount() == 1);
        // The page adds the opening amount: 1000 + 270 = 1270, while the stored column stays at
        // 270.
        QCOMPARE(balances->FieldByName(u"BMoney"_s).AsMoney().ToString(), u"1270"_s);

        // The journal of all accounts: the advance and the receipt.
        auto* journal = qobject_cast<TfrmBankDetail*>(road_.Open(u"mmBankDetail"_s, u"TfrmBankDetail"_s));
        QVERIFY(journal);
        journal->btnRefresh->click();
        TRecordSet* moves = journal->DBGrid->RecordSet();
        QVERIFY(moves && moves->Active());
        QStringList rows;
        for (int r = 0; r < moves->RecordCount(); ++r)
            rows << moves->FieldAt(r, BankJournalCol::Kind).AsString() + u" "_s +
                        moves->FieldAt(r, BankJournalCol::Amount).AsMoney().ToString();
        rows.sort();
        // One row for each document that moved money: the receipt appears with its net 70, not
        // line by line, and the opening receivable doesn't appear at all.
        QCOMPARE(rows, (QStringList{u"销售收入 70"_s, u"预收款项 200"_s}));

        // The ledger of the month: what the customer still owes.
        auto* ledger = qobject_cast<TfrmYsSum*>(road_.Open(u"mmYsSum"_s, u"TfrmYsSum"_s));
        QVERIFY(ledger);
        ledger->btnCount->click();
        TRecordSet* sums = ledger->DBGrid->RecordSet();
        QVERIFY(sums && sums->Active());
        // Stays empty if the customer has no row, so the comparison fails instead of passing
        // unnoticed.
        QString owed;
        for (int r = 0; r < sums->RecordCount(); ++r)
            if (sums->FieldAt(r, u"UnitCode"_s).AsString() == u"K001"_s)
                owed = sums->FieldAt(r, u"GetPay"_s).AsMoney().ToString() + u" / "_s +
                       sums->FieldAt(r, u"NoGetMoney"_s).AsMoney().ToString();
        // Due: 500 + 120 - 100 + 50 = 570, the second sale less its discount. Settled: 200 + 120 -
        // 100 + 50 = 270, which leaves 300. The advance of 200 is not taken off, or 100 would be
        // left.
        QCOMPARE(owed, u"570 / 300"_s);
        const QString month = today.toString(u"yyyy-MM"_s);
        // No period was entered on the page, so the first of the month in the printout is the
        // page's own default.
        QString text = printed(ledger->btnPrint, driver, u"ledger"_s);
        for (const QString& t : {u"应收总帐"_s, month + u"-01"_s, u"东方商行"_s})
            QVERIFY2(text.contains(t), qPrintable(t + u" in "_s + text));

        // The statement: the customer's documents one by one.
        auto* statement = qobject_cast<TfrmYsGetCount*>(road_.Open(u"mmYSCount"_s, u"TfrmYsGetCount"_s));
        QVERIFY(statement);
        statement->btnCount->click();
        TRecordSet* docs = statement->DBGrid->RecordSet();
        QVERIFY(docs && docs->Active());
        QStringList codes;
        for (int r = 0; r < docs->RecordCount(); ++r)
            codes << docs->FieldAt(r, u"单据编号"_s).AsString();
        // Only the presence of the customer's four documents is asked for; their order and further
        // rows are left open. SX.00001 belongs here although the receipt didn't touch it.
        for (const QString& c : {u"SX.00001"_s, u"SX.00002"_s, u"ST.00001"_s, ys})
            QVERIFY2(codes.contains(c), qPrintable(c + u" in "_s + codes.join(u' ')));
        text = printed(statement->btnPrint, driver, u"statement"_s);
        for (const QString& t : {u"应收账款对单"_s, month + u"-01"_s, u"SX.00002"_s, ys})
            QVERIFY2(text.contains(t), qPrintable(t + u" in "_s + text));
    }
};

// Registers the class with the test runner. As the class is declared in a .cpp file, its moc
// output has to be included after it.
JXC_TEST(MoneyRoadTest)

} // namespace tst_MoneyRoadTest
#include "tst_MoneyRoadTest.moc"
