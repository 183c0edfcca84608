#pragma once
// The rules of the document entry forms without widgets: the kinds of
// document with their line layouts, the cells of the line grid with the
// exact value behind each formatted text, the line arithmetic of the
// trading kinds, the check of their lines, and the filling of goods lines
// from the goods picker and from a scanned barcode.
#include "core/db/Money.h"
#include "core/db/TEngine.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class TRecordSet;

// --- kinds of document ---------------------------------------------------

enum class TBillKind { Unknown, CKJH, CKTH, SXCH, SXTH, SPRK, SPCK, KCPD, SRDJ, ZCDJ, JHFK, SXSK };

struct TBillKindInfo {
    TBillKind kind = TBillKind::Unknown;
    QString name;             // "CKJH"
    QString title;            // the title over the header ("采购进货单")
    bool goodsHint = false;   // the grid shows the goods search hint
    QList<int> enterOrder;    // the columns Enter steps through
    bool pickerColumn = false; // Enter in column 1 opens the picker (money and fee kinds)
    bool recentPrice = false; // the recent-price button over column 7
    QStringList titles;       // column titles from column 0
    QList<int> editable;      // columns whose cells may be edited
};

// The kind's properties; an unknown kind has the purchase title and no
// columns.
const TBillKindInfo& BillKindInfo(TBillKind kind);
// "CKJH", "ckjh" ... ; Unknown for any other text.
TBillKind BillKindFromName(const QString& name);
// The two-line hint of the goods kinds' grid.
QString GoodsGridHint();

// --- cells of the line grid -------------------------------------------------

// Cells addressed by column and row, row 0 the titles and column 0 the line
// number. A cell holds the text the grid shows and, when the program wrote a
// number into it in a display format, the exact four-place value behind
// that text; a cell the operator typed into holds its text only, read as
// the decimal it spells.
class TBillGridData {
public:
    TBillGridData(int cols = 0, int rows = 101);

    int ColCount() const { return cols_; }
    int RowCount() const { return int(rows_.size()); }
    void SetColCount(int n);
    void SetRowCount(int n);

    QString Cells(int col, int row) const;
    // Writes text; a number behind the cell is dropped.
    void SetCells(int col, int row, const QString& text);
    // Writes what the operator typed: as SetCells, and the cell's number is
    // then bounded as every typed value is (MoneyInput).
    void SetTypedText(int col, int row, const QString& text);
    // Writes the value in the display format and keeps it exactly.
    void SetValue(int col, int row, Money value, const QString& fmt);
    // The number of the cell: the value kept behind it, else its text read
    // as a decimal; none when blank or not a number, or when typed and
    // beyond the bound of typed values.
    std::optional<Money> Number(int col, int row) const;
    // True when the operator typed a number beyond the bound of typed values.
    bool TypedTooLarge(int col, int row) const;
    // Number, with 0 for blank or unreadable cells.
    Money Value(int col, int row) const;
    // True when the trimmed text is empty.
    bool IsBlank(int col, int row) const;
    // The text to edit: the exact value when one is kept, else the text.
    QString EditText(int col, int row) const;

    // Empties every cell of the row (column 0 too).
    void ClearRow(int row);
    // Moves every row below `row` one up and makes the grid a row shorter.
    void DeleteRow(int row);
    // Row titles 1..RowCount-1 in column 0.
    void NumberRows(int from = 1, int firstNumber = 1);

    // Change notifications for the widget that shows the cells.
    std::function<void(int col, int row)> onCellChanged;
    std::function<void()> onReset;

private:
    struct Cell {
        QString text;
        std::optional<Money> value;
        bool typed = false;
    };
    void changed(int col, int row) const;
    void reset() const;

    int cols_ = 0;
    std::vector<std::vector<Cell>> rows_;
};

// --- line arithmetic of the trading kinds --------------------------------

// Columns of the trading line grid.
namespace TradingCol {
constexpr int SH = 0, Code = 1, Name = 2, Color = 3, Kg = 4, Dw = 5, Qty = 6, Price = 7, Discount = 8,
              DiscPrice = 9, Amount = 10, Note = 11;
}

