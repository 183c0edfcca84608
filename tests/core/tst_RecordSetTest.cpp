// In-memory record sets on real databases: field kinds and values from both
// engines, the engine-specific SQL pieces, calculated money fields, Locate,
// sorting, the current row, re-reading one row after a save, and the table
// model the grids draw.
#include "core/db/TTransaction.h"
#include "core/RunState.h"
#include "core/db/Schema.h"
#include "core/db/SqlDialect.h"
#include "core/db/TRecordSet.h"
#include "ui/TRecordSetModel.h"
#include "support/FailingReads.h"
#include "support/Fixtures.h"
#include "support/TestRegistry.h"

#include <QBrush>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace tst_RecordSetTest {

using testing_support::PgServer;

namespace {

// A null pointer gives an invalid QVariant, the form in which a record set hands back NULL, so
// checkEngine can compare a raw field value with money(h.billMoney) even for the row without an
// amount.
QVariant money(const char* text) { return text ? QVariant::fromValue(Money::ParseOr(QString::fromUtf8(text))) : QVariant(); }
// A null that still carries the 64-bit integer type, for binding an empty amount as a parameter.
// It differs from the invalid QVariant of money(nullptr), which is for comparing with values read
// back.
QVariant nullMoney() { return QVariant(QMetaType::fromType<qlonglong>()); }

// One expected purchase, used both to fill the table and to check what is read. Amounts are
// decimal texts and a null pointer stands for NULL; code is read as Latin-1 and unit as UTF-8, so
// only unit may hold Chinese.
struct Header {
    const char* code;
    QDateTime date;
    const char* unit;
    const char* qty;
    const char* billMoney;
    const char* notGet;
    const char* geted;
    QVariant isSH; // bool, or invalid for NULL
};

// Four purchases: two on 5 January, one in the last second of January, one
// on 1 February; empty amounts and an empty review flag among them.
const QList<Header>& headers()
{
    // The tests lean on this order and these values: the list is in BillCode order, so an index
    // here is also the row number in a set read with ORDER BY BillCode. Rows 1 and 3 are made to
    // tie, with the same BillMoney of 1.5 and units that differ only in letter case, which the
    // Locate and sort cases need.
    static const QList<Header> h = {
        {"JH.20240105-00001", QDateTime(QDate(2024, 1, 5), QTime(9, 30)), "张三公司", "3", "100.5", "0.5", "40", true},
        {"JH.20240105-00002", QDateTime(QDate(2024, 1, 5), QTime(0, 0)), "alpha", "1.5", "1.5", nullptr, "0", false},
        {"JH.20240131-00001", QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59)), "李四商行", "2", nullptr, nullptr,
         nullptr, QVariant()},
        {"JH.20240201-00001", QDateTime(QDate(2024, 2, 1), QTime(0, 0)), "Alpha", "10", "1.5", "0", "1.5", true},
    };
    return h;
}

// Creates CKJH from the schema in the form of the connection's engine and inserts the rows of
// headers(). The connection must be open and must not have the table yet; a server database gets
// Schema::ServerPrelude() first.
void createPurchases(TAdoConnection& con)
{
    const TTableDef* t = Schema::Instance().Table(QStringLiteral("CKJH"));
    if (!t)
        throw std::runtime_error("no table CKJH in the schema");
    for (const QString& s : Schema::Instance().CreateStatements(*t, con.Engine()))
        con.Execute(s);
    for (const Header& h : headers()) {
        // Maps a missing amount to the typed null, so each amount parameter has a type whether or
        // not it has a value.
        auto m = [](const char* text) { return text ? money(text) : nullMoney(); };
        con.Execute(QStringLiteral("INSERT INTO CKJH (BillCode, dDate, TheUnit, BillQty, BillMoney, NotGetMoney, "
                                   "GetedMoney, IsSH) VALUES (:c, :d, :u, :q, :m, :n, :g, :s)"),
                    {{QStringLiteral("c"), QString::fromLatin1(h.code)},
                     {QStringLiteral("d"), h.date},
                     {QStringLiteral("u"), QString::fromUtf8(h.unit)},
                     {QStringLiteral("q"), m(h.qty)},
                     {QStringLiteral("m"), m(h.billMoney)},
                     {QStringLiteral("n"), m(h.notGet)},
                     {QStringLiteral("g"), m(h.geted)},
                     {QStringLiteral("s"), h.isSH.isValid() ? h.isSH : QVariant(QMetaType::fromType<int>())}});
    }
}

// Reads by row number through FieldAt and so leaves the current row out of it; sort() and
// refreshRow() check the order with this and then still check which row is current.
QStringList codes(const TRecordSet& rs)
{
    QStringList l;
    for (int r = 0; r < rs.RecordCount(); ++r)
        l << rs.FieldAt(r, QStringLiteral("BillCode")).AsString();
    return l;
}

QString code(int i) { return QString::fromLatin1(headers()[i].code); }

} // namespace

// Each test function, and each data row of one, starts from a new SQLite file with the four
// purchases, made by init() and closed by cleanup(); a test may therefore change or delete rows
// freely. The server cases make and drop a database of their own. The display formats are globals
// of the program, so they are saved and put back around each test.
class RecordSetTest : public QObject {
    Q_OBJECT

private:
    // Kinds, values and the engine's SQL pieces on a connection holding the
    // purchases.
    void checkEngine(TAdoConnection& con);

    // Declared before con_, so it is destroyed after it: the connection is closed before the
    // directory with its database file is removed.
    QTemporaryDir dir_;
    std::unique_ptr<TAdoConnection> con_;
    // The program's display formats as they were before the test, held from init() to cleanup().
    QString savedMoney_, savedPrice_, savedCount_;

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void openSqlite();
    void engineSqlite();
    void engineServer();
    void readFailsAfterFirstRows_data();
    void readFailsAfterFirstRows();
    void storedDateTexts_data();
    void storedDateTexts();
    void valuesInRuns();
    void calcFields();
    void locate_data();
    void locate();
    void sort_data();
    void sort();
    void navigation();
    void refreshRow();
    void inMemorySet();
    void modelDisplay();
    void modelFollowsChanges();
};

// When this check fails Qt Test runs none of the test functions, so the others need not ask
// whether the directory exists.
void RecordSetTest::initTestCase() { QVERIFY(dir_.isValid()); }

void RecordSetTest::init()
{
    savedMoney_ = gMoneySet;
    savedPrice_ = gPriceSet;
    savedCount_ = gCountSet;
    // Fixed formats make the expected texts independent of the program's settings: calcFields()
    // counts on 60 being shown as "60.00".
    gMoneySet = gPriceSet = gCountSet = QStringLiteral("0.00");
    // The counter gives each run its own file, rs1.db, rs2.db and so on. With one name for all,
    // createPurchases would meet the table left by the test before.
    static int n = 0;
    TConnectionParams p;
    p.fileName = dir_.filePath(QStringLiteral("rs%1.db").arg(++n));
    con_ = std::make_unique<TAdoConnection>();
    con_->Open(p);
    createPurchases(*con_);
}

