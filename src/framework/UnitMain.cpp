/*
 * Runs the main window: a menu built from a table, pages held as tabs, and a reminder panel that
 * grows in the lower right corner. Menu actions go through runItem, which opens a page with
 * ShowMPIForm, runs a registered command or calls runAction. pages_ maps a page class to its
 * living page, and frontPage_ remembers which page last read its data, so a tab change makes a
 * list read again only when the front really moves. Once leaving_ is set, closing asks and logs
 * nothing more and pages stop reading. The menu must exist before rights are applied, and the
 * panel's labels before it is arranged.
 */
#include "framework/UnitMain.h"

#include "core/OpLog.h"
#include "core/Common.h"
#include "ui/Dialogs.h"
#include "core/IniFile.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "framework/AppGuard.h"
#include "framework/UnitBaseManagerForm.h"
#include "framework/Unit_ShowStockWarning.h"
#include "ui/DmWindows.h"
#include "ui/HelpWindow.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProcess>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>

// Asked by closeEvent before the window closes. While it is empty the window closes without a
// question.
std::function<bool()> TfrmMain::ConfirmExit;

namespace {

const QString kProgramTitle = QStringLiteral("岚栎进销存精简版");

// The tab widget of the pages; reports every removed tab, also that of a
// page freed without a close request.
class TMainPage : public QTabWidget {
public:
    using QTabWidget::QTabWidget;
    std::function<void()> onTabRemoved;

protected:
    void tabRemoved(int index) override
    {
        // By now the tab is gone, so the callback sees the reduced count.
        QTabWidget::tabRemoved(index);
        if (onTabRemoved)
            onTabRemoved();
    }
};

// A label that reacts to a left click (the reminder's counts and links).
class TClickLabel : public QLabel {
public:
    TClickLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}
    std::function<void()> onClick;

    // Switches look and behaviour together: without link the label is plain, has the arrow cursor
    // and ignores clicks.
    void SetLink(bool link, const QColor& colour)
    {
        QFont f = font();
        f.setUnderline(link);
        setFont(f);
        QPalette p = palette();
        p.setColor(QPalette::WindowText, colour);
        setPalette(p);
        setCursor(link ? Qt::PointingHandCursor : Qt::ArrowCursor);
        link_ = link;
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QLabel::mouseReleaseEvent(e);
        // Counts as a click only if the button is released inside the label, so dragging off it
        // cancels.
        if (link_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick)
            GuardedCall(onClick);
    }

private:
    bool link_ = false;
};

void setBackground(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

QLabel* greyLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor(96, 96, 96));
    l->setPalette(p);
    return l;
}

// The reminder rows: caption, count, the item whose page a click opens.
struct TReminderEntry {
    const char16_t* caption;
    const char16_t* countName;
    // Points at the global counter itself, so each FormShow reads the current value without a new
    // table.
    int* count;
    const char16_t* item;
};

// Seven rows of a left and a right entry. A null caption marks an empty place, as on the right of
// the sixth row. Two entries may name the same item, since one list serves both the unaudited and
// the unsettled documents.
const TReminderEntry kReminder[7][2] = {
    {{u"待审核销售单", u"WaitShSXCH", &gWaitShSXCH, u"mmSXCH"}, {u"待审核销退单", u"WaitShSXTH", &gWaitShSXTH, u"mmSXTH"}},
    {{u"待结算销售单", u"WaitPaySXCH", &gWaitPaySXCH, u"mmSXCH"}, {u"待结算销退单", u"WaitPaySXTH", &gWaitPaySXTH, u"mmSXTH"}},
    {{u"待审核采购单", u"WaitShCKJH", &gWaitShCKJH, u"mmCKJH"}, {u"待审核退货单", u"WaitShCKTH", &gWaitShCKTH, u"mmCKTH"}},
    {{u"待结算采购单", u"WaitPayCKJH", &gWaitPayCKJH, u"mmCKJH"}, {u"待结算退货单", u"WaitPayCKTH", &gWaitPayCKTH, u"mmCKTH"}},
    {{u"待审核入库单", u"WaitShSPRK", &gWaitShSPRK, u"mmRKDJ"}, {u"待审核出库单", u"WaitShSPCK", &gWaitShSPCK, u"mmCKDJ"}},
    {{u"待审核盘点单", u"WaitShKCPD", &gWaitShKCPD, u"mmKCPD"}, {nullptr, nullptr, nullptr, nullptr}},
    {{u"待审核收款单", u"WaitShSXSK", &gWaitShSXSK, u"mmSXSK"}, {u"待审核付款单", u"WaitShJHFK", &gWaitShJHFK, u"mmCKFK"}},
};

