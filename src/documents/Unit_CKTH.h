#pragma once
// The purchase return list (采购退货单管理): the tabbed page of purchase
// returns with the search panel, the lines of the current return, the
// invoice number, printing, review (stock down, the returned amount taken
// out of the moving-average cost) and un-review, and the purchase return
// entry form for adding, changing and viewing.
#include "documents/DocumentList.h"

class TfrmCKTH : public TfrmDocumentList {
    Q_OBJECT
public:
    explicit TfrmCKTH(QWidget* parent = nullptr);
    ~TfrmCKTH() override;
};

extern TfrmCKTH* frmCKTH;
