#pragma once
// What the SQL console runs: the operator's own SQL against the open
// account set. Running it is the console's purpose; the console is reached
// only through its menu right.
#include <QString>

class TAdoConnection;
class TRecordSet;

// Query mode: `rs` closed, then opened on the whole text without
// surrounding blanks. Raises EDatabaseError.
void RunConsoleQuery(TAdoConnection& con, TRecordSet& rs, const QString& text);

// Update mode: each line, trimmed, is one statement; blank lines are
// skipped; the first failing line stops the script, the lines before it
// stay in effect.
struct TScriptResult {
    bool ok = true;
    int failedLine = -1; // 0-based line of the memo
    QString error;
};
TScriptResult RunConsoleScript(TAdoConnection& con, const QString& text);
