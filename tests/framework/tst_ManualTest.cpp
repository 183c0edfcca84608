// The manual: its lists read as the authors write them, the sources against
// the built manual (every fragment listed and every section written, every
// picture the text shows taken, every window the menu opens described), the
// help window's search and its F1 choice, and where the program finds the
// manual.
#include "core/ManualSections.h"
#include "core/ProgramFolder.h"
#include "core/RunState.h"
#include "framework/MainMenu.h"
#include "framework/UnitUI.h"
#include "framework/Unit_StartTip.h"
#include "support/ManualFixture.h"
#include "support/TestRegistry.h"
#include "ui/HelpWindow.h"
#include "ui/UnitBaseForm.h"
#include "TestDirs.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace tst_ManualTest {

using namespace Qt::StringLiterals;

// The macro stands directly before the literal, so the preprocessor's string joining makes one
// path of the two when the test is compiled.
const QString kSources = QStringLiteral(JXC_SOURCE_DIR "/docs/manual");
// cleanPath resolves the ".." in the text alone: an application folder /b/bin gives /b/manual. The
// tests below append "/" and a name to it, so it must not end in a slash.
const QString kBuilt = QDir::cleanPath(QStringLiteral(JXC_APP_DIR "/../manual"));

// A failed QVERIFY returns from this helper only. The test is then marked as failed, but the
// calling function goes on with its next line.
void writeFile(const QString& path, const QByteArray& bytes) { QVERIFY(testing_support::WriteManualFile(path, bytes)); }

// A file that cannot be opened gives a null string and no failure of its own; the caller notices
// it by what the text lacks, such as the section ids expected from contents.txt.
QString readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The tests that use this manual count on its index.html, its contents.txt and the sections stock,
// cost and list. Changing those in the support code changes the results expected here.
void writeSmallManual(const QString& dir) { QVERIFY(testing_support::WriteSmallManual(dir)); }

class ManualTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The lists' format: what an author can get wrong is named with its line.
    void listsFormat_data()
    {
        // The first column becomes guide.txt and the second s.txt. An empty second column means
        // that no s.txt is written at all.
        QTest::addColumn<QString>("guide");
        QTest::addColumn<QString>("included");
        QTest::addColumn<QString>("error"); // empty: sound
        // The include stands between a and z, so the sound row checks three things at once: b is
        // put in at that place, it lies one level deeper, and z is back on the guide's level.
        QTest::newRow("sound") << u"# c\na | 甲 | - | -\n@include s.txt\nz | 丙 | - | start:main\n"_s
                               << u"b | 乙 | TfrmA, TfrmB | menu:mmSXCH/button:btnAdd\n"_s << QString();
        // The expected errors are only the start of a message, since the test looks for them with
        // contains(). They hold the file and line, so a right message at a wrong place still
        // fails.
        QTest::newRow("three fields") << u"a | 甲 | -\n"_s << QString() << u"guide.txt:1: four fields"_s;
        QTest::newRow("bad id") << u"A_1 | 甲 | - | -\n"_s << QString() << u"guide.txt:1: the id \"A_1\""_s;
        QTest::newRow("id twice over lists") << u"a | 甲 | - | -\n@include s.txt\n"_s << u"a | 乙 | - | -\n"_s
                                             << u"s.txt:1: the id \"a\" is listed twice"_s;
        QTest::newRow("include in a list") << u"@include s.txt\n"_s << u"@include guide.txt\n"_s
                                           << u"s.txt:1: an include only in the guide"_s;
        // A path that leaves the manual's folder is refused with the same words as an include
        // inside an included list, but under the guide's own name and line.
        QTest::newRow("include outside") << u"@include ../x.txt\n"_s << QString()
                                         << u"guide.txt:1: an include only in the guide"_s;
        // Here the error begins with the name of the list that could not be read and has no line
        // number.
        QTest::newRow("missing list") << u"@include none.txt\n"_s << QString() << u"none.txt: the list cannot"_s;
        // All four fields are present and only the second is blank, so this row reaches the
        // title's check and not the one for the number of fields.
        QTest::newRow("no title") << u"a |  | - | -\n"_s << QString() << u"guide.txt:1: no title"_s;
    }
    void listsFormat()
    {
        QFETCH(QString, guide);
        QFETCH(QString, included);
        QFETCH(QString, error);
        QTemporaryDir dir;
        writeFile(dir.filePath(u"guide.txt"_s), guide.toUtf8());
        if (!included.isEmpty())
            writeFile(dir.filePath(u"s.txt"_s), included.toUtf8());
        const TManualLists l = ReadManualLists(dir.path());
        if (error.isEmpty()) {
            QVERIFY2(l.errors.isEmpty(), qPrintable(l.errors.join(u'\n')));
            // The order is a, b, z. The index 1 used below is therefore the section from s.txt.
            QCOMPARE(l.sections.size(), 3);
            QCOMPARE(l.sections[1].id, u"b"_s);
            QCOMPARE(l.sections[1].level, 1);
            QCOMPARE(l.sections[2].level, 0);
            QCOMPARE(l.sections[1].f1Classes, (QStringList{u"TfrmA"_s, u"TfrmB"_s}));
            QCOMPARE(l.sections[1].open, u"menu:mmSXCH/button:btnAdd"_s);
            QCOMPARE(l.sections[1].line, 1);
            // Through the contents file and back.
            QList<TManualSection> back = ParseContentsFile(ContentsFileText(l.sections));
            QCOMPARE(back.size(), 3);
            QCOMPARE(back[1].f1Classes, l.sections[1].f1Classes);
            QCOMPARE(back[1].level, 1);
            // The "-" in the F1 field means no classes. It must come back as an empty list and not
            // as a list holding "-".
            QCOMPARE(back[0].f1Classes, QStringList());
        } else {
            QVERIFY2(l.errors.join(u'\n').contains(error), qPrintable(l.errors.join(u'\n')));
        }
    }

    void fragmentParts()
    {
        QString body;
        // Both the plain comma and the full-width Chinese one part the keywords, and the blank
        // after a comma is dropped. The body comes back without the keywords line.
        QCOMPARE(FragmentKeywords(u"<meta name=\"keywords\" content=\"成本, 移动平均，去审\">\n<p>x</p>"_s, &body),
                 (QStringList{u"成本"_s, u"移动平均"_s, u"去审"_s}));
        QCOMPARE(body, u"<p>x</p>"_s);
        // body still holds the text from the call above. A fragment without keywords must be
        // handed back whole.
        QCOMPARE(FragmentKeywords(u"<p>x</p>"_s, &body), QStringList());
        QCOMPARE(body, u"<p>x</p>"_s);
        // The picture has alt before src, so src must be found wherever it stands in the tag. One
        // fragment serves both calls, which shows that neither takes up the other's address.
        const QString f = u"<p><a href=\"cost.html\">成本</a> <img alt=\"图\" src=\"shots/stock.png\"></p>"_s;
        QCOMPARE(FragmentPictures(f), QStringList{u"shots/stock.png"_s});
        QCOMPARE(FragmentLinks(f), QStringList{u"cost.html"_s});
    }

    // The sources: every section written, every fragment listed, its
    // pictures taken and its links to sections that exist; the built
    // manual lists what the sources list.
    void sourcesAgainstTheBuild()
    {
        const TManualLists l = ReadManualLists(kSources);
        QVERIFY2(l.errors.isEmpty(), qPrintable(l.errors.join(u'\n')));
        // The loops below see just the sections that ReadManualLists returned, so the two included
        // lists are asked for by name first.
        QVERIFY(l.includes.contains(u"sections/trade.txt"_s));
        QVERIFY(l.includes.contains(u"sections/other.txt"_s));
        // A later insert under the same id would replace the earlier section. The check for list
        // errors above has already ruled out ids listed twice.
        QHash<QString, TManualSection> byId;
        for (const TManualSection& s : l.sections)
            byId.insert(s.id, s);
        // Faults are gathered and shown together at the end, so that one run names them all and
        // does not stop at the first.
        QStringList faults;
        for (const TManualSection& s : l.sections)
            if (!QFileInfo::exists(kSources + u"/pages/"_s + s.id + u".html"_s))
                faults << u"%1:%2: no pages/%3.html"_s.arg(s.listFile).arg(s.line).arg(s.id);
        // This is the other direction, from the files to the lists: it finds a page that was
        // written but that no list names.
        for (const QString& f : QDir(kSources + u"/pages"_s).entryList({u"*.html"_s}, QDir::Files)) {
            const QString id = QFileInfo(f).completeBaseName();
            if (!byId.contains(id)) {
                faults << u"pages/%1: no list names it"_s.arg(f);
                continue;
            }
            const QString text = readFile(kSources + u"/pages/"_s + f);
            if (text.contains(u"<meta"_s) && FragmentKeywords(text).isEmpty())
                faults << u"pages/%1: the keywords line is not its first line"_s.arg(f);
            for (const QString& pic : FragmentPictures(text)) {
                static const QRegularExpression shot(u"^shots/([a-z0-9-]+)\\.png$"_s);
                const QRegularExpressionMatch m = shot.match(pic);
                // The order of the tests matters. captured(1) has a meaning only after a match,
                // and contains() must come before byId[...], because reading an unknown id that
                // way would insert an empty section, and a later page of that id would then count
                // as listed.
                if (!m.hasMatch() || !byId.contains(m.captured(1)) || byId[m.captured(1)].open == u"-")
                    faults << u"pages/%1: %2 is no section's picture"_s.arg(f, pic);
                else if (!QFileInfo::exists(kBuilt + u"/"_s + pic))
                    faults << u"pages/%1: %2 was not taken (build/manual/shots.log)"_s.arg(f, pic);
            }
            for (const QString& href : FragmentLinks(text)) {
                // The part after "#" is cut off first: cost.html#review becomes cost.html, and
                // without its five last characters the id cost. A link that is only "#review"
                // leaves an empty target and counts as a fault.
                const QString target = href.section(u'#', 0, 0);
                if (!target.endsWith(u".html"_s) || !byId.contains(target.chopped(5)))
                    faults << u"pages/%1: the link %2 leads to no section"_s.arg(f, href);
            }
        }
        // The pages were asked only for the pictures they show. This loop asks for the picture of
        // each section that opens a window, even if no page uses it.
        for (const TManualSection& s : l.sections)
            if (s.open != u"-" && !QFileInfo::exists(kBuilt + u"/shots/"_s + s.id + u".png"_s))
                faults << u"%1:%2: the picture of %3 was not taken (build/manual/shots.log)"_s.arg(s.listFile)
                              .arg(s.line)
                              .arg(s.id);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));

        const QList<TManualSection> built = ParseContentsFile(readFile(kBuilt + u"/contents.txt"_s));
        QStringList builtIds, listedIds;
        for (const TManualSection& s : built)
            builtIds << s.id;
        for (const TManualSection& s : l.sections)
            listedIds << s.id;
        // The ids are compared as lists, so the built contents must keep the order of the sources
        // and not just hold the same sections.
        QCOMPARE(builtIds, listedIds);
        for (const QString& id : listedIds)
            QVERIFY2(QFileInfo::exists(kBuilt + u"/"_s + id + u".html"_s), qPrintable(id));
        QVERIFY(QFileInfo::exists(kBuilt + u"/index.html"_s));
    }

    // Every window the menu and the home page open has its section, which
    // reaches it by its menu item.
    void everyMenuWindowHasItsSection()
    {
        const TManualLists l = ReadManualLists(kSources);
        // A section names an item by reaching it (its open field is the
        // item's) or by the item's caption as its title.
        QSet<QString> described, titles;
        for (const TManualSection& s : l.sections) {
            // Only an address that ends at the item describes it. "menu:mmSXCH/button:btnAdd" goes
            // on to something behind the item and is left out. mid(5) cuts off "menu:", and lower
            // case makes the later lookup ignore letter case.
            if (s.open.startsWith(u"menu:"_s) && !s.open.contains(u'/'))
                described.insert(s.open.mid(5).toLower());
            titles.insert(s.title);
        }
        QStringList items;
        for (const TMenuItemDef& d : MainMenuItems()) {
            if ((d.kind != TMenuKind::Page && d.kind != TMenuKind::Dialog) || d.hidden)
                continue;
            const QString target = QString::fromUtf16(d.target);
            // The comparison binds tighter than "?:", so a page is looked up among the pages and a
            // dialog among the menu commands.
            if (d.kind == TMenuKind::Page ? !FindPage(target) : !FindMenuCommand(target))
                continue; // not part of the program: the menu hides it
            items << QString::fromUtf16(d.name);
        }
        TfrmUI home;
        for (int t = 0; t < home.UIPage->count(); ++t)
            for (QToolButton* b : home.Buttons(t)) {
                const QString item = TfrmUI::MenuItemOf(b);
                const TMenuItemDef* d = FindMenuItem(item);
                // The button's item must be known here, because its caption is read through the
                // same lookup further down without another check.
                QVERIFY2(d, qPrintable(item));
                if (d->kind == TMenuKind::Page || d->kind == TMenuKind::Dialog)
                    items << item;
            }
        // With an empty or short list the check below would pass without having looked at much.
        // Items found both in the menu and on the home page count twice here.
        QVERIFY(items.size() > 60);
        QStringList missing;
        for (const QString& item : items)
            if (!described.contains(item.toLower()) && !titles.contains(QString::fromUtf16(FindMenuItem(item)->caption))
                && !missing.contains(item))
                missing << item + u" ("_s + QString::fromUtf16(FindMenuItem(item)->caption) + u')';
        QVERIFY2(missing.isEmpty(),
                 qPrintable(u"no section reaches (menu:<item>) or is titled as these items: "_s + missing.join(u", "_s)));
    }

    // The search finds Chinese as it is written: every word on the page,
    // the title counting more.
    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("ids");
        // The ids are compared in order, so stock has to come before cost and not merely be found.
        QTest::newRow("one word, title first") << u"库存"_s << QStringList{u"stock"_s, u"cost"_s};
        // Two blanks between the words must not make an empty third word. stock, found for the
        // second word alone in the row above, drops out because it lacks the first.
        QTest::newRow("every word") << u"移动平均  库存"_s << QStringList{u"cost"_s};
        // Chinese is written without blanks between words, so a match may begin in the middle of a
        // longer term.
        QTest::newRow("inside a word") << u"平均"_s << QStringList{u"cost"_s};
        QTest::newRow("letter case") << u"ABC"_s << QStringList{u"stock"_s};
        QTest::newRow("nowhere") << u"盘点"_s << QStringList();
        // Blanks alone are no query: the result is empty and not the whole manual.
        QTest::newRow("nothing typed") << u"  "_s << QStringList();
    }
    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, ids);
        QTemporaryDir dir;
        writeSmallManual(dir.path());
        THelpWindow w(dir.filePath(u"index.html"_s));
        QVERIFY(w.Loaded());
        QCOMPARE(w.Search(query), ids);
    }

    // The window of the key: its help class, else its class or a base
    // class, within its own window only.
    void f1Section()
    {
        QTemporaryDir dir;
        writeSmallManual(dir.path());
        const QList<TManualSection> secs = ParseContentsFile(readFile(dir.filePath(u"contents.txt"_s)));
        TfrmStartTip tip;
        // The check box itself names no section; the answer comes from the tip window it stands
        // in.
        QCOMPARE(HelpSectionFor(tip.CheckBox1, secs), u"stock"_s);
        TfrmBase plain;
        auto* edit = new QLineEdit(&plain);
        QCOMPARE(HelpSectionFor(edit, secs), u"cost"_s);
        QWidget page;
        // A plain QWidget has a class name of no use here, so the property alone decides. The edit
        // below is owned by the page and goes with it.
        page.setProperty("helpClass", u"TfrmCKJH"_s);
        QCOMPARE(HelpSectionFor(new QLineEdit(&page), secs), u"list"_s);
        page.setProperty("helpClass", u"TfrmNone"_s);
        QCOMPARE(HelpSectionFor(&page, secs), QString());
        // A window of its own inside a named one is not that one.
        QWidget inner(&tip, Qt::Window);
        // If the climb through the parents went on past inner to tip, the answer would be stock,
        // as it was for the tip's own check box.
        QCOMPARE(HelpSectionFor(new QLineEdit(&inner), secs), QString());
    }

    void showManual()
    {
        QTemporaryDir dir;
        writeSmallManual(dir.path());
        // HelpFile is shared by the whole program, so its value is kept here and put back in the
        // last line.
        const QString kept = HelpFile;
        HelpFile = dir.filePath(u"index.html"_s);
        QVERIFY(ShowManual(u"cost"_s));
        THelpWindow* w = CurrentHelpWindow();
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->CurrentSection(), u"cost"_s);
        QVERIFY(w->Browser->toPlainText().contains(u"移动平均"_s));
        // An unknown section is no failure: the window already open is used again and shows the
        // index, with no current section.
        QVERIFY(ShowManual(u"nosuch"_s));
        QCOMPARE(CurrentHelpWindow(), w);
        QCOMPARE(w->CurrentSection(), QString());
        QCOMPARE(QFileInfo(w->Browser->source().toLocalFile()).fileName(), u"index.html"_s);
        w->close();
        // The window goes away only once the event loop runs, so the test waits for it. w must not
        // be used after this line.
        QTRY_VERIFY(!CurrentHelpWindow());
        // The old window has to be gone before this step, or the check that no window was opened
        // would find that one.
        HelpFile = dir.filePath(u"gone/index.html"_s);
        QVERIFY(!ShowManual());
        QVERIFY(!CurrentHelpWindow());
        HelpFile = kept;
    }

    // The program folder's own copy first, then the build folder's, then
    // the installed one; an installed manual is not copied into a user's
    // folder.
    void whereTheManualIs()
    {
        QTemporaryDir root;
        // app ends in a slash because file names are appended to it directly. From exe, the
        // build's manual lies at ../manual and the installed one at ../share/jxc/manual.
        const QString app = root.filePath(u"app/"_s), exe = root.filePath(u"usr/bin"_s);
        QDir().mkpath(exe);
        const QString own = app + u"manual/index.html"_s;
        const QString build = root.filePath(u"usr/manual/index.html"_s);
        const QString installed = root.filePath(u"usr/share/jxc/manual/index.html"_s);
        // While no manual exists anywhere, the answer is the place in the program folder and not
        // an empty path.
        QCOMPARE(ManualIndexFile(app, exe), QDir::cleanPath(own));
        // The files are added from the last choice to the first, so each step shows that the new
        // one wins over those already there.
        writeFile(installed, "x");
        QCOMPARE(ManualIndexFile(app, exe), installed);
        writeFile(build, "x");
        QCOMPARE(ManualIndexFile(app, exe), build);
        writeFile(own, "x");
        QCOMPARE(ManualIndexFile(app, exe), QDir::cleanPath(own));

        QTemporaryDir user;
        writeFile(root.filePath(u"usr/share/jxc/Reports/a.jxr"_s), "r");
        PrepareProgramFolder(root.filePath(u"usr/share/jxc"_s), user.path());
        // The report shows that the copying took place. Without it, the missing manual folder
        // below would prove nothing, as the installed manual written above lies in the same source
        // folder.
        QVERIFY(QFileInfo::exists(user.filePath(u"Reports/a.jxr"_s)));
        QVERIFY(!QFileInfo::exists(user.filePath(u"manual"_s)));
    }
};

JXC_TEST(ManualTest)

} // namespace tst_ManualTest

#include "tst_ManualTest.moc"
