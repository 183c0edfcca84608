// The entry forms' rules without widgets: the line arithmetic of the
// trading grid on exact four-place values with amounts rounded to the
// money format, the totals, the check of the lines, and the goods lines
// that the picker and a scanned barcode put into the grid.
#include "core/RunState.h"
#include "core/db/TRecordSet.h"
#include "framework/BillInputRules.h"
#include "support/EngineRows.h"
#include "support/Fixtures.h"
#include "support/TestRegistry.h"

#include <QTest>

namespace tst_BillInputRulesTest {

using namespace Qt::StringLiterals;
using namespace testing_support;
namespace C = TradingCol;

namespace {

// Row 0 takes no goods, hence the extra row: goods lines count from 1, so tradingGrid(3) offers
// rows 1 to 3. The tests that fill a grid to its end rely on this count.
TBillGridData tradingGrid(int lines = 100)
{
    TBillGridData g(12, lines + 1);
    g.NumberRows();
    return g;
}

// Writes the numbers as cell text, as if typed, so the rules have to read them and a test can put
// in something unreadable such as 1.2.3. The name is filled as well, because TradingLinesComplete
// fails on a blank one. Discounted price and amount stay empty until ComputeTradingLines runs.
void putLine(TBillGridData& g, int r, const QString& code, const QString& qty, const QString& price,
             const QString& disc)
{
    g.SetCells(C::Code, r, code);
    g.SetCells(C::Name, r, u"名称"_s + code);
    g.SetCells(C::Qty, r, qty);
    g.SetCells(C::Price, r, price);
    g.SetCells(C::Discount, r, disc);
}

// Goods as the picker's record set holds them.
void fillGoods(TRecordSet& rs)
{
    rs.CreateDataSet({{u"SpCode"_s}, {u"SpName"_s}, {u"SpColor"_s}, {u"SpKg"_s}, {u"SpDw"_s},
                      {u"SpPrice"_s, TFieldKind::Price}, {u"SpOutPrice"_s, TFieldKind::Price}, {u"SpNote"_s},
                      {u"SpCount"_s, TFieldKind::Count}});
    // Tests pick records by index from 0 while the codes count from 1: index 0 is S00001, index 2
    // is S00003. The number fields differ so that a mix-up shows in the cell: S00001 has SpPrice
    // 1.25, SpOutPrice 11.5 and SpCount 7.5.
    for (int i = 1; i <= 3; ++i)
        rs.AppendRow({{u"SpCode"_s, u"S0000%1"_s.arg(i)}, {u"SpName"_s, u"商品%1"_s.arg(i)},
                      {u"SpColor"_s, u"红"_s}, {u"SpKg"_s, u"A4"_s}, {u"SpDw"_s, u"个"_s},
                      {u"SpPrice"_s, u"%1.25"_s.arg(i)}, {u"SpOutPrice"_s, u"%1.5"_s.arg(i + 10)},
                      {u"SpNote"_s, u"备注%1"_s.arg(i)}, {u"SpCount"_s, u"7.5"_s}});
}

// Makes the settings for one fill, with values that can be told apart in a cell: fjk 0.85 lands in
// the discount column, and the cost callback answers 3.3333 for whatever code it is asked. Engine
// and oneLinePerGoods keep their defaults here; a test that needs others changes them on the
// returned copy.
TFillContext context(bool sameRec = false, bool cos = false)
{
    TFillContext ctx;
    ctx.fjk = Money::Parse(u"0.85"_s).value();
    ctx.sameRec = sameRec;
    ctx.ifCosPrice = cos;
    ctx.cosPrice = [](const QString&) { return Money::Parse(u"3.3333"_s).value(); };
    return ctx;
}

} // namespace

// Each slot builds its own grid and record sets, so the order of the tests does not matter. Only
// codeKeyAsTheEngine opens a database, through engines_; the other tests work in memory. Qt Test
// pairs a slot with the one of the same name plus _data and runs it once per row. As the class has
// Q_OBJECT in a .cpp file, the .moc include at the end has to stay.
class BillInputRulesTest : public QObject {
    Q_OBJECT

    testing_support::EngineAccountSet engines_{u"codekeys"_s};

private Q_SLOTS:
    void lineArithmetic_data();
    void lineArithmetic();
    void totalsAsDisplayed();
    void incompleteLines();

    void stockArithmetic_data();
    void stockArithmetic();
    void stockTotalsAndCheck();
    void stocktakingDifference_data();
    void stocktakingDifference();
    void stocktakingOneLinePerGoods();
    void codeKeyAsTheEngine_data();
    void codeKeyAsTheEngine();

