#include "money/Unit_FeeBill.h"

#include "money/MoneyBillForms.h"

#include "core/Common.h"
#include "ui/FormRoutines.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "money/SettlementPosting.h"
#include "printing/Unit_Report.h"
#include "framework/AppGuard.h"
#include "ui/DmWindows.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <stdexcept>

using namespace Qt::StringLiterals;
namespace FC = FeeCol;

// --- the form ----------------------------------------------------------------

TfrmFeeBill::TfrmFeeBill(const TMoneyKind& kind, QWidget* parent)
    : TfrmBaseBillInput(kind.id == mkIncome ? TBillKind::SRDJ : TBillKind::ZCDJ, parent), kind_(kind)
{
    setObjectName(kind.billFormName);
    QWidget* header = layHeader->parentWidget();

    lbBank = new QLabel(u"结算帐户"_s, header);
    lbBank->setObjectName(u"lbBank"_s);
    cbbBank = new TBankComboBox(header);
    cbbBank->setObjectName(u"cbbBank"_s);
    cbbBank->Refill = [] { return BankAccountItems(dm->ADOCon); };
    lbNote = new QLabel(u"摘要说明"_s, header);
    lbNote->setObjectName(u"lbNote"_s);
    edtNote = new QLineEdit(header);
    edtNote->setObjectName(kind.summaryField);
    lbMoney = new QLabel(u"单据金额"_s, header);
    lbMoney->setObjectName(u"lbMoney"_s);
    edtMoney = new QLineEdit(header);
    edtMoney->setObjectName(u"edtMoney"_s);
    edtMoney->setReadOnly(true);
    edtMoney->setText(u"0"_s);
    QPalette p = edtMoney->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    edtMoney->setPalette(p);
    lbRemark->setText(kind.remarkCaption);
    LimitToColumns({{edtNote, kind.headerTable, kind.noteColumn}, {edtRemark, kind.headerTable, kind.remarkColumn}});

    // Date, handler and account; the summary and the total; the
    // description across the window.
    PlaceField(lbDate, dDate, 0, 0);
    PlaceField(lbEmp, edtEmp, 0, 1);
    PlaceField(lbBank, cbbBank, 0, 2);
    PlaceField(lbNote, edtNote, 1, 0, 2);
    PlaceField(lbMoney, edtMoney, 1, 2);
    PlaceField(lbRemark, edtRemark, 2, 0, 3);

    connect(edtNote, &QLineEdit::returnPressed, this, [this] { edtRemark->setFocus(); });
    connect(edtRemark, &QLineEdit::returnPressed, this, [this] {
        strGrid->setFocus();
        strGrid->SetCell(FC::Fee, 1);
    });
    connect(mmAddSp, &QAction::triggered, this, [this] { btnSelectSPClick(); });
    connect(mmDel, &QAction::triggered, this, [this] { mmDelClick(); });

    InitGrid();
}

TfrmFeeBill::~TfrmFeeBill() = default;

void TfrmFeeBill::InitGrid()
{
    TfrmBaseBillInput::InitGrid();
    strGrid->SetCells(FC::Amount, 0, kind_.amountTitle);
    for (int c = 0; c < kind_.feeColWidths.size() && c < strGrid->ColCount(); ++c)
        strGrid->SetColWidth(c, kind_.feeColWidths[c]);
    strGrid->SetColMaxLength(FC::Note, TextColumnWidth(kind_.lineTable, u"FeeNote"_s));
}

// --- entry points --------------------------------------------------------

void TfrmFeeBill::AddRecord() { OpenNew(kind_.addCaption); }

void TfrmFeeBill::EditRecord(const QString& ABillCode)
{
    OpenStored(otEdit, kind_.editCaption, [&] { return LoadStored(ABillCode); });
}

