// A workstation killed while it writes a file account set: a child process
// saves, changes, reviews, un-reviews and deletes documents of the seven
// goods kinds, the four money kinds and the advances, and keeps opening
// balances, in a loop and is killed with SIGKILL
// at a random moment, N times on the same file. After each kill the file is
// whole ("PRAGMA integrity_check" says "ok") and the stock, the settled
// amounts, the accounts, the advance balances, the numbers, the lines and
// the journals agree (Harness.h): every document either took effect whole
// or not at all.
//
// Short form by default (5 kills); scripts/soak runs the long form through
// JXC_REL_KILLS and JXC_REL_SEED.
#include "reliability/Harness.h"
#include "support/Fixtures.h"
#include "support/TestRegistry.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <random>

namespace tst_KilledWriterTest {

using namespace Qt::StringLiterals;
using namespace testing_support;
using namespace reliability;

class KilledWriterTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killedAtRandomMoments();
};

void KilledWriterTest::killedAtRandomMoments()
{
    const int kills = int(EnvInt("JXC_REL_KILLS", 5));
    const quint64 seed = RunSeed();
    qInfo("killed writer: %d kills, seed %llu (JXC_REL_SEED=%llu repeats the mix)", kills, seed, seed);
    std::mt19937_64 rng(seed);

    TempAppFolder app;
    const QString file = app.CreateAccountSet();
    TConnectionParams params;
    params.fileName = file;
    {
        TAdoConnection con(u"reliability-setup"_s);
        con.Open(params);
        PrepareAccountSet(con);
    }

    QElapsedTimer wall;
    wall.start();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList journals;
    QStringList violations;
    int killedWhileRunning = 0;
    int runs = 0;
    for (int i = 0; i < kills; ++i) {
        ++runs;
        journals << dir.filePath(u"journal-%1.txt"_s.arg(i));
        QProcess p;
        p.start(QStringLiteral(JXC_RELIABILITY_WORKER),
                {u"sqlite"_s, file, QString::number(seed + quint64(i)), u"0"_s, journals.last()});
        QVERIFY2(p.waitForStarted(10000), qPrintable(p.errorString()));
        QElapsedTimer t;
        t.start();
        while (!p.readAllStandardOutput().contains("ready") && p.state() == QProcess::Running && t.elapsed() < 20000)
            p.waitForReadyRead(100);
        QVERIFY2(p.state() == QProcess::Running,
                 qPrintable(u"the writer ended by itself: "_s + QString::fromUtf8(p.readAllStandardError())));
        QThread::msleep(std::uniform_int_distribution<int>(1, 250)(rng));
        p.kill(); // SIGKILL
        QVERIFY(p.waitForFinished(10000));
        if (p.exitStatus() == QProcess::CrashExit)
            ++killedWhileRunning;

        TAdoConnection con(u"reliability-check"_s);
        con.Open(params);
        for (const QString& v : CheckIntegrity(con))
            violations << u"after kill %1: integrity: %2"_s.arg(i + 1).arg(v);
        for (const QString& v : CheckInvariants(con, journals))
            violations << u"after kill %1: %2"_s.arg(i + 1).arg(v);
        // After the checks: rebuilt from the reviewed documents, every
        // account stays as the postings left it.
        for (const QString& v : CheckRecount(con))
            violations << u"after kill %1: %2"_s.arg(i + 1).arg(v);
        con.Close();
        if (violations.size() > 30)
            break; // enough to go on
    }

    int pending = 0;
    const TFigures f = FiguresFromJournals(journals, &pending);
    qInfo("%s", qPrintable(f.Report(u"killed writer on a file account set, seed %1:"_s.arg(seed))));
    qInfo("  kills: %d of %d (%d while running), %d with an operation under way", runs, kills, killedWhileRunning,
          pending);
    qInfo("  wall time: %.1f s", double(wall.elapsed()) / 1000.0);
    qInfo("  invariant violations: %lld", qint64(violations.size()));
    for (const QString& v : violations.mid(0, 30))
        qInfo("    %s", qPrintable(v));

    QVERIFY2(violations.isEmpty(), qPrintable(violations.mid(0, 10).join(u'\n')));
    QVERIFY2(f.errors.isEmpty(), qPrintable(f.errors.mid(0, 10).join(u'\n')));
    QCOMPARE(killedWhileRunning, kills);
    QVERIFY(f.operations() > 0);
}

JXC_TEST(KilledWriterTest)

} // namespace tst_KilledWriterTest
#include "tst_KilledWriterTest.moc"
