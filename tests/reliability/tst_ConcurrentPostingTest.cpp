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
// Where the account set has the operators' own server logins, the
// workstations log in as two operators with different rights: the one
// holds them all, the other lacks some reviews and un-reviews, which the
// server refuses it; the checks hold all the same.
//
// Short form by default (4 workstations × 250 operations: a second of
// posting, and enough that the mix reviews every kind, which a hundred
// missed now and then); scripts/soak runs
// the long form through JXC_REL_WORKERS, JXC_REL_OPS and JXC_REL_SEED.
#include "documents/TradingKinds.h"
#include "money/MoneyKinds.h"
#include "reliability/Harness.h"
#include "support/Fixtures.h"
#include "support/ServerLogins.h"
#include "support/TestRegistry.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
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
    void workstationsAtOnce_data();
    void workstationsAtOnce();
};

namespace {

// Two operators of the account set, as the server's administrator and the
// rights page set them up: their login roles and the password.
struct TOperators {
    QString suffix, owner, list;
    QStringList roles; // all, then limited
    const QString password = u"op pw"_s;
};

// The rights rows the limited operator lacks: reviews and un-reviews the
// server refuses it (some through the direction of the state, one kind
// through both, one advance kind).
QList<QPair<QString, QString>> LimitedOperatorsGaps()
{
    return {{u"mmCKJH"_s, u"btnNoSh"_s}, {u"mmRKDJ"_s, u"btnSh"_s},         {u"mmCKDJ"_s, u"btnSh"_s},
            {u"mmCKDJ"_s, u"btnNoSh"_s}, {u"mmRf"_s, u"ToolButton1"_s}};
}

void MakeOperators(const QString& db, TOperators& o)
{
    const TServerRoles roles = MakeOwnerAndListRoles(o.password, o.password);
    o.suffix = roles.suffix;
    o.owner = roles.owner;
    o.list = roles.list;
    QString error;
    QVERIFY2(InstallServerScripts(db, o.owner, o.list, {u"operator_logins.sql"_s, u"server_rights.sql"_s}, &error),
             qPrintable(error));
    TAdoConnection owner;
    owner.Open(ServerParamsAs(db, o.owner, o.password));
    TOperatorStore store(owner);
    for (const QString& code : {u"all"_s, u"limited"_s}) {
        store.AddOperator(OperatorInput(code, u"操作员"_s + code, o.password));
        const QList<TRightRow> rows = store.LoadRights(code);
        QList<int> gaps;
        if (code == u"limited"_s)
            for (const auto& [page, control] : LimitedOperatorsGaps())
                gaps << RightsKey(rows, page, control);
        QVERIFY(!gaps.contains(0));
        QList<QPair<int, int>> canPop;
        for (const TRightRow& r : rows)
            canPop.append({r.MainKey, gaps.contains(r.MainKey) ? 0 : 1});
        store.SaveRights(code, canPop);
        o.roles << owner.Scalar(u"SELECT rolename FROM jxc_login_names WHERE usercode = :c"_s, {{u"c"_s, code}})
                       .toString();
    }
}

} // namespace

void ConcurrentPostingTest::workstationsAtOnce_data()
{
    QTest::addColumn<bool>("asOperators");
    QTest::newRow("the program's role") << false;
    QTest::newRow("operators with their own rights") << true;
}

void ConcurrentPostingTest::workstationsAtOnce()
{
    JXC_REQUIRE_PG();
    QFETCH(bool, asOperators);
    const int workers = int(EnvInt("JXC_REL_WORKERS", 4));
    const qint64 ops = EnvInt("JXC_REL_OPS", 250);
    const quint64 seed = RunSeed();
    qInfo("concurrent workstations: %d × %lld operations, seed %llu (JXC_REL_SEED=%llu repeats the mix)", workers,
          ops, seed, seed);

    const QString db = PgServer::CreateDatabase(u"jxc_reliability"_s);
    auto drop = qScopeGuard([&db] { PgServer::DropDatabase(db); });
    TAdoConnection con(u"reliability-check"_s);
    con.Open(PgServer::Params(db));
    PrepareAccountSet(con);
    TOperators operators;
    auto dropRoles = qScopeGuard([&] {
        if (!operators.suffix.isEmpty()) {
            const QStringList roles = ServerLoginRoles({db});
            PgServer::DropDatabase(db);
            DropServerRoles(roles + QStringList{operators.owner, operators.list});
        }
    });
    if (asOperators) {
        MakeOperators(db, operators);
        if (QTest::currentTestFailed())
            return;
    }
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
        if (asOperators) {
            // Every other workstation the limited operator.
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(u"JXC_PG_USER"_s, operators.roles.at(i % 2));
            env.insert(u"JXC_PG_PASSWORD"_s, operators.password);
            p->setProcessEnvironment(env);
        }
        p->start(QStringLiteral(JXC_RELIABILITY_WORKER),
                 {u"pg"_s, db, QString::number(seed + quint64(i)), QString::number(ops), journals.last()});
        procs.push_back(std::move(p));
    }
    TFigures total;
    qint64 denied[2] = {0, 0}; // refused for want of the right: all, limited
    const int timeoutMs = int(qMax<qint64>(120000, ops * 500));
    for (int i = 0; i < workers; ++i) {
        QProcess& p = *procs[size_t(i)];
        QVERIFY2(p.waitForFinished(timeoutMs), qPrintable(u"workstation %1 did not finish"_s.arg(i)));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
                 qPrintable(u"workstation %1 ended with %2: %3"_s.arg(i).arg(p.exitCode()).arg(err)));
        TFigures own;
        for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
            own.AddLine(QString::fromUtf8(line));
        for (auto it = own.refusals.cbegin(); it != own.refusals.cend(); ++it)
            if (it.key().endsWith(u": denied"_s))
                denied[i % 2] += it.value();
        total += own;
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
    // Only the limited operator is refused, and it is.
    QCOMPARE(denied[0], qint64(0));
    if (asOperators && workers > 1)
        QVERIFY(denied[1] > 0);
    // The mix did reach every service.
    for (const char* op : {"save", "edit", "review", "unreview", "delete"})
        QVERIFY2(total.done.value(QString::fromLatin1(op)) > 0, op);
    // And every kind was saved and posted.
    QStringList kinds;
    for (const TTradingKind* k : DocumentKinds())
        kinds << k->billKind;
    kinds << MoneyKind(mkIncome).headerTable << MoneyKind(mkExpense).headerTable << u"RS"_s << u"RF"_s;
    // A kind whose review the limited operator lacks is reviewed by half
    // the workstations only, so a short mix may try it there alone: the
    // server's refusal then counts as having reached the review.
    for (const QString& kind : kinds)
        for (const QString& op : {u"save"_s, u"review"_s}) {
            const qint64 reached = total.byKind.value(kind + u'|' + op + u"|ok"_s) +
                                   (asOperators ? total.byKind.value(kind + u'|' + op + u"|denied"_s) : 0);
            QVERIFY2(reached > 0, qPrintable(kind + u' ' + op));
        }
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
