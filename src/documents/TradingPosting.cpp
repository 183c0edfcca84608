#include "documents/TradingPosting.h"

#include "core/db/SqlDialect.h"
#include "core/db/TAdoStatement.h"

#include <QList>
#include <stdexcept>

TStockCost ApplyTradingLine(TStockCost before, Money qty, Money amount, Money jkPrice, int sign, bool movesCost)
{
    const Money delta = sign >= 0 ? qty : -qty;
    const Money after = before.count + delta;
    if (!movesCost)
        return {after, before.cost};

    const Money C = before.count;
    const Money P = before.cost;
    Money cost;
    if (C.isZero())
        cost = jkPrice;
    else if (delta.raw() > 0 && C.raw() < 0)
        cost = jkPrice; // stock coming in onto a shortfall starts from the line's price
    else if (after.isZero() || after.raw() < 0)
        cost = P;
    else {
        // P × C is in units of 10^-8, the amount in 10^-4: bring it to 10^-8
        // and divide by N (10^-4) to land on 10^-4, rounded once.
        const __int128 num = __int128(P.raw()) * __int128(C.raw()) +
                             __int128(sign >= 0 ? amount.raw() : -amount.raw()) * __int128(Money::Scale);
        const int64_t r = RoundHalfEvenDiv(num, __int128(after.raw()));
        cost = r < 0 ? P : Money::FromRaw(r);
    }
    return {after, cost};
}

namespace {

struct TLine {
    QString spCode;
    Money qty, amount, jkPrice;
};

TPostingOutcome Outcome(TPostingResult r, const QString& message, TPostingBox box, const QString& detail = {})
{
    TPostingOutcome o;
    o.result = r;
    o.message = message;
    o.box = box;
    o.detail = detail;
    return o;
}

void RollbackQuietly(TAdoConnection& con)
{
    try {
        if (con.InTransaction())
            con.RollbackTrans();
    } catch (const EDatabaseError&) {
    }
}

QList<TLine> StoredLines(TAdoConnection& con, const TTradingKind& kind, const QString& code)
{
    QList<TLine> lines;
    QSqlQuery q = con.Exec(QStringLiteral("SELECT SpCode, SpQty, SpMoney, JKPrice FROM %1 WHERE BillCode = :sCode "
                                          "ORDER BY SH")
                               .arg(kind.lineTable),
                           {{QStringLiteral("sCode"), code}});
    while (q.next())
        lines.append({q.value(0).toString().trimmed(), Money::fromVariant(q.value(1)), Money::fromVariant(q.value(2)),
                      Money::fromVariant(q.value(3))});
    return lines;
}

// The read and the write of a goods row, prepared once for all the lines
// of a document.
struct TGoodsStatements {
    TGoodsStatements(TAdoConnection& con, const TTradingKind& kind)
        : read(con, QStringLiteral("SELECT SpCount, SpCosPrice FROM ZlSpInfo WHERE SpCode = :sCode") +
                        SqlDialect(con.DBType()).ForUpdate()),
          write(con, kind.movesCost ? QStringLiteral("UPDATE ZlSpInfo SET SpCount = COALESCE(SpCount, 0) + :nDelta, "
                                                     "SpCosPrice = :nCost WHERE SpCode = :sCode")
                                    : QStringLiteral("UPDATE ZlSpInfo SET SpCount = COALESCE(SpCount, 0) + :nDelta "
                                                     "WHERE SpCode = :sCode"))
    {
    }
    TAdoStatement read, write;
};

// Moves one goods row by one line, inside the caller's transaction.
void MoveGoods(TGoodsStatements& st, const TTradingKind& kind, const TLine& line, int sign)
{
    const TParams key{{QStringLiteral("sCode"), line.spCode}};
    QSqlQuery& q = st.read.Exec(key);
    if (!q.next())
        throw EDatabaseError(QStringLiteral("商品【%1】的资料已经不存在。").arg(line.spCode));
    const TStockCost before{Money::fromVariant(q.value(0)), Money::fromVariant(q.value(1))};
    q.finish();
    const TStockCost after = ApplyTradingLine(before, line.qty, line.amount, line.jkPrice, sign, kind.movesCost);
    const Money delta = after.count - before.count;

    TParams p = key;
    p.insert(QStringLiteral("nDelta"), delta.toVariant());
    if (kind.movesCost)
        p.insert(QStringLiteral("nCost"), after.cost.toVariant());
    if (st.write.Execute(p) != 1)
        throw EDatabaseError(QStringLiteral("商品【%1】的库存没有更新。").arg(line.spCode));
}

TPostingOutcome Post(TAdoConnection& con, const TTradingKind& kind, const QString& billCode,
                     const QString& operatorName, bool review)
{
    const QString code = billCode.trimmed();
    const QString failText = review ? TradingTexts::ReviewFailed : TradingTexts::UnReviewFailed;
    try {
        con.BeginTrans();
        const int changed = con.Execute(
            QStringLiteral("UPDATE %1 SET IsSH = :bTo, SHMan = :sMan WHERE BillCode = :sCode AND %2")
                .arg(kind.headerTable,
                     review ? QStringLiteral("(IsSH = 0 OR IsSH IS NULL)") : QStringLiteral("IsSH <> 0")),
            {{QStringLiteral("bTo"), review ? 1 : 0},
             {QStringLiteral("sMan"), operatorName.trimmed()},
             {QStringLiteral("sCode"), code}});
        if (changed != 1) {
            const bool exists = changed == 0 &&
                                con.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE BillCode = :sCode")
                                               .arg(kind.headerTable),
                                           {{QStringLiteral("sCode"), code}})
                                        .toLongLong() > 0;
            RollbackQuietly(con);
            if (changed > 1)
                return Outcome(prFailed, failText, pbError);
            if (!exists)
                return Outcome(prNotFound, review ? kind.reviewEmptyText : kind.unReviewEmptyText, pbInfo);
            return review ? Outcome(prAlreadyReviewed, kind.alreadyReviewedText, pbWarning)
                          : Outcome(prNotReviewed, kind.notReviewedText, pbWarning);
        }
        if (!review && IsBillSettled(con, kind.settleLineTable, code)) {
            RollbackQuietly(con);
            return Outcome(prSettled, kind.settledText, pbWarning);
        }
        const int sign = review ? kind.stockSign : -kind.stockSign;
        const QList<TLine> lines = StoredLines(con, kind, code);
        if (!lines.isEmpty()) {
            TGoodsStatements st(con, kind);
            for (const TLine& line : lines)
                MoveGoods(st, kind, line, sign);
        }
        con.CommitTrans();
    } catch (const EDatabaseError& e) {
        RollbackQuietly(con);
        return Outcome(prFailed, failText + e.Message(), pbError, e.Message());
    } catch (const std::exception& e) {
        RollbackQuietly(con);
        const QString msg = QString::fromUtf8(e.what());
        return Outcome(prFailed, failText + msg, pbError, msg);
    }
    return Outcome(prOk, review ? TradingTexts::ReviewOk : TradingTexts::UnReviewOk, pbInfo);
}

} // namespace

