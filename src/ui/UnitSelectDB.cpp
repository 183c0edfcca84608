/*
 * Lets the user choose an account set before login and, on a local installation, create or delete
 * one or change its password. RunSelectDB drives it: OpenManager connects to the local list file
 * or to the database server, LoadMultiDB fills the grid over that connection, and only then does
 * the dialog run. A server connection may first lead to an offer to give up the shared login
 * stored on the workstation, followed by a second connection with the new settings. Handlers leave
 * the rules to Manager and show its replies. The choice leaves the dialog through AccountSetName
 * and CanLogin.
 */
#include "ui/UnitSelectDB.h"

#include "ui/DataGrid.h"
#include "ui/Dialogs.h"
#include "ui/FormRoutines.h"
#include "core/InstallSettings.h"
#include "core/LookupClient.h"
#include "core/RunState.h"
#include "core/ServerLogins.h"
#include "core/IniFile.h"
#include "core/Settings.h"
#include "ui/Startup.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "ui/UnitProcess.h"
#include "ui/Unit_GetPassWord.h"
#include "core/UserRights.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Worked out at each call rather than stored once, because the connect methods assign AppPath
// while the program runs.
QString defaultAccountSetPassword() { return DefaultAccountSetPassword(AppPath); }

// The default password is an installation setting and a secret: the
// prompts say that one applies, never what it is.
const QString kDefaultHint = QStringLiteral("安装时设定的默认密码");

QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumSize(120, 32);
    return b;
}

} // namespace

// A reply without text shows nothing, so callers must look at ok or field for the outcome and not
// rely on a message having appeared.
void ShowManagerReply(const TManagerReply& r)
{
    if (r.text.isEmpty())
        return;
    switch (r.kind) {
    case TManagerReply::Info:
        ShowInfo(r.text);
        break;
    case TManagerReply::Warning:
        ShowWarning(r.text);
        break;
    case TManagerReply::Error:
        ShowError(r.text);
        break;
    }
}

// ---------------------------------------------------------------------------
// TfrmSelectDB

TfrmSelectDB::TfrmSelectDB(QWidget* parent)
    : TfrmBase(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmSelectDB"));
    setWindowTitle(QStringLiteral("账套文件管理"));
    resize(600, 380);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 8, 8);
    imgTop = new QLabel(QStringLiteral("岚栎进销存精简版"), this);
    imgTop->setObjectName(QStringLiteral("imgTop"));
    imgTop->setFixedHeight(64);
    imgTop->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    imgTop->setIndent(20);
    imgTop->setStyleSheet(QStringLiteral("QLabel { color: white; font-size: 22px; font-weight: bold; "
                                         "background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                                         "stop:0 #1f5fa8, stop:1 #6fa6e0); }"));
    v->addWidget(imgTop);

    auto* h = new QHBoxLayout;
    h->setContentsMargins(8, 0, 0, 0);
    DBGrid1 = new DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->SetRowHeight(25);
    DBGrid1->horizontalHeader()->setFixedHeight(25);
    ADODataSet.setObjectName(QStringLiteral("ADODataSet"));
    // The grid is bound while the record set is still closed; LoadMultiDB opens it later and can
    // reopen it without binding again.
    DBGrid1->SetRecordSet(&ADODataSet);
    h->addWidget(DBGrid1, 1);

    auto* col = new QVBoxLayout;
    btnIn = button(this, "btnIn", QStringLiteral("登陆当前账套"));
    btnIn->setDefault(true);
    btnNew = button(this, "btnNew", QStringLiteral("建立新的账套"));
    btnDel = button(this, "btnDel", QStringLiteral("删除选中账套"));
    btnMod = button(this, "btnMod", QStringLiteral("修改账套密码"));
    for (QPushButton* b : {btnIn, btnNew, btnDel, btnMod})
        col->addWidget(b);
    col->addStretch();
    h->addLayout(col);
    v->addLayout(h, 1);

    connect(btnIn, &QPushButton::clicked, this, &TfrmSelectDB::btnInClick);
    connect(btnNew, &QPushButton::clicked, this, &TfrmSelectDB::btnNewClick);
    connect(btnDel, &QPushButton::clicked, this, &TfrmSelectDB::btnDelClick);
    connect(btnMod, &QPushButton::clicked, this, &TfrmSelectDB::btnModClick);
    // Editing is switched off in the grid, so a double click is free to mean the same as the login
    // button.
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { btnInClick(); });
}

