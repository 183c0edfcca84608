/*
 * Runs the entry window of the trading kinds, which adds a partner, a settlement method, an order
 * number, an invoice number and a discount amount to the goods lines. The partner travels as one
 * text, code and name joined by ")", and is split again wherever the code is needed; address,
 * phone and contact are kept in members beside it. Recompute refreshes lines, totals and the
 * amount due from the grid, while typing a discount amount updates only the amount due. CheckInput
 * is meant to pass before StoreBill, which reads the fields without questioning them.
 */
#include "documents/Unit_TradingBill.h"

#include "basicinfo/PickerRules.h"
#include "basicinfo/Unit_QueryPrice.h"
#include "core/Common.h"
#include "ui/Dialogs.h"
#include "ui/FormRoutines.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "core/db/EngineChecks.h"
#include "core/db/MoneyInput.h"
#include "documents/TradingKinds.h"
#include "documents/TradingPosting.h"
#include "documents/TradingSave.h"
#include "framework/SearchClause.h"
#include "framework/UnitBaseEditorRules.h"
#include "printing/Unit_Report.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QToolButton>

using namespace Qt::StringLiterals;
namespace TC = TradingCol;

namespace {

// A drop-down list that refills itself each time it opens.
class TDropDownCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    // May stay empty, in which case the list opens with the items it has. It runs before the base
    // call so that the popup is laid out with the fresh items.
    std::function<void()> OnDropDown;
    void showPopup() override
    {
        if (OnDropDown)
            OnDropDown();
        QComboBox::showPopup();
    }
};

} // namespace

TfrmTradingBill::TfrmTradingBill(const TTradingKind& kind, QWidget* parent) : TfrmGoodsBill(kind, parent)
{
    QWidget* header = layHeader->parentWidget();

    lbPartner = new QLabel(kind.partnerLabel, header);
    lbPartner->setObjectName(kind.partnerLabelName);
    edtCustomName = MakePickerEdit(u"edtCustomName"_s, [this] { edtCustomNameRightButtonClick(); });
    edtCustomName->setParent(header);
    // The partner can only come from the picker, which keeps the "code)name" form that the other
    // methods split.
    edtCustomName->setReadOnly(true);
    lbMoneyType = new QLabel(u"结算方式"_s, header);
    lbMoneyType->setObjectName(kind.moneyTypeLabelName);
    auto* combo = new TDropDownCombo(header);
    combo->OnDropDown = [this] { cbbMoneyTypeDropDown(); };
    cbbMoneyType = combo;
    cbbMoneyType->setObjectName(u"cbbMoneyType"_s);
    // Editable, so a settlement method that is not in the list can be typed; StoreBill saves the
    // text and not a list index.
    cbbMoneyType->setEditable(true);
    lbDBillCode = new QLabel(u"订货单号"_s, header);
    edtDBillCode = new QLineEdit(header);
    edtDBillCode->setObjectName(u"edtDBillCode"_s);
    lbFpCode->show();
    edtFpCode->show();
    LimitToColumns({{edtRemark, kind.headerTable, kind.noteColumn}, {edtDBillCode, kind.headerTable, u"DBillCode"_s},
                    {edtFpCode, kind.headerTable, u"FpCode"_s}, {cbbMoneyType, kind.headerTable, u"MoneyType"_s}});

    PlaceField(lbPartner, edtCustomName, 0, 0, 2);
    PlaceField(lbDate, dDate, 0, 2);
    PlaceField(lbEmp, edtEmp, 1, 0);
    PlaceField(lbMoneyType, cbbMoneyType, 1, 1);
    PlaceField(lbDBillCode, edtDBillCode, 1, 2);
    PlaceField(lbFpCode, edtFpCode, 2, 0);
    PlaceField(lbRemark, edtRemark, 2, 1, 2);

    // Totals and the barcode field.
    pnlSn->show();
    edtMoney = ReadOnlyTotal(pnlSn, u"edtMoney"_s);
    edtQty = ReadOnlyTotal(pnlSn, u"edtQty"_s);
    edtYhMoney = new QLineEdit(u"0"_s, pnlSn);
    edtYhMoney->setObjectName(u"edtYhMoney"_s);
    // Limits the characters but not their order: "1-2" still gets through, so CheckInput parses
    // the text again before a save.
    edtYhMoney->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9.\\-]*"_s), edtYhMoney));
    edtGetPay = ReadOnlyTotal(pnlSn, u"edtGetPay"_s);
    AddTotal(u"合计金额"_s, edtMoney, 0);
    AddTotal(u"合计数量"_s, edtQty, 1);
    AddTotal(u"优惠金额"_s, edtYhMoney, 2);
    lbGetPay = AddTotal(Kind().getPayCaption, edtGetPay, 3);
    lbSn->show();
    edtSn->show();
    // The four totals fill the first row of the panel, so the barcode goes to the second.
    laySn->addWidget(lbSn, 1, 0, Qt::AlignRight);
    laySn->addWidget(edtSn, 1, 1, 1, 3);

    // textEdited fires for the operator's typing only; setText in LoadHeader, NewBill or elsewhere
    // does not start the handler.
    connect(edtYhMoney, &QLineEdit::textEdited, this, [this] { edtYhMoneyKeyUp(); });
    connect(edtDBillCode, &QLineEdit::returnPressed, this, [this] { edtRemark->setFocus(); });
    connect(edtRemark, &QLineEdit::returnPressed, this, [this] { edtRemarkKeyDown(); });
    connect(btnQueryPrice, &QToolButton::clicked, this, [this] { btnQueryPriceClick(); });

    InitGrid();
    resize(kind.billWidth, kind.billHeight);
}

