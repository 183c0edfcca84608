#pragma once
// The stock warning's rule: a goods whose stock lies under its lower limit
// or over its upper one (a limit of 0 is none), as a condition on the
// columns of ZlSpInfo. The warning box at start and the business overview
// count the same goods.
#include <QString>

inline QString StockWarningCondition()
{
    return QStringLiteral("((SpCount < SpLow) and (Splow<>0)) OR ((SpCount > SpHi) and (SpHI <> 0))");
}
