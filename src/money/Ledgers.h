#pragma once
// The receivable and payable ledgers and statements, without widgets:
// computed from the reviewed documents each time (nothing is stored per
// partner), the period a half-open range of whole days, every value bound,
// an empty amount counted as 0.
//
// Ledger: per partner code and copied name, the sums of the period's
// reviewed sales (purchases), returns (negated) and opening balances (by
// their own date). The settled filter tests each (partner, source) row of
// the inner table on its own sums before the returns are negated.
//
// Statement: one row per document with seventeen columns under their
// Chinese names; returns negated, their settlement state judged on the
// stored amounts.
#include "core/db/TAdoConnection.h"
#include "framework/ChartData.h"
#include "framework/ReportFilters.h"

#include <QString>
#include <QStringList>
#include <optional>

class TRecordSet;

enum class TLedgerSide { Receivable, Payable };

struct TReportQuery {
    QString sql;
    TParams params;
};

// The ledger's result columns in grid order.
QStringList LedgerFields();
// Their titles for the side (已收款总金额 / 已付款总金额 ...), in the same order.
QStringList LedgerTitles(TLedgerSide side);
// The footer's caption list of the side.
QString LedgerFooterCaptions(TLedgerSide side);

// The chart under the ledger: the open amount (本期应收余额 / 本期应付余额)
// of the 20 partners with the most, the others as one bar "其他".
TChartDef LedgerChart(TLedgerSide side);

TReportQuery LedgerQuery(TLedgerSide side, const TReportPeriod& period, TSettledFilter settled);
// Closes `rs` and opens it on the ledger, the amounts as money. A database
// error reaches the caller.
void OpenLedger(TAdoConnection& con, TRecordSet& rs, TLedgerSide side, const TReportPeriod& period,
                TSettledFilter settled);

// The statement's seventeen columns in grid order (本单应收 / 本单应付).
QStringList StatementFields(TLedgerSide side);
QStringList StatementMoneyFields(TLedgerSide side);

// `partner` is the combo text ("code)name"; the code is the text before the
// first ")", an empty code without one); `handler` the handler's name.
// Either is left out when absent or blank.
TReportQuery StatementQuery(TLedgerSide side, const TReportPeriod& period, const std::optional<QString>& partner,
                            const std::optional<QString>& handler, TSettledFilter settled);
void OpenStatement(TAdoConnection& con, TRecordSet& rs, TLedgerSide side, const TReportPeriod& period,
                   const std::optional<QString>& partner, const std::optional<QString>& handler,
                   TSettledFilter settled);

// What "查看" opens for a statement row's number (first two letters, letter
// case ignored).
enum class TStatementView { None, Trading, Opening };
TStatementView StatementViewOf(TLedgerSide side, const QString& billCode);
