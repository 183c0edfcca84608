#pragma once
// The employee list "公司职员信息管理" (a tabbed page of the menu item mmEmp):
// the grid of Tdm::dsQryZlEmployee, the search bar with the pinyin rebuild,
// the employee editor for adding and changing, the handler checks before a
// delete, and the employee import on the relabelled print button "导入".
#include "framework/UnitBaseBaseInfoLeftManager.h"

class QPushButton;

class TfrmZlEmployee : public TfrmBaseBaseInfoLeftManager {
    Q_OBJECT
public:
    explicit TfrmZlEmployee(QWidget* parent = nullptr);
    ~TfrmZlEmployee() override;

    void AddRecord() override;
    void EditRecord() override;
    void DelRecord() override;
    void ViewRecord() override;
    void RefreshRecord(const QString& AWhere) override;
    void PrintRecord() override {}
    void FillComboBoxField() override;

    QPushButton* BitBtn1; // "生成拼音简码"

public Q_SLOTS:
    void BitBtn1Click();
    void btnPrintClick();

protected:
    // The first showing: rights of mmEmp, every employee, the stored layout.
    void FormShow();
    void showEvent(QShowEvent* e) override;
    void FormClose() override;

private:
    // False, after the warning "当前没有职员记录。", when the list is empty.
    bool needRows() const;
    bool shown_ = false;
};

extern TfrmZlEmployee* frmZlEmployee;
