#pragma once
// Server sessions in the tests: the session of a connection, and ending it
// from another connection as a server restart or a network break does.
#include "support/Fixtures.h"

#include <QElapsedTimer>
#include <QThread>

namespace testing_support {

// The server session of `con`.
inline int BackendOf(TAdoConnection& con) { return con.Scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt(); }

// Ends the server session `pid` from another connection and waits until it
// is gone.
inline void EndSession(int pid)
{
    TAdoConnection admin;
    admin.Open(PgServer::Params(QStringLiteral("postgres")));
    admin.Scalar(QStringLiteral("SELECT pg_terminate_backend(:pid)"), {{QStringLiteral("pid"), pid}});
    QElapsedTimer t;
    t.start();
    while (admin.Scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = :pid"),
                        {{QStringLiteral("pid"), pid}})
                   .toInt() > 0 &&
           t.elapsed() < 10000)
        QThread::msleep(20);
}

} // namespace testing_support
