#include "core/db/ServerDialect.h"

#include "core/db/DbWork.h"
#include "core/db/EngineChecks.h"
#include "core/db/NativeHandle.h"
#include "core/db/Schema.h"
#include "core/db/SqlDialect.h"
#include "core/db/TAdoConnection.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <future>
#include <poll.h>
#include <postgresql/libpq-fe.h>

namespace {

QString literalOf(const QVariant& value)
{
    const QVariant v = TAdoConnection::ToDb(value);
    if (v.isNull())
        return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return v.toString();
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return u'\'' + v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + u'\'';
    default:
        return u'\'' + v.toString().replace(u'\'', QStringLiteral("''")) + u'\'';
    }
}

// Reads and drops what the server still sends for a statement it was asked
// to cancel, for at most `limit`. True when it ended the statement either
// way (all sent, or stopped by the cancel), no other error came and the
// session is outside any transaction.
bool drainCancelled(PGconn* pg, std::chrono::milliseconds limit)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + limit;
    bool sound = true;
    for (;;) {
        while (PQisBusy(pg)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0)
                return false;
            pollfd fd{PQsocket(pg), POLLIN, 0};
            if (poll(&fd, 1, int(left)) < 0 && errno != EINTR)
                return false;
            if (!PQconsumeInput(pg))
                return false;
        }
        PGresult* r = PQgetResult(pg);
        if (!r)
            break;
        switch (PQresultStatus(r)) {
        case PGRES_SINGLE_TUPLE:
        case PGRES_TUPLES_OK:
        case PGRES_COMMAND_OK:
            break;
        case PGRES_FATAL_ERROR:
            // 57014: query_canceled, the answer to our own request.
            if (qstrcmp(PQresultErrorField(r, PG_DIAG_SQLSTATE), "57014") != 0)
                sound = false;
            break;
        default:
            sound = false;
        }
        PQclear(r);
    }
    return sound && PQstatus(pg) == CONNECTION_OK && PQtransactionStatus(pg) == PQTRANS_IDLE;
}

} // namespace

pg_conn* ServerHandle(TAdoConnection& con)
{
    if (PGconn* h = NativeHandle<PGconn>(con.Database(), "PGconn*", "pg_conn*"))
        return h;
    throw EDatabaseError(QStringLiteral("PostgreSQL handle not available"));
}

QString ServerDialect::Year(const QString& column) const
{
    return QStringLiteral("CAST(EXTRACT(YEAR FROM %1) AS INTEGER)").arg(column);
}

QString ServerDialect::Month(const QString& column) const
{
    return QStringLiteral("CAST(EXTRACT(MONTH FROM %1) AS INTEGER)").arg(column);
}

QString ServerDialect::Day(const QString& column) const
{
    return QStringLiteral("CAST(EXTRACT(DAY FROM %1) AS INTEGER)").arg(column);
}

QString ServerDialect::YearMonth(const QString& column) const { return QStringLiteral("to_char(%1, 'YYYY-MM')").arg(column); }

QString ServerDialect::DateOf(const QString& column) const { return QStringLiteral("CAST(%1 AS DATE)").arg(column); }

QString ServerDialect::Now() const
{
    // The workstation's wall clock, as SQLite's "localtime" gives it,
    // whatever time zone the server runs in.
    const int offset = QDateTime::currentDateTime().offsetFromUtc() / 60;
    const QString zone = QStringLiteral("%1%2:%3")
                             .arg(offset < 0 ? QStringLiteral("-") : QStringLiteral("+"))
                             .arg(qAbs(offset) / 60, 2, 10, QChar(u'0'))
                             .arg(qAbs(offset) % 60, 2, 10, QChar(u'0'));
    return QStringLiteral("CAST(CURRENT_TIMESTAMP AT TIME ZONE INTERVAL '%1' AS TIMESTAMP(0))").arg(zone);
}

QString ServerDialect::ForUpdate() const { return QStringLiteral(" FOR UPDATE"); }

QString ServerDialect::ForShare() const { return QStringLiteral(" FOR SHARE"); }

QString ServerDialect::NoIndex(const QString& column) const { return column; }

QString ServerDialect::NoCompiling() const { return QStringLiteral("SET jit = off"); }

QString ServerDialect::CompilingBack() const { return QStringLiteral("RESET jit"); }

// citext folds every letter to its lower case: character by character, as
// the server's LOWER() maps each one; a whole-string lower case would turn
// some letters into two.
QString ServerDialect::TextKey(const QString& text) const
{
    QList<uint> points = QStringView(text).toUcs4();
    for (uint& c : points)
        c = QChar::toLower(char32_t(c));
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), points.size());
}

TBoundRows ServerDialect::InsertRows(const QList<QVariantList>& rows) const
{
    TBoundRows out;
    QStringList marks;
    for (const QVariantList& row : rows) {
        marks << u'(' + QStringList(row.size(), QStringLiteral("?")).join(QStringLiteral(", ")) + u')';
        out.values += row;
    }
    out.sql = QStringLiteral("VALUES ") + marks.join(QStringLiteral(", "));
    return out;
}

