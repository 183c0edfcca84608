/*
 * Sets up what the tests run against: temporary program folders, SQLite files and PostgreSQL
 * databases, with the global dm, gEngine and related run settings pointed at them. JXC_ENGINES and
 * the JXC_PG_ variables decide which engines take part. A file account set is built anew each
 * time, while a server database is created once under a name its fixture keeps, and is dropped
 * when that fixture goes. The server fixtures that work through dm need a data module to exist
 * already, as FileAccountSet makes one.
 */
#include "support/Fixtures.h"

#include "core/RunState.h"
#include "core/UnitDm.h"
#include "core/db/AccountSetBuilder.h"
#include "TestDirs.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUuid>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace testing_support {

TempAppFolder::TempAppFolder()
{
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    QDir d(dir_.path());
    for (const char* sub : {"data", "Reports", "Excel", "GridDB", "Backup"})
        d.mkpath(QString::fromLatin1(sub));
    // AppPath is global, so of two folders alive the one made last is in force.
    AppPath = path();
}

QString TempAppFolder::path() const { return QDir(dir_.path()).absolutePath() + u'/'; }

QString TempAppFolder::CreateAccountSet(const QString& name)
{
    QString f = file(QStringLiteral("data/") + name + QStringLiteral(".MDB"));
    BuildSqliteDatabase(f, QStringLiteral("account"));
    return f;
}

QString TempAppFolder::CreateAccountList()
{
    QString f = file(QStringLiteral("data/MultiDB.MDB"));
    BuildSqliteDatabase(f, QStringLiteral("list"));
    return f;
}

void TempAppFolder::CopyReports() const
{
    const QDir src(QStringLiteral(JXC_SOURCE_DIR "/resources/Reports"));
    for (const QString& f : src.entryList({QStringLiteral("*.jxr")}, QDir::Files))
        QFile::copy(src.filePath(f), file(QStringLiteral("Reports/") + f));
}

void TempAppFolder::WriteFile(const QString& rel, const QByteArray& bytes) const
{
    QFile f(file(rel));
    QDir().mkpath(QFileInfo(f).absolutePath());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
}

