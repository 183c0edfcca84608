#pragma once
// The few SQL pieces that differ between the two engines (SQLite files,
// the PostgreSQL server). Everything else is written once in the text both accept
// (LIMIT, COALESCE, CASE, ||, 0/1 flags, single-quoted literals).
//
//   SqlDialect d(con.Engine());
//   QString sql = "SELECT " + d.Year("dDate") + " AS iYear, SUM(BillMoney) AS Total FROM SXCH WHERE "
//                 + SqlDialect::Period("dDate") + " GROUP BY 1";
//   TParams p;
//   SqlDialect::BindPeriod(p, first, last);
#include "core/db/TAdoConnection.h"

#include <QDate>
#include <QString>
#include <QStringList>

class SqlDialect {
public:
    explicit SqlDialect(TEngine engine) : engine_(engine) {}
    // The dialect of the open account set (gEngine).
    static SqlDialect Current();

    TEngine Engine() const { return engine_; }
    bool IsServer() const { return engine_ == TEngine::Server; }

    // Year, month and day of the month of a date column, as integers.
    QString Year(const QString& column) const;
    QString Month(const QString& column) const;
    QString Day(const QString& column) const;
    // The year and month of a date column as the text "yyyy-MM", so March
    // of two years stays apart.
    QString YearMonth(const QString& column) const;
    // The date part of a date column: SQLite gives the text "yyyy-MM-dd",
    // PostgreSQL a date; a record set reads both as the day at 00:00:00.
    QString DateOf(const QString& column) const;
    // The current date and time of the workstation's time zone, to the
    // second (on the server too, whatever zone the server runs in).
    QString Now() const;
    // Text concatenation of SQL expressions (NULL in any part gives NULL).
    QString Concat(const QStringList& parts) const;
    // Row lock for a read that precedes an update in a transaction: " FOR
    // UPDATE" on the server; nothing on SQLite, whose transactions take the
    // write lock when they begin.
    QString ForUpdate() const;

    // The half-open period "column >= :d1 AND column < :d2"; BindPeriod
    // fills d1 with the first day at 00:00:00 and d2 with the day after the
    // last day, so every time of the last day is inside.
    static QString Period(const QString& column, const QString& from = QStringLiteral("d1"),
                          const QString& to = QStringLiteral("d2"));
    static void BindPeriod(TParams& params, const QDate& first, const QDate& last,
                           const QString& from = QStringLiteral("d1"), const QString& to = QStringLiteral("d2"));

    // A text on the server folded as citext folds it for its compares and
    // hashes (lower() under the database's collation), to be compared byte
    // by byte: two texts citext holds equal fold to the same bytes, and no
    // others do. Folding a text once and comparing the folded bytes spares
    // the folding at every compare; an index on a column's folded text (the
    // schema's "foldedindex") serves such compares. Server only.
    static QString ServerFolded(const QString& text);
    // The text's own bytes on the server, compared and hashed as they stand
    // (no folding). Server only.
    static QString ServerExact(const QString& text);

private:
    TEngine engine_;
};
