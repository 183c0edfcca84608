#include "framework/SqlConsole.h"

#include "core/db/TAdoConnection.h"
#include "core/db/TRecordSet.h"

#include <QStringList>

void RunConsoleQuery(TAdoConnection& con, TRecordSet& rs, const QString& text)
{
    rs.Close();
    rs.Open(con, text.trimmed());
}

TScriptResult RunConsoleScript(TAdoConnection& con, const QString& text)
{
    TScriptResult r;
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString sql = lines[i].trimmed();
        if (sql.isEmpty())
            continue;
        try {
            con.Execute(sql);
        } catch (const EDatabaseError& e) {
            r.ok = false;
            r.failedLine = i;
            r.error = e.Message();
            return r;
        }
    }
    return r;
}
