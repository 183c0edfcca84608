/*
 * Checks, stores, recodes and deletes the rows of ZlCustom. An input passes CheckPartnerInput
 * first; partnerParams then turns it into one parameter map, from which InsertPartner and
 * UpdatePartner build their SQL. Inserts, edits, code changes and deletes write their operation
 * log inside the same transaction as the data. One table of columns, PartnerCodeColumns, drives
 * both the code change and the test before a delete, so the two cover the same documents.
 */
#include "basicinfo/PartnerRules.h"

#include "core/OpLog.h"

#include "core/Common.h"
#include "core/db/MoneyInput.h"
#include "core/db/TTransaction.h"
#include "basicinfo/PinyinCode.h"
#include "core/RunState.h"
#include "framework/UnitBaseEditorRules.h"

#include <QDateTime>

namespace {

const QString kCusCodeParam = QStringLiteral("sCode");

// Each key is both a column of ZlCustom and the name of its bind parameter, so an entry added here
// reaches the INSERT and the UPDATE without further change. A discount that is no number raises
// EConvertError here, before either caller has begun its transaction.
TParams partnerParams(const TPartnerInput& in)
{
    return {
        {QStringLiteral("CusCode"), in.code.trimmed()},
        {QStringLiteral("CusName"), in.name.trimmed()},
        {QStringLiteral("CusMan"), in.man.trimmed()},
        {QStringLiteral("CusPhone"), in.phone.trimmed()},
        {QStringLiteral("CusAddr"), in.addr.trimmed()},
        {QStringLiteral("CusFax"), in.fax.trimmed()},
        {QStringLiteral("CusEmail"), in.email.trimmed()},
        {QStringLiteral("CusUrl"), in.url.trimmed()},
        {QStringLiteral("CusBank"), in.bank.trimmed()},
        {QStringLiteral("CusAccNo"), in.accNo.trimmed()},
        {QStringLiteral("CusTaxNo"), in.taxNo.trimmed()},
        {QStringLiteral("CusNote"), in.note.trimmed()},
        {QStringLiteral("CusState"), in.state.trimmed()},
        {QStringLiteral("LastModDate"), QDateTime::currentDateTime()},
        {QStringLiteral("CusPrice"), QVariant::fromValue(PartnerDiscount(in.discount))},
        {QStringLiteral("OperMan"), CurUserName},
        {QStringLiteral("IMCode"), FitIMCode(QStringLiteral("ZlCustom"), in.imCode.trimmed())},
        {QStringLiteral("CusType"), in.type.trimmed()},
    };
}

} // namespace

// The first fault ends the checks, and the query for a taken code comes last, so blank fields cost
// no database access. The answer holds only for the moment of the query: another workstation can
// still take the code before InsertPartner runs.
TPartnerCheck CheckPartnerInput(TAdoConnection& con, const TPartnerInput& in, bool testUnique)
{
    TPartnerCheck c;
    const QString code = in.code.trimmed();
    if (code.isEmpty())
        return {TPartnerCheck::fCode, QStringLiteral("往来单位编码不能为空。")};
    if (const QString refusal = CheckPickableCode(code); !refusal.isEmpty())
        return {TPartnerCheck::fCode, refusal};
    if (in.name.trimmed().isEmpty())
        return {TPartnerCheck::fName, QStringLiteral("往来单位名称不能为空。")};
    if (in.state.trimmed().isEmpty())
        return {TPartnerCheck::fState, QStringLiteral("使用状态不能为空。")};
    if (testUnique && PartnerCodeExists(con, code))
        return {TPartnerCheck::fCode, QStringLiteral("系统已存在相同的往来单位名称，重新录入。")};
    return c;
}

Money PartnerDiscount(const QString& text)
{
    // Only a blank text becomes 1; a typed "0" is not blank and goes through MoneyInput::Take like
    // other text.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return Money::FromInt(1);
    const MoneyInput::TTyped m = MoneyInput::Take(t, QStringLiteral("'%1' 不是有效的数值").arg(t));
    if (!m.value)
        throw EConvertError(m.refusal);
    return *m.value;
}

