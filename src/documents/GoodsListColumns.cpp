/*
 * Builds the column lists of the goods document grids: a fixed run of columns whose fields and
 * titles are partly filled in from the kind, then the kind's own reordering. Both builders return
 * a new list by value, so a caller may change its copy without touching the kind. The swap works
 * on positions and therefore runs last, once the columns are all in place.
 */
#include "documents/GoodsListColumns.h"

QList<TKindListColumn> TradingListColumns(const TTradingKind& kind)
{
    // The swaps below depend on this order, and hidden columns take a place in it too: a kind that
    // swaps TheUnit trades it with the hidden UnitAddr, which changes nothing on screen until
    // UnitAddr is shown.
    QList<TKindListColumn> cols = {
        {QStringLiteral("BillCode"), QStringLiteral("单据编号"), 120},
        {QStringLiteral("dDate"), QStringLiteral("业务日期"), 80},
        {kind.handlerColumn, QStringLiteral("经办人"), 60},
        {QStringLiteral("UnitCode"), kind.partnerRole + QStringLiteral("编码"), 80},
        {QStringLiteral("TheUnit"), kind.partnerRole + QStringLiteral("名称"), 140},
        {QStringLiteral("UnitAddr"), QStringLiteral("联系地址"), 140, false},
        {QStringLiteral("UnitPhone"), QStringLiteral("联系电话"), 90, false},
        {QStringLiteral("UnitMan"), QStringLiteral("联系人"), 60, false},
        {QStringLiteral("DBillCode"), QStringLiteral("订单号码"), 90},
        {QStringLiteral("BillMoney"), QStringLiteral("单据金额"), 80},
        {QStringLiteral("GetedMoney"), kind.settledCaption, 80},
        {QStringLiteral("NoPay"), kind.openCaption, 80, false},
        {kind.noteColumn, QStringLiteral("摘要说明"), 140},
        {QStringLiteral("IsSH"), QStringLiteral("审核状态"), 60},
        {QStringLiteral("IsOver"), QString(), 40, false},
        {QStringLiteral("IsPrint"), QString(), 40, false},
        {QStringLiteral("OperMan"), QStringLiteral("操作员"), 60},
        {QStringLiteral("InputDate"), QStringLiteral("录入时间"), 130},
        {QStringLiteral("LastDate"), QStringLiteral("最后修改时间"), 130},
        {QStringLiteral("IsFp"), QStringLiteral("开票状态"), 60},
        {QStringLiteral("FpCode"), QStringLiteral("发票号码"), 90},
        {QStringLiteral("SHMan"), QStringLiteral("审核人"), 60},
        {QStringLiteral("MoneyType"), QStringLiteral("结算方式"), 70},
        {QStringLiteral("BillQty"), QStringLiteral("单据数量"), 70},
        {QStringLiteral("NotGetMoney"), QStringLiteral("优惠金额"), 80},
        {QStringLiteral("GetPay"), kind.getPayCaption, 80},
    };
    SwapKindListColumns(cols, kind);
    return cols;
}

QList<TKindListColumn> StockListColumns(const TTradingKind& kind)
{
    QList<TKindListColumn> cols = {
        {QStringLiteral("BillCode"), QStringLiteral("单据编号"), 120},
        {QStringLiteral("dDate"), QStringLiteral("业务日期"), 80},
        {kind.handlerColumn, QStringLiteral("经手人"), 60},
        {kind.noteColumn, QStringLiteral("摘要说明"), 140},
        {kind.remarkColumn, kind.remarkLabel, 140},
        {QStringLiteral("IsSH"), QStringLiteral("审核状态"), 60},
        {QStringLiteral("IsPrint"), QString(), 40, false},
        {QStringLiteral("OperMan"), QStringLiteral("操作员"), 60},
        {QStringLiteral("InputDate"), QStringLiteral("录入时间"), 130},
        {QStringLiteral("LastDate"), QStringLiteral("最后修改时间"), 130},
        {QStringLiteral("SHMan"), QStringLiteral("审核人"), 60},
    };
    // Appended before the swap so that a swap can reach them. The right-hand neighbour of SHMan
    // thus depends on the kind: InOutType with hasInOutType, BillQty with hasTotals alone, none
    // with neither.
    if (kind.hasInOutType)
        cols << TKindListColumn{QStringLiteral("InOutType"), kind.typeLabel, 80}
             << TKindListColumn{QStringLiteral("BillMoney"), QStringLiteral("单据金额"), 80};
    if (kind.hasTotals)
        cols << TKindListColumn{QStringLiteral("BillQty"), QStringLiteral("单据数量"), 70};
    SwapKindListColumns(cols, kind);
    return cols;
}

void SwapKindListColumns(QList<TKindListColumn>& cols, const TTradingKind& kind)
{
    // Names are taken in turn, each on the order the previous swap left, so a name given twice
    // moves its column two places.
    for (const QString& field : kind.listColumnsSwapped) {
        // Stops one short of the end: the last column has no neighbour and stays where it is. A
        // name that matches no column is passed over.
        for (int i = 0; i + 1 < cols.size(); ++i) {
            if (cols[i].field == field) {
                cols.swapItemsAt(i, i + 1);
                // Without this the column, now at i + 1, would match again on the next pass and be
                // carried to the end: A, B, C swapped on A must give B, A, C and not B, C, A.
                break;
            }
        }
    }
}
