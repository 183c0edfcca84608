#pragma once
// The one description of every table of an account set and of the list of
// account sets (resources/schema/schema.txt, compiled in as a resource).
// From it come the tables of both engines, the template databases built by
// tools/, and the kinds of the fields that record sets read.
#include "core/db/TEngine.h"

#include <QList>
#include <QString>
#include <QStringList>

enum class TFieldKind {
    Text,
    Money,    // amounts, balances (display format gMoneySet)
    Price,    // prices, discount rates (gPriceSet)
    Count,    // quantities, stock (gCountSet)
    Integer,
    AutoInc,  // integer key the database assigns
    Date,     // date with time of day
    Boolean,  // 0/1
};

// Money, price and count columns: 64-bit counts of ten-thousandths.
inline bool IsScaledKind(TFieldKind k)
{
    return k == TFieldKind::Money || k == TFieldKind::Price || k == TFieldKind::Count;
}

struct TColumnDef {
    QString name;
    TFieldKind kind = TFieldKind::Text;
    int width = 0;          // text only; 0 = unbounded
    bool unique = false;    // a unique key on this one column
    QString defaultValue;   // SQL literal or empty
    int addedIn = 0;        // the schema version that added the column to a table
                            // that existed before (the upgrade adds it); 0: always there
};

struct TTableDef {
    QString name;
    QString database;       // "account" (every account set), "list" (the account-set list) or
                            // "serverlist" (beside the list, on the server only)
    QList<TColumnDef> columns;
    QList<QStringList> indexes;    // plain indexes, each a list of columns
    QList<QStringList> uniqueKeys; // multi-column unique keys
    // Text columns indexed on the server by their folded text
    // (SqlDialect::ServerFolded), for statements that compare the folded
    // texts byte by byte; SQLite, which compares texts without case through
    // the column's own index, has no such index.
    QStringList foldedIndexes;
    // On SQLite, indexes led by the year a document number was drawn in
    // (Schema::NumberYear of `number`), then `columns`; the server has none.
    struct TNumberYearIndex {
        QString number;
        QStringList columns;
        int addedIn = 0; // the schema version that gave the table the index
    };
    QList<TNumberYearIndex> numberYearIndexes;

    const TColumnDef* Column(const QString& name) const; // case-insensitive
};

class Schema {
public:
    // The description compiled into the program.
    static const Schema& Instance();
    // Parses a description text; throws std::runtime_error naming the line.
    static Schema Parse(const QString& text);

    const QList<TTableDef>& Tables() const { return tables_; }
    QList<TTableDef> Tables(const QString& database) const;
    const TTableDef* Table(const QString& name) const; // case-insensitive; the first so named
    // The table of that name in one database ("ZlCustom" names a table of
    // the account sets and another beside the server's list).
    const TTableDef* Table(const QString& name, const QString& database) const;

    // The kind a column of this name has wherever it appears; false in
    // *known when no table has it or tables disagree.
    TFieldKind KindOfColumn(const QString& name, bool* known = nullptr) const;

    // CREATE TABLE / CREATE INDEX statements of one table for an engine.
    QStringList CreateStatements(const TTableDef& t, TEngine engine) const;
    // The definition of one column as CREATE TABLE and ALTER TABLE ... ADD
    // COLUMN take it.
    static QString ColumnStatement(const TColumnDef& c, TEngine engine);
    // The key of a "numberyearindex" on SQLite: the first seven characters
    // of the document number `column` (the kind's three-character prefix
    // and the year the number was drawn in), compared without regard to
    // letter case. A statement that compares this very text uses the index.
    static QString NumberYear(const QString& column);
    // Statements run once on a new PostgreSQL database before the tables
    // (the citext extension, the MMUL function).
    static QStringList ServerPrelude();

private:
    QList<TTableDef> tables_;
};
