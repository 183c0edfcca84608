#pragma once
// The manual's lists of sections (docs/manual/guide.txt and the lists it
// includes) and the contents file the manual's build writes beside the
// pages (contents.txt), which the help window reads.
//
// A list is UTF-8, one section a line, fields separated by " | ":
//     id | 标题 | F1 classes | open
// id is [a-z0-9-]+ and unique over all lists; its text is pages/<id>.html.
// F1 classes are comma-separated window classes whose F1 opens the
// section, or "-"; open says how the picture program reaches the window
// ("menu:<item>", "menu:<item>/button:<objectName>", "start:<what>"), or
// "-" for no picture. Lines starting with "#" are comments; in the guide a
// line "@include <list>" puts that list's sections at that place, one level
// below the guide's section before it.
#include <QList>
#include <QString>
#include <QStringList>

struct TManualSection {
    QString id;
    QString title;
    QStringList f1Classes;
    QString open;           // "-" for none
    int level = 0;          // 0 for the guide's own sections, 1 for included ones
    QStringList keywords;   // from the page's keywords line (contents file only)
    QString listFile;       // the list it came from, relative to the manual folder
    int line = 0;           // its line there
};

struct TManualLists {
    QList<TManualSection> sections;
    QStringList errors;     // "file:line: what"; empty when the lists are sound
    QStringList includes;   // the lists included, relative to the manual folder
};

// Reads `manualDir`/guide.txt and the lists it includes.
TManualLists ReadManualLists(const QString& manualDir);

// The words of an HTML fragment's keywords line (its first line
// <meta name="keywords" content="a,b">), or none; *body receives the
// fragment without that line.
QStringList FragmentKeywords(const QString& fragment, QString* body = nullptr);

// The picture files (below the manual folder, "shots/<id>.png") and the
// section links ("<id>.html") that a fragment names.
QStringList FragmentPictures(const QString& fragment);
QStringList FragmentLinks(const QString& fragment);

// The contents file: one line a section, "level | id | title | classes |
// keywords" (classes and keywords comma-separated, "-" for none).
QString ContentsFileText(const QList<TManualSection>& sections);
QList<TManualSection> ParseContentsFile(const QString& text);
inline const QString kManualContentsFile = QStringLiteral("contents.txt");
inline const QString kManualIndexPage = QStringLiteral("index.html");
