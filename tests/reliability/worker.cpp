// One workstation of the reliability harness, a process of its own with its
// own connection to the account set:
//
//   reliability_worker pg DATABASE SEED OPERATIONS JOURNAL
//   reliability_worker sqlite FILE SEED OPERATIONS JOURNAL
//   reliability_worker init FILE
//
// The server's settings come from JXC_PG_* as in the tests. It prints
// "ready" once connected, runs the mix (OPERATIONS 0: until killed) and
// prints its figures as "figure" lines; exit code 0, or 2 on bad arguments
// or a failed connection. "init" runs the system initialisation on the file
// instead: every document kind cleared and the stock kept; it prints "ready"
// before it and "done" after it.
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "documents/StockRecount.h"
#include "framework/SystemInit.h"
#include "reliability/Harness.h"
#include "support/Fixtures.h"
#include "core/db/Schema.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

int runInit(const QString& file)
{
    gEngine = TEngine::File;
    dm = new Tdm;
    TAdoConnection con(QStringLiteral("reliability-init"));
    TConnectionParams p;
    p.fileName = file;
    try {
        con.Open(p);
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "reliability_worker: %s\n", e.what());
        return 2;
    }
    // The kinds whose documents the initialisation clears, goods and money.
    QList<TClearAction> documents;
    for (const TClearAction& a : ClearActions())
        if (Schema::Instance().Table(a.table + QStringLiteral("_2"), QStringLiteral("account")))
            documents << a;
    std::printf("ready\n");
    std::fflush(stdout);
    try {
        const TInitOutcome o = RunSystemInit(con, documents, QStringLiteral("管理员"));
        std::printf("done %d %lld\n", o.cleared, qint64(o.opening.size()));
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "reliability_worker: %s\n", e.what());
        return 3;
    }
    std::fflush(stdout);
    // The recorder of the kept stock is registered by the recount's unit.
    (void)&StockRecount;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("init"))
        return runInit(args[2]);
    if (args.size() != 6 || (args[1] != QLatin1String("pg") && args[1] != QLatin1String("sqlite"))) {
        std::fprintf(stderr, "usage: reliability_worker pg|sqlite DATABASE|FILE SEED OPERATIONS JOURNAL\n");
        return 2;
    }
    const bool server = args[1] == QLatin1String("pg");
    TConnectionParams p;
    if (server) {
        p = testing_support::PgServer::Params(args[2]);
    } else {
        p.fileName = args[2];
    }
    gEngine = server ? TEngine::Server : TEngine::File;
    // New documents draw their numbers through the data module.
    dm = new Tdm;
    TAdoConnection con(QStringLiteral("reliability-worker"));
    try {
        con.Open(p);
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "reliability_worker: %s\n", e.what());
        return 2;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    reliability::TWorkloadOptions o;
    o.seed = args[3].toULongLong();
    o.operations = args[4].toLongLong();
    o.journalFile = args[5];
    // A file account set has one writer in the harness.
    o.alone = !server;
    const reliability::TFigures f = reliability::RunWorkload(con, o);
    for (const QString& line : f.ToLines())
        std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
    con.Close();
    delete dm;
    dm = nullptr;
    return 0;
}