const QColor kCountColour(220, 0, 0);

} // namespace

// Starting a process and quitting go through this one shared object. It is returned by reference,
// so a caller can put other functions in their place.
TfrmMain::TShell& TfrmMain::Shell()
{
    static TShell s{
        [](const QString& program, const QStringList& args) { return QProcess::startDetached(program, args); },
        [] { QCoreApplication::exit(0); },
    };
    return s;
}

// Null while there is no main window, or when frmMain is a widget of another class.
TfrmMain* MainForm() { return qobject_cast<TfrmMain*>(frmMain); }

// --- creation -----------------------------------------------------------------------

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    // Set before the parts are built, so that code called from here on already finds the window.
    frmMain = this;

    auto* tabs = new TMainPage(this);
    tabs->onTabRemoved = [this] { afterTabRemoved(); };
    MainPage = tabs;
    MainPage->setObjectName(QStringLiteral("MainPage"));
    MainPage->setDocumentMode(true);
    MainPage->setMovable(false);
    MainPage->tabBar()->setExpanding(false);
    // Both are watched because a double click beside the last tab can land on the tab widget
    // instead of its bar.
    MainPage->tabBar()->installEventFilter(this);
    MainPage->installEventFilter(this);
    setCentralWidget(MainPage);
    connect(MainPage, &QTabWidget::currentChanged, this, &TfrmMain::MainPageChange);
    setStrip(false);

    buildMenu();
    buildStatusBar();
    buildPanel();

    setWindowTitle(kProgramTitle + u' ' + GetVersionNo(QCoreApplication::applicationFilePath()) +
                   QStringLiteral(" - 【") + gCompanyName + QStringLiteral("】"));

    // The operator's rights; an item whose target is not part of the program
    // stays disabled whatever the rights say.
    if (dm) {
        GuardedCall([this] { MenuPop(*dm, MainMenu); });
    }
    // Runs after MenuPop, which could otherwise enable an item that has nothing to open. Tops and
    // separators have no entry in items_ and are passed over.
    for (const TMenuItemDef& d : MainMenuItems()) {
        if (d.kind == TMenuKind::Top || d.kind == TMenuKind::Separator || TargetAvailable(d))
            continue;
        if (QAction* a = MenuItem(QString::fromUtf16(d.name)))
            a->setEnabled(false);
    }

    setWindowState(Qt::WindowMaximized);
}

TfrmMain::~TfrmMain()
{
    // Another window may have taken the global over, so only its own pointer is cleared.
    if (frmMain == this)
        frmMain = nullptr;
}

// Reads the table in order: each entry belongs to the last Top before it, and entries ahead of the
// first Top are dropped. Every item gets an action even if it stays invisible, so MenuItem can
// still find it by name.
void TfrmMain::buildMenu()
{
    MainMenu = menuBar();
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    QMenu* top = nullptr;
    QList<QPair<QMenu*, bool>> tops; // top menu, has a visible item
    for (const TMenuItemDef& d : MainMenuItems()) {
        const QString name = QString::fromUtf16(d.name);
        const QString caption = QString::fromUtf16(d.caption);
        switch (d.kind) {
        case TMenuKind::Top:
            top = MainMenu->addMenu(caption);
            top->setObjectName(name);
            // Hidden items could leave separators side by side or at the ends of a menu; Qt then
            // folds them away.
            top->setSeparatorsCollapsible(true);
            tops.append({top, false});
            break;
        case TMenuKind::Separator:
            if (top)
                top->addSeparator();
            break;
        default: {
            if (!top)
                break;
            auto* a = new QAction(caption, this);
            a->setObjectName(name);
            a->setIconVisibleInMenu(false);
            if (d.shortcut && *d.shortcut)
                a->setShortcut(QKeySequence(QString::fromUtf16(d.shortcut), QKeySequence::PortableText));
            const bool available = TargetAvailable(d);
            a->setEnabled(available);
            a->setVisible(available && !d.hidden);
            top->addAction(a);
            // Stored in lower case, and MenuItem lowers its argument too, so names match whatever
            // their case.
            items_.insert(name.toLower(), a);
            if (a->isVisible())
                tops.last().second = true;
            // The action keeps the address of the table entry, so the table must outlive the
            // window.
            const TMenuItemDef* def = &d;
            connect(a, &QAction::triggered, this, [this, def] { GuardedCall([this, def] { runItem(*def); }); });
            break;
        }
        }
    }
    // A top menu shows once it holds an item that works.
    for (const auto& [menu, anyVisible] : tops)
        menu->menuAction()->setVisible(anyVisible);
}

