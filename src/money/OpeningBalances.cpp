/*
 * Checks, stores, edits and deletes the opening balances in ZlInitMoney. Add and edit turn the
 * typed input into parameters with savedColumns, lock and test the partner with claimPartner, and
 * then write. Edit and delete carry the no-settling-line condition inside the changing statement
 * and, when no row changed, ask whyUnchanged for the reason. Refusals come back as a
 * TOpeningResult, which OpeningRefusalText puts into words, while a bad amount is thrown. A record
 * set handed in is refreshed only after the database change has ended.
 */
#include "money/OpeningBalances.h"

#include "core/OpLog.h"
#include "core/Common.h"
#include "core/db/MoneyInput.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "core/db/SqlDialect.h"
#include "core/db/TRecordSet.h"
#include "core/db/TTransaction.h"
#include "money/SettlementPosting.h"

#include <QDateTime>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

// OpeningKind picks by position, so the receivable kind must stay first and the payable kind
// second.
const TOpeningKind kKinds[2] = {
    {1, u"YS."_s, u"mmYsInit"_s, u"应收账款期初管理"_s, u"frmYsMoney"_s, u"期初应收金额"_s, u"已收金额"_s,
     u"SXSK_2"_s, u"不能修改，原因：在销售收款单管理中已有本单据的收款记录"_s,
     u"不能删除，原因：在销售收款单管理中已有本单据的收款记录"_s},
    {2, u"YF."_s, u"mmYfInit"_s, u"应付账款期初管理"_s, u"frmYfMoney"_s, u"期初应付金额"_s, u"已付金额"_s,
     u"JHFK_2"_s, u"不能修改，原因：在采购付款单管理中已有本单据的付款记录"_s,
     u"不能删除，原因：在采购付款单管理中已有本单据的付款记录"_s},
};

const QString kRowByCode = u"SELECT * FROM ZlInitMoney WHERE BillCode=:sCode"_s;

// The condition that no settling line names the balance :sCode.
QString noLine(const TOpeningKind& k)
{
    // Made to be appended to a WHERE clause; the statement must bind :sCode to the balance's own
    // number.
    return u"NOT EXISTS (SELECT 1 FROM %1 WHERE BusBillCode=:sCode)"_s.arg(k.lineTable);
}

// Applies the same amount rule as CheckOpeningBalance but throws, so a store called without that
// check still cannot write a zero, negative or unreadable amount.
Money amountOf(const QString& text)
{
    const MoneyInput::TTyped m = MoneyInput::Take(text.trimmed(), u"请输入期初金额。"_s);
    if (!m.value || m.value->raw() <= 0)
        throw EConvertError(m.value ? u"请输入期初金额。"_s : m.refusal);
    return *m.value;
}

// The columns every save writes, as parameters.
TParams savedColumns(const TOpeningKind& k, const TOpeningInput& in, const QString& operMan, const QDateTime& now)
{
    // `partner` is cut at the ")": "C01)North" gives UnitCode "C01" and TheUnit "North". The
    // amount is parsed here too, so a refused one throws before add or edit reaches the database.
    return {{u"dDate"_s, in.date},
            {u"BillType"_s, k.billType},
            {u"InMan"_s, in.handler.trimmed()},
            {u"UnitCode"_s, StrBefore(in.partner, u")"_s).trimmed()},
            {u"TheUnit"_s, StrAfter(in.partner, u")"_s).trimmed()},
            {u"InNote"_s, in.note.trimmed()},
            {u"BillMoney"_s, QVariant::fromValue(amountOf(in.amount))},
            {u"OperMan"_s, operMan.trimmed()},
            {u"tNow"_s, now}};
}