QByteArray TempAppFolder::ReadFile(const QString& rel) const
{
    QFile f(file(rel));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool PgServer::Configured() { return !qEnvironmentVariableIsEmpty("JXC_PG_PORT"); }
bool PgServer::Required()
{
    // With JXC_ENGINES unset, EngineInRun must not be asked: RunEngines calls back here in that
    // case, and the two would recurse without end.
    return qEnvironmentVariable("JXC_PG_REQUIRED") == QStringLiteral("1")
        || (!qEnvironmentVariableIsEmpty("JXC_ENGINES") && EngineInRun(QStringLiteral("pg")));
}

QStringList RunEngines()
{
    const QString named = qEnvironmentVariable("JXC_ENGINES").trimmed();
    if (named.isEmpty()) {
        if (PgServer::Configured() || PgServer::Required())
            return {QStringLiteral("sqlite"), QStringLiteral("pg")};
        return {QStringLiteral("sqlite")};
    }
    const QStringList words = named.split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
    for (const QString& w : words) {
        if (w != QLatin1String("sqlite") && w != QLatin1String("pg")) {
            std::fprintf(stderr, "JXC_ENGINES=%s: \"%s\" is no engine (sqlite, pg)\n", qPrintable(named), qPrintable(w));
            std::exit(2);
        }
    }
    // Walking the fixed list rather than the words gives one order and no duplicates:
    // "pg,sqlite,pg" becomes sqlite, pg.
    QStringList engines;
    for (const char* e : {"sqlite", "pg"})
        if (words.contains(QLatin1String(e)))
            engines << QString::fromLatin1(e);
    return engines;
}

bool EngineInRun(const QString& engine) { return RunEngines().contains(engine); }

TConnectionParams PgServer::Params(const QString& database)
{
    TConnectionParams p;
    p.engine = TEngine::Server;
    p.host = qEnvironmentVariable("JXC_PG_HOST", QStringLiteral("127.0.0.1"));
    p.port = qEnvironmentVariableIntValue("JXC_PG_PORT");
    p.user = qEnvironmentVariable("JXC_PG_USER");
    p.password = qEnvironmentVariable("JXC_PG_PASSWORD");
    p.database = database;
    return p;
}

QString PgServer::CreateDatabase(const QString& prefix, const QString& kind)
{
    // Twelve hex digits of a fresh UUID keep runs that share a server apart: prefix "Road" gives
    // "road_" and the digits. The name is quoted in the SQL, so its case counts and every later
    // use must take the returned string.
    QString name = (prefix + u'_' + QUuid::createUuid().toString(QUuid::Id128).left(12)).toLower();
    {
        TAdoConnection admin;
        admin.Open(Params(QStringLiteral("postgres")));
        admin.Execute(QStringLiteral("CREATE DATABASE \"%1\"").arg(name));
    }
    if (!kind.isEmpty())
        BuildServerDatabase(Params(name), kind);
    return name;
}

void PgServer::DropDatabase(const QString& name)
{
    // Destructors call this, and an exception leaving one would end the program, so a database
    // error is swallowed and the database may remain. FORCE ends sessions still open on it, which
    // would otherwise make the drop fail.
    try {
        TAdoConnection admin;
        admin.Open(Params(QStringLiteral("postgres")));
        admin.Execute(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
    } catch (const EDatabaseError&) {
    }
}

// A further setting needs a field, an initializer here and a line in the destructor. AppPath and
// AccountSetName are not among those kept.
KeptRunSettings::KeptRunSettings()
    : priceSet_(gPriceSet), moneySet_(gMoneySet), countSet_(gCountSet), defaultEmp_(gDefaultEmp),
      userName_(CurUserName), userCode_(CurUserCode), saveAndSh_(gSaveAndSh), popPrint_(gSavedPopPrint),
      noOutStock_(gNoOutStock), sameRec_(gSameRec), ifCosPrice_(gIfCosPrice), engine_(gEngine)
{
}

KeptRunSettings::~KeptRunSettings()
{
    gPriceSet = priceSet_;
    gMoneySet = moneySet_;
    gCountSet = countSet_;
    gDefaultEmp = defaultEmp_;
    CurUserName = userName_;
    CurUserCode = userCode_;
    gSaveAndSh = saveAndSh_;
    gSavedPopPrint = popPrint_;
    gNoOutStock = noOutStock_;
    gSameRec = sameRec_;
    gIfCosPrice = ifCosPrice_;
    gEngine = engine_;
}

FileAccountSet::FileAccountSet(const QString& operatorName)
{
    app_.CreateAccountSet();
    Tdm::SetProgramFolder(app_.path());
    // The same name as the default of CreateAccountSet, which built the file above.
    AccountSetName = QStringLiteral("默认账套");
    gEngine = TEngine::File;
    CurUserName = operatorName;
    CurUserCode = QString();
    delete dm;
    dm = new Tdm;
    dm->ConnToAccess();
}

FileAccountSet::~FileAccountSet()
{
    // The data module goes first, while its folder still exists; the members follow in reverse
    // order, app_ removing the folder and then kept_ restoring the settings, gEngine included.
    delete dm;
    dm = nullptr;
    Tdm::SetProgramFolder(QString());
}

EngineAccountSet::~EngineAccountSet()
{
    Close();
    if (!pgDb_.isEmpty())
        PgServer::DropDatabase(pgDb_);
}

TAdoConnection& EngineAccountSet::Open(const QString& engine, const QStringList& emptied)
{
    Close();
    con_ = std::make_unique<TAdoConnection>();
    if (engine == QLatin1String("pg")) {
        // The database outlives Close, so rows of an earlier test are still there unless their
        // tables are named in `emptied`. The file branch ignores that list because its account set
        // is always new.
        if (pgDb_.isEmpty())
            pgDb_ = PgServer::CreateDatabase(prefix_);
        con_->Open(PgServer::Params(pgDb_));
        for (const QString& t : emptied)
            con_->Execute(QStringLiteral("DELETE FROM ") + t);
    } else {
        app_ = std::make_unique<TempAppFolder>();
        TConnectionParams p;
        p.fileName = app_->CreateAccountSet();
        con_->Open(p);
    }
    return *con_;
}

void EngineAccountSet::Close()
{
    // The connection goes before the folder that holds its file. pgDb_ stays set, so the next Open
    // on "pg" reuses the database.
    con_.reset();
    app_.reset();
}

void FilledServerDatabase::Fill(const std::function<void(TAdoConnection&)>& fill)
{
    if (!PgServer::Configured() || !EngineInRun(QStringLiteral("pg")))
        return;
    // The name is stored before `fill` runs, so Drop still finds the database if filling throws.
    // When the check above returns early it stays empty and Drop does nothing.
    name_ = PgServer::CreateDatabase(prefix_);
    TAdoConnection con(prefix_ + QStringLiteral("_fill"));
    con.Open(Params());
    fill(con);
}

void FilledServerDatabase::Drop()
{
    if (!name_.isEmpty())
        PgServer::DropDatabase(name_);
    name_.clear();
}

void FilledServerDatabase::OpenDataModule() const
{
    dm->ADOCon.Open(Params());
    gEngine = TEngine::Server;
}

TAdoConnection& ServerDataModule::Open(const QStringList& emptied)
{
    if (pgDb_.isEmpty())
        pgDb_ = PgServer::CreateDatabase(prefix_);
    dm->ADOCon.Open(PgServer::Params(pgDb_));
    gEngine = TEngine::Server;
    for (const QString& t : emptied)
        dm->ADOCon.Execute(QStringLiteral("DELETE FROM ") + t);
    return dm->ADOCon;
}

void ServerDataModule::Drop()
{
    if (!pgDb_.isEmpty())
        PgServer::DropDatabase(pgDb_);
    // Cleared so that the destructor's Drop after an explicit one does nothing, and a later Open
    // makes a new database.
    pgDb_.clear();
}

} // namespace testing_support