// Columns of the stock line grids (other stock-in and stock-out; the
// stocktaking's counted, book and difference stand where the others have
// quantity, price and amount).
namespace StockCol {
constexpr int SH = 0, Code = 1, Name = 2, Color = 3, Kg = 4, Dw = 5, Qty = 6, Price = 7, Amount = 8, Note = 9;
constexpr int Counted = 6, Book = 7, Diff = 8;
}

// Columns of the fee grid (other income and other expense).
namespace FeeCol {
constexpr int SH = 0, Fee = 1, Amount = 2, Note = 3;
}

// Columns of the settlement grid (receipts and payments): the settled
// document's number and kind, its amounts, this settlement and a note.
namespace SettleCol {
constexpr int SH = 0, Code = 1, Kind = 2, BillMoney = 3, Discount = 4, Due = 5, Settled = 6, Outstanding = 7,
              ThisGet = 8, Note = 9;
constexpr int Count = 10;
} // namespace SettleCol

// The columns the base entry form knows in every kind's grid: the line
// number; the line's key (the goods code, the fee item, the settled
// document's number), where a new document and the next line start and a
// line counts as used; and the column after it. The grid's picker opens
// over these two.
namespace LineCol {
constexpr int SH = 0, Key = 1, Next = 2;
}
static_assert(TradingCol::SH == LineCol::SH && StockCol::SH == LineCol::SH && FeeCol::SH == LineCol::SH &&
              SettleCol::SH == LineCol::SH);
static_assert(TradingCol::Code == LineCol::Key && StockCol::Code == LineCol::Key && FeeCol::Fee == LineCol::Key &&
              SettleCol::Code == LineCol::Key);
// The goods grids' quantity stands in one column (the stocktaking counts
// there), which the stock question and the picked goods rely on.
static_assert(TradingCol::Qty == StockCol::Qty && StockCol::Qty == StockCol::Counted);

struct TNumFormats {
    QString price, money, count;
    // The run-time display formats gPriceSet, gMoneySet, gCountSet.
    static TNumFormats Current();
};

// The value as the display format shows it ("0.00" rounds to cents, halves
// away from zero); a format that shows four or more decimals keeps it.
Money RoundToFormat(Money value, const QString& fmt);

// Recomputes the lines of a trading grid: with the current cell in the
// amount column of a complete line whose amount is filled, that line
// backwards from its amount (a zero quantity becomes 1, the price after
// discount amount / quantity, a zero discount 1, the price the price after
// discount / discount); otherwise every complete line forwards (price after
// discount = price x discount, amount = quantity x price after discount,
// rounded to the money format). A line is complete when its code,
// quantity, price and discount are filled.
void ComputeTradingLines(TBillGridData& grid, int curCol, int curRow, const TNumFormats& f);

struct TBillTotals {
    Money qty;    // as the count format shows it
    Money money;  // as the money format shows it
    Money getPay; // money less the discount on the whole document, as shown
};
// Totals over the lines whose code, quantity, price and amount are filled.
TBillTotals TradingTotals(const TBillGridData& grid, Money yhMoney, const TNumFormats& f);

// True when at least one line has a code and every line with a code has
// its name, quantity, price, discount, price after discount and amount
// filled, the numbers readable.
bool TradingLinesComplete(const TBillGridData& grid);

// The refusal of the first typed value beyond the bound of typed values in
// the columns `cols` of the lines ("第3行：" and MoneyTexts::InputTooLarge);
// empty when there is none.
QString TypedValueRefusal(const TBillGridData& grid, std::initializer_list<int> cols);

// --- line arithmetic of the stock kinds ----------------------------------

