#include "documents/Unit_TradingBill.h"

#include "basicinfo/PickerRules.h"
#include "basicinfo/Unit_QueryPrice.h"
#include "core/Common.h"
#include "core/Dialogs.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "core/UnitMsgDialog.h"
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
namespace C = TradingCol;

namespace {

// A drop-down list that refills itself each time it opens.
class TDropDownCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> OnDropDown;
    void showPopup() override
    {
        if (OnDropDown)
            OnDropDown();
        QComboBox::showPopup();
    }
};

QLineEdit* readOnlyTotal(QWidget* parent, const QString& name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setText(u"0"_s);
    return e;
}

bool isNumberKey(const QString& t)
{
    for (QChar ch : t)
        if (!(ch.isDigit() || ch == u'.' || ch == u'-'))
            return false;
    return true;
}

} // namespace

TfrmTradingBill::TfrmTradingBill(const TTradingKind& kind, QWidget* parent)
    : TfrmBaseBillInput(BillKindFromName(kind.billKind), parent), kind_(kind)
{
    setObjectName(kind.billFormName);
    QWidget* header = layHeader->parentWidget();

    lbPartner = new QLabel(kind.partnerLabel, header);
    lbPartner->setObjectName(kind.partnerLabelName);
    edtCustomName = MakePickerEdit(u"edtCustomName"_s, [this] { edtCustomNameRightButtonClick(); });
    edtCustomName->setParent(header);
    edtCustomName->setReadOnly(true);
    lbMoneyType = new QLabel(u"结算方式"_s, header);
    lbMoneyType->setObjectName(kind.moneyTypeLabelName);
    auto* combo = new TDropDownCombo(header);
    combo->OnDropDown = [this] { cbbMoneyTypeDropDown(); };
    cbbMoneyType = combo;
    cbbMoneyType->setObjectName(u"cbbMoneyType"_s);
    cbbMoneyType->setEditable(true);
    lbDBillCode = new QLabel(u"订货单号"_s, header);
    edtDBillCode = new QLineEdit(header);
    edtDBillCode->setObjectName(u"edtDBillCode"_s);
    lbFpCode->show();
    edtFpCode->show();

    PlaceField(lbPartner, edtCustomName, 0, 0, 2);
    PlaceField(lbDate, dDate, 0, 2);
    PlaceField(lbEmp, edtEmp, 1, 0);
    PlaceField(lbMoneyType, cbbMoneyType, 1, 1);
    PlaceField(lbDBillCode, edtDBillCode, 1, 2);
    PlaceField(lbFpCode, edtFpCode, 2, 0);
    PlaceField(lbRemark, edtRemark, 2, 1, 2);

    // Totals and the barcode field.
    pnlSn->show();
    auto totalField = [this](const QString& caption, QLineEdit* e, int pair) {
        auto* l = new QLabel(caption, pnlSn);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        laySn->addWidget(l, 0, pair * 2);
        laySn->addWidget(e, 0, pair * 2 + 1);
        return l;
    };
    edtMoney = readOnlyTotal(pnlSn, u"edtMoney"_s);
    edtQty = readOnlyTotal(pnlSn, u"edtQty"_s);
    edtYhMoney = new QLineEdit(u"0"_s, pnlSn);
    edtYhMoney->setObjectName(u"edtYhMoney"_s);
    edtYhMoney->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9.\\-]*"_s), edtYhMoney));
    edtGetPay = readOnlyTotal(pnlSn, u"edtGetPay"_s);
    totalField(u"合计金额"_s, edtMoney, 0);
    totalField(u"合计数量"_s, edtQty, 1);
    totalField(u"优惠金额"_s, edtYhMoney, 2);
    lbGetPay = totalField(Kind().getPayCaption, edtGetPay, 3);
    lbSn->show();
    edtSn->show();
    laySn->addWidget(lbSn, 1, 0, Qt::AlignRight);
    laySn->addWidget(edtSn, 1, 1, 1, 3);

    connect(edtSn, &QLineEdit::returnPressed, this, [this] { edtSnKeyPress(); });
    connect(edtYhMoney, &QLineEdit::textEdited, this, [this] { edtYhMoneyKeyUp(); });
    connect(edtDBillCode, &QLineEdit::returnPressed, this, [this] { edtRemark->setFocus(); });
    connect(edtRemark, &QLineEdit::returnPressed, this, [this] { edtRemarkKeyDown(); });
    connect(mmAddSp, &QAction::triggered, this, [this] { mmAddSpClick(); });
    connect(mmDel, &QAction::triggered, this, [this] { mmDelClick(); });
    connect(btnQueryPrice, &QToolButton::clicked, this, [this] { btnQueryPriceClick(); });

    InitGrid();
    resize(kind.billWidth, kind.billHeight);
}

