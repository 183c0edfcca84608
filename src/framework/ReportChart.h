#pragma once
// The chart under a report grid: bars (upright or lying) of the figures
// ChartData draws from the grid's rows, lines over them, rates on a second
// axis in percent. Value axes always take in 0; amounts are labelled in the
// money format of the settings, and a bar shows its value while the mouse
// is over it. The colours differ in lightness as well, so that they stay
// apart on a grey printout.
//
// The chart follows its record set: each time the rows are read again or
// sorted it is drawn anew (once the event loop runs, or at once when its
// figures are asked for).
#include "framework/ChartData.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

class QChart;
class QChartView;
class TRecordSet;

class TReportChart : public QWidget {
    Q_OBJECT
public:
    TReportChart(TChartDef def, TRecordSet* rows, QWidget* parent = nullptr);
    ~TReportChart() override;

    const TChartDef& Def() const { return def_; }
    // The figures as drawn now (drawn first when the rows changed since).
    const TChartData& Data();
    QChart* Chart();
    // Draws the chart again from the rows.
    void Redraw();
    // The chart painted into a picture of `size` pixels, on white.
    QImage Picture(const QSize& size);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void schedule();
    void rebuild();

    TChartDef def_;
    QPointer<TRecordSet> rows_;
    TChartData data_;
    QChartView* view_ = nullptr;
    bool dirty_ = true;
    bool queued_ = false;
};

// Bars of the rows' signs alone (sales above 0, returns below) share one
// place per category, the one on top of the other, so that a category's
// bars stand at its middle.
bool ChartStacksBars(const TChartDef& def);

struct TExportedSheet;

// Adds the chart of `def` to a workbook an export has just written: a sheet
// "图表数据" holding the figures `data` as the page drew them (the bars'
// texts, each series' values: amounts in the money format, rates in
// percent), and native charts over those cells on the exported sheet, laid
// out as the page lays them: the bars (lying ones read from the top, their
// value axis below), then the amounts drawn as lines and the rates each in
// a line chart of its own below.
void AddWorkbookChart(const TChartDef& def, const TChartData& data, const TExportedSheet& sheet);
