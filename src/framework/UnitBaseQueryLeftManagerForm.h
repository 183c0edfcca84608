#pragma once
// The report page with the period on its left: the page control pgLeft with
// one tab "查询信息" (269 pixels wide, a splitter to its right) holding the
// start and end date pickers and the button "生成报表". The base gives
// btnCount no action: every report binds its own handler to it and sets the
// pickers' starting dates itself. Rows whose IsSH is false (unreviewed
// documents) are drawn in red; results without IsSH keep the normal colour.
#include "framework/UnitBaseQueryManagerForm.h"

class QDateEdit;
class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;

class TfrmBaseQueryLeftManager : public TfrmBaseQueryManager {
    Q_OBJECT
public:
    explicit TfrmBaseQueryLeftManager(QWidget* parent = nullptr);

    QTabWidget* pgLeft;
    QWidget* tsQuery;   // "查询信息"
    QLabel* lbDate1;    // "开始日期 "
    QDateEdit* dDate1;
    QLabel* lbDate2;    // "结束日期 "
    QDateEdit* dDate2;
    QPushButton* btnCount; // "生成报表"
};
