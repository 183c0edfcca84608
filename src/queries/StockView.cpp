#include "queries/StockView.h"

#include "core/OpLog.h"
#include "basicinfo/GoodsRules.h"
#include "core/db/EngineChecks.h"
#include "core/db/MoneyInput.h"
#include "core/db/TAdoStatement.h"
#include "core/db/TTransaction.h"
#include "documents/GoodsLock.h"
#include "framework/BillInputRules.h"
#include "framework/SearchClause.h"

#include <QMap>
#include <QSqlQuery>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

struct TSearchItem {
    QString item;
    QString column;
};

const QList<TSearchItem>& searchItems()
{
    static const QList<TSearchItem> items = {
        {u"商品编码"_s, u"SpCode"_s}, {u"商品名称"_s, u"SpName"_s}, {u"规格型号"_s, u"SpKg"_s},
        {u"计量单位"_s, u"SpDW"_s},   {u"商品条码"_s, u"SpSn"_s},   {u"商品颜色"_s, u"SpColor"_s},
        {u"商品备注"_s, u"SpNote"_s},
    };
    return items;
}

// The reviewed purchase lines of a goods, the last one first.
const QString kLastPurchaseSql =
    u"SELECT b.JKPrice FROM CKJH a JOIN CKJH_2 b ON a.BillCode = b.BillCode "
    "WHERE a.IsSH = 1 AND b.SpCode = :sCode "
    "ORDER BY CASE WHEN a.InputDate IS NULL THEN 1 ELSE 0 END, a.InputDate DESC, a.BillCode DESC, b.SH DESC NULLS LAST "
    "LIMIT 1"_s;
const QString kSetCostSql = u"UPDATE ZlSpInfo SET SpCosPrice = :spprice WHERE SpCode = :sCode"_s;
const QString kSetPresetSql = u"UPDATE ZlSpInfo SET SpCosPrice = SpPrice WHERE SpCode = :sCode"_s;

// The codes once each goods (codes compared as the account set compares
// them), in the order the goods are locked in.
QStringList inCodeOrder(const QStringList& codes, TEngine engine)
{
    QMap<QString, QString> byKey;
    for (const QString& c : codes)
        if (!c.trimmed().isEmpty() && !byKey.contains(GoodsCodeKey(c, engine)))
            byKey.insert(GoodsCodeKey(c, engine), c.trimmed());
    return byKey.values();
}

void requireOne(int changed, const QString& code)
{
    if (changed != 1)
        throw EDatabaseError(StockViewTexts::Gone(code));
}

// Sets a goods' cost by `set` (the changed rows it returns), with the
// log's row of its old and new cost, in one transaction.
template <class F>
void setCost(TAdoConnection& con, const QString& code, F&& set)
{
    oplog::InOneTransaction(con, [&] {
        oplog::TRecordLog log(con, u"ZlSpInfo"_s, u"SpCode"_s, code);
        requireOne(set(), code);
        log.Write(u"设置成本价"_s, code);
    });
}

std::optional<Money> firstPrice(QSqlQuery& q)
{
    if (!q.next())
        return std::nullopt;
    return Money::fromVariant(q.value(0));
}

} // namespace

QString StockViewTexts::Gone(const QString& code)
{
    return u"商品编码： %1 的商品已不存在，请点刷新按钮获取最新数据。"_s.arg(code);
}

TStockCondition StockAllCondition() { return {}; }

TStockCondition StockClassCondition(const QList<int>& classIds)
{
    if (classIds.isEmpty())
        return {};
    return {GoodsClassWhere(classIds), {}};
}

QStringList StockSearchItems()
{
    QStringList out;
    for (const TSearchItem& i : searchItems())
        out << i.item;
    return out;
}

QString StockSearchColumn(const QString& item)
{
    for (const TSearchItem& i : searchItems())
        if (i.item == item)
            return i.column;
    return QString();
}

TStockCondition StockSearchCondition(const QString& item, const QString& keyword, bool exact)
{
    if (keyword.trimmed().isEmpty())
        return {};
    const QString column = StockSearchColumn(item);
    if (column.isEmpty())
        return {u" WHERE 1=0"_s, {}};
    const TSearchClause c = BuildSearchClause(column, item, keyword, exact);
    if (c.kind != TSearchClause::skClause)
        return {u" WHERE 1=0"_s, {}};
    return {c.where, c.params};
}

