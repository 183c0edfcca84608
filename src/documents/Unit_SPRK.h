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
