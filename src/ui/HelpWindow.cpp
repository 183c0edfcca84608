/*
 * Shows the manual's pages and finds its way through them by section id. The contents tree, the
 * index and the search results keep an id on each item and pass it to ShowSection, which loads the
 * page into the browser; the browser's sourceChanged signal then moves the tree's selection, so
 * links and the back and forward buttons keep it in step too. F1 goes through an application-wide
 * event filter to HelpSectionFor, which picks the id, and on to ShowManual, which makes or reuses
 * the single window. The sections are read once, when the window is built.
 */
#include "ui/HelpWindow.h"

#include "core/ProgramFolder.h"
#include "core/RunState.h"
#include "core/UserNotice.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QImageReader>
#include <QTextBlock>
#include <QTextCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTextDocument>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The item data role under which the tree and both lists keep a section's id.
constexpr int kIdRole = Qt::UserRole;

// A file that cannot be opened reads as empty text, so callers see a missing file and an empty one
// alike.
QString readUtf8(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QStringList queryWords(const QString& query)
{
    return query.simplified().split(u' ', Qt::SkipEmptyParts);
}

// The one slot for the help window. The guarded pointer becomes null by itself when the window is
// destroyed, whether by closing or along with its parent.
QPointer<THelpWindow>& helpWindow()
{
    static QPointer<THelpWindow> w;
    return w;
}

// A set HelpFile wins over the manual found from AppPath. It is worked out at each call, but a
// help window already open stays with the manual it was built for.
QString manualIndexFile() { return HelpFile.isEmpty() ? OwnManualIndexFile(AppPath) : HelpFile; }

} // namespace

// --- the browser ------------------------------------------------------------------

void THelpBrowser::doSetSource(const QUrl& name, QTextDocument::ResourceType type)
{
    QTextBrowser::doSetSource(name, type);
    // Room is never below 320, so 0 matches no width and forces a fresh fit for the page just
    // loaded, even when the window has kept its size.
    fittedTo_ = 0;
    fitPictures();
}

void THelpBrowser::resizeEvent(QResizeEvent* e)
{
    QTextBrowser::resizeEvent(e);
    fitPictures();
}

// Gives each local picture its natural size, or the page's width when it is wider. The size is
// read from the picture file and not from the document, so a picture shrunk earlier grows back
// when the window is widened.
void THelpBrowser::fitPictures()
{
    const int room = qMax(320, viewport()->width() - 40);
    if (room == fittedTo_)
        return;
    // Remembered so that a resize which changes only the height does not walk the document again.
    fittedTo_ = room;
    QTextDocument* doc = document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.isValid() || !f.charFormat().isImageFormat())
                continue;
            QTextImageFormat img = f.charFormat().toImageFormat();
            QSize size = QImageReader(source().resolved(QUrl(img.name())).toLocalFile()).size();
            // A picture whose size cannot be read keeps the format it has.
            if (!size.isValid())
                continue;
            // Keeps the proportions: with room 600 a 1200 x 800 picture becomes 600 x 400. The
            // height stays at least 1 for very flat pictures.
            if (size.width() > room)
                size = QSize(room, qMax(1, size.height() * room / size.width()));
            // Pictures already at the right size are left alone, which spares the document a new
            // layout.
            if (qRound(img.width()) == size.width() && qRound(img.height()) == size.height())
                continue;
            img.setWidth(size.width());
            img.setHeight(size.height());
            QTextCursor c(doc);
            c.setPosition(f.position());
            c.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
            c.setCharFormat(img);
        }
}

// --- the window -------------------------------------------------------------------

