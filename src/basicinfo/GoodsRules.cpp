/*
 * Turns the texts of the goods editor into checked values and stores them, and builds the SQL
 * pieces used by the goods lists. A save runs from CheckGoodsInput through GoodsValuesOf to
 * InsertGoods or UpdateGoods, and GoodsCodeForSave supplies the code. Both stores hold the goods
 * class while they write. Stock documents refer to goods by code, so a code change rewrites their
 * line tables and the usage test searches them. CheckGoodsInput and GoodsCodeForSave use the
 * global dm; the functions that read or write goods rows use the connection they are given.
 */
#include "basicinfo/GoodsRules.h"

#include "core/OpLog.h"

#include "core/Common.h"
#include "core/db/MoneyInput.h"
#include "basicinfo/PinyinCode.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "core/db/TRecordSet.h"
#include "core/db/TTransaction.h"

#include <QRegularExpression>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

QString GoodsIMCode(const QString& name) { return StoredIMCode(u"ZlSpInfo"_s, name); }

// Returns the first fault found, or no fault and up to two questions for the caller to ask. It
// also changes `in`: blank prices and stock limits become "0", but only after the required fields
// have passed, so a refusal up to there leaves those boxes as typed.
TGoodsCheck CheckGoodsInput(TGoodsInput& in, TOpType opt, bool autoCode)
{
    TGoodsCheck c;
    auto fail = [&c](TGoodsFault f, const QString& msg) {
        c.fault = f;
        c.message = msg;
        return c;
    };
    const QString code = in.SpCode.trimmed();
    if (code.isEmpty())
        return fail(gfCodeBlank, u"商品编码不能为空。"_s);
    if (const QString w = CheckPickableCode(code); !w.isEmpty())
        return fail(gfCodeNotPickable, w);
    if (in.SpName.trimmed().isEmpty())
        return fail(gfNameBlank, u"商品名称不能为空。"_s);
    if (in.ClassText.trimmed().isEmpty())
        return fail(gfClassBlank, u"该商品所属类别不能为空，请检查是否添加了商品分类信息。"_s);
    if (in.SpState.trimmed().isEmpty())
        return fail(gfStateBlank, u"使用状态不能为空。"_s);
    for (QString* n : {&in.SpPrice, &in.SpOutPrice, &in.SpLow, &in.SpHi})
        if (n->trimmed().isEmpty())
            *n = u"0"_s;
    if (opt == otAdd) {
        // An automatic code is not tested, because GoodsCodeForSave draws a fresh one for the
        // save.
        if (!autoCode && dm->HaveValue(u"ZlSpInfo"_s, u"SpCode"_s, code))
            return fail(gfCodeTaken,
                        u"注：商品编号具有唯一性，不能重复。系统已存在了相同的商品资料编号，重新录入。"_s);
        const QString sn = in.SpSn.trimmed();
        // A repeated SpSn does not fail the check; it only sets a question, and a blank one is
        // never looked up.
        c.askSnRepeat = !sn.isEmpty() && dm->HaveValue(u"ZlSpInfo"_s, u"SpSn"_s, sn);
    }
    c.askDisable = in.SpState.trimmed() == kSpStateOff;
    return c;
}

namespace {

// Converts one typed amount; `what` names the box in the error text. Blank text gives a default
// Money, while anything that is not a plain decimal throws EConvertError.
Money number(const QString& text, const QString& what)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return Money();
    // Plain decimals only, as the editor's boxes take them.
    static const QRegularExpression re(u"^[0-9]*\\.?[0-9]*$"_s);
    // Both placeholders are filled in one call, so a typed text that itself contains %2 is shown
    // as it stands.
    const QString bad = u"'%1' 不是有效的数值（%2）"_s.arg(t, what);
    // The pattern takes "12", "12.5", ".5" and "5." but not "-3", "1,5" or "1e3". Its digits are
    // all optional, so a lone "." would match too and is refused separately.
    if (!re.match(t).hasMatch() || t == u"."_s)
        throw EConvertError(bad);
    const MoneyInput::TTyped m = MoneyInput::Take(t, bad);
    if (!m.value)
        throw EConvertError(m.refusal == bad ? bad : what + u"："_s + m.refusal);
    return *m.value;
}