// Qt Test calls this after a failed test too, so formats changed by modelDisplay() do not reach
// the next test.
void RecordSetTest::cleanup()
{
    con_.reset();
    gMoneySet = savedMoney_;
    gPriceSet = savedPrice_;
    gCountSet = savedCount_;
}

void RecordSetTest::openSqlite()
{
    TRecordSet rs;
    QVERIFY(!rs.Active());
    rs.Open(*con_, QStringLiteral("SELECT * FROM CKJH ORDER BY BillCode"));
    QVERIFY(rs.Active());
    QCOMPARE(rs.RecordCount(), 4);
    QCOMPARE(rs.CurrentRow(), 0);

    // Kinds come from the schema by column name.
    QCOMPARE(rs.FieldByName(QStringLiteral("BillCode")).Kind(), TFieldKind::Text);
    QCOMPARE(rs.FieldByName(QStringLiteral("dDate")).Kind(), TFieldKind::Date);
    QCOMPARE(rs.FieldByName(QStringLiteral("BillQty")).Kind(), TFieldKind::Count);
    QCOMPARE(rs.FieldByName(QStringLiteral("BillMoney")).Kind(), TFieldKind::Money);
    QCOMPARE(rs.FieldByName(QStringLiteral("IsSH")).Kind(), TFieldKind::Boolean);

    // Values are typed; names are found in any letter case.
    TField m = rs.FieldByName(QStringLiteral("billmoney"));
    QCOMPARE(m.Value().userType(), qMetaTypeId<Money>());
    QCOMPARE(m.AsMoney(), Money::ParseOr(QStringLiteral("100.5")));
    QCOMPARE(m.AsString(), QStringLiteral("100.5"));
    // 100.5 becomes 101: the half is rounded up, not cut off and not rounded to the even 100.
    QCOMPARE(m.AsInteger(), qint64(101));
    QCOMPARE(rs.FieldByName(QStringLiteral("DDATE")).AsDateTime(), headers()[0].date);
    QCOMPARE(rs.FieldByName(QStringLiteral("IsSH")).Value().typeId(), int(QMetaType::Bool));
    QCOMPARE(rs.FieldByName(QStringLiteral("IsSH")).AsString(), QStringLiteral("True"));

    // NULL stays null, and reads as zero or empty.
    rs.SetCurrentRow(2);
    // Row 2 is the purchase of 31 January, which has neither an amount nor a review flag.
    TField empty = rs.FieldByName(QStringLiteral("BillMoney"));
    QVERIFY(empty.IsNull());
    QCOMPARE(empty.AsMoney(), Money());
    QCOMPARE(empty.AsString(), QString());
    QVERIFY(rs.FieldByName(QStringLiteral("IsSH")).IsNull());
    QVERIFY(!rs.FieldByName(QStringLiteral("IsSH")).AsBoolean());

    // A missing field: FieldByName raises, FindField answers an invalid field.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, rs.FieldByName(QStringLiteral("NoSuchField")));
    QVERIFY(!rs.FindField(QStringLiteral("NoSuchField")).IsValid());
    QVERIFY(rs.FindField(QStringLiteral("NoSuchField")).IsNull());

    // A computed column the schema does not know holds whole numbers until
    // told it is money; the setting lasts across reopening.
    rs.Open(*con_, QStringLiteral("SELECT SUM(BillMoney) AS fTotal FROM CKJH"));
    // The TField is kept across the change of kind below and answers with the new kind afterwards,
    // so it refers to the record set's field and is not a copy of it.
    TField total = rs.FieldByName(QStringLiteral("fTotal"));
    QCOMPARE(total.Kind(), TFieldKind::Integer);
    // Money is stored as whole ten-thousandths: 100.5 + 1.5 + 1.5 = 103.5, which reads as 1035000
    // while the column counts as an integer. SUM leaves out the NULL amount.
    QCOMPARE(total.AsInteger(), qint64(1035000));
    rs.SetFieldKind(QStringLiteral("FTOTAL"), TFieldKind::Money);
    QCOMPARE(total.Kind(), TFieldKind::Money);
    QCOMPARE(total.AsMoney().ToString(), QStringLiteral("103.5"));
    // 10000 is one whole unit. NULL + 10000 stays NULL, so three rows grow and the total goes from
    // 103.5 to 106.5.
    con_->Execute(QStringLiteral("UPDATE CKJH SET BillMoney = BillMoney + 10000"));
    rs.Requery();
    QCOMPARE(rs.FieldByName(QStringLiteral("fTotal")).AsMoney().ToString(), QStringLiteral("106.5"));

    rs.Close();
    QVERIFY(!rs.Active());
    QCOMPARE(rs.RecordCount(), 0);
    // A closed set is at both ends at once, so a loop that runs until Eof does not enter its body.
    QVERIFY(rs.Eof() && rs.Bof());

    // A failing query leaves the record set closed and raises the engine's error.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, rs.Open(*con_, QStringLiteral("SELECT * FROM NoSuchTable")));
    // The set was open on the SUM query earlier in this test and was closed since; the failed Open
    // must not leave it half open with fields but no rows.
    QVERIFY(!rs.Active());
}