TfrmSelectDB::~TfrmSelectDB()
{
    // The grid is a child widget and is destroyed later, by the base class, so it has to let go of
    // the record set first.
    DBGrid1->SetRecordSet(nullptr);
    Manager.Close();
}

// QDialog's accept and reject both come through here, so the list and its connection are closed
// before ExecModal returns. Whatever is needed from the current row must be copied before that.
void TfrmSelectDB::done(int r)
{
    ADODataSet.Close();
    Manager.Close();
    TfrmBase::done(r);
}

// False means that the dialog must not be shown; the user has then already seen a message. Errors
// from connecting arrive as EDatabaseError and end here. On the server path the connection
// settings are offered as well, since a wrong address or password is corrected there.
bool TfrmSelectDB::OpenManager()
{
    if (gEngine == TEngine::Server) {
        btnNew->hide();
        btnDel->hide();
        btnMod->hide();
        try {
            ConnToMSSQL2000();
            // True only after the stored login was changed and the manager closed, so the second
            // call reads the new settings and connects with them.
            if (OfferListingMove())
                ConnToMSSQL2000();
            return LoadMultiDB();
        } catch (const EDatabaseError& e) {
            ShowWarning(e.Message());
            // The hook may be unset, hence the test before the call.
            if (Tdm::ShowNetConfig)
                Tdm::ShowNetConfig();
            return false;
        }
    }
    try {
        ConnTOAccess();
        return LoadMultiDB();
    } catch (const EDatabaseError& e) {
        ShowWarning(e.Message());
        return false;
    }
}

void TfrmSelectDB::ConnTOAccess()
{
    AppPath = Tdm::ProgramFolder();
    // Joined without a separator, so the program folder has to end in one: "C:/app/" gives
    // "C:/app/data/".
    sDBPath = AppPath + QStringLiteral("data/");
    Manager.OpenFileList(AppPath);
}

// Reads the saved link settings, finds the server's address and opens the list of account sets
// there. Any failure clears CanLogin, closes the manager and leaves as an EDatabaseError with the
// same opening sentence, so OpenManager needs only one handler.
void TfrmSelectDB::ConnToMSSQL2000()
{
    AppPath = Tdm::ProgramFolder();
    const QString failure = QStringLiteral("连接到远程服务器失败，请点击【确定】按钮，配置服务器信息。");
    try {
        const TServerLinkSettings link = ReadServerLink(SettingsFilePath(AppPath), AppPath);
        strUKEY = link.UKEY;
        iLinkFlag = link.LinkFlag;
        // Declared inside the try block so that the box and the wait cursor are gone before a
        // handler below runs and before the caller shows its warning.
        TBusyBox busy;
        busy.Form()->CentreOnDesktop();
        QString address = link.ServerIP;
        // Only link kind 2 asks the lookup service; the other kinds connect to the stored
        // ServerIP.
        if (iLinkFlag == 2) {
            busy.SetLabel(QStringLiteral("正在进行IP地址解析..."));
            const TLookupReply r =
                PostLookupRequest(link.WEBURL, LookupPathInManager, link.WanUser, link.WanPsw, Tdm::LookupTimeoutMs);
            // Caught by the handler below, which adds the common opening sentence to the service's
            // error text.
            if (!r.ok)
                throw EDatabaseError(r.error);
            const TLookupAnswer answer = InterpretLookupReply(r.body);
            if (answer.valid) {
                address = answer.address;
            } else {
                address = QStringLiteral("无效IP地址");
                ShowError(answer.message);
            }
        }
        busy.SetLabel(QStringLiteral("正在获取账套列表..."));
        Manager.OpenServerList(link.Connection(address, kServerPortAccountSet, QStringLiteral("MutilDB"), 15));
        // Remembered for LoadMultiDB, which picks a different query when the connected login may
        // only list names. It is asked anew at each connection, because a move to the listing
        // login changes the answer.
        listingOnly_ = server_logins::ListingOnly(Manager.con);
    } catch (const EDatabaseError& e) {
        // The manager is closed here because OpenManager only reports the error and does no
        // tidying of its own.
        CanLogin = false;
        Manager.Close();
        throw EDatabaseError(failure + e.Message());
    } catch (const std::exception& e) {
        CanLogin = false;
        Manager.Close();
        throw EDatabaseError(failure + QString::fromUtf8(e.what()));
    }
}

