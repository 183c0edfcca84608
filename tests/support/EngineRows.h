#pragma once
// Tests that run each case on both engines: the rows of the column
// "engine", the rows of a kind on each engine, and the step that starts
// such a row (skipped without a server, failed when one is required).
#include "support/Fixtures.h"

#include <QList>
#include <QString>
#include <QTest>
#include <utility>

namespace testing_support {

// The column "engine" with the rows "sqlite" and "pg".
inline void AddEngineRows()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("pg") << QStringLiteral("pg");
}

// The columns "kind" and "engine" and, for each engine, a row
// "<name>, <engine>" of each kind in the order given.
inline void AddKindEngineRows(const QList<std::pair<QString, int>>& kinds)
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("engine");
    for (const char* e : {"sqlite", "pg"})
        for (const auto& [name, kind] : kinds)
            QTest::addRow("%s, %s", qPrintable(name), e) << kind << QString::fromLatin1(e);
}

} // namespace testing_support

// In a test function of a table with the column "engine": the QString
// `engine` of the row; a "pg" row skips without a server and fails when
// one is required (under CI).
#define JXC_FETCH_ENGINE()                                                                      \
    QFETCH(QString, engine);                                                                    \
    if (engine == QLatin1String("pg"))                                                          \
    JXC_REQUIRE_PG()

// In a test function of a class with `open(engine)`: opens the account set
// of `engine`; a "pg" row skips without a server and fails when one is
// required.
#define JXC_OPEN_ENGINE(engine)                                                                 \
    do {                                                                                        \
        if ((engine) == QLatin1String("pg"))                                                    \
            JXC_REQUIRE_PG();                                                                   \
        open(engine);                                                                           \
    } while (0)
