#pragma once
// The fee item list "费用项目(名称)管理" (a tabbed page): the simple list of
// Tdm::dsQryFeeClass with the fee editor. No search bar, no tree, no
// printout, no rights.
#include "basicinfo/SimpleList.h"

class TfrmZlFeeClass : public TfrmSimpleList {
    Q_OBJECT
public:
    explicit TfrmZlFeeClass(QWidget* parent = nullptr);
};