THelpWindow::THelpWindow(const QString& indexFile, QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("操作手册"));
    // Closing destroys the window and empties the pointer in helpWindow(), so the next ShowManual
    // builds a new one and reads the contents file again.
    setAttribute(Qt::WA_DeleteOnClose);
    folder_ = QFileInfo(indexFile).absolutePath();
    // Without an index file the list stays empty, Loaded() is false and ShowManual throws the
    // window away.
    if (QFileInfo(indexFile).isFile())
        sections_ = ParseContentsFile(readUtf8(QDir(folder_).filePath(kManualContentsFile)));

    Tabs = new QTabWidget;
    Tabs->setObjectName(QStringLiteral("Tabs"));

    Contents = new QTreeWidget;
    Contents->setObjectName(QStringLiteral("Contents"));
    Contents->setHeaderHidden(true);
    QTreeWidgetItem* parentItem = nullptr;
    for (const TManualSection& s : sections_) {
        // The tree is two deep: a section above level 0 goes under the last level 0 section before
        // it. Levels 0, 1, 2, 0 give a first branch with two children and then a second branch. A
        // deeper section with no level 0 before it goes to the top.
        auto* item = s.level > 0 && parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(Contents);
        item->setText(0, s.title);
        item->setData(0, kIdRole, s.id);
        if (s.level == 0)
            parentItem = item;
    }
    connect(Contents, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* it) { ShowSection(it->data(0, kIdRole).toString()); });
    connect(Contents, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* it) { ShowSection(it->data(0, kIdRole).toString()); });
    Tabs->addTab(Contents, QStringLiteral("目录"));

    auto* indexPage = new QWidget;
    auto* il = new QVBoxLayout(indexPage);
    il->setContentsMargins(4, 4, 4, 4);
    IndexFilter = new QLineEdit;
    IndexFilter->setObjectName(QStringLiteral("IndexFilter"));
    IndexFilter->setPlaceholderText(QStringLiteral("输入要找的词"));
    IndexList = new QListWidget;
    IndexList->setObjectName(QStringLiteral("IndexList"));
    il->addWidget(IndexFilter);
    il->addWidget(IndexList);
    connect(IndexFilter, &QLineEdit::textChanged, this, [this](const QString& t) {
        // Entries are hidden, not removed, so clearing the filter brings them back. The match is
        // against the shown text, so a section's title also finds its keywords.
        for (int i = 0; i < IndexList->count(); ++i)
            IndexList->item(i)->setHidden(!IndexList->item(i)->text().contains(t.trimmed(), Qt::CaseInsensitive));
    });
    connect(IndexList, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* it) { ShowSection(it->data(kIdRole).toString()); });
    connect(IndexList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* it) { ShowSection(it->data(kIdRole).toString()); });
    Tabs->addTab(indexPage, QStringLiteral("索引"));

    auto* searchPage = new QWidget;
    auto* sl = new QVBoxLayout(searchPage);
    sl->setContentsMargins(4, 4, 4, 4);
    auto* row = new QHBoxLayout;
    SearchEdit = new QLineEdit;
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    SearchEdit->setPlaceholderText(QStringLiteral("输入要搜索的文字，多个词用空格分开"));
    auto* go = new QPushButton(QStringLiteral("搜索"));
    go->setObjectName(QStringLiteral("btnSearch"));
    go->setAutoDefault(false);
    row->addWidget(SearchEdit, 1);
    row->addWidget(go);
    SearchResults = new QListWidget;
    SearchResults->setObjectName(QStringLiteral("SearchResults"));
    sl->addLayout(row);
    sl->addWidget(SearchResults);
    connect(SearchEdit, &QLineEdit::returnPressed, this, &THelpWindow::runSearch);
    connect(go, &QPushButton::clicked, this, &THelpWindow::runSearch);
    auto openResult = [this](QListWidgetItem* it) {
        // The page must be loaded first: the search below runs on the browser's document, and a
        // change of page makes sourceChanged clear the marks.
        ShowSection(it->data(kIdRole).toString());
        // The first place of the first word, and every word marked.
        QList<QTextEdit::ExtraSelection> marks;
        // These are the words of the search that made the list, not what stands in the edit now.
        for (const QString& w : lastWords_) {
            QTextCursor c(Browser->document());
            // Each find goes on after the match held in the cursor and returns a null cursor at
            // the end of the document, which ends the loop. Letter case is ignored, as in Search.
            while (!(c = Browser->document()->find(w, c)).isNull()) {
                QTextEdit::ExtraSelection sel;
                sel.cursor = c;
                sel.format.setBackground(QColor(255, 230, 120));
                marks << sel;
            }
        }
        Browser->setExtraSelections(marks);
        if (!marks.isEmpty())
            Browser->setTextCursor(marks.first().cursor);
    };
    connect(SearchResults, &QListWidget::itemActivated, this, openResult);
    connect(SearchResults, &QListWidget::itemClicked, this, openResult);
    Tabs->addTab(searchPage, QStringLiteral("搜索"));

    Browser = new THelpBrowser;
    Browser->setObjectName(QStringLiteral("Browser"));
    Browser->setOpenExternalLinks(false);
    Browser->setSearchPaths({folder_});
    // A default style sheet applies only to HTML set after it, so it has to be in place before the
    // first page is loaded.
    Browser->document()->setDefaultStyleSheet(
        QStringLiteral("h1 { font-size: x-large; } h2 { font-size: large; } p.nav { color: #555; } "
                       "th { background-color: #e7e7eb; }"));
    connect(Browser, &QTextBrowser::sourceChanged, this, &THelpWindow::sourceChanged);

    auto* back = new QPushButton(QStringLiteral("后退"));
    back->setObjectName(QStringLiteral("btnBack"));
    auto* forward = new QPushButton(QStringLiteral("前进"));
    forward->setObjectName(QStringLiteral("btnForward"));
    auto* home = new QPushButton(QStringLiteral("目录"));
    home->setObjectName(QStringLiteral("btnHome"));
    for (QPushButton* b : {back, forward, home})
        b->setAutoDefault(false);
    connect(back, &QPushButton::clicked, Browser, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, Browser, &QTextBrowser::forward);
    connect(home, &QPushButton::clicked, this, [this] { ShowSection(QString()); });
    connect(Browser, &QTextBrowser::backwardAvailable, back, &QWidget::setEnabled);
    connect(Browser, &QTextBrowser::forwardAvailable, forward, &QWidget::setEnabled);
    back->setEnabled(false);
    forward->setEnabled(false);

    auto* right = new QWidget;
    auto* rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->addWidget(back);
    bar->addWidget(forward);
    bar->addWidget(home);
    bar->addStretch(1);
    rl->addLayout(bar);
    rl->addWidget(Browser, 1);

    auto* split = new QSplitter;
    split->addWidget(Tabs);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    split->setSizes({260, 740});
    setCentralWidget(split);
    // Needs both sections_ and IndexList, so it comes after they are set up.
    fillIndex();

    // With no screen to ask, 1024 x 768 is assumed, which gives a window of 984 x 720.
    const QRect screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry()
                                                       : QRect(0, 0, 1024, 768);
    resize(qMin(1100, screen.width() - 40), qMin(720, screen.height() - 40));
}

