#pragma once
// The count dialog of the stocktaking (盘点机数据导入) and the filling of a
// stocktaking's lines from it.
#include "core/db/TAdoConnection.h"

class TBillGridData;

// Fills the stocktaking grid from a counter's files through the count
// dialog: tells that the lines will be replaced, shows the dialog modally
// and, once the operator confirmed it, clears the lines and puts each
// counted goods (looked up by barcode on `con`) onto them, then tells what
// was not taken. False when the dialog was left without confirming: the
// grid is untouched.
bool RunCountImport(TAdoConnection& con, TBillGridData& grid);
