// Build-time generator of the manual: reads the lists of sections and
// their fragments (docs/manual) and writes the pages the help window shows,
// and that a browser shows as well, into the output folder:
//   index.html      the contents
//   <id>.html       each section, its title as <h1>, links to the contents
//                   and to the sections before and after it
//   contents.txt    the contents for the help window: level, id, title, the
//                   windows whose F1 opens the section, the index words
//   manual.css      the pages' style (for a browser; the help window has its own)
// Pages of sections no longer listed are removed.
// The pictures (shots/<id>.png) are the picture program's (scripts/manual);
// they are left as they are.
//
//   jxc_mkmanual <manual sources> <output folder>
//
// A list that cannot be read as a list stops the build (exit 1); a section
// without its fragment gets a page that says so, and the manual's tests name it.
#include "core/ManualSections.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QSaveFile>
#include <cstdio>

namespace {

const char* kStyle = R"(body { font-family: "Noto Sans CJK SC", sans-serif; max-width: 60em; margin: 1em auto; padding: 0 1em; line-height: 1.6; }
h1 { font-size: 1.6em; border-bottom: 1px solid #999; }
h2 { font-size: 1.3em; margin-top: 1.5em; }
h3 { font-size: 1.1em; }
table { border-collapse: collapse; }
td, th { border: 1px solid #aaa; padding: 2px 6px; vertical-align: top; }
th { background: #e7e7eb; }
img { max-width: 100%; border: 1px solid #ccc; }
p.nav { font-size: 0.9em; color: #555; }
)";

QString escaped(const QString& s) { return s.toHtmlEscaped(); }

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        std::fprintf(stderr, "jxc_mkmanual: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

QString page(const QString& title, const QString& nav, const QString& body)
{
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
                          "<title>%1</title>\n<link rel=\"stylesheet\" href=\"manual.css\">\n</head>\n<body>\n"
                          "<p class=\"nav\">%2</p>\n<h1>%1</h1>\n%3\n<p class=\"nav\">%2</p>\n</body>\n</html>\n")
        .arg(escaped(title), nav, body);
}

QString link(const TManualSection& s) { return QStringLiteral("<a href=\"%1.html\">%2</a>").arg(s.id, escaped(s.title)); }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: jxc_mkmanual <manual sources> <output folder>\n");
        return 2;
    }
    const QString src = QString::fromLocal8Bit(argv[1]);
    const QDir out(QString::fromLocal8Bit(argv[2]));
    TManualLists lists = ReadManualLists(src);
    for (const QString& e : lists.errors)
        std::fprintf(stderr, "jxc_mkmanual: %s\n", qPrintable(e));
    if (!lists.errors.isEmpty())
        return 1;
    if (!out.mkpath(QStringLiteral("shots"))) {
        std::fprintf(stderr, "jxc_mkmanual: cannot make %s\n", qPrintable(out.path()));
        return 1;
    }

    QList<TManualSection>& secs = lists.sections;
    QStringList bodies;
    for (TManualSection& s : secs) {
        QFile f(QDir(src).filePath(QStringLiteral("pages/%1.html").arg(s.id)));
        QString body;
        if (f.open(QIODevice::ReadOnly)) {
            s.keywords = FragmentKeywords(QString::fromUtf8(f.readAll()), &body);
        } else {
            std::fprintf(stderr, "jxc_mkmanual: warning: %s:%d: no pages/%s.html\n", qPrintable(s.listFile), s.line,
                         qPrintable(s.id));
            body = QStringLiteral("<p>本节正在编写。</p>");
        }
        bodies << body;
    }

    // A section's own sections (the lists included after it) are listed
    // under its text.
    const QString contentsLink = QStringLiteral("<a href=\"%1\">目录</a>").arg(kManualIndexPage);
    for (qsizetype i = 0; i < secs.size(); ++i) {
        const TManualSection& s = secs[i];
        QString nav = contentsLink;
        if (i > 0)
            nav += QStringLiteral(" | 上一节：") + link(secs[i - 1]);
        if (i + 1 < secs.size())
            nav += QStringLiteral(" | 下一节：") + link(secs[i + 1]);
        // A picture on a line of its own stands in a paragraph of its own
        // (the help window lays out a bare one on the line of the text
        // before it).
        static const QRegularExpression bareImage(QStringLiteral("^([ \\t]*)(<img\\b[^>]*>)[ \\t]*$"),
                                                  QRegularExpression::MultilineOption |
                                                      QRegularExpression::CaseInsensitiveOption);
        QString body = bodies[i];
        body.replace(bareImage, QStringLiteral("\\1<p class=\"shot\">\\2</p>"));
        if (s.level == 0) {
            QString children;
            for (qsizetype j = i + 1; j < secs.size() && secs[j].level > 0; ++j)
                children += QStringLiteral("<li>%1</li>\n").arg(link(secs[j]));
            if (!children.isEmpty())
                body += QStringLiteral("\n<h2>本章各节</h2>\n<ul>\n%1</ul>").arg(children);
        }
        if (!writeFile(out.filePath(s.id + QStringLiteral(".html")), page(s.title, nav, body).toUtf8()))
            return 1;
    }

    QString toc = QStringLiteral("<ul>\n");
    for (qsizetype i = 0; i < secs.size(); ++i) {
        const TManualSection& s = secs[i];
        toc += QStringLiteral("<li>%1").arg(link(s));
        const bool opens = s.level == 0 && i + 1 < secs.size() && secs[i + 1].level > 0;
        const bool closes = s.level > 0 && (i + 1 == secs.size() || secs[i + 1].level == 0);
        if (opens)
            toc += QStringLiteral("\n<ul>\n");
        else
            toc += QStringLiteral("</li>\n");
        if (closes)
            toc += QStringLiteral("</ul></li>\n");
    }
    toc += QStringLiteral("</ul>");
    if (!writeFile(out.filePath(kManualIndexPage), page(QStringLiteral("岚栎进销存操作手册"), QString(), toc).toUtf8())
        || !writeFile(out.filePath(kManualContentsFile), ContentsFileText(secs).toUtf8())
        || !writeFile(out.filePath(QStringLiteral("manual.css")), QByteArray(kStyle)))
        return 1;
    // Pages of sections no longer listed go: the package takes the folder whole.
    QStringList current{kManualIndexPage};
    for (const TManualSection& s : secs)
        current << s.id + QStringLiteral(".html");
    for (const QString& f : out.entryList({QStringLiteral("*.html")}, QDir::Files))
        if (!current.contains(f) && !QFile::remove(out.filePath(f))) {
            std::fprintf(stderr, "jxc_mkmanual: cannot remove %s\n", qPrintable(out.filePath(f)));
            return 1;
        }
    return 0;
}
