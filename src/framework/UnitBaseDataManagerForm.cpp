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

// One row of the two-row toolbar: a frame with the toolbar's own layout,
// so that AddToolButton places the buttons in it.
QFrame* ToolRow(QFrame* bar)
{
    auto* row = new QFrame(bar);
    auto* lay = new QHBoxLayout(row);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addStretch(1);
    bar->layout()->addWidget(row);
    return row;
}

bool NamedIn(const QString& table, const QString& code)
{
    if (!dm)
        return false;
    QSqlQuery q = dm->ADOCon.Exec(QStringLiteral("SELECT BusBillCode FROM %1 WHERE BusBillCode = :sCode LIMIT 1").arg(table),
                                  {{QStringLiteral("sCode"), code.trimmed()}});
    return q.next();
}

} // namespace

TfrmBaseDataManager::TfrmBaseDataManager(QWidget* parent) : TfrmBaseManager(parent)
{
    layMain = CreatePageLayout();

    ttBar = CreateToolBar(this);
    // Two rows in place of the single row the toolbar starts with.
    delete ttBar->layout();
    auto* rows = new QVBoxLayout(ttBar);
    rows->setContentsMargins(2, 2, 2, 2);
    rows->setSpacing(0);
    QFrame* row1 = ToolRow(ttBar);
    QFrame* row2 = ToolRow(ttBar);

    const auto sized = [](QToolButton* b) {
        b->setMinimumSize(73, 44);
        return b;
    };
    const auto add = [&](QFrame* row, const QString& name) { return sized(AddRecordButton(row, name)); };
    btnAdd = sized(AddToolButton(row1, QStringLiteral("btnAdd"), QStringLiteral("     新开单     "),
                                 QStringLiteral("打开新增记录窗体"), QStyle::SP_FileIcon));
    btnMod = add(row1, QStringLiteral("btnMod"));
    btnDel = add(row1, QStringLiteral("btnDel"));
    btnView = add(row1, QStringLiteral("btnView"));
    btnRefresh = add(row1, QStringLiteral("btnRefresh"));
    btnExcel = add(row1, QStringLiteral("btnExcel"));
    btnPrint = add(row1, QStringLiteral("btnPrint"));
    btnSh = sized(AddToolButton(row1, QStringLiteral("btnSh"), QStringLiteral("审核"), QStringLiteral("过帐(审核)当前记录"),
                                QStyle::SP_DialogApplyButton));
    btnNoSh = sized(AddToolButton(row2, QStringLiteral("btnNoSh"), QStringLiteral("去审"),
                                  QStringLiteral("出帐(去审)当前记录"), QStyle::SP_DialogCancelButton));
    btnClose = add(row2, QStringLiteral("btnClose"));
    btnSet = add(row2, QStringLiteral("btnSet"));
    btnFirst = add(row2, QStringLiteral("btnFirst"));
    btnUp = add(row2, QStringLiteral("btnUp"));
    btnNext = add(row2, QStringLiteral("btnNext"));
    btnLast = add(row2, QStringLiteral("btnLast"));
    for (QToolButton* b : {btnFirst, btnUp, btnNext, btnLast})
        b->setVisible(false);
    layMain->addWidget(ttBar);

    splBody = CreateBodySplitter(this);
    splMain = new QSplitter(Qt::Vertical, splBody);
    splMain->setObjectName(QStringLiteral("splMain"));
    splMain->setChildrenCollapsible(false);
    DBGridMain = CreatePageGrid(splMain, QStringLiteral("DBGridMain"));
    splMain->addWidget(DBGridMain);
    splBody->addWidget(splMain);
    splBody->setStretchFactor(0, 1);
    layMain->addWidget(splBody, 1);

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
    for (QAction* a : {N10, N11, N12, N13})
        a->setVisible(false);

    connect(btnAdd, &QToolButton::clicked, this, [this] { AddRecord(); });
    connect(btnMod, &QToolButton::clicked, this, [this] { EditRecord(); });
    connect(btnDel, &QToolButton::clicked, this, [this] { DelRecord(); });
    connect(btnView, &QToolButton::clicked, this, [this] { ViewRecord(); });
    connect(btnRefresh, &QToolButton::clicked, this, [this] { RefreshRecord(); });
    connect(btnExcel, &QToolButton::clicked, this, [this] { btnExcelClick(); });
    connect(btnPrint, &QToolButton::clicked, this, [this] {
        if (ReadAllRows(DBGridMain))
            PrintRecord();
    });
    connect(btnSh, &QToolButton::clicked, this, [this] { ConfirRecord(); });
    connect(btnNoSh, &QToolButton::clicked, this, [this] { CancelRecord(); });
    connect(btnClose, &QToolButton::clicked, this, [this] { close(); });
    connect(btnSet, &QToolButton::clicked, this, [this] { btnSetClick(); });
    connect(btnFirst, &QToolButton::clicked, this, [this] { btnFirstClick(); });
    connect(btnUp, &QToolButton::clicked, this, [this] { btnUpClick(); });
    connect(btnNext, &QToolButton::clicked, this, [this] { btnNextClick(); });
    connect(btnLast, &QToolButton::clicked, this, [this] { btnLastClick(); });
    // A double click opens the document read-only, never for editing.
    connect(DBGridMain, &QAbstractItemView::doubleClicked, this, [this] {
        if (btnView->isEnabled())
            ViewRecord();
    });

    AttachPageGrid(DBGridMain);
}

TfrmBaseDataManager::~TfrmBaseDataManager() = default;

bool TfrmBaseDataManager::CheckSXSKBill(const QString& sBillCode) { return NamedIn(QStringLiteral("SXSK_2"), sBillCode); }

bool TfrmBaseDataManager::CheckJHFKBill(const QString& sBillCode) { return NamedIn(QStringLiteral("JHFK_2"), sBillCode); }

void TfrmBaseDataManager::btnExcelClick() { ToExcel(DBGridMain, DBGridMain->RecordSet(), windowTitle().trimmed()); }

void TfrmBaseDataManager::btnSetClick() { ChooseColumns(DBGridMain); }

void TfrmBaseDataManager::btnFirstClick() { StepRow(DBGridMain, TRowStep::First); }

void TfrmBaseDataManager::btnUpClick() { StepRow(DBGridMain, TRowStep::Prior); }

void TfrmBaseDataManager::btnNextClick() { StepRow(DBGridMain, TRowStep::Next); }

void TfrmBaseDataManager::btnLastClick() { StepRow(DBGridMain, TRowStep::Last); }