namespace {

// A goods whose cost times stock lies beyond the stored range (a cost set
// before typed values were bounded) gets no 库存金额 rather than ending the
// listing at its row: the product is asked only for goods where it fits,
// judged in floating point well inside the range. A whole stock times the
// cost is exact without rounding and is multiplied as it stands; MMUL (the
// rounding to ten-thousandths) is asked only for part stocks: on the server
// it is a function call that costs more than the rest of the listing, and
// the footer's sum over the listing and the overview's stock value would
// call it for every goods.
const QString kStockMoneyInRange = u"ABS(CAST(SpCosPrice AS DOUBLE PRECISION) * SpCount) < 9.2e22"_s;
const QString kStockMoney = u"CASE WHEN "_s + kStockMoneyInRange +
                            u" THEN CASE WHEN SpCount % 10000 = 0 THEN (SpCount / 10000) * SpCosPrice "
                            "ELSE MMUL(SpCosPrice, SpCount) END END"_s;

// The goods the listing shows under the settings.
QString listedGoods(const TStockCondition& condition, int showZero, int spState)
{
    QString where = condition.where.isEmpty() ? u" WHERE 1=1"_s : condition.where;
    if (showZero != 0)
        where += u" AND SpCount <> 0"_s;
    if (spState == 1)
        where += u" AND SpState = '启用'"_s;
    return where;
}

} // namespace

TStockQuery StockQuery(const TStockCondition& condition, int showZero, int spState)
{
    TStockQuery q;
    q.sql = u"SELECT SpCode, SpColor, SpName, SpKg, SpDW, SpPinPai, SpCosPrice, "_s + kStockMoney +
            u" AS SpMoney, SpSn, SpPrice, SpOutPrice, SpLow, SpHi, SpCount, SpNote, K.TopID AS SpTopClassID, "
            "K.ClsName AS SpTopClass "
            "FROM ZlSpInfo LEFT JOIN "_s +
            GoodsTopClassTable(u"K"_s) + u" ON K.MainID = ZlSpInfo.SpClass"_s;
    q.sql += listedGoods(condition, showZero, spState);
    q.sql += u" ORDER BY SpCode"_s;
    q.params = condition.params;
    return q;
}

TStockQuery StockValueQuery(int showZero, int spState)
{
    return {u"SELECT COALESCE(SUM("_s + kStockMoney + u"), 0) AS SpMoney FROM ZlSpInfo"_s +
                listedGoods(StockAllCondition(), showZero, spState),
            {}};
}

TChartDef StockChart()
{
    TChartDef c;
    c.category = u"SpTopClass"_s;
    c.key = u"SpTopClassID"_s;
    c.categoryTitle = u"商品类别"_s;
    c.valueTitle = u"库存金额"_s;
    c.series = {ChartBars(u"库存金额"_s, u"SpMoney"_s)};
    c.share = true;
    return c;
}

QString StockMoneyOutOfRange(const TRecordSet& rs)
{
    if (!rs.Active())
        return {};
    constexpr int kShown = 10;
    QStringList goods;
    qint64 count = 0;
    if (rs.AllFetched()) {
        for (int row = 0; row < rs.RecordCount(); ++row) {
            const bool costAndStock =
                !rs.FieldAt(row, u"SpCosPrice"_s).IsNull() && !rs.FieldAt(row, u"SpCount"_s).IsNull();
            if (costAndStock && rs.FieldAt(row, u"SpMoney"_s).IsNull()) {
                if (goods.size() < kShown)
                    goods << rs.FieldAt(row, u"SpCode"_s).AsString() + u' ' + rs.FieldAt(row, u"SpName"_s).AsString();
                ++count;
            }
        }
    } else {
        // The rows not read yet are asked of the engine: the listing's own
        // statement, its first goods in the listing's order and their count.
        // A goods without 库存金额 is one whose cost times stock is out of
        // the range the listing judges, asked as such: the listing's money
        // column is then not worked out for every goods (on the server a
        // function call per goods that costs more than the rest).
        QSqlQuery q = rs.Connection()->Exec(
            u"SELECT SpCode, SpName, COUNT(*) OVER () FROM (%1) q "
            "WHERE SpCosPrice IS NOT NULL AND SpCount IS NOT NULL AND NOT (%2) ORDER BY SpCode LIMIT %3"_s
                .arg(rs.CommandText(), kStockMoneyInRange)
                .arg(kShown),
            rs.Params());
        while (q.next()) {
            goods << q.value(0).toString() + u' ' + q.value(1).toString();
            count = q.value(2).toLongLong();
        }
        CheckReadEnd(*rs.Connection(), q);
    }
    if (goods.isEmpty())
        return {};
    QString text = u"以下商品的成本均价乘以库存数量超出允许范围，库存金额无法计算，请重新设置其成本价：\n"_s +
                   goods.join(u'\n');
    if (count > goods.size())
        text += u"\n……共 %1 种商品"_s.arg(count);
    return text;
}

