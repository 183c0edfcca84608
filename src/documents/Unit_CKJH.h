#pragma once
// The purchase list (采购入库单管理): the tabbed page of purchase documents
// with the search panel, the lines of the current purchase, the invoice
// number, printing, review and un-review, and the purchase entry form for
// adding, changing and viewing.
#include "documents/DocumentList.h"

class TfrmCKJH : public TfrmDocumentList {
    Q_OBJECT
public:
    explicit TfrmCKJH(QWidget* parent = nullptr);
    ~TfrmCKJH() override;
};

extern TfrmCKJH* frmCKJH;
