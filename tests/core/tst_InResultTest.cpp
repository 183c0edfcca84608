// The SQLite function IN_RESULT(x, 'SELECT ...', a1, ...) against the
// engine's own `x IN (SELECT ...)` over NOCASE texts: letter case, letters
// beyond ASCII, texts with a zero byte, blobs, empty texts and NULL on
// either side; a result read again when its arguments change from row to
// row and when the statement runs again; the statements it refuses; 取消
// while it reads its result.
#include "core/Progress.h"
#include "core/db/TAdoConnection.h"
#include "support/FailingReads.h"
#include "support/TestRegistry.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace tst_InResultTest {

using namespace Qt::StringLiterals;

namespace {

// The probed values (x) and the listed ones (v, in list k), each an SQL
// expression of its own.
const QStringList kValues{u"'X1'"_s,
                          u"'x1'"_s,
                          u"'X1 '"_s,
                          u"'ab'"_s,
                          u"'É1'"_s,
                          u"'é1'"_s,
                          u"''"_s,
                          u"CAST(X'61006200' AS TEXT)"_s, // "a", zero, "b", zero
                          u"CAST(X'41006300' AS TEXT)"_s, // "A", zero, "c", zero: NOCASE stops at the zero
                          u"CAST(X'4100' AS TEXT)"_s,
                          u"X'5831'"_s, // the bytes of "X1" as a blob
                          u"X'7831'"_s,
                          u"NULL"_s};

void Fill(TAdoConnection& con)
{
    con.Execute(u"CREATE TABLE P (id INTEGER PRIMARY KEY, x TEXT COLLATE NOCASE, k INTEGER)"_s);
    con.Execute(u"CREATE TABLE L (v TEXT COLLATE NOCASE, k INTEGER)"_s);
    for (int i = 0; i < kValues.size(); ++i)
        con.Execute(u"INSERT INTO P (id, x, k) VALUES (:i, %1, :k)"_s.arg(kValues[i]), {{u"i"_s, i}, {u"k"_s, i % 3}});
    // List 0: texts and a blob; list 1: the same with a NULL; list 2: empty
    // but for a NULL; list 3: nothing.
    const QStringList listed{u"'x1'"_s,   u"'AB'"_s,  u"'É1'"_s, u"CAST(X'61006200' AS TEXT)"_s, u"CAST(X'6100' AS TEXT)"_s,
                             u"X'5831'"_s, u"''"_s};
    for (int k : {0, 1})
        for (const QString& v : listed)
            con.Execute(u"INSERT INTO L (v, k) VALUES (%1, :k)"_s.arg(v), {{u"k"_s, k}});
    con.Execute(u"INSERT INTO L (v, k) VALUES (NULL, 1), (NULL, 2)"_s);
}

// Each row's id beside both answers, NULL as "∅".
QStringList Answers(TAdoConnection& con, const QString& sql, const TParams& params = {})
{
    QStringList out;
    QSqlQuery q = con.Exec(sql, params);
    while (q.next()) {
        const auto text = [&](int c) { return q.value(c).isNull() ? u"∅"_s : q.value(c).toString(); };
        out << text(0) + u' ' + text(1) + u' ' + text(2);
    }
    return out;
}

void CompareColumns(const QStringList& rows)
{
    QVERIFY(!rows.isEmpty());
    for (const QString& r : rows) {
        const QStringList p = r.split(u' ');
        QVERIFY2(p[1] == p[2], qPrintable(u"value "_s + kValues[p[0].toInt()] + u": IN gives "_s + p[1] +
                                           u", IN_RESULT "_s + p[2]));
    }
}

} // namespace

class InResultTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    TAdoConnection con_;

