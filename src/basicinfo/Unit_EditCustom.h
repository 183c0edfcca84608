#pragma once
// The partner editor: the coded-record editor of the partner kind, with
// the fields of one customer, supplier or other party; its code change
// rewrites the code everywhere it is used.
//
// Whoever opens it has Tdm::dsQryZlCustom open (see TfrmCodedEdit).
#include "basicinfo/CodedEdit.h"
#include "basicinfo/PartnerRules.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

class TfrmEditCustom : public TfrmCodedEdit {
    Q_OBJECT
public:
    explicit TfrmEditCustom(QWidget* parent = nullptr);

    QComboBox* cbbState;    // "启用" / "停用", chosen from the list only
    QLineEdit* edtJK;       // the discount rate: digits and the point only
    QLineEdit* edtMan;
    QLineEdit* edtPhone;
    QLineEdit* edtFax;
    QLineEdit* edtAddr;
    QLineEdit* edtEmail;
    QLineEdit* edtUrl;
    QLineEdit* edtBank;
    QLineEdit* edtAcc;
    QLineEdit* edtTax;
    QLineEdit* edtRemark;
    QRadioButton* btnKh;    // "客户"
    QRadioButton* btnGy;    // "供应商"
    QRadioButton* btnQt;    // "其它往来单位"

protected:
    bool CheckInput() override;
    bool LoadCurrent() override;
    void InsertRecord() override;
    void UpdateRecord() override;

private:
    TPartnerInput Inputs() const;
    QString TickedType() const;
};
