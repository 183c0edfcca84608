/*
 * Shows a grid's columns as a check list and carries the ticks back to the grid. ShowMe() rebuilds
 * the list and runs the dialog modally, so its caller waits until the operator has saved or
 * cancelled. btnSaveClick() then finds the columns by title, not by position. The grid is not
 * owned: gGrid is a QPointer that turns null if the grid is destroyed meanwhile, and the update
 * loop is then skipped.
 */
#include "framework/Unit_SetColVisible.h"

#include "ui/DataGrid.h"
#include "ui/Dialogs.h"
#include "ui/UnitMsgDialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmSetCol::TfrmSetCol(QWidget* parent)
    : TfrmBase(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmSetCol"));
    setWindowTitle(QStringLiteral("表格列设置"));

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(8, 8, 8, 8);
    lView = new QTableWidget(0, 2, this);
    lView->setObjectName(QStringLiteral("lView"));
    lView->setHorizontalHeaderLabels({QStringLiteral("是否显示"), QStringLiteral("列名")});
    lView->verticalHeader()->hide();
    lView->verticalHeader()->setDefaultSectionSize(20);
    lView->setShowGrid(true);
    lView->setSelectionBehavior(QAbstractItemView::SelectRows);
    lView->setSelectionMode(QAbstractItemView::SingleSelection);
    lView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lView->horizontalHeader()->setSectionsMovable(false);
    lView->horizontalHeader()->setHighlightSections(false);
    lView->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lView->setColumnWidth(0, 70);
    lView->setColumnWidth(1, 170);
    // The width is both columns, the frame on either side and 20 spare pixels: a frame of 1 gives
    // 70 + 170 + 2 + 20 = 262.
    lView->setFixedSize(70 + 170 + 2 * lView->frameWidth() + 20, 320);
    lay->addWidget(lView);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnSave = new QPushButton(QStringLiteral("保存设置(&S)"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnCancel = new QPushButton(QStringLiteral("取消设置(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    lay->addLayout(buttons);
    // The layout keeps the dialog at its size hint, so the operator cannot resize it.
    lay->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnSave, &QPushButton::clicked, this, &TfrmSetCol::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmSetCol::btnCancelClick);
}

TfrmSetCol::~TfrmSetCol() { gGrid = nullptr; }

void TfrmSetCol::ShowMe(DataGrid* dbgrid)
{
    if (!dbgrid)
        return;
    gGrid = dbgrid;
    // Drops the rows of an earlier call together with their items, so one dialog can serve several
    // grids in turn.
    lView->setRowCount(0);
    for (int pos = 0; pos < dbgrid->ColumnCount(); ++pos) {
        const int row = lView->rowCount();
        lView->insertRow(row);
        auto* check = new QTableWidgetItem;
        // The box can be ticked despite NoEditTriggers, because toggling a check state opens no
        // editor.
        check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        check->setCheckState(dbgrid->ColumnVisible(pos) ? Qt::Checked : Qt::Unchecked);
        // The table takes ownership of the item.
        lView->setItem(row, 0, check);
        auto* title = new QTableWidgetItem(dbgrid->ColumnTitle(pos));
        title->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        lView->setItem(row, 1, title);
    }
    if (lView->rowCount() > 0)
        lView->selectRow(0);
    ExecModal(*this);
}

void TfrmSetCol::btnSaveClick()
{
    // Answering no returns with the ticks kept and the dialog still open.
    if (!ShowQuestion(QStringLiteral("确定要设置当前的列参数吗？")))
        return;
    if (DataGrid* grid = gGrid.data()) {
        for (int i = 0; i < lView->rowCount(); ++i) {
            const QString text = lView->item(i, 1)->text().trimmed();
            const bool shown = lView->item(i, 0)->checkState() == Qt::Checked;
            // The search does not stop at the first match, so columns sharing a title are set
            // together and the lowest row decides: with "Qty" ticked in row 2 and unticked in row
            // 5, both columns end up hidden.
            for (int pos = 0; pos < grid->ColumnCount(); ++pos)
                if (grid->ColumnTitle(pos).trimmed() == text)
                    grid->SetColumnVisible(pos, shown);
        }
    }
    ShowInfo(QStringLiteral("设置成功。"));
    accept();
}

// The grid is changed only on saving, so there is nothing to undo here.
void TfrmSetCol::btnCancelClick() { reject(); }
