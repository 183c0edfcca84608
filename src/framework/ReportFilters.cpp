/*
 * Turns panel input into query terms: a period into an SQL range with its binds, a combo text into
 * a settled choice, and a ticked row into a filter value that its picker callback supplied.
 */
#include "framework/ReportFilters.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>

using namespace Qt::StringLiterals;

QString TReportPeriod::Clause(const QString& column, TParams& params, const QString& name) const
{
    const QString first = name + u'1';
    const QString second = name + u'2';
    params.insert(first, begin);
    // For 1 to 31 March this binds 1 March and 1 April. Clauses sharing one `params` need
    // different names, or their placeholders clash.
    params.insert(second, end.addDays(1));
    return u"%1 >= :%2 AND %1 < :%3"_s.arg(column, first, second);
}

TSettledFilter SettledFilterOf(bool ticked, const QString& comboText)
{
    if (!ticked)
        return TSettledFilter::All;
    const QString t = comboText.trimmed();
    if (t == u"统计已结算"_s)
        return TSettledFilter::Settled;
    if (t == u"统计未结算"_s)
        return TSettledFilter::Unsettled;
    return TSettledFilter::All;
}

TPickerComboBox::TPickerComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // The line edit exists only once the combo is editable, so setEditable comes first.
    lineEdit()->setReadOnly(true);
}

void TPickerComboBox::showPopup()
{
    const QString picked = picker_ ? picker_() : QString();
    // Without a picker, the drop-down clears the text.
    setEditText(picked);
}

void TPickerComboBox::keyPressEvent(QKeyEvent* e)
{
    // Every key is discarded, except those that open the drop-down.
    if ((e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier)) || e->key() == Qt::Key_F4) {
        showPopup();
        return;
    }
    // Accepting keeps the key from passing on to the parent widget.
    e->accept();
}

TReportFilterRow::TReportFilterRow(QWidget* panel, QGridLayout* lay, int row, const QString& checkName,
                                   const QString& caption, const QString& comboName, TPickerComboBox::TPicker picker)
    : QObject(panel)
{
    btn = new QCheckBox(caption, panel);
    btn->setObjectName(checkName);
    cbb = new TPickerComboBox(panel);
    cbb->setObjectName(comboName);
    cbb->SetPicker(std::move(picker));
    // Matches the unticked box, as toggled fires only on a change.
    cbb->setEnabled(false);
    lay->addWidget(btn, row, 0);
    lay->addWidget(cbb, row, 1);
    connect(btn, &QCheckBox::toggled, cbb, &QWidget::setEnabled);
}

// A ticked row with a blank combo also gives empty.
QString TReportFilterRow::Value() const { return btn->isChecked() ? cbb->currentText().trimmed() : QString(); }
