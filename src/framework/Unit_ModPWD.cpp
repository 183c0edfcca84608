/*
 * Lets the logged-in operator replace the password after giving the old one. When the program
 * shows the window, FormShow() copies the operator's code and name from the run state into the
 * read-only fields, and btnSaveClick() later takes the code from that field. The checks run in the
 * order code, old password, two new entries, and the store is written only after they have passed.
 * A refused or failed attempt leaves the dialog open for another try; success ends it with
 * accept().
 */
#include "framework/Unit_ModPWD.h"

#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "core/UserRights.h"
#include "framework/AppGuard.h"
#include "framework/MainMenu.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

// The variable exists only to give the registration call a place at namespace scope, where it runs
// before the dialog is asked for by name.
static const bool jxc_modpwd_registered = (RegisterDialogClass<TfrmModPWD>(QStringLiteral("TfrmModPWD")), true);

namespace {
QLineEdit* readOnlyGrey(QWidget* parent, const QString& name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    // Read-only alone would still let Tab and the mouse put the cursor here.
    e->setFocusPolicy(Qt::NoFocus);
    // palette() gives back a constant reference, so the colour is changed in a copy that is then
    // set on the field.
    QPalette p = e->palette();
    p.setColor(QPalette::Base, QColor(212, 208, 200));
    e->setPalette(p);
    return e;
}

QLineEdit* masked(QWidget* parent, const QString& name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setEchoMode(QLineEdit::Password);
    // The limit counts the characters as typed, outer blanks included, because btnSaveClick()
    // trims only afterwards.
    e->setMaxLength(kPasswordMaxLength);
    e->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    return e;
}
} // namespace

TfrmModPWD::TfrmModPWD(QWidget* parent) : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmModPWD"));
    setWindowTitle(QStringLiteral("修改当前用户密码"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    edtCurUser = readOnlyGrey(this, QStringLiteral("edtCurUser"));
    edtUserName = readOnlyGrey(this, QStringLiteral("edtUserName"));
    edtOldPWD = masked(this, QStringLiteral("edtOldPWD"));
    edtNewPWD = masked(this, QStringLiteral("edtNewPWD"));
    edtNewPWD2 = masked(this, QStringLiteral("edtNewPWD2"));
    btnSave = new QPushButton(QStringLiteral("保存(&S)"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    for (QPushButton* b : {btnSave, btnClose}) {
        b->setAutoDefault(false);
        b->setMinimumSize(86, 28);
    }

    auto* form = new QGridLayout;
    form->setVerticalSpacing(10);
    form->addWidget(new QLabel(QStringLiteral("当前用户"), this), 0, 0, Qt::AlignRight);
    auto* who = new QHBoxLayout;
    who->addWidget(edtCurUser);
    who->addWidget(edtUserName);
    form->addLayout(who, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("旧密码"), this), 1, 0, Qt::AlignRight);
    form->addWidget(edtOldPWD, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("新密码"), this), 2, 0, Qt::AlignRight);
    form->addWidget(edtNewPWD, 2, 1);
    form->addWidget(new QLabel(QStringLiteral("确认新密码"), this), 3, 0, Qt::AlignRight);
    form->addWidget(edtNewPWD2, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(24, 20, 24, 14);
    lay->addLayout(form);
    lay->addSpacing(12);
    lay->addLayout(buttons);
    setFixedSize(sizeHint().expandedTo(QSize(360, 0)));
    // Each call places its second widget right after its first, so the four calls must stay in
    // this chain order. The two grey fields are not part of it, as they take no focus.
    setTabOrder(edtOldPWD, edtNewPWD);
    setTabOrder(edtNewPWD, edtNewPWD2);
    setTabOrder(edtNewPWD2, btnSave);
    setTabOrder(btnSave, btnClose);
    edtOldPWD->setFocus();

    connect(btnSave, &QPushButton::clicked, this, [this] { GuardedCall([this] { btnSaveClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
}

void TfrmModPWD::showEvent(QShowEvent* e)
{
    TfrmBase::showEvent(e);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Skipping them keeps FormShow() from moving the focus while the operator is typing.
    if (!e->spontaneous())
        FormShow();
}

// Refreshes only the operator's code and name; text already in the three password fields stays as
// it is.
void TfrmModPWD::FormShow()
{
    edtCurUser->setText(CurUserCode.trimmed());
    edtUserName->setText(CurUserName.trimmed());
    edtOldPWD->setFocus();
}

void TfrmModPWD::btnSaveClick()
{
    const QString code = edtCurUser->text().trimmed();
    if (code.isEmpty()) {
        ShowWarning(QStringLiteral("当前用户不能为空。"));
        return;
    }
    try {
        TOperatorStore store(dm->ADOCon);
        // Checked before the new entries are compared, so with both wrong only the old password is
        // reported. Outer blanks do not count: " abc " is tested as "abc".
        if (!store.PasswordMatches(code, edtOldPWD->text().trimmed())) {
            ShowWarning(QStringLiteral("旧密码不正确。"));
            edtOldPWD->setFocus();
            return;
        }
        // Both sides are trimmed but letter case matters: "abc " and "abc" agree, "Abc" and "abc"
        // do not. Two blank entries also agree and set an empty password.
        if (edtNewPWD->text().trimmed() != edtNewPWD2->text().trimmed()) {
            ShowWarning(QStringLiteral("两次输入的新密码不一致，请重新输入。"));
            edtNewPWD2->setFocus();
            edtNewPWD2->selectAll();
            return;
        }
        store.SetPassword(code, edtNewPWD->text().trimmed());
    } catch (const EDatabaseError& e) {
        // Database errors give their text through Message(), other exceptions through what(), read
        // as UTF-8. Both handlers return, so the success message is reached only when
        // SetPassword() came back normally.
        ShowError(QStringLiteral("修改失败，错误信息：") + e.Message());
        return;
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("修改失败，错误信息：") + QString::fromUtf8(e.what()));
        return;
    }
    ShowInfo(QStringLiteral("已成功修改当前用户密码，请您记住新密码。"));
    accept();
}

// Ends the dialog without touching the store, whatever has been typed.
void TfrmModPWD::btnCloseClick() { reject(); }
