#include "documents/CountImport.h"

#include "core/db/TAdoConnection.h"
#include "framework/BillInputRules.h"

#include <QHash>
#include <QSqlQuery>
#include <algorithm>

using namespace Qt::StringLiterals;
namespace C = StockCol;

std::optional<Money> ParseCountQuantity(const QString& text)
{
    if (text.contains(u',') || text.contains(u'，'))
        return std::nullopt;
    return Money::Parse(text);
}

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
        g.note = q.value(5).toString();
        g.count = Money::fromVariant(q.value(6));
        return g;
    };
}

TCountFillResult FillStocktakingFromCounts(TBillGridData& grid, const QList<TCountRow>& rows,
                                           const TCountGoodsLookup& lookup, const QString& countFormat)
{
    struct Resolved {
        int row;
        QString barcode;
        QString qty;
        std::optional<TCountGoods> goods;
    };
    // Every lookup before the grid changes: a failing one leaves it whole.
    QList<Resolved> resolved;
    QHash<QString, std::optional<TCountGoods>> known;
    for (const TCountRow& r : rows) {
        const QString barcode = r.barcode.trimmed();
        if (barcode.isEmpty())
            continue;
        auto it = known.constFind(barcode);
        if (it == known.constEnd())
            it = known.insert(barcode, lookup(barcode));
        resolved << Resolved{r.row, barcode, r.qty.trimmed(), *it};
    }
    std::stable_sort(resolved.begin(), resolved.end(),
                     [](const Resolved& a, const Resolved& b) { return a.row < b.row; });

    for (int r = 1; r < grid.RowCount(); ++r)
        grid.ClearRow(r);
    grid.NumberRows();

    TCountFillResult res;
    QHash<QString, int> lineOf; // goods code without letter case -> its line
    for (const Resolved& r : resolved) {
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
        const QString key = g.code.toLower();
        if (const auto line = lineOf.constFind(key); line != lineOf.constEnd()) {
            const Money sum = grid.Value(C::Counted, *line) + *qty;
            grid.SetValue(C::Counted, *line, sum, countFormat);
            ++res.taken;
            continue;
        }
        if (r.row < 1 || r.row >= grid.RowCount()) {
            res.pastLastLineRows << r.row;
            continue;
        }
        grid.SetCells(C::Code, r.row, g.code);
        grid.SetCells(C::Name, r.row, g.name);
        grid.SetCells(C::Color, r.row, g.color);
        grid.SetCells(C::Kg, r.row, g.kg);
        grid.SetCells(C::Dw, r.row, g.dw);
        grid.SetCells(C::Counted, r.row, r.qty);
        grid.SetCells(C::Book, r.row, g.count.ToString());
        grid.SetCells(C::Note, r.row, g.note);
        lineOf.insert(key, r.row);
        ++res.taken;
    }
    return res;
}

QString CountFillReport(const TCountFillResult& r, int lastLine)
{
    if (r.notTaken() == 0)
        return QString();
    QStringList parts;
    if (!r.unknownRows.isEmpty()) {
        QString t = u"%1行的条码找不到对应的商品，条码：%2"_s.arg(r.unknownRows.size())
                        .arg(r.unknownBarcodes.join(u"、"_s));
        if (r.unknownBarcodeCount > r.unknownBarcodes.size())
            t += u"等%1个"_s.arg(r.unknownBarcodeCount);
        parts << t;
    }
    if (!r.pastLastLineRows.isEmpty())
        parts << u"%1行超出了盘点单的最后一行（第%2行），其商品不在已导入的行中"_s.arg(r.pastLastLineRows.size())
                     .arg(lastLine);
    if (!r.badQtyRows.isEmpty())
        parts << u"%1行的数量不是合法的数字"_s.arg(r.badQtyRows.size());
    return u"盘点机数据中有%1行没有导入盘点单：\n"_s.arg(r.notTaken()) + parts.join(u"；\n"_s) + u"。"_s;
}