TfrmTradingBill::~TfrmTradingBill() = default;

// --- entry points --------------------------------------------------------

void TfrmTradingBill::LoadHeader(const TRecordSet& h)
{
    const TTradingKind& k = Kind();
    auto s = [&h](const QString& f) { return h.FieldByName(f).AsString().trimmed(); };
    auto m = [&h](const QString& f) { return h.FieldByName(f).AsMoney(); };
    edtDBillCode->setText(s(u"DBillCode"_s));
    // Rebuilds the text the picker would have given: code K01 and name North become "K01)North",
    // which StoreBill can split again.
    edtCustomName->setText(s(u"UnitCode"_s) + u")"_s + s(u"TheUnit"_s));
    edtRemark->setText(s(k.noteColumn));
    edtFpCode->setText(s(u"FpCode"_s));
    // The partner's details travel on with an edited document.
    if (FOpt == otEdit) {
        FCusAddr = s(u"UnitAddr"_s);
        FCusPhone = s(u"UnitPhone"_s);
        FCusMan = s(u"UnitMan"_s);
    }
    cbbMoneyType->setCurrentText(s(u"MoneyType"_s));
    edtYhMoney->setText(m(u"NotGetMoney"_s).Format(gMoneySet));
    // The amount due is not read from a column of its own but derived: a bill of 100 with 5 not
    // collected shows 95.
    edtGetPay->setText((m(u"BillMoney"_s) - m(u"NotGetMoney"_s)).Format(gMoneySet));
}

QList<TfrmGoodsBill::TLineNumber> TfrmTradingBill::LineNumbers() const
{
    // The discount has an empty format and so appears as a plain decimal, not cut to the places of
    // a price or an amount.
    return {{u"SpQty"_s, TC::Qty, gCountSet},
            {u"SpPrice"_s, TC::Price, gPriceSet},
            {u"JK"_s, TC::Discount, QString()},
            {u"JKPrice"_s, TC::DiscPrice, gPriceSet},
            {u"SpMoney"_s, TC::Amount, gMoneySet}};
}

int TfrmTradingBill::NoteColumn() const { return TC::Note; }

// --- virtual operations --------------------------------------------------

