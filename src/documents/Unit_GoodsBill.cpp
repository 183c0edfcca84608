/*
 * Carries what the goods entry forms have in common: opening, loading, saving, reviewing and
 * printing a document, steered by the columns and texts of one TTradingKind. LoadBill brings a
 * stored document into the header fields and the grid; a save goes the other way, with Recompute
 * first and then StoreBill, whose outcome gives the number and any refusal. ConfirmBill reviews
 * the stored rows, so the document has to be saved before it. FOpt tells adding, editing and
 * viewing apart, and no goods are added to the lines in a view.
 */
#include "documents/Unit_GoodsBill.h"

#include "core/Common.h"
#include "ui/FormRoutines.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "documents/TradingPosting.h"
#include "printing/Unit_Report.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

// The code, name, colour, model (规格) and unit of a line stand in the
// same grid columns in every goods kind.
namespace {
namespace SC = StockCol;
}

TfrmGoodsBill::TfrmGoodsBill(const TTradingKind& kind, QWidget* parent)
    : TfrmBaseBillInput(BillKindFromName(kind.billKind), parent), kind_(kind)
{
    setObjectName(kind.billFormName);
    connect(mmAddSp, &QAction::triggered, this, [this] { mmAddSpClick(); });
    connect(mmDel, &QAction::triggered, this, [this] { mmDelClick(); });
    connect(edtSn, &QLineEdit::returnPressed, this, [this] { edtSnKeyPress(); });
}

TfrmGoodsBill::~TfrmGoodsBill() = default;

void TfrmGoodsBill::InitGrid()
{
    TfrmBaseBillInput::InitGrid();
    const QList<int>& widths = Kind().billColWidths;
    // Bounded by both counts: columns without a width keep what the base class set, and surplus
    // widths are ignored.
    for (int c = 0; c < widths.size() && c < strGrid->ColCount(); ++c)
        strGrid->SetColWidth(c, widths[c]);
    strGrid->SetColMaxLength(SC::Code, TextColumnWidth(Kind().lineTable, u"SpCode"_s));
    strGrid->SetColMaxLength(NoteColumn(), TextColumnWidth(Kind().lineTable, u"SpNote"_s));
}

// --- entry points --------------------------------------------------------

void TfrmGoodsBill::AddRecord() { OpenNew(Kind().addCaption); }

void TfrmGoodsBill::EditRecord(const QString& ABillCode)
{
    OpenStored(otEdit, Kind().editCaption, [&] { return LoadBill(ABillCode); });
}

void TfrmGoodsBill::ViewRecord(const QString& ABillCode)
{
    OpenStored(otView, Kind().viewCaption, [&] { return LoadBill(ABillCode); });
}

bool TfrmGoodsBill::LoadBill(const QString& billCode)
{
    TRecordSet h;
    h.Open(dm->ADOCon, u"SELECT * FROM %1 WHERE BillCode=:sCode"_s.arg(Kind().headerTable),
           {{u"sCode"_s, billCode.trimmed()}});
    if (h.IsEmpty())
        return false;
    dDate->setDate(h.FieldByName(u"dDate"_s).AsDate());
    edtCode->setText(h.FieldByName(u"BillCode"_s).AsString().trimmed());
    edtEmp->setText(h.FieldByName(Kind().handlerColumn).AsString().trimmed());
    // Either total field may be null; such a form skips that total here and in StoredHeader.
    if (edtMoney)
        edtMoney->setText(h.FieldByName(u"BillMoney"_s).AsMoney().Format(gMoneySet));
    if (edtQty)
        edtQty->setText(h.FieldByName(u"BillQty"_s).AsMoney().Format(gCountSet));
    LoadHeader(h);
    if (FOpt == otView) {
        const bool reviewed = h.FieldByName(u"IsSH"_s).AsBoolean();
        imgYes->setVisible(reviewed);
        imgNo->setVisible(!reviewed);
    }
    LoadLines(billCode.trimmed());
    return true;
}

