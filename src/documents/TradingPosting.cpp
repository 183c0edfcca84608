#include "documents/TradingPosting.h"

#include "core/OpLog.h"
#include "core/ServerRights.h"
#include "core/db/EngineChecks.h"
#include "core/db/SqlDialect.h"
#include "core/db/TAdoStatement.h"
#include "documents/GoodsLock.h"
#include "framework/BillInputRules.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QStringList>
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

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
    QString key; // the code as the engine folds it: its LOWER()
};

QList<TLine> StoredLines(TAdoConnection& con, const TTradingKind& kind, const QString& code)
{
    QList<TLine> lines;
    // The kind's posted columns; a kind without amount or price (the
    // stocktaking posts its difference only) reads 0 for them.
    const auto column = [](const QString& c) { return c.isEmpty() ? QStringLiteral("0") : c; };
    QSqlQuery q = con.Exec(QStringLiteral("SELECT SpCode, SpQty, %2, %3, LOWER(SpCode) FROM %1 WHERE BillCode = :sCode "
                                          "ORDER BY SH")
                               .arg(kind.lineTable, column(kind.postAmountColumn), column(kind.postPriceColumn)),
                           {{QStringLiteral("sCode"), code}});
    while (q.next())
        lines.append({q.value(0).toString().trimmed(), Money::fromVariant(q.value(1)), Money::fromVariant(q.value(2)),
                      Money::fromVariant(q.value(3)), q.value(4).toString().trimmed()});
    CheckReadEnd(con, q);
    return lines;
}

// A goods row as the lock read it: its code as stored, its stock and cost
// then, and after the lines so far.
struct TGoodsState {
    QString storedCode;
    TStockCost before, now;
};

// Goods codes compare without letter case, as the account set's code
// columns do: a file account set folds the letters A to Z only, the server
// every letter by its own rule. So the key of a code in memory is the
// engine's own LOWER() of it, read with the lines and with the goods rows:
// codes the engine tells apart stay two goods, codes it takes as one share
// one row.

// The statements a posting ran while it held goods, released (on the
// server a round trip each) after its transaction ended, so that the goods
// are held no longer than the statements themselves take.
using THeldStatements = std::vector<std::unique_ptr<TAdoStatement>>;

// Locks the goods of `codes` (distinct keys to trimmed codes) and reads
// them, in one statement per `TradingRowsPerStatement(1)` goods: ascending
// code order on the server, so that two postings sharing goods always lock
// them in the same order and never wait on each other in a circle; a file
// account set holds its write lock from the transaction's begin. The
// statements go to `held` where one is given.
QHash<QString, TGoodsState> LockGoods(TAdoConnection& con, const QMap<QString, QString>& codes,
                                      THeldStatements* held = nullptr)
{
    QHash<QString, TGoodsState> goods;
    const QString forUpdate = con.Dialect().ForUpdate();
    const int perStatement = TradingRowsPerStatement(1);
    auto it = codes.cbegin();
    while (it != codes.cend()) {
        QStringList marks;
        QVariantList values;
        for (int i = 0; i < perStatement && it != codes.cend(); ++i, ++it) {
            marks << QStringLiteral("?");
            values << it.value();
        }
        auto lock = std::make_unique<TAdoStatement>(
            con, QStringLiteral("SELECT SpCode, SpCount, SpCosPrice, LOWER(SpCode) FROM ZlSpInfo "
                                "WHERE SpCode IN (%1) ORDER BY SpCode")
                         .arg(marks.join(u", ")) +
                     forUpdate);
        QSqlQuery& q = lock->ExecValues(values);
        while (q.next()) {
            const QString stored = q.value(0).toString();
            const TStockCost sc{Money::fromVariant(q.value(1)), Money::fromVariant(q.value(2))};
            goods.insert(q.value(3).toString().trimmed(), {stored, sc, sc});
        }
        CheckReadEnd(con, q);
        if (held)
            held->push_back(std::move(lock));
    }
    return goods;
}

