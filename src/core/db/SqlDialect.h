#pragma once
// The SQL pieces that differ between the engines, as statements take them
// (the engines' own dialects are core/db/EngineDialect.h). Everything else
// is written once in the text every engine accepts (LIMIT, COALESCE, CASE,
// ||, 0/1 flags, single-quoted literals).
//
//   SqlDialect d(con.Engine());
//   QString sql = "SELECT " + d.Year("dDate") + " AS iYear, SUM(BillMoney) AS Total FROM SXCH WHERE "
//                 + SqlDialect::Period("dDate") + " GROUP BY 1";
//   TParams p;
//   SqlDialect::BindPeriod(p, first, last);
#include "core/db/EngineDialect.h"
#include "core/db/TAdoConnection.h"

#include <QDate>
#include <QString>
#include <QStringList>

// The dialect of one engine as the statements' writers use it: the pieces
// of core/db/EngineDialect.h under short names, and the pieces that are the
// same on every engine.
class SqlDialect {
public:
    explicit SqlDialect(TEngine engine) : d_(&DialectOf(engine)) {}
    // The dialect of the open account set (gEngine).
    static SqlDialect Current();

    TEngine Engine() const { return d_->Engine(); }
    const TEngineDialect* operator->() const { return d_; }

    QString Year(const QString& column) const { return d_->Year(column); }
    QString Month(const QString& column) const { return d_->Month(column); }
    QString Day(const QString& column) const { return d_->Day(column); }
    QString YearMonth(const QString& column) const { return d_->YearMonth(column); }
    QString DateOf(const QString& column) const { return d_->DateOf(column); }
    QString Now() const { return d_->Now(); }
    QString ForUpdate() const { return d_->ForUpdate(); }
    // Text concatenation of SQL expressions (NULL in any part gives NULL).
    QString Concat(const QStringList& parts) const;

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
    const TEngineDialect* d_;
};
