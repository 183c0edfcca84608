/*
 * Plays a person at the keyboard and mouse by sending XTest events to the X server, and runs
 * scripts of such actions against the program in the same process. The script's builder methods
 * append steps, each a function polled until it returns true or its time is up. Run starts a timer
 * whose ticks poll the current step, and the steps send input through XInput, which the program
 * then receives as ordinary X events. Before a click the script compares Qt's idea of the window
 * with the server's, as the two can differ for a moment. The first failure is kept with a picture
 * of the screen, and open modal dialogs are then closed so that Run can return.
 */
#include "DesktopInput.h"

#include "core/RunState.h"
#include "ui/UnitMsgDialog.h"
#include "framework/MainMenu.h"
#include "framework/UnitMain.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QAction>
#include <QRegularExpression>
#include <QWidget>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace Qt::StringLiterals;

namespace desktop {

namespace {

// The test's own connection to the X server, beside Qt's.
Display* display()
{
    // Opened on first use and kept for the rest of the process. Null means no server or no XTest,
    // and the senders then do nothing, so ask XInput::Available first to learn of it.
    static Display* d = [] {
        Display* dpy = XOpenDisplay(nullptr);
        if (dpy) {
            int ev = 0, err = 0, major = 0, minor = 0;
            if (!XTestQueryExtension(dpy, &ev, &err, &major, &minor)) {
                XCloseDisplay(dpy);
                dpy = nullptr;
            }
        }
        return dpy;
    }();
    return d;
}

KeySym keySymOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Return: return XK_Return;
    case Qt::Key_Enter: return XK_KP_Enter;
    case Qt::Key_Escape: return XK_Escape;
    case Qt::Key_Tab: return XK_Tab;
    case Qt::Key_Backtab: return XK_ISO_Left_Tab;
    case Qt::Key_Backspace: return XK_BackSpace;
    case Qt::Key_Delete: return XK_Delete;
    case Qt::Key_Insert: return XK_Insert;
    case Qt::Key_Home: return XK_Home;
    case Qt::Key_End: return XK_End;
    case Qt::Key_Left: return XK_Left;
    case Qt::Key_Right: return XK_Right;
    case Qt::Key_Up: return XK_Up;
    case Qt::Key_Down: return XK_Down;
    case Qt::Key_PageUp: return XK_Page_Up;
    case Qt::Key_PageDown: return XK_Page_Down;
    case Qt::Key_Space: return XK_space;
    case Qt::Key_Shift: return XK_Shift_L;
    case Qt::Key_Control: return XK_Control_L;
    case Qt::Key_Alt: return XK_Alt_L;
    default: break;
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return XK_F1 + (qtKey - Qt::Key_F1);
    // Qt numbers letters by their capitals, X by either case. The small letter is taken so that
    // Shift comes from the modifiers alone: Key_C gives XK_a + 2, which is XK_c.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return XK_a + (qtKey - Qt::Key_A);
    // Printable ASCII has the same numbers in Qt and in X.
    if (qtKey >= 0x20 && qtKey < 0x7f)
        return KeySym(qtKey);
    return NoSymbol;
}

KeyCode keyCodeOf(KeySym sym)
{
    Display* d = display();
    // 0 stands for no key; sendKey and Type send nothing for it.
    return d && sym != NoSymbol ? XKeysymToKeycode(d, sym) : 0;
}

// The modifiers' keys, pressed before and released after a key.
QList<KeyCode> modifierCodes(Qt::KeyboardModifiers mods)
{
    QList<KeyCode> out;
    if (mods & Qt::ShiftModifier)
        out << keyCodeOf(XK_Shift_L);
    if (mods & Qt::ControlModifier)
        out << keyCodeOf(XK_Control_L);
    if (mods & Qt::AltModifier)
        out << keyCodeOf(XK_Alt_L);
    return out;
}

// Queues the whole stroke on the server and returns without waiting for it, so the program has not
// yet handled the key when this comes back.
void sendKey(KeyCode code, Qt::KeyboardModifiers mods, unsigned long holdMs)
{
    Display* d = display();
    if (!d || !code)
        return;
    const QList<KeyCode> m = modifierCodes(mods);
    for (KeyCode c : m)
        XTestFakeKeyEvent(d, c, True, CurrentTime);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    // The last argument is a delay in milliseconds before the event, so the key stays down for
    // holdMs. CurrentTime is 0, meaning no delay.
    XTestFakeKeyEvent(d, code, False, holdMs);
    // Released in the reverse order of pressing: Shift, Control down, then Control, Shift up.
    for (auto it = m.crbegin(); it != m.crend(); ++it)
        XTestFakeKeyEvent(d, *it, False, CurrentTime);
    // Without the flush the events could stay in Xlib's buffer, as no event loop serves this
    // connection.
    XFlush(d);
}

// The delays belong to press and release in turn, beginning with a press. Pass an even number of
// them, or the button stays down: {30, 40} presses 30 ms after the move and releases 40 ms later.
void sendButton(QPoint global, unsigned int button, const QList<unsigned long>& delays)
{
    Display* d = display();
    if (!d)
        return;
    XTestFakeMotionEvent(d, -1, global.x(), global.y(), CurrentTime);
    bool press = true;
    for (unsigned long delay : delays) {
        XTestFakeButtonEvent(d, button, press ? True : False, delay);
        press = !press;
    }
    XFlush(d);
}

unsigned int xButton(Qt::MouseButton b)
{
    switch (b) {
    case Qt::RightButton: return 3;
    case Qt::MiddleButton: return 2;
    default: return 1;
    }
}

// Whether the widget's window is where the X server has it: a window just
// shown and placed by the window manager is moved on the server first, and
// Qt learns of it from a configure event a moment later (later still on a
// loaded machine); until then it maps a point to where the window was, and
// a click there lands beside the widget the person sees.
bool placedAsShown(const QWidget* w)
{
    Display* d = display();
    const QWidget* top = w->window();
    // With no server connection or no native window there is nothing to compare, and the caller is
    // not held up.
    if (!d || !top->windowHandle())
        return true;
    int x = 0, y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(d, Window(top->winId()), DefaultRootWindow(d), 0, 0, &x, &y, &child))
        return false;
    // The server counts device pixels, Qt logical ones: at a scale of 2 a window at x = 200 on the
    // server must be at 100 for Qt.
    const qreal scale = top->devicePixelRatioF();
    return QPoint(qRound(x / scale), qRound(y / scale)) == top->mapToGlobal(QPoint(0, 0));
}

