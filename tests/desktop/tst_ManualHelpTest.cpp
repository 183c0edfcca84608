// The manual opened as the operator opens it: the start tip's
// 「使用说明书」 and the menu's 「操作手册」 open the build's manual at its
// contents; F1 on a page and in an entry form opened from it opens that
// window's section, and the help window opened over the modal form takes
// the keyboard and searches.
#include "DesktopBooks.h"
#include "DesktopInput.h"
#include "DesktopSteps.h"

#include "core/ProgramFolder.h"
#include "core/RunState.h"
#include "framework/Unit_StartTip.h"
#include "support/ManualFixture.h"
#include "support/TestRegistry.h"
#include "ui/HelpWindow.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace tst_ManualHelpTest {

using namespace Qt::StringLiterals;
using namespace desktop;

// The help window shown, at section `id` (empty: the contents).
bool helpShows(const QString& id)
{
    THelpWindow* w = CurrentHelpWindow();
    return w && w->isVisible() && w->CurrentSection() == id
           && (!id.isEmpty() || w->Browser->source().fileName() == u"index.html"_s);
}

class ManualHelpTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { JXC_REQUIRE_DESKTOP(); }
    void cleanup()
    {
        if (THelpWindow* w = CurrentHelpWindow())
            w->close();
        QTRY_VERIFY(!CurrentHelpWindow());
    }

    // The start tip at the main window's painting, its button, then the menu.
    void startTipAndMenu()
    {
        DesktopBooks books;
        QVERIFY2(books.Ready(), qPrintable(books.Failure()));
        // The program of a build folder reads the build's manual.
        QCOMPARE(QFileInfo(HelpFile).canonicalFilePath(),
                 QFileInfo(QCoreApplication::applicationDirPath() + u"/../manual/index.html"_s).canonicalFilePath());
        TfrmMain* main = books.Main();
        DesktopScript s;
        s.Do(u"the start tip due at the next painting"_s, [main] {
             gFirstRun = 0;
             main->update();
         })
            .WaitModal("TfrmStartTip")
            .Click(u"使用说明书"_s, [] {
                auto* tip = qobject_cast<TfrmStartTip*>(QApplication::activeModalWidget());
                return tip ? tip->BitBtn2 : nullptr;
            })
            .WaitNoModal()
            .Until(u"the manual at its contents"_s, [] { return helpShows(QString()); })
            .Check(u"the contents listed"_s,
                   [] { return CurrentHelpWindow()->Contents->topLevelItemCount() >= 5; })
            .Do(u"the help window closed"_s, [] { CurrentHelpWindow()->close(); })
            .Until(u"no help window"_s, [] { return !CurrentHelpWindow(); })
            .ChooseMenuItem(u"N5"_s)
            .Until(u"the manual at its contents again"_s, [] { return helpShows(QString()); });
        QVERIFY2(s.Run(60000), qPrintable(s.Failure()));
        QVERIFY(s.AllBoxes().isEmpty());
    }

    // F1 on the purchase list, then in the purchase form opened from it.
    void f1OpensTheWindowsSection()
    {
        DesktopBooks books;
        QVERIFY2(books.Ready(), qPrintable(books.Failure()));
        QTemporaryDir dir;
        QVERIFY(testing_support::WriteSmallManual(dir.path()));
        HelpFile = dir.filePath(u"index.html"_s);
        TfrmDocumentList* page = nullptr;
        DesktopScript s;
        OpenListFromMenu(s, u"mmCKJH"_s, u"TfrmCKJH"_s, &page)
            .Key(Qt::Key_F1)
            .Until(u"the list's section"_s, [] { return helpShows(u"list"_s); })
            .Do(u"the help window closed"_s, [] { CurrentHelpWindow()->close(); })
            .Until(u"no help window"_s, [] { return !CurrentHelpWindow(); })
            .Click(u"新开单"_s, [&] { return page->btnAdd; })
            .WaitModal("TfrmCKJHBill")
            .Key(Qt::Key_F1)
            .Until(u"the form's section, over the form"_s,
                   [] { return helpShows(u"cost"_s) && XInput::HasKeyboard(CurrentHelpWindow()); })
            .Do(u"the search tab"_s, [] { CurrentHelpWindow()->Tabs->setCurrentIndex(2); })
            .Click(u"the search field"_s, [] { return CurrentHelpWindow()->SearchEdit; })
            .Until(u"the search field has the keyboard focus"_s,
                   [] { return CurrentHelpWindow()->SearchEdit->hasFocus(); })
            .Type(u"abc"_s)
            .Key(Qt::Key_Return)
            .Until(u"the page found"_s, [] {
                QListWidget* r = CurrentHelpWindow()->SearchResults;
                return r->count() == 1 && r->item(0)->text() == u"查看商品库存状况"_s;
            })
            .Do(u"the help window closed"_s, [] { CurrentHelpWindow()->close(); })
            .WaitModal("TfrmCKJHBill")
            .Click(u"关闭"_s, [] { return ActiveTradingForm()->btnClose; })
            .AnswerBoxIfShown(Qt::Key_Return, 1000)
            .WaitNoModal();
        QVERIFY2(s.Run(90000), qPrintable(s.Failure()));
    }
};

JXC_TEST(ManualHelpTest)

} // namespace tst_ManualHelpTest

#include "tst_ManualHelpTest.moc"
