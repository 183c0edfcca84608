#pragma once
// The business overview page (经营概况): for a month (本月 by default) a
// tile per figure with the change against the month before and the same
// month a year before, the 12-month trend of sales and gross profit as a
// chart, and the month's top goods and customers. A tile or a list opens
// the report page its figure comes from, set to the same period. The
// figures and their rules live in queries/BusinessOverview.h.
#include "framework/UnitBaseManagerForm.h"
#include "core/db/TRecordSet.h"
#include "queries/BusinessOverview.h"

#include <QMap>

class DataGrid;
class QDateEdit;
class QFrame;
class QLabel;
class QPushButton;
class QToolButton;
class TReportChart;

class TfrmJYGK : public TfrmBaseManager {
    Q_OBJECT
public:
    explicit TfrmJYGK(QWidget* parent = nullptr);
    ~TfrmJYGK() override;

    QFrame* ttBar;
    QToolButton* btnRefresh;  // "刷新"
    QToolButton* btnClose;    // "退出"
    QDateEdit* dMonth;        // the month shown
    QLabel* lbCompare;        // what the changes compare with

    // The tiles by figure, each a button named after its definition.
    QPushButton* Tile(TOverviewTile tile) const { return tiles_.value(tile); }
    // The value text of a tile as shown.
    QString TileText(TOverviewTile tile) const;
    // The figures as last read (this month, the month before, a year before).
    TOverviewFigures Figures(TOverviewTile tile) const { return figures_.value(tile); }

    TReportChart* chTrend;
    DataGrid* gdGoods;
    DataGrid* gdCustomers;
    TRecordSet& TrendRows() { return trend_; }
    TRecordSet& GoodsRows() { return goods_; }
    TRecordSet& CustomerRows() { return customers_; }

    // The month shown.
    TReportPeriod Month() const;
    // Reads every figure again for the month of dMonth: the tiles first,
    // shown at once, then the trend and the two lists; false after a
    // failure (shown). Not started again while it runs.
    bool RefreshRecord();

    // A tile clicked: the page of its figure opened with the tile's period
    // (the stock warning: its box); refused as the menu refuses when the
    // operator may not open that page.
    void TileClick(TOverviewTile tile);
    // A list row double-clicked: the list's page opened for the month.
    void OpenListPage(const QString& pageClass);

private:
    void showFigures();
    // What changed shown now, while the refresh goes on.
    void paintNow();

    QMap<TOverviewTile, QPushButton*> tiles_;
    struct TTileLabels {
        QLabel *value, *previous, *lastYear;
    };
    QMap<TOverviewTile, TTileLabels> labels_;
    QMap<TOverviewTile, TOverviewFigures> figures_;
    TRecordSet trend_, goods_, customers_;
    bool refreshing_ = false;
    bool refreshed_ = false;  // a refresh began since the page was made
};
