/*
 * Reviews and un-reviews money documents, moving amounts in settled documents, partner advances
 * and bank accounts. The entry functions at the end only choose a direction for PostFee or
 * PostSettlement, which hand their movements to RunMoneyPosting. That asks PostedOnServer first:
 * if it gives an outcome, the movements here do not run; otherwise the state is flipped and they
 * follow inside RunPosting. Un-review takes the same path with the signs turned. A movement that
 * cannot be made throws EPostingRefused, so no later step runs.
 */
#include "money/SettlementPosting.h"

#include "core/OpLog.h"
#include "core/ServerRights.h"
#include "core/db/EngineChecks.h"
#include "core/db/TAdoStatement.h"

#include <QMap>
#include <QStringList>
#include <map>
#include <memory>

namespace {

struct THeader {
    Money total;
    bool fromAdvance = false;
    QString partner;
    QVariant bankId;
};

THeader ReadHeader(TAdoConnection& con, const TMoneyKind& kind, const QString& code)
{
    QSqlQuery q = con.Exec(QStringLiteral("SELECT %2, %3, UnitCode, BankID FROM %1 WHERE BillCode = :sCode")
                               .arg(kind.headerTable, kind.totalColumn, kind.advanceColumn),
                           {{QStringLiteral("sCode"), code}});
    if (!q.next())
        throw EDatabaseError(QStringLiteral("单据已经不存在。"));
    THeader h;
    h.total = Money::fromVariant(q.value(0));
    h.fromAdvance = q.value(1).toLongLong() != 0;
    h.partner = q.value(2).toString().trimmed();
    // Kept as a QVariant so that MoveAccount can tell a null account from a number.
    h.bankId = q.value(3);
    return h;
}

// One settled document: its kind, its number as stored in the first line
// naming it, and the change of its GetedMoney on review.
struct TSettled {
    const TSettledKind* kind = nullptr;
    QString code;
    Money delta;
};

// The conditional update of one settled kind's GetedMoney, prepared once
// per posting and run for each of its documents.
class TSettledUpdates {
public:
    explicit TSettledUpdates(TAdoConnection& con) : con_(con) {}

    // Returns the document's settled amount after the move.
    Money Move(const TSettled& s, const QString& partner, bool review)
    {
        // The UPDATE tests its own limits, so check and write are one step. With 100 due and 30
        // settled, adding 80 would give 110 and matches no row; taking back 80 would give -50 and
        // matches none either.
        const Money x = review ? s.delta : -s.delta;
        TParams p{{QStringLiteral("x"), x.toVariant()},
                  {QStringLiteral("sCode"), s.code},
                  {QStringLiteral("sUnit"), partner}};
        if (s.kind->initBillType != 0)
            p.insert(QStringLiteral("iType"), s.kind->initBillType);
        QSqlQuery& q = statement(*s.kind).Exec(p);
        if (!q.next())
            throw EPostingRefused((review ? MoneyTexts::NotOpen : MoneyTexts::NotReversible) + s.code);
        const Money after = Money::fromVariant(q.value(0));
        // A second returned row means the number matched more than one document, which is refused
        // as well.
        if (q.next())
            throw EPostingRefused((review ? MoneyTexts::NotOpen : MoneyTexts::NotReversible) + s.code);
        // Ends this result before the kept statement runs again for the next document of the kind.
        q.finish();
        return after;
    }

private:
    TAdoStatement& statement(const TSettledKind& k)
    {
        // Keyed by the kind's address, so the TSettledKind objects must stay in place while this
        // object lives. Table, type filter and due amount differ by kind, hence a statement for
        // each.
        std::unique_ptr<TAdoStatement>& st = statements_[&k];
        if (!st) {
            const QString due = k.dueLessDiscount
                                    ? QStringLiteral("COALESCE(BillMoney, 0) - COALESCE(NotGetMoney, 0)")
                                    : QStringLiteral("COALESCE(BillMoney, 0)");
            const QString extra = k.initBillType != 0 ? QStringLiteral(" AND BillType = :iType") : QString();
            st = std::make_unique<TAdoStatement>(
                con_, QStringLiteral("UPDATE %1 SET GetedMoney = COALESCE(GetedMoney, 0) + :x WHERE BillCode = :sCode "
                                     "AND IsSH = 1 AND UnitCode = :sUnit%2 AND COALESCE(GetedMoney, 0) + :x "
                                     "BETWEEN 0 AND %3 RETURNING GetedMoney")
                          .arg(k.table, extra, due));
        }
        return *st;
    }

