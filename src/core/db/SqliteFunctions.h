#pragma once
#include <QSqlDatabase>

// Registers the program's SQL functions on an open SQLite connection:
// MMUL(a, b), the product of two money values (ten-thousandths), rounded to
// four places with ties to even; an error on overflow.
void RegisterSqliteFunctions(QSqlDatabase& db);
