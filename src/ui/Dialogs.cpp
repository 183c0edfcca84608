#include "ui/Dialogs.h"

#include "core/RunState.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>

namespace {
TModalDriver& driver()
{
    static TModalDriver d;
    return d;
}

// The dialogs ExecModal runs, the innermost last.
QList<QPointer<QDialog>>& running()
{
    static QList<QPointer<QDialog>> r;
    return r;
}

// Keeps the dialog on its screen once it is shown: by then a plain dialog
// has been placed on its parent.
class TShowPlacement : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType())
            KeepOnScreen(*static_cast<QWidget*>(watched));
        return false;
    }
};

// What a frame of the desktop usually adds when no framed window shows it yet.
const QMargins kUsualFrame(4, 30, 4, 4);

QMargins marginsOf(const QWidget& w)
{
    const QRect f = w.frameGeometry();
    const QRect g = w.geometry();
    return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
}

QScreen* screenOf(const QWidget& w)
{
    if (QScreen* s = QGuiApplication::screenAt(w.frameGeometry().center()))
        return s;
    if (QWidget* p = w.parentWidget(); p && p->window()->isVisible())
        if (QScreen* s = p->window()->screen())
            return s;
    if (QScreen* s = w.screen())
        return s;
    return QGuiApplication::primaryScreen();
}

// Shrinks a window larger than its screen's area (not below its minimum
// size); the room it has and its frame's size come back.
QSize fitSize(QWidget& w, const QRect& area, const QMargins& m)
{
    const QSize room(area.width() - m.left() - m.right(), area.height() - m.top() - m.bottom());
    const QSize size = w.size().boundedTo(room).expandedTo(w.minimumSize());
    if (size != w.size())
        w.resize(size);
    return size.grownBy(m);
}

} // namespace

int ExecModal(QDialog& dlg)
{
    // A dialog not placed yet keeps its place to the dialog's own showing
    // (centred on its parent); the show event then keeps it on the screen.
    if (dlg.isVisible() || dlg.testAttribute(Qt::WA_Moved))
        KeepOnScreen(dlg);
    else if (QScreen* s = screenOf(dlg))
        fitSize(dlg, s->availableGeometry(), WindowFrameMargins(dlg));
    QPointer<QDialog> self(&dlg);
    TShowPlacement placement;
    dlg.installEventFilter(&placement);
    running().append(self);
    const auto done = qScopeGuard([&] {
        running().removeAll(self);
        running().removeAll(QPointer<QDialog>());
        if (self)
            self->removeEventFilter(&placement);
    });
    if (driver())
        return driver()(dlg);
    return dlg.exec();
}

TModalDriver SetModalDriver(TModalDriver d)
{
    TModalDriver old = std::move(driver());
    driver() = std::move(d);
    return old;
}

QWidget* AskingWindow()
{
    const QList<QPointer<QDialog>>& r = running();
    for (auto it = r.crbegin(); it != r.crend(); ++it)
        if (*it)
            return it->data();
    if (QWidget* w = QApplication::activeModalWidget())
        return w;
    if (QWidget* w = QApplication::activeWindow())
        return w;
    return frmMain;
}

QMargins WindowFrameMargins(const QWidget& w)
{
    if (w.windowFlags() & Qt::FramelessWindowHint)
        return {};
    const QMargins own = marginsOf(w);
    if (!own.isNull())
        return own;
    if (frmMain && frmMain != &w && frmMain->isVisible()) {
        const QMargins main = marginsOf(*frmMain);
        if (!main.isNull())
            return main;
    }
    return kUsualFrame;
}

void KeepOnScreen(QWidget& w)
{
    if (!w.isWindow() || (w.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    QScreen* s = screenOf(w);
    if (!s)
        return;
    const QRect area = s->availableGeometry();
    const QMargins m = WindowFrameMargins(w);
    const QSize frame = fitSize(w, area, m);
    // The frame's top-left corner: pos() of a window includes its frame.
    const QPoint p = w.pos();
    const int x = qMax(area.left(), qMin(p.x(), area.left() + area.width() - frame.width()));
    const int y = qMax(area.top(), qMin(p.y(), area.top() + area.height() - frame.height()));
    if (QPoint(x, y) != p)
        w.move(x, y);
}
