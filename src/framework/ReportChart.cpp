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

int moneyDecimals()
{
    const QString f = gMoneySet.trimmed();
    const int dot = f.indexOf(u'.');
    return dot < 0 ? 0 : int(f.size() - dot - 1);
}

QString moneyText(double v)
{
    return Money::FromDouble(v).value_or(Money()).Format(gMoneySet.isEmpty() ? u"0.00"_s : gMoneySet);
}

// A value axis over [lo, hi] that takes in 0, on round steps.
void placeRange(QValueAxis* axis, double lo, double hi)
{
    lo = std::min(lo, 0.0);
    hi = std::max(hi, 0.0);
    if (lo == hi)
        hi = 1;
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
    axis->setTickCount(int(std::lround((hi - lo) / step)) + 1);
}

QFont chartFont(int delta = 0)
{
    QFont f = QApplication::font();
    f.setPointSize(qMax(8, f.pointSize() + delta));
    return f;
}

} // namespace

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
    dirty_ = false;
    // The chart sums every row of the result: the rest is read first.
    if (rows_ && rows_->CanFetchMore()) {
        try {
            TProgressRun work(u"图表"_s);
            work.SetStage(u"正在读取数据..."_s, rows_->TotalCount());
            rows_->FetchAll();
        } catch (const EDatabaseError&) {
        }
        dirty_ = false;
    }
    data_ = rows_ ? BuildChartData(def_, *rows_) : TChartData{};
    QChart* chart = view_->chart();
    chart->removeAllSeries();
    for (QAbstractAxis* a : chart->axes())
        chart->removeAxis(a), delete a;

    const Qt::Alignment catSide = def_.horizontal ? Qt::AlignLeft : Qt::AlignBottom;
    const Qt::Alignment valSide = def_.horizontal ? Qt::AlignBottom : Qt::AlignLeft;
    const Qt::Alignment rateSide = def_.horizontal ? Qt::AlignTop : Qt::AlignRight;

    // Lying bars read from the top: the first category goes last on the axis.
    QStringList cats = data_.categories;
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
        // plot and be left out.
        catAxis->setLabelsAngle(-90);
        catAxis->setTruncateLabels(false);
    }
    // Lying bars: a line of text for each name, their names whole rather
    // than cut to "…" (the pane scrolls when it is lower than that).
    if (def_.horizontal) {
        catAxis->setTruncateLabels(false);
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

    QAbstractBarSeries* bars = def_.horizontal ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries)
                                               : static_cast<QAbstractBarSeries*>(new QBarSeries);
    QList<std::pair<QLineSeries*, bool>> lines;  // with: on the rate axis
    double lo = 0, hi = 0, rlo = 0, rhi = 0;
    int barNo = 0;
    for (const TChartSeries& s : data_.series) {
        const QList<double> values = ordered(s.values);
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
        for (int i = 0; i < values.size(); ++i)
            def_.horizontal ? line->append(values[i], i) : line->append(i, values[i]);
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
    if (hi - lo < 10 && dec > 0)
        valAxis->setLabelFormat(u"%.%1f"_s.arg(qMin(dec, 2)));
    if (rateAxis)
        placeRange(rateAxis, rlo, rhi);
}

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

namespace {

QString columnName(int c)
{
    QString s;
    for (++c; c > 0; c = (c - 1) / 26)
        s.prepend(QChar(u'A' + (c - 1) % 26));
    return s;
}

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
    if (def.IsEmpty() || data.IsEmpty() || !x.workbook || !x.sheet || !x.records)
        return;
    const TRecordSet& rs = *x.records;
    const int records = rs.RecordCount();

