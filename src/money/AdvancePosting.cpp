#include "money/AdvancePosting.h"

#include "core/db/Money.h"
#include "money/AdvanceKinds.h"
#include "money/MoneyKinds.h"
#include "money/SettlementPosting.h"

#include <stdexcept>

namespace {

// A refusal: rolled back and reported like a database error, with a text
// of its own.
struct ERefused : std::runtime_error {
    QString text;
    explicit ERefused(QString t) : std::runtime_error("refused"), text(std::move(t)) {}
};

TPostingOutcome Outcome(TPostingResult result, const QString& message, TPostingBox box, const QString& detail = {})
{
    TPostingOutcome o;
    o.result = result;
    o.message = message;
    o.box = box;
    o.detail = detail;
    return o;
}

// The state flip of the document of the kind, which must change one row;
// prOk leaves the transaction open, a refusal rolls it back.
TPostingOutcome Flip(TAdoConnection& con, const TAdvanceKind& k, const QString& code, const QString& operatorName,
                     bool review)
{
    const TParams key{{QStringLiteral("sCode"), code}, {QStringLiteral("iType"), k.billType}};
    TParams p = key;
    p.insert(QStringLiteral("bTo"), review ? 1 : 0);
    p.insert(QStringLiteral("sMan"), operatorName.trimmed());
    const int changed = con.Execute(
        QStringLiteral("UPDATE YSYFMoney SET ISSH = :bTo, SHMan = :sMan WHERE BillCode = :sCode AND BillType = :iType "
                       "AND %1")
            .arg(review ? QStringLiteral("(ISSH = 0 OR ISSH IS NULL)") : QStringLiteral("ISSH <> 0")),
        p);
    if (changed == 1)
        return Outcome(prOk, QString(), pbInfo);
    const bool exists =
        changed == 0 &&
        con.Scalar(QStringLiteral("SELECT COUNT(*) FROM YSYFMoney WHERE BillCode = :sCode AND BillType = :iType"), key)
                .toLongLong() > 0;
    RollbackPostingQuietly(con);
    const QString failText = review ? AdvanceTexts::ReviewFailed : AdvanceTexts::UnReviewFailed;
    if (changed > 1)
        return Outcome(prFailed, failText, pbError);
    if (!exists)
        return Outcome(prNotFound, k.reviewEmptyText, pbInfo);
    return review ? Outcome(prAlreadyReviewed, AdvanceTexts::AlreadyReviewed, pbWarning)
                  : Outcome(prNotReviewed, AdvanceTexts::NotReviewed, pbWarning);
}

TPostingOutcome Post(TAdoConnection& con, int billType, const QString& billCode, const QString& operatorName,
                     bool review)
{
    const TAdvanceKind& k = AdvanceKind(billType);
    const QString code = billCode.trimmed();
    const QString failText = review ? AdvanceTexts::ReviewFailed : AdvanceTexts::UnReviewFailed;
    try {
        con.BeginTrans();
        const TPostingOutcome flipped = Flip(con, k, code, operatorName, review);
        if (!flipped.ok())
            return flipped;

        QSqlQuery q = con.Exec(QStringLiteral("SELECT CusCode, yyMoney, BankID FROM YSYFMoney WHERE BillCode = :sCode"),
                               {{QStringLiteral("sCode"), code}});
        if (!q.next())
            throw ERefused(AdvanceTexts::Gone);
        const QString partner = q.value(0).toString().trimmed();
        const Money amount = Money::fromVariant(q.value(1));
        const QVariant bankId = q.value(2);
        q.finish();

        const Money d = review ? amount : -amount;
        if (partner.isEmpty())
            throw ERefused(MoneyTexts::PartnerMissing);
        const int partnerChanged = con.Execute(
            QStringLiteral("UPDATE ZlCustom SET %1 = COALESCE(%1, 0) + :d WHERE CusCode = :sCode "
                           "AND COALESCE(%1, 0) + :d >= 0")
                .arg(k.balanceColumn),
            {{QStringLiteral("d"), d.toVariant()}, {QStringLiteral("sCode"), partner}});
        if (partnerChanged != 1) {
            const bool exists = con.Scalar(QStringLiteral("SELECT COUNT(*) FROM ZlCustom WHERE CusCode = :sCode"),
                                           {{QStringLiteral("sCode"), partner}})
                                    .toLongLong() == 1;
            throw ERefused(!exists ? MoneyTexts::PartnerMissing : review ? k.shortText : k.consumedText);
        }

        bool idOk = false;
        const int id = bankId.toInt(&idOk);
        if (bankId.isNull() || !idOk)
            throw ERefused(MoneyTexts::AccountMissing);
        const Money bankMove = k.bankSign >= 0 ? d : -d;
        if (!MoveBankAccount(con, QStringLiteral("YSYFMoney"), code, k.billType, id, bankMove))
            throw ERefused(MoneyTexts::AccountMissing);
        con.CommitTrans();
    } catch (const ERefused& e) {
        RollbackPostingQuietly(con);
        return Outcome(prFailed, failText + e.text, pbError, e.text);
    } catch (const EDatabaseError& e) {
        RollbackPostingQuietly(con);
        return Outcome(prFailed, failText + e.Message(), pbError, e.Message());
    } catch (const std::exception& e) {
        RollbackPostingQuietly(con);
        const QString why = QString::fromUtf8(e.what());
        return Outcome(prFailed, failText + why, pbError, why);
    }
    return Outcome(prOk, review ? AdvanceTexts::ReviewOk : AdvanceTexts::UnReviewOk, pbInfo);
}

} // namespace

TPostingOutcome ReviewAdvance(TAdoConnection& con, int billType, const QString& billCode, const QString& operatorName)
{
    return Post(con, billType, billCode, operatorName, true);
}

TPostingOutcome UnReviewAdvance(TAdoConnection& con, int billType, const QString& billCode,
                                const QString& operatorName)
{
    return Post(con, billType, billCode, operatorName, false);
}
