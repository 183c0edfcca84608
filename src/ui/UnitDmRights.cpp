// The data module's rights applied to windows: the main menu's items and a
// form's controls (ui/DmWindows.h). What the rights say is read by the module's
// GUI-free side (MenuRights, RefusedControls); here it reaches the widgets.
#include "ui/DmWindows.h"
#include "core/UnitDm.h"
#include "core/db/AccountSetBuilder.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

void MenuPop(Tdm& dm, QWidget* AMainWindow)
{
    if (!AMainWindow)
        return;
    QMenuBar* bar = nullptr;
    if (auto* mw = qobject_cast<QMainWindow*>(AMainWindow))
        bar = mw->menuWidget() ? qobject_cast<QMenuBar*>(mw->menuWidget()) : nullptr;
    if (!bar)
        bar = AMainWindow->findChild<QMenuBar*>();
    MenuPop(dm, bar);
}

// When the rights cannot be read, every item it governs is disabled and
// the error goes on to the caller: rights fail closed.
void MenuPop(Tdm& dm, QMenuBar* AMenuBar)
{
    // The items the rights govern: those right under a top-level menu.
    QList<QAction*> governed;
    if (AMenuBar) {
        for (QAction* top : AMenuBar->actions()) {
            if (!top->menu())
                continue;
            for (QAction* item : top->menu()->actions())
                if (!item->isSeparator() && !item->objectName().isEmpty())
                    governed.append(item);
        }
    }
    QList<Tdm::TMenuRight> rights;
    try {
        rights = dm.MenuRights();
    } catch (...) {
        // Rights that cannot be read allow nothing.
        for (QAction* item : governed)
            item->setEnabled(false);
        throw;
    }
    for (QAction* item : governed)
        for (const Tdm::TMenuRight& r : rights)
            if (item->objectName().compare(r.name, Qt::CaseInsensitive) == 0)
                item->setEnabled(r.allowed);
}

namespace {

// Disables the widgets of the form named in `names` (menus and actions are
// left alone).
void disableNamed(QWidget* form, const QSet<QString>& names)
{
    if (!form || names.isEmpty())
        return;
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (qobject_cast<QMenu*>(w))
            continue;
        if (!w->objectName().isEmpty() && names.contains(w->objectName()))
            w->setEnabled(false);
    }
}

} // namespace

// When the rights cannot be read, every control that the form's rights
// govern is disabled and the error goes on to the caller: rights fail closed.
QSet<QString> ModuleIfTrue(Tdm& dm, const QString& AParentName, QWidget* Frm)
{
    QSet<QString> refused;
    try {
        refused = dm.RefusedControls(AParentName);
    } catch (...) {
        const QStringList governed = TemplateControlRights(AParentName);
        disableNamed(Frm, QSet<QString>(governed.cbegin(), governed.cend()));
        throw;
    }
    disableNamed(Frm, refused);
    return refused;
}
