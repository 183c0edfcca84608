/*
 * Lets the user pick a business partner, narrowed by the kind tree or by a keyword. Both routes
 * take the list statement, cut off its condition, add their own and reopen ado_ds, so the later
 * one replaces the earlier and they do not combine. The base class supplies the grid and the
 * buttons, while Take and Forget set and clear the values handed back. Other forms reach the
 * dialog through the picker hook registered at start-up.
 */
#include "basicinfo/Unit_SelectCustom.h"

#include "basicinfo/PickerRules.h"
#include "ui/FormRoutines.h"
#include "core/Common.h"
#include "ui/DataGrid.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "framework/PickerHooks.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The modal result is not looked at: the caller judges by the returned text alone.
const bool kCustomPickerSet = (SetCustomPicker([] {
                                   TfrmSelectCustom frm(nullptr);
                                   ExecModal(frm);
                                   return frm.GetCusCode();
                               }),
                               true);

} // namespace

TfrmSelectCustom::TfrmSelectCustom(QWidget* parent) : TfrmCodedPicker(CodedKind(ckPartner), parent)
{
    tvClass = new QTreeWidget;
    tvClass->setObjectName(u"tvClass"_s);
    tvClass->setHeaderHidden(true);
    tvClass->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvClass->setExpandsOnDoubleClick(true);
    auto* root = new QTreeWidgetItem(tvClass, QStringList{u"所有往来单位"_s});
    // These captions are passed on as the filter when a node is chosen, so rewording one changes
    // what CustomListCondition receives.
    for (const QString& kind : {u"客户信息"_s, u"供应商信息"_s, u"其它信息"_s})
        new QTreeWidgetItem(root, QStringList{kind});
    // Done before the signals are connected, so building the tree does not start a query.
    tvClass->setCurrentItem(root);

    edtCustom = new QLineEdit;
    edtCustom->setObjectName(u"edtCustom"_s);
    edtCustom->setFixedHeight(24);
    // Focus changes of the box arrive through eventFilter, which swaps the hint in and out.
    edtCustom->installEventFilter(this);

    auto* right = new QWidget;
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(4);
    rightLayout->addWidget(edtCustom);
    rightLayout->addWidget(gdGrid, 1);

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->setObjectName(u"Splitter1"_s);
    splitter->addWidget(tvClass);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({160, 700});

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {btnAddUnit, btnSelect, btnClose}) {
        b->setMinimumSize(110, 28);
        buttons->addWidget(b);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);

    connect(tvClass, &QTreeWidget::currentItemChanged, this, [this] { tvClassChange(); });
    // The current item can be null, for instance when the tree is emptied.
    connect(tvClass, &QTreeWidget::currentItemChanged, this, [](QTreeWidgetItem* cur) {
        if (cur)
            cur->setExpanded(true);
    });

    // Enter belongs to the keyword box and the grid; it does not move the focus.
    FEnterMovesFocus = false;
    showHint();
    FormCreate();
}

void TfrmSelectCustom::showHint()
{
    // The hint is real text in the box and not a placeholder, so a search has to tell it from a
    // keyword; IsPickerKeyword is given the hint for that.
    edtCustom->setText(KeyHint());
    SetGreyText(edtCustom, true);
}

void TfrmSelectCustom::Shown()
{
    if (QTreeWidgetItem* root = tvClass->topLevelItem(0))
        root->setExpanded(true);
}

void TfrmSelectCustom::LoadCustomList(const QString& AText)
{
    try {
        // The statement is built before the old rows are closed. If opening then fails, the
        // message is shown and the former list is already gone.
        const QString sql = CutWhere(listText()) + CustomListCondition(AText);
        ado_ds.Close();
        ado_ds.Open(dm->ADOCon, sql);
    } catch (const EDatabaseError& e) {
        ShowError(u"获取往来单位资料失败，请重试。"_s + e.Message());
    }
}

void TfrmSelectCustom::tvClassChange()
{
    QTreeWidgetItem* node = tvClass->currentItem();
    if (node && !node->text(0).isEmpty())
        LoadCustomList(node->text(0));
}

void TfrmSelectCustom::edtCustomEnter()
{
    // Clears a former keyword as well as the hint, so each entry into the box starts blank.
    edtCustom->clear();
    SetGreyText(edtCustom, false);
}

void TfrmSelectCustom::edtCustomExit()
{
    // Text of spaces alone counts as empty and brings the hint back; a typed keyword stays.
    if (edtCustom->text().trimmed().isEmpty())
        showHint();
}

void TfrmSelectCustom::edtCustomKeyDown(int key)
{
    if (IsEnterKey(key)) {
        // Enter on anything that does not count as a keyword leaves the present list as it is.
        if (!IsPickerKeyword(edtCustom->text(), KeyHint()))
            return;
        try {
            // The condition and its parameters belong together and have to be passed to Open as a
            // pair.
            const TPickerClause c = CustomKeywordClause(edtCustom->text());
            const QString sql = CutWhere(listText()) + c.where;
            ado_ds.Close();
            ado_ds.Open(dm->ADOCon, sql, c.params);
        } catch (const EDatabaseError& e) {
            ShowError(e.Message());
        }
    } else if (key == Qt::Key_Down) {
        // The hint goes in before the focus moves, so the focus-out handler finds text and leaves
        // it. The keyword is dropped, but the rows it found stay.
        showHint();
        gdGrid->setFocus();
    }
}

void TfrmSelectCustom::Take()
{
    // Reads the current row, so ado_ds must still be open and on the picked partner.
    FstrCusCode = PickedCustomText(ado_ds.FieldByName(u"CusCode"_s).AsString(),
                                   ado_ds.FieldByName(u"CusName"_s).AsString());
    YfMoney = ado_ds.FieldByName(u"YfMoney"_s).AsMoney();
    YsMoney = ado_ds.FieldByName(u"YsMoney"_s).AsMoney();
}

void TfrmSelectCustom::Forget()
{
    // Clears the same three values that Take sets, so no earlier pick can linger.
    FstrCusCode.clear();
    YsMoney = Money();
    YfMoney = Money();
}

bool TfrmSelectCustom::FormKeyPress(QKeyEvent* e)
{
    const int key = e->key();
    // While the keyword box has the focus, Enter and Down are used up here, even when no search
    // follows; the base sees them in the other cases.
    if (focusWidget() == edtCustom && (IsEnterKey(key) || key == Qt::Key_Down)) {
        edtCustomKeyDown(key);
        return true;
    }
    return TfrmCodedPicker::FormKeyPress(e);
}

bool TfrmSelectCustom::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtCustom) {
        if (event->type() == QEvent::FocusIn)
            edtCustomEnter();
        else if (event->type() == QEvent::FocusOut)
            edtCustomExit();
    }
    // The focus events are only observed: they still go on to the base, and the line edit needs
    // them for its cursor.
    return TfrmCodedPicker::eventFilter(watched, event);
}

void TfrmSelectCustom::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Double clicks that a child widget has handled do not arrive here; the others act like the
    // select button.
    TfrmCodedPicker::mouseDoubleClickEvent(e);
    btnSelectClick();
}
