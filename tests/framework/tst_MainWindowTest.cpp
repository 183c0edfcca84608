// The main window: one tab per page class, closing and the tab before, the
// home page and the strip, the menu under the operator's rights, the
// reminder panel, the application guard and the stock warning at the first
// painting.
#include "basicinfo/Workbook.h"
#include "core/Common.h"
#include "ui/DataGrid.h"
#include "core/IniFile.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "ui/Startup.h"
#include "core/UnitDm.h"
#include "core/db/TAdoConnection.h"
#include "framework/AppGuard.h"
#include "framework/MainMenu.h"
#include "framework/UnitMain.h"
#include "framework/Unit_ShowStockWarning.h"
#include "support/Fixtures.h"
#include "support/GridTitles.h"
#include "support/ModalDriver.h"
#include "support/StandInPages.h"
#include "support/TestRegistry.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <stdexcept>

namespace tst_MainWindowTest {

using namespace testing_support;

namespace {

// The home page refuses to close.
class HomePage : public QWidget {
public:
    HomePage() { setWindowTitle(QStringLiteral("软件首页")); }

protected:
    // An ignored close event makes QWidget::close() return false, which tells the main window that
    // the tab has to stay.
    void closeEvent(QCloseEvent* e) override { e->ignore(); }
};

} // namespace

// A page class opened through its form variable.
class TfrmFakeList : public StandInPage {
    Q_OBJECT
public:
    // Declared outside the unnamed namespace with Q_OBJECT, so it has a meta object of its own;
    // the test opens it through a typed QPointer and not by a registered name.
    TfrmFakeList() : StandInPage(QStringLiteral("假列表")) {}
};

namespace {

// A program folder with a fresh account set, its settings file and a
// connected data module as the global dm; the operator is admin.
struct MainFixture {
    // Being the first member it is created before the account set and destroyed last, so it covers
    // dialogs during the set-up and the teardown as well.
    ModalDriver unexpected; // no box may wait for an answer
    TempAppFolder app;
    // Registrations replaced by the test, with what was there before.
    ReplacedPages pages;
    // Pairs of a command's name and what was registered before the test replaced it, in the order
    // of replacement.
    QList<QPair<QString, TMenuCommand>> savedCommands;

    // The default settings keep the start quiet: SysTip=1 switches the reminder off,
    // StartWarning=0 the stock warning, and FirstRun=1 skips the start tip. Tests of those
    // features pass their own text. The statements in sql run before the data module connects, so
    // whatever it reads at the start already includes them.
    explicit MainFixture(const QByteArray& ini = "[SysSet]\nSysTip=1\nStartWarning=0\nFirstRun=1\n",
                         const QStringList& sql = {})
    {
        app.CreateAccountSet();
        app.WriteFile(QStringLiteral("SysSet.ini"), ini);
        if (!sql.isEmpty()) {
            // A connection of its own writes the test rows. It goes out of scope before the data
            // module is created, so the two do not hold the file at the same time.
            TAdoConnection c;
            TConnectionParams p;
            p.fileName = app.file(QStringLiteral("data/默认账套.MDB"));
            c.Open(p);
            for (const QString& s : sql)
                c.Execute(s);
        }
        // The folder, the account set's name and the engine are set before the data module is
        // created, as they decide which file it connects to.
        Tdm::SetProgramFolder(app.path());
        AccountSetName = QStringLiteral("默认账套");
        gEngine = TEngine::File;
        delete dm;
        dm = new Tdm;
        // A constructor cannot use the test macros to report a failure, so the result is kept for
        // the test to check.
        connected = dm->DataModuleCreate();
        CurUserCode = QStringLiteral("admin");
        CurUserName = QStringLiteral("超级管理员");
    }
    // Teardown order matters: the window goes before the data module it works with, and the
    // program folder is reset last. The exit question is a static of the main window and would
    // otherwise carry over into the next test.
    ~MainFixture()
    {
        delete frmMain;
        frmMain = nullptr;
        // Restored from the newest to the oldest, so a name replaced twice ends with its first
        // command: the second entry puts back the test's own command, then the first entry puts
        // back the original.
        for (auto it = savedCommands.crbegin(); it != savedCommands.crend(); ++it)
            RegisterMenuCommand(it->first, it->second);
        TfrmMain::ConfirmExit = {};
        delete dm;
        dm = nullptr;
        Tdm::SetProgramFolder(QString());
    }

    void page(const QString& cls, TPageFactory make) { pages.add(cls, std::move(make)); }
    void page(const QString& cls, const QString& caption) { pages.add(cls, caption); }
    void home() { page(QStringLiteral("TfrmUI"), [] { return new HomePage; }); }
    // Reads the registered command before replacing it, as the destructor needs the old one. An
    // empty command stands for a dialog that is not part of the program.
    void command(const QString& name, TMenuCommand run)
    {
        savedCommands.append({name, FindMenuCommand(name)});
        RegisterMenuCommand(name, std::move(run));
    }
    void exec(const QString& sql) { dm->ADOCon.Execute(sql); }

    // CreateMainWindow also fills the global frmMain, through which the destructor deletes the
    // window; a test need not delete what it gets here.
    TfrmMain* main() { return static_cast<TfrmMain*>(CreateMainWindow()); }

