#pragma once
// "修改当前操作员的密码提示问题": the logged-in operator changes the own hint
// question and answer after giving the password and the old question and
// answer.
#include "ui/UnitBaseForm.h"

class QComboBox;
class QLineEdit;
class QPushButton;

class TfrmModWenTi : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmModWenTi(QWidget* parent = nullptr);

    QLineEdit* edtCode;       // "当前操作员": code + ")" + name, read-only
    QLineEdit* edtPassword;   // "操作员密码"
    QComboBox* cbbOldWenTi;   // "旧的密码问题"
    QLineEdit* edtOldDaan;    // "旧的密码答案"
    QComboBox* cbbNewWenTi;   // "新的密码问题 "
    QLineEdit* edtNewDaan;    // "新的密码答案"
    QPushButton* btnYes;      // "确定(&Y)"
    QPushButton* btnCancel;   // "取消(&C)"

    void FormShow();
    void btnYesClick();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent* e) override;
};
