#pragma once
// SysSet.ini, the installation's settings in the program folder: the
// first-run file, the start switches, the run-time copies of RunState.h, the
// server link read by the connection code and the stored server passwords.
//
// Every function opens the file, reads or writes its keys and is done; no
// reader keeps it open. Writers raise EFileWriteError (core/IniFile.h) when
// the file cannot be written.
#include "core/db/TAdoConnection.h"

#include <QString>
#include <QStringList>
#include <optional>

// Sections and the file's name.
inline const QString kSettingsFileName = QStringLiteral("SysSet.ini");
inline const QString kSecFloatSet = QStringLiteral("FloatSet");
inline const QString kSecSysSet = QStringLiteral("SysSet");
inline const QString kSecServercfg = QStringLiteral("Servercfg");

// appPath + "SysSet.ini" (appPath with or without its final "/").
QString SettingsFilePath(const QString& appPath);

// Read defaults where readers differ from the run-time load.
inline const QString kCountSetStartDefault = QStringLiteral("0.00");     // CountSet loaded at start
inline const QString kCountSetDialogDefault = QStringLiteral("0.");      // CountSet in the settings dialog
inline const QString kServerIPDialogDefault = QStringLiteral("127.0.0.1"); // ServerIP in the server dialog
inline const QString kIMEDialogDefault = QString();                      // IME in the settings dialog
inline const QString kPrinterDefault = QStringLiteral("请选择打印机");   // [SysSet] Printer
inline const QString kServerPortAccountSet = QStringLiteral("9296");     // account-set databases, manager's list
inline const QString kServerPortServerList = QStringLiteral("1433");     // the server list opened by the data module
// The lookup service's host when [Servercfg] WEBURL is missing. Empty: the
// installation names its service; whoever ships one may set it at start.
extern QString DefaultLookupHost;

// Writes the first-run file: [FloatSet], [SysSet], [Servercfg] with every
// key of a fresh installation, then ShowZero as the last key of [SysSet];
// AutoDir is appPath + "Backup". One write: the file appears whole or not at
// all.
void WriteFirstRunSettings(const QString& iniPath, const QString& appPath);

// Loads every run-time copy of the settings (RunState.h) with the read
// defaults of the start: the formats (CountSet "0.00" when missing), the
// switches, gEngine from DBType, gIME through GetIME, gLinkFlag and
// gServerIP (missing or blank: kServerIPDialogDefault) from [Servercfg].
// A missing file loads the defaults.
void LoadRunTimeSettings(const QString& iniPath, const QString& appPath);

// [SysSet] IME, trimmed; when empty or missing the first installed input
// method; "" when none is installed.
QString GetIME(const QString& iniPath);

// The input methods of the session. Linux selects input methods per session,
// not per edit field: this is the one the environment names (QT_IM_MODULE,
// else XMODIFIERS "@im=NAME"), or none. The IME setting is kept and shown,
// and has no further effect.
QStringList InstalledInputMethods();

// The start switches: MultiDB and DBType of [SysSet], as stored, each the
// number of a file account set unless the file has the section [SysSet].
void ReadStartSwitches(const QString& iniPath, int& multiDB, int& dbType);

// The engine as [SysSet] DBType stores it (and MultiDB, which lists several
// account sets with the server's number): 326 a file account set, 929 the
// server. These two are the only place the numbers are spelled: nothing
// outside the settings file knows them. Any other number is no engine.
std::optional<TEngine> EngineOfStoredNumber(int stored);
int StoredEngineNumber(TEngine engine);

// [Servercfg] as the connection code reads it at each connection.
struct TServerLinkSettings {
    int LinkFlag = 1;                  // 1 LAN server, 2 lookup service, 3 hosted server
    QString ServerIP;                  // missing or blank: kServerIPDialogDefault
    std::optional<QString> ServerPort; // missing: nullopt; present but empty stays empty
    QString LoginNetName = QStringLiteral("sa");
    QString PWD;                       // decoded, trimmed
    QString WanUser;
    QString WanPsw;                    // decoded, trimmed
    QString WEBURL;                    // missing: DefaultLookupHost
    QString UKEY;

    // The port, or `missingDefault` when the key is missing
    // (kServerPortAccountSet or kServerPortServerList).
    QString Port(const QString& missingDefault) const { return ServerPort.value_or(missingDefault); }
    // The server login to `database` at `address` with this login name and
    // password: the port as Port(missingDefault), a key left empty counting
    // as missing. Raises EDatabaseError "端口设置无效：…" for a port that is
    // no number from 1 to 65535.
    TConnectionParams Connection(const QString& address, const QString& missingDefault, const QString& database,
                                 int commandTimeout) const;
};
TServerLinkSettings ReadServerLink(const QString& iniPath, const QString& appPath);

// The decoded password under [Servercfg] `key` ("PWD" or "WanPsw"); nullopt
// when the key is missing (the server dialog then shows its default).
std::optional<QString> ReadServerPassword(const QString& iniPath, const QString& appPath, const QString& key);
// Stores `plain`, trimmed, in the protected form under [Servercfg] `key`.
void WriteServerPassword(const QString& iniPath, const QString& appPath, const QString& key, const QString& plain);

// A server workstation's login before the operator's own: the listing
// role's name and password in LoginNetName and PWD (in the form that needs
// no key file: the password opens only names), replacing what was there,
// the shared login's password included. One write.
void WriteListingLogin(const QString& iniPath, const QString& role, const QString& password);
