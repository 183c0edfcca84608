#pragma once
// The employee list "公司职员信息管理" (a tabbed page of the menu item mmEmp):
// the coded-record list of the employee kind, with the employee import on
// "导入".
#include "basicinfo/CodedList.h"

class TfrmZlEmployee : public TfrmCodedList {
    Q_OBJECT
public:
    explicit TfrmZlEmployee(QWidget* parent = nullptr);
};
