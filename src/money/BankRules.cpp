/*
 * Keeps the bank accounts: adding, changing and deleting them, checking their use in documents,
 * and writing them as text for the account lists. Each change and its log entry run in one
 * transaction, and the window's record set is brought up to date only afterwards, so a failed
 * change leaves the shown rows alone. TakeStoredAccount serves the saving of documents by filling
 * in the account's name and number from its row.
 */
#include "money/BankRules.h"

#include "core/OpLog.h"

#include "core/db/EngineChecks.h"
#include "core/Common.h"
#include "core/db/MoneyInput.h"
#include "core/db/TRecordSet.h"
#include "documents/TradingSave.h"
#include "money/MoneyKinds.h"

#include <QDateTime>
#include <QSqlQuery>

namespace {

const QString kRowById = QStringLiteral("SELECT * FROM ZlBank WHERE iID=:iID");

// Edit and delete work on the row the window stands on; without one they stop here before any
// statement runs.
QVariant currentId(const TRecordSet& rs)
{
    if (!rs.Active() || rs.CurrentRow() < 0)
        throw EDatabaseError(QStringLiteral("当前没有银行帐户信息。"));
    return rs.FieldByName(QStringLiteral("iID")).Value();
}

// Shared by insert and update. The opening balance is converted here, before the transaction
// begins, so a mistyped amount raises EConvertError with nothing touched.
TParams textParams(const TBankInput& in, const QString& operMan)
{
    return {{QStringLiteral("BankName"), in.BankName.trimmed()},
            {QStringLiteral("BankCode"), in.BankCode.trimmed()},
            {QStringLiteral("BankMan"), in.BankMan.trimmed()},
            {QStringLiteral("BankInitMoney"), QVariant::fromValue(BankOpeningBalance(in.BankInitMoney))},
            {QStringLiteral("BankAddr"), in.BankAddr.trimmed()},
            {QStringLiteral("BankNote"), in.BankNote.trimmed()},
            {QStringLiteral("OperMan"), operMan.trimmed()},
            {QStringLiteral("dNow"), QDateTime::currentDateTime()}};
}

} // namespace

// Blank text counts as 0; anything else must be a readable amount, or EConvertError carries the
// refusal with the typed text quoted in it.
Money BankOpeningBalance(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return Money();
    const MoneyInput::TTyped m = MoneyInput::Take(t, QStringLiteral("“%1”不是有效的金额。").arg(t));
    if (!m.value)
        throw EConvertError(m.refusal);
    return *m.value;
}

int AddBankAccount(TAdoConnection& con, TRecordSet* rs, const TBankInput& in, const QString& operMan)
{
    const TParams p = textParams(in, operMan);
    const int id = oplog::InOneTransaction(con, [&] {
        // The row has no iID yet, so the log starts with an empty key and gets the new one in
        // Write.
        oplog::TRecordLog log(con, QStringLiteral("ZlBank"), QStringLiteral("iID"), QVariant());
        // BankMoney starts at 0 because it holds posted movements only; the opening amount has its
        // own column.
        QSqlQuery q = con.Exec(
            QStringLiteral("INSERT INTO ZlBank (BankName, BankCode, BankMan, BankInitMoney, BankAddr, BankNote, "
                           "BankMoney, OperMan, InputDate, LastDate) VALUES (:BankName, :BankCode, :BankMan, "
                           ":BankInitMoney, :BankAddr, :BankNote, 0, :OperMan, :dNow, :dNow) RETURNING iID"),
            p);
        if (!q.next())
            throw EDatabaseError(QStringLiteral("新增的银行帐户没有返回编号。"));
        const int stored = q.value(0).toInt();
        q.finish();
        log.Write(QStringLiteral("新增"), p.value(QStringLiteral("BankCode")).toString(), {}, stored);
        return stored;
    });
    // The record set is optional: without an open one the account is still stored and its iID
    // returned.
    if (rs && rs->Active())
        rs->RefreshRow(con, QStringLiteral("iID"), id, kRowById, {{QStringLiteral("iID"), id}});
    return id;
}

