/*
 * Swallows input-method events meant for read-only line edits, through one filter on the
 * application object.
 */
#include "ui/ReadOnlyInput.h"

#include <QCoreApplication>
#include <QEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPointer>

bool IsReadOnlyInputMethodEvent(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::InputMethod)
        return false;
    // The cast gives null for other kinds of object, so their events pass.
    auto* edit = qobject_cast<QLineEdit*>(watched);
    return edit && edit->isReadOnly();
}

namespace {

class TReadOnlyInputFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (IsReadOnlyInputMethodEvent(watched, event)) {
            // Neither a commit nor a composition reaches the field.
            event->accept();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void InstallReadOnlyInputFilter(QCoreApplication& app)
{
    static QPointer<QObject> installed;
    // The filter is the application's child and dies with it, which empties the pointer; a new
    // application then gets its own filter.
    if (installed && installed->parent() == &app)
        return;
    installed = new TReadOnlyInputFilter(&app);
    app.installEventFilter(installed);
}
