/*
 * Builds a frameless dialog of fixed size that paints its own border and picture and ends through
 * accept(). The constructor places the children at absolute coordinates, so the size has to be
 * fixed before positions are worked out from it. Panel2 is a plain label that acts as a button
 * because the dialog is its event filter: entering and leaving swap its colours, and a left
 * release runs the same handler as the X button.
 */
#include "framework/Unit_About.h"

#include "core/Common.h"
#include "framework/MainMenu.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

// The comma expression runs the registration for its effect and yields true, so initialising this
// variable is what registers the class.
static const bool jxc_about_registered = (RegisterDialogClass<TfrmAbout>(QStringLiteral("TfrmAbout")), true);

namespace {

// The box's picture: a stack of goods beside a rising chart, drawn here.
QPixmap aboutPicture()
{
    constexpr int w = 150, h = 150;
    // The pixmap has 300 × 300 real pixels but, with a ratio of 2, is drawn in 150 × 150
    // coordinates, which keeps it sharp on dense screens. The ratio has to be set before the
    // painter opens.
    QPixmap pm(w * 2, h * 2);
    pm.setDevicePixelRatio(2);
    // A new QPixmap holds undefined pixels, so it is cleared before the translucent glow is
    // painted on it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient glow(QPointF(75, 75), 75);
    glow.setColorAt(0, QColor(225, 240, 255));
    // The outer stop has zero alpha, so the glow fades out at radius 75 and the circle shows no
    // edge.
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(QRectF(0, 0, w, h));

    auto box = [&](QRectF r, QColor c) {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, c.lighter(130));
        g.setColorAt(1, c);
        p.setPen(QPen(c.darker(140), 1.5));
        p.setBrush(g);
        p.drawRoundedRect(r, 4, 4);
        // A short seam down from the middle of the lid: for a box at y 86 with height 34 it runs
        // from 86 to 97.9.
        p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.top() + r.height() * 0.35));
    };
    box(QRectF(22, 86, 40, 34), QColor(240, 170, 60));
    box(QRectF(64, 86, 40, 34), QColor(230, 140, 50));
    // Centred at x 63, over the 2-unit gap between the lower boxes, and ending at y 84, just above
    // their tops at 86.
    box(QRectF(43, 50, 40, 34), QColor(250, 190, 80));

    p.setPen(QPen(QColor(0, 128, 255), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(92, 70), QPointF(108, 56), QPointF(118, 62), QPointF(134, 36)}));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 128, 255));
    // The line's last point (134, 36) lies inside this triangle, so the arrowhead covers its round
    // end.
    p.drawPolygon(QPolygonF({QPointF(138, 28), QPointF(126, 34), QPointF(136, 42)}));
    return pm;
}

} // namespace

TfrmAbout::TfrmAbout(QWidget* parent) : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("关于"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(511, 306);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(aboutPicture());
    Image1->setGeometry(30, 60, 150, 150);

    lbName = new QLabel(QStringLiteral("岚栎进销存精简版"), this);
    lbName->setObjectName(QStringLiteral("lbName"));
    QFont nf(QStringLiteral("华文隶书"));
    nf.setPointSize(22);
    lbName->setFont(nf);
    QPalette np = lbName->palette();
    np.setColor(QPalette::WindowText, QColor::fromRgb(FrameColor));
    lbName->setPalette(np);
    lbName->setGeometry(200, 80, 290, 44);

    // The version of this build, as the status bar shows it.
    lbVersion = new QLabel(QStringLiteral("v") + GetFileVersionStr(QCoreApplication::applicationFilePath()), this);
    lbVersion->setObjectName(QStringLiteral("lbVersion"));
    QPalette vp = lbVersion->palette();
    vp.setColor(QPalette::WindowText, QColor::fromRgb(PanelText));
    lbVersion->setPalette(vp);
    lbVersion->setGeometry(204, 132, 280, 24);

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("X"));
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    // With a width of 511 the button spans x 481 to 505, leaving the same 6 pixels at the right as
    // at the top.
    SpeedButton1->setGeometry(width() - 30, 6, 24, 24);
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });

    Panel2 = new QLabel(QStringLiteral("确定"), this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setAlignment(Qt::AlignCenter);
    // A label does not normally fill its background; without this the Window colour set by the
    // hover handlers would not show.
    Panel2->setAutoFillBackground(true);
    Panel2->setFrameShape(QFrame::Box);
    Panel2->setCursor(Qt::PointingHandCursor);
    Panel2->setGeometry(width() - 120, height() - 50, 90, 28);
    Panel2->installEventFilter(this);
    // Gives the label its resting colours before the mouse has ever touched it.
    Panel2MouseLeave();
}

// Serves both X and Panel2, so the dialog's result does not tell which of them closed it.
void TfrmAbout::SpeedButton1Click() { accept(); }

void TfrmAbout::Panel2MouseEnter()
{
    QPalette p = Panel2->palette();
    p.setColor(QPalette::Window, QColor::fromRgb(HotColor));
    p.setColor(QPalette::WindowText, Qt::white);
    Panel2->setPalette(p);
}

void TfrmAbout::Panel2MouseLeave()
{
    QPalette p = Panel2->palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, QColor::fromRgb(PanelText));
    Panel2->setPalette(p);
}

bool TfrmAbout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Panel2) {
        switch (event->type()) {
        case QEvent::Enter:
            Panel2MouseEnter();
            break;
        case QEvent::Leave:
            Panel2MouseLeave();
            break;
        case QEvent::MouseButtonRelease:
            // Only the left button closes; the release is then consumed. Other buttons, and the
            // enter and leave events, go on to the base filter.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                SpeedButton1Click();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return TfrmBase::eventFilter(watched, event);
}

void TfrmAbout::paintEvent(QPaintEvent* e)
{
    TfrmBase::paintEvent(e);
    QPainter p(this);
    p.setPen(QPen(QColor::fromRgb(FrameColor), 2));
    // A 2-pixel pen is centred on its path, so the rectangle is moved in by 1; on the window's
    // very edge, half of the stroke would be cut off.
    p.drawRect(rect().adjusted(1, 1, -1, -1));
}
