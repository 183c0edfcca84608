#pragma once
// The main window: the main menu, the strip of tabs naming the open pages
// above the page area, the reminder panel and the status bar.
//
// Pages. Every working page (lists, reports, the operator manager, the home
// page) is a tab of MainPage, one page per page class. A page class
// registers its factory (JXC_REGISTER_PAGE, framework/MainMenu.h) and is
// opened with ShowMPIForm by its class name; the main window keeps the open
// page of each class (the form variable) and gives an already open page its
// tab and the focus instead of creating it again.
//
// The contract of a page class: its close handler (closeEvent) calls
// CloseMPISheet(this) and frees the page (deleteLater); the home page
// ignores the close request instead. A close request that a page accepts
// without calling CloseMPISheet still removes its tab.
#include "core/db/TEngine.h"
#include "framework/MainMenu.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QTabWidget>
#include <functional>

class QAction;
class QFrame;
class QLabel;
class QMenuBar;
class QStatusBar;
class QTimer;
class QToolButton;

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    static QString HomeCaption() { return QStringLiteral("软件首页"); }
    static QString AccountFileFilter() { return QStringLiteral("岚栎软件账套文件 (*.mdb *.MDB)"); }
    static constexpr int PanelWidth = 257;
    static constexpr int PanelStep = 10;      // pixels per timer step
    static constexpr int PanelStopAbove = 243; // the timer stops once the height exceeds this
    static constexpr int TimerInterval = 80;   // ms

    // Creation: caption, status bar, menu with the operator's rights
    // (MenuPop), maximized. Becomes frmMain.
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // --- pages ------------------------------------------------------------------
    // Opens the page of the class (its registered factory, or `create` when
    // given) as a new tab, or activates the tab of the open one; shows it and
    // gives it the focus. The tab caption is the page's window title without
    // surrounding blanks, taken once. Returns the page; null when the class
    // has no factory. An exception of the factory reaches the caller and no
    // tab is added.
    QWidget* ShowMPIForm(const QString& pageClass, const TPageFactory& create = {});
    // The same with the page's form variable: it receives the page.
    template <class T>
    T* ShowMPIForm(QPointer<T>& AForm)
    {
        AForm = qobject_cast<T*>(ShowMPIForm(QString::fromLatin1(T::staticMetaObject.className()),
                                             [] { return static_cast<QWidget*>(new T); }));
        return AForm;
    }
    // Removes the page's tab and makes the tab before it active (that page
    // comes to the front with the focus); the strip hides when only the home
    // page is left. The page itself is not freed.
    void CloseMPISheet(QWidget* page);
    // Sends the page a close request, as the strip's double click does; true
    // when it closed.
    bool ClosePage(QWidget* page);
    // "关闭打开的所有页面": a close request to every page, last tab first.
    void CloseAllPages();

    QWidget* OpenPage(const QString& pageClass) const; // the open page of the class, or null
    QWidget* ActivePage() const;
    bool TabStripVisible() const;

    QTabWidget* MainPage;

    // --- menu --------------------------------------------------------------------
    QMenuBar* MainMenu;
    QAction* MenuItem(const QString& name) const; // by object name, or null
    // Whether the item's page, dialog or command is part of the program.
    static bool TargetAvailable(const TMenuItemDef& item);
    // Runs an item as choosing it does (the home page's buttons, the
    // reminder counts): nothing for a disabled, hidden or unknown item.
    void ItemClick(const QString& name);

    // --- reminder panel ----------------------------------------------------------
    QFrame* Panel1;
    QToolButton* SpeedButton1; // "X"
    QLabel* Label8;            // "不再提醒"
    QLabel* Label42;           // "刷新"
    QTimer* Timer1;
    QStatusBar* sbMain;
    // Builds the reminder panel from the counts (also run by "刷新").
    void FormShow();
    // One step of the panel's rise.
    void Timer1Timer();
    // A count clicked: opens its item's page, or refuses when the item is disabled.
    void ReminderClick(const QString& itemName);
    void RefreshReminder();  // "刷新"
    void StopReminder();     // "不再提醒"

    // "操作手册": the manual (HelpFile) in the help window at its contents;
    // "没有找到帮助文件。" when it is not installed.
    void OpenManual();

    // --- first painting ----------------------------------------------------------
    // The stock warning and the start tip, each once per run (guarded by
    // gPendingStockWarning and gFirstRun).
    void FormPaint();

    // --- hooks of later units and of the platform ---------------------------------
    // The exit dialog: true lets the window close (the program ends). Unset:
    // closing ends the program.
    static std::function<bool()> ConfirmExit;
    struct TShell {
        std::function<bool(const QString& program, const QStringList& args)> startDetached;
        std::function<void()> quit;
    };
    // Starting programs and ending the program; tests replace them.
    // Documents open through OpenFileWithProgram (core/Common.h).
    static TShell& Shell();

protected:
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenu();
    void buildStatusBar();
    void buildPanel();
    void placePanel();
    void runItem(const TMenuItemDef& item);
    void runAction(const QString& action);
    void restart();
    void switchEdition(TEngine engine);
    void startUpdater();
    void MainPageChange(int index);
    // The page in front reads again what it shows: once it has come to the
    // front (after the tab change has settled), or `again` after a command.
    void queueShowStored();
    void showStoredInFront(bool again);
    void MainPageDoubleClick();
    void setStrip(bool visible);
    void afterTabRemoved();

    QHash<QString, QPointer<QWidget>> pages_; // the form variables by page class
    QHash<QString, QAction*> items_;          // lower-case name -> item
    struct TCountLabel {
        QLabel* caption;
        QLabel* label;
        QLabel* unit; // "笔"
        int* count;
        QString item;
        int row, side;
    };
    QList<TCountLabel> counts_;
    // Places the reminder's rows so that every count shows whole; the panel
    // widens when a count needs it.
    void arrangePanel();
    QPointer<QWidget> frontPage_; // the page that last came to the front
    bool frontQueued_ = false;
    bool shown_ = false;
    bool paintQueued_ = false;
    bool leaving_ = false; // closing without the exit dialog (restart, updater, closed once)
};

// The main window, or null before it exists.
TfrmMain* MainForm();

// The start's step 10: creates the main window and opens the home page as
// its first tab (when the home page is part of the program).
QWidget* CreateMainWindow();
