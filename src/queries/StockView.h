#pragma once
// The stock view without widgets: the listing's query, the colour of a
// row, and the setting of cost prices (SpCosPrice) by hand, from the
// goods' preset purchase price or from its last purchase.
//
//   TStockQuery q = StockQuery(StockClassCondition(ClassKeysUnder(node)), gShowZero, gSpState);
//   rs.Open(con, q.sql, q.params);
//
// Every value the operator typed reaches the database as a parameter; the
// column of a search comes from the fixed map of the field choice.
#include "core/db/Money.h"
#include "core/db/TAdoConnection.h"
#include "core/db/TRecordSet.h"
#include "framework/ChartData.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The condition of a listing: "" (every goods) or " WHERE ...", and the
// parameters it names.
struct TStockCondition {
    QString where;
    TParams params;
};

// Every goods.
TStockCondition StockAllCondition();
// The goods of the given classes (a class node and every node below it);
// none (the root): every goods.
TStockCondition StockClassCondition(const QList<int>& classIds);
// The search bar: `item` one of StockSearchItems, `keyword` what was typed
// (trimmed), `exact` equality instead of "contains". A blank keyword lists
// every goods; an item that is not in the map lists none.
TStockCondition StockSearchCondition(const QString& item, const QString& keyword, bool exact);

// The items of the field choice, in order (商品编码 first).
QStringList StockSearchItems();
// The column of an item ("商品条码" -> "SpSn"), or "" for none.
QString StockSearchColumn(const QString& item);

struct TStockQuery {
    QString sql;
    TParams params;
};
// The listing: every column of ZlSpInfo the page shows, 库存金额 as
// MMUL(SpCosPrice, SpCount) named SpMoney, the goods' top-level class as
// SpTopClassID and its name as SpTopClass (both empty without a class),
// under the condition; with
// `showZero` not 0 the goods without stock are left out, with `spState` 1
// the goods not in use. In code order.
TStockQuery StockQuery(const TStockCondition& condition, int showZero, int spState);
// The sum of 库存金额 over the listing of every goods under the same
// settings (one row, SpMoney), without the listing's class and order.
TStockQuery StockValueQuery(int showZero, int spState);
// The chart under the listing: 库存金额 per top-level class ("未分类" for
// goods without one), each bar with its share of the whole; two classes of
// one name are two bars, each named with its number.
TChartDef StockChart();
// After a listing: the warning that names the goods whose 库存金额 could not
// be computed (cost times stock beyond the stored range; the listing shows
// them with it empty), "" when there are none. Rows not read yet count too
// (asked of the engine).
QString StockMoneyOutOfRange(const TRecordSet& rs);
// The codes of every goods of the listing, in its order, the rows not read
// yet included: what the batch cost settings change.
QStringList StockListedCodes(const TRecordSet& rs);

// The colour of a goods' row.
enum class TStockColour { Black, Red, Blue, Green };
// In this order, a later rule replacing an earlier one:
//  red    `warningOn`, `threshold` not blank and a number, stock below it;
//  blue   `showBlue` 1, the upper limit rounded half to even not 0, stock above the limit;
//  green  `showGreen` 1, the lower limit rounded half to even not 0, stock below the limit.
// A threshold that is no number marks nothing.
TStockColour StockCellColour(Money stock, Money low, Money high, const QString& threshold, bool warningOn,
                             int showBlue, int showGreen);

// The setting of cost prices on ZlSpInfo, by goods code. A change from the
// last purchase, single or batch, is one transaction that locks its goods
// (in code order, as reviews lock them) before it reads their last
// purchases, so that a purchase reviewed meanwhile is either read or
// reviewed after the write, never overwritten by an older price. A batch
// is one transaction over the goods in code order and changes all of them
// or, on an error, none. Database errors raise EDatabaseError; a goods
// that no longer exists raises it too (nothing was changed for it).
class CostService {
public:
    explicit CostService(TAdoConnection& con) : con_(con) {}

    enum TResult {
        crDone,
        crBadNumber,   // the price is blank, no number or negative: "请输入合法数字。"
        crTooLarge,    // beyond the bound of typed values: MoneyTexts::InputTooLarge
        crNoPurchase,  // no reviewed purchase line of the goods: "没有采购进货记录"
    };

    // The price as typed ("12.5"), read as a four-place decimal within the
    // bound of typed values.
    TResult SetCustomPrice(const QString& code, const QString& text);
    // SpCosPrice = SpPrice.
    void SetPresetPrice(const QString& code);
    // SpCosPrice = the last purchase price.
    TResult SetLastPurchasePrice(const QString& code);
    // The JKPrice of the goods' reviewed purchase line with the latest
    // InputDate of its document (ties: the higher BillCode, then the higher
    // SH); none without a reviewed purchase line.
    std::optional<Money> LastPurchasePrice(const QString& code);

    // The batches; they return the number of goods changed. The last
    // purchase batch skips goods without a reviewed purchase line.
    int BatchPresetPrice(const QStringList& codes);
    int BatchLastPurchasePrice(const QStringList& codes);

private:
    template <class F>
    int inTransaction(F&& body);

    TAdoConnection& con_;
};

// The texts of the cost menu.
namespace StockViewTexts {
inline const QString BadNumber = QStringLiteral("请输入合法数字。");
inline const QString NoPurchase = QStringLiteral("没有采购进货记录");
// A goods deleted by another workstation meanwhile.
QString Gone(const QString& code);
} // namespace StockViewTexts
