/*
 * Enters, changes and shows other income and expense documents with one form, taking tables,
 * captions and column widths from the TMoneyKind given to the constructor. The lines live in
 * strGrid->Data(), which loading, filling, checking, totalling and saving share, while HeaderOf
 * gathers the rest from the boxes. Editing and viewing reload the document from the database. A
 * review passes the number alone and posts the stored rows, so changes still in the window do not
 * count until StoreBill has saved them.
 */
#include "money/Unit_FeeBill.h"

#include "core/Common.h"
#include "ui/FormRoutines.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "money/SettlementPosting.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <stdexcept>

using namespace Qt::StringLiterals;
namespace FC = FeeCol;

// --- the form ----------------------------------------------------------------

TfrmFeeBill::TfrmFeeBill(const TMoneyKind& kind, QWidget* parent)
    : TfrmMoneyBill(kind, parent)
{
    // The labels and boxes created here become children of the widget that holds layHeader.
    QWidget* header = layHeader->parentWidget();

    MakeAccountField();
    lbNote = new QLabel(u"摘要说明"_s, header);
    lbNote->setObjectName(u"lbNote"_s);
    edtNote = new QLineEdit(header);
    edtNote->setObjectName(kind.summaryField);
    MakeTotalField(header);
    lbRemark->setText(kind.remarkCaption);
    LimitToColumns({{edtNote, kind.headerTable, kind.noteColumn}, {edtRemark, kind.headerTable, kind.remarkColumn}});

    // Date, handler and account; the summary and the total; the
    // description across the window.
    PlaceField(lbDate, dDate, 0, 0);
    PlaceField(lbEmp, edtEmp, 0, 1);
    PlaceField(lbBank, cbbBank, 0, 2);
    // The numbers are row, column and, where given, the columns spanned: the summary covers
    // columns 0 and 1 of row 1, which leaves column 2 to the total.
    PlaceField(lbNote, edtNote, 1, 0, 2);
    PlaceField(lbMoney, edtMoney, 1, 2);
    PlaceField(lbRemark, edtRemark, 2, 0, 3);

    // Enter leads from the summary to the description and from there to the fee cell of grid row
    // 1, the first line; row 0 holds the titles.
    connect(edtNote, &QLineEdit::returnPressed, this, [this] { edtRemark->setFocus(); });
    connect(edtRemark, &QLineEdit::returnPressed, this, [this] {
        strGrid->setFocus();
        strGrid->SetCell(FC::Fee, 1);
    });

    // A base constructor cannot reach this class's override, so the grid is set up here, once the
    // fields above exist.
    InitGrid();
}

TfrmFeeBill::~TfrmFeeBill() = default;

void TfrmFeeBill::InitGrid()
{
    // The base builds the grid first; the title, widths and length limit below then adapt it to
    // the kind.
    TfrmBaseBillInput::InitGrid();
    strGrid->SetCells(FC::Amount, 0, Kind().amountTitle);
    // Stops at the shorter of the two, so a width list that does not match the grid's column count
    // is harmless.
    for (int c = 0; c < Kind().feeColWidths.size() && c < strGrid->ColCount(); ++c)
        strGrid->SetColWidth(c, Kind().feeColWidths[c]);
    strGrid->SetColMaxLength(FC::Note, TextColumnWidth(Kind().lineTable, u"FeeNote"_s));
}

// --- entry points --------------------------------------------------------

void TfrmFeeBill::EditRecord(const QString& ABillCode)
{
    // The loader captures the number by reference, so it may run only during this call. Its result
    // tells OpenStored whether the document was loaded.
    OpenStored(otEdit, Kind().editCaption, [&] { return LoadStored(ABillCode); });
}

void TfrmFeeBill::ViewRecord(const QString& ABillCode)
{
    OpenStored(otView, Kind().viewCaption, [&] {
        bool reviewed = false;
        if (!LoadStored(ABillCode, &reviewed))
            return false;
        // Reached only after a successful load, since `reviewed` is not written otherwise. Exactly
        // one of the two marks is made visible.
        imgYes->setVisible(reviewed);
        imgNo->setVisible(!reviewed);
        return true;
    });
}

bool TfrmFeeBill::LoadStored(const QString& billCode, bool* reviewed)
{
    // The document as stored now, read by its number: another workstation
    // may have changed the draft since the list was read.
    try {
        TRecordSet h;
        h.Open(dm->ADOCon, u"SELECT * FROM %1 WHERE BillCode=:sCode"_s.arg(Kind().headerTable),
               {{u"sCode"_s, billCode.trimmed()}});
        // A missing document returns false without a message from here, whereas a database error
        // is shown below before false is returned.
        if (h.IsEmpty())
            return false;
        const TStoredFeeBill b = FeeBillAt(Kind(), h, 0);
        dDate->setDate(b.header.date);
        edtCode->setText(b.header.billCode);
        edtEmp->setText(b.header.handler);
        edtNote->setText(b.header.note);
        edtRemark->setText(b.header.remark);
        cbbBank->SetAccountText(b.header.account);
        // The total comes from the stored header; it is not summed from the lines, which are
        // loaded only afterwards.
        edtMoney->setText(b.total.Format(gMoneySet));
        LoadFeeLines(dm->ADOCon, Kind(), billCode, strGrid->Data(), gMoneySet);
        if (reviewed)
            *reviewed = b.reviewed;
        return true;
    } catch (const EDatabaseError& e) {
        ShowError(e.Message());
        return false;
    }
}

