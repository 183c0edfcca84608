#pragma once
// The rows of the tests that run a case on each engine, made here alone so
// that every such row is spelled one way: the column "engine" first, the
// tag "<engine>" or "<engine> <case>" ("sqlite", "pg SXTH"), and only the
// engines of the run (RunEngines: JXC_ENGINES, or "pg" when the test
// server is configured or required). A test of one engine makes its rows
// with that engine alone.
#include "support/Fixtures.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>
#include <initializer_list>
#include <utility>

namespace testing_support {

// The column "engine"; it comes before the table's other columns.
inline void AddEngineColumn() { QTest::addColumn<QString>("engine"); }

// The tag of a row: "<engine> <name>", or "<engine>" for an empty name.
inline QString EngineTag(const QString& engine, const QString& name)
{
    return name.isEmpty() ? engine : engine + u' ' + name;
}

// Starts the row "<engine> <name>" with its engine column filled; the
// other columns follow with <<.
inline QTestData& EngineRow(const QString& engine, const QString& name = {})
{
    return QTest::newRow(qPrintable(EngineTag(engine, name))) << engine;
}
inline QTestData& EngineRow(const QString& engine, const char* name) { return EngineRow(engine, QString::fromUtf8(name)); }

// The same for a table whose column "engine" holds the test's own value
// for the engine (its number or type) in place of its name.
template <class T>
QTestData& EngineRowAs(const QString& engine, const QString& name, const T& value)
{
    return QTest::newRow(qPrintable(EngineTag(engine, name))) << value;
}

// The engines of the run (or those of `only` that the run holds), for the
// loop of a table of engines × cases: `for (const QString& e : Engines())
// EngineRow(e, "case") << ...`.
inline QStringList Engines(const QStringList& only = {})
{
    QStringList engines = RunEngines();
    if (!only.isEmpty())
        engines.removeIf([&](const QString& e) { return !only.contains(e); });
    return engines;
}

// The column "engine" and a row of each engine alone ("sqlite", "pg"), or
// of those of `only`.
inline void AddEngineRows(const QStringList& only = {})
{
    AddEngineColumn();
    for (const QString& e : Engines(only))
        EngineRow(e);
}

// The columns "engine" and "kind" and, for each engine, a row
// "<engine> <name>" of each kind in the order given.
inline void AddEngineKindRows(const QList<std::pair<QString, int>>& kinds)
{
    AddEngineColumn();
    QTest::addColumn<int>("kind");
    for (const QString& e : Engines())
        for (const auto& [name, kind] : kinds)
            EngineRow(e, name) << kind;
}

// The same for the kinds `ids` (a kind's id stored as its int), each row
// named nameOf(id).
template <class Id, class NameOf>
void AddEngineKindRows(std::initializer_list<Id> ids, NameOf&& nameOf)
{
    QList<std::pair<QString, int>> kinds;
    for (Id id : ids)
        kinds.append({nameOf(id), int(id)});
    AddEngineKindRows(kinds);
}

} // namespace testing_support

// In a test function of a table with the column "engine": the QString
// `engine` of the row; a "pg" row skips without a server and fails when
// one is required (under CI, or asked for by JXC_ENGINES).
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

// The same in a test function of a table with the column "engine": the
// row's `engine`, then open(engine, ...), the test's own.
#define JXC_OPEN_ROW_ENGINE(...)                                                                \
    JXC_FETCH_ENGINE();                                                                         \
    open(engine, __VA_ARGS__)
