#include "framework/ReportDef.h"

#include "core/Common.h"
#include "core/RunState.h"
#include "core/db/AccountSetUpgrade.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>

using namespace Qt::StringLiterals;

TReportColumn ReportColumn(const QString& field, const QString& title, TFieldKind kind, TReportFormat format,
                           bool footerSum, bool visible)
{
    TReportColumn c;
    c.field = field;
    c.title = title;
    c.kind = kind;
    c.format = format;
    c.footerSum = footerSum;
    c.visible = visible;
    return c;
}

TReportColumn TitledColumn(const QString& title, TFieldKind kind, TReportFormat format, bool footerSum)
{
    return ReportColumn(title, title, kind, format, footerSum);
}

TReportColumn CountSumColumn(const QString& title)
{
    return TitledColumn(title, TFieldKind::Count, TReportFormat::Count, true);
}

TReportColumn MoneySumColumn(const QString& title)
{
    return TitledColumn(title, TFieldKind::Money, TReportFormat::Money, true);
}

TReportFilter ReportFilter(const QString& column, const QString& check, const QString& combo, const QString& caption,
                           TPickerKind picker)
{
    return ReportFilter(column, check, combo, caption, picker, picker != TPickerKind::GoodsClass);
}

TReportFilter ReportFilter(const QString& column, const QString& check, const QString& combo, const QString& caption,
                           TPickerKind picker, bool typing, const QString& listSql)
{
    TReportFilter f;
    f.column = column;
    f.checkName = check;
    f.comboName = combo;
    f.caption = caption;
    f.picker = picker;
    f.typingAllowed = typing;
    f.listSql = listSql;
    return f;
}

TReportSource ReportSource(const QString& select, const QString& from, const QString& join, const QString& groupBy)
{
    TReportSource s;
    s.select = select;
    s.from = from;
    s.join = join;
    s.groupBy = groupBy;
    return s;
}

TReportSource DocumentLines(const QString& headerTable, const QString& lineTable, TReportSource source)
{
    source.documents = headerTable;
    source.documentLines = lineTable;
    return source;
}

QString ServerLinesOfEachDocument(const QString& headerTable, const QString& lineTable)
{
    const QString ofDocument = OpenAccountSetHasFoldedIndex(lineTable, u"BillCode"_s)
                                   ? SqlDialect::ServerFolded(u"b.BillCode"_s) + u" = "_s +
                                         SqlDialect::ServerFolded(u"a.BillCode"_s)
                                   : u"b.BillCode = a.BillCode"_s;
    return headerTable + u" a CROSS JOIN LATERAL (SELECT * FROM "_s + lineTable + u" b WHERE "_s + ofDocument +
           u" OFFSET 0) b"_s;
}

const std::vector<TReportColumn>& TReportDef::ColumnsFor(int grouping) const
{
    if (grouping >= 0 && size_t(grouping) < groupings.size() && !groupings[size_t(grouping)].gridColumns.empty())
        return groupings[size_t(grouping)].gridColumns;
    return columns;
}

QString TReportDef::FooterCaptions(int grouping) const
{
    QStringList titles;
    for (const TReportColumn& c : ColumnsFor(grouping))
        if (c.footerSum)
            titles << c.title;
    return titles.join(u',');
}

QStringList QuickRangeItems(TQuickRanges kind)
{
    switch (kind) {
    case TQuickRanges::Month:
        return {u"本月"_s, u"上月"_s, u"下月"_s, u"近2月"_s, u"近6月"_s, u"今年"_s, u"上半年"_s, u"下半年"_s};
    case TQuickRanges::Year: {
        QStringList items{u"今年"_s, u"去年"_s};
        for (int n = 2; n <= 10; ++n)
            items << u"近%1年"_s.arg(n);
        return items;
    }
    case TQuickRanges::Profit:
        return {u"统计今日利润"_s, u"统计本月利润"_s, u"统计今年利润"_s};
    case TQuickRanges::None:
        break;
    }
    return {};
}

