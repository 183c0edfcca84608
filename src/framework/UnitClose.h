#pragma once
// The exit dialog: leave directly, leave after a backup of the account set,
// or go on working.
#include "ui/UnitBaseForm.h"
#include "ui/UnitLayer.h"

#include <QPointer>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

// Borderless and white, 505 × 292: the title strip Panel1 with "X"
// (SpeedButton1), the large buttons "直接退出" (SpeedButton2) and "备份退出"
// (SpeedButton3), and at the bottom ProgressBar1 and Label1 "正在备份...请
// 不要执行任何操作", shown only while a download runs. Dims the main window
// unless a layer dims it already.
class TfrmClose : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmClose(QWidget* parent = nullptr);
    ~TfrmClose() override;

    // Set: the program ends once the dialog has closed. Set at creation when
    // this dialog laid the dimming layer, unset when a layer was up already.
    bool FisClose = false;

    void SpeedButton1Click(); // "X": the program goes on
    void SpeedButton2Click(); // "直接退出"
    void SpeedButton3Click(); // "备份退出": backs up, then closes; once at a time; after a
                              // cancelled backup the program ends only when the operator says so
    bool BackupRunning() const { return running_; }

    QFrame* Panel1;
    QToolButton* SpeedButton1;
    QPushButton* SpeedButton2;
    QPushButton* SpeedButton3;
    QProgressBar* ProgressBar1;
    QLabel* Label1;

public Q_SLOTS:
    void reject() override; // Esc and the window's close: as "X"; none while a backup runs

private:
    QPointer<TfrmLayer> frmLayer;
    bool running_ = false;
};

// The main window's exit confirmation: the dialog modally; true when the
// program ends.
bool ConfirmProgramExit();
