/*
 * Shows the operators in a grid and the current operator's rights in a check tree beside it, and
 * changes them through TOperatorStore and the editor dialog. The current row of dm->dsQryUser
 * decides which operator an action concerns, while FTreeCode remembers whose rights the tree
 * holds. A row change runs followRow(), which reloads the tree when the two differ, and
 * SaveRights() refuses a code other than FTreeCode. List and rights are first read at the first
 * showing, not in the constructor.
 */
#include "framework/Unit_UserManager.h"

#include "ui/DataGrid.h"
#include "ui/Dialogs.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "ui/UnitProcess.h"
#include "core/db/TRecordSet.h"
#include "framework/AppGuard.h"
#include "framework/MainMenu.h"
#include "framework/UnitBaseManagerForm.h"
#include "framework/UnitMain.h"
#include "framework/Unit_EditUser.h"
#include "ui/DmWindows.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMap>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

JXC_REGISTER_PAGE(TfrmUserManager)

namespace {

// Item data roles of a rights node.
enum : int {
    // Qt leaves the roles from Qt::UserRole upwards to the application. The tick itself is not
    // among these: it lives in Qt's own check state role.
    RoleMainKey = Qt::UserRole + 1,
    RoleUpKey,
    RoleIfForm,
    RoleIsPop,
    RoleEnName,
    RoleLastState, // the check state the cascade last saw
};

const QString kUserListSql =
    QStringLiteral("SELECT UserCode, UserName, UseState, UserNote FROM ZlUserInfo ORDER BY UserCode");

QString errorText(const std::exception& e)
{
    // A cast of a pointer gives null for other exception types instead of throwing, so these fall
    // through to what().
    if (auto* db = dynamic_cast<const EDatabaseError*>(&e))
        return db->Message();
    return QString::fromUtf8(e.what());
}

} // namespace

