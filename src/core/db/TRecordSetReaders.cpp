// The reader connections of results read on demand on the server: the pool
// of kept ones and the one opened ahead on a thread of its own.
#include "core/db/TRecordSetReaders.h"

#include "core/db/TRecordSet.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace {

QString readerKey(const TConnectionParams& p)
{
    return QStringList{QString::number(int(p.engine)), p.host, QString::number(p.port), p.database, p.user, p.password}
        .join(QChar(0));
}

// A reader being opened ahead on a thread of its own. The thread logs in,
// hands the connection's driver over to the main thread (a connection is
// used only by the thread its driver belongs to) and ends; the main thread
// takes the connection once `opened` is ready.
struct TReaderAhead {
    QString key;
    std::thread worker;
    std::shared_future<bool> opened;
    std::unique_ptr<TAdoConnection> con; // written by the worker before `opened` is ready

    bool Ready() const { return opened.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
    // Waits for the opening; the connection, or none when it failed.
    std::unique_ptr<TAdoConnection> Take()
    {
        if (worker.joinable())
            worker.join();
        return std::move(con);
    }
    ~TReaderAhead()
    {
        if (worker.joinable())
            worker.join();
    }
};

// The server connections of results read on demand that were read to their
// end or stopped on the server when given up, kept for the next opening: a
// server login costs more than most first screens take. Two at most
// (kReadersKept), of the settings last used, and one opening ahead, in the
// program's main thread only; they close when the application goes (an
// opening ahead that still runs then is waited for).
constexpr size_t kReadersKept = 2;

struct TReaderPool {
    QString key;
    std::vector<std::unique_ptr<TAdoConnection>> idle;
    std::unique_ptr<TReaderAhead> ahead;
};

TReaderPool* readerPool()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return nullptr;
    static TReaderPool* pool = nullptr;
    if (!pool) {
        pool = new TReaderPool;
        qAddPostRoutine([] {
            delete pool;
            pool = nullptr;
        });
    }
    return pool;
}

} // namespace

namespace record_set {

std::unique_ptr<TAdoConnection> openReader(const QString& name, const TConnectionParams& p)
{
    auto own = std::make_unique<TAdoConnection>(name);
    own->Open(p);
    own->SetCommandTimeout(0);
    own->Execute(QStringLiteral("SET idle_in_transaction_session_timeout = 0"));
    own->Execute(QStringLiteral("SET cursor_tuple_fraction = 1.0"));
    return own;
}

QString readerName(const TAdoConnection& con)
{
    static std::atomic<int> serial{0};
    return QStringLiteral("%1-reader-%2").arg(con.Name()).arg(serial.fetch_add(1));
}

std::unique_ptr<TAdoConnection> takeReader(const TConnectionParams& p)
{
    TReaderPool* pool = readerPool();
    if (!pool)
        return nullptr;
    const QString key = readerKey(p);
    if (pool->key == key) {
        while (!pool->idle.empty()) {
            std::unique_ptr<TAdoConnection> c = std::move(pool->idle.back());
            pool->idle.pop_back();
            if (c->Connected())
                return c;
        }
    }
    // The reader opened ahead, waited for when it is still logging in: that
    // takes less than a login of its own would.
    if (pool->ahead && (pool->ahead->key == key || pool->ahead->Ready())) {
        std::unique_ptr<TReaderAhead> ahead = std::move(pool->ahead);
        std::unique_ptr<TAdoConnection> c = ahead->Take();
        if (ahead->key == key && c && c->Connected())
            return c;
    }
    return nullptr;
}

void keepReader(std::unique_ptr<TAdoConnection> c)
{
    TReaderPool* pool = readerPool();
    if (!pool || !c->Connected() || c->InTransaction())
        return; // closes as it goes
    const QString key = readerKey(c->Params());
    if (pool->key != key) {
        pool->idle.clear();
        pool->key = key;
    }
    if (pool->idle.size() < kReadersKept)
        pool->idle.push_back(std::move(c));
}

} // namespace record_set

std::shared_future<bool> OpenReaderAhead(const TAdoConnection& con)
{
    TReaderPool* pool = readerPool();
    if (!pool || con.Engine() != TEngine::Server || !con.Connected())
        return {};
    const QString key = readerKey(con.Params());
    if (pool->key == key)
        for (const auto& c : pool->idle)
            if (c->Connected())
                return {};
    if (pool->ahead) {
        if (pool->ahead->key == key)
            return pool->ahead->opened;
        if (!pool->ahead->Ready())
            return {};
        pool->ahead.reset();
    }
    auto ahead = std::make_unique<TReaderAhead>();
    ahead->key = key;
    std::promise<bool> opened;
    ahead->opened = opened.get_future().share();
    QThread* mainThread = QThread::currentThread();
    ahead->worker = std::thread([a = ahead.get(), done = std::move(opened), mainThread, name = record_set::readerName(con),
                                 params = con.Params()]() mutable {
        bool ok = false;
        try {
            std::unique_ptr<TAdoConnection> c = record_set::openReader(name, params);
            if (QSqlDriver* driver = c->Database().driver()) {
                driver->moveToThread(mainThread);
                if (driver->thread() == mainThread) {
                    a->con = std::move(c);
                    ok = true;
                }
            }
        } catch (...) {
            // The first result logs in itself, and says what fails then.
        }
        done.set_value(ok);
    });
    pool->ahead = std::move(ahead);
    return pool->ahead->opened;
}
