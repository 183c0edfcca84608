#pragma once
// The partner picker: a modal dialog listing the customers, suppliers and
// other partners in use, by kind (the tree) or by keyword. It returns the
// chosen partner as code + ")" + name and the partner's advance balances.
//
// Calling order: create without owner, ExecModal, GetCusCode (and
// GetysMoney / GetYfMoney), free. A title click sorts the rows in memory.
#include "ui/UnitBaseForm.h"
#include "core/db/Money.h"
#include "core/db/TRecordSet.h"

class DataGrid;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class TfrmSelectCustom : public TfrmBase {
    Q_OBJECT
public:
    static QString KeyHint() { return QStringLiteral("输入编码、名称、联系人、电话等关键字按回车键搜索"); }

    explicit TfrmSelectCustom(QWidget* parent = nullptr);
    ~TfrmSelectCustom() override;

    QTreeWidget* tvClass;  // "所有往来单位" and its three kinds
    QLineEdit* edtCustom;
    DataGrid* gdGrid;
    QPushButton* btnSelect;  // "确定(&Y)"
    QPushButton* btnAddUnit; // "新客户供应商录入(&A)"
    QPushButton* btnClose;   // "取消(&C)"
    TRecordSet ado_ds;

    // The chosen partner as trimmed code + ")" + trimmed name; "" when
    // cancelled or closed without a choice.
    QString GetCusCode() const { return FstrCusCode.trimmed(); }
    Money GetysMoney() const { return YsMoney; }
    Money GetYfMoney() const { return YfMoney; }

    // Handlers.
    void FormShow();
    void tvClassChange();
    void edtCustomEnter();
    void edtCustomExit();
    void edtCustomKeyDown(int key);
    void btnSelectClick();
    void btnAddUnitClick();
    void btnCloseClick();
    void gdGridDblClick() { btnSelectClick(); }
    void gdGridKeyDown(int key);

protected:
    bool FormKeyPress(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void done(int r) override;

private:
    void FormCreate();
    void FormClose();
    void LoadCustomList(const QString& AText);
    void showHint();
    QString listText() const;

    QString FstrCusCode;
    Money YsMoney;
    Money YfMoney;
    bool closed_ = false;
};