    bool connected = false;
};

// The tab texts from left to right, so that one comparison checks number, order and captions
// together.
QStringList tabCaptions(TfrmMain* m)
{
    QStringList out;
    for (int i = 0; i < m->MainPage->count(); ++i)
        out << m->MainPage->tabText(i);
    return out;
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // --- pages ----------------------------------------------------------------------

    void onePagePerClass()
    {
        MainFixture f;
        ModalDriver boxes;
        f.home();
        // The blanks around the caption are deliberate: the tab must show it trimmed.
        f.page(QStringLiteral("TfrmA"), QStringLiteral("  采购入库单管理  "));
        f.page(QStringLiteral("TfrmB"), QStringLiteral("销售出库单管理"));
        TfrmMain* m = f.main();
        QCOMPARE(frmMain, static_cast<QWidget*>(m));
        QCOMPARE(tabCaptions(m), QStringList{QStringLiteral("软件首页")});
        // With the home page alone there is nothing to switch between, so the strip stays hidden
        // until a second page opens.
        QVERIFY(!m->TabStripVisible());

        QWidget* a = m->ShowMPIForm(QStringLiteral("TfrmA"));
        QVERIFY(m->TabStripVisible());
        QWidget* b = m->ShowMPIForm(QStringLiteral("TfrmB"));
        QCOMPARE(m->ActivePage(), b);
        // Asking for an open class returns the same widget and brings it to the front; no second
        // tab appears.
        QCOMPARE(m->ShowMPIForm(QStringLiteral("TfrmA")), a);
        QCOMPARE(m->ActivePage(), a);
        QCOMPARE(tabCaptions(m), (QStringList{QStringLiteral("软件首页"), QStringLiteral("采购入库单管理"),
                                              QStringLiteral("销售出库单管理")}));
        // A page must be embedded as a plain child widget. With a window type left in its flags it
        // would float as a window of its own.
        QCOMPARE(a->windowFlags() & Qt::WindowType_Mask, Qt::Widget);
        QVERIFY(!a->isWindow());

        // Through the page's form variable: created once, the variable filled.
        QPointer<TfrmFakeList> var;
        TfrmFakeList* first = m->ShowMPIForm(var);
        QVERIFY(first && var == first);
        QCOMPARE(m->ShowMPIForm(var), first);
        // Home page, two registered pages and the fake list make four; the second call with the
        // same variable added none.
        QCOMPARE(m->MainPage->count(), 4);

        // A class nobody registered opens nothing.
        QCOMPARE(m->ShowMPIForm(QStringLiteral("TfrmNone")), nullptr);
        QCOMPARE(m->MainPage->count(), 4);
        QVERIFY(boxes.shown.isEmpty());
    }

    // The tab before the closed one becomes active, whichever was active.
    void closeActivatesTabBefore_data()
    {
        // Tabs are numbered from 0, the home page, to 3. After the close the active tab must be
        // closed - 1: closing tab 2 makes tab 1 current, even when the home page or the last tab
        // was in front.
        QTest::addColumn<int>("active");
        QTest::addColumn<int>("closed");
        QTest::addColumn<QStringList>("left");
        const QString h = QStringLiteral("软件首页");
        QTest::newRow("third of four, last active") << 3 << 2 << QStringList{h, "A", "C"};
        QTest::newRow("third of four, first active") << 0 << 2 << QStringList{h, "A", "C"};
        QTest::newRow("third of four, itself active") << 2 << 2 << QStringList{h, "A", "C"};
        QTest::newRow("last of four, home active") << 0 << 3 << QStringList{h, "A", "B"};
        QTest::newRow("second of four") << 3 << 1 << QStringList{h, "B", "C"};
    }
    void closeActivatesTabBefore()
    {
        QFETCH(int, active);
        QFETCH(int, closed);
        QFETCH(QStringList, left);
        MainFixture f;
        f.home();
        // Caption and class differ only by the prefix, so the class of a tab can be worked out
        // from its text further down.
        for (const char* c : {"A", "B", "C"})
            f.page(QStringLiteral("Tfrm") + QLatin1String(c), QLatin1String(c));
        TfrmMain* m = f.main();
        for (const char* c : {"A", "B", "C"})
            m->ShowMPIForm(QStringLiteral("Tfrm") + QLatin1String(c));
        m->MainPage->setCurrentIndex(active);
        // Taken before the close, while the tab still exists to be read.
        const QString closedClass = QStringLiteral("Tfrm") + m->MainPage->tabText(closed);

        QPointer<QWidget> page = m->MainPage->widget(closed);
        QVERIFY(m->ClosePage(page));
        QCOMPARE(tabCaptions(m), left);
        QCOMPARE(m->MainPage->currentIndex(), closed - 1);
        QVERIFY(m->TabStripVisible());
        // OpenPage only looks a page up and opens nothing, so null means that the window has let
        // go of the closed page.
        QCOMPARE(m->OpenPage(closedClass), nullptr);
        QTRY_VERIFY(page.isNull()); // freed by its own close handler

        // Opened again, it is a new page at the end.
        QWidget* again = m->ShowMPIForm(closedClass);
        QVERIFY(again);
        // Three tabs are left at 0 to 2, so the page opened anew stands at 3, whatever place it
        // had before.
        QCOMPARE(m->MainPage->indexOf(again), 3);
    }

    // A page that accepts the close request but does not give up its tab
    // still loses it; a page freed outright takes its tab with it.
    void pagesOutsideTheContract()
    {
        MainFixture f;
        f.home();
        TfrmMain* m = f.main();
        // The factory is passed along with the call, so the class needs no registration. This
        // widget has the default close behaviour and knows nothing of tabs, which leaves the main
        // window to remove the tab and free the page.
        QPointer<QWidget> plain = m->ShowMPIForm(QStringLiteral("TfrmPlain"), [] {
            auto* w = new QWidget;
            w->setWindowTitle(QStringLiteral("普通"));
            return w;
        });
        QVERIFY(m->ClosePage(plain));
        QCOMPARE(m->MainPage->count(), 1);
        QVERIFY(!m->TabStripVisible());
        QTRY_VERIFY(plain.isNull());

        QWidget* freed = m->ShowMPIForm(QStringLiteral("TfrmFreed"), [] { return new QWidget; });
        QVERIFY(m->TabStripVisible());
        // Deleted without a close request: the main window must notice by itself, drop the tab,
        // hide the strip and forget the class.
        delete freed;
        QCOMPARE(m->MainPage->count(), 1);
        QVERIFY(!m->TabStripVisible());
        QCOMPARE(m->OpenPage(QStringLiteral("TfrmFreed")), nullptr);
    }

    // The strip's double click closes the active page; the home page stays.
    void homePageRefusesToClose()
    {
        MainFixture f;
        f.home();
        for (const char* c : {"A", "B", "C", "D"})
            f.page(QStringLiteral("Tfrm") + QLatin1String(c), QLatin1String(c));
        TfrmMain* m = f.main();
        m->show();
        // The tab rectangles and the clicks on them need a window that is laid out and on the
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(m));
        QTabBar* strip = m->MainPage->tabBar();

        m->ShowMPIForm(QStringLiteral("TfrmA"));
        QVERIFY(strip->isVisible());
        // The double click closes the active page, so the tab to be tried is made current first.
        m->MainPage->setCurrentIndex(0);
        QTest::mouseDClick(strip, Qt::LeftButton, {}, strip->tabRect(0).center());
        QCOMPARE(m->MainPage->count(), 2); // the home page refused

        m->MainPage->setCurrentIndex(1);
        QTest::mouseDClick(strip, Qt::LeftButton, {}, strip->tabRect(1).center());
        QCOMPARE(tabCaptions(m), QStringList{QStringLiteral("软件首页")});
        QVERIFY(!m->TabStripVisible());

        // "关闭打开的所有页面" with five pages open.
        for (const char* c : {"A", "B", "C", "D"})
            m->ShowMPIForm(QStringLiteral("Tfrm") + QLatin1String(c));
        // A page in the middle is in front when all are closed, so the command must reach the
        // pages on both sides of it.
        m->MainPage->setCurrentIndex(2);
        QCOMPARE(m->MainPage->count(), 5);
        m->ItemClick(QStringLiteral("mmClose"));
        QCOMPARE(tabCaptions(m), QStringList{QStringLiteral("软件首页")});
        QCOMPARE(m->MainPage->currentIndex(), 0);
        QVERIFY(!m->TabStripVisible());
        // The strip widget itself is checked too, not only what the window reports about it.
        QVERIFY(!strip->isVisible());
    }