// The texts are read once, here. The account set, operator and engine must be known before the
// window is created.
void TfrmMain::buildStatusBar()
{
    sbMain = statusBar();
    sbMain->setObjectName(QStringLiteral("sbMain"));
    sbMain->setSizeGripEnabled(false);
    const struct {
        const char16_t* name;
        int width;
        QString text;
    } panels[] = {
        {u"sbAccountSet", 200, QStringLiteral("当前帐套：") + AccountSetName},
        {u"sbOperator", 200, QStringLiteral("操作员：[") + CurUserCode + u']' + CurUserName},
        {u"sbVersion", 200,
         QStringLiteral("程序版本号：") + GetFileVersionStr(QCoreApplication::applicationFilePath())},
        {u"sbEdition", 100, gEngine == TEngine::File ? QStringLiteral("单机版") : QStringLiteral("网络版")},
    };
    for (const auto& p : panels) {
        auto* l = new QLabel(p.text, sbMain);
        l->setObjectName(QString::fromUtf16(p.name));
        l->setFixedWidth(p.width);
        l->setFrameShape(QFrame::StyledPanel);
        l->setFrameShadow(QFrame::Sunken);
        sbMain->addWidget(l);
    }
}

// The panel belongs to the window but to no layout, so it floats over the pages and has to be
// placed by hand. It starts hidden with height 0.
void TfrmMain::buildPanel()
{
    constexpr int titleHeight = 24;

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Box);
    Panel1->setLineWidth(1);
    QPalette pp = Panel1->palette();
    pp.setColor(QPalette::WindowText, QColor(200, 200, 200));
    Panel1->setPalette(pp);
    setBackground(Panel1, Qt::white);
    Panel1->resize(PanelWidth, 0);
    Panel1->hide();

    auto* title = new QFrame(Panel1);
    title->setObjectName(QStringLiteral("pnlTitle"));
    setBackground(title, QColor(235, 235, 235)); // colour value 15461355
    // Two pixels less than the panel leave its one-pixel border free on both sides.
    title->resize(PanelWidth - 2, titleHeight);
    auto* caption = new QLabel(QStringLiteral("系统提醒"), title);
    QPalette cp = caption->palette();
    cp.setColor(QPalette::WindowText, QColor(40, 40, 40));
    caption->setPalette(cp);
    QFont bf = caption->font();
    bf.setBold(true);
    caption->setFont(bf);
    caption->setGeometry(8, 0, 120, titleHeight);
    SpeedButton1 = new QToolButton(title);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("X"));
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    SpeedButton1->resize(titleHeight, titleHeight);
    // Closes the panel for now only. StopReminder is the way that also stores the choice.
    connect(SpeedButton1, &QToolButton::clicked, this, [this] {
        Timer1->stop();
        Panel1->hide();
    });

    for (int row = 0; row < 7; ++row) {
        for (int side = 0; side < 2; ++side) {
            const TReminderEntry& e = kReminder[row][side];
            if (!e.caption)
                continue;
            QLabel* label = greyLabel(QString::fromUtf16(e.caption), Panel1);
            auto* count = new TClickLabel(QStringLiteral("0"), Panel1);
            count->setObjectName(QStringLiteral("lb") + QString::fromUtf16(e.countName));
            count->setAlignment(Qt::AlignCenter);
            const QString item = QString::fromUtf16(e.item);
            // The item name is captured by value, as the local ends with this pass of the loop.
            count->onClick = [this, item] { ReminderClick(item); };
            count->SetLink(true, kCountColour);
            counts_.append({label, count, greyLabel(QStringLiteral("笔"), Panel1), e.count, item, row, side});
        }
    }

    auto* stop = new TClickLabel(QStringLiteral("不再提醒"), Panel1);
    stop->setObjectName(QStringLiteral("Label8"));
    stop->SetLink(true, QColor(0, 80, 200));
    stop->onClick = [this] { StopReminder(); };
    Label8 = stop;
    auto* refresh = new TClickLabel(QStringLiteral("刷新"), Panel1);
    refresh->setObjectName(QStringLiteral("Label42"));
    refresh->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    refresh->SetLink(true, QColor(0, 80, 200));
    refresh->onClick = [this] { RefreshReminder(); };
    Label42 = refresh;
    // Needs the count labels, both links and the title button, so it comes after all of them.
    arrangePanel();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Only the interval is set here; FormShow starts the timer when there is something to report.
    Timer1->setInterval(TimerInterval);
    connect(Timer1, &QTimer::timeout, this, &TfrmMain::Timer1Timer);
}

