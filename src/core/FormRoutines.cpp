/*
 * Walks all descendants of a form to reset or disable its inputs, and sizes grid columns from the
 * text they display. Both form walks pass over inputs nested in another input, because
 * findChildren also returns the inner parts of composite controls. The column sizing reads the
 * record set by row number and so never moves the current record.
 */
#include "core/FormRoutines.h"

#include "core/AnsiText.h"
#include "core/DataGrid.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// A dialog embedded in a parent is not a window, so it is accepted by its type.
bool isForm(const QWidget* w) { return w && (qobject_cast<const QDialog*>(w) || w->isWindow()); }

// An input control in its own right (not a container of others).
bool isInput(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
           qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QAbstractSlider*>(w);
}

// True for the inner parts of another control (the edit of a spin box or
// combo box, the scroll bars and headers of a view).
bool insideAnotherControl(const QWidget* w, const QWidget* form)
{
    // Stops below the form, and panels or group boxes on the way up do not count.
    for (const QWidget* p = w->parentWidget(); p && p != form; p = p->parentWidget())
        if (isInput(p))
            return true;
    return false;
}

int ansiLength(const QString& s) { return int(EncodeGbk(s).size()); }

} // namespace

void ClearInput(QWidget* AForm)
{
    if (!isForm(AForm))
        return;
    for (QWidget* w : AForm->findChildren<QWidget*>()) {
        // A date picker's own line edit is in this list too; clearing it would blank the picker.
        if (insideAnotherControl(w, AForm))
            continue;
        // Number spin boxes, combo boxes and check boxes match no branch and keep their values.
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->clear();
        else if (auto* m = qobject_cast<QTextEdit*>(w))
            m->clear();
        else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
            p->clear();
        else if (auto* d = qobject_cast<QDateTimeEdit*>(w))
            d->setDateTime(QDateTime::currentDateTime());
    }
}

void LockInput(QWidget* AForm)
{
    if (!isForm(AForm))
        return;
    const QList<QWidget*> all = AForm->findChildren<QWidget*>();
    for (QWidget* w : all) {
        if (qobject_cast<QLabel*>(w) || (isInput(w) && !insideAnotherControl(w, AForm)))
            w->setEnabled(false);
    }
    // Must follow the first pass, which disabled these buttons as well. Enabling a child works
    // only while its parents are enabled.
    for (QWidget* w : all) {
        const QString n = w->objectName();
        if (n.compare(QStringLiteral("btnClose"), Qt::CaseInsensitive) == 0 ||
            n.compare(QStringLiteral("btnPrint"), Qt::CaseInsensitive) == 0)
            w->setEnabled(true);
    }
}

void AutoColWidth(DataGrid* AGrid)
{
    if (!AGrid)
        return;
    TRecordSet* rs = AGrid->RecordSet();
    if (!rs || !rs->Active())
        return;
    const int n = AGrid->ColumnCount();
    const int cur = rs->CurrentRow();
    QList<int> chars(n, 0);
    QList<int> fields(n, -1);
    for (int pos = 0; pos < n; ++pos) {
        fields[pos] = rs->FieldIndex(AGrid->ColumnFieldName(pos));
        // An unknown field also starts from 10 and stays there, since the row loop skips it.
        const bool empty = fields[pos] < 0 || cur < 0 || rs->DisplayText(cur, fields[pos]).isEmpty();
        chars[pos] = empty ? 10 : ansiLength(AGrid->ColumnTitle(pos));
    }
    for (int r = 0; r < rs->RecordCount(); ++r) {
        for (int pos = 0; pos < n; ++pos) {
            if (fields[pos] < 0)
                continue;
            const QString text = rs->DisplayText(r, fields[pos]).trimmed();
            if (!text.isEmpty())
                chars[pos] = qMax(chars[pos], ansiLength(text));
        }
    }
    const QFontMetrics fm(AGrid->font());
    const int perChar = qMax(1, fm.horizontalAdvance(u'0'));
    // With a longest text of 12 bytes and a digit 7 pixels wide, the column gets (12 + 5) * 7 + 4
    // = 123 pixels.
    for (int pos = 0; pos < n; ++pos)
        AGrid->SetColumnWidth(pos, (chars[pos] + 5) * perChar + 4);
}