TBoundRows ServerDialect::RowsTable(const QString& alias, const QStringList& names, const QStringList& serverTypes,
                                    const QList<QVariantList>& rows) const
{
    QStringList casts;
    for (const QString& type : serverTypes)
        casts << QStringLiteral("CAST(? AS %1)").arg(type);
    const QString row = u'(' + casts.join(QStringLiteral(", ")) + u')';
    TBoundRows out;
    QStringList marks;
    for (const QVariantList& r : rows) {
        marks << row;
        out.values += r;
    }
    out.sql = QStringLiteral("(VALUES %1) AS %2 (%3)")
                  .arg(marks.join(QStringLiteral(", ")), alias, names.join(QStringLiteral(", ")));
    return out;
}

QString ServerDialect::LockTable(const QString& table) const
{
    return QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(table);
}

QString ServerDialect::TransactionLock(const QString& name, const QString& keyParam) const
{
    if (keyParam.isEmpty())
        return QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('%1'))").arg(name);
    return QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('%1'), hashtext(%2))").arg(name, keyParam);
}

QString ServerDialect::RowAddress() const { return QStringLiteral("ctid"); }

QString ServerDialect::ExactText(const QString& column, const QString& param) const
{
    return QStringLiteral("CAST(%1 AS text) = %2").arg(column, param);
}

QString ServerDialect::TableCountQuery() const
{
    return QStringLiteral("SELECT COUNT(*) FROM information_schema.tables "
                          "WHERE table_schema = current_schema() AND table_name = lower(:sName)");
}

QString ServerDialect::IndexNamesQuery() const
{
    return QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()");
}

QString ServerDialect::ColumnNamesQuery() const
{
    return QStringLiteral("SELECT column_name FROM information_schema.columns "
                          "WHERE table_schema = current_schema() AND table_name = lower(:sName)");
}

QString ServerDialect::AllColumnsQuery() const
{
    return QStringLiteral("SELECT table_name, column_name FROM information_schema.columns "
                          "WHERE table_schema = current_schema()");
}

bool ServerDialect::IsSingleStatement(TAdoConnection& con, const QByteArray& text) const
{
    PGconn* pg = ServerHandle(con);
    // The unnamed statement of the session, replaced by the next one.
    PGresult* r = PQprepare(pg, "", text.constData(), 0, nullptr);
    if (r && PQresultStatus(r) == PGRES_COMMAND_OK) {
        PQclear(r);
        return true;
    }
    const QString code = r ? QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QString();
    const bool placed = r && PQresultErrorField(r, PG_DIAG_STATEMENT_POSITION);
    const QString message = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(pg)).trimmed();
    PQclear(r);
    // The refusal of several commands is a syntax error that points at no
    // place in the text; every other syntax error does.
    if (code == u"42601" && !placed)
        return false;
    // A failure that may be the end of the session: the next statement
    // finds out, and raises what the connection says about it.
    if (MaySessionBeGone(code))
        con.Scalar(QStringLiteral("SELECT 1"));
    throw StatementError(QSqlError(QString(), message, QSqlError::StatementError, code));
}

QStringList ServerDialect::QueryPlan(TAdoConnection& con, const QString& sql, const QVariantMap& params,
                                     bool analyze) const
{
    // Longer names first, so that :d1 never takes the front of :d10.
    QStringList names = params.keys();
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QString text = sql;
    for (const QString& n : names)
        text.replace(u':' + n, literalOf(params.value(n)));
    QStringList out;
    QSqlQuery q = con.Exec((analyze ? QStringLiteral("EXPLAIN ANALYZE ") : QStringLiteral("EXPLAIN ")) + text);
    while (q.next())
        out << q.value(0).toString();
    CheckReadEnd(con, q);
    return out;
}

