/*
 * Draws the rows of a record set as a bar and line chart, and writes chart data into an exported
 * workbook as charts of its own. A reset of the record set only marks the widget's chart as stale;
 * it is rebuilt later from the event loop if visible, on the next show, or as soon as Chart, Data
 * or Picture needs it. A rebuild turns the rows into data_ and replaces all series and axes of the
 * one QChart. AddWorkbookChart works apart from the widget: it puts finished data on a separate
 * sheet and lets the workbook's charts refer to those cells.
 */
#include "framework/ReportChart.h"

#include "ui/GridExport.h"
#include "core/RunState.h"
#include "ui/UnitProcess.h"
#include "core/db/Money.h"
#include "core/db/TRecordSet.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QHorizontalBarSeries>
#include <QHorizontalStackedBarSeries>
#include <QStackedBarSeries>
#include <QLineSeries>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QHash>
#include <cmath>
#include <stdexcept>
#include <xlsxwriter.h>

using namespace Qt::StringLiterals;

namespace {

// Bars dark, light and middle; lines near black and dark red, dashed: apart
// in colour and in grey alike.
const QColor kBars[] = {QColor(31, 78, 121), QColor(244, 177, 131), QColor(127, 127, 127), QColor(169, 209, 142)};
const QColor kLines[] = {QColor(32, 32, 32), QColor(192, 0, 0)};

// Counts the characters after the point in the money format: "0.00" gives 2, a format without a
// point gives 0. The value axis uses it to decide on decimals.
int moneyDecimals()
{
    const QString f = gMoneySet.trimmed();
    const int dot = f.indexOf(u'.');
    return dot < 0 ? 0 : int(f.size() - dot - 1);
}

// An amount that Money::FromDouble cannot convert is shown as a default Money, and an empty money
// format falls back to two decimals.
QString moneyText(double v)
{
    return Money::FromDouble(v).value_or(Money()).Format(gMoneySet.isEmpty() ? u"0.00"_s : gMoneySet);
}

// A value axis over [lo, hi] that takes in 0, on round steps.
void placeRange(QValueAxis* axis, double lo, double hi)
{
    lo = std::min(lo, 0.0);
    hi = std::max(hi, 0.0);
    // With nothing but zeros the span would be 0 and log10 below would have no finite result, so
    // the axis gets a height of 1.
    if (lo == hi)
        hi = 1;
    // Aims at about five steps and rounds the step up to 1, 2, 2.5, 5 or 10 times a power of ten.
    // For -130 to 870 the span is 1000, raw is 200 and mag 100, so the step becomes 200. The ends
    // then move outwards to -200 and 1000, which makes six steps and seven ticks.
    const double span = hi - lo;
    const double raw = span / 5;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    double step = mag;
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (raw <= m * mag) {
            step = m * mag;
            break;
        }
    lo = std::floor(lo / step) * step;
    hi = std::ceil(hi / step) * step;
    axis->setRange(lo, hi);
    // The quotient is a double that may lie just beside a whole number, so it is rounded, not cut.
    // The extra tick is for the far end.
    axis->setTickCount(int(std::lround((hi - lo) / step)) + 1);
}

QFont chartFont(int delta = 0)
{
    // pointSize() is -1 for a font sized in pixels; the lower bound of 8 covers that as well as a
    // negative delta.
    QFont f = QApplication::font();
    f.setPointSize(qMax(8, f.pointSize() + delta));
    return f;
}

} // namespace

// The record set is not owned and may be null, which gives an empty chart. The connection has this
// widget as its context, so it ends with the widget.
TReportChart::TReportChart(TChartDef def, TRecordSet* rows, QWidget* parent)
    : QWidget(parent), def_(std::move(def)), rows_(rows)
{
    setObjectName(u"chReport"_s);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    view_ = new QChartView(new QChart, this);
    view_->setObjectName(u"chvReport"_s);
    view_->setRenderHint(QPainter::Antialiasing);
    view_->chart()->legend()->setAlignment(Qt::AlignBottom);
    view_->chart()->legend()->setFont(chartFont());
    view_->chart()->setMargins(QMargins(4, 4, 4, 4));
    lay->addWidget(view_);
    setMinimumHeight(160);
    if (rows_)
        connect(rows_, &TRecordSet::WasReset, this, [this] { schedule(); });
}

TReportChart::~TReportChart() = default;

// Brings a stale chart up to date first, so callers get current figures even while the widget is
// hidden and its queued rebuild was skipped.
QChart* TReportChart::Chart()
{
    if (dirty_)
        rebuild();
    return view_->chart();
}

