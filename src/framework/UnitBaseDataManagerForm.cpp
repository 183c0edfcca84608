/*
 * Builds the common window of the document lists: the toolbar, the document grid and its popup
 * menu, and the wiring from the buttons to the record operations. The buttons come first, because
 * the popup items are created from them, and the grid comes before the menu attached to it. The
 * vertical splitter around the grid leaves derived lists room for a second grid below. Two lookups
 * also tell whether a document number is named in a settlement table.
 */
#include "framework/UnitBaseDataManagerForm.h"

#include "ui/DataGrid.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "core/db/TRecordSet.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Tells whether `table` has a row with this BusBillCode; one row is enough, hence LIMIT 1.
bool NamedIn(const QString& table, const QString& code)
{
    // Without the data module the answer is false, the same as for a number that was not found.
    if (!dm)
        return false;
    // A table name cannot be a bound parameter, so it is put into the text and must be a fixed
    // name from the code, as both callers pass; the number, which is data, is bound, with outer
    // blanks removed.
    QSqlQuery q = dm->ADOCon.Exec(QStringLiteral("SELECT BusBillCode FROM %1 WHERE BusBillCode = :sCode LIMIT 1").arg(table),
                                  {{QStringLiteral("sCode"), code.trimmed()}});
    return q.next();
}

} // namespace

TfrmBaseDataManager::TfrmBaseDataManager(QWidget* parent) : TfrmBaseRecordManager(parent)
{
    // One row: the eleven shown buttons take some 830 pixels, so that the
    // toolbar fits a laptop screen (1366 pixels) and the smallest main
    // window alike.
    btnAdd = AddToolButton(ttBar, QStringLiteral("btnAdd"), QStringLiteral("     新开单     "),
                           QStringLiteral("打开新增记录窗体"), QStyle::SP_FileIcon);
    // Collects the buttons in toolbar order: 1 + 6 + 2 + 6 makes 15, of which the four navigation
    // buttons are hidden below, leaving eleven.
    QList<QToolButton*> buttons{btnAdd};
    buttons += AddRecordButtons(ttBar, {"btnMod", "btnDel", "btnView", "btnRefresh", "btnExcel", "btnPrint"});
    btnSh = AddToolButton(ttBar, QStringLiteral("btnSh"), QStringLiteral("审核"), QStringLiteral("过帐(审核)当前记录"),
                          QStyle::SP_DialogApplyButton);
    btnNoSh = AddToolButton(ttBar, QStringLiteral("btnNoSh"), QStringLiteral("去审"),
                            QStringLiteral("出帐(去审)当前记录"), QStyle::SP_DialogCancelButton);
    buttons += {btnSh, btnNoSh};
    buttons += AddRecordButtons(ttBar, {"btnClose", "btnSet", "btnFirst", "btnUp", "btnNext", "btnLast"});
    // Eleven buttons of at least 73 pixels take 803, which with the spacing gives the width named
    // above; a wider minimum or another button uses up that reserve.
    for (QToolButton* b : buttons)
        b->setMinimumSize(73, 44);
    // Hidden, not left out: the popup items N10 to N13 still refer to these buttons.
    for (QToolButton* b : {btnFirst, btnUp, btnNext, btnLast})
        b->setVisible(false);

    splMain = new QSplitter(Qt::Vertical, splBody);
    splMain->setObjectName(QStringLiteral("splMain"));
    // Keeps the operator from dragging a grid down to nothing.
    splMain->setChildrenCollapsible(false);
    DBGridMain = CreatePageGrid(splMain, QStringLiteral("DBGridMain"));
    splMain->addWidget(DBGridMain);
    splBody->addWidget(splMain);
    splBody->setStretchFactor(0, 1);
    AttachPageGrid(DBGridMain);

    // Each item is handed the toolbar button it stands for, so all the buttons must exist by now.
    PopupMenu = CreateGridPopup(DBGridMain);
    N1 = AddPopupItem(PopupMenu, QStringLiteral("N1"), QStringLiteral("新增单据"), btnAdd, QKeySequence(Qt::CTRL | Qt::Key_A));
    N2 = AddPopupItem(PopupMenu, QStringLiteral("N2"), QStringLiteral("修改单据"), btnMod, QKeySequence(Qt::CTRL | Qt::Key_M));
    N3 = AddPopupItem(PopupMenu, QStringLiteral("N3"), QStringLiteral("删除单据"), btnDel, QKeySequence(Qt::CTRL | Qt::Key_D));
    N4 = AddPopupItem(PopupMenu, QStringLiteral("N4"), QStringLiteral("查看单据"), btnView);
    N5 = AddPopupItem(PopupMenu, QStringLiteral("N5"), QStringLiteral("刷新单据"), btnRefresh);
    PopupMenu->addSeparator();
    N7 = AddPopupItem(PopupMenu, QStringLiteral("N7"), QStringLiteral("导出EXCEL文件"), btnExcel);
    N8 = AddPopupItem(PopupMenu, QStringLiteral("N8"), QStringLiteral("打印报表"), btnPrint);
    PopupMenu->addSeparator();
    N10 = AddPopupItem(PopupMenu, QStringLiteral("N10"), QStringLiteral("定位到首笔单据"), btnFirst);
    N11 = AddPopupItem(PopupMenu, QStringLiteral("N11"), QStringLiteral("定位到上笔单据"), btnUp);
    N12 = AddPopupItem(PopupMenu, QStringLiteral("N12"), QStringLiteral("定位到下笔单据"), btnNext);
    N13 = AddPopupItem(PopupMenu, QStringLiteral("N13"), QStringLiteral("定位到尾笔单据"), btnLast);
    N15 = AddPopupItem(PopupMenu, QStringLiteral("N15"), QStringLiteral("审核当前单据"), btnSh, QKeySequence(Qt::CTRL | Qt::Key_S));
    N16 = AddPopupItem(PopupMenu, QStringLiteral("N16"), QStringLiteral("去审当前单据"), btnNoSh,
                       QKeySequence(Qt::CTRL | Qt::Key_O));
    PopupMenu->addSeparator();
    N18 = AddPopupItem(PopupMenu, QStringLiteral("N18"), QStringLiteral("关闭当前窗口"), btnClose);
    // Hidden in step with their four toolbar buttons; showing one set again calls for the other
    // too.
    for (QAction* a : {N10, N11, N12, N13})
        a->setVisible(false);

    ConnectRecordButtons();
    connect(btnRefresh, &QToolButton::clicked, this, [this] { RefreshRecord(); });
    connect(btnSh, &QToolButton::clicked, this, [this] { ConfirRecord(); });
    connect(btnNoSh, &QToolButton::clicked, this, [this] { CancelRecord(); });
    // A double click opens the document read-only, never for editing.
    connect(DBGridMain, &QAbstractItemView::doubleClicked, this, [this] {
        // A double click does not pass through the button, so its enabled state is asked here;
        // while btnView is disabled nothing opens.
        if (btnView->isEnabled())
            ViewRecord();
    });
}

TfrmBaseDataManager::~TfrmBaseDataManager() = default;

// True when at least one row of SXSK_2 carries the number, however many there are.
bool TfrmBaseDataManager::CheckSXSKBill(const QString& sBillCode) { return NamedIn(QStringLiteral("SXSK_2"), sBillCode); }

// The same question put to JHFK_2.
bool TfrmBaseDataManager::CheckJHFKBill(const QString& sBillCode) { return NamedIn(QStringLiteral("JHFK_2"), sBillCode); }
