/*
 * Runs a dialog in which one record of a kind is chosen, leaving the query and the result to the
 * derived picker through LoadAll, Take and Forget. Showing it sets the add button by the user's
 * rights and loads the rows. A double click, Enter in the grid and the select button all end in
 * btnSelectClick, which takes the row and accepts. Accepting and rejecting both pass through done,
 * where the column layout is saved and the query closed.
 */
#include "basicinfo/CodedPicker.h"

#include "basicinfo/CodedEdit.h"
#include "basicinfo/PickerAdd.h"
#include "basicinfo/PickerRules.h"
#include "core/Common.h"
#include "ui/FormRoutines.h"
#include "ui/DataGrid.h"
#include "ui/Dialogs.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "ui/DmWindows.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>

#include <memory>

TfrmCodedPicker::TfrmCodedPicker(const TCodedKind& kind, QWidget* parent)
    : TfrmBase(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), kind_(kind)
{
    setObjectName(kind_.pickerFormName);
    setWindowTitle(kind_.pickerTitle);
    resize(kind_.pickerSize);

    // The grid and the buttons are created without a parent; the derived picker's layout has to
    // adopt them before it calls FormCreate.
    gdGrid = new DataGrid;
    gdGrid->setObjectName(QStringLiteral("gdGrid"));
    // Read on demand: the first rows at once, the rest as the grid scrolls.
    ado_ds.SetFetchBatch(kPageFetchBatch);
    gdGrid->SetRecordSet(&ado_ds);
    for (const TCodedColumn& c : kind_.pickerColumns)
        gdGrid->AddColumn(c.field, c.title, c.width);

    btnSelect = new QPushButton(kind_.pickerSelectCaption);
    btnSelect->setObjectName(QStringLiteral("btnSelect"));
    btnAddUnit = new QPushButton(kind_.pickerAddCaption);
    btnAddUnit->setObjectName(QStringLiteral("btnAddUnit"));
    btnClose = new QPushButton(kind_.pickerCloseCaption);
    btnClose->setObjectName(QStringLiteral("btnClose"));

    connect(gdGrid, &QAbstractItemView::doubleClicked, this, [this] { gdGridDblClick(); });
    connect(btnSelect, &QPushButton::clicked, this, [this] { btnSelectClick(); });
    connect(btnAddUnit, &QPushButton::clicked, this, [this] { btnAddUnitClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
}

TfrmCodedPicker::~TfrmCodedPicker()
{
    // The grid outlives the record set member: let it go first.
    gdGrid->SetRecordSet(nullptr);
}

void TfrmCodedPicker::FormCreate()
{
    setToolTip(kind_.pickerToolTip);
    gdGrid->setFocus();
}

QString TfrmCodedPicker::listText() const
{
    // Once a query has been set, its text is the base for the next one; the kind's own SQL serves
    // only while the command text is empty.
    return ado_ds.CommandText().isEmpty() ? kind_.pickerListSql : ado_ds.CommandText();
}

void TfrmCodedPicker::showEvent(QShowEvent* e)
{
    TfrmBase::showEvent(e);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Skipping them keeps the rows and the current row as they are.
    if (!e->spontaneous())
        FormShow();
}

void TfrmCodedPicker::FormShow()
{
    btnAddUnit->setEnabled(MenuItemEnabled(kind_.rightsKey));
    LoadAll();
    Shown();
    if (dm)
        GetDBGridCol(objectName(), gdGrid);
}

void TfrmCodedPicker::btnSelectClick()
{
    // An open query without a current row is refused too, so Take can rely on one.
    if (!ado_ds.Active() || ado_ds.CurrentRow() < 0) {
        ShowWarning(kind_.pickerEmptyText);
        return;
    }
    Take();
    accept();
}

void TfrmCodedPicker::btnCloseClick()
{
    Forget();
    reject();
}

void TfrmCodedPicker::btnAddUnitClick()
{
    // The editor is created inside the callback, so it exists only while the add runs. A false
    // result skips the reload and leaves the grid as it was.
    if (!AddThroughListRecordSet(dm->*kind_.listRecordSet, [this] {
            const std::unique_ptr<TfrmCodedEdit> editor(kind_.newEditor());
            editor->AddRecord();
        }))
        return;
    LoadAll();
}

void TfrmCodedPicker::gdGridKeyDown(int key)
{
    if (IsEnterKey(key))
        btnSelectClick();
}

bool TfrmCodedPicker::FormKeyPress(QKeyEvent* e)
{
    const int key = e->key();
    if (key == Qt::Key_Escape) {
        // Closes without a choice; the result is still empty.
        reject();
        return true;
    }
    // Enter counts as a choice only while the grid has the focus; elsewhere the method returns
    // false and the key is not consumed here.
    if (focusWidget() == gdGrid && IsEnterKey(key)) {
        gdGridKeyDown(key);
        return true;
    }
    return false;
}

void TfrmCodedPicker::done(int r)
{
    // The flag is set before FormClose runs, so a second call of done neither saves the columns
    // again nor closes the query twice.
    if (!closed_) {
        closed_ = true;
        FormClose();
    }
    TfrmBase::done(r);
}

void TfrmCodedPicker::FormClose()
{
    if (dm)
        SaveDBGridCol(objectName(), gdGrid);
    ado_ds.Close();
}
