#pragma once
// The detail reports: one row per document line with its header, for the
// seven goods document kinds (with the goods' class) and the four money
// document kinds. Each function builds the descriptor of one page from the
// kind's row of a table; the pages are registered under their class names
// (TfrmSXCHDetail ...) in DetailReports.cpp.
//
//   TReportDef d = GoodsDetailReport(tkSale);      // "销售出库明细报表"
//   TReportDef m = MoneyDetailReport(mkReceipt);   // "销售收款单明细"
#include "documents/TradingKinds.h"
#include "framework/ReportDef.h"
#include "money/MoneyKinds.h"

#include <QMap>

TReportDef GoodsDetailReport(TTradingKindId kind);
TReportDef MoneyDetailReport(TMoneyKindId kind);

// Report columns written as text, shared by the report descriptors:
// "a.BillCode=单据编号;b.SpQty={q}+;-c.SpClass;SUM(b.SpMoney) AS Amount=..."
// Each item is an expression and its title; "{x}" is replaced from `vars`
// first; a trailing "+" sums the column in the footer, a leading "-" keeps
// it out of sight (a record-set-only column). The field is the alias after
// " AS ", else the column after the table alias. Kinds and display formats
// come from the field: quantities, prices, amounts, dates, review states.
struct TColumnEntry {
    QString expr;  // "b.SpQty", "SUM(b.SpQty) AS Qty"
    TReportColumn column;
};
std::vector<TColumnEntry> ParseColumns(const QString& layout, const QMap<QString, QString>& vars = {});
// The columns alone, and the SELECT list of their expressions.
std::vector<TReportColumn> ColumnsOf(const std::vector<TColumnEntry>& entries);
QString SelectList(const std::vector<TColumnEntry>& entries);


// The goods rows of the panels, typed text taken: code, name,
// model, 规格型号 (its combo and caption differ between pages) and colour,
// over the lines `b`.
std::vector<TReportFilter> GoodsFilters(const QString& kgCombo, const QString& kgCaption,
                                        const QString& colorCaption);

// The row of a descriptor table whose `key` field is `value` (the table
// holds every value asked for).
template <class Row, std::size_t N, class Key>
const Row& RowOf(const Row (&rows)[N], Key Row::*key, Key value)
{
    for (const Row& row : rows)
        if (row.*key == value)
            return row;
    Q_ASSERT_X(false, "RowOf", "no row for the value");
    return rows[0];
}

// The tables' texts are UTF-8 literals.
inline QString Utf8(const char* s) { return QString::fromUtf8(s); }
