/*
 * Builds the SQL conditions of the goods, partner and employee pickers, the query of recent
 * prices, and the answer whether a menu item is open to the user. Typed search text travels as a
 * bound parameter beside its condition in a TPickerClause, while column and table names come from
 * fixed lists in the code. The conditions begin with a blank so that they can be appended to a
 * query text. For recent prices, OpenRecentPrices runs the first query and returns the condition
 * that RecentPriceRequery needs for a later date range.
 */
#include "basicinfo/PickerRules.h"

#include "core/db/EngineChecks.h"
#include "core/Common.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "core/db/TRecordSet.h"
#include "framework/MainMenu.h"
#include "framework/SearchClause.h"
#include "framework/UnitMain.h"

#include <QAction>

using namespace Qt::StringLiterals;

namespace {

// sFind LIKE-matched against each column, joined by OR in parentheses.
QString anyColumnLike(const QStringList& columns)
{
    // All columns share one parameter name, so findParam binds the text once. The parentheses
    // matter because callers put the result after an AND: without them, a match in the second
    // column would also bring in records that are not in use.
    QStringList parts;
    for (const QString& c : columns)
        parts << QStringLiteral("%1 LIKE :%2 ESCAPE '%3'").arg(c, kParamFind, QChar(kLikeEscape));
    return u'(' + parts.join(QStringLiteral(" OR ")) + u')';
}

TParams findParam(const QString& text) { return {{kParamFind, ContainsPattern(text.trimmed())}}; }

} // namespace

// The box's hint text counts as nothing typed. Only the text is trimmed, so a hint with blanks
// around it would never be recognised.
bool IsPickerKeyword(const QString& text, const QString& hint)
{
    const QString t = text.trimmed();
    return !t.isEmpty() && t != hint;
}

// --- goods ----------------------------------------------------------------------

QString GoodsInUseCondition() { return QStringLiteral(" WHERE SpState='启用'"); }

// An empty list means no class filter and gives all goods in use, unlike GoodsClassWhere, where it
// gives none. Keys 3 and 5 give " WHERE SpState='启用' AND SpClass IN (3,5)".
QString GoodsClassCondition(const QList<int>& classKeys)
{
    QString where = GoodsInUseCondition();
    if (classKeys.isEmpty())
        return where;
    QStringList keys;
    for (int k : classKeys)
        keys << QString::number(k);
    return where + QStringLiteral(" AND SpClass IN (") + keys.join(u',') + u')';
}

TPickerClause GoodsKeywordClause(const QString& text)
{
    static const QStringList columns = {
        QStringLiteral("SpCode"), QStringLiteral("SpName"), QStringLiteral("Spkg"),     QStringLiteral("SpSn"),
        QStringLiteral("IMCode"), QStringLiteral("SpPinPai"), QStringLiteral("SpColor"),
    };
    return {GoodsInUseCondition() + QStringLiteral(" AND ") + anyColumnLike(columns), findParam(text)};
}

// The old condition is cut off first, so successive searches replace each other instead of piling
// up. `where` has to bring its own leading blank and the word WHERE.
QString GoodsQueryText(const QString& currentSql, const QString& where)
{
    return CutWhere(currentSql) + where + QStringLiteral(" ORDER BY SpCode ASC");
}

TPriceColumns PriceColumnsFor(const QString& kind)
{
    // Case and outer blanks do not matter: " sx" sets SpOutPrice. No kind sets both flags, and an
    // unknown one sets neither.
    const QString k = kind.trimmed().toUpper();
    TPriceColumns c;
    c.SpOutPrice = k == u"SX"_s || k == u"CK"_s;
    c.SpPrice = k == u"JH"_s || k == u"RK"_s;
    return c;
}

// --- partners ---------------------------------------------------------------------

QString CustomKindCondition(const QString& nodeText)
{
    // Gives an AND fragment that is valid only behind an existing WHERE. Any other node yields "",
    // which leaves partners of every kind in the list.
    const QString t = nodeText.trimmed();
    if (t == u"客户信息"_s)
        return QStringLiteral(" AND CusType='客户'");
    if (t == u"供应商信息"_s)
        return QStringLiteral(" AND CusType='供应商'");
    if (t == u"其它信息"_s)
        return QStringLiteral(" AND CusType='其它'");
    return QString();
}

