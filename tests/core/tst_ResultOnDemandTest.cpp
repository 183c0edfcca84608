// Results read on demand, on both engines: a grid over a million generated
// rows shows its first rows, its count and its sums before the last row is
// read, and they equal those of the whole read; the rows held take little
// memory; a sort by numbers or dates runs on the engine and gives the order
// of the sort in memory; Locate, moving on, the grid's scrolling, a write
// meanwhile and a refresh stopped half-way keep the cursor working; find
// reads the rest. On the server, a reader connection serves the next
// openings, also after a result given up half-read, which the server stops;
// the cursor it reads through takes its values beside its text.
#include "core/db/TTransaction.h"
#include "ui/DataGrid.h"
#include "core/RunState.h"
#include "core/db/TRecordSet.h"
#include "support/EngineRows.h"
#include "support/Fixtures.h"
#include "support/TestRegistry.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace tst_ResultOnDemandTest {

using testing_support::EngineAccountSet;
using testing_support::AddEngineColumn;
using testing_support::EngineRow;
using testing_support::Engines;

namespace {

// The numbers of a generated result of `rows` rows: g from 1; n = g; m, an
// amount of g + g % 3 ten-thousandths, empty at every eleventh row; k, one of
// seven kinds; d, one of 365 days. Every value but k is a number or a date.
QString generated(const QString& engine, qint64 rows)
{
    const QString cols =
        QStringLiteral("g AS n, CASE WHEN g % 11 = 0 THEN NULL ELSE g + g % 3 END AS m, 'K' || (g % 7) AS k, %1 AS d");
    if (engine == u"pg")
        return QStringLiteral("SELECT %1 FROM generate_series(1, %2) AS g")
            .arg(cols.arg(QStringLiteral("DATE '2026-01-01' + (g * 7 % 365) * INTERVAL '1 day'")))
            .arg(rows);
    return QStringLiteral("WITH RECURSIVE s(g) AS (SELECT 1 UNION ALL SELECT g + 1 FROM s WHERE g < %1) SELECT %2 FROM s")
        .arg(rows)
        .arg(cols.arg(QStringLiteral("date('2026-01-01', '+' || (g * 7 % 365) || ' days') || ' 00:00:00'")));
}

void openGenerated(TRecordSet& rs, TAdoConnection& con, const QString& engine, qint64 rows, int batch)
{
    rs.SetFieldKind(QStringLiteral("m"), TFieldKind::Money);
    rs.SetFieldKind(QStringLiteral("d"), TFieldKind::Date);
    rs.SetFetchBatch(batch);
    rs.Open(con, generated(engine, rows));
}

// The process's memory now and at its peak since the peak was last reset.
qint64 statusKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

QList<QVariantList> keysOf(const TRecordSet& rs, const QStringList& fields)
{
    QList<QVariantList> out;
    for (int r = 0; r < rs.RecordCount(); ++r) {
        QVariantList k;
        for (const QString& f : fields) {
            const QVariant v = rs.Value(r, f);
            k << (v.isNull() ? QVariant() : QVariant(rs.FieldAt(r, f).AsString()));
        }
        out << k;
    }
    return out;
}

void engines()
{
    testing_support::AddEngineRows();
}

} // namespace

class ResultOnDemandTest : public QObject {
    Q_OBJECT

private:
    TAdoConnection& open(const QString& engine);
    std::unique_ptr<EngineAccountSet> db_;
    QString moneySet_;

private Q_SLOTS:
    void init() { moneySet_ = gMoneySet, gMoneySet = QStringLiteral("0.0000"); }
    void cleanup()
    {
        gMoneySet = moneySet_;
        db_.reset();
    }

    void millionRowsFirstScreen_data() { engines(); }
    void millionRowsFirstScreen();
    void engineSort_data();
    void engineSort();
    void cursorKeepsWorking_data() { engines(); }
    void cursorKeepsWorking();
    void countOfTheSums_data() { engines(); }
    void countOfTheSums();
    void serverReadersKept();
    void serverReaderGivenUp_data();
    void serverReaderGivenUp();
    void serverCursorValues();
};

TAdoConnection& ResultOnDemandTest::open(const QString& engine)
{
    if (engine == u"pg" && !testing_support::PgServer::Configured()) {
        if (testing_support::PgServer::Required())
            throw std::runtime_error("JXC_PG_REQUIRED=1 but no PostgreSQL server is configured");
        throw std::logic_error("skip");
    }
    db_ = std::make_unique<EngineAccountSet>(QStringLiteral("ondemand"));
    return db_->Open(engine);
}

