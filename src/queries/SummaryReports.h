#pragma once
// The document summary reports: the documents of one kind over a period,
// totalled by partner, by handler or by goods, for purchases, purchase
// returns, sales, sales returns, other stock-in, other stock-out, receipts
// and payments. The partner and handler totals of the trading kinds read
// the header totals (each document counted once); the goods totals and
// both groupings of the stock kinds add the lines; receipts and payments
// add what their lines settle. Pages registered as TfrmCKJHCount ... in
// SummaryReports.cpp.
//
//   TReportDef d = SummaryReport(skSale);  // "销售出库单统计报表"
#include "framework/ReportDef.h"

enum TSummaryKindId {
    skPurchase, skPurchaseReturn, skSale, skSalesReturn, skStockIn, skStockOut, skReceipt, skPayment,
};

TReportDef SummaryReport(TSummaryKindId kind);
