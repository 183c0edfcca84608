#pragma once
// The partner list "客户,供应商资料管理" (a tabbed page of the menu item
// mmCustom): the coded-record list of the partner kind, with the type tree
// on its left and the partner import on "导入".
#include "basicinfo/CodedList.h"

class TfrmZlCustom : public TfrmCodedList {
    Q_OBJECT
public:
    explicit TfrmZlCustom(QWidget* parent = nullptr);
};
