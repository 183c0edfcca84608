#include "core/db/TAdoConnection.h"
#include "core/db/TAdoConnectionCursor.h"

#include "core/db/DbWork.h"
#include "core/db/EngineChecks.h"
#include "core/db/Money.h"
#include "core/db/NativeHandle.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QFileInfo>
#include <QSqlError>
#include <QTcpSocket>
#include <QThread>
#include <QUuid>
#include <limits>
#include <vector>
#include <unistd.h>
#include <postgresql/libpq-fe.h>

TSqliteCacheSettings SqliteCacheSettings(qint64 fileBytes, qint64 memoryBytes)
{
    constexpr qint64 MiB = 1024 * 1024;
    const qint64 file = qMax<qint64>(0, fileBytes);
    // A machine whose memory is not known is taken as a small one.
    const qint64 memory = memoryBytes > 0 ? memoryBytes : 1024 * MiB;
    TSqliteCacheSettings s;
    const qint64 cacheBytes = qBound<qint64>(2 * MiB, file, qMax<qint64>(2 * MiB, qMin<qint64>(memory / 16, 1024 * MiB)));
    s.cacheKiB = (cacheBytes + 1023) / 1024;
    const qint64 mapCap = qMax<qint64>(64 * MiB, qMin<qint64>(memory / 4, 4096 * MiB));
    s.mmapBytes = qBound<qint64>(64 * MiB, 2 * file, mapCap);
    return s;
}

qint64 MachineMemoryBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGE_SIZE);
    return pages > 0 && size > 0 ? qint64(pages) * qint64(size) : 0;
}

EDatabaseError::EDatabaseError(QString message, TDbErrorKind kind, QString nativeCode)
    : msg_(std::move(message)), utf8_(msg_.toUtf8()), kind_(kind), code_(std::move(nativeCode))
{
}

namespace {

bool serverAnswers(const TConnectionParams& p)
{
    if (p.host.isEmpty() || p.host.startsWith(u'/')) {
        const QString dir = p.host.isEmpty() ? QStringLiteral("/var/run/postgresql") : p.host;
        return QFileInfo::exists(dir + QStringLiteral("/.s.PGSQL.%1").arg(p.port));
    }
    QTcpSocket s;
    s.connectToHost(p.host, quint16(p.port));
    const bool ok = s.waitForConnected(qBound(1, p.connectTimeout, 5) * 1000);
    s.abort();
    return ok;
}

// The current work (TProgress) and its 取消 are the main thread's: a
// statement that another thread runs on a connection of its own (a reader
// opened ahead) is no part of it, neither stopped by its 取消 nor refused
// while one of its statements runs.
bool onMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}
TDbWork* currentWork() { return onMainThread() ? TDbWork::Current() : nullptr; }
bool insideWorkStatement() { return onMainThread() && TDbWork::InsideStatement(); }

} // namespace

EDatabaseError ServerOpenError(const TConnectionParams& p, const QString& driverText)
{
    TDbErrorKind kind = TDbErrorKind::LoginRefused;
    QString what;
    if (!serverAnswers(p)) {
        kind = TDbErrorKind::ServerUnreachable;
        what = QStringLiteral("无法连接到服务器 %1 的端口 %2：服务器没有启动，或地址、端口不正确，或被防火墙阻挡。")
                   .arg(p.host)
                   .arg(p.port);
    } else {
        bool loginWorks = false;
        if (p.database.compare(QStringLiteral("postgres"), Qt::CaseInsensitive) != 0) {
            const QString probe = QStringLiteral("jxc-probe-") + QUuid::createUuid().toString(QUuid::Id128);
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), probe);
                db.setHostName(p.host);
                db.setPort(p.port);
                db.setDatabaseName(QStringLiteral("postgres"));
                db.setUserName(p.user);
                db.setPassword(p.password);
                db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(qBound(1, p.connectTimeout, 5)));
                loginWorks = db.open();
                db.close();
            }
            QSqlDatabase::removeDatabase(probe);
        }
        if (loginWorks) {
            kind = TDbErrorKind::DatabaseMissing;
            what = QStringLiteral("服务器上没有账套数据库“%1”。").arg(p.database);
        } else {
            what = QStringLiteral("服务器拒绝登录：数据库用户名或密码不正确，或服务器不允许这台电脑登录。");
        }
    }
    return EDatabaseError(what + u'\n' + driverText, kind);
}