TfrmTradingBill::~TfrmTradingBill() = default;

void TfrmTradingBill::InitGrid()
{
    TfrmBaseBillInput::InitGrid();
    const QList<int>& widths = Kind().billColWidths;
    for (int c = 0; c < widths.size() && c < strGrid->ColCount(); ++c)
        strGrid->SetColWidth(c, widths[c]);
}

// --- entry points --------------------------------------------------------

void TfrmTradingBill::AddRecord()
{
    setWindowTitle(Kind().addCaption);
    FOpt = otAdd;
    NewBill();
    ShowModal();
}

void TfrmTradingBill::EditRecord(const QString& ABillCode)
{
    TfrmBaseBillInput::EditRecord(ABillCode);
    setWindowTitle(Kind().editCaption);
    FOpt = otEdit;
    if (!LoadBill(ABillCode, true))
        return;
    ShowModal();
}

void TfrmTradingBill::ViewRecord(const QString& ABillCode)
{
    TfrmBaseBillInput::ViewRecord(ABillCode);
    setWindowTitle(Kind().viewCaption);
    FOpt = otView;
    if (!LoadBill(ABillCode, false))
        return;
    ShowModal();
}

bool TfrmTradingBill::LoadBill(const QString& billCode, bool withPartnerDetails)
{
    const TTradingKind& k = Kind();
    TRecordSet h;
    h.Open(dm->ADOCon, u"SELECT * FROM %1 WHERE BillCode=:sCode"_s.arg(k.headerTable),
           {{u"sCode"_s, billCode.trimmed()}});
    if (h.IsEmpty())
        return false;
    auto s = [&h](const QString& f) { return h.FieldByName(f).AsString().trimmed(); };
    auto m = [&h](const QString& f) { return h.FieldByName(f).AsMoney(); };
    dDate->setDate(h.FieldByName(u"dDate"_s).AsDate());
    edtCode->setText(s(u"BillCode"_s));
    edtEmp->setText(s(k.handlerColumn));
    edtDBillCode->setText(s(u"DBillCode"_s));
    edtCustomName->setText(s(u"UnitCode"_s) + u")"_s + s(u"TheUnit"_s));
    edtMoney->setText(m(u"BillMoney"_s).Format(gMoneySet));
    edtQty->setText(m(u"BillQty"_s).Format(gCountSet));
    edtRemark->setText(s(k.noteColumn));
    edtFpCode->setText(s(u"FpCode"_s));
    if (withPartnerDetails) {
        FCusAddr = s(u"UnitAddr"_s);
        FCusPhone = s(u"UnitPhone"_s);
        FCusMan = s(u"UnitMan"_s);
    }
    cbbMoneyType->setCurrentText(s(u"MoneyType"_s));
    edtYhMoney->setText(m(u"NotGetMoney"_s).Format(gMoneySet));
    edtGetPay->setText((m(u"BillMoney"_s) - m(u"NotGetMoney"_s)).Format(gMoneySet));
    if (FOpt == otView) {
        const bool reviewed = h.FieldByName(u"IsSH"_s).AsBoolean();
        imgYes->setVisible(reviewed);
        imgNo->setVisible(!reviewed);
    }
    LoadLines(billCode.trimmed());
    return true;
}

