#include "framework/SqlConsole.h"

#include "core/db/TAdoConnection.h"
#include "core/db/TRecordSet.h"

#include <QStringList>

namespace {

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// The end (one past the closing quote) of a quoted part that starts at
// `i` with `quote`; a doubled quote stands for itself, and a backslash
// escapes the next character where `backslash` says so.
qsizetype skipQuoted(const QString& s, qsizetype i, QChar quote, bool backslash)
{
    for (qsizetype j = i + 1; j < s.size(); ++j) {
        if (backslash && s[j] == u'\\') {
            ++j;
            continue;
        }
        if (s[j] == quote) {
            if (j + 1 < s.size() && s[j + 1] == quote) {
                ++j;
                continue;
            }
            return j + 1;
        }
    }
    return s.size(); // unterminated: the rest of the text
}

// A dollar quote's opening tag at `i` ("$$" or "$name$"), or 0 when the
// dollar sign opens none.
qsizetype dollarTagLength(const QString& s, qsizetype i)
{
    if (i > 0 && isWordChar(s[i - 1]))
        return 0;
    qsizetype j = i + 1;
    if (j < s.size() && s[j].isDigit())
        return 0; // $1: a parameter
    while (j < s.size() && isWordChar(s[j]))
        ++j;
    return j < s.size() && s[j] == u'$' ? j - i + 1 : 0;
}

} // namespace

int CountSqlStatements(const QString& s)
{
    int count = 0;
    bool content = false; // the current piece holds more than blanks and comments
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const QChar c = s[i];
        const QChar next = i + 1 < n ? s[i + 1] : QChar();
        if (c == u';') {
            if (content)
                ++count;
            content = false;
            ++i;
        } else if (c == u'-' && next == u'-') {
            const qsizetype eol = s.indexOf(u'\n', i);
            i = eol < 0 ? n : eol + 1;
        } else if (c == u'/' && next == u'*') {
            const qsizetype end = s.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u'\'') {
            const bool escapes = i > 0 && (s[i - 1] == u'E' || s[i - 1] == u'e') && (i < 2 || !isWordChar(s[i - 2]));
            content = true;
            i = skipQuoted(s, i, c, escapes);
        } else if (c == u'"' || c == u'`') {
            content = true;
            i = skipQuoted(s, i, c, false);
        } else if (c == u'$' && dollarTagLength(s, i) > 0) {
            const qsizetype len = dollarTagLength(s, i);
            const qsizetype end = s.indexOf(s.mid(i, len), i + len);
            content = true;
            i = end < 0 ? n : end + len;
        } else {
            if (!c.isSpace())
                content = true;
            ++i;
        }
    }
    return count + (content ? 1 : 0);
}

QString QueryRefusal(const QString& text)
{
    if (CountSqlStatements(text) > 1)
        return QStringLiteral("查询命令每次只能执行一条SQL语句，请把多条语句分开执行。");
    return {};
}

QString ScriptRefusal(const QString& text)
{
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i)
        if (CountSqlStatements(lines[i]) > 1)
            return QStringLiteral("第%1行含有多条SQL语句，更新命令每行只能写一条语句，没有执行任何语句。").arg(i + 1);
    return {};
}

void RunConsoleQuery(TAdoConnection& con, TRecordSet& rs, const QString& text)
{
    const QString refusal = QueryRefusal(text);
    if (!refusal.isEmpty())
        throw EDatabaseError(refusal);
    rs.Close();
    rs.Open(con, text.trimmed());
}

TScriptResult RunConsoleScript(TAdoConnection& con, const QString& text)
{
    TScriptResult r;
    r.error = ScriptRefusal(text);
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
        } catch (const EDatabaseError& e) {
            r.ok = false;
            r.failedLine = i;
            r.error = e.Message();
            return r;
        }
    }
    return r;
}