// Recomputes the lines of an other stock-in or stock-out grid. A line takes
// part when its code, name, quantity and price are filled. With the current
// cell in the amount column of a line that takes part and whose amount is a
// number, that line's price comes from its amount (a zero quantity becomes
// 1, price = amount / quantity) and no amount changes; otherwise every line
// that takes part gets amount = quantity x price, rounded to the money
// format. A cell that is no number counts 0.
void ComputeStockLines(TBillGridData& grid, int curCol, int curRow, const TNumFormats& f);
// Totals over the lines whose code, quantity, price and amount are filled
// (quantity in the count format, amount in the money format); getPay is the
// amount.
TBillTotals StockTotals(const TBillGridData& grid, const TNumFormats& f);
// True when at least one line has a code and every line with a code has
// its name, and a readable quantity, price and amount.
bool StockLinesComplete(const TBillGridData& grid);

// The stocktaking's differences: for every line whose code, name, counted
// and book quantities are filled, counted - book on the exact values behind
// the cells, kept exactly behind the difference cell and shown in the count
// format. A cell that is no number counts 0.
void ComputeStockDifferences(TBillGridData& grid, const TNumFormats& f);
// True when at least one line has a code and every line with a code has
// its name, and a readable counted quantity, book quantity and difference.
bool StocktakingLinesComplete(const TBillGridData& grid);
// The key under which a goods code compares as the account set's code
// columns on `engine` compare it (TEngineDialect::TextKey, of the trimmed
// code): two codes name the same goods exactly when their keys are equal.
// A file account set folds the letters A to Z only (so "Ａ1" and "ａ1", as a
// Chinese input method types them, stay two codes), the server folds every
// letter to its lower case, one character at a time, as its LOWER() does.
QString GoodsCodeKey(const QString& code, TEngine engine);

// The code of the first goods that stands on two lines (codes compared as
// the account set of `engine` compares them, GoodsCodeKey), as the later
// line holds it; empty when every goods has one line.
QString RepeatedGoods(const TBillGridData& grid, TEngine engine);

// --- goods lines from the picker and the barcode ---------------------------

// The picking kind: "JH", "TH", "SX", "ST", "RK", "CK", "PD" without regard
// to letter case.
enum class TPickKind { None, JH, TH, SX, ST, RK, CK, PD };
TPickKind PickKindFromText(const QString& text);

struct TFillContext {
    Money fjk = Money::FromInt(1);       // discount rate of the chosen partner
    bool sameRec = false;                // the same goods may stand on several lines
    // One line per goods whatever sameRec says, codes compared as the
    // account set of `engine` compares them (stocktaking).
    bool oneLinePerGoods = false;
    TEngine engine = TEngine::File;
    bool ifCosPrice = false;             // purchase kinds start with the moving-average cost
    std::function<Money(const QString& spCode)> cosPrice; // the goods' moving-average cost
};

struct TFillResult {
    enum TOutcome {
        frNothing,   // nothing selected
        frFilled,    // every selected goods placed
        frRefused,   // goods already on another line (code names them); nothing placed
        frTruncated, // the grid ran out of free lines; `placed` of them stand
    };
    TOutcome outcome = frNothing;
    QString code;
    int placed = 0;
    int lastRow = -1; // the grid row written last
};

// Puts the goods of the given rows of `goods` (the picker's record set, in
// the picker's order) into the grid: one goods onto the current row, several
// onto the free lines from line 1 down. Unless the same goods may stand
// twice, goods already on a line are refused (nothing placed); only a single
// pick may bring back the goods of the current row, which it overwrites.
TFillResult FillPickedGoods(TBillGridData& grid, const TRecordSet& goods, const QList<int>& rows,
                            const QString& kind, int currentRow, const TFillContext& ctx);

struct TScanResult {
    enum TOutcome {
        srIncremented, // the goods stood on a line already: its quantity rose by 1
        srPlaced,      // a new line on the first empty one
        srFull,        // no empty line left
    };
    TOutcome outcome = srFull;
    int row = -1;
};
// Puts one scanned goods (row `goodsRow` of `goods`) into the grid.
TScanResult PlaceScannedGoods(TBillGridData& grid, const TRecordSet& goods, int goodsRow, const QString& kind,
                              const TFillContext& ctx);

// The messages of the goods filling.
QString SameGoodsMessage(const QString& code);
QString GridFullMessage();
QString BarcodeNotFoundMessage();