TAdoConnection::TAdoConnection(const QString& name)
    : name_(name.isEmpty() ? QStringLiteral("jxc-") + QUuid::createUuid().toString(QUuid::WithoutBraces) : name)
{
}

TAdoConnection::~TAdoConnection() { Close(); }

QSqlDatabase TAdoConnection::Database() const { return QSqlDatabase::database(name_, false); }

bool TAdoConnection::Connected() const
{
    return QSqlDatabase::contains(name_) && Database().isOpen();
}

void TAdoConnection::Open(const TConnectionParams& p)
{
    Close();
    params_ = p;
    const TEngineDialect& dialect = DialectOf(p.engine);
    {
        QSqlDatabase db = dialect.AddDatabase(p, name_);
        if (!db.open()) {
            const QSqlError error = db.lastError();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name_);
            throw dialect.OpenError(p, error);
        }
        try {
            dialect.PrepareHandle(db);
        } catch (...) {
            db = QSqlDatabase();
            Close();
            throw;
        }
    }
    try {
        dialect.StartSession(*this, p);
    } catch (...) {
        Close();
        throw;
    }
    wantOpen_ = true;
}

void TAdoConnection::Close()
{
    wantOpen_ = false;
    closeDb();
}

void TAdoConnection::closeDb()
{
    inTrans_ = false;
    sessionAnswers_.clear();
    if (!QSqlDatabase::contains(name_))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

void TAdoConnection::ensureOpen()
{
    if (Connected())
        return;
    // A server connection lost earlier and not opened again then: one more try.
    if (wantOpen_ && Dialect().CanLoseSession()) {
        if (reopen())
            return;
        ++lostConnections_;
        throw EDatabaseError(lost_connection::Broken, TDbErrorKind::ConnectionLost);
    }
    throw EDatabaseError(QStringLiteral("数据库连接未打开"));
}

bool TAdoConnection::reopen()
{
    const TConnectionParams p = params_;
    reopening_ = true;
    try {
        Open(p);
        reopening_ = false;
        return true;
    } catch (const EDatabaseError&) {
        // Open closed what it had; the next statement tries again.
        reopening_ = false;
        params_ = p;
        wantOpen_ = true;
        return false;
    }
}

bool TAdoConnection::connectionBroken(const QSqlError& e)
{
    const QString code = e.nativeErrorCode().trimmed();
    if (Dialect().SessionGone(code))
        return true;
    if (!code.isEmpty())
        return false; // the server answered with its own refusal
    // An error from the client library itself: see whether the session still answers.
    QSqlQuery probe(Database());
    probe.setForwardOnly(true);
    // A forward-only statement may start and then fail at its first row.
    if (probe.exec(QStringLiteral("SELECT 1")) && probe.next())
        return false;
    const QString probeCode = probe.lastError().nativeErrorCode().trimmed();
    return probeCode.isEmpty() || Dialect().SessionGone(probeCode);
}

void TAdoConnection::fail(const QSqlError& e)
{
    // While opening again, a failure is that of the opening.
    if (!Dialect().CanLoseSession() || reopening_ || !connectionBroken(e))
        throw StatementError(e, params_.engine);
    const bool inTrans = inTrans_, committing = committing_;
    committing_ = false;
    const QString code = e.nativeErrorCode().trimmed();
    // The server ended the session and rolled back its open transaction.
    closeDb();
    ++lostConnections_;
    if (!reopen())
        throw EDatabaseError(lost_connection::Broken + u'\n' + EngineMessage(e), TDbErrorKind::ConnectionLost, code);
    const QString& what = committing ? lost_connection::CommitUnknown
                          : inTrans  ? lost_connection::NothingStored
                                     : lost_connection::Reconnected;
    throw EDatabaseError(what, TDbErrorKind::ConnectionLost, code);
}

void TAdoConnection::SetCommandTimeout(int seconds)
{
    params_.commandTimeout = seconds;
    if (!Connected())
        return;
    Execute(Dialect().CommandTimeout(seconds));
}

void TAdoConnection::BeginTrans()
{
    ensureOpen();
    if (inTrans_)
        throw EDatabaseError(QStringLiteral("事务已经开始"));
    Execute(Dialect().Begin());
    inTrans_ = true;
}

void TAdoConnection::CommitTrans()
{
    ensureOpen();
    if (!inTrans_)
        throw EDatabaseError(QStringLiteral("没有进行中的事务"));
    committing_ = true;
    unstoppable_ = true;
    try {
        Execute(QStringLiteral("COMMIT"));
    } catch (...) {
        committing_ = false;
        unstoppable_ = false;
        throw;
    }
    unstoppable_ = false;
    committing_ = false;
    inTrans_ = false;
}

void TAdoConnection::RollbackTrans()
{
    if (!inTrans_)
        return;
    inTrans_ = false;
    if (Connected()) {
        QSqlQuery q(Database());
        q.exec(QStringLiteral("ROLLBACK"));
    }
    Dialect().AfterRollback(*this);
}

QVariant TAdoConnection::ToDb(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return v.isValid() ? QVariant(v.metaType()) : QVariant();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    default:
        break;
    }
    if (v.userType() == qMetaTypeId<Money>())
        return QVariant::fromValue<qlonglong>(v.value<Money>().raw());
    return v;
}

