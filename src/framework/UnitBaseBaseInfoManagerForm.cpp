#include "framework/UnitBaseBaseInfoManagerForm.h"

#include "ui/DataGrid.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "core/db/TRecordSet.h"
#include "framework/SearchClause.h"
#include "framework/Unit_SetColVisible.h"

#include <QMenu>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

TfrmBaseBaseInfoManager::TfrmBaseBaseInfoManager(QWidget* parent) : TfrmBaseManager(parent)
{
    layMain = new QVBoxLayout(this);
    layMain->setContentsMargins(0, 0, 0, 0);
    layMain->setSpacing(0);

    ttBar = CreateToolBar(this);
    btnAdd = AddToolButton(ttBar, QStringLiteral("btnAdd"), QStringLiteral("      新增      "),
                           QStringLiteral("打开新增记录窗体"), QStyle::SP_FileIcon);
    btnMod = AddToolButton(ttBar, QStringLiteral("btnMod"), QStringLiteral("修改"),
                           QStringLiteral("打开修改当前记录的窗体"), QStyle::SP_FileDialogDetailedView);
    btnDel = AddToolButton(ttBar, QStringLiteral("btnDel"), QStringLiteral("删除"),
                           QStringLiteral("删除记录选中的记录"), QStyle::SP_TrashIcon);
    btnView = AddToolButton(ttBar, QStringLiteral("btnView"), QStringLiteral("查看"),
                            QStringLiteral("打开查看当前记录的窗体"), QStyle::SP_FileDialogContentsView);
    btnRefresh = AddToolButton(ttBar, QStringLiteral("btnRefresh"), QStringLiteral("刷新"),
                               QStringLiteral("刷新当前数据列表"), QStyle::SP_BrowserReload);
    btnExcel = AddToolButton(ttBar, QStringLiteral("btnExcel"), QStringLiteral("导出"),
                             QStringLiteral("把当前数据列表中的所有记录导出到EXCEL文件"), QStyle::SP_DialogSaveButton);
    btnPrint = AddToolButton(ttBar, QStringLiteral("btnPrint"), QStringLiteral("打印"),
                             QStringLiteral("打印当前数据列表中的所有记录"), QStyle::SP_FileDialogListView);
    btnFirst = AddToolButton(ttBar, QStringLiteral("btnFirst"), QStringLiteral("首笔"),
                             QStringLiteral("定位到第一条记录"), QStyle::SP_MediaSkipBackward);
    btnUp = AddToolButton(ttBar, QStringLiteral("btnUp"), QStringLiteral("上笔"),
                          QStringLiteral("当前记录的上一条记录"), QStyle::SP_ArrowUp);
    btnNext = AddToolButton(ttBar, QStringLiteral("btnNext"), QStringLiteral("下笔"),
                            QStringLiteral("当前记录的下一条记录"), QStyle::SP_ArrowDown);
    btnLast = AddToolButton(ttBar, QStringLiteral("btnLast"), QStringLiteral("尾笔"),
                            QStringLiteral("定位到最后一条记录"), QStyle::SP_MediaSkipForward);
    btnClose = AddToolButton(ttBar, QStringLiteral("btnClose"), QStringLiteral("退出"),
                             QStringLiteral("退出当前窗体"), QStyle::SP_DialogCloseButton);
    btnSet = AddToolButton(ttBar, QStringLiteral("btnSet"), QStringLiteral("设置"), QString(),
                           QStyle::SP_FileDialogInfoView);
    btnView->setVisible(false);
    btnPrint->setVisible(false);
    btnPrint->setEnabled(false);
    for (QToolButton* b : {btnFirst, btnUp, btnNext, btnLast})
        b->setVisible(false);
    layMain->addWidget(ttBar);

    splBody = new QSplitter(Qt::Horizontal, this);
    splBody->setObjectName(QStringLiteral("splBody"));
    splBody->setChildrenCollapsible(false);
    DBGrid = new DataGrid(splBody);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->SetFooterVisible(true);
    splBody->addWidget(DBGrid);
    splBody->setStretchFactor(0, 1);
    layMain->addWidget(splBody, 1);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    N1 = AddPopupItem(PopupMenu, QStringLiteral("N1"), QStringLiteral("新增记录"), btnAdd,
                      QKeySequence(Qt::CTRL | Qt::Key_A));
    N2 = AddPopupItem(PopupMenu, QStringLiteral("N2"), QStringLiteral("修改记录"), btnMod,
                      QKeySequence(Qt::CTRL | Qt::Key_M));
    N3 = AddPopupItem(PopupMenu, QStringLiteral("N3"), QStringLiteral("删除记当"), btnDel,
                      QKeySequence(Qt::CTRL | Qt::Key_D));
    N4 = AddPopupItem(PopupMenu, QStringLiteral("N4"), QStringLiteral("查看记录"), btnView);
    N5 = AddPopupItem(PopupMenu, QStringLiteral("N5"), QStringLiteral("刷新记录"), btnRefresh);
    PopupMenu->addSeparator();
    N6 = AddPopupItem(PopupMenu, QStringLiteral("N6"), QStringLiteral("导出EXCEL文件"), btnExcel,
                      QKeySequence(Qt::CTRL | Qt::Key_E));
    N7 = AddPopupItem(PopupMenu, QStringLiteral("N7"), QStringLiteral("打印报表"), btnPrint);
    PopupMenu->addSeparator();
    N8 = AddPopupItem(PopupMenu, QStringLiteral("N8"), QStringLiteral("定位到首笔记录"), btnFirst);
    N9 = AddPopupItem(PopupMenu, QStringLiteral("N9"), QStringLiteral("定位到上笔记录"), btnUp);
    N10 = AddPopupItem(PopupMenu, QStringLiteral("N10"), QStringLiteral("定位到下笔记录"), btnNext);
    N11 = AddPopupItem(PopupMenu, QStringLiteral("N11"), QStringLiteral("定位到尾笔记录"), btnLast);
    N12 = AddPopupItem(PopupMenu, QStringLiteral("N12"), QStringLiteral("关闭当前窗口"), btnClose);
    for (QAction* a : {N4, N7, N8, N9, N10, N11})
        a->setVisible(false);
    DBGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu->popup(DBGrid->viewport()->mapToGlobal(p)); });

    connect(btnAdd, &QToolButton::clicked, this, [this] { AddRecord(); });
    connect(btnMod, &QToolButton::clicked, this, [this] { EditRecord(); });
    connect(btnDel, &QToolButton::clicked, this, [this] { DelRecord(); });
    connect(btnView, &QToolButton::clicked, this, [this] { ViewRecord(); });
    connect(btnRefresh, &QToolButton::clicked, this, [this] { RefreshRecord(QString()); });
    connect(btnExcel, &QToolButton::clicked, this, [this] { btnExcelClick(); });
    connect(btnPrint, &QToolButton::clicked, this, [this] {
        if (ReadAllRows(DBGrid))
            PrintRecord();
    });
    connect(btnFirst, &QToolButton::clicked, this, [this] { btnFirstClick(); });
    connect(btnUp, &QToolButton::clicked, this, [this] { btnUpClick(); });
    connect(btnNext, &QToolButton::clicked, this, [this] { btnNextClick(); });
    connect(btnLast, &QToolButton::clicked, this, [this] { btnLastClick(); });
    connect(btnClose, &QToolButton::clicked, this, [this] { close(); });
    connect(btnSet, &QToolButton::clicked, this, [this] { btnSetClick(); });
    connect(DBGrid, &QAbstractItemView::doubleClicked, this, [this] {
        if (ButtonActive(btnMod))
            EditRecord();
    });

    AttachPageGrid(DBGrid);
}

