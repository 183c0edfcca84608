#pragma once
// "服务器配置程序": the [Servercfg] section of SysSet.ini, how a server
// installation reaches its database server. Saved settings act at the next
// start; the running program keeps its connection.
#include "ui/UnitBaseForm.h"

#include <QString>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// What the dialog shows and saves, without widgets.
struct TNetConfigValues {
    int LinkFlag = 1; // 1 LAN server, 2 lookup service, 3 hosted server
    QString ServerIP;
    QString ServerPort;
    QString LoginNetName;
    QString PWD;
    QString WanUser;
    QString WanPsw;
    QString UKEY;
    // The password field ("edtPwd" or "edtWanPSW") whose stored value is
    // sealed but does not open with this installation's key; "" when none.
    QString UnreadableField;
};

inline const QString kServerPasswordUnreadable =
    QStringLiteral("服务器密码无法解密（缺少或不匹配的SysSet.key），请重新输入服务器密码。");

// The password field of a server password that is stored sealed and does
// not open here (SysSet.ini copied without SysSet.key, or with another
// installation's): "edtPwd" for PWD, "edtWanPSW" for WanPsw of the lookup
// link (LinkFlag 2); "" when every password in use opens.
QString UnreadableServerPassword(const QString& iniPath, const QString& appPath);

// At the start of a server installation, before anything connects: when a
// server password does not open, the warning kServerPasswordUnreadable and
// the settings dialog with that password's field focused; false then, and
// the start ends (saved settings act at the next start).
bool CheckServerPasswordsAtStart();

// The values shown at opening: LinkFlag 1, ServerIP "127.0.0.1", ServerPort
// "9296", LoginNetName "sa" when missing; the passwords decoded; PWD the
// installation's default server password when the key is missing; a sealed
// password that does not open is empty and named in UnreadableField.
TNetConfigValues LoadNetConfig(const QString& iniPath, const QString& appPath);

// The first missing field of the chosen link kind (values trimmed):
// the field's object name and the warning to show; none when complete.
struct TNetConfigFault {
    QString field;
    QString message;
};
std::optional<TNetConfigFault> CheckNetConfig(const TNetConfigValues& v);

// Whether the workstation still keeps the shared server login of a set-up
// before the operators had logins of their own: its stored PWD is in the
// protected (sealed) form. It keeps that form until the administrator
// moves it to the listing login (TfrmSelectDB::OfferListingMove). Every
// other workstation, a new one or one moved, keeps only the listing
// login, whose password opens nothing but the names of the account sets
// and operators.
bool KeepsSharedServerLogin(const QString& iniPath);

// Writes the keys of the chosen link kind, trimmed, in one write of the
// file; keys of the other kinds keep their values. PWD is written in the
// protected form only while KeepsSharedServerLogin, else in the form that
// needs no key file (Secrets.h UnsealedForm), so that saving creates no
// SysSet.key; the lookup service's WanPsw always in the protected form.
// Raises EFileWriteError when the file cannot be written.
void SaveNetConfig(const QString& iniPath, const QString& appPath, const TNetConfigValues& v);

class TfrmNetConfig : public TfrmBase {
    Q_OBJECT
public:
    static constexpr int ShortHeight = 285;
    static constexpr int TallHeight = 446;

    explicit TfrmNetConfig(QWidget* parent = nullptr);

    // Shows the fields of the link kind of the selected radio button.
    void ShowLinkFields();
    void btnYesClick();
    void BitBtn1Click(); // "更多": switches between the two heights

    QRadioButton* btnLan;
    QRadioButton* btnWan;
    QRadioButton* btnYun;
    QLineEdit* edtIP;
    QLineEdit* edtWanUser;
    QLineEdit* edtWanPSW;
    QLineEdit* edtUkey;
    QLineEdit* edtPort;
    QLineEdit* edtName;
    QLineEdit* edtPwd;
    QPushButton* btnYes;
    QPushButton* btnNo;
    QPushButton* BitBtn1;

private:
    QLineEdit* addField(const QString& name, const QString& caption, bool secret, int top);
    QString iniPath_;
    QString appPath_;
};

// Shows the dialog modally (the data module's hook Tdm::ShowNetConfig, used
// after a failed connection at start and by the main window's menu item).
void ShowNetConfigDialog();
