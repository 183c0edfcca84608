#pragma once
// The partner editor: adds, changes and shows one customer, supplier or
// other party through the data module's partner record set (the one the
// partner list shows), and changes a partner's code everywhere it is used.
//
// Whoever opens it has Tdm::dsQryZlCustom open: EditRecord and ViewRecord
// show its current row (the code handed over is not used to look it up),
// and every save re-reads the stored row into it.
#include "basicinfo/PartnerRules.h"
#include "framework/UnitBaseBaseInfoInputForm.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;

class TfrmEditCustom : public TfrmBaseBaseInfoInput {
    Q_OBJECT
public:
    explicit TfrmEditCustom(QWidget* parent = nullptr);

    void AddRecord() override;
    void EditRecord(const QString& ACode) override;
    void ViewRecord(const QString& ACode) override;

    QToolButton* btn1;      // "...": the code change (edit mode only)
    QLineEdit* edtName;
    QComboBox* cbbState;    // "启用" / "停用", chosen from the list only
    QLineEdit* edtIMCode;   // read-only: the name's pinyin initials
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

public Q_SLOTS:
    void btnAddClick() override;
    // The code change: a new code asked for, refused when any partner has
    // it, then rewritten through every document and balance in one
    // transaction; the editor closes afterwards without saving the fields.
    void btn1Click();
    void edtNameChange();

protected:
    bool CheckInput() override;
    bool SaveAddRecord() override;
    bool SaveEditRecord() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    TPartnerInput Inputs() const;
    QString TickedType() const;
    bool LoadCurrent();
    // Re-reads the stored partner into the list's record set.
    void ShowStored(const QString& code);
    bool AutoCode() const;
};
