/*
 * Checks, stores, deletes and loads the advance documents in YSYFMoney, each addressed by BillCode
 * and BillType together. SaveAdvance() relies on input that has passed CheckAdvance() and does not
 * call it. A document with ISSH other than 0 is reviewed and closed to changes; update and delete
 * carry this condition in their WHERE clause and judge success by the number of rows changed. When
 * that is 0, WhyUnchanged() looks up the reason.
 */
#include "money/AdvanceBill.h"

#include "core/OpLog.h"
#include "core/Common.h"
#include "core/ServerRights.h"
#include "core/db/MoneyInput.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "money/AdvanceKinds.h"
#include "money/BankRules.h"
#include "money/MoneyKinds.h"

namespace {

TAdvanceCheck Fault(TAdvanceCheck::TFault f, const QString& text)
{
    TAdvanceCheck c;
    c.fault = f;
    c.message = text;
    return c;
}

// The stored kind's key, for a document already stored.
TParams Key(int billType, const QString& code)
{
    return {{QStringLiteral("sCode"), code.trimmed()}, {QStringLiteral("iType"), billType}};
}

// Why a conditional statement on a draft changed nothing.
TAdvanceSaveResult WhyUnchanged(TAdoConnection& con, int billType, const QString& code)
{
    QSqlQuery q = con.Exec(QStringLiteral("SELECT ISSH FROM YSYFMoney WHERE BillCode = :sCode AND BillType = :iType"),
                           Key(billType, code));
    if (!q.next())
        return asMissing;
    // A null ISSH reads as 0 and so counts as a draft, just as in the WHERE clauses. For an
    // existing draft the only condition of the update left to fail is the bank account.
    return q.value(0).toLongLong() != 0 ? asReviewed : asNoAccount;
}

} // namespace

// Reports only the first fault, in the order of the tests: with account and amount both blank the
// answer is acAccount. The number is tested for stored documents only, since a new one gets its
// number while being saved. The parsed amount is handed back on success alone.
TAdvanceCheck CheckAdvance(const TAdvanceInput& in, bool isNew)
{
    if (!isNew && in.billCode.trimmed().isEmpty())
        return Fault(TAdvanceCheck::acNumber, AdvanceTexts::BlankNumber);
    if (in.account.trimmed().isEmpty())
        return Fault(TAdvanceCheck::acAccount, AdvanceTexts::BlankAccount);
    if (in.handler.trimmed().isEmpty())
        return Fault(TAdvanceCheck::acHandler, AdvanceTexts::BlankHandler);
    const QString amount = in.amount.trimmed();
    if (amount.isEmpty())
        return Fault(TAdvanceCheck::acBlankAmount, AdvanceTexts::BlankAmount);
    const MoneyInput::TTyped m = MoneyInput::Take(amount, AdvanceTexts::BadAmount);
    // Text that gives no value returns the refusal from Take(); a zero such as "0" does parse and
    // gets BadAmount here.
    if (!m.value || m.value->isZero())
        return Fault(TAdvanceCheck::acBadAmount, m.value ? AdvanceTexts::BadAmount : m.refusal);
    if (in.partner.trimmed().isEmpty())
        return Fault(TAdvanceCheck::acPartner, AdvanceTexts::BlankPartner);
    TAdvanceCheck c;
    c.amount = *m.value;
    return c;
}

QString AdvanceSaveText(TAdvanceSaveResult r)
{
    // There is no default label, so a compiler can warn when a result is added without a text.
    switch (r) {
    case asSaved:
        return {};
    case asReviewed:
        return AdvanceTexts::EditReviewed;
    case asMissing:
        return AdvanceTexts::Gone;
    case asNoAccount:
        return MoneyTexts::AccountMissing;
    }
    return {};
}

