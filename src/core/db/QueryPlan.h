#pragma once
// The plan an engine chooses for a query, for the bench and the tests that
// keep the report pages on their indexes.
#include "core/db/TAdoConnection.h"

#include <QStringList>

// The plan of `sql` with `params`, one line per step: on the server the
// lines of EXPLAIN (with `analyze`, EXPLAIN ANALYZE, which runs the query);
// on SQLite the details of EXPLAIN QUERY PLAN, indented two blanks a level
// ("SEARCH a USING INDEX ix_sxch_ddate (dDate>? AND dDate<?)"). The server
// prepares no EXPLAIN, so there the values are written into the text as
// literals (texts quoted, dates as "yyyy-MM-dd hh:mm:ss").
QStringList QueryPlan(TAdoConnection& con, const QString& sql, const TParams& params, bool analyze = false);