void TfrmTradingBill::LoadLines(const QString& billCode)
{
    ClearLines();
    TRecordSet& q = dm->dsQryShare;
    q.Open(dm->ADOCon, u"SELECT * FROM %1 WHERE BillCode=:sCode ORDER BY SH ASC"_s.arg(Kind().lineTable),
           {{u"sCode"_s, billCode}});
    auto closeAfter = qScopeGuard([&q] { q.Close(); });
    TBillGridData& g = strGrid->Data();
    int row = 1, maxSH = 0;
    for (int i = 0; i < q.RecordCount() && row < g.RowCount(); ++i, ++row) {
        auto s = [&](const char* f) { return q.FieldAt(i, QString::fromLatin1(f)).AsString().trimmed(); };
        auto m = [&](const char* f) { return q.FieldAt(i, QString::fromLatin1(f)).AsMoney(); };
        const int sh = int(q.FieldAt(i, u"SH"_s).AsInteger());
        maxSH = std::max(maxSH, sh);
        g.SetCells(C::SH, row, QString::number(sh));
        g.SetCells(C::Code, row, s("SpCode"));
        g.SetCells(C::Name, row, s("SpName"));
        g.SetCells(C::Color, row, s("SpColor"));
        g.SetCells(C::Kg, row, s("SpKg"));
        g.SetCells(C::Dw, row, s("SpDw"));
        g.SetValue(C::Qty, row, m("SpQty"), gCountSet);
        g.SetValue(C::Price, row, m("SpPrice"), gPriceSet);
        g.SetCells(C::Discount, row, m("JK").ToString());
        g.SetValue(C::DiscPrice, row, m("JKPrice"), gPriceSet);
        g.SetValue(C::Amount, row, m("SpMoney"), gMoneySet);
        g.SetCells(C::Note, row, s("SpNote"));
    }
    // The free lines go on from the highest stored line number.
    g.NumberRows(row, maxSH + 1);
}

// --- virtual operations --------------------------------------------------

