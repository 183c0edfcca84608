#pragma once
// The employee editor: the coded-record editor of the employee kind, with
// the fields of one employee; it keeps the default handler in the settings
// file.
//
// Whoever opens it has Tdm::dsQryZlEmployee open (see TfrmCodedEdit).
#include "basicinfo/CodedEdit.h"
#include "basicinfo/EmployeeRules.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;

class TfrmEditEmployee : public TfrmCodedEdit {
    Q_OBJECT
public:
    explicit TfrmEditEmployee(QWidget* parent = nullptr);

    QComboBox* cbbSex;       // "男性", "女性", "未知": chosen from the list only
    QComboBox* cbbState;     // "在职", "离职": chosen from the list only
    QDateEdit* dDate;        // the day of joining
    QLineEdit* edtPhone;
    QLineEdit* edtAddr;
    QPlainTextEdit* mmNote;
    QCheckBox* btnDefault;   // "设为默认经手人"

protected:
    bool CheckInput() override;
    bool LoadCurrent() override;
    void InsertRecord() override;
    void UpdateRecord() override;
    // After a stored save: the default handler when ticked, then the box
    // unticked.
    void Stored() override;
    void PrepareAdd() override;
    // The box is ticked when the shown employee is the default handler.
    void Loaded() override;

private:
    TEmployeeInput Inputs() const;
};
