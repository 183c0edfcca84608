#pragma once
// The operator editor: adds an operator ("新增操作员") or changes one
// ("修改操作员"), modally, centred on the main window, Enter to the next
// field. The checks and the storage are in core/UserRights.h.
//
// The code field takes only digits and ASCII letters, the password fields
// also "!", ".", "_" and "~"; any other character, typed, pasted or
// committed by an input method, is dropped with its warning. Both
// password fields are masked; the stored password and answer are never
// shown (empty fields keep them when changing an operator).
#include "ui/UnitBaseForm.h"
#include "core/UserRights.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmEditUser : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmEditUser(QWidget* parent = nullptr);

    // Each shows the dialog modally; true when an operator was saved.
    bool AddUser();
    bool EditUser(const QString& AUserCode);

    TEditMode Opt() const { return FOpt; }

    QLineEdit* edtUserCode;   // "用户编码 "
    QLineEdit* edtUserName;   // "登陆名称 "
    QLineEdit* edtPassWord;   // "登陆密码 "
    QLineEdit* edtPassWord2;  // "确认密码 "
    QComboBox* cbbState;      // "使用状态 "
    QLineEdit* edtNote;       // "用户描述 "
    QComboBox* cbbWenTi;      // "提示问题 "
    QLineEdit* edtDaan;       // "问题答案"
    QLabel* lbTip;            // "提示：提示问题、问题答案用于找回密码"
    QPushButton* btnSave;     // "保存(&S)"
    QPushButton* btnExit;     // "退出(&E)"

    void btnSaveClick();
    void btnExitClick();

    // What the fields hold.
    TOperatorInput Input() const;

private:
    bool CheckInput();
    bool UserCodeExists(const QString& code);
    bool SaveAddUser();
    bool SaveEditUser();
    void clearFields();

    TEditMode FOpt = TEditMode::otAdd;
    QString FCode; // the operator being changed
    bool FSaved = false;
};