// Runs the same checks on either engine, so a difference between them shows as a failure on one
// side. The caller hands over an open connection that already holds the purchases; nothing here
// changes the data.
void RecordSetTest::checkEngine(TAdoConnection& con)
{
    const SqlDialect d(con.Engine());
    TParams p;
    // Binds the two ends of the period under the parameter names that SqlDialect::Period writes
    // into the WHERE text below; the two calls belong together.
    SqlDialect::BindPeriod(p, QDate(2024, 1, 1), QDate(2024, 1, 31));
    TRecordSet rs;
    // The columns are deliberately written in mixed spellings, such as billcode and ddate.
    // PostgreSQL folds unquoted names to lower case, so without the record set's own matching
    // iYear would arrive there as iyear.
    rs.Open(con, QStringLiteral("SELECT billcode, ddate, BillMoney, IsSH, %1 AS iYear, %2 AS iMonth, %3 AS iDay, "
                                "%4 AS dDay, %5 AS sText FROM CKJH WHERE %6 ORDER BY BillCode")
                     .arg(d.Year(QStringLiteral("dDate")), d.Month(QStringLiteral("dDate")),
                          d.Day(QStringLiteral("dDate")), d.DateOf(QStringLiteral("dDate")),
                          d.Concat({QStringLiteral("BillCode"), QStringLiteral("'/'"), QStringLiteral("TheUnit")}),
                          SqlDialect::Period(QStringLiteral("dDate"))),
            p);

    // The period holds the last second of its last day, not the next day.
    QCOMPARE(codes(rs), (QStringList{code(0), code(1), code(2)}));
    // Names keep the schema's or the query's spelling whatever the engine returns.
    QCOMPARE(rs.FieldNames(), (QStringList{"BillCode", "dDate", "BillMoney", "IsSH", "iYear", "iMonth", "iDay",
                                           "dDay", "sText"}));

    // dDay is an alias that the schema does not know, so its kind has to be set before it is read
    // as a date. Setting it after Open works because the kind applies to rows already read.
    rs.SetFieldKind(QStringLiteral("dDay"), TFieldKind::Date);
    for (int r = 0; r < 3; ++r) {
        const Header& h = headers()[r];
        QCOMPARE(rs.FieldAt(r, QStringLiteral("dDate")).AsDateTime(), h.date);
        QCOMPARE(rs.FieldAt(r, QStringLiteral("dDay")).AsDateTime(), QDateTime(h.date.date(), QTime(0, 0)));
        // Compares the QVariant itself and not AsInteger(), so the year has to arrive as a 64-bit
        // integer from both engines, not as text or a floating-point number.
        QCOMPARE(rs.FieldAt(r, QStringLiteral("iYear")).Value(), QVariant(qint64(2024)));
        QCOMPARE(rs.FieldAt(r, QStringLiteral("iMonth")).AsInteger(), qint64(1));
        QCOMPARE(rs.FieldAt(r, QStringLiteral("iDay")).AsInteger(), qint64(h.date.date().day()));
        QCOMPARE(rs.FieldAt(r, QStringLiteral("sText")).AsString(),
                 QString::fromLatin1(h.code) + u'/' + QString::fromUtf8(h.unit));
        // Compares raw values, so the third row also checks that a NULL amount arrives as an
        // invalid QVariant; the next line does the same for its empty review flag.
        QCOMPARE(rs.FieldAt(r, QStringLiteral("BillMoney")).Value(), money(h.billMoney));
        QCOMPARE(rs.FieldAt(r, QStringLiteral("IsSH")).Value(), h.isSH);
    }
    // AsString writes the time only when there is one: 09:30 is kept, midnight gives the bare
    // date. DisplayText gives the bare date even for 23:59:59.
    QCOMPARE(rs.FieldAt(0, QStringLiteral("dDate")).AsString(), QStringLiteral("2024-01-05 09:30:00"));
    QCOMPARE(rs.FieldAt(1, QStringLiteral("dDate")).AsString(), QStringLiteral("2024-01-05"));
    QCOMPARE(rs.FieldAt(2, QStringLiteral("dDate")).DisplayText(), QStringLiteral("2024-01-31"));

    // The engine's clock, read as a date.
    rs.Open(con, QStringLiteral("SELECT %1 AS dNow").arg(d.Now()));
    rs.SetFieldKind(QStringLiteral("dNow"), TFieldKind::Date);
    // The margin of two minutes allows for a server whose clock differs a little from this
    // machine's; an error of a whole time zone would still be caught.
    QVERIFY(qAbs(rs.FieldByName(QStringLiteral("dNow")).AsDateTime().secsTo(QDateTime::currentDateTime())) < 120);

    // A locking read inside a transaction.
    {
        // The row lock of a server's FOR UPDATE lasts until its transaction ends, hence the
        // transaction around the read. SQLite has no such clause, which is why the text comes from
        // the dialect.
        TTransaction tx(con);
        rs.Open(con, QStringLiteral("SELECT BillMoney FROM CKJH WHERE BillCode = :c") + d.ForUpdate(),
                {{QStringLiteral("c"), code(3)}});
        tx.Commit();
    }
    // Read after the commit: the row is held in memory and does not need the transaction that
    // fetched it.
    QCOMPARE(rs.FieldByName(QStringLiteral("BillMoney")).AsMoney().ToString(), QStringLiteral("1.5"));
}

void RecordSetTest::engineSqlite() { checkEngine(*con_); }

void RecordSetTest::engineServer()
{
    JXC_REQUIRE_PG();
    const QString db = PgServer::CreateDatabase(QStringLiteral("rs"), QString());
    {
        // The inner block ends the session before the database is dropped, since PostgreSQL
        // normally refuses to drop a database that still has sessions. A failed comparison in
        // checkEngine returns only from checkEngine, so the drop is still reached.
        TAdoConnection con;
        con.Open(PgServer::Params(db));
        // The prelude has to run before createPurchases, which expects a database ready for the
        // schema's tables.
        for (const QString& s : Schema::ServerPrelude())
            con.Execute(s);
        createPurchases(con);
        checkEngine(con);
    }
    PgServer::DropDatabase(db);
}

// A read that fails at its fifth row raises, as a statement that fails at
// once does, and leaves nothing of the four rows before it.
void RecordSetTest::readFailsAfterFirstRows_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("lost");
    // Ten rows numbered 1 to 10 from a recursive query, because SQLite builds do not all have
    // generate_series; %1 takes the expression that fails at g = 5.
    const QString rows =
        QStringLiteral("WITH RECURSIVE s(g) AS (SELECT 1 UNION ALL SELECT g + 1 FROM s WHERE g < 10) SELECT g, %1 AS x FROM s");
    const QString series = QStringLiteral("SELECT g, %1 AS x FROM generate_series(1, 10) AS g");
    // Only row 5 multiplies the largest signed 64-bit integer by itself; the other rows use g as
    // the first factor. The same text serves both engines, so both must refuse the product and not
    // wrap it round.
    const QString overflow =
        QStringLiteral("MMUL(CASE WHEN g = 5 THEN 9223372036854775807 ELSE g END, 9223372036854775807)");
    QTest::newRow("file, a function raising") << false << rows.arg(QStringLiteral("FAILAT(g, 5)")) << false;
    QTest::newRow("file, a product out of range") << false << rows.arg(overflow) << false;
    // Integer division: rows 1 to 4 give 0 or -1, and g = 5 divides by zero.
    QTest::newRow("server, division by zero") << true << series.arg(QStringLiteral("1 / (g - 5)")) << false;
    QTest::newRow("server, a product out of range") << true << series.arg(overflow) << false;
    // The session ends while the rows travel (as when an administrator
    // ends it): far more rows than one fetch, the end half-way through.
    QTest::newRow("server, session ended mid-read")
        << true
        << QStringLiteral("SELECT g, CASE WHEN g = 100000 THEN pg_terminate_backend(pg_backend_pid())::int "
                          "ELSE 0 END AS x FROM generate_series(1, 200000) AS g")
        << true;
}

