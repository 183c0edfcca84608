#pragma once
// The report page with the period on its left: the page control pgLeft with
// one tab "查询信息" (269 pixels wide, a splitter to its right) holding the
// start and end date pickers and the button "生成报表". The base gives
// btnCount no action: every report binds its own handler to it and sets the
// pickers' starting dates itself. Rows whose IsSH is false (unreviewed
// documents) are drawn in red; results without IsSH keep the normal colour.
#include "framework/ReportFilters.h"
#include "framework/UnitBaseQueryManagerForm.h"
#include "printing/Unit_Report.h"

class QDateEdit;
class QGridLayout;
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

    // The period of the two pickers.
    TReportPeriod Period() const;
    // Another page's figure opened here: the pickers set to `period` and
    // the page refreshed; `reviewed` asks for the reviewed documents where
    // the page offers a review choice.
    virtual void ShowPeriod(const TReportPeriod& period, bool reviewed = true);

protected:
    // dDate1 := the first day of this month, dDate2 := its last day.
    void SetCurrentMonth();
    // A filter row below the dates, in the order the page adds them.
    TReportFilterRow* AddFilterRow(const QString& checkName, const QString& caption, const QString& comboName,
                                   TPickerComboBox::TPicker picker);
    // A check box and a plain combo below the dates (the combo enabled
    // while the box is ticked, both returned through the arguments).
    void AddChoiceRow(QCheckBox*& box, const QString& checkName, const QString& caption, QComboBox*& combo,
                      const QString& comboName, const QStringList& items);
    // The report output dialog with the period: FBeginDate := dDate1,
    // FEndDate := dDate2, ShowReport(kind) with no number.
    void PrintPeriod(TBillType kind);
    // The grid of the query tab (dates in rows 0 and 1, btnCount in row 20),
    // for pages that lay their panel out themselves.
    QGridLayout* QueryLayout() const { return layQuery_; }

private:
    QGridLayout* layQuery_ = nullptr;
    int nextRow_ = 2;
};