// Lays the rows out from the widths of the count texts, so it must run again after those texts
// change. It sets the panel's width but leaves the height to Timer1Timer.
void TfrmMain::arrangePanel()
{
    constexpr int rowTop = 34;
    constexpr int rowStep = 26;
    constexpr int halfWidth = 124;
    constexpr int captionWidth = 74;
    constexpr int unitWidth = 16;
    // Each side's counts take the width of the widest of them.
    int countWidth[2] = {28, 28};
    for (const TCountLabel& c : counts_) {
        const QMargins m = c.label->contentsMargins();
        const int needed = c.label->fontMetrics().horizontalAdvance(c.label->text()) + m.left() + m.right() + 4;
        countWidth[c.side] = qMax(countWidth[c.side], needed);
    }
    const int left = 10;
    // With both counts at the minimum of 28 the right half starts at 134, by either term. A left
    // count 40 wide moves it to 10 + 74 + 40 + 16 + 6 = 146.
    const int right = qMax(left + halfWidth, left + captionWidth + countWidth[0] + unitWidth + 6);
    // With the right half at 134 the content needs 134 + 74 + 28 + 16 + 5 = 257 pixels. The panel
    // takes that or PanelWidth, whichever is larger.
    const int width = qMax(PanelWidth, right + captionWidth + countWidth[1] + unitWidth + 5);
    for (const TCountLabel& c : counts_) {
        const int x = c.side == 0 ? left : right;
        const int y = rowTop + c.row * rowStep;
        c.caption->setGeometry(x, y, captionWidth, 20);
        c.label->setGeometry(x + captionWidth, y, countWidth[c.side], 20);
        c.unit->setGeometry(x + captionWidth + countWidth[c.side], y, unitWidth, 20);
    }
    // 34 + 7 * 26 + 6 = 222, just below the last row, which starts at 190.
    const int linkTop = rowTop + 7 * rowStep + 6;
    Label8->setGeometry(12, linkTop, 70, 20);
    Label42->setGeometry(width - 12 - 50, linkTop, 50, 20);
    if (auto* title = Panel1->findChild<QFrame*>(QStringLiteral("pnlTitle"))) {
        title->setGeometry(1, 1, width - 2, title->height());
        SpeedButton1->move(title->width() - SpeedButton1->width(), 0);
    }
    Panel1->resize(width, Panel1->height());
}

// --- pages ----------------------------------------------------------------------------

