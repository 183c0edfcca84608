#pragma once
// The employee picker: a modal dialog listing the employees in service,
// searched by one field. It returns the chosen employee's NAME, since the
// documents name their handler by name.
//
// Calling order: create without owner, ExecModal, GetEmpCode, free. A title
// click sorts the rows in memory.
#include "ui/UnitBaseForm.h"
#include "core/db/TRecordSet.h"

class DataGrid;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmSelectEmp : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmSelectEmp(QWidget* parent = nullptr);
    ~TfrmSelectEmp() override;

    QLabel* Label1;         // "查询字段： "
    QComboBox* cbbField;    // the field to search; takes no typing
    QLabel* Label2;         // "关键字"
    QLineEdit* edtCustom;   // the keyword
    QPushButton* btnFind;   // "查询(&F)"
    QPushButton* btnSelect; // "选中(&S)"
    QPushButton* btnAddUnit; // "增加员工"
    QPushButton* btnClose;  // "返回(&C)"
    DataGrid* gdGrid;
    TRecordSet ado_ds;

    // The chosen employee's name, trimmed; "" when cancelled.
    QString GetEmpCode() const { return FstrEmpCode.trimmed(); }

    // Handlers.
    void FormShow();
    void btnFindClick();
    void btnSelectClick();
    void btnAddUnitClick();
    void btnCloseClick();
    void gdGridDblClick() { btnSelectClick(); }
    void gdGridKeyDown(int key);

protected:
    bool FormKeyPress(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    void FormCreate();
    void FormClose();
    void LoadEmpList(const QString& AWhere);
    void reopen(const QString& where, const TParams& params);
    QString listText() const;

    QString FstrEmpCode;
    bool closed_ = false;
};
