#include "documents/StockRecount.h"

#include "documents/StockMoves.h"

int StockRecount(TAdoConnection& con)
{
    // Every goods takes part through a member of its own with 0, so that
    // the grouped sums name every goods and one without reviewed lines
    // gets 0. Codes group and match as the code columns compare: without
    // letter case.
    const QString sql =
        QStringLiteral("UPDATE ZlSpInfo SET SpCount = v.n FROM (SELECT c, SUM(q) AS n FROM ("
                       "SELECT SpCode AS c, 0 AS q FROM ZlSpInfo UNION ALL "
                       "SELECT m.SpCode, m.Qty FROM (%1) m) s GROUP BY c) v WHERE ZlSpInfo.SpCode = v.c")
            .arg(ReviewedStockMovesSql());
    try {
        con.BeginTrans(); // a file account set takes its write lock here
        if (con.DBType() == 929)
            con.Execute(QStringLiteral("LOCK TABLE ZlSpInfo IN EXCLUSIVE MODE"));
        const int goods = con.Scalar(QStringLiteral("SELECT COUNT(*) FROM ZlSpInfo WHERE SpCode IS NOT NULL")).toInt();
        const int set = con.Execute(sql);
        if (set != goods)
            throw EDatabaseError(QStringLiteral("商品的库存没有全部更新（%1 / %2）。").arg(set).arg(goods));
        con.CommitTrans();
        return set;
    } catch (...) {
        try {
            if (con.InTransaction())
                con.RollbackTrans();
        } catch (const EDatabaseError&) {
        }
        throw;
    }
}
