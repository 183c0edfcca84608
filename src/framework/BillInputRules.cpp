/*
 * Keeps the rules behind the bill entry grids: which columns each bill kind has, how the numbers
 * of a line follow from one another, when lines are complete, and how picked or scanned goods
 * become lines. Everything works on TBillGridData, whose cells hold a text and, where computed,
 * the exact value beside it. Callers put text in, run the Compute functions, then take totals and
 * completeness from the same cells, so computing comes before totalling. Row 0 is left out by the
 * loops over lines; they start at 1. Goods go through writeLine, which sets plain texts and
 * computes no amounts.
 */
#include "framework/BillInputRules.h"

#include "core/RunState.h"
#include "core/db/EngineDialect.h"
#include "core/db/MoneyInput.h"
#include "core/db/TRecordSet.h"

#include <QHash>
#include <QSet>

using namespace Qt::StringLiterals;

// ---------------------------------------------------------------------------
// kinds

namespace {

// The order of the titles is the order of the grid's columns, so it has to agree with the
// TradingCol constants. Only the price heading varies: sales returns pass 退价, the other trading
// kinds 单价.
QStringList goodsTitles(const QString& priceTitle)
{
    return {u"序号"_s, u"商品编码"_s, u"商品名称"_s, u"颜色"_s, u"规格型号"_s, u"单位"_s, u"数量"_s,
            priceTitle, u"折扣"_s, u"折后价"_s, u"金额"_s, u"备注"_s};
}

// The first seven titles match those of goodsTitles, but without the two discount columns the
// amount and the note move left: the note is at index 9 here and at index 11 there. Column
// constants past the quantity therefore cannot be swapped between StockCol and TradingCol.
QStringList stockTitles()
{
    return {u"序号"_s, u"商品编码"_s, u"商品名称"_s, u"颜色"_s, u"规格型号"_s,
            u"单位"_s, u"数量"_s,     u"单价"_s,     u"金额"_s, u"备注"_s};
}

// Payment and receipt bills share one layout; the four parameters are the headings that change
// with the direction of the money, and they fill columns 5 to 8.
QStringList settleTitles(const QString& due, const QString& done, const QString& open, const QString& now)
{
    return {u"序号"_s, u"业务单号"_s, u"单据类型"_s, u"单据金额"_s, u"优惠金额"_s, due, done, open, now,
            u"备注说明"_s};
}

// The entries are filled by position, so a new member in TBillKindInfo or a changed order affects
// every line below. The name in each entry must be in capitals, because BillKindFromName compares
// against upper-case text.
QList<TBillKindInfo> buildKinds()
{
    using K = TBillKind;
    namespace C = TradingCol;
    namespace S = StockCol;
    namespace F = FeeCol;
    namespace P = SettleCol;
    const QList<int> trading{C::Code, C::Qty, C::Price, C::Discount, C::DiscPrice, C::Amount, C::Note};
    const QList<int> tradingEnter{C::Qty, C::Price, C::Discount, C::Note};
    const QList<int> stockEnter{S::Qty, S::Price, S::Note};
    const QList<int> stock{S::Code, S::Qty, S::Price, S::Amount, S::Note};
    QList<TBillKindInfo> k;
    k << TBillKindInfo{K::CKJH, u"CKJH"_s, u"采购进货单"_s, true, tradingEnter, false, true, goodsTitles(u"单价"_s), trading};
    k << TBillKindInfo{K::CKTH, u"CKTH"_s, u"采购退货单"_s, true, tradingEnter, false, true, goodsTitles(u"单价"_s), trading};
    k << TBillKindInfo{K::SXCH, u"SXCH"_s, u"销售出货单"_s, true, tradingEnter, false, true, goodsTitles(u"单价"_s), trading};
    k << TBillKindInfo{K::SXTH, u"SXTH"_s, u"销售退货单"_s, true, tradingEnter, false, true, goodsTitles(u"退价"_s), trading};
    k << TBillKindInfo{K::SPRK, u"SPRK"_s, u"其它入库单"_s, true, stockEnter, false, false, stockTitles(), stock};
    k << TBillKindInfo{K::SPCK, u"SPCK"_s, u"其它出库单"_s, true, stockEnter, false, false, stockTitles(), stock};
    k << TBillKindInfo{K::KCPD, u"KCPD"_s, u"库存盘点单"_s, true, {S::Counted, S::Note}, false, false,
                       {u"序号"_s, u"商品编码"_s, u"商品名称"_s, u"颜色"_s, u"规格型号"_s, u"单位"_s, u"实际库存"_s,
                        u"系统库存"_s, u"损溢数量"_s, u"备注"_s},
                       {S::Code, S::Counted, S::Note}};
    k << TBillKindInfo{K::SRDJ, u"SRDJ"_s, u"日常收入单"_s, false, {F::Fee, F::Amount, F::Note}, true, false,
                       {u"序号"_s, u"费用项目(科目)"_s, u"收入金额"_s, u"备注"_s}, {F::Amount, F::Note}};
    k << TBillKindInfo{K::ZCDJ, u"ZCDJ"_s, u"日常支出单"_s, false, {F::Fee, F::Amount, F::Note}, true, false,
                       {u"序号"_s, u"费用项目(科目)"_s, u"支出金额"_s, u"备注"_s}, {F::Amount, F::Note}};
    k << TBillKindInfo{K::JHFK, u"JHFK"_s, u"采购付款单"_s, false, {P::Code, P::ThisGet, P::Note}, true, false,
                       settleTitles(u"本单应付"_s, u"已付金额"_s, u"未付金额"_s, u"本次付款"_s), {P::ThisGet, P::Note}};
    k << TBillKindInfo{K::SXSK, u"SXSK"_s, u"销售收款单"_s, false, {P::Code, P::ThisGet, P::Note}, true, false,
                       settleTitles(u"本单应收"_s, u"已收金额"_s, u"未收金额"_s, u"本次收款"_s), {P::ThisGet, P::Note}};
    return k;
}

// Built once on first use and never changed afterwards, so the references BillKindInfo hands out
// stay valid while the program runs.
const QList<TBillKindInfo>& kinds()
{
    static const QList<TBillKindInfo> k = buildKinds();
    return k;
}

} // namespace

