#pragma once
// The kinds of printout, in their fixed order, without windows: the report
// output dialog (printing/Unit_Report.h) prints them and the document kinds
// name theirs.
enum TBillType {
    btCKJH, btCKTH, btSXCH, btSXTH, btSPRK, btSPCK, btKCPD, btSRDJ, btZCDJ, btSXSK, btCKFK,
    btNotGet, btNotPay, btSXDetail, btSTDetail, btJHDetail, btTHDetail, btRKDetail, btCKDetail, btPDDetail,
    btSRDetail, btZCDetail, btSKCount, btFKCount, btDayReport, btMonthReport, btYearReport, btCustomReport,
    btInOutReport, btStockView, btFKDetail, btSKDetail, btSpCos, btYsSum, btYfSum, btCKJHCount, btCKTHCount,
    btSXCHCount, btSXTHCount, btSPRKCount, btSPCKCount, btSXSKCount, btJHFKCount, btBarCodeBySn, btSysLog,
};
constexpr int kBillTypeCount = int(btSysLog) + 1;
// Kinds up to btCKFK are documents: "主表" is the header record, "从表" its lines.
constexpr bool IsDocumentBillType(TBillType t) { return t <= btCKFK; }
