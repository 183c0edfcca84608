// The income and expense entry forms driven as the operator uses them, on a
// real account set: the account chosen from its list, fee items picked with
// Enter, amounts typed, the document saved and reviewed from the form (the
// account moved by the exact total, up for income, down for expense, a
// negative total the other way), a review that posts what is stored
// whatever the window shows since, an edit from the list, the view, and
// the refusals the form shows.
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "money/MoneyBillForms.h"
#include "money/Unit_FeeBill.h"
#include "printing/ReportPreview.h"
#include "printing/Unit_Report.h"
#include "support/StoredPicks.h"
#include "support/EntrySteps.h"
#include "support/Fixtures.h"
#include "support/Grab.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"
#include "TestDirs.h"

#include <QAbstractItemView>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <memory>

namespace tst_FeeEntryTest {

using namespace Qt::StringLiterals;
using namespace testing_support;
namespace C = FeeCol;

namespace {

Money M(const QString& t) { return Money::Parse(t).value(); }

Money bank(const QString& code)
{
    return Money::fromVariant(
        dm->ADOCon.Scalar(u"SELECT BankMoney FROM ZlBank WHERE BankCode=:c"_s, {{u"c"_s, code}}));
}

// The open cell editor of the grid.
QLineEdit* editorOf(TStringGrid* g)
{
    for (QLineEdit* e : g->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible())
            return e;
    return nullptr;
}

QString gNextFee;

} // namespace

class FeeEntryTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FileAccountSet> fx_;

    // Opens the kind's form for a new document and runs `scenario` in it.
    void runNew(TMoneyKindId kind, ModalDriver& driver, const std::function<void(TfrmFeeBill&)>& scenario)
    {
        RunNewBill(driver, CreateMoneyBillForm(kind), scenario);
    }

    // Opens the account list and clicks the account whose text ends in `code`.
    static void chooseAccount(TfrmFeeBill& f, const QString& code)
    {
        f.cbbBank->showPopup();
        QAbstractItemView* v = f.cbbBank->view();
        int row = -1;
        for (int i = 0; i < f.cbbBank->count(); ++i)
            if (f.cbbBank->itemText(i).endsWith(u')' + code))
                row = i;
        QVERIFY2(row >= 0, qPrintable(code));
        const QRect r = v->visualRect(v->model()->index(row, 0));
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
        if (f.cbbBank->currentIndex() != row) { // the platform left the popup closed
            f.cbbBank->setCurrentIndex(row);
            f.cbbBank->hidePopup();
        }
        QVERIFY(f.cbbBank->currentText().endsWith(u')' + code));
    }

    // Enter on the fee cell of `row` picks `fee`; the amount and the note
    // are typed, each ended with Enter.
    static void enterLine(TfrmFeeBill& f, int row, const QString& fee, const QString& amount,
                          const QString& note = QString())
    {
        gNextFee = fee;
        f.strGrid->setFocus();
        f.strGrid->SetCell(C::Fee, row);
        QTest::keyClick(f.strGrid, Qt::Key_Return);
        QCOMPARE(f.strGrid->Col(), int(C::Amount));
        QLineEdit* ed = editorOf(f.strGrid);
        QVERIFY2(ed, "the amount's editor is open");
        ed->selectAll();
        QTest::keyClicks(ed, amount);
        QTest::keyClick(ed, Qt::Key_Return);
        QCOMPARE(f.strGrid->Col(), int(C::Note));
        ed = editorOf(f.strGrid);
        QVERIFY2(ed, "the note's editor is open");
        ed->insert(note); // typed through the input method
        QTest::keyClick(ed, Qt::Key_Return);
        QCOMPARE(f.strGrid->Col(), int(C::Fee));
        QCOMPARE(f.strGrid->Row(), row + 1);
    }