const TBillKindInfo& BillKindInfo(TBillKind kind)
{
    for (const TBillKindInfo& i : kinds())
        if (i.kind == kind)
            return i;
    // A kind without an entry gets this one instead of an error: an empty name, no columns, and
    // the purchase bill's title. Callers need no null check, but have to look at `kind` to tell it
    // apart.
    static const TBillKindInfo unknown{TBillKind::Unknown, QString(), u"采购进货单"_s, false, {}, false, false, {}, {}};
    return unknown;
}

// Blanks around the name and its case do not matter: " ckjh " gives CKJH. A name that is not in
// the table, the empty one included, gives Unknown.
TBillKind BillKindFromName(const QString& name)
{
    const QString n = name.trimmed().toUpper();
    for (const TBillKindInfo& i : kinds())
        if (i.name == n)
            return i.kind;
    return TBillKind::Unknown;
}

QString GoodsGridHint()
{
    return u"在商品编码栏可以输入编码、名称、条码"_s + u"\n\r"_s + u"规格、拼音等关键字并按回车检索商品信息"_s;
}

// ---------------------------------------------------------------------------
// cells

TBillGridData::TBillGridData(int cols, int rows) : cols_(cols)
{
    // Negative sizes count as zero. Row 0 is included in `rows`, so a grid for ten lines needs
    // eleven rows.
    rows_.resize(std::max(rows, 0), std::vector<Cell>(std::max(cols, 0)));
}

