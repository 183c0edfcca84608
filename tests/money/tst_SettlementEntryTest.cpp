// The receipt and payment entry forms driven as the operator drives them,
// on a real account set, one table over both kinds: a new document picks
// its partner, account and open documents (through the picker's hook over
// the real open-document query), is saved and reviewed from the form; the
// review posts what is stored even when the window's account, advance
// option and partner were changed after the save; the checks the form
// shows before saving; a line deleted in an edit goes only with the save;
// the key filter of the amounts and of the account list; viewing; the
// printout of the stored lines; and the form as a picture.
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "core/db/Money.h"
#include "money/MoneyBillForms.h"
#include "money/MoneyKinds.h"
#include "money/OpenDocumentQuery.h"
#include "money/SettlementBill.h"
#include "money/Unit_JHFKBill.h"
#include "money/Unit_SXSKBill.h"
#include "money/Unit_SelectBill.h"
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
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace tst_SettlementEntryTest {

using namespace Qt::StringLiterals;
using namespace testing_support;
namespace C = SettleCol;

namespace {

Money M(const QString& t) { return Money::Parse(t).value(); }

// The number of the kind's sale or purchase ("A"), return ("R") or opening
// balance ("O") n.
QString code(const TMoneyKind& k, char what, int n)
{
    const int i = what == 'A' ? 0 : what == 'R' ? 1 : 2;
    return k.settledKinds[i].codeLetters + u".%1"_s.arg(n);
}

// What the picker hands back next: these numbers of the real open list.
QStringList gPick;
QString gPartner; // what the partner picker hands back
QString gPickedType, gPickedPartner;

QString money(const QString& sql, const TParams& p = {})
{
    return Money::fromVariant(dm->ADOCon.Scalar(sql, p)).ToString();
}

QString settled(const TMoneyKind& k, char what, int n)
{
    const int i = what == 'A' ? 0 : what == 'R' ? 1 : 2;
    return money(u"SELECT GetedMoney FROM %1 WHERE BillCode = :c"_s.arg(k.settledKinds[i].table),
                 {{u"c"_s, code(k, what, n)}});
}

QString bank(const QString& bankCode)
{
    return money(u"SELECT BankMoney FROM ZlBank WHERE BankCode = :c"_s, {{u"c"_s, bankCode}});
}

QString advance(const TMoneyKind& k, const QString& partner)
{
    return money(u"SELECT %1 FROM ZlCustom WHERE CusCode = :c"_s.arg(k.advanceBalanceColumn), {{u"c"_s, partner}});
}

// Drops the account list down (it is read again) and chooses the account.
void chooseAccount(TfrmSettlementBill& f, const QString& bankCode)
{
    f.cbbBank->showPopup();
    int index = -1;
    for (int i = 0; i < f.cbbBank->count(); ++i)
        if (f.cbbBank->itemText(i).endsWith(u")"_s + bankCode))
            index = i;
    QVERIFY2(index >= 0, qPrintable(bankCode));
    f.cbbBank->setCurrentIndex(index);
    f.cbbBank->hidePopup();
}

void pickPartner(TfrmSettlementBill& f, const QString& partner)
{
    gPartner = partner;
    pressPickerButton(f.edtCustomName);
}

void pickDocuments(TfrmSettlementBill& f, int row, const QStringList& codes)
{
    gPick = codes;
    f.strGrid->setFocus();
    f.strGrid->SetCell(C::Code, row);
    QTest::mouseDClick(f.strGrid->viewport(), Qt::LeftButton, {},
                       f.strGrid->CellRect(C::Code, row).translated(-f.strGrid->viewport()->pos()).center());
    // The picker opens once the double click has been delivered.
    QCoreApplication::processEvents();
}

// The handler, the partner K1, the account B1 and the lines `codes` from
// line 1, as the operator fills a new document.
void fillForK1(TfrmSettlementBill& f, const QStringList& codes)
{
    f.edtEmpRightButtonClick();
    pickPartner(f, u"K1)客户一"_s);
    chooseAccount(f, u"B1"_s);
    pickDocuments(f, 1, codes);
}

QStringList storedLines(const TMoneyKind& k)
{
    QSqlQuery q = dm->ADOCon.Exec(u"SELECT SH, BusBillCode, ThisGet FROM %1 ORDER BY BillCode, SH"_s.arg(k.lineTable));
    QStringList out;
    while (q.next())
        out << u"%1:%2:%3"_s.arg(q.value(0).toString(), q.value(1).toString(),
                                 Money::fromVariant(q.value(2)).ToString());
    return out;
}

} // namespace

class SettlementEntryTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FileAccountSet> fx_;

    void exec(const QString& sql, const TParams& p = {}) { dm->ADOCon.Execute(sql, p); }

    // Opens the kind's form as the list does (a new document, or the stored
    // `number` for editing or viewing) and runs `scenario` in it.
    void run(TMoneyKindId kind, ModalDriver& driver, const std::function<void(TfrmSettlementBill&)>& scenario,
             const QString& number = {}, bool view = false)
    {
        const auto previous = driver.onDialog;
        RunInBillForm(
            driver, CreateMoneyBillForm(kind),
            [&](TfrmBaseBillInput& f) {
                if (number.isEmpty())
                    f.AddRecord();
                else if (view)
                    f.ViewRecord(number);
                else
                    f.EditRecord(number);
            },
            scenario, MoneyKind(kind).billFormName, previous);
        driver.onDialog = previous;
    }

    // A new document of `kind` for K1 on the account B1 with the lines
    // `codes`, saved without the review.
    QString saveDraft(TMoneyKindId kind, ModalDriver& driver, const QStringList& codes)
    {
        QString number;
        driver.answers = {false};
        run(kind, driver, [&](TfrmSettlementBill& f) {
            fillForK1(f, codes);
            f.btnSave->click();
            number = f.edtCode->text();
        });
        return number;
    }

private Q_SLOTS:
    void init()
    {
        fx_ = std::make_unique<FileAccountSet>();
        gMoneySet = u"0.00"_s;
        gSaveAndSh = 0;
        gSavedPopPrint = 0;
        gDefaultEmp.clear();
        SetEmpPicker(testing_support::StoredEmployee(u"张三"_s));
        SetCustomPicker([] { return gPartner; });
        SetOpenDocPicker([](const QString& type, const QString& partner) {
            gPickedType = type;
            gPickedPartner = partner;
            TRecordSet rs;
            OpenOpenDocuments(dm->ADOCon, rs, {type, partner, std::nullopt});
            QList<TOpenDocument> out;
            for (const QString& c : gPick) {
                const int row = rs.FindRow({OpenDocCol::BillCode}, {c});
                if (row >= 0)
                    out << OpenDocumentAt(rs, row);
            }
            return out;
        });
        exec(u"INSERT INTO ZlCustom (CusCode, CusName, YsMoney, YfMoney) VALUES ('K1', '客户一', :m, :m)"_s,
             {{u"m"_s, M(u"1000"_s).toVariant()}});
        exec(u"INSERT INTO ZlCustom (CusCode, CusName, YsMoney, YfMoney) VALUES ('K2', '客户二', :m, :m)"_s,
             {{u"m"_s, M(u"1000"_s).toVariant()}});
        exec(u"INSERT INTO ZlBank (BankName, BankCode, BankMoney) VALUES ('现金', 'B1', 0)"_s);
        exec(u"INSERT INTO ZlBank (BankName, BankCode, BankMoney) VALUES ('银行', 'B2', 0)"_s);
        // Of K1 for each kind: A.1 (500, 200 settled), A.2 (300), R.1 (100).
        for (TMoneyKindId id : {mkReceipt, mkPayment}) {
            const TMoneyKind& k = MoneyKind(id);
            const auto put = [&](int i, int n, const char* bill, const char* settledBefore) {
                exec(u"INSERT INTO %1 (BillCode, dDate, UnitCode, TheUnit, BillMoney, NotGetMoney, GetedMoney, IsSH) "
                     "VALUES (:c, '2026-03-01 00:00:00', 'K1', '客户一', :b, 0, :g, 1)"_s.arg(k.settledKinds[i].table),
                     {{u"c"_s, k.settledKinds[i].codeLetters + u".%1"_s.arg(n)},
                      {u"b"_s, M(QString::fromLatin1(bill)).toVariant()},
                      {u"g"_s, M(QString::fromLatin1(settledBefore)).toVariant()}});
            };
            put(0, 1, "500", "200");
            put(0, 2, "300", "0");
            put(1, 1, "100", "0");
            TRecordSet* list = dm->FindRecordSet(k.listRecordSet);
            list->Open(dm->ADOCon, Tdm::SQLOf(*list));
        }
    }

    void cleanup()
    {
        SetEmpPicker({});
        SetCustomPicker({});
        SetOpenDocPicker({});
        fx_.reset();
    }

    void newSavedAndReviewed_data()
    {
        QTest::addColumn<TMoneyKindId>("kind");
        QTest::addColumn<QString>("bankAfter");
        QTest::addColumn<QString>("addCaption");  // the window's title for a new document
        QTest::addColumn<QString>("editCaption"); // and in an edit
        QTest::newRow("receipt") << mkReceipt << u"450"_s << u"新建收款单"_s << u"编辑收款单"_s;
        QTest::newRow("payment") << mkPayment << u"-450"_s << u"新建付款单"_s << u"编辑付款单"_s;
    }

    void newSavedAndReviewed()
    {
        QFETCH(TMoneyKindId, kind);
        QFETCH(QString, bankAfter);
        QFETCH(QString, addCaption);
        const TMoneyKind& k = MoneyKind(kind);
        ModalDriver driver;
        QString number;
        run(kind, driver, [&](TfrmSettlementBill& f) {
            QCOMPARE(f.windowTitle(), addCaption);
            f.edtEmpRightButtonClick();
            pickPartner(f, u"K1)客户一"_s);
            QCOMPARE(f.edtYs->text(), u"1000.00"_s);
            chooseAccount(f, u"B1"_s);
            pickDocuments(f, 1, {code(k, 'A', 1), code(k, 'A', 2), code(k, 'R', 1)});
            QCOMPARE(gPickedType, k.openDocType);
            QCOMPARE(gPickedPartner, u"K1"_s);
            QCOMPARE(f.edtMoney->text(), u"500.00"_s);
            QCOMPARE(f.strGrid->Col(), C::ThisGet);
            // A part of the second document only.
            typeIntoCell(f.strGrid, C::ThisGet, 2, u"250"_s);
            f.strGrid->CommitEditor();
            QTest::keyRelease(f.strGrid, Qt::Key_0);
            QCOMPARE(f.edtMoney->text(), u"450.00"_s);
            driver.answers = {true};
            f.btnSave->click();
            number = f.edtCode->text();
            QVERIFY(f.imgYes->isVisible());
            QVERIFY(!f.btnSh->isEnabled());
        });
        QCOMPARE(driver.titledBoxes(u"|"_s), (QStringList{u"系统询问|单据信息已成功存入草稿，审核后单据正式生效，是否审核？"_s,
                                             u"友情提示|单据信息已审核入账成功。"_s}));
        QVERIFY(number.startsWith(k.numberPrefix));
        QCOMPARE(settled(k, 'A', 1), u"500"_s);
        QCOMPARE(settled(k, 'A', 2), u"250"_s);
        QCOMPARE(settled(k, 'R', 1), u"100"_s);
        QCOMPARE(bank(u"B1"_s), bankAfter);
        QCOMPARE(advance(k, u"K1"_s), u"1000"_s);
        // The list shows the stored, reviewed document.
        TRecordSet* list = dm->FindRecordSet(k.listRecordSet);
        const int row = list->FindRow({u"BillCode"_s}, {number});
        QVERIFY(row >= 0);
        QVERIFY(list->FieldAt(row, u"IsSH"_s).AsBoolean());
        QCOMPARE(list->FieldAt(row, u"GetedMoney"_s).AsMoney(), M(u"450"_s));
    }

    // The review posts the stored document: the account, the advance option
    // and the partner changed in the window after the save do not count.
    void reviewPostsWhatIsStored_data() { newSavedAndReviewed_data(); }
    void reviewPostsWhatIsStored()
    {
        QFETCH(TMoneyKindId, kind);
        const TMoneyKind& k = MoneyKind(kind);
        ModalDriver driver;
        driver.answers = {false};
        run(kind, driver, [&](TfrmSettlementBill& f) {
            fillForK1(f, {code(k, 'A', 2)});
            f.btnSave->click();
            chooseAccount(f, u"B2"_s);
            f.btnYsMoney->setChecked(true);
            pickPartner(f, u"K2)客户二"_s);
            f.btnSh->click();
        });
        QCOMPARE(driver.titledBoxes(u"|"_s).last(), u"友情提示|审核成功，本单据已生效！"_s);
        QCOMPARE(settled(k, 'A', 2), u"300"_s);
        QCOMPARE(bank(u"B1"_s), kind == mkReceipt ? u"300"_s : u"-300"_s);
        QCOMPARE(bank(u"B2"_s), u"0"_s);
        QCOMPARE(advance(k, u"K1"_s), u"1000"_s);
        QCOMPARE(advance(k, u"K2"_s), u"1000"_s);
    }

    // Another workstation changed what the review posts meanwhile (settled
    // the document it settles, or reviewed it): the review is refused in
    // the kind's box, nothing is posted, and the list's row shows the
    // document as it is stored now, not the draft it showed before.
    void reviewRefused_data()
    {
        QTest::addColumn<TMoneyKindId>("kind");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("reviewed"); // as stored after the refusal
        const QString why = u"业务单据的未结金额不足本次结算，或已不是该往来单位已审核的单据。单号："_s;
        // {settled}: the table of the settled document; {header}: the kind's.
        const QString settledElsewhere = u"UPDATE {settled} SET GetedMoney = BillMoney"_s;
        const QString reviewedElsewhere = u"UPDATE {header} SET IsSH = 1, SHMan = 'other'"_s;
        const QString reviewedText = u"单据已经处于审核状态，不需执行此操作。"_s;
        QTest::newRow("receipt, settled") << mkReceipt << settledElsewhere << u"错误提示|"_s + why + u"SX.2"_s << false;
        QTest::newRow("payment, settled") << mkPayment << settledElsewhere << u"系统警告|提示："_s + why + u"JH.2"_s
                                          << false;
        QTest::newRow("receipt, reviewed") << mkReceipt << reviewedElsewhere << u"错误提示|"_s + reviewedText << true;
        QTest::newRow("payment, reviewed") << mkPayment << reviewedElsewhere << u"系统警告|提示："_s + reviewedText
                                           << true;
    }
    void reviewRefused()
    {
        QFETCH(TMoneyKindId, kind);
        QFETCH(QString, meanwhile);
        QFETCH(QString, box);
        QFETCH(bool, reviewed);
        const TMoneyKind& k = MoneyKind(kind);
        ModalDriver driver;
        driver.answers = {false};
        QString number;
        run(kind, driver, [&](TfrmSettlementBill& f) {
            fillForK1(f, {code(k, 'A', 2)});
            f.btnSave->click();
            number = f.edtCode->text();
            exec(QString(meanwhile)
                     .replace(u"{settled}"_s, k.settledKinds[0].table)
                     .replace(u"{header}"_s, k.headerTable));
            f.btnSh->click();
            QVERIFY(f.btnSh->isEnabled());
            QVERIFY(f.imgNo->isVisible() && f.imgYes->isHidden());
        });
        const QStringList shown = driver.titledBoxes(u"|"_s);
        QCOMPARE(shown.mid(shown.size() - 2), (QStringList{box, u"错误提示|审核失败，请关闭窗口重试。"_s}));
        QCOMPARE(dm->ADOCon.Scalar(u"SELECT IsSH FROM %1 WHERE BillCode = :c"_s.arg(k.headerTable), {{u"c"_s, number}})
                     .toInt(),
                 int(reviewed));
        QCOMPARE(bank(u"B1"_s), u"0"_s);
        const TRecordSet* list = dm->FindRecordSet(k.listRecordSet);
        const int row = list->FindRow({u"BillCode"_s}, {number});
        QVERIFY(row >= 0);
        QCOMPARE(list->FieldAt(row, u"IsSH"_s).AsBoolean(), reviewed);
    }

    void checksShown_data()
    {
        QTest::addColumn<TMoneyKindId>("kind");
        QTest::addColumn<QString>("omit"); // partner, account, or "" / "bound" (the amount typed beyond
                                           // the outstanding / beyond the input bound once rounded)
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("listOpen");
        QTest::newRow("receipt pick without customer")
            << mkReceipt << u"partner"_s << u"系统警告|请选择待收款的客户名称。"_s << false;
        QTest::newRow("payment pick without supplier")
            << mkPayment << u"partner"_s << u"系统警告|请选择待付款的供应商。"_s << false;
        QTest::newRow("receipt without account") << mkReceipt << u"account"_s << u"系统警告|请选择收入帐户。"_s
                                                 << false;
        QTest::newRow("payment without account opens the list")
            << mkPayment << u"account"_s << u"系统警告|请选择付款银行。"_s << true;
        QTest::newRow("receipt beyond the outstanding")
            << mkReceipt << QString()
            << u"系统警告|本次收款须与未收金额同号且不超过未收金额，请重新填写。单号：SX.1"_s << false;
        QTest::newRow("payment beyond the outstanding")
            << mkPayment << QString()
            << u"系统警告|本次付款须与未付金额同号且不超过未付金额，请重新填写。单号：JH.1"_s << false;
        QTest::newRow("receipt rounding beyond the bound")
            << mkReceipt << u"bound"_s
            << u"系统警告|第1行：输入的数值太大：金额、单价和数量的绝对值不能超过 9999999.9999。"_s << false;
    }

    void checksShown()
    {
        QFETCH(TMoneyKindId, kind);
        QFETCH(QString, omit);
        QFETCH(QString, message);
        QFETCH(bool, listOpen);
        const TMoneyKind& k = MoneyKind(kind);
        ModalDriver driver;
        run(kind, driver, [&](TfrmSettlementBill& f) {
            f.edtEmpRightButtonClick();
            if (omit != u"partner"_s)
                pickPartner(f, u"K1)客户一"_s);
            if (omit != u"account"_s)
                chooseAccount(f, u"B1"_s);
            pickDocuments(f, 1, {code(k, 'A', 1)});
            if (omit.isEmpty() || omit == u"bound"_s) {
                typeIntoCell(f.strGrid, C::ThisGet, 1, omit.isEmpty() ? u"300.01"_s : u"9999999.99999"_s);
                f.strGrid->CommitEditor();
            }
            if (omit != u"partner"_s)
                f.btnSave->click();
            QCOMPARE(f.cbbBank->view()->isVisible(), listOpen);
            f.cbbBank->hidePopup();
        });
        QCOMPARE(driver.titledBoxes(u"|"_s), QStringList{message});
        QCOMPARE(dm->ADOCon.Scalar(u"SELECT COUNT(*) FROM "_s + k.headerTable).toInt(), 0);
    }

    // A line deleted in an edit goes with the save only; the other lines
    // keep their numbers.
    void deletedLineGoesWithTheSave_data() { newSavedAndReviewed_data(); }
    void deletedLineGoesWithTheSave()
    {
        QFETCH(TMoneyKindId, kind);
        QFETCH(QString, editCaption);
        const TMoneyKind& k = MoneyKind(kind);
        ModalDriver driver;
        const QString number = saveDraft(kind, driver, {code(k, 'A', 1), code(k, 'A', 2)});
        const QStringList both{u"1:%1:300"_s.arg(code(k, 'A', 1)), u"2:%1:300"_s.arg(code(k, 'A', 2))};
        QCOMPARE(storedLines(k), both);

        const auto deleteFirst = [&](bool save) {
            driver.answers = {true, false};
            run(kind, driver, [&](TfrmSettlementBill& f) {
                QCOMPARE(f.windowTitle(), editCaption);
                QCOMPARE(f.edtMoney->text(), u"600.00"_s);
                QCOMPARE(f.edtYs->text(), u"1000"_s); // the partner's balance now, as a plain decimal
                f.strGrid->SetCell(C::Code, 1);
                f.mmDel->trigger();
                QCOMPARE(f.strGrid->Cells(C::Code, 1), code(k, 'A', 2));
                QCOMPARE(f.edtMoney->text(), u"300.00"_s);
                if (save)
                    f.btnSave->click();
            }, number);
        };
        deleteFirst(false);
        QCOMPARE(storedLines(k), both);
        deleteFirst(true);
        QCOMPARE(storedLines(k), QStringList{u"2:%1:300"_s.arg(code(k, 'A', 2))});
        QCOMPARE(money(u"SELECT GetedMoney FROM %1"_s.arg(k.headerTable)), u"300"_s);
    }

    // A line deleted and the document saved: the next new document has
    // every one of its 100 lines again.
    void newDocumentAfterDeletionHasEveryLine_data() { newSavedAndReviewed_data(); }
    void newDocumentAfterDeletionHasEveryLine()
    {
        QFETCH(TMoneyKindId, kind);
        const TMoneyKind& k = MoneyKind(kind);
        ModalDriver driver;
        driver.answers = {true, false}; // delete the line, no review
        run(kind, driver, [&](TfrmSettlementBill& f) {
            fillForK1(f, {code(k, 'A', 1), code(k, 'A', 2)});
            f.strGrid->SetCell(C::Code, 1);
            f.mmDel->trigger();
            QCOMPARE(f.strGrid->RowCount(), 100);
            f.btnSave->click();
            QVERIFY(f.btnAdd->isEnabled());
            f.btnAdd->click();
            QCOMPARE(f.strGrid->RowCount(), 101);
            QCOMPARE(f.strGrid->Cells(C::SH, 100), u"100"_s);
            QCOMPARE(f.strGrid->Cells(C::Code, 1), QString());
        });
    }

    // A draft reviewed on another workstation while open here: the edit is
    // refused and nothing of it is stored.
    void editOfReviewedRefused()
    {
        const TMoneyKind& k = MoneyKind(mkPayment);
        ModalDriver driver;
        const QString number = saveDraft(mkPayment, driver, {code(k, 'A', 2)});
        const QStringList before = storedLines(k);
        driver.shown.clear();
        run(mkPayment, driver, [&](TfrmSettlementBill& f) {
            exec(u"UPDATE JHFK SET IsSH = 1 WHERE BillCode = :c"_s, {{u"c"_s, number}});
            typeIntoCell(f.strGrid, C::ThisGet, 1, u"100"_s);
            f.strGrid->CommitEditor();
            f.btnSave->click();
        }, number);
        QCOMPARE(driver.titledBoxes(u"|"_s), (QStringList{u"系统警告|该单据已经审核，不能保存修改。请关闭窗口，刷新后查看。"_s,
                                             u"错误提示|保存失败"_s}));
        QCOMPARE(storedLines(k), before);
    }

    // The total shows in the money format and is stored exactly.
    void exactTotal()
    {
        const TMoneyKind& k = MoneyKind(mkReceipt);
        ModalDriver driver;
        driver.answers = {false};
        run(mkReceipt, driver, [&](TfrmSettlementBill& f) {
            fillForK1(f, {code(k, 'A', 1), code(k, 'A', 2)});
            for (int row : {1, 2})
                typeIntoCell(f.strGrid, C::ThisGet, row, u"10.004"_s);
            f.strGrid->CommitEditor();
            f.strGrid->SetCell(C::Note, 2);
            QTest::keyRelease(f.strGrid, Qt::Key_Tab);
            QCOMPARE(f.edtMoney->text(), u"20.01"_s);
            f.btnSave->click();
            QCOMPARE(f.edtMoney->text(), u"20.01"_s);
        });
        QCOMPARE(money(u"SELECT GetedMoney FROM SXSK"_s), u"20.008"_s);
        QCOMPARE(storedLines(k), (QStringList{u"1:SX.1:10.004"_s, u"2:SX.2:10.004"_s}));
    }

    void keysFiltered()
    {
        ModalDriver driver;
        run(mkReceipt, driver, [&](TfrmSettlementBill& f) {
            pickPartner(f, u"K1)客户一"_s);
            chooseAccount(f, u"B2"_s);
            const QString account = f.cbbBank->currentText();
            f.cbbBank->setFocus();
            QTest::keyClicks(f.cbbBank, u"1b"_s);
            QCOMPARE(f.cbbBank->currentText(), account);
            pickDocuments(f, 1, {code(MoneyKind(mkReceipt), 'A', 2)});
            typeIntoCell(f.strGrid, C::ThisGet, 1, u"12a.5-x"_s);
            f.strGrid->CommitEditor();
            QCOMPARE(f.strGrid->Cells(C::ThisGet, 1), u"12.5-"_s);
            typeIntoCell(f.strGrid, C::Note, 1, u"ab 1"_s);
            f.strGrid->CommitEditor();
            QCOMPARE(f.strGrid->Cells(C::Note, 1), u"ab 1"_s);
        });
    }

    void viewAndPrint()
    {
        const TMoneyKind& k = MoneyKind(mkReceipt);
        ModalDriver driver;
        const QString number = saveDraft(mkReceipt, driver, {code(k, 'A', 1), code(k, 'A', 2), code(k, 'R', 1)});
        driver.shown.clear();
        run(mkReceipt, driver, [&](TfrmSettlementBill& f) {
            QCOMPARE(f.windowTitle(), u"浏览收款单"_s);
            QVERIFY(!f.btnSave->isVisible());
            QVERIFY(!f.btnSh->isVisible());
            QVERIFY(f.imgNo->isVisible());
            QCOMPARE(f.edtCustomName->text(), u"K1)客户一"_s);
            QVERIFY(f.cbbBank->currentText().endsWith(u")现金)B1"_s));
            QCOMPARE(f.edtMoney->text(), u"500.00"_s);
            QCOMPARE(f.strGrid->Cells(C::Outstanding, 3), u"-100.00"_s);
            QVERIFY(f.edtYs->text().isEmpty());
        }, number, true);
        QVERIFY(driver.titledBoxes(u"|"_s).isEmpty());

        // A number that is not stored: the error box, no window.
        std::unique_ptr<TfrmBaseBillInput> missing = CreateMoneyBillForm(mkReceipt);
        missing->ViewRecord(u"SK.19990101-00001"_s);
        QCOMPARE(driver.titledBoxes(u"|"_s), QStringList{u"错误提示|获取该收款单据失败。"_s});

        // The printout: the lines as they were when entered (200 settled of
        // SX.1 before this receipt).
        QFile::copy(QStringLiteral(JXC_SOURCE_DIR "/resources/Reports/收款单.jxr"), fx_->app().file(u"Reports/收款单.jxr"_s));
        const QString pdf = QDir(qEnvironmentVariable("JXC_GRAB_DIR", fx_->app().path())).filePath(u"receipt.pdf"_s);
        QFile::remove(pdf);
        exec(u"UPDATE SXCH SET GetedMoney = 0"_s); // changes later do not alter the printout
        driver.onDialog = [&](QDialog& d) { return PrintToPdf(d, pdf); };
        run(mkReceipt, driver, [&](TfrmSettlementBill& f) { f.btnPrint->click(); }, number, true);
        QVERIFY2(QFile::exists(pdf), qPrintable(driver.titledBoxes(u"|"_s).join(u'\n')));
        const QString text = PdfText(pdf);
        for (const QString& s : {number, u"SX.1"_s, u"销售出货单"_s, u"ST.1"_s, u"销售退货单"_s, u"500.00"_s,
                                 u"200.00"_s, u"300.00"_s})
            QVERIFY2(text.contains(s), qPrintable(s + u" in "_s + text));
    }

    void reviewOrPrintUnsaved()
    {
        ModalDriver driver;
        run(mkPayment, driver, [&](TfrmSettlementBill& f) {
            QVERIFY(!f.ConfirmBill());
            f.btnPrint->click();
        });
        QCOMPARE(driver.titledBoxes(u"|"_s), (QStringList{u"系统警告|本单据尚未保存，不能执行审核操作。"_s,
                                             u"系统警告|不能执行打印，系统找不到该单据，请保存本单据再执行打印。"_s}));
    }

    // What the operator reads on a new form of each kind: its title, the
    // labels, the option, the column titles; the fields the form fills
    // itself take no typing; 开单 waits until the document is stored.
    void showsItsKindsTexts_data()
    {
        QTest::addColumn<TMoneyKindId>("kind");
        QTest::addColumn<QStringList>("labels"); // title, partner, advance, option, total
        QTest::addColumn<QString>("advanceField");
        QTest::addColumn<QString>("columns");
        QTest::newRow("receipt") << mkReceipt
                                 << QStringList{u"销售收款单"_s, u"客户名称"_s, u"预收余额"_s,
                                                u"是否使用预收款余额结算"_s, u"本次收款"_s}
                                 << u"edtYs"_s
                                 << u"序号 业务单号 单据类型 单据金额 优惠金额 本单应收 已收金额 未收金额 本次收款 备注说明"_s;
        QTest::newRow("payment") << mkPayment
                                 << QStringList{u"采购付款单"_s, u"供 应  商"_s, u"预付余额"_s,
                                                u"是否使用预付款余额结算"_s, u"付款金额"_s}
                                 << u"edtYf"_s
                                 << u"序号 业务单号 单据类型 单据金额 优惠金额 本单应付 已付金额 未付金额 本次付款 备注说明"_s;
    }
    void showsItsKindsTexts()
    {
        QFETCH(TMoneyKindId, kind);
        QFETCH(QStringList, labels);
        QFETCH(QString, advanceField);
        QFETCH(QString, columns);
        const TMoneyKind& k = MoneyKind(kind);
        ModalDriver driver;
        run(kind, driver, [&](TfrmSettlementBill& f) {
            QCOMPARE((QStringList{f.lbTitle->text(), f.lbCustomName->text(), f.lbYs->text(), f.btnYsMoney->text(),
                                  f.lbMoney->text()}),
                     labels);
            QCOMPARE(f.edtYs->objectName(), advanceField);
            QStringList titles;
            for (int c = 0; c < f.strGrid->ColCount(); ++c)
                titles << f.strGrid->Cells(c, 0);
            QCOMPARE(titles.join(u' '), columns);
            QVERIFY(f.edtCustomName->isReadOnly() && f.edtYs->isReadOnly() && f.edtMoney->isReadOnly());
            QVERIFY(!f.btnAdd->isEnabled());
            fillForK1(f, {code(k, 'A', 1), code(k, 'A', 2), code(k, 'R', 1)});
            GrabIfAsked(f, k.billFormName + u".png"_s);
        });
    }
};

JXC_TEST(SettlementEntryTest)

} // namespace tst_SettlementEntryTest
#include "tst_SettlementEntryTest.moc"