    // Step 10 of the start: the main window with the home page as its first tab.
    void startUpOpensHomePage()
    {
        MainFixture f;
        f.home();
        // The steps are a table shared by the program. It is copied here and put back right after
        // the run, before the first check that could leave the test early.
        const TStartupSteps saved = StartupSteps();
        // Takes the place of the login dialog: it sets the operator and reports success, so the
        // start goes on without waiting for input.
        StartupSteps().Login = [] {
            CurUserCode = QStringLiteral("admin");
            CurUserName = QStringLiteral("超级管理员");
            return true;
        };
        StartupSteps().CreateMainWindow = CreateMainWindow;
        const TStartupEnd end = RunStartup(false);
        StartupSteps() = saved;
        QCOMPARE(int(end), int(TStartupEnd::Finished));
        TfrmMain* m = MainForm();
        QVERIFY(m);
        QCOMPARE(tabCaptions(m), QStringList{QStringLiteral("软件首页")});
        QVERIFY(!m->TabStripVisible());
        QCOMPARE(m->windowTitle(), QStringLiteral("岚栎进销存精简版 ") +
                                       GetVersionNo(QCoreApplication::applicationFilePath()) +
                                       QStringLiteral(" - 【我的公司】"));
        // The window state is a set of flags, so the maximised one is tested by itself and others
        // may be set beside it.
        QVERIFY(m->windowState() & Qt::WindowMaximized);
        const QStringList status{QStringLiteral("当前帐套：默认账套"), QStringLiteral("操作员：[admin]超级管理员"),
                                 QStringLiteral("程序版本号：") +
                                     GetFileVersionStr(QCoreApplication::applicationFilePath()),
                                 QStringLiteral("单机版")};
        // The four labels are read by object name in the order of the expected list; the last
        // shows the edition, which follows from the file engine set by the fixture.
        QStringList shown;
        for (const char* n : {"sbAccountSet", "sbOperator", "sbVersion", "sbEdition"})
            shown << m->sbMain->findChild<QLabel*>(QLatin1String(n))->text();
        QCOMPARE(shown, status);
    }

    // --- menu -------------------------------------------------------------------------

    // Every item of the menu has its row in the rights template, under its
    // top menu, and every menu row of the template names an item.
    void menuMatchesRightsTemplate()
    {
        // The check runs both ways. For every item of the definition the rights row is looked up;
        // then the rows of the template are looked up among the items. The two counts are compared
        // as well, so a doubled row would be found too.
        MainFixture f;
        QVERIFY(f.connected);
        QHash<QString, int> topKey;
        QHash<QString, QString> topOf;
        QString top;
        QStringList named;
        // The list is read in order: a top menu comes before its items, and the variable top holds
        // the latest one seen. An item's parent is therefore known, with its key, by the time its
        // row is checked.
        for (const TMenuItemDef& d : MainMenuItems()) {
            if (d.kind == TMenuKind::Separator)
                continue;
            const QString name = QString::fromUtf16(d.name);
            named << name;
            if (d.kind == TMenuKind::Top)
                top = name;
            else
                topOf.insert(name, top);
            // UpKey of an item must be the MainKey of its top menu, while a top menu itself has
            // UpKey 0. Caption and IfForm are compared for both.
            QSqlQuery q = dm->ADOCon.Exec(
                QStringLiteral("SELECT MainKey, UpKey, ModuleChName, IfForm FROM ZlFunModule WHERE ModuleEnName = :n"),
                {{QStringLiteral("n"), name}});
            QVERIFY2(q.next(), qPrintable(name + QStringLiteral(" has no rights row")));
            QCOMPARE(q.value(2).toString(), QString::fromUtf16(d.caption));
            QCOMPARE(q.value(3).toInt(), 1);
            if (d.kind == TMenuKind::Top) {
                QCOMPARE(q.value(1).toInt(), 0);
                topKey.insert(name, q.value(0).toInt());
            } else {
                QVERIFY2(q.value(1).toInt() == topKey.value(topOf.value(name)), qPrintable(name));
            }
        }
        // Only keys below 1000 are taken as menu rows; template rows with higher keys are left out
        // of the comparison.
        QSqlQuery rows = dm->ADOCon.Exec(QStringLiteral("SELECT ModuleEnName FROM ZlFunModule WHERE MainKey < 1000"));
        int n = 0;
        while (rows.next()) {
            ++n;
            QVERIFY2(named.contains(rows.value(0).toString()), qPrintable(rows.value(0).toString()));
        }
        QCOMPARE(n, named.size());
        // The built-in operator holds every menu right.
        QCOMPARE(dm->ADOCon.Scalar(QStringLiteral("SELECT count(*) FROM ZlUserModule WHERE UserCode = 'admin' "
                                                  "AND MainKey < 1000 AND CanPop = 1")).toInt(),
                 named.size());
    }

    // The operator's rights on the real menu; items whose page is not part of
    // the program stay hidden and disabled whatever the rights say.
    void menuRights_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("denied row") << "mmCKJH" << true << false;
        QTest::newRow("allowed row") << "mmSXCH" << true << true;
        // Only the value 1 grants the right: a 2 leaves the item visible but disabled, just like
        // the 0 of the denied row.
        QTest::newRow("CanPop 2 is no right") << "mmSXTH" << true << false;
        QTest::newRow("no row keeps its state") << "mmRKDJ" << true << true;
        QTest::newRow("page not built, allowed") << "mmCKTH" << false << false;
        QTest::newRow("the log, by its right") << "mmLog" << true << true;
        QTest::newRow("main window's own command") << "mmClose" << true << true;
        QTest::newRow("dialog not built") << "N65" << false << false;
    }
    // Visibility and enabling have separate causes. A page or dialog that is not there hides its
    // item, while a denied right leaves the item visible and disables it.
    void menuRights()
    {
        QFETCH(QString, item);
        QFETCH(bool, visible);
        QFETCH(bool, enabled);
        MainFixture f;
        f.exec(QStringLiteral("INSERT INTO ZlUserInfo (UserCode, UserName, UseState) VALUES ('op1', '张三', 1)"));
        // Copies the rights template for op1 with one variation per data row: 0 for mmCKJH, 2 for
        // mmSXTH, 1 for the others, and no row at all for mmRKDJ.
        f.exec(QStringLiteral("INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, "
                              "CanPop) SELECT 'op1', MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, "
                              "CASE ModuleEnName WHEN 'mmCKJH' THEN 0 WHEN 'mmSXTH' THEN 2 ELSE 1 END "
                              "FROM ZlFunModule WHERE ModuleEnName <> 'mmRKDJ'"));
        for (const char* c : {"TfrmCKJH", "TfrmSXCH", "TfrmSXTH", "TfrmSPRK", "TfrmSysLog"})
            f.page(QLatin1String(c), QLatin1String(c));
        // mmCKTH's page and the about dialog are not part of this program.
        f.page(QStringLiteral("TfrmCKTH"), TPageFactory());
        f.command(QStringLiteral("TfrmAbout"), TMenuCommand());
        // Changed before the window is built, as the menu takes the rights of the operator current
        // at that time.
        CurUserCode = QStringLiteral("op1");
        TfrmMain* m = f.main();
        QAction* a = m->MenuItem(item);
        QVERIFY(a);
        QCOMPARE(a->isVisible(), visible);
        QCOMPARE(a->isEnabled(), enabled);
        // Choosing it opens a page only when it is there and enabled.
        m->ItemClick(item);
        const QString target = QString::fromUtf16(FindMenuItem(item)->target);
        // A page is expected only behind a usable item whose target is a page class. An item such
        // as mmClose may be used but runs a command of the window, so there is no page to find.
        QCOMPARE(m->OpenPage(target) != nullptr, visible && enabled && target.startsWith(u"Tfrm"));
    }

