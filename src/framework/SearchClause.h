#pragma once
// The search of the basic-information lists without widgets: the WHERE
// clause that the search bar hands to a list's RefreshRecord, the parameters
// it names, and the list query that RefreshRecord opens.
//
// The column name always comes from the calling code (a TFieldObj of the
// list); what the operator typed reaches the database only as the value of
// a parameter, never inside the SQL text:
//
//   exact     " WHERE EmpName = :sFind"                     sFind = the value as typed
//   partial   " WHERE EmpName LIKE :sFind ESCAPE '!'"       sFind = "%" + value + "%", its own
//                                                           "%", "_" and "!" escaped, so they
//                                                           match themselves
//   date      " WHERE EmpInDate >= :sBegin AND EmpInDate < :sEnd"
//                                                           the typed day at 00:00:00 and the
//                                                           day after it: every time of the day
//
// The same text serves both engines: text columns compare without regard to
// letter case on both (SQLite COLLATE NOCASE, PostgreSQL citext).
#include "core/db/TAdoConnection.h"

#include <QString>

inline const QString kParamFind = QStringLiteral("sFind");
inline const QString kParamBegin = QStringLiteral("sBegin");
inline const QString kParamEnd = QStringLiteral("sEnd");
// The escape character of the partial search's LIKE pattern.
inline constexpr char16_t kLikeEscape = u'!';

struct TSearchClause {
    enum TKind {
        skAll,      // blank value: the whole list, no clause, no parameters
        skClause,   // where and params hold the search
        skBadDate,  // a date column and a value that is no date: nothing to search
        skBadField, // the column name is not a plain column name: nothing to search
    };
    TKind kind = skAll;
    QString where;  // " WHERE ..." for skClause, else ""
    TParams params; // sFind, or sBegin and sEnd
};

// The search of one column: `fieldName` is the column, `caption` the caption
// the field choice shows for it (a caption containing "日期" makes it a date
// search), `value` what the operator typed (trimmed here; a date in the
// display format "yyyy-MM-dd"), `exact` equality instead of a partial match.
TSearchClause BuildSearchClause(const QString& fieldName, const QString& caption, const QString& value, bool exact);

// True when the caption names a date column ("入职日期").
bool IsDateCaption(const QString& caption);

// The LIKE pattern that finds `value` anywhere in a text, for use with
// ESCAPE '!': "%" + the value with "%", "_" and "!" escaped + "%".
QString ContainsPattern(const QString& value);

// True when the text is a plain column name ("SpCode", "a.SpCode").
bool IsPlainColumnName(const QString& name);

// The pairs of `from` whose names the SQL text uses as placeholders
// (":sFind"), so that a query is handed exactly the parameters it names.
TParams ParamsNamedIn(const QString& sql, const TParams& from);

// The text a list opens: its design query cut before WHERE (CutWhere), then
// AWhere, or " WHERE 1=1" when AWhere is blank, then the list's own
// conditions (" AND ...") and its ORDER BY.
QString ListQueryText(const QString& designSql, const QString& AWhere, const QString& conditions = QString(),
                      const QString& orderBy = QString());
