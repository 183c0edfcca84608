#pragma once
// The other stock-out list (其它出库单管理): the tabbed page of stock-out
// documents with the search panel, the lines of the current document,
// printing, review (stock down, the cost untouched) and un-review, and the
// stock-out entry form.
#include "documents/DocumentList.h"

class TfrmSPCK : public TfrmDocumentList {
    Q_OBJECT
public:
    explicit TfrmSPCK(QWidget* parent = nullptr);
    ~TfrmSPCK() override;
};

extern TfrmSPCK* frmSPCK;
