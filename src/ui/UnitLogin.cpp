/*
 * Runs the login dialog and draws its pictures. FormShow fills in a likely operator, the name box
 * translates a chosen name into the code held in the hidden edtCode, and btnLoginClick hands code,
 * name and password to TLoginService. The service's result decides whether the dialog stays open
 * for another try, asks for a first server password or closes with FCanLogin set. The handlers
 * reach the database through the global dm, which must be connected before the dialog is of use.
 */
#include "ui/UnitLogin.h"

#include "core/db/EngineChecks.h"
#include "ui/Dialogs.h"
#include "ui/InputPrompt.h"
#include "core/IniFile.h"
#include "core/PasswordHash.h"
#include "core/UserRights.h"
#include "core/RunState.h"
#include "core/ServerLogins.h"
#include "core/Settings.h"
#include "core/UnitDm.h"
#include "ui/Unit_GetPassWord.h"
#include "core/db/TAdoConnection.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QSqlQuery>
#include <stdexcept>

// ---------------------------------------------------------------------------
// Widgets

namespace {
const QString kAppTitle = QStringLiteral("岚栎进销存精简版");
} // namespace

QPixmap ProgramBannerPixmap(int w, int h)
{
    // A new QPixmap has undefined content, so the gradient has to cover all of it before anything
    // else is drawn.
    QPixmap pm(w, h);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(22, 93, 170));
    g.setColorAt(1, QColor(58, 150, 224));
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 28));
    // Both circles reach past the edges and are clipped. At 440x96 the first has its centre at
    // (380, 19.2) and a radius of 86.4.
    p.drawEllipse(QPointF(w - 60, h * 0.2), h * 0.9, h * 0.9);
    p.drawEllipse(QPointF(w - 10, h * 1.1), h * 0.7, h * 0.7);
    QFont f = p.font();
    f.setPixelSize(24);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(28, 0, w - 40, h - 26), Qt::AlignLeft | Qt::AlignVCenter, kAppTitle);
    f.setPixelSize(12);
    f.setBold(false);
    p.setFont(f);
    p.setPen(QColor(225, 238, 252));
    p.drawText(QRect(30, h - 36, w - 40, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("进货 · 销售 · 库存 · 账款"));
    return pm;
}

void TLoginNameBox::SetNames(const QStringList& names)
{
    // The choice is saved before clear() drops it and restored afterwards. Filling an empty combo
    // box makes Qt select the first item, so with nothing chosen before, SetName with an empty
    // string has to set the index back to -1.
    const QString shown = currentIndex() >= 0 ? currentText() : QString();
    clear();
    addItems(names);
    SetName(shown);
}

void TLoginNameBox::SetName(const QString& name)
{
    if (name.isEmpty()) {
        setCurrentIndex(-1);
        return;
    }
    // A name missing from the list is appended so that it can be shown. FormShow relies on this
    // when it sets an operator's name while the list is still empty.
    int i = findText(name, Qt::MatchExactly);
    if (i < 0) {
        addItem(name);
        i = count() - 1;
    }
    setCurrentIndex(i);
}

void TLoginNameBox::showPopup()
{
    // The callback runs before the list opens, so the popup shows the names it has just loaded.
    if (OnDropDown)
        OnDropDown();
    QComboBox::showPopup();
}

void TLoginNameBox::keyPressEvent(QKeyEvent* e)
{
    // A typed character opens the list; it never becomes text.
    const QString t = e->text();
    // Arrow keys carry no text and Enter carries a control character, so both go on to QComboBox,
    // as do Ctrl and Alt combinations.
    if (!t.isEmpty() && t.at(0).isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        showPopup();
        e->accept();
        return;
    }
    QComboBox::keyPressEvent(e);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* e)
{
    QLabel::mouseReleaseEvent(e);
    // A press counts when the left button is released inside the label; dragging off it first
    // cancels the click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        Q_EMIT clicked();
}

void ShowLoginMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("LoginMessageBox"));
    // Messages can hold database error text, so plain text keeps characters such as < from being
    // read as markup.
    box.setTextFormat(Qt::PlainText);
    ExecModal(box);
}

