/*
 * Builds the borderless message box out of plain widgets and turns clicks and keys into one yes/no
 * answer. ShowMessage sets the "否" button's state, hands the text to SetMessage, which sizes the
 * box and places its parts, and then runs the box modally. The buttons, the "X" and the keys all
 * end in Answered, which records the answer and closes the dialog. The dimming layer is requested
 * in the constructor and released in the destructor, so it lasts as long as the box object.
 */
#include "ui/UnitMsgDialog.h"

#include "ui/Dialogs.h"
#include "core/RunState.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

namespace {

constexpr int TitleHeight = 29;
constexpr int ButtonWidth = 85;
constexpr int ButtonHeight = 31;
constexpr int ButtonGap = 8;
constexpr int RightMargin = 12;
constexpr int BottomMargin = 10;

// The title bar: dragging it moves the box.
class TTitleBar : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        // Keeps the cursor's offset from the window corner: box at 100, 200 and press at 150, 210
        // give 50, 10. A later cursor position of 300, 310 then moves the box to 250, 300.
        if (e->button() == Qt::LeftButton)
            grab_ = e->globalPosition().toPoint() - window()->frameGeometry().topLeft();
        dragging_ = e->button() == Qt::LeftButton;
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        // Both tests are needed: the press must have begun on the bar with the left button, and
        // that button must still be down.
        if (dragging_ && (e->buttons() & Qt::LeftButton))
            window()->move(e->globalPosition().toPoint() - grab_);
    }
    void mouseReleaseEvent(QMouseEvent*) override { dragging_ = false; }

private:
    QPoint grab_;
    bool dragging_ = false;
};

void setColours(QWidget* w, const QColor& bg, const QColor& fg)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, bg);
    p.setColor(QPalette::WindowText, fg);
    w->setPalette(p);
}

} // namespace

TfrmMsgDialog::TfrmMsgDialog(QWidget* parent)
    : TfrmBase(parent ? parent : AskingWindow(), Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmMsgDialog"));
    setMinimumSize(MinWidth, MinHeight);
    setColours(this, Qt::white, Qt::black);

    Panel1 = new TTitleBar(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAutoFillBackground(true);
    setColours(Panel1, QColor(235, 235, 235), QColor(64, 64, 64));

    lbTitle = new QLabel(Panel1);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));
    // Plain text, so that markup characters in a title are shown as typed.
    lbTitle->setTextFormat(Qt::PlainText);
    QFont tf = lbTitle->font();
    tf.setBold(true);
    lbTitle->setFont(tf);

    SpeedButton1 = new QToolButton(Panel1);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("X"));
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    SpeedButton1->setCursor(Qt::PointingHandCursor);

    lbMsg = new QLabel(this);
    lbMsg->setObjectName(QStringLiteral("lbMsg"));
    lbMsg->setTextFormat(Qt::PlainText);
    // Without wrapping the label is as wide as its longest line, and SetMessage sizes the box from
    // that.
    lbMsg->setWordWrap(false);
    lbMsg->move(36, 56);

    const QString buttonStyle = QStringLiteral(
        "QPushButton { border: none; background: %1; color: %2; %3 }"
        "QPushButton:hover { background: %4; }");
    btnOK = new QPushButton(QStringLiteral("是"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setStyleSheet(buttonStyle.arg(QStringLiteral("rgb(24, 118, 210)"), QStringLiteral("white"),
                                         QStringLiteral("font-weight: bold;"),
                                         QStringLiteral("rgb(48, 140, 230)")));
    btnCancel = new QPushButton(QStringLiteral("否"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setStyleSheet(buttonStyle.arg(QStringLiteral("rgb(200, 200, 200)"), QStringLiteral("rgb(51, 51, 51)"),
                                             QString(), QStringLiteral("rgb(215, 215, 215)")));
    for (QPushButton* b : {btnOK, btnCancel}) {
        b->setFixedSize(ButtonWidth, ButtonHeight);
        b->setFocusPolicy(Qt::NoFocus); // keys stay with the box
        // An auto-default button would take Enter for itself; here Enter belongs to FormKeyPress.
        b->setAutoDefault(false);
        b->setCursor(Qt::PointingHandCursor);
    }

    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setFrameShape(QFrame::Box);
    Shape1->setLineWidth(1);
    setColours(Shape1, Qt::transparent, QColor(160, 160, 160));
    // The frame lies over the whole box, so without this it would swallow the clicks meant for the
    // buttons and the title bar.
    Shape1->setAttribute(Qt::WA_TransparentForMouseEvents);

    connect(btnOK, &QPushButton::clicked, this, [this] { Answered(true); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { Answered(false); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { Answered(false); });

    resize(MinWidth, MinHeight);
    // A hidden widget gets its resize event only when shown, so the parts are placed directly here
    // and in SetMessage.
    LayOut();

    frmLayer = CreateLayerIfNone();
}

TfrmMsgDialog::~TfrmMsgDialog() { FreeLayer(frmLayer); }

void TfrmMsgDialog::SetMessage(const QString& sTitle, const QString& sMsg)
{
    setWindowTitle(sTitle);
    lbTitle->setText(sTitle);
    lbMsg->setText(sMsg);
    lbMsg->adjustSize();
    // A label of 300 by 20 gives 420 by 187: the width follows the text, while 20 + 100 stays
    // below the minimum height.
    resize(qMax(MinWidth, lbMsg->width() + 120), qMax(MinHeight, lbMsg->height() + 100));
    LayOut();
}

bool TfrmMsgDialog::ShowMessage(const QString& sTitle, const QString& sMsg, bool withCancel)
{
    // Must come before SetMessage, whose LayOut reads this state to place "是".
    btnCancel->setHidden(!withCancel);
    SetMessage(sTitle, sMsg);
    QApplication::beep();
    // The modal result decides, so a box closed without an accept counts as "否".
    bFlag = ExecModal(*this) == QDialog::Accepted;
    return bFlag;
}

void TfrmMsgDialog::Answered(bool yes)
{
    bFlag = yes;
    if (yes)
        accept();
    else
        reject();
}

// Returns true for the keys it used up. Esc answers "否" even when that button is hidden.
bool TfrmMsgDialog::FormKeyPress(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Answered(true);
        return true;
    case Qt::Key_Escape:
        Answered(false);
        return true;
    default:
        return false;
    }
}

void TfrmMsgDialog::resizeEvent(QResizeEvent* e)
{
    TfrmBase::resizeEvent(e);
    LayOut();
}

void TfrmMsgDialog::LayOut()
{
    const int w = width();
    const int h = height();
    Panel1->setGeometry(0, 0, w, TitleHeight);
    SpeedButton1->setGeometry(w - TitleHeight, 0, TitleHeight, TitleHeight);
    lbTitle->setGeometry(10, 0, qMax(0, w - TitleHeight - 14), TitleHeight);
    // At 399 × 187 the buttons stand at y 146, "否" at x 302 and "是" at x 209, or at 302 when
    // alone.
    const int y = h - BottomMargin - ButtonHeight;
    const int xCancel = w - RightMargin - ButtonWidth;
    btnCancel->move(xCancel, y);
    // Alone, "是" takes the corner.
    btnOK->move(btnCancel->isHidden() ? xCancel : xCancel - ButtonGap - ButtonWidth, y);
    Shape1->setGeometry(rect());
    // Keeps the frame above the title bar, which would otherwise cover its upper edge.
    Shape1->raise();
}