    // The sheet column of each field the chart reads; fields the grid does
    // not show are written after the exported columns.
    QHash<QString, int> column;
    for (int c = 0; c < x.fields.size(); ++c)
        if (!x.fields[c].isEmpty() && !column.contains(x.fields[c].toLower()))
            column.insert(x.fields[c].toLower(), c);
    int next = int(x.fields.size());
    const QString keyField = def.key.isEmpty() ? def.category : def.key;
    QStringList needed{def.category, keyField};
    for (const TChartSeriesDef& s : def.series) {
        needed << s.field;
        if (!s.divisor.isEmpty())
            needed << s.divisor;
    }
    for (const QString& f : needed) {
        if (column.contains(f.toLower()))
            continue;
        const int fi = rs.FieldIndex(f);
        if (fi < 0)
            return;
        const int c = next++;
        column.insert(f.toLower(), c);
        check(worksheet_write_string(x.sheet, 0, lxw_col_t(c), f.toUtf8().constData(), nullptr));
        const TFieldKind kind = rs.Field(fi).kind;
        const bool number = kind == TFieldKind::Money || kind == TFieldKind::Price || kind == TFieldKind::Count ||
                            kind == TFieldKind::Integer;
        for (int r = 0; r < records; ++r) {
            const QVariant v = rs.Value(r, fi);
            if (!v.isValid() || v.isNull())
                continue;
            if (number)
                check(worksheet_write_number(x.sheet, lxw_row_t(r + 1), lxw_col_t(c),
                                             kind == TFieldKind::Integer ? double(v.toLongLong())
                                                                         : Money::fromVariant(v).toDouble(),
                                             nullptr));
            else
                check(worksheet_write_string(x.sheet, lxw_row_t(r + 1), lxw_col_t(c),
                                             rs.DisplayText(r, fi).toUtf8().constData(), nullptr));
        }
    }
    const QString src = quotedSheet(x.sheetName);
    auto range = [&](const QString& field) {
        const QString c = columnName(column.value(field.toLower()));
        return u"%1!$%2$2:$%2$%3"_s.arg(src, c).arg(records + 1);
    };
    // The rows of a bar are those of its key.
    const QString catRange = range(keyField);

    lxw_worksheet* ds = workbook_add_worksheet(x.workbook, "图表数据");
    if (!ds)
        throw std::runtime_error("chart data sheet");
    const QString dsName = quotedSheet(u"图表数据"_s);
    const int n = int(data.categories.size());
    const int lastRow = n + 1;  // spreadsheet row of the last category

    check(worksheet_write_string(ds, 0, 0, def.categoryTitle.toUtf8().constData(), nullptr));
    // Column A: the category, taken from its first exported cell (so that
    // dates stay dates and numbers numbers for the sums below); a name that
    // two bars share as the chart tells them apart.
    const auto cell = [&](const QString& field, int row) {
        return u"%1!$%2$%3"_s.arg(src, columnName(column.value(field.toLower()))).arg(row + 2);
    };
    for (int i = 0; i < n; ++i) {
        const int first = data.firstRows[i];
        if (first < 0 || data.names[i].isEmpty()) {
            check(worksheet_write_string(ds, lxw_row_t(i + 1), 0, data.categories[i].toUtf8().constData(), nullptr));
            continue;
        }
        if (data.names[i] != rs.DisplayText(first, rs.FieldIndex(def.category)).trimmed()) {
            check(worksheet_write_string(ds, lxw_row_t(i + 1), 0, data.names[i].toUtf8().constData(), nullptr));
            continue;
        }
        const QString f = u"="_s + cell(def.category, first);
        check(worksheet_write_formula_str(ds, lxw_row_t(i + 1), 0, f.toUtf8().constData(), nullptr,
                                          data.names[i].toUtf8().constData()));
    }

    // The sum of `field` over the rows of category i (its sign only): those
    // whose key is that of the category's first row.
    auto sumOf = [&](const QString& field, TChartSign sign, int i) {
        const QString crit = data.keys[i].isEmpty() ? u"\"\""_s
                             : def.key.isEmpty()    ? u"$A$%1"_s.arg(i + 2)
                                                    : cell(keyField, data.firstRows[i]);
        const QString vals = range(field);
        if (sign == TChartSign::All)
            return u"SUMIF(%1,%2,%3)"_s.arg(catRange, crit, vals);
        return u"SUMIFS(%1,%2,%3,%1,\"%4\")"_s.arg(vals, catRange, crit, sign == TChartSign::Positive ? u">0"_s
                                                                                                     : u"<0"_s);
    };
    auto totalOf = [&](const QString& field, TChartSign sign) {
        if (sign == TChartSign::All)
            return u"SUM(%1)"_s.arg(range(field));
        return u"SUMIF(%1,\"%2\")"_s.arg(range(field), sign == TChartSign::Positive ? u">0"_s : u"<0"_s);
    };

