#pragma once
// The report page built from its descriptor (framework/ReportDef.h): the
// query panel (period, filter rows, review choice, groupings, kinds, quick
// ranges), the toolbar as the descriptor sets it, the refresh with the busy
// box and the descriptor's failure text, footers, "查看", export and print.
// Pages are not subclassed: each report registers its class name with a
// function that returns its descriptor.
//
//   JXC_REGISTER_REPORT(TfrmSXCHDetail, [] { return GoodsDetailReport(tkSale); })
#include "framework/ReportDef.h"
#include "framework/UnitBaseQueryLeftManagerForm.h"

#include <QMap>
#include <functional>

class QButtonGroup;
class TGridChart;
class TReportChart;

class TfrmReportPage : public TfrmBaseQueryLeftManager {
    Q_OBJECT
public:
    explicit TfrmReportPage(TReportDef def, QWidget* parent = nullptr);
    ~TfrmReportPage() override;

    const TReportDef& Def() const { return def_; }
    // The record set of the data module the grid shows (def.recordSet).
    TRecordSet& Rows() const { return *rows_; }
    // The panel's current choices.
    TReportChoices Choices() const;

    // The chart under the grid and its toolbar button; none when the
    // descriptor names no chart.
    TReportChart* ChartPane() const { return chart_; }
    QToolButton* btnChart = nullptr;  // "图表"

    // The review choice set to the reviewed documents as well, when asked.
    void ShowPeriod(const TReportPeriod& period, bool reviewed = true) override;

    void ViewRecord() override;
    void RefreshRecord() override;
    void PrintRecord() override;

private:
    // The parts of the page, built in this order by the constructor.
    void buildQueryPanel();
    void addKindChoice();
    void addPeriodRows();
    void addQuickRanges();
    void addFilters();
    void addGroupingChoice();
    void addReviewChoice();
    void setUpToolbar();
    // One refresh of the default period; the stored layout after it.
    void openFirst();

    // The grid's columns for the current grouping, rebuilt when they change.
    void buildColumns();
    // One refresh; false after a failure (shown, the record set closed).
    bool refresh();
    // Within a refresh, after the opening read the first rows: paints them,
    // then reads the footer's sums while rows are left to read.
    void firstRowsThenSums(int grouping);

    // The chart in a splitter under the grid (framework/GridChart.h).
    void buildChart();

    TReportDef def_;
    TReportChart* chart_ = nullptr;
    TGridChart* gridChart_ = nullptr;
    bool refreshing_ = false;
    TRecordSet* rows_ = nullptr;
    struct TPanel;
    TPanel* panel_ = nullptr;
};

using TReportDefFactory = std::function<TReportDef()>;

// Registers the page class `pageClass` with the main menu: its factory
// builds a TfrmReportPage over `def()`.
void RegisterReportPage(const QString& pageClass, TReportDefFactory def);

// Every registered report page's class name and descriptor function.
const QMap<QString, TReportDefFactory>& RegisteredReports();

#define JXC_REGISTER_REPORT(Class, ...)                                                         \
    static const bool jxc_report_registered_##Class =                                           \
        (RegisterReportPage(QStringLiteral(#Class), __VA_ARGS__), true);
