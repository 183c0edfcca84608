#pragma once
// The chart under a report grid, without widgets: what a page charts (its
// descriptor, data only) and the figures drawn from the rows the grid
// already holds, in their current order. Categories keep the order in which
// they first appear among the rows, so the chart follows the grid's sort;
// values are the sums of the rows of each category. A category is the
// row's key (a partner's or an account's code) where the chart names one,
// shown by its name: two partners of one name stay two bars, one partner
// under two names one, one code in two letter cases (as the account set
// compares codes) one.
//
//   TChartDef c;
//   c.category = u"客户名称"_s;
//   c.key = u"客户简码"_s;
//   c.series = {ChartBars(u"销售额"_s, u"销售额"_s)};
//   c.top = 20;
//   TChartData d = BuildChartData(c, rows);
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

class TRecordSet;

// Which rows' values a series sums: all, or only the positive or negative
// ones (sales and returns drawn as their own bars).
enum class TChartSign { All, Positive, Negative };

struct TChartSeriesDef {
    QString title;    // the legend's text
    QString field;    // the summed field
    // Not empty: the series is the percentage sum(field) / sum(divisor)
    // (a rate, drawn on the second axis).
    QString divisor;
    TChartSign sign = TChartSign::All;
    bool line = false;  // a line over the bars, else bars
};

struct TChartDef {
    QString category;       // the field that names a bar
    // The field that tells the bars apart (a code or id); "": the
    // category's own text. A bar is named by its first row's category.
    QString key;
    QString categoryTitle;  // the category axis's title
    QString valueTitle;     // the value axis's title ("金额")
    std::vector<TChartSeriesDef> series;
    bool horizontal = false;  // bars laid along the category axis upright
    // Above 0: only the categories with the largest sums of the first
    // series, that many, in the rows' order; the others as one bar "其他".
    int top = 0;
    // The category texts carry their share of the first series' total.
    bool share = false;
    // The text of rows whose category is blank.
    QString blankCategory = QStringLiteral("未分类");

    bool IsEmpty() const { return category.isEmpty() || series.empty(); }
};

// A series of bars summing `field` (of rows of that sign).
TChartSeriesDef ChartBars(const QString& title, const QString& field, TChartSign sign = TChartSign::All);
// A line summing `field`, or the percentage field / divisor.
TChartSeriesDef ChartLine(const QString& title, const QString& field, const QString& divisor = {});

struct TChartSeries {
    QString title;
    QList<double> values;  // per category; amounts in units, rates in percent
    bool line = false;
    bool percent = false;  // a rate on the second axis
};

struct TChartData {
    // The texts on the axis; a name that two bars share carries the key of
    // each: "甲公司 (C1)".
    QStringList categories;
    // Per category: its key as the rows hold it ("" for blank ones; the
    // category's text without a key field) and the first row that holds
    // it; "" and -1 for the folded "其他".
    QStringList keys;
    // Per category: its text without its share, the category's text of its
    // first row or, told apart, with the key ("" for blank ones and for
    // "其他").
    QStringList names;
    QList<int> firstRows;
    bool folded = false;  // the last category is "其他"
    // The total of each series over all rows (its sign only), in units.
    QList<double> totals;
    std::vector<TChartSeries> series;
    bool IsEmpty() const { return categories.isEmpty(); }
};

// The text "其他" under which the categories beyond the top ones are summed.
QString ChartOthersText();

// The figures of `def` over the rows of `rows` in their order; empty when
// the record set is closed, holds no row or lacks a field the chart names.
TChartData BuildChartData(const TChartDef& def, const TRecordSet& rows);
