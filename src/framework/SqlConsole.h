#pragma once
// What the SQL console runs: the operator's own SQL against the open
// account set. Running it is the console's purpose; the console is reached
// only through its menu right.
//
// One execution runs one statement on both engines: a text that the
// engine reads as more than one is refused before anything runs. The
// engine itself decides (IsSingleStatement), so that no
// reading of quotes, names and comments of our own can differ from its.
#include <QString>

class TAdoConnection;
class TRecordSet;

// The refusals of a text the engine reads as more than one statement: ""
// when it may run. Query mode takes the whole text as one statement; update
// mode each line. A statement the engine cannot read is no refusal: running
// it reports the engine's error. A lost server connection raises
// EDatabaseError.
QString QueryRefusal(TAdoConnection& con, const QString& text);
QString ScriptRefusal(TAdoConnection& con, const QString& text);

// Query mode: `rs` closed, then opened on the whole text without
// surrounding blanks. Raises EDatabaseError; a text that QueryRefusal
// refuses is not run (EDatabaseError with the refusal).
void RunConsoleQuery(TAdoConnection& con, TRecordSet& rs, const QString& text);

// Update mode: each line, trimmed, is one statement; blank lines are
// skipped; the first failing line stops the script, the lines before it
// stay in effect. A script that ScriptRefusal refuses runs no line.
struct TScriptResult {
    bool ok = true;
    bool refused = false; // refused before anything ran; `error` is the refusal
    int failedLine = -1;  // 0-based line of the memo
    QString error;
};
TScriptResult RunConsoleScript(TAdoConnection& con, const QString& text);
