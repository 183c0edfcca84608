#pragma once
// The sales reports as descriptors of the report page family: sales (or
// sales returns, negated) per goods and per day, month or year; the
// customer ranking per partner; and the profit per goods of the reviewed
// sales less the reviewed returns at the goods' current average cost.
//
//   TReportSql q = ReportQuery(SalesByPeriodReport(TSalesPeriod::Month), choices, SqlDialect::Current());
#include "framework/ReportDef.h"

enum class TSalesPeriod { Day, Month, Year };

// The daily, monthly or yearly sales page: kinds btnSXCH (sales) and
// btnSXTH (returns, quantities and amounts negated), grouped by the period
// (the document date, its "yyyy-MM" text, its year) and the goods as
// stored on the lines.
TReportDef SalesByPeriodReport(TSalesPeriod period);

// Sales or returns (negated) per partner code and the partner name stored
// on the documents.
TReportDef CustomSaleReport();

// Per goods: the reviewed sales of the period less its reviewed returns,
// their cost at the goods' current SpCosPrice and the profit; cost and
// profit are empty for goods no longer in ZlSpInfo.
TReportDef SalesProfitReport();
