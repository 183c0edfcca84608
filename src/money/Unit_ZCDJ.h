#pragma once
// The other expense list (日常支出管理): the tabbed page of expense documents
// with the search panel, the fee lines of the current document, printing,
// review and un-review (the account moved by the total), and the expense
// entry form.
#include "documents/DocumentList.h"

class TfrmZCDJ : public TfrmDocumentList {
    Q_OBJECT
public:
    explicit TfrmZCDJ(QWidget* parent = nullptr);
    ~TfrmZCDJ() override;
};

extern TfrmZCDJ* frmZCDJ;