    TAdoConnection& con_;
    std::map<const TSettledKind*, std::unique_ptr<TAdoStatement>> statements_;
};

// Moves the account `bankId` of document `code` by `d`; a missing
// account refuses. The balance may go below 0.
void MoveAccount(TAdoConnection& con, const TMoneyKind& kind, const QString& code, const QVariant& bankId, Money d)
{
    bool idOk = false;
    const int id = bankId.toInt(&idOk);
    // The order of the tests keeps MoveBankAccount from being called with a null or unreadable id.
    if (bankId.isNull() || !idOk || !MoveBankAccount(con, kind.headerTable, code, std::nullopt, id, d))
        throw EPostingRefused(MoneyTexts::AccountMissing);
}

TStateFlipTexts FlipTexts(const TMoneyKind& kind)
{
    // Filled by position, so the order has to follow the fields of TStateFlipTexts.
    return {kind.listEmptyText,      kind.listEmptyUnReviewText, pbWarning,
            kind.alreadyReviewedText, kind.notReviewedText,      kind.reviewFailedText,
            kind.unReviewFailedText};
}

// One posting of a money document: the state flip first, then `move` (the
// document's own movements).
template <class Move>
TPostingOutcome RunMoneyPosting(TAdoConnection& con, const TMoneyKind& kind, const QString& code,
                                const QString& operatorName, bool review, Move move)
{
    // Any outcome ends the posting here, a refusal too; running `move` after a server posting
    // would move the amounts a second time.
    if (std::optional<TPostingOutcome> posted = PostedOnServer(con, kind.headerTable, code, review, FlipTexts(kind),
                                                                 review ? kind.reviewOkText : kind.unReviewOkText))
        return *posted;
    return RunPosting(con, review ? kind.reviewFailedText : kind.unReviewFailedText,
                      review ? kind.reviewOkText : kind.unReviewOkText, [&]() -> std::optional<TPostingOutcome> {
                          const TPostingOutcome flipped =
                              FlipReviewState(con, kind.headerTable, code, operatorName, review, FlipTexts(kind));
                          // Stopping here, before `move`, keeps a document whose state could not
                          // be flipped from having its amounts moved.
                          if (!flipped.ok())
                              return flipped;
                          move();
                          // Empty means that nothing was refused; from PostedOnServer above, empty
                          // means that nothing was posted yet.
                          return std::nullopt;
                      });
}

TPostingOutcome PostSettlement(TAdoConnection& con, const TMoneyKind& kind, const QString& billCode,
                               const QString& operatorName, bool review)
{
    const QString code = billCode.trimmed();
    return RunMoneyPosting(con, kind, code, operatorName, review, [&] {
        const THeader h = ReadHeader(con, kind, code);

        // The lines, summed per settled document; the map's order (table,
        // then number without letter case) is the lock order.
        QMap<QPair<QString, QString>, TSettled> settled;
        // Keeps the lines' own signs, unlike the deltas: a line of 100 and a return line of -30
        // give a linesTotal of 70, but deltas of 100 and 30.
        Money linesTotal;
        QSqlQuery q = con.Exec(
            QStringLiteral("SELECT BusBillCode, BillType, ThisGet FROM %1 WHERE BillCode = :sCode ORDER BY SH")
                .arg(kind.lineTable),
            {{QStringLiteral("sCode"), code}});
        while (q.next()) {
            const QString bus = q.value(0).toString().trimmed();
            const Money amount = Money::fromVariant(q.value(2));
            const TSettledKind* sk = SettledKindByText(kind, q.value(1).toString());
            if (!sk)
                throw EPostingRefused(MoneyTexts::UnknownKind + bus);
            // A line settles with the sign its open amount has: a return's
            // amount is negative, the others' positive.
            const Money delta = sk->sign >= 0 ? amount : -amount;
            if (delta.raw() < 0)
                throw EPostingRefused((review ? MoneyTexts::NotOpen : MoneyTexts::NotReversible) + bus);
            linesTotal += amount;
            // A new entry has a null kind, which marks the first line naming the document. Later
            // lines only add to delta, so each document is updated once, with its sum.
            TSettled& s = settled[{sk->table, bus.toUpper()}];
            if (!s.kind) {
                s.kind = sk;
                s.code = bus;
            }
            s.delta += delta;
        }
        // A read broken off by an error would look like the end of the lines, so this comes before
        // the sum is used.
        CheckReadEnd(con, q);
        q.finish();
        if (linesTotal != h.total)
            throw EPostingRefused(MoneyTexts::TotalDiffers);
        if (h.partner.isEmpty())
            throw EPostingRefused(MoneyTexts::PartnerMissing);

        TSettledUpdates updates(con);
        QList<TLogChange> moved;
        for (const TSettled& s : settled) {
            // The value before the move is worked back from the one returned: 30 settled and a
            // delta of 50 return 80 and log 30 to 80; the un-review returns 30 and logs 80 to 30.
            const Money after = updates.Move(s, h.partner, review);
            moved << TLogChange{s.code, oplog::ValueText(QVariant::fromValue(after - (review ? s.delta : -s.delta))),
                                oplog::ValueText(QVariant::fromValue(after))};
        }
        if (!moved.isEmpty())
            oplog::Write(con, LogEntry(kind.headerTable, code, QStringLiteral("结算"), moved));

        // Review takes the total from the advance or puts it into the
        // account; un-review gives it back.
        const Money t = review ? h.total : -h.total;
        const TParams partnerKey{{QStringLiteral("sCode"), h.partner}};
        if (h.fromAdvance) {
            // The advance moves against t: with a total of 70 and a balance of 50, a review would
            // leave -20, so no row matches and `changed` is 0. A null balance counts as 0.
            const int changed = con.Execute(
                QStringLiteral("UPDATE ZlCustom SET %1 = COALESCE(%1, 0) + :d WHERE CusCode = :sCode "
                               "AND COALESCE(%1, 0) + :d >= 0")
                    .arg(kind.advanceBalanceColumn),
                {{QStringLiteral("d"), (-t).toVariant()}, {QStringLiteral("sCode"), h.partner}});
            if (changed != 1) {
                // No changed row can mean a missing partner or too small a balance; this query
                // decides which text is shown.
                const bool exists =
                    con.Scalar(QStringLiteral("SELECT COUNT(*) FROM ZlCustom WHERE CusCode = :sCode"), partnerKey)
                        .toLongLong() > 0;
                throw EPostingRefused(exists ? kind.advanceShortText : MoneyTexts::PartnerMissing);
            }
        } else {
            // Nothing on this path updates the partner's row, so a missing partner would go
            // unnoticed without this count.
            if (con.Scalar(QStringLiteral("SELECT COUNT(*) FROM ZlCustom WHERE CusCode = :sCode"), partnerKey)
                    .toLongLong() != 1)
                throw EPostingRefused(MoneyTexts::PartnerMissing);
            // With a negative bankSign, a total of 70 leaves the account on review and returns on
            // un-review.
            MoveAccount(con, kind, code, h.bankId, kind.bankSign >= 0 ? t : -t);
        }
    });
}

TPostingOutcome PostFee(TAdoConnection& con, const TMoneyKind& kind, const QString& billCode,
                        const QString& operatorName, bool review)
{
    // Answers before anything is read or changed, and only for the kinds that ask for this check.
    if (!review && kind.busyCheckOnUnReview && con.InTransaction())
        return PostingOutcome(prFailed, MoneyTexts::Busy, pbWarning);
    const QString code = billCode.trimmed();
    return RunMoneyPosting(con, kind, code, operatorName, review, [&] {
        QSqlQuery h = con.Exec(QStringLiteral("SELECT %2, BankID FROM %1 WHERE BillCode = :sCode")
                                   .arg(kind.headerTable, kind.totalColumn),
                               {{QStringLiteral("sCode"), code}});
        if (!h.next())
            throw EDatabaseError(QStringLiteral("单据已经不存在。"));
        const Money total = Money::fromVariant(h.value(0));
        const QVariant bankId = h.value(1);
        h.finish();
        // A document without lines sums to 0 and so passes only with a header total of 0.
        const Money lines = Money::fromVariant(
            con.Scalar(QStringLiteral("SELECT COALESCE(SUM(FeeMoney), 0) FROM %1 WHERE BillCode = :sCode")
                           .arg(kind.lineTable),
                       {{QStringLiteral("sCode"), code}}));
        if (lines != total)
            throw EPostingRefused(MoneyTexts::TotalDiffers);
        // The account is the one balance a fee moves here; no partner or settled document takes
        // part.
        const Money t = review ? total : -total;
        MoveAccount(con, kind, code, bankId, kind.bankSign >= 0 ? t : -t);
    });
}

} // namespace

