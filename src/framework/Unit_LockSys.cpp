/*
 * Holds the running program behind a prompt that ends in one of two ways: the operator's password
 * or leaving the program. The constructor builds the dialog and also logs the lock, so creating
 * the object already counts as locking. Both button handlers set FIfLocal before they call
 * accept(), and reject() and closeEvent() refuse as long as that flag is false. Unlocking leaves
 * the database connection open, while leaving closes it and quits the application.
 */
#include "framework/Unit_LockSys.h"

#include "core/OpLog.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "core/UserRights.h"
#include "framework/AppGuard.h"
#include "framework/DrawnPicture.h"
#include "framework/MainMenu.h"
#include "framework/UnitMain.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

// The comma operator runs the registration for its side effect during static initialisation; the
// constant merely holds the resulting true.
static const bool jxc_locksys_registered = (RegisterDialogClass<TfrmLockSys>(QStringLiteral("TfrmLockSys")), true);

namespace {
// A padlock, drawn for this dialog.
QPixmap padlock()
{
    TDrawnPicture canvas(48, 48);
    QPainter& p = canvas.painter;
    p.setPen(QPen(QColor(60, 90, 140), 4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is half a turn. It yields the
    // upper half of the ellipse, ending at y = 18 on x = 14 and x = 34, where the two lines carry
    // on down to the body.
    p.drawArc(QRectF(14, 6, 20, 24), 0, 180 * 16);
    p.drawLine(QPointF(14, 18), QPointF(14, 22));
    p.drawLine(QPointF(34, 18), QPointF(34, 22));
    QLinearGradient g(0, 22, 0, 44);
    g.setColorAt(0, QColor(250, 200, 70));
    g.setColorAt(1, QColor(220, 150, 30));
    p.setPen(QPen(QColor(170, 110, 20), 1.5));
    p.setBrush(g);
    // Painted after the shackle so that the body covers the round line caps, which reach past its
    // top edge at y = 22.
    p.drawRoundedRect(QRectF(8, 22, 32, 22), 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 60, 10));
    p.drawEllipse(QPointF(24, 31), 3.5, 3.5);
    p.drawRect(QRectF(22.5, 31, 3, 8));
    return canvas.Take();
}
} // namespace

TfrmLockSys::TfrmLockSys(QWidget* parent) : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmLockSys"));
    setWindowTitle(QStringLiteral("系统锁定"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    FIfLocal = false;
    // Without a data module the dialog is still built, only the log entry is left out.
    if (dm)
        oplog::WriteQuietly(dm->ADOCon, LogEvent(oplog::kSystem, QString(), QStringLiteral("锁定")));

    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setPixmap(padlock());
    lbPWD = new QLabel(QStringLiteral("系统已锁定，请输入密码："), this);
    lbPWD->setObjectName(QStringLiteral("lbPWD"));
    edtPWD = new QLineEdit(this);
    edtPWD->setObjectName(QStringLiteral("edtPWD"));
    edtPWD->setEchoMode(QLineEdit::Password);
    // As long as the login's field: a password the own-password dialog cut
    // to this length is typed whole here as there.
    edtPWD->setMaxLength(kPasswordMaxLength);
    edtPWD->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    edtPWD->setMinimumWidth(220);
    BitBtn1 = new QPushButton(QStringLiteral("解锁"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("退出系统"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    for (QPushButton* b : {BitBtn1, BitBtn2}) {
        // An auto-default button would be pressed by QDialog when Enter is typed in the password
        // field.
        b->setAutoDefault(false);
        b->setMinimumSize(86, 28);
    }

    auto* field = new QVBoxLayout;
    field->addWidget(lbPWD);
    field->addWidget(edtPWD);
    auto* top = new QHBoxLayout;
    top->addWidget(image, 0, Qt::AlignTop);
    top->addSpacing(10);
    top->addLayout(field, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(22, 20, 22, 14);
    lay->addLayout(top);
    lay->addSpacing(12);
    lay->addLayout(buttons);
    // The layout's hint decides the size, with 360 as the least width: a hint of 300 x 150 becomes
    // 360 x 150.
    setFixedSize(sizeHint().expandedTo(QSize(360, 0)));
    edtPWD->setFocus();

    connect(BitBtn1, &QPushButton::clicked, this, [this] { GuardedCall([this] { BitBtn1Click(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { GuardedCall([this] { BitBtn2Click(); }); });
}

void TfrmLockSys::BitBtn1Click()
{
    // A mismatch leaves FIfLocal false and the dialog open; the text is selected so that the next
    // typing replaces it.
    if (!TOperatorStore(dm->ADOCon).PasswordMatches(CurUserCode, edtPWD->text())) {
        ShowWarning(QStringLiteral("当前用户密码错误，不能解锁，请输入正确的密码！"));
        edtPWD->setFocus();
        edtPWD->selectAll();
        return;
    }
    oplog::WriteQuietly(dm->ADOCon, LogEvent(oplog::kSystem, QString(), QStringLiteral("解锁")));
    // Set before accept(), so that a close from here on passes the guards in reject() and
    // closeEvent().
    FIfLocal = true;
    accept();
}

void TfrmLockSys::BitBtn2Click()
{
    if (!ShowQuestion(QStringLiteral("退出系统吗？")))
        return;
    if (dm) {
        // Logged before Close(), because the entry is written through this very connection.
        oplog::WriteQuietly(dm->ADOCon, LogEvent(oplog::kSystem, QString(), QStringLiteral("退出")));
        dm->ADOCon.Close();
    }
    FIfLocal = true;
    accept();
    // At once: no exit dialog, no backup.
    TfrmMain::Shell().quit();
}

// QDialog sends Esc here without a close event, so this guard is needed beside the one in
// closeEvent().
void TfrmLockSys::reject()
{
    if (!FIfLocal) {
        ShowWarning(QStringLiteral("请输入正确的密码解锁。"));
        return;
    }
    TfrmBase::reject();
}

void TfrmLockSys::closeEvent(QCloseEvent* e)
{
    if (!FIfLocal) {
        // A close event counts as accepted unless it is ignored. Returning before the base call
        // also keeps it to one warning, since QDialog's own close handler calls reject(), which
        // would warn again.
        e->ignore();
        ShowWarning(QStringLiteral("请输入正确的密码解锁。"));
        return;
    }
    TfrmBase::closeEvent(e);
}
