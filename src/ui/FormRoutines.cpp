#include "ui/FormRoutines.h"

#include "core/AnsiText.h"
#include "ui/DataGrid.h"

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
#include <QTextCursor>
#include <QTextEdit>
#include <array>
#include <atomic>

namespace {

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
    for (const QWidget* p = w->parentWidget(); p && p != form; p = p->parentWidget())
        if (isInput(p))
            return true;
    return false;
}

// The GBK width of one UTF-16 unit, worked out once per unit: converting
// every cell's text of a large grid would cost seconds.
int unitWidth(char16_t u)
{
    if (u < 0x80)
        return 1;
    if (QChar::isSurrogate(u))
        return 1; // each half becomes "?"
    static std::array<std::atomic<qint8>, 0x10000> known{}; // 0: not yet worked out
    qint8 w = known[u].load(std::memory_order_relaxed);
    if (w == 0) {
        w = qint8(EncodeGbk(QString(QChar(u))).size());
        known[u].store(w, std::memory_order_relaxed);
    }
    return w;
}

// Keeps a multi-line edit at `width` characters after every change.
template <class Edit>
void limitMultiLine(Edit* edit, int width)
{
    QObject::connect(edit, &Edit::textChanged, edit, [edit, width] {
        const int excess = int(edit->toPlainText().size()) - width;
        if (excess <= 0)
            return;
        // What was typed or pasted ends at the cursor; a text set as a whole
        // leaves the cursor at the start, and then its end goes.
        QTextCursor c = edit->textCursor();
        const int end = c.position();
        if (end < excess) {
            c.setPosition(width);
            c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        } else {
            c.setPosition(end - excess);
            c.setPosition(end, QTextCursor::KeepAnchor);
        }
        c.removeSelectedText(); // changes the text again, now within the width
        edit->setTextCursor(c);
    });
}

} // namespace

void ClearInput(QWidget* AForm)
{
    if (!isForm(AForm))
        return;
    for (QWidget* w : AForm->findChildren<QWidget*>()) {
        if (insideAnotherControl(w, AForm))
            continue;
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
    for (QWidget* w : all) {
        const QString n = w->objectName();
        if (n.compare(QStringLiteral("btnClose"), Qt::CaseInsensitive) == 0 ||
            n.compare(QStringLiteral("btnPrint"), Qt::CaseInsensitive) == 0)
            w->setEnabled(true);
    }
}

void LimitToColumns(const QList<TColumnField>& fields)
{
    for (const TColumnField& f : fields) {
        if (!f.field)
            continue;
        const int width = TextColumnWidth(f.table, f.column);
        if (auto* e = qobject_cast<QLineEdit*>(f.field))
            e->setMaxLength(width);
        else if (auto* c = qobject_cast<QComboBox*>(f.field); c && c->lineEdit())
            c->lineEdit()->setMaxLength(width);
        else if (auto* p = qobject_cast<QPlainTextEdit*>(f.field))
            limitMultiLine(p, width);
        else if (auto* m = qobject_cast<QTextEdit*>(f.field))
            limitMultiLine(m, width);
    }
}

int AnsiTextWidth(QStringView text)
{
    int n = 0;
    for (QChar c : text)
        n += unitWidth(c.unicode());
    return n;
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
        const bool empty = fields[pos] < 0 || cur < 0 || rs->DisplayText(cur, fields[pos]).isEmpty();
        chars[pos] = empty ? 10 : AnsiTextWidth(AGrid->ColumnTitle(pos));
    }
    for (int r = 0; r < rs->RecordCount(); ++r) {
        for (int pos = 0; pos < n; ++pos) {
            if (fields[pos] < 0)
                continue;
            const QString text = rs->DisplayText(r, fields[pos]);
            const QStringView shown = QStringView(text).trimmed();
            // No text can be wider than two per unit.
            if (2 * shown.size() > chars[pos])
                chars[pos] = qMax(chars[pos], AnsiTextWidth(shown));
        }
    }
    const QFontMetrics fm(AGrid->font());
    const int perChar = qMax(1, fm.horizontalAdvance(u'0'));
    for (int pos = 0; pos < n; ++pos)
        AGrid->SetColumnWidth(pos, (chars[pos] + 5) * perChar + 4);
}

void SetGreyText(QLineEdit* edit, bool grey)
{
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Text, grey ? QColor(Qt::gray) : QColor(Qt::black));
    edit->setPalette(pal);
}
