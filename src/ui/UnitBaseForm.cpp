/*
 * Gives the program's forms their shared background, placement and Enter handling. Each form
 * installs itself as an event filter on the application, finds out whether it is the nearest form
 * around the control that gets a key, and if so offers the key to FormKeyPress. Placement happens
 * in showEvent and applies to top-level windows, not to embedded pages.
 */
#include "ui/UnitBaseForm.h"

#include "ui/Dialogs.h"
#include "core/RunState.h"
#include "ui/MainWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QScreen>

TfrmBase::TfrmBase(QWidget* parent, Qt::WindowFlags f) : QDialog(parent, f)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor::fromRgb(BackgroundColor));
    setPalette(pal);
    setAutoFillBackground(true);
    qApp->installEventFilter(this);
}

bool TfrmBase::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        // Keys of this form's own controls only, and only when no form
        // nested in it is nearer: a popup or another window opened from here
        // is not inside (the walk stops at windows).
        auto* w = static_cast<QWidget*>(watched);
        // The walk cannot run off the top, because a widget without a parent is itself a window.
        // With one form nested in another, the inner one stops the walk, so the outer form leaves
        // the key alone.
        while (w != this && !w->isWindow() && !qobject_cast<TfrmBase*>(w))
            w = w->parentWidget();
        if (w == this && isVisible())
            return FormKeyPress(static_cast<QKeyEvent*>(event));
    }
    return QDialog::eventFilter(watched, event);
}

bool TfrmBase::FormKeyPress(QKeyEvent* e)
{
    if (!FEnterMovesFocus)
        return false;
    if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter)
        return false;
    // Shift is not in the mask, so Shift+Enter moves the focus as well, and so does the keypad
    // Enter with its own modifier.
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (qobject_cast<QAbstractButton*>(focusWidget()))
        return false;
    FocusNextControl();
    return true;
}

void TfrmBase::FocusNextControl()
{
    QWidget* start = focusWidget();
    if (!start || !(start == this || isAncestorOf(start)))
        start = this;
    // The focus chain is a ring through the whole window, so an embedded page must skip widgets
    // outside itself. After one full round without a match the focus stays where it was.
    for (QWidget* w = start->nextInFocusChain(); w && w != start; w = w->nextInFocusChain()) {
        if (w == this || !isAncestorOf(w) || w->focusProxy())
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void TfrmBase::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Spontaneous shows come from the window system, such as restoring a minimised window; the
    // user's placement is kept then.
    if (isWindow() && !e->spontaneous()) {
        CentreOnMainForm();
        KeepOnScreen(*this);
    }
}

void TfrmBase::keyPressEvent(QKeyEvent* e)
{
    if (!isWindow()) {
        QWidget::keyPressEvent(e);
        return;
    }
    QDialog::keyPressEvent(e);
}

namespace {
void centreOn(QWidget* self, const QRect& area)
{
    // Works on the frame, title bar included. A 400x300 frame in an area of 1000x800 at the origin
    // lands at (300, 250).
    QRect g = self->frameGeometry();
    g.moveCenter(area.center());
    self->move(g.topLeft());
}
} // namespace

void TfrmBase::CentreOnMainForm()
{
    if (!isWindow())
        return;
    QWidget* ref = nullptr;
    if (frmMain && frmMain != this && frmMain->isVisible())
        ref = frmMain->window();
    else if (parentWidget() && parentWidget()->window()->isVisible())
        ref = parentWidget()->window();
    if (ref)
        centreOn(this, ref->frameGeometry());
    else
        CentreOnDesktop();
}

void TfrmBase::CentreOnDesktop()
{
    if (!isWindow())
        return;
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (s)
        centreOn(this, s->availableGeometry());
}
