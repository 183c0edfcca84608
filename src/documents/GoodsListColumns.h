#pragma once
// The document grids of the goods lists, built from the kinds' fields:
// the trading lists (purchase, purchase return, sale, sales return) and
// the stock lists (stock-in, stock-out, stocktaking). A list page picks its
// kind's columns; the money lists' are in money/MoneyListColumns.
#include "documents/TradingKinds.h"

#include <QList>
#include <QString>

// A column of a list's document grid: the header column, its title (empty
// for a hidden column without one), its width, and whether it shows before
// a stored layout says otherwise.
struct TKindListColumn {
    QString field;
    QString title;
    int width;
    bool visible = true;
};

// The document grid of a trading kind's list, in design order: number,
// date, handler, partner, amounts, state, invoice and settlement, titled
// by the kind's handler and note columns, partner role and captions.
QList<TKindListColumn> TradingListColumns(const TTradingKind& kind);

// The document grid of a stock list, in design order: number, date,
// handler, note and remark by the kind's columns, state, operator, times,
// reviewer; then, where the kind has them, the type, the amount and the
// quantity.
QList<TKindListColumn> StockListColumns(const TTradingKind& kind);

// Each column the kind names in listColumnsSwapped changes places with its
// right-hand neighbour.
void SwapKindListColumns(QList<TKindListColumn>& cols, const TTradingKind& kind);