void InsertPartner(TAdoConnection& con, const TPartnerInput& in)
{
    TParams p = partnerParams(in);
    // Copied from the map rather than read from the clock again, so both dates of a new record are
    // exactly equal.
    p.insert(QStringLiteral("InputDate"), p.value(QStringLiteral("LastModDate")));
    p.insert(QStringLiteral("YsMoney"), QVariant::fromValue(Money()));
    p.insert(QStringLiteral("YfMoney"), QVariant::fromValue(Money()));
    // The marks are made by walking the same key list, which keeps column and value paired:
    // "CusName" in the first list meets ":CusName" at the same place in the second.
    QStringList cols = p.keys();
    QStringList marks;
    for (const QString& c : cols)
        marks << u':' + c;
    const QString code = in.code.trimmed();
    oplog::InOneTransaction(con, [&] {
        oplog::TRecordLog log(con, QStringLiteral("ZlCustom"), QStringLiteral("CusCode"), code);
        con.Execute(QStringLiteral("INSERT INTO ZlCustom (%1) VALUES (%2)").arg(cols.join(u", "), marks.join(u", ")), p);
        log.Write(QStringLiteral("新增"), code);
    });
}

void UpdatePartner(TAdoConnection& con, const TPartnerInput& in)
{
    // InputDate, YsMoney and YfMoney are not in this map, which is why an edit keeps their stored
    // values. CusCode stays in the map for the WHERE but is left out of the SET list; an entry
    // there reads "CusName = :CusName".
    TParams p = partnerParams(in);
    QStringList sets;
    for (auto it = p.cbegin(); it != p.cend(); ++it)
        if (it.key() != QStringLiteral("CusCode"))
            sets << QStringLiteral("%1 = :%1").arg(it.key());
    // Another workstation may have deleted the partner since the list read it.
    const QString code = in.code.trimmed();
    oplog::InOneTransaction(con, [&] {
        oplog::TRecordLog log(con, QStringLiteral("ZlCustom"), QStringLiteral("CusCode"), code);
        // Throwing inside the lambda leaves before the log is written, so an edit that met no row
        // records nothing.
        if (con.Execute(QStringLiteral("UPDATE ZlCustom SET %1 WHERE CusCode = :CusCode").arg(sets.join(u", ")), p) == 0)
            throw EDatabaseError(QStringLiteral("往来单位资料【%1】已不存在，可能已被其他用户删除。").arg(code));
        log.Write(QStringLiteral("修改"), code);
    });
}

QString PartnerRowSql() { return QStringLiteral("SELECT * FROM ZlCustom WHERE CusCode = :sCode"); }

// The query selects the column it compares, and a NULL never equals the parameter, so a null
// result can only mean that no row matched.
bool PartnerCodeExists(TAdoConnection& con, const QString& code)
{
    return !con.Scalar(QStringLiteral("SELECT CusCode FROM ZlCustom WHERE CusCode = :sCode LIMIT 1"),
                       {{kCusCodeParam, code.trimmed()}})
                .isNull();
}

// ZlCustom must stay the last entry, because ChangePartnerCode judges success by the row count of
// the final update. A new table that names partners belongs above it; the code change and the
// delete test then both pick it up.
const QList<TCodeColumn>& PartnerCodeColumns()
{
    static const QList<TCodeColumn> cols = {
        {QStringLiteral("CKJH"), QStringLiteral("UnitCode")},
        {QStringLiteral("CKTH"), QStringLiteral("UnitCode")},
        {QStringLiteral("SXCH"), QStringLiteral("UnitCode")},
        {QStringLiteral("SXTH"), QStringLiteral("UnitCode")},
        {QStringLiteral("JHFK"), QStringLiteral("UnitCode")},
        {QStringLiteral("SXSK"), QStringLiteral("UnitCode")},
        {QStringLiteral("YSYFMoney"), QStringLiteral("CusCode")},
        {QStringLiteral("ZlInitMoney"), QStringLiteral("UnitCode")},
        {QStringLiteral("ZlCustom"), QStringLiteral("CusCode")},
    };
    return cols;
}

