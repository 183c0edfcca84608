/*
 * Runs one modal dialog in two modes, adding and changing an operator. AddUser and EditUser set
 * the mode, reset the fields and wait in ExecModal, then return FSaved. A save goes from
 * btnSaveClick through CheckInput, which leaves the rules to CheckOperatorInput, and on to
 * SaveAddUser or SaveEditUser, which write through a TOperatorStore on the shared connection.
 * Checking and saving both take the fields from Input(). Small event filters, owned by the widgets
 * they watch, hold back unwanted keys.
 */
#include "framework/Unit_EditUser.h"

#include "ui/Dialogs.h"
#include "ui/FormRoutines.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "core/RunState.h"
#include "framework/AppGuard.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// Keeps an edit to the characters `accept` allows, however they arrive:
// typed (the whole character is judged), pasted, or committed by an input
// method. A refused character is dropped and the warning shown; the keys
// that insert nothing (Backspace, Tab, Enter, the arrows) pass.
class TCharFilter : public QObject {
public:
    // The edit becomes the parent and deletes the filter, so callers need not keep the pointer.
    // `pattern` has to allow the same characters as `accept`: the validator refuses without a
    // warning, so a narrower pattern would silently block characters that `accept` lets through.
    TCharFilter(QLineEdit* edit, bool (*accept)(char32_t), QString warning, const QString& pattern)
        : QObject(edit), accept_(accept), warning_(std::move(warning))
    {
        edit->installEventFilter(this);
        // The last guard, for text dropped on the field.
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
    }

protected:
    // True stops the event before the edit sees it; false lets the edit handle it as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* ke = static_cast<QKeyEvent*>(event);
            // Tested before the modifiers, because Ctrl+V carries Control and would otherwise pass
            // unchecked below. A paste is taken whole or not at all: "ab-1" in the code field
            // inserts nothing, not "ab1".
            if (ke->matches(QKeySequence::Paste)) {
                const QString text = QGuiApplication::clipboard()->text();
                if (FilterChars(text, accept_) != text) {
                    refuse();
                    return true;
                }
                return false;
            }
            if (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
                return false; // the edit's own shortcuts
            const QString text = ke->text();
            // An empty text is not the only sign of a key that inserts nothing: Backspace, Tab and
            // Enter carry control characters, which hasPrintable sorts out.
            if (text.isEmpty() || !hasPrintable(text))
                return false;
            if (FilterChars(text, accept_) != text) {
                refuse();
                return true;
            }
            return false;
        }
        if (event->type() == QEvent::InputMethod) {
            auto* ime = static_cast<QInputMethodEvent*>(event);
            const QString commit = ime->commitString();
            const QString kept = FilterChars(commit, accept_);
            // Also the way out while a composition is still going on: its commit string is empty,
            // so nothing is filtered and the input method carries on.
            if (kept == commit)
                return false;
            // Stands in for the original event with only the allowed characters, keeping the
            // attributes and the range to be replaced. A commit of "a中1" in the code field becomes
            // "a1". The empty preedit text ends the composition.
            QInputMethodEvent copy(QString(), ime->attributes());
            copy.setCommitString(kept, ime->replacementStart(), ime->replacementLength());
            // The copy passes through this same filter again. Its commit string is already
            // filtered, so the second pass finds nothing to drop and returns false, which ends the
            // recursion and lets the edit insert the text.
            QCoreApplication::sendEvent(watched, &copy);
            refuse();
            return true;
        }
        return false;
    }

private:
    static bool hasPrintable(const QString& text)
    {
        // Control codes below 0x20 and Delete (0x7f) do not count. Surrogate halves do, so a
        // character outside the basic plane still reaches the check.
        for (const QChar c : text)
            if (c.unicode() >= 0x20 && c.unicode() != 0x7f)
                return true;
        return false;
    }
    void refuse() { ShowWarning(warning_); }

    bool (*accept_)(char32_t);
    QString warning_;
};