TfrmUserManager::TfrmUserManager(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmUserManager"));
    setWindowTitle(QStringLiteral("操作员权限管理"));
    // An accepted close deletes the page, so it has to be created on the heap. The destructor then
    // closes the operator list.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowState(windowState() | Qt::WindowMaximized);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor::fromRgb(TfrmBase::BackgroundColor));
    setPalette(pal);

    QFrame* bar = TfrmBaseManager::CreateToolBar(this);
    btnAdd = TfrmBaseManager::AddToolButton(bar, QStringLiteral("btnAdd"), QStringLiteral("    新建    "),
                                            QStringLiteral("新建操作员"), QStyle::SP_FileDialogNewFolder);
    btnMod = TfrmBaseManager::AddToolButton(bar, QStringLiteral("btnMod"), QStringLiteral("修改"),
                                            QStringLiteral("修改操作员"), QStyle::SP_FileDialogDetailedView);
    btnDel = TfrmBaseManager::AddToolButton(bar, QStringLiteral("btnDel"), QStringLiteral("删除"),
                                            QStringLiteral("删除操作员"), QStyle::SP_TrashIcon);
    btnSave = TfrmBaseManager::AddToolButton(bar, QStringLiteral("btnSave"), QStringLiteral("保存权限"),
                                             QStringLiteral("保存操作员权限"), QStyle::SP_DialogSaveButton);
    btnSelectAll = TfrmBaseManager::AddToolButton(bar, QStringLiteral("btnSelectAll"), QStringLiteral("全选"),
                                                  QStringLiteral("选中全部权限"), QStyle::SP_DialogYesButton);
    btnClean = TfrmBaseManager::AddToolButton(bar, QStringLiteral("btnClean"), QStringLiteral("清选"),
                                              QStringLiteral("清除全部权限"), QStyle::SP_DialogNoButton);
    btnClose = TfrmBaseManager::AddToolButton(bar, QStringLiteral("btnClose"), QStringLiteral("退出"),
                                              QStringLiteral("关闭本页面"), QStyle::SP_DialogCloseButton);

    DBGrid = new DataGrid(this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    // dm must exist when the page is built; only the destructor allows for it being gone.
    DBGrid->SetRecordSet(&dm->dsQryUser);
    DBGrid->AddColumn(QStringLiteral("UserCode"), QStringLiteral("操作员编码"), 100);
    DBGrid->AddColumn(QStringLiteral("UserName"), QStringLiteral("操作员名称"), 139);
    DBGrid->AddColumn(QStringLiteral("UseState"), QStringLiteral("使用状态"), 56);
    DBGrid->AddColumn(QStringLiteral("UserNote"), QStringLiteral("操作员描述"), 268);
    DBGrid->SetTitleSort(false);
    if (gFontSize > 0)
        DBGrid->SetFontSize(gFontSize);

    TVQX = new QTreeWidget(this);
    TVQX->setObjectName(QStringLiteral("TVQX"));
    TVQX->setHeaderHidden(true);
    TVQX->setColumnCount(1);
    TVQX->setUniformRowHeights(true);

    auto* gridBox = new QGroupBox(QStringLiteral("操作员列表"), this);
    auto* gl = new QVBoxLayout(gridBox);
    gl->setContentsMargins(4, 4, 4, 4);
    gl->addWidget(DBGrid);
    auto* treeBox = new QGroupBox(QStringLiteral("操作员权限"), this);
    auto* tl = new QVBoxLayout(treeBox);
    tl->setContentsMargins(4, 4, 4, 4);
    tl->addWidget(TVQX);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(gridBox);
    split->addWidget(treeBox);
    // The stretch factors repeat the ratio of the starting sizes, 600 to 400, so that the split
    // stays 3 to 2 when the page is resized.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setSizes({600, 400});

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    lay->addWidget(bar);
    lay->addWidget(split, 1);

    connect(btnAdd, &QToolButton::clicked, this, [this] { GuardedCall([this] { btnAddClick(); }); });
    connect(btnMod, &QToolButton::clicked, this, [this] { GuardedCall([this] { btnModClick(); }); });
    connect(btnDel, &QToolButton::clicked, this, [this] { GuardedCall([this] { btnDelClick(); }); });
    connect(btnSave, &QToolButton::clicked, this, [this] { GuardedCall([this] { btnSaveClick(); }); });
    connect(btnSelectAll, &QToolButton::clicked, this, [this] { GuardedCall([this] { btnSelectAllClick(); }); });
    connect(btnClean, &QToolButton::clicked, this, [this] { GuardedCall([this] { btnCleanClick(); }); });
    connect(btnClose, &QToolButton::clicked, this, [this] { btnCloseClick(); });
    connect(DBGrid, &QTableView::clicked, this, [this] { GuardedCall([this] { DBGridCellClick(); }); });
    // The tree always shows the rights of the current row, however the row
    // became current (click, keys), so that "保存权限" stores what is shown
    // for the operator it is shown for.
    connect(&dm->dsQryUser, &TRecordSet::CurrentChanged, this, [this] {
        // Before the first showing row changes are ignored; FormShow() loads the first rights
        // itself.
        if (FShown)
            GuardedCall([this] { followRow(); });
    });
    connect(TVQX, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) { TVQXStateChange(item); });
}

// The signals are cut before the record set is closed, so that a row change reported by Close()
// cannot run followRow() on a page already being destroyed.
TfrmUserManager::~TfrmUserManager()
{
    if (dm) {
        disconnect(&dm->dsQryUser, nullptr, this, nullptr);
        dm->dsQryUser.Close();
    }
}

// Reads back what FillRightsTree() stored. Ticking does not touch RoleIsPop, so a node loaded with
// 1 and then unticked still gives IsPop = 1; the present state is in checkState().
TNoteRecord TfrmUserManager::NoteOf(const QTreeWidgetItem* item)
{
    TNoteRecord r;
    if (!item)
        return r;
    r.MainKey = item->data(0, RoleMainKey).toInt();
    r.UpKey = item->data(0, RoleUpKey).toInt();
    r.ModuleChName = item->text(0);
    r.IfForm = item->data(0, RoleIfForm).toInt();
    r.IsPop = item->data(0, RoleIsPop).toInt();
    return r;
}