// Collects pairs of word and section id, so that sorting orders by word and then by id. A keyword
// is shown with its section's title behind it: "库存" in a section titled "盘点" reads "库存（盘点）", while
// a title stands alone.
void THelpWindow::fillIndex()
{
    // Each index word once a section, sorted as the words read.
    QList<QPair<QString, QString>> entries;
    for (const TManualSection& s : sections_) {
        entries << qMakePair(s.title, s.id);
        for (const QString& k : s.keywords)
            if (k != s.title)
                entries << qMakePair(k, s.id);
    }
    std::sort(entries.begin(), entries.end());
    for (const auto& [word, id] : entries) {
        QString shown = word;
        for (const TManualSection& s : sections_)
            if (s.id == id && s.title != word)
                shown = QStringLiteral("%1（%2）").arg(word, s.title);
        auto* item = new QListWidgetItem(shown, IndexList);
        item->setData(kIdRole, id);
    }
}

// Only an id found in the list becomes a file name; anything else leads to the index page. Going
// through setSource also puts the page into the browser's history.
void THelpWindow::ShowSection(const QString& id)
{
    bool known = false;
    for (const TManualSection& s : sections_)
        known = known || s.id == id;
    const QString file = known ? id + QStringLiteral(".html") : kManualIndexPage;
    Browser->setSource(QUrl::fromLocalFile(QDir(folder_).filePath(file)));
}

