#pragma once
// A modal driver for tests: records every message box and dialog that the
// code under test shows and answers it without a nested event loop.
#include "ui/Dialogs.h"

#include <QList>
#include <QString>
#include <functional>

namespace testing_support {

struct TShownBox {
    QString objectName; // "frmMsgDialog" for message boxes, else the dialog's name
    QString title;      // message boxes: the title
    QString message;    // message boxes: the text
    bool question = false; // message boxes: "否" shown as well as "是"
};

class ModalDriver {
public:
    // Installs itself; message boxes are answered "是" unless `answers`
    // says otherwise; other dialogs go to `onDialog` (rejected when none).
    ModalDriver();
    ~ModalDriver();
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    QList<TShownBox> shown;
    QList<bool> answers;                          // consumed in order by questions
    std::function<int(QDialog&)> onDialog;

    // The text of everything shown (empty for a dialog that is no box).
    QStringList messages() const;
    // The message boxes shown, in order: their texts, or each as its title,
    // `between`, and its text ("系统提示|…").
    QStringList boxTexts() const;
    QStringList titledBoxes(const QString& between) const;

private:
    QStringList boxLines(const QString* between) const;

    TModalDriver previous_;
};

} // namespace testing_support
