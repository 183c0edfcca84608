#pragma once
// The report pages' descriptor and the query built from it, without
// widgets. A descriptor is data only: what the page shows (columns,
// footers, formats), where its rows come from (one SELECT or the members of
// a UNION ALL), the panel it offers (period, filter rows, review choice,
// groupings) and what its buttons do (failure text, entry form of "查看",
// print type). ReportQuery turns a descriptor and the panel's choices into
// SQL text and binds: every date, filter value and review state is bound;
// every identifier in the text comes from the descriptor.
//
//   TReportChoices c;
//   c.period = {first, last};
//   c.filters[u"cbbUnit"_s] = u"C001)甲公司"_s;
//   TReportSql q = ReportQuery(def, c, SqlDialect::Current());
//   rs.Open(con, q.sql, q.params);
#include "core/db/Schema.h"
#include "core/db/TRecordSet.h"
#include "core/db/SqlDialect.h"
#include "framework/ChartData.h"
#include "framework/ReportFilters.h"
#include "printing/Unit_Report.h"

#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <type_traits>
#include <optional>
#include <vector>

// How a column is shown: a number with the quantity, price or money
// display format, a date with its time of day, or as the record set reads it.
enum class TReportFormat { None, Count, Price, Money, DateTime };

struct TReportColumn {
    QString field;   // the result column: a table column or an alias
    QString title;   // grid title; footer sums are matched by it
    TFieldKind kind = TFieldKind::Text;  // set before opening for aliases
    TReportFormat format = TReportFormat::None;
    bool footerSum = false;
    bool visible = true;
};

// What a filter's combo offers when dropped down.
enum class TPickerKind { Partner, Handler, GoodsCode, GoodsName, GoodsKg, GoodsColor, GoodsClass, FeeItem };

struct TReportFilter {
    QString column;     // the compared expression, e.g. "a.UnitCode"
    QString checkName;  // "btnUnit"; empty: a combo without check box (a label with `caption`), applied when not blank
    QString comboName;  // "cbbUnit"; the key of the choice
    QString caption;    // "客户名称"
    TPickerKind picker = TPickerKind::Partner;
    bool typingAllowed = false;
    // Not empty: the drop-down refills the combo's items from this query's
    // first column (fee items, operators) in place of a picker.
    QString listSql;
};

// The review choice of the panel: the three radios, the combo `cbbSh`, no
// choice (no condition) or a state the page fixes.
enum class TReviewChoice { Radios, Combo, None, Fixed };
enum class TReviewState { Reviewed, Unreviewed, All };

enum class TDefaultPeriod { None, CurrentMonth, CurrentYear };

// How a grouping adds the document date to GROUP BY: not at all, the
// year, or the month as "yyyy-MM" text.
enum class TDatePart { None, Year, YearMonth };

// A grouping of a single-source page (a UNION ALL groups in its
// `unionSelect`): its column list replaces the source's, the date part,
// when there is one, goes first as the column `periodAlias`.
struct TReportGrouping {
    QString caption;        // the item of the grouping choice
    QString select;         // the column list under this grouping
    QStringList columns;    // GROUP BY expressions after the date part
    TDatePart datePart = TDatePart::None;
    // Not empty: replace the source's FROM and joining condition (a
    // grouping over header totals reads the header alone).
    QString from;
    QString join;
    QString documents, documentLines;  // with `from`: as in TReportSource
    // Not empty: the grid's columns under this grouping (the page rebuilds
    // its columns at each refresh), else the descriptor's.
    std::vector<TReportColumn> gridColumns;
};