// Returns true when the workstation was moved and must connect again, false when nothing changed
// and the present connection stays in use. The offer is made only on an open server connection
// whose login is not already the listing login and for which server_logins reports that a listing
// login is kept.
bool TfrmSelectDB::OfferListingMove()
{
    if (gEngine != TEngine::Server || !Manager.con.Connected() || server_logins::ListingOnly(Manager.con) ||
        !server_logins::KeepsListingLogin(Manager.con))
        return false;
    const QString login = Manager.con.Params().user;
    // Only a refused name or password asks again. Declining, a server without the listing login
    // and a settings file that cannot be written all end the offer with false.
    for (;;) {
        // A new form for each try: the password starts empty again and the name is back to the
        // stored login.
        TfrmMoveLogin frm(login, this);
        if (ExecModal(frm) != QDialog::Accepted) {
            ShowWarning(QStringLiteral("此工作站仍保存着服务器的共用登录（%1）及其密码。要改用操作员各自的登录，"
                                       "需要服务器管理员输入该登录的密码并同意改用；下次启动时会再次询问。")
                            .arg(login));
            return false;
        }
        try {
            // The name and password come from the form, not from the connection already open, so
            // having the password stored on the workstation is not enough to make the move.
            if (!server_logins::MoveToListingLogin(SettingsFilePath(AppPath), Manager.con.Params(), frm.edtName->text(),
                                                   frm.edtPwd->text())) {
                ShowWarning(QStringLiteral("服务器上还没有登录前列出名称的登录，请在服务器上再运行一次安装脚本（scripts/server）。"));
                return false;
            }
        } catch (const EDatabaseError& e) {
            ShowWarning(QStringLiteral("服务器拒绝了输入的登录名或密码，未做任何修改。\n") + e.Message());
            continue;
        } catch (const EFileWriteError& e) {
            ShowError(QStringLiteral("不能写入系统设置文件，未做任何修改。\n") + QString::fromUtf8(e.what()));
            return false;
        }
        ShowInfo(QStringLiteral("此工作站已改用登录前只能读取名称的登录，不再保存服务器密码；操作员以自己的身份登录。"));
        // This connection still runs under the old shared login; closing it makes the caller's
        // next connection use the one just saved.
        Manager.Close();
        return true;
    }
}

