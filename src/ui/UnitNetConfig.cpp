/*
 * Loads, checks and saves the server connection settings of one settings-file section, and
 * provides the dialog that edits them. LinkFlag selects the kind of link: 2 uses a user name and
 * password, 3 a UKEY, and other values the server address. The dialog fills its fields from
 * LoadNetConfig; saving collects them again, passes them through CheckNetConfig and only then to
 * SaveNetConfig. Faults and unreadable passwords are reported by the object name of an edit field,
 * so those names tie the plain functions to the form. CheckServerPasswordsAtStart opens the dialog
 * when a stored password cannot be read.
 */
#include "ui/UnitNetConfig.h"

#include "ui/Dialogs.h"
#include "core/IniFile.h"
#include "core/InstallSettings.h"
#include "core/RunState.h"
#include "core/Secrets.h"
#include "core/Settings.h"
#include "core/UnitDm.h"
#include "ui/UnitLogin.h"
#include "ui/UnitMsgDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

// Missing keys get their defaults, so a new settings file still yields a filled dialog. LinkFlag
// is passed on as stored, without a range check; the functions that use it treat unknown numbers
// as the server-address kind.
TNetConfigValues LoadNetConfig(const QString& iniPath, const QString& appPath)
{
    const TIniFile ini(iniPath);
    auto s = [&](const char* key, const QString& def) {
        return ini.ReadString(kSecServercfg, QString::fromLatin1(key), def);
    };
    TNetConfigValues v;
    v.LinkFlag = ini.ReadInteger(kSecServercfg, QStringLiteral("LinkFlag"), 1);
    v.ServerPort = s("ServerPort", kServerPortAccountSet);
    v.LoginNetName = s("LoginNetName", QStringLiteral("sa"));
    v.PWD = ReadServerPassword(iniPath, appPath, QStringLiteral("PWD")).value_or(DefaultServerPassword(appPath));
    v.ServerIP = s("ServerIP", kServerIPDialogDefault);
    v.WanUser = s("WanUser", QString());
    v.WanPsw = ReadServerPassword(iniPath, appPath, QStringLiteral("WanPsw")).value_or(QString());
    v.UKEY = s("UKEY", QString());
    // The fallbacks above hide whether a stored password failed to open, so that is reported
    // separately.
    v.UnreadableField = UnreadableServerPassword(iniPath, appPath);
    return v;
}

// Returns the name of the dialog field whose password must be typed again, or an empty string when
// there is none. PWD is tested first, so if both passwords fail only edtPwd is named.
QString UnreadableServerPassword(const QString& iniPath, const QString& appPath)
{
    const TIniFile ini(iniPath);
    // A key that does not exist counts as readable: there is nothing to decrypt, and the defaults
    // apply.
    auto opens = [&](const QString& key) {
        return !ini.ValueExists(kSecServercfg, key) ||
               TryUnprotectSecret(appPath, ini.ReadString(kSecServercfg, key, QString())).has_value();
    };
    if (!opens(QStringLiteral("PWD")))
        return QStringLiteral("edtPwd");
    // WanPsw matters only for link kind 2; an unreadable one left over from that kind does not
    // hold up the others.
    if (ini.ReadInteger(kSecServercfg, QStringLiteral("LinkFlag"), 1) == 2 && !opens(QStringLiteral("WanPsw")))
        return QStringLiteral("edtWanPSW");
    return QString();
}

// True means that the start can go on. After the dialog the result is false whether the user saved
// or cancelled, since the new settings are meant for the next start.
bool CheckServerPasswordsAtStart()
{
    const QString folder = Tdm::ProgramFolder();
    if (UnreadableServerPassword(SettingsFilePath(folder), folder).isEmpty())
        return true;
    ShowWarning(kServerPasswordUnreadable);
    // The dialog works in the program folder, which the data module has not set yet.
    AppPath = folder;
    // An installed Tdm::ShowNetConfig takes precedence over the dialog of this unit.
    if (Tdm::ShowNetConfig)
        Tdm::ShowNetConfig();
    else
        ShowNetConfigDialog();
    return false;
}