namespace {

void showDatabaseError(QWidget* parent, const QString& message)
{
    ShowLoginMessage(parent, QMessageBox::Critical, kAppTitle, message);
}


// The decoration beside the fields: an operator's outline in a circle.
QPixmap operatorPixmap(int size)
{
    QPixmap pm(size, size);
    // The corners outside the circle stay transparent, so the form's background shows through.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(228, 239, 251));
    p.drawEllipse(QRectF(0, 0, size, size));
    p.setBrush(QColor(58, 130, 205));
    // The figure is given in fractions of the size, so it scales. The head starts at 0.34 and is
    // 0.32 wide, which centres it at 0.5.
    const qreal s = size;
    p.drawEllipse(QRectF(s * 0.34, s * 0.18, s * 0.32, s * 0.32));
    QPainterPath body;
    body.moveTo(s * 0.18, s * 0.84);
    body.cubicTo(s * 0.2, s * 0.58, s * 0.8, s * 0.58, s * 0.82, s * 0.84);
    body.closeSubpath();
    p.drawPath(body);
    return pm;
}

} // namespace

TfrmLogin::TfrmLogin(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("系统登陆"));
    constexpr int W = 440, H = 332;
    setFixedSize(W, H);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, W, 96);
    Image1->setPixmap(ProgramBannerPixmap(W, 96));

    Image3 = new QLabel(this);
    Image3->setObjectName(QStringLiteral("Image3"));
    Image3->setGeometry(30, 116, 76, 76);
    Image3->setPixmap(operatorPixmap(76));

    constexpr int labelX = 130, fieldX = 196, fieldW = 210, fieldH = 28;

    Label3 = new QLabel(QStringLiteral("操作员"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(labelX, 118, 62, fieldH);

    cbbName = new TLoginNameBox(this);
    cbbName->setObjectName(QStringLiteral("cbbName"));
    cbbName->setGeometry(fieldX, 118, fieldW, fieldH);
    cbbName->setToolTip(QStringLiteral("请选择您的用户名称"));
    cbbName->setEditable(false);
    Label3->setBuddy(cbbName);

    // The code of the chosen operator; never shown.
    edtCodeLabel = new QLabel(QStringLiteral("登陆用户(&O)"), this);
    edtCodeLabel->setObjectName(QStringLiteral("edtCodeLabel"));
    // This hidden field is where the operator's code is kept: FormShow and cbbNameSelect write it,
    // and btnLoginClick reads it.
    edtCode = new QLineEdit(this);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    edtCode->setToolTip(QStringLiteral("请输入您的用户编码"));
    edtCode->setMaxLength(20);
    edtCode->setGeometry(fieldX, 118, fieldW, fieldH);
    edtCodeLabel->setBuddy(edtCode);
    edtCode->hide();
    edtCodeLabel->hide();

    edtPassWordLabel = new QLabel(QStringLiteral("密    码"), this);
    edtPassWordLabel->setObjectName(QStringLiteral("edtPassWordLabel"));
    edtPassWordLabel->setGeometry(labelX, 158, 62, fieldH);
    edtPassWord = new QLineEdit(this);
    edtPassWord->setObjectName(QStringLiteral("edtPassWord"));
    edtPassWord->setToolTip(QStringLiteral("请正确键入您的验证密码"));
    edtPassWord->setMaxLength(kPasswordMaxLength);
    edtPassWord->setEchoMode(QLineEdit::Password);
    // Character 42 is the asterisk, shown in place of the style's own password dot.
    edtPassWord->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    edtPassWord->setGeometry(fieldX, 158, fieldW, fieldH);
    edtPassWordLabel->setBuddy(edtPassWord);

    bitbtn1 = new TLinkLabel(QStringLiteral("忘记密码？点击这里找回"), this);
    bitbtn1->setObjectName(QStringLiteral("bitbtn1"));
    bitbtn1->setCursor(Qt::PointingHandCursor);
    {
        QPalette lp = bitbtn1->palette();
        lp.setColor(QPalette::WindowText, QColor(24, 100, 190));
        bitbtn1->setPalette(lp);
        QFont f = bitbtn1->font();
        f.setUnderline(true);
        bitbtn1->setFont(f);
    }
    // The label needs its final width before the move, which lines its right edge up with the
    // fields at 196 + 210 = 406.
    bitbtn1->adjustSize();
    bitbtn1->move(fieldX + fieldW - bitbtn1->width(), 194);

    Label1 = new QLabel(QStringLiteral("友情提示：默认密码为空，直接点击登陆即可！"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    {
        QPalette lp = Label1->palette();
        lp.setColor(QPalette::WindowText, QColor(200, 90, 20));
        Label1->setPalette(lp);
    }
    Label1->setGeometry(30, 228, W - 60, 22);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    btnLogin = new QPushButton(QStringLiteral("登 陆(&L)"), this);
    btnLogin->setObjectName(QStringLiteral("btnLogin"));
    // As the default button it is clicked by Enter in the password field. BitBtn2 has autoDefault
    // off so that it does not take over that role when it gets the focus.
    btnLogin->setDefault(true);
    btnLogin->setGeometry(fieldX, 272, 100, 34);

    BitBtn2 = new QPushButton(QStringLiteral("退 出(&C)"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setAutoDefault(false);
    BitBtn2->setGeometry(fieldX + fieldW - 100, 272, 100, 34);

    setTabOrder(cbbName, edtPassWord);
    setTabOrder(edtPassWord, btnLogin);
    setTabOrder(btnLogin, BitBtn2);

    // The names are read again each time the list opens. If the query fails, SetNames is not
    // reached, so after the error message the list opens with its earlier names.
    cbbName->OnDropDown = [this] {
        if (!dm)
            return;
        try {
            cbbName->SetNames(TLoginService(dm->ADOCon).ActiveNames());
        } catch (const EDatabaseError& e) {
            showDatabaseError(this, e.Message());
        }
    };
    // activated fires for a choice made by the user, not for setCurrentIndex, so the SetName call
    // inside cbbNameSelect does not start the handler again.
    connect(cbbName, &QComboBox::activated, this, [this] { cbbNameSelect(); });
    connect(btnLogin, &QPushButton::clicked, this, [this] { btnLoginClick(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        FCanLogin = false;
        reject();
    });
    connect(bitbtn1, &TLinkLabel::clicked, this, [this] { bitbtn1Click(); });
}

void TfrmLogin::FormShow()
{
    // RunLogin calls this before the dialog is shown and showEvent calls it again; the flag keeps
    // the second call from overwriting what the user has entered.
    if (opened_)
        return;
    opened_ = true;
    try {
        // A missing data module is raised as a database error so that it takes the same path to
        // the user as a failed query.
        if (!dm)
            throw EDatabaseError(QStringLiteral("没有打开的账套。"));
        TLoginService svc(dm->ADOCon);
        Label1->setVisible(!svc.PasswordRequired());
        // With gIfLogin at 1 the last operator's code is filled in and the list is left to load
        // when it is opened. Otherwise the names are loaded now and the code starts as admin.
        if (gIfLogin == 1) {
            edtCode->setText(gLastLoginUser.trimmed());
        } else {
            cbbName->SetNames(svc.ActiveNames());
            edtCode->setText(QStringLiteral("admin"));
        }
        TWaitCursor wait;
        // Replaces the guessed code with the stored one and shows its name. If no active operator
        // has that code, the code stays and no name is selected.
        if (const auto op = svc.ActiveByCode(edtCode->text())) {
            edtCode->setText(op->Code);
            cbbName->SetName(op->Name);
        }
    } catch (const EDatabaseError& e) {
        showDatabaseError(this, e.Message());
    }
    edtPassWord->setFocus();
}

void TfrmLogin::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        QRect g = frameGeometry();
        g.moveCenter(s->availableGeometry().center());
        move(g.topLeft());
    }
    FormShow();
}

void TfrmLogin::cbbNameSelect()
{
    const QString name = cbbName->currentText();
    if (name.trimmed().isEmpty() || !dm)
        return;
    try {
        // The box is set to the stored name as well, so that the name and the code passed to the
        // login belong to the same operator.
        if (const auto op = TLoginService(dm->ADOCon).ActiveByName(name)) {
            edtCode->setText(op->Code);
            cbbName->SetName(op->Name);
            edtPassWord->setFocus();
        }
    } catch (const EDatabaseError& e) {
        showDatabaseError(this, e.Message());
    }
}

void TfrmLogin::btnLoginClick()
{
    if (!dm)
        return;
    TLoginService::TLoginResult r;
    try {
        // The service judges the attempt; this method just turns the result into a message or an
        // accepted dialog. An exception leaves the dialog open with the entries intact.
        r = TLoginService(dm->ADOCon)
                .Login(edtCode->text(), cbbName->currentText(), edtPassWord->text(), SettingsFilePath(AppPath));
    } catch (const EDatabaseError& e) {
        showDatabaseError(this, e.Message());
        return;
    } catch (const std::exception& e) {
        showDatabaseError(this, QString::fromUtf8(e.what()));
        return;
    }
    switch (r) {
    case TLoginService::TLoginResult::NameBlank:
        ShowLoginMessage(this, QMessageBox::Warning, QStringLiteral("提示"), QStringLiteral("用户名称不能为空。"));
        return;
    case TLoginService::TLoginResult::Refused:
        ShowLoginMessage(this, QMessageBox::Warning, QStringLiteral("提示"),
                         QStringLiteral("登陆失败，登陆用户或密码错误，请重新输入您的密码。"));
        edtPassWord->selectAll();
        edtPassWord->setFocus();
        return;
    case TLoginService::TLoginResult::NoServerLogin:
        // An ordinary operator is told to ask the administrator, which would not help the
        // administrator, so admin gets a different text. The comparison ignores case and outer
        // blanks, so " Admin " counts too.
        ShowLoginMessage(this, QMessageBox::Warning, QStringLiteral("提示"),
                         edtCode->text().trimmed().compare(QStringLiteral("admin"), Qt::CaseInsensitive) == 0
                             ? kAdminHasNoServerLogin
                             : QStringLiteral("该操作员在服务器上还没有登录密码，请管理员在“系统操作员管理”中为其设置密码后再登陆。"));
        return;
    case TLoginService::TLoginResult::MustChoosePassword:
        // Login has filled in CurUserCode and CurUserName by this point, and chooseServerPassword
        // uses them to log in again. They are cleared when it fails, so that an abandoned attempt
        // leaves no current operator behind.
        if (!chooseServerPassword()) {
            CurUserCode.clear();
            CurUserName.clear();
            return;
        }
        FCanLogin = true;
        accept();
        return;
    case TLoginService::TLoginResult::LoggedIn:
        FCanLogin = true;
        accept();
        return;
    }
}

bool TfrmLogin::chooseServerPassword()
{
    ShowLoginMessage(this, QMessageBox::Information, QStringLiteral("提示"),
                     QStringLiteral("服务器账套的管理员还没有服务器登录密码，请先为管理员设置密码（不能为空）。"));
    // Returns false on cancel and leaves the value untouched. A cancel at either prompt ends the
    // whole exchange, not just the current round.
    const auto ask = [this](const QString& prompt, QString& value) {
        TfrmInputPrompt frm(QStringLiteral("设置管理员密码"), prompt, QString(), this);
        frm.edtValue->setEchoMode(QLineEdit::Password);
        frm.edtValue->setMaxLength(kPasswordMaxLength);
        if (ExecModal(frm) != QDialog::Accepted)
            return false;
        value = frm.Value();
        return true;
    };
    // A blank or mismatched entry starts a new round with both strings empty, so both prompts are
    // repeated. Entering abc and then abC counts as a mismatch, because the comparison is exact. A
    // refusal or a database error leaves the loop with false.
    for (;;) {
        QString first, second;
        if (!ask(QStringLiteral("请输入管理员的新密码："), first))
            return false;
        // Emptiness is tested on the normalised text, so an entry that normalises to nothing is
        // turned down like an empty one.
        if (NormalizeSecret(first).isEmpty()) {
            ShowLoginMessage(this, QMessageBox::Warning, QStringLiteral("提示"), server_logins::kPasswordNeeded);
            continue;
        }
        if (!ask(QStringLiteral("请再次输入管理员的新密码："), second))
            return false;
        if (second != first) {
            ShowLoginMessage(this, QMessageBox::Warning, QStringLiteral("提示"),
                             QStringLiteral("两次输入的密码不一致，请重新输入。"));
            continue;
        }
        try {
            TLoginService svc(dm->ADOCon);
            // Takes the password from the login form as the current one, so that field must still
            // hold what the user typed there.
            if (!svc.SetFirstPassword(edtPassWord->text(), first)) {
                ShowLoginMessage(this, QMessageBox::Warning, QStringLiteral("提示"),
                                 QStringLiteral("登陆失败，登陆用户或密码错误，请重新输入您的密码。"));
                return false;
            }
            // Logs in again with the new password, since setting it does not complete the login.
            // Any result other than LoggedIn ends in a refusal, so a repeated MustChoosePassword
            // cannot start the exchange over.
            if (svc.Login(CurUserCode, CurUserName, first, SettingsFilePath(AppPath)) ==
                TLoginService::TLoginResult::LoggedIn)
                return true;
            ShowLoginMessage(this, QMessageBox::Warning, QStringLiteral("提示"),
                             QStringLiteral("登陆失败，登陆用户或密码错误，请重新输入您的密码。"));
            return false;
        } catch (const EDatabaseError& e) {
            showDatabaseError(this, e.Message());
            return false;
        }
    }
}

void TfrmLogin::bitbtn1Click()
{
    TfrmGetPassWord frm(this);
    ExecModal(frm);
}

bool RunLogin()
{
    TfrmLogin frm;
    // Fills the fields before the dialog appears; the focus set there is remembered by Qt until
    // the window is shown.
    frm.FormShow();
    ExecModal(frm);
    // The answer comes from the form's own flag, not from the dialog's result code; the accepted
    // logins set it just before accept().
    return frm.CanLogin();
}