QSqlQuery TAdoConnection::prepare(const QString& sql, const TParams& params)
{
    ensureOpen();
    ++statements_;
    QSqlError error;
    {
        QSqlQuery q(Database());
        q.setForwardOnly(true);
        if (params.isEmpty()) {
            if (run(q, false, sql))
                return q;
        } else if (q.prepare(sql)) {
            for (auto it = params.cbegin(); it != params.cend(); ++it) {
                QString key = it.key().startsWith(u':') ? it.key() : u':' + it.key();
                q.bindValue(key, ToDb(it.value()));
            }
            if (run(q, true, sql))
                return q;
        }
        error = q.lastError();
    } // the query lets go of the connection before a lost one is opened again
    fail(error);
}

bool TAdoConnection::run(QSqlQuery& q, bool prepared, const QString& sql)
{
    // A click or a timer whose messages got through while a statement runs
    // must not run one of its own inside it.
    if (insideWorkStatement())
        throw EDatabaseError(QStringLiteral("另一项操作正在进行，请稍后再试。"));
    TDbWork* work = currentWork();
    if (!work)
        return prepared ? q.exec() : q.exec(sql);
    if (!unstoppable_)
        work->Check(); // every statement is a point where the work can stop
    const bool ok = unstoppable_ ? (prepared ? q.exec() : q.exec(sql)) : runWatched(q, prepared, sql);
    // Whatever the engine reports for a stopped statement, it was the 取消.
    if (!ok && work->Cancelled()) {
        q.finish();
        throw ECancelled();
    }
    return ok;
}

TAdoConnection::TWatchedRead::TWatchedRead(TAdoConnection& con)
{
    work_ = currentWork();
    if (!work_ || !con.Connected())
        return;
    dialect_ = &con.Dialect();
    handle_ = dialect_->WatchRows(con.Database(), work_);
}

TAdoConnection::TWatchedRead::~TWatchedRead()
{
    if (handle_)
        dialect_->UnwatchRows(handle_);
}

bool TAdoConnection::TWatchedRead::Cancelled() const { return work_ && work_->Cancelled(); }

bool TAdoConnection::runWatched(QSqlQuery& q, bool prepared, const QString& sql)
{
    return Dialect().ExecStoppable(Database(), q, prepared, sql, currentWork());
}

bool TAdoConnection::StopResult(QSqlQuery& q)
{
    bool idle = false;
    if (!inTrans_ && Connected())
        idle = Dialect().StopResult(*this);
    if (!idle && Connected()) {
        // The rest of the result is not read only to be dropped: the
        // connection goes before the query does.
        QSqlDatabase db = Database();
        db.close();
    }
    // With the server's answers all read, letting the query go frees its
    // prepared statement on the still-open connection.
    q = QSqlQuery();
    if (!idle)
        Close();
    return idle;
}

