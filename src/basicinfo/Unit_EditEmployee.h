#pragma once
// The employee editor: adds, changes and shows one employee through the
// data module's employee record set (the one the employee list shows),
// keeps the default handler in the settings file and changes an employee's
// code.
//
// Whoever opens it has Tdm::dsQryZlEmployee open: EditRecord and ViewRecord
// show its current row (the code handed over is not used to look it up),
// and every save re-reads the stored row into it.
#include "basicinfo/EmployeeRules.h"
#include "framework/UnitBaseBaseInfoInputForm.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

class TfrmEditEmployee : public TfrmBaseBaseInfoInput {
    Q_OBJECT
public:
    explicit TfrmEditEmployee(QWidget* parent = nullptr);

    void AddRecord() override;
    void EditRecord(const QString& ACode) override;
    void ViewRecord(const QString& ACode) override;

    QToolButton* btn1;       // "...": the code change (edit mode only)
    QLineEdit* edtName;
    QComboBox* cbbSex;       // "男性", "女性", "未知": chosen from the list only
    QComboBox* cbbState;     // "在职", "离职": chosen from the list only
    QDateEdit* dDate;        // the day of joining
    QLineEdit* edtPhone;
    QLineEdit* edtAddr;
    QLineEdit* edtIMCode;    // read-only: the name's pinyin initials
    QPlainTextEdit* mmNote;
    QCheckBox* btnDefault;   // "设为默认经手人"

public Q_SLOTS:
    void btnAddClick() override;
    // The code change: a new code asked for, refused when any employee has
    // it, then one update; the editor closes afterwards without saving the
    // fields.
    void btn1Click();
    void edtNameChange();

protected:
    bool CheckInput() override;
    bool SaveAddRecord() override;
    bool SaveEditRecord() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    TEmployeeInput Inputs() const;
    void LoadCurrent();
    // After a stored save: the default handler when ticked, then the box
    // unticked.
    void SaveDefaultEmp();
    void ShowStored(const QString& code);
    bool AutoCode() const;
};
