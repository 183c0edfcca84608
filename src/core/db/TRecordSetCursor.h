#pragma once
// The engine's cursor a record set reads on demand from (TRecordSetCursor.cpp);
// for the record set's files only.
#include "core/db/TRecordSet.h"
#include "core/db/TRecordSetParts.h"

#include <QSqlQuery>
#include <memory>
#include <vector>

// The engine's cursor of a result read on demand: the query left open, and
// for a server its own connection, so that other statements of the program
// neither wait for it nor end it.
//
// On the server the result is a cursor of that connection's own read-only
// transaction, read a batch at a time (FETCH): the server works out only the
// rows asked for, with a plan chosen for its first rows, and a result given
// up half-read ends with the transaction, at once, without a cancel or
// rows to drop. The transaction holds the snapshot of the rows, so the
// footer's count and sums are taken in it too; it takes no lock but the
// shared one of reading, which no posting on another connection waits for.
struct TRecordCursor {
    std::unique_ptr<TAdoConnection> own;
    TAdoConnection* con = nullptr;
    QSqlQuery q;
    struct Cell {
        int slot, column;
        TFieldKind kind;
    };
    std::vector<Cell> cells;
    bool done = false;
    bool server = false;   // a cursor of `own`'s transaction, read by FETCH
    int asked = 0;         // rows the FETCH in `q` was asked for
    bool unread = false;   // `q` holds a FETCH whose rows are not read yet
    bool snapshot = false; // the rows held are those of the cursor's snapshot
    // The later parts of a result read in parts, in their order, running
    // meanwhile; `part` the next whose rows are taken, from its row
    // `partRow` on. `q` is the first part's.
    std::vector<std::unique_ptr<record_set::TPartRead>> parts;
    size_t part = 0;
    size_t partRow = 0;
    bool firstDone = false; // the first part is read to its end
    int columns = 0;        // the first part's columns

    static constexpr const char* kName = "jxc_rows";

    // Asks the server for the next `rows` rows of the cursor (into `q`).
    void fetch(int rows);
    // Gives up what is not read and keeps a server connection that is idle
    // afterwards for the next result.
    ~TRecordCursor();
};