namespace {

bool identStart(QChar c) { return c.isLetter() || c == u'_'; }
bool identPart(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// The text with each named placeholder (":sCode") replaced by its number
// on the server ("$1"; a name used twice takes one number) and the names in
// the order of their numbers. Quoted texts and names, dollar-quoted texts,
// comments and casts ("::") are left as they are.
QString numberedPlaceholders(const QString& sql, QStringList& names)
{
    QString out;
    out.reserve(sql.size() + 16);
    const qsizetype n = sql.size();
    qsizetype i = 0;
    auto copyUntil = [&](qsizetype end) {
        out += QStringView(sql).mid(i, end - i);
        i = end;
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            // An E'...' text takes backslash escapes.
            const bool escapes = c == u'\'' && i > 0 && (sql[i - 1] == u'E' || sql[i - 1] == u'e') &&
                                 (i < 2 || !identPart(sql[i - 2]));
            qsizetype j = i + 1;
            while (j < n) {
                if (escapes && sql[j] == u'\\') {
                    j += 2;
                    continue;
                }
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) { // a doubled quote stays inside
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            copyUntil(qMin(n, j + 1));
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            const qsizetype eol = sql.indexOf(u'\n', i);
            copyUntil(eol < 0 ? n : eol);
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            copyUntil(end < 0 ? n : end + 2);
        } else if (c == u'$' && (i == 0 || !identPart(sql[i - 1]))) {
            // $tag$ ... $tag$
            qsizetype j = i + 1;
            while (j < n && identPart(sql[j]) && !sql[j].isDigit())
                ++j;
            if (j < n && sql[j] == u'$') {
                const QString tag = sql.mid(i, j - i + 1);
                const qsizetype end = sql.indexOf(tag, j + 1);
                copyUntil(end < 0 ? n : end + tag.size());
            } else {
                copyUntil(i + 1);
            }
        } else if (c == u':' && i + 1 < n && sql[i + 1] == u':') {
            copyUntil(i + 2);
        } else if (c == u':' && i + 1 < n && identStart(sql[i + 1])) {
            qsizetype j = i + 2;
            while (j < n && identPart(sql[j]))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            qsizetype k = names.indexOf(name);
            if (k < 0) {
                names << name;
                k = names.size() - 1;
            }
            out += u'$' + QString::number(k + 1);
            i = j;
        } else {
            copyUntil(i + 1);
        }
    }
    return out;
}

// PostgreSQL's type numbers of the bound values that are not texts.
constexpr Oid kInt4 = 23, kInt8 = 20, kNumeric = 1700;

} // namespace

void DeclareServerCursor(TAdoConnection& con, const QString& cursor, const QString& sql, const TParams& params)
{
    if (!con.Connected())
        con.Scalar(QStringLiteral("SELECT 1")); // opens a lost server connection again, or says why not
    if (con.Engine() != TEngine::Server)
        throw EDatabaseError(QStringLiteral("只有服务器数据库才能打开服务器游标"));
    if (insideWorkStatement())
        throw EDatabaseError(QStringLiteral("另一项操作正在进行，请稍后再试。"));
    if (TDbWork* work = currentWork())
        work->Check();
    QStringList names;
    const QString text =
        QStringLiteral("DECLARE %1 NO SCROLL CURSOR FOR ").arg(cursor) + numberedPlaceholders(sql, names);
    // The values go as text beside the statement: a number as a number of its
    // size (what a literal in the text would be), everything else of the type
    // the statement gives its place, as a quoted literal would be taken.
    std::vector<QByteArray> values;
    std::vector<const char*> pointers;
    std::vector<Oid> types;
    values.reserve(size_t(names.size()));
    for (const QString& name : names) {
        QVariant v = params.contains(name) ? params.value(name) : params.value(u':' + name);
        v = TAdoConnection::ToDb(v);
        Oid type = 0;
        QByteArray bytes;
        bool null = !v.isValid() || v.isNull();
        if (!null) {
            switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Long:
            case QMetaType::ULong: {
                const qlonglong x = v.toLongLong();
                type = (x >= std::numeric_limits<qint32>::min() && x <= std::numeric_limits<qint32>::max()) ? kInt4
                                                                                                            : kInt8;
                bytes = QByteArray::number(x);
                break;
            }
            case QMetaType::Double:
            case QMetaType::Float:
                type = kNumeric;
                bytes = QByteArray::number(v.toDouble(), 'g', 17);
                break;
            default:
                bytes = v.toString().toUtf8();
            }
        }
        values.push_back(bytes);
        types.push_back(type);
        pointers.push_back(null ? nullptr : values.back().constData());
    }
    PGconn* pg = NativeHandle<PGconn>(con.Database(), "PGconn*", "pg_conn*");
    if (!pg)
        throw EDatabaseError(QStringLiteral("数据库连接未打开"));
    const QByteArray utf8 = text.toUtf8();
    static const char* const begin = "BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY";
    // The transaction and the cursor in one round trip to the server.
    PGresult* r = nullptr;
    if (PQenterPipelineMode(pg)) {
        bool sent = PQsendQueryParams(pg, begin, 0, nullptr, nullptr, nullptr, nullptr, 0) &&
                    PQsendQueryParams(pg, utf8.constData(), int(names.size()), types.data(), pointers.data(),
                                      nullptr, nullptr, 0) &&
                    PQpipelineSync(pg);
        // Every answer up to the end of the pipeline; the first failure is kept.
        while (sent) {
            PGresult* next = PQgetResult(pg);
            if (!next) {
                if (PQstatus(pg) != CONNECTION_OK)
                    break;
                continue; // between the answers of two statements
            }
            const ExecStatusType st = PQresultStatus(next);
            if (st == PGRES_PIPELINE_SYNC) {
                PQclear(next);
                break;
            }
            if (!r && st != PGRES_COMMAND_OK)
                r = next;
            else
                PQclear(next);
        }
        if (!sent && !r)
            r = PQmakeEmptyPGresult(pg, PGRES_FATAL_ERROR);
        PQexitPipelineMode(pg);
        if (!r && PQstatus(pg) != CONNECTION_OK)
            r = PQmakeEmptyPGresult(pg, PGRES_FATAL_ERROR);
    } else {
        r = PQexec(pg, begin);
        if (r && PQresultStatus(r) == PGRES_COMMAND_OK) {
            PQclear(r);
            r = PQexecParams(pg, utf8.constData(), int(names.size()), types.data(), pointers.data(), nullptr,
                             nullptr, 0);
        }
        if (r && PQresultStatus(r) == PGRES_COMMAND_OK) {
            PQclear(r);
            r = nullptr;
        } else if (!r) {
            r = PQmakeEmptyPGresult(pg, PGRES_FATAL_ERROR);
        }
    }
    if (!r)
        return;
    const QString code = r ? QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QString();
    QString message = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(pg)).trimmed();
    if (message.isEmpty())
        message = QString::fromUtf8(PQerrorMessage(pg)).trimmed();
    PQclear(r);
    const QSqlError e(QStringLiteral("无法打开游标"), message, QSqlError::StatementError, code);
    if (PQstatus(pg) != CONNECTION_OK || PQpipelineStatus(pg) != PQ_PIPELINE_OFF || IsLostSessionCode(code)) {
        // The session is gone; whoever reads on opens another connection.
        con.Close();
        throw EDatabaseError(lost_connection::Broken + u'\n' + EngineMessage(e), TDbErrorKind::ConnectionLost, code);
    }
    throw StatementError(e, TEngine::Server);
}

