#pragma once
// How long a text may be that a column of the schema stores.
#include <QString>

// The width in characters of a text column as the schema describes it: a
// table of the account sets, or else of the list of account sets. Throws
// std::logic_error when the schema has no such text column (a misspelt name
// in the program).
int TextColumnWidth(const QString& table, const QString& column);
