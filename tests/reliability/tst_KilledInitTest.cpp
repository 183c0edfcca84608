// A system initialisation killed part way: a child process clears every
// document kind of a file account set and writes the kept stock down as
// opening documents, and is killed with SIGKILL at a random moment of it.
// Afterwards the file is whole and either everything happened (no
// document of the cleared kinds but the opening ones) or nothing did (every
// table as before); in both the stock recount keeps every goods' stock.
#include "core/db/TTransaction.h"
#include "core/db/TAdoConnection.h"
#include "documents/StockRecount.h"
#include "reliability/Harness.h"
#include "support/Fixtures.h"
#include "support/TestRegistry.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <random>

namespace tst_KilledInitTest {

using namespace Qt::StringLiterals;
using namespace testing_support;
using namespace reliability;

namespace {

// The document tables the initialisation clears, headers and lines.
const QStringList kDocumentTables{u"CKJH"_s, u"CKTH"_s, u"SXCH"_s, u"SXTH"_s, u"SPRK"_s, u"SPCK"_s,
                                  u"KCPD"_s, u"SRDJ"_s, u"ZCDJ"_s, u"SXSK"_s, u"JHFK"_s};
constexpr int kGoods = 3000;
constexpr int kDraftLines = 20000;

int count(TAdoConnection& con, const QString& from)
{
    return con.Scalar(u"SELECT count(*) FROM "_s + from).toInt();
}

QMap<QString, int> tableCounts(TAdoConnection& con)
{
    QMap<QString, int> out;
    for (const QString& t : kDocumentTables) {
        out[t] = count(con, t);
        out[t + u"_2"_s] = count(con, t + u"_2"_s);
    }
    return out;
}

QMap<QString, qlonglong> stock(TAdoConnection& con)
{
    QMap<QString, qlonglong> out;
    QSqlQuery q = con.Exec(u"SELECT SpCode, SpCount FROM ZlSpInfo"_s);
    while (q.next())
        out[q.value(0).toString()] = q.value(1).toLongLong();
    return out;
}

// Goods whose stock a reviewed stock-in holds, and many draft sales lines
// (which move no stock), so that the initialisation takes a while.
void prepare(TAdoConnection& con)
{
    TTransaction tx(con);
    for (int i = 0; i < kGoods; ++i) {
        const TParams p{{u"c"_s, u"G%1"_s.arg(i, 5, 10, QLatin1Char('0'))},
                        {u"b"_s, u"RK.20260101-%1"_s.arg(i / 100 + 1, 5, 10, QLatin1Char('0'))},
                        {u"q"_s, qlonglong(i % 7 + 1) * 10000}};
        con.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpCount, SpCosPrice, SpCosQty) VALUES (:c, :c, :q, 20000, :q)"_s, p);
        if (i % 100 == 0)
            con.Execute(u"INSERT INTO SPRK (BillCode, IsSH, InOutType) VALUES (:b, 1, '采购')"_s, {{u"b"_s, p[u"b"_s]}});
        con.Execute(u"INSERT INTO SPRK_2 (BillCode, SpCode, SpQty, SpPrice, SpMoney) VALUES (:b, :c, :q, 20000, 0)"_s, p);
    }
    for (int i = 0; i < kDraftLines; ++i) {
        const QString bill = u"SX.20260102-%1"_s.arg(i / 50 + 1, 5, 10, QLatin1Char('0'));
        if (i % 50 == 0)
            con.Execute(u"INSERT INTO SXCH (BillCode, IsSH) VALUES (:b, 0)"_s, {{u"b"_s, bill}});
        con.Execute(u"INSERT INTO SXCH_2 (BillCode, SpCode, SpQty) VALUES (:b, 'G00001', 10000)"_s, {{u"b"_s, bill}});
    }
    tx.Commit();
}

} // namespace

class KilledInitTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killedAtRandomMoments();
};

