/*
 * Lays out a small window with a picture drawn in code, a read-only text, a check box and a button
 * that leads to the manual. Closing by accept() or reject() passes through done(), which stores
 * the wish not to see the tip again. The button closes the tip this way first and then hands over
 * to the main window.
 */
#include "framework/Unit_StartTip.h"

#include "core/IniFile.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "framework/AppGuard.h"
#include "framework/DrawnPicture.h"
#include "framework/MainMenu.h"
#include "framework/UnitMain.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The comma operator makes the initialiser run the registration during static initialisation,
// before any window exists; the resulting true only gives the constant a value.
static const bool jxc_starttip_registered =
    (RegisterDialogClass<TfrmStartTip>(QStringLiteral("TfrmStartTip")), true);

namespace {
// An open book with a light above it, drawn for the tip.
QPixmap bookPicture()
{
    TDrawnPicture canvas(96, 96);
    QPainter& p = canvas.painter;
    p.setPen(QPen(QColor(30, 70, 130), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    // The two pages mirror each other about x = 48, so a point moved on one needs its counterpart
    // at 96 - x on the other: 36 goes with 60, 10 with 86.
    QPainterPath left, right;
    left.moveTo(48, 46);
    left.cubicTo(36, 38, 20, 40, 10, 44);
    left.lineTo(10, 82);
    left.cubicTo(20, 78, 36, 78, 48, 86);
    left.closeSubpath();
    right.moveTo(48, 46);
    right.cubicTo(60, 38, 76, 40, 86, 44);
    right.lineTo(86, 82);
    right.cubicTo(76, 78, 60, 78, 48, 86);
    right.closeSubpath();
    p.drawPath(left);
    p.drawPath(right);
    p.setPen(QPen(QColor(120, 150, 190), 1.5));
    // Four lines of writing per page, 7 pixels apart. Each ends 2 pixels lower towards the spine:
    // the first on the left runs from (17, 53) to (41, 55).
    for (int i = 0; i < 4; ++i) {
        p.drawLine(QPointF(17, 53 + i * 7), QPointF(41, 53 + i * 7 + 2));
        p.drawLine(QPointF(55, 53 + i * 7 + 2), QPointF(79, 53 + i * 7));
    }
    // the light
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 210, 60));
    p.drawEllipse(QPointF(48, 22), 10, 10);
    p.setPen(QPen(QColor(255, 210, 60), 2.5, Qt::SolidLine, Qt::RoundCap));
    // Five rays at -60, -30, 0, 30 and 60 degrees, each starting 4 pixels outside the circle of
    // radius 10. save() and restore() keep the shifts and rotations from adding up.
    for (int a = -60; a <= 60; a += 30) {
        p.save();
        p.translate(48, 22);
        p.rotate(a);
        p.drawLine(QPointF(0, -14), QPointF(0, -19));
        p.restore();
    }
    return canvas.Take();
}
} // namespace

QStringList TfrmStartTip::TipLines()
{
    return {QStringLiteral("尊敬的用户："),
            QStringLiteral("       您好！感谢您使用岚栎软件，如果您是第一次使"),
            QStringLiteral("用该软件，觉得不太会用，我们推荐您阅读系统的帮"),
            QStringLiteral("助说明，可以快速地帮您学会该软件的使用方法。"),
            QString(),
            QStringLiteral("点击本窗口下面的 帮助说明 按钮进入学习。"),
            QString(),
            QStringLiteral("如果下次不想再显示这个窗口，可以勾选"),
            QStringLiteral("以后不再提示这个窗口选项。")};
}

TfrmStartTip::TfrmStartTip(QWidget* parent) : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmStartTip"));
    setWindowTitle(QStringLiteral("提示"));
    // Replaces the whole set of flags left by the base constructor. It is done before the first
    // showing because Qt hides a visible widget when its flags change.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor::fromRgb(Background));
    setPalette(pal);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(bookPicture());
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setPlainText(TipLines().join(u'\n'));
    Memo1->setFrameShape(QFrame::NoFrame);
    // The lines break only where TipLines() breaks them. With wrapping and scroll bars off, a
    // longer text needs a larger minimum size, as nothing would show that part of it is out of
    // view.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setMinimumSize(400, 190);
    QPalette mp = Memo1->palette();
    mp.setColor(QPalette::Base, QColor::fromRgb(Background));
    Memo1->setPalette(mp);
    CheckBox1 = new QCheckBox(QStringLiteral("以后不再提示这个窗口"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    BitBtn2 = new QPushButton(QStringLiteral("使用说明书"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // Buttons in a QDialog are auto-default, so Enter could otherwise open the manual by accident.
    BitBtn2->setAutoDefault(false);
    BitBtn2->setMinimumSize(100, 28);
    QPalette bp = BitBtn2->palette();
    bp.setColor(QPalette::ButtonText, Qt::red);
    BitBtn2->setPalette(bp);

    auto* top = new QHBoxLayout;
    top->addWidget(Image1, 0, Qt::AlignTop);
    top->addWidget(Memo1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(CheckBox1);
    bottom->addStretch(1);
    bottom->addWidget(BitBtn2);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(16, 16, 16, 12);
    lay->addLayout(top);
    lay->addLayout(bottom);
    // The hint comes from the layouts, so the size can be fixed only after they are filled.
    setFixedSize(sizeHint());

    connect(BitBtn2, &QPushButton::clicked, this, [this] { GuardedCall([this] { BitBtn2Click(); }); });
}

// Without a main window the button merely closes the tip.
void TfrmStartTip::BitBtn2Click()
{
    accept(); // writes the setting when ticked
    if (TfrmMain* m = MainForm())
        m->ItemClick(QStringLiteral("N5"));
}

void TfrmStartTip::done(int r)
{
    if (CheckBox1->isChecked()) {
        // An exception leaving this place would skip TfrmBase::done() and the dialog would not
        // close, so a failed write is only logged. An unticked box writes nothing at all.
        try {
            TIniFile(SettingsFilePath(AppPath)).WriteInteger(kSecSysSet, QStringLiteral("FirstRun"), 1);
        } catch (const std::exception& e) {
            qWarning("start tip: %s", e.what());
        }
    }
    TfrmBase::done(r);
}