// Opens the failing statement on the engine the data row names and checks three things afterwards:
// the kind of error raised, the empty and closed record set, and a connection that still works.
void RecordSetTest::readFailsAfterFirstRows()
{
    QFETCH(bool, server);
    QFETCH(QString, sql);
    QFETCH(bool, lost);
    QString db;
    std::unique_ptr<TAdoConnection> serverCon;
    TAdoConnection* con = con_.get();
    if (server) {
        // Skips the row before a database is created, so the scope guard further down has nothing
        // to drop.
        JXC_REQUIRE_PG();
        db = PgServer::CreateDatabase(QStringLiteral("rsfail"), QString());
        serverCon = std::make_unique<TAdoConnection>();
        serverCon->Open(PgServer::Params(db));
        // The prelude alone is enough here: the statements read generated rows and need none of
        // the account set's tables.
        for (const QString& s : Schema::ServerPrelude())
            serverCon->Execute(s);
        con = serverCon.get();
    } else {
        // SQLite keeps functions such as FAILAT per connection, and init() opens a new connection
        // for each data row, so it is registered again each time.
        QVERIFY(testing_support::RegisterFailAt(*con));
    }
    // A guard, because QFAIL and QCOMPARE leave the function early and the database must go all
    // the same. It is declared before rs and so runs after rs is destroyed; within it the
    // connection is closed first, then the database is dropped.
    const auto dropDb = qScopeGuard([&] {
        serverCon.reset();
        if (!db.isEmpty())
            PgServer::DropDatabase(db);
    });
    TRecordSet rs;
    // Attached before Open so that it also counts a reset made while the read fails.
    QSignalSpy reset(&rs, &TRecordSet::WasReset);
    try {
        rs.Open(*con, sql);
        QFAIL(qPrintable(QStringLiteral("the read gave %1 rows and no error").arg(rs.RecordCount())));
    } catch (const EDatabaseError& e) {
        // An error in the statement and the loss of the session both raise EDatabaseError; only
        // this flag tells them apart, and a caller may need to know that its transaction went with
        // the session.
        QCOMPARE(e.IsConnectionLost(), lost);
        if (lost)
            QCOMPARE(e.Message(), lost_connection::Reconnected);
    }
    QVERIFY(!rs.Active());
    QCOMPARE(rs.RecordCount(), 0);
    QVERIFY(!reset.isEmpty()); // the grids drawing it are told
    // The connection serves the next statement.
    QCOMPARE(con->Scalar(QStringLiteral("SELECT 7")).toInt(), 7);
}

// An invalid QDateTime as the expected value means that the field must read as NULL, although the
// column holds a text.
void RecordSetTest::storedDateTexts_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<QString>("display");

    QTest::newRow("stored form") << "2024-03-05 13:45:10" << QDateTime(QDate(2024, 3, 5), QTime(13, 45, 10))
                                 << "2024-03-05";
    QTest::newRow("date only") << "2024-03-05" << QDateTime(QDate(2024, 3, 5), QTime(0, 0)) << "2024-03-05";
    QTest::newRow("with T") << "2024-03-05T08:00:00" << QDateTime(QDate(2024, 3, 5), QTime(8, 0)) << "2024-03-05";
    QTest::newRow("short digits") << "2024-3-5 8:05:00" << QDateTime(QDate(2024, 3, 5), QTime(8, 5)) << "2024-03-05";
    QTest::newRow("milliseconds") << "2024-03-05 08:00:00.250"
                                  << QDateTime(QDate(2024, 3, 5), QTime(8, 0, 0, 250)) << "2024-03-05";
    QTest::newRow("empty text") << "" << QDateTime() << "";
    QTest::newRow("not a date") << "2024-13-01" << QDateTime() << "";
}

// The column is called dDate as in the schema, so its kind is a date by name alone and no
// SetFieldKind is needed, unlike for the column d of valuesInRuns().
void RecordSetTest::storedDateTexts()
{
    QFETCH(QString, stored);
    QFETCH(QDateTime, value);
    QFETCH(QString, display);
    // Date texts as SQLite expressions and files from elsewhere give them; the
    // account-set tables themselves accept only the stored form.
    con_->Execute(QStringLiteral("CREATE TABLE DateText (dDate TEXT)"));
    con_->Execute(QStringLiteral("INSERT INTO DateText (dDate) VALUES (:t)"), {{QStringLiteral("t"), stored}});
    TRecordSet rs;
    rs.Open(*con_, QStringLiteral("SELECT dDate FROM DateText"));
    TField f = rs.FieldByName(QStringLiteral("dDate"));
    // The empty text and the impossible month 13 are not NULL in the table, yet they must read as
    // NULL, with an invalid date and an empty display text.
    QCOMPARE(f.IsNull(), !value.isValid());
    QCOMPARE(f.AsDateTime(), value);
    QCOMPARE(f.DisplayText(), display);
}

// Values read as the engine gives them, column by column: dates in runs
// of one text broken by texts that are no date, whole numbers as booleans,
// and a text column whose first thousands of texts are all different
// before they repeat.
void RecordSetTest::valuesInRuns()
{
    con_->Execute(QStringLiteral("CREATE TABLE Runs (i INTEGER PRIMARY KEY, d TEXT, b INTEGER, t TEXT)"));
    // Nine entries in step with want and flags; row i of the table uses entry i % 9. Equal
    // neighbours, a bad text between two equal dates and an empty text check that a value reused
    // from the row before is not carried over a break.
    const QStringList dates{"2024-03-05 13:45:10", "2024-03-05 13:45:10", "2024-13-01", "2024-03-05 13:45:10",
                            "",  "2024-03-06 00:00:00", "2024-03-05", "2024-03-05", "2024-03-05 13:45:10"};
    const QList<QDateTime> want{QDateTime(QDate(2024, 3, 5), QTime(13, 45, 10)), QDateTime(QDate(2024, 3, 5), QTime(13, 45, 10)),
                                QDateTime(), QDateTime(QDate(2024, 3, 5), QTime(13, 45, 10)), QDateTime(),
                                QDateTime(QDate(2024, 3, 6), QTime(0, 0)), QDateTime(QDate(2024, 3, 5), QTime(0, 0)),
                                QDateTime(QDate(2024, 3, 5), QTime(0, 0)), QDateTime(QDate(2024, 3, 5), QTime(13, 45, 10))};
    // Any number but 0 counts as true, -1, 2 and 7 included. NULL stays null and reads as false,
    // which fits toInt() giving 0 for the empty QVariant.
    const QVariantList flags{0, 1, 2, -1, QVariant(), 0, 1, 7, 0};
    constexpr int kRows = 10000;
    // One transaction for the 10,000 inserts: on its own each would be a transaction that SQLite
    // writes to disk separately.
    TTransaction tx(*con_);
    // Column t holds T0 to T4999, each once, and from row 5000 on just seven texts: 5000 % 7 = 2,
    // so that row repeats T2.
    for (int i = 0; i < kRows; ++i) {
        const int r = i % int(dates.size());
        con_->Execute(QStringLiteral("INSERT INTO Runs (i, d, b, t) VALUES (:i, :d, :b, :t)"),
                      {{QStringLiteral("i"), i},
                       {QStringLiteral("d"), dates[r]},
                       {QStringLiteral("b"), flags[r]},
                       {QStringLiteral("t"), QStringLiteral("T%1").arg(i < 5000 ? i : i % 7)}});
    }
    tx.Commit();
    TRecordSet rs;
    // The schema does not know the names d and b, so their kinds are set here, before Open; the
    // rows are then converted as they are read.
    rs.SetFieldKind(QStringLiteral("d"), TFieldKind::Date);
    rs.SetFieldKind(QStringLiteral("b"), TFieldKind::Boolean);
    rs.Open(*con_, QStringLiteral("SELECT i, d, b, t FROM Runs ORDER BY i"));
    // A record set can be filled in batches, and RecordCount counts the rows read so far, so the
    // rest is fetched before the count is compared.
    rs.FetchAll();
    QCOMPARE(rs.RecordCount(), kRows);
    for (int i = 0; i < kRows; ++i) {
        const int r = i % int(dates.size());
        const TField d = rs.FieldAt(i, QStringLiteral("d")), b = rs.FieldAt(i, QStringLiteral("b"));
        // One check per row with the row number as its message, so that a failure among 10,000
        // rows can be found.
        QVERIFY2(d.IsNull() == !want[r].isValid() && d.AsDateTime() == want[r], qPrintable(QString::number(i)));
        QVERIFY2(b.IsNull() == flags[r].isNull() && b.AsBoolean() == (flags[r].toInt() != 0), qPrintable(QString::number(i)));
        QCOMPARE(rs.FieldAt(i, QStringLiteral("t")).AsString(), QStringLiteral("T%1").arg(i < 5000 ? i : i % 7));
    }
}

