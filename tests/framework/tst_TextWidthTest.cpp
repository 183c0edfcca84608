// Text fields take no more than their column holds: in each kind of form
// (editors of basic information, name lists and classes, the company
// record, document headers and line-grid cells) a text longer than its
// column, typed key by key, committed by the input method or pasted, is cut
// at the column's width in characters and the save stores it without a
// database message.
#include "basicinfo/Unit_EditCustom.h"
#include "basicinfo/Unit_EditEmployee.h"
#include "basicinfo/Unit_EditFeeClass.h"
#include "basicinfo/Unit_EditSp.h"
#include "basicinfo/Unit_EditSpClass.h"
#include "basicinfo/Unit_KgPinPaiColor.h"
#include "basicinfo/Unit_ZlFeeClass.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/Unit_SysSet.h"
#include "documents/BillForms.h"
#include "documents/Unit_StockBill.h"
#include "documents/Unit_TradingBill.h"
#include "framework/PickerHooks.h"
#include "money/FeeBill.h"
#include "money/MoneyBillForms.h"
#include "money/Unit_EditBank.h"
#include "money/Unit_EditInitMoney.h"
#include "money/Unit_FeeBill.h"
#include "money/Unit_YsMoney.h"
#include "money/Unit_ZlBank.h"
#include "support/StoredPicks.h"
#include "support/EntrySteps.h"
#include "support/Fixtures.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTreeWidget>
#include <memory>

namespace tst_TextWidthTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// How the text reaches the field.
enum TEntry {
    eKeys,        // typed key by key (Latin letters)
    eInputMethod, // Chinese committed by the input method in one go
    ePaste,       // Chinese pasted from the clipboard
};

// Repeats the alphabet until there is enough and cuts the result to exactly `length` characters.
// For a column of 50 the test asks for 57: the 26 letters go in three times (78) and are cut to
// 57, or the ten Chinese characters six times (60). Each character is one UTF-16 unit, so size()
// counts characters.
QString longText(TEntry how, int length)
{
    // QTest::keyClicks turns every character into a Latin-1 key, so Chinese text cannot be sent
    // that way and the typed entry uses Latin letters.
    const QString letters = how == eKeys ? u"abcdefghijklmnopqrstuvwxyz"_s : u"甲乙丙丁戊己庚辛壬癸"_s;
    QString s;
    while (s.size() < length)
        s += letters;
    return s.left(length);
}

// The open cell editor of a line grid.
QLineEdit* cellEditor(TStringGrid* g)
{
    // A grid may keep hidden editors among its children, so only a visible one counts as open. The
    // result is null when no cell is being edited, and the caller has to check it.
    for (QLineEdit* e : g->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible())
            return e;
    return nullptr;
}

// Puts `text` into `w` as `how` says: a one-line edit, the edit of a combo
// box, a multi-line edit.
void enter(QWidget* w, TEntry how, const QString& text)
{
    // The text of a combo box is held by its inner line edit, and that is where events have to go.
    // A combo box that is not editable has none, so lineEdit() gives null and the check below
    // fails the test.
    if (auto* c = qobject_cast<QComboBox*>(w))
        w = c->lineEdit();
    QVERIFY2(w, "the field takes typing");
    // Some forms have already put a short value into the field, such as the goods name 钢笔. Without
    // clearing it the long text would be appended, and the stored value would no longer begin with
    // the characters the test looks for. A multi-line edit is not cleared and takes the text at
    // its cursor.
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->clear();
    w->setFocus();
    switch (how) {
    case eKeys:
        QTest::keyClicks(w, text);
        break;
    case eInputMethod: {
        // The event has a commit string and no composition, so the whole text arrives in one
        // piece. sendEvent() delivers it before returning, which is why the event can live on the
        // stack.
        QInputMethodEvent e;
        e.setCommitString(text);
        QCoreApplication::sendEvent(w, &e);
        break;
    }
    case ePaste:
        QGuiApplication::clipboard()->setText(text);
        // QLineEdit and QPlainTextEdit share no base class with paste(), so the slot is called by
        // name. invokeMethod() returns false for a widget without such a slot, and the test then
        // fails.
        QVERIFY(QMetaObject::invokeMethod(w, "paste"));
        break;
    }
}

