/*
 * Turns the stored text of the settings file into globals, a server link and connection
 * parameters, and writes the first-run values and logins back. Readers carry their own defaults,
 * so a missing file or key still gives usable values. Passwords are decoded by UnprotectSecret on
 * the way in and encoded by ProtectSecret or UnsealedForm on the way out. A link is read by
 * ReadServerLink, and its Connection then checks the port and fills the parameters.
 */
#include "core/Settings.h"

#include "core/IniFile.h"
#include "core/RunState.h"
#include "core/Secrets.h"

// Looked up at each ReadServerLink, so a value assigned at start counts for links read after it; a
// stored WEBURL goes before it.
QString DefaultLookupHost;

namespace {

QString dirWithSlash(const QString& dir)
{
    // An empty folder stays empty: a slash added to it would name the root of the file system.
    if (dir.isEmpty() || dir.endsWith(u'/'))
        return dir;
    return dir + u'/';
}

QString backupDir(const QString& appPath) { return dirWithSlash(appPath) + QStringLiteral("Backup"); }

// The server address as the connections use it: trimmed, or the server
// dialog's default when missing or blank (no server settings saved yet), so
// that the first connection and its message name the address the dialog
// then shows; an empty host would reach a server on this computer's local
// socket and name no address.
QString ServerAddressOrDefault(const QString& stored)
{
    const QString a = stored.trimmed();
    return a.isEmpty() ? kServerIPDialogDefault : a;
}

} // namespace

std::optional<TEngine> EngineOfStoredNumber(int stored)
{
    // An unknown number gives nullopt rather than a guess, which leaves the fallback to the
    // caller.
    switch (stored) {
    case 326:
        return TEngine::File;
    case 929:
        return TEngine::Server;
    default:
        return std::nullopt;
    }
}

// Must stay the inverse of EngineOfStoredNumber. If the server's number changed here alone,
// LoadRunTimeSettings would not recognise it and would start with the file engine.
int StoredEngineNumber(TEngine engine) { return engine == TEngine::Server ? 929 : 326; }

QString SettingsFilePath(const QString& appPath) { return dirWithSlash(appPath) + kSettingsFileName; }

// Values already in the file are not looked at, so a call on an installation in use resets these
// keys.
void WriteFirstRunSettings(const QString& iniPath, const QString& appPath)
{
    TIniFile ini(iniPath);
    ini.BeginUpdate();
    auto s = [&](const QString& sec, const char* key, const QString& v) {
        ini.WriteString(sec, QString::fromLatin1(key), v);
    };
    auto i = [&](const QString& sec, const char* key, int v) { ini.WriteInteger(sec, QString::fromLatin1(key), v); };

    s(kSecFloatSet, "PriceSet", QStringLiteral("0.00"));
    // Differs from the "0.00" LoadRunTimeSettings takes when the key is missing, so removing the
    // key is not the same as resetting it.
    s(kSecFloatSet, "CountSet", QStringLiteral("0."));
    s(kSecFloatSet, "MoneySet", QStringLiteral("0.00"));

    i(kSecSysSet, "SpState", 0);
    i(kSecSysSet, "UpdataCnt", 0);
    i(kSecSysSet, "SavedPopPrint", 0);
    i(kSecSysSet, "SaveAndSh", 0);
    s(kSecSysSet, "DefaultEmp", QString());
    i(kSecSysSet, "ShowBlue", 0);
    i(kSecSysSet, "ShowGreen", 0);
    i(kSecSysSet, "FontSize", 8);
    i(kSecSysSet, "SysTip", 0);
    i(kSecSysSet, "SelectPrice", 1);
    i(kSecSysSet, "MultiDB", StoredEngineNumber(TEngine::File));
    i(kSecSysSet, "OutIfTip", 0);
    i(kSecSysSet, "IfZeroStock", 0);
    i(kSecSysSet, "NoOutStock", 0);
    i(kSecSysSet, "StartWarning", 0);
    i(kSecSysSet, "IfLogin", 0);
    i(kSecSysSet, "AutoBackup", 0);
    s(kSecSysSet, "AutoDir", backupDir(appPath));
    i(kSecSysSet, "IfCosPrice", 0);
    i(kSecSysSet, "FirstRun", 0);
    i(kSecSysSet, "HelpTip", 0);
    i(kSecSysSet, "DBType", StoredEngineNumber(TEngine::File));
    i(kSecSysSet, "AutoSpCode", 1);
    i(kSecSysSet, "AutoEmpCode", 1);
    i(kSecSysSet, "AutoCusCode", 1);
    i(kSecSysSet, "SameRec", 0);
    s(kSecSysSet, "LastLoginUser", QStringLiteral("admin"));

    // ServerPort is not among these keys, so after a first run each connection uses the default
    // port its caller passes.
    i(kSecServercfg, "LinkFlag", 1);
    s(kSecServercfg, "ServerIP", QStringLiteral("127.0.0.1"));
    s(kSecServercfg, "LoginNetName", QStringLiteral("sa"));
    s(kSecServercfg, "PWD", QString());
    s(kSecServercfg, "UKEY", QString());

    // Written after [Servercfg]: it joins the end of [SysSet].
    i(kSecSysSet, "ShowZero", 0);
    ini.EndUpdate();
}