// Locks the partner's row, then tests the one-per-partner rule (the
// balance `exceptCode` itself not counted). orStored when the partner may
// be given the balance.
TOpeningResult claimPartner(TAdoConnection& con, const QString& unitCode, const QString& exceptCode)
{
    const TParams p{{u"sUnit"_s, unitCode}, {u"sCode"_s, exceptCode}};
    // Where the dialect gives a row lock, it lasts until the transaction ends, so this must run
    // inside the caller's transaction. A second save for the same partner then waits here until
    // the first has ended.
    if (!con.Exec(u"SELECT CusCode FROM ZlCustom WHERE CusCode=:sUnit"_s + con.Dialect().ForUpdate(),
                  {{u"sUnit"_s, unitCode}})
             .next())
        return orPartnerMissing;
    // BillType is not tested, so a payable also blocks a receivable. In an edit, `exceptCode`
    // keeps the balance from blocking itself.
    if (con.Exec(u"SELECT BillCode FROM ZlInitMoney WHERE UnitCode=:sUnit AND BillCode<>:sCode LIMIT 1"_s, p).next())
        return orPartnerTaken;
    return orStored;
}

// Why a conditional change of the balance changed nothing.
TOpeningResult whyUnchanged(TAdoConnection& con, const TOpeningKind& k, const QString& code)
{
    const TParams p{{u"sCode"_s, code}, {u"iType"_s, k.billType}};
    // The caller's statement matches on number, kind and the absence of a settling line. If number
    // and kind are found here, a settling line is the reason that remains.
    if (!con.Exec(u"SELECT BillCode FROM ZlInitMoney WHERE BillCode=:sCode AND BillType=:iType"_s, p).next())
        return orMissing;
    return orSettled;
}

void refreshRow(TAdoConnection& con, TRecordSet* rs, const QString& code)
{
    if (rs && rs->Active())
        rs->RefreshRow(con, u"BillCode"_s, code, kRowByCode, {{u"sCode"_s, code}});
}

} // namespace

const TOpeningKind& OpeningKind(int billType) { return kKinds[billType == 2 ? 1 : 0]; }

TOpeningCheck CheckOpeningBalance(const TOpeningInput& in)
{
    if (in.billCode.trimmed().isEmpty())
        return {u"单据编号不能为空。"_s, ofCode};
    if (in.partner.trimmed().isEmpty())
        return {u"往来单位名称不能为空。"_s, ofUnit};
    if (in.handler.trimmed().isEmpty())
        return {u"经办人不能为空。"_s, ofMan};
    if (in.amount.trimmed().isEmpty())
        return {u"期初金额不能为空。"_s, ofMoney};
    const MoneyInput::TTyped m = MoneyInput::Take(in.amount.trimmed(), u"请输入期初金额。"_s);
    // A blank amount was answered above. Here a number of 0 or less gets the standard text, and an
    // unreadable one the refusal given by MoneyInput.
    if (!m.value || m.value->raw() <= 0)
        return {m.value ? u"请输入期初金额。"_s : m.refusal, ofMoney};
    return {};
}

QString OpeningRefusalText(const TOpeningKind& k, TOpeningResult r, bool deleting)
{
    switch (r) {
    case orStored:
        return QString();
    case orPartnerTaken:
        return u"提示：此往来单位的期初金额已经录入，请选择其它的往来单位。"_s;
    case orPartnerMissing:
        return u"找不到本单据的往来单位。"_s;
    case orSettled:
        return deleting ? k.deleteRefused : k.editRefused;
    case orMissing:
        return u"该期初账款记录已被删除。"_s;
    }
    return QString();
}

TOpeningOutcome AddOpeningBalance(TAdoConnection& con, const TOpeningKind& k, const TOpeningInput& in,
                                  const QString& operMan, TRecordSet* rs)
{
    TParams p = savedColumns(k, in, operMan, QDateTime::currentDateTime());
    const QString unit = p.value(u"UnitCode"_s).toString();
    TOpeningResult result = orStored;
    // The callback receives the drawn number and does the insert. When the partner is refused it
    // returns before writing, and `result`, captured by reference, carries the reason out.
    const QString code = dm->StoreUnderNewNumber(con, u"ZlInitMoney"_s, u"BillCode"_s, k.prefix,
                                                 [&](const QString& number) {
                                                     result = claimPartner(con, unit, number);
                                                     if (result != orStored)
                                                         return;
                                                     p.insert(u"sCode"_s, number);
                                                     con.Execute(
                                                         u"INSERT INTO ZlInitMoney (BillCode, BillType, dDate, "
                                                         "InMan, UnitCode, TheUnit, InNote, BillMoney, "
                                                         "GetedMoney, IsSH, SHMan, OperMan, InputDate, LastDate) "
                                                         "VALUES (:sCode, :BillType, :dDate, :InMan, :UnitCode, "
                                                         ":TheUnit, :InNote, :BillMoney, 0, 1, :OperMan, "
                                                         ":OperMan, :tNow, :tNow)"_s,
                                                         p);
                                                     oplog::TRecordLog(con, u"ZlInitMoney"_s, u"BillCode"_s,
                                                                       QVariant())
                                                         .Write(u"新增"_s, number, {}, number);
                                                 });
    if (result != orStored)
        return {result, QString()};
    refreshRow(con, rs, code);
    return {orStored, code};
}