bool TfrmTradingBill::NewBill()
{
    TfrmBaseBillInput::NewBill();
    try {
        const TTradingKind& k = Kind();
        edtCode->setText(dm->GetBillCode(k.headerTable, u"BillCode"_s, k.numberPrefix).trimmed());
        FJK = Money::FromInt(1);
        FCusAddr.clear();
        FCusPhone.clear();
        FCusMan.clear();
        FCusCode.clear();
        dDate->setDate(QDate::currentDate());
        edtCustomName->clear();
        edtDBillCode->clear();
        edtRemark->clear();
        edtFpCode->clear();
        for (QLineEdit* e : {edtMoney, edtQty, edtYhMoney, edtGetPay})
            e->setText(u"0"_s);
        edtEmp->setText(gDefaultEmp);
        ClearLines();
        strGrid->SetCell(1, 1);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TfrmTradingBill::CheckInput()
{
    if (edtCode->text().trimmed().isEmpty()) {
        ShowWarning(TradingTexts::BlankNumber);
        edtCode->setFocus();
        return false;
    }
    if (edtEmp->text().trimmed().isEmpty()) {
        ShowWarning(u"请选择经手人。"_s);
        return false;
    }
    if (edtCustomName->text().trimmed().isEmpty()) {
        ShowWarning(Kind().partnerMissingText);
        return false;
    }
    if (!TradingLinesComplete(strGrid->Data())) {
        ShowWarning(Kind().linesIncompleteText);
        return false;
    }
    if (Kind().stockCheckOnSave && gNoOutStock == 1 && !StockQuestions())
        return false;
    return true;
}

Money TfrmTradingBill::YhMoney() const { return Money::ParseOr(FormatNumStr(edtYhMoney->text())); }

namespace {

TTradingHeader headerOf(const TfrmTradingBill& f, const QString& addr, const QString& phone, const QString& man,
                        Money yh)
{
    TTradingHeader h;
    h.billCode = f.edtCode->text().trimmed();
    h.date = f.dDate->date();
    h.handler = f.edtEmp->text().trimmed();
    const QString partner = f.edtCustomName->text();
    h.unitCode = StrBefore(partner, u")"_s);
    h.theUnit = StrAfter(partner, u")"_s);
    h.unitAddr = addr;
    h.unitPhone = phone;
    h.unitMan = man;
    h.moneyType = f.cbbMoneyType->currentText().trimmed();
    h.dBillCode = f.edtDBillCode->text().trimmed();
    h.billMoney = Money::ParseOr(f.edtMoney->text().trimmed());
    h.billQty = Money::ParseOr(f.edtQty->text().trimmed());
    h.notGetMoney = yh;
    h.note = f.edtRemark->text().trimmed();
    h.fpCode = f.edtFpCode->text().trimmed();
    h.operMan = CurUserName.trimmed();
    return h;
}

} // namespace

bool TfrmTradingBill::SaveAddBill()
{
    try {
        Recompute();
        const TTradingSaveOutcome r =
            SaveNewTradingBill(dm->ADOCon, Kind(), headerOf(*this, FCusAddr, FCusPhone, FCusMan, YhMoney()),
                               TradingLinesFromGrid(strGrid->Data()));
        edtCode->setText(r.billCode);
        RefreshKindListRow(Kind(), r.billCode);
        return true;
    } catch (const std::exception& e) {
        ShowWarning(u"提示："_s + ExceptionMessage(e));
        return false;
    }
}

bool TfrmTradingBill::SaveEditBill()
{
    try {
        Recompute();
        const TTradingSaveOutcome r = SaveEditedTradingBill(
            dm->ADOCon, Kind(), headerOf(*this, FCusAddr, FCusPhone, FCusMan, YhMoney()),
            TradingLinesFromGrid(strGrid->Data()), FDeletedSH);
        if (r.result == tsReviewed) {
            ShowWarning(EditReviewedMessage());
            return false;
        }
        if (r.result == tsMissing) {
            ShowWarning(EditMissingMessage());
            return false;
        }
        RefreshKindListRow(Kind(), r.billCode);
        return true;
    } catch (const std::exception& e) {
        ShowWarning(u"提示："_s + ExceptionMessage(e));
        return false;
    }
}

void RefreshKindListRow(const TTradingKind& k, const QString& billCode)
{
    TRecordSet* list = dm->FindRecordSet(k.listRecordSet);
    if (!list || !list->Active())
        return;
    try {
        list->RefreshRow(dm->ADOCon, u"BillCode"_s, billCode,
                         CutWhere(Tdm::SQLOf(*list)) + u" WHERE BillCode=:sCode"_s, {{u"sCode"_s, billCode}});
    } catch (const EDatabaseError&) {
        // The list shows the stored state once refreshed.
    }
}

bool ReviewFromForm(const TTradingKind& k, bool isNew, const QString& code)
{
    if (isNew && !dm->HaveValue(k.headerTable, u"BillCode"_s, code)) {
        ShowWarning(k.notSavedText);
        return false;
    }
    const TPostingOutcome r = ReviewBill(dm->ADOCon, k, code, CurUserName);
    if (!r.ok()) {
        const QString text = k.formReviewFailPrefix + (r.detail.isEmpty() ? r.message : r.detail);
        if (k.formReviewFailIsError)
            ShowError(text);
        else
            ShowWarning(text);
        return false;
    }
    RefreshKindListRow(k, code);
    return true;
}

void PrintKindBill(const TTradingKind& k, const QString& code)
{
    TRecordSet header, lines;
    try {
        TRecordSet* list = dm->FindRecordSet(k.listRecordSet);
        const QString base = list ? Tdm::SQLOf(*list) : u"SELECT * FROM "_s + k.headerTable;
        header.Open(dm->ADOCon, CutWhere(base) + u" WHERE BillCode=:sCode"_s, {{u"sCode"_s, code}});
        if (k.trading)
            header.AddPayFields();
        if (header.IsEmpty()) {
            ShowWarning(u"不能执行打印，系统找不到该单据，请保存本单据再执行打印。"_s);
            return;
        }
        OpenBillLines(k.printKind, lines, dm->ADOCon, code);
        TfrmReport frm;
        frm.ShowReport(k.printKind, &header, &lines);
    } catch (const std::exception& e) {
        ShowError(u"打印出错,读取系统表失败，错误信息："_s + ExceptionMessage(e));
    }
}

bool TfrmTradingBill::ConfirmBill()
{
    const QString code = edtCode->text().trimmed();
    if (!ReviewFromForm(Kind(), FOpt == otAdd, code))
        return false;
    btnSh->setEnabled(false);
    btnSave->setEnabled(false);
    return TfrmBaseBillInput::ConfirmBill();
}

void TfrmTradingBill::PrintBill() { PrintKindBill(Kind(), edtCode->text().trimmed()); }

// --- events --------------------------------------------------------------

void TfrmTradingBill::FormShow()
{
    TfrmBaseBillInput::FormShow();
    dm->ModuleIfTrue(Kind().rightsKey, this);
}

void TfrmTradingBill::btnSelectSPClick()
{
    TfrmBaseBillInput::btnSelectSPClick();
    if (FOpt == otView)
        return;
    TakePickedGoods(PickGoods(Kind().pickKind, false), Kind().pickKind);
}

void TfrmTradingBill::mmAddSpClick() { btnSelectSPClick(); }

void TfrmTradingBill::mmDelClick()
{
    if (!ShowQuestion(u"是否真的要删除选中的信息行？删除后不能恢复。"_s))
        return;
    const int row = strGrid->Row();
    if (row >= 1 && row < strGrid->RowCount())
        DeleteDetailInfo(Kind().lineTable, edtCode->text(), strGrid->Cells(C::SH, row).trimmed().toInt());
    strGridClick();
}

void TfrmTradingBill::edtCustomNameRightButtonClick()
{
    edtCustomName->setText(PickCustom());
    SaveCusInfo(StrBefore(edtCustomName->text(), u")"_s));
}

void TfrmTradingBill::cbbMoneyTypeDropDown()
{
    const QString current = cbbMoneyType->currentText();
    cbbMoneyType->clear();
    try {
        QSqlQuery q = dm->ADOCon.Exec(u"SELECT MoneyType FROM ZlMoneyType"_s);
        while (q.next())
            cbbMoneyType->addItem(q.value(0).toString());
    } catch (const EDatabaseError&) {
    }
    cbbMoneyType->setCurrentText(current);
}

void TfrmTradingBill::btnQueryPriceClick()
{
    if (edtCustomName->text().trimmed().isEmpty()) {
        ShowInfo(Kind().queryPricePartnerText);
        return;
    }
    const int row = strGrid->Row();
    const QString spCode = strGrid->Cells(C::Code, row).trimmed();
    if (spCode.isEmpty()) {
        ShowInfo(u"请选择该行的商品信息。"_s);
        return;
    }
    const std::optional<TRecentPriceSource> src = RecentPriceSourceOf(Kind().billKind);
    if (!src)
        return;
    TRecordSet& rs = dm->dsQryQueryPrice;
    auto closeAfter = qScopeGuard([&rs] { rs.Close(); });
    try {
        TfrmQueryPrice dlg;
        dlg.sWhere = OpenRecentPrices(rs, dm->ADOCon, *src, spCode, StrBefore(edtCustomName->text(), u")"_s),
                                      QDate::currentDate());
        ExecModal(dlg);
        if (!dlg.FstrPrice.isEmpty()) {
            strGrid->SetCells(C::Price, row, dlg.FstrPrice);
            strGrid->SetCells(C::Discount, row, dlg.FJK);
            strGrid->SetCells(C::DiscPrice, row, dlg.FJKPrice);
            strGridClick();
        }
    } catch (const std::exception& e) {
        ShowInfo(u"查询近期价格失败："_s + ExceptionMessage(e));
    }
}

void TfrmTradingBill::edtSnKeyPress()
{
    const QString sn = edtSn->text();
    if (sn.trimmed().isEmpty() || FOpt == otView)
        return;
    FillSpToGrid_SN(sn, Kind().pickKind);
    strGridClick();
    edtSn->selectAll();
    edtSn->setFocus();
}

void TfrmTradingBill::edtRemarkKeyDown()
{
    strGrid->setFocus();
    strGrid->SetCell(1, 1);
    if (Kind().remarkEnterEdits)
        strGrid->ShowEditor();
}

void TfrmTradingBill::edtYhMoneyKeyUp()
{
    try {
        const Money money = Money::ParseOr(edtMoney->text());
        edtGetPay->setText(RoundToFormat(money - YhMoney(), gMoneySet).Format(gMoneySet));
    } catch (const std::exception&) {
    }
}

bool TfrmTradingBill::strGridKeyDown(QKeyEvent* e)
{
    // An Enter that moved the cursor is spent: no search on the next line.
    if (TfrmBaseBillInput::strGridKeyDown(e))
        return true;
    return GoodsKeywordSearch(e, Kind().pickKind, Kind().pickKind);
}

bool TfrmTradingBill::strGridKeyPress(const QString& text)
{
    const int col = strGrid->Col();
    if (col >= C::Qty && col <= C::DiscPrice)
        return isNumberKey(text);
    return true;
}

void TfrmTradingBill::strGridKeyUp() { strGridClick(); }

void TfrmTradingBill::Recompute()
{
    const TNumFormats f = TNumFormats::Current();
    ComputeTradingLines(strGrid->Data(), strGrid->Col(), strGrid->Row(), f);
    const TBillTotals t = TradingTotals(strGrid->Data(), YhMoney(), f);
    edtQty->setText(t.qty.Format(f.count));
    edtMoney->setText(t.money.Format(f.money));
    edtGetPay->setText(t.getPay.Format(f.money));
}

void TfrmTradingBill::strGridClick()
{
    try {
        Recompute();
    } catch (const std::exception&) {
        // A number beyond the range of amounts: the line keeps what was
        // typed until it is corrected; the save reports it.
    }
}
