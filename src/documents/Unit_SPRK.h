#pragma once
// The other stock-in list (其它入库单管理): the tabbed page of stock-in
// documents with the search panel, the lines of the current document,
// printing, review (stock up, the moving-average cost by the purchase
// rule) and un-review, and the stock-in entry form.
#include "documents/DocumentList.h"

class TfrmSPRK : public TfrmDocumentList {
    Q_OBJECT
public:
    explicit TfrmSPRK(QWidget* parent = nullptr);
    ~TfrmSPRK() override;
};

extern TfrmSPRK* frmSPRK;

// The document grid of a stock list (stock-in, stock-out, stocktaking), in
// design order: number, date, handler, note and remark by the kind's
// columns, state, operator, times, reviewer; then, where the kind has
// them, the type and the totals (the stock-in list shows its amount before
// the type, as it always has).
QList<TKindListColumn> StockListColumns(const TTradingKind& kind);
