#pragma once
// "提示": the start tip that points new users to the manual, shown by the
// main window's first painting while [SysSet] FirstRun is 0. Ticking
// "以后不再提示这个窗口" writes FirstRun = 1 when the tip closes, however it
// closes.
#include "ui/UnitBaseForm.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class TfrmStartTip : public TfrmBase {
    Q_OBJECT
public:
    static constexpr QRgb Background = 0xFF86C3FF; // 16761478

    explicit TfrmStartTip(QWidget* parent = nullptr);

    QLabel* Image1;
    QPlainTextEdit* Memo1;
    QCheckBox* CheckBox1;  // "以后不再提示这个窗口"
    QPushButton* BitBtn2;  // "使用说明书"

    // The tip's text, line by line.
    static QStringList TipLines();

    void BitBtn2Click();

    void done(int r) override;
};
