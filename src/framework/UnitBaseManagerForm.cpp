#include "framework/UnitBaseManagerForm.h"

#include "ui/DataGrid.h"
#include "ui/Dialogs.h"
#include "ui/GridExport.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "ui/UnitProcess.h"
#include "core/db/TRecordSet.h"
#include "framework/UnitMain.h"
#include "ui/DmWindows.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

TfrmBaseManager::TfrmBaseManager(QWidget* parent)
    : TfrmBase(parent, Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                           Qt::WindowCloseButtonHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowState(windowState() | Qt::WindowMaximized);
}

TfrmBaseManager::~TfrmBaseManager()
{
    try {
        if (DataGrid* g = pageGrid_.data())
            if (TRecordSet* rs = g->RecordSet())
                rs->Close();
    } catch (...) {
    }
}

void TfrmBaseManager::AttachPageGrid(DataGrid* grid)
{
    pageGrid_ = grid;
    if (grid && gFontSize > 0)
        grid->SetFontSize(gFontSize);
}

void TfrmBaseManager::RestoreGridLayout()
{
    if (!pageGrid_)
        return;
    // When a record was entered and last changed: the day and its time.
    if (TRecordSet* rs = pageGrid_->RecordSet())
        for (const QString& f : {QStringLiteral("InputDate"), QStringLiteral("LastDate"), QStringLiteral("LastModDate")})
            rs->SetDisplayFormat(f, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (dm)
        GetDBGridCol(objectName(), pageGrid_);
}

void TfrmBaseManager::ShowStored()
{
    TRecordSet* rs = pageGrid_ ? pageGrid_->RecordSet() : nullptr;
    if (!rs || !rs->Connection() || rs->CommandText().isEmpty())
        return;
    QVariant key;
    if (!rowKey_.isEmpty() && rs->Active() && rs->CurrentRow() >= 0 && rs->HasField(rowKey_))
        key = rs->Value(rs->CurrentRow(), rowKey_);
    try {
        rs->Requery();
        if (!key.isNull() && rs->HasField(rowKey_))
            rs->Locate(rowKey_, key);
    } catch (const EDatabaseError& e) {
        ShowError(e.Message());
    }
}

void TfrmBaseManager::closeEvent(QCloseEvent* e)
{
    FormClose();
    e->accept();
}

void TfrmBaseManager::FormClose()
{
    try {
        if (TfrmMain* m = MainForm())
            m->CloseMPISheet(this);
    } catch (...) {
        // The page closes whatever happened to its tab.
    }
    try {
        if (dm && pageGrid_)
            SaveDBGridCol(objectName(), pageGrid_);
    } catch (...) {
    }
}

void TfrmBaseManager::ToExcel(DataGrid* dbgrid, TRecordSet* AAdoDataSet, const QString& ASheetName)
{
    if (!AAdoDataSet || !AAdoDataSet->Active() || AAdoDataSet->IsEmpty()) {
        ShowWarning(QStringLiteral("没有数据可导出。"));
        return;
    }
    QFileDialog SaveDlg(this, SaveDialogTitle(), QString(), SaveDialogFilter());
    SaveDlg.setObjectName(QStringLiteral("SaveDlg"));
    SaveDlg.setAcceptMode(QFileDialog::AcceptSave);
    SaveDlg.setFileMode(QFileDialog::AnyFile);
    // The dialog asks nothing itself: the export refuses an existing file.
    SaveDlg.setOption(QFileDialog::DontConfirmOverwrite);
    SaveDlg.setOption(QFileDialog::DontUseNativeDialog);
    SaveDlg.selectFile(QString());
    if (ExecModal(SaveDlg) != QDialog::Accepted)
        return;
    const QString file = SaveDlg.selectedFiles().value(0).trimmed();
    if (file.isEmpty() || QFileInfo(file).fileName().trimmed().isEmpty())
        return;
    ExportGridToWorkbook(dbgrid, AAdoDataSet, ASheetName, file, WorkbookAddition);
}

bool TfrmBaseManager::ButtonActive(const QAbstractButton* button) const
{
    return button && button->isEnabled() && button->isVisibleTo(const_cast<TfrmBaseManager*>(this));
}

QFrame* TfrmBaseManager::CreateToolBar(QWidget* parent)
{
    auto* bar = new QFrame(parent);
    bar->setObjectName(QStringLiteral("ttBar"));
    bar->setAutoFillBackground(true);
    bar->setStyleSheet(QStringLiteral(
        "QFrame#ttBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 rgb(234, 234, 234));"
        " border-bottom: 1px solid rgb(200, 200, 200); }"
        "QFrame#ttBar QToolButton { border: 1px solid transparent; border-radius: 2px; padding: 1px; }"
        "QFrame#ttBar QToolButton:hover { background: rgb(168, 168, 168); border-color: rgb(150, 150, 150); }"
        "QFrame#ttBar QToolButton:pressed { background: rgb(150, 150, 150); }"
        "QFrame#ttBar QToolButton:disabled { color: rgb(160, 160, 160); }"));
    auto* lay = new QHBoxLayout(bar);
    lay->setContentsMargins(2, 2, 2, 2);
    lay->setSpacing(0);
    lay->addStretch(1);
    return bar;
}

QToolButton* TfrmBaseManager::AddToolButton(QFrame* bar, const QString& name, const QString& caption,
                                            const QString& hint, QStyle::StandardPixmap image)
{
    auto* b = new QToolButton(bar);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setIcon(bar->style()->standardIcon(image, nullptr, b));
    b->setIconSize(QSize(24, 24));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumSize(67, 44);
    auto* lay = static_cast<QBoxLayout*>(bar->layout());
    lay->insertWidget(lay->count() - 1, b); // before the closing stretch
    return b;
}

QAction* TfrmBaseManager::AddPopupItem(QMenu* menu, const QString& name, const QString& caption,
                                       QAbstractButton* button, const QKeySequence& shortcut)
{
    auto* a = new QAction(caption, menu);
    a->setObjectName(name);
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a); // the shortcut works on the page, not only in the open menu
    }
    QPointer<QAbstractButton> target(button);
    connect(a, &QAction::triggered, this, [this, target] {
        if (ButtonActive(target))
            target->click();
    });
    menu->addAction(a);
    return a;
}

bool TfrmBaseManager::ReadAllRows(DataGrid* grid)
{
    TRecordSet* rs = grid ? grid->RecordSet() : nullptr;
    if (!rs || !rs->CanFetchMore())
        return true;
    QString failure;
    try {
        TProgressRun work(windowTitle().trimmed());
        work.SetStage(QStringLiteral("正在读取数据..."), rs->TotalCount());
        rs->FetchAll();
        return true;
    } catch (const ECancelled&) {
        ShowInfo(kCancelledText);
        return false;
    } catch (const EDatabaseError& e) {
        failure = e.Message();
    }
    ShowError(failure);
    return false;
}
