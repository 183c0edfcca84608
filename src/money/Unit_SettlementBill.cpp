/*
 * Runs the entry form of receipts and payments: a partner, an account, the option to use the
 * partner's advance, and a grid of the documents being settled. btnSelectSPClick fills the grid
 * from the open-document picker, CheckInput tests the window and then the documents in the
 * database, and StoreBill gathers header and lines for the save. The partner box holds code and
 * name joined by ")", and PartnerCode() cuts the code out of it. advanceBalance_ is the balance
 * the check uses, while edtYs only shows it, so both must change together.
 */
#include "money/Unit_SettlementBill.h"

#include "core/Common.h"
#include "ui/FormRoutines.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "documents/TradingSave.h"
#include "framework/UnitBaseEditorRules.h"
#include "money/SettlementBill.h"
#include "money/SettlementPosting.h"
#include "money/Unit_SelectBill.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

using namespace Qt::StringLiterals;
namespace SetC = SettleCol;

namespace {

// Widths by column index; a title beyond the last entry keeps the grid's own width.
const QList<int> kColWidths{40, 150, 90, 80, 70, 80, 80, 80, 90, 150};

} // namespace

TfrmSettlementBill::TfrmSettlementBill(const TMoneyKind& kind, QWidget* parent)
    : TfrmMoneyBill(kind, parent)
{
    QWidget* header = layHeader->parentWidget();

    lbCustomName = new QLabel(kind.partnerLabel, header);
    lbCustomName->setObjectName(u"lbCustomName"_s);
    edtCustomName = MakePickerEdit(u"edtCustomName"_s, [this] { edtCustomNameRightButtonClick(); });
    edtCustomName->setParent(header);
    // Read-only because PartnerCode() relies on the joined form of the text, which typing could
    // break; the code sets it from the picker or a stored document.
    edtCustomName->setReadOnly(true);
    MakeAccountField();
    lbYs = new QLabel(kind.advanceLabel, header);
    lbYs->setObjectName(u"lbYs"_s);
    edtYs = new QLineEdit(header);
    edtYs->setObjectName(kind.advanceEditName);
    edtYs->setReadOnly(true);
    btnYsMoney = new QCheckBox(kind.advanceOptionText, header);
    btnYsMoney->setObjectName(kind.advanceOptionName);

    PlaceField(lbCustomName, edtCustomName, 0, 0, 2);
    PlaceField(lbDate, dDate, 0, 2);
    PlaceField(lbEmp, edtEmp, 1, 0);
    PlaceField(lbBank, cbbBank, 1, 1);
    PlaceField(lbYs, edtYs, 1, 2);
    PlaceField(lbRemark, edtRemark, 2, 0, 2);
    PlaceField(nullptr, btnYsMoney, 2, 2);
    LimitToColumns({{edtRemark, kind.headerTable, kind.noteColumn}});

    pnlSn->show();
    MakeTotalField(pnlSn);
    lbMoney->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    laySn->addWidget(lbMoney, 0, 0);
    laySn->addWidget(edtMoney, 0, 1);
    laySn->setColumnStretch(2, 1);

    // Enter in the note goes on to the first line of the grid; that is row 1, as row 0 holds the
    // titles.
    connect(edtRemark, &QLineEdit::returnPressed, this, [this] {
        strGrid->setFocus();
        strGrid->SetCell(SetC::Code, 1);
    });

    // A virtual call in a constructor runs this class's version, so an override in a derived form
    // would not be reached here.
    InitGrid();
    resize(900, 560);
}

TfrmSettlementBill::~TfrmSettlementBill() = default;

void TfrmSettlementBill::InitGrid()
{
    // The descriptor's titles decide how many columns there are, so they must follow the order of
    // the SettleCol indexes.
    const QStringList& titles = Kind().lineTitles;
    strGrid->SetColCount(int(titles.size()));
    for (int c = 0; c < titles.size(); ++c) {
        strGrid->SetCells(c, 0, titles[c]);
        if (c < kColWidths.size())
            strGrid->SetColWidth(c, kColWidths[c]);
    }
    strGrid->SetColMaxLength(SetC::Note, TextColumnWidth(Kind().lineTable, u"GetNote"_s));
    strGrid->Data().NumberRows();
    strGrid->SetCell(SetC::Code, 1);
}

// --- entry points --------------------------------------------------------

void TfrmSettlementBill::EditRecord(const QString& ABillCode)
{
    // The loader captures the code by reference, so OpenStored has to run it before returning.
    OpenStored(otEdit, Kind().editCaption, [&] {
        QString code = ABillCode.trimmed();
        if (code.isEmpty()) {
            // The list's current row.
            const TRecordSet* list = dm->FindRecordSet(Kind().listRecordSet);
            // With no open list or no current row the code stays empty, and LoadBill then reports
            // that the load failed.
            if (list && list->Active() && list->CurrentRow() >= 0)
                code = list->FieldByName(u"BillCode"_s).AsString().trimmed();
        }
        return LoadBill(code);
    });
}

void TfrmSettlementBill::ViewRecord(const QString& ABillCode)
{
    OpenStored(otView, Kind().viewCaption, [&] { return LoadBill(ABillCode); });
}