void TfrmFeeBill::ViewRecord(const QString& ABillCode)
{
    OpenStored(otView, kind_.viewCaption, [&] {
        bool reviewed = false;
        if (!LoadStored(ABillCode, &reviewed))
            return false;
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
        h.Open(dm->ADOCon, u"SELECT * FROM %1 WHERE BillCode=:sCode"_s.arg(kind_.headerTable),
               {{u"sCode"_s, billCode.trimmed()}});
        if (h.IsEmpty())
            return false;
        const TStoredFeeBill b = FeeBillAt(kind_, h, 0);
        dDate->setDate(b.header.date);
        edtCode->setText(b.header.billCode);
        edtEmp->setText(b.header.handler);
        edtNote->setText(b.header.note);
        edtRemark->setText(b.header.remark);
        cbbBank->SetAccountText(b.header.account);
        edtMoney->setText(b.total.Format(gMoneySet));
        LoadFeeLines(dm->ADOCon, kind_, billCode, strGrid->Data(), gMoneySet);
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
    QString number;
    if (!DrawBillNumber(kind_.headerTable, kind_.numberPrefix, number))
        return false;
    TfrmBaseBillInput::NewBill();
    edtCode->setText(number);
    dDate->setDate(QDate::currentDate());
    edtMoney->setText(u"0"_s);
    edtNote->clear();
    edtRemark->clear();
    cbbBank->SetAccountText(QString());
    edtEmp->setText(gDefaultEmp);
    ClearLines();
    strGrid->SetCell(FC::Fee, 1);
    return true;
}

TFeeHeader TfrmFeeBill::HeaderOf() const
{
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
    Recompute();
    const TFeeCheck c = CheckFeeBill(kind_, HeaderOf(), edtMoney->text(), strGrid->Data());
    if (c.ok())
        return true;
    ShowWarning(c.message);
    if (c.fault == TFeeCheck::fcNumber)
        edtCode->setFocus();
    return false;
}

bool TfrmFeeBill::Store(bool isNew)
{
    try {
        const TTradingSaveOutcome r = SaveFeeBill(dm->ADOCon, kind_, HeaderOf(), strGrid->Data(), isNew);
        if (const QString refusal = SaveRefusalText(r); !refusal.isEmpty()) {
            ShowWarning(refusal);
            return false;
        }
        edtCode->setText(r.billCode);
        RefreshListRecordRow(kind_.listRecordSet, r.billCode);
        return true;
    } catch (const std::exception& e) {
        ShowWarning(u"提示："_s + ExceptionMessage(e));
        return false;
    }
}

bool TfrmFeeBill::SaveAddBill() { return Store(true); }
bool TfrmFeeBill::SaveEditBill() { return Store(false); }

bool TfrmFeeBill::ConfirmBill()
{
    const QString code = edtCode->text().trimmed();
    if (FOpt == otAdd && !dm->HaveValue(kind_.headerTable, u"BillCode"_s, code)) {
        ShowWarning(kind_.formNotSavedText);
        return false;
    }
    // The stored document is posted, whatever the window shows now.
    const TPostingOutcome r = ReviewFeeBill(dm->ADOCon, kind_, code, CurUserName);
    RefreshListRecordRow(kind_.listRecordSet, code);
    if (!r.ok()) {
        ShowFormReviewFailure(kind_, r);
        return false;
    }
    btnSh->setEnabled(false);
    btnSave->setEnabled(false);
    // The reviewed stamp once the posting is committed.
    return TfrmBaseBillInput::ConfirmBill();
}

void TfrmFeeBill::PrintBill() { PrintStoredBill(kind_.printKind, kind_.listRecordSet, kind_.headerTable); }

void TfrmFeeBill::FillSpToGrid(const QString& AstrSpCode, const QString&, const QString&, const TGoodsPick&, bool)
{
    const int row = strGrid->Row();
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
    if (r != ffPlaced)
        return;
    strGrid->FocusCell(FC::Amount, row);
    Recompute();
}

// --- events --------------------------------------------------------------

void TfrmFeeBill::FormShow()
{
    TfrmBaseBillInput::FormShow();
    GuardedCall([this] { ModuleIfTrue(*dm, kind_.rightsKey, this); });
}

void TfrmFeeBill::btnSelectSPClick()
{
    TfrmBaseBillInput::btnSelectSPClick();
    if (FOpt == otView)
        return;
    const QString name = PickFee().trimmed();
    if (name.isEmpty())
        return;
    FillSpToGrid(name, QString(), QString(), TGoodsPick(), false);
}

void TfrmFeeBill::mmDelClick()
{
    if (DeleteCurrentLine(kind_.lineTable, FC::SH))
        Recompute();
}

bool TfrmFeeBill::strGridKeyPress(const QString& text)
{
    if (strGrid->Col() != FC::Amount)
        return true;
    for (QChar ch : text)
        if (!((ch >= u'0' && ch <= u'9') || ch == u'.' || ch == u'-'))
            return false;
    return true;
}

void TfrmFeeBill::strGridKeyUp() { Recompute(); }
void TfrmFeeBill::strGridClick() { Recompute(); }

void TfrmFeeBill::Recompute()
{
    try {
        edtMoney->setText(FeeTotal(strGrid->Data()).Format(gMoneySet));
    } catch (const std::overflow_error&) {
        // Amounts beyond what a total holds: the save's check names them.
    }
}
