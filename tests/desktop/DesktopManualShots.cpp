// The manual's pictures, taken from the program on this desktop (run by
// scripts/manual, not by CTest): every section of the manual's lists whose
// open field names a window is reached as its open field says, on a small
// account set, and that window saved as shots/<id>.png.
//
//   JXC_MANUAL_SOURCES=docs/manual JXC_MANUAL_SHOTS=build/manual/shots
//     tests/desktop/on-desktop build/tests/desktop_tests ManualShots
//
// Without the two variables the class does nothing. A window that cannot
// be reached is named on the error stream and the run fails after taking
// the others.
#include "DesktopBooks.h"
#include "DesktopInput.h"

#include "core/ManualSections.h"
#include "core/RunState.h"
#include "core/db/Money.h"
#include "documents/TradingPosting.h"
#include "documents/TradingSave.h"
#include "framework/MainMenu.h"
#include "framework/UnitClose.h"
#include "framework/Unit_LockSys.h"
#include "framework/UnitMain.h"
#include "framework/Unit_StartTip.h"
#include "support/TestRegistry.h"
#include "ui/HelpWindow.h"
#include "ui/UnitLogin.h"
#include "ui/Unit_GetPassWord.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QScreen>
#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

namespace desktop_manual_shots {

// Shown and painted: the window's surface is on the screen and the program
// has had a few turns since, so that its first reading has been shown.
bool exposed(QWidget* w)
{
    return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
}

// Waits until `done`, the program running meanwhile; false after `ms`.
bool waitFor(const std::function<bool()>& done, int ms = 15000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QTest::qWait(20);
    }
    return true;
}

// A few turns of the event loop, by count: what the window does at its
// first showing (reading, laying out) is done before it is taken.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }
}

class TShooter {
public:
    TShooter(TfrmMain* main, QDir out) : main_(main), out_(std::move(out)) {}

    QStringList failures;

    void Shoot(const TManualSection& s)
    {
        QString why;
        if (s.open.startsWith(QStringLiteral("menu:")))
            why = menu(s);
        else if (s.open.startsWith(QStringLiteral("start:")))
            why = start(s);
        else
            why = QStringLiteral("the open field \"%1\" is not known").arg(s.open);
        if (!why.isEmpty())
            failures << QStringLiteral("%1:%2: %3: %4").arg(s.listFile).arg(s.line).arg(s.id, why);
        closeEverything();
    }

private:
    bool save(QWidget* w, const QString& id)
    {
        settle();
        return w->grab().save(out_.filePath(id + QStringLiteral(".png")), "PNG");
    }

    // Every modal window closed (each one's own loop ends in turn), every page.
    void closeEverything()
    {
        waitFor([] { return !closeModalStep(); }, 15000);
        main_->CloseAllPages();
        settle();
    }

    // One step of closing the active modal window: asked to close first
    // (反悔 answers for a question), hidden when it stays: hiding a dialog
    // ends its loop too. False when no modal window is open.
    static bool closeModalStep()
    {
        // Counted per window: a window that answers its closing with a box
        // (锁定系统) comes back after the box.
        static QHash<QWidget*, int> triesOf;
        QWidget* m = QApplication::activeModalWidget();
        if (!m) {
            triesOf.clear();
            return false;
        }
        const int tries = ++triesOf[m];
        // The lock gives way only to the password: admin's of this account
        // set is empty.
        if (auto* lock = qobject_cast<TfrmLockSys*>(m)) {
            if (tries % 5 == 1) {
                lock->edtPWD->clear();
                lock->BitBtn1->click();
            }
            return true;
        }
        if (tries == 1) {
            if (auto* d = qobject_cast<QDialog*>(m))
                d->reject();
            else
                m->close();
        } else if (tries > 10) {
            m->hide();
        }
        return true;
    }

