#pragma once
// The other income list (日常收入管理): the tabbed page of income documents
// with the search panel, the fee lines of the current document, printing,
// review and un-review (the account moved by the total), and the income
// entry form.
#include "documents/DocumentList.h"

class TfrmSRDJ : public TfrmDocumentList {
    Q_OBJECT
public:
    explicit TfrmSRDJ(QWidget* parent = nullptr);
    ~TfrmSRDJ() override;
};

extern TfrmSRDJ* frmSRDJ;