QStringList StockListedCodes(const TRecordSet& rs)
{
    QStringList codes;
    if (!rs.Active())
        return codes;
    if (rs.AllFetched()) {
        for (int row = 0; row < rs.RecordCount(); ++row)
            codes << rs.FieldAt(row, u"SpCode"_s).AsString();
        return codes;
    }
    // The codes alone, not every column of the rows still unread.
    QSqlQuery q = rs.Connection()->Exec(u"SELECT SpCode FROM (%1) q"_s.arg(rs.CommandText()), rs.Params());
    while (q.next())
        codes << q.value(0).toString();
    CheckReadEnd(*rs.Connection(), q);
    return codes;
}

namespace {
// A limit rounded to whole units, ties to even (0.5 is 0, 1.5 is 2).
int64_t wholeUnits(Money m) { return RoundHalfEvenDiv(m.raw(), Money::Scale); }
} // namespace

TStockColour StockCellColour(Money stock, Money low, Money high, const QString& threshold, bool warningOn,
                             int showBlue, int showGreen)
{
    TStockColour c = TStockColour::Black;
    if (warningOn && !threshold.trimmed().isEmpty()) {
        const std::optional<Money> t = Money::Parse(threshold.trimmed());
        if (t && stock < *t)
            c = TStockColour::Red;
    }
    if (showBlue == 1 && wholeUnits(high) != 0 && stock > high)
        c = TStockColour::Blue;
    if (showGreen == 1 && wholeUnits(low) != 0 && stock < low)
        c = TStockColour::Green;
    return c;
}

// --- cost prices ---------------------------------------------------------------

CostService::TResult CostService::SetCustomPrice(const QString& code, const QString& text)
{
    bool tooLarge = false;
    const std::optional<Money> price = MoneyInput::Parse(text.trimmed(), &tooLarge);
    if (tooLarge)
        return crTooLarge;
    if (!price || *price < Money())
        return crBadNumber;
    setCost(con_, code, [&] { return con_.Execute(kSetCostSql, {{u"spprice"_s, price->toVariant()}, {u"sCode"_s, code}}); });
    return crDone;
}

void CostService::SetPresetPrice(const QString& code)
{
    setCost(con_, code, [&] { return con_.Execute(kSetPresetSql, {{u"sCode"_s, code}}); });
}

std::optional<Money> CostService::LastPurchasePrice(const QString& code)
{
    QSqlQuery q = con_.Exec(kLastPurchaseSql, {{u"sCode"_s, code}});
    return firstPrice(q);
}

CostService::TResult CostService::SetLastPurchasePrice(const QString& code)
{
    // The goods locked before its last price is read: a review of a newer
    // purchase either is counted or waits until the price is written.
    const int set = inTransaction([&] {
        LockGoodsRows(con_, {code});
        const std::optional<Money> price = LastPurchasePrice(code);
        if (!price)
            return 0;
        setCost(con_, code,
                [&] { return con_.Execute(kSetCostSql, {{u"spprice"_s, price->toVariant()}, {u"sCode"_s, code}}); });
        return 1;
    });
    return set == 0 ? crNoPurchase : crDone;
}

template <class F>
int CostService::inTransaction(F&& body)
{
    TTransaction tx(con_);
    const int n = body();
    tx.Commit();
    return n;
}

int CostService::BatchPresetPrice(const QStringList& codes)
{
    const QStringList ordered = inCodeOrder(codes, con_.Engine());
    // Prepared outside the transaction, so that they are released after
    // its end whatever way it ends.
    TAdoStatement upd(con_, kSetPresetSql);
    return inTransaction([&] {
        for (const QString& code : ordered)
            setCost(con_, code, [&] { return upd.Execute({{u"sCode"_s, code}}); });
        return int(ordered.size());
    });
}

int CostService::BatchLastPurchasePrice(const QStringList& codes)
{
    const QStringList ordered = inCodeOrder(codes, con_.Engine());
    TAdoStatement last(con_, kLastPurchaseSql);
    TAdoStatement upd(con_, kSetCostSql);
    return inTransaction([&] {
        // Every goods locked before any last price is read, as the single
        // item does.
        LockGoodsRows(con_, ordered);
        int changed = 0;
        for (const QString& code : ordered) {
            const std::optional<Money> price = firstPrice(last.Exec({{u"sCode"_s, code}}));
            if (!price)
                continue;
            setCost(con_, code, [&] { return upd.Execute({{u"spprice"_s, price->toVariant()}, {u"sCode"_s, code}}); });
            ++changed;
        }
        return changed;
    });
}
