// Workstations at once on one server account set: K processes, each with its
// own connection, save, change, review, un-review and delete documents of
// the seven goods kinds (purchases, purchase returns, sales, sales returns,
// other stock-in, other stock-out, stocktaking) over three shared goods and
// of the four money kinds (receipts, payments, income, expense) and the
// advance receipts and payments over two shared partners, three accounts
// and the trading documents, and keep opening balances, through the
// program's services. Refusals and lock waits are counted (a deadlock is an
// error: the postings take their locks in one order); afterwards the
// stock, the settled amounts, the accounts, the advance balances, the
// numbers, the lines and the journals must agree (Harness.h), and the bank
// recount run then must change no account.
//
// Short form by default (4 workstations × 100 operations); scripts/soak runs
// the long form through JXC_REL_WORKERS, JXC_REL_OPS and JXC_REL_SEED.
#include "documents/TradingKinds.h"
#include "money/MoneyKinds.h"
#include "reliability/Harness.h"
#include "support/Fixtures.h"
#include "support/TestRegistry.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

namespace tst_ConcurrentPostingTest {

using namespace Qt::StringLiterals;
using namespace testing_support;
using namespace reliability;

class ConcurrentPostingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void workstationsAtOnce();
};

void ConcurrentPostingTest::workstationsAtOnce()
{
    JXC_REQUIRE_PG();
    const int workers = int(EnvInt("JXC_REL_WORKERS", 4));
    const qint64 ops = EnvInt("JXC_REL_OPS", 100);
    const quint64 seed = RunSeed();
    qInfo("concurrent workstations: %d × %lld operations, seed %llu (JXC_REL_SEED=%llu repeats the mix)", workers,
          ops, seed, seed);

    const QString db = PgServer::CreateDatabase(u"jxc_reliability"_s);
    auto drop = qScopeGuard([&db] { PgServer::DropDatabase(db); });
    TAdoConnection con(u"reliability-check"_s);
    con.Open(PgServer::Params(db));
    PrepareAccountSet(con);
    QElapsedTimer wall;
    wall.start();

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList journals;
    std::vector<std::unique_ptr<QProcess>> procs;
    for (int i = 0; i < workers; ++i) {
        journals << dir.filePath(u"journal-%1.txt"_s.arg(i));
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(QStringLiteral(JXC_RELIABILITY_WORKER),
                 {u"pg"_s, db, QString::number(seed + quint64(i)), QString::number(ops), journals.last()});
        procs.push_back(std::move(p));
    }
    TFigures total;
    const int timeoutMs = int(qMax<qint64>(120000, ops * 500));
    for (int i = 0; i < workers; ++i) {
        QProcess& p = *procs[size_t(i)];
        QVERIFY2(p.waitForFinished(timeoutMs), qPrintable(u"workstation %1 did not finish"_s.arg(i)));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
                 qPrintable(u"workstation %1 ended with %2: %3"_s.arg(i).arg(p.exitCode()).arg(err)));
        for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
            total.AddLine(QString::fromUtf8(line));
    }

    const qint64 runMs = wall.elapsed();
    QStringList violations = CheckInvariants(con, journals);
    violations += CheckRecount(con); // after the checks: the rebuild agrees with the postings
    qInfo("%s", qPrintable(total.Report(u"concurrent workstations on the server, seed %1:"_s.arg(seed))));
    qInfo("  wall time of the run: %.1f s", double(runMs) / 1000.0);
    qInfo("  invariant violations: %lld", qint64(violations.size()));
    for (const QString& v : violations.mid(0, 30))
        qInfo("    %s", qPrintable(v));

    QVERIFY2(total.errors.isEmpty(), qPrintable(total.errors.mid(0, 10).join(u'\n')));
    QVERIFY2(violations.isEmpty(), qPrintable(violations.mid(0, 10).join(u'\n')));
    QCOMPARE(total.operations(), qint64(workers) * ops);
    // The mix did reach every service.
    for (const char* op : {"save", "edit", "review", "unreview", "delete"})
        QVERIFY2(total.done.value(QString::fromLatin1(op)) > 0, op);
    // And every kind was saved and posted.
    QStringList kinds;
    for (const TTradingKind* k : DocumentKinds())
        kinds << k->billKind;
    kinds << MoneyKind(mkIncome).headerTable << MoneyKind(mkExpense).headerTable << u"RS"_s << u"RF"_s;
    for (const QString& kind : kinds)
        for (const char* op : {"save", "review"})
            QVERIFY2(total.byKind.value(kind + u'|' + QLatin1String(op) + u"|ok"_s) > 0,
                     qPrintable(kind + u' ' + QLatin1String(op)));
    // Receipts and payments are saved, and settle (a short run on few open
    // documents reviews only a handful of each).
    const QString receipts = MoneyKind(mkReceipt).headerTable, payments = MoneyKind(mkPayment).headerTable;
    for (const QString& kind : {receipts, payments})
        QVERIFY2(total.byKind.value(kind + u"|save|ok"_s) > 0, qPrintable(kind));
    QVERIFY(total.byKind.value(receipts + u"|review|ok"_s) + total.byKind.value(payments + u"|review|ok"_s) > 0);
}

JXC_TEST(ConcurrentPostingTest)

} // namespace tst_ConcurrentPostingTest
#include "tst_ConcurrentPostingTest.moc"