// Holds the values that insert and update have in common. InputDate and SpCount are missing on
// purpose of the UPDATE: InsertGoods adds them, and an edit leaves both columns alone.
TParams paramsOf(const TGoodsValues& v, const QString& operMan, const QDateTime& now)
{
    return {{u"SpCode"_s, v.SpCode},       {u"SpSn"_s, v.SpSn},
            {u"SpName"_s, v.SpName},       {u"SpKg"_s, v.SpKg},
            {u"SpPinPai"_s, v.SpPinPai},   {u"SpColor"_s, v.SpColor},
            {u"SpClass"_s, v.SpClass},     {u"SpDw"_s, v.SpDw},
            {u"SpPrice"_s, QVariant::fromValue(v.SpPrice)},
            {u"SpOutPrice"_s, QVariant::fromValue(v.SpOutPrice)},
            {u"SpNote"_s, v.SpNote},       {u"SpState"_s, v.SpState},
            {u"LastModDate"_s, now},       {u"OperMan"_s, operMan},
            {u"SpLow"_s, QVariant::fromValue(v.SpLow)},
            {u"SpHi"_s, QVariant::fromValue(v.SpHi)},
            {u"IMCode"_s, v.IMCode}};
}

// Runs `write` (a write that gives a goods the class `classId`) in one
// transaction after the class row is read and, on the server, held FOR
// SHARE: a class deleted before refuses the write, and a delete of the
// class waits for the write to commit and then finds the goods in it.
template <class F>
void inClassKept(TAdoConnection& con, qint64 classId, F&& write)
{
    const QString share = con.Dialect().ForShare();
    TTransaction tx(con);
    // The class row is read inside the transaction that also does the write, since a lock taken
    // outside it would not last until the commit.
    if (!con.Exec(u"SELECT MainID FROM ZlSpClass WHERE MainID=:iID"_s + share, {{u"iID"_s, classId}}).next())
        throw EDatabaseError(GoodsClassGoneText());
    write();
    // Reached only when `write` returns. An exception from it, such as the missing goods in
    // UpdateGoods, passes the commit by.
    tx.Commit();
}

} // namespace

QString GoodsClassGoneText() { return u"所属类别已不存在，可能已被其他用户删除，请重新选择商品的所属类别。"_s; }

TGoodsValues GoodsValuesOf(const TGoodsInput& in)
{
    TGoodsValues v;
    v.SpCode = in.SpCode.trimmed();
    v.SpSn = in.SpSn.trimmed();
    v.SpName = in.SpName.trimmed();
    v.SpKg = in.SpKg.trimmed();
    v.SpPinPai = in.SpPinPai.trimmed();
    v.SpColor = in.SpColor.trimmed();
    // The class box holds the ID, a ")" and the name, as GoodsClassText builds it: "12)Tools" is
    // cut to "12" and becomes 12. Text without a number in front fails the conversion and throws.
    const QString cls = StrBefore(in.ClassText, u")"_s).trimmed();
    bool ok = false;
    v.SpClass = cls.toLongLong(&ok);
    if (!ok)
        throw EConvertError(u"'%1' 不是有效的商品类别"_s.arg(in.ClassText.trimmed()));
    v.SpDw = in.SpDw.trimmed();
    // The check has already put "0" into blank amounts; number() also accepts a blank, so these
    // lines do not depend on that.
    v.SpPrice = number(in.SpPrice, u"预设进价"_s);
    v.SpOutPrice = number(in.SpOutPrice, u"预设售价"_s);
    v.SpNote = in.SpNote.trimmed();
    v.SpState = in.SpState.trimmed();
    v.SpLow = number(in.SpLow, u"库存下限"_s);
    v.SpHi = number(in.SpHi, u"库存上限"_s);
    v.IMCode = FitIMCode(u"ZlSpInfo"_s, in.IMCode.trimmed());
    return v;
}

void InsertGoods(TAdoConnection& con, const TGoodsValues& v, const QString& operMan, const QDateTime& now)
{
    TParams p = paramsOf(v, operMan, now);
    p.insert(u"InputDate"_s, now);
    // The stock count of new goods starts from a default Money, and no later edit through
    // UpdateGoods touches it.
    p.insert(u"SpCount"_s, QVariant::fromValue(Money()));
    inClassKept(con, v.SpClass, [&] {
        oplog::TRecordLog log(con, u"ZlSpInfo"_s, u"SpCode"_s, v.SpCode);
        con.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpSn, SpName, SpKg, SpPinPai, SpColor, SpClass, SpDw, SpPrice, "
                    "SpOutPrice, SpNote, SpState, InputDate, LastModDate, OperMan, SpCount, SpLow, SpHi, IMCode) "
                    "VALUES (:SpCode, :SpSn, :SpName, :SpKg, :SpPinPai, :SpColor, :SpClass, :SpDw, :SpPrice, "
                    ":SpOutPrice, :SpNote, :SpState, :InputDate, :LastModDate, :OperMan, :SpCount, :SpLow, :SpHi, "
                    ":IMCode)"_s,
                    p);
        log.Write(u"新增"_s, v.SpCode);
    });
}

