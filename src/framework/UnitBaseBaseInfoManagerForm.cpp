#include "framework/UnitBaseBaseInfoManagerForm.h"

#include "ui/DataGrid.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "core/db/TRecordSet.h"
#include "framework/SearchClause.h"

#include <QMenu>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

TfrmBaseBaseInfoManager::TfrmBaseBaseInfoManager(QWidget* parent) : TfrmBaseManager(parent)
{
    layMain = CreatePageLayout();

    ttBar = CreateToolBar(this);
    btnAdd = AddToolButton(ttBar, QStringLiteral("btnAdd"), QStringLiteral("      新增      "),
                           QStringLiteral("打开新增记录窗体"), QStyle::SP_FileIcon);
    btnMod = AddRecordButton(ttBar, QStringLiteral("btnMod"));
    btnDel = AddRecordButton(ttBar, QStringLiteral("btnDel"));
    btnView = AddRecordButton(ttBar, QStringLiteral("btnView"));
    btnRefresh = AddRecordButton(ttBar, QStringLiteral("btnRefresh"));
    btnExcel = AddRecordButton(ttBar, QStringLiteral("btnExcel"));
    btnPrint = AddRecordButton(ttBar, QStringLiteral("btnPrint"));
    btnFirst = AddRecordButton(ttBar, QStringLiteral("btnFirst"));
    btnUp = AddRecordButton(ttBar, QStringLiteral("btnUp"));
    btnNext = AddRecordButton(ttBar, QStringLiteral("btnNext"));
    btnLast = AddRecordButton(ttBar, QStringLiteral("btnLast"));
    btnClose = AddRecordButton(ttBar, QStringLiteral("btnClose"));
    btnSet = AddRecordButton(ttBar, QStringLiteral("btnSet"));
    btnView->setVisible(false);
    btnPrint->setVisible(false);
    btnPrint->setEnabled(false);
    for (QToolButton* b : {btnFirst, btnUp, btnNext, btnLast})
        b->setVisible(false);
    layMain->addWidget(ttBar);

    splBody = CreateBodySplitter(this);
    DBGrid = CreatePageGrid(splBody, QStringLiteral("DBGrid"));
    splBody->addWidget(DBGrid);
    splBody->setStretchFactor(0, 1);
    layMain->addWidget(splBody, 1);

    PopupMenu = CreateGridPopup(DBGrid);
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

void TfrmBaseBaseInfoManager::btnSetClick() { ChooseColumns(DBGrid); }

void TfrmBaseBaseInfoManager::btnFirstClick() { StepRow(DBGrid, TRowStep::First); }

void TfrmBaseBaseInfoManager::btnUpClick() { StepRow(DBGrid, TRowStep::Prior); }

void TfrmBaseBaseInfoManager::btnNextClick() { StepRow(DBGrid, TRowStep::Next); }

void TfrmBaseBaseInfoManager::btnLastClick() { StepRow(DBGrid, TRowStep::Last); }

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