// The empty result for a closed or empty list is what callers take as "no operator". The code is
// trimmed because FTreeCode is stored trimmed and the two are compared.
QString TfrmUserManager::CurrentCode() const
{
    const TRecordSet& rs = dm->dsQryUser;
    if (!rs.Active() || rs.IsEmpty() || rs.CurrentRow() < 0)
        return {};
    return rs.FieldByName(QStringLiteral("UserCode")).AsString().trimmed();
}

// --- opening and closing ------------------------------------------------------------

void TfrmUserManager::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Show events come again whenever the page reappears; FShown limits the loading to the first.
    if (!FShown)
        GuardedCall([this] { FormShow(); });
}

void TfrmUserManager::FormShow()
{
    // Set before the list is opened, so row changes during the opening already reach followRow(),
    // and an exception further down does not make the next showing start over.
    FShown = true;
    GuardedCall([this] { ModuleIfTrue(*dm, QStringLiteral("mmOperMan"), this); });
    RefreshUserList();
    followRow();
}

// The comparison spares a query, and keeps ticks not yet saved, when the row is reported again for
// the same operator. With no current row the code is empty and LoadUserRights() returns at once,
// leaving the tree as it is.
void TfrmUserManager::followRow()
{
    if (CurrentCode().compare(FTreeCode, Qt::CaseInsensitive) != 0)
        LoadUserRights(CurrentCode());
}

void TfrmUserManager::closeEvent(QCloseEvent* e)
{
    try {
        if (TfrmMain* m = MainForm())
            m->CloseMPISheet(this);
    } catch (...) {
        // the page closes whatever happened to its tab
    }
    e->accept();
}

// A database error is shown here and not passed on, so the list may be closed afterwards; whoever
// goes on with it has to ask Active() first, as reselect() and CurrentCode() do.
void TfrmUserManager::RefreshUserList()
{
    try {
        dm->dsQryUser.Close();
        dm->dsQryUser.Open(dm->ADOCon, kUserListSql);
    } catch (const EDatabaseError& e) {
        ShowError(e.Message());
    }
}

// --- rights tree ----------------------------------------------------------------------

void TfrmUserManager::LoadUserRights(const QString& code)
{
    if (code.trimmed().isEmpty())
        return;
    QList<TRightRow> rows;
    {
        TWaitCursor wait;
        TBusyBox busy(QString(), this);
        rows = TOperatorStore(dm->ADOCon).LoadRights(code);
        FillRightsTree(rows, TVQX);
    }
    // Set only once the tree is filled. If LoadRights() throws, the tree still holds the former
    // operator's rights and FTreeCode still names that operator, so SaveRights() will not store
    // them under the new code.
    FTreeCode = code.trimmed();
}

// A parent's row has to come before its children's, since byKey knows only the rows already
// passed. Take the rows (key 1, up 0), (11, up 1) and (21, up 2): 11 goes under 1, while 21 finds
// no node for 2 and stands at the top.
void TfrmUserManager::FillRightsTree(const QList<TRightRow>& rows, QTreeWidget* tree)
{
    // Filling in texts, data and ticks makes the tree emit itemChanged for each node; the flag
    // keeps TVQXStateChange() from treating that as the user's work.
    FFilling = true;
    tree->setUpdatesEnabled(false);
    tree->clear();
    QMap<QString, QTreeWidgetItem*> byKey; // MainKey as text -> node
    for (const TRightRow& r : rows) {
        QTreeWidgetItem* parent = r.UpKey == 0 ? nullptr : byKey.value(QString::number(r.UpKey));
        // A row whose parent is missing stands at the top, so that it is
        // still shown and saved.
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, r.ModuleChName);
        // Qt::ItemIsAutoTristate is left out on purpose of the cascade below: with it Qt would
        // derive a parent's tick from its children and pass ticks down by itself.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setData(0, RoleMainKey, r.MainKey);
        item->setData(0, RoleUpKey, r.UpKey);
        item->setData(0, RoleIfForm, r.IfForm);
        item->setData(0, RoleIsPop, r.CanPop);
        item->setData(0, RoleEnName, r.ModuleEnName);
        // Only 1 counts as granted; any other value shows unticked and is written as 0 at the next
        // save.
        const Qt::CheckState state = r.CanPop == 1 ? Qt::Checked : Qt::Unchecked;
        item->setCheckState(0, state);
        item->setData(0, RoleLastState, int(state));
        // If a MainKey occurs twice, both nodes stay in the tree, but rows read later hang under
        // the second one.
        byKey.insert(QString::number(r.MainKey), item);
    }
    tree->expandAll();
    tree->setUpdatesEnabled(true);
    FFilling = false;
}

