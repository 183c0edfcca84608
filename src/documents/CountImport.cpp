/*
 * Carries the rows of the count dialog into the stocktaking grid and words the outcome for the
 * operator. FillStocktakingFromCounts works in three passes: it resolves the barcodes through the
 * lookup it is given, computes the finished lines in memory, and only then writes the grid.
 * CountGoodsLookup supplies the lookup that reads the database, so the filling itself needs no
 * connection. The result keeps the rejected rows by reason, and CountFillReport turns them into
 * one text.
 */
#include "documents/CountImport.h"

#include "core/Progress.h"
#include "core/db/TAdoConnection.h"
#include "framework/BillInputRules.h"

#include <QHash>
#include <QSqlQuery>
#include <algorithm>

using namespace Qt::StringLiterals;
namespace SC = StockCol;

// The full-width comma is refused like the ASCII one before Money::Parse sees the text, so neither
// "1,5" nor "1，5" can be taken for a number.
std::optional<Money> ParseCountQuantity(const QString& text)
{
    if (text.contains(u',') || text.contains(u'，'))
        return std::nullopt;
    return Money::Parse(text);
}

// The returned function holds the connection by reference and runs one query per call, so it must
// not be used after con is gone.
TCountGoodsLookup CountGoodsLookup(TAdoConnection& con)
{
    return [&con](const QString& barcode) -> std::optional<TCountGoods> {
        QSqlQuery q = con.Exec(u"SELECT a.SpCode, a.SpName, a.SpColor, a.SpKg, a.SpDw, a.SpNote, a.SpCount "
                               "FROM ZlSpInfo a WHERE a.SpSn = :sCode ORDER BY a.SpCode"_s,
                               {{u"sCode"_s, barcode}});
        if (!q.next())
            return std::nullopt;
        TCountGoods g;
        g.code = q.value(0).toString().trimmed();
        g.name = q.value(1).toString().trimmed();
        g.color = q.value(2).toString().trimmed();
        g.kg = q.value(3).toString().trimmed();
        g.dw = q.value(4).toString().trimmed();
        // The note alone keeps its outer blanks; the other texts are trimmed.
        g.note = q.value(5).toString();
        g.count = Money::fromVariant(q.value(6));
        return g;
    };
}

TCountFillResult FillStocktakingFromCounts(TBillGridData& grid, const QList<TCountRow>& rows,
                                           const TCountGoodsLookup& lookup, const QString& countFormat, TEngine engine)
{
    struct Resolved {
        int row;
        QString barcode;
        QString qty;
        std::optional<TCountGoods> goods;
    };
    // Every lookup before the grid changes: a failing one leaves it whole.
    QList<Resolved> resolved;
    // Misses are remembered too, as an empty optional, so a barcode scanned on twenty rows costs
    // one lookup whether or not it names a goods.
    QHash<QString, std::optional<TCountGoods>> known;
    TProgress* work = TProgress::Current();
    if (work)
        work->SetStage(QStringLiteral("正在查找盘点的商品..."), rows.size());
    // The step is taken before blank barcodes are skipped, so the steps add up to the rows.size()
    // announced above.
    for (const TCountRow& r : rows) {
        if (work)
            work->Step();
        const QString barcode = r.barcode.trimmed();
        if (barcode.isEmpty())
            continue;
        auto it = known.constFind(barcode);
        if (it == known.constEnd())
            it = known.insert(barcode, lookup(barcode));
        resolved << Resolved{r.row, barcode, r.qty.trimmed(), *it};
    }
    // In row order the first row of a goods is its lowest one, and that row decides the line on
    // which later counts are added.
    std::stable_sort(resolved.begin(), resolved.end(),
                     [](const Resolved& a, const Resolved& b) { return a.row < b.row; });

    // The lines as they are to stand, worked out in full before the grid
    // changes, so that a sum too large to hold leaves it as it was.
    struct Line {
        int row;
        // Points into resolved, which must not be changed or sorted again while the lines are in
        // use.
        const TCountGoods* goods;
        QString qty;  // the first row's quantity text
        Money sum;    // the counts of every row of the goods
        bool summed;  // more than one row added up
    };
    QList<Line> lines;
    QHash<QString, qsizetype> lineOf; // the goods code's key -> its line
    TCountFillResult res;
    for (const Resolved& r : resolved) {
        // The quantity is judged before the goods, so a row with both faults is reported once, as
        // a bad quantity.
        const std::optional<Money> qty = ParseCountQuantity(r.qty);
        if (!qty) {
            res.badQtyRows << r.row;
            continue;
        }
        if (!r.goods) {
            res.unknownRows << r.row;
            if (!res.unknownBarcodes.contains(r.barcode)) {
                ++res.unknownBarcodeCount;
                if (res.unknownBarcodes.size() < kCountUnknownListed)
                    res.unknownBarcodes << r.barcode;
            }
            continue;
        }
        const TCountGoods& g = *r.goods;
        const QString key = GoodsCodeKey(g.code, engine);
        if (const auto at = lineOf.constFind(key); at != lineOf.constEnd()) {
            Line& line = lines[*at];
            int64_t sum = 0;
            if (__builtin_add_overflow(line.sum.raw(), qty->raw(), &sum)) {
                // A fresh result drops the rows tallied so far, so the caller gets the error
                // alone.
                TCountFillResult refused;
                refused.error = CountSumTooLargeText(g.code, line.row, r.row);
                return refused;
            }
            line.sum = Money::FromRaw(sum);
            line.summed = true;
            ++res.taken;
            continue;
        }
        if (r.row < 1 || r.row >= grid.RowCount()) {
            res.pastLastLineRows << r.row;
            continue;
        }
        lineOf.insert(key, lines.size());
        lines << Line{r.row, &g, r.qty, *qty, false};
        ++res.taken;
    }

    for (int r = 1; r < grid.RowCount(); ++r)
        grid.ClearRow(r);
    grid.NumberRows();
    for (const Line& line : lines) {
        const TCountGoods& g = *line.goods;
        grid.SetCells(SC::Code, line.row, g.code);
        grid.SetCells(SC::Name, line.row, g.name);
        grid.SetCells(SC::Color, line.row, g.color);
        grid.SetCells(SC::Kg, line.row, g.kg);
        grid.SetCells(SC::Dw, line.row, g.dw);
        // A goods counted once keeps its text as entered, "5.0" staying "5.0"; rows of "5.0" and
        // "3" give the value 8 in countFormat.
        if (line.summed)
            grid.SetValue(SC::Counted, line.row, line.sum, countFormat);
        else
            grid.SetCells(SC::Counted, line.row, line.qty);
        grid.SetCells(SC::Book, line.row, g.count.ToString());
        grid.SetCells(SC::Note, line.row, g.note);
    }
    return res;
}