QString ServerDialect::ColumnType(const TColumnDef& c) const
{
    switch (c.kind) {
    case TFieldKind::AutoInc:
        return QStringLiteral("integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    case TFieldKind::Text:
        return QStringLiteral("citext");
    case TFieldKind::Money:
    case TFieldKind::Price:
    case TFieldKind::Count:
        return QStringLiteral("bigint");
    case TFieldKind::Integer:
    case TFieldKind::Boolean:
        return QStringLiteral("integer");
    case TFieldKind::Date:
        return QStringLiteral("timestamp(0)");
    }
    return {};
}

QString ServerDialect::KindCheck(const TColumnDef&) const { return {}; }

QStringList ServerDialect::Prelude() const { return Schema::ServerPrelude(); }

QStringList ServerDialect::OwnIndexes(const TTableDef& t) const
{
    QStringList out;
    const QString stem = t.name.toLower();
    for (const QString& c : t.foldedIndexes)
        out << QStringLiteral("CREATE INDEX ix_%1_%2_folded ON %3 (%4)")
                   .arg(stem, c.toLower(), t.name, SqlDialect::ServerFolded(c));
    return out;
}

EDatabaseError ServerDialect::StatementError(const QSqlError& e) const
{
    const QString code = e.nativeErrorCode().trimmed();
    // SQLSTATE 23505: unique_violation.
    return EDatabaseError(EngineMessage(e), code == u"23505" ? TDbErrorKind::UniqueViolation : TDbErrorKind::Other,
                          code);
}

bool ServerDialect::SessionGone(const QString& code) const { return IsLostSessionCode(code); }

bool ServerDialect::MaySessionBeGone(const QString& code) const { return code.isEmpty() || IsLostSessionCode(code); }

QSqlDatabase ServerDialect::AddDatabase(const TConnectionParams& p, const QString& name) const
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(p.host);
    db.setPort(p.port);
    db.setDatabaseName(p.database);
    db.setUserName(p.user);
    db.setPassword(p.password);
    // The server's log names the workstation by the session's
    // application name: "jxc@" and the host name, of the letters a
    // host name has (nothing else reaches the connection's options).
    QString host = QSysInfo::machineHostName();
    host.removeIf([](QChar c) { return !(c.isLetterOrNumber() && c.unicode() < 128) && c != u'-' && c != u'.'; });
    db.setConnectOptions(QStringLiteral("connect_timeout=%1;application_name=jxc@%2")
                             .arg(qMax(1, p.connectTimeout))
                             .arg(host.left(50)));
    return db;
}

EDatabaseError ServerDialect::OpenError(const TConnectionParams& p, const QSqlError& e) const
{
    return ServerOpenError(p, EngineMessage(e));
}

void ServerDialect::PrepareHandle(QSqlDatabase&) const {}

void ServerDialect::StartSession(TAdoConnection& con, const TConnectionParams& p) const
{
    con.Execute(QStringLiteral("SET client_encoding = 'UTF8'"));
    con.SetCommandTimeout(p.commandTimeout);
}

QString ServerDialect::CommandTimeout(int seconds) const
{
    return QStringLiteral("SET statement_timeout = %1").arg(qMax(0, seconds) * 1000);
}

QString ServerDialect::Begin() const { return QStringLiteral("BEGIN"); }

void ServerDialect::AfterRollback(TAdoConnection& con) const
{
    // A cancel request that reached the server only after its statement had
    // ended can stop the ROLLBACK instead: the session must not stay inside
    // the transaction.
    for (int attempt = 0; attempt < 3 && con.Connected(); ++attempt) {
        PGconn* pg = NativeHandle<PGconn>(con.Database(), "PGconn*", "pg_conn*");
        if (!pg)
            return;
        const PGTransactionStatusType st = PQtransactionStatus(pg);
        if (st != PQTRANS_INTRANS && st != PQTRANS_INERROR)
            return;
        QSqlQuery q(con.Database());
        q.exec(QStringLiteral("ROLLBACK"));
    }
}

bool ServerDialect::ExecStoppable(const QSqlDatabase& db, QSqlQuery& q, bool prepared, const QString& sql,
                                  TDbWork* work) const
{
    PGconn* pg = NativeHandle<PGconn>(db, "PGconn*", "pg_conn*");
    PGcancel* cancel = pg ? PQgetCancel(pg) : nullptr;
    if (!cancel)
        return prepared ? q.exec() : q.exec(sql);
    // The driver waits for the server's answer: it does so on a thread of its
    // own, while this one keeps the window going and can send the cancel
    // request through the session's cancel key.
    bool ok = false;
    {
        TDbWork::TInterrupt stop(work, [cancel] {
            char why[256];
            PQcancel(cancel, why, int(sizeof why));
        });
        std::future<bool> answer =
            std::async(std::launch::async, [&q, prepared, &sql] { return prepared ? q.exec() : q.exec(sql); });
        try {
            while (answer.wait_for(std::chrono::milliseconds(15)) != std::future_status::ready)
                work->PollInStatement();
        } catch (...) {
            work->Cancel();
            answer.wait();
            PQfreeCancel(cancel);
            throw;
        }
        ok = answer.get();
    }
    PQfreeCancel(cancel);
    return ok;
}

void* ServerDialect::WatchRows(const QSqlDatabase&, TDbWork*) const { return nullptr; }

void ServerDialect::UnwatchRows(void*) const {}

bool ServerDialect::StopResult(TAdoConnection& con) const
{
    PGconn* pg = NativeHandle<PGconn>(con.Database(), "PGconn*", "pg_conn*");
    PGcancel* cancel = pg ? PQgetCancel(pg) : nullptr;
    if (!cancel)
        return false;
    char why[256];
    const bool sent = PQcancel(cancel, why, int(sizeof why)) == 1;
    PQfreeCancel(cancel);
    // A stopped statement ends within a fraction of a second (about
    // 150 ms for ten million rows on a loaded machine); one that goes
    // on past that — a prepared statement with bound values was seen
    // to send every row after the cancel — is not read to its end
    // here: giving it up then costs at most this wait more than
    // closing did.
    return sent && drainCancelled(pg, std::chrono::milliseconds(250));
}
