// The program on a real desktop: every page fits the main window on a
// screen 768 pixels high, boxes belong to the window that asks them, windows
// stay whole on the screen, titles are shown as written, and files that the
// desktop cannot open are named in a warning.
#include "core/Common.h"
#include "ui/Dialogs.h"
#include "ui/InputPrompt.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "framework/MainMenu.h"
#include "framework/UnitMain.h"
#include "printing/ReportPreview.h"
#include "support/Fixtures.h"
#include "support/ManualFixture.h"
#include "support/ModalDriver.h"
#include "support/ProgramBooks.h"
#include "support/TestRegistry.h"
#include "ui/HelpWindow.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

namespace tst_DesktopTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

const QString kProgram = u"岚栎进销存精简版"_s;

// The main window on a 1366 × 768 or 1024 × 768 screen: a desktop panel and
// the window's own title bar and borders take at most 60 pixels of height
// and 8 of width.
constexpr int kRoomHeight = 768 - 60;
constexpr int kRoomWidth = 1024 - 8;

struct Books : ProgramBooks {
    Books()
    {
        CurUserCode = u"admin"_s;
        CurUserName = u"超级管理员"_s;
    }
};

// The title the desktop shows: Qt appends the application's display name
// when the program has set one of its own.
QString shownTitle(const QWidget& w)
{
    const QString name = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(u"probe"_s);
    const bool own = QGuiApplication::applicationDisplayName() != u"probe"_s;
    QCoreApplication::setApplicationName(name);
    const QString title = w.windowTitle();
    return own && !title.endsWith(QGuiApplication::applicationDisplayName())
               ? title + u" — "_s + QGuiApplication::applicationDisplayName()
               : title;
}

// The frame of a window as the desktop will draw it.
QRect frameRect(const QWidget& w)
{
    const QMargins m = WindowFrameMargins(w);
    return QRect(w.pos(), w.size().grownBy(m));
}

} // namespace

class DesktopTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every page the main menu opens leaves the main window small enough for
    // the screen; a document list's search panel scrolls instead.
    void pagesFitTheScreen_data()
    {
        QTest::addColumn<QString>("item");
        for (const TMenuItemDef& d : MainMenuItems())
            // A hidden item (the log) never opens its page from the menu.
            if (d.kind == TMenuKind::Page && !d.hidden && FindPage(QString::fromUtf16(d.target)))
                QTest::newRow(qPrintable(QString::fromUtf16(d.caption))) << QString::fromUtf16(d.name);
    }
    void pagesFitTheScreen()
    {
        QFETCH(QString, item);
        // The program's document lists are among the pages.
        QVERIFY(FindPage(u"TfrmCKJH"_s) && FindPage(u"TfrmSXCH"_s));
        Books b;
        auto* m = static_cast<TfrmMain*>(CreateMainWindow());
        m->show();
        QVERIFY(QTest::qWaitForWindowExposed(m));
        m->ItemClick(item);
        QWidget* page = m->ActivePage();
        QVERIFY(page);
        QVERIFY2(m->OpenPage(QString::fromUtf16(FindMenuItem(item)->target)), "the item opened its page");
        m->layout()->activate();
        const QSize hint = m->minimumSizeHint().expandedTo(m->layout()->minimumSize()).expandedTo(m->minimumSize());
        QVERIFY2(hint.height() <= kRoomHeight, qPrintable(u"%1 needs %2 pixels of height"_s.arg(item).arg(hint.height())));
        QVERIFY2(hint.width() <= kRoomWidth, qPrintable(u"%1 needs %2 pixels of width"_s.arg(item).arg(hint.width())));
        // A search panel too high for the page scrolls.
        if (auto* scroll = page->findChild<QScrollArea*>(u"sbQuery"_s))
            QVERIFY(scroll->minimumSizeHint().height() < scroll->widget()->minimumSizeHint().height());
    }

    // A box or prompt belongs to the window that asks: the dialog that
    // ExecModal runs, else the active window, else the main window.
    void boxesBelongToTheAskingWindow_data()
    {
        QTest::addColumn<QString>("asker");
        QTest::newRow("editor") << u"editor"_s;
        QTest::newRow("editor inside an editor") << u"nested"_s;
        QTest::newRow("main window") << u"main"_s;
    }
    void boxesBelongToTheAskingWindow()
    {
        QFETCH(QString, asker);
        Books b;
        CreateMainWindow();
        QDialog editor(frmMain);
        editor.setObjectName(u"editor"_s);
        QDialog inner(&editor);
        inner.setObjectName(u"inner"_s);
        QStringList parents; // the owner of every box and prompt shown
        const TModalDriver previous = SetModalDriver([&](QDialog& d) -> int {
            if (&d == &editor && asker == u"nested"_s)
                return ExecModal(inner);
            if (&d == &editor || &d == &inner) {
                ShowWarning(u"名称不能为空。"_s);
                ShowQuestion(u"是否保存？"_s);
                QString v;
                InputQuery(u"类别"_s, u"名称"_s, v);
                return QDialog::Accepted;
            }
            parents << (d.parentWidget() ? d.parentWidget()->objectName() : u"none"_s);
            return QDialog::Accepted;
        });
        const auto restore = qScopeGuard([&] { SetModalDriver(previous); });
        if (asker == u"main"_s) {
            ShowInfo(u"保存成功。"_s);
            QCOMPARE(parents, QStringList{frmMain->objectName()});
        } else {
            ExecModal(editor);
            const QString owner = asker == u"nested"_s ? u"inner"_s : u"editor"_s;
            QCOMPARE(parents, (QStringList{owner, owner, owner}));
        }
    }

    // Windows stay whole on the screen, title bar included; frameless boxes
    // take no frame.
    void windowsStayOnTheScreen_data()
    {
        QTest::addColumn<QRect>("asked"); // relative to the available area's top left
        QTest::addColumn<bool>("frameless");
        QTest::newRow("above the top") << QRect(40, -200, 300, 200) << false;
        QTest::newRow("left and below") << QRect(-50, 5000, 300, 200) << false;
        QTest::newRow("higher than the screen") << QRect(0, 0, 400, 3000) << false;
        QTest::newRow("wider than the screen") << QRect(0, 0, 5000, 100) << false;
        QTest::newRow("frameless past the right") << QRect(5000, 10, 399, 187) << true;
        QTest::newRow("inside") << QRect(20, 20, 300, 200) << false;
    }
    void windowsStayOnTheScreen()
    {
        QFETCH(QRect, asked);
        QFETCH(bool, frameless);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QDialog w(nullptr, frameless ? Qt::Dialog | Qt::FramelessWindowHint : Qt::Dialog);
        w.setMinimumSize(100, 80);
        w.resize(asked.size());
        w.move(area.topLeft() + asked.topLeft());
        KeepOnScreen(w);
        QVERIFY2(area.contains(frameRect(w)), qPrintable(u"%1,%2 %3×%4"_s.arg(w.x()).arg(w.y()).arg(w.width()).arg(w.height())));
        QCOMPARE(WindowFrameMargins(w).isNull(), frameless);
        if (area.contains(QRect(area.topLeft() + asked.topLeft(), asked.size().grownBy(WindowFrameMargins(w))))) {
            QCOMPARE(w.pos(), area.topLeft() + asked.topLeft());
            QCOMPARE(w.size(), asked.size());
        }
    }

    // The print preview, as high as the screen or larger, opens whole on it,
    // its title bar included, over the report dialog that owns it; on a
    // desktop with a window manager the frame is the one it draws.
    void previewOnTheScreen_data()
    {
        QTest::addColumn<int>("extra"); // pixels beyond the available area
        QTest::newRow("as high as the screen") << -48;
        QTest::newRow("larger than the screen") << 300;
    }
    void previewOnTheScreen()
    {
        QFETCH(int, extra);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QDialog owner;
        owner.resize(560, 420);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        TfrmReportPreview preview{TReportDocument(), &owner};
        preview.resize(qMin(1000, area.width() + extra), area.height() + extra);
        QRect shown;
        const TModalDriver previous = SetModalDriver([&](QDialog& d) -> int {
            d.show();
            if (QGuiApplication::platformName() != u"offscreen"_s) {
                // The window manager frames the window once it is mapped.
                QElapsedTimer t;
                t.start();
                while (d.frameGeometry() == d.geometry() && t.elapsed() < 5000)
                    QTest::qWait(20);
                QTest::qWait(300);
                shown = d.frameGeometry();
            } else {
                shown = frameRect(d);
            }
            d.hide();
            return QDialog::Rejected;
        });
        const auto restore = qScopeGuard([&] { SetModalDriver(previous); });
        ExecModal(preview);
        QVERIFY2(area.contains(shown), qPrintable(u"%1,%2 %3×%4"_s.arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())));
    }

    // The start tip opens over a home page that is already on the screen:
    // what the screen shows behind the tip is the home page as it paints.
    void homePageBehindStartTip()
    {
        Books b;
        gFirstRun = 0;
        const auto restore = qScopeGuard([] { gFirstRun = 1; });
        auto* m = static_cast<TfrmMain*>(CreateMainWindow());
        QWidget* home = m->OpenPage(u"TfrmUI"_s);
        QVERIFY(home);
        QImage onScreen, painted;
        b.boxes.onDialog = [&](QDialog& d) {
            if (d.objectName() == u"frmStartTip"_s) {
                const QPoint at = home->mapToGlobal(QPoint(0, 0));
                QScreen* screen = m->screen();
                const qreal dpr = screen->devicePixelRatio();
                onScreen = screen->grabWindow(0, at.x() - screen->geometry().x(), at.y() - screen->geometry().y(),
                                              home->width(), home->height())
                               .toImage()
                               .convertToFormat(QImage::Format_RGB32);
                painted = home->grab().toImage().convertToFormat(QImage::Format_RGB32);
                if (!qFuzzyCompare(dpr, 1.0))
                    painted = painted.scaled(onScreen.size());
            }
            return int(QDialog::Rejected);
        };
        m->show();
        QTRY_VERIFY(gFirstRun == 1);
        QVERIFY(!onScreen.isNull() && onScreen.size() == painted.size());
        qsizetype differ = 0;
        for (int y = 0; y < painted.height(); y += 4)
            for (int x = 0; x < painted.width(); x += 4)
                differ += onScreen.pixel(x, y) != painted.pixel(x, y);
        const qsizetype samples = qsizetype(painted.height() / 4 + 1) * (painted.width() / 4 + 1);
        QVERIFY2(differ * 20 < samples, qPrintable(u"%1 of %2 sampled pixels differ"_s.arg(differ).arg(samples)));
    }

    // Every window the menu opens is titled as written, without the program's
    // name appended by the desktop; the main window names the program once.
    void titlesShownAsWritten()
    {
        Books b;
        auto* m = static_cast<TfrmMain*>(CreateMainWindow());
        QCOMPARE(shownTitle(*m).count(kProgram), 1);
        QStringList wrong;
        int dialogs = 0;
        b.boxes.onDialog = [&](QDialog& d) {
            ++dialogs;
            if (shownTitle(d) != d.windowTitle() || d.windowTitle().contains(kProgram))
                wrong << shownTitle(d);
            return int(QDialog::Rejected);
        };
        for (const TMenuItemDef& d : MainMenuItems()) {
            const QString target = QString::fromUtf16(d.target);
            if (d.kind == TMenuKind::Dialog && target.startsWith(u"Tfrm"_s) && FindMenuCommand(target))
                m->ItemClick(QString::fromUtf16(d.name));
        }
        QVERIFY(dialogs > 0);
        QCOMPARE(wrong, QStringList());
    }

    // "操作手册" opens the manual in the program's own help window, never
    // through the desktop; without the manual it says so.
    void openingTheManual_data()
    {
        QTest::addColumn<bool>("manual");     // the manual is installed
        QTest::addColumn<QString>("message"); // "" for none
        QTest::newRow("no manual") << false << u"没有找到帮助文件。"_s;
        QTest::newRow("opened") << true << QString();
    }
    void openingTheManual()
    {
        QFETCH(bool, manual);
        QFETCH(QString, message);
        Books b;
        auto* m = static_cast<TfrmMain*>(CreateMainWindow());
        QTemporaryDir dir;
        if (manual)
            QVERIFY(WriteSmallManual(dir.path()));
        HelpFile = dir.filePath(u"index.html"_s);
        QStringList opened;
        const TOpenUrlHook previous = SetOpenUrlHook([&](const QUrl& u) {
            opened << u.toLocalFile();
            return true;
        });
        const auto restore = qScopeGuard([&] { SetOpenUrlHook(previous); });
        m->ItemClick(u"N5"_s);
        QCOMPARE(opened, QStringList());
        QCOMPARE(b.boxes.messages(), message.isEmpty() ? QStringList() : QStringList{message});
        if (!message.isEmpty())
            QCOMPARE(b.boxes.shown.first().title, u"系统警告"_s);
        THelpWindow* help = CurrentHelpWindow();
        QCOMPARE(bool(help && help->isVisible()), manual);
        if (help) {
            QCOMPARE(help->CurrentSection(), QString());
            help->close();
            QTRY_VERIFY(!CurrentHelpWindow());
        }
    }
};

JXC_TEST(DesktopTest)

} // namespace tst_DesktopTest
#include "tst_DesktopTest.moc"