void RecordSetTest::calcFields()
{
    TRecordSet rs;
    // Registered before Open; the two fields then follow the query's own four columns, as
    // positions 4 and 5.
    rs.AddPayFields();
    rs.Open(*con_, QStringLiteral("SELECT BillCode, BillMoney, NotGetMoney, GetedMoney FROM CKJH ORDER BY BillCode"));
    QCOMPARE(rs.FieldNames().mid(4), (QStringList{"GetPay", "NoPay"}));
    QCOMPARE(rs.FieldByName(QStringLiteral("GetPay")).Kind(), TFieldKind::Money);
    QVERIFY(rs.Field(rs.FieldIndex(QStringLiteral("nopay"))).calculated);

    // GetPay = BillMoney - NotGetMoney; NoPay = GetPay - GetedMoney; empty as 0.
    const QStringList getPay{"100", "1.5", "0", "1.5"};
    // Row 0: 100.5 - 0.5 = 100, and 100 - 40 = 60. Row 1 has no NotGetMoney and gives 1.5 - 0 =
    // 1.5. In row 2 everything is empty and gives 0. Row 3: 1.5 - 0 = 1.5, less the 1.5 received,
    // gives 0.
    const QStringList noPay{"60", "1.5", "0", "0"};
    for (int r = 0; r < 4; ++r) {
        QCOMPARE(rs.FieldAt(r, QStringLiteral("GetPay")).AsMoney().ToString(), getPay[r]);
        QCOMPARE(rs.FieldAt(r, QStringLiteral("NoPay")).AsMoney().ToString(), noPay[r]);
    }
    QCOMPARE(rs.DisplayText(0, rs.FieldIndex(QStringLiteral("NoPay"))), QStringLiteral("60.00"));

    // Calculated from the row as it is now.
    rs.SetValue(0, QStringLiteral("GetedMoney"), QStringLiteral("99.995"));
    // 100 - 99.995 = 0.005, exact because money is decimal and not floating point. The text given
    // to SetValue was turned into money on the way in.
    QCOMPARE(rs.FieldAt(0, QStringLiteral("NoPay")).AsMoney().ToString(), QStringLiteral("0.005"));
    // A calculated field has no stored value to replace, so writing to it raises an error instead
    // of being lost.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, rs.SetValue(0, QStringLiteral("NoPay"), 1));

    // A calculation added to an open record set becomes its last field; the
    // registration lasts across reopening with another query.
    rs.AddCalcField(QStringLiteral("fHalf"), TFieldKind::Money, [](const TRecordSet& s, int row) {
        // Gets the set and a row number, and has to read through FieldAt(row): the row being
        // calculated need not be the current one. For row 0 this is 100.5 / 2 = 50.25.
        return QVariant::fromValue(s.FieldAt(row, QStringLiteral("BillMoney")).AsMoney().Div(Money::FromInt(2)));
    });
    QCOMPARE(rs.FieldNames().last(), QStringLiteral("fHalf"));
    rs.Open(*con_, QStringLiteral("SELECT * FROM CKJH WHERE BillCode = :c"), {{QStringLiteral("c"), code(0)}});
    QCOMPARE(rs.FieldByName(QStringLiteral("fHalf")).AsMoney().ToString(), QStringLiteral("50.25"));
    // 60 again and not 0.005: SetValue changed the row in memory only, and the reopened set reads
    // the stored 40 from the database.
    QCOMPARE(rs.FieldByName(QStringLiteral("NoPay")).AsMoney().ToString(), QStringLiteral("60"));
}

// The column row holds the expected row number in BillCode order, or -1 when nothing may be found.
void RecordSetTest::locate_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("row");

    QTest::newRow("text in other case") << "BillCode" << QVariant(QStringLiteral("jh.20240131-00001")) << 2;
    QTest::newRow("text first of equals") << "TheUnit" << QVariant(QStringLiteral("ALPHA")) << 1;
    QTest::newRow("text no partial match") << "TheUnit" << QVariant(QStringLiteral("alp")) << -1;
    QTest::newRow("money as text") << "BillMoney" << QVariant(QStringLiteral("100.50")) << 0;
    QTest::newRow("money value") << "BillMoney" << money("1.5") << 1;
    // A plain number means whole units: 10 finds the quantity 10 and is not taken as ten
    // ten-thousandths.
    QTest::newRow("money whole units") << "BillQty" << QVariant(10) << 3;
    QTest::newRow("empty money") << "BillMoney" << QVariant() << 2;
    // A QDate matches on the day whatever the time, here 23:59:59. A QDateTime must match exactly,
    // so in the next case midnight of 5 January finds row 1 and passes over row 0 at 09:30 of the
    // same day.
    QTest::newRow("day of a date") << "dDate" << QVariant(QDate(2024, 1, 31)) << 2;
    QTest::newRow("exact date and time") << "dDate" << QVariant(QDateTime(QDate(2024, 1, 5), QTime(0, 0))) << 1;
    QTest::newRow("date and time differs") << "dDate" << QVariant(QDateTime(QDate(2024, 1, 5), QTime(9, 31))) << -1;
    QTest::newRow("boolean false") << "IsSH" << QVariant(false) << 1;
    QTest::newRow("boolean as 1") << "IsSH" << QVariant(1) << 0;
}

