/*
 * Adapts the stock entry form to counting: the lines carry counted, book and difference quantities
 * in place of quantity, price and amount. A count reaches the grid by typing or through
 * BitBtn1Click, Recompute derives the differences, and CheckLines must pass before the save.
 * FillContext and CheckLines keep the same rule, one line per goods, at filling time and at saving
 * time.
 */
#include "documents/Unit_KCPDBill.h"

#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "documents/TradingKinds.h"
#include "documents/Unit_ExportInPD.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TfrmKCPDBill::TfrmKCPDBill(QWidget* parent) : TfrmStockBill(TradingKind(tkStocktaking), parent)
{
    // The base constructor has already filled header rows 0 to 2, so the tips take row 3.
    pnlTip = new QFrame(layHeader->parentWidget());
    pnlTip->setObjectName(u"pnlTip"_s);
    auto* tips = new QVBoxLayout(pnlTip);
    tips->setContentsMargins(4, 2, 4, 2);
    tips->setSpacing(2);
    for (const QString& t : {u"1.盘点前请停止所有出入单据的录入操作，否则库存盘点数据会不准确。"_s,
                             u"2.请把实际的盘点数量填在实际库存列即可，系统会用实际库存覆盖当前相关商品的系统库存数量以达到修正库存数量的效果。"_s}) {
        auto* l = new QLabel(t, pnlTip);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Qt::red);
        l->setPalette(p);
        tips->addWidget(l);
    }
    // Between the header and the grid.
    layHeader->addWidget(pnlTip, 3, 0, 1, 6);

    BitBtn1 = new QPushButton(u"导入盘点机数据"_s, this);
    BitBtn1->setObjectName(u"BitBtn1"_s);
    // Without this, Enter in a field of the dialog could press the import button.
    BitBtn1->setAutoDefault(false);
    layButtons->insertWidget(0, BitBtn1);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
}

TfrmKCPDBill::~TfrmKCPDBill() = default;

QList<TfrmGoodsBill::TLineNumber> TfrmKCPDBill::LineNumbers() const
{
    namespace C = StockCol;
    // SpQty, a plain quantity in the stock form, holds the difference here: 12 counted against a
    // book quantity of 10 stores 2.
    return {{u"SpPdQty"_s, C::Counted, gCountSet}, {u"SpSysQty"_s, C::Book, gCountSet}, {u"SpQty"_s, C::Diff, gCountSet}};
}

void TfrmKCPDBill::Recompute() { ComputeStockDifferences(strGrid->Data(), TNumFormats::Current()); }

bool TfrmKCPDBill::CheckLines()
{
    const QString tooLarge = TypedValueRefusal(strGrid->Data(), {StockCol::Counted});
    if (!tooLarge.isEmpty()) {
        ShowWarning(tooLarge);
        return false;
    }
    if (!StocktakingLinesComplete(strGrid->Data())) {
        ShowWarning(Kind().linesIncompleteText);
        return false;
    }
    // Two lines of one goods would each take its book quantity off.
    const QString repeated = RepeatedGoods(strGrid->Data(), dm->ADOCon.Engine());
    // With a book quantity of 10 counted as 4 and 6 on two lines, the differences -6 and -4 would
    // take the stock to 0 instead of leaving it at 10.
    if (!repeated.isEmpty()) {
        ShowWarning(SameGoodsMessage(repeated));
        return false;
    }
    return true;
}

TFillContext TfrmKCPDBill::FillContext() const
{
    // The engine is the one CheckLines gives to RepeatedGoods, so both work from the same database
    // engine.
    TFillContext ctx = TfrmStockBill::FillContext();
    ctx.oneLinePerGoods = true;
    ctx.engine = dm->ADOCon.Engine();
    return ctx;
}

void TfrmKCPDBill::FormShow()
{
    TfrmStockBill::FormShow();
    if (FOpt == otView)
        BitBtn1->setEnabled(false);
}

void TfrmKCPDBill::BitBtn1Click()
{
    if (FOpt == otView || !strGrid->isEnabled())
        return;
    // The import writes into the grid's data directly, so the grid's click handling is run by hand
    // afterwards.
    RunCountImport(dm->ADOCon, strGrid->Data());
    strGridClick();
}