// Moves the goods of all the lines, inside the caller's
// transaction: one locking read, the rule applied in memory in line order
// (a line sees the stock and cost the lines before it left), and one write
// of the goods that changed, whatever the number of lines. The statements
// go to `held`.
void MoveGoods(TAdoConnection& con, const TTradingKind& kind, const QList<TLine>& lines, int sign,
               THeldStatements& held)
{
    QMap<QString, QString> codes; // ordered by key: the lock order
    for (const TLine& line : lines)
        codes.insert(line.key, line.spCode);
    QHash<QString, TGoodsState> goods = LockGoods(con, codes, &held);
    for (const TLine& line : lines) {
        auto g = goods.find(line.key);
        if (g == goods.end())
            throw EDatabaseError(QStringLiteral("商品【%1】的资料已经不存在。").arg(line.spCode));
        g->now = ApplyTradingLine(g->now, line.qty, line.amount, line.jkPrice, sign, kind.movesCost);
    }

    // The stock moves by its difference, so the write does not depend on
    // having read the row; the cost is the one computed.
    const int perStatement = TradingRowsPerStatement(3);
    QList<const TGoodsState*> changed;
    for (auto it = codes.cbegin(); it != codes.cend(); ++it) {
        const TGoodsState& g = goods[it.key()];
        if (!(g.now == g.before))
            changed << &g;
    }
    const QString set = kind.movesCost ? QStringLiteral("SpCount = COALESCE(SpCount, 0) + v.n, SpCosPrice = v.p")
                                       : QStringLiteral("SpCount = COALESCE(SpCount, 0) + v.n");
    for (qsizetype from = 0; from < changed.size(); from += perStatement) {
        const qsizetype n = std::min<qsizetype>(perStatement, changed.size() - from);
        QList<QVariantList> rows;
        for (qsizetype i = 0; i < n; ++i) {
            const TGoodsState& g = *changed.at(from + i);
            rows << QVariantList{g.storedCode, (g.now.count - g.before.count).toVariant(), g.now.cost.toVariant()};
        }
        const TBoundRows v =
            con.Dialect().RowsTable(QStringLiteral("v"), {QStringLiteral("c"), QStringLiteral("n"), QStringLiteral("p")},
                                    {QStringLiteral("citext"), QStringLiteral("BIGINT"), QStringLiteral("BIGINT")}, rows);
        held.push_back(std::make_unique<TAdoStatement>(
            con, QStringLiteral("UPDATE ZlSpInfo SET %1 FROM %2 WHERE ZlSpInfo.SpCode = v.c").arg(set, v.sql)));
        const int written = held.back()->ExecuteValues(v.values);
        if (written != n)
            throw EDatabaseError(QStringLiteral("商品的库存没有全部更新（%1 / %2）。").arg(written).arg(n));
    }
}

// The refusal of a posting that found the document missing or already in
// the state asked for, in the texts of the state flip.
TPostingOutcome StateRefusal(TAdoConnection& con, const QString& headerTable, const QString& keyed,
                             const TParams& key, bool review, const TStateFlipTexts& texts)
{
    const bool exists =
        con.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(headerTable, keyed), key).toLongLong() > 0;
    if (!exists)
        return PostingOutcome(prNotFound, review ? texts.reviewNotFound : texts.unReviewNotFound, texts.notFoundBox);
    return review ? PostingOutcome(prAlreadyReviewed, texts.alreadyReviewed, pbWarning)
                  : PostingOutcome(prNotReviewed, texts.notReviewed, pbWarning);
}

// The server's own review or un-review of the stored document: it checks
// the right, the state and the settlements and computes every move
// itself. What it answers comes back as the file account set's posting
// gives it: a settled document as that refusal, the server's refusals
// with its text after the failure's.
std::optional<TPostingOutcome> PostOnServer(TAdoConnection& con, const TTradingKind& kind, const QString& code,
                                            bool review, const TStateFlipTexts& texts)
{
    int changed = 0;
    try {
        changed = server_rights::PostDocument(con, kind.headerTable, code, review);
    } catch (const EDatabaseError& e) {
        if (!review && e.NativeCode() == server_rights::kSettledRefusal)
            return PostingOutcome(prSettled, kind.settledText, pbWarning);
        if (e.IsConnectionLost())
            throw;
        throw EPostingRefused(server_rights::RefusalText(e));
    }
    if (changed == 1)
        return std::nullopt;
    return StateRefusal(con, kind.headerTable, QStringLiteral("BillCode = :sCode"), {{QStringLiteral("sCode"), code}},
                        review, texts);
}

TPostingOutcome PostTrading(TAdoConnection& con, const TTradingKind& kind, const QString& billCode,
                            const QString& operatorName, bool review)
{
    const QString code = billCode.trimmed();
    THeldStatements held; // released after RunPosting's commit or rollback
    return RunPosting(
        con, review ? TradingTexts::ReviewFailed : TradingTexts::UnReviewFailed,
        review ? TradingTexts::ReviewOk : TradingTexts::UnReviewOk, [&]() -> std::optional<TPostingOutcome> {
            const TStateFlipTexts texts{kind.reviewEmptyText,     kind.unReviewEmptyText,       pbInfo,
                                        kind.alreadyReviewedText, kind.notReviewedText,         TradingTexts::ReviewFailed,
                                        TradingTexts::UnReviewFailed};
            if (server_rights::PostsOnServer(con, kind.headerTable))
                return PostOnServer(con, kind, code, review, texts);
            const TPostingOutcome flipped = FlipReviewState(con, kind.headerTable, code, operatorName, review, texts);
            if (!flipped.ok())
                return flipped;
            if (!review && !kind.settleLineTable.isEmpty() && IsBillSettled(con, kind.settleLineTable, code))
                return PostingOutcome(prSettled, kind.settledText, pbWarning);
            const int sign = review ? kind.stockSign : -kind.stockSign;
            const QList<TLine> lines = StoredLines(con, kind, code);
            if (!lines.isEmpty())
                MoveGoods(con, kind, lines, sign, held);
            return std::nullopt;
        });
}

} // namespace