const TChartData& TReportChart::Data()
{
    if (dirty_)
        rebuild();
    return data_;
}

// Rebuilds at once, visible or not. A call still queued by schedule() then finds dirty_ false and
// does nothing.
void TReportChart::Redraw()
{
    dirty_ = true;
    rebuild();
}

void TReportChart::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (dirty_)
        rebuild();
}

// Several resets in a row lead to one rebuild: the first queues a call, the others only leave
// dirty_ set. A hidden widget stays dirty until showEvent or a getter rebuilds it. queued_ is
// cleared before the rebuild, so that a reset during it can queue again.
void TReportChart::schedule()
{
    dirty_ = true;
    if (queued_)
        return;
    queued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            queued_ = false;
            if (dirty_ && isVisible())
                rebuild();
        },
        Qt::QueuedConnection);
}

void TReportChart::rebuild()
{
    // Cleared before the work, so that a show event arriving while rows are being fetched does not
    // start a second rebuild inside this one.
    dirty_ = false;
    // The chart sums every row of the result: the rest is read first.
    if (rows_ && rows_->CanFetchMore()) {
        // A database error while reading on is not passed to the caller; the chart is then built
        // from what the record set holds.
        try {
            TProgressRun work(u"图表"_s);
            work.SetStage(u"正在读取数据..."_s, rows_->TotalCount());
            rows_->FetchAll();
        } catch (const EDatabaseError&) {
        }
        // Should the fetch itself signal a reset, schedule() has set the flag again. The data is
        // only built below, so that reset is already covered.
        dirty_ = false;
    }
    data_ = rows_ ? BuildChartData(def_, *rows_) : TChartData{};
    QChart* chart = view_->chart();
    chart->removeAllSeries();
    // removeAxis hands ownership back to the caller, so each axis must be deleted here or it would
    // leak on every rebuild. The series go first, as they are attached to these axes.
    for (QAbstractAxis* a : chart->axes())
        chart->removeAxis(a), delete a;

    const Qt::Alignment catSide = def_.horizontal ? Qt::AlignLeft : Qt::AlignBottom;
    const Qt::Alignment valSide = def_.horizontal ? Qt::AlignBottom : Qt::AlignLeft;
    const Qt::Alignment rateSide = def_.horizontal ? Qt::AlignTop : Qt::AlignRight;

    // Lying bars read from the top: the first category goes last on the axis.
    QStringList cats = data_.categories;
    // Values must be turned round together with the categories, or bars would stand beside the
    // wrong names. A, B, C becomes C, B, A, which puts A at the top.
    auto ordered = [&](const QList<double>& v) {
        QList<double> out = v;
        if (def_.horizontal)
            std::reverse(out.begin(), out.end());
        return out;
    };
    if (def_.horizontal)
        std::reverse(cats.begin(), cats.end());

    auto* catAxis = new QBarCategoryAxis;
    catAxis->setObjectName(u"axCategory"_s);
    catAxis->append(cats.isEmpty() ? QStringList{QString()} : cats);
    catAxis->setTitleText(def_.categoryTitle);
    catAxis->setLabelsFont(chartFont(-1));
    // Many upright bars: their texts slanted, so that dates stay whole.
    if (!def_.horizontal && cats.size() > 6) {
        // Upright texts: a slanted one at either end would reach past the
        // plot and be left out. The axis keeps no room for its title under
        // long upright texts, so the texts go without it.
        catAxis->setLabelsAngle(-90);
        catAxis->setTruncateLabels(false);
        catAxis->setTitleVisible(false);
    }
    // Lying bars: a line of text for each name, their names whole rather
    // than cut to "…" (the pane scrolls when it is lower than that).
    if (def_.horizontal) {
        catAxis->setTruncateLabels(false);
        // Twelve names ask for 110 + 240 = 350 pixels; two would need 150 and stay at 160. It is
        // set anew on each rebuild, so the height can shrink again.
        setMinimumHeight(qMax(160, 110 + 20 * int(cats.size())));
    }
    catAxis->setTitleFont(chartFont());
    chart->addAxis(catAxis, catSide);

    auto* valAxis = new QValueAxis;
    valAxis->setObjectName(u"axValue"_s);
    valAxis->setTitleText(def_.valueTitle);
    valAxis->setLabelFormat(u"%.0f"_s);
    valAxis->setLabelsFont(chartFont(-1));
    valAxis->setTitleFont(chartFont());
    chart->addAxis(valAxis, valSide);

    QAbstractBarSeries* bars = nullptr;
    if (ChartStacksBars(def_))
        bars = def_.horizontal ? static_cast<QAbstractBarSeries*>(new QHorizontalStackedBarSeries)
                               : static_cast<QAbstractBarSeries*>(new QStackedBarSeries);
    else
        bars = def_.horizontal ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries)
                               : static_cast<QAbstractBarSeries*>(new QBarSeries);
    QList<std::pair<QLineSeries*, bool>> lines;  // with: on the rate axis
    double lo = 0, hi = 0, rlo = 0, rhi = 0;
    int barNo = 0;
    for (const TChartSeries& s : data_.series) {
        const QList<double> values = ordered(s.values);
        // Rates and amounts keep separate ranges, since a few percent would vanish on an axis
        // scaled for money.
        double& least = s.percent ? rlo : lo;
        double& most = s.percent ? rhi : hi;
        for (double v : values) {
            least = std::min(least, v);
            most = std::max(most, v);
        }
        if (!s.line) {
            auto* set = new QBarSet(s.title);
            set->append(values);
            set->setColor(kBars[barNo++ % 4]);
            set->setBorderColor(Qt::black);
            // Copied because the handler outlives the loop and its s. The captured set is also the
            // sender, so the connection ends when the set is deleted.
            const bool percent = s.percent;
            connect(set, &QBarSet::hovered, this, [set, percent](bool on, int i) {
                if (on)
                    QToolTip::showText(QCursor::pos(), set->label() + u"："_s +
                                                           (percent ? QString::number(set->at(i), 'f', 1) + u'%'
                                                                    : moneyText(set->at(i))));
                else
                    QToolTip::hideText();
            });
            bars->append(set);
            continue;
        }
        auto* line = new QLineSeries;
        line->setName(s.title);
        // A category's position on its axis is its index, so an upright chart takes (index, value)
        // and a lying one (value, index).
        for (int i = 0; i < values.size(); ++i)
            def_.horizontal ? line->append(values[i], i) : line->append(i, values[i]);
        // The size before the append serves as the line's number: colours go 0, 1, 0. Only a first
        // line that shows amounts stays solid.
        QPen pen(kLines[lines.size() % 2], 2.5);
        if (!lines.isEmpty() || s.percent)
            pen.setStyle(Qt::DashLine);
        line->setPen(pen);
        line->setPointsVisible(true);
        lines.append({line, s.percent});
    }
    // Bars first, so that the lines are drawn over them.
    if (bars->count() > 0) {
        chart->addSeries(bars);
        bars->attachAxis(catAxis);
        bars->attachAxis(valAxis);
    } else {
        // Never handed to the chart, so it is still owned here.
        delete bars;
    }
    QValueAxis* rateAxis = nullptr;
    for (const auto& [line, percent] : lines) {
        chart->addSeries(line);
        line->attachAxis(catAxis);
        if (!percent) {
            line->attachAxis(valAxis);
            continue;
        }
        // Made for the first rate line only, and named after it; further rate lines share this
        // axis. Without rates there is no such axis.
        if (!rateAxis) {
            rateAxis = new QValueAxis;
            rateAxis->setObjectName(u"axRate"_s);
            rateAxis->setTitleText(line->name() + u" (%)"_s);
            rateAxis->setLabelFormat(u"%.0f%%"_s);
            rateAxis->setLabelsFont(chartFont(-1));
            rateAxis->setTitleFont(chartFont());
            chart->addAxis(rateAxis, rateSide);
        }
        line->attachAxis(rateAxis);
    }
    placeRange(valAxis, lo, hi);
    const int dec = moneyDecimals();
    // Whole-number labels would repeat on a short axis. With "0.00" and amounts up to 4 the format
    // becomes "%.2f"; up to 870 it stays "%.0f".
    if (hi - lo < 10 && dec > 0)
        valAxis->setLabelFormat(u"%.%1f"_s.arg(qMin(dec, 2)));
    if (rateAxis)
        placeRange(rateAxis, rlo, rhi);
}