// Cells that remain keep their content; a smaller count drops the columns on the right, a larger
// one adds empty cells. Listeners get one reset rather than a change for each cell.
void TBillGridData::SetColCount(int n)
{
    cols_ = std::max(n, 0);
    for (auto& r : rows_)
        r.resize(cols_);
    reset();
}

// Works at the bottom end: surplus rows are lost with their content, new ones come in empty and
// without line numbers.
void TBillGridData::SetRowCount(int n)
{
    rows_.resize(std::max(n, 0), std::vector<Cell>(cols_));
    reset();
}

// A position outside the grid reads as empty text, and the setters ignore one, so callers may pass
// a cursor position without checking it first.
QString TBillGridData::Cells(int col, int row) const
{
    if (row < 0 || row >= RowCount() || col < 0 || col >= cols_)
        return QString();
    return rows_[row][col].text;
}

void TBillGridData::SetCells(int col, int row, const QString& text)
{
    if (row < 0 || row >= RowCount() || col < 0 || col >= cols_)
        return;
    Cell& c = rows_[row][col];
    c.text = text;
    // The old exact value has to go with the old text; otherwise Number would go on returning it
    // in place of what the cell now shows.
    c.value.reset();
    c.typed = false;
    changed(col, row);
}

// For text from the operator's keyboard. The `typed` mark makes Number read it by the rules of
// MoneyInput, while text set through SetCells is read by Money::Parse.
void TBillGridData::SetTypedText(int col, int row, const QString& text)
{
    if (row < 0 || row >= RowCount() || col < 0 || col >= cols_)
        return;
    Cell& c = rows_[row][col];
    c.text = text;
    c.value.reset();
    c.typed = true;
    changed(col, row);
}

// Only text still standing as typed is examined. Once SetValue or SetCells has written the cell,
// the answer is false.
bool TBillGridData::TypedTooLarge(int col, int row) const
{
    if (row < 0 || row >= RowCount() || col < 0 || col >= cols_)
        return false;
    const Cell& c = rows_[row][col];
    bool large = false;
    if (c.typed && !c.value)
        MoneyInput::Parse(c.text, &large);
    return large;
}

// Reports the first refusal only, going down the rows and, within a row, through `cols` in the
// given order. An empty result means that no typed number is too large.
QString TypedValueRefusal(const TBillGridData& grid, std::initializer_list<int> cols)
{
    for (int r = 1; r < grid.RowCount(); ++r)
        for (int c : cols)
            if (grid.TypedTooLarge(c, r))
                return u"第%1行：%2"_s.arg(r).arg(MoneyTexts::InputTooLarge);
    return QString();
}

void TBillGridData::SetValue(int col, int row, Money value, const QString& fmt)
{
    if (row < 0 || row >= RowCount() || col < 0 || col >= cols_)
        return;
    Cell& c = rows_[row][col];
    c.text = value.Format(fmt);
    c.value = value;
    c.typed = false;
    changed(col, row);
}

// The exact value comes first and the text is read only when there is none. Nullopt means the cell
// lies outside the grid or its text could not be read as a number, which Value turns into zero;
// completeness checks therefore ask Number, not Value.
std::optional<Money> TBillGridData::Number(int col, int row) const
{
    if (row < 0 || row >= RowCount() || col < 0 || col >= cols_)
        return std::nullopt;
    const Cell& c = rows_[row][col];
    if (c.value)
        return c.value;
    return c.typed ? MoneyInput::Parse(c.text) : Money::Parse(c.text);
}

Money TBillGridData::Value(int col, int row) const { return Number(col, row).value_or(Money()); }

bool TBillGridData::IsBlank(int col, int row) const { return Cells(col, row).trimmed().isEmpty(); }

// Gives the editor the exact value instead of the rounded display. If editing began with 8.49 for
// a stored 8.4915, merely confirming the cell would change the number.
QString TBillGridData::EditText(int col, int row) const
{
    if (row < 0 || row >= RowCount() || col < 0 || col >= cols_)
        return QString();
    const Cell& c = rows_[row][col];
    return c.value ? c.value->ToString() : c.text;
}

