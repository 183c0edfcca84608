#pragma once
// "系统锁定": the program stays locked until the logged-in operator types the
// password again (letter case ignored), or ends at once by "退出系统". While
// it is shown no other window takes input; it refuses every other way of
// closing (the window's close, Esc).
#include "ui/UnitBaseForm.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TfrmLockSys : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmLockSys(QWidget* parent = nullptr);

    QLabel* lbPWD;         // "系统已锁定，请输入密码："
    QLineEdit* edtPWD;
    QPushButton* BitBtn1;  // "解锁"
    QPushButton* BitBtn2;  // "退出系统"

    void BitBtn1Click();
    void BitBtn2Click();
    // Closing is allowed (unlocked, or leaving the program).
    bool IfLocal() const { return FIfLocal; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    bool FIfLocal = false;
};
