#pragma once
// The one-line input prompt (class names and other short answers): a small
// dialog with a prompt, an edit and "确定" / "取消", shown through ExecModal
// so that tests can answer it.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Object names: the dialog "frmInputPrompt", lbPrompt, edtValue, btnOK,
// btnCancel. Enter answers "确定", Esc "取消". Without a parent it belongs to
// the window that asks (AskingWindow).
class TfrmInputPrompt : public QDialog {
    Q_OBJECT
public:
    TfrmInputPrompt(const QString& caption, const QString& prompt, const QString& value, QWidget* parent = nullptr);

    QString Value() const;

    QLabel* lbPrompt;
    QLineEdit* edtValue;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};

// Asks for a text; true when answered "确定", with the text in `value`
// (left as it was otherwise). `value` is also the text the edit starts with.
// A `maxLength` above 0 is the most characters the edit takes (the width of
// the column the answer is stored in).
bool InputQuery(const QString& caption, const QString& prompt, QString& value, int maxLength = 0);
// The answer, or `defaultValue` when the prompt is cancelled.
QString InputBox(const QString& caption, const QString& prompt, const QString& defaultValue, int maxLength = 0);