bool EndServerCursor(TAdoConnection& con)
{
    bool idle = false;
    // A cancel that reached the server late can stop the ROLLBACK: try again.
    for (int attempt = 0; attempt < 3 && !idle && con.Connected(); ++attempt) {
        PGconn* pg = NativeHandle<PGconn>(con.Database(), "PGconn*", "pg_conn*");
        if (!pg || PQstatus(pg) != CONNECTION_OK)
            break;
        if (PQtransactionStatus(pg) == PQTRANS_IDLE) {
            idle = true;
            break;
        }
        QSqlQuery q(con.Database());
        q.exec(QStringLiteral("ROLLBACK"));
    }
    if (!idle)
        con.Close();
    return idle;
}

int TAdoConnection::Execute(const QString& sql, const TParams& params)
{
    QSqlQuery q = prepare(sql, params);
    return q.numRowsAffected();
}

QVariant TAdoConnection::Scalar(const QString& sql, const TParams& params)
{
    QSqlQuery q = prepare(sql, params);
    if (q.next())
        return q.value(0);
    // A forward-only statement may start and then fail at its first row (a
    // server session ended meanwhile): that is a failed statement too.
    const QSqlError e = q.lastError();
    if (e.type() != QSqlError::NoError) {
        q = QSqlQuery(); // before a lost connection is opened again
        fail(e);
    }
    return {};
}

QSqlQuery TAdoConnection::Exec(const QString& sql, const TParams& params) { return prepare(sql, params); }