TOpeningOutcome EditOpeningBalance(TAdoConnection& con, const TOpeningKind& k, const TOpeningInput& in,
                                   const QString& operMan, TRecordSet* rs)
{
    const QString code = in.billCode.trimmed();
    TParams p = savedColumns(k, in, operMan, QDateTime::currentDateTime());
    p.insert(u"sCode"_s, code);
    TOpeningResult result = orStored;
    {
        // The inner block ends the transaction before the refresh below; leaving it without Commit
        // rolls back.
        TTransaction tx(con);
        result = claimPartner(con, p.value(u"UnitCode"_s).toString(), code);
        // Created before the update and written after it, in the same transaction and only when
        // the edit was stored.
        oplog::TRecordLog log(con, u"ZlInitMoney"_s, u"BillCode"_s, code);
        // A refused partner skips the update through `&&`. Otherwise the row count decides: 1
        // means stored, 0 means that the number, the kind or the settling-line condition did not
        // match.
        if (result == orStored &&
            con.Execute(u"UPDATE ZlInitMoney SET dDate=:dDate, InMan=:InMan, UnitCode=:UnitCode, "
                        "TheUnit=:TheUnit, InNote=:InNote, BillMoney=:BillMoney, IsSH=1, SHMan=:OperMan, "
                        "OperMan=:OperMan, LastDate=:tNow WHERE BillCode=:sCode AND BillType=:BillType AND "_s +
                            noLine(k),
                        p) != 1)
            result = whyUnchanged(con, k, code);
        if (result == orStored) {
            log.Write(u"修改"_s, code);
            tx.Commit();
        }
    }
    // After the commit or the rollback: the row as it is stored now.
    if (result == orStored || result == orMissing)
        refreshRow(con, rs, code);
    return {result, code};
}

TOpeningOutcome DeleteOpeningBalance(TAdoConnection& con, const TOpeningKind& k, const QString& billCode,
                                     TRecordSet* rs)
{
    const QString code = billCode.trimmed();
    // The callback returns false when no row was deleted, and then writes no log entry.
    const bool deleted = oplog::InOneTransaction(con, [&] {
        oplog::TRecordLog log(con, u"ZlInitMoney"_s, u"BillCode"_s, code);
        if (con.Execute(u"DELETE FROM ZlInitMoney WHERE BillCode=:sCode AND BillType=:iType AND "_s + noLine(k),
                        {{u"sCode"_s, code}, {u"iType"_s, k.billType}}) != 1)
            return false;
        log.Write(u"删除"_s, code);
        return true;
    });
    if (deleted) {
        refreshRow(con, rs, code);
        return {orStored, code};
    }
    const TOpeningResult why = whyUnchanged(con, k, code);
    // The balance was already gone, so its row is taken out of the list as well; a settled balance
    // leaves the list untouched.
    if (why == orMissing)
        refreshRow(con, rs, code);
    return {why, code};
}

// The answer holds for the moment only: a line may be added right after it, so edit and delete
// keep the condition in their own statements.
bool HasSettlementLine(TAdoConnection& con, const TOpeningKind& k, const QString& billCode)
{
    return con
        .Exec(u"SELECT BillCode FROM %1 WHERE BusBillCode=:sCode LIMIT 1"_s.arg(k.lineTable),
              {{u"sCode"_s, billCode.trimmed()}})
        .next();
}