QWidget* TfrmMain::ShowMPIForm(const QString& pageClass, const TPageFactory& create)
{
    // A QPointer turns null when the page is freed, so a stale entry reads as no page. A page that
    // has lost its tab is made anew as well.
    QPointer<QWidget> page = pages_.value(pageClass);
    bool fresh = false;
    if (!page || MainPage->indexOf(page) < 0) {
        // A factory passed in goes before the registered one. With neither, the result is null and
        // the tabs stay as they are.
        const TPageFactory make = create ? create : FindPage(pageClass);
        if (!make)
            return nullptr;
        QWidget* made = make(); // an exception leaves no tab and no page behind
        if (!made)
            return nullptr;
        // Clears window flags such as those of a dialog, so the form can sit inside a tab.
        made->setWindowFlags(Qt::Widget);
        // F1 on the page opens the section of its page class (one class may
        // serve several pages).
        made->setProperty("helpClass", pageClass);
        page = made;
        pages_.insert(pageClass, page);
        MainPage->addTab(made, made->windowTitle().trimmed());
        // A new page could cover the floating reminder panel, so the panel goes back on top.
        Panel1->raise();
        fresh = true;
    }
    const int index = MainPage->indexOf(page);
    // This may queue a read for the new front page. For a fresh page, frontPage_ is set below
    // before the event loop runs, so the queued call finds nothing to do.
    MainPage->setCurrentIndex(index);
    // A page just made shows what it has just read.
    if (fresh)
        frontPage_ = page;
    page->show();
    page->raise();
    page->setFocus(Qt::OtherFocusReason);
    // The strip disappears when the page brought to the front carries the home caption.
    setStrip(MainPage->tabText(index) != HomeCaption());
    return page;
}

// Takes the tab away without freeing the page; that is left to the caller. Closing the tab at
// index 3 brings index 2 to the front.
void TfrmMain::CloseMPISheet(QWidget* page)
{
    for (int i = MainPage->count() - 1; i >= 0; --i) {
        if (MainPage->widget(i) != page)
            continue;
        MainPage->removeTab(i);
        if (i > 0) {
            MainPage->setCurrentIndex(i - 1);
            // Called directly because setCurrentIndex emits no signal when that tab is already the
            // current one.
            MainPageChange(i - 1);
        }
        break;
    }
    // Entries whose page has been freed in the meantime are dropped in the same pass.
    for (auto it = pages_.begin(); it != pages_.end();) {
        if (it.value() == page || it.value().isNull())
            it = pages_.erase(it);
        else
            ++it;
    }
    afterTabRemoved();
}

// A single remaining tab shows the strip unless it is the home page. With two or more tabs the
// strip stays as it is.
void TfrmMain::afterTabRemoved()
{
    if (MainPage->count() == 1)
        setStrip(MainPage->tabText(0) != HomeCaption());
    else if (MainPage->count() == 0)
        setStrip(false);
}

// The page may refuse to close, which gives false, as a null page does. It may also free itself or
// drop its own tab during close(), hence the guarded pointer.
bool TfrmMain::ClosePage(QWidget* page)
{
    if (!page)
        return false;
    QPointer<QWidget> p(page);
    const bool closed = page->close();
    // A page that accepted without giving up its tab: the tab goes and the page is freed.
    if (closed && p && MainPage->indexOf(p) >= 0) {
        CloseMPISheet(p);
        // Deferred, because an event handler of the page may still be on the call stack.
        p->deleteLater();
    }
    return closed;
}

// Goes from the last tab to the first so that removals do not shift the tabs still to come. The
// index is tested again because closing one page may remove others. A page that refuses stays open
// and the loop goes on.
void TfrmMain::CloseAllPages()
{
    for (int i = MainPage->count() - 1; i >= 0; --i)
        if (i < MainPage->count())
            ClosePage(MainPage->widget(i));
}

// Looks up only and never creates; a page without a tab counts as not open.
QWidget* TfrmMain::OpenPage(const QString& pageClass) const
{
    QWidget* p = pages_.value(pageClass);
    return p && MainPage->indexOf(p) >= 0 ? p : nullptr;
}

QWidget* TfrmMain::ActivePage() const { return MainPage->currentWidget(); }

// isHidden() tells what was last set, even before the window itself is on the screen.
bool TfrmMain::TabStripVisible() const { return !MainPage->tabBar()->isHidden(); }

