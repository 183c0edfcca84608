#pragma once
// An account set on either engine for the tests of the class tree, the name
// lists, fee items and bank accounts: the data module on a fresh SQLite
// account set ("sqlite") or on one server database per test class ("pg",
// the named tables emptied first), the modal driver answering every box.
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "support/Fixtures.h"
#include "support/ModalDriver.h"

#include <QStringList>
#include <QTest>
#include <memory>

namespace testing_support {

class EngineAccount {
public:
    // `pgDb` is the test class's server database, created on first use.
    EngineAccount(const QString& engine, QString& pgDb, const QStringList& clearTables)
    {
        CurUserName = QStringLiteral("张会计");
        if (engine == QLatin1String("pg")) {
            if (pgDb.isEmpty())
                pgDb = PgServer::CreateDatabase(QStringLiteral("classes"));
            data.ADOCon.Open(PgServer::Params(pgDb));
            gDBType = DB_SERVER;
            for (const QString& t : clearTables)
                data.ADOCon.Execute(QStringLiteral("DELETE FROM ") + t);
        } else {
            TConnectionParams p;
            p.fileName = app.CreateAccountSet();
            data.ADOCon.Open(p);
            gDBType = DB_SQLITE;
        }
        dm = &data;
    }
    ~EngineAccount()
    {
        data.CloseAllRecordSets();
        dm = nullptr;
        gDBType = DB_SQLITE;
        CurUserName.clear();
    }

    int exec(const QString& sql, const TParams& p = {}) { return data.ADOCon.Execute(sql, p); }
    // One column of a table, sorted (text compared exactly).
    QStringList column(const QString& table, const QString& col)
    {
        QStringList out;
        QSqlQuery q = data.ADOCon.Exec(QStringLiteral("SELECT %1 FROM %2").arg(col, table));
        while (q.next())
            out << q.value(0).toString();
        out.sort();
        return out;
    }

    TempAppFolder app;
    Tdm data;
    ModalDriver driver;
};

// In a test function with a column "engine": skips or fails a server row
// without a server, as JXC_REQUIRE_PG does.
#define CLASSES_ENGINE(engine)                                                                  \
    do {                                                                                        \
        if ((engine) == QLatin1String("pg"))                                                    \
            JXC_REQUIRE_PG();                                                                   \
    } while (0)

} // namespace testing_support