// Returns the first blank required value with its field and message, or nullopt. Spaces count as
// blank: LinkFlag 3 with a UKEY of two spaces reports edtUkey. PWD is in none of the lists, so an
// empty database password is accepted.
std::optional<TNetConfigFault> CheckNetConfig(const TNetConfigValues& v)
{
    // Holds pointers into the caller's values, valid only during this call.
    struct Need {
        const QString* value;
        const char* field;
        const char16_t* message;
    };
    QList<Need> needs;
    switch (v.LinkFlag) {
    case 2:
        needs = {{&v.WanUser, "edtWanUser", u"请输入岚栎IP精灵的用户名。"},
                 {&v.WanPsw, "edtWanPSW", u"请输入岚栎IP精灵的验证密码。"}};
        break;
    case 3:
        needs = {{&v.UKEY, "edtUkey", u"请输入UKEY。"}};
        break;
    default:
        needs = {{&v.ServerIP, "edtIP", u"服务器名或IP地址不能为空。"},
                 {&v.ServerPort, "edtPort", u"请输入服务器端口号。"},
                 {&v.LoginNetName, "edtName", u"数据库用户名不能为空。默认为：sa"}};
        break;
    }
    // The order of the list decides which fault is shown when several values are blank.
    for (const Need& n : needs)
        if (n.value->trimmed().isEmpty())
            return TNetConfigFault{QString::fromLatin1(n.field), QString::fromUtf16(n.message)};
    return std::nullopt;
}

// Looks only at the marker at the start of the stored text and decrypts nothing, so it also
// answers true for a password that does not open here.
bool KeepsSharedServerLogin(const QString& iniPath)
{
    return TIniFile(iniPath)
        .ReadString(kSecServercfg, QStringLiteral("PWD"), QString())
        .trimmed()
        .startsWith(kProtectedSecretMarker);
}

// PWD keeps the form it has in the file: protected if it was protected, otherwise the result of
// UnsealedForm. The old entry must therefore be read before the new one is written.
void SaveNetConfig(const QString& iniPath, const QString& appPath, const TNetConfigValues& v)
{
    // The protected forms first: creating the key file may fail before the
    // settings file is touched.
    const QString pwd = KeepsSharedServerLogin(iniPath) ? ProtectSecret(appPath, v.PWD.trimmed())
                                                        : UnsealedForm(v.PWD);
    const QString wanPsw = v.LinkFlag == 2 ? ProtectSecret(appPath, v.WanPsw.trimmed()) : QString();
    TIniFile ini(iniPath);
    auto w = [&](const char* key, const QString& value) {
        ini.WriteString(kSecServercfg, QString::fromLatin1(key), value.trimmed());
    };
    // Normalises the kind, so a LinkFlag of 7 is stored as 1.
    const int kind = v.LinkFlag == 2 || v.LinkFlag == 3 ? v.LinkFlag : 1;
    ini.BeginUpdate();
    try {
        ini.WriteInteger(kSecServercfg, QStringLiteral("LinkFlag"), kind);
        // Only the chosen kind's own fields are written. Those of the other kinds keep their
        // earlier values in the file and reappear when the user switches back.
        if (kind == 1)
            w("ServerIP", v.ServerIP);
        if (kind == 2) {
            w("WanUser", v.WanUser);
            ini.WriteString(kSecServercfg, QStringLiteral("WanPsw"), wanPsw);
        }
        if (kind == 3)
            w("UKEY", v.UKEY);
        w("ServerPort", v.ServerPort);
        w("LoginNetName", v.LoginNetName);
        ini.WriteString(kSecServercfg, QStringLiteral("PWD"), pwd);
    } catch (...) {
        // Keeps BeginUpdate and EndUpdate paired on failure; the rethrow lets btnYesClick report a
        // write error.
        ini.EndUpdate();
        throw;
    }
    ini.EndUpdate();
}

// --- the dialog ----------------------------------------------------------------

namespace {
constexpr int kWidth = 480;
constexpr int kLeft = 24;
// 480 - 2 * 24 = 432.
constexpr int kFieldWidth = kWidth - 2 * kLeft;
} // namespace

