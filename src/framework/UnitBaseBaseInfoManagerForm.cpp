/*
 * Builds a list page around one grid: the toolbar buttons start the operations, the popup items
 * stand for the same buttons, and the grid's record set supplies the current row. The first
 * showing runs FormShow a single time through ShowFirst. A list rereads its rows through
 * OpenListQuery, which composes the text, has BindSearchParams add the values that text names and
 * then reopens the record set, in this order.
 */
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

TfrmBaseBaseInfoManager::TfrmBaseBaseInfoManager(QWidget* parent) : TfrmBaseRecordManager(parent)
{
    btnAdd = AddToolButton(ttBar, QStringLiteral("btnAdd"), QStringLiteral("      新增      "),
                           QStringLiteral("打开新增记录窗体"), QStyle::SP_FileIcon);
    AddRecordButtons(ttBar, {"btnMod", "btnDel", "btnView", "btnRefresh", "btnExcel", "btnPrint", "btnFirst", "btnUp",
                             "btnNext", "btnLast", "btnClose", "btnSet"});
    // Hidden buttons are still created, so a list can bring one back; ImportOnPrintButton does so
    // with btnPrint.
    btnView->setVisible(false);
    btnPrint->setVisible(false);
    btnPrint->setEnabled(false);
    for (QToolButton* b : {btnFirst, btnUp, btnNext, btnLast})
        b->setVisible(false);

    DBGrid = CreatePageGrid(splBody, QStringLiteral("DBGrid"));
    splBody->addWidget(DBGrid);
    // Index 0 is the grid for now. A tree inserted on the left moves it to index 1, and the
    // factors must then be set anew.
    splBody->setStretchFactor(0, 1);
    AttachPageGrid(DBGrid);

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
    // The items of the six buttons hidden above (view, print and the four moves) are hidden with
    // them; a list that shows such a button has its item to show as well.
    for (QAction* a : {N4, N7, N8, N9, N10, N11})
        a->setVisible(false);

    ConnectRecordButtons();
    connect(btnRefresh, &QToolButton::clicked, this, [this] { RefreshRecord(QString()); });
    // The double click calls EditRecord directly and not through the button, so the state of
    // btnMod has to be asked here.
    connect(DBGrid, &QAbstractItemView::doubleClicked, this, [this] {
        if (ButtonActive(btnMod))
            EditRecord();
    });
}

TfrmBaseBaseInfoManager::~TfrmBaseBaseInfoManager() = default;

void TfrmBaseBaseInfoManager::showEvent(QShowEvent* e)
{
    TfrmBaseRecordManager::showEvent(e);
    ShowFirst();
}

void TfrmBaseBaseInfoManager::ShowFirst()
{
    if (shown_)
        return;
    // Set before FormShow, so that a showing or a call of ShowFirst from inside it does not start
    // it again.
    shown_ = true;
    FormShow();
}

bool TfrmBaseBaseInfoManager::HasCurrentRow() const
{
    const TRecordSet* rs = DBGrid->RecordSet();
    // The order of the tests matters: a missing record set is ruled out before it is asked whether
    // it is open, has rows and has a current one.
    return rs && rs->Active() && !rs->IsEmpty() && rs->CurrentRow() >= 0;
}

QString TfrmBaseBaseInfoManager::CurrentText(const QString& field) const
{
    return HasCurrentRow() ? DBGrid->RecordSet()->FieldByName(field).AsString().trimmed() : QString();
}

void TfrmBaseBaseInfoManager::BindSearchParams(const QString&, TParams&) const {}

void TfrmBaseBaseInfoManager::OpenListQuery(TRecordSet* rs, const QString& AWhere, const QString& conditions,
                                            const QString& orderBy, TParams params)
{
    // Without a record set or the data module the call does nothing and raises nothing.
    if (!rs || !dm)
        return;
    // Built from the design query and not from the text opened last, so conditions of earlier
    // searches do not pile up.
    const QString sql = ListQueryText(Tdm::SQLOf(*rs), AWhere, conditions, orderBy);
    // Needs the finished text, since that decides which values are added; `params` is a copy, so
    // the caller's map stays as it was.
    BindSearchParams(sql, params);
    rs->Close();
    rs->Open(dm->ADOCon, sql, params);
}
