#pragma once
// The picker of a coded record kind (partners, employees): a modal dialog
// listing the records in use in a grid, with "choose", "add a new record"
// (the kind's editor, while the kind's menu item is allowed) and "cancel".
// The named picker lays out its own search and says what a choice returns.
//
// Calling order: create without owner, ExecModal, the named picker's
// getter, free. A title click sorts the rows in memory.
#include "basicinfo/CodedKinds.h"
#include "ui/UnitBaseForm.h"
#include "core/db/TRecordSet.h"

class DataGrid;
class QPushButton;

class TfrmCodedPicker : public TfrmBase {
    Q_OBJECT
public:
    TfrmCodedPicker(const TCodedKind& kind, QWidget* parent);
    ~TfrmCodedPicker() override;

    DataGrid* gdGrid;
    QPushButton* btnSelect;
    QPushButton* btnAddUnit;
    QPushButton* btnClose;
    TRecordSet ado_ds;

    // Handlers.
    void FormShow();
    void btnSelectClick();
    void btnAddUnitClick();
    void btnCloseClick();
    void gdGridDblClick() { btnSelectClick(); }
    void gdGridKeyDown(int key);

protected:
    // Escape closes without a choice; Enter in the grid chooses.
    bool FormKeyPress(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

    // The end of the named picker's construction, once its layout holds
    // the grid.
    void FormCreate();
    // The picker's query as it stands, or the kind's before any condition.
    QString listText() const;
    // Every record the picker lists.
    virtual void LoadAll() = 0;
    // After the first load of a showing.
    virtual void Shown() {}
    // The current row chosen, or the choice forgotten.
    virtual void Take() = 0;
    virtual void Forget() = 0;

private:
    void FormClose();

    const TCodedKind& kind_;
    bool closed_ = false;
};