QPoint globalPoint(const QWidget* w, QPoint local)
{
    // A negative coordinate asks for the middle of the widget.
    if (local.x() < 0 || local.y() < 0)
        local = w->rect().center();
    return w->mapToGlobal(local);
}

// Whether the X server shows the widget's window at the point the click
// goes to: no other window over it there (a message box closed a moment
// ago is still mapped on the server until the program's connection has
// sent its unmap, which comes on another connection than the click).
bool shownAt(const QWidget* w, QPoint local)
{
    Display* d = display();
    const QWidget* top = w->window();
    if (!d || !top->windowHandle())
        return true;
    const qreal scale = top->devicePixelRatioF();
    const QPoint at = globalPoint(w, local) * scale;
    const Window root = DefaultRootWindow(d);
    int x = 0, y = 0;
    Window over = 0;
    // Translating a root point to the root itself changes nothing, but it also yields the root's
    // mapped child at that point, which is the window a click would hit. None there means bare
    // desktop.
    if (!XTranslateCoordinates(d, root, root, at.x(), at.y(), &x, &y, &over) || !over)
        return false;
    // The top-level window there is the widget's own or the frame the
    // window manager put around it.
    for (Window win = Window(top->winId()); win && win != root;) {
        // Climbs from the widget's window towards the root. Under a window manager that adds
        // frames, the match comes at the frame, as that is the root's direct child.
        if (win == over)
            return true;
        Window rootOf = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(d, win, &rootOf, &parent, &children, &n))
            return false;
        // XQueryTree allocates the list of children even though just the parent is wanted here.
        if (children)
            XFree(children);
        win = parent;
    }
    return false;
}

QString describe(const QWidget* w)
{
    if (!w)
        return u"nothing"_s;
    return u"%1 \"%2\""_s.arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
}

} // namespace

// --- XInput ------------------------------------------------------------------

