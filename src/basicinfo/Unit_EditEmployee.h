#pragma once
// The employee editor: adds, changes and shows one employee through the
// data module's employee record set (the one the employee list shows),
// keeps the default handler in the settings file and changes an employee's
// code.
#include "framework/UnitBaseBaseInfoInputForm.h"

class TfrmEditEmployee : public TfrmBaseBaseInfoInput {
    Q_OBJECT
public:
    explicit TfrmEditEmployee(QWidget* parent = nullptr);

    void AddRecord() override;
    void EditRecord(const QString& ACode) override;
    void ViewRecord(const QString& ACode) override;
};
