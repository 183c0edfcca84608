/*
 * Builds the entry window from the kind's descriptor and moves a document between its fields, the
 * grid and the database. LoadHeader and LineNumbers give the base form what it needs to show a
 * stored document, while NewBill empties the window for a fresh one. CheckInput holds the
 * conditions for a save, and StoreBill gathers header and lines and calls the save for a new or a
 * changed document. The type field and the totals stay null for kinds without them, so NewBill,
 * LoadHeader and StoreBill test before use.
 */
#include "documents/Unit_StockBill.h"

#include "basicinfo/Unit_KgPinPaiColor.h"
#include "core/Common.h"
#include "ui/Dialogs.h"
#include "ui/FormRoutines.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "documents/TradingSave.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QToolButton>

using namespace Qt::StringLiterals;
namespace SC = StockCol;

TfrmStockBill::TfrmStockBill(const TTradingKind& kind, QWidget* parent)
    : TfrmGoodsBill(kind, parent), Label2(nullptr), cbbType(nullptr)
{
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
        // Without a type field the summary starts in the type's place and spans two pairs, so the
        // row has no gap.
        PlaceField(lbNote, edtNote, 1, 1, 2);
    }
    PlaceField(lbRemark, edtRemark, 2, 0, 3);
    LimitToColumns({{edtNote, kind.headerTable, kind.noteColumn}, {edtRemark, kind.headerTable, kind.remarkColumn},
                    {cbbType, kind.headerTable, u"InOutType"_s}});

    if (kind.hasTotals) {
        pnlSn->show();
        edtMoney = ReadOnlyTotal(pnlSn, u"edtMoney"_s);
        edtQty = ReadOnlyTotal(pnlSn, u"edtQty"_s);
        AddTotal(u"单据金额"_s, edtMoney, 0);
        AddTotal(u"单据数量"_s, edtQty, 1);
        lbSn->show();
        edtSn->show();
        // The two totals take pairs 0 and 1, columns 0 to 3, which leaves columns 4 and 5 of the
        // same row for the barcode.
        laySn->addWidget(lbSn, 0, 4, Qt::AlignRight);
        laySn->addWidget(edtSn, 0, 5);
        laySn->setColumnStretch(5, 1);
        if (kind.totalsEnterScans)
            for (QLineEdit* e : {edtMoney, edtQty})
                connect(e, &QLineEdit::returnPressed, this, [this] { edtMoneyKeyPress(); });
    }

    connect(edtNote, &QLineEdit::returnPressed, this, [this] { edtRemark->setFocus(); });
    connect(edtRemark, &QLineEdit::returnPressed, this, [this] {
        strGrid->setFocus();
        strGrid->SetCell(SC::Code, 1);
    });

    // During this constructor a virtual call reaches the overrides of this class at the deepest;
    // those of TfrmKCPDBill take effect only once its own constructor runs.
    InitGrid();
    resize(kind.billWidth, kind.billHeight);
}

TfrmStockBill::~TfrmStockBill() = default;

// --- entry points --------------------------------------------------------

void TfrmStockBill::LoadHeader(const TRecordSet& h)
{
    const TTradingKind& k = Kind();
    auto s = [&h](const QString& f) { return h.FieldByName(f).AsString().trimmed(); };
    edtNote->setText(s(k.noteColumn));
    edtRemark->setText(s(k.remarkColumn));
    if (cbbType)
        cbbType->setText(s(u"InOutType"_s));
}

QList<TfrmGoodsBill::TLineNumber> TfrmStockBill::LineNumbers() const
{
    return {{u"SpQty"_s, SC::Qty, gCountSet}, {u"SpPrice"_s, SC::Price, gPriceSet}, {u"SpMoney"_s, SC::Amount, gMoneySet}};
}

int TfrmStockBill::NoteColumn() const { return SC::Note; }

// --- virtual operations --------------------------------------------------

bool TfrmStockBill::NewBill()
{
    // The fields are emptied only after the new document has started, so a failed start leaves
    // these fields as they were.
    if (!StartNewBill(Kind().headerTable, Kind().numberPrefix))
        return false;
    edtNote->clear();
    if (cbbType)
        cbbType->clear();
    for (QLineEdit* e : {edtMoney, edtQty})
        if (e)
            e->setText(u"0"_s);
    return true;
}

bool TfrmStockBill::CheckLines()
{
    // Out-of-range numbers are refused before completeness is judged, so the operator gets the
    // message about the number first. The stocktaking form replaces this whole method, as its
    // typed column is the counted quantity.
    const QString tooLarge = TypedValueRefusal(strGrid->Data(), {StockCol::Qty, StockCol::Price, StockCol::Amount});
    if (!tooLarge.isEmpty()) {
        ShowWarning(tooLarge);
        return false;
    }
    if (!StockLinesComplete(strGrid->Data())) {
        ShowWarning(Kind().linesIncompleteText);
        return false;
    }
    return true;
}

// The checks run from the header to the lines and stop at the first failure. The stock questions
// come last, so the operator is asked only about a document that has passed all the other checks.
bool TfrmStockBill::CheckInput()
{
    if (!CheckNumberAndHandler())
        return false;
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

// Passes a database error on to the caller. A kind without a type field leaves inOutType as
// StoredHeader gave it.
TTradingSaveOutcome TfrmStockBill::StoreBill(bool isNew)
{
    TStockHeader header = StoredHeader<TStockHeader>();
    header.note = edtNote->text().trimmed();
    header.remark = edtRemark->text().trimmed();
    if (cbbType)
        header.inOutType = cbbType->text().trimmed();
    const QList<TStockLine> lines = StockLinesFromGrid(Kind(), strGrid->Data());
    return isNew ? SaveNewStockBill(dm->ADOCon, Kind(), header, lines)
                 : SaveEditedStockBill(dm->ADOCon, Kind(), header, lines);
}

// --- events --------------------------------------------------------------

void TfrmStockBill::edtMoneyKeyPress()
{
    // Enter in a total counts as Enter in the barcode field, but only for kinds that allow it and
    // only while a barcode is waiting there.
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
    // An empty result from the picker keeps the type already in the field.
    const QString name = dlg.FClassName.trimmed();
    if (!name.isEmpty())
        cbbType->setText(name);
}

bool TfrmStockBill::strGridKeyPress(const QString& text)
{
    // The number columns the operator types into: quantity and price, or
    // the counted quantity.
    const int col = strGrid->Col();
    // The range test relies on the order of the column constants, and the kind's editable set
    // narrows it further. Other columns accept any key here.
    if (col >= SC::Qty && col <= SC::Price && KindInfo().editable.contains(col))
        return IsNumberKey(text);
    return true;
}

void TfrmStockBill::Recompute()
{
    // One set of formats serves both steps, so lines and totals are rounded alike. The lines must
    // be computed first because the totals are taken from the same grid data.
    const TNumFormats f = TNumFormats::Current();
    ComputeStockLines(strGrid->Data(), strGrid->Col(), strGrid->Row(), f);
    ShowTotals(StockTotals(strGrid->Data(), f), f);
}

