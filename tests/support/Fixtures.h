#pragma once
// Fixtures shared by the tests: a temporary program folder, account sets
// built from the schema, and databases on the test PostgreSQL server that
// scripts/test starts (JXC_PG_HOST, JXC_PG_PORT, JXC_PG_USER,
// JXC_PG_PASSWORD). With JXC_PG_REQUIRED=1 (always under scripts/test) or
// JXC_ENGINES=pg a missing server fails the test instead of skipping it.
#include "core/db/TAdoConnection.h"

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace testing_support {

// A program folder of its own for one test: data/, Reports/, Excel/,
// GridDB/, Backup/ under a temporary directory; removed afterwards. Sets
// the run-time AppPath to it.
class TempAppFolder {
public:
    TempAppFolder();
    QString path() const;                            // ends in "/"
    QString file(const QString& rel) const { return path() + rel; }
    // Builds data/<name>.MDB as a fresh account set (tables and first rows).
    QString CreateAccountSet(const QString& name = QStringLiteral("默认账套"));
    // Builds data/MultiDB.MDB, the list of account sets.
    QString CreateAccountList();
    // Copies the printout templates of the source tree into Reports/.
    void CopyReports() const;
    void WriteFile(const QString& rel, const QByteArray& bytes) const;
    QByteArray ReadFile(const QString& rel) const;

private:
    QTemporaryDir dir_;
};

// The run-time settings that tests change (the display formats, the entry
// switches, the default handler, the engine, the operator), put back as
// they were when it was made once it goes.
class KeptRunSettings {
public:
    KeptRunSettings();
    ~KeptRunSettings();
    KeptRunSettings(const KeptRunSettings&) = delete;
    KeptRunSettings& operator=(const KeptRunSettings&) = delete;

private:
    QString priceSet_, moneySet_, countSet_, defaultEmp_, userName_, userCode_;
    int saveAndSh_, popPrint_, noOutStock_, sameRec_, ifCosPrice_;
    TEngine engine_;
};

// A fresh file account set opened as the program's data module (dm), in
// a program folder of its own, with `operatorName` as the operator. The
// run-time settings that tests change (the display formats, the entry
// switches, the default handler, the engine, the operator) are put back
// as they were when it goes, and the data module with them.
class FileAccountSet {
public:
    explicit FileAccountSet(const QString& operatorName = QStringLiteral("tester"));
    ~FileAccountSet();
    FileAccountSet(const FileAccountSet&) = delete;
    FileAccountSet& operator=(const FileAccountSet&) = delete;
    TempAppFolder& app() { return app_; }

private:
    KeptRunSettings kept_; // goes last, after the data module
    TempAppFolder app_;
};

struct PgServer {
    // True when the environment names a server.
    static bool Configured();
    // True when a missing server fails a test: JXC_PG_REQUIRED=1, or
    // JXC_ENGINES names pg.
    static bool Required();
    // Connection settings for one database of the test server.
    static TConnectionParams Params(const QString& database);
    // Creates a fresh database (a unique name from `prefix`) with the tables
    // of `kind` ("account" or "list", or "" for none); returns its name.
    static QString CreateDatabase(const QString& prefix, const QString& kind = QStringLiteral("account"));
    static void DropDatabase(const QString& name);
};

// The engines whose rows this run holds, "sqlite" before "pg". JXC_ENGINES
// names them ("pg", "sqlite", "sqlite,pg"; any other word stops the
// program); unset, "pg" is among them when the test server is configured or
// required.
QStringList RunEngines();
bool EngineInRun(const QString& engine);

// The account set of a test that runs on both engines: "sqlite", a fresh
// file account set in a program folder of its own at every Open; "pg", one
// database on the test server, made at the first Open, the tables a test
// names emptied at each, and dropped when the fixture goes.
class EngineAccountSet {
public:
    explicit EngineAccountSet(const QString& serverPrefix) : prefix_(serverPrefix) {}
    ~EngineAccountSet();
    EngineAccountSet(const EngineAccountSet&) = delete;
    EngineAccountSet& operator=(const EngineAccountSet&) = delete;
    // Opens the engine's account set (the server's with `emptied` emptied).
    TAdoConnection& Open(const QString& engine, const QStringList& emptied = {});
    // Closes the connection and removes the file account set.
    void Close();
    // The server database, for a second connection; empty before the first Open on "pg".
    const QString& ServerDatabase() const { return pgDb_; }

private:
    QString prefix_, pgDb_;
    std::unique_ptr<TempAppFolder> app_;
    std::unique_ptr<TAdoConnection> con_;
};

// The data module (dm) on one database of the test server, for the tests
// that run the data module on both engines: the database made at the first
// Open, the tables a test names emptied at each, and dropped by Drop() or
// when the fixture goes.
class ServerDataModule {
public:
    explicit ServerDataModule(const QString& prefix) : prefix_(prefix) {}
    ~ServerDataModule() { Drop(); }
    ServerDataModule(const ServerDataModule&) = delete;
    ServerDataModule& operator=(const ServerDataModule&) = delete;
    // Opens dm's connection on the server database, the engine the server's,
    // with `emptied` emptied.
    TAdoConnection& Open(const QStringList& emptied = {});
    void Drop();

private:
    QString prefix_, pgDb_;
};

// One database of the test server that every case of a test reads, filled
// once: made and filled by Fill (in initTestCase; nothing is done without
// a server or when JXC_ENGINES leaves it out), dropped by Drop or when it
// goes.
class FilledServerDatabase {
public:
    explicit FilledServerDatabase(const QString& prefix) : prefix_(prefix) {}
    ~FilledServerDatabase() { Drop(); }
    FilledServerDatabase(const FilledServerDatabase&) = delete;
    FilledServerDatabase& operator=(const FilledServerDatabase&) = delete;
    void Fill(const std::function<void(TAdoConnection&)>& fill);
    void Drop();
    // Connection settings of the database, for a connection of the test's own.
    TConnectionParams Params() const { return PgServer::Params(name_); }
    // Opens dm's connection on it, the engine the server's.
    void OpenDataModule() const;

private:
    QString prefix_, name_;
};

} // namespace testing_support

// In a test function: skips when JXC_ENGINES leaves the server out or none
// is configured, fails when one is required (under CI).
#define JXC_REQUIRE_PG()                                                                        \
    do {                                                                                        \
        if (!testing_support::EngineInRun(QStringLiteral("pg")))                                \
            QSKIP("JXC_ENGINES leaves out pg");                                                 \
        if (!testing_support::PgServer::Configured()) {                                         \
            if (testing_support::PgServer::Required())                                          \
                QFAIL("a server is required (JXC_PG_REQUIRED=1, JXC_ENGINES=pg) but none is configured"); \
            QSKIP("no PostgreSQL server configured (scripts/test starts one)");                 \
        }                                                                                       \
    } while (0)
