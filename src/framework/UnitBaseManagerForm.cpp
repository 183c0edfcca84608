/*
 * Common base of the list pages: it builds their toolbar, popup menu, splitter and grid, and
 * carries the actions that work on a grid's record set. A page creates its parts with the Create
 * and Add methods and names its main grid through AttachPageGrid; RestoreGridLayout, ShowStored
 * and the closing steps work on that grid and do little or nothing without it. The stored column
 * layout is read and written under the page's object name, so that name must be set before
 * RestoreGridLayout and stay the same until the page closes.
 */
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
#include "framework/Unit_SetColVisible.h"

#include <QAction>
#include <QCloseEvent>
#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

TfrmBaseManager::TfrmBaseManager(QWidget* parent)
    : TfrmBase(parent, Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                           Qt::WindowCloseButtonHint)
{
    // The page deletes itself once its close is accepted, so a plain pointer to it must not be
    // used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowState(windowState() | Qt::WindowMaximized);
}

TfrmBaseManager::~TfrmBaseManager()
{
    // The child widgets still exist here, since QWidget deletes them only after this body. An
    // exception leaving a destructor would end the program, so a failing Close is swallowed.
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
    // A size of 0 or less leaves the grid with the font it has.
    if (grid && gFontSize > 0)
        grid->SetFontSize(gFontSize);
}

DataGrid* TfrmBaseManager::PageGrid() const { return pageGrid_.data(); }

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

// Reads the page's data again and puts the cursor back on the record it stood on. A page without a
// grid, record set, connection or command text is left alone.
void TfrmBaseManager::ShowStored()
{
    TRecordSet* rs = pageGrid_ ? pageGrid_->RecordSet() : nullptr;
    if (!rs || !rs->Connection() || rs->CommandText().isEmpty())
        return;
    // The key is taken before the requery because row positions can shift: if a new row appears
    // above row 4, the same record is then at row 5 and only its key finds it. Without a usable
    // key the cursor stays where Requery leaves it.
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
    // Runs while the grid still exists; the deletion set up in the constructor follows only after
    // this handler.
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
    // This has a try of its own, so a failure while removing the tab does not cost the layout.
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
    // Qt's own dialog is needed: the completers handled below are children of that widget version.
    SaveDlg.setOption(QFileDialog::DontUseNativeDialog);
    SaveDlg.selectFile(QString());
    const int answer = ExecModal(SaveDlg);
    // The name field's completer shows its list again when the folder it
    // was reading arrives, even with the dialog closed: it would stand over
    // the main window and take the keys of the boxes that follow.
    for (QCompleter* c : SaveDlg.findChildren<QCompleter*>()) {
        // Inline completion opens no list, so a folder that arrives late has nothing to show.
        c->setCompletionMode(QCompleter::InlineCompletion);
        if (c->popup())
            c->popup()->hide();
    }
    if (answer != QDialog::Accepted)
        return;
    // value(0) gives an empty text when nothing is selected. A path that ends in a slash, such as
    // "/tmp/", has an empty file name and is given up as well.
    const QString file = SaveDlg.selectedFiles().value(0).trimmed();
    if (file.isEmpty() || QFileInfo(file).fileName().trimmed().isEmpty())
        return;
    ExportGridToWorkbook(dbgrid, AAdoDataSet, ASheetName, file, WorkbookAddition);
}

bool TfrmBaseManager::ButtonActive(const QAbstractButton* button) const
{
    // isVisibleTo asks whether the button would show if the page did, so a button counts as active
    // even while the page itself is hidden, but not once it was hidden on its own.
    return button && button->isEnabled() && button->isVisibleTo(const_cast<TfrmBaseManager*>(this));
}

QFrame* TfrmBaseManager::CreateToolBar(QWidget* parent)
{
    auto* bar = new QFrame(parent);
    // The style sheet below selects by this name, so both must change together.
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
    // This stretch keeps the buttons to the left and must stay the last item, because
    // AddToolButton inserts just before it.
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
    // A click leaves the keyboard focus where it was, for instance in the grid.
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumSize(67, 44);
    // The cast is unchecked: the bar must have a box layout, as one from CreateToolBar has.
    auto* lay = static_cast<QBoxLayout*>(bar->layout());
    // With three buttons and the stretch the count is 4, so the new button goes in at index 3,
    // after the third.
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
        // The shortcut fires only while the focus is on the page or inside it, so pages that use
        // the same keys do not clash.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a); // the shortcut works on the page, not only in the open menu
    }
    // The button may be deleted before the action; the pointer then turns null and ButtonActive
    // answers false.
    QPointer<QAbstractButton> target(button);
    connect(a, &QAction::triggered, this, [this, target] {
        // The state is tested when the item is triggered, not when the menu opens. Going through
        // click() runs whatever is connected to the button, so item and button cannot drift apart.
        if (ButtonActive(target))
            target->click();
    });
    menu->addAction(a);
    return a;
}