// Fills the grid from the open connection, and serves again as the reload after an account set was
// created or deleted. The result says whether the dialog is worth showing, not whether rows were
// read.
bool TfrmSelectDB::LoadMultiDB()
{
    // Link kind 3 is a hosted server shared by several customers, so its list is narrowed to the
    // rows of this installation's UKEY, passed as the parameter sKey.
    const bool byCustomer = gEngine == TEngine::Server && iLinkFlag == 3;
    try {
        TParams params;
        if (byCustomer)
            params.insert(QStringLiteral("sKey"), strUKEY);
        // Closed first because this method also runs as a reload, when the previous list is still
        // open.
        ADODataSet.Close();
        ADODataSet.SetFieldCaption(QStringLiteral("DBName"), QStringLiteral("账套名称"));
        ADODataSet.SetFieldCaption(QStringLiteral("DBData"), QStringLiteral("建立时间"));
        ADODataSet.SetFieldCaption(QStringLiteral("DBNote"), QStringLiteral("账套说明"));
        ADODataSet.Open(Manager.con,
                        listingOnly_ ? server_logins::ListingListSql(byCustomer) : TAccountSetManager::ListSql(byCustomer),
                        params);
        DBGrid1->SetColumnWidth(0, 80);
        DBGrid1->SetColumnWidth(1, 110);
        DBGrid1->SetColumnWidth(2, 235);
    } catch (const EDatabaseError& e) {
        ShowError(QStringLiteral("读取账套管理文件失败。") + e.Message());
        // Still true, so the dialog opens after a failed read; btnInClick refuses to go on while
        // the record set is closed or empty.
        return true;
    }
    // An empty list points to a wrong UKEY only on the hosted link. Elsewhere it is a normal
    // state, as on a local installation before its first account set, where btnNew can add one.
    if (byCustomer && ADODataSet.IsEmpty()) {
        ShowWarning(QStringLiteral("账套列表为空，请确认UKEY是否正确？"));
        if (Tdm::ShowNetConfig)
            Tdm::ShowNetConfig();
        return false;
    }
    return true;
}

// Gives the name as stored, untrimmed, or an empty string when no row is there. The handlers pass
// it to Manager in that form and trim it only for display or for AccountSetName.
QString TfrmSelectDB::currentName() const
{
    if (!ADODataSet.Active() || ADODataSet.IsEmpty())
        return QString();
    return ADODataSet.FieldByName(QStringLiteral("DBName")).AsString();
}

void TfrmSelectDB::btnInClick()
{
    if (!ADODataSet.Active() || ADODataSet.IsEmpty()) {
        ShowError(QStringLiteral("当前没有账套信息，不能进入系统。"));
        return;
    }
    const QString name = currentName().trimmed();
    if (name.isEmpty()) {
        ShowWarning(QStringLiteral("请选择一个账套。"));
        return;
    }
    // Set before accept, which goes through done and closes the record set the name was read from.
    AccountSetName = name;
    // This is what RunSelectDB returns; closing the dialog in another way does not set it.
    CanLogin = true;
    accept();
}

void TfrmSelectDB::btnNewClick()
{
    // The button is already hidden on a server; this and the same test in the next two handlers
    // hold the rule even if the slot is reached otherwise.
    if (gEngine == TEngine::Server)
        return;
    TfrmAddDB dlg(Manager, this);
    ExecModal(dlg);
    // Reloaded whatever the dialog returned, since ExecModal's result is not looked at.
    LoadMultiDB();
}

void TfrmSelectDB::btnDelClick()
{
    if (gEngine == TEngine::Server)
        return;
    const bool haveRows = ADODataSet.Active() && !ADODataSet.IsEmpty();
    const QString name = currentName();
    // Asked before the question and the password prompt, so that the user is not led through both
    // for a row that cannot be deleted.
    const TManagerReply check = Manager.CheckDelete(haveRows, name);
    if (!check.ok) {
        ShowManagerReply(check);
        return;
    }
    // When the file is already gone, only the entry in the list is left to remove, and the
    // question says so.
    const QString question = Manager.FileExists(name)
                                 ? QStringLiteral("是否真的要删除当前选中的账套文件：[ ") + name.trimmed() + QStringLiteral(" ]")
                                 : QStringLiteral("当前选中的账套文件已不存在，是否从账套列表中删除：[ ") + name.trimmed() +
                                       QStringLiteral(" ]");
    if (!ShowQuestion(question))
        return;
    const QString password =
        PromptSecret(this, QStringLiteral("账套密码"), QStringLiteral("输入账套密码:(默认为") + kDefaultHint + u')')
            .value_or(QString());
    const TManagerReply r = Manager.Delete(name, password);
    ShowManagerReply(r);
    // A refused deletion leaves the list as it was, so the grid keeps its current row.
    if (r.ok)
        LoadMultiDB();
}