// The field of a form by its object name; "grid:N" is the cell editor of
// column N on the first line.
void enterField(QWidget& form, const QString& field, TEntry how, const QString& text)
{
    if (field.startsWith(u"grid:"_s)) {
        auto* g = form.findChild<TStringGrid*>(u"strGrid"_s);
        QVERIFY(g);
        // Nothing is typed here; the call is made for the editor, which the next two lines look up
        // and require to be open.
        typeIntoCell(g, field.mid(5).toInt(), 1, QString());
        QLineEdit* ed = cellEditor(g);
        QVERIFY2(ed, "the cell editor is open");
        enter(ed, how, text);
        QTest::keyClick(ed, Qt::Key_Tab); // leaves the cell
        return;
    }
    auto* w = form.findChild<QWidget*>(field);
    QVERIFY2(w, qPrintable(field));
    enter(w, how, text);
}

void exec(const QString& sql) { dm->ADOCon.Execute(sql); }

// Code of the goods that the picker installed by init() returns. It is read when the picker is
// called, so run() has to set it before it presses the select button.
QString gNextPick;

} // namespace

// Qt Test calls init() and cleanup() around every data row, so each row works on an account set of
// its own. The final check relies on this: it expects exactly one stored value that begins with
// the long text, and rows must not see each other's records.
class TextWidthTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FileAccountSet> fx_;

    // Runs `fill` on the dialog of class `formClass` when it is shown; an
    // input prompt gets the text of `put`.
    static void onForm(ModalDriver& d, const char* formClass, const std::function<void(QDialog&)>& fill,
                       const std::function<void(QWidget&)>& put)
    {
        // `fill` and `put` are copied because the handler is called after onForm() has returned.
        // What `fill` itself captures by reference belongs to run(), so the handler is usable only
        // while run() is still active.
        d.onDialog = [=](QDialog& dlg) -> int {
            // The prompt is tested for first because it can open while `fill` is still running: in
            // the colour list, `fill` presses the add button and the handler is entered a second
            // time for the prompt. Accepting it hands the text on to the form that asked.
            if (dlg.objectName() == u"frmInputPrompt"_s) {
                put(dlg);
                return QDialog::Accepted;
            }
            // An unexpected dialog is turned down at once, so it cannot hold up the test.
            if (!dlg.inherits(formClass))
                return QDialog::Rejected;
            // The dialog has to be visible before it is filled: cellEditor() accepts only a
            // visible editor, and a child widget is not visible while its window is hidden.
            dlg.show();
            fill(dlg);
            // Rejected is returned even after a successful save. The save has been done by the
            // button pressed in `fill`, and the test judges by what is in the table, not by the
            // result of the dialog.
            return QDialog::Rejected;
        };
    }

    // Opens the form of `form` for a new record, puts the text in with
    // `put` and saves.
    void run(const QString& form, ModalDriver& d, const std::function<void(QWidget&)>& put)
    {
        if (form == u"opening balance"_s) {
            onForm(d, "TfrmEditInitMoney", [&](QDialog& dlg) {
                auto& f = static_cast<TfrmEditInitMoney&>(dlg);
                // As in the branches below, the other fields get short, valid values first, so
                // that the long text is the only unusual thing in the save.
                pressPickerButton(f.edtUnit);
                pressPickerButton(f.edtMan);
                QTest::keyClicks(f.edtMoney, u"5"_s);
                put(f);
                f.btnSave->click();
            }, put);
            TfrmYsMoney page;
            page.AddRecord();
        } else if (form == u"employee"_s) {
            onForm(d, "TfrmEditEmployee", [&](QDialog& dlg) {
                auto& f = static_cast<TfrmEditEmployee&>(dlg);
                f.edtCode->setText(u"E9"_s);
                f.edtName->setText(u"王五"_s);
                put(f);
                f.btnSave->click();
            }, put);
            TfrmEditEmployee ed;
            ed.AddRecord();
        } else if (form == u"partner"_s) {
            onForm(d, "TfrmEditCustom", [&](QDialog& dlg) {
                auto& f = static_cast<TfrmEditCustom&>(dlg);
                f.edtCode->setText(u"K9"_s);
                f.edtName->setText(u"丙公司"_s);
                put(f);
                f.btnSave->click();
            }, put);
            TfrmEditCustom ed;
            ed.AddRecord();
        } else if (form == u"goods"_s) {
            // The class box is filled with "9)文具" below, so a class with that number and name is
            // stored first.
            exec(u"INSERT INTO ZlSpClass (MainID, ParentID, ClsName) VALUES (9, 0, '文具')"_s);
            dm->dsQrySp.Open(dm->ADOCon, u"SELECT * FROM ZlSpInfo ORDER BY SpCode"_s);
            onForm(d, "TfrmEditSp", [&](QDialog& dlg) {
                auto& f = static_cast<TfrmEditSp&>(dlg);
                f.edtCode->setText(u"S9"_s);
                f.edtName->setText(u"钢笔"_s);
                f.cbbCls->setText(u"9)文具"_s);
                put(f);
                f.btnSave->click();
            }, put);
            TfrmEditSp ed;
            ed.AddRecord();
        } else if (form == u"bank account"_s) {
            onForm(d, "TfrmEditBank", [&](QDialog& dlg) {
                auto& f = static_cast<TfrmEditBank&>(dlg);
                f.edtCode->setText(u"6222"_s);
                f.edtName->setText(u"工商银行"_s);
                f.edtInitMoney->setText(u"0"_s);
                put(f);
                f.btnSave->click();
            }, put);
            TfrmZlBank page;
            page.AddRecord();
        } else if (form == u"fee item"_s) {
            onForm(d, "TfrmEditFeeClass", [&](QDialog& dlg) {
                auto& f = static_cast<TfrmEditFeeClass&>(dlg);
                put(f);
                f.btnSave->click();
            }, put);
            TfrmZlFeeClass page;
            page.RefreshRecord(QString());
            page.AddRecord();
        } else if (form == u"colour list"_s) {
            // `fill` only presses the add button here. The text goes into the prompt this opens,
            // through the first branch of the handler in onForm().
            onForm(d, "TfrmGroup", [](QDialog& dlg) { static_cast<TfrmGroup&>(dlg).btnAdd->click(); }, put);
            TfrmGroup dlg;
            dlg.ShowME(1);
        } else if (form == u"goods class"_s) {
            // `fill` is empty because the handler recognises the prompt by its object name and
            // calls `put` before it compares the class.
            onForm(d, "TfrmInputPrompt", [](QDialog&) {}, put);
            TfrmEditSpClass dlg;
            dlg.tvClass->topLevelItem(0)->setSelected(true);
            dlg.btnAddSubClass->click();
        } else if (form == u"company"_s) {
            // This form is not run as a modal dialog: it is shown, filled and saved directly, so
            // no handler is installed for it.
            TfrmSysSet dlg;
            dlg.show();
            put(dlg);
            dlg.btnSaveClick();
        } else if (form == u"purchase"_s || form == u"stock-in"_s) {
            const bool purchase = form == u"purchase"_s;
            d.answers = {false}; // no review after the save
            onForm(d, "TfrmGoodsBill", [&](QDialog& dlg) {
                auto& f = static_cast<TfrmGoodsBill&>(dlg);
                f.edtEmpRightButtonClick();
                // Both kinds of document arrive as TfrmGoodsBill, but only a trading bill has a
                // partner to choose. For a stock-in the cast gives null and the step is left out.
                if (auto* t = qobject_cast<TfrmTradingBill*>(&f))
                    t->edtCustomNameRightButtonClick();
                gNextPick = u"S1"_s;
                f.strGrid->SetCell(StockCol::Code, 1);
                f.btnSelectSPClick();
                typeIntoCell(f.strGrid, StockCol::Qty, 1, u"2"_s);
                if (!purchase)
                    typeIntoCell(f.strGrid, StockCol::Price, 1, u"3"_s);
                // The long text goes in last, so no later step can overwrite it, and a "grid:11"
                // text lands on a line that already has its goods and quantity.
                put(f);
                f.btnSaveClick();
            }, put);
            // The pointer owns the form and keeps it alive through AddRecord(), during which the
            // handler above fills and saves it.
            std::unique_ptr<TfrmBaseBillInput> f = CreateBillForm(purchase ? tkPurchase : tkStockIn);
            QVERIFY(f);
            f->AddRecord();
        } else if (form == u"income"_s) {
            d.answers = {false};
            onForm(d, "TfrmFeeBill", [&](QDialog& dlg) {
                auto& f = static_cast<TfrmFeeBill&>(dlg);
                f.edtEmpRightButtonClick();
                f.cbbBank->showPopup(); // fills the list of accounts
                // The account is found by the end of its entry, where the code B1 stored by init()
                // stands. findText() gives -1 when there is no such entry, and the box would then
                // be left without an account.
                f.cbbBank->setCurrentIndex(f.cbbBank->findText(u"B1"_s, Qt::MatchEndsWith));
                f.cbbBank->hidePopup();
                // The fee item has to be the one that init() stores in ZlFeeClass. It is set
                // straight into the cell, while the amount goes through the cell editor.
                f.strGrid->SetCells(FeeCol::Fee, 1, u"房租"_s);
                typeIntoCell(f.strGrid, FeeCol::Amount, 1, u"5"_s);
                put(f);
                f.btnSaveClick();
            }, put);
            std::unique_ptr<TfrmBaseBillInput> f = CreateMoneyBillForm(mkIncome);
            QVERIFY(f);
            f->AddRecord();
        } else {
            // A form name in the data table that matches no branch fails the row by name, instead
            // of ending in a puzzling empty result.
            QFAIL(qPrintable(u"no such form: "_s + form));
        }
    }