#define OPEN_ENGINE(con, engine)                                                                    \
    TAdoConnection* con##Ptr = nullptr;                                                             \
    try {                                                                                           \
        con##Ptr = &open(engine);                                                                   \
    } catch (const std::logic_error&) {                                                             \
        QSKIP("no PostgreSQL server configured (scripts/test starts one)");                         \
    } catch (const std::exception& e) {                                                             \
        QFAIL(e.what());                                                                            \
    }                                                                                               \
    TAdoConnection& con = *con##Ptr

void ResultOnDemandTest::millionRowsFirstScreen()
{
    QFETCH(QString, engine);
    OPEN_ENGINE(con, engine);
    constexpr qint64 rows = 1000000;
    // Σ(g + g % 3) over the rows whose g is not a multiple of 11.
    qint64 sum = 0;
    for (qint64 g = 1; g <= rows; ++g)
        if (g % 11 != 0)
            sum += g + g % 3;
    const QString sumText = Money::FromRaw(sum).Format(gMoneySet);

    const qint64 before = statusKb("VmRSS:");
    resetPeak();
    TRecordSet rs;
    DataGrid grid;
    grid.SetRecordSet(&rs);
    grid.AddColumn(QStringLiteral("n"));
    grid.AddColumn(QStringLiteral("m"));
    grid.AddColumn(QStringLiteral("k"));
    grid.AddColumn(QStringLiteral("d"));
    grid.SetFooterVisible(true);
    grid.SetColumnFooter(0, fvtCount);
    grid.SetColumnFooter(1, fvtSum);
    grid.resize(600, 400);
    openGenerated(rs, con, engine, rows, kPageFetchBatch);

    // The first screen, its count and its sums, the last row not read.
    QCOMPARE(rs.RecordCount(), kPageFetchBatch);
    QVERIFY(rs.CanFetchMore());
    QCOMPARE(grid.model()->rowCount(), kPageFetchBatch);
    QCOMPARE(rs.FieldAt(0, QStringLiteral("k")).AsString(), QStringLiteral("K1"));
    QCOMPARE(grid.FooterText(0), QString::number(rows));
    QCOMPARE(grid.FooterText(1), sumText);
    QCOMPARE(rs.TotalCount(), rows);
    QVERIFY(rs.CanFetchMore());

    // 查找 reads the rest and finds the last row.
    QVERIFY(grid.FindText(QString::number(rows), 0));
    QVERIFY(rs.AllFetched());
    QCOMPARE(rs.RecordCount(), int(rows));
    QCOMPARE(grid.currentIndex().row(), int(rows) - 1);
    QCOMPARE(rs.FieldAt(int(rows) - 1, QStringLiteral("d")).AsDate(), QDate(2026, 1, 1).addDays(rows * 7 % 365));
    // The same figures from the rows held.
    QCOMPARE(grid.FooterText(0), QString::number(rows));
    QCOMPARE(grid.FooterText(1), sumText);

    // A million rows of four columns in far less than a kilobyte each.
    const qint64 peak = statusKb("VmHWM:");
    QVERIFY2(before > 0 && peak > 0, "no memory figures in /proc/self/status");
    QVERIFY2(peak - before < 100 * 1024, qPrintable(QStringLiteral("peak %1 KiB above the %2 KiB before")
                                                      .arg(peak - before)
                                                      .arg(before)));
}

void ResultOnDemandTest::engineSort_data()
{
    AddEngineColumn();
    QTest::addColumn<QString>("spec");
    QTest::addColumn<bool>("onEngine");
    for (const QString& engine : Engines()) {
        EngineRow(engine, "amount ascending, empty first") << QStringLiteral("m") << true;
        EngineRow(engine, "amount descending, empty last") << QStringLiteral("m DESC") << true;
        EngineRow(engine, "date, then amount descending") << QStringLiteral("d, m DESC") << true;
        EngineRow(engine, "text: read and sorted in memory") << QStringLiteral("k DESC, n") << false;
    }
}

