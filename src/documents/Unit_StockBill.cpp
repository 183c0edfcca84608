#include "documents/Unit_StockBill.h"

#include "basicinfo/Unit_KgPinPaiColor.h"
#include "core/Common.h"
#include "core/Dialogs.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "core/UnitMsgDialog.h"
#include "documents/TradingSave.h"
#include "documents/Unit_TradingBill.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QToolButton>

using namespace Qt::StringLiterals;
namespace C = StockCol;

namespace {

QLineEdit* readOnlyTotal(QWidget* parent, const QString& name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setText(u"0"_s);
    QPalette p = e->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    e->setPalette(p);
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

TfrmStockBill::TfrmStockBill(const TTradingKind& kind, QWidget* parent)
    : TfrmBaseBillInput(BillKindFromName(kind.billKind), parent),
      Label2(nullptr),
      cbbType(nullptr),
      edtMoney(nullptr),
      edtQty(nullptr),
      kind_(kind)
{
    setObjectName(kind.billFormName);
    QWidget* header = layHeader->parentWidget();

    lbNote = new QLabel(u"摘要说明"_s, header);
    lbNote->setObjectName(u"lbNote"_s);
    edtNote = new QLineEdit(header);
    edtNote->setObjectName(u"edtNote"_s);
    lbRemark->setText(kind.remarkLabel);

    // The date on the first line; the handler, the type and the summary on
    // the second; the kind's note across the third.
    PlaceField(lbDate, dDate, 0, 0);
    PlaceField(lbEmp, edtEmp, 1, 0);
    if (kind.hasInOutType) {
        Label2 = new QLabel(kind.typeLabel, header);
        Label2->setObjectName(u"Label2"_s);
        cbbType = MakePickerEdit(u"cbb"_s + kind.codeLetters + u"Type"_s, [this] { cbbTypeRightButtonClick(); });
        cbbType->setParent(header);
        PlaceField(Label2, cbbType, 1, 1);
        PlaceField(lbNote, edtNote, 1, 2);
    } else {
        PlaceField(lbNote, edtNote, 1, 1, 2);
    }
    PlaceField(lbRemark, edtRemark, 2, 0, 3);

    if (kind.hasTotals) {
        pnlSn->show();
        auto totalField = [this](const QString& caption, QLineEdit* e, int pair) {
            auto* l = new QLabel(caption, pnlSn);
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            laySn->addWidget(l, 0, pair * 2);
            laySn->addWidget(e, 0, pair * 2 + 1);
        };
        edtMoney = readOnlyTotal(pnlSn, u"edtMoney"_s);
        edtQty = readOnlyTotal(pnlSn, u"edtQty"_s);
        totalField(u"单据金额"_s, edtMoney, 0);
        totalField(u"单据数量"_s, edtQty, 1);
        lbSn->show();
        edtSn->show();
        laySn->addWidget(lbSn, 0, 4, Qt::AlignRight);
        laySn->addWidget(edtSn, 0, 5);
        laySn->setColumnStretch(5, 1);
        connect(edtSn, &QLineEdit::returnPressed, this, [this] { edtSnKeyPress(); });
        if (kind.totalsEnterScans)
            for (QLineEdit* e : {edtMoney, edtQty})
                connect(e, &QLineEdit::returnPressed, this, [this] { edtMoneyKeyPress(); });
    }

    connect(edtNote, &QLineEdit::returnPressed, this, [this] { edtRemark->setFocus(); });
    connect(edtRemark, &QLineEdit::returnPressed, this, [this] {
        strGrid->setFocus();
        strGrid->SetCell(1, 1);
    });
    connect(mmAddSp, &QAction::triggered, this, [this] { btnSelectSPClick(); });
    connect(mmDel, &QAction::triggered, this, [this] { mmDelClick(); });

    InitGrid();
    resize(kind.billWidth, kind.billHeight);
}

TfrmStockBill::~TfrmStockBill() = default;

void TfrmStockBill::InitGrid()
{
    TfrmBaseBillInput::InitGrid();
    const QList<int>& widths = Kind().billColWidths;
    for (int c = 0; c < widths.size() && c < strGrid->ColCount(); ++c)
        strGrid->SetColWidth(c, widths[c]);
}

QList<TfrmStockBill::TNumberColumn> TfrmStockBill::NumberColumns() const
{
    return {{u"SpQty"_s, gCountSet}, {u"SpPrice"_s, gPriceSet}, {u"SpMoney"_s, gMoneySet}};
}

// --- entry points --------------------------------------------------------

void TfrmStockBill::AddRecord()
{
    setWindowTitle(Kind().addCaption);
    FOpt = otAdd;
    NewBill();
    ShowModal();
}

void TfrmStockBill::EditRecord(const QString& ABillCode)
{
    TfrmBaseBillInput::EditRecord(ABillCode);
    setWindowTitle(Kind().editCaption);
    FOpt = otEdit;
    if (!LoadBill(ABillCode))
        return;
    ShowModal();
}

void TfrmStockBill::ViewRecord(const QString& ABillCode)
{
    TfrmBaseBillInput::ViewRecord(ABillCode);
    setWindowTitle(Kind().viewCaption);
    FOpt = otView;
    if (!LoadBill(ABillCode))
        return;
    ShowModal();
}

bool TfrmStockBill::LoadBill(const QString& billCode)
{
    const TTradingKind& k = Kind();
    TRecordSet h;
    h.Open(dm->ADOCon, u"SELECT * FROM %1 WHERE BillCode=:sCode"_s.arg(k.headerTable),
           {{u"sCode"_s, billCode.trimmed()}});
    if (h.IsEmpty())
        return false;
    auto s = [&h](const QString& f) { return h.FieldByName(f).AsString().trimmed(); };
    dDate->setDate(h.FieldByName(u"dDate"_s).AsDate());
    edtCode->setText(s(u"BillCode"_s));
    edtEmp->setText(s(k.handlerColumn));
    edtNote->setText(s(k.noteColumn));
    edtRemark->setText(s(k.remarkColumn));
    if (cbbType)
        cbbType->setText(s(u"InOutType"_s));
    if (k.hasTotals) {
        edtMoney->setText(h.FieldByName(u"BillMoney"_s).AsMoney().Format(gMoneySet));
        edtQty->setText(h.FieldByName(u"BillQty"_s).AsMoney().Format(gCountSet));
    }
    if (FOpt == otView) {
        const bool reviewed = h.FieldByName(u"IsSH"_s).AsBoolean();
        imgYes->setVisible(reviewed);
        imgNo->setVisible(!reviewed);
    }
    LoadLines(billCode.trimmed());
    return true;
}

void TfrmStockBill::LoadLines(const QString& billCode)
{
    ClearLines();
    TRecordSet& q = dm->dsQryShare;
    q.Open(dm->ADOCon, u"SELECT * FROM %1 WHERE BillCode=:sCode ORDER BY SH ASC"_s.arg(Kind().lineTable),
           {{u"sCode"_s, billCode}});
    auto closeAfter = qScopeGuard([&q] { q.Close(); });
    const QList<TNumberColumn> numbers = NumberColumns();
    TBillGridData& g = strGrid->Data();
    int row = 1, maxSH = 0;
    for (int i = 0; i < q.RecordCount() && row < g.RowCount(); ++i, ++row) {
        auto s = [&](const char* f) { return q.FieldAt(i, QString::fromLatin1(f)).AsString().trimmed(); };
        const int sh = int(q.FieldAt(i, u"SH"_s).AsInteger());
        maxSH = std::max(maxSH, sh);
        g.SetCells(C::SH, row, QString::number(sh));
        g.SetCells(C::Code, row, s("SpCode"));
        g.SetCells(C::Name, row, s("SpName"));
        g.SetCells(C::Color, row, s("SpColor"));
        g.SetCells(C::Kg, row, s("SpKg"));
        g.SetCells(C::Dw, row, s("SpDw"));
        for (int n = 0; n < numbers.size(); ++n)
            g.SetValue(C::Qty + n, row, q.FieldAt(i, numbers[n].column).AsMoney(), numbers[n].format);
        g.SetCells(C::Note, row, s("SpNote"));
    }
    // The free lines go on from the highest stored line number.
    g.NumberRows(row, maxSH + 1);
}

// --- virtual operations --------------------------------------------------

bool TfrmStockBill::NewBill()
{
    TfrmBaseBillInput::NewBill();
    try {
        const TTradingKind& k = Kind();
        edtCode->setText(dm->GetBillCode(k.headerTable, u"BillCode"_s, k.numberPrefix).trimmed());
        dDate->setDate(QDate::currentDate());
        edtNote->clear();
        edtRemark->clear();
        if (cbbType)
            cbbType->clear();
        if (k.hasTotals) {
            edtMoney->setText(u"0"_s);
            edtQty->setText(u"0"_s);
        }
        edtEmp->setText(gDefaultEmp);
        ClearLines();
        strGrid->SetCell(1, 1);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TfrmStockBill::CheckLines()
{
    if (!StockLinesComplete(strGrid->Data())) {
        ShowWarning(Kind().linesIncompleteText);
        return false;
    }
    return true;
}

bool TfrmStockBill::CheckInput()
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
    if (cbbType && cbbType->text().trimmed().isEmpty()) {
        ShowWarning(Kind().typeMissingText);
        return false;
    }
    if (!CheckLines())
        return false;
    if (Kind().stockCheckOnSave && gNoOutStock == 1 && !StockQuestions())
        return false;
    return true;
}

namespace {

TStockHeader headerOf(const TfrmStockBill& f)
{
    TStockHeader h;
    h.billCode = f.edtCode->text().trimmed();
    h.date = f.dDate->date();
    h.handler = f.edtEmp->text().trimmed();
    h.note = f.edtNote->text().trimmed();
    h.remark = f.edtRemark->text().trimmed();
    if (f.cbbType)
        h.inOutType = f.cbbType->text().trimmed();
    if (f.edtMoney)
        h.billMoney = Money::ParseOr(f.edtMoney->text().trimmed());
    if (f.edtQty)
        h.billQty = Money::ParseOr(f.edtQty->text().trimmed());
    h.operMan = CurUserName.trimmed();
    return h;
}

} // namespace

bool TfrmStockBill::SaveAddBill()
{
    try {
        Recompute();
        const TTradingSaveOutcome r = SaveNewStockBill(dm->ADOCon, Kind(), headerOf(*this),
                                                       StockLinesFromGrid(Kind(), strGrid->Data()));
        edtCode->setText(r.billCode);
        RefreshKindListRow(Kind(), r.billCode);
        return true;
    } catch (const std::exception& e) {
        ShowWarning(u"提示："_s + ExceptionMessage(e));
        return false;
    }
}

bool TfrmStockBill::SaveEditBill()
{
    try {
        Recompute();
        const TTradingSaveOutcome r = SaveEditedStockBill(dm->ADOCon, Kind(), headerOf(*this),
                                                          StockLinesFromGrid(Kind(), strGrid->Data()));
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

bool TfrmStockBill::ConfirmBill()
{
    if (!ReviewFromForm(Kind(), FOpt == otAdd, edtCode->text().trimmed()))
        return false;
    btnSh->setEnabled(false);
    btnSave->setEnabled(false);
    return TfrmBaseBillInput::ConfirmBill();
}

void TfrmStockBill::PrintBill() { PrintKindBill(Kind(), edtCode->text().trimmed()); }

// --- events --------------------------------------------------------------

void TfrmStockBill::FormShow()
{
    TfrmBaseBillInput::FormShow();
    dm->ModuleIfTrue(Kind().rightsKey, this);
}

void TfrmStockBill::btnSelectSPClick()
{
    TfrmBaseBillInput::btnSelectSPClick();
    if (FOpt == otView)
        return;
    TakePickedGoods(PickGoods(Kind().pickerKind, false), Kind().pickKind);
}

void TfrmStockBill::mmDelClick()
{
    if (!ShowQuestion(u"是否真的要删除选中的信息行？删除后不能恢复。"_s))
        return;
    const int row = strGrid->Row();
    if (row >= 1 && row < strGrid->RowCount())
        DeleteDetailInfo(Kind().lineTable, edtCode->text(), strGrid->Cells(C::SH, row).trimmed().toInt());
    strGridClick();
}

void TfrmStockBill::edtSnKeyPress()
{
    const QString sn = edtSn->text();
    if (sn.trimmed().isEmpty() || FOpt == otView)
        return;
    FillSpToGrid_SN(sn, Kind().pickKind);
    strGridClick();
    edtSn->selectAll();
    edtSn->setFocus();
}

void TfrmStockBill::edtMoneyKeyPress()
{
    if (!Kind().totalsEnterScans || edtSn->text().trimmed().isEmpty())
        return;
    edtSnKeyPress();
    dm->dsQrySelectSp.Close();
}

void TfrmStockBill::cbbTypeRightButtonClick()
{
    if (!cbbType)
        return;
    TfrmGroup dlg;
    dlg.ShowME(4);
    const QString name = dlg.FClassName.trimmed();
    if (!name.isEmpty())
        cbbType->setText(name);
}

bool TfrmStockBill::strGridKeyDown(QKeyEvent* e)
{
    // An Enter that moved the cursor is spent: no search on the next line.
    if (TfrmBaseBillInput::strGridKeyDown(e))
        return true;
    return GoodsKeywordSearch(e, Kind().pickerKind, Kind().pickKind);
}

bool TfrmStockBill::strGridKeyPress(const QString& text)
{
    // The number columns the operator types into: quantity and price, or
    // the counted quantity.
    const int col = strGrid->Col();
    if (col >= C::Qty && col <= C::Price && KindInfo().editable.contains(col))
        return isNumberKey(text);
    return true;
}

void TfrmStockBill::strGridKeyUp() { strGridClick(); }

void TfrmStockBill::Recompute()
{
    const TNumFormats f = TNumFormats::Current();
    ComputeStockLines(strGrid->Data(), strGrid->Col(), strGrid->Row(), f);
    const TBillTotals t = StockTotals(strGrid->Data(), f);
    edtQty->setText(t.qty.Format(f.count));
    edtMoney->setText(t.money.Format(f.money));
}

void TfrmStockBill::strGridClick()
{
    try {
        Recompute();
    } catch (const std::exception&) {
        // A number beyond the range of amounts: the line keeps what was
        // typed until it is corrected; the save reports it.
    }
}