bool XInput::Available(QString* why)
{
    if (display())
        return true;
    if (why)
        *why = qEnvironmentVariableIsEmpty("DISPLAY") ? u"no DISPLAY (run the test through tests/desktop/on-desktop)"_s
                                                      : u"the X server %1 has no XTest extension"_s.arg(qEnvironmentVariable("DISPLAY"));
    return false;
}

void XInput::Key(int qtKey, Qt::KeyboardModifiers mods) { sendKey(keyCodeOf(keySymOf(qtKey)), mods, CurrentTime); }

void XInput::Type(const QString& text)
{
    Display* d = display();
    if (!d)
        return;
    for (const QChar ch : text) {
        // For Latin-1 characters the keysym equals the character code; a line break is typed as
        // Return.
        const KeySym sym = ch == u'\n' ? XK_Return : KeySym(ch.unicode());
        const KeyCode code = keyCodeOf(sym);
        // A character without a key in the current layout is left out, and the typing goes on with
        // the next one.
        if (!code)
            continue;
        // A character on the key's shifted level needs Shift.
        const bool shift = XkbKeycodeToKeysym(d, code, 0, 0) != sym && XkbKeycodeToKeysym(d, code, 0, 1) == sym;
        // For 'A' the key gives 'a' plain and 'A' shifted, so Shift is added; for 'a' the plain
        // level already matches.
        sendKey(code, shift ? Qt::ShiftModifier : Qt::NoModifier, CurrentTime);
    }
}

// Returns at once while the server keeps the key down. Later requests on this connection, queries
// such as HasKeyboard included, wait until the hold is over. A negative time counts as 0.
void XInput::Hold(int qtKey, int ms, Qt::KeyboardModifiers mods)
{
    sendKey(keyCodeOf(keySymOf(qtKey)), mods, static_cast<unsigned long>(std::max(0, ms)));
}

// Asks the X server and not Qt, because keys sent through XTest go where the server has its focus,
// and Qt learns of a change later.
bool XInput::HasKeyboard(const QWidget* window)
{
    Display* d = display();
    // The created flag is tested before winId(), which would otherwise create a native window as a
    // side effect.
    if (!d || !window || !window->isWindow() || !window->testAttribute(Qt::WA_WState_Created))
        return false;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    const Window own = static_cast<Window>(window->winId());
    // The focus may rest on a child of the window (none in Qt's windows) or
    // on the window itself.
    for (Window w = focus; w && w != PointerRoot; ) {
        if (w == own)
            return true;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(d, w, &root, &parent, &children, &n))
            return false;
        if (children)
            XFree(children);
        // A parent that is the root means the top-level window was reached without meeting ours,
        // so the focus is elsewhere.
        if (parent == root)
            return false;
        w = parent;
    }
    return false;
}

void XInput::MoveTo(QPoint global)
{
    if (Display* d = display()) {
        // Screen -1 is the one the pointer is on at present.
        XTestFakeMotionEvent(d, -1, global.x(), global.y(), CurrentTime);
        XFlush(d);
    }
}

void XInput::Click(QPoint global, Qt::MouseButton button) { sendButton(global, xButton(button), {30, 40}); }

void XInput::ClickWith(const QWidget* w, QPoint local, Qt::KeyboardModifiers mods)
{
    Display* d = display();
    if (!d)
        return;
    // The server keeps the order and the delays: the modifiers go down
    // before the click and up after it.
    const QList<KeyCode> m = modifierCodes(mods);
    for (KeyCode c : m)
        XTestFakeKeyEvent(d, c, True, CurrentTime);
    sendButton(globalPoint(w, local), 1, {30, 40});
    for (auto it = m.crbegin(); it != m.crend(); ++it)
        XTestFakeKeyEvent(d, *it, False, CurrentTime);
    XFlush(d);
}

void XInput::DoubleClick(QPoint global, int gapMs)
{
    // The gap runs from the first release to the second press. With gapMs 100 the presses are 140
    // ms apart; that distance must stay below the double-click interval for Qt to see a double
    // click.
    sendButton(global, 1, {30, 40, static_cast<unsigned long>(std::max(1, gapMs)), 40});
}

void XInput::Click(const QWidget* w, QPoint local, Qt::MouseButton button) { Click(globalPoint(w, local), button); }

