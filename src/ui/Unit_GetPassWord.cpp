/*
 * Lets an operator who can answer a stored hint question set a new password. Leaving the name
 * field looks the question up through TLoginService; submitting checks the three texts, has the
 * service find a match, prompts twice and hands over the new password with the same three texts.
 * Enter reaches the same two methods as focus changes and the button, and exitCount_ tells the key
 * handler whether the lookup has already run. Database work goes through dm->ADOCon, so without dm
 * both methods stop before it.
 */
#include "ui/Unit_GetPassWord.h"

#include "ui/Dialogs.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitLogin.h"
#include "ui/UnitMsgDialog.h"
#include "core/UserRights.h"
#include "core/db/TAdoConnection.h"

#include <QFocusEvent>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString kTitle = QStringLiteral("找回密码");
}

TfrmGetPassWord::TfrmGetPassWord(QWidget* parent)
    : TfrmBase(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                           | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmGetPassWord"));
    setWindowTitle(kTitle);
    // FieldW is 352 - 48 = 304, so the fields end at x = 328. btnClose runs from 240 to that same
    // edge and btnYes from 142 to 230, a gap of 10.
    constexpr int W = 352, H = 246, X = 24, FieldW = W - 2 * X, FieldH = 26;
    setFixedSize(W, H);

    Label1 = new QLabel(QStringLiteral("提示：输入后请按回车键确认"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(X, 12, FieldW, 20);
    {
        QPalette p = Label1->palette();
        p.setColor(QPalette::WindowText, QColor(200, 90, 20));
        Label1->setPalette(p);
    }

    // Labelled edits: the caption above its field.
    auto labelled = [this](const char* name, const QString& caption, int y, QLabel*& label) {
        // The caption takes 18 pixels at y and the field 26 at y + 20: for y = 38 the field spans
        // 58 to 84, just above the next caption at 88. The label goes back through the reference
        // parameter.
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setGeometry(X, y + 20, FieldW, FieldH);
        label = new QLabel(caption, this);
        label->setObjectName(QString::fromLatin1(name) + QStringLiteral("Label"));
        label->setGeometry(X, y, FieldW, 18);
        label->setBuddy(edit);
        return edit;
    };
    edtUserCode = labelled("edtUserCode", QStringLiteral("操作员名称"), 38, edtUserCodeLabel);
    edtUserCode->setMaxLength(20);
    edtWen = labelled("edtWen", QStringLiteral("密码提示问题"), 88, edtWenLabel);
    edtWen->setMaxLength(50);
    edtTi = labelled("edtTi", QStringLiteral("密码提示答案"), 138, edtTiLabel);

    btnYes = new QPushButton(QStringLiteral("提交(&Y)"), this);
    btnYes->setObjectName(QStringLiteral("btnYes"));
    btnYes->setGeometry(W - X - 2 * 88 - 10, H - 48, 88, 30);
    btnClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(W - X - 88, H - 48, 88, 30);
    for (QPushButton* b : {btnYes, btnClose}) {
        // Qt makes push buttons in a dialog auto-default, which would let Enter press one; here
        // Enter belongs to FormKeyPress.
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    setTabOrder(edtUserCode, edtWen);
    setTabOrder(edtWen, edtTi);
    setTabOrder(edtTi, btnYes);
    setTabOrder(btnYes, btnClose);

    connect(btnYes, &QPushButton::clicked, this, [this] { btnYesClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    edtUserCode->setFocus();
}

bool TfrmGetPassWord::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtUserCode && event->type() == QEvent::FocusOut) {
        // Switching to another program or opening the field's context menu also takes the focus
        // away, and neither should start a lookup.
        const Qt::FocusReason r = static_cast<QFocusEvent*>(event)->reason();
        // Leaving the field, not the window.
        if (r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason)
            edtUserCodeExit();
    }
    return TfrmBase::eventFilter(watched, event);
}

bool TfrmGetPassWord::FormKeyPress(QKeyEvent* e)
{
    const bool enter = (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
                       && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (enter && focusWidget() == edtUserCode) {
        // On to the answer: the question fills as the name field is left
        // (directly when the window has no focus to move).
        const int exits = exitCount_;
        // The focus change may deliver FocusOut at once; eventFilter then runs edtUserCodeExit,
        // which raises exitCount_. An unchanged count means this did not happen, so the lookup is
        // called directly.
        edtTi->setFocus(Qt::TabFocusReason);
        if (exitCount_ == exits)
            edtUserCodeExit();
        return true;
    }
    if (enter && focusWidget() == edtTi) {
        btnYesClick();
        return true;
    }
    return TfrmBase::FormKeyPress(e);
}

void TfrmGetPassWord::edtUserCodeExit()
{
    const QString name = edtUserCode->text().trimmed();
    // Counted before the early return, so leaving a blank name also counts and FormKeyPress does
    // not call a second time.
    ++exitCount_;
    if (name.isEmpty() || !dm)
        return;
    try {
        // When no question is found, the text already in the field stays.
        if (const auto q = TLoginService(dm->ADOCon).HintQuestion(name))
            edtWen->setText(*q);
    } catch (const EDatabaseError& e) {
        ShowError(e.Message(), QStringLiteral("错误提示"));
    }
}

void TfrmGetPassWord::btnYesClick()
{
    const QString name = edtUserCode->text().trimmed();
    const QString question = edtWen->text().trimmed();
    const QString answer = edtTi->text().trimmed();
    if (name.isEmpty()) {
        ShowWarning(QStringLiteral("请输入操作员名称。"), QStringLiteral("系统警告"));
        edtUserCode->setFocus();
        return;
    }
    if (question.isEmpty()) {
        ShowWarning(QStringLiteral("请输入密码提示问题。"), QStringLiteral("系统警告"));
        edtWen->setFocus();
        return;
    }
    if (answer.isEmpty()) {
        ShowWarning(QStringLiteral("请输入密码提示答案。"), QStringLiteral("系统警告"));
        edtTi->setFocus();
        return;
    }
    if (!dm)
        return;
    try {
        TLoginService svc(dm->ADOCon);
        // Matched before the prompts, so a wrong answer ends here and no new password is asked
        // for.
        if (!svc.FindByHint(name, question, answer)) {
            ShowWarning(QStringLiteral("密码找回失败，请正确填入您的信息。"));
            return;
        }
        // No value means the prompt was cancelled: nothing is stored and the form stays open as it
        // was.
        const auto first = PromptSecret(this, kTitle, QStringLiteral("请输入新密码："));
        if (!first)
            return;
        const auto second = PromptSecret(this, kTitle, QStringLiteral("请再次输入新密码："));
        if (!second)
            return;
        if (first->trimmed() != second->trimmed()) {
            ShowWarning(QStringLiteral("两次输入的新密码不一致，请重新输入。"));
            return;
        }
        // The three texts are passed again with the new password, and a refusal at this stage gets
        // the same message as a failed match.
        if (!svc.Recover(name, question, answer, *first)) {
            ShowWarning(QStringLiteral("密码找回失败，请正确填入您的信息。"));
            return;
        }
        // The answer is no one's to read once it has served.
        edtTi->clear();
        ShowInfo(QStringLiteral("新密码已生效，请使用新密码登陆。"));
    } catch (const EDatabaseError& e) {
        // The server's refusals (no hint answer, too many failures) say
        // what to do themselves.
        if (e.NativeCode() == QStringLiteral("42501") || e.NativeCode() == QStringLiteral("55P03"))
            ShowWarning(e.Message());
        else
            ShowError(QStringLiteral("找回失败：") + e.Message());
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("找回失败：") + QString::fromUtf8(e.what()));
    }
}

std::optional<QString> PromptSecret(QWidget* parent, const QString& title, const QString& prompt)
{
    QInputDialog dlg(parent);
    dlg.setObjectName(QStringLiteral("PromptSecret"));
    dlg.setWindowTitle(title);
    dlg.setInputMode(QInputDialog::TextInput);
    dlg.setLabelText(prompt);
    dlg.setTextEchoMode(QLineEdit::Password);
    // The dialog makes its line edit itself and has no accessor for it, hence the search among its
    // children after the text mode is set. Character 42 is the asterisk.
    for (QLineEdit* e : dlg.findChildren<QLineEdit*>()) {
        e->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
        e->setMaxLength(kPasswordMaxLength);
    }
    if (ExecModal(dlg) != QDialog::Accepted)
        return std::nullopt;
    return dlg.textValue().left(kPasswordMaxLength);
}
