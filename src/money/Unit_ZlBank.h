#pragma once
// The bank account list "银行帐户资料管理" (a tabbed page): the simple list
// of Tdm::dsQryBank with the account editor. An account that documents
// name cannot be deleted. No search bar, no tree, no printout, no rights.
#include "basicinfo/SimpleList.h"

class TfrmZlBank : public TfrmSimpleList {
    Q_OBJECT
public:
    explicit TfrmZlBank(QWidget* parent = nullptr);
};