// Runs for each change of a node's data, not just for ticks, so the stored last state has to tell
// a real tick from the rest.
void TfrmUserManager::TVQXStateChange(QTreeWidgetItem* item)
{
    if (FFilling || !item)
        return;
    const Qt::CheckState state = item->checkState(0);
    if (item->data(0, RoleLastState).toInt() == int(state))
        return; // another change of the node (its text)
    // This call emits itemChanged again and re-enters the method. The inner call finds the last
    // state equal to the check state and returns, so the state must be stored before the children
    // are handled.
    item->setData(0, RoleLastState, int(state));
    // Direct children only; their own change does not cascade further.
    FFilling = true;
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        child->setCheckState(0, state);
        child->setData(0, RoleLastState, int(state));
    }
    FFilling = false;
}

// The iterator visits nodes at every depth, so grandchildren change too, unlike in the cascade.
// The last state has to move along: if it stayed at unticked after "全选", unticking a parent would
// look like no change and its children would keep their ticks.
void TfrmUserManager::setAllChecks(bool ticked)
{
    const Qt::CheckState state = ticked ? Qt::Checked : Qt::Unchecked;
    FFilling = true;
    for (QTreeWidgetItemIterator it(TVQX); *it; ++it) {
        (*it)->setCheckState(0, state);
        (*it)->setData(0, RoleLastState, int(state));
    }
    FFilling = false;
}

void TfrmUserManager::SelectAllRights() { setAllChecks(true); }

void TfrmUserManager::ClearAllRights() { setAllChecks(false); }

// Judges the operator of the row that is current at this moment, so it has to be called before
// anything that may move the row.
bool TfrmUserManager::allowed(TOperatorAction action)
{
    const QString refusal = OperatorActionRefusal(action, CurUserCode, CurrentCode());
    if (refusal.isEmpty())
        return true;
    ShowWarning(refusal);
    return false;
}

void TfrmUserManager::btnSelectAllClick()
{
    if (allowed(TOperatorAction::SelectAll))
        SelectAllRights();
}

void TfrmUserManager::btnCleanClick()
{
    if (allowed(TOperatorAction::Clean))
        ClearAllRights();
}

void TfrmUserManager::btnSaveClick()
{
    // No current operator ends the action silently, whereas a refusal has already been shown by
    // allowed().
    if (CurrentCode().isEmpty() || !allowed(TOperatorAction::SaveRights))
        return;
    const QString name = dm->dsQryUser.FieldByName(QStringLiteral("UserName")).AsString();
    if (!ShowQuestion(QStringLiteral("确定要更改用户：") + name + QStringLiteral(" 的权限吗？")))
        return;
    if (SaveRights(CurrentCode()))
        ShowTip(QStringLiteral("操作员权限已分配成功，该操作员在下次登陆系统后设置才会生效。"));
    else
        ShowError(QStringLiteral("保存操作员权限失败，请重试。"));
}