void UpdateGoods(TAdoConnection& con, const TGoodsValues& v, const QString& operMan, const QDateTime& now)
{
    inClassKept(con, v.SpClass, [&] {
        oplog::TRecordLog log(con, u"ZlSpInfo"_s, u"SpCode"_s, v.SpCode);
        // SpCode only selects the row and is not among the columns set; a new code goes through
        // ChangeGoodsCode.
        const int n = con.Execute(u"UPDATE ZlSpInfo SET SpSn=:SpSn, SpName=:SpName, SpKg=:SpKg, SpPinPai=:SpPinPai, "
                                  "SpColor=:SpColor, SpClass=:SpClass, SpDw=:SpDw, SpPrice=:SpPrice, "
                                  "SpOutPrice=:SpOutPrice, SpNote=:SpNote, SpState=:SpState, "
                                  "LastModDate=:LastModDate, OperMan=:OperMan, SpLow=:SpLow, SpHi=:SpHi, "
                                  "IMCode=:IMCode WHERE SpCode=:SpCode"_s,
                                  paramsOf(v, operMan, now));
        // Thrown before the log entry and before inClassKept commits, so an edit of missing goods
        // records nothing.
        if (n == 0)
            throw EDatabaseError(u"商品资料【%1】已不存在。"_s.arg(v.SpCode));
        log.Write(u"修改"_s, v.SpCode);
    });
}

void RefreshGoodsRow(TRecordSet& rs, TAdoConnection& con, const QString& code)
{
    if (!rs.Active())
        return;
    rs.RefreshRow(con, u"SpCode"_s, code, u"SELECT * FROM ZlSpInfo WHERE SpCode=:c"_s, {{u"c"_s, code}});
}

QString GoodsCodeForSave(const QString& typedCode)
{
    // With an automatic rule for the goods editor the typed code is ignored and a new one is drawn
    // at the time of saving; without a rule the trimmed typed code is used.
    if (const auto rule = AutoCodeRuleFor(u"frmEditSp"_s))
        return dm->GetAutoCode(rule->table, rule->column, rule->letter).trimmed();
    return typedCode.trimmed();
}

QStringList GoodsLineTables()
{
    // The order decides which table GoodsUsedIn names when several hold the code.
    return {u"CKJH_2"_s, u"CKTH_2"_s, u"SXCH_2"_s, u"SXTH_2"_s, u"SPRK_2"_s, u"SPCK_2"_s, u"KCPD_2"_s};
}

QStringList GoodsCodeChangeTables()
{
    // The same seven line tables as in GoodsLineTables, followed by the goods table itself. A new
    // line table belongs in both lists, otherwise its rows keep the old code or are missed by the
    // usage test.
    return {u"CKJH_2"_s, u"CKTH_2"_s, u"SXCH_2"_s, u"SXTH_2"_s,
            u"KCPD_2"_s, u"SPCK_2"_s, u"SPRK_2"_s, u"ZlSpInfo"_s};
}

bool GoodsCodeExists(TAdoConnection& con, const QString& code)
{
    return !con.Scalar(u"SELECT SpCode FROM ZlSpInfo WHERE SpCode=:sCode LIMIT 1"_s, {{u"sCode"_s, code.trimmed()}})
                .isNull();
}

void ChangeGoodsCode(TAdoConnection& con, const QString& oldCode, const QString& newCode)
{
    // One transaction spans the updates of all eight tables and the log entry. If one of them
    // fails, the commit is not reached, so lines and goods do not end up under different codes.
    TTransaction tx(con);
    for (const QString& t : GoodsCodeChangeTables())
        con.Execute(u"UPDATE %1 SET SpCode=:sNew WHERE SpCode=:sOld"_s.arg(t), {{u"sNew"_s, newCode}, {u"sOld"_s, oldCode}});
    oplog::Write(con, LogEntry(u"ZlSpInfo"_s, newCode, u"改编码"_s, {TLogChange{u"SpCode"_s, oldCode, newCode}}));
    tx.Commit();
}

