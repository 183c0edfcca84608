#pragma once
// The document grids of the money lists, built from the kinds' fields:
// the receipt and payment lists and the income and expense lists. A list
// page picks its kind's columns; the goods lists' are in
// documents/GoodsListColumns.
#include "documents/GoodsListColumns.h"
#include "money/MoneyKinds.h"

// The document grid of a receipt or payment list, in design order, titled
// by the kind's handler and note columns and by its side: the partner's
// role, the total, the account and the advance option.
QList<TKindListColumn> SettlementListColumns(const TMoneyKind& kind);

// The document grid of an income or expense list, in design order, titled
// by the kind's handler, note and remark columns and its entry time.
QList<TKindListColumn> FeeListColumns(const TMoneyKind& kind);