// Puts a caption at `top` and its edit box 20 pixels below, ending at top + 44. The caption is
// named after the field plus "Label"; ShowLinkFields finds it by that name, so the suffix must
// stay the same in both places.
QLineEdit* TfrmNetConfig::addField(const QString& name, const QString& caption, bool secret, int top)
{
    auto* label = new QLabel(caption, this);
    label->setObjectName(name + QStringLiteral("Label"));
    label->setGeometry(kLeft, top, kFieldWidth, 18);
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    e->setGeometry(kLeft, top + 20, kFieldWidth, 24);
    if (secret)
        e->setEchoMode(QLineEdit::Password);
    label->setBuddy(e);
    return e;
}

TfrmNetConfig::TfrmNetConfig(QWidget* parent)
    : TfrmBase(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmNetConfig"));
    setWindowTitle(QStringLiteral("服务器配置程序"));
    // AppPath must be set before the form is created: both paths are taken from it once and used
    // again when saving.
    appPath_ = AppPath;
    iniPath_ = SettingsFilePath(AppPath);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setGeometry(0, 0, kWidth, 70);
    picture->setPixmap(ProgramBannerPixmap(kWidth, 70));

    btnLan = new QRadioButton(QStringLiteral("局域网服务器"), this);
    btnWan = new QRadioButton(QStringLiteral("互联网(岚栎动态IP账号)"), this);
    btnYun = new QRadioButton(QStringLiteral("岚栎云端服务器(互联网)"), this);
    btnLan->setObjectName(QStringLiteral("btnLan"));
    btnWan->setObjectName(QStringLiteral("btnWan"));
    btnYun->setObjectName(QStringLiteral("btnYun"));
    int x = kLeft;
    for (QRadioButton* b : {btnLan, btnWan, btnYun}) {
        b->setGeometry(x, 80, b->sizeHint().width(), 22);
        x += b->sizeHint().width() + 8;
    }
    btnLan->setChecked(true);

    // The link's own field(s): one place, shown by kind.
    edtIP = addField(QStringLiteral("edtIP"), QStringLiteral("请输入服务器端电脑的IP地址"), false, 112);
    edtUkey = addField(QStringLiteral("edtUkey"), QStringLiteral("请输入云端UKEY"), false, 112);
    edtWanUser = addField(QStringLiteral("edtWanUser"), QStringLiteral("用户名"), false, 112);
    edtWanPSW = addField(QStringLiteral("edtWanPSW"), QStringLiteral("验证密码"), true, 160);
    // Puts the two fields side by side: each is 432 / 2 - 6 = 210 wide, the left one from 24 to
    // 234, the right one from 246 to 456. The password field and its caption are then moved up
    // from their first position.
    for (QLineEdit* e : {edtWanUser, edtWanPSW})
        e->setFixedWidth(kFieldWidth / 2 - 6);
    edtWanPSW->move(kLeft + kFieldWidth / 2 + 6, 132);
    findChild<QLabel*>(QStringLiteral("edtWanPSWLabel"))->move(kLeft + kFieldWidth / 2 + 6, 112);

    constexpr int buttonsTop = 190;
    btnYes = new QPushButton(QStringLiteral("保存(&Y)"), this);
    btnNo = new QPushButton(QStringLiteral("取消(&C)"), this);
    BitBtn1 = new QPushButton(QStringLiteral("更多(&M)..."), this);
    btnYes->setObjectName(QStringLiteral("btnYes"));
    btnNo->setObjectName(QStringLiteral("btnNo"));
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(kLeft, buttonsTop, 96, 28);
    btnYes->setGeometry(kWidth - kLeft - 2 * 90 - 8, buttonsTop, 90, 28);
    btnNo->setGeometry(kWidth - kLeft - 90, buttonsTop, 90, 28);

    // Shown only in the taller form.
    edtPort = addField(QStringLiteral("edtPort"), QStringLiteral("服务器端口号："), false, ShortHeight + 4);
    edtPort->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edtPort));
    edtName = addField(QStringLiteral("edtName"), QStringLiteral("数据库用户名："), false, ShortHeight + 54);
    edtPwd = addField(QStringLiteral("edtPwd"), QStringLiteral("SA用户密码："), true, ShortHeight + 104);

    setFixedSize(kWidth, ShortHeight);

    const TNetConfigValues v = LoadNetConfig(iniPath_, appPath_);
    edtPort->setText(v.ServerPort);
    edtName->setText(v.LoginNetName);
    edtPwd->setText(v.PWD);
    edtIP->setText(v.ServerIP);
    edtWanUser->setText(v.WanUser);
    edtWanPSW->setText(v.WanPsw);
    edtUkey->setText(v.UKEY);
    (v.LinkFlag == 2 ? btnWan : v.LinkFlag == 3 ? btnYun : btnLan)->setChecked(true);
    ShowLinkFields();
    // A password that does not open is to be typed again: its field first.
    if (auto* e = findChild<QLineEdit*>(v.UnreadableField)) {
        // A field whose lower edge is beyond the current height lies in the hidden part. edtPwd
        // ends at ShortHeight + 148, so the form grows before the field gets the focus.
        if (e->y() + e->height() > height())
            setFixedSize(kWidth, TallHeight);
        e->setFocus();
    }

    for (QRadioButton* b : {btnLan, btnWan, btnYun})
        connect(b, &QRadioButton::clicked, this, &TfrmNetConfig::ShowLinkFields);
    connect(btnYes, &QPushButton::clicked, this, &TfrmNetConfig::btnYesClick);
    connect(btnNo, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmNetConfig::BitBtn1Click);
}