    // A new document of the kind on account B1 with the lines, saved as a
    // draft; returns its number.
    QString storeDraft(TMoneyKindId kind, const QStringList& amounts)
    {
        QString code;
        ModalDriver driver;
        driver.answers = {false};
        runNew(kind, driver, [&](TfrmFeeBill& f) {
            f.edtEmpRightButtonClick();
            chooseAccount(f, u"B1"_s);
            const QStringList fees{u"房租"_s, u"水电费"_s, u"电话费"_s};
            for (int i = 0; i < amounts.size(); ++i)
                enterLine(f, i + 1, fees[i], amounts[i]);
            f.btnSaveClick();
            code = f.edtCode->text();
        });
        return code;
    }

private Q_SLOTS:
    void init()
    {
        fx_ = std::make_unique<FileAccountSet>();
        gMoneySet = u"0.00"_s;
        gSaveAndSh = 0;
        gSavedPopPrint = 0;
        gDefaultEmp.clear();
        for (const char* fee : {"房租", "水电费", "电话费"})
            dm->ADOCon.Execute(u"INSERT INTO ZlFeeClass (FeeName) VALUES (:n)"_s, {{u"n"_s, QString::fromUtf8(fee)}});
        dm->ADOCon.Execute(u"DELETE FROM ZlBank"_s);
        for (const char* b : {"B1", "B2"})
            dm->ADOCon.Execute(u"INSERT INTO ZlBank (BankName, BankCode, BankMoney) VALUES (:n, :c, :m)"_s,
                               {{u"n"_s, u"帐户"_s + QString::fromLatin1(b)},
                                {u"c"_s, QString::fromLatin1(b)},
                                {u"m"_s, QVariant::fromValue(M(u"100"_s))}});
        SetEmpPicker(testing_support::StoredEmployee(u"张三"_s));
        SetFeePicker([] { return gNextFee; });
        for (const char* rs : {"dsQrySRDJ1", "dsQryZCDJ1"}) {
            TRecordSet* list = dm->FindRecordSet(QString::fromLatin1(rs));
            list->Open(dm->ADOCon, Tdm::SQLOf(*list));
        }
    }
    void cleanup()
    {
        SetEmpPicker({});
        SetFeePicker({});
        fx_.reset();
    }