private Q_SLOTS:
    void init()
    {
        // The account set has to exist before the inserts below, which write into it.
        fx_ = std::make_unique<FileAccountSet>();
        // These settings are global to the process. They are set for each row so that a value left
        // by another test cannot change how the forms behave.
        gSaveAndSh = 0;
        gSavedPopPrint = 0;
        gAutoCusCode = gAutoEmpCode = gAutoSpCode = 0;
        exec(u"INSERT INTO ZlCustom (CusCode, CusName) VALUES ('K1', '甲公司')"_s);
        exec(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpDw, SpPrice, SpOutPrice) VALUES ('S1', '纸', '包', 10000, 20000)"_s);
        exec(u"INSERT INTO ZlFeeClass (FeeName) VALUES ('房租')"_s);
        exec(u"INSERT INTO ZlBank (BankName, BankCode, BankMoney) VALUES ('现金', 'B1', 0)"_s);
        SetCustomPicker([] { return u"K1)甲公司"_s; });
        SetEmpPicker(testing_support::StoredEmployee(u"张三"_s));
        // Stands in for the goods selection window. It opens the query with the code in gNextPick
        // and returns that code with row 0 of the result. An unknown code leaves the pick empty,
        // with no code and no rows.
        SetGoodsPicker([](const QString&, bool) {
            TGoodsPick p;
            dm->dsQrySelectSp.Open(dm->ADOCon, u"SELECT * FROM ZlSpInfo WHERE SpCode=:c"_s, {{u"c"_s, gNextPick}});
            if (!dm->dsQrySelectSp.IsEmpty()) {
                p.code = gNextPick;
                p.rows << 0;
            }
            return p;
        });
    }
    void cleanup()
    {
        // The goods picker queries the account set, so the pickers are removed before the set is
        // destroyed.
        SetCustomPicker({});
        SetEmpPicker({});
        SetGoodsPicker({});
        fx_.reset();
    }

    // Each row names a branch of run(), the object name of the field in that form (or "grid:N"),
    // the way of entry, the column the text ends up in and the width of that column in characters.
    // A new form needs a branch in run() as well as a row here.
    void longTextIsCutAtTheColumn_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("column"); // table.column
        QTest::addColumn<int>("width");

        QTest::newRow("opening balance note, typed") << u"opening balance"_s << u"edtNote"_s << int(eKeys)
                                                     << u"ZlInitMoney.InNote"_s << 50;
        QTest::newRow("opening balance note, input method") << u"opening balance"_s << u"edtNote"_s
                                                            << int(eInputMethod) << u"ZlInitMoney.InNote"_s << 50;
        QTest::newRow("opening balance note, pasted") << u"opening balance"_s << u"edtNote"_s << int(ePaste)
                                                      << u"ZlInitMoney.InNote"_s << 50;
        // A QPlainTextEdit has no maximum length of its own, unlike a QLineEdit, so the limit of
        // the note has to come from the form. Typing and pasting reach it by different ways, and
        // each gets a row.
        QTest::newRow("employee note (lines), typed") << u"employee"_s << u"mmNote"_s << int(eKeys)
                                                      << u"ZlEmployee.EmpNote"_s << 50;
        QTest::newRow("employee note (lines), pasted") << u"employee"_s << u"mmNote"_s << int(ePaste)
                                                       << u"ZlEmployee.EmpNote"_s << 50;
        QTest::newRow("partner note") << u"partner"_s << u"edtRemark"_s << int(eInputMethod)
                                      << u"ZlCustom.CusNote"_s << 50;
        QTest::newRow("goods name") << u"goods"_s << u"edtName"_s << int(eInputMethod) << u"ZlSpInfo.SpName"_s
                                    << 50;
        QTest::newRow("goods colour") << u"goods"_s << u"cbbColor"_s << int(ePaste) << u"ZlSpInfo.SpColor"_s << 50;
        QTest::newRow("bank account name") << u"bank account"_s << u"edtName"_s << int(eKeys)
                                           << u"ZlBank.BankName"_s << 50;
        QTest::newRow("fee item") << u"fee item"_s << u"edtCode"_s << int(ePaste) << u"ZlFeeClass.FeeName"_s << 255;
        QTest::newRow("colour list") << u"colour list"_s << u"edtValue"_s << int(eKeys) << u"ZlSpColor.SpColor"_s
                                     << 50;
        QTest::newRow("goods class") << u"goods class"_s << u"edtValue"_s << int(eInputMethod)
                                     << u"ZlSpClass.ClsName"_s << 50;
        QTest::newRow("company name") << u"company"_s << u"edtName"_s << int(eInputMethod)
                                      << u"ZlCompany.CompanyName"_s << 100;
        QTest::newRow("purchase settlement method") << u"purchase"_s << u"cbbMoneyType"_s << int(eKeys)
                                                    << u"CKJH.MoneyType"_s << 50;
        QTest::newRow("purchase invoice number") << u"purchase"_s << u"edtFpCode"_s << int(ePaste)
                                                 << u"CKJH.FpCode"_s << 50;
        QTest::newRow("purchase line note") << u"purchase"_s << u"grid:11"_s << int(eKeys) << u"CKJH_2.SpNote"_s
                                            << 255;
        QTest::newRow("stock-in type") << u"stock-in"_s << u"cbbRKType"_s << int(eKeys) << u"SPRK.InOutType"_s
                                       << 50;
        QTest::newRow("income summary") << u"income"_s << u"edtSRNote"_s << int(eInputMethod) << u"SRDJ.SRNote"_s
                                        << 255;
        QTest::newRow("income line note") << u"income"_s << u"grid:3"_s << int(ePaste) << u"SRDJ_2.FeeNote"_s
                                          << 255;
    }
    void longTextIsCutAtTheColumn()
    {
        QFETCH(QString, form);
        QFETCH(QString, field);
        QFETCH(int, entry);
        QFETCH(QString, column);
        QFETCH(int, width);
        const auto how = TEntry(entry);
        // Seven characters too many: for a width of 50 the text has 57, and the first 50 are
        // expected in the table.
        const QString text = longText(how, width + 7);

        ModalDriver d;
        // run() does not return until the form has been filled and saved, so capturing the local
        // variables by reference is enough.
        run(form, d, [&](QWidget& f) { enterField(f, field, how, text); });
        // A failed QVERIFY in run() or enterField() leaves only that function. Stopping here keeps
        // the first failure from being followed by misleading ones about the table.
        if (QTest::currentTestFailed())
            return;

        // A refusal by the table's length constraint would show up as a message with one of these
        // two words. Other messages, such as the report of a successful save, are let through.
        for (const QString& m : d.messages())
            QVERIFY2(!m.contains(u"CHECK"_s) && !m.contains(u"length("_s), qPrintable(m));
        // "CKJH_2.SpNote" splits into the table CKJH_2 and the column SpNote. Names of tables and
        // columns cannot be bound as parameters, so they are put into the text of the query.
        const QString table = column.section(u'.', 0, 0), col = column.section(u'.', 1);
        QStringList stored;
        QSqlQuery q = dm->ADOCon.Exec(u"SELECT %1 FROM %2"_s.arg(col, table));
        // Only values that begin with the first three typed characters are collected, which leaves
        // out the records stored by init(). Comparing just three lets a value cut at the wrong
        // place into the list too, where the comparison below catches it.
        while (q.next())
            if (q.value(0).toString().startsWith(text.left(3)))
                stored << q.value(0).toString();
        // The list has to hold one value, cut at the width. Nothing stored, two records or a wrong
        // length all fail, and the failure prints the messages the form showed.
        QVERIFY2(stored == QStringList{text.left(width)}, qPrintable(d.messages().join(u" | "_s)));
    }
};

JXC_TEST(TextWidthTest)

} // namespace tst_TextWidthTest
#include "tst_TextWidthTest.moc"
