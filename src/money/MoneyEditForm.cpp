/*
 * Builds the controls the money editors have in common and guards their input. The constructor
 * sets up the number box and the date; the amount, handler and note fields stay null until the
 * derived form calls the matching Make method. Pickers and the amount's key filter then work on
 * those fields, and picking is refused while FOpt is otView.
 */
#include "money/MoneyEditForm.h"

#include "framework/PickerHooks.h"
#include "ui/FormRoutines.h"

#include <QAction>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

using namespace Qt::StringLiterals;

TfrmMoneyEdit::TfrmMoneyEdit(const QString& name, const QString& codeStyle, bool negativeAmounts,
                             const QIcon& pickerIcon, QWidget* parent)
    : TfrmBaseBaseInfoInput(parent), negativeAmounts_(negativeAmounts), pickerIcon_(pickerIcon)
{
    setObjectName(name);
    lbCode->setText(u"单据编号"_s);
    edtCode->setReadOnly(true);
    edtCode->setStyleSheet(codeStyle);
    edtCode->setMinimumWidth(240);

    dDate = new QDateEdit(pnlClient);
    dDate->setObjectName(u"dDate"_s);
    dDate->setCalendarPopup(true);
    dDate->setDisplayFormat(u"yyyy-MM-dd"_s);
    dDate->setDate(QDate::currentDate());
}

// Typing is blocked, so the text changes only from code, normally through `onClick`. The callback
// must not be empty, since a click calls it unchecked. The edit belongs to pnlClient, which
// deletes it.
QLineEdit* TfrmMoneyEdit::MakePickerField(const QString& name, const std::function<void()>& onClick)
{
    auto* e = new QLineEdit(pnlClient);
    e->setObjectName(name);
    e->setReadOnly(true);
    QAction* a = e->addAction(pickerIcon_, QLineEdit::TrailingPosition);
    a->setObjectName(name + u"Button"_s);
    connect(a, &QAction::triggered, this, onClick);
    return e;
}

void TfrmMoneyEdit::MakeAmountField()
{
    edtMoney = new QLineEdit(pnlClient);
    edtMoney->setObjectName(u"edtMoney"_s);
    // Without this filter the keys typed here would never reach the test in eventFilter.
    edtMoney->installEventFilter(this);
}

void TfrmMoneyEdit::MakeManField()
{
    edtMan = MakePickerField(u"edtMan"_s, [this] { edtManRightButtonClick(); });
}

void TfrmMoneyEdit::MakeNoteField(const QString& table, const QString& column)
{
    edtNote = new QLineEdit(pnlClient);
    edtNote->setObjectName(u"edtNote"_s);
    LimitToColumns({{edtNote, table, column}});
}

bool TfrmMoneyEdit::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true swallows the key before the box sees it. Other events, and keys of other
    // watched objects, go on to the base.
    if (watched == edtMoney && event->type() == QEvent::KeyPress &&
        DropsAmountKey(static_cast<QKeyEvent*>(event), negativeAmounts_))
        return true;
    return TfrmBaseBaseInfoInput::eventFilter(watched, event);
}

void TfrmMoneyEdit::edtManRightButtonClick()
{
    // The button stays clickable in view mode, so the mode is tested here. MakeManField must have
    // run before this slot is used.
    if (FOpt != otView)
        edtMan->setText(PickEmp());
}

void TfrmMoneyEdit::PickPartnerInto(QLineEdit* field)
{
    if (FOpt != otView)
        field->setText(PickCustom());
}