void TBillGridData::ClearRow(int row)
{
    if (row < 0 || row >= RowCount())
        return;
    for (Cell& c : rows_[row])
        c = Cell();
    // Listeners are told only after the whole row is empty, so a handler that reads neighbouring
    // cells does not meet half of the old line.
    for (int col = 0; col < cols_; ++col)
        changed(col, row);
}

// The rows below move up and the grid becomes one row shorter. Their line numbers move with them
// unchanged, so NumberRows has to run afterwards if the numbering is to stay continuous.
void TBillGridData::DeleteRow(int row)
{
    if (row < 0 || row >= RowCount())
        return;
    rows_.erase(rows_.begin() + row);
    reset();
}

// Numbers from row `from` to the end, whether or not a row holds goods: from 3 with first number 3
// writes 3, 4, 5 and so on. A `from` below 1 is raised to 1 to spare row 0, but the count still
// starts at `firstNumber`.
void TBillGridData::NumberRows(int from, int firstNumber)
{
    if (cols_ == 0)
        return;
    for (int r = std::max(from, 1), n = firstNumber; r < RowCount(); ++r, ++n)
        SetCells(LineCol::SH, r, QString::number(n));
}

// Called as the last step of a setter and also when the text is the same as before. A handler that
// writes to the grid causes further calls, so it needs its own stop.
void TBillGridData::changed(int col, int row) const
{
    if (onCellChanged)
        onCellChanged(col, row);
}

void TBillGridData::reset() const
{
    if (onReset)
        onReset();
}

// ---------------------------------------------------------------------------
// line arithmetic

TNumFormats TNumFormats::Current() { return {gPriceSet, gMoneySet, gCountSet}; }

// Rounds to what the operator sees, so that sums agree with the displayed figures. "0.00" and
// "0.##" both give 2 decimals, a format without a point gives 0, and four or more decimals leave
// the value untouched.
Money RoundToFormat(Money value, const QString& fmt)
{
    // The number of decimals the format shows: the zeros and "#" after its
    // point.
    const int point = fmt.indexOf(u'.');
    int decimals = 0;
    if (point >= 0)
        for (int i = point + 1; i < fmt.size() && (fmt[i] == u'0' || fmt[i] == u'#'); ++i)
            ++decimals;
    if (decimals >= 4)
        return value;
    return value.RoundedTo(decimals);
}

namespace {

namespace C = TradingCol;

// The name is not asked for here, unlike in stockLineTakesPart. The test is for blank cells only;
// text that is no number passes and counts as zero in the arithmetic.
bool lineComplete(const TBillGridData& g, int r)
{
    return !g.IsBlank(C::Code, r) && !g.IsBlank(C::Qty, r) && !g.IsBlank(C::Price, r) && !g.IsBlank(C::Discount, r);
}

// Price times discount gives the discounted price, and that times the quantity the amount: 3 at 10
// with discount 0.85 gives 8.5 and 25.5.
void computeForwards(TBillGridData& g, int r, const TNumFormats& f)
{
    const Money discPrice = g.Value(C::Price, r).Mul(g.Value(C::Discount, r));
    g.SetValue(C::DiscPrice, r, discPrice, f.price);
    // Uses the discounted price just stored, in its exact form. At 9.99 and 0.85 it is 8.4915,
    // shown as 8.49; 100 pieces come to 849.15 and not 849.00. Only the amount is rounded to its
    // format.
    const Money amount = RoundToFormat(g.Value(C::Qty, r).Mul(g.Value(C::DiscPrice, r)), f.money);
    g.SetValue(C::Amount, r, amount, f.money);
}

// Starts from the entered amount and finds the prices, leaving the amount as it is. Amount 170,
// quantity 2 and discount 0.85 give a discounted price of 85 and a price of 100.
void computeBackwards(TBillGridData& g, int r, const TNumFormats& f)
{
    // Quantity and discount are divisors below, so a zero in either is replaced by 1 first. The
    // replacement is written into the grid and the operator sees it.
    if (g.Value(C::Qty, r).isZero())
        g.SetValue(C::Qty, r, Money::FromInt(1), f.count);
    const Money discPrice = g.Value(C::Amount, r).Div(g.Value(C::Qty, r));
    g.SetValue(C::DiscPrice, r, discPrice, f.price);
    if (g.Value(C::Discount, r).isZero())
        g.SetCells(C::Discount, r, u"1"_s);
    g.SetValue(C::Price, r, g.Value(C::DiscPrice, r).Div(g.Value(C::Discount, r)), f.price);
}

} // namespace