    QString start(const TManualSection& s)
    {
        const QString what = s.open.mid(6);
        if (what == u"main") {
            main_->CloseAllPages();
            if (!waitFor([this] { return exposed(main_); }))
                return QStringLiteral("the main window is not shown");
            return save(main_, s.id) ? QString() : QStringLiteral("the picture was not written");
        }
        // A start window that cannot open says so in a box: the box is
        // closed and named.
        QString box;
        QTimer guard;
        guard.setInterval(50);
        QObject::connect(&guard, &QTimer::timeout, [&box] {
            if (QWidget* m = QApplication::activeModalWidget()) {
                box = desktop::ShownBox(m);
                if (auto* d = qobject_cast<QDialog*>(m))
                    d->reject();
            }
        });
        guard.start();
        if (what == u"help") {
            if (!ShowManual(s.id) || !waitFor([] { return exposed(CurrentHelpWindow()); }))
                return QStringLiteral("the manual did not open (build/manual)");
            THelpWindow* help = CurrentHelpWindow();
            const bool ok = save(help, s.id);
            help->close();
            return ok ? QString() : QStringLiteral("the picture was not written");
        }
        std::unique_ptr<QWidget> w;
        if (what == u"login")
            w = std::make_unique<TfrmLogin>();
        else if (what == u"tip")
            w = std::make_unique<TfrmStartTip>(main_);
        else if (what == u"getpassword")
            w = std::make_unique<TfrmGetPassWord>();
        else if (what == u"selectdb")
            w = makeSelectDb();
        if (!w)
            return box.isEmpty() ? QStringLiteral("no start window \"%1\"").arg(what)
                                 : QStringLiteral("the window showed \"%1\"").arg(box);
        w->show();
        if (!waitFor([&] { return exposed(w.get()); }))
            return QStringLiteral("the window was not shown");
        const bool ok = save(w.get(), s.id);
        w->hide();
        return ok ? QString() : QStringLiteral("the picture was not written");
    }

    std::unique_ptr<QWidget> makeSelectDb();

    // menu:<item> or menu:<item>/button:<objectName>
    QString menu(const TManualSection& s)
    {
        const QStringList parts = s.open.mid(5).split(u'/');
        const QString item = parts.value(0);
        QString button;
        if (parts.size() == 2 && parts[1].startsWith(QStringLiteral("button:")))
            button = parts[1].mid(7);
        else if (parts.size() != 1)
            return QStringLiteral("the open field is neither menu:<item> nor menu:<item>/button:<name>");
        const TMenuItemDef* def = FindMenuItem(item);
        if (!def)
            return QStringLiteral("no menu item %1").arg(item);
        QAction* a = main_->MenuItem(item);
        if (!a || !a->isVisible() || !a->isEnabled())
            return QStringLiteral("the menu item %1 is hidden or disabled").arg(item);
        const QString pageClass = def->kind == TMenuKind::Page ? QString::fromUtf16(def->target) : QString();

        // Polled in whichever loop runs: the menu item's dialog runs its own.
        QString why = QStringLiteral("the window did not open");
        QPointer<QWidget> outer;
        int phase = 0; // 0 the item's window, 1 the button's window, 2 done
        QElapsedTimer clock;
        clock.start();
        QTimer poll;
        poll.setInterval(30);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (phase == 2) {
                closeModalStep();
                return;
            }
            if (clock.elapsed() > 15000) {
                phase = 2;
                return;
            }
            QWidget* modal = QApplication::activeModalWidget();
            if (phase == 0) {
                QWidget* w = modal;
                if (!w && !pageClass.isEmpty()) {
                    QWidget* p = main_->OpenPage(pageClass);
                    w = p && main_->ActivePage() == p && exposed(main_) ? main_ : nullptr;
                }
                if (!exposed(w))
                    return;
                outer = w;
                if (button.isEmpty()) {
                    why = save(w, s.id) ? QString() : QStringLiteral("the picture was not written");
                    phase = 2;
                    return;
                }
                QWidget* holder = w == main_ ? main_->OpenPage(pageClass) : w;
                auto* b = holder->findChild<QAbstractButton*>(button);
                if (!b || !b->isVisible() || !b->isEnabled()) {
                    why = QStringLiteral("no button %1 that can be clicked").arg(button);
                    phase = 2;
                    return;
                }
                why = QStringLiteral("the button %1 opened no window").arg(button);
                phase = 1;
                QMetaObject::invokeMethod(b, &QAbstractButton::click, Qt::QueuedConnection);
                return;
            }
            if (modal && modal != outer && exposed(modal)) {
                why = save(modal, s.id) ? QString() : QStringLiteral("the picture was not written");
                phase = 2;
            }
        });
        poll.start();
        main_->ItemClick(item); // returns when the item's dialog has closed
        waitFor([&] { return phase == 2; }, 25000);
        poll.stop();
        return why;
    }

    TfrmMain* main_;
    QDir out_;
};

} // namespace desktop_manual_shots

#include "ui/UnitSelectDB.h"