void TfrmMain::setStrip(bool visible) { MainPage->tabBar()->setVisible(visible); }

void TfrmMain::MainPageChange(int index)
{
    try {
        // The index is -1 once the last tab has gone, and widget() then returns null.
        if (QWidget* w = MainPage->widget(index)) {
            w->raise();
            w->setFocus(Qt::OtherFocusReason);
        }
    } catch (...) {
        // bringing a page to the front may fail; the tab change stands
    }
    queueShowStored();
}

void TfrmMain::queueShowStored()
{
    // A closing tab passes the front on more than once: the page that holds
    // it once the change has settled reads again.
    if (frontQueued_)
        return;
    frontQueued_ = true;
    // Waits for the event loop, and is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, [this] {
        frontQueued_ = false;
        showStoredInFront(false);
    });
}

// With again false, the page that read last is left alone; with again true it reads once more.
// Only pages derived from TfrmBaseManager have stored data to show.
void TfrmMain::showStoredInFront(bool again)
{
    QWidget* page = ActivePage();
    if (!page || (!again && page == frontPage_))
        return;
    // Recorded before the connection is tested, so a page that comes forward while disconnected
    // does not read on the next plain call either.
    frontPage_ = page;
    if (leaving_ || !dm || !dm->ADOCon.Connected())
        return;
    if (auto* list = qobject_cast<TfrmBaseManager*>(page))
        GuardedCall([list] { list->ShowStored(); });
}

