/*
 * Fills a fixed-size dialog with a read-only grid over dm->dsQryShowWarning and, in a strip below
 * it, a hint and two buttons. The grid's layout is read in showEvent() and written in done(), both
 * under the object name, so that name has to be set before the first showing. Without dm the grid
 * stays unbound and both layout steps are skipped.
 */
#include "framework/Unit_ShowStockWarning.h"

#include "ui/DataGrid.h"
#include "ui/Dialogs.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "framework/UnitBaseManagerForm.h"
#include "ui/DmWindows.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

TfrmShowStockWarning::TfrmShowStockWarning(QWidget* parent)
    : TfrmBase(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmShowStockWarning"));
    setWindowTitle(QStringLiteral("库存警报"));
    setFixedSize(ClientWidth, ClientHeight);

    constexpr int buttonWidth = 90;
    constexpr int buttonHeight = 28;
    constexpr int bottom = 44; // the strip below the grid

    DBGrid = new DataGrid(this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->setGeometry(0, 0, ClientWidth, ClientHeight - bottom);
    DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid->SetRowHeight(20);
    DBGrid->horizontalHeader()->setFixedHeight(20);
    DBGrid->GridModel()->oddRowColor = QColor(247, 247, 247);
    if (dm)
        DBGrid->SetRecordSet(&dm->dsQryShowWarning);

    // Centres the row in the strip: 467 - 44 + (44 - 28) / 2 = 431, so the controls end at 459, 8
    // pixels above the edge.
    const int y = ClientHeight - bottom + (bottom - buttonHeight) / 2;
    Label1 = new QLabel(QStringLiteral("提示：在【系统管理】-【系统参数设置】中可以取消该窗口的显示 "), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(10, y, ClientWidth - 2 * buttonWidth - 40, buttonHeight);

    BitBtn1 = new QPushButton(QStringLiteral("导出Excel"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(ClientWidth - 2 * buttonWidth - 20, y, buttonWidth, buttonHeight);
    btnYes = new QPushButton(QStringLiteral("知道了"), this);
    btnYes->setObjectName(QStringLiteral("btnYes"));
    btnYes->setGeometry(ClientWidth - buttonWidth - 10, y, buttonWidth, buttonHeight);
    btnYes->setDefault(true);

    connect(BitBtn1, &QPushButton::clicked, this, &TfrmShowStockWarning::BitBtn1Click);
    connect(btnYes, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmShowStockWarning::showEvent(QShowEvent* e)
{
    TfrmBase::showEvent(e);
    // A spontaneous show event comes from the window system, for instance on restoring a minimised
    // window. Reading the layout again then would overwrite column changes made since the opening.
    if (!e->spontaneous() && dm)
        GetDBGridCol(objectName(), DBGrid);
}

void TfrmShowStockWarning::done(int r)
{
    // accept() and reject() both lead here, the title bar's close button by way of reject(), so
    // one override covers them.
    if (dm)
        SaveDBGridCol(objectName(), DBGrid);
    TfrmBase::done(r);
}

void TfrmShowStockWarning::BitBtn1Click()
{
    // The common grid export of the pages, on a bare page base.
    TfrmBaseManager exporter;
    exporter.ToExcel(DBGrid, DBGrid->RecordSet(), QStringLiteral("StockWarning"));
}
