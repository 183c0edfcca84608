/*
 * Carries the shared flow of the money entry forms. Store hands the window to StoreBill, shows
 * either the refusal or the stored number and total, and has the list's row read again;
 * ConfirmBill posts what is stored through ReviewStoredBill. A derived form must call
 * MakeAccountField and MakeTotalField before NewBill or a save can run, because those write to the
 * fields made there.
 */
#include "money/Unit_MoneyBill.h"

#include "money/BankRules.h"
#include "money/FeeBill.h"
#include "money/MoneyBillForms.h"
#include "money/SettlementBill.h"

#include "core/Common.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

// Column 0 of every money grid holds the stored line numbers.
static_assert(FeeCol::SH == 0 && SettleCol::SH == 0);

// The kind is kept by reference, so the descriptor must outlive the form.
TfrmMoneyBill::TfrmMoneyBill(const TMoneyKind& kind, QWidget* parent)
    : TfrmBaseBillInput(BillKindFromName(kind.headerTable), parent), kind_(kind)
{
    setObjectName(kind.billFormName);
    // The call is virtual and made at click time, so the menu reaches the derived form's picker.
    connect(mmAddSp, &QAction::triggered, this, [this] { btnSelectSPClick(); });
    connect(mmDel, &QAction::triggered, this, [this] { mmDelClick(); });
}

TfrmMoneyBill::~TfrmMoneyBill() = default;

void TfrmMoneyBill::MakeAccountField()
{
    QWidget* header = layHeader->parentWidget();
    lbBank = new QLabel(u"结算帐户"_s, header);
    lbBank->setObjectName(u"lbBank"_s);
    cbbBank = new TBankComboBox(header);
    cbbBank->setObjectName(u"cbbBank"_s);
    cbbBank->Refill = [] { return BankAccountItems(dm->ADOCon); };
}

void TfrmMoneyBill::MakeTotalField(QWidget* parent)
{
    lbMoney = new QLabel(kind_.totalLabel, parent);
    lbMoney->setObjectName(u"lbMoney"_s);
    edtMoney = ReadOnlyTotal(parent, u"edtMoney"_s);
}

void TfrmMoneyBill::AddRecord() { OpenNew(kind_.addCaption); }

bool TfrmMoneyBill::NewBill()
{
    if (!StartNewBill(kind_.headerTable, kind_.numberPrefix))
        return false;
    cbbBank->SetAccountText(QString());
    edtMoney->setText(u"0"_s);
    return true;
}

bool TfrmMoneyBill::Store(bool isNew)
{
    try {
        const TTradingSaveOutcome r = StoreBill(isNew);
        if (const QString refusal = SaveRefusalText(r); !refusal.isEmpty()) {
            ShowWarning(refusal);
            return false;
        }
        // The number comes from the outcome, not from the box, so the row refresh below looks for
        // the document under the number it was stored with.
        edtCode->setText(r.billCode);
        ShowTotal();
        RefreshListRecordRow(kind_.listRecordSet, r.billCode);
        return true;
    } catch (const std::exception& e) {
        ShowWarning(u"提示："_s + ExceptionMessage(e));
        return false;
    }
}

bool TfrmMoneyBill::SaveAddBill() { return Store(true); }
bool TfrmMoneyBill::SaveEditBill() { return Store(false); }

bool TfrmMoneyBill::ConfirmBill()
{
    const QString code = edtCode->text().trimmed();
    // An empty number skips the query; one that is not in the header table is refused, so a new
    // document has to be saved before it can be posted.
    if (code.isEmpty() || !dm->HaveValue(kind_.headerTable, u"BillCode"_s, code)) {
        ShowWarning(kind_.formNotSavedText);
        return false;
    }
    // The stored document is posted, whatever the window shows now; the
    // list shows what is stored after it, posted or not.
    const TPostingOutcome r = ReviewStoredBill(code);
    RefreshListRecordRow(kind_.listRecordSet, code);
    if (!r.ok()) {
        ShowFormReviewFailure(kind_, r);
        return false;
    }
    // Both buttons are shut off only after a successful posting; a failed one returns above and
    // leaves them as they were.
    btnSh->setEnabled(false);
    btnSave->setEnabled(false);
    // The reviewed stamp once the posting is committed.
    return TfrmBaseBillInput::ConfirmBill();
}

void TfrmMoneyBill::PrintBill() { PrintStoredBill(kind_.printKind, kind_.listRecordSet, kind_.headerTable); }

void TfrmMoneyBill::FormShow()
{
    TfrmBaseBillInput::FormShow();
    ApplyFormRights(kind_.rightsKey);
}

void TfrmMoneyBill::mmDelClick()
{
    if (DeleteCurrentLine(kind_.lineTable, 0))
        ShowTotal();
}

void TfrmMoneyBill::strGridKeyUp() { ShowTotal(); }
void TfrmMoneyBill::strGridClick() { ShowTotal(); }
