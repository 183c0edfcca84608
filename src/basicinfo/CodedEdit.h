#pragma once
// The editor of a coded record (a partner, an employee): adds, changes and
// shows one record through the data module's record set of its kind (the
// one its list shows), and changes a record's code.
//
// Whoever opens it has the kind's record set open: EditRecord and
// ViewRecord show its current row (the code handed over is not used to look
// it up), and every save re-reads the stored row into it.
//
// The kind's own fields, their loading, checking and storing belong to the
// named editor; this class holds the code with its change button, the name
// with its pinyin initials, and the steps of adding, editing, viewing,
// saving and changing the code.
#include "basicinfo/CodedKinds.h"
#include "framework/UnitBaseBaseInfoInputForm.h"

class QComboBox;
class QGridLayout;
class QLineEdit;
class QToolButton;

class TfrmCodedEdit : public TfrmBaseBaseInfoInput {
    Q_OBJECT
public:
    TfrmCodedEdit(const TCodedKind& kind, QWidget* parent);

    void AddRecord() override;
    void EditRecord(const QString& ACode) override;
    void ViewRecord(const QString& ACode) override;

    const TCodedKind& Kind() const { return kind_; }

    QToolButton* btn1;    // "...": the code change (edit mode only)
    QLineEdit* edtName;
    QLineEdit* edtIMCode; // read-only: the name's pinyin initials

public Q_SLOTS:
    void btnAddClick() override;
    // The code change: a new code asked for, refused when a record of the
    // kind has it (or it cannot travel in a picked text), then written by
    // the kind's rule; the editor closes afterwards without saving the
    // fields.
    void btn1Click();
    void edtNameChange();

protected:
    QString HistoryKind() const override { return kind_.table; }
    bool SaveAddRecord() override;
    bool SaveEditRecord() override;
    bool eventFilter(QObject* o, QEvent* e) override;

    // The kind's fields. Load shows the current row of the record set (the
    // name last: its change shows its initials) and says whether it could;
    // Insert and Update store the fields (the code field holds the code to
    // store); Stored runs after either has stored.
    virtual bool LoadCurrent() = 0;
    virtual void InsertRecord() = 0;
    virtual void UpdateRecord() = 0;
    virtual void Stored() {}
    // Before the add mode shows, and after a row has been loaded for edit
    // or view.
    virtual void PrepareAdd() {}
    virtual void Loaded() {}

    bool AutoCode() const;
    TRecordSet& ListRecordSet() const;
    // A choice that takes no typing: printable keys are dropped.
    void PickOnly(QComboBox* c);
    // A captioned field at (row, col) of the field grid, spanning `span`
    // columns; a required field's caption is red.
    void AddField(int row, int col, const QString& caption, QWidget* w, bool required = false, int span = 1);
    // Enter and Tab walk these in order.
    void ChainTabOrder(const QList<QWidget*>& order);

private:
    void showRow(bool editing);
    // Re-reads the stored record into the list's record set.
    void ShowStored(const QString& code);
    bool reportFailure(const std::exception& e);
    // Runs the store `write`, then what follows it; false when it failed
    // (shown).
    bool store(void (TfrmCodedEdit::*write)());

    const TCodedKind& kind_;
    QList<QComboBox*> pickOnly_;
};