// --- virtual operations --------------------------------------------------

bool TfrmFeeBill::NewBill()
{
    if (!TfrmMoneyBill::NewBill())
        return false;
    // The summary box belongs to this class, so it is emptied here, and only when the base did
    // start a new document.
    edtNote->clear();
    return true;
}

TFeeHeader TfrmFeeBill::HeaderOf() const
{
    // The check and the save both build their header here, so they trim the boxes in the same way.
    // The operator is the user logged in, not a box.
    TFeeHeader h;
    h.billCode = edtCode->text().trimmed();
    h.date = dDate->date();
    h.handler = edtEmp->text().trimmed();
    h.account = cbbBank->AccountText().trimmed();
    h.note = edtNote->text().trimmed();
    h.remark = edtRemark->text().trimmed();
    h.operMan = CurUserName.trimmed();
    return h;
}

bool TfrmFeeBill::CheckInput()
{
    // The check receives the text of the total box along with the lines, so the box is brought up
    // to date first.
    ShowTotal();
    TFeeHeader h = HeaderOf();
    // A handler counts only while an employee of that name is stored.
    if (!PickedHandlerStored(h.handler))
        h.handler.clear();
    const TFeeCheck c = CheckFeeBill(Kind(), h, edtMoney->text(), strGrid->Data());
    if (c.ok())
        return true;
    ShowWarning(c.message);
    // Only a fault in the document number moves the caret; the other faults are told by their
    // message alone.
    if (c.fault == TFeeCheck::fcNumber)
        edtCode->setFocus();
    return false;
}

TTradingSaveOutcome TfrmFeeBill::StoreBill(bool isNew)
{
    return SaveFeeBill(dm->ADOCon, Kind(), HeaderOf(), strGrid->Data(), isNew);
}

TPostingOutcome TfrmFeeBill::ReviewStoredBill(const QString& billCode)
{
    return ReviewFeeBill(dm->ADOCon, Kind(), billCode, CurUserName);
}

void TfrmFeeBill::FillSpToGrid(const QString& AstrSpCode, const QString&, const TGoodsPick&)
{
    // The row is noted once, so that the fee and the caret afterwards go to the same line.
    const int row = strGrid->Row();
    // An open cell editor hands over its text before the fill; committed later, it could overwrite
    // the fee just placed.
    strGrid->CommitEditor();
    TFeeFill r = ffNothing;
    try {
        r = FillFeeToGrid(dm->ADOCon, strGrid->Data(), row, AstrSpCode);
    } catch (const EDatabaseError& e) {
        ShowError(e.Message());
        return;
    }
    if (r == ffSameFee) {
        ShowWarning(FeeTexts::SameFee);
        return;
    }
    // Any other result, such as ffNothing, ends silently with the caret and total unchanged.
    if (r != ffPlaced)
        return;
    strGrid->FocusCell(FC::Amount, row);
    ShowTotal();
}

// --- events --------------------------------------------------------------

void TfrmFeeBill::btnSelectSPClick()
{
    TfrmBaseBillInput::btnSelectSPClick();
    // The base's handler has run by now in every mode; a document being viewed takes no new fee.
    if (FOpt == otView)
        return;
    // An empty name means no fee was picked, and the grid stays as it is.
    const QString name = PickFee().trimmed();
    if (name.isEmpty())
        return;
    FillSpToGrid(name, QString(), TGoodsPick());
}

bool TfrmFeeBill::strGridKeyPress(const QString& text)
{
    // True lets the text in. Only the amount column is filtered; the others take any character.
    if (strGrid->Col() != FC::Amount)
        return true;
    // Tests characters, not the number as a whole: "-12.5" passes, "1,200" is refused for its
    // comma. The minus is allowed here, unlike in an opening balance.
    for (QChar ch : text)
        if (!((ch >= u'0' && ch <= u'9') || ch == u'.' || ch == u'-'))
            return false;
    return true;
}

void TfrmFeeBill::ShowTotal()
{
    try {
        // When the sum overflows, FeeTotal throws before setText runs, so the box keeps the total
        // it showed before.
        edtMoney->setText(FeeTotal(strGrid->Data()).Format(gMoneySet));
    } catch (const std::overflow_error&) {
        // Amounts beyond what a total holds: the save's check names them.
    }
}
