#pragma once
// "修改当前用户密码": the logged-in operator changes the own password. The
// old password must match the stored one (letter case ignored); the new
// one may be empty; no character filter applies.
#include "ui/UnitBaseForm.h"

class QLineEdit;
class QPushButton;

class TfrmModPWD : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmModPWD(QWidget* parent = nullptr);

    QLineEdit* edtCurUser;  // "当前用户": the code, read-only
    QLineEdit* edtUserName; // the name, read-only
    QLineEdit* edtOldPWD;   // "旧密码"
    QLineEdit* edtNewPWD;   // "新密码"
    QLineEdit* edtNewPWD2;  // "确认新密码"
    QPushButton* btnSave;   // "保存(&S)"
    QPushButton* btnClose;  // "关闭(&C)"

    void FormShow();
    void btnSaveClick();
    void btnCloseClick();

protected:
    void showEvent(QShowEvent* e) override;
};