    void pickRefusesRepeatedGoods();
    void pickFillsByKind_data();
    void pickFillsByKind();
    void pickRunsOutOfLines();
    void scanAddsOneOrTakesFirstEmptyLine();
};

// ---------------------------------------------------------------------------

void BillInputRulesTest::lineArithmetic_data()
{
    // Inputs come first, then the exact values, then the cell text, and the rows stream their
    // fields in this order. The first row traces the forward path: 2.3456 x 0.9 = 2.11104, kept as
    // 2.1110 and printed as 2.111; 3 x 2.111 = 6.333, which the money format makes 6.33.
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("disc");
    QTest::addColumn<QString>("amountTyped"); // "" computes forwards
    QTest::addColumn<QString>("moneySet");
    QTest::addColumn<QString>("wantQty");     // exact values behind the cells
    QTest::addColumn<QString>("wantPrice");
    QTest::addColumn<QString>("wantDisc");
    QTest::addColumn<QString>("wantDiscPrice");
    QTest::addColumn<QString>("wantAmount");
    // The cell text can differ from the exact value: a computed 15 is shown as 15.00. A typed
    // amount keeps the text as typed, so 100 stays 100 in the backward rows.
    QTest::addColumn<QString>("amountText");

    // Forwards: price after discount exact to four places (halves to even),
    // the amount from that exact value, rounded to the money format.
    QTest::newRow("discounted price to four places") << u"3"_s << u"2.3456"_s << u"0.9"_s << QString() << u"0.00"_s
                                                     << u"3"_s << u"2.3456"_s << u"0.9"_s << u"2.111"_s << u"6.33"_s
                                                     << u"6.33"_s;
    // 10 x 2.3456 = 23.456 gives 23.46. Multiplying a price already cut to 2.35 would give 23.50,
    // so this row fails if the shown text is used in the product.
    QTest::newRow("amount from the exact price, not the shown one")
        << u"10"_s << u"2.3456"_s << u"1"_s << QString() << u"0.00"_s << u"10"_s << u"2.3456"_s << u"1"_s
        << u"2.3456"_s << u"23.46"_s << u"23.46"_s;
    // Money rounding differs from the four-place rounding of the discounted price: 0.125 becomes
    // 0.13 here, where halves to even would give 0.12.
    QTest::newRow("half a cent rounds away from zero") << u"1"_s << u"0.125"_s << u"1"_s << QString() << u"0.00"_s
                                                       << u"1"_s << u"0.125"_s << u"1"_s << u"0.125"_s << u"0.13"_s
                                                       << u"0.13"_s;
    // Away from zero holds on both sides: -0.125 becomes -0.13, not -0.12, so a return mirrors the
    // sale it cancels.
    QTest::newRow("negative half cent") << u"-1"_s << u"0.125"_s << u"1"_s << QString() << u"0.00"_s << u"-1"_s
                                        << u"0.125"_s << u"1"_s << u"0.125"_s << u"-0.13"_s << u"-0.13"_s;
    // 0.3333 x 3 = 0.9999 survives only because the amount follows the format passed in; a fixed
    // two places would turn it into 1.00.
    QTest::newRow("four-place money format keeps the product")
        << u"0.3333"_s << u"3"_s << u"1"_s << QString() << u"0.0000"_s << u"0.3333"_s << u"3"_s << u"1"_s << u"3"_s
        << u"0.9999"_s << u"0.9999"_s;
    QTest::newRow("fractional quantity, whole amount") << u"1.5"_s << u"10"_s << u"1"_s << QString() << u"0.00"_s
                                                       << u"1.5"_s << u"10"_s << u"1"_s << u"10"_s << u"15"_s
                                                       << u"15.00"_s;
    // 0.0005 x 0.5 = 0.00025 lies exactly between two four-place values. The even neighbour 0.0002
    // is wanted; rounding away from zero would give 0.0003.
    QTest::newRow("product of discount rounds to even") << u"1"_s << u"0.0005"_s << u"0.5"_s << QString()
                                                        << u"0.0000"_s << u"1"_s << u"0.0005"_s << u"0.5"_s
                                                        << u"0.0002"_s << u"0.0002"_s << u"0.0002"_s;
    // Backwards from a typed amount.
    QTest::newRow("amount of 100 over 4") << u"4"_s << u"7"_s << u"1"_s << u"100"_s << u"0.00"_s << u"4"_s << u"25"_s
                                          << u"1"_s << u"25"_s << u"100"_s << u"100"_s;
    // The amount is divided by the quantity, so a zero has to be replaced before the division. The
    // 1 is also written back to the line: 100 / 1 gives the price 100, and quantity, price and
    // amount agree again.
    QTest::newRow("zero quantity becomes 1") << u"0"_s << u"7"_s << u"1"_s << u"100"_s << u"0.00"_s << u"1"_s
                                             << u"100"_s << u"1"_s << u"100"_s << u"100"_s << u"100"_s;
    // The order of the divisions shows in the last digit. 100 / 3 is first rounded to 33.3333, and
    // 33.3333 / 0.8 = 41.666625 gives 41.6666; dividing the unrounded third would give 41.6667.
    // The typed 100 stays, although 3 x 33.3333 is 99.9999.
    QTest::newRow("thirds with a discount") << u"3"_s << u"7"_s << u"0.8"_s << u"100"_s << u"0.00"_s << u"3"_s
                                            << u"41.6666"_s << u"0.8"_s << u"33.3333"_s << u"100"_s << u"100"_s;
    // The price is the discounted price divided by the discount, so a zero discount is replaced by
    // 1 as well: 9 / 2 = 4.5 for both prices.
    QTest::newRow("zero discount becomes 1") << u"2"_s << u"7"_s << u"0"_s << u"9"_s << u"0.00"_s << u"2"_s
                                             << u"4.5"_s << u"1"_s << u"4.5"_s << u"9"_s << u"9"_s;
}

void BillInputRulesTest::lineArithmetic()
{
    QFETCH(QString, qty);
    QFETCH(QString, price);
    QFETCH(QString, disc);
    QFETCH(QString, amountTyped);
    QFETCH(QString, moneySet);
    QFETCH(QString, wantQty);
    QFETCH(QString, wantPrice);
    QFETCH(QString, wantDisc);
    QFETCH(QString, wantDiscPrice);
    QFETCH(QString, wantAmount);
    QFETCH(QString, amountText);

    // Only the second format, the one for money, varies by row. The third is the count format.
    const TNumFormats f{u"0.00"_s, moneySet, u"0."_s};
    TBillGridData g = tradingGrid();
    putLine(g, 1, u"S00001"_s, qty, price, disc);
    putLine(g, 2, u"S00002"_s, u"2"_s, u"5"_s, u"1"_s); // another line, also complete
    // The edited column chooses the direction: the quantity column computes amounts from the
    // prices, the amount column derives the prices from the amount.
    int col = C::Qty;
    if (!amountTyped.isEmpty()) {
        g.SetCells(C::Amount, 1, amountTyped);
        g.SetCells(C::Amount, 2, u"77"_s);
        col = C::Amount;
    }
    ComputeTradingLines(g, col, 1, f);

    // Value gives the exact number behind a cell and Cells its text, so both are compared; a
    // rounded text alone would hide a lost digit.
    QCOMPARE(g.Value(C::Qty, 1).ToString(), wantQty);
    QCOMPARE(g.Value(C::Price, 1).ToString(), wantPrice);
    QCOMPARE(g.Value(C::Discount, 1).ToString(), wantDisc);
    QCOMPARE(g.Value(C::DiscPrice, 1).ToString(), wantDiscPrice);
    QCOMPARE(g.Value(C::Amount, 1).ToString(), wantAmount);
    QCOMPARE(g.Cells(C::Amount, 1), amountText);
    // Forwards every complete line is computed; backwards only the current one.
    if (amountTyped.isEmpty())
        QCOMPARE(g.Value(C::Amount, 2).ToString(), u"10"_s);
    else
        QCOMPARE(g.Cells(C::Amount, 2), u"77"_s);
}

void BillInputRulesTest::totalsAsDisplayed()
{
    const TNumFormats f{u"0.00"_s, u"0.00"_s, u"0."_s};
    TBillGridData g = tradingGrid();
    putLine(g, 1, u"S00001"_s, u"1.5"_s, u"0.125"_s, u"1"_s);
    putLine(g, 3, u"S00002"_s, u"1.2"_s, u"10.005"_s, u"1"_s);
    putLine(g, 4, u"S00003"_s, u"9"_s, u""_s, u"1"_s); // no price: not counted
    ComputeTradingLines(g, C::Qty, 1, f);
    // The paid sum of 2.5 is taken off the total to give getPay: 12.2 - 2.5 = 9.7.
    const TBillTotals t = TradingTotals(g, Money::Parse(u"2.5"_s).value(), f);
    // 1.5 x 0.125 = 0.1875 -> 0.19; 1.2 x 10.005 = 12.006 -> 12.01.
    QCOMPARE(g.Value(C::Amount, 1).ToString(), u"0.19"_s);
    QCOMPARE(g.Value(C::Amount, 3).ToString(), u"12.01"_s);
    QCOMPARE(t.qty.ToString(), u"3"_s); // 2.7 shown in "0." as 3
    // Adds the rounded amounts, 0.19 + 12.01 = 12.20, so the total matches the column above it.
    // The unrounded products add up to 12.1935 and would show 12.19.
    QCOMPARE(t.money.ToString(), u"12.2"_s);
    QCOMPARE(t.getPay.ToString(), u"9.7"_s);
}

void BillInputRulesTest::incompleteLines()
{
    TBillGridData g = tradingGrid();
    QVERIFY(!TradingLinesComplete(g)); // no line at all
    putLine(g, 2, u"S00001"_s, u"1"_s, u"2"_s, u"1"_s);
    ComputeTradingLines(g, C::Qty, 2, TNumFormats{u"0.00"_s, u"0.00"_s, u"0."_s});
    QVERIFY(TradingLinesComplete(g));
    g.SetCells(C::Qty, 2, u"1.2.3"_s); // the key filter lets such texts through
    QVERIFY(!TradingLinesComplete(g));
    // The quantity is made readable again first, so that only the name can fail the next check. A
    // name of spaces counts as missing.
    g.SetCells(C::Qty, 2, u"1"_s);
    g.SetCells(C::Name, 2, u" "_s);
    QVERIFY(!TradingLinesComplete(g));
}

// ---------------------------------------------------------------------------
// the stock kinds

namespace {

namespace S = StockCol;

// Stock kinds use a narrower grid with their own column numbers, S instead of C, and the same 100
// goods lines.
TBillGridData stockGrid()
{
    TBillGridData g(10, 101);
    g.NumberRows();
    return g;
}

// The two texts go into the quantity and price columns. The stocktaking test passes the counted
// and the book quantity through the same two parameters.
void putStockLine(TBillGridData& g, int r, const QString& code, const QString& a, const QString& b)
{
    g.SetCells(S::Code, r, code);
    g.SetCells(S::Name, r, u"名称"_s + code);
    g.SetCells(S::Qty, r, a);
    g.SetCells(S::Price, r, b);
}

} // namespace

void BillInputRulesTest::stockArithmetic_data()
{
    // The rows stream their fields in this order. The last column joins the three cell texts with
    // a bar, so one string covers quantity, price and amount.
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("amountTyped"); // "" computes every line forwards
    QTest::addColumn<QString>("wantQty");     // exact values behind the cells
    QTest::addColumn<QString>("wantPrice");
    QTest::addColumn<QString>("wantAmount");
    QTest::addColumn<QString>("shown");       // quantity|price|amount as the cells show them

    // 3 x 3.333 = 9.999, rounded to 10.00. The exact value behind the amount cell is the rounded
    // 10 too, not 9.999, so totals add what the user sees.
    QTest::newRow("3 x 3.333 is the shown 10.00") << u"3"_s << u"3.333"_s << QString() << u"3"_s << u"3.333"_s
                                                  << u"10"_s << u"3|3.333|10.00"_s;
    QTest::newRow("a half cent rounds away from zero") << u"1"_s << u"0.125"_s << QString() << u"1"_s << u"0.125"_s
                                                       << u"0.13"_s << u"1|0.125|0.13"_s;
    // An unreadable price keeps its text for the user to correct, while the value behind it counts
    // as 0 and makes the amount 0.00.
    QTest::newRow("a price that is no number counts 0") << u"2"_s << u"1.2.3"_s << QString() << u"2"_s << u"0"_s
                                                        << u"0"_s << u"2|1.2.3|0.00"_s;
    // 10 / 4 = 2.5. The derived price is written in its format as 2.50, the typed amount keeps its
    // own text 10.
    QTest::newRow("amount 10 over quantity 4") << u"4"_s << u"7"_s << u"10"_s << u"4"_s << u"2.5"_s << u"10"_s
                                               << u"4|2.50|10"_s;
    // As on the trading lines, a zero divisor is replaced by 1 and written back, so the price
    // becomes 10 / 1.
    QTest::newRow("quantity 0 becomes 1") << u"0"_s << u"7"_s << u"10"_s << u"1"_s << u"10"_s << u"10"_s
                                          << u"1|10.00|10"_s;
    // 10 / 3 is held as 3.3333 and shown as 3.33; a later computation starts from the four places.
    QTest::newRow("thirds keep four places behind the price")
        << u"3"_s << u"7"_s << u"10"_s << u"3"_s << u"3.3333"_s << u"10"_s << u"3|3.33|10"_s;
    // Reading x as 0 and dividing would wipe out the price. Quantity and price therefore stay as
    // they were, and only the value of the amount reads as 0.
    QTest::newRow("an amount that is no number derives nothing")
        << u"3"_s << u"7"_s << u"x"_s << u"3"_s << u"7"_s << u"0"_s << u"3|7|x"_s;
}

void BillInputRulesTest::stockArithmetic()
{
    QFETCH(QString, qty);
    QFETCH(QString, price);
    QFETCH(QString, amountTyped);
    QFETCH(QString, wantQty);
    QFETCH(QString, wantPrice);
    QFETCH(QString, wantAmount);
    QFETCH(QString, shown);

    const TNumFormats f{u"0.00"_s, u"0.00"_s, u"0."_s};
    TBillGridData g = stockGrid();
    putStockLine(g, 1, u"S00001"_s, qty, price);
    putStockLine(g, 2, u"S00002"_s, u"2"_s, u"5"_s);
    int col = S::Qty;
    if (!amountTyped.isEmpty()) {
        g.SetCells(S::Amount, 1, amountTyped);
        g.SetCells(S::Amount, 2, u"77"_s);
        col = S::Amount;
    }
    ComputeStockLines(g, col, 1, f);

    QCOMPARE(g.Value(S::Qty, 1).ToString(), wantQty);
    QCOMPARE(g.Value(S::Price, 1).ToString(), wantPrice);
    QCOMPARE(g.Value(S::Amount, 1).ToString(), wantAmount);
    QCOMPARE(QStringList({g.Cells(S::Qty, 1), g.Cells(S::Price, 1), g.Cells(S::Amount, 1)}).join(u'|'), shown);
    // Forwards every line is computed; from an amount only the current one.
    QCOMPARE(g.Cells(S::Amount, 2), amountTyped.isEmpty() ? u"10.00"_s : u"77"_s);
}

void BillInputRulesTest::stockTotalsAndCheck()
{
    const TNumFormats f{u"0.00"_s, u"0.00"_s, u"0."_s};
    TBillGridData g = stockGrid();
    QVERIFY(!StockLinesComplete(g)); // no line at all
    putStockLine(g, 1, u"S00001"_s, u"1.5"_s, u"0.125"_s);
    putStockLine(g, 3, u"S00002"_s, u"1.2"_s, u"10.005"_s);
    ComputeStockLines(g, S::Qty, 1, f);
    QVERIFY(StockLinesComplete(g));
    putStockLine(g, 4, u"S00003"_s, u"9"_s, QString()); // no price: no amount, not counted
    ComputeStockLines(g, S::Qty, 1, f);
    const TBillTotals t = StockTotals(g, f);
    QCOMPARE(t.qty.ToString(), u"3"_s); // 2.7 in the count format "0."
    QCOMPARE(t.money.ToString(), u"12.2"_s); // 0.19 + 12.01
    // The line check: the line without price, then a quantity that is no number.
    QVERIFY(!StockLinesComplete(g));
    // Clearing takes the line out of the check altogether: an empty line is no error, a
    // half-filled one is.
    g.ClearRow(4);
    QVERIFY(StockLinesComplete(g));
    g.SetCells(S::Qty, 3, u"1.2.3"_s);
    // Computing again does not repair the line. An unreadable quantity still fails the check
    // afterwards, so the document cannot pass with it.
    ComputeStockLines(g, S::Qty, 1, f);
    QVERIFY(!StockLinesComplete(g));
}

void BillInputRulesTest::stocktakingDifference_data()
{
    QTest::addColumn<QString>("countSet");
    QTest::addColumn<QString>("counted");
    QTest::addColumn<QString>("book");
    QTest::addColumn<QString>("exact"); // kept behind the cell, stored and posted
    QTest::addColumn<QString>("shown");

    // The difference is counted minus book: 2.6 - 1 = 1.6. The cell shows 2 in the whole-number
    // format, but the 1.6 must survive behind it.
    QTest::newRow("whole count format shows 2, keeps 1.6") << u"0."_s << u"2.6"_s << u"1"_s << u"1.6"_s << u"2"_s;
    // 3.1234 - 5.5 = -2.3766: a shortage is negative, and four places pass through unrounded.
    QTest::newRow("four places") << u"0.0000"_s << u"3.1234"_s << u"5.5"_s << u"-2.3766"_s << u"-2.3766"_s;
    QTest::newRow("counted as booked") << u"0."_s << u"7.5"_s << u"7.5"_s << u"0"_s << u"0"_s;
    // The text 1-2 is not evaluated as a sum; it reads as 0, and 0 - 4 gives -4. The line check
    // then rejects the line, since Parse finds no number in it.
    QTest::newRow("a count that is no number counts 0") << u"0."_s << u"1-2"_s << u"4"_s << u"-4"_s << u"-4"_s;
}

void BillInputRulesTest::stocktakingDifference()
{
    QFETCH(QString, countSet);
    QFETCH(QString, counted);
    QFETCH(QString, book);
    QFETCH(QString, exact);
    QFETCH(QString, shown);
    TBillGridData g = stockGrid();
    putStockLine(g, 1, u"S00001"_s, counted, book);
    // A book quantity written in the count format keeps its exact value.
    g.SetValue(S::Book, 1, Money::Parse(book).value(), countSet);
    // Works on the values behind the cells. In the row with 7.5 counted and 7.5 booked the format
    // shows a whole number for the book quantity, and subtracting that text would leave a false
    // difference instead of 0.
    ComputeStockDifferences(g, TNumFormats{u"0.00"_s, u"0.00"_s, countSet});
    QCOMPARE(g.Value(S::Diff, 1).ToString(), exact);
    QCOMPARE(g.Cells(S::Diff, 1), shown);
    // The line check wants readable numbers.
    QCOMPARE(StocktakingLinesComplete(g), bool(Money::Parse(counted)));
}

void BillInputRulesTest::stocktakingOneLinePerGoods()
{
    TRecordSet goods;
    fillGoods(goods);
    TBillGridData g = stockGrid();
    g.SetCells(S::Code, 2, u"s00002"_s); // the same goods in other letter case
    // sameRec is on for the whole test, so a refusal further down can only come from
    // oneLinePerGoods.
    TFillContext ctx = context(/*sameRec=*/true);
    // The same goods may stand twice elsewhere ...
    QCOMPARE(FillPickedGoods(g, goods, {1}, u"RK"_s, 1, ctx).outcome, TFillResult::frFilled);
    g.ClearRow(1);
    // ... not on a stocktaking, whatever the setting says.
    ctx.oneLinePerGoods = true;
    const TFillResult r = FillPickedGoods(g, goods, {1}, u"PD"_s, 1, ctx);
    QCOMPARE(r.outcome, TFillResult::frRefused);
    // The refusal names the code as the picked record spells it, not the s00002 that stands in the
    // grid.
    QCOMPARE(r.code, u"S00002"_s);
    QVERIFY(g.IsBlank(S::Code, 1));
    // Its own line may take it again.
    QCOMPARE(FillPickedGoods(g, goods, {1}, u"PD"_s, 2, ctx).outcome, TFillResult::frFilled);

    QCOMPARE(RepeatedGoods(g, TEngine::File), QString());
    // One line each of S00002 and S00001 is no repetition; an empty string means that nothing is
    // repeated.
    g.SetCells(S::Code, 5, u"S00001"_s);
    QCOMPARE(RepeatedGoods(g, TEngine::File), QString());
    // Spaces around the code and letter case do not hide a repetition. The answer is the code of
    // the later line, trimmed but with its own letters: s00001.
    g.SetCells(S::Code, 7, u" s00001 "_s);
    QCOMPARE(RepeatedGoods(g, TEngine::File), u"s00001"_s);
    QCOMPARE(RepeatedGoods(g, TEngine::Server), u"s00001"_s);

    // Full-width letters, as a Chinese input method types them: two goods
    // on a file account set, one on the server.
    TRecordSet wide;
    wide.CreateDataSet({{u"SpCode"_s}, {u"SpName"_s}, {u"SpColor"_s}, {u"SpKg"_s}, {u"SpDw"_s},
                        {u"SpPrice"_s, TFieldKind::Price}, {u"SpOutPrice"_s, TFieldKind::Price}, {u"SpNote"_s},
                        {u"SpCount"_s, TFieldKind::Count}});
    wide.AppendRow({{u"SpCode"_s, u"ａ1"_s}, {u"SpName"_s, u"全角"_s}, {u"SpCount"_s, u"1"_s}});
    TBillGridData w = stockGrid();
    // The grid holds the full-width capital, the record set the small letter. The pick goes
    // through with the default engine, and the same grid is then judged once for each engine.
    w.SetCells(S::Code, 1, u"Ａ1"_s);
    QCOMPARE(FillPickedGoods(w, wide, {0}, u"PD"_s, 2, ctx).outcome, TFillResult::frFilled);
    QCOMPARE(RepeatedGoods(w, TEngine::File), QString());
    QCOMPARE(RepeatedGoods(w, TEngine::Server), u"ａ1"_s);
    QCOMPARE(PlaceScannedGoods(w, wide, 0, u"PD"_s, ctx).row, 2); // its own line, not Ａ1's
    w.ClearRow(2);
    ctx.engine = TEngine::Server;
    QCOMPARE(FillPickedGoods(w, wide, {0}, u"PD"_s, 2, ctx).outcome, TFillResult::frRefused);
    QCOMPARE(PlaceScannedGoods(w, wide, 0, u"PD"_s, ctx).row, 1);
}

// Two codes name one goods exactly when the account set's code column
// takes them as one; the key agrees with each engine.
void BillInputRulesTest::codeKeyAsTheEngine_data()
{
    // The engine column has to be added first, since EngineRow starts each row with the engine
    // before the fields streamed here.
    AddEngineColumn();
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("same");

    struct Pair {
        const char* what;
        QString stored, asked;
        bool onFile, onServer;
    };
    // The last two flags are the expected equality on the file engine and on the server. Only A to
    // Z fold on the file engine, while the server also folds other alphabets. Full-width and ASCII
    // forms stay different on both.
    const Pair pairs[] = {
        {"letters A to Z", u"Sp1"_s, u"sP1"_s, true, true},
        {"full-width letters", u"Ａ1"_s, u"ａ1"_s, false, true},
        {"Latin letters beyond A to Z", u"Ä1"_s, u"ä1"_s, false, true},
        {"Greek", u"Σ1"_s, u"σ1"_s, false, true},
        {"Cyrillic", u"Д1"_s, u"д1"_s, false, true},
        {"Chinese and digits", u"商品1"_s, u"商品1"_s, true, true},
        {"other codes", u"S1"_s, u"S2"_s, false, false},
        {"full-width and ASCII", u"Ａ1"_s, u"A1"_s, false, false},
    };
    for (const QString& engine : Engines())
        for (const Pair& p : pairs)
            EngineRow(engine, p.what) << p.stored << p.asked
                << (engine == u"pg"_s ? p.onServer : p.onFile);
}

void BillInputRulesTest::codeKeyAsTheEngine()
{
    QFETCH(QString, engine);
    QFETCH(QString, stored);
    QFETCH(QString, asked);
    QFETCH(bool, same);
    if (engine == u"pg"_s)
        JXC_REQUIRE_PG();
    TAdoConnection& con = engines_.Open(engine, {u"ZlSpInfo"_s});
    con.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName) VALUES (:c, :c)"_s, {{u"c"_s, stored}});
    // Lets the database itself compare: one row is stored, so the count is 1 exactly when the code
    // column takes both spellings as equal.
    const int found = con.Scalar(u"SELECT COUNT(*) FROM ZlSpInfo WHERE SpCode = :c"_s, {{u"c"_s, asked}}).toInt();
    // The table's expectation is checked against the real column first, then the key against the
    // same flag. If a column's comparison rule changes, this line fails and shows that the table
    // and GoodsCodeKey have to follow.
    QCOMPARE(found == 1, same);
    QCOMPARE(GoodsCodeKey(stored, con.Engine()) == GoodsCodeKey(asked, con.Engine()), same);
    // The key drops spaces around a code, which the SQL comparison above is not asked about.
    QCOMPARE(GoodsCodeKey(u" "_s + stored + u"  "_s, con.Engine()), GoodsCodeKey(stored, con.Engine()));
}