// A pick list that ignores typed keys (the list opens by mouse or Alt+Down).
class TNoTypeFilter : public QObject {
public:
    explicit TNoTypeFilter(QComboBox* box) : QObject(box) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* ke = static_cast<QKeyEvent*>(event);
        const QString t = ke->text();
        // Swallows keys that carry a visible character or a space, so a letter cannot jump to a
        // matching item. Arrows have no text and Enter's code is below 0x20, so both still work,
        // as does anything held with Alt.
        return !t.isEmpty() && t.at(0).unicode() >= 0x20 && !(ke->modifiers() & Qt::AltModifier);
    }
};

QLabel* fieldLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

} // namespace

TfrmEditUser::TfrmEditUser(QWidget* parent) : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmEditUser"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);

    edtUserCode = new QLineEdit(this);
    edtUserCode->setObjectName(QStringLiteral("edtUserCode"));
    edtUserName = new QLineEdit(this);
    edtUserName->setObjectName(QStringLiteral("edtUserName"));
    edtPassWord = new QLineEdit(this);
    edtPassWord->setObjectName(QStringLiteral("edtPassWord"));
    edtPassWord2 = new QLineEdit(this);
    edtPassWord2->setObjectName(QStringLiteral("edtPassWord2"));
    for (QLineEdit* e : {edtPassWord, edtPassWord2}) {
        e->setMaxLength(kPasswordMaxLength);
        e->setEchoMode(QLineEdit::Password);
        e->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    }
    cbbState = new QComboBox(this);
    cbbState->setObjectName(QStringLiteral("cbbState"));
    // The order matters: clearFields and EditUser select by index, 0 for in use and 1 for
    // disabled.
    cbbState->addItems({kStateInUse, kStateDisabled});
    edtNote = new QLineEdit(this);
    edtNote->setObjectName(QStringLiteral("edtNote"));
    cbbWenTi = new QComboBox(this);
    cbbWenTi->setObjectName(QStringLiteral("cbbWenTi"));
    cbbWenTi->setEditable(true);
    // The operator may type a question of their own; NoInsert keeps it from being added to the
    // list when Enter is pressed.
    cbbWenTi->setInsertPolicy(QComboBox::NoInsert);
    cbbWenTi->addItems(HintQuestions());
    edtDaan = new QLineEdit(this);
    edtDaan->setObjectName(QStringLiteral("edtDaan"));
    // The answer is stored as its hash: its own bound.
    edtDaan->setMaxLength(50);
    const QString t = QStringLiteral("ZlUserInfo");
    LimitToColumns({{edtUserCode, t, QStringLiteral("UserCode")}, {edtUserName, t, QStringLiteral("UserName")},
                    {edtNote, t, QStringLiteral("UserNote")}, {cbbWenTi, t, QStringLiteral("UserWenTi")}});
    lbTip = new QLabel(QStringLiteral("提示：提示问题、问题答案用于找回密码"), this);
    lbTip->setObjectName(QStringLiteral("lbTip"));
    QPalette tp = lbTip->palette();
    tp.setColor(QPalette::WindowText, QColor(200, 0, 0));
    lbTip->setPalette(tp);

    // The star in the pattern also matches an empty text, so the field can be cleared.
    new TCharFilter(edtUserCode, IsOperatorCodeChar, QStringLiteral("非法的操作员编号。"),
                    QStringLiteral("[0-9A-Za-z]*"));
    for (QLineEdit* e : {edtPassWord, edtPassWord2})
        new TCharFilter(e, IsPasswordChar, QStringLiteral("非法的密码字符。"), QStringLiteral("[0-9A-Za-z!._~]*"));
    new TNoTypeFilter(cbbState);

    btnSave = new QPushButton(QStringLiteral("保存(&S)"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnExit = new QPushButton(QStringLiteral("退出(&E)"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    for (QPushButton* b : {btnSave, btnExit}) {
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter in a field
        // would then press one of them. Turning this off leaves Enter free to move to the next
        // field.
        b->setAutoDefault(false);
        b->setMinimumSize(86, 28);
    }

    auto* form = new QGridLayout;
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(8);
    // The order here is the order on screen. After the eight rows r is 8, which puts the tip in
    // its own row under the answer.
    const struct {
        const char16_t* caption;
        QWidget* field;
    } rows[] = {
        {u"用户编码 ", edtUserCode}, {u"登陆名称 ", edtUserName}, {u"登陆密码 ", edtPassWord},
        {u"确认密码 ", edtPassWord2}, {u"使用状态 ", cbbState},   {u"用户描述 ", edtNote},
        {u"提示问题 ", cbbWenTi},    {u"问题答案", edtDaan},
    };
    int r = 0;
    for (const auto& row : rows) {
        form->addWidget(fieldLabel(QString::fromUtf16(row.caption), this), r, 0);
        form->addWidget(row.field, r, 1);
        row.field->setMinimumWidth(230);
        ++r;
    }
    form->addWidget(lbTip, r, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnExit);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(24, 18, 24, 14);
    lay->addLayout(form);
    lay->addSpacing(10);
    lay->addLayout(buttons);
    // Has to follow the filling of the layouts, since the size comes from their hint, widened to
    // at least 380.
    setFixedSize(sizeHint().expandedTo(QSize(380, 0)));

    // Each call places its second widget after its first, so the pairs form one chain and have to
    // stay in this order.
    setTabOrder(edtUserCode, edtUserName);
    setTabOrder(edtUserName, edtPassWord);
    setTabOrder(edtPassWord, edtPassWord2);
    setTabOrder(edtPassWord2, cbbState);
    setTabOrder(cbbState, edtNote);
    setTabOrder(edtNote, cbbWenTi);
    setTabOrder(cbbWenTi, edtDaan);
    setTabOrder(edtDaan, btnSave);
    setTabOrder(btnSave, btnExit);

    connect(btnSave, &QPushButton::clicked, this, [this] { GuardedCall([this] { btnSaveClick(); }); });
    connect(btnExit, &QPushButton::clicked, this, [this] { btnExitClick(); });
}

// Both modes start here, so nothing from an earlier showing of the same dialog remains, passwords
// included. The state goes back to index 0, so a new operator starts as in use.
void TfrmEditUser::clearFields()
{
    for (QLineEdit* e : {edtUserCode, edtUserName, edtPassWord, edtPassWord2, edtNote, edtDaan})
        e->clear();
    cbbWenTi->setCurrentIndex(-1);
    cbbWenTi->setEditText(QString());
    cbbState->setCurrentIndex(0);
}

bool TfrmEditUser::AddUser()
{
    FOpt = TEditMode::otAdd;
    FCode.clear();
    // Reset before the dialog opens, because it is the return value and only a successful save
    // sets it.
    FSaved = false;
    setWindowTitle(QStringLiteral("新增操作员"));
    clearFields();
    edtUserCode->setReadOnly(false);
    // A default palette removes the grey that an earlier EditUser may have left on the field.
    edtUserCode->setPalette(QPalette());
    edtUserCode->setFocus();
    ExecModal(*this);
    return FSaved;
}

bool TfrmEditUser::EditUser(const QString& AUserCode)
{
    FOpt = TEditMode::otEdit;
    FSaved = false;
    setWindowTitle(QStringLiteral("修改操作员"));
    clearFields();
    // The code identifies the record being changed, so it can be read and copied but not edited;
    // the grey base makes that visible.
    edtUserCode->setReadOnly(true);
    QPalette grey = edtUserCode->palette();
    grey.setColor(QPalette::Base, QColor(212, 208, 200));
    edtUserCode->setPalette(grey);
    const std::optional<TOperatorRow> row = TOperatorStore(dm->ADOCon).Read(AUserCode);
    // With no such operator the dialog is not opened at all, and the caller gets false as after a
    // cancelled edit.
    if (!row) {
        ShowWarning(QStringLiteral("没有此操作员信息。"));
        return false;
    }
    // Kept apart from the field as the key for SaveEditUser, in the form in which the store
    // returned it.
    FCode = row->UserCode;
    edtUserCode->setText(row->UserCode);
    edtUserName->setText(row->UserName);
    edtNote->setText(row->UserNote);
    // Only 1 selects in use; any other stored value shows as disabled.
    cbbState->setCurrentIndex(row->UseState == 1 ? 0 : 1);
    // Password, question and answer stay empty: empty keeps the stored ones.
    edtUserName->setFocus();
    ExecModal(*this);
    return FSaved;
}

TOperatorInput TfrmEditUser::Input() const
{
    TOperatorInput in;
    in.code = edtUserCode->text();
    in.name = edtUserName->text();
    in.password = edtPassWord->text();
    in.password2 = edtPassWord2->text();
    // The state travels as its caption, not its index, and is empty when nothing is selected.
    in.state = cbbState->currentIndex() >= 0 ? cbbState->currentText() : QString();
    in.question = cbbWenTi->currentText();
    in.answer = edtDaan->text();
    in.note = edtNote->text();
    return in;
}

bool TfrmEditUser::UserCodeExists(const QString& code) { return TOperatorStore(dm->ADOCon).CodeExists(code); }

// The duplicate checks are passed in as callbacks, so CheckOperatorInput can ask the database
// without knowing the store. It answers with a message and a field; the message is shown first,
// then the focus moves to that field, and a pick list is opened as well.
bool TfrmEditUser::CheckInput()
{
    const TInputCheck check =
        CheckOperatorInput(FOpt, Input(), [this](const QString& code) { return UserCodeExists(code); },
                           [](const QString& name, const QString& code) {
                               return TOperatorStore(dm->ADOCon).NameTaken(name, code);
                           });
    if (check.ok())
        return true;
    ShowWarning(check.message);
    switch (check.field) {
    case TInputField::Code:
        edtUserCode->setFocus();
        break;
    case TInputField::Name:
        edtUserName->setFocus();
        break;
    case TInputField::Question:
        cbbWenTi->setFocus();
        cbbWenTi->showPopup();
        break;
    case TInputField::Answer:
        edtDaan->setFocus();
        break;
    case TInputField::Password2:
        edtPassWord2->setFocus();
        break;
    case TInputField::State:
        cbbState->setFocus();
        cbbState->showPopup();
        break;
    case TInputField::None:
        break;
    }
    return false;
}

// The dialog closes only after a successful save. A refused check or a failed save leaves it open
// with the entries intact, so the operator can correct them or try again.
void TfrmEditUser::btnSaveClick()
{
    if (!CheckInput())
        return;
    if (FOpt == TEditMode::otAdd) {
        if (SaveAddUser()) {
            // Set before accept(), which ends the modal loop in AddUser or EditUser and lets them
            // return this flag.
            FSaved = true;
            ShowTip(QStringLiteral("添加操作员成功，请返回操作员管理界面赋予该用户的操作权限。"));
            accept();
        } else {
            ShowError(QStringLiteral("添加操作员失败，请关闭该窗口重试。"));
        }
        return;
    }
    if (SaveEditUser()) {
        FSaved = true;
        ShowTip(QStringLiteral("修改操作员成功，请您记住该操作员的新信息。"));
        accept();
    } else {
        ShowError(QStringLiteral("修改操作员失败，请关闭该窗口重试"));
    }
}

bool TfrmEditUser::SaveAddUser()
{
    // Ends when the method returns, before btnSaveClick shows its message.
    TWaitCursor wait;
    try {
        TOperatorStore(dm->ADOCon).AddOperator(Input());
        return true;
    } catch (const std::exception& e) {
        // The cause goes to the log only; the caller gets false and shows a general message.
        qWarning("operators: adding failed: %s", e.what());
        return false;
    }
}

bool TfrmEditUser::SaveEditUser()
{
    try {
        // The record is found by FCode, the code read at opening, not by the text of the code
        // field.
        TOperatorStore(dm->ADOCon).UpdateOperator(FCode, Input());
        return true;
    } catch (const std::exception& e) {
        qWarning("operators: changing %s failed: %s", qPrintable(FCode), e.what());
        return false;
    }
}

// Leaves FSaved false, so AddUser or EditUser reports that nothing was saved.
void TfrmEditUser::btnExitClick() { reject(); }