namespace desktop_manual_shots {

std::unique_ptr<QWidget> TShooter::makeSelectDb()
{
    auto f = std::make_unique<TfrmSelectDB>();
    if (!f->OpenManager())
        return nullptr;
    return f;
}

// A purchase of 20 at 6.00 and a sale of 5 at 15.00, both reviewed, so
// that the lists and reports have rows to show.
void addSampleDocuments(TAdoConnection& con)
{
    const auto m = [](const char* t) { return Money::Parse(QString::fromLatin1(t)).value(); };
    struct Row {
        TTradingKindId kind;
        const char *qty, *price, *money;
    };
    for (const Row& r : {Row{tkPurchase, "20", "6", "120"}, Row{tkSale, "5", "15", "75"}}) {
        TTradingHeader h;
        h.date = QDate::currentDate();
        h.handler = QStringLiteral("张三");
        h.unitCode = QStringLiteral("K00001");
        h.theUnit = QStringLiteral("华东五金");
        h.billMoney = m(r.money);
        h.billQty = m(r.qty);
        h.operMan = QStringLiteral("admin");
        TTradingLine l;
        l.sh = 1;
        l.spCode = QStringLiteral("S00001");
        l.spName = QStringLiteral("十字螺丝");
        l.spKg = QStringLiteral("M4");
        l.spDw = QStringLiteral("盒");
        l.qty = m(r.qty);
        l.price = l.jkPrice = m(r.price);
        l.jk = m("1");
        l.money = m(r.money);
        const TTradingKind& kind = TradingKind(r.kind);
        const QString code = SaveNewTradingBill(con, kind, h, {l}).billCode;
        if (code.isEmpty() || !ReviewBill(con, kind, code, QStringLiteral("admin")).ok())
            std::fprintf(stderr, "manual pictures: the sample %s was not stored\n", qPrintable(kind.billKind));
    }
}

class ManualShots : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shoot()
    {
        const QString sources = qEnvironmentVariable("JXC_MANUAL_SOURCES");
        const QString shots = qEnvironmentVariable("JXC_MANUAL_SHOTS");
        if (sources.isEmpty() || shots.isEmpty())
            QSKIP("JXC_MANUAL_SOURCES and JXC_MANUAL_SHOTS name the manual's sources and its picture folder");
        const TManualLists lists = ReadManualLists(sources);
        QVERIFY2(lists.errors.isEmpty(), qPrintable(lists.errors.join(u'\n')));
        QDir out(shots);
        QVERIFY(out.mkpath(QStringLiteral(".")));

        desktop::DesktopBooks books;
        QVERIFY2(books.Ready(), qPrintable(books.Failure()));
        books.AddGoodsAndPartners();
        books.App().CreateAccountList();
        addSampleDocuments(books.Con());
        TfrmMain* main = books.Main();
        main->showMaximized();
        QVERIFY(waitFor([main] {
            const QRect room = main->screen()->availableGeometry();
            return exposed(main) && main->frameGeometry().width() >= room.width() - 2;
        }));
        settle();

        // Leaving asks as in the program (the exit dialog is a window to
        // take too), and the program stays whatever closes.
        TfrmMain::ConfirmExit = ConfirmProgramExit;
        QApplication::setQuitOnLastWindowClosed(false);
        const auto restore = qScopeGuard([] {
            TfrmMain::ConfirmExit = {};
            QApplication::setQuitOnLastWindowClosed(true);
        });
        TShooter shooter(main, out);
        int taken = 0;
        // A window that cannot be closed would hold the run in its loop: a
        // minute on one section ends the run, naming it.
        QElapsedTimer onSection;
        QString current;
        QTimer watchdog;
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            if (onSection.isValid() && onSection.elapsed() > 60000) {
                for (const QString& f : shooter.failures)
                    std::fprintf(stderr, "manual picture: %s\n", qPrintable(f));
                std::fprintf(stderr, "manual picture: %s: its window could not be closed; the run ends there\n",
                             qPrintable(current));
                std::fflush(stderr);
                std::_Exit(3);
            }
        });
        watchdog.start(1000);
        for (const TManualSection& s : lists.sections) {
            if (s.open == u"-")
                continue;
            current = QStringLiteral("%1:%2: %3").arg(s.listFile).arg(s.line).arg(s.id);
            onSection.start();
            shooter.Shoot(s);
            ++taken;
        }
        watchdog.stop();
        // Pictures of sections that are gone, or that could not be taken
        // now, go: none outlives its window's change.
        QSet<QString> kept;
        for (const TManualSection& s : lists.sections)
            if (s.open != u"-")
                kept.insert(s.id + QStringLiteral(".png"));
        for (const QString& f : shooter.failures)
            kept.remove(f.section(QStringLiteral(": "), 1, 1) + QStringLiteral(".png"));
        for (const QString& f : out.entryList({QStringLiteral("*.png")}, QDir::Files))
            if (!kept.contains(f))
                out.remove(f);
        for (const QString& f : shooter.failures)
            std::fprintf(stderr, "manual picture: %s\n", qPrintable(f));
        std::fprintf(stderr, "manual pictures: %d of %d taken\n", int(taken - shooter.failures.size()), taken);
        QVERIFY2(shooter.failures.isEmpty(), "some pictures were not taken (listed above)");
    }
};

JXC_TEST(ManualShots)

} // namespace desktop_manual_shots

#include "DesktopManualShots.moc"
