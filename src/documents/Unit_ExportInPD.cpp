#include "documents/Unit_ExportInPD.h"

bool RunCountImport(TAdoConnection&, TBillGridData&) { return false; }