void TfrmMain::MainPageDoubleClick()
{
    if (QWidget* p = ActivePage())
        ClosePage(p);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        auto* me = static_cast<QMouseEvent*>(event);
        // On the tab bar any position counts. On the tab widget only the height of a visible strip
        // does, so a double click inside a page closes nothing.
        bool onStrip = false;
        if (watched == MainPage->tabBar())
            onStrip = true;
        else if (watched == MainPage && TabStripVisible())
            onStrip = me->position().y() < MainPage->tabBar()->geometry().bottom() + 1;
        if (onStrip && me->button() == Qt::LeftButton) {
            GuardedCall([this] { MainPageDoubleClick(); });
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// --- menu -----------------------------------------------------------------------------

QAction* TfrmMain::MenuItem(const QString& name) const { return items_.value(name.toLower()); }

// Tells whether an item has something to run: a page needs a factory and a dialog a registered
// command. It looks at neither rights nor the hidden flag.
bool TfrmMain::TargetAvailable(const TMenuItemDef& item)
{
    const QString target = QString::fromUtf16(item.target);
    switch (item.kind) {
    case TMenuKind::Page:
        return bool(FindPage(target));
    case TMenuKind::Dialog:
        return bool(FindMenuCommand(target));
    case TMenuKind::Action:
        // Available with the file engine even without a settings dialog, since runAction then only
        // shows a message.
        if (target == MenuAction::NetConfig)
            return gEngine == TEngine::File || bool(Tdm::ShowNetConfig);
        return true;
    default:
        return true;
    }
}

// Works like a user's click: an unknown, disabled or invisible item does nothing.
void TfrmMain::ItemClick(const QString& name)
{
    QAction* a = MenuItem(name);
    if (a && a->isEnabled() && a->isVisible())
        a->trigger();
}

void TfrmMain::runItem(const TMenuItemDef& item)
{
    const QString target = QString::fromUtf16(item.target);
    switch (item.kind) {
    case TMenuKind::Page:
        ShowMPIForm(target);
        break;
    case TMenuKind::Dialog: {
        const TMenuCommand run = FindMenuCommand(target);
        if (!run)
            break;
        // Without a failure text an exception passes to the GuardedCall around the menu action,
        // and the refresh below is skipped. With one, any exception is replaced by that text and
        // the refresh still runs.
        if (!item.failText) {
            run(item.arg);
        } else {
            try {
                run(item.arg);
            } catch (...) {
                QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(),
                                QString::fromUtf16(item.failText), QMessageBox::Ok);
                box.setObjectName(QStringLiteral("PlainMessage"));
                ExecModal(box);
            }
        }
        // The command may have changed what the page in front shows (or
        // closed its record set, as a backup does).
        showStoredInFront(true);
        break;
    }
    case TMenuKind::Action:
        runAction(target);
        break;
    default:
        break;
    }
}

void TfrmMain::runAction(const QString& action)
{
    if (action == MenuAction::NetConfig) {
        if (gEngine == TEngine::File)
            ShowWarning(QStringLiteral("单机版不需设置服务器连接信息。"));
        else if (Tdm::ShowNetConfig)
            Tdm::ShowNetConfig();
    } else if (action == MenuAction::CloseAll) {
        CloseAllPages();
    } else if (action == MenuAction::Restart) {
        restart();
    } else if (action == MenuAction::Exit) {
        // Leads to closeEvent, so the exit question and the log entry apply here too.
        close();
    } else if (action == MenuAction::Manual) {
        OpenManual();
    } else if (action == MenuAction::ToServer) {
        switchEdition(TEngine::Server);
    } else if (action == MenuAction::ToFile) {
        switchEdition(TEngine::File);
    } else if (action == MenuAction::Update) {
        startUpdater();
    }
}

void TfrmMain::OpenManual()
{
    if (!ShowManual())
        ShowWarning(QStringLiteral("没有找到帮助文件。"));
}

void TfrmMain::restart()
{
    // Through the exit dialog with its backup; whatever it answers, the
    // program starts anew.
    close();
    // Set after close() so that closeEvent can still ask and log. The connection is closed later
    // for the same reason: the log entry is written through it.
    leaving_ = true;
    if (dm)
        dm->ADOCon.Close();
    Shell().startDetached(QCoreApplication::applicationFilePath(), {});
    // Only asks the event loop to end; control returns here first.
    Shell().quit();
}

void TfrmMain::startUpdater()
{
    // The pages get their chance to close while the connection is still open. Unlike restart, this
    // path does not call close(), so there is no exit dialog and no log entry.
    CloseAllPages();
    leaving_ = true;
    if (dm)
        dm->ADOCon.Close();
    Shell().startDetached(AppPath + QStringLiteral("Update.exe"), {QStringLiteral("zorvatem")});
    Shell().quit();
}

void TfrmMain::switchEdition(TEngine engine)
{
    const bool toServer = engine == TEngine::Server;
    if (!ShowQuestion(toServer ? QStringLiteral("提示：升级到网络版之前请您确认是否已经联系了岚栎软件并获得了网络版服务器端管理程序,是否现在就升级？")
                               : QStringLiteral("提示：转换到单机版后数据不会自动同步，需重新录入，是否现在就转换？")))
        return;
    TIniFile ini(SettingsFilePath(AppPath));
    // Only the stored setting changes. The running program keeps gEngine, and so its menu and
    // status bar, until it is started again.
    ini.WriteInteger(kSecSysSet, QStringLiteral("DBType"), StoredEngineNumber(engine));
    ShowInfo(toServer ? QStringLiteral("已成功升级到网络版，请重新启动软件。")
                      : QStringLiteral("已成功转换为单机版，请重新启动软件。"));
}

// --- reminder panel -------------------------------------------------------------------

void TfrmMain::FormShow()
{
    // Starts from a hidden panel of height 0, so a refresh lets it grow from the bottom again. It
    // stays hidden if reminders are off or no count is above zero.
    Panel1->hide();
    Panel1->resize(Panel1->width(), 0);
    Timer1->stop();
    if (gSysTip != 0)
        return;
    bool any = false;
    for (const TCountLabel& c : counts_)
        any = any || *c.count > 0;
    if (!any)
        return;
    for (const TCountLabel& c : counts_) {
        c.label->setText(QString::number(*c.count));
        // A count opens its list only once the list is part of the program.
        const TMenuItemDef* def = FindMenuItem(c.item);
        // The cast holds because buildPanel puts only TClickLabel objects into counts_.
        static_cast<TClickLabel*>(c.label)->SetLink(def && TargetAvailable(*def), kCountColour);
    }
    // Comes after the texts are set, since it measures them.
    arrangePanel();
    Panel1->show();
    Panel1->raise();
    placePanel();
    Timer1->start();
}

// Adds one step per tick until the height exceeds the limit, so the panel ends at the first step
// above it. A step of 10 and a limit of 205 would end at 210.
void TfrmMain::Timer1Timer()
{
    if (Panel1->height() > PanelStopAbove) {
        Timer1->stop();
        return;
    }
    Panel1->resize(Panel1->width(), Panel1->height() + PanelStep);
    placePanel();
}

void TfrmMain::placePanel()
{
    // Keeps the lower edge fixed while the panel grows. In a window 800 high with a status bar of
    // 22, a height of 100 gives y = 638 and 110 gives 628; both end at 738.
    Panel1->move(width() - Panel1->width() - 20, height() - Panel1->height() - sbMain->height() - 40);
}

void TfrmMain::ReminderClick(const QString& itemName)
{
    const TMenuItemDef* def = FindMenuItem(itemName);
    QAction* a = MenuItem(itemName);
    if (!def || !a || !TargetAvailable(*def))
        return;
    // The target was found above, so a disabled action means a missing right and the operator is
    // told so.
    if (!a->isEnabled()) {
        ShowInfo(kNoRightText);
        return;
    }
    a->trigger();
}

void TfrmMain::RefreshReminder()
{
    // Goes first, because FormShow shows the counts as they stand when it is called.
    if (dm)
        dm->GetSysTip();
    FormShow();
}

void TfrmMain::StopReminder()
{
    TIniFile ini(SettingsFilePath(AppPath));
    ini.WriteInteger(kSecSysSet, QStringLiteral("SysTip"), 1);
    Timer1->stop();
    Panel1->hide();
}

// --- window events --------------------------------------------------------------------

void TfrmMain::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // Only the first show by the program counts. Restoring a minimised window sends spontaneous
    // events and does not bring the reminder back.
    if (!shown_ && !e->spontaneous()) {
        shown_ = true;
        GuardedCall([this] { FormShow(); });
    }
}