// Writes the state of every node in the tree, not only the changed ones: a ticked node 11 and an
// unticked node 12 give the pairs (11, 1) and (12, 0). A failure is logged and returned as false;
// the message to the user is left to the caller.
bool TfrmUserManager::SaveRights(const QString& code)
{
    // The tree must be the one of this operator; it always is, as it follows the row.
    if (code.trimmed().isEmpty() || code.trimmed().compare(FTreeCode, Qt::CaseInsensitive) != 0)
        return false;
    QList<QPair<int, int>> canPop;
    for (QTreeWidgetItemIterator it(TVQX); *it; ++it)
        canPop.append({(*it)->data(0, RoleMainKey).toInt(), (*it)->checkState(0) == Qt::Checked ? 1 : 0});
    TWaitCursor wait;
    try {
        TOperatorStore(dm->ADOCon).SaveRights(code, canPop);
        return true;
    } catch (const std::exception& e) {
        qWarning("operators: saving the rights of %s failed: %s", qPrintable(code), e.what());
        return false;
    }
}

// --- operators -------------------------------------------------------------------------

void TfrmUserManager::btnAddClick() { ShowAddUser(); }

// The inner block destroys the editor before the list is read again, which is why the code is
// copied out first. A cancelled editor leaves list and row alone.
void TfrmUserManager::ShowAddUser()
{
    QString code;
    {
        TfrmEditUser editor(nullptr);
        if (!editor.AddUser())
            return;
        code = editor.Input().code.trimmed();
    }
    reselect(code);
}

void TfrmUserManager::btnModClick()
{
    if (!dm->dsQryUser.Active() || dm->dsQryUser.IsEmpty()) {
        ShowWarning(QStringLiteral("请选中列表中的用户。"));
        return;
    }
    if (!allowed(TOperatorAction::Modify))
        return;
    ShowEditUser(CurrentCode());
}

void TfrmUserManager::ShowEditUser(const QString& code)
{
    {
        TfrmEditUser editor(nullptr);
        if (!editor.EditUser(code))
            return;
    }
    reselect(code);
}

// Reopening the list loses the row, so it is looked up by code. followRow() then works from
// whichever row is current, whether or not Locate() found the operator.
void TfrmUserManager::reselect(const QString& code)
{
    RefreshUserList();
    if (dm->dsQryUser.Active())
        dm->dsQryUser.Locate(QStringLiteral("UserCode"), code);
    followRow();
}

void TfrmUserManager::btnDelClick()
{
    if (!dm->dsQryUser.Active() || dm->dsQryUser.IsEmpty()) {
        ShowWarning(QStringLiteral("请选择一个操作员。"));
        return;
    }
    if (!allowed(TOperatorAction::Delete))
        return;
    // Code and name are taken before the question, so the operator deleted is the one named in it,
    // even if the current row changes meanwhile.
    const QString code = CurrentCode();
    const QString name = dm->dsQryUser.FieldByName(QStringLiteral("UserName")).AsString();
    if (!ShowQuestion(QStringLiteral("确定要从系统中删除操作员：") + name + QStringLiteral(" 吗？")))
        return;
    if (!DeleteUser(code)) {
        ShowError(QStringLiteral("删除失败，请重试。"));
        return;
    }
    ShowTip(QStringLiteral("已成功删除该操作员。"));
    // Forgets the deleted operator's rights before the list is reopened. If no operator is left,
    // followRow() loads nothing and the tree stays empty.
    TVQX->clear();
    FTreeCode.clear();
    RefreshUserList();
    followRow();
}

bool TfrmUserManager::DeleteUser(const QString& code)
{
    try {
        TOperatorStore(dm->ADOCon).DeleteOperator(code);
        return true;
    } catch (const std::exception& e) {
        qWarning("operators: deleting %s failed: %s", qPrintable(code), qPrintable(errorText(e)));
        return false;
    }
}

void TfrmUserManager::btnCloseClick() { close(); }

// Unlike followRow() this does not compare codes: a click on the row already shown reads its
// rights anew and drops ticks not yet saved.
void TfrmUserManager::DBGridCellClick() { LoadUserRights(CurrentCode()); }
