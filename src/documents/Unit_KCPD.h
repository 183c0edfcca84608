#pragma once
// The stocktaking list (商品库存盘点单管理): the tabbed page of stocktaking
// documents with the search panel, the counted, book and difference
// quantities of the current document's lines, printing, review (each
// line's stored difference added to the stock) and un-review, and the
// stocktaking entry form.
#include "documents/DocumentList.h"

class TfrmKCPD : public TfrmDocumentList {
    Q_OBJECT
public:
    explicit TfrmKCPD(QWidget* parent = nullptr);
    ~TfrmKCPD() override;
};

extern TfrmKCPD* frmKCPD;
