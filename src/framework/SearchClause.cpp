/*
 * Turns one typed search value into a WHERE clause with bound parameters, and joins such a clause
 * to a list's design query. The column name goes into the SQL text itself, so BuildSearchClause
 * lets it through only after IsPlainColumnName. Every early return leaves the clause text and the
 * parameters empty, and the kind tells the caller why.
 */
#include "framework/SearchClause.h"

#include "core/Common.h"
#include "core/db/SqlDialect.h"

#include <QRegularExpression>

bool IsDateCaption(const QString& caption) { return caption.contains(QStringLiteral("日期")); }

bool IsPlainColumnName(const QString& name)
{
    // At most one dot is accepted: "a.SpCode" passes, while "a.b.c", a quoted name or an
    // expression does not.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    return re.match(name).hasMatch();
}

QString ContainsPattern(const QString& value)
{
    QString p;
    p.reserve(value.size() + 8);
    p += u'%';
    // The typed value 5%_a becomes %5!%!_a%, where only the outer percent signs are wildcards.
    for (const QChar c : value) {
        if (c == u'%' || c == u'_' || c == QChar(kLikeEscape))
            p += QChar(kLikeEscape);
        p += c;
    }
    p += u'%';
    return p;
}

TSearchClause BuildSearchClause(const QString& fieldName, const QString& caption, const QString& value, bool exact)
{
    TSearchClause c;
    const QString v = value.trimmed();
    // Blank is settled before the column is checked, so an empty search yields the whole list even
    // for an unusable column name.
    if (v.isEmpty())
        return c; // skAll
    const QString column = fieldName.trimmed();
    if (!IsPlainColumnName(column)) {
        c.kind = TSearchClause::skBadField;
        return c;
    }
    if (IsDateCaption(caption)) {
        const QDate day = ParseDisplayDate(v);
        if (!day.isValid()) {
            c.kind = TSearchClause::skBadDate;
            return c;
        }
        c.kind = TSearchClause::skClause;
        c.where = QStringLiteral(" WHERE ") + SqlDialect::Period(column, kParamBegin, kParamEnd);
        // The same day is passed as both ends, since a date search covers exactly one day.
        SqlDialect::BindPeriod(c.params, day, day, kParamBegin, kParamEnd);
        return c;
    }
    c.kind = TSearchClause::skClause;
    if (exact) {
        c.where = QStringLiteral(" WHERE %1 = :%2").arg(column, kParamFind);
        c.params.insert(kParamFind, v);
    } else {
        c.where = QStringLiteral(" WHERE %1 LIKE :%2 ESCAPE '%3'").arg(column, kParamFind, QString(QChar(kLikeEscape)));
        c.params.insert(kParamFind, ContainsPattern(v));
    }
    return c;
}

TParams ParamsNamedIn(const QString& sql, const TParams& from)
{
    TParams out;
    for (auto it = from.cbegin(); it != from.cend(); ++it) {
        QString name = it.key();
        if (name.startsWith(u':'))
            name.remove(0, 1);
        // ":name" not preceded by another ":" (a cast) and not followed by
        // more of a longer name.
        const QRegularExpression re(QStringLiteral("(?<![:A-Za-z0-9_]):%1(?![A-Za-z0-9_])")
                                        .arg(QRegularExpression::escape(name)));
        // With sBegin in the map, ":sBegin" matches but ":sBeginDate" and "::sBegin" do not. The
        // pair keeps its original key, colon included.
        if (re.match(sql).hasMatch())
            out.insert(it.key(), it.value());
    }
    return out;
}

QString ListQueryText(const QString& designSql, const QString& AWhere, const QString& conditions,
                      const QString& orderBy)
{
    QString sql = CutWhere(designSql).trimmed();
    sql += AWhere.trimmed().isEmpty() ? QStringLiteral(" WHERE 1=1") : AWhere;
    sql += conditions;
    if (!orderBy.trimmed().isEmpty())
        sql += u' ' + orderBy.trimmed();
    return sql;
}