bool TfrmTradingBill::NewBill()
{
    // Nothing below runs when no new document could be started, so these fields then keep their
    // contents.
    if (!StartNewBill(Kind().headerTable, Kind().numberPrefix))
        return false;
    FJK = Money::FromInt(1);
    // The partner's details are not visible in these fields, so leaving them would store the last
    // partner's address, phone and contact with the new document.
    FCusAddr.clear();
    FCusPhone.clear();
    FCusMan.clear();
    FCusCode.clear();
    edtCustomName->clear();
    edtDBillCode->clear();
    edtFpCode->clear();
    for (QLineEdit* e : {edtMoney, edtQty, edtYhMoney, edtGetPay})
        e->setText(u"0"_s);
    return true;
}

// Stops at the first failure after its warning. The checks go from header to lines to discount
// amount, and the questions about stock come only when everything else is in order.
bool TfrmTradingBill::CheckInput()
{
    if (!CheckNumberAndHandler())
        return false;
    // The partner is the code the picker gave (its text before ")"), and
    // only while a partner of that code is stored.
    if (!PickedPartnerStored(StrBefore(edtCustomName->text(), u")"_s))) {
        ShowWarning(Kind().partnerMissingText);
        return false;
    }
    const QString tooLarge = TypedValueRefusal(
        strGrid->Data(), {TC::Qty, TC::Price, TC::Discount, TC::DiscPrice, TC::Amount});
    if (!tooLarge.isEmpty()) {
        ShowWarning(tooLarge);
        return false;
    }
    if (!TradingLinesComplete(strGrid->Data())) {
        ShowWarning(Kind().linesIncompleteText);
        return false;
    }
    const QString yh = edtYhMoney->text().trimmed();
    // An empty discount amount is allowed and counts as none. Text that is no number has to be
    // refused here, because YhMoney would silently replace it with the default amount.
    if (!yh.isEmpty()) {
        const MoneyInput::TTyped t = MoneyInput::Take(yh, u"优惠金额【%1】不是有效的数字。"_s.arg(yh));
        if (!t.value) {
            ShowWarning(t.refusal);
            edtYhMoney->setFocus();
            return false;
        }
    }
    if (Kind().stockCheckOnSave && gNoOutStock == 1 && !StockQuestions())
        return false;
    return true;
}

Money TfrmTradingBill::YhMoney() const
{
    // Never fails on unreadable text, since it is also called while the operator is still typing:
    // a lone "-" gives the default Money value.
    return MoneyInput::Parse(edtYhMoney->text().trimmed()).value_or(Money());
}

TTradingSaveOutcome TfrmTradingBill::StoreBill(bool isNew)
{
    TTradingHeader header = StoredHeader<TTradingHeader>();
    const QString partner = edtCustomName->text();
    // From "K01)North" the code is K01 and the name North.
    header.unitCode = StrBefore(partner, u")"_s);
    header.theUnit = StrAfter(partner, u")"_s);
    header.unitAddr = FCusAddr;
    header.unitPhone = FCusPhone;
    header.unitMan = FCusMan;
    header.moneyType = cbbMoneyType->currentText().trimmed();
    header.dBillCode = edtDBillCode->text().trimmed();
    header.notGetMoney = YhMoney();
    header.note = edtRemark->text().trimmed();
    header.fpCode = edtFpCode->text().trimmed();
    const QList<TTradingLine> lines = TradingLinesFromGrid(strGrid->Data());
    // Only the save of a changed document takes FDeletedSH; a new one is stored from the header
    // and the lines alone.
    return isNew ? SaveNewTradingBill(dm->ADOCon, Kind(), header, lines)
                 : SaveEditedTradingBill(dm->ADOCon, Kind(), header, lines, FDeletedSH);
}

// --- events --------------------------------------------------------------

void TfrmTradingBill::edtCustomNameRightButtonClick()
{
    // The field is set first because the code for SaveCusInfo is read back from it.
    edtCustomName->setText(PickCustom());
    SaveCusInfo(StrBefore(edtCustomName->text(), u")"_s));
}