// Renders at the wanted size by resizing the live view and chart for a moment, then puts the shown
// size back. The painter has a block of its own so that it has finished with the image before the
// image is returned.
QImage TReportChart::Picture(const QSize& size)
{
    QChart* chart = Chart();
    QImage img(size, QImage::Format_ARGB32);
    img.fill(Qt::white);
    const QSize shown = view_->size();
    view_->resize(size);
    chart->resize(QSizeF(size));
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        view_->render(&p, QRectF(QPointF(0, 0), QSizeF(size)), QRect(QPoint(0, 0), size));
    }
    view_->resize(shown);
    chart->resize(QSizeF(shown));
    return img;
}

// Stacks only if at least two bar series are limited to a sign and none takes all values. Two
// signed series give true, a single one gives false, and one more bar series with TChartSign::All
// gives false at once. Lines do not count.
bool ChartStacksBars(const TChartDef& def)
{
    int signed_ = 0;
    for (const TChartSeriesDef& s : def.series) {
        if (s.line)
            continue;
        if (s.sign == TChartSign::All)
            return false;
        ++signed_;
    }
    return signed_ > 1;
}

namespace {

// Turns a column index from 0 into letters. There is no letter for zero, hence the c - 1: 0 gives
// A and 25 gives Z, while 26 becomes 27, yields A, leaves 1 and yields A again, so AA.
QString columnName(int c)
{
    QString s;
    for (++c; c > 0; c = (c - 1) / 26)
        s.prepend(QChar(u'A' + (c - 1) % 26));
    return s;
}

// Inside a quoted sheet name in a formula an apostrophe is written twice.
QString quotedSheet(const QString& name)
{
    QString n = name;
    return u'\'' + n.replace(u'\'', u"''"_s) + u'\'';
}

lxw_color_t rgbOf(const QColor& c) { return lxw_color_t((c.red() << 16) | (c.green() << 8) | c.blue()); }

void check(lxw_error err)
{
    if (err != LXW_NO_ERROR)
        throw std::runtime_error(lxw_strerror(err));
}

} // namespace