// The fields of the three kinds share one area, so exactly one kind may be visible. Hidden fields
// keep their text, and switching back and forth loses nothing.
void TfrmNetConfig::ShowLinkFields()
{
    const bool lan = btnLan->isChecked(), wan = btnWan->isChecked(), yun = btnYun->isChecked();
    auto show = [this](QLineEdit* e, bool on) {
        e->setVisible(on);
        findChild<QLabel*>(e->objectName() + QStringLiteral("Label"))->setVisible(on);
    };
    show(edtIP, lan);
    show(edtWanUser, wan);
    show(edtWanPSW, wan);
    show(edtUkey, yun);
}

void TfrmNetConfig::BitBtn1Click()
{
    // Toggles between the two heights; the fixed size has to be set anew because the user cannot
    // resize the form.
    setFixedSize(kWidth, height() == ShortHeight ? TallHeight : ShortHeight);
}

// Each failure returns with the form open and the typed text kept; only a completed save reaches
// accept. All fields are collected, even hidden ones, and the link kind decides later which are
// checked and stored.
void TfrmNetConfig::btnYesClick()
{
    TNetConfigValues v;
    v.LinkFlag = btnWan->isChecked() ? 2 : btnYun->isChecked() ? 3 : 1;
    v.ServerIP = edtIP->text().trimmed();
    v.ServerPort = edtPort->text().trimmed();
    v.LoginNetName = edtName->text().trimmed();
    v.PWD = edtPwd->text().trimmed();
    v.WanUser = edtWanUser->text().trimmed();
    v.WanPsw = edtWanPSW->text().trimmed();
    v.UKEY = edtUkey->text().trimmed();
    if (const auto fault = CheckNetConfig(v)) {
        ShowWarning(fault->message);
        // The port and login lie in the taller part of the form.
        if (auto* e = findChild<QLineEdit*>(fault->field)) {
            // Same test as in the constructor: with the short form a blank edtPort would otherwise
            // get the focus out of sight.
            if (e->y() + e->height() > height())
                setFixedSize(kWidth, TallHeight);
            e->setFocus();
        }
        return;
    }
    try {
        SaveNetConfig(iniPath_, appPath_, v);
    } catch (const EFileWriteError& e) {
        ShowError(e.Message());
        return;
    }
    // Saving changes only the file, so the user is asked to restart the program.
    ShowInfo(QStringLiteral("服务器配置信息保存成功，请重新启动本软件。"));
    accept();
}

void ShowNetConfigDialog()
{
    // The form reads the settings file in its constructor, so each call starts from the stored
    // values and drops cancelled edits.
    TfrmNetConfig dlg(nullptr);
    ExecModal(dlg);
}