void TfrmMain::paintEvent(QPaintEvent* e)
{
    QMainWindow::paintEvent(e);
    // The first-paint steps run right after the paint, not inside it.
    if (!paintQueued_ && (gPendingStockWarning == 1 || gFirstRun == 0)) {
        // Keeps further paints from queuing FormPaint again before it has run.
        paintQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            paintQueued_ = false;
            GuardedCall([this] { FormPaint(); });
        });
    }
}

void TfrmMain::FormPaint()
{
    // The window, the home page in front, is on the screen whole before a
    // dialog opens over it: pending layouts done, everything painted now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    repaint();
    if (gPendingStockWarning == 1) {
        // Cleared before the dialog opens, because paints during its modal loop would otherwise
        // ask for it again.
        gPendingStockWarning = 0;
        if (dm && dm->IfShowStockWarning()) {
            TfrmShowStockWarning dlg(nullptr);
            ExecModal(dlg);
        }
    }
    if (gFirstRun == 0) {
        gFirstRun = 1;
        if (const TMenuCommand tip = FindMenuCommand(QStringLiteral("TfrmStartTip")))
            tip(0);
    }
}

void TfrmMain::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    // While hidden the panel needs no move, as FormShow places it when it appears.
    if (Panel1->isVisible())
        placePanel();
}

// A refusal leaves the window open and writes nothing. The exit is logged only when an operator is
// logged in.
void TfrmMain::closeEvent(QCloseEvent* e)
{
    if (!leaving_ && ConfirmExit && !ConfirmExit()) {
        e->ignore();
        return;
    }
    if (!leaving_ && dm && !CurUserName.isEmpty())
        oplog::WriteQuietly(dm->ADOCon, LogEvent(oplog::kSystem, QString(), QStringLiteral("退出")));
    // A further close event then passes without a second question or log entry.
    leaving_ = true;
    e->accept();
}

// Returns the window without showing it, and the caller owns it since it has no parent. The first
// page opens only if its factory is registered.
QWidget* CreateMainWindow()
{
    auto* w = new TfrmMain;
    if (FindPage(QStringLiteral("TfrmUI")))
        w->ShowMPIForm(QStringLiteral("TfrmUI"));
    return w;
}