bool TfrmSettlementBill::LoadBill(const QString& billCode)
{
    const TMoneyKind& k = Kind();
    const QString code = billCode.trimmed();
    try {
        TRecordSet h;
        // An empty code is not queried; it leaves the record set empty and ends in the same
        // message as a number that is not stored.
        if (!code.isEmpty())
            h.Open(dm->ADOCon, u"SELECT * FROM %1 WHERE BillCode=:sCode"_s.arg(k.headerTable), {{u"sCode"_s, code}});
        if (h.IsEmpty()) {
            ShowError(k.loadFailedText);
            return false;
        }
        auto s = [&h](const QString& f) { return h.FieldByName(f).AsString().trimmed(); };
        dDate->setDate(h.FieldByName(u"dDate"_s).AsDate());
        edtCode->setText(s(u"BillCode"_s));
        edtEmp->setText(s(k.handlerColumn));
        // UnitCode C01 and TheUnit Shop become "C01)Shop", from which PartnerCode() gets C01
        // again.
        edtCustomName->setText(s(u"UnitCode"_s) + u")"_s + s(u"TheUnit"_s));
        const TField bankId = h.FieldByName(u"BankID"_s);
        cbbBank->SetAccountText(BankAccountText(bankId.Value(), s(u"BankName"_s), s(u"BankCode"_s)));
        // The stored total is shown as it stands; the lines are not added up until a key, a click
        // or a pick calls ShowTotal.
        edtMoney->setText(h.FieldByName(k.totalColumn).AsMoney().Format(gMoneySet));
        edtRemark->setText(s(k.noteColumn));
        btnYsMoney->setChecked(h.FieldByName(k.advanceColumn).AsBoolean());
        // Viewing shows the reviewed stamp and leaves the balance empty. Editing needs the balance
        // for CheckInput, so it is read below.
        if (FOpt == otView) {
            const bool reviewed = h.FieldByName(u"IsSH"_s).AsBoolean();
            imgYes->setVisible(reviewed);
            imgNo->setVisible(!reviewed);
            advanceBalance_ = Money();
            edtYs->clear();
        } else {
            SaveCusInfo(s(u"UnitCode"_s));
            // The balance is the partner's present one from ZlCustom, not a figure kept with the
            // document.
            const Money balance = Money::fromVariant(
                dm->ADOCon.Scalar(u"SELECT %1 FROM ZlCustom WHERE CusCode=:sCode"_s.arg(k.advanceBalanceColumn),
                                  {{u"sCode"_s, s(u"UnitCode"_s)}}));
            ShowAdvanceBalance(balance, false);
        }
        LoadSettlementLines(dm->ADOCon, k, code, strGrid->Data(), gMoneySet);
        strGrid->SetCell(SetC::Code, 1);
        return true;
    } catch (const std::exception& e) {
        // Fields set before the error keep their new values, so the window may be partly filled
        // when false is returned.
        ShowError(k.loadFailedText + ExceptionMessage(e));
        return false;
    }
}

// --- virtual operations --------------------------------------------------

bool TfrmSettlementBill::NewBill()
{
    // The base draws the number first; if that fails, the partner and the balance are left
    // untouched.
    if (!TfrmMoneyBill::NewBill())
        return false;
    edtCustomName->clear();
    advanceBalance_ = Money();
    edtYs->setText(u"0"_s);
    btnYsMoney->setChecked(false);
    return true;
}

bool TfrmSettlementBill::CheckInput()
{
    // A cell still being edited is not yet in Data(), so without this the checks would miss the
    // amount typed last. StoreBill reads the same data without committing and depends on this
    // having been done.
    strGrid->CommitEditor();
    TSettlementInput in;
    in.billCode = edtCode->text();
    in.account = cbbBank->currentText();
    try {
        // The handler and the partner the pickers gave count only while
        // they name a stored employee and a stored partner.
        in.handler = PickedHandlerStored(edtEmp->text()) ? edtEmp->text() : QString();
        // A partner that is no longer stored is passed as empty, so the check sees it as if none
        // had been picked.
        in.partner = PickedPartnerStored(PartnerCode()) ? edtCustomName->text() : QString();
    } catch (const std::exception& e) {
        ShowWarning(u"提示："_s + ExceptionMessage(e));
        return false;
    }
    in.advance = btnYsMoney->isChecked();
    in.advanceBalance = advanceBalance_;
    // This check uses only the window's values and the grid; the one that queries the settled
    // documents runs after it has passed.
    const TSettlementCheck c = CheckSettlementInput(Kind(), in, strGrid->Data());
    if (!c.ok()) {
        ShowWarning(c.message);
        if (c.fault == sfNumber)
            edtCode->setFocus();
        // For kinds with noAccountOpensList, a missing account also drops the list open once the
        // warning is closed.
        if (c.fault == sfAccount && Kind().noAccountOpensList)
            cbbBank->showPopup();
        return false;
    }
    try {
        const TSettlementCheck d =
            CheckSettledDocuments(dm->ADOCon, Kind(), PartnerCode(), SettlementLinesFromGrid(strGrid->Data()));
        if (!d.ok()) {
            ShowWarning(d.message);
            return false;
        }
    } catch (const std::exception& e) {
        ShowWarning(u"提示："_s + ExceptionMessage(e));
        return false;
    }
    return true;
}