std::optional<TReportPeriod> QuickRange(TQuickRanges kind, const QString& item, const QDate& today,
                                        const QDate& currentEnd)
{
    const auto month = [](const QDate& first) {
        return TReportPeriod{first, QDate(first.year(), first.month(), first.daysInMonth())};
    };
    const QDate thisMonth(today.year(), today.month(), 1);
    const QDate monthEnd(today.year(), today.month(), today.daysInMonth());
    const int y = today.year();
    const QString t = item.trimmed();
    switch (kind) {
    case TQuickRanges::Month: {
        const QDate endMonth = currentEnd.isValid() ? QDate(currentEnd.year(), currentEnd.month(), 1) : thisMonth;
        if (t == u"本月"_s)
            return month(thisMonth);
        if (t == u"上月"_s)
            return month(endMonth.addMonths(-1));
        if (t == u"下月"_s)
            return month(endMonth.addMonths(1));
        if (t == u"近2月"_s)
            return TReportPeriod{thisMonth.addMonths(-1), monthEnd};
        if (t == u"近6月"_s)
            return TReportPeriod{thisMonth.addMonths(-5), monthEnd};
        if (t == u"今年"_s)
            return TReportPeriod{QDate(y, 1, 1), QDate(y, 12, 31)};
        if (t == u"上半年"_s)
            return TReportPeriod{QDate(y, 1, 1), QDate(y, 6, 30)};
        if (t == u"下半年"_s)
            return TReportPeriod{QDate(y, 7, 1), QDate(y, 12, 31)};
        break;
    }
    case TQuickRanges::Year: {
        if (t == u"今年"_s)
            return TReportPeriod{QDate(y, 1, 1), QDate(y, 12, 31)};
        if (t == u"去年"_s)
            return TReportPeriod{QDate(y - 1, 1, 1), QDate(y - 1, 12, 31)};
        for (int n = 2; n <= 10; ++n)
            if (t == u"近%1年"_s.arg(n))
                return TReportPeriod{QDate(y - (n - 1), 1, 1), QDate(y, 12, 31)};
        break;
    }
    case TQuickRanges::Profit:
        if (t == u"统计今日利润"_s)
            return TReportPeriod{today, today};
        if (t == u"统计本月利润"_s)
            return month(thisMonth);
        if (t == u"统计今年利润"_s)
            return TReportPeriod{QDate(y, 1, 1), QDate(y, 12, 31)};
        break;
    case TQuickRanges::None:
        break;
    }
    return std::nullopt;
}

std::optional<QString> FilterValue(const TReportFilter& filter, const QString& comboText)
{
    const QString text = comboText.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (filter.picker == TPickerKind::Partner || filter.picker == TPickerKind::GoodsClass)
        return StrBefore(text, u")"_s);
    return text;
}

TReportPeriod DefaultPeriod(TDefaultPeriod kind, const QDate& today)
{
    switch (kind) {
    case TDefaultPeriod::CurrentMonth:
        return {QDate(today.year(), today.month(), 1), QDate(today.year(), today.month(), today.daysInMonth())};
    case TDefaultPeriod::CurrentYear:
        return {QDate(today.year(), 1, 1), QDate(today.year(), 12, 31)};
    case TDefaultPeriod::None:
        break;
    }
    return {};
}

