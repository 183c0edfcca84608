/*
 * Answers modal dialogs through a hook set for the object's lifetime, logging each in `shown`,
 * from which the list methods read.
 */
#include "support/ModalDriver.h"

#include <QDialog>
#include <QLabel>
#include <QWidget>

namespace testing_support {

ModalDriver::ModalDriver()
{
    previous_ = SetModalDriver([this](QDialog& dlg) -> int {
        TShownBox b;
        b.objectName = dlg.objectName();
        if (dlg.objectName() == QStringLiteral("frmMsgDialog")) {
            if (auto* t = dlg.findChild<QLabel*>(QStringLiteral("lbTitle")))
                b.title = t->text();
            if (auto* m = dlg.findChild<QLabel*>(QStringLiteral("lbMsg")))
                b.message = m->text();
            auto* cancel = dlg.findChild<QWidget*>(QStringLiteral("btnCancel"));
            // isHidden() reports an explicit hide even while the dialog itself is off screen,
            // where isVisible() would be false for every button.
            const bool question = cancel && !cancel->isHidden();
            b.question = question;
            shown.append(b);
            // Plain notices use up no answer: with answers {false}, a notice is accepted, the next
            // question rejected and a later one accepted.
            bool yes = (!question || answers.isEmpty()) ? true : answers.takeFirst();
            return yes ? QDialog::Accepted : QDialog::Rejected;
        }
        b.title = dlg.windowTitle();
        // Logged before onDialog runs, so boxes raised by the handler follow their dialog in
        // `shown`.
        shown.append(b);
        return onDialog ? onDialog(dlg) : int(QDialog::Rejected);
    });
}

// Nested drivers must end in reverse order, or a dead one's hook, which captures this, comes back.
ModalDriver::~ModalDriver() { SetModalDriver(previous_); }

QStringList ModalDriver::messages() const
{
    QStringList out;
    for (const auto& b : shown)
        out << b.message;
    return out;
}

QStringList ModalDriver::boxLines(const QString* between) const
{
    QStringList out;
    for (const TShownBox& b : shown)
        if (b.objectName == QLatin1String("frmMsgDialog"))
            out << (between ? b.title + *between + b.message : b.message);
    return out;
}

QStringList ModalDriver::boxTexts() const { return boxLines(nullptr); }

QStringList ModalDriver::titledBoxes(const QString& between) const { return boxLines(&between); }

} // namespace testing_support