// Builds the header from the window and the lines from the grid. The total in edtMoney is not
// passed on, and the partner goes over in its joined form, not as the bare code.
TTradingSaveOutcome TfrmSettlementBill::StoreBill(bool isNew)
{
    TSettlementHeader h;
    h.billCode = edtCode->text().trimmed();
    h.date = dDate->date();
    h.handler = edtEmp->text().trimmed();
    h.account = cbbBank->currentText();
    h.partner = edtCustomName->text();
    h.note = edtRemark->text().trimmed();
    h.advance = btnYsMoney->isChecked();
    h.operMan = CurUserName.trimmed();
    const QList<TSettlementLine> lines = SettlementLinesFromGrid(strGrid->Data());
    return isNew ? SaveNewSettlement(dm->ADOCon, Kind(), h, lines) : SaveEditedSettlement(dm->ADOCon, Kind(), h, lines);
}

TPostingOutcome TfrmSettlementBill::ReviewStoredBill(const QString& billCode)
{
    return ReviewSettlement(dm->ADOCon, Kind(), billCode, CurUserName);
}

// --- events --------------------------------------------------------------

QString TfrmSettlementBill::PartnerCode() const { return StrBefore(edtCustomName->text(), u")"_s).trimmed(); }

void TfrmSettlementBill::ShowTotal()
{
    // When the grid gives no total, the box keeps its last text instead of falling to 0.
    if (const std::optional<Money> total = SettlementFooterTotal(strGrid->Data()))
        edtMoney->setText(total->Format(gMoneySet));
}

void TfrmSettlementBill::ShowAdvanceBalance(Money balance, bool formatted)
{
    // The amount is kept apart from its text, so display formatting cannot alter what CheckInput
    // compares.
    advanceBalance_ = balance;
    edtYs->setText(formatted ? balance.Format(gMoneySet) : balance.ToString());
}

void TfrmSettlementBill::edtCustomNameRightButtonClick()
{
    if (FOpt == otView)
        return;
    const QString picked = PickCustom();
    // Set before the query because PartnerCode() reads this box. An empty pick clears the partner.
    edtCustomName->setText(picked);
    // Starts at zero, so an empty pick or a failed query does not leave the previous partner's
    // balance in place.
    Money balance;
    if (!picked.trimmed().isEmpty()) {
        try {
            SaveCusInfo(PartnerCode());
            balance = Money::fromVariant(dm->ADOCon.Scalar(
                u"SELECT %1 FROM ZlCustom WHERE CusCode=:sCode"_s.arg(Kind().advanceBalanceColumn),
                {{u"sCode"_s, PartnerCode()}}));
        } catch (const std::exception& e) {
            ShowError(ExceptionMessage(e));
        }
    }
    // The lines already in the grid stay: the save checks them against the
    // partner.
    ShowAdvanceBalance(balance, true);
}

void TfrmSettlementBill::btnSelectSPClick()
{
    TfrmBaseBillInput::btnSelectSPClick();
    if (FOpt == otView)
        return;
    // The picker lists documents of one partner, so there is nothing to ask for until one is
    // chosen.
    if (edtCustomName->text().trimmed().isEmpty()) {
        ShowWarning(Kind().pickNoPartnerText);
        return;
    }
    QList<TOpenDocument> docs;
    try {
        docs = PickOpenDocuments(Kind().openDocType, PartnerCode());
    } catch (const std::exception& e) {
        ShowError(ExceptionMessage(e));
        return;
    }
    if (docs.isEmpty())
        return;
    // The fill works on Data(), so a cell still being edited has to be written there first.
    strGrid->CommitEditor();
    const TPickFillResult r = FillOpenDocuments(strGrid->Data(), Kind(), docs, strGrid->Row());
    const QString msg = PickFillMessage(r);
    if (!msg.isEmpty())
        ShowWarning(msg);
    // Row 0 holds the titles, so a last row of 0 means there is no line to go to. Otherwise the
    // cursor lands on the amount of the last line, ready to be changed.
    if (r.lastRow > 0)
        strGrid->FocusCell(SetC::ThisGet, r.lastRow);
    // Filling the grid from code raises no key or click event, so the total has to be refreshed
    // here.
    ShowTotal();
}

// Filters only the ThisGet column: "-12.5" passes, while "12a" is refused at the letter.
// Backspace, tab and Enter arrive as text too and must pass, or correcting an amount and leaving
// the cell would be blocked.
bool TfrmSettlementBill::strGridKeyPress(const QString& text)
{
    if (strGrid->Col() != SetC::ThisGet)
        return true;
    for (QChar ch : text)
        if (!(ch.isDigit() || ch == u'.' || ch == u'-' || ch == u'\b' || ch == u'\t' || ch == u'\r' || ch == u'\n'))
            return false;
    return true;
}