    // One column per series; a rate's numerator and divisor in two columns
    // after them.
    int helper = int(def.series.size()) + 1;
    QList<int> seriesColumn;
    for (size_t s = 0; s < def.series.size(); ++s) {
        const TChartSeriesDef& sd = def.series[s];
        const int c = int(s) + 1;
        seriesColumn << c;
        check(worksheet_write_string(ds, 0, lxw_col_t(c), sd.title.toUtf8().constData(), nullptr));
        int numCol = c, divCol = -1;
        if (!sd.divisor.isEmpty()) {
            numCol = helper++;
            divCol = helper++;
            check(worksheet_write_string(ds, 0, lxw_col_t(numCol), sd.field.toUtf8().constData(), nullptr));
            check(worksheet_write_string(ds, 0, lxw_col_t(divCol), sd.divisor.toUtf8().constData(), nullptr));
        }
        for (int i = 0; i < n; ++i) {
            const bool others = data.folded && i == n - 1;
            const QString kept = u"%1$2:%1$%2"_s;  // the kept categories above the folded row
            auto cellSum = [&](const QString& field, TChartSign sign, int col) {
                if (!others)
                    return u"="_s + sumOf(field, sign, i);
                const QString colText = columnName(col);
                return u"="_s + totalOf(field, sign) + u"-SUM("_s + kept.arg(colText).arg(n) + u')';
            };
            const lxw_row_t row = lxw_row_t(i + 1);
            const double shown = data.series[s].values[i];
            if (divCol < 0) {
                check(worksheet_write_formula_num(ds, row, lxw_col_t(c),
                                                  cellSum(sd.field, sd.sign, c).toUtf8().constData(), nullptr, shown));
                continue;
            }
            check(worksheet_write_formula(ds, row, lxw_col_t(numCol),
                                          cellSum(sd.field, sd.sign, numCol).toUtf8().constData(), nullptr));
            check(worksheet_write_formula(ds, row, lxw_col_t(divCol),
                                          cellSum(sd.divisor, TChartSign::All, divCol).toUtf8().constData(), nullptr));
            const QString num = columnName(numCol) + QString::number(i + 2);
            const QString div = columnName(divCol) + QString::number(i + 2);
            const QString rate = u"=IF(%2=0,0,100*%1/%2)"_s.arg(num, div);
            check(worksheet_write_formula_num(ds, row, lxw_col_t(c), rate.toUtf8().constData(), nullptr, shown));
        }
    }

    auto seriesRange = [&](int col) { return u"=%1!$%2$2:$%2$%3"_s.arg(dsName, columnName(col)).arg(lastRow); };
    const QByteArray cats = seriesRange(0).toUtf8();
    auto addChart = [&](uint8_t type, bool percent) -> lxw_chart* {
        lxw_chart* chart = nullptr;
        int barNo = 0;
        for (size_t s = 0; s < def.series.size(); ++s) {
            if (data.series[s].percent != percent)
                continue;
            if (!chart) {
                chart = workbook_add_chart(x.workbook, type);
                if (!chart)
                    throw std::runtime_error("chart");
            }
            const QByteArray vals = seriesRange(seriesColumn[int(s)]).toUtf8();
            lxw_chart_series* series = chart_add_series(chart, cats.constData(), vals.constData());
            const QByteArray name = u"=%1!$%2$1"_s.arg(dsName, columnName(seriesColumn[int(s)])).toUtf8();
            chart_series_set_name(series, name.constData());
            if (!percent) {
                lxw_chart_fill fill{rgbOf(kBars[barNo++ % 4]), 0, 0};
                chart_series_set_fill(series, &fill);
                lxw_chart_line border{};
                border.color = LXW_COLOR_BLACK;
                border.width = 0.5;
                chart_series_set_line(series, &border);
            }
        }
        if (!chart)
            return nullptr;
        lxw_chart_axis* catAxis = chart->x_axis;
        lxw_chart_axis* valAxis = chart->y_axis;
        chart_axis_set_name(catAxis, def.categoryTitle.toUtf8().constData());
        chart_axis_set_name(valAxis, (percent ? u"%"_s : def.valueTitle).toUtf8().constData());
        if (def.horizontal && type == LXW_CHART_BAR)
            chart_axis_set_reverse(catAxis);
        chart_legend_set_position(chart, LXW_CHART_LEGEND_BOTTOM);
        return chart;
    };
    const int at = next + 1;
    lxw_chart_options place{};
    place.x_scale = 1.6;
    place.y_scale = 1.4;
    if (lxw_chart* bars = addChart(def.horizontal ? LXW_CHART_BAR : LXW_CHART_COLUMN, false))
        check(worksheet_insert_chart_opt(x.sheet, 1, lxw_col_t(at), bars, &place));
    if (lxw_chart* rates = addChart(LXW_CHART_LINE, true))
        check(worksheet_insert_chart_opt(x.sheet, 24, lxw_col_t(at), rates, &place));
}
