/*
 * Checks the database schema from its text description to the finished databases: parsing, the
 * statements made for each engine, and what SQLite and PostgreSQL then report and refuse.
 * initTestCase builds a pristine, a scratch and a list database per engine in the run, and the
 * later tests open their own connections to them through params(). Catalog queries compare the
 * built tables with the description, while inserts into the scratch databases probe keys, widths,
 * defaults and checks. Rows left in scratch stay for the tests that follow, so new tests there
 * need codes of their own. The last two tests build their own folder and server databases and do
 * not use the shared ones.
 */
#include "core/db/AccountSetBuilder.h"
#include "core/db/Money.h"
#include "core/db/Schema.h"
#include "core/db/SqlDialect.h"
#include "support/EngineRows.h"
#include "support/Fixtures.h"
#include "support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <QUuid>
#include <limits>
#include <memory>

namespace tst_SchemaTest {

using namespace Qt::StringLiterals;
using testing_support::Engines;
using testing_support::EngineRowAs;
using testing_support::PgServer;
using testing_support::TempAppFolder;

namespace {

constexpr TEngine SQLITE = TEngine::File;
constexpr TEngine PG = TEngine::Server;

// Columns of a table as the engine reports them: lower-cased name -> type.
QMap<QString, QString> engineColumns(TAdoConnection& con, const QString& table)
{
    // A table that does not exist gives an empty map on both engines, not an error, so callers can
    // test for a missing table with isEmpty().
    QMap<QString, QString> cols;
    if (con.Engine() == SQLITE) {
        QSqlQuery q = con.Exec(u"PRAGMA table_info(%1)"_s.arg(table));
        while (q.next())
            cols.insert(q.value(1).toString().toLower(), q.value(2).toString().toUpper());
    } else {
        // PostgreSQL folds unquoted names to lower case, so the table is looked up in lower case.
        // udt_name gives the short internal name, such as int8 or citext; data_type would report
        // citext as USER-DEFINED.
        QSqlQuery q = con.Exec(u"SELECT column_name, udt_name FROM information_schema.columns "
                               "WHERE table_schema = 'public' AND table_name = :t"_s,
                               {{u"t"_s, table.toLower()}});
        while (q.next())
            cols.insert(q.value(0).toString().toLower(), q.value(1).toString());
    }
    return cols;
}

// Gives the type in the spelling engineColumns reports, so the two strings can be compared
// directly: upper-case declared types for SQLite, internal type names for PostgreSQL.
QString expectedType(TFieldKind k, TEngine engine)
{
    const bool pg = engine == PG;
    switch (k) {
    case TFieldKind::Text:
        return pg ? u"citext"_s : u"TEXT"_s;
    case TFieldKind::Money:
    case TFieldKind::Price:
    case TFieldKind::Count:
        // The scaled kinds need 64 bits on the server. With four decimals held in the integer, an
        // int4 would end at 214748.3647.
        return pg ? u"int8"_s : u"INTEGER"_s;
    case TFieldKind::Integer:
    case TFieldKind::Boolean:
    case TFieldKind::AutoInc:
        return pg ? u"int4"_s : u"INTEGER"_s;
    case TFieldKind::Date:
        return pg ? u"timestamp"_s : u"TEXT"_s;
    }
    // Reached just for a value outside the cases above. With no default case, a compiler that
    // warns about unhandled enumerators can point out a newly added kind.
    return {};
}

// Indexes of a table: for each index, whether it is unique and its first column.
QList<QPair<bool, QString>> engineIndexes(TAdoConnection& con, const QString& table)
{
    // An index led by an expression has no first column name. It enters the list with an empty
    // name on SQLite and is left out by the join on PostgreSQL, so neither engine counts it as an
    // index on a plain column.
    QList<QPair<bool, QString>> out;
    if (con.Engine() == SQLITE) {
        QList<QPair<QString, bool>> names;
        // Field 1 is the index's name and field 2 its unique flag. The names are gathered first,
        // and their columns are then asked for one index at a time.
        QSqlQuery q = con.Exec(u"PRAGMA index_list(%1)"_s.arg(table));
        while (q.next())
            names.append({q.value(1).toString(), q.value(2).toInt() != 0});
        for (const auto& [name, unique] : names) {
            // The first row is the leading column, and field 2 holds its name. The later columns
            // of the index are not looked at.
            QSqlQuery c = con.Exec(u"PRAGMA index_info(%1)"_s.arg(name));
            if (c.next())
                out.append({unique, c.value(2).toString().toLower()});
        }
    } else {
        // indkey counts from 0, so indkey[0] is the leading column's number. For an expression it
        // is 0, which matches no attribute in the join.
        QSqlQuery q = con.Exec(u"SELECT i.indisunique, a.attname FROM pg_index i "
                               "JOIN pg_class c ON c.oid = i.indrelid "
                               "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum = i.indkey[0] "
                               "WHERE c.relname = :t"_s,
                               {{u"t"_s, table.toLower()}});
        while (q.next())
            out.append({q.value(0).toBool(), q.value(1).toString().toLower()});
    }
    return out;
}

// True when the database rejects the statement. Another kind of exception passes through and fails
// the test, so a fault outside the database is not taken for a refusal. A statement that is
// accepted has been run, and what it stored is not undone here.
bool refused(TAdoConnection& con, const QString& sql, const TParams& p = {})
{
    try {
        con.Execute(sql, p);
        return false;
    } catch (const EDatabaseError&) {
        return true;
    }
}

// Any name other than "pg" maps to SQLite.
TEngine engineOf(const QString& engine) { return engine == u"pg"_s ? PG : SQLITE; }

// Adds one data row per engine, carrying nothing but the engine, so the calling _data function
// must have declared "engine" as its sole column.
void addEngineRows(const QString& name)
{
    for (const QString& e : Engines())
        EngineRowAs(e, name, engineOf(e));
}

} // namespace

class SchemaTest : public QObject {
    Q_OBJECT

private:
    // Owns the folder the SQLite databases are created through, so it is kept as long as the tests
    // that open them.
    std::unique_ptr<TempAppFolder> app_;
    // Fresh databases as built (read only), and scratch ones for inserts.
    QString sqlitePristine_, sqliteScratch_, sqliteList_;
    // These stay empty when no server is configured or the run leaves PostgreSQL out;
    // cleanupTestCase relies on that to know what there is to drop.
    QString pgPristine_, pgScratch_, pgList_;