// One SELECT: its column list, its FROM with the joined tables, and the
// joining condition kept apart, so the panel's conditions follow it.
struct TReportSource {
    QString select;      // "a.BillCode, a.dDate, b.SpCode, ..."
    QString from;        // "SXCH a, SXCH_2 b, ZlSpInfo c"
    QString join;        // "a.BillCode = b.BillCode AND b.SpCode = c.SpCode"; may be empty
    QString groupBy;     // a member's own grouping, when it has one
    QString dateColumn;  // empty: the descriptor's date column
    QString reviewColumn;  // empty: the descriptor's review column
    // Filters (by combo name) this member does not know; left out of it.
    QStringList without;
    // The documents whose lines the member reads, when `from` is just their
    // header (alias a) and lines (alias b) joined by the document number:
    // the header table ("SXCH") and the lines table ("SXCH_2"). On the
    // server, for a period of up to two months, the lines are then read as
    // each document's own, through the lines' index on the number (a LATERAL
    // subquery the planner keeps as it is), so that a month reads its
    // documents from the date index and only their lines, never every line
    // stored, whatever the planner's cost settings.
    QString documents, documentLines;
    // A table joined only for a filter: while one of the filters
    // `forFilters` (combo names) applies, `table` follows the FROM,
    // `condition` the joining condition and `select` the column list;
    // otherwise the column list ends with `selectWithout` and the conditions
    // take `conditionWithout` (the rows the join would keep, asked of the
    // table's key alone).
    struct TFilterJoin {
        QString table;            // "ZlSpInfo c"
        QString condition;        // "b.SpCode = c.SpCode"
        QString select;           // "c.SpClass"
        QString selectWithout;    // "NULL AS SpClass"
        QString conditionWithout; // "EXISTS (SELECT 1 FROM ZlSpInfo c WHERE c.SpCode = b.SpCode)"
        QStringList forFilters;   // {"cbbClass"}
    };
    std::optional<TFilterJoin> filterJoin;
    // Not empty: the footer's sums over the source's rows without its
    // grouping (or the page's), each named as the summed column
    // ("CAST(SUM(b.SpQty) AS BIGINT) AS \"总销售数量\""): the sums of the
    // groups are those of the lines they group, read without grouping them
    // a second time.
    QString footerSelect;
};

// An option of the kind choice (the radios btnSXCH / btnSXTH): each reads
// its own sources.
struct TReportKind {
    QString objectName;  // "btnSXCH"
    QString caption;     // "销售出货日报表"
    std::vector<TReportSource> sources;
};

// The quick ranges a page offers: the monthly box cbbMonth, the yearly box
// cbbYear, or the profit page's radios "快速选项".
enum class TQuickRanges { None, Month, Year, Profit };

// When the saved grid layout is applied: at the page's opening only, at the
// opening and after every later successful refresh, or never.
enum class TLayoutRestore { AtOpen, EachRefresh, Never };

// The panel's state at a refresh. `filters` holds the combo text of every
// ticked filter row (by combo name); unticked rows are absent.
struct TReportChoices {
    TReportPeriod period;
    QMap<QString, QString> filters;
    TReviewState review = TReviewState::Reviewed;
    int grouping = 0;  // index into the descriptor's groupings
    int kind = 0;      // index into the descriptor's kinds
    // Not empty, on a descriptor with a `partColumn`: the rows are read in
    // two parts, first those whose key sorts before this one
    // (OpenReportFirstRows), then the others; the rows whose key is NULL,
    // in neither, are read before them as a part of their own.
    QString partBefore;
    int part = 0;  // 1: the first part only, 2: the second, 3: the rows without a key; 0: all
    // Not empty, with `part` 2: the second part only up to the keys that
    // sort before this one (a range of it read on its own).
    QString partUntil;
};
// Carried in QVariant (data tables).
Q_DECLARE_METATYPE(TReportChoices)

struct TReportSql {
    QString sql;
    TParams params;
};

struct TReportDef;

// A page's own statements, one for each engine that has one: each gives
// the page's statement for some choices (built over ReportConditions), or
// none, and where none is given ReportQuery builds the statement from the
// sources as for any page. A statement set without an engine stands for
// every engine (it asks the dialect itself where it must).
class TReportQueries {
public:
    using TQuery =
        std::function<std::optional<TReportSql>(const TReportDef&, const TReportChoices&, const SqlDialect&)>;

    TReportQueries() = default;
    TReportQueries(std::nullptr_t) {}
    template <class F, class = std::enable_if_t<std::is_invocable_v<F, const TReportDef&, const TReportChoices&,
                                                                       const SqlDialect&>>>
    TReportQueries(F f)
    {
        for (const TEngine e : kAllEngines)
            On(e, f);
    }

    // The statement of the page on `engine`.
    TReportQueries& On(TEngine engine, TQuery query)
    {
        byEngine_[engine] = std::move(query);
        return *this;
    }
    explicit operator bool() const { return !byEngine_.empty(); }
    // The statement of the dialect's engine for `choices`, if it has one.
    std::optional<TReportSql> operator()(const TReportDef& def, const TReportChoices& choices,
                                         const SqlDialect& dialect) const
    {
        const auto it = byEngine_.find(dialect.Engine());
        if (it == byEngine_.end() || !it->second)
            return std::nullopt;
        return it->second(def, choices, dialect);
    }

private:
    std::map<TEngine, TQuery> byEngine_;
};

struct TReportDef {
    QString formName;   // "frmSXCHDetail"; the layout is saved under it
    QString caption;    // "销售出库明细报表"; also the sheet name of the export
    QString recordSet;  // the data module's record set, "dsQrySXCHDetail"

