#pragma once
// The login: the form TfrmLogin that the start shows before the main window,
// on the rules of core/LoginService.h.
#include "core/LoginService.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QPixmap;

// What the login says to admin of a server account set that has no server
// login yet: its first password is given on the server, at the set-up.
inline const QString kAdminHasNoServerLogin =
    QStringLiteral("管理员 admin 在服务器上还没有登录密码：请服务器管理员在服务器上重新运行服务器设置，"
                   "输入管理员的第一个密码后再登陆。");

// The banner across the top of the login and set-up forms: the program's
// title on a blue gradient.
QPixmap ProgramBannerPixmap(int w, int h);
class QLineEdit;
class QPushButton;
class TLinkLabel;

// The name box: a drop-down list of names that its owner refills each time
// it drops down (OnDropDown). Typing opens the list instead of entering
// text.
class TLoginNameBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    std::function<void()> OnDropDown;
    // Replaces the list, keeping the shown name (listed again when missing).
    void SetNames(const QStringList& names);
    // Shows `name`, adding it to the list when it is not there yet; the empty
    // text shows no name.
    void SetName(const QString& name);
    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

// "系统登陆": a plain dialog (not the program's base form), centred on the
// screen, fixed size, only the close box, white.
class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogin(QWidget* parent = nullptr);

    // True after a successful login.
    bool CanLogin() const { return FCanLogin; }

    // The opening steps: with IfLogin 1 the trimmed last operator's code in
    // the code field, otherwise the full name list and "admin"; then the
    // active operator of that code fills code and name; the hint of the
    // empty default password (Label1) hidden where a password is required
    // (TLoginService::PasswordRequired); focus on the password. Run once, by
    // RunLogin before the form is shown or else at the
    // first showing. Database errors show the error box; the form stays
    // usable.
    void FormShow();
    // btnLogin, Enter: the login attempt; closes the form on success.
    void btnLoginClick();
    // Choosing a name in the list.
    void cbbNameSelect();
    // The link: opens the recovery dialog modally.
    void bitbtn1Click();

    QLabel* Image1;
    QLabel* Image3;
    QLabel* Label3;
    TLoginNameBox* cbbName;
    QLabel* edtCodeLabel;
    QLineEdit* edtCode;
    QLabel* edtPassWordLabel;
    QLineEdit* edtPassWord;
    QPushButton* btnLogin;
    QPushButton* BitBtn2;
    TLinkLabel* bitbtn1;
    QLabel* Label1;

protected:
    void showEvent(QShowEvent* e) override;

private:
    // The server password of the built-in admin, chosen (twice) before
    // anything else; true when it is set and admin logged in with it.
    bool chooseServerPassword();
    bool FCanLogin = false;
    bool opened_ = false;
};

// A label that acts as a link: hand cursor, clicked on a left-button click.
class TLinkLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
};

// The message boxes of the login: the platform's plain box (not the
// program's own), shown through ExecModal. `icon` warning for the login's
// two messages, critical for database errors.
void ShowLoginMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text);

// The login step of the start on the open account set (dm->ADOCon): shows
// TfrmLogin modally; true when an operator logged in (CurUserCode and
// CurUserName set), false when it was cancelled.
bool RunLogin();