    // Chooses a database by "list" or "scratch"; any other word, such as "pristine", gives the
    // pristine one, so a misspelt "scratch" would write into the database meant to be read only.
    TConnectionParams params(TEngine engine, const QString& which) const
    {
        if (engine == SQLITE) {
            TConnectionParams p;
            p.fileName = which == u"list" ? sqliteList_ : which == u"scratch" ? sqliteScratch_ : sqlitePristine_;
            return p;
        }
        return PgServer::Params(which == u"list" ? pgList_ : which == u"scratch" ? pgScratch_ : pgPristine_);
    }

private Q_SLOTS:
    // Building a database is the slow part, so it is done once for all tests instead of before
    // each of them.
    void initTestCase()
    {
        app_ = std::make_unique<TempAppFolder>();
        sqlitePristine_ = app_->CreateAccountSet(u"默认账套"_s);
        sqliteScratch_ = app_->CreateAccountSet(u"练习"_s);
        sqliteList_ = app_->CreateAccountList();
        // Both conditions matter: a configured server is still left alone when the run is limited
        // to the other engine.
        if (PgServer::Configured() && testing_support::EngineInRun(u"pg"_s)) {
            pgPristine_ = PgServer::CreateDatabase(u"schema_pristine"_s);
            pgScratch_ = PgServer::CreateDatabase(u"schema_scratch"_s);
            pgList_ = PgServer::CreateDatabase(u"schema_list"_s, u"list"_s);
        }
    }

    void cleanupTestCase()
    {
        // An empty name means the database was not created, either because PostgreSQL is not in
        // the run or because an earlier creation stopped the set-up.
        for (const QString& db : {pgPristine_, pgScratch_, pgList_})
            if (!db.isEmpty())
                PgServer::DropDatabase(db);
    }

    // ------------------------------------------------ the description

