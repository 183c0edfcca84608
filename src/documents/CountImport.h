#pragma once
// The lines of a stocktaking filled from the rows of the count dialog,
// without widgets: each counted barcode looked up among the goods and put
// onto the line of its dialog row, a goods counted on several rows added up
// on its first line, and an account of the rows that were not taken.
#include "core/db/Money.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TAdoConnection;
class TBillGridData;

// A counted quantity as the count dialog and the filling read it: a
// decimal with "." as its point and no thousands separators ("1,5" is no
// number); none otherwise.
std::optional<Money> ParseCountQuantity(const QString& text);

// One row of the count dialog: its row number, barcode and quantity text.
struct TCountRow {
    int row = 0;
    QString barcode;
    QString qty;
};

// The goods a barcode names, as the stocktaking line needs it.
struct TCountGoods {
    QString code, name, color, kg, dw, note;
    Money count; // the stock on the books
};

// The goods of a (trimmed) barcode; none when no goods has it.
using TCountGoodsLookup = std::function<std::optional<TCountGoods>(const QString& barcode)>;

// Looks barcodes up in ZlSpInfo on `con`; a barcode several goods share
// gives the one with the lowest code. Raises EDatabaseError.
TCountGoodsLookup CountGoodsLookup(TAdoConnection& con);

struct TCountFillResult {
    int taken = 0;                 // rows placed on a line or added to one
    QList<int> unknownRows;        // rows whose barcode names no goods
    QStringList unknownBarcodes;   // their barcodes, each once, at most ten
    int unknownBarcodeCount = 0;   // how many different barcodes named no goods
    QList<int> pastLastLineRows;   // rows past the grid's last line whose goods stood on no line
    QList<int> badQtyRows;         // rows whose quantity reads as no number
    // Why nothing was filled and the grid was left as it was (the counts of
    // one goods add up to more than a quantity can hold); empty otherwise.
    QString error;
    int notTaken() const { return int(unknownRows.size() + pastLastLineRows.size() + badQtyRows.size()); }
};

// The most unknown barcodes the result lists, and the most row numbers
// the report names for each reason.
constexpr int kCountUnknownListed = 10;

// Fills the stocktaking grid (StockCol columns) from the dialog's rows.
// Every barcode is looked up first, so a failing lookup leaves the grid as
// it was. Then the lines are emptied and numbered again, and row i goes to
// line i: code, name, colour, model (规格), unit, counted = the row's
// quantity text, book = the goods' stock, note. A goods that already stands
// on a line gets the row's count added to that line (written in
// `countFormat`, the exact sum kept), as a stocktaking holds one line per
// goods; goods codes compare as the account set of `engine` compares them
// (GoodsCodeKey). A row is not taken when its barcode names no goods, when
// its quantity is no number, or when it lies past the grid's last line and
// its goods stands on no line. Rows with a blank barcode are passed over.
// When the counts of one goods add up to more than a quantity can hold,
// nothing is filled: the grid stays as it was and the result's error says
// why (CountSumTooLargeText).
TCountFillResult FillStocktakingFromCounts(TBillGridData& grid, const QList<TCountRow>& rows,
                                           const TCountGoodsLookup& lookup, const QString& countFormat,
                                           TEngine engine);

// The refusal of counts of goods `code` that add up past what a quantity
// can hold, from its line's row `firstRow` on, at row `row`.
QString CountSumTooLargeText(const QString& code, int firstRow, int row);

// The information about the rows not taken, for a grid whose last line is
// `lastLine`: for each reason the rows (the first ten of them) and how many;
// empty when every row was taken.
QString CountFillReport(const TCountFillResult& r, int lastLine);
