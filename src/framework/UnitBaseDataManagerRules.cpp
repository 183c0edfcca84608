/*
 * Turns a list's search settings into dates and SQL text, without touching a widget or the
 * database. StartSearch gives the settings a list opens with, YearItems and MonthItems give the
 * texts of the quick items, and QuickRange maps such a text back to a pair of dates.
 * DocumentListQuery builds the final query from the settings. Nothing here keeps state, so the
 * calls may come in any order.
 */
#include "framework/UnitBaseDataManagerRules.h"

#include "core/db/SqlDialect.h"
#include "framework/SearchClause.h"

#include <QStringList>

namespace {
}

TSearchObj StartSearch(const QDate& today)
{
    TSearchObj s;
    // The first of the month also supplies daysInMonth for the end date: 2024-02-10 gives
    // 2024-02-01 to 2024-02-29.
    const QDate first(today.year(), today.month(), 1);
    s.FBeginDate = first.toString(kSearchDateFormat);
    s.FEndDate = QDate(today.year(), today.month(), first.daysInMonth()).toString(kSearchDateFormat);
    return s;
}

// QuickRange compares with these same literals, so a text changed here has to change there too.
QStringList YearItems()
{
    return {QStringLiteral("上一年"), QStringLiteral("下一年"), QStringLiteral("前年"), QStringLiteral("去年"),
            QStringLiteral("今年")};
}

QString MonthItem(int month) { return QString::number(month) + QStringLiteral("月份"); }

QStringList MonthItems()
{
    QStringList items;
    for (int m = 1; m <= 12; ++m)
        items << MonthItem(m);
    items << QStringLiteral("全年") << QStringLiteral("上半年") << QStringLiteral("下半年");
    return items;
}

// 上一年 and 下一年 step from rangeYear, the other year items count from currentYear. With rangeYear
// 2020 and currentYear 2024, 上一年 gives 2019 but 去年 gives 2023.
std::optional<TDateRange> QuickRange(const QString& item, int rangeYear, int currentYear)
{
    const auto wholeYear = [](int y) { return TDateRange{QDate(y, 1, 1), QDate(y, 12, 31)}; };
    const QString t = item.trimmed();
    if (t == QStringLiteral("上一年"))
        return wholeYear(rangeYear - 1);
    if (t == QStringLiteral("下一年"))
        return wholeYear(rangeYear + 1);
    if (t == QStringLiteral("前年"))
        return wholeYear(currentYear - 2);
    if (t == QStringLiteral("去年"))
        return wholeYear(currentYear - 1);
    if (t == QStringLiteral("今年"))
        return wholeYear(currentYear);
    if (t == QStringLiteral("全年"))
        return wholeYear(rangeYear);
    if (t == QStringLiteral("上半年"))
        return TDateRange{QDate(rangeYear, 1, 1), QDate(rangeYear, 6, 30)};
    if (t == QStringLiteral("下半年"))
        return TDateRange{QDate(rangeYear, 7, 1), QDate(rangeYear, 12, 31)};
    for (int m = 1; m <= 12; ++m)
        if (t == MonthItem(m)) {
            const QDate first(rangeYear, m, 1);
            return TDateRange{first, QDate(rangeYear, m, first.daysInMonth())};
        }
    return std::nullopt;
}

TListQuery DocumentListQuery(const QString& designSql, const TSearchObj& s, const QString& ownConditions)
{
    TListQuery q;
    // A text that does not fit the format gives an invalid QDate, and one invalid end is enough to
    // make the list empty.
    const QDate d1 = QDate::fromString(s.FBeginDate.trimmed(), kSearchDateFormat);
    const QDate d2 = QDate::fromString(s.FEndDate.trimmed(), kSearchDateFormat);
    QString where;
    if (d1.isValid() && d2.isValid()) {
        where = QStringLiteral(" WHERE ") + SqlDialect::Period(QStringLiteral("dDate"));
        SqlDialect::BindPeriod(q.params, d1, d2);
    } else {
        where = QStringLiteral(" WHERE 1=0"); // no range, nothing to show
    }

    QString conditions;
    if (!s.FFieldName.trimmed().isEmpty() && !s.FFieldValue.trimmed().isEmpty()) {
        // No caption: a document list never searches a column as a date.
        const TSearchClause c = BuildSearchClause(s.FFieldName.trimmed(), QString(), s.FFieldValue, !s.FLike);
        if (c.kind == TSearchClause::skClause) {
            // The built clause starts with " WHERE ", which is cut off so that the rest can follow
            // AND.
            conditions += QStringLiteral(" AND ") + c.where.mid(QStringLiteral(" WHERE ").size());
            for (auto it = c.params.cbegin(); it != c.params.cend(); ++it)
                q.params.insert(it.key(), it.value());
        }
    }
    // bsAll, bsOver and bsNotOver add no condition here.
    if (s.FBs == bsComfir)
        conditions += QStringLiteral(" AND IsSH = 1");
    else if (s.FBs == bsCancel)
        conditions += QStringLiteral(" AND IsSH = 0");
    // Joined as it stands, so it has to bring its own leading " AND ".
    conditions += ownConditions;
    q.sql = ListQueryText(designSql, where, conditions);
    return q;
}
