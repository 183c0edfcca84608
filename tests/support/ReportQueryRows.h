#pragma once
// The tables of the tests of report descriptors, whose rows name the
// descriptor by a word of the test's own: "text", the statement and binds
// it makes on a dialect; "rows", what it reads on each engine.
#include "framework/ReportDef.h"
#include "support/BindsText.h"
#include "support/EngineRows.h"

#include <QDate>
#include <QMap>
#include <QTest>

namespace testing_support {

// The panel's choices of a row: the period from `begin` to `end`, the
// filters, the review state.
inline TReportChoices ReportChoices(QDate begin, QDate end, const QMap<QString, QString>& filters,
                                    TReviewState review)
{
    TReportChoices c;
    c.period = {begin, end};
    c.filters = filters;
    c.review = review;
    return c;
}

// The columns of a text table: def, engine, choices, sql, binds.
inline void AddReportTextColumns()
{
    QTest::addColumn<QString>("def");
    QTest::addColumn<TEngine>("engine");
    QTest::addColumn<TReportChoices>("choices");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("binds");
}

// In a test function of a text table: the statement and binds that the
// descriptor `defNamed(def)` makes from the row's choices on its dialect,
// against the row's sql and binds.
template <class DefNamed>
void CompareReportText(DefNamed&& defNamed)
{
    QFETCH(QString, def);
    QFETCH(TEngine, engine);
    QFETCH(TReportChoices, choices);
    const TReportSql q = ReportQuery(defNamed(def), choices, SqlDialect(engine));
    QTEST(q.sql, "sql");
    QTEST(BindsText(q.params), "binds");
}

// The columns of a rows table: engine, def, choices and the expected rows.
inline void AddReportRowsColumns()
{
    AddEngineColumn();
    QTest::addColumn<QString>("def");
    QTest::addColumn<TReportChoices>("choices");
    QTest::addColumn<QStringList>("expected");
}

} // namespace testing_support