namespace {

QString DatePartOf(TDatePart part, const QString& column, const SqlDialect& dialect)
{
    switch (part) {
    case TDatePart::Year:
        return dialect.Year(column);
    case TDatePart::YearMonth:
        return dialect.YearMonth(column);
    case TDatePart::None:
        break;
    }
    return {};
}

// The value of a filter the panel applies to `src`, if it applies one.
std::optional<QString> AppliedFilter(const TReportDef& def, const TReportSource& src, const TReportChoices& choices,
                                     size_t index)
{
    const TReportFilter& f = def.filters[index];
    if (src.without.contains(f.comboName))
        return std::nullopt;
    const auto it = choices.filters.constFind(f.comboName);
    if (it == choices.filters.constEnd())
        return std::nullopt;
    return FilterValue(f, *it);
}

// True when the source's filter join is needed: one of its filters applies.
bool FilterJoinNeeded(const TReportDef& def, const TReportSource& src, const TReportChoices& choices)
{
    if (!src.filterJoin)
        return false;
    for (size_t i = 0; i < def.filters.size(); ++i)
        if (src.filterJoin->forFilters.contains(def.filters[i].comboName) && AppliedFilter(def, src, choices, i))
            return true;
    return false;
}

// True when the engine reads the source's lines by document: the server for
// a period of up to two months, where the period's documents are few beside
// all the lines stored. Over a longer one the planner weighs reading every
// line against looking each document's up, as its cost settings say.
bool LinesByDocument(const TReportDef& def, const TReportSource& src, const TReportChoices& choices,
                     const SqlDialect& dialect)
{
    const int days = dialect->LinesByDocumentDays();
    return days > 0 && !src.documents.isEmpty() && def.period != TDefaultPeriod::None &&
           choices.period.begin.isValid() && choices.period.end.isValid() &&
           choices.period.begin.daysTo(choices.period.end) < days;
}

} // namespace

QStringList ReportConditions(const TReportDef& def, const TReportSource& src, const TReportChoices& choices,
                             const SqlDialect& dialect, TParams& params)
{
    QStringList conds;
    // Lines read by document are joined in the FROM already.
    if (!src.join.isEmpty() && !LinesByDocument(def, src, choices, dialect))
        conds << src.join;
    if (src.filterJoin) {
        const QString& c = FilterJoinNeeded(def, src, choices) ? src.filterJoin->condition
                                                               : src.filterJoin->conditionWithout;
        if (!c.isEmpty())
            conds << c;
    }
    // The first keys' part, or that of the rows without a key.
    const bool firstPart = !def.partColumn.isEmpty() && !choices.partBefore.isEmpty() &&
                           (choices.part == 1 || choices.part == 3);
    if (def.period != TDefaultPeriod::None) {
        // The first keys' rows are read by the key's index: on SQLite the
        // "+" keeps the period's date index from being taken for them.
        const QString date = src.dateColumn.isEmpty() ? def.dateColumn : src.dateColumn;
        conds << SqlDialect::Period(firstPart && !src.documentLines.isEmpty() ? dialect->NoIndex(date) : date);
        SqlDialect::BindPeriod(params, choices.period.begin, choices.period.end);
    }
    if (!def.partColumn.isEmpty() && !choices.partBefore.isEmpty() && choices.part == 3) {
        // A key that is NULL compares neither before nor after any key: its
        // rows are a part of their own, looked up in the key's index.
        conds << def.partColumn + u" IS NULL"_s;
    } else if (!def.partColumn.isEmpty() && !choices.partBefore.isEmpty() && choices.part != 0) {
        // The other keys' rows are read as the period selects them: the "+"
        // keeps the key's index from being taken for most of them (the
        // compare stays the column's, without regard to letter case).
        conds << (choices.part == 1 ? def.partColumn + u" < :gs"_s : dialect->NoIndex(def.partColumn) + u" >= :gs"_s);
        params.insert(u"gs"_s, choices.partBefore);
        if (choices.part == 2 && !choices.partUntil.isEmpty()) {
            // A range of the other keys. On the server too it is read as
            // the period selects the lines: for a range of a quarter of
            // the goods the planner takes the goods index of the sales
            // lines, which reads every line they ever had, the whole
            // history (half as long again as the period's lines). A condition
            // asked as IS TRUE is none the planner matches with an index;
            // in a WHERE it keeps the same rows.
            if (dialect.Engine() == TEngine::Server)
                conds.last() = u"("_s + conds.last() + u" AND "_s + def.partColumn + u" < :ge) IS TRUE"_s;
            else
                conds << dialect->NoIndex(def.partColumn) + u" < :ge"_s;
            params.insert(u"ge"_s, choices.partUntil);
        }
    }
    for (size_t i = 0; i < def.filters.size(); ++i) {
        const std::optional<QString> value = AppliedFilter(def, src, choices, i);
        if (!value)
            continue;
        const QString name = u"f"_s + QString::number(i);
        conds << def.filters[i].column + u" = :"_s + name;
        params.insert(name, *value);
    }
    TReviewState review = TReviewState::All;
    if (def.review == TReviewChoice::Radios || def.review == TReviewChoice::Combo)
        review = choices.review;
    else if (def.review == TReviewChoice::Fixed)
        review = def.fixedReview;
    if (review != TReviewState::All) {
        conds << (src.reviewColumn.isEmpty() ? def.reviewColumn : src.reviewColumn) + u" = :sh"_s;
        params.insert(u"sh"_s, review == TReviewState::Reviewed ? 1 : 0);
    }
    return conds;
}