void XInput::DoubleClick(const QWidget* w, QPoint local, int gapMs) { DoubleClick(globalPoint(w, local), gapMs); }

// --- pictures and boxes -----------------------------------------------------------

bool GrabScreen(const QString& file)
{
    QScreen* s = QGuiApplication::primaryScreen();
    return s && s->grabWindow(0).save(file, "PNG");
}

QString PictureFolder()
{
    const QString asked = qEnvironmentVariable("JXC_GRAB_DIR");
    if (!asked.isEmpty()) {
        QDir().mkpath(asked);
        return asked;
    }
    static QString made = [] {
        QTemporaryDir dir(QDir::tempPath() + u"/jxc-desktop-grabs-XXXXXX"_s);
        // The directory object ends with this lambda; without this the folder would be deleted at
        // once and the pictures would have nowhere to go.
        dir.setAutoRemove(false);
        return dir.path();
    }();
    return made;
}

void GrabScreenIfAsked(const QString& name)
{
    const QString asked = qEnvironmentVariable("JXC_GRAB_DIR");
    if (asked.isEmpty())
        return;
    QDir().mkpath(asked);
    GrabScreen(QDir(asked).filePath(name + u".png"_s));
}

QWidget* PickerButton(const QWidget* edit)
{
    if (!edit)
        return nullptr;
    // The button is known by the name of its default action, which is the edit's own name with
    // "Button" added.
    const QString name = edit->objectName() + u"Button"_s;
    for (QToolButton* b : edit->findChildren<QToolButton*>())
        if (b->defaultAction() && b->defaultAction()->objectName() == name)
            return b;
    return nullptr;
}

QString ShownBox(const QWidget* box)
{
    const auto* title = box ? box->findChild<QLabel*>(u"lbTitle"_s) : nullptr;
    const auto* msg = box ? box->findChild<QLabel*>(u"lbMsg"_s) : nullptr;
    // Title and message are joined by a bar, and a missing part is empty: no box at all gives "|".
    return (title ? title->text() : QString()) + u'|' + (msg ? msg->text() : QString());
}

QWidget* ActiveMessageBox()
{
    QWidget* m = QApplication::activeModalWidget();
    return m && m->inherits("TfrmMsgDialog") && m->isVisible() ? m : nullptr;
}

namespace {

// A picture of the screen for a failure, named in its text.
QString grabForFailure(const QString& what)
{
    static int n = 0;
    // The running number keeps names apart, and runs of other characters become one dash: "key
    // Ctrl+S" as the first failure gives 1-key-Ctrl-S.png.
    QString stem = what.left(40);
    stem.replace(QRegularExpression(u"[^\\w]+"_s), u"-"_s);
    const QString file = QDir(PictureFolder()).filePath(u"%1-%2.png"_s.arg(++n).arg(stem));
    return GrabScreen(file) ? file : u"(no picture: %1 could not be written)"_s.arg(file);
}

QString stateText()
{
    return u"active modal: %1; active window: %2; focus: %3"_s.arg(describe(QApplication::activeModalWidget()),
                                                                    describe(QApplication::activeWindow()),
                                                                    describe(QApplication::focusWidget()));
}

} // namespace

// The condition is tested before the clock, so it gets at least one try even with a timeout of 0.
// The waits in between run the event loop, which lets the program move on.
bool WaitUntil(const std::function<bool()>& done, const QString& what, QString* failure, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) {
            const QString state = stateText();
            if (failure)
                *failure = u"waited %1 ms for %2 (%3); screen: %4"_s.arg(timeoutMs).arg(what, state, grabForFailure(what));
            return false;
        }
        QTest::qWait(20);
    }
    return true;
}

// --- DesktopScript ----------------------------------------------------------------

DesktopScript::DesktopScript(QObject* parent) : QObject(parent)
{
    // The timer also fires inside the event loop of a modal dialog, so the script can answer a box
    // while the code that opened it is still waiting.
    timer_.setInterval(20);
    connect(&timer_, &QTimer::timeout, this, &DesktopScript::tick);
}

DesktopScript::~DesktopScript() = default;

// Only stores the step; nothing runs before Run. The timeout counts from the moment the step
// becomes current, and whatever the function captures by reference must live until then.
DesktopScript& DesktopScript::Until(const QString& what, std::function<bool()> done, int timeoutMs)
{
    steps_.append({what, std::move(done), timeoutMs});
    return *this;
}

