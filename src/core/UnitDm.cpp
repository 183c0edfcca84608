#include "core/UnitDm.h"

#include "core/AccountSetManager.h"
#include "core/LookupClient.h"
#include "core/ProgramFolder.h"
#include "core/RunState.h"
#include "core/ServerLogins.h"
#include "core/Settings.h"
#include "core/StartupFailure.h"
#include "core/UserNotice.h"
#include "core/db/AccountSetBuilder.h"
#include "core/db/AccountSetUpgrade.h"
#include "core/db/EngineChecks.h"
#include "core/db/TRecordSet.h"
#include "core/db/TTransaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>
#include <atomic>

std::function<void()> Tdm::ShowNetConfig;
int Tdm::LookupTimeoutMs = DefaultLookupTimeoutMs;

namespace {
QString& programFolderOverride()
{
    static QString f;
    return f;
}

QString folderWithSlash(QString p)
{
    p = p.trimmed();
    if (!p.endsWith(u'/'))
        p += u'/';
    return p;
}

// Raises EDatabaseError, `lead` and what is missing, when the open account
// set lacks a table or column the program needs: everything after the start
// would fail on it (reviews, the login).
void checkAccountSetSchema(TAdoConnection& con, const QString& lead)
{
    const QString gaps = DescribeSchemaGaps(AccountSetSchemaGaps(con));
    if (!gaps.isEmpty())
        throw EDatabaseError(lead + QStringLiteral("（") + gaps + QStringLiteral("）。"));
}
// Brings an account set of an earlier version up to this program's schema.
// The set passed the schema check, so it works without the upgrade (its
// reports only slower): a failure is said, and the start goes on. The
// version the set is left at is recorded for the statements that need a
// later one's indexes.
void upgradeAccountSet(TAdoConnection& con)
{
    try {
        if (const QString newer = NewerSchemaWarning(con); !newer.isEmpty())
            ShowWarning(newer);
    } catch (const EDatabaseError&) {
        // Read again by the upgrade, which says what fails.
    }
    try {
        UpgradeAccountSet(con);
    } catch (const EDatabaseError& e) {
        ShowWarning(QStringLiteral("账套结构升级失败，本次按原结构打开，报表可能较慢：") + u'\n' + e.Message());
    }
    RecordOpenAccountSetSchemaVersion(con);
}
} // namespace

Tdm::Tdm(QObject* parent) : QObject(parent) {}

Tdm::~Tdm()
{
    ADOCon.Close();
    ADOMutilCon.Close();
}

QString Tdm::ProgramFolder()
{
    if (!programFolderOverride().isEmpty())
        return folderWithSlash(programFolderOverride());
    return ChooseOwnProgramFolder().folder;
}

void Tdm::SetProgramFolder(const QString& folder) { programFolderOverride() = folder; }