// ---------------------------------------------------------------------------

void BillInputRulesTest::pickRefusesRepeatedGoods()
{
    TRecordSet goods;
    fillGoods(goods);
    TBillGridData g = tradingGrid();
    // The spaces around the code are deliberate: the repetition has to be found although the text
    // differs from S00002.
    putLine(g, 2, u" S00002 "_s, u"4"_s, u"1"_s, u"1"_s);

    // Goods already on line 2 while the cursor stands on line 5: refused,
    // the code named, nothing placed (not even the other goods).
    TFillResult r = FillPickedGoods(g, goods, {0, 1}, u"JH"_s, 5, context());
    QCOMPARE(r.outcome, TFillResult::frRefused);
    QCOMPARE(SameGoodsMessage(r.code), u"表格中已存在相同编码的货品信息，请重新选择。编码：S00002"_s);
    QVERIFY(g.IsBlank(C::Code, 1));
    QVERIFY(g.IsBlank(C::Code, 5));

    // The same pick with the cursor on line 2 overwrites line 2.
    r = FillPickedGoods(g, goods, {1}, u"jh"_s, 2, context());
    QCOMPARE(r.outcome, TFillResult::frFilled);
    // The line is written anew and not merged: the spaces are gone from the code, and the quantity
    // 4 is back to 1. The kind is accepted in small letters as well.
    QCOMPARE(g.Cells(C::Code, 2), u"S00002"_s);
    QCOMPARE(g.Cells(C::Qty, 2), u"1"_s);

    // With SameRec the goods may stand twice.
    r = FillPickedGoods(g, goods, {1}, u"JH"_s, 5, context(true));
    QCOMPARE(r.outcome, TFillResult::frFilled);
    QCOMPARE(g.Cells(C::Code, 5), u"S00002"_s);
}

