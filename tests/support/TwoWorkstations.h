#pragma once
// Two workstations at work at once on one database of the test server,
// for the tests of postings that meet: each in a thread of its own on a
// connection of its own, the work of both starting together.
#include "core/db/TAdoConnection.h"
#include "support/Fixtures.h"

#include <QThread>
#include <functional>
#include <latch>
#include <memory>

namespace testing_support {

class TwoWorkstations {
public:
    // Starts `work(con, w)` for w = 0 and 1, `con` the connection
    // "<name>-<w>" to the server database `database`, closed afterwards.
    TwoWorkstations(const QString& database, const QString& name, std::function<void(TAdoConnection&, int)> work)
        : work_(std::move(work))
    {
        for (int w = 0; w < 2; ++w) {
            threads_[w].reset(QThread::create([this, database, name, w] {
                TAdoConnection con(QStringLiteral("%1-%2").arg(name).arg(w));
                con.Open(PgServer::Params(database));
                start_.arrive_and_wait();
                work_(con, w);
                con.Close();
            }));
            threads_[w]->start();
        }
    }
    TwoWorkstations(const TwoWorkstations&) = delete;
    TwoWorkstations& operator=(const TwoWorkstations&) = delete;

    // Waits for workstation `w`; false when it is still at work after `ms`.
    bool Wait(int w, unsigned long ms) { return threads_[w]->wait(ms); }
    bool Finished() const { return threads_[0]->isFinished() && threads_[1]->isFinished(); }

private:
    std::function<void(TAdoConnection&, int)> work_;
    std::latch start_{2};
    std::unique_ptr<QThread> threads_[2]; // go first, before what they run
};

} // namespace testing_support