// Worked out from the page's address and not stored, so it holds after links and history steps as
// well. Only the last suffix is cut off, so an id may itself contain dots.
QString THelpWindow::CurrentSection() const
{
    const QString name = QFileInfo(Browser->source().toLocalFile()).completeBaseName();
    for (const TManualSection& s : sections_)
        if (s.id == name)
            return name;
    return QString();
}

// Runs after each change of page. Selecting an item in code sends neither itemClicked nor
// itemActivated, so this does not lead back into ShowSection.
void THelpWindow::sourceChanged(const QUrl&)
{
    Browser->setExtraSelections({});
    const QString id = CurrentSection();
    for (QTreeWidgetItemIterator it(Contents); *it; ++it)
        if ((*it)->data(0, kIdRole).toString() == id) {
            Contents->setCurrentItem(*it);
            return;
        }
    Contents->setCurrentItem(nullptr);
}

// The first call reads the text of all the sections, and the differing sizes are the sign that
// this is still to be done. A missing page adds an empty text, which keeps plain_ in step with
// sections_. `section` must be a valid index into both.
const QString& THelpWindow::plainText(int section)
{
    if (plain_.size() != sections_.size()) {
        plain_.clear();
        for (const TManualSection& s : sections_) {
            QTextDocument doc;
            doc.setHtml(readUtf8(QDir(folder_).filePath(s.id + QStringLiteral(".html"))));
            plain_ << doc.toPlainText();
        }
    }
    return plain_[section];
}

QStringList THelpWindow::Search(const QString& query)
{
    const QStringList words = queryWords(query);
    QList<QPair<int, QString>> found;
    // A blank query has to stop here: with no words to fail, `all` would stay true for each
    // section.
    for (int i = 0; words.size() && i < sections_.size(); ++i) {
        const QString& text = plainText(i);
        int score = 0;
        bool all = true;
        for (const QString& w : words) {
            const int inText = text.count(w, Qt::CaseInsensitive);
            const int inTitle = sections_[i].title.count(w, Qt::CaseInsensitive);
            all = all && inText > 0;
            // A word found three times in the text and once in the title adds 3 + 10 = 13. A word
            // that is in the title but not in the text still rules the section out.
            score += inText + 10 * inTitle;
        }
        if (all)
            found << qMakePair(-score, sections_[i].id);
    }
    // The scores are stored negated, so ascending order puts the best first; the stable sort
    // leaves equal scores in the manual's order.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList ids;
    for (const auto& f : found)
        ids << f.second;
    return ids;
}

void THelpWindow::runSearch()
{
    // Kept for the marking done when a result is opened.
    lastWords_ = queryWords(SearchEdit->text());
    SearchResults->clear();
    const QStringList ids = Search(SearchEdit->text());
    for (const QString& id : ids)
        for (const TManualSection& s : sections_)
            if (s.id == id) {
                auto* item = new QListWidgetItem(s.title, SearchResults);
                item->setData(kIdRole, id);
            }
    // A blank query just empties the list, without the message.
    if (ids.isEmpty() && !lastWords_.isEmpty())
        new QListWidgetItem(QStringLiteral("没有找到包含这些文字的章节。"), SearchResults);
}

// --- opening ----------------------------------------------------------------------