void AddWorkbookChart(const TChartDef& def, const TChartData& data, const TExportedSheet& x)
{
    // Leaves before the data sheet is added, so a workbook without a chart gets no empty sheet.
    if (def.IsEmpty() || data.IsEmpty() || !x.workbook || !x.sheet)
        return;
    lxw_worksheet* ds = workbook_add_worksheet(x.workbook, "图表数据");
    if (!ds)
        throw std::runtime_error("chart data sheet");
    const QString dsName = quotedSheet(u"图表数据"_s);
    const int n = int(data.categories.size());

    // Column A the bars' texts as the chart names them, then one column
    // per series: the figures as the page drew them, amounts in the money
    // format, rates in percent.
    lxw_format* titleFmt = workbook_add_format(x.workbook);
    format_set_bold(titleFmt);
    lxw_format* textFmt = workbook_add_format(x.workbook);
    format_set_num_format(textFmt, "@");
    const QString moneyFormat = WorkbookNumberFormat(gMoneySet.isEmpty() ? u"0.00"_s : gMoneySet);
    lxw_format* moneyFmt = workbook_add_format(x.workbook);
    format_set_num_format(moneyFmt, moneyFormat.toUtf8().constData());
    lxw_format* rateFmt = workbook_add_format(x.workbook);
    // The percent sign is quoted because a bare one makes the spreadsheet multiply by 100: 12.5
    // has to show as 12.5%, not 1250.0%.
    format_set_num_format(rateFmt, "0.0\"%\"");

    check(worksheet_write_string(ds, 0, 0, def.categoryTitle.toUtf8().constData(), titleFmt));
    int width = WorkbookTextWidth(def.categoryTitle);
    for (int i = 0; i < n; ++i) {
        check(worksheet_write_string(ds, lxw_row_t(i + 1), 0, data.categories[i].toUtf8().constData(), textFmt));
        width = qMax(width, WorkbookTextWidth(data.categories[i]));
    }
    check(worksheet_set_column(ds, 0, 0, qBound(6, width + 2, 80), nullptr));
    for (size_t s = 0; s < data.series.size(); ++s) {
        const TChartSeries& series = data.series[s];
        const lxw_col_t c = lxw_col_t(s + 1);
        lxw_format* fmt = series.percent ? rateFmt : moneyFmt;
        check(worksheet_write_string(ds, 0, c, series.title.toUtf8().constData(), titleFmt));
        width = WorkbookTextWidth(series.title);
        for (int i = 0; i < n; ++i) {
            // value(i) gives 0 where a series is shorter than the category list.
            const double v = series.values.value(i);
            check(worksheet_write_number(ds, lxw_row_t(i + 1), c, v, fmt));
            width = qMax(width, WorkbookTextWidth(series.percent ? QString::number(v, 'f', 1) + u'%' : moneyText(v)));
        }
        check(worksheet_set_column(ds, c, c, qBound(6, width + 2, 80), nullptr));
    }

    // Row 1 holds the titles, so the figures run from row 2 to n + 1: column 0 with 12 categories
    // gives $A$2:$A$13 on the data sheet.
    auto seriesRange = [&](int col) { return u"=%1!$%2$2:$%2$%3"_s.arg(dsName, columnName(col)).arg(n + 1); };
    const QByteArray cats = seriesRange(0).toUtf8();
    // The series of `percent` (rates) or the others that are drawn as
    // lines (`lines`) or bars, into a new chart of `type`.
    int barNo = 0, lineNo = 0;
    // Creates the chart only when the first fitting series turns up and returns null if there is
    // none, so no empty chart is added to the workbook. The colour counters live outside, so the
    // rate chart goes on where the amount lines stopped.
    auto addChart = [&](uint8_t type, bool percent, bool lines) -> lxw_chart* {
        lxw_chart* chart = nullptr;
        for (size_t s = 0; s < data.series.size(); ++s) {
            const TChartSeries& sd = data.series[s];
            if (sd.percent != percent || (!percent && sd.line != lines))
                continue;
            if (!chart) {
                chart = workbook_add_chart(x.workbook, type);
                if (!chart)
                    throw std::runtime_error("chart");
            }
            const int col = int(s) + 1;
            const QByteArray vals = seriesRange(col).toUtf8();
            lxw_chart_series* series = chart_add_series(chart, cats.constData(), vals.constData());
            const QByteArray name = u"=%1!$%2$1"_s.arg(dsName, columnName(col)).toUtf8();
            chart_series_set_name(series, name.constData());
            if (sd.line || percent) {
                lxw_chart_line pen{};
                pen.color = rgbOf(kLines[lineNo % 2]);
                pen.width = 2.25;
                if (lineNo++ > 0 || percent)
                    pen.dash_type = LXW_CHART_LINE_DASH_DASH;
                chart_series_set_line(series, &pen);
                chart_series_set_marker_type(series, LXW_CHART_MARKER_CIRCLE);
                continue;
            }
            lxw_chart_fill fill{rgbOf(kBars[barNo++ % 4]), 0, 0};
            chart_series_set_fill(series, &fill);
            lxw_chart_line border{};
            border.color = LXW_COLOR_BLACK;
            border.width = 0.5;
            chart_series_set_line(series, &border);
        }
        return chart;
    };
    // The axes as the page draws them. Lying bars: the category axis is the
    // upright one (y_axis of a bar chart), read from the top, with the value
    // axis kept at its foot.
    auto setAxes = [&](lxw_chart* chart, bool lying, const QString& valueTitle) {
        lxw_chart_axis* catAxis = lying ? chart->y_axis : chart->x_axis;
        lxw_chart_axis* valAxis = lying ? chart->x_axis : chart->y_axis;
        chart_axis_set_name(catAxis, def.categoryTitle.toUtf8().constData());
        chart_axis_set_name(valAxis, valueTitle.toUtf8().constData());
        // The title "%" doubles as the sign for a rate chart and selects the quoted percent
        // format.
        chart_axis_set_num_format(valAxis, (valueTitle == u"%"_s ? u"0\"%\""_s : moneyFormat).toUtf8().constData());
        if (lying) {
            chart_axis_set_reverse(catAxis);
            chart_axis_set_crossing_max(catAxis);
        }
        chart_legend_set_position(chart, LXW_CHART_LEGEND_BOTTOM);
    };

    // The bars, then the amounts drawn as lines and the rates each in a
    // line chart of its own below (the library draws no line over bars).
    const int at = int(x.fields.size()) + 1;
    lxw_chart_options place{};
    place.x_scale = 1.6;
    place.y_scale = 1.4;
    int row = 1;
    const auto insert = [&](lxw_chart* chart, bool lying, const QString& valueTitle) {
        if (!chart)
            return;
        setAxes(chart, lying, valueTitle);
        check(worksheet_insert_chart_opt(x.sheet, lxw_row_t(row), lxw_col_t(at), chart, &place));
        // Charts start at rows 1, 24 and 47. A missing one returns above, so the next moves up and
        // leaves no gap.
        row += 23;
    };
    const bool stacked = ChartStacksBars(def);
    const uint8_t barType = def.horizontal ? (stacked ? LXW_CHART_BAR_STACKED : LXW_CHART_BAR)
                                           : (stacked ? LXW_CHART_COLUMN_STACKED : LXW_CHART_COLUMN);
    insert(addChart(barType, false, false), def.horizontal, def.valueTitle);
    insert(addChart(LXW_CHART_LINE, false, true), false, def.valueTitle);
    insert(addChart(LXW_CHART_LINE, true, true), false, u"%"_s);
}