void ChangePartnerCode(TAdoConnection& con, const QString& oldCode, const QString& newCode)
{
    TTransaction tx(con);
    // Overwritten by each update, so after the loop it holds the count for ZlCustom alone. A
    // document table with no matching line gives 0 without harm: counts of 4, 0 and finally 1
    // pass, while 4, 0 and finally 0 raise the error and leave the transaction uncommitted.
    int changed = 0;
    for (const TCodeColumn& c : PartnerCodeColumns())
        changed = con.Execute(QStringLiteral("UPDATE %1 SET %2 = :sNew WHERE %2 = :sOld").arg(c.table, c.column),
                              {{QStringLiteral("sNew"), newCode}, {QStringLiteral("sOld"), oldCode}});
    // The partner itself comes last: when another workstation deleted it,
    // its documents must not move to a code that names no partner.
    if (changed == 0)
        throw EDatabaseError(QStringLiteral("往来单位资料【%1】已不存在，可能已被其他用户删除。").arg(oldCode.trimmed()));
    oplog::Write(con, LogEntry(QStringLiteral("ZlCustom"), newCode, QStringLiteral("改编码"),
                               {TLogChange{QStringLiteral("CusCode"), oldCode.trimmed(), newCode.trimmed()}}));
    tx.Commit();
}

// Stops at the first table that names the partner. DeletePartner does not repeat this test, so a
// caller has to ask here first.
QString PartnerDeleteRefusal(TAdoConnection& con, const QString& code)
{
    for (const TCodeColumn& c : PartnerCodeColumns()) {
        // The partner's own row carries the code too; without this skip every stored partner would
        // be refused.
        if (c.table == QStringLiteral("ZlCustom"))
            continue;
        const QVariant hit = con.Scalar(QStringLiteral("SELECT %2 FROM %1 WHERE %2 = :sCode LIMIT 1").arg(c.table, c.column),
                                        {{kCusCodeParam, code.trimmed()}});
        if (!hit.isNull())
            return QStringLiteral("该客户,供应商已经开始使用，不能删除，如不使用请修改为停用状态。");
    }
    return QString();
}

void DeletePartner(TAdoConnection& con, const QString& code)
{
    oplog::InOneTransaction(con, [&] {
        oplog::TRecordLog log(con, QStringLiteral("ZlCustom"), QStringLiteral("CusCode"), code.trimmed());
        if (con.Execute(QStringLiteral("DELETE FROM ZlCustom WHERE CusCode = :sCode"), {{kCusCodeParam, code.trimmed()}}) == 0)
            throw EDatabaseError(QStringLiteral("往来单位资料【%1】已不存在，可能已被其他用户删除。").arg(code.trimmed()));
        log.Write(QStringLiteral("删除"), code.trimmed());
    });
}

QStringList PartnerKindNodes()
{
    return {QStringLiteral("所有分类"), QStringLiteral("我的客户"), QStringLiteral("我的供应商"),
            QStringLiteral("其它往来单位")};
}

// Compares with the captions PartnerKindNodes returns, so a renamed node must change in both. The
// value placed in the SQL is one of the three constants, never the node text itself.
QString PartnerKindWhere(const QString& nodeText)
{
    QString type;
    if (nodeText == QStringLiteral("我的客户"))
        type = kCusTypeCustomer;
    else if (nodeText == QStringLiteral("我的供应商"))
        type = kCusTypeSupplier;
    else if (nodeText == QStringLiteral("其它往来单位"))
        type = kCusTypeOther;
    else
        return QString();
    return QStringLiteral(" WHERE CusType = '%1'").arg(type);
}

// Replaces codes that were typed by hand in the editor as well, and leaves LastModDate and the
// operation log untouched.
void RebuildPartnerIMCodes(TAdoConnection& con, const QList<TCodeName>& rows)
{
    for (const TCodeName& r : rows)
        con.Execute(QStringLiteral("UPDATE ZlCustom SET IMCode = :sIM WHERE CusCode = :sCode"),
                    {{QStringLiteral("sIM"), StoredIMCode(QStringLiteral("ZlCustom"), r.name)}, {kCusCodeParam, r.code}});
}