// Returning true after the action makes it run once, with no second try.
DesktopScript& DesktopScript::Do(const QString& what, std::function<void()> act)
{
    return Until(what, [act = std::move(act)] {
        act();
        return true;
    });
}

DesktopScript& DesktopScript::Pause(int ms)
{
    // The clock starts at the first poll, not when the script is put together. The step's limit is
    // 10 seconds longer than the pause, so a late tick does not turn it into a failure.
    auto started = std::make_shared<qint64>(-1);
    return Until(u"a pause of %1 ms"_s.arg(ms), [started, ms] {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (*started < 0)
            *started = now;
        return now - *started >= ms;
    }, ms + 10000);
}

DesktopScript& DesktopScript::Check(const QString& what, std::function<bool()> ok)
{
    // Tested once, without waiting. It returns true even when the check fails, as fail() has then
    // set failed_, which stops the steps after it.
    return Until(what, [this, what, ok = std::move(ok)] {
        if (!ok())
            fail(u"check failed: %1 (%2)"_s.arg(what, stateText()));
        return true;
    });
}

DesktopScript& DesktopScript::WaitModal(const char* className, int timeoutMs)
{
    const QByteArray cls(className);
    // Keys typed before the window manager has moved the focus would go to
    // the window before; a person looks before typing.
    auto since = std::make_shared<qint64>(-1);
    return Until(u"a modal %1 with the keyboard"_s.arg(QString::fromLatin1(cls)), [cls, since] {
        QWidget* m = QApplication::activeModalWidget();
        const bool ready = m && m->inherits(cls.constData()) && m->isVisible() && QApplication::activeWindow() == m &&
                           XInput::HasKeyboard(m);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // The 100 ms must pass without a break: a dialog that is ready at 0 ms and loses the focus
        // at 60 ms starts again from the next poll that finds it ready.
        if (!ready) {
            *since = -1;
            return false;
        }
        if (*since < 0)
            *since = now;
        return now - *since >= 100;
    }, timeoutMs);
}

DesktopScript& DesktopScript::WaitNoModal(int timeoutMs)
{
    return Until(u"no modal window"_s, [] { return QApplication::activeModalWidget() == nullptr; }, timeoutMs);
}

DesktopScript& DesktopScript::WaitFocus(const QString& what, Widget w, int timeoutMs)
{
    return Until(u"the focus on %1"_s.arg(what), [w = std::move(w)] {
        // Looked up afresh at each poll, so the widget need not exist when the script is written;
        // null just means waiting on.
        QWidget* target = w();
        return target && QApplication::focusWidget() == target;
    }, timeoutMs);
}

DesktopScript& DesktopScript::AnswerBox(int answer, int timeoutMs)
{
    WaitModal("TfrmMsgDialog", timeoutMs);
    // Shared by the reading step and the waiting step. The QPointer turns null when the box is
    // deleted, which counts as answered just as hiding does.
    auto box = std::make_shared<QPointer<QWidget>>();
    // An answer of 0 records the text and presses nothing, leaving the box open for the steps that
    // follow.
    return Do(u"reading the message box"_s, [this, answer, box] {
        *box = ActiveMessageBox();
        boxes_ << ShownBox(*box);
        if (answer)
            XInput::Key(answer);
    }).Until(u"the message box answered"_s, [answer, box] { return !answer || !*box || !(*box)->isVisible(); },
             timeoutMs);
}

DesktopScript& DesktopScript::AnswerBoxIfShown(int answer, int withinMs)
{
    auto since = std::make_shared<qint64>(-1);
    auto box = std::make_shared<QPointer<QWidget>>();
    return Until(u"a message box, if one comes"_s, [this, answer, since, box, withinMs] {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (*since < 0)
            *since = now;
        QWidget* m = ActiveMessageBox();
        // Without a box that has the keyboard, the step succeeds once withinMs has passed. The box
        // pointer is then still null, so the next step is done at its first poll.
        if (!m || !XInput::HasKeyboard(m))
            return now - *since > withinMs;
        *box = m;
        boxes_ << ShownBox(m);
        if (answer)
            XInput::Key(answer);
        return true;
    }, withinMs + 10000)
        .Until(u"the message box answered"_s, [answer, box] { return !answer || !*box || !(*box)->isVisible(); });
}