QString CustomListCondition(const QString& nodeText)
{
    return QStringLiteral(" WHERE CusState='启用' ") + CustomKindCondition(nodeText);
}

TPickerClause CustomKeywordClause(const QString& text)
{
    static const QStringList columns = {
        QStringLiteral("CusCode"),  QStringLiteral("CusName"), QStringLiteral("CusMan"),
        QStringLiteral("CusPhone"), QStringLiteral("CusAddr"), QStringLiteral("IMCode"),
    };
    return {QStringLiteral(" WHERE CusState='启用' AND ") + anyColumnLike(columns), findParam(text)};
}

// "A12" and "Acme" give "A12)Acme". The first ")" marks the end of the code, which is why
// CheckPartnerInput runs CheckPickableCode on a code before it is saved.
QString PickedCustomText(const QString& code, const QString& name) { return code.trimmed() + u')' + name.trimmed(); }

// --- employees --------------------------------------------------------------------

namespace {
struct TEmpField {
    const char16_t* caption;
    const char16_t* column;
};
// The order here is the order of the captions EmpSearchCaptions returns.
constexpr TEmpField kEmpFields[] = {
    {u"拼音简码", u"IMCode"}, {u"工号", u"EmpCode"}, {u"姓名", u"EmpName"},
    {u"性别", u"EmpSex"},     {u"电话", u"EmpPhone"}, {u"地址", u"EmpAddr"},
};
} // namespace

QStringList EmpSearchCaptions()
{
    QStringList out;
    for (const TEmpField& f : kEmpFields)
        out << QString::fromUtf16(f.caption);
    return out;
}

// The caption must match exactly. Since the column is taken from the table and an unknown caption
// gives "", the caption itself never gets into the SQL; EmpFieldClause turns that "" into no
// clause at all.
QString EmpColumnOf(const QString& caption)
{
    for (const TEmpField& f : kEmpFields)
        if (caption == QString::fromUtf16(f.caption))
            return QString::fromUtf16(f.column);
    return QString();
}

// AWhere is appended as it stands, so it must be empty or start with AND.
QString EmpListCondition(const QString& AWhere) { return QStringLiteral(" WHERE EmpState='在职' ") + AWhere; }

std::optional<TPickerClause> EmpFieldClause(const QString& caption, const QString& text)
{
    const QString column = EmpColumnOf(caption);
    if (column.isEmpty())
        return std::nullopt;
    return TPickerClause{EmpListCondition() + QStringLiteral(" AND ") + column +
                             QStringLiteral(" LIKE :%1 ESCAPE '%2'").arg(kParamFind, QChar(kLikeEscape)),
                         findParam(text)};
}

// --- recent prices ----------------------------------------------------------------

std::optional<TRecentPriceSource> RecentPriceSourceOf(const QString& billKind)
{
    // The column of the handling person differs by document kind, so it is carried along with the
    // header and line tables. A kind outside these four has no price source.
    const QString k = billKind.trimmed().toUpper();
    if (k == u"CKJH"_s)
        return TRecentPriceSource{u"CKJH"_s, u"CKJH_2"_s, u"JhMan"_s};
    if (k == u"CKTH"_s)
        return TRecentPriceSource{u"CKTH"_s, u"CKTH_2"_s, u"ThMan"_s};
    if (k == u"SXCH"_s)
        return TRecentPriceSource{u"SXCH"_s, u"SXCH_2"_s, u"SXMan"_s};
    if (k == u"SXTH"_s)
        return TRecentPriceSource{u"SXTH"_s, u"SXTH_2"_s, u"SXMan"_s};
    return std::nullopt;
}

QString RecentPriceCondition()
{
    return QStringLiteral(" WHERE a.BillCode=b.BillCode and b.SpCode=:sSpCode and a.UnitCode=:sUnitCode");
}