TPostingOutcome ReviewBill(TAdoConnection& con, const TTradingKind& kind, const QString& billCode,
                           const QString& operatorName)
{
    return Post(con, kind, billCode, operatorName, true);
}

TPostingOutcome UnReviewBill(TAdoConnection& con, const TTradingKind& kind, const QString& billCode,
                             const QString& operatorName)
{
    return Post(con, kind, billCode, operatorName, false);
}

bool IsBillSettled(TAdoConnection& con, const QString& settleTable, const QString& billCode)
{
    QSqlQuery q = con.Exec(
        QStringLiteral("SELECT BusBillCode FROM %1 WHERE BusBillCode = :sCode LIMIT 1").arg(settleTable),
        {{QStringLiteral("sCode"), billCode.trimmed()}});
    return q.next();
}

TPostingOutcome DeleteBill(TAdoConnection& con, const TTradingKind& kind, const QString& billCode)
{
    const QString code = billCode.trimmed();
    const TParams key{{QStringLiteral("sCode"), code}};
    try {
        con.BeginTrans();
        // The header goes first and only while unreviewed, so that a review
        // on another workstation cannot slip in between.
        const int changed = con.Execute(
            QStringLiteral("DELETE FROM %1 WHERE BillCode = :sCode AND (IsSH = 0 OR IsSH IS NULL)").arg(kind.headerTable),
            key);
        if (changed != 1) {
            const bool exists =
                con.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE BillCode = :sCode").arg(kind.headerTable), key)
                    .toLongLong() > 0;
            RollbackQuietly(con);
            return exists ? Outcome(prAlreadyReviewed, kind.deleteReviewedText, pbWarning)
                          : Outcome(prNotFound, kind.deleteEmptyText, pbWarning);
        }
        con.Execute(QStringLiteral("DELETE FROM %1 WHERE BillCode = :sCode").arg(kind.lineTable), key);
        con.CommitTrans();
    } catch (const EDatabaseError& e) {
        RollbackQuietly(con);
        return Outcome(prFailed, kind.deleteFailedPrefix + e.Message(), pbError, e.Message());
    }
    return Outcome(prOk, QString(), pbInfo);
}

bool UpdateBillInvoice(TAdoConnection& con, const TTradingKind& kind, const QString& billCode, const QString& fpCode)
{
    const QString fp = fpCode.trimmed();
    return con.Execute(QStringLiteral("UPDATE %1 SET FpCode = :sFp, IsFp = :bFp WHERE BillCode = :sCode")
                           .arg(kind.headerTable),
                       {{QStringLiteral("sFp"), fp},
                        {QStringLiteral("bFp"), fp.isEmpty() ? 0 : 1},
                        {QStringLiteral("sCode"), billCode.trimmed()}}) > 0;
}
