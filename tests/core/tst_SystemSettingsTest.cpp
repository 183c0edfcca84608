// The server settings, the system settings and the installation defaults:
// what each dialog reads, refuses and writes, and the run-time copies.
#include "core/IniFile.h"
#include "core/InstallSettings.h"
#include "core/RunState.h"
#include "core/Secrets.h"
#include "core/Settings.h"
#include "core/UnitDm.h"
#include "ui/UnitNetConfig.h"
#include "ui/Unit_SysSet.h"
#include "support/Fixtures.h"
#include "support/Grab.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <memory>

namespace tst_SystemSettingsTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

class SystemSettingsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempAppFolder> app_;
    QString ini() const { return SettingsFilePath(app_->path()); }
    QString read(const QString& section, const QString& key) const
    {
        return TIniFile(ini()).ReadString(section, key, u"<missing>"_s);
    }

    // The file account set of the program folder, opened as the start opens it.
    void openAccountSet()
    {
        app_->CreateAccountSet();
        Tdm::SetProgramFolder(app_->path());
        AccountSetName = u"默认账套"_s;
        gEngine = TEngine::File;
        dm = new Tdm;
        dm->ConnToAccess();
    }

private Q_SLOTS:
    void init()
    {
        app_ = std::make_unique<TempAppFolder>();
        AppPath = app_->path();
    }
    void cleanup()
    {
        delete dm;
        dm = nullptr;
        app_.reset();
    }

    // --- installation defaults ------------------------------------------------

    void installDefaults()
    {
        // Shipped values while the folder has no file; the folder's own file
        // overrides them key by key.
        QCOMPARE(DefaultAccountSetPassword(app_->path()), u"qb-t.net"_s);
        QCOMPARE(DefaultServerPassword(app_->path()), QString());
        StageInstallSettings(app_->path());
        QVERIFY(QFileInfo::exists(InstallFilePath(app_->path())));
        TIniFile(InstallFilePath(app_->path()))
            .WriteString(u"Install"_s, u"ServerPassword"_s, ProtectSecret(app_->path(), u"abc"_s));
        QCOMPARE(DefaultServerPassword(app_->path()), u"abc"_s);
        QCOMPARE(DefaultAccountSetPassword(app_->path()), u"qb-t.net"_s);
        // Staging again keeps what the installation changed.
        StageInstallSettings(app_->path());
        QCOMPARE(DefaultServerPassword(app_->path()), u"abc"_s);
    }

    // --- server settings ------------------------------------------------------

    void netConfigLoad()
    {
        // Nothing stored: the dialog's defaults.
        TNetConfigValues v = LoadNetConfig(ini(), app_->path());
        QCOMPARE(v.LinkFlag, 1);
        QCOMPARE(v.ServerIP, u"127.0.0.1"_s);
        QCOMPARE(v.ServerPort, u"9296"_s);
        QCOMPARE(v.LoginNetName, u"sa"_s);
        QCOMPARE(v.PWD, DefaultServerPassword(app_->path()));

        TIniFile f(ini());
        f.WriteInteger(kSecServercfg, u"LinkFlag"_s, 2);
        f.WriteString(kSecServercfg, u"WanUser"_s, u"shop1"_s);
        WriteServerPassword(ini(), app_->path(), u"WanPsw"_s, u"wan-secret"_s);
        WriteServerPassword(ini(), app_->path(), u"PWD"_s, u"db-secret"_s);
        v = LoadNetConfig(ini(), app_->path());
        QCOMPARE(v.LinkFlag, 2);
        QCOMPARE(v.WanUser, u"shop1"_s);
        QCOMPARE(v.WanPsw, u"wan-secret"_s);
        QCOMPARE(v.PWD, u"db-secret"_s);

        // The dialog opens on the Internet link with its fields filled.
        TfrmNetConfig dlg;
        QVERIFY(dlg.btnWan->isChecked());
        QCOMPARE(dlg.edtWanUser->text(), u"shop1"_s);
        QCOMPARE(dlg.edtWanPSW->text(), u"wan-secret"_s);
        QCOMPARE(dlg.edtWanPSW->echoMode(), QLineEdit::Password);
        QCOMPARE(dlg.edtPwd->echoMode(), QLineEdit::Password);
        QVERIFY(!dlg.edtWanUser->isHidden());
        QVERIFY(dlg.edtIP->isHidden());
        QVERIFY(dlg.edtUkey->isHidden());
        QCOMPARE(dlg.height(), TfrmNetConfig::ShortHeight);
        GrabIfAsked(dlg, u"netconfig-short.png"_s);
        dlg.BitBtn1Click();
        QCOMPARE(dlg.height(), TfrmNetConfig::TallHeight);
        GrabIfAsked(dlg, u"netconfig-tall.png"_s);
        dlg.BitBtn1Click();
        QCOMPARE(dlg.height(), TfrmNetConfig::ShortHeight);
    }

    // A sealed password that does not open here is named, and the dialog
    // opens with its field focused (the taller form for the server password).
    void netConfigUnreadablePassword_data()
    {
        QTest::addColumn<int>("linkFlag");
        QTest::addColumn<QString>("pwd");    // "sealed", "legacy" or "" (no key)
        QTest::addColumn<QString>("wanPsw"); // the same
        QTest::addColumn<QString>("key");    // "removed", "other" or "kept"
        QTest::addColumn<QString>("field");  // the unreadable field, "" for none
        QTest::newRow("no key file") << 1 << u"sealed"_s << QString() << u"removed"_s << u"edtPwd"_s;
        QTest::newRow("another installation's key") << 1 << u"sealed"_s << QString() << u"other"_s << u"edtPwd"_s;
        QTest::newRow("key kept") << 1 << u"sealed"_s << QString() << u"kept"_s << QString();
        QTest::newRow("legacy form") << 1 << u"legacy"_s << QString() << u"removed"_s << QString();
        QTest::newRow("no password") << 1 << QString() << QString() << u"removed"_s << QString();
        QTest::newRow("lookup password") << 2 << u"legacy"_s << u"sealed"_s << u"removed"_s << u"edtWanPSW"_s;
        QTest::newRow("server password first") << 2 << u"sealed"_s << u"sealed"_s << u"other"_s << u"edtPwd"_s;
        QTest::newRow("lookup password unused") << 1 << u"legacy"_s << u"sealed"_s << u"removed"_s << QString();
    }
    void netConfigUnreadablePassword()
    {
        QFETCH(int, linkFlag);
        QFETCH(QString, pwd);
        QFETCH(QString, wanPsw);
        QFETCH(QString, key);
        QFETCH(QString, field);
        TIniFile f(ini());
        f.WriteInteger(kSecServercfg, u"LinkFlag"_s, linkFlag);
        auto store = [&](const QString& name, const QString& form) {
            if (form == u"sealed")
                WriteServerPassword(ini(), app_->path(), name, u"secret"_s);
            else if (form == u"legacy")
                f.WriteString(kSecServercfg, name, QString::fromLatin1(QByteArray("secret").toBase64()));
        };
        store(u"PWD"_s, pwd);
        store(u"WanPsw"_s, wanPsw);
        if (key != u"kept")
            QFile::remove(SecretKeyFile(app_->path()));
        if (key == u"other")
            ProtectSecret(app_->path(), u"x"_s); // a key of its own
        QCOMPARE(UnreadableServerPassword(ini(), app_->path()), field);
        const TNetConfigValues v = LoadNetConfig(ini(), app_->path());
        QCOMPARE(v.UnreadableField, field);
        if (field == u"edtPwd")
            QCOMPARE(v.PWD, QString());
        TfrmNetConfig dlg;
        if (field.isEmpty())
            return;
        QCOMPARE(dlg.focusWidget() ? dlg.focusWidget()->objectName() : QString(), field);
        QCOMPARE(dlg.height(), field == u"edtPwd" ? TfrmNetConfig::TallHeight : TfrmNetConfig::ShortHeight);
    }

    void netConfigCheck_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("blank"); // the field left blank
        QTest::addColumn<QString>("message");
        QTest::newRow("lan ip") << 1 << u"edtIP"_s << u"服务器名或IP地址不能为空。"_s;
        QTest::newRow("lan port") << 1 << u"edtPort"_s << u"请输入服务器端口号。"_s;
        QTest::newRow("lan login") << 1 << u"edtName"_s << u"数据库用户名不能为空。默认为：sa"_s;
        QTest::newRow("wan user") << 2 << u"edtWanUser"_s << u"请输入岚栎IP精灵的用户名。"_s;
        QTest::newRow("wan password") << 2 << u"edtWanPSW"_s << u"请输入岚栎IP精灵的验证密码。"_s;
        QTest::newRow("wan port free") << 2 << u"edtPort"_s << QString();
        QTest::newRow("hosted key") << 3 << u"edtUkey"_s << u"请输入UKEY。"_s;
        QTest::newRow("hosted login free") << 3 << u"edtName"_s << QString();
    }
    void netConfigCheck()
    {
        QFETCH(int, kind);
        QFETCH(QString, blank);
        QFETCH(QString, message);
        TfrmNetConfig dlg;
        (kind == 2 ? dlg.btnWan : kind == 3 ? dlg.btnYun : dlg.btnLan)->setChecked(true);
        dlg.ShowLinkFields();
        for (QLineEdit* e : dlg.findChildren<QLineEdit*>())
            e->setText(e->objectName() == blank ? u"   "_s : u"x1"_s);
        const QByteArray before = app_->ReadFile(kSettingsFileName);
        ModalDriver driver;
        dlg.btnYesClick();
        QVERIFY(!driver.shown.isEmpty());
        if (message.isEmpty()) {
            QCOMPARE(driver.shown.last().message, u"服务器配置信息保存成功，请重新启动本软件。"_s);
            QCOMPARE(read(kSecServercfg, u"LinkFlag"_s), QString::number(kind));
            return;
        }
        QCOMPARE(driver.shown.last().message, message);
        QCOMPARE(driver.shown.last().title, u"系统警告"_s);
        QCOMPARE(app_->ReadFile(kSettingsFileName), before); // nothing written
    }

    void netConfigSave()
    {
        TIniFile(ini()).WriteString(kSecServercfg, u"ServerIP"_s, u"10.0.0.9"_s);
        // The Internet link with the port and login left empty: written
        // empty; ServerIP keeps its value; passwords trimmed and protected.
        TNetConfigValues v;
        v.LinkFlag = 2;
        v.WanUser = u" shop2 "_s;
        v.WanPsw = u"  pw 2  "_s;
        v.PWD = u" dbpw "_s;
        QVERIFY(!CheckNetConfig(v));
        SaveNetConfig(ini(), app_->path(), v);
        QCOMPARE(read(kSecServercfg, u"LinkFlag"_s), u"2"_s);
        QCOMPARE(read(kSecServercfg, u"ServerIP"_s), u"10.0.0.9"_s);
        QCOMPARE(read(kSecServercfg, u"ServerPort"_s), QString());
        QCOMPARE(read(kSecServercfg, u"LoginNetName"_s), QString());
        QCOMPARE(read(kSecServercfg, u"WanUser"_s), u"shop2"_s);
        QVERIFY(!app_->ReadFile(kSettingsFileName).contains("dbpw"));
        QVERIFY(!app_->ReadFile(kSettingsFileName).contains("pw 2"));
        const TServerLinkSettings link = ReadServerLink(ini(), app_->path());
        QCOMPARE(link.WanPsw, u"pw 2"_s);
        QCOMPARE(link.PWD, u"dbpw"_s);
        QCOMPARE(link.ServerPort, std::optional<QString>(QString()));
    }

    // --- system settings ------------------------------------------------------

    void decimalFormats_data()
    {
        QTest::addColumn<int>("places");
        QTest::addColumn<QString>("format");
        QTest::newRow("0") << 0 << u"0."_s;
        QTest::newRow("2") << 2 << u"0.00"_s;
        QTest::newRow("4") << 4 << u"0.0000"_s;
    }
    void decimalFormats()
    {
        QFETCH(int, places);
        QFETCH(QString, format);
        QCOMPARE(GetDecimalFormat(places), format);
        QCOMPARE(GetDecimalCount(format), places);
        QCOMPARE(GetDecimalCount(u"000"_s), 3); // no point: the whole length
    }

    void switchesWrittenAndReadBack()
    {
        TSysParams p = LoadSysParams(ini(), app_->path());
        // Read defaults of a file without the keys.
        QCOMPARE(p.ticked.value(u"btnSpAutoCode"_s), true);
        QCOMPARE(p.ticked.value(u"btnIfOut"_s), false);
        QCOMPARE(p.ticked.value(u"btnTip"_s), true); // SysTip missing: reminders on
        QCOMPARE(p.AutoDir, app_->path() + u"Backup"_s);
        QCOMPARE(p.FontSize, 8);

        // Every switch flipped, saved, and read back flipped; the run-time
        // copies follow.
        for (const TSysSwitch& s : SysSwitches())
            p.ticked[QString::fromLatin1(s.control)] = !p.ticked.value(QString::fromLatin1(s.control));
        p.AutoDir = u"  /srv/backup  "_s;
        p.FontSize = 12;
        p.IME = u"fcitx"_s;
        SaveSysParams(ini(), p);
        const TSysParams back = LoadSysParams(ini(), app_->path());
        for (const TSysSwitch& s : SysSwitches()) {
            const QString c = QString::fromLatin1(s.control);
            QCOMPARE(back.ticked.value(c), p.ticked.value(c));
            if (s.runTime)
                QCOMPARE(*s.runTime, p.ticked.value(c) ? 1 : 0);
        }
        QCOMPARE(read(kSecSysSet, u"SysTip"_s), u"1"_s); // unticked "显示系统提醒信息"
        QCOMPARE(read(kSecSysSet, u"AutoSpCode"_s), u"0"_s);
        QCOMPARE(read(kSecSysSet, u"AutoDir"_s), u"/srv/backup"_s);
        QCOMPARE(gAutoDir, u"/srv/backup"_s);
        QCOMPARE(gFontSize, 12);
        QCOMPARE(gIME, u"fcitx"_s);

        p.FontSize = 40; // not one of the sizes offered
        SaveSysParams(ini(), p);
        QCOMPARE(read(kSecSysSet, u"FontSize"_s), u"8"_s);
    }

    void company()
    {
        openAccountSet();

        // An empty table receives its first row; a second save edits it.
        dm->ADOCon.Execute(u"DELETE FROM ZlCompany"_s);
        TCompanyRecord r;
        r.CompanyName = u"  新公司 "_s;
        r.CompanyPhone = u"0571-1234"_s;
        SaveCompany(dm->ADOCon, r);
        r.CompanyName = u"新公司二"_s;
        SaveCompany(dm->ADOCon, r);
        QCOMPARE(dm->ADOCon.Scalar(u"SELECT COUNT(*) FROM ZlCompany"_s).toInt(), 1);
        QCOMPARE(LoadCompany(dm->ADOCon).CompanyName, u"新公司二"_s);

        // The dialog: an empty name is refused and nothing is written; a
        // good one is stored and copied into the run-time state.
        gCompanyName = u"<before>"_s;
        TfrmSysSet dlg;
        QCOMPARE(dlg.edtName->text(), u"新公司二"_s);
        GrabIfAsked(dlg, u"sysset-company.png"_s);
        dlg.edtName->setText(u"  "_s);
        {
            ModalDriver driver;
            dlg.btnSaveClick();
            QCOMPARE(driver.messages(), QStringList{u"企业名称不能为空，这里将作为所有报表的标题信息打印。"_s});
        }
        QCOMPARE(LoadCompany(dm->ADOCon).CompanyName, u"新公司二"_s);
        QCOMPARE(gCompanyName, u"<before>"_s);
        dlg.edtName->setText(u"第三公司"_s);
        ModalDriver driver;
        dlg.btnSaveClick();
        QCOMPARE(driver.messages(), QStringList{u"参数已更改成功！"_s});
        QCOMPARE(LoadCompany(dm->ADOCon).CompanyName, u"第三公司"_s);
        QCOMPARE(gCompanyName, u"第三公司"_s);
        QCOMPARE(gCompanyPhone, u"0571-1234"_s);
    }

    // One 保存 stores every page changed, whichever is shown, and the page
    // shown; a page only looked at is left as stored. Typed texts stay
    // while other pages are shown.
    void everyChangedPageIsSaved()
    {
        openAccountSet();
        // Six places: more than the box offers, so a rewrite would show.
        TIniFile(ini()).WriteString(kSecFloatSet, u"PriceSet"_s, u"0.000000"_s);
        TIniFile(ini()).WriteString(kSecFloatSet, u"CountSet"_s, u"0.00"_s);

        TfrmSysSet dlg;
        dlg.edtName->setText(u"幸福家居"_s);
        dlg.edtPhone->setText(u"0571-8888"_s);
        dlg.MainPage->setCurrentWidget(dlg.tbFloat);
        QCOMPARE(dlg.cbbPrice->currentIndex(), 4);
        QCOMPARE(dlg.cbbCnt->currentIndex(), 2);
        // A key typed into a decimal box changes nothing.
        dlg.cbbMoney->setFocus();
        QTest::keyClick(dlg.cbbMoney, Qt::Key_Down);
        QTest::keyClick(dlg.cbbMoney, Qt::Key_4);
        QCOMPARE(dlg.cbbMoney->currentIndex(), 2);
        GrabIfAsked(dlg, u"sysset-float.png"_s);

        dlg.MainPage->setCurrentWidget(dlg.tbSysSet);
        GrabIfAsked(dlg, u"sysset-params.png"_s);
        dlg.switches.value(u"btnSame"_s)->setChecked(true);
        dlg.MainPage->setCurrentWidget(dlg.tbCompany);
        QCOMPARE(dlg.edtName->text(), u"幸福家居"_s); // kept, not read again
        dlg.MainPage->setCurrentWidget(dlg.tbSysSet);
        QVERIFY(dlg.switches.value(u"btnSame"_s)->isChecked());
        {
            ModalDriver driver;
            dlg.btnSaveClick();
            QCOMPARE(driver.messages(), QStringList{u"参数已更改成功！"_s});
        }
        QCOMPARE(LoadCompany(dm->ADOCon).CompanyName, u"幸福家居"_s);
        QCOMPARE(LoadCompany(dm->ADOCon).CompanyPhone, u"0571-8888"_s);
        QCOMPARE(gCompanyName, u"幸福家居"_s);
        QCOMPARE(read(kSecSysSet, u"SameRec"_s), u"1"_s);
        QCOMPARE(gSameRec, 1);
        QCOMPARE(read(kSecFloatSet, u"PriceSet"_s), u"0.000000"_s); // looked at, not changed

        // The shown page is saved unchanged; a changed one beside it too.
        TfrmSysSet again;
        again.MainPage->setCurrentWidget(again.tbSysSet);
        again.switches.value(u"btnSame"_s)->setChecked(false);
        again.MainPage->setCurrentWidget(again.tbFloat);
        {
            ModalDriver driver;
            again.btnSaveClick();
        }
        QCOMPARE(read(kSecFloatSet, u"PriceSet"_s), u"0.0000"_s);
        QCOMPARE(gPriceSet, u"0.0000"_s);
        QCOMPARE(gCountSet, u"0.00"_s);
        QCOMPARE(read(kSecSysSet, u"SameRec"_s), u"0"_s);
        QCOMPARE(gSameRec, 0);
    }

    // What keeps one page from being saved keeps them all: a name emptied
    // on the company page while another is shown, a file that cannot be
    // written under a changed company record.
    void nothingSavedWhenOnePageFails()
    {
        openAccountSet();
        SaveCompany(dm->ADOCon, TCompanyRecord{u"老公司"_s});
        TIniFile(ini()).WriteString(kSecSysSet, u"SameRec"_s, u"0"_s);

        TfrmSysSet dlg;
        dlg.edtName->setText(u" "_s);
        dlg.MainPage->setCurrentWidget(dlg.tbSysSet);
        dlg.switches.value(u"btnSame"_s)->setChecked(true);
        {
            ModalDriver driver;
            dlg.btnSaveClick();
            QCOMPARE(driver.messages(), QStringList{u"企业名称不能为空，这里将作为所有报表的标题信息打印。"_s});
        }
        QCOMPARE(dlg.MainPage->currentWidget(), dlg.tbCompany);
        QCOMPARE(read(kSecSysSet, u"SameRec"_s), u"0"_s);
        QCOMPARE(dlg.result(), 0); // still open

        // The settings file turned into a folder: its write fails.
        dlg.edtName->setText(u"新公司"_s);
        QVERIFY(QFile::remove(ini()));
        QVERIFY(QDir().mkdir(ini()));
        gSameRec = 0;
        {
            ModalDriver driver;
            dlg.btnSaveClick();
            QCOMPARE(driver.messages().size(), 1);
            QVERIFY2(driver.messages()[0].startsWith(u"保存失败，错误信息："_s), qPrintable(driver.messages()[0]));
        }
        QCOMPARE(LoadCompany(dm->ADOCon).CompanyName, u"老公司"_s);
        QVERIFY(!dm->ADOCon.InTransaction());
        QCOMPARE(gSameRec, 0);
    }

    void autoBackupFolder()
    {
        app_->CreateAccountSet();
        Tdm::SetProgramFolder(app_->path());
        dm = new Tdm;
        dm->ConnToAccess();
        TfrmSysSet dlg;
        dlg.MainPage->setCurrentWidget(dlg.tbSysSet);
        dlg.edtAutoDir->clear();
        QCheckBox* box = dlg.switches.value(u"btnAutoBackup"_s);
        box->setChecked(true);
        dlg.btnAutoBackupClick();
        QVERIFY(dlg.edtAutoDir->isEnabled());
        QCOMPARE(dlg.edtAutoDir->text(), app_->path() + u"Backup"_s);
        TfrmSysSet::ChooseFolder = [](QWidget*, const QString&) { return u"  /data/bk  "_s; };
        dlg.SpeedButton1Click();
        QCOMPARE(dlg.edtAutoDir->text(), u"/data/bk"_s);
        TfrmSysSet::ChooseFolder = [](QWidget*, const QString&) { return QString(); };
        dlg.SpeedButton1Click();
        QCOMPARE(dlg.edtAutoDir->text(), u"/data/bk"_s); // cancelled: kept
        box->setChecked(false);
        dlg.btnAutoBackupClick();
        QVERIFY(!dlg.edtAutoDir->isEnabled());
        QVERIFY(dlg.switches.value(u"btnZero"_s)->isHidden());
    }
};

JXC_TEST(SystemSettingsTest)

} // namespace tst_SystemSettingsTest
#include "tst_SystemSettingsTest.moc"