namespace {

// The WHERE text of one source; the values go into `params` under names
// shared by every member (d1/d2, sh, f<index of the filter>).
QString WhereOf(const TReportDef& def, const TReportSource& src, const TReportChoices& choices,
                const SqlDialect& dialect, TParams& params)
{
    const QStringList conds = ReportConditions(def, src, choices, dialect, params);
    return conds.isEmpty() ? QString() : u" WHERE "_s + conds.join(u" AND "_s);
}

QString SelectOf(const TReportDef& def, const TReportSource& src, const QString& select, const TReportChoices& choices,
                 const SqlDialect& dialect, TParams& params, const QString& groupBy)
{
    QString columns = select;
    QString from = src.from;
    if (LinesByDocument(def, src, choices, dialect))
        from = ServerLinesOfEachDocument(src.documents, src.documentLines);
    if (src.filterJoin) {
        const bool joined = FilterJoinNeeded(def, src, choices);
        const QString extra = joined ? src.filterJoin->select : src.filterJoin->selectWithout;
        if (!extra.isEmpty())
            columns += u", "_s + extra;
        if (joined)
            from += u", "_s + src.filterJoin->table;
    }
    QString sql = u"SELECT "_s + columns + u" FROM "_s + from + WhereOf(def, src, choices, dialect, params);
    if (!groupBy.isEmpty())
        sql += u" GROUP BY "_s + groupBy;
    return sql;
}

} // namespace

namespace {

const std::vector<TReportSource>& ChosenSources(const TReportDef& def, const TReportChoices& choices)
{
    return choices.kind >= 0 && size_t(choices.kind) < def.kinds.size() ? def.kinds[size_t(choices.kind)].sources
                                                                         : def.sources;
}

// The calendar months of `p`, each cut to the period.
std::vector<TReportPeriod> MonthsOf(const TReportPeriod& p)
{
    std::vector<TReportPeriod> months;
    if (!p.begin.isValid() || !p.end.isValid() || p.begin > p.end)
        return months;
    for (QDate first(p.begin.year(), p.begin.month(), 1); first <= p.end; first = first.addMonths(1))
        months.push_back({qMax(first, p.begin), qMin(first.addMonths(1).addDays(-1), p.end)});
    return months;
}

// The calendar years of `p`, each cut to the period.
std::vector<TReportPeriod> YearsOf(const TReportPeriod& p)
{
    std::vector<TReportPeriod> years;
    if (!p.begin.isValid() || !p.end.isValid() || p.begin > p.end)
        return years;
    for (int y = p.begin.year(); y <= p.end.year(); ++y)
        years.push_back({qMax(QDate(y, 1, 1), p.begin), qMin(QDate(y, 12, 31), p.end)});
    return years;
}

// The periods the rows lead with, each cut to the period, where the chosen
// grouping puts the date part first (a row per year or month and goods);
// empty otherwise.
std::vector<TReportPeriod> LeadingPeriods(const TReportDef& def, const TReportChoices& choices)
{
    if (choices.grouping < 0 || size_t(choices.grouping) >= def.groupings.size())
        return {};
    switch (def.groupings[size_t(choices.grouping)].datePart) {
    case TDatePart::Year:
        return YearsOf(choices.period);
    case TDatePart::YearMonth:
        return MonthsOf(choices.period);
    case TDatePart::None:
        break;
    }
    return {};
}

// The periods whose parts are read in turn (LeadingPeriods), where there
// are several and the page's one statement would be read as theirs: by the
// page's own statement when it serves the whole period (a year's rows are
// then those of its own statement, letter case and all), or from the
// sources when the page has none. Empty otherwise.
std::vector<TReportPeriod> PeriodsOfParts(const TReportDef& def, const TReportChoices& choices,
                                          const SqlDialect& dialect)
{
    std::vector<TReportPeriod> periods = LeadingPeriods(def, choices);
    if (periods.size() < 2)
        return {};
    if (def.query) {
        TReportChoices whole = choices;
        whole.partBefore.clear();
        whole.partUntil.clear();
        whole.part = 0;
        if (!def.query(def, whole, dialect))
            return {};
    }
    return periods;
}

// `sql` with the period's values renamed to those of member `k`.
QString MemberPeriod(QString sql, int k, const TParams& params, TParams& into)
{
    static const QRegularExpression period(u":d([12])(?![A-Za-z0-9_])"_s);
    for (auto it = params.constBegin(); it != params.constEnd(); ++it) {
        const QString name = it.key().startsWith(u':') ? it.key().mid(1) : it.key();
        if (name == u"d1"_s || name == u"d2"_s)
            into.insert(u"m%1_%2"_s.arg(k).arg(name.mid(1)), it.value());
        else
            into.insert(it.key(), it.value());
    }
    return sql.replace(period, u":m%1_\\1"_s.arg(k));
}

} // namespace

