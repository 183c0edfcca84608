#pragma once
// "找回密码": an operator who answers the hint question sets a new password.
#include "ui/UnitBaseForm.h"

#include <QString>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// Fixed size with only the close box. The name field (the operator's name,
// not the code) has the focus at opening; leaving it fills the hint
// question; Enter in it moves to the answer, Enter in the answer submits.
// Works on the open account set (dm->ADOCon); does not look at UseState.
class TfrmGetPassWord : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmGetPassWord(QWidget* parent = nullptr);

    // Leaving the name field: a name that is not blank fills the question
    // field with that operator's trimmed hint question (when found).
    void edtUserCodeExit();
    // btnYes: checks the three fields, finds the operator by name, question
    // and answer, asks for the new password twice and stores it in the row
    // found, by its code.
    void btnYesClick();

    QLabel* Label1;
    QLabel* edtUserCodeLabel;
    QLineEdit* edtUserCode;
    QLabel* edtWenLabel;
    QLineEdit* edtWen;
    QLabel* edtTiLabel;
    QLineEdit* edtTi;
    QPushButton* btnYes;
    QPushButton* btnClose;

protected:
    bool FormKeyPress(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int exitCount_ = 0; // times the name field was left
};

// The platform's input prompt for a secret: `prompt` over a masked field,
// shown through ExecModal. The text typed, or none when cancelled.
std::optional<QString> PromptSecret(QWidget* parent, const QString& title, const QString& prompt);
