#pragma once
// The manual inside the program: a window with the contents, an index and a
// full-text search beside the page, over the pages of the manual's folder
// (HelpFile, core/ProgramFolder: its index.html and contents.txt), offline.
// The search looks for each word typed as it is written, so Chinese needs
// no word splitting: a page is found when it holds every word.
//
// F1 on any window opens that window's own section: the section whose
// windows (contents.txt) name the window's help class — its property
// "helpClass" when set (the main window sets it on a page to the page's
// class), else its class or the nearest base class named — and the contents
// for a window none names.
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QTextBrowser>

#include "core/ManualSections.h"

class QLineEdit;
class QListWidget;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

// The browser of the help window: pictures wider than the page are shown
// scaled down to it, and the page laid out for the scaled size.
class THelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    using QTextBrowser::QTextBrowser;

protected:
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void fitPictures();
    int fittedTo_ = 0;
};

class THelpWindow : public QMainWindow {
    Q_OBJECT
public:
    // The manual whose contents page is `indexFile`.
    explicit THelpWindow(const QString& indexFile, QWidget* parent = nullptr);

    // False when the folder holds no manual.
    bool Loaded() const { return !sections_.isEmpty(); }
    // Shows section `id`, or the contents when it is empty or unknown.
    void ShowSection(const QString& id);
    // The section shown; empty for the contents.
    QString CurrentSection() const;

    // The ids of the sections holding every word of `query`, the best first
    // (a word in the title counts more than one in the text).
    QStringList Search(const QString& query);

    QTabWidget* Tabs;
    QTreeWidget* Contents;
    QLineEdit* IndexFilter;
    QListWidget* IndexList;
    QLineEdit* SearchEdit;
    QListWidget* SearchResults;
    THelpBrowser* Browser;

    const QList<TManualSection>& Sections() const { return sections_; }

private:
    void fillIndex();
    void runSearch();
    void sourceChanged(const QUrl& url);
    const QString& plainText(int section);

    QString folder_;
    QList<TManualSection> sections_;
    QStringList plain_; // each section's text, read at the first search
    QStringList lastWords_;
};

// The section F1 opens on `w` (its window's, see above), or empty for the
// contents; `sections` as the manual lists them.
QString HelpSectionFor(const QWidget* w, const QList<TManualSection>& sections);

// Opens the manual at section `id` (the contents when empty) in the help
// window, made at the first call and brought to the front after; while a
// modal window is open the help window is that window's own, so it can be
// used. False when the manual is not found (the caller says so).
bool ShowManual(const QString& id = QString());
// The help window when it is open, else null.
THelpWindow* CurrentHelpWindow();

// F1 anywhere in the program opens the section of the window it was
// pressed in ("没有找到帮助文件。" when there is no manual). Installed once
// by the windows' base; later calls do nothing.
void InstallHelpKey();
