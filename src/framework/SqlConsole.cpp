#include "framework/SqlConsole.h"

#include "core/OpLog.h"
#include "core/db/EngineChecks.h"
#include "core/db/TRecordSet.h"

#include <QStringList>

namespace {

// True when the engine reads more than one statement in `text`. A text it
// cannot read is left to the run, which then shows the engine's words; a
// lost connection is reported as such.
bool severalStatements(TAdoConnection& con, const QString& text)
{
    try {
        return !IsSingleStatement(con, text);
    } catch (const EDatabaseError& e) {
        if (e.IsConnectionLost())
            throw;
        return false;
    }
}

} // namespace

QString QueryRefusal(TAdoConnection& con, const QString& text)
{
    if (severalStatements(con, text.trimmed()))
        return QStringLiteral("查询命令每次只能执行一条SQL语句，请把多条语句分开执行。");
    return {};
}

QString ScriptRefusal(TAdoConnection& con, const QString& text)
{
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (!line.isEmpty() && severalStatements(con, line))
            return QStringLiteral("第%1行含有多条SQL语句，更新命令每行只能写一条语句，没有执行任何语句。").arg(i + 1);
    }
    return {};
}

namespace {

// The log's row of a statement the console ran, with its text.
void logStatement(TAdoConnection& con, const QString& sql)
{
    oplog::WriteQuietly(con, LogEvent(oplog::kSystem, QString(), QStringLiteral("执行SQL"),
                                      {TLogChange{QStringLiteral("SQL"), QString(), sql}}));
}

} // namespace

void RunConsoleQuery(TAdoConnection& con, TRecordSet& rs, const QString& text)
{
    const QString refusal = QueryRefusal(con, text);
    if (!refusal.isEmpty())
        throw EDatabaseError(refusal);
    rs.Close();
    rs.Open(con, text.trimmed());
    logStatement(con, text.trimmed());
}

TScriptResult RunConsoleScript(TAdoConnection& con, const QString& text)
{
    TScriptResult r;
    try {
        r.error = ScriptRefusal(con, text);
    } catch (const EDatabaseError& e) {
        r.ok = false;
        r.error = e.Message();
        return r;
    }
    if (!r.error.isEmpty()) {
        r.ok = false;
        r.refused = true;
        return r;
    }
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString sql = lines[i].trimmed();
        if (sql.isEmpty())
            continue;
        try {
            con.Execute(sql);
            logStatement(con, sql);
        } catch (const EDatabaseError& e) {
            r.ok = false;
            r.failedLine = i;
            r.error = e.Message();
            return r;
        }
    }
    return r;
}