void TfrmSelectDB::btnModClick()
{
    if (gEngine == TEngine::Server)
        return;
    const bool haveRows = ADODataSet.Active() && !ADODataSet.IsEmpty();
    const QString name = currentName();
    // Checked before the three prompts for the same reason as in btnDelClick.
    const TManagerReply check = Manager.CheckChangePassword(haveRows, name);
    if (!check.ok) {
        ShowManagerReply(check);
        return;
    }
    const QString title = QStringLiteral("账套密码");
    const QString oldPwd =
        PromptSecret(this, title, QStringLiteral("请输入旧密码：(默认为") + kDefaultHint + u')').value_or(QString());
    const QString newPwd = PromptSecret(this, title, QStringLiteral("请输入新密码：")).value_or(QString());
    const QString repeated = PromptSecret(this, title, QStringLiteral("请再次输入新密码：")).value_or(QString());
    // Both entries of the new password go to the manager; nothing is compared here, and its reply
    // tells the user the outcome.
    ShowManagerReply(Manager.ChangePassword(name, oldPwd, newPwd, repeated));
}

// ---------------------------------------------------------------------------
// TfrmAddDB

TfrmAddDB::TfrmAddDB(TAccountSetManager& manager, QWidget* parent)
    : TfrmBase(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), manager_(manager)
{
    setObjectName(QStringLiteral("frmAddDB"));
    setWindowTitle(QStringLiteral("新建账套"));

    auto* v = new QVBoxLayout(this);
    auto* nameLabel = new QLabel(QStringLiteral("账套名称："), this);
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    // The limit comes from the manager, so the field and the code that creates the account set
    // share one value.
    edtName->setMaxLength(TAccountSetManager::NameMaxLength());
    nameLabel->setBuddy(edtName);
    v->addWidget(nameLabel);
    v->addWidget(edtName);

    auto* pwdLabel = new QLabel(QStringLiteral("账套密码："), this);
    v->addWidget(pwdLabel);
    auto* ph = new QHBoxLayout;
    edtPWD = new QLineEdit(this);
    edtPWD->setObjectName(QStringLiteral("edtPWD"));
    edtPWD->setEchoMode(QLineEdit::Password);
    edtPWD->setMaxLength(kPasswordMaxLength);
    pwdLabel->setBuddy(edtPWD);
    Label2 = new QLabel(QStringLiteral("(默认密码：") + kDefaultHint + u')', this);
    Label2->setObjectName(QStringLiteral("Label2"));
    ph->addWidget(edtPWD, 1);
    ph->addWidget(Label2);
    v->addLayout(ph);

    Label1 = new QLabel(QStringLiteral("账套说明："), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    mmNote = new QPlainTextEdit(this);
    mmNote->setObjectName(QStringLiteral("mmNote"));
    mmNote->setFixedHeight(80);
    // A QPlainTextEdit has no maximum length of its own, unlike the two line edits above, so the
    // note is tied to its table column instead.
    LimitToColumns({{mmNote, QStringLiteral("MultiDBTable"), QStringLiteral("DBNote")}});
    v->addWidget(Label1);
    v->addWidget(mmNote);

    auto* bh = new QHBoxLayout;
    bh->addStretch();
    btnYes = new QPushButton(QStringLiteral("确定(&Y)"), this);
    btnYes->setObjectName(QStringLiteral("btnYes"));
    btnClose = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    bh->addWidget(btnYes);
    bh->addWidget(btnClose);
    v->addLayout(bh);
    // The width is fixed by choice, the height is whatever the finished layout asks for, so this
    // has to come after the last widget.
    resize(380, sizeHint().height());

    connect(btnYes, &QPushButton::clicked, this, &TfrmAddDB::btnYesClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

// Hands the raw entries to the manager together with the installation's default password, and lets
// its reply decide whether the dialog stays open.
void TfrmAddDB::btnYesClick()
{
    const TManagerReply r = manager_.Create(edtName->text(), edtPWD->text(), mmNote->toPlainText(),
                                            defaultAccountSetPassword());
    ShowManagerReply(r);
    // A reply about the name keeps the dialog open, with the name selected so that typing replaces
    // it and the password and note kept. Any other reply closes it.
    if (r.field == QStringLiteral("name")) {
        edtName->setFocus();
        edtName->selectAll();
        return;
    }
    accept();
}

// ---------------------------------------------------------------------------
// TfrmMoveLogin

TfrmMoveLogin::TfrmMoveLogin(const QString& login, QWidget* parent)
    : TfrmBase(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmMoveLogin"));
    setWindowTitle(QStringLiteral("改用操作员登录"));
    auto* v = new QVBoxLayout(this);
    Label1 = new QLabel(
        QStringLiteral("此工作站保存着服务器的共用登录（%1）及其密码。服务器已为每个操作员设置了自己的登录，"
                       "工作站只需保存登录前读取账套和操作员名称的登录，保存的内容不能打开账套。\n\n"
                       "请服务器管理员输入服务器登录的密码，同意改用新方式；改用后此工作站不再保存该密码。")
            .arg(login),
        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    v->addWidget(Label1);
    auto* nameLabel = new QLabel(QStringLiteral("服务器登录名："), this);
    // Filled with the stored login but open to change, as the administrator may use another one.
    // The password field below is left empty on purpose: it has to be typed.
    edtName = new QLineEdit(login, this);
    edtName->setObjectName(QStringLiteral("edtName"));
    nameLabel->setBuddy(edtName);
    v->addWidget(nameLabel);
    v->addWidget(edtName);
    auto* pwdLabel = new QLabel(QStringLiteral("密码："), this);
    edtPwd = new QLineEdit(this);
    edtPwd->setObjectName(QStringLiteral("edtPwd"));
    edtPwd->setEchoMode(QLineEdit::Password);
    pwdLabel->setBuddy(edtPwd);
    v->addWidget(pwdLabel);
    v->addWidget(edtPwd);
    auto* bh = new QHBoxLayout;
    bh->addStretch();
    btnYes = new QPushButton(QStringLiteral("同意并改用(&Y)"), this);
    btnYes->setObjectName(QStringLiteral("btnYes"));
    btnYes->setDefault(true);
    btnNo = new QPushButton(QStringLiteral("暂不改用(&N)"), this);
    btnNo->setObjectName(QStringLiteral("btnNo"));
    bh->addWidget(btnYes);
    bh->addWidget(btnNo);
    v->addLayout(bh);
    // The wrapped text needs the height of its lines at the window's width,
    // not at the width of its own hint: all of them are shown.
    ensurePolished();
    // Measured only now, with every widget in the layout and the style's fonts applied; measured
    // earlier, the height would come out wrong.
    const int w = 420;
    const int h = v->totalHeightForWidth(w);
    // As the minimum size too, so that the window cannot be made so small that lines of the
    // explanation are cut off.
    setMinimumSize(w, h);
    resize(w, h);
    edtPwd->setFocus();
    // Accepting only closes the window. OfferListingMove then reads the two fields and makes the
    // change, so this form never touches the server or the settings.
    connect(btnYes, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnNo, &QPushButton::clicked, this, &QDialog::reject);
}

// Runs the whole choice and returns whether an account set was picked. A failed opening leaves as
// EStartupFailure, which the caller has to tell apart from a user who simply closed the dialog.
bool RunSelectDB()
{
    TfrmSelectDB dlg(nullptr);
    if (!dlg.OpenManager())
        throw EStartupFailure(); // the manager has shown why
    ExecModal(dlg);
    return dlg.CanLogin;
}