namespace {

// The statements of `parts` (TReportChoices::part) one after the other.
TReportSql PartsQuery(const TReportDef& def, const TReportChoices& choices, const SqlDialect& dialect,
                      std::initializer_list<int> parts)
{
    TReportSql q;
    QStringList members;
    for (const int part : parts) {
        TReportChoices c = choices;
        c.part = part;
        const TReportSql p = ReportQuery(def, c, dialect);
        members << u"SELECT * FROM ("_s + p.sql + u") p"_s + QString::number(part);
        for (auto it = p.params.constBegin(); it != p.params.constEnd(); ++it)
            q.params.insert(it.key(), it.value());
    }
    q.sql = members.join(u" UNION ALL "_s);
    return q;
}

} // namespace

TReportSql ReportQuery(const TReportDef& def, const TReportChoices& choices, const SqlDialect& dialect)
{
    // The rows without a key first: NULL sorts before every key on SQLite,
    // where the one statement gives their group first.
    if (!def.partColumn.isEmpty() && !choices.partBefore.isEmpty() && choices.part == 0) {
        // Rows that lead with the year or month: each one's parts in turn,
        // in the order of the periods, as the one statement gives them.
        const std::vector<TReportPeriod> periods = PeriodsOfParts(def, choices, dialect);
        if (periods.empty())
            return PartsQuery(def, choices, dialect, {3, 1, 2});
        TReportSql q;
        QStringList members;
        for (size_t k = 0; k < periods.size(); ++k) {
            TReportChoices one = choices;
            one.period = periods[k];
            const TReportSql m = PartsQuery(def, one, dialect, {3, 1, 2});
            members << u"SELECT * FROM ("_s + MemberPeriod(m.sql, int(k), m.params, q.params) + u") y"_s +
                           QString::number(k);
        }
        q.sql = members.join(u" UNION ALL "_s);
        return q;
    }
    if (def.query)
        if (std::optional<TReportSql> own = def.query(def, choices, dialect))
            return *own;
    TReportSql q;
    const std::vector<TReportSource>& sources = ChosenSources(def, choices);
    if (sources.empty())
        return q;
    if (def.monthByMonth && sources.size() == 1 && def.unionSelect.isEmpty()) {
        const std::vector<TReportPeriod> months = MonthsOf(choices.period);
        if (months.size() > 1) {
            TReportDef single = def;
            single.monthByMonth = false;
            single.query = nullptr;
            QStringList members;
            for (size_t k = 0; k < months.size(); ++k) {
                TReportChoices month = choices;
                month.period = months[k];
                const TReportSql m = ReportQuery(single, month, dialect);
                members << MemberPeriod(m.sql, int(k), m.params, q.params);
            }
            q.sql = members.join(u" UNION ALL "_s);
            return q;
        }
    }
    if (sources.size() > 1 || !def.unionSelect.isEmpty()) {
        QStringList members;
        for (const TReportSource& src : sources)
            members << SelectOf(def, src, src.select, choices, dialect, q.params, src.groupBy);
        const QString joined = members.join(u" UNION ALL "_s);
        q.sql = def.unionSelect.isEmpty() ? joined : def.unionSelect.arg(joined);
        return q;
    }
    TReportSource src = sources.front();
    QString select = src.select;
    QString groupBy = src.groupBy;
    if (choices.grouping >= 0 && size_t(choices.grouping) < def.groupings.size()) {
        const TReportGrouping& g = def.groupings[size_t(choices.grouping)];
        QStringList by;
        if (!g.select.isEmpty())
            select = g.select;
        if (!g.from.isEmpty()) {
            src.from = g.from;
            src.join = g.join;
            src.documents = g.documents;
            src.documentLines = g.documentLines;
        }
        if (g.datePart != TDatePart::None) {
            const QString part = DatePartOf(g.datePart, src.dateColumn.isEmpty() ? def.dateColumn : src.dateColumn,
                                            dialect);
            select = part + u" AS "_s + def.periodAlias + u", "_s + select;
            by << part;
        }
        by << g.columns;
        groupBy = by.join(u", "_s);
    }
    q.sql = SelectOf(def, src, select, choices, dialect, q.params, groupBy);
    return q;
}

