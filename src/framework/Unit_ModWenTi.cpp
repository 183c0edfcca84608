/*
 * Changes the hint question and answer that belong to the logged-in operator. When the program
 * shows the window, FormShow() fills the code field and tries to preload the stored question.
 * btnYesClick() cuts the operator code back out of that field, has the store match the password,
 * old question and old answer together, and writes the new pair only on a match. A failure while
 * preloading is passed over, since the question can be typed by hand; a failure while saving is
 * reported and leaves the dialog open.
 */
#include "framework/Unit_ModWenTi.h"

#include "core/Common.h"
#include "ui/FormRoutines.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "core/UserRights.h"
#include "framework/AppGuard.h"
#include "framework/MainMenu.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

static const bool jxc_modwenti_registered =
    (RegisterDialogClass<TfrmModWenTi>(QStringLiteral("TfrmModWenTi")), true);

namespace {
// Builds the box used for both the old and the new question: editable, so that an own question can
// be typed beside the listed ones.
QComboBox* questionBox(QWidget* parent, const QString& name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(true);
    // Keeps Enter from adding the typed text to the list.
    c->setInsertPolicy(QComboBox::NoInsert);
    c->addItems(HintQuestions());
    // Adding items to an empty box selects the first one, so the selection and the text are
    // cleared to start blank.
    c->setCurrentIndex(-1);
    c->setEditText(QString());
    LimitToColumns({{c, QStringLiteral("ZlUserInfo"), QStringLiteral("UserWenTi")}});
    return c;
}
} // namespace

TfrmModWenTi::TfrmModWenTi(QWidget* parent) : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmModWenTi"));
    setWindowTitle(QStringLiteral("修改当前操作员的密码提示问题"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    edtCode = new QLineEdit(this);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    edtCode->setReadOnly(true);
    edtCode->setFocusPolicy(Qt::NoFocus);
    QPalette grey = edtCode->palette();
    grey.setColor(QPalette::Base, QColor(212, 208, 200));
    edtCode->setPalette(grey);
    // From here to btnCancel the order of creation is also the tab order, since Qt chains widgets
    // as they are created and this constructor sets no other order.
    edtPassword = new QLineEdit(this);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->setMaxLength(kPasswordMaxLength);
    edtPassword->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    cbbOldWenTi = questionBox(this, QStringLiteral("cbbOldWenTi"));
    edtOldDaan = new QLineEdit(this);
    edtOldDaan->setObjectName(QStringLiteral("edtOldDaan"));
    cbbNewWenTi = questionBox(this, QStringLiteral("cbbNewWenTi"));
    edtNewDaan = new QLineEdit(this);
    edtNewDaan->setObjectName(QStringLiteral("edtNewDaan"));
    // The answers get a fixed limit of 50 characters, while the question boxes have theirs set
    // through LimitToColumns().
    for (QLineEdit* e : {edtOldDaan, edtNewDaan})
        e->setMaxLength(50);
    btnYes = new QPushButton(QStringLiteral("确定(&Y)"), this);
    btnYes->setObjectName(QStringLiteral("btnYes"));
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton* b : {btnYes, btnCancel}) {
        b->setAutoDefault(false);
        b->setMinimumSize(86, 28);
    }

    auto* form = new QGridLayout;
    form->setVerticalSpacing(10);
    // The order of the entries is the order of the rows on screen; a new field needs only an entry
    // here once it has been created.
    const struct {
        const char16_t* caption;
        QWidget* field;
    } rows[] = {
        {u"当前操作员", edtCode},     {u"操作员密码", edtPassword}, {u"旧的密码问题", cbbOldWenTi},
        {u"旧的密码答案", edtOldDaan}, {u"新的密码问题 ", cbbNewWenTi}, {u"新的密码答案", edtNewDaan},
    };
    int r = 0;
    for (const auto& row : rows) {
        form->addWidget(new QLabel(QString::fromUtf16(row.caption), this), r, 0, Qt::AlignRight);
        // The row number advances only in this second call, so a caption and its field share a
        // row: the password entry, second in the table, gets cells (1, 0) and (1, 1).
        form->addWidget(row.field, r++, 1);
        row.field->setMinimumWidth(240);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnYes);
    buttons->addWidget(btnCancel);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(24, 20, 24, 14);
    lay->addLayout(form);
    lay->addSpacing(12);
    lay->addLayout(buttons);
    setFixedSize(sizeHint().expandedTo(QSize(380, 0)));

    connect(btnYes, &QPushButton::clicked, this, [this] { GuardedCall([this] { btnYesClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

void TfrmModWenTi::showEvent(QShowEvent* e)
{
    TfrmBase::showEvent(e);
    // Running FormShow() again when the window system restores the window would overwrite an old
    // question the operator has typed.
    if (!e->spontaneous())
        FormShow();
}

void TfrmModWenTi::FormShow()
{
    // The bracket is more than decoration: code 01 and name Admin show as "01)Admin", and the part
    // before the bracket is taken as the code both here and in btnYesClick().
    edtCode->setText(CurUserCode.trimmed() + u')' + CurUserName.trimmed());
    try {
        // The store is asked before setEditText() runs, so an exception leaves the box with the
        // text it had.
        cbbOldWenTi->setEditText(TOperatorStore(dm->ADOCon).HintQuestion(StrBefore(edtCode->text(), QStringLiteral(")"))));
    } catch (...) {
        // without the stored question the operator types it
    }
    edtPassword->setFocus();
}

void TfrmModWenTi::btnYesClick()
{
    if (edtCode->text().trimmed().isEmpty()) {
        ShowWarning(QStringLiteral("当前的操作员为空，不能操作，请关闭该窗口或退出软件重新登陆再重试。"));
        return;
    }
    const QString code = StrBefore(edtCode->text(), QStringLiteral(")")).trimmed();
    try {
        TOperatorStore store(dm->ADOCon);
        // One message covers a wrong password, question or answer, so it does not tell which of
        // them failed. The fields keep their contents for the next try.
        if (!store.HintMatches(code, edtPassword->text(), cbbOldWenTi->currentText(), edtOldDaan->text())) {
            ShowWarning(QStringLiteral("密码或密码提示问题错误，请重新输入。"));
            return;
        }
        // The new question and answer go to the store as typed; empty ones are handed on
        // unchanged.
        store.SetHint(code, cbbNewWenTi->currentText(), edtNewDaan->text());
    } catch (const EDatabaseError& e) {
        // Both handlers return before the success message and accept(), so those are reached only
        // when SetHint() came back normally.
        ShowError(e.Message());
        return;
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
        return;
    }
    ShowTip(QStringLiteral("新的密码提示问题修改成功，请您记住新的内容。"));
    accept();
}

// Leaves the stored question and answer as they are.
void TfrmModWenTi::btnCancelClick() { reject(); }
