/*
 * Runs a find beside one grid. ShowFor refills the column list and brings the dialog forward;
 * btnFindNextClick reads the text, column and direction from the widgets and leaves the search
 * itself to the grid's FindText. The column is carried as a field name and turned into a display
 * position only at the moment of the search. The dialog is a child of the grid, and the guarded
 * pointer to it is tested before use.
 */
#include "ui/GridFindDialog.h"

#include "ui/DataGrid.h"
#include "core/GridFind.h"
#include "ui/UnitMsgDialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TfrmGridFind::TfrmGridFind(DataGrid* grid) : QDialog(grid), grid_(grid)
{
    // setWindowFlags replaces the whole set, so the title bar and the close button have to be
    // named again here.
    setObjectName(u"frmGridFind"_s);
    setWindowTitle(u"查找"_s);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);

    edtFind = new QLineEdit(this);
    edtFind->setObjectName(u"edtFind"_s);
    edtFind->setMinimumWidth(220);
    cbbColumn = new QComboBox(this);
    cbbColumn->setObjectName(u"cbbColumn"_s);
    auto* form = new QFormLayout;
    form->addRow(u"查找内容(&N)："_s, edtFind);
    form->addRow(u"查找范围(&L)："_s, cbbColumn);

    auto* direction = new QGroupBox(u"方向"_s, this);
    rbDown = new QRadioButton(u"向下(&D)"_s, direction);
    rbDown->setObjectName(u"rbDown"_s);
    rbDown->setChecked(true);
    rbUp = new QRadioButton(u"向上(&U)"_s, direction);
    rbUp->setObjectName(u"rbUp"_s);
    auto* dl = new QHBoxLayout(direction);
    dl->addWidget(rbDown);
    dl->addWidget(rbUp);

    btnFindNext = new QPushButton(u"查找下一个(&F)"_s, this);
    btnFindNext->setObjectName(u"btnFindNext"_s);
    btnFindNext->setDefault(true);
    btnClose = new QPushButton(u"关闭(&C)"_s, this);
    btnClose->setObjectName(u"btnClose"_s);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnFindNext);
    buttons->addWidget(btnClose);
    buttons->addStretch(1);

    auto* left = new QVBoxLayout;
    left->addLayout(form);
    left->addWidget(direction);
    auto* top = new QHBoxLayout(this);
    top->addLayout(left, 1);
    top->addLayout(buttons);

    connect(btnFindNext, &QPushButton::clicked, this, &TfrmGridFind::btnFindNextClick);
    // Closing only hides the dialog, so the text, column and direction are still there at the next
    // ShowFor.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::hide);
}

void TfrmGridFind::fillColumns()
{
    // Items carry the column's field name: display positions change when
    // columns are moved, the field stays.
    const QString kept = cbbColumn->currentData().toString();
    // Clearing loses the current item, hence the field name is read before it. A chosen column
    // that has since been hidden gives -1 from findData and falls back to item 0, "所有列".
    cbbColumn->clear();
    cbbColumn->addItem(u"所有列"_s, QString());
    if (grid_)
        for (int pos : grid_->VisibleColumns())
            cbbColumn->addItem(grid_->ColumnTitle(pos), grid_->ColumnFieldName(pos));
    const int at = kept.isEmpty() ? 0 : cbbColumn->findData(kept);
    cbbColumn->setCurrentIndex(at < 0 ? 0 : at);
}

void TfrmGridFind::ShowFor()
{
    fillColumns();
    edtFind->selectAll();
    edtFind->setFocus();
    show();
    raise();
    activateWindow();
}

bool TfrmGridFind::btnFindNextClick()
{
    if (!grid_)
        return false;
    const QString text = edtFind->text();
    // Trimming serves the blank test and the message only; FindText gets the text as typed.
    if (text.trimmed().isEmpty()) {
        ShowWarning(u"请输入查找内容。"_s);
        edtFind->setFocus();
        return false;
    }
    const QString field = cbbColumn->currentData().toString();
    // Looked up at each click because columns can be moved while the dialog is open; -1 stands for
    // the search over all columns.
    const int pos = field.isEmpty() ? -1 : grid_->ColumnPosition(field);
    if (grid_->FindText(text, pos, rbDown->isChecked()))
        return true;
    ShowInfo(u"找不到“%1”。"_s.arg(text.trimmed()));
    return false;
}