    std::vector<TReportColumn> columns;

    // One source, or the members of a UNION ALL read through `unionSelect`
    // ("SELECT SpCode, SUM(Qty) AS Qty FROM (%1) u GROUP BY SpCode": %1
    // receives the members).
    std::vector<TReportSource> sources;
    QString unionSelect;

    std::vector<TReportFilter> filters;

    TReviewChoice review = TReviewChoice::Radios;
    TReviewState fixedReview = TReviewState::Reviewed;
    QString reviewColumn = QStringLiteral("a.ISSH");

    TDefaultPeriod period = TDefaultPeriod::CurrentMonth;
    QString dateColumn = QStringLiteral("a.dDate");

    std::vector<TReportGrouping> groupings;
    QString periodAlias = QStringLiteral("sPeriod");  // the date part's column
    QString groupingLabel = QStringLiteral("报表类型");  // the label before cbbType

    // The kind choice; empty: none. `kindsCaption` names its group box.
    std::vector<TReportKind> kinds;
    QString kindsCaption;

    TQuickRanges quickRanges = TQuickRanges::None;
    QString note;  // a note under the panel ("提示：未审核单据不在汇总范围内")

    QString failureLead;          // "生成销售出货明细报表出错："
    bool failureAsError = false;  // error box, else warning box

    // "查看": opens the document of this number read-only (the number is
    // the row's BillCode, trimmed); empty: the button does nothing.
    std::function<void(const QString& billCode)> view;
    std::optional<TBillType> printType;
    // Replaces printing (the log's "清空"); the page refreshes afterwards
    // when it returns true. Runs also on an empty result.
    std::function<bool()> printAction;

    bool showView = true, showRefresh = true, showExcel = true, showPrint = true, showSet = true;
    QString refreshCaption;  // empty: the base's
    QString printCaption;    // empty: the base's
    TLayoutRestore restoreLayout = TLayoutRestore::AtOpen;
    bool autoColWidth = false;
    // The result groups the period's lines or documents (a row per goods,
    // partner, handler or period): its first row comes only once the engine
    // has grouped them all, and the rest reads in little more. The opening
    // then reads it to its end, so that the footer's count and sums come
    // from the rows held, not from the grouping run a second time.
    bool readWhole = false;
    // The grouping leads with the date (a row per day or month and goods):
    // a period over several calendar months is read month by month, each
    // month's groups a member of a UNION ALL in the order of the months,
    // so that the first rows come once the first month is grouped. The
    // rows are the same: no group spans two months.
    bool monthByMonth = false;
    // Not empty: the key by which a result grouped by it (goods, partner),
    // read whole, is read in two parts, so that the first rows come once
    // the first keys are grouped: every member's column of it ("b.SpCode")
    // and the statement of the keys in their order (`partKeys`, of which
    // the first `partFirstKeys` go to the first part). No group spans the
    // two parts, and as the rows come in the order of the key, the parts
    // one after the other give them in the same order.
    QString partColumn;
    QString partKeys;
    int partFirstKeys = 100;
    // Above 1: the second part is read in up to that many ranges of its
    // keys (as many keys each) at once, each on a connection and a thread
    // of its own (TRecordSet::OpenParts), while the first part is read and
    // shown; the ranges in the order of their keys give the rows of the
    // second part in the same order. No more ranges than the machine has
    // processors, and never fewer than two.
    int restReaders = 0;
    // Not empty: the chart the toolbar button "图表" shows under the grid.
    TChartDef chart;
    // Not empty: the page's own statements (TReportQueries).
    TReportQueries query;

    // The grid's columns under `grouping`: that grouping's own, else the
    // descriptor's.
    const std::vector<TReportColumn>& ColumnsFor(int grouping) const;
    // The titles of the summed columns under `grouping`, comma separated,
    // in column order.
    QString FooterCaptions(int grouping = 0) const;
};

// The small builders of descriptors, in the order their fields are read.
// A column: its result column, title, kind, display format, footer sum and
// visibility.
TReportColumn ReportColumn(const QString& field, const QString& title, TFieldKind kind = TFieldKind::Text,
                           TReportFormat format = TReportFormat::None, bool footerSum = false, bool visible = true);
// A column whose result column is named by its title (the SELECT gives the
// titles as aliases).
TReportColumn TitledColumn(const QString& title, TFieldKind kind = TFieldKind::Text,
                           TReportFormat format = TReportFormat::None, bool footerSum = false);
// A quantity or amount column named by its title, in the quantity or money
// format and summed in the footer.
TReportColumn CountSumColumn(const QString& title);
TReportColumn MoneySumColumn(const QString& title);

