#pragma once
// The sales list (销售出库单管理): the tabbed page of sales with the search
// panel, the lines of the current sale, the invoice number, printing in one
// of the three sale layouts, review and un-review (stock only, the cost
// stays), and the sales entry form for adding, changing and viewing.
#include "documents/DocumentList.h"

class TfrmSXCH : public TfrmDocumentList {
    Q_OBJECT
public:
    explicit TfrmSXCH(QWidget* parent = nullptr);
    ~TfrmSXCH() override;
};

extern TfrmSXCH* frmSXCH;
