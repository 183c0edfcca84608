/*
 * Turns the manual's text lists into section records, picks facts out of page fragments, and
 * writes and reads back the contents file. ReadManualLists hands one result and one id set to
 * readList, which calls itself for an included list, so section order, errors and id checks run
 * across the lists. Problems are gathered as text while reading goes on. The fragment functions
 * work by pattern, without an HTML parser. ContentsFileText and ParseContentsFile are a pair: a
 * change to the fields of one needs the same change in the other.
 */
#include "core/ManualSections.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace {

const QRegularExpression& idPattern()
{
    static const QRegularExpression re(QStringLiteral("^[a-z0-9-]+$"));
    return re;
}

// "-" and blank parts give no names: "TA, ,TB" becomes TA and TB. joinNames writes the "-" back
// for an empty list, so the two undo each other.
QStringList splitNames(const QString& field)
{
    QStringList out;
    if (field.trimmed() == u"-")
        return out;
    for (const QString& part : field.split(u',')) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            out << name;
    }
    return out;
}

QString joinNames(const QStringList& names) { return names.isEmpty() ? QStringLiteral("-") : names.join(u','); }

bool readText(const QString& path, QString* text)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *text = QString::fromUtf8(f.readAll());
    return true;
}

// Appends to `out` in reading order. `ids` is shared by the guide and its includes, which is what
// makes an id unique over all of them.
void readList(const QString& manualDir, const QString& listFile, int level, TManualLists& out, QSet<QString>& ids)
{
    QString text;
    if (!readText(QDir(manualDir).filePath(listFile), &text)) {
        out.errors << QStringLiteral("%1: the list cannot be read").arg(listFile);
        return;
    }
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        // Trimming also drops the "\r" of a file with Windows line ends, which would otherwise
        // stick to the last field.
        const QString line = lines[i].trimmed();
        const int lineNo = i + 1;
        const QString where = QStringLiteral("%1:%2: ").arg(listFile).arg(lineNo);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(QStringLiteral("@include"))) {
            const QString inc = line.mid(8).trimmed();
            // Only level 0 may include, so the recursion goes one list deep and cannot loop.
            // Refusing ".." and absolute paths keeps the list below the manual folder.
            if (level > 0 || inc.isEmpty() || inc.contains(QStringLiteral("..")) || QDir::isAbsolutePath(inc))
                out.errors << where + QStringLiteral("an include only in the guide, of a list below the manual folder");
            else if (out.includes.contains(inc))
                out.errors << where + QStringLiteral("%1 is included twice").arg(inc);
            else {
                // Noted before the list is read, so a second include of the same list is caught
                // even when the first could not be opened.
                out.includes << inc;
                readList(manualDir, inc, level + 1, out, ids);
            }
            continue;
        }
        const QStringList fields = line.split(QStringLiteral(" | "));
        if (fields.size() != 4) {
            out.errors << where + QStringLiteral("four fields separated by \" | \" expected");
            continue;
        }
        TManualSection s;
        s.id = fields[0].trimmed();
        s.title = fields[1].trimmed();
        s.f1Classes = splitNames(fields[2]);
        s.open = fields[3].trimmed();
        s.level = level;
        s.listFile = listFile;
        s.line = lineNo;
        if (!idPattern().match(s.id).hasMatch()) {
            out.errors << where + QStringLiteral("the id \"%1\" is not [a-z0-9-]+").arg(s.id);
            continue;
        }
        if (ids.contains(s.id)) {
            out.errors << where + QStringLiteral("the id \"%1\" is listed twice").arg(s.id);
            continue;
        }
        // A missing title is reported, but the section is still kept and its id taken, unlike the
        // errors above, which drop the line.
        if (s.title.isEmpty())
            out.errors << where + QStringLiteral("no title");
        if (s.open.isEmpty())
            out.errors << where + QStringLiteral("no open field (\"-\" for none)");
        ids.insert(s.id);
        out.sections << s;
    }
}

// Finds double-quoted values only. `[^>]*` keeps the search inside one tag, and `\b` after the tag
// name keeps "a" from matching "abbr". Tag and attribute go into the pattern unescaped, so they
// must be plain words.
QStringList attributeValues(const QString& fragment, const QString& tag, const QString& attr)
{
    QStringList out;
    const QRegularExpression re(QStringLiteral("<%1\\b[^>]*\\b%2\\s*=\\s*\"([^\"]*)\"").arg(tag, attr),
                                QRegularExpression::CaseInsensitiveOption);
    for (auto it = re.globalMatch(fragment); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

} // namespace

// An unreadable guide.txt gives no sections and one error, so callers have to look at `errors` and
// not only at the sections.
TManualLists ReadManualLists(const QString& manualDir)
{
    TManualLists out;
    QSet<QString> ids;
    readList(manualDir, QStringLiteral("guide.txt"), 0, out, ids);
    return out;
}

QStringList FragmentKeywords(const QString& fragment, QString* body)
{
    // Anchored at the start, so the match begins at offset 0 and its length is also where the body
    // starts. The name must come before the content, both in double quotes.
    static const QRegularExpression re(
        QStringLiteral("^\\s*<meta\\s+name=\"keywords\"\\s+content=\"([^\"]*)\"\\s*/?>[ \\t]*\\r?\\n?"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(fragment);
    if (!m.hasMatch()) {
        if (body)
            *body = fragment;
        return {};
    }
    if (body)
        *body = fragment.mid(m.capturedLength());
    QStringList words;
    // Accepts the full-width comma as well as the ASCII one.
    for (const QString& w : m.captured(1).split(QRegularExpression(QStringLiteral("[,，]"))))
        if (!w.trimmed().isEmpty())
            words << w.trimmed();
    return words;
}

QStringList FragmentPictures(const QString& fragment) { return attributeValues(fragment, QStringLiteral("img"), QStringLiteral("src")); }

QStringList FragmentLinks(const QString& fragment)
{
    QStringList out;
    for (const QString& href : attributeValues(fragment, QStringLiteral("a"), QStringLiteral("href")))
        out << href;
    return out;
}

QString ContentsFileText(const QList<TManualSection>& sections)
{
    QString text;
    // The level goes in first and the four texts in a single arg call, so a "%1" inside a title is
    // not taken for a placeholder.
    for (const TManualSection& s : sections)
        text += QStringLiteral("%1 | %2 | %3 | %4 | %5\n")
                    .arg(s.level)
                    .arg(s.id, s.title, joinNames(s.f1Classes), joinNames(s.keywords));
    return text;
}

QList<TManualSection> ParseContentsFile(const QString& text)
{
    QList<TManualSection> out;
    for (const QString& raw : text.split(u'\n')) {
        const QStringList f = raw.split(QStringLiteral(" | "));
        // Skips the empty piece after the last newline. The raw line is not trimmed before the
        // split, as that could eat a separator; the fields are trimmed one by one instead.
        if (f.size() != 5)
            continue;
        // `open`, `listFile` and `line` are not in the contents file and keep their defaults.
        TManualSection s;
        s.level = f[0].trimmed().toInt();
        s.id = f[1].trimmed();
        s.title = f[2].trimmed();
        s.f1Classes = splitNames(f[3]);
        s.keywords = splitNames(f[4]);
        out << s;
    }
    return out;
}