// A filter row whose combo takes typed text, except the class combo, which
// only its picker fills.
TReportFilter ReportFilter(const QString& column, const QString& check, const QString& combo, const QString& caption,
                           TPickerKind picker);
// A filter row that takes typed text or not, its list optionally refilled
// from `listSql`.
TReportFilter ReportFilter(const QString& column, const QString& check, const QString& combo, const QString& caption,
                           TPickerKind picker, bool typing, const QString& listSql = {});

// A source from its column list, FROM, joining condition and own grouping.
TReportSource ReportSource(const QString& select, const QString& from, const QString& join = {},
                           const QString& groupBy = {});
// `source` with its `documents` and `documentLines`.
TReportSource DocumentLines(const QString& headerTable, const QString& lineTable, TReportSource source);
// On the server: "<headerTable> a CROSS JOIN LATERAL (...) b", each
// document's lines read by its number, through the lines' index of their
// folded numbers where the open set has it (the same lines: citext holds
// two numbers equal exactly when their folded texts are; a citext compare
// lower-cases both sides at every step of the index), else through the
// number's own index. OFFSET 0 keeps the planner from merging the subquery
// back into a join it could hash over every line stored.
QString ServerLinesOfEachDocument(const QString& headerTable, const QString& lineTable);

// The value a filter compares: the code before the first ")" for partners
// and classes (empty without one), else the trimmed text. Empty: the
// filter adds no condition, except a partner or class text that was not
// blank, which compares with the empty code.
std::optional<QString> FilterValue(const TReportFilter& filter, const QString& comboText);

// The first and last day of the default period that holds `today`.
TReportPeriod DefaultPeriod(TDefaultPeriod kind, const QDate& today);

// The items of a quick range box, in list order ("本月", "上月" ...; the
// profit page: its three radio captions).
QStringList QuickRangeItems(TQuickRanges kind);
// The period an item sets, from today and the current end date (the
// monthly "上月"/"下月" step from the month of `currentEnd`); none for a
// text that is no item.
std::optional<TReportPeriod> QuickRange(TQuickRanges kind, const QString& item, const QDate& today,
                                        const QDate& currentEnd);

// The conditions `src` takes from the panel, one per item, in the order
// ReportQuery joins them: the source's joining condition, the period, the
// filters, the review state; their values go into `params` (d1/d2, f<index
// of the filter>, sh).
QStringList ReportConditions(const TReportDef& def, const TReportSource& src, const TReportChoices& choices,
                             const SqlDialect& dialect, TParams& params);

// The query of `def` for `choices` on `dialect`.
TReportSql ReportQuery(const TReportDef& def, const TReportChoices& choices, const SqlDialect& dialect);

// The statement of the footer's sums of `def` for `choices`, from the
// chosen source's `footerSelect`; none where it has none (the sums then
// come from the rows or from an aggregate over the query).
std::optional<TReportSql> ReportFooterQuery(const TReportDef& def, const TReportChoices& choices,
                                            const SqlDialect& dialect);

// The keys of the parts: the goods codes, the partners' codes, in order.
inline const QString kGoodsPartKeys =
    QStringLiteral("SELECT SpCode FROM ZlSpInfo WHERE SpCode IS NOT NULL ORDER BY SpCode");
inline const QString kPartnerPartKeys =
    QStringLiteral("SELECT CusCode FROM ZlCustom WHERE CusCode IS NOT NULL ORDER BY CusCode");

// OpenReport as a page opens it for its first screen: a descriptor with a
// `partColumn` that reads whole is opened on its two parts with the first
// rows read (at most `firstRows`, fewer than its first part's keys); the
// caller reads the rest (FetchAll). With `restReaders` the second part's
// ranges run meanwhile on readers of their own (TRecordSet::OpenParts),
// the text of both parts in one statement standing for them (outside a
// transaction only: a reader would not see what it has not committed).
// Others as OpenReport.
void OpenReportFirstRows(TAdoConnection& con, TRecordSet& rs, const TReportDef& def, const TReportChoices& choices,
                         int firstRows);

// Closes `rs` and opens it on the query of `def` for `choices` in the
// dialect of `con`: the columns' kinds set first (aliases are no schema
// names), their titles, and the display formats of the run-time settings.
// A descriptor that reads whole is read to its end whatever the record
// set's batch (which stays as it was for its other openings); one with a
// footer statement gives it to the record set for the sums. A database
// error or 取消 reaches the caller, the record set left closed.
void OpenReport(TAdoConnection& con, TRecordSet& rs, const TReportDef& def, const TReportChoices& choices);
