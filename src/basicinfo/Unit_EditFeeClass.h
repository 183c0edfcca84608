#pragma once
// The fee item editor: one field, the name (the base's code box, labelled
// "费用名称"). It works on the current row of Tdm::dsQryFeeClass, which the
// fee list shows; the fee picker opens it without an owner to add items on
// the spot:
//
//     TfrmEditFeeClass dlg;
//     dlg.AddRecord(); // returns when the editor closes
#include "framework/UnitBaseBaseInfoInputForm.h"

class TfrmEditFeeClass : public TfrmBaseBaseInfoInput {
    Q_OBJECT
public:
    explicit TfrmEditFeeClass(QWidget* parent = nullptr);

    void AddRecord() override;
    // ACode is not used: the current row of Tdm::dsQryFeeClass is edited
    // or shown; with no row the editor does not show.
    void EditRecord(const QString& ACode) override;
    void ViewRecord(const QString& ACode) override;

protected:
    bool SaveAddRecord() override;
    bool SaveEditRecord() override;
    bool CheckInput() override;

private:
    bool loadCurrent();
    bool store(bool adding);
};
