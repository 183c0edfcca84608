/*
 * Moves an advance in or out of effect: both public functions run the same steps and differ only
 * in the review flag, which turns the sign of every movement. The server gets the first chance to
 * post; otherwise the state flip, the partner's balance and the account follow in that order
 * inside RunPosting. The kind's data supplies the balance column, the account's direction and the
 * texts.
 */
#include "money/AdvancePosting.h"

#include "core/db/Money.h"
#include "money/AdvanceKinds.h"
#include "money/MoneyKinds.h"
#include "money/SettlementPosting.h"


namespace {

TPostingOutcome PostAdvance(TAdoConnection& con, int billType, const QString& billCode, const QString& operatorName,
                            bool review)
{
    const TAdvanceKind& k = AdvanceKind(billType);
    const QString code = billCode.trimmed();
    const TStateFlipTexts texts{k.reviewEmptyText,        k.reviewEmptyText,          pbInfo,
                                AdvanceTexts::AlreadyReviewed, AdvanceTexts::NotReviewed, AdvanceTexts::ReviewFailed,
                                AdvanceTexts::UnReviewFailed};
    // A value here means the posting is already answered, be it success or refusal, and the local
    // steps must not run as well.
    if (std::optional<TPostingOutcome> posted =
            PostedOnServer(con, QStringLiteral("YSYFMoney"), code, review, texts,
                           review ? AdvanceTexts::ReviewOk : AdvanceTexts::UnReviewOk, k.billType))
        return *posted;
    return RunPosting(
        con, review ? AdvanceTexts::ReviewFailed : AdvanceTexts::UnReviewFailed,
        review ? AdvanceTexts::ReviewOk : AdvanceTexts::UnReviewOk, [&]() -> std::optional<TPostingOutcome> {
            // One table holds the advances of both kinds: the document is
            // its number of its BillType.
            const TPostingOutcome flipped =
                FlipReviewState(con, QStringLiteral("YSYFMoney"), code, operatorName, review, texts, k.billType);
            // Nothing has moved yet, so the outcome is returned as it is. Later refusals are
            // thrown, because the flip is made by then and has to be rolled back.
            if (!flipped.ok())
                return flipped;

            QSqlQuery q =
                con.Exec(QStringLiteral("SELECT CusCode, yyMoney, BankID FROM YSYFMoney WHERE BillCode = :sCode"),
                         {{QStringLiteral("sCode"), code}});
            if (!q.next())
                throw EPostingRefused(AdvanceTexts::Gone);
            const QString partner = q.value(0).toString().trimmed();
            const Money amount = Money::fromVariant(q.value(1));
            const QVariant bankId = q.value(2);
            q.finish();

            // Review of 150 gives 150, un-review gives -150; a negative advance turns round the
            // same way.
            const Money d = review ? amount : -amount;
            if (partner.isEmpty())
                throw EPostingRefused(MoneyTexts::PartnerMissing);
            // The limit is tested in the same statement that moves the balance, so no other
            // posting can slip in between. With a balance of 100, un-reviewing 150 gives -50: no
            // row matches and nothing changes.
            const int partnerChanged = con.Execute(
                QStringLiteral("UPDATE ZlCustom SET %1 = COALESCE(%1, 0) + :d WHERE CusCode = :sCode "
                               "AND COALESCE(%1, 0) + :d >= 0")
                    .arg(k.balanceColumn),
                {{QStringLiteral("d"), d.toVariant()}, {QStringLiteral("sCode"), partner}});
            // No row changed has two causes, an unknown partner or too small a balance; the count
            // tells them apart for the message.
            if (partnerChanged != 1) {
                const bool exists = con.Scalar(QStringLiteral("SELECT COUNT(*) FROM ZlCustom WHERE CusCode = :sCode"),
                                               {{QStringLiteral("sCode"), partner}})
                                        .toLongLong() == 1;
                throw EPostingRefused(!exists ? MoneyTexts::PartnerMissing : review ? k.shortText : k.consumedText);
            }

            bool idOk = false;
            const int id = bankId.toInt(&idOk);
            if (bankId.isNull() || !idOk)
                throw EPostingRefused(MoneyTexts::AccountMissing);
            // For a payment of 200, d is 200 on review and the account moves by -200; un-review
            // has d = -200 and moves it by +200.
            const Money bankMove = k.bankSign >= 0 ? d : -d;
            if (!MoveBankAccount(con, QStringLiteral("YSYFMoney"), code, k.billType, id, bankMove))
                throw EPostingRefused(MoneyTexts::AccountMissing);
            return std::nullopt;
        });
}

} // namespace

TPostingOutcome ReviewAdvance(TAdoConnection& con, int billType, const QString& billCode, const QString& operatorName)
{
    return PostAdvance(con, billType, billCode, operatorName, true);
}

TPostingOutcome UnReviewAdvance(TAdoConnection& con, int billType, const QString& billCode,
                                const QString& operatorName)
{
    return PostAdvance(con, billType, billCode, operatorName, false);
}
