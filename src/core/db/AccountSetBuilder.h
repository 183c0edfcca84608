#pragma once
// Builds databases from the schema description: the tables of `kind`
// ("account": an account set; "list": the list of account sets) and their
// first rows (the built-in operator, the rights template, the company row).
// Used by tools/ at build time, by the server set-up and by the tests; the
// program itself creates no tables.
#include "core/db/TAdoConnection.h"

#include <QString>

// Creates (or replaces) an SQLite file.
void BuildSqliteDatabase(const QString& fileName, const QString& kind);
// Creates the tables in an existing, empty PostgreSQL database.
void BuildServerDatabase(const TConnectionParams& params, const QString& kind);
// Creates the tables and first rows on an open connection, in one transaction.
void BuildDatabase(TAdoConnection& con, const QString& kind);