    // The visibility of a top menu follows from its items: it shows when at least one item other
    // than a separator shows.
    void menuTopsAndCaptions()
    {
        MainFixture f;
        f.page(QStringLiteral("TfrmCKJH"), QStringLiteral("采购入库单管理"));
        TfrmMain* m = f.main();
        QStringList tops;
        for (QAction* t : m->MainMenu->actions()) {
            tops << t->menu()->objectName();
            // A menu shows once one of its items does.
            bool any = false;
            // Separators are left out; a menu holding nothing else visible would otherwise count
            // as filled.
            for (QAction* i : t->menu()->actions())
                any = any || (!i->isSeparator() && i->isVisible());
            QVERIFY2(t->isVisible() == any, qPrintable(tops.last()));
        }
        QCOMPARE(tops, (QStringList{"mmSystem", "mmBaseInfo", "mmTrade", "mmStore", "mmFinance", "mmDetailReport",
                                    "mmCountReport", "mmHelp"}));
        QVERIFY(m->MenuItem(QStringLiteral("mmTrade")) == nullptr); // top menus are not items
        // The third menu, mmTrade, must show, because the page registered above gives it at least
        // one visible item.
        QVERIFY(m->MainMenu->actions()[2]->isVisible());
        // Written in lower case on purpose: the lookup ignores case, while the action keeps the
        // name mmCKJH, under which findChild finds it below.
        QAction* a = m->MenuItem(QStringLiteral("mmckjh"));
        QVERIFY(a);
        QCOMPARE(a->text(), QStringLiteral("采购入库单管理"));
        QCOMPARE(a->parent(), m);
        QCOMPARE(m->findChild<QAction*>(QStringLiteral("mmCKJH")), a);
    }