void LockGoodsRows(TAdoConnection& con, const QStringList& codes)
{
    QMap<QString, QString> keyed; // ordered by key: the lock order
    for (const QString& code : codes)
        if (!code.trimmed().isEmpty())
            keyed.insert(GoodsCodeKey(code, con.Engine()), code.trimmed());
    LockGoods(con, keyed);
}

TPostingOutcome PostingOutcome(TPostingResult result, const QString& message, TPostingBox box, const QString& detail)
{
    TPostingOutcome o;
    o.result = result;
    o.message = message;
    o.box = box;
    o.detail = detail;
    return o;
}

TPostingOutcome FlipReviewState(TAdoConnection& con, const QString& headerTable, const QString& code,
                                const QString& operatorName, bool review, const TStateFlipTexts& texts,
                                std::optional<int> billType)
{
    TParams key{{QStringLiteral("sCode"), code}};
    QString keyed = QStringLiteral("BillCode = :sCode");
    if (billType) {
        key.insert(QStringLiteral("iType"), *billType);
        keyed += QStringLiteral(" AND BillType = :iType");
    }
    TParams flip = key;
    flip.insert(QStringLiteral("bTo"), review ? 1 : 0);
    flip.insert(QStringLiteral("sMan"), operatorName.trimmed());
    const int changed = con.Execute(
        QStringLiteral("UPDATE %1 SET IsSH = :bTo, SHMan = :sMan WHERE %2 AND %3")
            .arg(headerTable, keyed,
                 review ? QStringLiteral("(IsSH = 0 OR IsSH IS NULL)") : QStringLiteral("IsSH <> 0")),
        flip);
    if (changed == 1) {
        oplog::Write(con, LogEntry(headerTable, code, review ? QStringLiteral("审核") : QStringLiteral("去审")));
        return PostingOutcome(prOk, QString(), pbInfo);
    }
    if (changed > 1)
        return PostingOutcome(prFailed, review ? texts.reviewFailed : texts.unReviewFailed, pbError);
    return StateRefusal(con, headerTable, keyed, key, review, texts);
}

TPostingOutcome ReviewBill(TAdoConnection& con, const TTradingKind& kind, const QString& billCode,
                           const QString& operatorName)
{
    return PostTrading(con, kind, billCode, operatorName, true);
}

TPostingOutcome UnReviewBill(TAdoConnection& con, const TTradingKind& kind, const QString& billCode,
                             const QString& operatorName)
{
    return PostTrading(con, kind, billCode, operatorName, false);
}

int TradingRowsPerStatement(int paramsPerRow) { return std::max(1, kTradingParamsPerStatement / std::max(1, paramsPerRow)); }

bool IsBillSettled(TAdoConnection& con, const QString& settleTable, const QString& billCode)
{
    QSqlQuery q = con.Exec(
        QStringLiteral("SELECT BusBillCode FROM %1 WHERE BusBillCode = :sCode LIMIT 1").arg(settleTable),
        {{QStringLiteral("sCode"), billCode.trimmed()}});
    if (q.next())
        return true;
    // A read that failed before its first row has not shown the document unsettled.
    CheckReadEnd(con, q);
    return false;
}

TPostingOutcome DeleteBill(TAdoConnection& con, const QString& headerTable, const QString& lineTable,
                           const QString& billCode, const TDeleteTexts& texts)
{
    const QString code = billCode.trimmed();
    const TParams key{{QStringLiteral("sCode"), code}};
    return RunPosting(con, texts.failedPrefix, QString(), [&]() -> std::optional<TPostingOutcome> {
        // The header goes first and only while unreviewed, so that a review
        // on another workstation cannot slip in between.
        const int changed = con.Execute(
            QStringLiteral("DELETE FROM %1 WHERE BillCode = :sCode AND (IsSH = 0 OR IsSH IS NULL)").arg(headerTable),
            key);
        if (changed != 1) {
            const bool exists =
                con.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE BillCode = :sCode").arg(headerTable), key)
                    .toLongLong() > 0;
            return exists ? PostingOutcome(prAlreadyReviewed, texts.reviewed, pbWarning)
                          : PostingOutcome(prNotFound, texts.notFound, pbWarning);
        }
        con.Execute(QStringLiteral("DELETE FROM %1 WHERE BillCode = :sCode").arg(lineTable), key);
        oplog::Write(con, LogEntry(headerTable, code, QStringLiteral("删除")));
        return std::nullopt;
    });
}

TPostingOutcome DeleteBill(TAdoConnection& con, const TTradingKind& kind, const QString& billCode)
{
    return DeleteBill(con, kind.headerTable, kind.lineTable, billCode,
                      {kind.deleteReviewedText, kind.deleteEmptyText, kind.deleteFailedPrefix});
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
