/*
 * Asks for one line of text in a modal dialog. InputQuery builds the dialog, limits its edit, runs
 * it through ExecModal and copies the text out only after "确定"; InputBox wraps that for callers
 * who want a value back in either case.
 */
#include "ui/InputPrompt.h"

#include "ui/Dialogs.h"
#include "core/RunState.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmInputPrompt::TfrmInputPrompt(const QString& caption, const QString& prompt, const QString& value,
                                 QWidget* parent)
    : QDialog(parent ? parent : AskingWindow())
{
    setObjectName(QStringLiteral("frmInputPrompt"));
    setWindowTitle(caption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* v = new QVBoxLayout(this);
    lbPrompt = new QLabel(prompt, this);
    lbPrompt->setObjectName(QStringLiteral("lbPrompt"));
    v->addWidget(lbPrompt);
    edtValue = new QLineEdit(value, this);
    edtValue->setObjectName(QStringLiteral("edtValue"));
    edtValue->setMinimumWidth(260);
    edtValue->selectAll();
    // Lets a "&" shortcut in the prompt move the focus to the edit.
    lbPrompt->setBuddy(edtValue);
    v->addWidget(edtValue);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    v->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last because the size hint depends on the widgets and layouts added above.
    setFixedSize(sizeHint());
}

// The text as typed, neither trimmed nor checked, so it can be empty.
QString TfrmInputPrompt::Value() const { return edtValue->text(); }

bool InputQuery(const QString& caption, const QString& prompt, QString& value, int maxLength)
{
    TfrmInputPrompt dlg(caption, prompt, value);
    // Also cuts a starting text that is too long: "ABCDE" with a limit of 3 is shown as "ABC".
    if (maxLength > 0)
        dlg.edtValue->setMaxLength(maxLength);
    if (ExecModal(dlg) != QDialog::Accepted)
        return false;
    value = dlg.Value();
    return true;
}

// Answering "确定" with an emptied edit gives "", not the default.
QString InputBox(const QString& caption, const QString& prompt, const QString& defaultValue, int maxLength)
{
    QString v = defaultValue;
    return InputQuery(caption, prompt, v, maxLength) ? v : defaultValue;
}