bool IsSafeAccountSetName(const QString& name)
{
    const QString n = name.trimmed();
    if (n.isEmpty() || n == QStringLiteral(".") || n == QStringLiteral(".."))
        return false;
    for (QChar c : n) {
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

bool Tdm::DataModuleCreate()
{
    AppPath = ProgramFolder();
    HelpFile = OwnManualIndexFile(AppPath);
    try {
        if (gEngine == TEngine::Server) {
            ConnToMutil();
            ConnToMSSQL2000();
            SetDBTimeOut();
        } else {
            ConnToAccess();
        }
    } catch (...) {
        ReportStartupFailure(ExceptionText(std::current_exception()));
        if (gEngine == TEngine::Server && ShowNetConfig)
            ShowNetConfig();
        return false;
    }
    // Before a login the listing role reads names only: the account set
    // itself is read once the operator's own session holds the connection.
    if (gEngine == TEngine::Server && server_logins::ListingOnly(ADOCon)) {
        // The login window's switches (IfLogin, LastLoginUser) are the
        // workstation's.
        try {
            const QString ini = SettingsFilePath(AppPath);
            if (!QFileInfo::exists(ini))
                WriteFirstRunSettings(ini, AppPath);
            LoadRunTimeSettings(ini, AppPath);
        } catch (...) {
            ReportStartupFailure(QStringLiteral("载入系统设置失败，不能启动应用程序！") + u'\n' +
                                 ExceptionText(std::current_exception()));
            return false;
        }
        openedAfterLogin_ = true;
        return true;
    }
    return openAccountSet();
}

bool Tdm::CompleteAfterLogin()
{
    // The session is the operator's now: on a server the report pages'
    // reader logs in meanwhile, so that the first page does not wait for it.
    OpenReaderAhead(ADOCon);
    if (!openedAfterLogin_)
        return true;
    openedAfterLogin_ = false;
    // The list database in the operator's own session as well (the server
    // folder, the server backup).
    try {
        TConnectionParams p = ADOMutilCon.Params();
        p.user = ADOCon.Params().user;
        p.password = ADOCon.Params().password;
        ADOMutilCon.Close();
        ADOMutilCon.Open(p);
        SetDBTimeOut();
    } catch (...) {
        ReportStartupFailure(QStringLiteral("连接到远程配置数据库失败，请正确配置服务器信息。") +
                             ExceptionText(std::current_exception()));
        return false;
    }
    return openAccountSet();
}

bool Tdm::openAccountSet()
{
    if (gEngine == TEngine::Server) {
        // Reached, so the server settings are right: no settings dialog.
        try {
            checkAccountSetSchema(ADOCon, QStringLiteral("服务器上的账套“%1”不是本程序的账套").arg(AccountSetName.trimmed()));
        } catch (...) {
            ADOCon.Close();
            ReportStartupFailure(QStringLiteral("连接到指定账套失败：") + ExceptionText(std::current_exception()));
            return false;
        }
    }
    upgradeAccountSet(ADOCon);
    // An account set that cannot be written opens for viewing; say so now,
    // not after a whole document has been typed.
    if (gEngine != TEngine::Server)
        if (const QString warning = AccountSetWriteWarning(ADOCon.Params().fileName); !warning.isEmpty())
            ShowWarning(warning);
    try {
        InitVar();
        if (gSysTip == 0)
            GetSysTip();
    } catch (...) {
        ReportStartupFailure(QStringLiteral("载入系统设置失败，不能启动应用程序！") + u'\n' +
                             ExceptionText(std::current_exception()));
        return false;
    }
    return true;
}

void Tdm::ConnToAccess()
{
    const QString file = ProgramFolder() + QStringLiteral("data/") + AccountSetName.trimmed() + QStringLiteral(".MDB");
    if (!IsSafeAccountSetName(AccountSetName))
        throw EDatabaseError(QStringLiteral("账套文件不存在，不能启动应用程序！"));
    // A restore that ended between its steps kept the replaced file beside.
    if (const QString putBack = PutBackKeptAccountSet(file); !putBack.isEmpty()) {
        if (!QFileInfo(file).isFile())
            throw EDatabaseError(QStringLiteral("账套文件不存在，不能启动应用程序！") + u'\n' + putBack);
        ShowWarning(putBack);
    }
    if (!QFileInfo(file).isFile())
        throw EDatabaseError(QStringLiteral("账套文件不存在，不能启动应用程序！"));
    if (const QString setAside = SetAsideStaleLog(file); !setAside.isEmpty())
        ShowWarning(setAside);
    TConnectionParams p;
    p.engine = TEngine::File;
    p.fileName = file;
    p.commandTimeout = 30;
    // A damaged, unreadable or unopenable file, or one that is not an
    // account set of this program, says what to do instead: starting
    // again would not help.
    const QString damaged = QStringLiteral("打开账套文件发生错误，不能启动应用程序。");
    QString refusal;
    try {
        ADOCon.Open(p);
        // An SQLite open succeeds on any file; make sure it is an account set
        // with every table and column of one, and nothing another program
        // added to it that would run with the program's own statements.
        if (const QString gaps = DescribeSchemaGaps(AccountSetSchemaGaps(ADOCon)); !gaps.isEmpty())
            refusal = QStringLiteral("账套文件不是本程序的账套文件（") + gaps + QStringLiteral("）。");
        else if (const QString foreign = DescribeForeignSchemaObjects(ForeignSchemaObjects(ADOCon)); !foreign.isEmpty())
            refusal = QStringLiteral("账套文件") + foreign + QStringLiteral("，可能已被其它程序修改。");
    } catch (const EDatabaseError& e) {
        ADOCon.Close();
        if (SqliteFileCondition(e.NativeCode()) != TFileCondition::None)
            throw EDatabaseError(damaged + u'\n' + e.Message(), e.Kind(), e.NativeCode());
        throw EDatabaseError(QStringLiteral("连接系统数据库发生错误，不能启动应用程序，请您重新启动！") + u'\n'
                             + e.Message());
    }
    if (!refusal.isEmpty()) {
        ADOCon.Close();
        throw EDatabaseError(damaged + u'\n' + refusal + QStringLiteral("请恢复备份或选择其它账套。"));
    }
}

void Tdm::connectServer(TAdoConnection& con, const QString& database, const QString& defaultPort,
                        const QString& busyLabel, const QString& failure)
{
    const QString ini = SettingsFilePath(AppPath);
    try {
        const TServerLinkSettings link = ReadServerLink(ini, AppPath);
        TBusyStep busy(busyLabel);
        QString address;
        if (link.LinkFlag == 2) {
            const TLookupReply reply = PostLookupRequest(link.WEBURL, LookupPathAtStart, link.WanUser, link.WanPsw,
                                                          Tdm::LookupTimeoutMs);
            if (!reply.ok)
                throw EDatabaseError(reply.error);
            const TLookupAnswer answer = InterpretLookupReply(reply.body);
            if (answer.valid) {
                address = answer.address;
            } else {
                address = QStringLiteral("无效IP地址");
                ShowError(answer.message, QStringLiteral("错误提示"));
            }
        } else {
            address = link.ServerIP;
        }
        con.Open(link.Connection(address, defaultPort, database, 30));
    } catch (const EDatabaseError& e) {
        con.Close();
        throw EDatabaseError(failure + e.Message());
    } catch (const std::exception& e) {
        con.Close();
        throw EDatabaseError(failure + QString::fromUtf8(e.what()));
    }
}

void Tdm::ConnToMSSQL2000()
{
    connectServer(ADOCon, AccountSetName.trimmed(), kServerPortAccountSet, QStringLiteral("正在连接到指定账套数据库..."),
                  QStringLiteral("连接到指定账套失败，请正确配置服务器信息。\n"));
}

void Tdm::ConnToMutil()
{
    connectServer(ADOMutilCon, QStringLiteral("MutilDB"), kServerPortServerList,
                  QStringLiteral("正在连接到账套列表数据库..."), QStringLiteral("连接到远程配置数据库失败，请正确配置服务器信息。"));
}

void Tdm::SetDBTimeOut()
{
    // Everything the data module runs on the server may take as long as it needs.
    if (ADOCon.Connected())
        ADOCon.SetCommandTimeout(0);
    if (ADOMutilCon.Connected())
        ADOMutilCon.SetCommandTimeout(0);
}

void Tdm::InitVar()
{
    const QString ini = SettingsFilePath(AppPath);
    if (!QFileInfo::exists(ini))
        WriteFirstRunSettings(ini, AppPath);
    LoadRunTimeSettings(ini, AppPath);

    gCompanyName.clear();
    gCompanyAddr.clear();
    gCompanyPhone.clear();
    gCompanyFax.clear();
    gCompanyMan.clear();
    gCompanyEmail.clear();
    QSqlQuery q = ADOCon.Exec(QStringLiteral(
        "SELECT CompanyName, CompanyAddr, CompanyPhone, CompanyFax, CompanyMan, CompanyEMail FROM ZlCompany"));
    if (q.next()) {
        gCompanyName = q.value(0).toString().trimmed();
        gCompanyAddr = q.value(1).toString().trimmed();
        gCompanyPhone = q.value(2).toString().trimmed();
        gCompanyFax = q.value(3).toString().trimmed();
        gCompanyMan = q.value(4).toString().trimmed();
        gCompanyEmail = q.value(5).toString().trimmed();
    }

    gServerPath.clear();
    if (gEngine == TEngine::Server && gLinkFlag != 3 && ADOMutilCon.Connected()) {
        QSqlQuery o = ADOMutilCon.Exec(QStringLiteral("SELECT web003 FROM OtherInfo"));
        if (o.next())
            gServerPath = o.value(0).toString().trimmed();
    }
}

namespace {
std::atomic<qint64> refusedNumbers{0};
} // namespace

qint64 Tdm::RefusedNumbers() { return refusedNumbers.load(); }

void Tdm::StoreNewDocuments(TAdoConnection& con, const std::function<void()>& store)
{
    for (int attempt = 1;; ++attempt) {
        try {
            TTransaction tx(con);
            store();
            tx.Commit();
            return;
        } catch (const EDatabaseError& e) {
            if (e.IsUniqueViolation()) {
                ++refusedNumbers;
                if (attempt < StoreNumberAttempts)
                    continue;
            }
            throw;
        }
    }
}

QString Tdm::StoreUnderNewNumber(TAdoConnection& con, const QString& ATableName, const QString& AFieldName,
                                 const QString& ABillCodeHeader, const std::function<void(const QString& code)>& store)
{
    QString code;
    StoreNewDocuments(con, [&] {
        code = DrawBillCode(con, ATableName, AFieldName, ABillCodeHeader);
        store(code);
    });
    return code;
}

QString Tdm::GetIME() { return ::GetIME(SettingsFilePath(AppPath)); }

void Tdm::GetSysTip()
{
    TBusyStep busy(QStringLiteral("正在载入系统提醒信息，请稍后..."));
    auto count = [this](const QString& sql, const TParams& params) {
        return ADOCon.Scalar(QStringLiteral("SELECT count(*) AS Rec FROM ") + sql, params).toInt();
    };
    const TParams notReviewed{{QStringLiteral("bSH"), 0}};
    gWaitShSXCH = count(QStringLiteral("SXCH WHERE IsSH = :bSH"), notReviewed);
    gWaitShSXTH = count(QStringLiteral("SXTH WHERE IsSH = :bSH"), notReviewed);
    gWaitShCKJH = count(QStringLiteral("CKJH WHERE IsSH = :bSH"), notReviewed);
    gWaitShCKTH = count(QStringLiteral("CKTH WHERE IsSH = :bSH"), notReviewed);
    gWaitShSPRK = count(QStringLiteral("SPRK WHERE IsSH = :bSH"), notReviewed);
    gWaitShSPCK = count(QStringLiteral("SPCK WHERE IsSH = :bSH"), notReviewed);
    gWaitShKCPD = count(QStringLiteral("KCPD WHERE IsSH = :bSH"), notReviewed);
    gWaitShSXSK = count(QStringLiteral("SXSK WHERE IsSH = :bSH"), notReviewed);
    gWaitShJHFK = count(QStringLiteral("JHFK WHERE IsSH = :bSH"), notReviewed);
    const QString open = QStringLiteral(" WHERE GetedMoney <> (BillMoney - NotGetMoney)");
    gWaitPaySXCH = count(QStringLiteral("SXCH") + open, {});
    gWaitPaySXTH = count(QStringLiteral("SXTH") + open, {});
    gWaitPayCKJH = count(QStringLiteral("CKJH") + open, {});
    gWaitPayCKTH = count(QStringLiteral("CKTH") + open, {});
}
