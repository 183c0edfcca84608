#pragma once
// What the SQL console runs: the operator's own SQL against the open
// account set. Running it is the console's purpose; the console is reached
// only through its menu right.
//
// One execution runs one statement on both engines (the file engine refuses
// a second statement in one execution, the server would run it): a text
// that holds more than one is refused before anything runs.
#include <QString>

class TAdoConnection;
class TRecordSet;

// The statements of a text: its pieces between semicolons that are not
// inside a quoted text ('...', with '' and E'\'' escapes), a quoted name
// ("...", `...`), a dollar-quoted text ($$...$$, $tag$...$tag$) or a comment
// (-- to the end of the line, /* ... */), counting only pieces that hold
// more than blanks and comments. "SELECT 1;" is one statement.
int CountSqlStatements(const QString& text);

// The refusals of a text with more than one statement: "" when it may run.
// Query mode takes the whole text as one statement; update mode each line.
QString QueryRefusal(const QString& text);
QString ScriptRefusal(const QString& text);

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
