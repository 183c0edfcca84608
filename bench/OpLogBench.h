#pragma once
// The operation log's cost (command "oplog" of jxc_bench): a save, an edit
// and a review of a goods document with the log on beside the same with it
// off, their statements at 10 and at 50 lines, and the log page's first
// screen over a large log.
#include "core/db/TAdoConnection.h"

struct TOpLogBenchOptions {
    TConnectionParams params;
    int repeat = 30;
    int warmup = 3;
    qint64 logRows = 1000000; // log rows the page's first screen is read over
};

// Runs it on the generated account set of `o.params` through the data
// module (dm, made by the caller); prints the table on standard output.
void RunOpLogBench(const TOpLogBenchOptions& o);