// Returns nothing when this table is not posted on the server, which leaves the posting to the
// caller; otherwise the outcome of the whole attempt, failed or not.
std::optional<TPostingOutcome> PostedOnServer(TAdoConnection& con, const QString& headerTable, const QString& code,
                                              bool review, const TStateFlipTexts& texts, const QString& okText,
                                              std::optional<int> billType)
{
    const TPostingOutcome notFound =
        PostingOutcome(prNotFound, review ? texts.reviewNotFound : texts.unReviewNotFound, texts.notFoundBox);
    const QString failText = review ? texts.reviewFailed : texts.unReviewFailed;
    // Asked outside RunPosting, so a database error has to be turned into a failed outcome here or
    // it would reach the caller as an exception.
    try {
        if (!server_rights::PostsOnServer(con, headerTable))
            return std::nullopt;
    } catch (const EDatabaseError& e) {
        return PostingOutcome(prFailed, failText + e.Message(), pbError, e.Message());
    }
    return RunPosting(con, failText, okText, [&]() -> std::optional<TPostingOutcome> {
        // With a type given, a document of another type under the same number is answered as not
        // found, just like a missing one.
        if (billType) {
            const QVariant stored = con.Scalar(QStringLiteral("SELECT BillType FROM %1 WHERE BillCode = :sCode")
                                                   .arg(headerTable),
                                               {{QStringLiteral("sCode"), code}});
            if (stored.isNull() || stored.toInt() != *billType)
                return notFound;
        }
        int changed = 0;
        try {
            changed = server_rights::PostDocument(con, headerTable, code, review);
        } catch (const EDatabaseError& e) {
            // The order matters: P0002 is answered as not found, a lost connection or an error
            // without a native code goes on as a database error, and only the rest is treated as a
            // refusal by the server.
            if (e.NativeCode() == u"P0002")
                return notFound;
            if (e.IsConnectionLost() || e.NativeCode().isEmpty())
                throw;
            throw EPostingRefused(server_rights::RefusalText(e));
        }
        // No change and no error is taken to mean that the document already had the wanted state.
        if (changed == 0)
            return review ? PostingOutcome(prAlreadyReviewed, texts.alreadyReviewed, pbWarning)
                          : PostingOutcome(prNotReviewed, texts.notReviewed, pbWarning);
        return std::nullopt;
    });
}