void EditBankAccount(TAdoConnection& con, TRecordSet& rs, const TBankInput& in, const QString& operMan)
{
    const QVariant id = currentId(rs);
    TParams p = textParams(in, operMan);
    p.insert(QStringLiteral("iID"), id);
    oplog::InOneTransaction(con, [&] {
        oplog::TRecordLog log(con, QStringLiteral("ZlBank"), QStringLiteral("iID"), id);
        // BankMoney is left out of the SET list, so an edit cannot disturb the posted movements.
        // No row changed means the account was deleted after the window read it; the throw skips
        // the log entry.
        if (con.Execute(QStringLiteral("UPDATE ZlBank SET BankName=:BankName, BankCode=:BankCode, BankMan=:BankMan, "
                                       "BankAddr=:BankAddr, BankInitMoney=:BankInitMoney, BankNote=:BankNote, "
                                       "OperMan=:OperMan, LastDate=:dNow WHERE iID=:iID"),
                        p) == 0)
            throw EDatabaseError(QStringLiteral("该银行帐户已被删除。"));
        log.Write(QStringLiteral("修改"), p.value(QStringLiteral("BankCode")).toString());
    });
    rs.RefreshRow(con, QStringLiteral("iID"), id, kRowById, {{QStringLiteral("iID"), id}});
}

// Looks for the account in the five document tables and stops at the first hit. The review state
// is not asked, so a draft counts as use too.
bool BankAccountInUse(TAdoConnection& con, int iID)
{
    const TParams p{{QStringLiteral("iID"), iID}};
    for (const char* table : {"SRDJ", "ZCDJ", "JHFK", "SXSK", "YSYFMoney"}) {
        QSqlQuery q = con.Exec(QStringLiteral("SELECT BankID FROM %1 WHERE BankID=:iID LIMIT 1").arg(QLatin1String(table)), p);
        if (q.next())
            return true;
        // No row can also mean a failed read; unchecked, that would pass for an unused account.
        CheckReadEnd(con, q);
    }
    return false;
}

// Does not look for documents that name the account; BankAccountInUse answers that and has to be
// called separately beforehand.
void DeleteBankAccount(TAdoConnection& con, TRecordSet& rs)
{
    const QVariant id = currentId(rs);
    // Taken while the row is still there, since the log entry is written after the DELETE.
    const QString code = rs.FieldByName(QStringLiteral("BankCode")).AsString().trimmed();
    oplog::InOneTransaction(con, [&] {
        oplog::TRecordLog log(con, QStringLiteral("ZlBank"), QStringLiteral("iID"), id);
        if (con.Execute(QStringLiteral("DELETE FROM ZlBank WHERE iID=:iID"), {{QStringLiteral("iID"), id}}) == 0)
            throw EDatabaseError(QStringLiteral("该银行帐户已被删除。"));
        log.Write(QStringLiteral("删除"), code);
    });
    rs.DeleteCurrent();
}

// Id 3, name "Cash" and code "001" give "3)Cash)001". Without an id the text is empty, so no
// half-filled account appears.
QString BankAccountText(const QVariant& id, const QString& name, const QString& code)
{
    if (id.isNull() || !id.isValid() || id.toString().trimmed().isEmpty())
        return QString();
    return id.toString().trimmed() + u')' + name.trimmed() + u')' + code.trimmed();
}

QStringList BankAccountItems(TAdoConnection& con)
{
    QStringList items;
    QSqlQuery q = con.Exec(QStringLiteral("SELECT iID, BankName, BankCode FROM ZlBank"));
    while (q.next())
        items << BankAccountText(q.value(0), q.value(1).toString(), q.value(2).toString());
    CheckReadEnd(con, q);
    return items;
}

// Returns an empty text when the account was found and copied, otherwise the refusal to show.
// Whatever name and code the bill carried are overwritten by the stored ones.
QString TakeStoredAccount(TAdoConnection& con, TBillColumns& bill)
{
    const auto column = [&bill](const QString& name) -> QVariant* {
        for (auto& [c, v] : bill.header)
            if (c == name)
                return &v;
        // A missing column is added empty: a bill without BankID is then refused below, and
        // missing name or code columns get created. Appending can move the list's elements, so the
        // returned pointer must be used at once and not kept.
        bill.header.append({name, QVariant()});
        return &bill.header.last().second;
    };
    const QVariant id = *column(QStringLiteral("BankID"));
    bool ok = false;
    const int iID = id.toInt(&ok);
    if (id.isNull() || !ok)
        return MoneyTexts::AccountMissing;
    QSqlQuery q = con.Exec(QStringLiteral("SELECT BankName, BankCode FROM ZlBank WHERE iID=:iID"),
                           {{QStringLiteral("iID"), iID}});
    if (!q.next()) {
        CheckReadEnd(con, q);
        return MoneyTexts::AccountMissing;
    }
    *column(QStringLiteral("BankName")) = q.value(0).toString();
    *column(QStringLiteral("BankCode")) = q.value(1).toString();
    return {};
}
