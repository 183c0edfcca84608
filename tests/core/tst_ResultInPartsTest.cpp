// A result read in parts, on both engines: the later parts run on
// connections of their own meanwhile, and their rows follow the first
// part's in the parts' order; a part's failure is raised when the reading
// comes to it, with the rows before it kept; 取消 while a part is waited
// for, and closing the record set while one still runs, stop it on its
// engine at once.
#include "core/Progress.h"
#include "core/db/TRecordSet.h"
#include "support/EngineRows.h"
#include "support/Fixtures.h"
#include "support/TestRegistry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

namespace tst_ResultInPartsTest {

using namespace Qt::StringLiterals;
using testing_support::AddEngineColumn;
using testing_support::AddEngineRows;
using testing_support::EngineAccountSet;
using testing_support::EngineRow;
using testing_support::Engines;

namespace {

// A part that runs for minutes unless its engine stops it.
QString Endless(const QString& engine)
{
    if (engine == u"pg"_s)
        return u"SELECT 2 AS n FROM pg_sleep(600)"_s;
    return u"SELECT COUNT(*) AS n FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
           "WHERE x < 4000000000) SELECT x FROM c)"_s;
}

std::vector<TRecordSet::TPart> Parts(const QStringList& texts)
{
    std::vector<TRecordSet::TPart> parts;
    for (const QString& t : texts)
        parts.push_back({t, {}});
    return parts;
}

QList<qint64> Numbers(const TRecordSet& rs)
{
    QList<qint64> n;
    for (int r = 0; r < rs.RecordCount(); ++r)
        n << rs.Value(r, 0).toLongLong();
    return n;
}

} // namespace

class ResultInPartsTest : public QObject {
    Q_OBJECT
    EngineAccountSet db_{u"resultinparts"_s};

private Q_SLOTS:
    void cleanup() { db_.Close(); }

    // Read a row at a time and whole: the parts' rows in their order, an
    // empty part among them, each part's values bound on its own.
    void rowsInOrder_data()
    {
        AddEngineColumn();
        QTest::addColumn<int>("batch");
        for (const QString& e : Engines()) {
            EngineRow(e, "a row at a time") << 1;
            EngineRow(e, "whole") << 0;
        }
    }
    void rowsInOrder()
    {
        QFETCH(QString, engine);
        QFETCH(int, batch);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        TAdoConnection& con = db_.Open(engine);
        const QString whole = u"SELECT 1 AS n UNION ALL SELECT 2 UNION ALL SELECT 4 UNION ALL SELECT 5"_s;
        std::vector<TRecordSet::TPart> parts{{u"SELECT 1 AS n UNION ALL SELECT 2"_s, {}},
                                             {u"SELECT 3 AS n WHERE 1 = 0"_s, {}},
                                             {u"SELECT CAST(:a AS INTEGER) AS n"_s, {{u"a"_s, 4}}},
                                             {u"SELECT CAST(:a AS INTEGER) AS n"_s, {{u"a"_s, 5}}}};
        TRecordSet rs;
        rs.SetFetchBatch(batch);
        rs.OpenParts(con, whole, {}, parts);
        QCOMPARE(rs.RecordCount(), batch == 1 ? 1 : 4);
        QCOMPARE(rs.CommandText(), whole);
        rs.FetchAll();
        QCOMPARE(Numbers(rs), (QList<qint64>{1, 2, 4, 5}));
        QVERIFY(rs.AllFetched());
        rs.Requery(); // the one statement
        rs.FetchAll();
        QCOMPARE(Numbers(rs), (QList<qint64>{1, 2, 4, 5}));
    }

    // A part that fails raises the engine's message once the reading comes
    // to it; the rows before it stay, and the record set opens again.
    void partFails_data() { AddEngineRows(); }
    void partFails()
    {
        QFETCH(QString, engine);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        TAdoConnection& con = db_.Open(engine);
        TRecordSet rs;
        rs.SetFetchBatch(1);
        rs.OpenParts(con, QString(), {},
                     Parts({u"SELECT 1 AS n UNION ALL SELECT 2"_s, u"SELECT 3 AS n"_s, u"SELECT n FROM NoSuchTable"_s,
                            u"SELECT 5 AS n"_s}));
        QString message;
        try {
            rs.FetchAll();
        } catch (const EDatabaseError& e) {
            QVERIFY(e.Kind() != TDbErrorKind::Cancelled);
            message = e.Message();
        }
        QVERIFY2(message.contains(u"nosuchtable"_s, Qt::CaseInsensitive), qPrintable(message));
        QCOMPARE(Numbers(rs), (QList<qint64>{1, 2, 3}));
        QVERIFY(rs.AllFetched());
        rs.Open(con, u"SELECT 7 AS n"_s);
        QCOMPARE(Numbers(rs), QList<qint64>{7});
    }

    // A part whose own connection cannot be opened (the server at its most
    // connections, the file's folder gone from under the open set) is read
    // on the record set's connection in its turn: the same rows, in order.
    void unopenedPartReadHere_data()
    {
        AddEngineColumn();
        for (const QString& e : Engines({u"sqlite"_s}))
            EngineRow(e, "folder moved");
    }
    void unopenedPartReadHere()
    {
        TAdoConnection& con = db_.Open(u"sqlite"_s);
        QDir folder = QFileInfo(con.Params().fileName).absoluteDir();
        const QString at = folder.absolutePath(), away = at + u".away"_s;
        QVERIFY(QDir().rename(at, away));
        const auto back = qScopeGuard([&] { QDir().rename(away, at); });
        TRecordSet rs;
        rs.SetFetchBatch(1);
        rs.OpenParts(con, QString(), {},
                     Parts({u"SELECT 1 AS n UNION ALL SELECT 2"_s, u"SELECT 3 AS n"_s, u"SELECT 4 AS n UNION ALL SELECT 5"_s}));
        rs.FetchAll();
        QCOMPARE(Numbers(rs), (QList<qint64>{1, 2, 3, 4, 5}));
        QVERIFY(rs.AllFetched());
    }

    // A part that still runs is stopped on its engine: by 取消 while the
    // reading waits for it (the rows read stay), or by closing the record
    // set before the reading comes to it (the page closed meanwhile).
    void runningPartStopped_data()
    {
        AddEngineColumn();
        QTest::addColumn<bool>("cancel");
        for (const QString& e : Engines()) {
            EngineRow(e, "取消") << true;
            EngineRow(e, "closed") << false;
        }
    }
    void runningPartStopped()
    {
        QFETCH(QString, engine);
        QFETCH(bool, cancel);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        TAdoConnection& con = db_.Open(engine);
        TRecordSet rs;
        rs.SetFetchBatch(1);
        rs.OpenParts(con, QString(), {}, Parts({u"SELECT 1 AS n UNION ALL SELECT 2"_s, Endless(engine)}));
        QCOMPARE(rs.RecordCount(), 1);
        QElapsedTimer clock;
        clock.start();
        if (cancel) {
            TProgress work;
            QTimer::singleShot(100, [&] { work.Cancel(); });
            QVERIFY_THROWS_EXCEPTION(ECancelled, rs.FetchAll());
            QCOMPARE(Numbers(rs), (QList<qint64>{1, 2}));
            QVERIFY(rs.AllFetched());
        } else {
            QTest::qWait(100);
            rs.Close();
        }
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        rs.Open(con, u"SELECT 7 AS n"_s);
        QCOMPARE(Numbers(rs), QList<qint64>{7});
    }
};

JXC_TEST(ResultInPartsTest)

} // namespace tst_ResultInPartsTest
#include "tst_ResultInPartsTest.moc"