// True means that no rows are left to fetch, which includes having no grid or record set. After a
// cancel or a database error the operator has already been told, and the caller should stop on
// false.
bool TfrmBaseManager::ReadAllRows(DataGrid* grid)
{
    TRecordSet* rs = grid ? grid->RecordSet() : nullptr;
    if (!rs || !rs->CanFetchMore())
        return true;
    QString failure;
    try {
        // The progress object lives inside the try block, so it is gone before a message box
        // opens.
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

QToolButton* TfrmBaseManager::AddRecordButton(QFrame* bar, const QString& name)
{
    struct TRecordButton {
        const char* name;
        const char16_t* caption;
        const char16_t* hint;
        QStyle::StandardPixmap image;
    };
    static const TRecordButton buttons[] = {
        {"btnMod", u"修改", u"打开修改当前记录的窗体", QStyle::SP_FileDialogDetailedView},
        {"btnDel", u"删除", u"删除记录选中的记录", QStyle::SP_TrashIcon},
        {"btnView", u"查看", u"打开查看当前记录的窗体", QStyle::SP_FileDialogContentsView},
        {"btnRefresh", u"刷新", u"刷新当前数据列表", QStyle::SP_BrowserReload},
        {"btnExcel", u"导出", u"把当前数据列表中的所有记录导出到EXCEL文件", QStyle::SP_DialogSaveButton},
        {"btnPrint", u"打印", u"打印当前数据列表中的所有记录", QStyle::SP_FileDialogListView},
        {"btnClose", u"退出", u"退出当前窗体", QStyle::SP_DialogCloseButton},
        {"btnSet", u"设置", u"", QStyle::SP_FileDialogInfoView},
        {"btnFirst", u"首笔", u"定位到第一条记录", QStyle::SP_MediaSkipBackward},
        {"btnUp", u"上笔", u"当前记录的上一条记录", QStyle::SP_ArrowUp},
        {"btnNext", u"下笔", u"当前记录的下一条记录", QStyle::SP_ArrowDown},
        {"btnLast", u"尾笔", u"定位到最后一条记录", QStyle::SP_MediaSkipForward},
    };
    for (const TRecordButton& b : buttons)
        if (name == QLatin1String(b.name))
            return AddToolButton(bar, name, QString::fromUtf16(b.caption), *b.hint ? QString::fromUtf16(b.hint) : QString(), b.image);
    // The assertion stops debug builds only; elsewhere an unknown name yields a plain button with
    // that name as its caption.
    Q_ASSERT_X(false, "AddRecordButton", "not a record button");
    return AddToolButton(bar, name, name, QString(), QStyle::SP_FileIcon);
}

QVBoxLayout* TfrmBaseManager::CreatePageLayout()
{
    // To be called once per page, since a widget accepts only one layout.
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    return lay;
}

QSplitter* TfrmBaseManager::CreateBodySplitter(QWidget* parent)
{
    auto* s = new QSplitter(Qt::Horizontal, parent);
    s->setObjectName(QStringLiteral("splBody"));
    // Dragging the handle cannot shrink a panel to nothing.
    s->setChildrenCollapsible(false);
    return s;
}

DataGrid* TfrmBaseManager::CreatePageGrid(QWidget* parent, const QString& name)
{
    // The grid becomes the page's main grid only when it is passed to AttachPageGrid.
    auto* grid = new DataGrid(parent);
    grid->setObjectName(name);
    grid->SetFooterVisible(true);
    return grid;
}

QMenu* TfrmBaseManager::CreateGridPopup(DataGrid* grid)
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenu"));
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The grid sends the signal itself, so the captured pointer is valid whenever this runs. The
    // position is mapped from the viewport, which is what Qt's scroll areas report it in.
    connect(grid, &QWidget::customContextMenuRequested, this,
            [grid, menu](const QPoint& p) { menu->popup(grid->viewport()->mapToGlobal(p)); });
    return menu;
}

void TfrmBaseManager::StepRow(DataGrid* grid, TRowStep step)
{
    TRecordSet* rs = grid ? grid->RecordSet() : nullptr;
    if (!rs || !rs->Active() || rs->IsEmpty())
        return;
    // A step towards an end that the record set already reports is skipped, so First and Prior do
    // nothing at Bof, Next and Last nothing at Eof.
    switch (step) {
    case TRowStep::First:
        if (!rs->Bof())
            rs->First();
        break;
    case TRowStep::Prior:
        if (!rs->Bof())
            rs->Prior();
        break;
    case TRowStep::Next:
        if (!rs->Eof())
            rs->Next();
        break;
    case TRowStep::Last:
        if (!rs->Eof())
            rs->Last();
        break;
    }
}

void TfrmBaseManager::ChooseColumns(DataGrid* grid)
{
    // The dialog lives only for this call, so ShowMe has to be done with the grid when it returns.
    TfrmSetCol dlg;
    dlg.ShowMe(grid);
}
