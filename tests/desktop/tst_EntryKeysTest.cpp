// The keys of an entry form on the desktop: Esc inside a cell editor ends
// only that edit; closing a form that holds unsaved input (Esc, 关闭) asks
// first, and 否 keeps the document; a form with nothing changed, or saved,
// closes at once. A scanner (digits and Enter) into the barcode field, into
// the first column of the lines and into the goods picker's keyword box:
// each scan stands alone, and 开单 starts with an empty barcode field.
#include "DesktopBooks.h"
#include "DesktopInput.h"
#include "DesktopSteps.h"

#include "basicinfo/Unit_SelectSp.h"
#include "core/UnitDm.h"
#include "ui/DataGrid.h"
#include "support/TestRegistry.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace tst_EntryKeysTest {

using namespace Qt::StringLiterals;
using namespace desktop;

namespace {

// A box is recorded as its title, a bar and its text. The tests compare the whole string, so a
// changed wording in the program has to be changed here too.
const QString kDiscard = u"系统询问|单据尚未保存，是否放弃本次录入的内容？"_s;
const QString kReviewAsk = u"系统询问|单据信息已成功存入草稿，审核后单据正式生效，是否审核？"_s;
const QString kBarcode = u"6900000000011"_s; // S00001's

// QCOMPARE needs the same type on both sides, hence qlonglong here and in the expected values.
qlonglong count(const QString& sql) { return dm->ADOCon.Scalar(sql).toLongLong(); }

QByteArray settingsWithHandler()
{
    const QByteArray settings = DesktopBooks::FirstRunSettingsWithHandler();
    return settings;
}

// `page` is the address of the caller's pointer. The click reads through it when the step runs,
// after the wait for the list page has stored the page there.
DesktopScript& openNewSale(DesktopScript& s, TfrmDocumentList** page)
{
    OpenListFromMenu(s, u"mmSXCH"_s, u"TfrmSXCH"_s, page).Click(u"新开单"_s, [page] { return (*page)->btnAdd; });
    return s.WaitModal("TfrmSXCHBill");
}

// Column comes first, then row, as in CellRect and Cells. The click and the wait for focus are
// separate steps, so text typed next goes to the grid and not to the field that had the focus
// before.
DesktopScript& clickCell(DesktopScript& s, int col, int row)
{
    s.Until(u"a click on cell %1,%2"_s.arg(col).arg(row), [col, row] {
        TfrmTradingBill* f = ActiveTradingForm();
        if (!f)
            return false;
        XInput::Click(f->strGrid, f->strGrid->CellRect(col, row).center());
        return true;
    });
    // A click may leave the focus on the grid or on an editor inside it; either one is accepted,
    // and null keeps the step waiting.
    return s.WaitFocus(u"the line grid or its editor"_s, [] {
        TfrmTradingBill* f = ActiveTradingForm();
        QWidget* w = QApplication::focusWidget();
        return f && w && (w == f->strGrid || f->strGrid->isAncestorOf(w)) ? w : nullptr;
    });
}

// Reads the number held in the grid's data and not the cell's text, so it can be compared as
// Money. It needs the entry form to be the active modal window.
Money cellValue(int col, int row) { return ActiveTradingForm()->strGrid->Data().Value(col, row); }

TfrmSelectSp* activePicker() { return qobject_cast<TfrmSelectSp*>(QApplication::activeModalWidget()); }

} // namespace