private Q_SLOTS:
    void init()
    {
        QVERIFY(dir_.isValid());
        QFile::remove(dir_.filePath(u"in.db"_s));
        TConnectionParams p;
        p.fileName = dir_.filePath(u"in.db"_s);
        con_.Open(p);
        Fill(con_);
    }
    void cleanup() { con_.Close(); }

    // Every value against each list, the list's number a bound value.
    void sameAsTheEngine_data()
    {
        QTest::addColumn<int>("list");
        QTest::newRow("texts and a blob") << 0;
        QTest::newRow("with a NULL") << 1;
        QTest::newRow("only a NULL") << 2;
        QTest::newRow("empty") << 3;
    }
    void sameAsTheEngine()
    {
        QFETCH(int, list);
        const QStringList rows = Answers(con_,
                                         u"SELECT id, x IN (SELECT v FROM L WHERE k = :k), "
                                         "IN_RESULT(x, 'SELECT v FROM L WHERE k = ?1', :k) FROM P ORDER BY id"_s,
                                         {{u"k"_s, list}});
        QCOMPARE(rows.size(), kValues.size());
        CompareColumns(rows);
        // The cases that tell a plain hash apart from the collation.
        if (list == 0) {
            QCOMPARE(rows[0], u"0 1 1"_s); // X1 is listed as x1
            QCOMPARE(rows[5], u"5 0 0"_s); // é1 is not É1
            QCOMPARE(rows[8], u"8 1 1"_s); // compared up to the zero byte
            QCOMPARE(rows[10], u"10 1 1"_s); // the blob of its own bytes
            QCOMPARE(rows[11], u"11 0 0"_s); // a blob is compared without folding
        }
    }

    // The statement's arguments from each row: the result is read for the
    // row's own list.
    void argumentsOfEachRow()
    {
        CompareColumns(Answers(con_, u"SELECT id, x IN (SELECT v FROM L WHERE k = P.k), "
                                     "IN_RESULT(x, 'SELECT v FROM L WHERE k = ?1', P.k) FROM P ORDER BY id"_s));
    }

    // The same prepared statement run again reads the data as it is then.
    void runAgainAfterAChange()
    {
        QSqlQuery q(con_.Database());
        QVERIFY(q.prepare(u"SELECT COUNT(*) FROM P WHERE IN_RESULT(x, 'SELECT v FROM L WHERE k = ?1', :k)"_s));
        q.bindValue(u":k"_s, 0);
        QVERIFY(q.exec() && q.next());
        const int before = q.value(0).toInt();
        q.finish();
        con_.Execute(u"DELETE FROM L WHERE v = 'x1'"_s);
        QVERIFY(q.exec() && q.next());
        QCOMPARE(q.value(0).toInt(), before - 2);
    }

    // Only one read-only statement, with a value for each of its
    // parameters, called by the program's own statements.
    void refused_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("a deletion") << u"SELECT IN_RESULT(x, 'DELETE FROM L') FROM P"_s;
        QTest::newRow("a second statement") << u"SELECT IN_RESULT(x, 'SELECT v FROM L; DELETE FROM L') FROM P"_s;
        QTest::newRow("a parameter without its value") << u"SELECT IN_RESULT(x, 'SELECT v FROM L WHERE k = ?2', 1) FROM P"_s;
        QTest::newRow("no statement") << u"SELECT IN_RESULT(x, NULL) FROM P"_s;
        QTest::newRow("bad text") << u"SELECT IN_RESULT(x, 'SELEC v FROM L') FROM P"_s;
    }
    void refused()
    {
        QFETCH(QString, sql);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, Answers(con_, sql));
        QCOMPARE(con_.Scalar(u"SELECT COUNT(*) FROM L"_s).toInt(), 16);
    }
    // 取消 while the function's own statement runs stops the whole
    // statement as a cancel, and the connection goes on.
    void cancelledWhileReadingTheResult()
    {
        QElapsedTimer clock;
        TProgress::SetPollHook([&](TProgress& p) {
            if (TProgress::InsideStatement() && !clock.isValid())
                clock.start();
            if (clock.isValid() && clock.elapsed() > 200)
                p.Cancel();
        });
        bool cancelled = false;
        try {
            TProgress work(u"测试"_s);
            con_.Scalar(u"SELECT COUNT(*) FROM P WHERE IN_RESULT(x, 'WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                        "SELECT i + 1 FROM n WHERE i < 400000000) SELECT i FROM n')"_s);
        } catch (const ECancelled&) {
            cancelled = true;
        }
        TProgress::SetPollHook({});
        QVERIFY(cancelled);
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(con_.Scalar(u"SELECT COUNT(*) FROM P WHERE IN_RESULT(x, 'SELECT v FROM L WHERE k = 0')"_s).toInt(),
                 con_.Scalar(u"SELECT COUNT(*) FROM P WHERE x IN (SELECT v FROM L WHERE k = 0)"_s).toInt());
    }

    void notFromAView()
    {
        QVERIFY(testing_support::EnableStoredCode(con_)); // the function's own refusal, not that of views
        con_.Execute(u"CREATE VIEW V AS SELECT IN_RESULT(x, 'SELECT v FROM L') AS y FROM P"_s);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, con_.Scalar(u"SELECT COUNT(*) FROM V"_s));
    }
};

JXC_TEST(InResultTest)

} // namespace tst_InResultTest
#include "tst_InResultTest.moc"
