#pragma once
// The later parts of a result read in parts (TRecordSet::OpenParts), each
// run on a connection and a thread of its own (TRecordSetParts.cpp); for
// the record set's files only.
#include "core/db/TAdoConnection.h"

#include <QList>
#include <QVariant>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace record_set {

// One part's statement, started at once on a thread of its own over a
// connection of its own (the settings of the record set's, logged in
// anew), and read there to its end. The record set takes the rows once it
// comes to the part. Stop (and the end of the part) has the engine stop a
// statement that still runs: SQLite's interrupt of the part's connection,
// the server's cancel request.
class TPartRead {
public:
    TPartRead(const QString& connectionName, const TConnectionParams& p, const QString& sql, const TParams& params);
    ~TPartRead();
    TPartRead(const TPartRead&) = delete;
    TPartRead& operator=(const TPartRead&) = delete;

    // Waits for the part's end, asking `giveUp` every few milliseconds
    // meanwhile (none: waits until it ends): true once it has ended, false
    // when `giveUp` said so first (the part is stopped then).
    bool Wait(const std::function<bool()>& giveUp);
    // Once ended: its rows, each the values of the statement's columns in
    // their order; raises the part's failure (EDatabaseError as the
    // connection raised it).
    const std::vector<QList<QVariant>>& Rows() const;
    int ColumnCount() const { return columns_; }
    // Once ended: true when the part's own connection could not be opened
    // (the server at its most connections, a login refused): nothing of it
    // was read, and the record set reads it on its own connection
    // (ReadOn) in its turn, as a read in one would.
    bool Unopened() const;
    // Reads the part's statement on `con` here, in place of its own
    // connection's rows.
    void ReadOn(TAdoConnection& con);
    // Asks the engine to stop the statement; returns at once.
    void Stop();

private:
    void run(QString name, TConnectionParams p, QString sql, TParams params);
    void interrupt();

    std::thread worker_;
    mutable std::mutex m_;
    std::condition_variable ended_;
    bool done_ = false;
    std::atomic<bool> stopped_{false};
    void* cancel_ = nullptr;  // the server session's PGcancel meanwhile
    std::vector<QList<QVariant>> rows_;
    int columns_ = 0;
    std::optional<EDatabaseError> failure_;
    bool unopened_ = false;
    QString sql_;
    TParams params_;
};

} // namespace record_set
