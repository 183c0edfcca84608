#pragma once
// The goods in/out pages: the detail lists every line of the seven
// stock-moving kinds with its signed effect on stock and its document's
// review state; the summary totals, per goods as stored on the lines, what
// the reviewed documents of a period moved in and out, kind by kind, beside
// the goods' stock on hand. Both read their members from the one table of
// stock-moving kinds (documents/StockMoves.h), with the signs the reviews
// use; period, review state and goods filters sit inside every member.
#include "framework/ReportDef.h"

// "商品出入库明细报表" (frmInOutDetail, record set dsQryInOutDetail).
TReportDef InOutDetailReport();

// "商品进出存汇总表" (frmInOutSum, record set dsQryInOutSum): reviewed
// documents only; goods no longer in ZlSpInfo are left out.
TReportDef InOutSumReport();
