#pragma once
// The about box: borderless, white, 511 × 306, framed in blue; a picture,
// the product name, the version of the build, "X" and "确定".
#include "ui/UnitBaseForm.h"

class QLabel;
class QToolButton;

class TfrmAbout : public TfrmBase {
    Q_OBJECT
public:
    static constexpr QRgb FrameColor = 0xFF0080FF;   // 16744448
    static constexpr QRgb HotColor = 0xFF037AE7;     // 15170051
    static constexpr QRgb PanelText = 0xFF494949;    // 4802889

    explicit TfrmAbout(QWidget* parent = nullptr);

    QLabel* Image1;
    QLabel* lbName;         // "岚栎进销存精简版"
    QLabel* lbVersion;      // "v" + the version
    QToolButton* SpeedButton1; // "X"
    QLabel* Panel2;         // "确定"

    void SpeedButton1Click();
    void Panel2MouseEnter();
    void Panel2MouseLeave();

protected:
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
