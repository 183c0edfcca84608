#pragma once
// Long work stopped at a chosen point: the whole content of an account set
// (every table, its rows in a fixed order) to compare before and after,
// and a run of a work under TProgress that presses 取消 at its n-th check.
#include "core/Progress.h"
#include "core/db/TAdoConnection.h"

#include <QMap>
#include <QRandomGenerator>
#include <QSqlRecord>
#include <QStringList>
#include <QTest>
#include <functional>

namespace testing_support {

// Every table of the account set with its rows, each row as one text (the
// generated key iID left out), the rows sorted: two account sets with the
// same content give the same map.
inline QMap<QString, QStringList> AllTables(TAdoConnection& con)
{
    const QString list = con.Engine() == TEngine::File
                             ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'")
                             : QStringLiteral("SELECT table_name FROM information_schema.tables "
                                              "WHERE table_schema = current_schema() AND table_type = 'BASE TABLE'");
    QStringList tables;
    {
        QSqlQuery q = con.Exec(list);
        while (q.next())
            tables << q.value(0).toString();
    }
    QMap<QString, QStringList> all;
    for (const QString& t : tables) {
        QStringList rows;
        QSqlQuery q = con.Exec(QStringLiteral("SELECT * FROM ") + t);
        while (q.next()) {
            QStringList cells;
            for (int c = 0; c < q.record().count(); ++c) {
                // Generated keys differ between runs on the server, whose
                // sequences go on counting.
                if (q.record().fieldName(c).compare(QStringLiteral("iID"), Qt::CaseInsensitive) == 0)
                    continue;
                // The operation log's rows carry the time they were written.
                if (t.compare(QStringLiteral("SysLog"), Qt::CaseInsensitive) == 0 &&
                    q.record().fieldName(c).compare(QStringLiteral("dDate"), Qt::CaseInsensitive) == 0)
                    continue;
                cells << (q.isNull(c) ? QStringLiteral("<null>") : q.value(c).toString());
            }
            rows << cells.join(u'|');
        }
        rows.sort();
        all.insert(t.toLower(), rows);
    }
    return all;
}

// The first table whose rows differ, with both sides; empty when none does.
inline QString FirstDifference(const QMap<QString, QStringList>& a, const QMap<QString, QStringList>& b)
{
    if (a.keys() != b.keys())
        return QStringLiteral("tables: ") + a.keys().join(u',') + QStringLiteral(" / ") + b.keys().join(u',');
    for (auto it = a.cbegin(); it != a.cend(); ++it)
        if (it.value() != b.value(it.key()))
            return it.key() + QStringLiteral(":\n  ") + it.value().join(QStringLiteral("\n  ")) +
                   QStringLiteral("\n/\n  ") + b.value(it.key()).join(QStringLiteral("\n  "));
    return QString();
}

// Runs `work` as the current work, pressing 取消 at its `cancelAt`-th check
// (0: never). Returns whether it ended cancelled; *checks gets how many
// checks it made.
inline bool RunCancelledAt(int cancelAt, const std::function<void()>& work, int* checks = nullptr)
{
    int seen = 0;
    TProgress::SetPollHook([&](TProgress& p) {
        if (++seen == cancelAt)
            p.Cancel();
    });
    bool cancelled = false;
    try {
        TProgress run(QStringLiteral("测试"));
        work();
    } catch (const ECancelled&) {
        cancelled = true;
    } catch (...) {
        TProgress::SetPollHook({});
        throw;
    }
    TProgress::SetPollHook({});
    if (checks)
        *checks = seen;
    return cancelled;
}

// A long work cancelled at random points. `fresh` makes the account set
// the work starts from and returns its connection; `work` runs it. Once
// through without 取消 gives the result and the number of checks; then at
// each of `trials` runs on fresh data 取消 comes at a random check: a
// cancelled run leaves every table as it was, one that ran through (取消
// too late) leaves the full result. The connection is out of its
// transaction afterwards and the work runs through on it once more.
inline void CheckCancelledAnywhere(const std::function<TAdoConnection&()>& fresh,
                                   const std::function<void(TAdoConnection&)>& work, int trials = 6)
{
    TAdoConnection* con = &fresh();
    const QMap<QString, QStringList> start = AllTables(*con);
    int checks = 0;
    QVERIFY(!RunCancelledAt(0, [&] { work(*con); }, &checks));
    QVERIFY2(checks > 0, "the work never checks for 取消");
    const QMap<QString, QStringList> result = AllTables(*con);
    // The tables the work changes, as it leaves them; every fresh start
    // holds its own times of storing in the other tables.
    QStringList changes;
    for (auto it = result.cbegin(); it != result.cend(); ++it)
        if (start.value(it.key()) != it.value())
            changes << it.key();
    QVERIFY2(!changes.isEmpty(), "the work changes nothing");
    const auto doneFrom = [&](QMap<QString, QStringList> from) {
        for (const QString& t : changes)
            from[t] = result.value(t);
        return from;
    };
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator pick(seed);
    for (int trial = 0; trial < trials; ++trial) {
        con = &fresh();
        const QMap<QString, QStringList> before = AllTables(*con);
        const QMap<QString, QStringList> done = doneFrom(before);
        // The first and the last check always, the others at random.
        const int at = trial == 0 ? 1 : trial == 1 ? checks : 1 + int(pick.bounded(quint32(checks)));
        const QString where = QStringLiteral("seed %1, check %2 of %3").arg(seed).arg(at).arg(checks);
        const bool cancelled = RunCancelledAt(at, [&] { work(*con); });
        QVERIFY2(!con->InTransaction(), qPrintable(where));
        const QString diff = FirstDifference(AllTables(*con), cancelled ? before : done);
        QVERIFY2(diff.isEmpty(), qPrintable(where + (cancelled ? QStringLiteral(" (cancelled) ") : QStringLiteral(" ")) + diff));
        if (cancelled) {
            QVERIFY(!RunCancelledAt(0, [&] { work(*con); }));
            const QString again = FirstDifference(AllTables(*con), done);
            QVERIFY2(again.isEmpty(), qPrintable(where + QStringLiteral(" (run again) ") + again));
        }
    }
}

} // namespace testing_support
