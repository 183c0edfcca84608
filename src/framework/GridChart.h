#pragma once
// The chart under a page's grid, whatever the page stands on (the report
// pages, the stock view, the bank balances, the ledgers): the toolbar
// button "图表" that shows or hides it, a vertical splitter of grid and
// chart where the grid was, the shown state and the sizes kept in section
// "Chart" of the page's layout file (GridDB/<page name>.db), the workbook
// addition of an export while the chart shows, and the picture printed
// under the report. The chart reads the grid's record set (ReportChart.h).
//
//   chart_ = new TGridChart(this, ttBar, DBGrid, StockChart());
//   PrintPicture = [this] { return chart_->PrintPicture(); };
#include "framework/ChartData.h"

#include <QImage>
#include <QObject>

class DataGrid;
class QFrame;
class QScrollArea;
class QSplitter;
class QToolButton;
class TfrmBaseManager;
class TReportChart;

class TGridChart : public QObject {
    Q_OBJECT
public:
    // The chart of `def` under `grid` (a child of a splitter of `page`),
    // its button added to the toolbar `bar`; state read from the layout
    // file of the page's object name, the page's WorkbookAddition set.
    TGridChart(TfrmBaseManager* page, QFrame* bar, DataGrid* grid, TChartDef def);

    QToolButton* Button() const { return btn_; }  // "btnChart"
    TReportChart* Chart() const { return chart_; }
    QSplitter* Splitter() const { return split_; }  // "splChart"
    bool Shown() const;

    // The chart as printed under a report (about 180 millimetres wide, 95
    // high or more for many lying bars); empty while it is hidden.
    QImage PrintPicture() const;

private:
    void saveState() const;

    TfrmBaseManager* page_;
    QToolButton* btn_ = nullptr;
    QSplitter* split_ = nullptr;
    QScrollArea* pane_ = nullptr;
    TReportChart* chart_ = nullptr;
};
