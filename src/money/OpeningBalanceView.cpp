#include "money/OpeningBalanceView.h"

void ViewOpeningBalance(const QString& billCode) { Q_UNUSED(billCode); }