void BillInputRulesTest::pickFillsByKind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("cosPrice");
    QTest::addColumn<QStringList>("cells"); // "col=text" expected on the line
    QTest::addColumn<QList<int>>("blank");  // columns left empty

    // Columns 9 and 10 stay blank because filling does not compute; discounted price and amount
    // come from ComputeTradingLines afterwards.
    QTest::newRow("purchase") << u"JH"_s << false
                              << QStringList{u"1=S00001"_s, u"2=商品1"_s, u"3=红"_s, u"4=A4"_s, u"5=个"_s, u"6=1"_s,
                                             u"7=1.25"_s, u"8=0.85"_s, u"11=备注1"_s}
                              << QList<int>{9, 10};
    // The cost callback's 3.3333 takes the place of SpPrice 1.25, while the discount is still
    // filled from fjk.
    QTest::newRow("purchase at cost") << u"JH"_s << true << QStringList{u"7=3.3333"_s, u"8=0.85"_s}
                                      << QList<int>{9, 10};
    QTest::newRow("purchase return at cost") << u"TH"_s << true << QStringList{u"7=3.3333"_s, u"11=备注1"_s}
                                             << QList<int>{};
    // Sales take SpOutPrice, 10 + 1 and .5 for the first goods, even with the cost setting on.
    QTest::newRow("sale ignores the cost setting") << u"SX"_s << true
                                                   << QStringList{u"7=11.5"_s, u"8=0.85"_s, u"11=备注1"_s}
                                                   << QList<int>{};
    QTest::newRow("sales return") << u"ST"_s << false << QStringList{u"7=11.5"_s} << QList<int>{};
    // Stock kinds have no discount: column 8 is left for the computed amount, and the note moves
    // from 11 to 9.
    QTest::newRow("other stock-in at cost") << u"RK"_s << true << QStringList{u"7=3.3333"_s, u"9=备注1"_s}
                                            << QList<int>{8};
    QTest::newRow("other stock-out") << u"CK"_s << false << QStringList{u"7=11.5"_s, u"9=备注1"_s} << QList<int>{8};
    // Column 7 holds a price for the other kinds and the book quantity here, taken from SpCount.
    // Column 8 is the difference and waits for ComputeStockDifferences.
    QTest::newRow("stocktaking") << u"PD"_s << false << QStringList{u"6=1"_s, u"7=7.5"_s, u"9=备注1"_s}
                                 << QList<int>{8};
    QTest::newRow("unknown kind writes nothing") << u"XX"_s << false << QStringList{}
                                                 << QList<int>{1, 2, 6, 7};
}