void ResultOnDemandTest::engineSort()
{
    QFETCH(QString, engine);
    QFETCH(QString, spec);
    QFETCH(bool, onEngine);
    OPEN_ENGINE(con, engine);
    constexpr int rows = 3000;
    TRecordSet partial, whole;
    openGenerated(partial, con, engine, rows, 100);
    openGenerated(whole, con, engine, rows, 0);
    partial.SetCurrentRow(41); // n = 42
    partial.Sort(spec);
    whole.Sort(spec);
    QCOMPARE(partial.SortText(), spec);
    if (!onEngine)
        QVERIFY(partial.AllFetched());
    // The current record is found again in the new order.
    QCOMPARE(partial.FieldByName(QStringLiteral("n")).AsInteger(), qint64(42));
    partial.FetchAll();
    QCOMPARE(partial.RecordCount(), rows);
    QStringList fields;
    for (const QString& part : spec.split(u','))
        fields << part.simplified().section(u' ', 0, 0);
    QCOMPARE(keysOf(partial, fields), keysOf(whole, fields));
    // Sorting again once all is read stays in memory and keeps the order.
    partial.Sort(spec);
    QCOMPARE(keysOf(partial, fields), keysOf(whole, fields));
}

void ResultOnDemandTest::cursorKeepsWorking()
{
    QFETCH(QString, engine);
    OPEN_ENGINE(con, engine);
    constexpr int rows = 5000;
    TRecordSet rs;
    TRecordSetModel model(&rs);
    openGenerated(rs, con, engine, rows, 100);
    QCOMPARE(model.rowCount(), 100);

    // Locate and moving on read as far as they need.
    QVERIFY(rs.Locate(QStringLiteral("n"), 1500));
    QCOMPARE(rs.CurrentRow(), 1499);
    QVERIFY(rs.CanFetchMore());
    const int held = rs.RecordCount();
    QCOMPARE(model.rowCount(), held);
    rs.SetCurrentRow(held - 1);
    rs.Next();
    QVERIFY(!rs.Eof());
    QCOMPARE(rs.FieldByName(QStringLiteral("n")).AsInteger(), qint64(held + 1));
    QVERIFY(!rs.Locate(QStringLiteral("n"), rows + 1));
    QCOMPARE(rs.CurrentRow(), held); // unchanged
    QVERIFY(rs.AllFetched());

    // A refresh stopped half-way puts back a record set whose cursor reads on;
    // a write on the connection meanwhile is stored, and the read goes on.
    openGenerated(rs, con, engine, rows, 100);
    const TRecordSet::TContents kept = rs.Contents();
    openGenerated(rs, con, engine, 10, 100);
    rs.RestoreContents(kept);
    QCOMPARE(model.rowCount(), 100);
    {
        TTransaction tx(con);
        con.Execute(QStringLiteral("INSERT INTO ZlDW (DWName) VALUES (:n)"), {{QStringLiteral("n"), QStringLiteral("箱")}});
        tx.Commit();
    }
    QCOMPARE(con.Scalar(QStringLiteral("SELECT COUNT(*) FROM ZlDW WHERE DWName = '箱'")).toInt(), 1);
    QVERIFY(model.canFetchMore({}));
    model.fetchMore({});
    QCOMPARE(model.rowCount(), 200);
    rs.Last();
    QCOMPARE(rs.RecordCount(), rows);
    QCOMPARE(model.rowCount(), rows);
    QCOMPARE(rs.FieldByName(QStringLiteral("n")).AsInteger(), qint64(rows));
    QCOMPARE(rs.Totals({QStringLiteral("n")}).sums.value(0).toLongLong(), qint64(rows) * (rows + 1) / 2);
}

// The footer's count is the one its sums were taken with, from the same
// statement (no second run over the whole result): a row stored after the
// sums does not join the count until the result is opened again.
void ResultOnDemandTest::countOfTheSums()
{
    QFETCH(QString, engine);
    OPEN_ENGINE(con, engine);
    const QString line = QStringLiteral("INSERT INTO SXCH_2 (BillCode, SpCode, SpQty) VALUES ('X1', 'G1', 20000)");
    for (int i = 0; i < 300; ++i)
        con.Execute(line);
    const QString sql = QStringLiteral("SELECT SpCode, SpQty FROM SXCH_2");
    TRecordSet rs;
    rs.SetFetchBatch(100);
    rs.Open(con, sql);
    QVERIFY(rs.CanFetchMore());
    const TRecordSet::TTotals t = rs.Totals({QStringLiteral("SpQty")});
    QCOMPARE(t.count, qint64(300));
    QVERIFY(!t.sums.value(0).isNull());
    con.Execute(line);
    QCOMPARE(rs.TotalCount(), qint64(300));
    rs.Open(con, sql);
    QCOMPARE(rs.TotalCount(), qint64(301));
}