DesktopScript& DesktopScript::Key(int qtKey, Qt::KeyboardModifiers mods)
{
    return Do(u"key %1"_s.arg(QKeySequence(qtKey | mods).toString()), [qtKey, mods] { XInput::Key(qtKey, mods); });
}

DesktopScript& DesktopScript::Type(const QString& text)
{
    return Do(u"typing \"%1\""_s.arg(text), [text] { XInput::Type(text); });
}

DesktopScript& DesktopScript::Hold(int qtKey, int ms, Qt::KeyboardModifiers mods)
{
    return Do(u"holding %1 for %2 ms"_s.arg(QKeySequence(qtKey | mods).toString()).arg(ms),
              [qtKey, ms, mods] { XInput::Hold(qtKey, ms, mods); });
}

namespace {

// A page shown a moment ago (a tab made current, a dialog just opened) lays
// its children out on a posted event; until then a child's place is not
// where the person will see it. The click goes where the laid-out page
// shows the widget.
void settleLayouts() { QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); }

} // namespace

DesktopScript& DesktopScript::Click(const QString& what, Widget w, QPoint local)
{
    return Until(u"a click on %1"_s.arg(what), [w = std::move(w), local] {
        QWidget* target = w();
        if (!target || !target->isVisible() || !target->isEnabled() || !placedAsShown(target))
            return false;
        // Comes before shownAt and the click, since both work out the point from the widget's
        // place, which the layout may still change.
        settleLayouts();
        if (!shownAt(target, local))
            return false;
        XInput::Click(target, local);
        return true;
    });
}

DesktopScript& DesktopScript::DoubleClick(const QString& what, Widget w, QPoint local, int gapMs)
{
    return Until(u"a double click on %1"_s.arg(what), [w = std::move(w), local, gapMs] {
        QWidget* target = w();
        if (!target || !target->isVisible() || !target->isEnabled() || !placedAsShown(target))
            return false;
        settleLayouts();
        if (!shownAt(target, local))
            return false;
        XInput::DoubleClick(target, local, gapMs);
        return true;
    });
}

DesktopScript& DesktopScript::ChooseMenuItem(const QString& itemName)
{
    // The entry's parent is used as the object name of the QMenu in the menu bar. An unknown name
    // serves as its own caption in the step texts.
    const TMenuItemDef* def = FindMenuItem(itemName);
    const QString top = def ? QString::fromUtf16(def->parent) : QString();
    const QString caption = def ? QString::fromUtf16(def->caption) : itemName;
    auto topMenu = [top]() -> QMenu* {
        auto* m = qobject_cast<TfrmMain*>(frmMain);
        return m && m->MainMenu ? m->MainMenu->findChild<QMenu*>(top) : nullptr;
    };
    const auto clickTop = [topMenu] {
        QMenu* menu = topMenu();
        auto* m = qobject_cast<TfrmMain*>(frmMain);
        // A menu was found, so the cast to the main window has succeeded and m is not null here.
        if (!menu || !m->isActiveWindow())
            return false;
        const QRect r = m->MainMenu->actionGeometry(menu->menuAction());
        if (r.isEmpty())
            return false;
        XInput::Click(m->MainMenu->mapToGlobal(r.center()));
        return true;
    };
    // Time of the latest click on the menu bar, handed from the first step to the second.
    auto clicked = std::make_shared<qint64>(0);
    return Until(u"the menu of %1 in the menu bar"_s.arg(caption), [clickTop, clicked] {
               if (!clickTop())
                   return false;
               *clicked = QDateTime::currentMSecsSinceEpoch();
               return true;
           })
        .Until(u"the item %1 in its open menu"_s.arg(caption), [topMenu, itemName, clickTop, clicked] {
            QMenu* menu = topMenu();
            auto* m = qobject_cast<TfrmMain*>(frmMain);
            QAction* a = m ? m->MenuItem(itemName) : nullptr;
            // A click that came while the window was still settling opened
            // nothing: the operator clicks the menu again.
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            // Clicked again just while the menu is closed, as a click on an open one would shut
            // it. Resetting the time leaves more than 1500 ms between tries.
            if (menu && !menu->isVisible() && now - *clicked > 1500 && clickTop())
                *clicked = now;
            // A disabled item is waited for like a missing one, so it ends in this step's timeout.
            if (!menu || !a || !menu->isVisible() || !a->isEnabled())
                return false;
            const QRect r = menu->actionGeometry(a);
            if (r.isEmpty())
                return false;
            XInput::Click(menu->mapToGlobal(r.center()));
            return true;
        });
}