void ComputeTradingLines(TBillGridData& grid, int curCol, int curRow, const TNumFormats& f)
{
    // With the cursor in a filled amount of a complete line, that line alone is computed,
    // backwards. Going on to the forward pass would overwrite the amount just entered with one
    // derived from the prices. In any other case all complete lines are computed forwards.
    if (curCol == C::Amount && curRow >= 1 && curRow < grid.RowCount() && lineComplete(grid, curRow) &&
        !grid.IsBlank(C::Amount, curRow)) {
        computeBackwards(grid, curRow, f);
        return;
    }
    for (int r = 1; r < grid.RowCount(); ++r)
        if (lineComplete(grid, r))
            computeForwards(grid, r, f);
}

// Sums the lines that have code, quantity, price and amount, and rounds after adding, not line by
// line. `yhMoney` is then taken off the rounded sum: 849.15 less 9.15 leaves 840 in getPay.
TBillTotals TradingTotals(const TBillGridData& grid, Money yhMoney, const TNumFormats& f)
{
    Money qty, money;
    for (int r = 1; r < grid.RowCount(); ++r) {
        if (grid.IsBlank(C::Code, r) || grid.IsBlank(C::Qty, r) || grid.IsBlank(C::Price, r) ||
            grid.IsBlank(C::Amount, r))
            continue;
        qty += grid.Value(C::Qty, r);
        money += grid.Value(C::Amount, r);
    }
    TBillTotals t;
    t.qty = RoundToFormat(qty, f.count);
    t.money = RoundToFormat(money, f.money);
    t.getPay = RoundToFormat(t.money - yhMoney, f.money);
    return t;
}

// Rows without a code are passed over, but one row with a code must exist, so an empty bill is not
// complete. Each row with a code needs a name and five readable numbers.
bool TradingLinesComplete(const TBillGridData& grid)
{
    bool any = false;
    for (int r = 1; r < grid.RowCount(); ++r) {
        if (grid.IsBlank(C::Code, r))
            continue;
        any = true;
        if (grid.IsBlank(C::Name, r))
            return false;
        for (int c : {C::Qty, C::Price, C::Discount, C::DiscPrice, C::Amount})
            if (!grid.Number(c, r))
                return false;
    }
    return any;
}

// ---------------------------------------------------------------------------
// line arithmetic of the stock kinds

namespace {

namespace S = StockCol;

// Needs the name as well as the code, so a code typed by hand whose goods have not been filled in
// is not computed.
bool stockLineTakesPart(const TBillGridData& g, int r)
{
    return !g.IsBlank(S::Code, r) && !g.IsBlank(S::Name, r) && !g.IsBlank(S::Qty, r) && !g.IsBlank(S::Price, r);
}

} // namespace