// Each slot opens its own account set, so the counts of stored sales start from zero and the slots
// do not depend on each other's order.
class EntryKeysTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { JXC_REQUIRE_DESKTOP(); }

    void escapeAndClose()
    {
        DesktopBooks books(nullptr, settingsWithHandler());
        QVERIFY2(books.Ready(), qPrintable(books.Failure()));
        books.AddGoodsAndPartners();
        TfrmDocumentList* page = nullptr;
        DesktopScript s;
        OpenListFromMenu(s, u"mmSXCH"_s, u"TfrmSXCH"_s, &page).Click(u"新开单"_s, [&] { return page->btnAdd; });
        FillTradingForm(s, "TfrmSXCHBill", u"S00001"_s, u"2"_s);
        clickCell(s, 1, 2)
            .Type(u"abc"_s)
            .Until(u"abc in the editor of line 2"_s, [] {
                // Both conditions are needed: the text must have arrived and the editor must still
                // be open, or the Esc that follows would go to the form instead of the edit.
                TfrmTradingBill* f = ActiveTradingForm();
                return f && f->strGrid->OpenEditor() && f->strGrid->Cells(1, 2) == u"abc"_s;
            })
            .Key(Qt::Key_Escape)
            // Only the edit ended: the cell as before it, the form open.
            .Until(u"the editor closed, the cell empty again, the form open"_s, [] {
                TfrmTradingBill* f = ActiveTradingForm();
                return f && !f->strGrid->OpenEditor() && f->strGrid->Cells(1, 2).isEmpty();
            })
            .Check(u"line 1 kept"_s, [] { return ActiveTradingForm()->strGrid->Cells(1, 1) == u"S00001"_s; })
            // Esc on the form: the question; 否 keeps the document.
            .Key(Qt::Key_Escape)
            .AnswerBox(Qt::Key_Escape)
            .WaitModal("TfrmSXCHBill")
            .Check(u"line 1 kept after 否"_s, [] { return ActiveTradingForm()->strGrid->Cells(1, 1) == u"S00001"_s; })
            .Click(u"关闭"_s, [] { return ActiveTradingForm()->btnClose; })
            .AnswerBox(Qt::Key_Return)
            .WaitNoModal();
        QVERIFY2(s.Run(90000), qPrintable(s.Failure()));
        // The same question came twice: for Esc on the form, answered 否, and for 关闭, answered 是,
        // which discards the document.
        QCOMPARE(s.AllBoxes(), (QStringList{kDiscard, kDiscard}));
        QCOMPARE(count(u"SELECT COUNT(*) FROM SXCH"_s), qlonglong(0));
    }

    // Nothing typed, or everything saved: Esc closes without a question.
    void escapeClosesAtOnce_data()
    {
        // The column name must match the QFETCH in escapeClosesAtOnce, which runs once for each
        // row added here.
        QTest::addColumn<bool>("saved");
        QTest::newRow("nothing changed") << false;
        QTest::newRow("saved") << true;
    }
    void escapeClosesAtOnce()
    {
        QFETCH(bool, saved);
        DesktopBooks books(nullptr, settingsWithHandler());
        QVERIFY2(books.Ready(), qPrintable(books.Failure()));
        books.AddGoodsAndPartners();
        TfrmDocumentList* page = nullptr;
        DesktopScript s;
        // Both branches end with the entry form in front and nothing unsaved in it, so the Esc
        // after them meets the same situation: a stored draft in one run, an untouched form in the
        // other.
        if (saved) {
            OpenListFromMenu(s, u"mmSXCH"_s, u"TfrmSXCH"_s, &page).Click(u"新开单"_s, [&] { return page->btnAdd; });
            FillTradingForm(s, "TfrmSXCHBill", u"S00001"_s, u"2"_s);
            s.Click(u"保存"_s, [] { return ActiveTradingForm()->btnSave; })
                .AnswerBox(Qt::Key_Escape)
                .WaitModal("TfrmSXCHBill");
        } else {
            openNewSale(s, &page);
        }
        // A question box would itself be modal, so WaitNoModal cannot succeed while one is
        // standing unanswered.
        s.Key(Qt::Key_Escape).WaitNoModal();
        QVERIFY2(s.Run(90000), qPrintable(s.Failure()));
        QCOMPARE(s.AllBoxes(), saved ? QStringList{kReviewAsk} : QStringList{});
        QCOMPARE(count(u"SELECT COUNT(*) FROM SXCH"_s), qlonglong(saved ? 1 : 0));
    }

    // Scans the same goods twice and expects one line whose quantity grows from 1 to 2, then saves
    // the draft and starts a new document in the same form.
    void scansIntoTheBarcodeField()
    {
        DesktopBooks books(nullptr, settingsWithHandler());
        QVERIFY2(books.Ready(), qPrintable(books.Failure()));
        books.AddGoodsAndPartners();
        TfrmDocumentList* page = nullptr;
        DesktopScript s;
        openNewSale(s, &page)
            .Click(u"the partner's ..."_s, [] { return PickerButton(ActiveTradingForm()->edtCustomName); })
            .WaitModal("TfrmSelectCustom")
            .Key(Qt::Key_Return)
            .WaitModal("TfrmSXCHBill")
            .Click(u"the barcode field"_s, [] { return ActiveTradingForm()->edtSn; })
            .WaitFocus(u"the barcode field"_s, [] { return ActiveTradingForm()->edtSn; });
        for (int scan = 1; scan <= 2; ++scan) {
            s.Type(kBarcode)
                .Key(Qt::Key_Return)
                .Until(u"scan %1 on line 1"_s.arg(scan), [scan] {
                    TfrmTradingBill* f = ActiveTradingForm();
                    return f && f->strGrid->Cells(1, 1) == u"S00001"_s && cellValue(6, 1) == Money::FromInt(scan);
                })
                // The next scan replaces what stands there.
                .Check(u"the barcode selected"_s, [] { return ActiveTradingForm()->edtSn->selectedText() == kBarcode; });
        }
        // 保存 becoming enabled is taken as the sign that 开单 has started the new document. The 关闭 at
        // the end comes without a question, since nothing was entered in it.
        s.Click(u"保存"_s, [] { return ActiveTradingForm()->btnSave; })
            .AnswerBox(Qt::Key_Escape)
            .WaitModal("TfrmSXCHBill")
            .Click(u"开单"_s, [] { return ActiveTradingForm()->btnAdd; })
            .Until(u"a new document"_s, [] { return ActiveTradingForm()->btnSave->isEnabled(); })
            .Check(u"the barcode field empty"_s, [] { return ActiveTradingForm()->edtSn->text().isEmpty(); })
            .Click(u"关闭"_s, [] { return ActiveTradingForm()->btnClose; })
            .WaitNoModal();
        QVERIFY2(s.Run(90000), qPrintable(s.Failure()));
        QCOMPARE(s.AllBoxes(), QStringList{kReviewAsk});
        // The query needs no condition: the one stored sale has one line, with both scans added up
        // in it.
        QCOMPARE(Money::fromVariant(dm->ADOCon.Scalar(u"SELECT SpQty FROM SXCH_2"_s)), Money::FromInt(2));
    }

    // A scan into the first column fills the line as the barcode field
    // does, without the picker.
    void scanIntoTheCodeCell()
    {
        DesktopBooks books(nullptr, settingsWithHandler());
        QVERIFY2(books.Ready(), qPrintable(books.Failure()));
        books.AddGoodsAndPartners();
        TfrmDocumentList* page = nullptr;
        DesktopScript s;
        openNewSale(s, &page);
        // With the goods picker in front ActiveTradingForm would be null, so this wait can be met
        // only when the code was resolved with the form itself active. The quantity 1 comes from
        // the scan; none is typed.
        clickCell(s, 1, 1)
            .Type(kBarcode)
            .Key(Qt::Key_Return)
            .Until(u"S00001 on line 1, in the form"_s, [] {
                TfrmTradingBill* f = ActiveTradingForm();
                return f && f->strGrid->Cells(1, 1) == u"S00001"_s && cellValue(6, 1) == Money::FromInt(1);
            })
            .Do(u"closed"_s, [] { ActiveTradingForm()->close(); })
            .WaitNoModal();
        QVERIFY2(s.Run(90000), qPrintable(s.Failure()));
        // The form is closed here by a direct call of close(), not by Esc or 关闭, and no box of any
        // kind is expected.
        QCOMPARE(s.AllBoxes(), QStringList{});
    }

    // Two scans into the goods picker's box: the second replaces the first.
    void scansIntoThePicker()
    {
        DesktopBooks books(nullptr, settingsWithHandler());
        QVERIFY2(books.Ready(), qPrintable(books.Failure()));
        books.AddGoodsAndPartners();
        TfrmDocumentList* page = nullptr;
        DesktopScript s;
        openNewSale(s, &page);
        clickCell(s, 1, 1)
            .Click(u"the goods picker's ..."_s, [] { return ActiveTradingForm()->btnSelectSP; })
            .WaitModal("TfrmSelectSp")
            .Click(u"the keyword box"_s, [] { return activePicker()->edtSpKey; })
            .WaitFocus(u"the keyword box"_s, [] { return activePicker()->edtSpKey; });
        // The barcode has 13 digits, so a second scan added to the first would leave 26 in the box
        // and the comparison would not hold. The whole text must also be selected again, which is
        // what lets the next scan replace it.
        for (int scan = 1; scan <= 2; ++scan)
            s.Type(kBarcode)
                .Key(Qt::Key_Return)
                .Until(u"scan %1: one goods listed"_s.arg(scan), [] {
                    TfrmSelectSp* p = activePicker();
                    return p && p->edtSpKey->text() == kBarcode && p->edtSpKey->selectedText() == kBarcode &&
                           p->gdGrid->model()->rowCount() == 1;
                });
        s.Key(Qt::Key_Escape)
            .WaitModal("TfrmSXCHBill")
            .Do(u"closed"_s, [] { ActiveTradingForm()->close(); })
            .WaitNoModal();
        QVERIFY2(s.Run(90000), qPrintable(s.Failure()));
    }
};

JXC_TEST(EntryKeysTest)

} // namespace tst_EntryKeysTest
#include "tst_EntryKeysTest.moc"