// Names are filled in as text because SQL cannot bind them; codes and dates are bound. sWhere is
// returned without the date test, so that RecentPriceRequery can add that test anew.
TRecentPriceQuery RecentPriceQuery(const TRecentPriceSource& src, const QString& spCode, const QString& unitCode,
                                   const QDateTime& dt1, const QDateTime& dt2)
{
    TRecentPriceQuery q;
    q.sWhere = RecentPriceCondition();
    q.sql = QStringLiteral("SELECT a.BillCode AS 单据编号, a.dDate AS 业务日期, a.%1 AS 经手人, b.SpPrice AS 单价, "
                           "b.JK AS 折扣, b.JKPrice AS 折后价 FROM %2 a, %3 b")
                .arg(src.handler, src.header, src.lines) +
            q.sWhere + kRecentPriceDateTest;
    q.params = {{u"sSpCode"_s, spCode.trimmed()},
                {u"sUnitCode"_s, unitCode.trimmed()},
                {u"dt1"_s, dt1},
                {u"dt2"_s, dt2}};
    return q;
}

TRecentPriceQuery RecentPriceRequery(const QString& currentSql, const TParams& currentParams, const QString& sWhere,
                                     const QDateTime& dt1, const QDateTime& dt2)
{
    TRecentPriceQuery q;
    q.sWhere = sWhere;
    q.sql = CutWhere(currentSql) + sWhere + kRecentPriceDateTest;
    // Inserting dt1 and dt2 replaces the former dates under the same keys, while the goods and
    // partner codes carry over. ParamsNamedIn then keeps only the parameters that the new text
    // names.
    TParams kept = currentParams;
    kept.insert(u"dt1"_s, dt1);
    kept.insert(u"dt2"_s, dt2);
    q.params = ParamsNamedIn(q.sql, kept);
    return q;
}

// The names must equal the column aliases in RecentPriceQuery.
void SetRecentPriceFields(TRecordSet& rs)
{
    rs.SetFieldKind(u"业务日期"_s, TFieldKind::Date);
    for (const QString& f : {u"单价"_s, u"折扣"_s, u"折后价"_s})
        rs.SetFieldKind(f, TFieldKind::Price);
}

QString OpenRecentPrices(TRecordSet& rs, TAdoConnection& con, const TRecentPriceSource& src, const QString& spCode,
                         const QString& unitCode, const QDate& today)
{
    // The range starts on the first of today's month: on the 15th it reaches back to the 1st.
    const QDate first(today.year(), today.month(), 1);
    const TRecentPriceQuery q =
        RecentPriceQuery(src, spCode, unitCode, first.startOfDay(), LastDayOfMonth(today).startOfDay());
    SetRecentPriceFields(rs);
    rs.Close();
    rs.Open(con, q.sql, q.params);
    return q.sWhere;
}

// --- add buttons ------------------------------------------------------------------

bool MenuRightAllows(TAdoConnection& con, const QString& userCode, const QString& itemName)
{
    // One row whose CanPop is null or not 1 refuses, even beside others that allow. A user with no
    // row for the item is allowed.
    QSqlQuery q = con.Exec(QStringLiteral("SELECT CanPop FROM ZlUserModule WHERE UserCode = :sUser AND IfForm = 1 "
                                          "AND ModuleEnName = :sName"),
                           {{u"sUser"_s, userCode}, {u"sName"_s, itemName}});
    // next() returns false on a read error as well as at the end, so leaving the loop proves
    // nothing until CheckReadEnd has looked.
    while (q.next())
        if (q.value(0).isNull() || q.value(0).toLongLong() != 1)
            return false;
    CheckReadEnd(con, q); // rights that cannot be read allow nothing
    return true;
}

// A live menu action decides alone. Without one, the item must be defined and its target available
// before the user's rights are read.
bool MenuItemEnabled(const QString& itemName)
{
    if (TfrmMain* main = MainForm())
        if (QAction* a = main->MenuItem(itemName))
            return a->isEnabled();
    const TMenuItemDef* def = FindMenuItem(itemName);
    if (!def || !TfrmMain::TargetAvailable(*def))
        return false;
    // Without a data module there are no rights to read, and the item counts as enabled.
    if (!dm)
        return true;
    try {
        return MenuRightAllows(dm->ADOCon, CurUserCode, itemName);
    } catch (const EDatabaseError&) {
        return false;
    }
}