void RecordSetTest::locate()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(int, row);
    TRecordSet rs;
    rs.Open(*con_, QStringLiteral("SELECT * FROM CKJH ORDER BY BillCode"));
    // Starts on the last row, so a match in an earlier row shows that the search does not begin at
    // the current one, and a miss has to leave the current row at 3.
    rs.SetCurrentRow(3);
    QCOMPARE(rs.Locate(field, value), row >= 0);
    QCOMPARE(rs.CurrentRow(), row >= 0 ? row : 3);
}

void RecordSetTest::sort_data()
{
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QList<int>>("order");

    // NULL sorts below every amount, and the equal amounts of rows 1 and 3 keep their order.
    QTest::newRow("money ascending, empty first") << "BillMoney" << QList<int>{2, 1, 3, 0};
    // Descending is not the ascending order reversed: 1 still stands before 3, so the direction
    // must not swap equal rows.
    QTest::newRow("money descending, empty last, ties kept") << "BillMoney DESC" << QList<int>{0, 1, 3, 2};
    // Ordered as numbers: 1.5, 2, 3, 10. As texts 10 would come before 2.
    QTest::newRow("count") << "BillQty" << QList<int>{1, 2, 0, 3};
    QTest::newRow("date descending") << "dDate desc" << QList<int>{3, 2, 0, 1};
    // Chinese names in pinyin order; "alpha" and "Alpha" equal, kept in order.
    QTest::newRow("text") << "TheUnit" << QList<int>{2, 0, 1, 3};
    QTest::newRow("boolean, empty first") << "IsSH" << QList<int>{2, 1, 0, 3};
    // The reviewed rows come first, the one of February before the one of January; then the
    // unreviewed row, and the empty flag last.
    QTest::newRow("two keys") << "IsSH DESC, dDate DESC" << QList<int>{3, 0, 1, 2};
    // NoPay is 60, 1.5, 0 and 0 for rows 0 to 3. Rows 2 and 3 tie at 0, and the descending
    // BillCode puts 3 before 2.
    QTest::newRow("calculated field") << "NoPay, BillCode DESC" << QList<int>{3, 2, 1, 0};
    QTest::newRow("nothing") << "" << QList<int>{0, 1, 2, 3};
}

void RecordSetTest::sort()
{
    QFETCH(QString, spec);
    QFETCH(QList<int>, order);
    TRecordSet rs;
    rs.AddPayFields();
    rs.Open(*con_, QStringLiteral("SELECT * FROM CKJH ORDER BY BillCode"));
    // The second purchase is current before sorting; the last check finds it current again
    // wherever its row has moved.
    rs.SetCurrentRow(1);
    rs.Sort(spec);
    QStringList want;
    for (int i : order)
        want << code(i);
    QCOMPARE(codes(rs), want);
    QCOMPARE(rs.SortText(), spec);
    // The current row follows its record.
    QCOMPARE(rs.FieldByName(QStringLiteral("BillCode")).AsString(), code(1));
}

void RecordSetTest::navigation()
{
    TRecordSet rs;
    rs.Open(*con_, QStringLiteral("SELECT * FROM CKJH WHERE 1 = 0"));
    QVERIFY(rs.Active() && rs.IsEmpty());
    QVERIFY(rs.Eof() && rs.Bof());
    // RecNo counts from 1, with 0 for no row, while CurrentRow counts from 0, with -1 for no row.
    QCOMPARE(rs.RecNo(), 0);
    QVERIFY(rs.FieldByName(QStringLiteral("BillCode")).IsNull()); // fields exist without rows
    rs.Next();
    QVERIFY(rs.Eof());

    rs.Open(*con_, QStringLiteral("SELECT * FROM CKJH ORDER BY BillCode"));
    QStringList seen;
    // Next on the last row sets Eof and does not move, which ends the loop with the last record
    // still current. The loop with Prior below does the same at the first row with Bof.
    for (rs.First(); !rs.Eof(); rs.Next())
        seen << rs.FieldByName(QStringLiteral("BillCode")).AsString();
    QCOMPARE(seen, codes(rs));
    QCOMPARE(rs.RecNo(), 4); // stays on the last row

    seen.clear();
    for (rs.Last(); !rs.Bof(); rs.Prior())
        seen.prepend(rs.FieldByName(QStringLiteral("BillCode")).AsString());
    QCOMPARE(seen, codes(rs));
    QCOMPARE(rs.CurrentRow(), 0);

    rs.SetRecNo(99);
    // A number past the end is cut to the last row. Landing there does not set Eof; stepping
    // beyond it does.
    QCOMPARE(rs.RecNo(), 4);
    QVERIFY(!rs.Eof());

    // Deleting in memory: the next row becomes current, or the new last one.
    rs.SetRecNo(2);
    // RecNo 2 is the second purchase; with it gone, the third moves up into its place and becomes
    // current.
    rs.DeleteCurrent();
    QCOMPARE(rs.RecordCount(), 3);
    QCOMPARE(rs.FieldByName(QStringLiteral("BillCode")).AsString(), code(2));
    rs.Last();
    rs.DeleteCurrent();
    QCOMPARE(rs.FieldByName(QStringLiteral("BillCode")).AsString(), code(2));
    QCOMPARE(codes(rs), (QStringList{code(0), code(2)}));
    // Still four rows in the table: DeleteCurrent takes the record out of the list and runs no
    // DELETE.
    QCOMPARE(con_->Scalar(QStringLiteral("SELECT COUNT(*) FROM CKJH")).toInt(), 4);
    rs.DeleteCurrent();
    rs.DeleteCurrent();
    QVERIFY(rs.IsEmpty() && rs.Eof() && rs.Bof());
    QCOMPARE(rs.CurrentRow(), -1);
}

