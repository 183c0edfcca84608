#pragma once
// The employee picker: the coded-record picker of the employee kind,
// listing the employees in service, searched by one field. It returns the
// chosen employee's NAME, since the documents name their handler by name.
//
// Calling order: create without owner, ExecModal, GetEmpCode, free.
#include "basicinfo/CodedPicker.h"

class QComboBox;
class QLabel;
class QLineEdit;

class TfrmSelectEmp : public TfrmCodedPicker {
    Q_OBJECT
public:
    explicit TfrmSelectEmp(QWidget* parent = nullptr);

    QLabel* Label1;         // "查询字段： "
    QComboBox* cbbField;    // the field to search; takes no typing
    QLabel* Label2;         // "关键字"
    QLineEdit* edtCustom;   // the keyword
    QPushButton* btnFind;   // "查询(&F)"

    // The chosen employee's name, trimmed; "" when cancelled.
    QString GetEmpCode() const { return FstrEmpCode.trimmed(); }

    // Handlers.
    void btnFindClick();

protected:
    bool FormKeyPress(QKeyEvent* e) override;
    void LoadAll() override { LoadEmpList(QString()); }
    void Take() override;
    void Forget() override { FstrEmpCode.clear(); }

private:
    void LoadEmpList(const QString& AWhere);
    void reopen(const QString& where, const TParams& params);

    QString FstrEmpCode;
};