void BillInputRulesTest::pickFillsByKind()
{
    QFETCH(QString, kind);
    QFETCH(bool, cosPrice);
    QFETCH(QStringList, cells);
    QFETCH(QList<int>, blank);

    TRecordSet goods;
    fillGoods(goods);
    // The trading grid serves the stock kinds too: its 12 columns cover the highest column
    // checked, and the expectations name columns by number.
    TBillGridData g = tradingGrid();
    FillPickedGoods(g, goods, {0}, kind, 3, context(false, cosPrice));
    for (const QString& c : cells) {
        // Splits at the first equals sign: the column number before it, the whole rest as the
        // expected text.
        const int col = c.section(u'=', 0, 0).toInt();
        QCOMPARE(g.Cells(col, 3), c.section(u'=', 1));
    }
    for (int col : blank)
        QVERIFY2(g.IsBlank(col, 3), qPrintable(QString::number(col)));
}

void BillInputRulesTest::pickRunsOutOfLines()
{
    TRecordSet goods;
    fillGoods(goods);
    TBillGridData g = tradingGrid(3);
    putLine(g, 2, u"X"_s, u"1"_s, u"1"_s, u"1"_s);
    const TFillResult r = FillPickedGoods(g, goods, {2, 0, 1}, u"SX"_s, 2, context());
    // The goods that fit stay placed and the rest is dropped: S00003 and S00001 are in, S00002
    // found no line. The outcome lets the form tell the user.
    QCOMPARE(r.outcome, TFillResult::frTruncated);
    QCOMPARE(r.placed, 2);
    // In the picker's order onto the free lines from the top.
    QCOMPARE(g.Cells(C::Code, 1), u"S00003"_s);
    QCOMPARE(g.Cells(C::Code, 2), u"X"_s);
    QCOMPARE(g.Cells(C::Code, 3), u"S00001"_s);
}