// RefreshRow looks for the row by key field and value, re-reads that record with the given one-row
// query and replaces, appends or removes the row. It returns the row's index, or -1 when the
// record is gone.
void RecordSetTest::refreshRow()
{
    TRecordSet rs;
    rs.AddPayFields();
    rs.Open(*con_, QStringLiteral("SELECT * FROM CKJH WHERE IsSH = 1 ORDER BY BillCode"));
    rs.Sort(QStringLiteral("BillMoney DESC"));
    QCOMPARE(codes(rs), (QStringList{code(0), code(3)}));
    const QString oneRow = QStringLiteral("SELECT * FROM CKJH WHERE BillCode = :c");
    auto key = [](const QString& c) { return TParams{{QStringLiteral("c"), c}}; };

    // A saved edit replaces the row where it stands, calculated fields follow.
    con_->Execute(QStringLiteral("UPDATE CKJH SET BillMoney = :m, TheUnit = :u WHERE BillCode = :c"),
                  {{QStringLiteral("m"), money("0.25")}, {QStringLiteral("u"), QStringLiteral("新单位")},
                   {QStringLiteral("c"), code(0)}});
    // Another row is made current first, so the next checks show that RefreshRow moves to the row
    // it refreshed.
    rs.SetCurrentRow(1);
    QCOMPARE(rs.RefreshRow(*con_, QStringLiteral("BillCode"), code(0), oneRow, key(code(0))), 0);
    QCOMPARE(rs.CurrentRow(), 0);
    // The list is not sorted again: the first row now holds 0.25 and stays above 1.5 despite the
    // descending order, so an edited row does not jump away under the user.
    QCOMPARE(codes(rs), (QStringList{code(0), code(3)}));
    QCOMPARE(rs.FieldByName(QStringLiteral("TheUnit")).AsString(), QStringLiteral("新单位"));
    // The new amount less the old NotGetMoney: 0.25 - 0.5 = -0.25.
    QCOMPARE(rs.FieldByName(QStringLiteral("GetPay")).AsMoney().ToString(), QStringLiteral("-0.25"));

    // A new document is appended (whatever the list's filter says) and becomes current.
    con_->Execute(QStringLiteral("INSERT INTO CKJH (BillCode, dDate, BillMoney, IsSH) VALUES (:c, :d, :m, 0)"),
                  {{QStringLiteral("c"), QStringLiteral("JH.20240301-00001")},
                   {QStringLiteral("d"), QDate(2024, 3, 1)}, {QStringLiteral("m"), money("7")}});
    // The field name and the key are in lower case, as the record set compares both without regard
    // to case; the query's parameter needs the exact code, because the database compares it.
    QCOMPARE(rs.RefreshRow(*con_, QStringLiteral("billcode"), QStringLiteral("jh.20240301-00001"), oneRow,
                           key(QStringLiteral("JH.20240301-00001"))),
             2);
    QCOMPARE(rs.RecNo(), 3);
    QCOMPARE(rs.FieldByName(QStringLiteral("dDate")).AsDateTime(), QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    QCOMPARE(rs.FieldByName(QStringLiteral("IsSH")).AsBoolean(), false);

    // Columns the re-read does not return are left empty; a record gone from
    // the database leaves the list.
    QCOMPARE(rs.RefreshRow(*con_, QStringLiteral("BillCode"), code(3),
                           QStringLiteral("SELECT BillCode, BillMoney FROM CKJH WHERE BillCode = :c"), key(code(3))),
             1);
    // The short query did not return TheUnit. The old text must not stay beside newly read values,
    // where it would look current.
    QVERIFY(rs.FieldByName(QStringLiteral("TheUnit")).IsNull());
    QCOMPARE(rs.FieldByName(QStringLiteral("BillMoney")).AsMoney().ToString(), QStringLiteral("1.5"));
    con_->Execute(QStringLiteral("DELETE FROM CKJH WHERE BillCode = :c"), key(code(0)));
    // The row about to vanish is above the current one. The current row has to move from 2 to 1 to
    // stay on the same record, which the last check of this block confirms.
    rs.SetCurrentRow(2);
    QCOMPARE(rs.RefreshRow(*con_, QStringLiteral("BillCode"), code(0), oneRow, key(code(0))), -1);
    QCOMPARE(codes(rs), (QStringList{code(3), QStringLiteral("JH.20240301-00001")}));
    QCOMPARE(rs.FieldByName(QStringLiteral("BillCode")).AsString(), QStringLiteral("JH.20240301-00001"));

    // A set that was never opened has no columns to put the record into, so RefreshRow raises.
    TRecordSet closed;
    QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                             closed.RefreshRow(*con_, QStringLiteral("BillCode"), code(0), oneRow, key(code(0))));
}

void RecordSetTest::inMemorySet()
{
    TRecordSet rs;
    // Rows can be added only once CreateDataSet or Open has given the set its fields.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, rs.AppendRow({}));
    rs.CreateDataSet({{QStringLiteral("SpCode"), TFieldKind::Text, QStringLiteral("商品编号")},
                      {QStringLiteral("SpPrice"), TFieldKind::Price, QStringLiteral("单价")},
                      {QStringLiteral("iCopies"), TFieldKind::Integer}});
    QVERIFY(rs.Active() && rs.IsEmpty());
    // A field created without a caption uses its name.
    QCOMPARE(rs.Field(2).caption, QStringLiteral("iCopies"));

    // Values as a program gives them: money from decimal text or whole units.
    rs.AppendRow({{QStringLiteral("SpCode"), QStringLiteral("S00001")}, {QStringLiteral("spprice"), "12.345"},
                  {QStringLiteral("iCopies"), QStringLiteral("3")}});
    // The number 2 means two whole units, as in Locate. AppendRow returns the new row's index and
    // makes that row current.
    QCOMPARE(rs.AppendRow({{QStringLiteral("SpCode"), QStringLiteral("S00002")}, {QStringLiteral("SpPrice"), 2}}), 1);
    QCOMPARE(rs.CurrentRow(), 1);
    QCOMPARE(rs.FieldAt(0, QStringLiteral("SpPrice")).AsMoney().ToString(), QStringLiteral("12.345"));
    // The text "3" is converted by the field's kind, so the stored value is a 64-bit integer and
    // not a string.
    QCOMPARE(rs.FieldAt(0, QStringLiteral("iCopies")).Value(), QVariant(qint64(3)));
    QCOMPARE(rs.FieldAt(1, QStringLiteral("SpPrice")).AsMoney(), Money::FromInt(2));
    QVERIFY(rs.FieldAt(1, QStringLiteral("iCopies")).IsNull());
    // An unknown name raises, so a misspelt field cannot silently lose its value.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, rs.AppendRow({{QStringLiteral("NoSuchField"), 1}}));
}

