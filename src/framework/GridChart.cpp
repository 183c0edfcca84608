#include "framework/GridChart.h"

#include "ui/DataGrid.h"
#include "core/IniFile.h"
#include "core/RunState.h"
#include "framework/ReportChart.h"
#include "framework/UnitBaseManagerForm.h"

#include <QDir>
#include <QFileInfo>
#include <QScrollArea>
#include <QSplitter>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

const QString kChartSection = u"Chart"_s;

QString chartLayoutFile(const QString& pageName) { return AppPath + u"GridDB/"_s + pageName + u".db"_s; }

} // namespace

TGridChart::TGridChart(TfrmBaseManager* page, QFrame* bar, DataGrid* grid, TChartDef def)
    : QObject(page), page_(page)
{
    btn_ = TfrmBaseManager::AddToolButton(bar, u"btnChart"_s, u"图表"_s, u"在报表下方显示或隐藏图表"_s,
                                          QStyle::SP_FileDialogDetailedView);
    btn_->setCheckable(true);

    // The grid and the chart share a splitter where the grid was.
    auto* body = qobject_cast<QSplitter*>(grid->parentWidget());
    split_ = new QSplitter(Qt::Vertical);
    split_->setObjectName(u"splChart"_s);
    split_->setChildrenCollapsible(false);
    const int at = body ? body->indexOf(grid) : -1;
    if (body)
        body->replaceWidget(at, split_);
    split_->addWidget(grid);
    grid->show();
    // The chart in a pane that scrolls when the chart needs more height
    // than the pane has (many lying bars).
    pane_ = new QScrollArea(split_);
    pane_->setObjectName(u"scrChart"_s);
    pane_->setFrameShape(QFrame::NoFrame);
    pane_->setWidgetResizable(true);
    pane_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pane_->setMinimumHeight(160);
    chart_ = new TReportChart(std::move(def), grid->RecordSet());
    pane_->setWidget(chart_);
    split_->addWidget(pane_);
    split_->setStretchFactor(0, 3);
    split_->setStretchFactor(1, 2);
    if (body)
        body->setStretchFactor(at, 1);

    bool shown = false;
    QList<int> sizes;
    try {
        const TIniFile ini(chartLayoutFile(page_->objectName()));
        shown = ini.ReadBool(kChartSection, u"Visible"_s, false);
        for (const QString& n : ini.ReadString(kChartSection, u"Sizes"_s, QString()).split(u',', Qt::SkipEmptyParts))
            if (const int v = n.trimmed().toInt(); v > 0)
                sizes << v;
    } catch (...) {
        // An unreadable layout file leaves the chart hidden.
    }
    pane_->setVisible(shown);
    btn_->setChecked(shown);
    if (sizes.size() == 2)
        split_->setSizes(sizes);

    connect(btn_, &QToolButton::toggled, this, [this](bool on) {
        pane_->setVisible(on);
        // Shown the first time: two fifths of the height for the chart.
        const QList<int> now = split_->sizes();
        if (on && now.size() == 2 && now[1] < 200 && now[0] + now[1] > 400) {
            const int total = now[0] + now[1];
            split_->setSizes({total - total * 2 / 5, total * 2 / 5});
        }
        saveState();
    });
    connect(split_, &QSplitter::splitterMoved, this, [this] { saveState(); });
    page_->WorkbookAddition = [this](const TExportedSheet& sheet) {
        if (Shown())
            AddWorkbookChart(chart_->Def(), chart_->Data(), sheet);
    };
}

bool TGridChart::Shown() const { return chart_->isVisibleTo(page_); }

QImage TGridChart::PrintPicture() const
{
    if (!Shown())
        return QImage();
    // Printed about 180 by 95 millimetres wide: some 127 dots per inch, so
    // that the chart's texts print at a readable size; taller for many
    // lying bars, a line of text each.
    const int n = int(chart_->Data().categories.size());
    return chart_->Picture(QSize(900, chart_->Def().horizontal ? qMax(475, 120 + 22 * n) : 475));
}

void TGridChart::saveState() const
{
    try {
        const QString file = chartLayoutFile(page_->objectName());
        QDir().mkpath(QFileInfo(file).absolutePath());
        TIniFile ini(file);
        ini.WriteBool(kChartSection, u"Visible"_s, Shown());
        const QList<int> sizes = split_->sizes();
        if (Shown() && sizes.size() == 2 && sizes[0] > 0 && sizes[1] > 0)
            ini.WriteString(kChartSection, u"Sizes"_s, u"%1,%2"_s.arg(sizes[0]).arg(sizes[1]));
    } catch (...) {
        // The state is a convenience: a file that cannot be written keeps the old one.
    }
}