// On the server, the connection of a result read to its end serves the
// next openings (no new login each time); one the server ended meanwhile is
// replaced without an error; so is one left in the middle of a result.
void ResultOnDemandTest::serverReadersKept()
{
    OPEN_ENGINE(con, QStringLiteral("pg"));
    // The sessions of this database other than the test's own that logged in
    // since `since` (the server's clock): a session that ended before (the
    // account set's building, a reader the server ended) may take a moment
    // to leave the server's list and is not counted.
    auto now = [&con] { return con.Scalar(QStringLiteral("SELECT clock_timestamp()::text")).toString(); };
    auto sessionsSince = [&con](const QString& since) {
        return con
            .Scalar(QStringLiteral("SELECT COALESCE(string_agg(pid::text, ',' ORDER BY pid), '') FROM pg_stat_activity "
                                   "WHERE datname = current_database() AND pid <> pg_backend_pid() "
                                   "AND backend_start >= CAST(:t AS timestamptz)"),
                    {{QStringLiteral("t"), since}})
            .toString();
    };
    const QString start = now();
    TRecordSet rs;
    QSet<QString> readers;
    for (int i = 0; i < 5; ++i) {
        openGenerated(rs, con, QStringLiteral("pg"), 50, 100);
        QVERIFY(rs.AllFetched());
        QCOMPARE(rs.RecordCount(), 50);
        readers << sessionsSince(start);
    }
    // One reader logged in, and served every opening.
    QCOMPARE(readers.size(), 1);
    QVERIFY(!readers.values().first().isEmpty());
    QVERIFY(!readers.values().first().contains(u','));

    // The kept connection ended by the server: the next opening reads on a new one.
    con.Execute(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                               "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
    const QString afterEnd = now();
    openGenerated(rs, con, QStringLiteral("pg"), 50, 100);
    QCOMPARE(rs.RecordCount(), 50);
    QCOMPARE(rs.Totals({QStringLiteral("n")}).sums.value(0).toLongLong(), qint64(50 * 51 / 2));
    const QString replacement = sessionsSince(afterEnd);
    QVERIFY(!replacement.isEmpty());
    QVERIFY(!replacement.contains(u','));

    // Left half-read or read to its end, the connection stays the only one.
    openGenerated(rs, con, QStringLiteral("pg"), 5000, 100);
    QVERIFY(rs.CanFetchMore());
    rs.Close();
    openGenerated(rs, con, QStringLiteral("pg"), 500, 100);
    rs.FetchAll();
    QCOMPARE(rs.RecordCount(), 500);
    QTRY_COMPARE(sessionsSince(afterEnd), replacement);
}

void ResultOnDemandTest::serverReaderGivenUp_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("bound");
    // Ten million rows, seconds to send, do not fit in the socket's
    // buffers: the server is still sending when the result is given up, and
    // only a cancel gets the session idle soon. Three hundred were all sent
    // by then, and the cancel reaches a session that has finished.
    QTest::newRow("still sending") << 10000000 << false;
    QTest::newRow("all sent") << 300 << false;
    QTest::newRow("all sent, bound values") << 300 << true;
}