// Like ComputeTradingLines, but without a discount: amount 100 over quantity 4 gives price 25.
void ComputeStockLines(TBillGridData& grid, int curCol, int curRow, const TNumFormats& f)
{
    if (curCol == S::Amount && curRow >= 1 && curRow < grid.RowCount() && !grid.IsBlank(S::Amount, curRow)) {
        const std::optional<Money> amount = grid.Number(S::Amount, curRow);
        // An unreadable amount, or one on an unfinished line, ends the call with nothing changed.
        // Falling through to the forward pass could replace what the operator is still typing.
        if (!amount || !stockLineTakesPart(grid, curRow))
            return;
        if (grid.Value(S::Qty, curRow).isZero())
            grid.SetValue(S::Qty, curRow, Money::FromInt(1), f.count);
        grid.SetValue(S::Price, curRow, amount->Div(grid.Value(S::Qty, curRow)), f.price);
        return;
    }
    for (int r = 1; r < grid.RowCount(); ++r)
        if (stockLineTakesPart(grid, r))
            grid.SetValue(S::Amount, r, RoundToFormat(grid.Value(S::Qty, r).Mul(grid.Value(S::Price, r)), f.money),
                          f.money);
}

// Follows TradingTotals, but stock bills have no deduction, so getPay simply equals the money
// total.
TBillTotals StockTotals(const TBillGridData& grid, const TNumFormats& f)
{
    Money qty, money;
    for (int r = 1; r < grid.RowCount(); ++r) {
        if (grid.IsBlank(S::Code, r) || grid.IsBlank(S::Qty, r) || grid.IsBlank(S::Price, r) ||
            grid.IsBlank(S::Amount, r))
            continue;
        qty += grid.Value(S::Qty, r);
        money += grid.Value(S::Amount, r);
    }
    TBillTotals t;
    t.qty = RoundToFormat(qty, f.count);
    t.money = RoundToFormat(money, f.money);
    t.getPay = t.money;
    return t;
}

namespace {

// Shared by stock bills and stocktaking; `numbers` names the columns that must hold readable
// numbers. False when no row has a code.
bool linesComplete(const TBillGridData& grid, std::initializer_list<int> numbers)
{
    bool any = false;
    for (int r = 1; r < grid.RowCount(); ++r) {
        if (grid.IsBlank(S::Code, r))
            continue;
        any = true;
        if (grid.IsBlank(S::Name, r))
            return false;
        for (int c : numbers)
            if (!grid.Number(c, r))
                return false;
    }
    return any;
}

} // namespace

bool StockLinesComplete(const TBillGridData& grid) { return linesComplete(grid, {S::Qty, S::Price, S::Amount}); }

// Counted less book quantity, so a shortage is negative: 8 counted against 10 booked gives -2.
// Lines lacking either figure keep the difference they had.
void ComputeStockDifferences(TBillGridData& grid, const TNumFormats& f)
{
    for (int r = 1; r < grid.RowCount(); ++r) {
        if (grid.IsBlank(S::Code, r) || grid.IsBlank(S::Name, r) || grid.IsBlank(S::Counted, r) ||
            grid.IsBlank(S::Book, r))
            continue;
        grid.SetValue(S::Diff, r, grid.Value(S::Counted, r) - grid.Value(S::Book, r), f.count);
    }
}

bool StocktakingLinesComplete(const TBillGridData& grid)
{
    return linesComplete(grid, {S::Counted, S::Book, S::Diff});
}

// The engine's dialect decides which spellings are one code, so keys may be compared only when
// made for the same engine.
QString GoodsCodeKey(const QString& code, TEngine engine)
{
    return DialectOf(engine).TextKey(code.trimmed());
}

// Returns the code of the later of two matching lines, as written there without outer blanks, or
// an empty text when no goods occur twice.
QString RepeatedGoods(const TBillGridData& grid, TEngine engine)
{
    QSet<QString> seen;
    for (int r = 1; r < grid.RowCount(); ++r) {
        const QString code = grid.Cells(S::Code, r).trimmed();
        if (code.isEmpty())
            continue;
        const QString key = GoodsCodeKey(code, engine);
        if (seen.contains(key))
            return code;
        seen.insert(key);
    }
    return QString();
}

// ---------------------------------------------------------------------------
// goods lines

