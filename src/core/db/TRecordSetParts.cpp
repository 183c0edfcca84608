// The later parts of a result read in parts: each statement on a connection
// and a thread of its own, read there to its end.
#include "core/db/TRecordSetParts.h"

#include "core/db/DbWork.h"
#include "core/db/EngineChecks.h"
#include "core/db/NativeHandle.h"

#include <QSqlRecord>
#include <chrono>
#include <postgresql/libpq-fe.h>
#include <sqlite3.h>

namespace {

// SQLite asks this every so many steps of the part's statement: a stopped
// part ends there (the statement fails with SQLITE_INTERRUPT).
int partStopped(void* stopped) { return static_cast<std::atomic<bool>*>(stopped)->load() ? 1 : 0; }

constexpr int kPartStepsPerCheck = 1000;

// How often a wait for a part asks whether to give up, and how often a part
// being stopped on the server is asked again (a cancel request that came
// before its statement reached the server stops nothing).
constexpr auto kPartPoll = std::chrono::milliseconds(15);

// The rows of `q`, each the values of its columns in their order; their
// count in `columns`.
std::vector<QList<QVariant>> readRows(QSqlQuery& q, int& columns)
{
    std::vector<QList<QVariant>> rows;
    columns = q.record().count();
    while (q.next()) {
        QList<QVariant> r(columns);
        for (int i = 0; i < columns; ++i)
            r[i] = q.value(i);
        rows.push_back(std::move(r));
    }
    return rows;
}

} // namespace

namespace record_set {

TPartRead::TPartRead(const QString& connectionName, const TConnectionParams& p, const QString& sql,
                     const TParams& params)
    : sql_(sql), params_(params)
{
    worker_ = std::thread(&TPartRead::run, this, connectionName, p, sql, params);
}

TPartRead::~TPartRead()
{
    Stop();
    {
        std::unique_lock lock(m_);
        while (!ended_.wait_for(lock, kPartPoll, [this] { return done_; })) {
            lock.unlock();
            interrupt();
            lock.lock();
        }
    }
    worker_.join();
}

void TPartRead::run(QString name, TConnectionParams p, QString sql, TParams params)
{
    std::vector<QList<QVariant>> rows;
    int columns = 0;
    std::optional<EDatabaseError> failure;
    try {
        TAdoConnection con(name);
        // On the server, as a reader of a result read on demand: the part
        // is the rest of that result, without a time limit of its own.
        if (p.engine == TEngine::Server)
            p.commandTimeout = 0;
        try {
            con.Open(p);
        } catch (const EDatabaseError&) {
            std::lock_guard lock(m_);
            unopened_ = true;
            done_ = true;
            ended_.notify_all();
            return;
        }
        if (con.Engine() == TEngine::File) {
            sqlite3* h = SqliteHandle(con);
            sqlite3_progress_handler(h, kPartStepsPerCheck, partStopped, &stopped_);
        } else {
            std::lock_guard lock(m_);
            cancel_ = PQgetCancel(ServerHandle(con));
        }
        const auto forget = [&] {
            std::lock_guard lock(m_);
            if (cancel_)
                PQfreeCancel(static_cast<PGcancel*>(cancel_));
            cancel_ = nullptr;
        };
        try {
            if (stopped_)
                throw ECancelled();
            QSqlQuery q = con.Exec(sql, params);
            rows = readRows(q, columns);
            if (stopped_)
                throw ECancelled();
            CheckReadEnd(con, q);
        } catch (...) {
            forget();
            throw;
        }
        forget();
    } catch (const EDatabaseError& e) {
        failure = stopped_ ? EDatabaseError(ECancelled()) : e;
    } catch (const std::exception& e) {
        failure = EDatabaseError(QString::fromUtf8(e.what()));
    }
    std::lock_guard lock(m_);
    rows_ = std::move(rows);
    columns_ = columns;
    failure_ = std::move(failure);
    done_ = true;
    ended_.notify_all();
}

void TPartRead::interrupt()
{
    std::lock_guard lock(m_);
    if (cancel_) {
        char why[256];
        PQcancel(static_cast<PGcancel*>(cancel_), why, int(sizeof why));
    }
}

void TPartRead::Stop()
{
    if (stopped_.exchange(true))
        return;
    interrupt();
}

bool TPartRead::Wait(const std::function<bool()>& giveUp)
{
    std::unique_lock lock(m_);
    while (!ended_.wait_for(lock, kPartPoll, [this] { return done_; })) {
        if (!giveUp)
            continue;
        lock.unlock();
        const bool stop = giveUp();
        lock.lock();
        if (stop) {
            lock.unlock();
            Stop();
            return false;
        }
    }
    return true;
}

bool TPartRead::Unopened() const
{
    std::lock_guard lock(m_);
    return unopened_;
}

void TPartRead::ReadOn(TAdoConnection& con)
{
    QSqlQuery q = con.Exec(sql_, params_);
    int columns = 0;
    std::vector<QList<QVariant>> rows = readRows(q, columns);
    CheckReadEnd(con, q);
    std::lock_guard lock(m_);
    rows_ = std::move(rows);
    columns_ = columns;
    unopened_ = false;
}

const std::vector<QList<QVariant>>& TPartRead::Rows() const
{
    std::lock_guard lock(m_);
    if (failure_ && failure_->Kind() == TDbErrorKind::Cancelled)
        throw ECancelled();
    if (failure_)
        throw *failure_;
    return rows_;
}

} // namespace record_set
