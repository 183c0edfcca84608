#pragma once
#include <QSqlDatabase>

// Registers the program's SQL functions on an open SQLite connection:
// MMUL(a, b), the product of two money values (ten-thousandths), rounded to
// four places with ties to even; an error on overflow; and
// IN_RESULT(x, 'SELECT ...', a1, ...), `x IN (SELECT ...)` for a NOCASE x
// with the SELECT's ?1, ... bound to a1, ..., its result read once a run
// into a hash set (SqliteFunctions.cpp).
void RegisterSqliteFunctions(QSqlDatabase& db);
