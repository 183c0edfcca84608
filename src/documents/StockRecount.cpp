#include "documents/StockRecount.h"

#include "core/OpLog.h"
#include "core/db/EngineChecks.h"
#include "core/db/TTransaction.h"
#include "core/UnitDm.h"
#include "documents/StockMoves.h"
#include "documents/TradingSave.h"
#include "framework/SystemInit.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Every goods' reviewed stock as rows (c, n). Every goods takes part
// through a member of its own with 0, so that the grouped sums name every
// goods and one without reviewed lines gets 0. Codes group and match as
// the code columns compare: without letter case.
QString reviewedStockSql()
{
    return QStringLiteral("SELECT c, SUM(q) AS n FROM (SELECT SpCode AS c, 0 AS q FROM ZlSpInfo UNION ALL "
                          "SELECT m.SpCode, m.Qty FROM (%1) m) s GROUP BY c")
        .arg(ReviewedStockMovesSql());
}

// Inside the transaction just begun, holds the goods against every review
// until it ends (a file account set took its write lock at the begin).
void lockGoodsTable(TAdoConnection& con)
{
    if (const QString lock = con.Dialect().LockTable(QStringLiteral("ZlSpInfo")); !lock.isEmpty())
        con.Execute(lock);
}

// The server writes only the goods whose count changes (a row written is a
// new row version there, and most counts are right): one statement reads
// the reviewed stock once, writes the changed counts and says, from the
// goods as they were before it, how many goods there are, how many the
// reviewed stock names and how many it changes; every goods must be named
// and every change written.
int serverStockRecount(TAdoConnection& con)
{
    const QString sql = QStringLiteral(
        "WITH v AS MATERIALIZED (%1), "
        "w AS (UPDATE ZlSpInfo SET SpCount = v.n FROM v "
        "WHERE ZlSpInfo.SpCode = v.c AND ZlSpInfo.SpCount IS DISTINCT FROM v.n RETURNING 1) "
        "SELECT (SELECT COUNT(*) FROM w), (SELECT COUNT(*) FROM ZlSpInfo WHERE SpCode IS NOT NULL), "
        "COUNT(*), COUNT(*) FILTER (WHERE g.SpCount IS DISTINCT FROM v.n) "
        "FROM ZlSpInfo g JOIN v ON g.SpCode = v.c")
                            .arg(reviewedStockSql());
    TTransaction tx(con);
    lockGoodsTable(con);
    qint64 written = 0, goods = 0, named = 0, changed = 0;
    {
        QSqlQuery q = con.Exec(sql);
        if (!q.next())
            throw EDatabaseError(QStringLiteral("核算库存没有得到结果。"));
        written = q.value(0).toLongLong();
        goods = q.value(1).toLongLong();
        named = q.value(2).toLongLong();
        changed = q.value(3).toLongLong();
    }
    if (named != goods || written != changed)
        throw EDatabaseError(QStringLiteral("商品的库存没有全部更新（%1 / %2）。").arg(named).arg(goods));
    tx.Commit();
    return int(named);
}

} // namespace

int StockRecount(TAdoConnection& con)
{
    if (con.Engine() == TEngine::Server)
        return serverStockRecount(con);
    const QString sql =
        QStringLiteral("UPDATE ZlSpInfo SET SpCount = v.n FROM (%1) v WHERE ZlSpInfo.SpCode = v.c").arg(reviewedStockSql());
    TTransaction tx(con);
    lockGoodsTable(con);
    oplog::TColumnLog log(con, QStringLiteral("ZlSpInfo"), QStringLiteral("SpCode"), QStringLiteral("SpCount"));
    const int goods = con.Scalar(QStringLiteral("SELECT COUNT(*) FROM ZlSpInfo WHERE SpCode IS NOT NULL")).toInt();
    const int set = con.Execute(sql);
    if (set != goods)
        throw EDatabaseError(QStringLiteral("商品的库存没有全部更新（%1 / %2）。").arg(set).arg(goods));
    log.Write(QStringLiteral("重算库存"));
    tx.Commit();
    return set;
}

QStringList StoreUnheldStockAsOpening(TAdoConnection& con, const QDate& date, const QString& operMan)
{
    const QString sql = QStringLiteral("SELECT g.SpCode, g.SpName, g.SpColor, g.SpKg, g.SpDw, g.SpCount, g.SpCosPrice, v.n "
                                       "FROM ZlSpInfo g JOIN (%1) v ON g.SpCode = v.c ORDER BY g.SpCode")
                            .arg(reviewedStockSql());
    const TTradingKind& kind = TradingKind(tkStockIn);
    const auto store = [&]() -> QStringList {
        lockGoodsTable(con);
        QList<TStockLine> lines;
        {
            QSqlQuery q = con.Exec(sql);
            while (q.next()) {
                const Money unheld = Money::fromVariant(q.value(5)) - Money::fromVariant(q.value(7));
                if (unheld.isZero())
                    continue;
                TStockLine l;
                l.spCode = q.value(0).toString().trimmed();
                l.spName = q.value(1).toString().trimmed();
                l.spColor = q.value(2).toString().trimmed();
                l.spKg = q.value(3).toString().trimmed();
                l.spDw = q.value(4).toString().trimmed();
                l.qty = unheld;
                l.price = Money::fromVariant(q.value(6));
                l.money = l.qty.Mul(l.price);
                lines << l;
            }
            // A read that fails part way must not pass for the end.
            CheckReadEnd(con, q);
        }
        QStringList codes;
        for (qsizetype from = 0; from < lines.size(); from += kOpeningLinesPerBill) {
            QList<TStockLine> part = lines.mid(from, kOpeningLinesPerBill);
            TStockHeader h;
            h.date = date;
            h.handler = operMan;
            h.operMan = operMan;
            h.inOutType = kOpeningStockType;
            h.note = kOpeningStockType;
            for (qsizetype i = 0; i < part.size(); ++i) {
                part[i].sh = int(i) + 1;
                h.billQty += part[i].qty;
                h.billMoney += part[i].money;
            }
            codes << StoreReviewedStockBill(con, kind, h, part, operMan);
        }
        return codes;
    };
    try {
        // Inside the caller's transaction (the initialisation's) it is part
        // of that one: the caller commits or rolls back.
        if (con.InTransaction())
            return store();
        // A file account set takes its write lock at the begin.
        QStringList codes;
        Tdm::StoreNewDocuments(con, [&] { codes = store(); });
        return codes;
    } catch (const EDatabaseError&) {
        throw;
    } catch (const std::exception& e) {
        // A quantity or amount beyond what can be held (StoreNewDocuments
        // rolled its own transaction back).
        throw EDatabaseError(QStringLiteral("保留的库存数量或金额超出了可以记录的范围（%1）。")
                                 .arg(QString::fromUtf8(e.what())));
    }
}

namespace {

// The initialisation that clears stock documents and keeps the stock writes
// the stock down as of the day it runs.
const bool keptStockRecorded = (RegisterKeptStockRecorder([](TAdoConnection& con, const QStringList& cleared,
                                                             const QString& operMan) -> QStringList {
                                    for (const TStockMoveKind& k : StockMoveKinds())
                                        if (cleared.contains(k.headerTable, Qt::CaseInsensitive))
                                            return StoreUnheldStockAsOpening(con, QDate::currentDate(), operMan);
                                    return {};
                                }),
                                true);

} // namespace
