#pragma once
// Reads that fail after their first rows, on a file account set's own
// connection: SQL functions registered on it that raise at a chosen row, so
// that a forward-only read gets rows before the error.
#include "core/db/TAdoConnection.h"
#include "support/ModalDriver.h"

#include <QSqlDriver>
#include <sqlite3.h>
#include <functional>

namespace testing_support {

namespace failing_reads_detail {
inline sqlite3* handleOf(TAdoConnection& con)
{
    const QVariant h = con.Database().driver()->handle();
    if (qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(h.data());
}
inline void failAt(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_int64(argv[0]) == sqlite3_value_int64(argv[1]))
        sqlite3_result_error(ctx, "read failed at this row", -1);
    else
        sqlite3_result_value(ctx, argv[0]);
}
inline void mmulFailing(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto* left = static_cast<int*>(sqlite3_user_data(ctx));
    if (--*left == 0)
        sqlite3_result_error(ctx, "read failed at this row", -1);
    else
        sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]) * sqlite3_value_int64(argv[1]) / 10000);
}
} // namespace failing_reads_detail

// The program runs no trigger or view of a file on its connections; a test
// that makes statements fail through its own lets them run on `con` again
// (none of the program's connections ever does). False on another engine.
inline bool EnableStoredCode(TAdoConnection& con)
{
    sqlite3* h = failing_reads_detail::handleOf(con);
    return h && sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_TRIGGER, 1, nullptr) == SQLITE_OK &&
           sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_VIEW, 1, nullptr) == SQLITE_OK;
}

// A SQL function of the test's own on a file account set's connection
// (triggers and views of the test call it, and run there: EnableStoredCode);
// false on another engine.
inline bool RegisterSqlFunction(TAdoConnection& con, const char* name, int args,
                                void (*fn)(sqlite3_context*, int, sqlite3_value**))
{
    sqlite3* h = failing_reads_detail::handleOf(con);
    return h && EnableStoredCode(con) &&
           sqlite3_create_function_v2(h, name, args, SQLITE_UTF8, nullptr, fn, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// FAILAT(x, n): x, except that it raises when x equals n.
inline bool RegisterFailAt(TAdoConnection& con)
{
    return RegisterSqlFunction(con, "FAILAT", 2, failing_reads_detail::failAt);
}

// MMUL that raises at its n-th call from now on (and multiplies without the
// rounding before it): a listing that multiplies per row fails at its n-th row.
inline bool FailMmulAtCall(TAdoConnection& con, int n)
{
    sqlite3* h = failing_reads_detail::handleOf(con);
    return h && sqlite3_create_function_v2(h, "MMUL", 2, SQLITE_UTF8, new int(n), failing_reads_detail::mmulFailing,
                                           nullptr, nullptr, [](void* p) { delete static_cast<int*>(p); }) == SQLITE_OK;
}

// The message boxes (title: text) shown while `act` runs with the table
// `table` renamed away, so that any statement on it fails; the table is
// back afterwards.
inline QStringList BoxesWithTableAway(TAdoConnection& con, const QString& table, const std::function<void()>& act)
{
    ModalDriver driver;
    con.Execute(QStringLiteral("ALTER TABLE %1 RENAME TO %1Away").arg(table));
    act();
    con.Execute(QStringLiteral("ALTER TABLE %1Away RENAME TO %1").arg(table));
    return driver.titledBoxes(QStringLiteral(": "));
}

} // namespace testing_support
