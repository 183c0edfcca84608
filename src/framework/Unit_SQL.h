#pragma once
// "SQL脚本维护工具": runs the SQL the operator types or loads against the
// open account set, as one query shown in the grid or as a script of update
// statements, one per line (framework/SqlConsole.h); one statement per
// execution, as its help line says.
#include "ui/UnitBaseForm.h"
#include "core/db/TRecordSet.h"

class DataGrid;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class TfrmSQL : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmSQL(QWidget* parent = nullptr);
    static QString HelpText();
    ~TfrmSQL() override;

    void BitBtn1Click(); // 执行
    void BitBtn2Click(); // 载入SQL文件
    void BitBtn4Click(); // 清空命令
    void BitBtn3Click(); // 退出

    QRadioButton* RadioButton1; // 查询命令
    QRadioButton* RadioButton2; // 更新命令
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn4;
    QPushButton* BitBtn3;
    QLabel* lbHelp; // what one execution runs: HelpText()
    QPlainTextEdit* mmSQL;
    DataGrid* DBGridEh1;
    TRecordSet ADODataSet1;

protected:
    // Enter in the memo starts a new line.
    bool FormKeyPress(QKeyEvent* e) override;
};
