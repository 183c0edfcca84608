#pragma once
// The account-set manager shown at start when several account sets are in
// use or the server engine is chosen: lists the account sets and lets the
// operator choose one; on the file engine also create one, delete one and
// change an account set's password (core/AccountSetManager.h).
#include "core/AccountSetManager.h"
#include "ui/UnitBaseForm.h"
#include "core/db/TRecordSet.h"

class DataGrid;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "账套文件管理": a picture strip across the top, the grid DBGrid1 and the
// buttons btnIn "登陆当前账套" (default), btnNew "建立新的账套", btnDel
// "删除选中账套", btnMod "修改账套密码" (file engine only).
class TfrmSelectDB : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmSelectDB(QWidget* parent = nullptr);
    ~TfrmSelectDB() override;

    // Connects and lists by gEngine; on a failure shows why (and on the
    // server the server settings) and gives false: the program ends.
    bool OpenManager();
    void ConnTOAccess();    // raises EDatabaseError with the text to show
    void ConnToMSSQL2000(); // raises EDatabaseError with the text to show
    // (Re)loads the grid; false when the hosted server lists nothing for
    // the customer key (the program ends).
    bool LoadMultiDB();
    // A workstation still keeping the shared server login (the list
    // connection reads the list itself) on a server that keeps the listing
    // login: asks the administrator once (TfrmMoveLogin) to move to it.
    // True when it moved (the list is then opened again with it).
    bool OfferListingMove();

    void btnInClick();
    void btnNewClick();
    void btnDelClick();
    void btnModClick();

    QString sDBPath;
    bool CanLogin = false;

    QLabel* imgTop;
    DataGrid* DBGrid1;
    QPushButton* btnIn;
    QPushButton* btnNew;
    QPushButton* btnDel;
    QPushButton* btnMod;
    TRecordSet ADODataSet;
    TAccountSetManager Manager;

protected:
    void done(int r) override;

private:
    QString currentName() const;
    int iLinkFlag = 1;
    QString strUKEY;
    bool listingOnly_ = false; // the list connection is the listing role's
};

// "新建账套": edtName "账套名称：", edtPWD "账套密码：" (masked) with Label2
// beside it, Label1 "账套说明：" over mmNote, btnYes "确定(&Y)" and btnClose
// "取消(&C)".
class TfrmAddDB : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmAddDB(TAccountSetManager& manager, QWidget* parent = nullptr);
    void btnYesClick();

    QLineEdit* edtName;
    QLineEdit* edtPWD;
    QLabel* Label2;
    QLabel* Label1;
    QPlainTextEdit* mmNote;
    QPushButton* btnYes;
    QPushButton* btnClose;

private:
    TAccountSetManager& manager_;
};

// "改用操作员登录": the administrator's consent to move a workstation from
// the shared server login to the listing login: Label1 says what changes,
// edtName "服务器登录名：" (the stored login), edtPwd "密码：" (masked),
// btnYes "同意并改用(&Y)", btnNo "暂不改用(&N)".
class TfrmMoveLogin : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmMoveLogin(const QString& login, QWidget* parent = nullptr);

    QLabel* Label1;
    QLineEdit* edtName;
    QLineEdit* edtPwd;
    QPushButton* btnYes;
    QPushButton* btnNo;
};

// Shows a manager reply in its box.
void ShowManagerReply(const TManagerReply& r);

// The start's account-set step: the manager modally; true when an account
// set was chosen (AccountSetName is set), false when closed without a
// choice. Raises EStartupFailure when the list could not be opened (the
// manager has shown its message).
bool RunSelectDB();
