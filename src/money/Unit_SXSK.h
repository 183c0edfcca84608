#pragma once
// The receipt list (收款单据管理): the tabbed page of receipts from customers
// with the search panel, the documents the current receipt settles, printing,
// review and un-review (the settlement posting), and the receipt entry form.
#include "documents/DocumentList.h"

class TfrmSXSK : public TfrmDocumentList {
    Q_OBJECT
public:
    explicit TfrmSXSK(QWidget* parent = nullptr);
    ~TfrmSXSK() override;
};

extern TfrmSXSK* frmSXSK;
