#include "money/BankComboBox.h"

#include "core/Common.h"
#include "ui/UnitMsgDialog.h"
#include "core/db/TAdoConnection.h"

#include <QKeyEvent>

TBankComboBox::TBankComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    setInsertPolicy(QComboBox::NoInsert);
}

void TBankComboBox::SetAccountText(const QString& text)
{
    clear();
    if (!text.trimmed().isEmpty())
        addItem(text.trimmed());
    setCurrentIndex(text.trimmed().isEmpty() ? -1 : 0);
}

void TBankComboBox::showPopup()
{
    if (Refill) {
        const QString chosen = currentText();
        QStringList items;
        try {
            items = Refill();
        } catch (const EDatabaseError& e) {
            ShowError(e.Message());
            return;
        }
        clear();
        addItems(items);
        // The same account again, under its present name when it was renamed;
        // an account no longer listed is no longer chosen.
        qsizetype i = items.indexOf(chosen);
        if (i < 0 && !chosen.isEmpty()) {
            const int id = GetBankID(chosen);
            for (qsizetype j = 0; j < items.size() && i < 0; ++j)
                if (id >= 0 && GetBankID(items[j]) == id)
                    i = j;
        }
        setCurrentIndex(int(i));
    }
    QComboBox::showPopup();
}

void TBankComboBox::keyPressEvent(QKeyEvent* e)
{
    // Typed characters would choose by the first letters, or open the list
    // with a blank: only the list and the arrow keys choose.
    const QString t = e->text();
    if (!t.isEmpty() && t[0].isPrint()) {
        e->accept();
        return;
    }
    QComboBox::keyPressEvent(e);
}