void TfrmGoodsBill::LoadLines(const QString& billCode)
{
    ClearLines();
    // This record set is shared through dm, so nothing in the loop may reopen it, and the guard
    // below closes it even when a read throws.
    TRecordSet& q = dm->dsQryShare;
    q.Open(dm->ADOCon, u"SELECT * FROM %1 WHERE BillCode=:sCode ORDER BY SH ASC"_s.arg(Kind().lineTable),
           {{u"sCode"_s, billCode}});
    auto closeAfter = qScopeGuard([&q] { q.Close(); });
    const QList<TLineNumber> numbers = LineNumbers();
    const int noteCol = NoteColumn();
    TBillGridData& g = strGrid->Data();
    int row = 1, maxSH = 0;
    // Row 0 holds the titles, so lines start at row 1; filling ends with the stored lines or the
    // grid, whichever runs out first.
    for (int i = 0; i < q.RecordCount() && row < g.RowCount(); ++i, ++row) {
        auto s = [&](const char* f) { return q.FieldAt(i, QString::fromLatin1(f)).AsString().trimmed(); };
        const int sh = int(q.FieldAt(i, u"SH"_s).AsInteger());
        maxSH = std::max(maxSH, sh);
        g.SetCells(SC::SH, row, QString::number(sh));
        g.SetCells(SC::Code, row, s("SpCode"));
        g.SetCells(SC::Name, row, s("SpName"));
        g.SetCells(SC::Color, row, s("SpColor"));
        g.SetCells(SC::Kg, row, s("SpKg"));
        g.SetCells(SC::Dw, row, s("SpDw"));
        for (const TLineNumber& n : numbers) {
            const Money v = q.FieldAt(i, n.column).AsMoney();
            // With a format, the cell shows rounded text while the exact amount stays behind it
            // for the save.
            if (n.format.isEmpty())
                g.SetCells(n.col, row, v.ToString());
            else
                g.SetValue(n.col, row, v, n.format);
        }
        g.SetCells(noteCol, row, s("SpNote"));
    }
    // The free lines go on from the highest stored line number.
    g.NumberRows(row, maxSH + 1);
}

// --- shared steps ----------------------------------------------------------

bool TfrmGoodsBill::CheckNumberAndHandler()
{
    if (edtCode->text().trimmed().isEmpty()) {
        ShowWarning(TradingTexts::BlankNumber);
        edtCode->setFocus();
        return false;
    }
    // The handler the picker gave is an employee's name; a name of no
    // employee is taken as none chosen.
    if (!PickedHandlerStored(edtEmp->text())) {
        ShowWarning(u"请选择经手人。"_s);
        return false;
    }
    return true;
}

bool TfrmGoodsBill::SaveAddBill()
{
    try {
        // Recomputing first lets a number out of range throw before anything is stored.
        // strGridClick swallows that same exception during typing, so this is where the operator
        // hears of it.
        Recompute();
        const TTradingSaveOutcome r = StoreBill(true);
        // The number is drawn during the store and can differ from the proposed one. ConfirmBill
        // reads it back from this field, so it must be the stored one.
        edtCode->setText(r.billCode);
        RefreshListRow(r.billCode);
        return true;
    } catch (const std::exception& e) {
        ShowWarning(u"提示："_s + ExceptionMessage(e));
        return false;
    }
}

bool TfrmGoodsBill::SaveEditBill()
{
    try {
        Recompute();
        const TTradingSaveOutcome r = StoreBill(false);
        // An edit can be turned down without an exception, when the document was reviewed or
        // deleted meanwhile. Nothing was stored then, so the list row is left as it is.
        if (const QString refusal = SaveRefusalText(r); !refusal.isEmpty()) {
            ShowWarning(refusal);
            return false;
        }
        RefreshListRow(r.billCode);
        return true;
    } catch (const std::exception& e) {
        ShowWarning(u"提示："_s + ExceptionMessage(e));
        return false;
    }
}

void TfrmGoodsBill::RefreshListRow(const QString& billCode) { RefreshListRecordRow(Kind().listRecordSet, billCode); }

bool TfrmGoodsBill::ConfirmBill()
{
    const TTradingKind& k = Kind();
    const QString code = edtCode->text().trimmed();
    // A document being added may not be stored yet, and the review needs its stored rows; an
    // edited one was loaded from the table.
    if (FOpt == otAdd && !dm->HaveValue(k.headerTable, u"BillCode"_s, code)) {
        ShowWarning(k.notSavedText);
        return false;
    }
    // The review posts the stored lines, which after the save are the grid's.
    const TPostingOutcome r = ReviewBill(dm->ADOCon, k, code, CurUserName);
    if (!r.ok()) {
        const QString text = k.formReviewFailPrefix + (r.detail.isEmpty() ? r.message : r.detail);
        if (k.formReviewFailIsError)
            ShowError(text);
        else
            ShowWarning(text);
        return false;
    }
    RefreshListRow(code);
    // A reviewed document must not be reviewed again or saved over from this form.
    btnSh->setEnabled(false);
    btnSave->setEnabled(false);
    return TfrmBaseBillInput::ConfirmBill();
}