TAdvanceSave SaveAdvance(TAdoConnection& con, int billType, const TAdvanceInput& in, const QString& operMan,
                         bool isNew)
{
    const TAdvanceKind& k = AdvanceKind(billType);
    const QString account = in.account.trimmed();
    const QString partner = in.partner.trimmed();
    // An account text whose part before ")" is no number names no account.
    bool idOk = false;
    // "3)Cash" gives 3. toInt() returns 0 for a blank or non-numeric part, so idOk decides and not
    // the number.
    const int bankId = StrBefore(account, QStringLiteral(")")).trimmed().toInt(&idOk);
    if (!idOk)
        return {asNoAccount, {}};
    // The partner is split at ")" as well: "C01)North" is stored as code C01 and name North, the
    // form LoadAdvance() puts together again.
    TParams p{{QStringLiteral("iType"), k.billType},
              {QStringLiteral("dDate"), in.date},
              {QStringLiteral("sMan"), in.handler.trimmed()},
              {QStringLiteral("sCus"), StrBefore(partner, QStringLiteral(")")).trimmed()},
              {QStringLiteral("sCusName"), StrAfter(partner, QStringLiteral(")")).trimmed()},
              {QStringLiteral("m"), Money::ParseOr(in.amount.trimmed()).toVariant()},
              {QStringLiteral("iBank"), bankId},
              {QStringLiteral("sNote"), in.note.trimmed()},
              {QStringLiteral("sOper"), operMan.trimmed()}};

    if (isNew) {
        bool stored = false;
        // Selecting from ZlBank takes the bank's code and name from its own row and also tests the
        // account: an unknown iID yields no row, nothing is inserted, and stored stays false.
        const QString insert = QStringLiteral(
            "INSERT INTO YSYFMoney (BillCode, BillType, dDate, yyMan, CusCode, CusName, yyMoney, BankID, BankCode, "
            "BankName, yyNote, ISSH, SHMan, OperMan) "
            "SELECT :sCode, :iType, :dDate, :sMan, :sCus, :sCusName, :m, iID, BankCode, BankName, :sNote, 0, :sOper, "
            ":sOper FROM ZlBank WHERE iID = :iBank");
        const QString code =
            dm->StoreUnderNewNumber(con, QStringLiteral("YSYFMoney"), QStringLiteral("BillCode"), k.numberPrefix,
                                    [&](const QString& number) {
                                        p.insert(QStringLiteral("sCode"), number);
                                        // Assigned anew on each call, so after the return it
                                        // speaks of the last number tried. The log entry is
                                        // written only for a row that was really inserted.
                                        stored = con.Execute(insert, p) == 1;
                                        if (stored)
                                            oplog::Write(con, LogEntry(QStringLiteral("YSYFMoney"), number,
                                                                       QStringLiteral("新增")));
                                    });
        if (!stored) {
            // Nothing was inserted: the empty commit stored nothing.
            return {asNoAccount, {}};
        }
        return {asSaved, code};
    }

    const QString code = in.billCode.trimmed();
    p.insert(QStringLiteral("sCode"), code);
    // Where the server reviews the advances itself, SHMan is its own: the
    // edit of a draft leaves it.
    const QString shMan = server_rights::PostsOnServer(con, QStringLiteral("YSYFMoney")) ? QString()
                                                                                         : QStringLiteral("SHMan = :sOper, ");
    const int changed = oplog::InOneTransaction(con, [&] {
        oplog::TRecordLog log(con, QStringLiteral("YSYFMoney"), QStringLiteral("BillCode"), code);
        // Testing for a draft inside the UPDATE leaves no gap in which a review could slip in
        // between test and change. The EXISTS clause keeps an unknown bank from setting BankCode
        // and BankName to null; no row changes then. %1 is either empty or the SHMan assignment
        // with its own trailing comma, so the list stays valid both ways.
        const int n = con.Execute(
        QStringLiteral("UPDATE YSYFMoney SET dDate = :dDate, yyMan = :sMan, CusCode = :sCus, CusName = :sCusName, "
                       "yyMoney = :m, BankID = :iBank, "
                       "BankCode = (SELECT BankCode FROM ZlBank WHERE iID = :iBank), "
                       "BankName = (SELECT BankName FROM ZlBank WHERE iID = :iBank), "
                       "yyNote = :sNote, %1OperMan = :sOper "
                       "WHERE BillCode = :sCode AND BillType = :iType AND (ISSH = 0 OR ISSH IS NULL) "
                       "AND EXISTS (SELECT 1 FROM ZlBank WHERE iID = :iBank)")
            .arg(shMan),
        p);
        if (n == 1)
            log.Write(QStringLiteral("修改"), code);
        return n;
    });
    if (changed == 1)
        return {asSaved, code};
    if (changed > 1)
        throw EDatabaseError(QStringLiteral("单据编号重复：") + code);
    return {WhyUnchanged(con, billType, code), code};
}

// Reviewed documents are left alone by the condition on ISSH, and the log entry shares the
// transaction with the deletion.
TAdvanceSaveResult DeleteAdvance(TAdoConnection& con, int billType, const QString& billCode)
{
    const int changed = oplog::InOneTransaction(con, [&] {
        oplog::TRecordLog log(con, QStringLiteral("YSYFMoney"), QStringLiteral("BillCode"), billCode.trimmed());
        const int n = con.Execute(QStringLiteral("DELETE FROM YSYFMoney WHERE BillCode = :sCode AND BillType = :iType "
                                                 "AND (ISSH = 0 OR ISSH IS NULL)"),
                                  Key(billType, billCode));
        if (n >= 1)
            log.Write(QStringLiteral("删除"), billCode.trimmed());
        return n;
    });
    if (changed >= 1)
        return asSaved;
    const TAdvanceSaveResult why = WhyUnchanged(con, billType, billCode);
    // The account plays no part in a deletion. asNoAccount means here that a draft is found now
    // although none was deleted, for instance because a review was undone between the two
    // statements; it is reported as missing.
    return why == asNoAccount ? asMissing : why;
}

bool LoadAdvance(TAdoConnection& con, int billType, const QString& billCode, TStoredAdvance& out)
{
    QSqlQuery q = con.Exec(QStringLiteral("SELECT BillCode, dDate, CusCode, CusName, BankID, BankName, BankCode, yyMan, "
                                          "yyMoney, yyNote, ISSH FROM YSYFMoney WHERE BillCode = :sCode "
                                          "AND BillType = :iType"),
                           Key(billType, billCode));
    // The caller's record is untouched when the document is not found.
    if (!q.next())
        return false;
    TAdvanceInput& in = out.input;
    in.billCode = q.value(0).toString().trimmed();
    in.date = q.value(1).toDate();
    // Code and name are joined with ")" because SaveAdvance() splits the partner there.
    in.partner = q.value(2).toString() + QStringLiteral(")") + q.value(3).toString();
    in.account = BankAccountText(q.value(4), q.value(5).toString(), q.value(6).toString());
    in.handler = q.value(7).toString();
    in.amount = Money::fromVariant(q.value(8)).ToString();
    in.note = q.value(9).toString();
    out.reviewed = q.value(10).toLongLong() != 0;
    return true;
}