std::optional<TReportSql> ReportFooterQuery(const TReportDef& def, const TReportChoices& choices,
                                            const SqlDialect& dialect)
{
    const std::vector<TReportSource>& sources = ChosenSources(def, choices);
    if (sources.size() != 1 || !def.unionSelect.isEmpty() || sources.front().footerSelect.isEmpty())
        return std::nullopt;
    // A grouping that reads other tables sums other rows.
    if (choices.grouping >= 0 && size_t(choices.grouping) < def.groupings.size() &&
        !def.groupings[size_t(choices.grouping)].from.isEmpty())
        return std::nullopt;
    const TReportSource& src = sources.front();
    TReportSql q;
    q.sql = SelectOf(def, src, src.footerSelect, choices, dialect, q.params, QString());
    return q;
}

namespace {

// The kinds and titles of the columns, set before the record set opens
// (aliases are no schema names).
void PrepareReportFields(TRecordSet& rs, const std::vector<TReportColumn>& columns)
{
    for (const TReportColumn& c : columns) {
        if (c.kind != TFieldKind::Text)
            rs.SetFieldKind(c.field, c.kind);
        rs.SetFieldCaption(c.field, c.title);
    }
}

// After the opening: the footer's statement where the rows are not all
// read, and the display formats of the run-time settings.
void FinishReportOpening(TAdoConnection& con, TRecordSet& rs, const TReportDef& def, const TReportChoices& choices)
{
    const std::vector<TReportColumn>& columns = def.ColumnsFor(choices.grouping);
    if (rs.CanFetchMore())
        if (const std::optional<TReportSql> footer = ReportFooterQuery(def, choices, SqlDialect(con.Engine()))) {
            QStringList summed;
            for (const TReportColumn& c : columns)
                if (c.footerSum)
                    summed << c.field;
            rs.SetTotalsQuery(footer->sql, summed, footer->params);
        }
    for (const TReportColumn& c : columns) {
        switch (c.format) {
        case TReportFormat::Count:
            rs.SetDisplayFormat(c.field, gCountSet);
            break;
        case TReportFormat::Price:
            rs.SetDisplayFormat(c.field, gPriceSet);
            break;
        case TReportFormat::Money:
            rs.SetDisplayFormat(c.field, gMoneySet);
            break;
        case TReportFormat::DateTime:
            rs.SetDisplayFormat(c.field, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            break;
        case TReportFormat::None:
            break;
        }
    }
}

// The keys that begin the ranges of the second part, from its first key
// `from` (the key at `offset` in the keys' order): up to `ranges` of
// them, as many keys apart as the keys after `offset` allow; fewer where
// the keys are few.
QStringList RangeStarts(TAdoConnection& con, const TReportDef& def, const QString& from, int offset, int ranges)
{
    QStringList starts{from};
    const qint64 keys = con.Scalar(u"SELECT COUNT(*) FROM ("_s + def.partKeys + u") k"_s).toLongLong();
    const qint64 rest = keys - offset;
    qint64 last = offset;
    for (int i = 1; i < ranges && rest > 0; ++i) {
        const qint64 at = offset + rest * i / ranges;
        if (at <= last)
            continue;
        const QString key = con.Scalar(def.partKeys + u" LIMIT 1 OFFSET "_s + QString::number(at)).toString();
        if (key.isEmpty())
            break;
        starts << key;
        last = at;
    }
    return starts;
}

} // namespace

void OpenReportFirstRows(TAdoConnection& con, TRecordSet& rs, const TReportDef& def, const TReportChoices& choices,
                         int firstRows)
{
    if (def.partColumn.isEmpty() || def.partKeys.isEmpty() || !def.readWhole) {
        OpenReport(con, rs, def, choices);
        return;
    }
    const int keys = qMax(1, def.partFirstKeys);
    TReportChoices parts = choices;
    parts.partBefore =
        con.Scalar(def.partKeys + u" LIMIT 1 OFFSET "_s + QString::number(keys)).toString();
    TReportDef inPart = def;
    inPart.readWhole = false;
    const int batch = rs.FetchBatch();
    const auto kept = qScopeGuard([&] { rs.SetFetchBatch(batch); });
    rs.SetFetchBatch(qBound(1, keys / 2, qMax(1, firstRows)));
    const int readers = qMin(def.restReaders, qMax(2, QThread::idealThreadCount()));
    // Rows that lead with the period are read in one statement, the
    // periods' parts in turn (ReportQuery).
    if (readers < 2 || parts.partBefore.isEmpty() || con.InTransaction() ||
        !PeriodsOfParts(def, parts, SqlDialect(con.Engine())).empty()) {
        OpenReport(con, rs, inPart, parts);
        return;
    }
    // The rows without a key and the first part here, the ranges of the
    // second each on a reader of its own; the one statement of them all
    // stands for them.
    const QStringList starts = RangeStarts(con, def, parts.partBefore, keys, readers);
    const SqlDialect dialect(con.Engine());
    std::vector<TRecordSet::TPart> statements;
    const TReportSql head = PartsQuery(inPart, parts, dialect, {3, 1});
    statements.push_back({head.sql, head.params});
    for (qsizetype i = 0; i < starts.size(); ++i) {
        TReportChoices range = parts;
        range.part = 2;
        range.partBefore = starts[i];
        range.partUntil = i + 1 < starts.size() ? starts[i + 1] : QString();
        const TReportSql r = ReportQuery(inPart, range, dialect);
        statements.push_back({r.sql, r.params});
    }
    rs.Close();
    PrepareReportFields(rs, def.ColumnsFor(choices.grouping));
    const TReportSql whole = ReportQuery(inPart, parts, dialect);
    rs.OpenParts(con, whole.sql, whole.params, statements);
    FinishReportOpening(con, rs, inPart, parts);
}

void OpenReport(TAdoConnection& con, TRecordSet& rs, const TReportDef& def, const TReportChoices& choices)
{
    rs.Close();
    PrepareReportFields(rs, def.ColumnsFor(choices.grouping));
    const TReportSql q = ReportQuery(def, choices, SqlDialect(con.Engine()));
    if (def.readWhole) {
        const int batch = rs.FetchBatch();
        const auto kept = qScopeGuard([&] { rs.SetFetchBatch(batch); });
        rs.SetFetchBatch(0);
        rs.Open(con, q.sql, q.params);
    } else {
        rs.Open(con, q.sql, q.params);
    }
    FinishReportOpening(con, rs, def, choices);
}