void TfrmTradingBill::cbbMoneyTypeDropDown()
{
    // Clearing an editable combo also wipes its text, and the first item added would become the
    // current one. The text is therefore kept aside and put back after the refill.
    const QString current = cbbMoneyType->currentText();
    cbbMoneyType->clear();
    try {
        QSqlQuery q = dm->ADOCon.Exec(u"SELECT MoneyType FROM ZlMoneyType"_s);
        while (q.next())
            cbbMoneyType->addItem(q.value(0).toString());
        // next() returns false both at the end of the rows and on an error, so the end of the read
        // is checked separately.
        CheckReadEnd(dm->ADOCon, q);
    } catch (const EDatabaseError&) {
    }
    cbbMoneyType->setCurrentText(current);
}

void TfrmTradingBill::btnQueryPriceClick()
{
    // Recent prices are looked up for one partner and one goods, so both must be known before the
    // query runs.
    if (edtCustomName->text().trimmed().isEmpty()) {
        ShowInfo(Kind().queryPricePartnerText);
        return;
    }
    // The row is remembered before the dialog opens, so the chosen price goes to the line it was
    // asked for.
    const int row = strGrid->Row();
    const QString spCode = strGrid->Cells(TC::Code, row).trimmed();
    if (spCode.isEmpty()) {
        ShowInfo(u"请选择该行的商品信息。"_s);
        return;
    }
    const std::optional<TRecentPriceSource> src = RecentPriceSourceOf(Kind().billKind);
    // A kind without a source of recent prices ends here without a message.
    if (!src)
        return;
    TRecordSet& rs = dm->dsQryQueryPrice;
    // The record set belongs to the data module and outlives this call, so the guard closes it on
    // every way out, including an exception.
    auto closeAfter = qScopeGuard([&rs] { rs.Close(); });
    try {
        TfrmQueryPrice dlg;
        dlg.sWhere = OpenRecentPrices(rs, dm->ADOCon, *src, spCode, StrBefore(edtCustomName->text(), u")"_s),
                                      QDate::currentDate());
        ExecModal(dlg);
        // An empty price means that nothing was chosen, and the line stays untouched.
        if (!dlg.FstrPrice.isEmpty()) {
            // Price, discount and discounted price are replaced together so that they belong to
            // the same earlier document line; the click handling then runs for the changed row.
            strGrid->SetCells(TC::Price, row, dlg.FstrPrice);
            strGrid->SetCells(TC::Discount, row, dlg.FJK);
            strGrid->SetCells(TC::DiscPrice, row, dlg.FJKPrice);
            strGridClick();
        }
    } catch (const std::exception& e) {
        ShowInfo(u"查询近期价格失败："_s + ExceptionMessage(e));
    }
}

void TfrmTradingBill::edtRemarkKeyDown()
{
    strGrid->setFocus();
    strGrid->SetCell(TC::Code, 1);
    // The descriptor decides whether Enter only selects the first code cell or also opens it for
    // typing.
    if (Kind().remarkEnterEdits)
        strGrid->ShowEditor();
}

void TfrmTradingBill::edtYhMoneyKeyUp()
{
    try {
        // Works from the total already shown, without touching the lines: 100 with a discount
        // amount of 5 gives 95. An exception leaves the old amount due in place, so typing is not
        // interrupted.
        const Money money = Money::ParseOr(edtMoney->text());
        edtGetPay->setText(RoundToFormat(money - YhMoney(), gMoneySet).Format(gMoneySet));
    } catch (const std::exception&) {
    }
}

bool TfrmTradingBill::strGridKeyPress(const QString& text)
{
    const int col = strGrid->Col();
    // Quantity, price, discount and discounted price must stay next to each other in the column
    // constants for this range to cover them.
    if (col >= TC::Qty && col <= TC::DiscPrice)
        return IsNumberKey(text);
    return true;
}

void TfrmTradingBill::Recompute()
{
    // The lines come first because the totals are summed from the same grid data, and a single set
    // of formats keeps both rounded alike. ShowTotals also refreshes edtMoney, which
    // edtYhMoneyKeyUp later subtracts from.
    const TNumFormats f = TNumFormats::Current();
    ComputeTradingLines(strGrid->Data(), strGrid->Col(), strGrid->Row(), f);
    const TBillTotals t = TradingTotals(strGrid->Data(), YhMoney(), f);
    ShowTotals(t, f);
    edtGetPay->setText(t.getPay.Format(f.money));
}

