#pragma once
// Opening an opening receivable or payable read-only by its number, for
// the pages that list documents of every kind (the statements).
#include <QString>

// Shows the opening balance `billCode` ("YS." receivable, "YF." payable) in
// its editor, read-only; the editor empty when no balance has that number
// (deleted since the page was read), nothing for an empty number.
void ViewOpeningBalance(const QString& billCode);