void BillInputRulesTest::scanAddsOneOrTakesFirstEmptyLine()
{
    TRecordSet goods;
    fillGoods(goods);
    TBillGridData g = tradingGrid(3);
    putLine(g, 2, u"S00002"_s, u"2.5"_s, u"1"_s, u"1"_s);

    // Goods in the grid: its quantity rises by 1, whatever SameRec says.
    TScanResult r = PlaceScannedGoods(g, goods, 1, u"JH"_s, context(true));
    // 2.5 + 1 = 3.5: the fraction is kept, and no second line is opened even though sameRec would
    // allow one.
    QCOMPARE(r.outcome, TScanResult::srIncremented);
    QCOMPARE(g.Value(C::Qty, 2).ToString(), u"3.5"_s);
    g.SetCells(C::Qty, 2, u"abc"_s); // unreadable counts as 0
    PlaceScannedGoods(g, goods, 1, u"JH"_s, context());
    QCOMPARE(g.Cells(C::Qty, 2), u"1"_s);

    // New goods: the first empty line, with no note.
    r = PlaceScannedGoods(g, goods, 0, u"JH"_s, context());
    QCOMPARE(r.outcome, TScanResult::srPlaced);
    QCOMPARE(r.row, 1);
    QCOMPARE(g.Cells(C::Code, 1), u"S00001"_s);
    QCOMPARE(g.Cells(C::Discount, 1), u"0.85"_s);
    // A pick would have copied the note of the goods into this column; a scan leaves it blank.
    QVERIFY(g.IsBlank(C::Note, 1));
    PlaceScannedGoods(g, goods, 2, u"JH"_s, context());
    QCOMPARE(g.Cells(C::Code, 3), u"S00003"_s);

    // Grid full.
    TBillGridData full = tradingGrid(1);
    putLine(full, 1, u"X"_s, u"1"_s, u"1"_s, u"1"_s);
    // X is another code, so there is no quantity to raise and no empty line to take.
    QCOMPARE(PlaceScannedGoods(full, goods, 0, u"JH"_s, context()).outcome, TScanResult::srFull);
}

JXC_TEST(BillInputRulesTest)

} // namespace tst_BillInputRulesTest
#include "tst_BillInputRulesTest.moc"