// A result given up half-read is stopped on the server, and its connection
// serves the next openings with right results; letting it go warns of
// nothing.
void ResultOnDemandTest::serverReaderGivenUp()
{
    QFETCH(int, rows);
    QFETCH(bool, bound);
    OPEN_ENGINE(con, QStringLiteral("pg"));
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    TRecordSet rs;
    rs.SetFetchBatch(100);
    // The reader's server session, from the result's own first row.
    auto openOn = [&](int n) {
        if (bound)
            rs.Open(con,
                    QStringLiteral("SELECT pg_backend_pid() AS pid, g AS n FROM generate_series(1, :n) AS g"),
                    {{QStringLiteral("n"), n}});
        else
            rs.Open(con, QStringLiteral("SELECT pg_backend_pid() AS pid, g AS n FROM generate_series(1, %1) AS g")
                             .arg(n));
        return rs.Value(0, QStringLiteral("pid")).toInt();
    };
    auto running = [&con](int pid) {
        return con
            .Scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = :p AND state <> 'idle'"),
                    {{QStringLiteral("p"), pid}})
            .toInt();
    };
    QSet<int> sessions;
    for (int i = 0; i < 3; ++i) {
        const int pid = openOn(rows);
        QVERIFY(rs.CanFetchMore());
        QCOMPARE(rs.RecordCount(), 100);
        if (rows > 1000000)
            QCOMPARE(running(pid), 1);
        if (i == 1)
            rs.Close();
        else
            sessions << openOn(10); // a new opening gives the half-read result up as well
        QCOMPARE(running(pid), 0);
        sessions << pid;
    }
    const int pid = openOn(3000);
    rs.FetchAll();
    sessions << pid;
    QCOMPARE(sessions.size(), 1);
    QCOMPARE(rs.RecordCount(), 3000);
    QCOMPARE(rs.Value(2999, QStringLiteral("n")).toInt(), 3000);
    QCOMPARE(rs.Totals({QStringLiteral("n")}).sums.value(0).toLongLong(), qint64(3000) * 3001 / 2);
}

// On the server a result read on demand is a cursor whose values are bound
// beside its text: a text value with quotes and a comment mark stays a value,
// a placeholder's spelling inside a quoted text stays text, a cast stays a
// cast, a name used twice is one value, a number beyond 32 bits keeps its
// value, an empty value is NULL, a date compares with a stored time; the
// footer and the rest read on.
void ResultOnDemandTest::serverCursorValues()
{
    OPEN_ENGINE(con, QStringLiteral("pg"));
    const QString hostile = QStringLiteral("甲'); DROP TABLE ZlDW; -- :n");
    TRecordSet rs;
    rs.SetFetchBatch(4);
    rs.Open(con,
            QStringLiteral("SELECT (SELECT COUNT(*) FROM pg_cursors) AS cursors, :t AS t, g + :n AS n, "
                           "':n' || 'x' AS lit, E'\\\\' || ':t' AS esc, '1'::integer AS cast1, "
                           ":big AS big, COALESCE(:none, 'empty') AS none, "
                           "CASE WHEN TIMESTAMP '2026-03-01 10:00:00' >= :d THEN 1 ELSE 0 END AS after "
                           "FROM generate_series(1, :rows) AS g WHERE :t = :t ORDER BY g"),
            {{QStringLiteral("t"), hostile},
             {QStringLiteral("n"), 10},
             {QStringLiteral("big"), qlonglong(5000000000)},
             {QStringLiteral("none"), QVariant()},
             {QStringLiteral("d"), QDate(2026, 3, 1)},
             {QStringLiteral(":rows"), 10}});
    QVERIFY(rs.CanFetchMore());
    QCOMPARE(rs.RecordCount(), 4);
    QCOMPARE(rs.Value(0, QStringLiteral("cursors")).toInt(), 1);
    QCOMPARE(rs.Value(0, QStringLiteral("t")).toString(), hostile);
    QCOMPARE(rs.Value(3, QStringLiteral("n")).toInt(), 14);
    QCOMPARE(rs.Value(0, QStringLiteral("lit")).toString(), QStringLiteral(":nx"));
    QCOMPARE(rs.Value(0, QStringLiteral("esc")).toString(), QStringLiteral("\\:t"));
    QCOMPARE(rs.Value(0, QStringLiteral("cast1")).toInt(), 1);
    QCOMPARE(rs.Value(0, QStringLiteral("big")).toLongLong(), qlonglong(5000000000));
    QCOMPARE(rs.Value(0, QStringLiteral("none")).toString(), QStringLiteral("empty"));
    QCOMPARE(rs.Value(0, QStringLiteral("after")).toInt(), 1);
    QCOMPARE(rs.TotalCount(), qint64(10));
    rs.FetchAll();
    QCOMPARE(rs.RecordCount(), 10);
    QCOMPARE(rs.Value(9, QStringLiteral("n")).toInt(), 20);
    QCOMPARE(con.Scalar(QStringLiteral("SELECT COUNT(*) FROM ZlDW")).toInt(), 0);
}

JXC_TEST(ResultOnDemandTest)
#undef OPEN_ENGINE
} // namespace tst_ResultOnDemandTest
#include "tst_ResultOnDemandTest.moc"