bool MoveBankAccount(TAdoConnection& con, const QString& headerTable, const QString& billCode,
                     std::optional<int> billType, int bankId, Money d)
{
    // Only this path uses headerTable, billCode and billType; the plain UPDATE needs just the
    // account and the amount. Both give true for exactly one changed row, so an unknown bankId
    // ends as false.
    if (server_rights::Installed(con))
        return server_rights::MoveBank(con, headerTable, billCode, billType, bankId, d) == 1;
    return con.Execute(QStringLiteral("UPDATE ZlBank SET BankMoney = COALESCE(BankMoney, 0) + :d WHERE iID = :iID"),
                       {{QStringLiteral("d"), d.toVariant()}, {QStringLiteral("iID"), bankId}}) == 1;
}

TPostingOutcome ReviewFeeBill(TAdoConnection& con, const TMoneyKind& kind, const QString& billCode,
                              const QString& operatorName)
{
    return PostFee(con, kind, billCode, operatorName, true);
}

TPostingOutcome UnReviewFeeBill(TAdoConnection& con, const TMoneyKind& kind, const QString& billCode,
                                const QString& operatorName)
{
    // Only this direction can meet the busy check in PostFee.
    return PostFee(con, kind, billCode, operatorName, false);
}

TPostingOutcome ReviewSettlement(TAdoConnection& con, const TMoneyKind& kind, const QString& billCode,
                                 const QString& operatorName)
{
    return PostSettlement(con, kind, billCode, operatorName, true);
}

TPostingOutcome UnReviewSettlement(TAdoConnection& con, const TMoneyKind& kind, const QString& billCode,
                                   const QString& operatorName)
{
    // The lines are read and summed anew, so the amounts taken back match the review's as long as
    // the lines are the same. If a document has less settled than that by now, NotReversible
    // refuses.
    return PostSettlement(con, kind, billCode, operatorName, false);
}
