#pragma once
// Workstations at work at once on one account set, for the tests of work
// that meets: each in a thread of its own on a connection of its own, the
// work of all of them starting together.
#include "core/db/TAdoConnection.h"
#include "support/Fixtures.h"

#include <QThread>
#include <functional>
#include <latch>
#include <memory>
#include <vector>

namespace testing_support {

class Workstations {
public:
    // Starts `work(con, w)` for w = 0 … count - 1, `con` the connection
    // "<name>-<w>" opened with `params` (a file account set's or a server
    // database's), closed afterwards.
    Workstations(int count, const TConnectionParams& params, const QString& name,
                 std::function<void(TAdoConnection&, int)> work)
        : work_(std::move(work)), start_(count)
    {
        for (int w = 0; w < count; ++w) {
            threads_.emplace_back(QThread::create([this, params, name, w] {
                TAdoConnection con(QStringLiteral("%1-%2").arg(name).arg(w));
                con.Open(params);
                start_.arrive_and_wait();
                work_(con, w);
                con.Close();
            }));
            threads_.back()->start();
        }
    }
    Workstations(const Workstations&) = delete;
    Workstations& operator=(const Workstations&) = delete;

    // Waits for workstation `w`; false when it is still at work after `ms`.
    bool Wait(int w, unsigned long ms) { return threads_[w]->wait(ms); }
    // Waits for all of them; false when one is still at work after `ms` of its own.
    bool WaitAll(unsigned long ms)
    {
        for (auto& t : threads_)
            if (!t->wait(ms))
                return false;
        return true;
    }
    bool Finished() const
    {
        for (const auto& t : threads_)
            if (!t->isFinished())
                return false;
        return true;
    }

private:
    std::function<void(TAdoConnection&, int)> work_;
    std::latch start_;
    std::vector<std::unique_ptr<QThread>> threads_; // go first, before what they run
};

// Two of them on one database of the test server.
class TwoWorkstations : public Workstations {
public:
    TwoWorkstations(const QString& database, const QString& name, std::function<void(TAdoConnection&, int)> work)
        : Workstations(2, PgServer::Params(database), name, std::move(work))
    {
    }
};

} // namespace testing_support