TPickKind PickKindFromText(const QString& text)
{
    static const QHash<QString, TPickKind> k{{u"JH"_s, TPickKind::JH}, {u"TH"_s, TPickKind::TH},
                                             {u"SX"_s, TPickKind::SX}, {u"ST"_s, TPickKind::ST},
                                             {u"RK"_s, TPickKind::RK}, {u"CK"_s, TPickKind::CK},
                                             {u"PD"_s, TPickKind::PD}};
    // Case and outer blanks are ignored. Unknown text gives None, for which writeLine leaves the
    // line as it is.
    return k.value(text.trimmed().toUpper(), TPickKind::None);
}

QString SameGoodsMessage(const QString& code)
{
    return u"表格中已存在相同编码的货品信息，请重新选择。编码："_s + code;
}

QString GridFullMessage()
{
    return u"当前表格不足填充您所选择的商品，部份选择的商品行被载断，请在下一张单中录入。"_s;
}

QString BarcodeNotFoundMessage() { return u"找不到该商品条码，请确认商品资料管理中是否已录入该条形码。"_s; }

namespace {

QString text(const TRecordSet& rs, int row, const char* field) { return rs.FieldAt(row, QString::fromLatin1(field)).AsString(); }
Money money(const TRecordSet& rs, int row, const char* field) { return rs.FieldAt(row, QString::fromLatin1(field)).AsMoney(); }

// Writes the line of one goods; `withNote` false for a barcode line.
void writeLine(TBillGridData& g, int r, const TRecordSet& rs, int gr, TPickKind kind, const TFillContext& ctx,
               bool withNote)
{
    if (kind == TPickKind::None)
        return;
    const QString code = text(rs, gr, "SpCode");
    g.SetCells(C::Code, r, code);
    g.SetCells(C::Name, r, text(rs, gr, "SpName"));
    g.SetCells(C::Color, r, text(rs, gr, "SpColor"));
    g.SetCells(C::Kg, r, text(rs, gr, "SpKg"));
    g.SetCells(C::Dw, r, text(rs, gr, "SpDw"));
    // TradingCol constants serve for all kinds up to this column, because the headings up to the
    // quantity stand in the same places. On a stocktaking this is the counted quantity.
    g.SetCells(C::Qty, r, u"1"_s);

    auto purchasePrice = [&] {
        // The cost lookup is used only when it is both switched on and supplied; otherwise the
        // price comes from the goods record.
        if (ctx.ifCosPrice && ctx.cosPrice)
            return ctx.cosPrice(code);
        return money(rs, gr, "SpPrice");
    };
    // Stock and stocktaking kinds keep this column; the trading kinds switch to their own below,
    // as their note stands further right.
    int noteCol = S::Note;
    switch (kind) {
    case TPickKind::JH:
    case TPickKind::TH:
        g.SetCells(C::Price, r, purchasePrice().ToString());
        g.SetCells(C::Discount, r, ctx.fjk.ToString());
        noteCol = C::Note;
        break;
    case TPickKind::SX:
    case TPickKind::ST:
        g.SetCells(C::Price, r, money(rs, gr, "SpOutPrice").ToString());
        g.SetCells(C::Discount, r, ctx.fjk.ToString());
        noteCol = C::Note;
        break;
    case TPickKind::RK:
        g.SetCells(S::Price, r, purchasePrice().ToString());
        break;
    case TPickKind::CK:
        g.SetCells(S::Price, r, money(rs, gr, "SpOutPrice").ToString());
        break;
    case TPickKind::PD:
        // A scanned line gets no book quantity here, and ComputeStockDifferences passes over it
        // while that cell is blank.
        if (withNote)
            g.SetCells(S::Book, r, money(rs, gr, "SpCount").ToString());
        break;
    case TPickKind::None:
        break;
    }
    if (withNote)
        g.SetCells(noteCol, r, text(rs, gr, "SpNote"));
}

// Whether a line's code names the goods of `code`: on a stocktaking, which
// holds one line per goods, as the account set tells goods apart; elsewhere
// only the very code.
bool sameGoods(const TFillContext& ctx, const QString& lineCode, const QString& code)
{
    return ctx.oneLinePerGoods ? GoodsCodeKey(lineCode, ctx.engine) == GoodsCodeKey(code, ctx.engine)
                               : lineCode.trimmed() == code.trimmed();
}

// Row of the first free line, or -1 when the grid is full. A code cell holding only spaces counts
// as free.
int firstBlankCodeRow(const TBillGridData& g)
{
    for (int r = 1; r < g.RowCount(); ++r)
        if (g.IsBlank(C::Code, r))
            return r;
    return -1;
}

} // namespace