TfrmBaseBaseInfoManager::~TfrmBaseBaseInfoManager() = default;

void TfrmBaseBaseInfoManager::btnExcelClick() { ToExcel(DBGrid, DBGrid->RecordSet(), windowTitle().trimmed()); }

void TfrmBaseBaseInfoManager::btnSetClick()
{
    TfrmSetCol dlg;
    dlg.ShowMe(DBGrid);
}

namespace {
TRecordSet* rowsOf(DataGrid* grid)
{
    TRecordSet* rs = grid->RecordSet();
    return rs && rs->Active() && !rs->IsEmpty() ? rs : nullptr;
}
} // namespace

void TfrmBaseBaseInfoManager::btnFirstClick()
{
    if (TRecordSet* rs = rowsOf(DBGrid); rs && !rs->Bof())
        rs->First();
}

void TfrmBaseBaseInfoManager::btnUpClick()
{
    if (TRecordSet* rs = rowsOf(DBGrid); rs && !rs->Bof())
        rs->Prior();
}

void TfrmBaseBaseInfoManager::btnNextClick()
{
    if (TRecordSet* rs = rowsOf(DBGrid); rs && !rs->Eof())
        rs->Next();
}

void TfrmBaseBaseInfoManager::btnLastClick()
{
    if (TRecordSet* rs = rowsOf(DBGrid); rs && !rs->Eof())
        rs->Last();
}

void TfrmBaseBaseInfoManager::BindSearchParams(const QString&, TParams&) const {}

void TfrmBaseBaseInfoManager::OpenListQuery(TRecordSet* rs, const QString& AWhere, const QString& conditions,
                                            const QString& orderBy, TParams params)
{
    if (!rs || !dm)
        return;
    const QString sql = ListQueryText(Tdm::SQLOf(*rs), AWhere, conditions, orderBy);
    BindSearchParams(sql, params);
    rs->Close();
    rs->Open(dm->ADOCon, sql, params);
}
