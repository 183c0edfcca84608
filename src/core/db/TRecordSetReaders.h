#pragma once
// The server connections that results read on demand are read through,
// kept for the next opening (TRecordSetReaders.cpp); for the record set's
// files only.
#include "core/db/TAdoConnection.h"

#include <QString>
#include <memory>

namespace record_set {

// A server connection for results read on demand, logged in with `p`: the
// result stays open while the operator scrolls, so no time limit, also not
// for the transaction of its cursor.
std::unique_ptr<TAdoConnection> openReader(const QString& name, const TConnectionParams& p);
// A new connection name for a reader of `con`.
QString readerName(const TAdoConnection& con);
// A kept reader of the settings `p`, or the one opened ahead for them; none
// when there is none (outside the main thread always).
std::unique_ptr<TAdoConnection> takeReader(const TConnectionParams& p);
// Keeps `c`, open and idle, for the next result; otherwise it closes.
void keepReader(std::unique_ptr<TAdoConnection> c);

} // namespace record_set