void LoadRunTimeSettings(const QString& iniPath, const QString& appPath)
{
    const TIniFile ini(iniPath);
    auto s = [&](const QString& sec, const char* key, const QString& def) {
        return ini.ReadString(sec, QString::fromLatin1(key), def);
    };
    auto i = [&](const QString& sec, const char* key, int def) {
        return ini.ReadInteger(sec, QString::fromLatin1(key), def);
    };

    gPriceSet = s(kSecFloatSet, "PriceSet", QStringLiteral("0.00"));
    gCountSet = s(kSecFloatSet, "CountSet", kCountSetStartDefault);
    gMoneySet = s(kSecFloatSet, "MoneySet", QStringLiteral("0.00"));

    gSpState = i(kSecSysSet, "SpState", 0);
    gSavedPopPrint = i(kSecSysSet, "SavedPopPrint", 0);
    gSaveAndSh = i(kSecSysSet, "SaveAndSh", 0);
    gDefaultEmp = s(kSecSysSet, "DefaultEmp", QString());
    gShowBlue = i(kSecSysSet, "ShowBlue", 0);
    gShowGreen = i(kSecSysSet, "ShowGreen", 0);
    gFontSize = i(kSecSysSet, "FontSize", 8);
    gSysTip = i(kSecSysSet, "SysTip", 0);
    gNoOutStock = i(kSecSysSet, "NoOutStock", 0);
    gPendingStockWarning = i(kSecSysSet, "StartWarning", 0);
    gIfLogin = i(kSecSysSet, "IfLogin", 0);
    gAutoDir = s(kSecSysSet, "AutoDir", backupDir(appPath));
    gIfCosPrice = i(kSecSysSet, "IfCosPrice", 0);
    gFirstRun = i(kSecSysSet, "FirstRun", 0);
    // 929 gives the server; a number such as 5 is no engine, and value_or turns it into the file
    // engine, so gEngine is valid whatever number is stored.
    gEngine = EngineOfStoredNumber(i(kSecSysSet, "DBType", StoredEngineNumber(TEngine::File))).value_or(TEngine::File);
    gAutoSpCode = i(kSecSysSet, "AutoSpCode", 1);
    gAutoEmpCode = i(kSecSysSet, "AutoEmpCode", 1);
    gAutoCusCode = i(kSecSysSet, "AutoCusCode", 1);
    gSameRec = i(kSecSysSet, "SameRec", 0);
    gLastLoginUser = s(kSecSysSet, "LastLoginUser", QStringLiteral("admin"));
    gShowZero = i(kSecSysSet, "ShowZero", 0);
    // GetIME opens the file itself and may answer with the session's input method; that name is
    // not written back.
    gIME = GetIME(iniPath);

    gLinkFlag = i(kSecServercfg, "LinkFlag", 1);
    // The empty default sends a missing key down the same path as a blank one.
    gServerIP = ServerAddressOrDefault(s(kSecServercfg, "ServerIP", QString()));
}



QString GetIME(const QString& iniPath)
{
    // A stored name wins without a check that the session has this input method.
    QString ime = TIniFile(iniPath).ReadString(kSecSysSet, QStringLiteral("IME"), QString()).trimmed();
    if (!ime.isEmpty())
        return ime;
    const QStringList installed = InstalledInputMethods();
    return installed.isEmpty() ? QString() : installed.first().trimmed();
}

QStringList InstalledInputMethods()
{
    QString name = qEnvironmentVariable("QT_IM_MODULE").trimmed();
    if (name.isEmpty()) {
        // "@im=fcitx", possibly followed by further modifiers.
        const QString mods = qEnvironmentVariable("XMODIFIERS");
        // In "@im=fcitx@x=1" the name starts after the four characters of "@im=" and is cut at the
        // next "@", which leaves "fcitx".
        qsizetype at = mods.indexOf(QStringLiteral("@im="));
        if (at >= 0) {
            name = mods.mid(at + 4);
            qsizetype end = name.indexOf(u'@');
            if (end >= 0)
                name.truncate(end);
            name = name.trimmed();
        }
    }
    // "none" in QT_IM_MODULE ends the search here: XMODIFIERS is consulted only when that variable
    // is blank.
    if (name.isEmpty() || name.compare(QStringLiteral("none"), Qt::CaseInsensitive) == 0)
        return {};
    return {name};
}

