#pragma once
// The sales return list (销售退货单管理): the tabbed page of sales returns
// with the search panel and the invoice filter, the lines of the current
// return, the invoice number, printing, review (stock up by the returned
// quantities, the cost untouched) and un-review (refused while a receipt
// names the return), and the sales return entry form for adding, changing
// and viewing.
#include "documents/DocumentList.h"

class TfrmSXTH : public TfrmDocumentList {
    Q_OBJECT
public:
    explicit TfrmSXTH(QWidget* parent = nullptr);
    ~TfrmSXTH() override;
};

extern TfrmSXTH* frmSXTH;