// One picked goods replaces the current row; several go one after another onto free lines.
// `placed` and `lastRow` tell how far it came.
TFillResult FillPickedGoods(TBillGridData& grid, const TRecordSet& goods, const QList<int>& rows,
                            const QString& kind, int currentRow, const TFillContext& ctx)
{
    TFillResult res;
    if (rows.isEmpty())
        return res;
    // All comparisons are made before the first line is written, so a refusal leaves the grid
    // untouched. Stocktaking checks for repeats even when `sameRec` allows them.
    if (!ctx.sameRec || ctx.oneLinePerGoods) {
        // A single pick overwrites the current row, so its goods may come
        // back there; several goods go onto free lines and leave the current
        // row standing, so it counts like every other line.
        const int overwritten = rows.size() == 1 ? currentRow : -1;
        for (int r = 1; r < grid.RowCount(); ++r) {
            const QString lineCode = grid.Cells(C::Code, r).trimmed();
            if (lineCode.isEmpty() || r == overwritten)
                continue;
            for (int gr : rows) {
                const QString code = text(goods, gr, "SpCode").trimmed();
                if (sameGoods(ctx, lineCode, code)) {
                    res.outcome = TFillResult::frRefused;
                    res.code = code;
                    return res;
                }
            }
        }
    }
    const TPickKind k = PickKindFromText(kind);
    res.outcome = TFillResult::frFilled;
    for (int gr : rows) {
        // The free line is looked up anew for each goods, because the line just written is no
        // longer free.
        const int target = rows.size() == 1 ? currentRow : firstBlankCodeRow(grid);
        if (target < 1 || target >= grid.RowCount()) {
            // Lines already written stay. Five goods on three free lines give `placed` 3 and this
            // outcome. A single pick with a current row outside the lines ends here too, with
            // nothing placed.
            res.outcome = TFillResult::frTruncated;
            return res;
        }
        writeLine(grid, target, goods, gr, k, ctx, true);
        ++res.placed;
        res.lastRow = target;
    }
    return res;
}

// A scan of goods already in the grid raises that line's quantity instead of adding a line,
// whatever `sameRec` says: 2.5 becomes 3.5. An empty code matches no line.
TScanResult PlaceScannedGoods(TBillGridData& grid, const TRecordSet& goods, int goodsRow, const QString& kind,
                              const TFillContext& ctx)
{
    TScanResult res;
    const QString code = text(goods, goodsRow, "SpCode").trimmed();
    for (int r = 1; r < grid.RowCount(); ++r) {
        if (!code.isEmpty() && sameGoods(ctx, grid.Cells(C::Code, r), code)) {
            const Money qty = grid.Value(C::Qty, r) + Money::FromInt(1);
            grid.SetCells(C::Qty, r, qty.ToString());
            res.outcome = TScanResult::srIncremented;
            res.row = r;
            return res;
        }
    }
    int target = -1;
    for (int r = 1; r < grid.RowCount(); ++r)
        if (grid.Cells(C::Code, r).isEmpty()) {
            target = r;
            break;
        }
    // With no free line the grid is unchanged and the result keeps its initial outcome, which the
    // caller has to check.
    if (target < 0)
        return res;
    writeLine(grid, target, goods, goodsRow, PickKindFromText(kind), ctx, false);
    res.outcome = TScanResult::srPlaced;
    res.row = target;
    return res;
}
