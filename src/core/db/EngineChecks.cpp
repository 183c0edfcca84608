#include "core/db/EngineChecks.h"

#include "core/db/NativeHandle.h"

#include <QFile>
#include <QSqlDriver>
#include <QUuid>
#include <postgresql/libpq-fe.h>
#include <sqlite3.h>

namespace {

// A failure that may be the end of the server session: the next statement
// finds out, and when the session is gone opens the connection again and
// raises what the connection says about it.
void raiseIfSessionGone(TAdoConnection& con, const QString& code)
{
    if (con.Dialect().MaySessionBeGone(code))
        con.Scalar(QStringLiteral("SELECT 1"));
}

} // namespace

QString EngineMessage(const QSqlError& e)
{
    QString db = e.databaseText().trimmed();
    QString drv = e.driverText().trimmed();
    // The server's driver appends the error code in brackets, empty ones
    // when the server gave none (a session gone): the code is kept apart.
    const QString code = u'(' + e.nativeErrorCode().trimmed() + u')';
    if (db.endsWith(code))
        db = db.chopped(code.size()).trimmed();
    if (db.isEmpty())
        return drv.isEmpty() ? QStringLiteral("unknown database error") : drv;
    return db;
}

bool IsLostSessionCode(const QString& code)
{
    return code.startsWith(u"08") || code == u"57P01" || code == u"57P02" || code == u"57P03";
}

TFileCondition SqliteFileCondition(const QString& nativeCode)
{
    bool ok = false;
    const int code = nativeCode.trimmed().toInt(&ok);
    if (!ok)
        return TFileCondition::None;
    switch (code & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return TFileCondition::Damaged;
    case SQLITE_FULL:
        return TFileCondition::Full;
    case SQLITE_READONLY:
        return TFileCondition::ReadOnly;
    case SQLITE_IOERR:
        return TFileCondition::DiskError;
    case SQLITE_CANTOPEN:
        return TFileCondition::Unopenable;
    default:
        return TFileCondition::None;
    }
}

EDatabaseError StatementError(const QSqlError& e, TEngine engine) { return DialectOf(engine).StatementError(e); }

void CheckReadEnd(TAdoConnection& con, QSqlQuery& q)
{
    const QSqlError e = q.lastError();
    if (e.type() == QSqlError::NoError)
        return;
    q = QSqlQuery(); // before a lost connection is opened again
    const QString code = e.nativeErrorCode().trimmed();
    const bool inTrans = con.InTransaction();
    raiseIfSessionGone(con, code);
    // The server said that it ended the session: the statement that found
    // out may have opened the connection again without a word.
    if (con.Dialect().SessionGone(code))
        throw EDatabaseError(inTrans ? lost_connection::NothingStored : lost_connection::Reconnected,
                             TDbErrorKind::ConnectionLost, code);
    throw StatementError(e, con.Engine());
}

bool IsSingleStatement(TAdoConnection& con, const QString& sql)
{
    if (!con.Connected())
        con.Scalar(QStringLiteral("SELECT 1")); // opens a lost server connection again, or says why not
    return con.Dialect().IsSingleStatement(con, sql.toUtf8());
}

bool FolderTakesFiles(const QString& folder)
{
    QFile probe(folder + QStringLiteral("/.jxc-write-check-") + QUuid::createUuid().toString(QUuid::Id128));
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    probe.close();
    probe.remove();
    return true;
}

bool SqliteFileIsReadOnly(TAdoConnection& con)
{
    if (con.Engine() != TEngine::File || !con.Connected())
        return false;
    return sqlite3_db_readonly(SqliteHandle(con), "main") == 1;
}

QString ServerPasswordVerifier(TAdoConnection* con, const QString& role, const QString& password)
{
    // Without a server the library still needs a connection object: one
    // that never reaches a server (a socket folder that does not exist).
    PGconn* own = con ? nullptr : PQconnectStart("host=/nonexistent/jxc-no-server connect_timeout=1");
    PGconn* pg = con ? ServerHandle(*con) : own;
    if (!pg)
        throw EDatabaseError(QStringLiteral("无法计算服务器密码的校验值（内存不足）。"));
    char* v = PQencryptPasswordConn(pg, password.toUtf8().constData(), role.toUtf8().constData(), "scram-sha-256");
    const QString why = QString::fromUtf8(PQerrorMessage(pg)).trimmed();
    QString out = v ? QString::fromLatin1(v) : QString();
    PQfreemem(v);
    if (own)
        PQfinish(own);
    if (!out.startsWith(QStringLiteral("SCRAM-SHA-256$")))
        throw EDatabaseError(QStringLiteral("无法计算服务器密码的校验值：") + why);
    return out;
}
