/*
 * Runs one record's dialog from opening to save. FOpt carries the mode set by AddRecord,
 * EditRecord, ViewRecord or btnAddClick, and btnSaveClick hands it with three callbacks to
 * RunSaveProtocol and acts on the outcome it gets back. A saved new record returns through
 * btnAddClick to an empty form with a fresh code, while a saved edit ends the dialog with accept.
 * The free functions at the end build field widgets, filter the keys of amount fields and report
 * an editor that could not open.
 */
#include "framework/UnitBaseBaseInfoInputForm.h"

#include "framework/ChangeHistory.h"

#include <QHBoxLayout>
#include <QPushButton>

#include <QKeyEvent>

#include "ui/FormRoutines.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

TfrmBaseBaseInfoInput::TfrmBaseBaseInfoInput(QWidget* parent) : TfrmBaseInput(parent)
{
    // The lambdas call virtual slots, so an editor that overrides btnAddClick or btnSaveClick is
    // reached without connecting again; a second connection would run the handler twice for one
    // click.
    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    edtCode->setFocus();
}

void TfrmBaseBaseInfoInput::AddRecord()
{
    FOpt = otAdd;
    setWindowTitle(QStringLiteral("新增记录"));
    ClearInput(this);
}

void TfrmBaseBaseInfoInput::EditRecord(const QString&)
{
    FOpt = otEdit;
    edtCode->setEnabled(false);
    btnAdd->setEnabled(false);
    setWindowTitle(QStringLiteral("修改记录"));
}

void TfrmBaseBaseInfoInput::ViewRecord(const QString&)
{
    LockInput(this);
    FOpt = otView;
    setWindowTitle(QStringLiteral("查看记录"));
    if (HistoryKind().isEmpty())
        return;
    // Made at the first view and reused afterwards, so that repeated calls do not line up several
    // buttons beside Close.
    if (!btnHistory) {
        btnHistory = new QPushButton(QStringLiteral("修改记录"), this);
        btnHistory->setObjectName(QStringLiteral("btnHistory"));
        btnHistory->setAutoDefault(false);
        layButtons->insertWidget(layButtons->indexOf(btnClose), btnHistory);
        // Kind and key are asked for at the click, because the record's code is loaded only after
        // this base method has run.
        connect(btnHistory, &QPushButton::clicked, this,
                [this] { ShowChangeHistory(HistoryKind(), HistoryKey(), this); });
    }
    // LockInput above has locked the button too when it exists from an earlier call, hence it is
    // enabled again.
    btnHistory->setEnabled(true);
    btnHistory->show();
}

QString TfrmBaseBaseInfoInput::HistoryKey() const { return edtCode->text().trimmed(); }

void TfrmBaseBaseInfoInput::btnAddClick()
{
    FOpt = otAdd;
    setWindowTitle(QStringLiteral("新增记录"));
    ClearInput(this);
    // isVisibleTo also holds while the dialog itself is not shown yet, where isVisible would be
    // false and the focus would not be set.
    if (edtCode->isVisibleTo(this) && edtCode->isEnabled())
        edtCode->setFocus();
    btnSave->setEnabled(true);
    btnAdd->setEnabled(false);
    // Must follow ClearInput, which would wipe the code again.
    FillAutoCode();
}

void TfrmBaseBaseInfoInput::FillAutoCode()
{
    const auto rule = AutoCodeRuleFor(objectName());
    if (rule && dm)
        edtCode->setText(dm->GetAutoCode(rule->table, rule->column, rule->letter));
}

void TfrmBaseBaseInfoInput::btnSaveClick()
{
    const TSaveOutcome r = RunSaveProtocol(FOpt, {[this] { return CheckInput(); }, [this] { return SaveAddRecord(); },
                                                  [this] { return SaveEditRecord(); }});
    switch (r.kind) {
    case TSaveOutcome::soAborted:
    case TSaveOutcome::soNotSaved:
        break;
    case TSaveOutcome::soAdded:
        ShowInfo(r.message);
        btnAddClick();
        // Kept after btnAddClick, so that the state remembered is the emptied form with its new
        // code and not the record just stored.
        KeepInputState();
        break;
    case TSaveOutcome::soEdited:
        ShowInfo(r.message);
        accept();
        break;
    case TSaveOutcome::soFailed:
        ShowError(r.message);
        break;
    }
}

QToolButton* TfrmBaseBaseInfoInput::AddCodeChangeButton()
{
    // The code field moves into a box that takes row 0, column 1 of layFields. With stretch 1 it
    // fills the whole width while the button is hidden.
    layFields->removeWidget(edtCode);
    auto* box = new QWidget(pnlClient);
    auto* lay = new QHBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    edtCode->setParent(box);
    lay->addWidget(edtCode, 1);
    auto* b = new QToolButton(box);
    b->setObjectName(QStringLiteral("btn1"));
    b->setText(QStringLiteral("..."));
    b->setVisible(false);
    b->setFocusPolicy(Qt::NoFocus);
    lay->addWidget(b);
    layFields->addWidget(box, 0, 1);
    return b;
}

bool DropsAmountKey(const QKeyEvent* e, bool minus)
{
    switch (e->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return false;
    default:
        break;
    }
    const QString text = e->text();
    // Keys without a character (arrows, Delete, Home ...) type nothing.
    if (text.isEmpty() || !text.at(0).isPrint())
        return false;
    // isDigit accepts digits of other scripts as well, so the code limit of 128 is needed: a
    // full-width 3 (U+FF13) is a digit but is dropped.
    for (const QChar c : text)
        if (!(c.isDigit() && c.unicode() < 128) && c != u'.' && !(minus && c == u'-'))
            return true;
    return false;
}

QLineEdit* NewInfoEdit(QWidget* parent, const char* name, int minWidth)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMinimumWidth(minWidth);
    return e;
}

QLabel* NewInfoLabel(QWidget* parent, const QString& text, QWidget* buddy, bool required)
{
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (required)
        l->setStyleSheet(QStringLiteral("color: red;"));
    return l;
}

void ShowOpenFailure(const std::exception& e) { ShowError(QStringLiteral("打开窗体失败。") + ExceptionMessage(e)); }