THelpWindow* CurrentHelpWindow() { return helpWindow().data(); }

bool ShowManual(const QString& id)
{
    QPointer<THelpWindow>& w = helpWindow();
    // A modal window blocks every window but its own: the help window is
    // made that window's while it is open.
    QWidget* modal = QApplication::activeModalWidget();
    // Also true when the window still belongs to a modal window and none is active now; it is then
    // given no parent again. setParent hides a window, so the show() below is needed for a reused
    // one too.
    if (w && w->parentWidget() != modal) {
        w->setParent(modal, Qt::Window);
    }
    if (!w) {
        auto* made = new THelpWindow(manualIndexFile(), modal);
        // The shared pointer is set only after this test, so a failed attempt leaves it null and a
        // later call tries afresh.
        if (!made->Loaded()) {
            delete made;
            return false;
        }
        made->setWindowFlag(Qt::Window);
        w = made;
    }
    w->ShowSection(id);
    w->show();
    w->raise();
    w->activateWindow();
    return true;
}

// Climbs from `w` up to its window and takes the first match. With "TfrmGridFind" listed, F1 in
// its edit finds nothing for QLineEdit, goes to the parent and matches there. The climb ends at
// the window itself, so the window's owner is not asked. A null `w` gives the empty id.
QString HelpSectionFor(const QWidget* w, const QList<TManualSection>& sections)
{
    QHash<QString, QString> byClass;
    for (const TManualSection& s : sections)
        for (const QString& c : s.f1Classes)
            if (!byClass.contains(c))
                byClass.insert(c, s.id);
    for (; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        const QString own = w->property("helpClass").toString();
        // A helpClass no section names is passed over, and the widget's own classes are tried
        // next.
        if (!own.isEmpty() && byClass.contains(own))
            return byClass.value(own);
        for (const QMetaObject* m = w->metaObject(); m; m = m->superClass()) {
            const QString name = QString::fromLatin1(m->className());
            if (byClass.contains(name))
                return byClass.value(name);
            if (name.startsWith(u'Q'))
                break; // the toolkit's own classes name no window of the program
        }
    }
    return QString();
}

namespace {

// Turns a plain F1 into a call of ShowManual. Installed on the application, it sees events for
// objects of many kinds and lets through whatever it does not handle.
class THelpKey : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The application also delivers key events to objects that are not widgets; the cast to
        // QWidget below relies on this test.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto* k = static_cast<QKeyEvent*>(event);
        // F1 together with Shift, Ctrl or Alt is left to others; the keypad flag alone does not
        // count.
        if (k->key() != Qt::Key_F1 || (k->modifiers() & ~Qt::KeypadModifier))
            return false;
        auto* w = static_cast<QWidget*>(watched);
        THelpWindow* open = CurrentHelpWindow();
        // Inside the help window F1 does nothing here, so the page being read is not replaced.
        if (open && (w == open || open->isAncestorOf(w)))
            return false;
        const QString index = manualIndexFile();
        if (!QFileInfo(index).isFile()) {
            ShowWarning(QStringLiteral("没有找到帮助文件。"));
            return true;
        }
        const QString contents = QDir(QFileInfo(index).absolutePath()).filePath(kManualContentsFile);
        // The contents file is parsed at each press, because the id is needed before there is a
        // help window to ask.
        const QString id = HelpSectionFor(w, ParseContentsFile(readUtf8(contents)));
        // Reached when the index file exists but the contents file yields no sections.
        if (!ShowManual(id))
            ShowWarning(QStringLiteral("没有找到帮助文件。"));
        return true;
    }
};

} // namespace

void InstallHelpKey()
{
    static THelpKey* key = nullptr;
    // A call before the application exists leaves `key` null, so a later call can still install
    // the filter.
    if (key || !qApp)
        return;
    key = new THelpKey(qApp);
    qApp->installEventFilter(key);
}