bool DesktopScript::Run(int totalTimeoutMs)
{
    QString why;
    if (!XInput::Available(&why)) {
        failure_ = why;
        return false;
    }
    // Starts from the first step with clean flags; the step's clock is set before the timer can
    // tick.
    current_ = 0;
    failed_ = finished_ = false;
    stepStarted_ = QDateTime::currentMSecsSinceEpoch();
    timer_.start();
    QElapsedTimer total;
    total.start();
    while (!finished_ && !failed_) {
        // Reached only when control is back from qWait. While a modal dialog opened in there holds
        // it, the limits of the single steps, checked in tick, are what end the wait.
        if (total.elapsed() > totalTimeoutMs) {
            fail(u"the script took longer than %1 ms, at step %2"_s.arg(totalTimeoutMs).arg(
                current_ < steps_.size() ? steps_[current_].what : u"(the end)"_s));
            break;
        }
        QTest::qWait(10);
    }
    // Modal windows that a failure closed may still be going away.
    while (failed_ && QApplication::activeModalWidget() && total.elapsed() < totalTimeoutMs + 10000) {
        // Code that resumes after a closed dialog may open another one, so closing is repeated,
        // for up to 10 seconds beyond the total limit.
        closeModals();
        QTest::qWait(20);
    }
    // Stopped last, because the ticks go on closing dialogs that come up within qWait above.
    timer_.stop();
    return !failed_;
}

void DesktopScript::tick()
{
    // A step may run an event loop itself. Ticks arriving in it are dropped, so no step is polled
    // inside another, and an action that opens a dialog directly holds the script until it closes.
    if (ticking_)
        return;
    ticking_ = true;
    // Every message box shown is kept, also one no step reads.
    if (QWidget* box = ActiveMessageBox()) {
        // Recorded at the first tick that sees the box, with the text it shows then, and not again
        // while it stays open.
        if (!seenBoxes_.contains(box)) {
            seenBoxes_ << box;
            allBoxes_ << ShownBox(box);
        }
    }
    if (failed_) {
        closeModals();
    } else {
        // A step may show nothing new; several quick steps run in one tick.
        for (int guard = 0; guard < 8 && !failed_ && current_ < steps_.size(); ++guard) {
            // A reference into steps_: a step's function must not append steps while it runs, or
            // the list may move under it.
            Step& s = steps_[current_];
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            if (s.poll()) {
                ++current_;
                stepStarted_ = QDateTime::currentMSecsSinceEpoch();
                continue;
            }
            // The time was taken before poll(), so a step that succeeds late still counts; the
            // limit is applied only after a poll that returned false.
            if (now - stepStarted_ > s.timeoutMs)
                fail(u"waited %1 ms for %2 (%3)"_s.arg(s.timeoutMs).arg(s.what, stateText()));
            break;
        }
        // Also set when a failed Check was the last step, which is why Run's result goes by
        // failed_ and not by this flag.
        if (current_ >= steps_.size())
            finished_ = true;
    }
    ticking_ = false;
}

void DesktopScript::fail(const QString& why)
{
    // Just the first failure is kept; later ones tend to follow from it and would hide the cause.
    if (failed_)
        return;
    failed_ = true;
    // The picture is taken before the dialogs are closed, so it shows the box the script was stuck
    // at.
    failure_ = why + u"; screen: "_s + grabForFailure(why);
    closeModals();
}

void DesktopScript::closeModals()
{
    // Closed from here, each loop ends when control comes back to it; the
    // code after it may open another box, closed at the next tick.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* d = qobject_cast<QDialog*>(w);
        // done() ends the dialog's own loop with the result of a cancel. Modeless dialogs and
        // windows that are not a QDialog are left as they are.
        if (d && d->isVisible() && d->isModal())
            d->done(QDialog::Rejected);
    }
}

} // namespace desktop