    // Messages of the main window's own commands.
    void menuCommands_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QStringList>("messages");
        // An empty value means that the key is not in the settings file, as the declined and the
        // refused commands must leave it.
        QTest::addColumn<QString>("dbType"); // [SysSet] DBType afterwards
        QTest::newRow("server settings on a file account set")
            << "mmNetConne" << QList<bool>{} << QStringList{QStringLiteral("单机版不需设置服务器连接信息。")} << "";
        QTest::newRow("to the server edition")
            << "N3" << QList<bool>{true}
            << QStringList{QStringLiteral("提示：升级到网络版之前请您确认是否已经联系了岚栎软件并获得了网络版服务器端管理程序,是否现在就升级？"),
                           QStringLiteral("已成功升级到网络版，请重新启动软件。")}
            << "929";
        // The same question as above but answered no: no success message follows and DBType is not
        // written.
        QTest::newRow("to the server edition, declined")
            << "N3" << QList<bool>{false}
            << QStringList{QStringLiteral("提示：升级到网络版之前请您确认是否已经联系了岚栎软件并获得了网络版服务器端管理程序,是否现在就升级？")}
            << "";
        QTest::newRow("to the file edition")
            << "N13" << QList<bool>{true}
            << QStringList{QStringLiteral("提示：转换到单机版后数据不会自动同步，需重新录入，是否现在就转换？"),
                           QStringLiteral("已成功转换为单机版，请重新启动软件。")}
            << "326";
    }
    void menuCommands()
    {
        QFETCH(QString, item);
        QFETCH(QList<bool>, answers);
        QFETCH(QStringList, messages);
        QFETCH(QString, dbType);
        MainFixture f;
        TfrmMain* m = f.main();
        ModalDriver boxes;
        boxes.answers = answers;
        m->MenuItem(item)->trigger(); // hidden items are triggered directly
        QCOMPARE(boxes.messages(), messages);
        // Opened after the command has run, so the value is read from what was really written to
        // the file.
        TIniFile ini(SettingsFilePath(AppPath));
        QCOMPARE(ini.ReadString(QStringLiteral("SysSet"), QStringLiteral("DBType"), QString()), dbType);
    }

    // Leaving the program: the exit dialog may keep the window; the restart
    // starts the program anew whatever it answers; the updater asks nothing.
    void leaving()
    {
        // Three ways out are tried in turn: mmOut, which obeys the exit question, N9, which asks
        // but goes on regardless, and mmUpdate, which does not ask. The counters run on through
        // the whole test, so each step checks the change since the last.
        MainFixture f;
        f.page(QStringLiteral("TfrmUI"), TPageFactory()); // a window without the home page
        f.page(QStringLiteral("TfrmA"), QStringLiteral("A"));
        TfrmMain* m = f.main();
        m->show();
        int asked = 0;
        // Answers that the window is to stay and counts how often it was asked.
        TfrmMain::ConfirmExit = [&asked] {
            ++asked;
            return false;
        };
        QStringList started;
        int quits = 0;
        // Shell() hands out the program's own functions by reference. They are copied and
        // replaced, so that no process is started and the test program itself does not quit; the
        // copy is put back at the end.
        const TfrmMain::TShell saved = TfrmMain::Shell();
        TfrmMain::Shell().startDetached = [&started](const QString& program, const QStringList& args) {
            // Program and arguments are joined by a bar, so a start without arguments ends in a
            // bare bar.
            started << (program + u'|' + args.join(u' '));
            return true;
        };
        TfrmMain::Shell().quit = [&quits] { ++quits; };

        m->ItemClick(QStringLiteral("mmOut"));
        QCOMPARE(asked, 1);
        QVERIFY(m->isVisible());
        QCOMPARE(quits, 0);

        m->ItemClick(QStringLiteral("N9"));
        QCOMPARE(asked, 2);
        // The program starts itself anew, without arguments, although the exit question was
        // answered no.
        QCOMPARE(started, QStringList{QCoreApplication::applicationFilePath() + u'|'});
        QCOMPARE(quits, 1);
        // The connection must be closed on the way out, as the newly started program will open the
        // same account set.
        QVERIFY(!dm->ADOCon.Connected());

        // The updater, on a window that was never asked to close.
        delete m;
        started.clear();
        // The restart closed the connection; the second window needs it open again.
        dm->ConnToAccess();
        m = f.main();
        m->show();
        m->ShowMPIForm(QStringLiteral("TfrmA"));
        m->MenuItem(QStringLiteral("mmUpdate"))->trigger();
        // Still 2, the count left by the restart: the updater did not ask. The open page is closed
        // all the same.
        QCOMPARE(asked, 2);
        QCOMPARE(m->MainPage->count(), 0);
        QCOMPARE(started, QStringList{AppPath + QStringLiteral("Update.exe|zorvatem")});
        QCOMPARE(quits, 2);
        QVERIFY(!dm->ADOCon.Connected());
        TfrmMain::Shell() = saved;
    }

    // --- reminder panel ----------------------------------------------------------------

    void reminderPanel_data()
    {
        // For SysTip 0 means on and 1 means off. Even when it is on, the panel stays hidden if
        // there is nothing to report.
        QTest::addColumn<int>("sysTip");
        QTest::addColumn<bool>("documents");
        QTest::addColumn<bool>("shown");
        QTest::newRow("counts") << 0 << true << true;
        QTest::newRow("all counts zero") << 0 << false << false;
        QTest::newRow("switched off") << 1 << true << false;
    }
    void reminderPanel()
    {
        QFETCH(int, sysTip);
        QFETCH(bool, documents);
        QFETCH(bool, shown);
        QStringList sql;
        if (documents)
            sql = QStringList{
                // two unreviewed purchases, one settled
                QStringLiteral("INSERT INTO CKJH (BillCode, IsSH, BillMoney, NotGetMoney, GetedMoney) "
                               "VALUES ('JH.20260101-00001', 0, 100000, 0, 0)"),
                QStringLiteral("INSERT INTO CKJH (BillCode, IsSH, BillMoney, NotGetMoney, GetedMoney) "
                               "VALUES ('JH.20260101-00002', 0, 100000, 0, 100000)"),
                // a reviewed sale not fully settled
                QStringLiteral("INSERT INTO SXCH (BillCode, IsSH, BillMoney, NotGetMoney, GetedMoney) "
                               "VALUES ('SX.20260101-00001', 1, 50000, 10000, 30000)"),
                QStringLiteral("INSERT INTO SPRK (BillCode, IsSH) VALUES ('RK.20260101-00001', 0)"),
                QStringLiteral("INSERT INTO JHFK (BillCode, IsSH) VALUES ('FK.20260101-00001', 0)"),
                QStringLiteral("INSERT INTO JHFK (BillCode, IsSH) VALUES ('FK.20260101-00002', 0)"),
                QStringLiteral("INSERT INTO JHFK (BillCode, IsSH) VALUES ('FK.20260101-00003', 1)"),
            };
        // The counts are globals and may hold values from an earlier test. Zeroing these five
        // makes sure that the numbers seen come from the rows above.
        gWaitShCKJH = gWaitPayCKJH = gWaitPaySXCH = gWaitShSPRK = gWaitShJHFK = 0;
        MainFixture f(QStringLiteral("[SysSet]\nSysTip=%1\nStartWarning=0\nFirstRun=1\n").arg(sysTip).toUtf8(), sql);
        TfrmMain* m = f.main();
        m->show();
        QCOMPARE(m->Panel1->isVisible(), shown);
        // The timer drives the rise of the panel, so it has to run exactly when the panel is
        // shown.
        QCOMPARE(m->Timer1->isActive(), shown);
        if (!shown)
            return;
        // Two purchases are unreviewed, but the second has its 100000 paid, so one waits for
        // settlement. The sale has 10000 and 30000 against 50000, which leaves 10000 open, so it
        // counts as one. Of the three payments the reviewed one is left out, giving 2.
        const QHash<QString, QString> expected{
            {"lbWaitShSXCH", "0"}, {"lbWaitShSXTH", "0"}, {"lbWaitPaySXCH", "1"}, {"lbWaitPaySXTH", "0"},
            {"lbWaitShCKJH", "2"}, {"lbWaitShCKTH", "0"}, {"lbWaitPayCKJH", "1"}, {"lbWaitPayCKTH", "0"},
            {"lbWaitShSPRK", "1"}, {"lbWaitShSPCK", "0"}, {"lbWaitShKCPD", "0"}, {"lbWaitShSXSK", "0"},
            {"lbWaitShJHFK", "2"},
        };
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            auto* l = m->Panel1->findChild<QLabel*>(it.key());
            QVERIFY2(l, qPrintable(it.key()));
            QCOMPARE(l->text(), it.value());
        }
        // It rises from the lower right corner in steps of 10 to 250 pixels.
        QCOMPARE(m->Panel1->height(), 0);
        int steps = 0;
        // The timer's handler is called directly instead of waiting for real ticks; the limit of
        // 100 ends the loop if the panel should not stop.
        while (m->Timer1->isActive() && steps < 100) {
            m->Timer1Timer();
            ++steps;
        }
        QCOMPARE(m->Panel1->height(), 250);
        QCOMPARE(steps, 26); // 25 steps up and the one that stops
        // The panel is 257 wide and keeps 20 from the right edge; vertically its full height of
        // 250 ends 40 above the status bar.
        QCOMPARE(m->Panel1->x(), m->width() - 257 - 20);
        QCOMPARE(m->Panel1->y(), m->height() - 250 - m->sbMain->height() - 40);
    }

    // Every count shows whole, however many digits it has: no label of a
    // row overlaps another, and the panel widens when it must.
    void reminderCountsFit_data()
    {
        QTest::addColumn<int>("left");  // 待结算采购单
        QTest::addColumn<int>("right"); // 待结算退货单
        QTest::addColumn<bool>("wider");
        QTest::newRow("one digit") << 2 << 1 << false;
        QTest::newRow("five digits") << 17000 << 3 << true;
        QTest::newRow("seven digits on both sides") << 1234567 << 7654321 << true;
    }
    void reminderCountsFit()
    {
        // The widths are checked by geometry, not by looks: every label inside the panel, every
        // count inside its own label, and no two labels crossing.
        QFETCH(int, left);
        QFETCH(int, right);
        QFETCH(bool, wider);
        MainFixture f("[SysSet]\nSysTip=0\nStartWarning=0\nFirstRun=1\n");
        // Set after the fixture has connected and before the window is built, so these numbers are
        // the ones displayed; no documents have to be stored for them.
        gWaitPayCKJH = left;
        gWaitPayCKTH = right;
        TfrmMain* m = f.main();
        // The window as the operator sees it: maximised on the screen.
        m->show();
        QVERIFY(QTest::qWaitForWindowExposed(m));
        // Runs the rise to its end, as the geometry checks need the panel at its full height.
        while (m->Timer1->isActive())
            m->Timer1Timer();
        QCOMPARE(m->Panel1->findChild<QLabel*>(QStringLiteral("lbWaitPayCKJH"))->text(), QString::number(left));
        // 257 is the normal width. One digit must fit within it, while five digits must push the
        // panel wider.
        QCOMPARE(m->Panel1->width() > 257, wider);
        // Inside the window, at its lower right.
        const QRect panel = m->Panel1->geometry();
        // Put together beforehand so that a failure reports the real positions and sizes.
        const QString where = QStringLiteral("panel %1,%2 %3x%4 in a window %5x%6")
                                  .arg(panel.x()).arg(panel.y()).arg(panel.width()).arg(panel.height())
                                  .arg(m->width()).arg(m->height());
        QVERIFY2(m->rect().contains(panel), qPrintable(where));
        // Only direct children share the panel's coordinates, so their rectangles can be compared
        // with each other as they are.
        const QList<QLabel*> labels = m->Panel1->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
        for (QLabel* l : labels) {
            const QString what = l->text() + QStringLiteral(" at %1,%2").arg(l->x()).arg(l->y());
            QVERIFY2(m->Panel1->rect().contains(l->geometry()), qPrintable(what));
            // A label can lie well inside the panel and still cut off its number, so the width of
            // the text is measured against the room the label has.
            if (l->objectName().startsWith(QStringLiteral("lbWait")))
                QVERIFY2(l->fontMetrics().horizontalAdvance(l->text()) <= l->contentsRect().width(), qPrintable(what));
            for (QLabel* other : labels)
                QVERIFY2(other == l || !other->geometry().intersects(l->geometry()),
                         qPrintable(what + QStringLiteral(" overlaps ") + other->text()));
        }
        // The title bar spans the panel, its "X" at the right end.
        QCOMPARE(m->SpeedButton1->mapTo(m->Panel1, QPoint(m->SpeedButton1->width(), 0)).x(), m->Panel1->width() - 1);
    }

    void reminderLinks()
    {
        MainFixture f("[SysSet]\nSysTip=0\nStartWarning=0\nFirstRun=1\n",
                      {QStringLiteral("INSERT INTO CKJH (BillCode, IsSH) VALUES ('JH.20260101-00001', 0)")});
        // Takes the right away after connecting but before the window is created, so the menu and
        // the count's link are built with mmCKJH denied.
        f.exec(QStringLiteral("UPDATE ZlUserModule SET CanPop = 0 WHERE ModuleEnName = 'mmCKJH'"));
        f.page(QStringLiteral("TfrmCKJH"), QStringLiteral("采购入库单管理"));
        f.page(QStringLiteral("TfrmSPRK"), QStringLiteral("其它入库单据管理"));
        // mmCKTH's page is not part of this program.
        f.page(QStringLiteral("TfrmCKTH"), TPageFactory());
        TfrmMain* m = f.main();
        m->show();
        QVERIFY(QTest::qWaitForWindowExposed(m));
        // The labels can be clicked only once the panel has risen.
        while (m->Timer1->isActive())
            m->Timer1Timer();
        ModalDriver boxes;
        auto* ckjh = m->Panel1->findChild<QLabel*>(QStringLiteral("lbWaitShCKJH"));
        auto* ckth = m->Panel1->findChild<QLabel*>(QStringLiteral("lbWaitShCKTH"));
        auto* sprk = m->Panel1->findChild<QLabel*>(QStringLiteral("lbWaitShSPRK"));
        QCOMPARE(ckjh->text(), QStringLiteral("1"));

        // A count whose item the operator may not use refuses.
        QTest::mouseClick(ckjh, Qt::LeftButton);
        QCOMPARE(boxes.messages(), QStringList{QStringLiteral("对不起，您没有查看该应用的权限，请与管理员联系。")});
        QCOMPARE(m->OpenPage(QStringLiteral("TfrmCKJH")), nullptr);
        // A count whose list is not part of the program is no link.
        QCOMPARE(ckth->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(!ckth->font().underline());
        QTest::mouseClick(ckth, Qt::LeftButton);
        // Still the one box from the denied count: the click on the label without a page brought
        // no message.
        QCOMPARE(boxes.shown.size(), 1);
        // An allowed one opens its list.
        QVERIFY(sprk->font().underline());
        QTest::mouseClick(sprk, Qt::LeftButton);
        QVERIFY(m->OpenPage(QStringLiteral("TfrmSPRK")));

        // "刷新" counts again.
        f.exec(QStringLiteral("INSERT INTO CKJH (BillCode, IsSH) VALUES ('JH.20260101-00002', 0)"));
        // The new document is not seen by itself; the click counts again, raising 1 to 2, and
        // leaves the panel open.
        QTest::mouseClick(m->Label42, Qt::LeftButton);
        QCOMPARE(ckjh->text(), QStringLiteral("2"));
        QVERIFY(m->Panel1->isVisible());

        // "X" hides the panel; "不再提醒" also switches it off from the next start.
        QTest::mouseClick(m->SpeedButton1, Qt::LeftButton);
        QVERIFY(!m->Panel1->isVisible());
        // Showing the form again brings the panel back, so the "X" hides it only for the moment
        // and writes no setting.
        m->FormShow();
        QVERIFY(m->Panel1->isVisible());
        QTest::mouseClick(m->Label8, Qt::LeftButton);
        QVERIFY(!m->Panel1->isVisible());
        // The fixture wrote 0 and the default is 0 too, so a 1 can only come from the click.
        QCOMPARE(TIniFile(SettingsFilePath(AppPath)).ReadInteger(QStringLiteral("SysSet"), QStringLiteral("SysTip"), 0),
                 1);
    }

    // The sales return and stock lists open from their menu items and from
    // their reminder counts.
    void stockListsOpen_data()
    {
        QTest::addColumn<QString>("menuItem"); // empty: the reminder label
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("pageClass");
        QTest::addColumn<QString>("caption");
        // One entry per list with the labels leading to it. The loop turns it into one data row
        // for the menu and one per label, so mmSXTH gives three rows and the others two.
        const struct {
            const char* item;
            const char* cls;
            const char16_t* caption;
            QStringList labels;
        } lists[] = {
            {"mmSXTH", "TfrmSXTH", u"销售退货单管理", {QStringLiteral("lbWaitShSXTH"), QStringLiteral("lbWaitPaySXTH")}},
            {"mmRKDJ", "TfrmSPRK", u"其它入库单管理", {QStringLiteral("lbWaitShSPRK")}},
            {"mmCKDJ", "TfrmSPCK", u"其它出库单管理", {QStringLiteral("lbWaitShSPCK")}},
            {"mmKCPD", "TfrmKCPD", u"商品库存盘点单管理", {QStringLiteral("lbWaitShKCPD")}},
        };
        for (const auto& l : lists) {
            const QString cls = QString::fromLatin1(l.cls), caption = QString::fromUtf16(l.caption);
            QTest::addRow("menu %s", l.item) << QString::fromLatin1(l.item) << QString() << cls << caption;
            for (const QString& label : l.labels)
                QTest::addRow("reminder %s", qPrintable(label)) << QString() << label << cls << caption;
        }
    }
    // No page is registered here, so the program's own page classes are opened; the class name and
    // the caption at the end confirm which one came.
    void stockListsOpen()
    {
        QFETCH(QString, menuItem);
        QFETCH(QString, label);
        QFETCH(QString, pageClass);
        QFETCH(QString, caption);
        // One unreviewed document is needed because the panel stays hidden when the counts are all
        // zero, and its labels could then not be clicked. The other counts are links even at 0.
        MainFixture f("[SysSet]\nSysTip=0\nStartWarning=0\nFirstRun=1\n",
                      {QStringLiteral("INSERT INTO SXTH (BillCode, IsSH) VALUES ('ST.20260101-00001', 0)")});
        TfrmMain* m = f.main();
        m->show();
        QVERIFY(QTest::qWaitForWindowExposed(m));
        if (!menuItem.isEmpty()) {
            QAction* a = m->MenuItem(menuItem);
            QVERIFY(a && a->isEnabled());
            a->trigger();
        } else {
            while (m->Timer1->isActive())
                m->Timer1Timer();
            auto* l = m->Panel1->findChild<QLabel*>(label);
            QVERIFY2(l, qPrintable(label));
            QVERIFY(l->font().underline());
            QTest::mouseClick(l, Qt::LeftButton);
        }
        QWidget* page = m->OpenPage(pageClass);
        QVERIFY(page);
        QCOMPARE(m->ActivePage(), page);
        QCOMPARE(QString::fromLatin1(page->metaObject()->className()), pageClass);
        QCOMPARE(page->windowTitle(), caption);
        // Opening the real page must not bring up an error or any other dialog.
        QVERIFY(f.unexpected.shown.isEmpty());
    }

    // --- the application guard ----------------------------------------------------------

    void guardShowsEscapedException_data()
    {
        // The number selects what the object throws: the program's database error, its file error,
        // a standard exception, or a value that is no exception class at all.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("database error") << 0 << QStringLiteral("no such table: ZlNone");
        QTest::newRow("file not written") << 1 << QStringLiteral("文件 SysSet.ini 无法写入。");
        QTest::newRow("standard exception") << 2 << QStringLiteral("非法参数");
        QTest::newRow("anything else") << 3 << QStringLiteral("未知错误。");
    }
    void guardShowsEscapedException()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        // An object whose event handler throws, reached through the event system.
        struct Thrower : QObject {
            int kind = 0;
            bool event(QEvent* e) override
            {
                // Other events take their normal course, so only the event sent by the test makes
                // the object throw.
                if (e->type() != QEvent::User)
                    return QObject::event(e);
                switch (kind) {
                case 0:
                    throw EDatabaseError(QStringLiteral("no such table: ZlNone"));
                case 1:
                    throw EFileWriteError(QStringLiteral("文件 SysSet.ini 无法写入。"));
                case 2:
                    throw std::invalid_argument("非法参数");
                default:
                    // An int has no message to show, so the guard must fall back to its general
                    // text.
                    throw 42;
                }
            }
        } thrower;
        thrower.kind = kind;
        ModalDriver boxes;
        bool after = false;
        // The throw passes up through sendEvent to the guard, which shows one box and returns
        // false. The statement after the send must not run, which the flag after proves.
        QVERIFY(!GuardedCall([&] {
            QEvent e(QEvent::User);
            QCoreApplication::sendEvent(&thrower, &e);
            after = true;
        }));
        QVERIFY(!after);
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].title, QStringLiteral("错误提示"));
        QCOMPARE(boxes.shown[0].message, message);
        // A call that ends normally returns true and adds no box.
        QVERIFY(GuardedCall([] {}));
        QCOMPARE(boxes.shown.size(), 1);
    }

    // A menu item whose page fails to open: the error box, no tab, and the
    // program goes on.
    void failingPageOpensNothing()
    {
        MainFixture f;
        f.home();
        // The return type is written out because the body only throws; it would otherwise be
        // deduced as void and not fit a page factory.
        f.page(QStringLiteral("TfrmCKJH"), []() -> QWidget* { throw EDatabaseError(QStringLiteral("打开数据失败")); });
        f.page(QStringLiteral("TfrmSXCH"), QStringLiteral("销售出库单管理"));
        int shown = 0;
        f.command(QStringLiteral("TfrmSysSet"), [](int) { throw std::runtime_error("boom"); });
        // Keeps the list type handed over by the menu item, so one command can serve several name
        // lists.
        f.command(QStringLiteral("TfrmGroup"), [&shown](int type) { shown = type; });
        TfrmMain* m = f.main();
        ModalDriver boxes;
        QString plain;
        // Collects the text of a plain message box separately, since the settings dialog's failure
        // is reported that way and not through the guard's own box.
        boxes.onDialog = [&plain](QDialog& d) {
            if (auto* b = qobject_cast<QMessageBox*>(&d))
                plain = b->text();
            return int(QDialog::Accepted);
        };
        m->MenuItem(QStringLiteral("mmCKJH"))->trigger();
        QCOMPARE(boxes.messages(), QStringList{QStringLiteral("打开数据失败")});
        // Only the home page is left: the failed page has neither a tab nor an entry for its
        // class, so a later attempt would start afresh.
        QCOMPARE(m->MainPage->count(), 1);
        QCOMPARE(m->OpenPage(QStringLiteral("TfrmCKJH")), nullptr);
        m->ItemClick(QStringLiteral("mmSXCH"));
        QVERIFY(m->OpenPage(QStringLiteral("TfrmSXCH")));

        // The settings dialog reports a failure of its own in a plain message.
        m->ItemClick(QStringLiteral("mmSysSet"));
        QCOMPARE(plain, QStringLiteral("打开窗体失败。"));
        // One box for the failed page and one for the settings dialog; opening the sales list in
        // between added none.
        QCOMPARE(boxes.shown.size(), 2);
        // A name list gets its list type.
        m->ItemClick(QStringLiteral("mmDW"));
        QCOMPARE(shown, 6);
        m->ItemClick(QStringLiteral("mmInOutType"));
        QCOMPARE(shown, 4);
    }

    // --- first painting ----------------------------------------------------------------

    void stockWarningAtFirstPaint_data()
    {
        // A limit of 0 means that there is none, so 500 with an upper limit of 0 is fine. The
        // limits themselves are allowed: 20 with an upper limit of 20 gives no warning, 21 does.
        QTest::addColumn<int>("startWarning");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("warned");
        QTest::newRow("below the lower limit") << 1 << 10 << 0 << 5 << true;
        QTest::newRow("no upper limit") << 1 << 10 << 0 << 500 << false;
        QTest::newRow("above the upper limit") << 1 << 0 << 20 << 21 << true;
        QTest::newRow("at a limit") << 1 << 10 << 20 << 20 << false;
        QTest::newRow("switched off") << 0 << 10 << 0 << 5 << false;
    }
    void stockWarningAtFirstPaint()
    {
        QFETCH(int, startWarning);
        QFETCH(int, low);
        QFETCH(int, high);
        QFETCH(int, count);
        QFETCH(bool, warned);
        const QString ins = QStringLiteral("INSERT INTO ZlSpInfo (SpCode, SpName, SpLow, SpHi, SpCount) "
                                           "VALUES ('%1', '%2', %3, %4, %5)");
        // Limits and counts are given in whole pieces and stored times 10000, so a count of 5
        // becomes 50000. FirstRun=0 also brings the start tip, which is needed to check the order.
        // The second goods has no limits and must stay out of the list.
        MainFixture f(QStringLiteral("[SysSet]\nSysTip=1\nStartWarning=%1\nFirstRun=0\n").arg(startWarning).toUtf8(),
                      {ins.arg("S00001", "螺丝").arg(low * 10000).arg(high * 10000).arg(count * 10000),
                       ins.arg("S00002", "螺母").arg(0).arg(0).arg(7 * 10000)});
        QStringList order;
        // Stands in for the tip dialog and only notes when it was called.
        f.command(QStringLiteral("TfrmStartTip"), [&order](int) { order << QStringLiteral("tip"); });
        ModalDriver boxes;
        QStringList listed;
        QString title;
        // Notes the dialog's name, copies its title and the first column of its list while it is
        // open, and then closes it by its own button.
        boxes.onDialog = [&](QDialog& d) {
            order << d.objectName();
            if (auto* w = qobject_cast<TfrmShowStockWarning*>(&d)) {
                title = w->windowTitle();
                for (int r = 0; r < w->DBGrid->model()->rowCount(); ++r)
                    listed << w->DBGrid->model()->index(r, 0).data().toString();
                w->btnYes->click();
            }
            return d.result();
        };
        TfrmMain* m = f.main();
        m->show();
        QVERIFY(QTest::qWaitForWindowExposed(m));
        // The warning and the tip come after the painting, so the test waits until the first-run
        // mark is set instead of checking at once.
        QTRY_VERIFY(gFirstRun == 1);
        QCOMPARE(gPendingStockWarning, 0);
        // The stock warning has to come before the tip; without a warning the tip comes alone.
        QCOMPARE(order, warned ? (QStringList{"frmShowStockWarning", "tip"}) : QStringList{"tip"});
        QCOMPARE(listed, warned ? QStringList{"S00001"} : QStringList{});
        QCOMPARE(title, warned ? QStringLiteral("库存警报") : QString());

        // Later paintings look for nothing again.
        f.exec(QStringLiteral("UPDATE ZlSpInfo SET SpCount = 1, SpLow = 50000"));
        m->repaint();
        // Leaves time for anything a repaint might have put off until later.
        QTest::qWait(20);
        QCOMPARE(order.size(), warned ? 2 : 1);
    }

    // The dialog's export refuses an empty list and writes the StockWarning sheet.
    void stockWarningExport()
    {
        MainFixture f;
        ModalDriver boxes;
        // A count of 5 against a lower limit of 10, both stored times 10000.
        f.exec(QStringLiteral("INSERT INTO ZlSpInfo (SpCode, SpName, SpLow, SpHi, SpCount) "
                              "VALUES ('S00001', '螺丝', 100000, 0, 50000)"));
        // This runs the query behind the dialog's list and tells whether it found goods, so it has
        // to come before the dialog is built.
        QVERIFY(dm->IfShowStockWarning());
        TfrmShowStockWarning dlg;
        const QString file = f.app.file(QStringLiteral("warn.xlsx"));
        // Answers the save dialog with the chosen file name and rejects any other dialog that may
        // open.
        boxes.onDialog = [&](QDialog& d) {
            if (auto* fd = qobject_cast<QFileDialog*>(&d)) {
                fd->selectFile(file);
                return int(QDialog::Accepted);
            }
            return int(QDialog::Rejected);
        };
        boxes.answers = {false}; // do not open the file
        dlg.BitBtn1->click();
        QCOMPARE(boxes.messages().last(), QStringLiteral("文件已经成功导出，是否现在打开该文件？"));

        // The sheet holds the grid's columns and the goods under its limit.
        const auto book = OpenWorkbook(file);
        QCOMPARE(book->SheetNames(), QStringList{QStringLiteral("StockWarning")});
        const TSheetTable sheet = SheetTable(book->ReadSheet(0), QStringLiteral("StockWarning"));
        const QStringList titles = VisibleTitles(*dlg.DBGrid);
        QVERIFY(titles.size() >= 9);
        // The sheet takes its headings from the visible columns of the grid, in the same order.
        QCOMPARE(sheet.columns, titles);
        QCOMPARE(sheet.rows.size(), 1);
        // Finds a sheet column by field name in two steps: from the field to its position in the
        // grid, and from there to its place among the visible columns. Hidden columns are not
        // exported, so the two numbers may differ.
        auto cell = [&](const char* field) {
            return sheet.Cell(0, dlg.DBGrid->VisibleColumns().indexOf(dlg.DBGrid->ColumnPosition(QLatin1String(field))));
        };
        QCOMPARE(cell("SpCode").AsText(), QStringLiteral("S00001"));
        QCOMPARE(cell("SpName").AsText(), QStringLiteral("螺丝"));
        // The amounts must be real numbers and not text, in whole units: the stored 100000 is
        // written as 10.
        QCOMPARE(cell("SpLow").type, TCellType::Number);
        QCOMPARE(cell("SpLow").number, 10.0);
        QCOMPARE(cell("SpCount").number, 5.0);

        // The same name again is refused.
        const qint64 size = QFileInfo(file).size();
        // The save dialog gives the same name again; an unchanged file size shows that the first
        // export was not overwritten.
        dlg.BitBtn1->click();
        QCOMPARE(boxes.messages().last(), QStringLiteral("文件已经存在，请输入其它的文件名。"));
        QCOMPARE(QFileInfo(file).size(), size);

        // With the record set closed the list has no rows, and the export stops with its message
        // instead of writing a file.
        dm->dsQryShowWarning.Close();
        dlg.BitBtn1->click();
        QCOMPARE(boxes.messages().last(), QStringLiteral("没有数据可导出。"));
    }
};

JXC_TEST(MainWindowTest)

} // namespace tst_MainWindowTest
#include "tst_MainWindowTest.moc"