void KilledInitTest::killedAtRandomMoments()
{
    const int kills = int(EnvInt("JXC_REL_KILLS", 6));
    const quint64 seed = RunSeed();
    qInfo("killed initialisation: %d kills, seed %llu", kills, seed);
    std::mt19937_64 rng(seed);

    TempAppFolder app;
    const QString pristine = app.CreateAccountSet(u"原账套"_s);
    TConnectionParams params;
    params.fileName = pristine;
    QMap<QString, int> before;
    QMap<QString, qlonglong> kept;
    {
        TAdoConnection con(u"init-setup"_s);
        con.Open(params);
        prepare(con);
        QCOMPARE(StockRecount(con), kGoods); // the stock is what the documents hold
        before = tableCounts(con);
        kept = stock(con);
    }
    const QString work = app.file(u"data/work.MDB"_s);
    params.fileName = work;

    // Run 0 runs to its end: its time spans the random moments of the kills.
    qint64 wholeRunMs = 0;
    int killedMidway = 0, completed = 0;
    QStringList violations;
    for (int run = 0; run <= kills; ++run) {
        for (const char* f : {"", "-wal", "-shm", "-journal"})
            QFile::remove(work + QString::fromLatin1(f));
        QVERIFY(QFile::copy(pristine, work));
        QProcess p;
        p.start(QStringLiteral(JXC_RELIABILITY_WORKER), {u"init"_s, work});
        QVERIFY2(p.waitForStarted(10000), qPrintable(p.errorString()));
        QByteArray out;
        QElapsedTimer t;
        t.start();
        while (!out.contains("ready") && p.state() == QProcess::Running && t.elapsed() < 20000) {
            p.waitForReadyRead(100);
            out += p.readAllStandardOutput();
        }
        t.restart();
        if (run == 0) {
            QVERIFY(p.waitForFinished(60000));
            wholeRunMs = qMax<qint64>(t.elapsed(), 2);
            out += p.readAllStandardOutput();
            QVERIFY2(p.exitCode() == 0 && out.contains("done"),
                     qPrintable(QString::fromUtf8(out + p.readAllStandardError())));
        } else {
            QThread::msleep(std::uniform_int_distribution<qint64>(0, wholeRunMs / 2)(rng));
            p.kill(); // SIGKILL
            QVERIFY(p.waitForFinished(10000));
        }

        TAdoConnection con(u"init-check"_s);
        con.Open(params);
        for (const QString& v : CheckIntegrity(con))
            violations << u"run %1: integrity: %2"_s.arg(run).arg(v);
        const QMap<QString, int> after = tableCounts(con);
        const int opening = count(con, u"SPRK WHERE InOutType = '期初库存' AND IsSH = 1"_s);
        if (after == before && opening == 0) {
            ++killedMidway;
        } else {
            ++completed;
            for (const QString& table : kDocumentTables)
                if (table != u"SPRK" && (after[table] != 0 || after[table + u"_2"_s] != 0))
                    violations << u"run %1: %2 partly cleared (%3 rows left)"_s.arg(run).arg(table).arg(after[table]);
            if (opening != kGoods / 100 || after[u"SPRK"_s] != opening || after[u"SPRK_2"_s] != kGoods)
                violations << u"run %1: %2 opening documents of %3 stock-ins, %4 lines"_s.arg(run)
                                  .arg(opening)
                                  .arg(after[u"SPRK"_s])
                                  .arg(after[u"SPRK_2"_s]);
        }
        StockRecount(con);
        if (stock(con) != kept)
            violations << u"run %1: the recount changed the kept stock"_s.arg(run);
    }
    qInfo("  whole run %lld ms; %d killed part way, %d completed", wholeRunMs, killedMidway, completed);
    QVERIFY2(violations.isEmpty(), qPrintable(violations.join(u'\n')));
    QVERIFY(completed >= 1);
}

JXC_TEST(KilledInitTest)

} // namespace tst_KilledInitTest
#include "tst_KilledInitTest.moc"