QString CountSumTooLargeText(const QString& code, int firstRow, int row)
{
    return u"商品%1的盘点数量（第%2行起）加上第%3行后超出了可以记录的范围，盘点单没有改变，"
           "请检查这些行的数量。"_s.arg(code).arg(firstRow).arg(row);
}

namespace {

// The rows named by their numbers, the first ten of them: "第4、7、9行".
QString rowNumbers(const QList<int>& rows)
{
    QStringList shown;
    for (qsizetype i = 0; i < rows.size() && i < kCountUnknownListed; ++i)
        shown << QString::number(rows[i]);
    return u"第"_s + shown.join(u"、"_s) + (rows.size() > shown.size() ? u"行等"_s : u"行"_s);
}

} // namespace

QString CountFillReport(const TCountFillResult& r, int lastLine)
{
    // A refused filling also has no rejected rows and gives an empty report, so its error must be
    // looked at separately.
    if (r.notTaken() == 0)
        return QString();
    QStringList parts;
    if (!r.unknownRows.isEmpty()) {
        // The barcodes are put in last, so a percent sign within one is not taken for a place
        // marker.
        QString t = u"%1的条码找不到对应的商品（共%2行），条码：%3"_s.arg(rowNumbers(r.unknownRows))
                        .arg(r.unknownRows.size())
                        .arg(r.unknownBarcodes.join(u"、"_s));
        if (r.unknownBarcodeCount > r.unknownBarcodes.size())
            t += u"等%1个"_s.arg(r.unknownBarcodeCount);
        parts << t;
    }
    if (!r.pastLastLineRows.isEmpty())
        parts << u"%1超出了盘点单的最后一行（第%2行），其商品不在已导入的行中（共%3行）"_s
                     .arg(rowNumbers(r.pastLastLineRows))
                     .arg(lastLine)
                     .arg(r.pastLastLineRows.size());
    if (!r.badQtyRows.isEmpty())
        parts << u"%1的数量不是合法的数字（共%2行）"_s.arg(rowNumbers(r.badQtyRows)).arg(r.badQtyRows.size());
    return u"盘点机数据中有%1行没有导入盘点单：\n"_s.arg(r.notTaken()) + parts.join(u"；\n"_s) + u"。"_s;
}
