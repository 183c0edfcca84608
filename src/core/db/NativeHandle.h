#pragma once
// The engine's own handle of a driver connection (sqlite3*, PGconn*), for
// what the driver does not offer: null when the connection has none of
// that type (closed, or of the other engine).
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

class TAdoConnection;
struct sqlite3;
struct pg_conn;

template <class T>
T* NativeHandle(const QSqlDatabase& db, const char* type, const char* alias = nullptr)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (!h.isValid() || (qstrcmp(h.typeName(), type) != 0 && (!alias || qstrcmp(h.typeName(), alias) != 0)))
        return nullptr;
    return *static_cast<T* const*>(h.data());
}

// The engine's handle of the open connection `con` of that engine; raise
// EDatabaseError where it has none.
sqlite3* SqliteHandle(TAdoConnection& con);
pg_conn* ServerHandle(TAdoConnection& con);