    void parseRefusesMalformedDescriptions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::newRow("column before any table") << u"  SpCode text(50)\n"_s << 1;
        QTest::newRow("unknown kind") << u"table T account\n  A decimal\n"_s << 2;
        QTest::newRow("text without a width") << u"table T account\n  A text(0)\n"_s << 2;
        QTest::newRow("unknown database") << u"table T shop\n  A integer\n"_s << 1;
        // Names are compared without regard to letter case, so "a" repeats "A", and the error
        // belongs to the second of them.
        QTest::newRow("column twice, other case") << u"table T account\n  A integer\n  a text\n"_s << 3;
        QTest::newRow("index on a missing column") << u"# c\ntable T account\n  A integer\n  index B\n"_s << 4;
        QTest::newRow("money default not a number") << u"table T account\n  A money default x\n"_s << 2;
        QTest::newRow("boolean default not 0/1") << u"table T account\n  A boolean default 2\n"_s << 2;
        QTest::newRow("two autonumbers") << u"table T account\n  A autonumber\n  B autonumber\n"_s << 3;
        QTest::newRow("table twice in one database")
            << u"table T account\n  A integer\ntable t account\n  B integer\n"_s << 3;
        QTest::newRow("unknown option") << u"table T account\n  A integer primary\n"_s << 2;
        QTest::newRow("folded index of a number") << u"table T account\n  A integer\n  foldedindex A\n"_s << 3;
        QTest::newRow("folded index of two columns")
            << u"table T account\n  A text\n  B text\n  foldedindex A,B\n"_s << 4;
        QTest::newRow("number-year index without its version")
            << u"table T account\n  A text\n  B text\n  numberyearindex A B\n"_s << 4;
        QTest::newRow("number-year index of a number")
            << u"table T account\n  A integer\n  B text\n  numberyearindex A B added 7\n"_s << 4;
        QTest::newRow("number-year index on a missing column")
            << u"table T account\n  A text\n  numberyearindex A B added 7\n"_s << 3;
    }
    void parseRefusesMalformedDescriptions()
    {
        QFETCH(QString, text);
        QFETCH(int, line);
        try {
            Schema::Parse(text);
            QFAIL("the description was accepted");
        } catch (const std::runtime_error& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(u"line %1:"_s.arg(line)), e.what());
        }
    }

    void parseReadsKindsWidthsAndDefaults()
    {
        // The same table name stands in two databases here, which is allowed: T of the account set
        // and T of the list are separate tables and are looked up by database.
        const Schema s = Schema::Parse(u"table T account\n"
                                       "  Code text unique\n"
                                       "  Amount money\n"
                                       "  Rate price default 1\n"
                                       "  Qty count default -0.5\n"
                                       "  Flag boolean\n"
                                       "  N integer\n"
                                       "  At datetime\n"
                                       "  index At\n"
                                       "  unique Code, N\n"
                                       "table T list\n"
                                       "  ID autonumber\n"_s);
        const TTableDef* t = s.Table(u"t"_s, u"account"_s);
        QVERIFY(t);
        // "text" without a width means 20 characters. The lookup by "code" finds the column
        // declared as "Code".
        QCOMPARE(t->Column(u"code"_s)->width, 20);
        QVERIFY(t->Column(u"Code"_s)->unique);
        QCOMPARE(t->Column(u"Amount"_s)->defaultValue, u"0"_s); // a posting never meets NULL
        // Defaults are kept as the stored integer in ten-thousandths: "default 1" becomes 10000
        // and "default -0.5" becomes -5000.
        QCOMPARE(t->Column(u"Rate"_s)->defaultValue, u"10000"_s);
        QCOMPARE(t->Column(u"Qty"_s)->defaultValue, u"-5000"_s);
        QCOMPARE(t->Column(u"Flag"_s)->defaultValue, u"0"_s);
        // A plain integer gets no default of its own, unlike money and boolean columns, which fall
        // back to 0.
        QVERIFY(t->Column(u"N"_s)->defaultValue.isEmpty());
        QCOMPARE(t->Column(u"At"_s)->kind, TFieldKind::Date);
        QCOMPARE(t->indexes, QList<QStringList>{{u"At"_s}});
        QCOMPARE(t->uniqueKeys, (QList<QStringList>{{u"Code"_s, u"N"_s}}));
        QCOMPARE(s.Table(u"T"_s, u"list"_s)->Column(u"id"_s)->kind, TFieldKind::AutoInc);
        QCOMPARE(s.Tables(u"list"_s).size(), 1);
    }

    // A folded index is the server's alone, on the folded text the
    // statements compare.
    void foldedIndexOnTheServerOnly()
    {
        // The index line says "code" while the column is "Code"; the definition must keep the
        // column's declared spelling, as the next comparison shows.
        const Schema s = Schema::Parse(u"table T_2 account\n  Code text\n  foldedindex code\n"_s);
        const TTableDef& t = *s.Table(u"T_2"_s);
        QCOMPARE(t.foldedIndexes, QStringList{u"Code"_s});
        QVERIFY(s.CreateStatements(t, PG).contains(u"CREATE INDEX ix_t_2_code_folded ON T_2 ("_s +
                                                    SqlDialect::ServerFolded(u"Code"_s) + u')'));
        // The one statement left is the table's own, so SQLite gets no index for it.
        QCOMPARE(s.CreateStatements(t, SQLITE).size(), 1);
    }

    // A number-year index is SQLite's alone: led by the first seven
    // characters of the number without regard to letter case, then its
    // columns.
    void numberYearIndexOnSqliteOnly()
    {
        // The line reads: number column, then the further columns, then the version after "added".
        // "code" is again resolved to the declared "Code".
        const Schema s = Schema::Parse(
            u"table T_2 account\n  Code text\n  Name text\n  Qty count\n  numberyearindex code Name,Qty added 7\n"_s);
        const TTableDef& t = *s.Table(u"T_2"_s);
        QCOMPARE(t.numberYearIndexes.size(), 1);
        QCOMPARE(t.numberYearIndexes[0].number, u"Code"_s);
        QCOMPARE(t.numberYearIndexes[0].columns, (QStringList{u"Name"_s, u"Qty"_s}));
        QCOMPARE(t.numberYearIndexes[0].addedIn, 7);
        // Seven characters cover the prefix and the year of a number: "XS.20240105-00001" gives
        // "XS.2024". The whole statement is compared, because SQLite uses an expression index just
        // for queries written with the same expression.
        QVERIFY(s.CreateStatements(t, SQLITE).contains(
            u"CREATE INDEX ix_t_2_codeyear_name_qty ON T_2 (substr(Code, 1, 7) COLLATE NOCASE, Name, Qty)"_s));
        // The server gets the table statement alone.
        QCOMPARE(s.CreateStatements(t, PG).size(), 1);
    }

    // The lookup is by column name without a table, so it can answer just where the tables agree
    // on the kind. BillType, an integer in one table and text in another, must come back as
    // unknown, the same as a name no table has.
    void kindOfColumn_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("known");
        QTest::addColumn<int>("kind");
        QTest::newRow("stock") << u"spcount"_s << true << int(TFieldKind::Count);
        QTest::newRow("line quantity") << u"SpQty"_s << true << int(TFieldKind::Count);
        QTest::newRow("cost price") << u"SpCosPrice"_s << true << int(TFieldKind::Price);
        QTest::newRow("discount rate") << u"JK"_s << true << int(TFieldKind::Price);
        QTest::newRow("partner discount") << u"CusPrice"_s << true << int(TFieldKind::Price);
        QTest::newRow("amount") << u"BillMoney"_s << true << int(TFieldKind::Money);
        QTest::newRow("bank balance") << u"BankMoney"_s << true << int(TFieldKind::Money);
        QTest::newRow("review flag") << u"IsSH"_s << true << int(TFieldKind::Boolean);
        QTest::newRow("document date") << u"dDate"_s << true << int(TFieldKind::Date);
        QTest::newRow("account key") << u"iID"_s << true << int(TFieldKind::AutoInc);
        QTest::newRow("integer in one table, text in another") << u"BillType"_s << false << 0;
        QTest::newRow("no such column") << u"Nothing"_s << false << 0;
    }
    void kindOfColumn()
    {
        QFETCH(QString, column);
        QFETCH(bool, known);
        QFETCH(int, kind);
        // Starts as the opposite of the expected answer, so a lookup that leaves the flag
        // untouched fails the comparison below.
        bool k = !known;
        TFieldKind got = Schema::Instance().KindOfColumn(column, &k);
        QCOMPARE(k, known);
        // The kind is not compared for an unknown column, so the 0 in those rows is a filler.
        if (known)
            QCOMPARE(int(got), kind);
    }

    // ------------------------------------------------ the built databases

    void everyTableExistsWithItsColumns_data()
    {
        QTest::addColumn<TEngine>("engine");
        QTest::addColumn<QString>("kind");
        for (const QString& kind : {u"account"_s, u"list"_s})
            for (const QString& e : Engines())
                EngineRowAs(e, kind, engineOf(e)) << kind;
    }
    // Compares the engine's own catalog with the description, table by table. A type changed in
    // the description needs the matching change in expectedType.
    void everyTableExistsWithItsColumns()
    {
        QFETCH(TEngine, engine);
        QFETCH(QString, kind);
        if (engine == PG)
            JXC_REQUIRE_PG();
        TAdoConnection con;
        con.Open(params(engine, kind == u"list" ? u"list"_s : u"pristine"_s));
        // The list of tables depends on the engine as well as on the database, since the server's
        // list database holds more tables than the SQLite one.
        const QList<TTableDef> tables = TablesOfDatabase(kind, engine);
        QVERIFY(!tables.isEmpty());
        for (const TTableDef& t : tables) {
            const QMap<QString, QString> cols = engineColumns(con, t.name);
            QVERIFY2(!cols.isEmpty(), qPrintable(u"table %1 missing"_s.arg(t.name)));
            // Equal counts, together with finding each described column below, show that the
            // engine has no column beyond the description.
            QCOMPARE(cols.size(), t.columns.size());
            for (const TColumnDef& c : t.columns) {
                QVERIFY2(cols.contains(c.name.toLower()), qPrintable(t.name + u'.' + c.name));
                QCOMPARE(cols.value(c.name.toLower()), expectedType(c.kind, engine));
            }
        }
        // The loop above cannot notice a table that is present but should not be, so the absence
        // of these two from the SQLite list is checked by name.
        const QStringList serverOnly{u"OtherInfo"_s, u"ZlCustom"_s};
        if (kind == u"list")
            for (const QString& t : serverOnly)
                QCOMPARE(engineColumns(con, t).isEmpty(), engine == SQLITE);
    }

    void indexesFollowTheKeyRules_data()
    {
        QTest::addColumn<TEngine>("engine");
        addEngineRows(u"account set"_s);
    }
    // Reads the rules off the table's shape instead of a fixed list, so a table added to the
    // description later is covered without a change here.
    void indexesFollowTheKeyRules()
    {
        QFETCH(TEngine, engine);
        if (engine == PG)
            JXC_REQUIRE_PG();
        TAdoConnection con;
        con.Open(params(engine, u"pristine"_s));
        for (const TTableDef& t : TablesOfDatabase(u"account"_s, engine)) {
            const auto idx = engineIndexes(con, t.name);
            auto has = [&](const QString& col, bool unique) {
                // A unique index also satisfies a request for a plain one, since it serves lookups
                // just as well. With unique = true, a plain index is passed over.
                for (const auto& [u, first] : idx)
                    if (first == col.toLower() && (u || !unique))
                        return true;
                return false;
            };
            const QString what = t.name;
            // In the "_2" tables several rows may carry the same BillCode, so a plain index is
            // asked for there; the other tables with a BillCode need a unique one.
            if (t.name.endsWith(u"_2"_s)) {
                QVERIFY2(has(u"BillCode"_s, false), qPrintable(what + u": BillCode"_s));
                if (t.Column(u"SpCode"_s))
                    QVERIFY2(has(u"SpCode"_s, false), qPrintable(what + u": SpCode"_s));
            } else if (t.Column(u"BillCode"_s)) {
                QVERIFY2(has(u"BillCode"_s, true), qPrintable(what + u": unique BillCode"_s));
                QVERIFY2(has(u"dDate"_s, false), qPrintable(what + u": dDate"_s));
            }
        }
    }

    void uniqueKeysRefuseDuplicates_data()
    {
        QTest::addColumn<TEngine>("engine");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        // Each pair is a table and a column that must be unique by itself. All but MainKey hold
        // text, and the test body branches on that name.
        const QList<QPair<QString, QString>> keys{
            {u"ZlSpInfo"_s, u"SpCode"_s},    {u"ZlCustom"_s, u"CusCode"_s},     {u"ZlEmployee"_s, u"EmpCode"_s},
            {u"ZlUserInfo"_s, u"UserCode"_s}, {u"ZlBank"_s, u"BankCode"_s},     {u"CKJH"_s, u"BillCode"_s},
            {u"CKTH"_s, u"BillCode"_s},      {u"SXCH"_s, u"BillCode"_s},       {u"SXTH"_s, u"BillCode"_s},
            {u"SPRK"_s, u"BillCode"_s},      {u"SPCK"_s, u"BillCode"_s},       {u"KCPD"_s, u"BillCode"_s},
            {u"SXSK"_s, u"BillCode"_s},      {u"JHFK"_s, u"BillCode"_s},       {u"SRDJ"_s, u"BillCode"_s},
            {u"ZCDJ"_s, u"BillCode"_s},      {u"YSYFMoney"_s, u"BillCode"_s},  {u"ZlInitMoney"_s, u"BillCode"_s},
            {u"ZlFunModule"_s, u"MainKey"_s},
        };
        for (const auto& [table, column] : keys)
            for (const QString& e : Engines())
                EngineRowAs(e, table + u'.' + column, engineOf(e)) << table << column;
    }
    void uniqueKeysRefuseDuplicates()
    {
        QFETCH(TEngine, engine);
        QFETCH(QString, table);
        QFETCH(QString, column);
        if (engine == PG)
            JXC_REQUIRE_PG();
        TAdoConnection con;
        con.Open(params(engine, u"scratch"_s));
        const QString ins = u"INSERT INTO %1 (%2) VALUES (:v)"_s.arg(table, column);
        // MainKey is a number, so it is tested with one, and the checks on letter case do not
        // apply. The row is deleted again to keep it out of the rights template in the scratch
        // database.
        if (column == u"MainKey") {
            con.Execute(ins, {{u"v"_s, 90001}});
            QVERIFY(refused(con, ins, {{u"v"_s, 90001}}));
            con.Execute(u"DELETE FROM ZlFunModule WHERE MainKey = 90001"_s);
            return;
        }
        // The rows stored from here on are not removed. Their "Kx." codes must therefore not be
        // used by other tests on the scratch database.
        con.Execute(ins, {{u"v"_s, u"Kx.001"_s}});
        QVERIFY2(refused(con, ins, {{u"v"_s, u"Kx.001"_s}}), "an equal code was stored twice");
        // Differs from the stored code in letter case alone, so a key that compares exact
        // characters would let it in.
        QVERIFY2(refused(con, ins, {{u"v"_s, u"kX.001"_s}}), "a code differing in letter case was stored");
        // A different code must still be accepted; otherwise a table that refuses all inserts
        // would pass the two checks above.
        con.Execute(ins, {{u"v"_s, u"Kx.002"_s}});
        // Looking up "KX.001" finds the row stored as "Kx.001", which shows that comparisons in a
        // WHERE ignore case as the key does.
        QCOMPARE(con.Scalar(u"SELECT COUNT(*) FROM %1 WHERE %2 = :v"_s.arg(table, column), {{u"v"_s, u"KX.001"_s}})
                     .toInt(),
                 1);
    }

    void textWidthsAreEnforced_data()
    {
        QTest::addColumn<TEngine>("engine");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        // A single character; the Chinese ones show that the width counts characters and not
        // bytes.
        QTest::addColumn<QString>("unit"); // repeated to the width
        QTest::addColumn<int>("width");
        struct Case {
            const char* name;
            QString table, column, unit;
            int width;
        };
        const QList<Case> cases{
            {"goods code", u"ZlSpInfo"_s, u"SpCode"_s, u"S"_s, 50},
            {"goods name in Chinese counts characters", u"ZlSpInfo"_s, u"SpName"_s, u"商"_s, 50},
            {"pinyin initials of a 50-character name", u"ZlSpInfo"_s, u"IMCode"_s, u"s"_s, 50},
            {"purchase number", u"CKJH"_s, u"BillCode"_s, u"J"_s, 20},
            {"operator code", u"ZlUserInfo"_s, u"UserCode"_s, u"u"_s, 10},
            {"stored password form", u"ZlUserInfo"_s, u"UserPassWord"_s, u"$"_s, 255},
            {"log note", u"SysLog"_s, u"sNote"_s, u"日"_s, 50},
        };
        for (const Case& c : cases)
            for (const QString& e : Engines())
                EngineRowAs(e, QString::fromUtf8(c.name), engineOf(e)) << c.table << c.column << c.unit << c.width;
    }
    void textWidthsAreEnforced()
    {
        QFETCH(TEngine, engine);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, unit);
        QFETCH(int, width);
        if (engine == PG)
            JXC_REQUIRE_PG();
        TAdoConnection con;
        con.Open(params(engine, u"scratch"_s));
        const QString ins = u"INSERT INTO %1 (%2) VALUES (:v)"_s.arg(table, column);
        // Exactly the width: for 50 it is 49 units and a "1". With 商 as the unit that makes 148
        // bytes in UTF-8, so a limit counted in bytes would refuse it.
        const QString full = unit.repeated(width - 1) + u'1';
        con.Execute(ins, {{u"v"_s, full}});
        // Reads the text back whole, to show that it was stored without being cut.
        QCOMPARE(con.Scalar(u"SELECT %2 FROM %1 WHERE %2 = :v"_s.arg(table, column), {{u"v"_s, full}}).toString(),
                 full);
        // One character too many: width units and a "2". It differs from the text stored before,
        // so on a unique column the refusal cannot come from a duplicate key.
        QVERIFY2(refused(con, ins, {{u"v"_s, unit.repeated(width) + u'2'}}), "a text beyond the width was stored");
    }

    void newRowsStartAtZero_data()
    {
        QTest::addColumn<TEngine>("engine");
        addEngineRows(u"defaults"_s);
    }
    // Inserts rows that leave most columns out and then calculates with them. A NULL in any
    // operand would turn the sum or comparison into NULL, so the results hold just when the
    // defaults are in place.
    void newRowsStartAtZero()
    {
        QFETCH(TEngine, engine);
        if (engine == PG)
            JXC_REQUIRE_PG();
        TAdoConnection con;
        con.Open(params(engine, u"scratch"_s));
        con.Execute(u"INSERT INTO ZlSpInfo (SpCode) VALUES ('D0001')"_s);
        // From a default of 0 this gives 50000, which is 5 in ten-thousandths; from NULL it would
        // stay NULL. The lower-case code also has to find the row.
        con.Execute(u"UPDATE ZlSpInfo SET SpCount = SpCount + 50000 WHERE SpCode = 'd0001'"_s);
        QCOMPARE(con.Scalar(u"SELECT SpCount FROM ZlSpInfo WHERE SpCode = 'D0001'"_s).toLongLong(), 50000);
        QCOMPARE(con.Scalar(u"SELECT SpCosPrice FROM ZlSpInfo WHERE SpCode = 'D0001'"_s).toLongLong(), 0);

        con.Execute(u"INSERT INTO ZlBank (BankName, BankCode, BankInitMoney) VALUES ('现金', 'D-1', 1000000)"_s);
        QCOMPARE(con.Scalar(u"SELECT BankMoney + BankInitMoney FROM ZlBank WHERE BankCode = 'D-1'"_s).toLongLong(),
                 1000000);
        // The key was not given in the INSERT, so the engine must have numbered the row itself.
        QVERIFY(con.Scalar(u"SELECT iID FROM ZlBank WHERE BankCode = 'D-1'"_s).toInt() > 0);

        con.Execute(u"INSERT INTO ZlCustom (CusCode) VALUES ('D0001')"_s);
        // The discount is the exception to starting at zero: 10000 is a factor of 1, so a new
        // partner pays the full price.
        QCOMPARE(con.Scalar(u"SELECT CusPrice FROM ZlCustom WHERE CusCode = 'D0001'"_s).toLongLong(), 10000);
        QCOMPARE(con.Scalar(u"SELECT YsMoney + YfMoney FROM ZlCustom WHERE CusCode = 'D0001'"_s).toLongLong(), 0);

        con.Execute(u"INSERT INTO SXCH (BillCode, BillMoney) VALUES ('XS.20240105-00001', 1230000)"_s);
        // With the defaults the last condition reads 0 <> (1230000 - 0), which is true. If
        // GetedMoney or NotGetMoney were NULL, the condition would be unknown and the count 0.
        QCOMPARE(con.Scalar(u"SELECT COUNT(*) FROM SXCH WHERE IsSH = 0 AND IsOver = 0"
                            " AND GetedMoney <> (BillMoney - NotGetMoney)"_s)
                     .toInt(),
                 1);
    }

    void valuesOfTheWrongShapeAreRefused_data()
    {
        QTest::addColumn<TEngine>("engine");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariant>("value");
        // -1 is a common spelling of true in older databases, but here a boolean is 0 or 1.
        for (const QString& e : Engines())
            EngineRowAs(e, u"boolean -1"_s, engineOf(e))
                << u"INSERT INTO CKJH (BillCode, IsSH) VALUES ('W1', :v)"_s << QVariant(-1);
        // Limited to SQLite, where a plain INTEGER column would keep 1.5 as a real number, so the
        // refusal has to come from a rule on the table.
        for (const QString& e : Engines({u"sqlite"_s}))
            EngineRowAs(e, u"fraction in a money column"_s, engineOf(e))
                << u"INSERT INTO ZlSpInfo (SpCode, SpCount) VALUES ('W1', :v)"_s << QVariant(1.5);
    }
    void valuesOfTheWrongShapeAreRefused()
    {
        QFETCH(TEngine, engine);
        QFETCH(QString, sql);
        QFETCH(QVariant, value);
        if (engine == PG)
            JXC_REQUIRE_PG();
        TAdoConnection con;
        con.Open(params(engine, u"scratch"_s));
        QVERIFY(refused(con, sql, {{u"v"_s, value}}));
        // The same statement with a proper value is stored.
        con.Execute(u"INSERT INTO CKJH (BillCode, dDate, IsSH) VALUES ('W9', :d, :b)"_s,
                    {{u"d"_s, QDate(2024, 1, 5)}, {u"b"_s, true}});
        // Finding the row by IsSH = 1 shows that a bound true is stored as the number 1.
        QCOMPARE(con.Scalar(u"SELECT COUNT(*) FROM CKJH WHERE BillCode = 'W9' AND IsSH = 1"_s).toInt(), 1);
        // SQLite runs this test for two data rows, and the second would meet the unique BillCode
        // if W9 were still there.
        con.Execute(u"DELETE FROM CKJH WHERE BillCode = 'W9'"_s);
    }

    // The operands and results are integers in ten-thousandths, so MMUL(a, b) is a * b / 10000,
    // rounded to the nearest integer with ties going to the even one. For 1.5 x 1.5, 15000 * 15000
    // = 225000000, and dividing by 10000 gives 22500, which is 2.25.
    void mmulAgreesOnBothEngines_data()
    {
        QTest::addColumn<qlonglong>("a");
        QTest::addColumn<qlonglong>("b");
        QTest::addColumn<qlonglong>("expected");
        QTest::addColumn<bool>("overflow");
        const qlonglong max = std::numeric_limits<qint64>::max();
        const qlonglong min = std::numeric_limits<qint64>::min();
        QTest::newRow("1.5 x 1.5") << 15000LL << 15000LL << 22500LL << false;
        QTest::newRow("exact four places") << 12345LL << 6789LL << 8381LL << false;    // 8381.0205
        QTest::newRow("above the half") << 12345LL << 6791LL << 8383LL << false;       // 8383.4895 -> up
        QTest::newRow("tie to even, down") << 1LL << 5000LL << 0LL << false;           // 0.5
        QTest::newRow("tie to even, up") << 3LL << 5000LL << 2LL << false;             // 1.5
        QTest::newRow("negative tie to even") << -3LL << 5000LL << -2LL << false;      // -1.5
        QTest::newRow("negative tie to zero") << 1LL << -5000LL << 0LL << false;       // -0.5
        QTest::newRow("two negatives") << -25000LL << -30000LL << 75000LL << false;
        QTest::newRow("largest value times one") << max << 10000LL << max << false;
        QTest::newRow("smallest value times one") << min << 10000LL << min << false;
        // 2^62 times 1.5: the product before the division does not fit in 64 bits, but the result
        // does, so an engine that multiplies in 64 bits fails here.
        QTest::newRow("product beyond 64 bits, result inside")
            << 4611686018427387904LL << 15000LL << 6917529027641081856LL << false;
        // The expected value is a filler in the overflow rows; an error is what counts there.
        QTest::newRow("result beyond the largest") << max << 10001LL << 0LL << true;
        // Minus one times the smallest value is 2^63, one more than the largest value that 64 bits
        // can hold.
        QTest::newRow("result beyond the smallest") << min << -10000LL << 0LL << true;
    }
    void mmulAgreesOnBothEngines()
    {
        QFETCH(qlonglong, a);
        QFETCH(qlonglong, b);
        QFETCH(qlonglong, expected);
        QFETCH(bool, overflow);
        // The engines' MMUL must agree with the program's own arithmetic.
        if (overflow)
            QVERIFY_THROWS_EXCEPTION(std::overflow_error, RoundHalfEvenDiv((__int128)a * b, 10000));
        else
            QCOMPARE(RoundHalfEvenDiv((__int128)a * b, 10000), expected);

        const TParams p{{u"a"_s, a}, {u"b"_s, b}};
        const QString sql = u"SELECT MMUL(:a, :b)"_s;
        // The engines are looped over here and are not data rows, so one row of numbers is held
        // against the program's arithmetic and the engines together.
        for (const QString& e : Engines()) {
            const TEngine engine = engineOf(e);
            if (engine == PG)
                JXC_REQUIRE_PG();
            TAdoConnection con;
            con.Open(params(engine, u"pristine"_s));
            if (overflow) {
                // Overflow must surface as a database error; a wrapped or rounded number would go
                // into the books unnoticed.
                QVERIFY2(refused(con, sql, p), engine == SQLITE ? "sqlite" : "pg");
            } else {
                QCOMPARE(con.Scalar(sql, p).toLongLong(), expected);
                // A NULL operand gives NULL, as with the built-in operators.
                QVERIFY(con.Scalar(u"SELECT MMUL(NULL, :b)"_s, {{u"b"_s, b}}).isNull());
            }
        }
    }

    void firstRowsOfAnAccountSet_data()
    {
        QTest::addColumn<TEngine>("engine");
        addEngineRows(u"first rows"_s);
    }
    void firstRowsOfAnAccountSet()
    {
        QFETCH(TEngine, engine);
        if (engine == PG)
            JXC_REQUIRE_PG();
        TAdoConnection con;
        con.Open(params(engine, u"pristine"_s));

        QSqlQuery admin = con.Exec(u"SELECT UserName, UserPassWord, UseState FROM ZlUserInfo WHERE UserCode = 'admin'"_s);
        QVERIFY(admin.next());
        QCOMPARE(admin.value(0).toString(), u"超级管理员"_s);
        QCOMPARE(admin.value(1).toString(), QString()); // logs in with an empty password
        // The comparison above also holds for NULL, because a null QString equals an empty one.
        // This line tells the two apart: the password must be stored as an empty text.
        QVERIFY(!admin.value(1).isNull());
        QCOMPARE(admin.value(2).toInt(), 1);
        QVERIFY(!admin.next());
        QCOMPARE(con.Scalar(u"SELECT COUNT(*) FROM ZlUserInfo"_s).toInt(), 1);
        QCOMPARE(con.Scalar(u"SELECT COUNT(*) FROM ZlCompany"_s).toInt(), 1);

        // The rights template: every parent before its children, every
        // main-menu item under its top menu.
        struct Row {
            // The MainKey of the parent row; 0 marks a top menu.
            int up;
            QString en, ch;
            int ifForm;
        };
        // Keyed by MainKey, so a parent can be looked up directly by a child's "up" value.
        QMap<int, Row> rows;
        QSqlQuery q = con.Exec(u"SELECT MainKey, UpKey, ModuleEnName, ModuleChName, IfForm FROM ZlFunModule"_s);
        while (q.next())
            rows.insert(q.value(0).toInt(), {q.value(1).toInt(), q.value(2).toString(), q.value(3).toString(),
                                             q.value(4).toInt()});
        for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
            if (it->up == 0)
                continue;
            QVERIFY2(rows.contains(it->up), qPrintable(it->en + u": parent missing"_s));
            // A parent's key must be smaller than its child's, so going through the rows by
            // MainKey meets the parent first. This also rules out a row that is its own parent,
            // and cycles.
            QVERIFY2(it->up < it.key(), qPrintable(it->en + u": parent ordered after it"_s));
        }
        // Top menu captions with the names of the items expected under them. A menu item added to
        // or removed from the template has to be changed here too.
        const QList<QPair<QString, QString>> menu{
            {u"系统管理"_s, u"mmSysSet mmNetConne mmOperMan mmModWenTi mmModPas mmBackup mmRest mmReBuildData mmSQL "
                            "mmLog mmClean mmClose N9 mmLock mmOut"_s},
            {u"基础资料"_s, u"mmEmp mmCustom mmCls mmPinPai mmKg mmDW mmColor mmSpInfo mmMoneyType mmBank "
                            "mmFeeClass"_s},
            {u"进销管理"_s, u"mmCKJH mmCKTH mmSXCH mmSXTH"_s},
            {u"仓库管理"_s, u"mmInOutType mmRKDJ mmCKDJ mmKCPD mmViewStock mmInOutDetail N21"_s},
            {u"财务管理"_s, u"mmYsInit mmYfInit mmSRDJ mmZCDJ mmRs mmRf mmSXSK mmCKFK mmYsSum mmYfSum mmYSCount "
                            "mmYfCount mmBankDetail mmBankView"_s},
            {u"明细报表"_s, u"mmCKJHDetail mmCKTHDetail mmSXCHDetail mmSXTHDetail mmSPRKDetail mmSPCKDetail "
                            "mmKCPDDetail mmSRDJDetail mmZCDJDetail mmSKDetail mmFKDetail"_s},
            {u"统计报表"_s, u"mmDaySaleReport mmMonthSaleReport mmYearSaleReport mmCustomSaleReport mmSpCos "
                            "mmCKJHCount mmCKTHCount mmSXCHCount mmSXTHCount mmSPRKCount mmSPCKCount mmSXSKCount "
                            "mmJHFKCount mmJYGK"_s},
            {u"系统帮助"_s, u"N5 N3 N13 mmUpdate N65"_s},
        };
        for (const auto& [caption, items] : menu) {
            int top = -1;
            for (auto it = rows.cbegin(); it != rows.cend(); ++it)
                if (it->up == 0 && it->ch == caption)
                    top = it.key();
            QVERIFY2(top >= 0, qPrintable(caption));
            QStringList under;
            // Rows under the same top menu with another IfForm are left out of the comparison, as
            // are rows deeper in the tree.
            for (const Row& r : rows)
                if (r.up == top && r.ifForm == 1)
                    under << r.en;
            QStringList expected = items.split(u' ');
            // Both lists are sorted, so the comparison is about which items there are and not
            // their order; a missing, extra or repeated item still fails.
            under.sort();
            expected.sort();
            QCOMPARE(under, expected);
        }

        // The built-in operator is allowed every module of the template.
        const int modules = rows.size();
        // The total alone would not notice a wrong row, and the join below alone would not notice
        // an extra one. Both equal to the number of modules means one matching, permitted row per
        // module.
        QCOMPARE(con.Scalar(u"SELECT COUNT(*) FROM ZlUserModule WHERE UserCode = 'admin'"_s).toInt(), modules);
        QCOMPARE(con.Scalar(u"SELECT COUNT(*) FROM ZlFunModule f JOIN ZlUserModule u ON u.MainKey = f.MainKey"
                            " AND u.UpKey = f.UpKey AND u.ModuleEnName = f.ModuleEnName AND u.IfForm = f.IfForm"
                            " WHERE u.UserCode = 'admin' AND u.CanPop = 1"_s)
                     .toInt(),
                 modules);
    }

    // ------------------------------------------------ program folder and server

    void stagingKeepsWhatTheUserHas()
    {
        // Stages the same folder twice, with changes in between. The second run must keep the
        // user's settings, grid layout, account sets and list, and must replace the template.
        TempAppFolder app;
        StageProgramFolder(app.path());
        const QString templ = u"data/qvSale.MDB"_s;
        const QString def = u"data/默认账套.MDB"_s;
        QVERIFY(!app.ReadFile(templ).isEmpty());
        QCOMPARE(app.ReadFile(def), app.ReadFile(templ)); // a byte copy of the template
        {
            TAdoConnection list;
            TConnectionParams p;
            p.fileName = app.file(u"data/MultiDB.MDB"_s);
            list.Open(p);
            QCOMPARE(list.Scalar(u"SELECT COUNT(*) FROM MultiDBTable WHERE DBName = '默认账套'"_s).toInt(), 1);
            // Adds a second account set to the list, so the later count shows whether staging
            // rebuilt the list or entered the default set again.
            ListAccountSet(list, u"分店"_s, u"secret"_s, u"二号店"_s);
        }
        {
            TAdoConnection a;
            TConnectionParams p;
            p.fileName = app.file(def);
            a.Open(p);
            // Marks the default account set with a row that a fresh copy of the template would not
            // have.
            a.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName) VALUES ('S00001', '毛巾')"_s);
        }
        const QByteArray ini = "[SysSet]\r\nDBType=326\r\n";
        const QByteArray grid = "[DBGridParams]\r\nDBGrid.SpCode=0,80,0,1,0,0,0,0,0\r\n";
        app.WriteFile(u"SysSet.ini"_s, ini);
        app.WriteFile(u"GridDB/frmZlSp.db"_s, grid);
        // Damages the template on purpose: to pass, the second staging has to write it anew
        // without trusting that the file exists.
        app.WriteFile(templ, "not a database");

        StageProgramFolder(app.path());

        QCOMPARE(app.ReadFile(u"SysSet.ini"_s), ini);
        QCOMPARE(app.ReadFile(u"GridDB/frmZlSp.db"_s), grid);
        {
            TAdoConnection a;
            TConnectionParams p;
            p.fileName = app.file(def);
            a.Open(p);
            QCOMPARE(a.Scalar(u"SELECT SpName FROM ZlSpInfo WHERE SpCode = 'S00001'"_s).toString(), u"毛巾"_s);
        }
        {
            TAdoConnection list;
            TConnectionParams p;
            p.fileName = app.file(u"data/MultiDB.MDB"_s);
            list.Open(p);
            // The default account set and the one added above: staging again neither dropped the
            // added one nor listed the default twice.
            QCOMPARE(list.Scalar(u"SELECT COUNT(*) FROM MultiDBTable"_s).toInt(), 2);
        }
        {
            // The template is a fresh, empty account set again.
            TAdoConnection t;
            TConnectionParams p;
            p.fileName = app.file(templ);
            t.Open(p);
            QCOMPARE(t.Scalar(u"SELECT COUNT(*) FROM ZlSpInfo"_s).toInt(), 0);
            QCOMPARE(t.Scalar(u"SELECT COUNT(*) FROM ZlUserInfo WHERE UserCode = 'admin'"_s).toInt(), 1);
        }
        // Hidden files are included so that temporary or journal files left behind by staging show
        // up. QDir sorts by name without regard to case, which gives the order expected below.
        const QStringList left = QDir(app.file(u"data"_s)).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left, (QStringList{u"MultiDB.MDB"_s, u"qvSale.MDB"_s, u"默认账套.MDB"_s}));
    }

    void serverSetUpCreatesListAndAccountSets()
    {
        JXC_REQUIRE_PG();
        // Eight random hex digits in the names keep runs that share a server from meeting each
        // other's databases.
        const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(8);
        const QString listDb = u"MutilDB_"_s + tag;
        const QString acct = u"总店_"_s + tag;
        // Runs also when a failed check returns early. It is declared before the connections, so
        // they are destroyed first; PostgreSQL does not drop a database that still has sessions.
        auto drop = qScopeGuard([&] {
            PgServer::DropDatabase(listDb);
            PgServer::DropDatabase(acct);
        });
        // The result names the databases created by this call. The second, identical call finds
        // both in place and must return an empty list.
        QCOMPARE(SetUpServer(PgServer::Params(u"postgres"_s), listDb, {acct}), (QStringList{listDb, acct}));
        QCOMPARE(SetUpServer(PgServer::Params(u"postgres"_s), listDb, {acct}), QStringList());

        TAdoConnection list;
        list.Open(PgServer::Params(listDb));
        // One entry after two set-ups shows that the second did not list the account set again.
        QCOMPARE(list.Scalar(u"SELECT COUNT(*) FROM MultiDBTable WHERE DBName = :n"_s, {{u"n"_s, acct}}).toInt(), 1);
        QCOMPARE(list.Scalar(u"SELECT COUNT(*) FROM OtherInfo"_s).toInt(), 0);
        TAdoConnection a;
        a.Open(PgServer::Params(acct));
        // The operator is stored as "admin", so finding "ADMIN" shows that a database made by the
        // server set-up compares text without regard to case as well.
        QCOMPARE(a.Scalar(u"SELECT UserName FROM ZlUserInfo WHERE UserCode = 'ADMIN'"_s).toString(), u"超级管理员"_s);
    }
};

JXC_TEST(SchemaTest)

} // namespace tst_SchemaTest
#include "tst_SchemaTest.moc"
