#pragma once
// The document lists without widgets: the search object of a list, the
// quick ranges of its year and month lists, and the query a list opens.
//
// A list's query is its design query cut before WHERE, then
//   " WHERE dDate >= :d1 AND dDate < :d2"          the range, both days whole
//   " AND <column> = :sFind"                       the field search (or LIKE ... ESCAPE '!')
//   " AND IsSH = 1" / " AND IsSH = 0"              the review state
//   the list's own conditions (" AND IsFp = 1")
// What the operator typed reaches the database only as the value of sFind.
#include "core/db/TAdoConnection.h"

#include <QDate>
#include <QString>

// How the search keeps its period: yyyy-MM-dd.
inline const QString kSearchDateFormat = QStringLiteral("yyyy-MM-dd");
#include <optional>

enum TBillState { bsComfir, bsCancel, bsAll, bsOver, bsNotOver };

struct TSearchObj {
    QString FBeginDate; // "yyyy-MM-dd"
    QString FEndDate;   // "yyyy-MM-dd"
    QString FFieldName; // a column of the list, or empty
    QString FFieldValue;
    bool FLike = false; // true: partial match
    TBillState FBs = bsAll;
};

// The search a list starts with on `today`: the month of today, no field,
// exact match, every state.
TSearchObj StartSearch(const QDate& today);

struct TDateRange {
    QDate first;
    QDate last;
};

// The range a quick-range item gives: `item` the text of the clicked item
// ("上一年", "3月份", "上半年" ...), `rangeYear` the year of the range shown,
// `currentYear` the calendar year. No value for an unknown item.
std::optional<TDateRange> QuickRange(const QString& item, int rangeYear, int currentYear);

// The items of the year and month lists, in their order.
QStringList YearItems();
QStringList MonthItems();
// The month item of a month ("3月份").
QString MonthItem(int month);

struct TListQuery {
    QString sql;
    TParams params;
};

// The query of a document list for the search `s`; `ownConditions` are the
// list's own " AND ..." conditions. The field search applies when both
// the column and the value are not blank; a column that is not a plain
// column name is left out.
TListQuery DocumentListQuery(const QString& designSql, const TSearchObj& s, const QString& ownConditions = QString());