void TfrmGoodsBill::PrintBill() { PrintStoredBill(Kind().printKind, Kind().listRecordSet, Kind().headerTable, Kind().trading); }

// --- events --------------------------------------------------------------

void TfrmGoodsBill::FormShow()
{
    TfrmBaseBillInput::FormShow();
    ApplyFormRights(Kind().rightsKey);
}

void TfrmGoodsBill::btnSelectSPClick()
{
    TfrmBaseBillInput::btnSelectSPClick();
    if (FOpt == otView)
        return;
    TakePickedGoods(PickGoods(Kind().pickerKind, false), Kind().pickKind);
}

void TfrmGoodsBill::mmAddSpClick() { btnSelectSPClick(); }

void TfrmGoodsBill::mmDelClick()
{
    if (DeleteCurrentLine(Kind().lineTable, SC::SH))
        strGridClick();
}

void TfrmGoodsBill::edtSnKeyPress()
{
    const QString sn = edtSn->text();
    if (sn.trimmed().isEmpty() || FOpt == otView)
        return;
    FillSpToGrid_SN(sn, Kind().pickKind);
    strGridClick();
    // With the text selected, the next entry overwrites it, so entries can follow one another
    // without the mouse.
    edtSn->selectAll();
    edtSn->setFocus();
}

bool TfrmGoodsBill::strGridKeyDown(QKeyEvent* e)
{
    // An Enter that moved the cursor is spent: no search on the next line.
    if (TfrmBaseBillInput::strGridKeyDown(e))
        return true;
    return GoodsKeywordSearch(e, Kind().pickerKind, Kind().pickKind);
}

void TfrmGoodsBill::strGridKeyUp() { strGridClick(); }

void TfrmGoodsBill::strGridClick()
{
    try {
        Recompute();
    } catch (const std::exception&) {
        // A number beyond the range of amounts: the line keeps what was
        // typed until it is corrected; the save reports it.
    }
}

QLabel* TfrmGoodsBill::AddTotal(const QString& caption, QLineEdit* field, int pair)
{
    auto* l = new QLabel(caption, pnlSn);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Each pair takes two layout columns, caption then field: pair 0 uses columns 0 and 1, pair 1
    // uses 2 and 3.
    laySn->addWidget(l, 0, pair * 2);
    laySn->addWidget(field, 0, pair * 2 + 1);
    return l;
}

void TfrmGoodsBill::ShowTotals(const TBillTotals& t, const TNumFormats& f)
{
    // Neither field is tested for null here, so a form may call this only if it created both.
    edtQty->setText(t.qty.Format(f.count));
    edtMoney->setText(t.money.Format(f.money));
}

template <class THeader> THeader TfrmGoodsBill::StoredHeader() const
{
    // Fills the fields both header types share; the caller adds the rest. The totals are parsed
    // back from the displayed text, so the header stores the rounded figures the operator saw.
    THeader h;
    h.billCode = edtCode->text().trimmed();
    h.date = dDate->date();
    h.handler = edtEmp->text().trimmed();
    if (edtMoney)
        h.billMoney = Money::ParseOr(edtMoney->text().trimmed());
    if (edtQty)
        h.billQty = Money::ParseOr(edtQty->text().trimmed());
    h.operMan = CurUserName.trimmed();
    return h;
}

// The template's body stands only in this source file, so these instantiations let other files
// link to it. Another header type needs its own line here.
template TStockHeader TfrmGoodsBill::StoredHeader<TStockHeader>() const;
template TTradingHeader TfrmGoodsBill::StoredHeader<TTradingHeader>() const;

bool TfrmGoodsBill::IsNumberKey(const QString& t)
{
    // Tests characters, not a whole number: "1.2-3" passes, and so does an empty text.
    for (QChar ch : t)
        if (!(ch.isDigit() || ch == u'.' || ch == u'-'))
            return false;
    return true;
}