void ReadStartSwitches(const QString& iniPath, int& multiDB, int& dbType)
{
    // Set before the file is opened, so both outputs hold a valid number on the early return, and
    // each serves below as the default of its own key.
    multiDB = dbType = StoredEngineNumber(TEngine::File);
    const TIniFile ini(iniPath);
    if (!ini.SectionExists(kSecSysSet))
        return;
    multiDB = ini.ReadInteger(kSecSysSet, QStringLiteral("MultiDB"), multiDB);
    dbType = ini.ReadInteger(kSecSysSet, QStringLiteral("DBType"), dbType);
}

TConnectionParams TServerLinkSettings::Connection(const QString& address, const QString& missingDefault,
                                                  const QString& database, int commandTimeout) const
{
    // Port replaces only a missing key; the next test catches a blank one. With "ServerPort="
    // stored and 9296 as default, Port gives "" and the connection still uses 9296.
    QString portText = Port(missingDefault).trimmed();
    if (portText.isEmpty())
        portText = missingDefault;
    bool ok = false;
    const int port = portText.toInt(&ok);
    // "80a" fails the conversion, while 0 and 65536 convert but lie outside the range. The error
    // shows the text as stored, which a number could not do for "80a".
    if (!ok || port <= 0 || port > 65535)
        throw EDatabaseError(QStringLiteral("端口设置无效：") + portText);
    TConnectionParams p;
    p.engine = TEngine::Server;
    p.host = address.trimmed();
    p.port = port;
    p.database = database;
    // ReadServerLink hands the login name over untrimmed, so blanks around it in the file are
    // dropped here.
    p.user = LoginNetName.trimmed();
    p.password = PWD.trimmed();
    p.commandTimeout = commandTimeout;
    return p;
}

TServerLinkSettings ReadServerLink(const QString& iniPath, const QString& appPath)
{
    const TIniFile ini(iniPath);
    auto s = [&](const char* key, const QString& def) {
        return ini.ReadString(kSecServercfg, QString::fromLatin1(key), def);
    };
    TServerLinkSettings l;
    l.LinkFlag = ini.ReadInteger(kSecServercfg, QStringLiteral("LinkFlag"), 1);
    l.ServerIP = ServerAddressOrDefault(s("ServerIP", QString()));
    // Assigned only when the key exists; reading it with an empty default would make a missing
    // port look like an empty one.
    if (ini.ValueExists(kSecServercfg, QStringLiteral("ServerPort")))
        l.ServerPort = s("ServerPort", QString());
    l.LoginNetName = s("LoginNetName", QStringLiteral("sa"));
    // Decoded first and trimmed after, so the trimming touches the plain password and not its
    // stored form.
    l.PWD = UnprotectSecret(appPath, s("PWD", QString())).trimmed();
    l.WanUser = s("WanUser", QString());
    l.WanPsw = UnprotectSecret(appPath, s("WanPsw", QString())).trimmed();
    l.WEBURL = s("WEBURL", DefaultLookupHost);
    l.UKEY = s("UKEY", QString());
    return l;
}

std::optional<QString> ReadServerPassword(const QString& iniPath, const QString& appPath, const QString& key)
{
    const TIniFile ini(iniPath);
    if (!ini.ValueExists(kSecServercfg, key))
        return std::nullopt;
    // A key that is present but empty still returns a string, not nullopt. Unlike in
    // ReadServerLink, the result is not trimmed here.
    return UnprotectSecret(appPath, ini.ReadString(kSecServercfg, key, QString()));
}

void WriteServerPassword(const QString& iniPath, const QString& appPath, const QString& key, const QString& plain)
{
    TIniFile(iniPath).WriteString(kSecServercfg, key, ProtectSecret(appPath, plain));
}

void WriteListingLogin(const QString& iniPath, const QString& role, const QString& password)
{
    TIniFile ini(iniPath);
    // Role and password belong together: a reader that found the new role beside the old password
    // would be refused by the server.
    ini.BeginUpdate();
    ini.WriteString(kSecServercfg, QStringLiteral("LoginNetName"), role.trimmed());
    // UnsealedForm takes no program folder, unlike ProtectSecret, yet ReadServerLink reads the
    // result back through the same UnprotectSecret.
    ini.WriteString(kSecServercfg, QStringLiteral("PWD"), UnsealedForm(password));
    ini.EndUpdate();
}
