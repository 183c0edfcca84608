#pragma once
// The payment list (采购付款单据管理): the tabbed page of payments to
// suppliers with the search panel, the documents the current payment settles,
// printing, review and un-review (the settlement posting), and the payment
// entry form.
#include "documents/DocumentList.h"

class TfrmJHFK : public TfrmDocumentList {
    Q_OBJECT
public:
    explicit TfrmJHFK(QWidget* parent = nullptr);
    ~TfrmJHFK() override;
};

extern TfrmJHFK* frmJHFK;