void RecordSetTest::modelDisplay()
{
    // Three clearly different formats, so that a field shown with the wrong one is noticed;
    // cleanup() puts the old ones back.
    gMoneySet = QStringLiteral("#,##0.00");
    gPriceSet = QStringLiteral("0.0000");
    gCountSet = QStringLiteral("0.");
    con_->Execute(QStringLiteral("UPDATE CKJH SET BillMoney = 12345678 WHERE BillCode = :c"),
                  {{QStringLiteral("c"), code(3)}}); // 1234.5678
    TRecordSet rs;
    rs.AddPayFields();
    rs.SetFieldCaption(QStringLiteral("BillMoney"), QStringLiteral("单据金额"));
    rs.SetBoolTexts(QStringLiteral("IsSH"), QStringLiteral("已审核"), QStringLiteral("未审核"));
    // Eight columns here and the two pay fields make the ten the model must show. iRows is a whole
    // number the schema does not know, for the display and alignment of plain integers.
    rs.Open(*con_, QStringLiteral("SELECT BillCode, dDate, BillQty, BillMoney, IsSH, COUNT(*) OVER () AS iRows, "
                                  "NotGetMoney, GetedMoney FROM CKJH ORDER BY BillCode"));
    // A format of its own takes precedence over the global one: GetPay shows 100.0000 while the
    // other money follows gMoneySet.
    rs.SetDisplayFormat(QStringLiteral("GetPay"), QStringLiteral("0.0000"));
    TRecordSetModel model(&rs);
    model.SetRowColor(TRecordSetModel::UnreviewedInRed());
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.columnCount(), 10);

    // Finds the column by field name, so the checks do not depend on the order of the columns.
    auto cell = [&](int row, const char* field, int role = Qt::DisplayRole) {
        return model.data(model.index(row, model.ColumnOf(QString::fromLatin1(field))), role);
    };
    QCOMPARE(cell(3, "BillMoney").toString(), QStringLiteral("1,234.57"));
    // ValueRole gives the full amount of 1234.5678 behind the rounded text 1,234.57; code that
    // calculates has to use this role and not the shown text.
    QCOMPARE(cell(3, "BillMoney", TRecordSetModel::ValueRole).value<Money>().ToString(), QStringLiteral("1234.5678"));
    QCOMPARE(cell(1, "BillQty").toString(), QStringLiteral("2"));   // 1.5 with no places
    QCOMPARE(cell(0, "GetPay").toString(), QStringLiteral("100.0000"));
    QCOMPARE(cell(0, "dDate").toString(), QStringLiteral("2024-01-05"));
    QCOMPARE(cell(0, "IsSH").toString(), QStringLiteral("已审核"));
    QCOMPARE(cell(1, "IsSH").toString(), QStringLiteral("未审核"));
    // An empty flag shows neither of the two texts, so it cannot be mistaken for an unreviewed
    // document.
    QCOMPARE(cell(2, "IsSH").toString(), QString());
    QCOMPARE(cell(2, "BillMoney").toString(), QString());
    QCOMPARE(cell(0, "iRows").toString(), QStringLiteral("4"));

    const int right = int(Qt::AlignRight | Qt::AlignVCenter), left = int(Qt::AlignLeft | Qt::AlignVCenter);
    QCOMPARE(cell(0, "BillMoney", Qt::TextAlignmentRole).toInt(), right);
    QCOMPARE(cell(0, "iRows", Qt::TextAlignmentRole).toInt(), right);
    QCOMPARE(cell(0, "BillCode", Qt::TextAlignmentRole).toInt(), left);
    QCOMPARE(cell(0, "dDate", Qt::TextAlignmentRole).toInt(), left);

    const int col = model.ColumnOf(QStringLiteral("BillMoney"));
    QCOMPARE(model.headerData(col, Qt::Horizontal).toString(), QStringLiteral("单据金额"));
    QCOMPARE(model.headerData(col, Qt::Horizontal, TRecordSetModel::FieldNameRole).toString(),
             QStringLiteral("BillMoney"));
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("BillCode"));

    // Only an unreviewed row is red; an empty review flag is not.
    QCOMPARE(cell(1, "BillCode", Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    QCOMPARE(cell(1, "BillMoney", Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    QVERIFY(!cell(0, "BillCode", Qt::ForegroundRole).isValid());
    QVERIFY(!cell(2, "BillCode", Qt::ForegroundRole).isValid());

    // Changed display formats show at the next painting.
    gMoneySet = QStringLiteral("0.");
    // The model formats when it is asked and keeps no texts: without reopening or a reset,
    // 1234.5678 now shows as 1235.
    QCOMPARE(cell(3, "BillMoney").toString(), QStringLiteral("1235"));
}

void RecordSetTest::modelFollowsChanges()
{
    // Held by pointer so that the set can be destroyed before the model at the end of the test.
    auto rs = std::make_unique<TRecordSet>();
    TRecordSetModel model(rs.get());
    QCOMPARE(model.rowCount(), 0);
    // The spies count over the whole test, so each later number includes the signals of the steps
    // before.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy header(&model, &QAbstractItemModel::headerDataChanged);

    rs->Open(*con_, QStringLiteral("SELECT BillCode, BillMoney, IsSH FROM CKJH ORDER BY BillCode"));
    // Opening gives one reset, not a signal per row, so a view is redrawn once.
    QCOMPARE(reset.count(), 1);
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.columnCount(), 3);
    // A grid without the red rule draws every row in its own colour.
    QVERIFY(!model.data(model.index(1, 0), Qt::ForegroundRole).isValid());

    // Sorting through the model (a title click) sorts the record set.
    model.sort(1, Qt::DescendingOrder);
    QCOMPARE(reset.count(), 2);
    QCOMPARE(rs->SortText(), QStringLiteral("BillMoney DESC"));
    QCOMPARE(model.index(0, 0).data().toString(), code(0));
    QCOMPARE(model.index(3, 0).data().toString(), code(2));

    con_->Execute(QStringLiteral("INSERT INTO CKJH (BillCode, BillMoney) VALUES ('JH.X', 0)"));
    const QString oneRow = QStringLiteral("SELECT * FROM CKJH WHERE BillCode = :c");
    // The new row comes after the one with the empty amount although 0 would sort before it: it is
    // appended, and rowsInserted names row 4 as its first row. The query returns more columns than
    // the set has; the set keeps its three.
    rs->RefreshRow(*con_, QStringLiteral("BillCode"), QStringLiteral("JH.X"), oneRow,
                   {{QStringLiteral("c"), QStringLiteral("JH.X")}});
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted[0][1].toInt(), 4);
    QCOMPARE(model.rowCount(), 5);
    QCOMPARE(model.index(4, 0).data().toString(), QStringLiteral("JH.X"));

    rs->RefreshRow(*con_, QStringLiteral("BillCode"), code(0), oneRow, {{QStringLiteral("c"), code(0)}});
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed[0][0].toModelIndex().row(), 0);
    // The changed range reaches the last column, 2, because one save may change several cells of
    // the row.
    QCOMPARE(changed[0][1].toModelIndex().column(), 2);

    rs->SetCurrentRow(0);
    rs->DeleteCurrent();
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed[0][1].toInt(), 0);
    QCOMPARE(model.rowCount(), 4);

    rs->SetFieldCaption(QStringLiteral("BillMoney"), QStringLiteral("金额"));
    // A new caption is reported as a header change, so the rows need not be loaded or reset again.
    QCOMPARE(header.count(), 1);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("金额"));

    // A model outlives its record set without touching it.
    rs.reset();
    // Views may still ask the model after the set is gone. It then answers as empty, and
    // RecordSet() gives a null pointer, which callers have to check.
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 0);
    QVERIFY(!model.RecordSet());
}

JXC_TEST(RecordSetTest)

} // namespace tst_RecordSetTest
#include "tst_RecordSetTest.moc"
