#pragma once
// Input for the desktop tests, sent the way a person's keyboard and mouse
// send it: through the X server (the XTest extension) to whatever window
// the window manager has given the focus, read back by Qt's xcb platform
// like any other input. Nothing here sets a focus, calls a slot or posts an
// event: a test says what it types and clicks, and checks where it went.
//
// A modal dialog runs its own event loop (ExecModal → QDialog::exec), so a
// test cannot type into it from the code after the click that opens it.
// A DesktopScript is a list of steps polled by a timer, in whichever event
// loop is running: a step waits for a dialog, types, clicks, reads what is
// shown. Run() returns once every step is done; when a step waits longer
// than its time, the screen is grabbed into a file that the failure names,
// and every modal window is closed so that the test can end.
//
//     DesktopScript s;
//     s.Click("新开单", [&] { return page->btnAdd; });
//     s.WaitModal("TfrmSXCHBill");
//     s.Type("S00001");
//     s.Key(Qt::Key_Return);
//     ...
//     QVERIFY2(s.Run(), qPrintable(s.Failure()));
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

class QWidget;

namespace desktop {

// The X server of the test (DISPLAY), through its XTest extension. Every
// call sends its events and flushes them; the server delivers them in order
// and Qt reads them in its own time. Delays are the server's: it holds back
// what follows, so that a click pair or a held key keeps its timing even
// while the program is busy and reads nothing.
class XInput {
public:
    // False (and the reason) when there is no X server with XTest.
    static bool Available(QString* why = nullptr);

    // A key pressed and released, with modifiers (Shift, Control, Alt) held.
    static void Key(int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier);
    // Printable ASCII text, key by key (Shift where the layout needs it).
    static void Type(const QString& text);
    // A key held down for `ms` milliseconds: the server repeats it as a
    // keyboard does (after its repeat delay, at its repeat rate).
    static void Hold(int qtKey, int ms, Qt::KeyboardModifiers mods = Qt::NoModifier);

    // True when the X server sends the keyboard to the window (a top-level
    // widget) or to one of its children.
    static bool HasKeyboard(const QWidget* window);

    // The pointer to a position on the screen (global coordinates).
    static void MoveTo(QPoint global);
    // A click, or two clicks `gapMs` apart (a double click when the gap is
    // below the desktop's double-click time), at a position on the screen.
    static void Click(QPoint global, Qt::MouseButton button = Qt::LeftButton);
    // A left click with modifiers (Control, Shift) held, at a point of a
    // widget.
    static void ClickWith(const QWidget* w, QPoint local, Qt::KeyboardModifiers mods);
    static void DoubleClick(QPoint global, int gapMs = 120);
    // The same at a point of a widget (its centre when none is given).
    static void Click(const QWidget* w, QPoint local = QPoint(-1, -1), Qt::MouseButton button = Qt::LeftButton);
    static void DoubleClick(const QWidget* w, QPoint local = QPoint(-1, -1), int gapMs = 120);
};

// The whole screen as a picture in `file` (PNG); false when it could not be
// written.
bool GrabScreen(const QString& file);
// A folder for pictures that outlives the test: JXC_GRAB_DIR when set, else
// a new folder under the system's temporary folder, made at the first call.
QString PictureFolder();
// With JXC_GRAB_DIR set, the screen saved there as `name`.png (for looking
// at the forms on the desktop); nothing otherwise.
void GrabScreenIfAsked(const QString& name);

// The "..." button at the right end of a picker edit (the tool button the
// edit made for its action), or null.
QWidget* PickerButton(const QWidget* edit);

// What a message box of the program showed: "title|message".
QString ShownBox(const QWidget* box);
// The active modal window, when it is a message box of the program.
QWidget* ActiveMessageBox();

// Waits in the caller's event loop until `done` is true; on a timeout the
// screen is grabbed and *failure says what was waited for and where the
// picture is.
bool WaitUntil(const std::function<bool()>& done, const QString& what, QString* failure, int timeoutMs = 10000);

class DesktopScript : public QObject {
    Q_OBJECT
public:
    using Widget = std::function<QWidget*()>;

    explicit DesktopScript(QObject* parent = nullptr);
    ~DesktopScript() override;

    // --- steps, run in order -------------------------------------------
    // Polled until `done` returns true (`what` names it in a failure).
    DesktopScript& Until(const QString& what, std::function<bool()> done, int timeoutMs = 10000);
    // Runs once.
    DesktopScript& Do(const QString& what, std::function<void()> act);
    // Waits `ms` milliseconds (the program goes on meanwhile).
    DesktopScript& Pause(int ms);
    // Stops the script with a failure when `ok` is false.
    DesktopScript& Check(const QString& what, std::function<bool()> ok);

    // Until a window of the class (or one derived from it) is the active
    // modal window and has had the keyboard (the X server's input focus)
    // for a moment; a message box has class "TfrmMsgDialog".
    DesktopScript& WaitModal(const char* className, int timeoutMs = 10000);
    // Until no modal window is open.
    DesktopScript& WaitNoModal(int timeoutMs = 10000);
    // Until the widget has the keyboard focus (QApplication::focusWidget).
    DesktopScript& WaitFocus(const QString& what, Widget w, int timeoutMs = 10000);
    // Until a message box is active; its "title|message" is appended to
    // Boxes(); then answered by `answer` (Enter: "是", Escape: "否"; 0 to
    // leave it open).
    DesktopScript& AnswerBox(int answer = Qt::Key_Return, int timeoutMs = 10000);

    // The same for a box that may not come: waits `withinMs` for one, and
    // goes on without it when none came.
    DesktopScript& AnswerBoxIfShown(int answer, int withinMs);

    // Keys and clicks (sent when the step runs).
    DesktopScript& Key(int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier);
    DesktopScript& Type(const QString& text);
    DesktopScript& Hold(int qtKey, int ms, Qt::KeyboardModifiers mods = Qt::NoModifier);
    // Until the widget is visible and enabled, then clicks it (at `local`,
    // its centre by default).
    DesktopScript& Click(const QString& what, Widget w, QPoint local = QPoint(-1, -1));
    DesktopScript& DoubleClick(const QString& what, Widget w, QPoint local = QPoint(-1, -1), int gapMs = 120);
    // Chooses an item of the main menu as the operator does: a click on its
    // menu in the menu bar, then on the item.
    DesktopScript& ChooseMenuItem(const QString& itemName);

    // --- running ----------------------------------------------------------
    // Starts the steps and waits in the caller's loop until all are done
    // (true) or one failed or timed out (false, Failure() says which).
    bool Run(int totalTimeoutMs = 60000);
    QString Failure() const { return failure_; }
    // The message boxes AnswerBox saw, in order.
    const QStringList& Boxes() const { return boxes_; }
    // Every message box that was shown while the script ran (also those no
    // step answered), in order.
    const QStringList& AllBoxes() const { return allBoxes_; }

private:
    struct Step {
        QString what;
        std::function<bool()> poll;
        int timeoutMs = 10000;
    };
    void tick();
    void fail(const QString& why);
    void closeModals();

    QList<Step> steps_;
    int current_ = 0;
    qint64 stepStarted_ = 0;
    bool failed_ = false;
    bool finished_ = false;
    bool ticking_ = false;
    QString failure_;
    QStringList boxes_, allBoxes_;
    QList<QPointer<QWidget>> seenBoxes_;
    QTimer timer_;
};

} // namespace desktop