    // What the window shows and stores, and the review from it.
    void saveAndReview_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("amounts");
        QTest::addColumn<QString>("shown");   // edtMoney
        QTest::addColumn<QString>("total");   // BillMoney
        QTest::addColumn<QString>("account"); // B1 after the review
        const QStringList cents{u"10.004"_s, u"10.004"_s};
        const QStringList negative{u"5"_s, u"-30"_s};
        QTest::newRow("income") << int(mkIncome) << cents << u"20.01"_s << u"20.008"_s << u"120.008"_s;
        QTest::newRow("expense") << int(mkExpense) << cents << u"20.01"_s << u"20.008"_s << u"79.992"_s;
        QTest::newRow("income, negative") << int(mkIncome) << negative << u"-25.00"_s << u"-25"_s << u"75"_s;
        QTest::newRow("expense, negative") << int(mkExpense) << negative << u"-25.00"_s << u"-25"_s << u"125"_s;
    }
    void saveAndReview()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, amounts);
        QFETCH(QString, shown);
        QFETCH(QString, total);
        QFETCH(QString, account);
        const TMoneyKind& k = MoneyKind(TMoneyKindId(kind));
        const bool income = k.id == mkIncome;
        QString code;
        ModalDriver driver;
        driver.answers = {true}; // review after the save
        runNew(k.id, driver, [&](TfrmFeeBill& f) {
            QCOMPARE(f.objectName(), income ? u"frmSRDJBill"_s : u"frmZCDJBill"_s);
            QCOMPARE(QString::fromLatin1(f.metaObject()->className()), income ? u"TfrmSRDJBill"_s : u"TfrmZCDJBill"_s);
            QCOMPARE(f.windowTitle(), income ? u"新建日常收入单据"_s : u"新建日常支出单据"_s);
            QCOMPARE(f.lbTitle->text(), income ? u"日常收入单"_s : u"日常支出单"_s);
            QCOMPARE(f.edtNote->objectName(), income ? u"edtSRNote"_s : u"edtZCNote"_s);
            QCOMPARE(QStringList({f.lbBank->text(), f.lbNote->text(), f.lbRemark->text(), f.lbMoney->text()}),
                     QStringList({u"结算帐户"_s, u"摘要说明"_s, income ? u"收入说明"_s : u"支出说明"_s,
                                  u"单据金额"_s}));
            QCOMPARE(QStringList({f.strGrid->Cells(0, 0), f.strGrid->Cells(1, 0), f.strGrid->Cells(2, 0),
                                  f.strGrid->Cells(3, 0)}),
                     QStringList({u"序号"_s, u"费用项目(科目)"_s, income ? u"收入金额"_s : u"支出金额"_s, u"备注"_s}));
            const QList<int> widths = income ? QList<int>{40, 437, 104, 221} : QList<int>{40, 406, 111, 247};
            for (int c = 0; c < 4; ++c)
                QCOMPARE(f.strGrid->columnWidth(c), widths[c]);
            QCOMPARE(f.strGrid->RowCount(), 101);
            QCOMPARE(f.strGrid->Cells(C::SH, 100), u"100"_s);
            QVERIFY(f.edtCode->text().startsWith(k.numberPrefix));
            QCOMPARE(f.edtMoney->text(), u"0"_s);
            QVERIFY(f.edtMoney->isReadOnly());
            QVERIFY(f.edtEmp->isReadOnly());
            QVERIFY(f.edtFpCode->isHidden() && f.pnlSn->isHidden() && f.btnQueryPrice->isHidden());
            QVERIFY(f.btnSave->isEnabled() && !f.btnAdd->isEnabled());
            QCOMPARE(f.cbbBank->currentText(), QString());

            f.edtEmpRightButtonClick();
            chooseAccount(f, u"B1"_s);
            f.edtNote->setText(u"摘要"_s);
            f.edtRemark->setText(u"说明"_s);
            enterLine(f, 1, u"房租"_s, amounts[0], u"一"_s);
            enterLine(f, 2, u"水电费"_s, amounts[1]);
            QCOMPARE(f.edtMoney->text(), shown);
            if (k.id == mkIncome && amounts[1] == u"10.004"_s)
                GrabIfAsked(f, u"frmSRDJBill.png"_s);
            f.btnSaveClick();
            code = f.edtCode->text();
            QVERIFY(f.imgYes->isVisible() && f.imgNo->isHidden());
            QVERIFY(!f.btnSh->isEnabled() && !f.btnSave->isEnabled() && !f.strGrid->isEnabled());
            QVERIFY(f.btnAdd->isEnabled());
        });
        QCOMPARE(driver.titledBoxes(u"|"_s), (QStringList{u"系统询问|单据信息已成功存入草稿，审核后单据正式生效，是否审核？"_s,
                                             u"友情提示|单据信息已审核入账成功。"_s}));
        QSqlQuery h = dm->ADOCon.Exec(
            u"SELECT BillMoney, IsSH, SHMan, BankName, %2, %3 FROM %1 WHERE BillCode=:c"_s.arg(
                k.headerTable, k.noteColumn, k.remarkColumn),
            {{u"c"_s, code}});
        QVERIFY(h.next());
        QCOMPARE(Money::fromVariant(h.value(0)), M(total));
        QCOMPARE(h.value(1).toLongLong(), qlonglong(1));
        QCOMPARE(h.value(2).toString(), u"tester"_s);
        QCOMPARE(QStringList({h.value(3).toString(), h.value(4).toString(), h.value(5).toString()}),
                 QStringList({u"帐户B1"_s, u"摘要"_s, u"说明"_s}));
        QCOMPARE(dm->ADOCon.Scalar(u"SELECT FeeNote FROM %1 WHERE SH = 1"_s.arg(k.lineTable)).toString(), u"一"_s);
        QCOMPARE(bank(u"B1"_s), M(account));
        QCOMPARE(bank(u"B2"_s), M(u"100"_s));
        // The list shows the document reviewed.
        TRecordSet* list = dm->FindRecordSet(k.listRecordSet);
        QCOMPARE(list->RecordCount(), 1);
        QVERIFY(list->FieldByName(u"IsSH"_s).AsBoolean());
    }

    // The review posts the stored account and total, not what the window
    // shows since the save.
    void reviewPostsWhatIsStored_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("account");
        QTest::newRow("income") << int(mkIncome) << u"140"_s;
        QTest::newRow("expense") << int(mkExpense) << u"60"_s;
    }
    void reviewPostsWhatIsStored()
    {
        QFETCH(int, kind);
        QFETCH(QString, account);
        ModalDriver driver;
        driver.answers = {false}; // a draft first
        runNew(TMoneyKindId(kind), driver, [&](TfrmFeeBill& f) {
            f.edtEmpRightButtonClick();
            chooseAccount(f, u"B1"_s);
            enterLine(f, 1, u"房租"_s, u"40"_s);
            f.btnSaveClick();
            QVERIFY(f.imgNo->isVisible());
            chooseAccount(f, u"B2"_s);
            f.strGrid->Data().SetCells(C::Amount, 1, u"999"_s);
            f.btnShClick();
            QVERIFY(f.imgYes->isVisible());
        });
        QCOMPARE(driver.titledBoxes(u"|"_s).last(), u"友情提示|审核成功，本单据已生效！"_s);
        QCOMPARE(bank(u"B1"_s), M(account));
        QCOMPARE(bank(u"B2"_s), M(u"100"_s));
    }

    // Refusals the form shows: the kind's prefix before the posting's
    // reason, in the error box; the base's failure after it.
    void reviewRefused_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("message");
        QTest::newRow("income, account gone") << int(mkIncome) << u"DELETE FROM ZlBank WHERE BankCode='B1'"_s
                                              << u"错误提示|审核失败。找不到本单据的结算帐户。"_s;
        QTest::newRow("expense, account gone") << int(mkExpense) << u"DELETE FROM ZlBank WHERE BankCode='B1'"_s
                                               << u"错误提示|单据审核失败。找不到本单据的结算帐户。"_s;
        QTest::newRow("income, reviewed elsewhere")
            << int(mkIncome) << u"UPDATE SRDJ SET IsSH=1"_s << u"错误提示|审核失败。此单据已经处于审核状态，不需执行此操作。"_s;
        QTest::newRow("expense, deleted") << int(mkExpense) << u"DELETE FROM ZCDJ"_s
                                          << u"系统警告|本单据尚未保存，不能执行审核操作。"_s;
    }
    void reviewRefused()
    {
        QFETCH(int, kind);
        QFETCH(QString, meanwhile);
        QFETCH(QString, message);
        ModalDriver driver;
        driver.answers = {false};
        runNew(TMoneyKindId(kind), driver, [&](TfrmFeeBill& f) {
            f.edtEmpRightButtonClick();
            chooseAccount(f, u"B1"_s);
            enterLine(f, 1, u"房租"_s, u"40"_s);
            f.btnSaveClick();
            dm->ADOCon.Execute(meanwhile);
            f.btnShClick();
            QVERIFY(f.imgNo->isVisible() && f.imgYes->isHidden());
        });
        const QStringList shown = driver.titledBoxes(u"|"_s);
        QCOMPARE(shown.mid(shown.size() - 2), (QStringList{message, u"错误提示|审核失败，请关闭窗口重试。"_s}));
        QCOMPARE(bank(u"B2"_s), M(u"100"_s));
        QVERIFY(!dm->ADOCon.InTransaction());
    }

    // The operator's steps inside the window: the account list read at
    // every opening and deaf to typing, the amount's key filter, the total
    // at every key, a fee picked twice, a line deleted, Enter through the
    // header into the grid, the save's check.
    void operatorSteps()
    {
        ModalDriver driver;
        driver.answers = {true}; // delete the line
        runNew(mkIncome, driver, [&](TfrmFeeBill& f) {
            f.cbbBank->showPopup();
            QCOMPARE(f.cbbBank->count(), 2);
            f.cbbBank->hidePopup();
            dm->ADOCon.Execute(u"INSERT INTO ZlBank (BankName, BankCode) VALUES ('新帐户', 'B3')"_s);
            chooseAccount(f, u"B3"_s);
            QCOMPARE(f.cbbBank->count(), 3);
            QTest::keyClicks(f.cbbBank, u"x1 "_s);
            QVERIFY(f.cbbBank->currentText().endsWith(u")新帐户)B3"_s));
            // Renamed meanwhile: the next opening shows the chosen account
            // under its present name; one deleted is no longer chosen.
            dm->ADOCon.Execute(u"UPDATE ZlBank SET BankName = '改名' WHERE BankCode = 'B3'"_s);
            f.cbbBank->showPopup();
            f.cbbBank->hidePopup();
            QVERIFY(f.cbbBank->currentText().endsWith(u")改名)B3"_s));
            dm->ADOCon.Execute(u"DELETE FROM ZlBank WHERE BankCode = 'B3'"_s);
            f.cbbBank->showPopup();
            f.cbbBank->hidePopup();
            QCOMPARE(f.cbbBank->currentText(), QString());
            chooseAccount(f, u"B2"_s);

            f.edtNote->setFocus();
            QTest::keyClick(f.edtNote, Qt::Key_Return);
            QCOMPARE(f.focusWidget(), f.edtRemark);
            QTest::keyClick(f.edtRemark, Qt::Key_Return);
            QCOMPARE(f.focusWidget(), f.strGrid);
            QCOMPARE(QPoint(f.strGrid->Col(), f.strGrid->Row()), QPoint(C::Fee, 1));

            enterLine(f, 1, u"房租"_s, u"1a2.5b"_s);
            QCOMPARE(f.strGrid->Cells(C::Amount, 1), u"12.5"_s);
            enterLine(f, 2, u"水电费"_s, u"3"_s);
            enterLine(f, 3, u"电话费"_s, u"-0.5"_s);
            QCOMPARE(f.edtMoney->text(), u"15.00"_s);

            // The same fee again: refused, the row keeps its own.
            gNextFee = u"房租"_s;
            f.strGrid->SetCell(C::Fee, 2);
            f.mmAddSp->trigger();
            QCOMPARE(f.strGrid->Cells(C::Fee, 2), u"水电费"_s);
            QCOMPARE(driver.titledBoxes(u"|"_s).last(), u"系统警告|表格中已存在相同的行信息，请重新选择。"_s);

            // Line 2 deleted: the others keep their labels, the total follows.
            f.strGrid->SetCell(C::Fee, 2);
            f.mmDel->trigger();
            QCOMPARE(driver.titledBoxes(u"|"_s).last(), u"系统询问|是否真的要删除选中的信息行？删除后不能恢复。"_s);
            QCOMPARE(QStringList({f.strGrid->Cells(C::SH, 1), f.strGrid->Cells(C::SH, 2), f.strGrid->Cells(C::SH, 3)}),
                     QStringList({u"1"_s, u"3"_s, u"4"_s}));
            QCOMPARE(f.edtMoney->text(), u"12.00"_s);

            // The amount of the first line typed again: the total at each key.
            QLineEdit* ed = nullptr;
            f.strGrid->setFocus();
            f.strGrid->SetCell(C::Amount, 1);
            ed = editorOf(f.strGrid);
            QVERIFY(ed);
            ed->selectAll();
            QTest::keyClicks(ed, u"-7"_s);
            QCOMPARE(f.edtMoney->text(), u"-7.50"_s);

            // No handler yet: the save stops at its check.
            f.btnSaveClick();
            QCOMPARE(driver.titledBoxes(u"|"_s).last(), u"系统警告|请选择经手人。"_s);
            QCOMPARE(dm->ADOCon.Scalar(u"SELECT COUNT(*) FROM SRDJ"_s).toLongLong(), qlonglong(0));
            // Printing before the document is stored.
            f.btnPrintClick();
            QCOMPARE(driver.titledBoxes(u"|"_s).last(), u"系统警告|不能执行打印，系统找不到该单据，请保存本单据再执行打印。"_s);
        });
    }

    // The printout is the stored document: before the save the form says
    // so; after it the kind's template prints the stored lines.
    void printsWhatIsStored_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("amountTitle");
        QTest::newRow("income") << int(mkIncome) << u"收入金额"_s;
        QTest::newRow("expense") << int(mkExpense) << u"支出金额"_s;
    }
    void printsWhatIsStored()
    {
        QFETCH(int, kind);
        QFETCH(QString, amountTitle);
        const TMoneyKind& k = MoneyKind(TMoneyKindId(kind));
        const QString tmpl = BillTypeInfo(k.printKind).templateName + u".jxr"_s;
        QVERIFY(QFile::copy(QStringLiteral(JXC_SOURCE_DIR "/resources/Reports/") + tmpl,
                            fx_->app().file(u"Reports/"_s + tmpl)));
        const QString pdf = fx_->app().file(u"printout.pdf"_s);
        ModalDriver driver;
        driver.answers = {false};
        QString code;
        QStringList dialogs;
        driver.onDialog = [&](QDialog& dlg) {
            dialogs << dlg.objectName();
            if (auto* f = qobject_cast<TfrmFeeBill*>(&dlg)) {
                f->show();
                f->btnPrintClick();
                f->edtEmpRightButtonClick();
                chooseAccount(*f, u"B1"_s);
                enterLine(*f, 1, u"房租"_s, u"12.5"_s, u"行备注"_s);
                enterLine(*f, 2, u"水电费"_s, u"0.25"_s);
                f->btnSaveClick();
                code = f->edtCode->text();
                f->btnPrintClick();
                f->close();
                return int(QDialog::Accepted);
            }
            if (auto* r = qobject_cast<TfrmReport*>(&dlg)) {
                r->btnYes->click();
                return r->result();
            }
            if (auto* preview = qobject_cast<TfrmReportPreview*>(&dlg)) {
                preview->actExportPdf->trigger();
                return int(QDialog::Rejected);
            }
            if (auto* files = qobject_cast<QFileDialog*>(&dlg)) {
                files->selectFile(pdf);
                return int(QDialog::Accepted);
            }
            return int(QDialog::Rejected);
        };
        CreateMoneyBillForm(k.id)->AddRecord();
        QCOMPARE(driver.titledBoxes(u"|"_s).value(0), u"系统警告|不能执行打印，系统找不到该单据，请保存本单据再执行打印。"_s);
        QVERIFY(dialogs.contains(u"frmReport"_s));
        const QString text = PdfText(pdf);
        for (const QString& s : {code, u"房租"_s, u"水电费"_s, u"行备注"_s, amountTitle, u"12.50"_s})
            QVERIFY2(text.contains(s), qPrintable(s + u" in "_s + text));
    }

    // An edit opens the list's document as it is stored now, with its
    // stored lines; saved, the list shows the new values. The view shows the
    // stored document without saving, and nothing for an unknown number.
    void editAndView()
    {
        const QString code = storeDraft(mkExpense, {u"10"_s, u"20"_s, u"30"_s});
        // Line 2 removed on another occasion: the rows keep SH 1 and 3.
        dm->ADOCon.Execute(u"DELETE FROM ZCDJ_2 WHERE SH = 2"_s);
        TRecordSet* list = dm->FindRecordSet(u"dsQryZCDJ1"_s);
        list->Open(dm->ADOCon, Tdm::SQLOf(*list));
        QCOMPARE(list->RecordCount(), 1);
        // Another workstation changes the draft's total, summary and account
        // after the list was read.
        dm->ADOCon.Execute(u"UPDATE ZCDJ SET BillMoney = :m, ZCNote = '改过的摘要', BankName = '帐户B2', BankCode = 'B2', "
                           "BankID = (SELECT iID FROM ZlBank WHERE BankCode = 'B2')"_s,
                           {{u"m"_s, QVariant::fromValue(M(u"40"_s))}});

        ModalDriver driver;
        driver.answers = {false};
        QStringList seen;
        driver.onDialog = [&](QDialog& dlg) {
            auto& f = static_cast<TfrmFeeBill&>(dlg);
            f.show();
            seen << f.windowTitle() << f.edtCode->text() << f.edtEmp->text() << f.cbbBank->currentText().section(u')', 1)
                 << f.edtMoney->text() << f.strGrid->Cells(C::SH, 2) + u':' + f.strGrid->Cells(C::Fee, 2) + u':' +
                                              f.strGrid->Cells(C::Amount, 2)
                 << f.strGrid->Cells(C::SH, 3) << (f.imgNo->isVisible() ? u"draft"_s : u"reviewed"_s);
            enterLine(f, 3, u"水电费"_s, u"5"_s);
            f.btnSaveClick();
            f.close();
            return int(QDialog::Accepted);
        };
        CreateMoneyBillForm(mkExpense)->EditRecord(code);
        QCOMPARE(seen, (QStringList{u"编辑日常支出单据"_s, code, u"张三"_s, u"帐户B2)B2"_s, u"40.00"_s,
                                    u"3:电话费:30.00"_s, u"4"_s, u"draft"_s}));
        QCOMPARE(Money::fromVariant(dm->ADOCon.Scalar(u"SELECT BillMoney FROM ZCDJ"_s)), M(u"45"_s));
        QCOMPARE(dm->ADOCon.Scalar(u"SELECT ZCNote || '|' || BankCode FROM ZCDJ"_s).toString(), u"改过的摘要|B2"_s);
        QCOMPARE(dm->ADOCon.Scalar(u"SELECT SUM(SH) FROM ZCDJ_2"_s).toInt(), 1 + 3 + 4);
        QCOMPARE(list->FieldByName(u"BillMoney"_s).AsMoney(), M(u"45"_s));

        seen.clear();
        driver.onDialog = [&](QDialog& dlg) {
            auto& f = static_cast<TfrmFeeBill&>(dlg);
            f.show();
            seen << f.windowTitle() << f.strGrid->Cells(C::Fee, 3) << f.edtMoney->text()
                 << (f.imgNo->isVisible() && f.imgYes->isHidden() ? u"draft"_s : u"reviewed"_s)
                 << (f.btnSave->isHidden() && f.btnSh->isHidden() && f.btnAdd->isHidden() ? u"no save"_s : u"save"_s)
                 << (f.mmDel->isEnabled() || f.mmAddSp->isEnabled() ? u"lines open"_s : u"lines closed"_s);
            GrabIfAsked(f, u"frmZCDJBill-view.png"_s);
            f.close();
            return int(QDialog::Rejected);
        };
        CreateMoneyBillForm(mkExpense)->ViewRecord(code);
        QCOMPARE(seen, (QStringList{u"浏览日常支出单"_s, u"水电费"_s, u"45.00"_s, u"draft"_s, u"no save"_s,
                                    u"lines closed"_s}));
        seen.clear();
        CreateMoneyBillForm(mkExpense)->ViewRecord(u"ZC.20260101-99999"_s);
        QVERIFY(seen.isEmpty());
    }
};

JXC_TEST(FeeEntryTest)

} // namespace tst_FeeEntryTest
#include "tst_FeeEntryTest.moc"
