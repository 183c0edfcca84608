#pragma once
// The goods editor: adds, changes and shows one goods record through the
// data module's goods record set (the one the goods list shows).
#include "framework/UnitBaseBaseInfoInputForm.h"

class TfrmEditSp : public TfrmBaseBaseInfoInput {
    Q_OBJECT
public:
    explicit TfrmEditSp(QWidget* parent = nullptr);

    void AddRecord() override;
    void EditRecord(const QString& ACode) override;
    void ViewRecord(const QString& ACode) override;
};
