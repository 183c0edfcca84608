#pragma once
// "系统初始化\清除所有系统数据": empties the ticked tables of the open
// account set, one row of the list per clear action (framework/SystemInit.h).
#include "ui/UnitBaseForm.h"

class QPushButton;
class QRadioButton;
class QTreeWidget;

class TfrmInitSys : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmInitSys(QWidget* parent = nullptr);

    // One row: the table name (trimmed) as its caption, the description, an
    // empty status, not ticked; nothing for a blank name.
    void AddTableItem(const QString& table, const QString& description);
    void RadioButton1Click(); // 全选
    void RadioButton2Click(); // 全不选
    void btnYesClick();       // question, at least one row, ClearTables
    void ClearTables();
    // Test access: whether a row is ticked, ticking it, its status.
    bool Checked(int row) const;
    void SetChecked(int row, bool on);
    QString Status(int row) const;

    QTreeWidget* lstView;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QPushButton* btnYes;
    QPushButton* btnClose;

private:
    bool clearing_ = false;
};