QString GoodsUsedIn(TAdoConnection& con, const QString& code)
{
    // Returns the name of the first table with a line for the code, or an empty text when none has
    // one. The code is compared as given, without trimming.
    for (const QString& t : GoodsLineTables())
        if (!con.Scalar(u"SELECT SpCode FROM %1 WHERE SpCode=:sCode LIMIT 1"_s.arg(t), {{u"sCode"_s, code}}).isNull())
            return t;
    return QString();
}

void DeleteGoods(TAdoConnection& con, const QString& code)
{
    // The line tables are not looked at here, so the question of use has to be put to GoodsUsedIn
    // beforehand.
    oplog::InOneTransaction(con, [&] {
        oplog::TRecordLog log(con, u"ZlSpInfo"_s, u"SpCode"_s, code);
        if (con.Execute(u"DELETE FROM ZlSpInfo WHERE SpCode=:sCode"_s, {{u"sCode"_s, code}}) == 0)
            throw EDatabaseError(u"商品资料【%1】已不存在，可能已被其他用户删除。"_s.arg(code));
        log.Write(u"删除"_s, code);
    });
}

void RebuildIMCodes(TAdoConnection& con, const QList<TGoodsName>& goods)
{
    // Each short code is computed afresh from the name, so one typed by hand in the editor is
    // replaced.
    for (const TGoodsName& g : goods)
        con.Execute(u"UPDATE ZlSpInfo SET IMCode=:sIM WHERE SpCode=:sCode"_s,
                    {{u"sIM"_s, GoodsIMCode(g.name)}, {u"sCode"_s, g.code}});
}

QString GoodsListConditions(bool hideDisabled)
{
    // The piece starts with AND, so the query it is added to must already have a WHERE clause.
    return hideDisabled ? u" AND SpState='启用' "_s : QString();
}

QString GoodsListOrder() { return u"ORDER BY SpCode ASC"_s; }

QString GoodsClassWhere(const QList<int>& classIds)
{
    // No classes must mean no rows. An empty IN list is not portable SQL, and leaving the
    // condition out would list all goods.
    if (classIds.isEmpty())
        return u" WHERE 1=0"_s;
    QString list;
    // Every ID is added with a comma in front and the first comma is then removed: 3 and 7 give
    // ",3,7", then "3,7", and so WHERE SpClass IN(3,7).
    for (int id : classIds)
        list += u',' + QString::number(id);
    list.remove(0, 1);
    return u" WHERE SpClass IN(%1)"_s.arg(list);
}

QString GoodsTopClassTable(const QString& alias)
{
    // Pairs each class with its top class by walking down from the rows with ParentID 0. With 5
    // under 1 and 9 under 5, it yields (1,1), (5,1) and (9,1), each with the name of class 1. A
    // class whose parents do not lead up to such a row does not appear. The outer brackets and the
    // alias let the text stand as a table in a FROM clause.
    return u"(WITH RECURSIVE R (MainID, TopID) AS (SELECT MainID, MainID FROM ZlSpClass WHERE ParentID = 0 "
           "UNION ALL SELECT C.MainID, R.TopID FROM ZlSpClass C, R WHERE C.ParentID = R.MainID) "
           "SELECT R.MainID, R.TopID, P.ClsName FROM R, ZlSpClass P WHERE P.MainID = R.TopID) "_s +
           alias;
}

QString GoodsClassText(TAdoConnection& con, qint64 classId)
{
    QSqlQuery q = con.Exec(u"SELECT MainID, ClsName FROM ZlSpClass WHERE MainID=:iID"_s, {{u"iID"_s, classId}});
    // A class that no longer exists gives an empty text, which CheckGoodsInput refuses as a blank
    // class.
    if (!q.next())
        return QString();
    return q.value(0).toString() + u')' + q.value(1).toString();
}

QList<TGoodsSearchField> GoodsSearchFields()
{
    return {{u"SpCode"_s, u"编码"_s},   {u"SpName"_s, u"商品名称"_s}, {u"SpKg"_s, u"规格型号"_s},
            {u"SpDW"_s, u"计量单位"_s}, {u"SpState"_s, u"状态"_s},   {u"IMCode"_s, u"拼音简码"_s}};
}
