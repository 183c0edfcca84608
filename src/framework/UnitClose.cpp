/*
 * Asks the operator how to leave the program and, if wanted, runs a backup before it ends.
 * ConfirmProgramExit shows TfrmClose modally and then reads FisClose, so each button handler sets
 * that flag before it calls done(). While ExitBackup works, running_ holds back the buttons, Esc
 * and the window's close, and the progress callbacks drive the bar. Static initialisation also
 * registers the backup menu commands.
 */
#include "framework/UnitClose.h"

#include "ui/Dialogs.h"
#include "core/RunState.h"
#include "framework/BackupService.h"
#include "framework/MainMenu.h"

#include <QApplication>
#include <climits>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace {

void setColours(QWidget* w, const QColor& bg, const QColor& fg)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, bg);
    p.setColor(QPalette::WindowText, fg);
    w->setPalette(p);
    // Without this a child widget leaves the Window colour unpainted and its parent shows through.
    w->setAutoFillBackground(true);
}

QPushButton* bigButton(QWidget* parent, const char* name, const QString& text, const QRect& r)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(r);
    QFont f = b->font();
    // A size in pixels keeps the text in proportion to the fixed pixel geometry.
    f.setPixelSize(20);
    f.setBold(true);
    b->setFont(f);
    return b;
}

// The menu's backup commands, under the names the menu table gives them.
const bool backupCommandsRegistered = [] {
    // The lambda is called on the spot to initialise the constant, which exists only for this side
    // effect. The commands take no argument, so the int is dropped.
    RegisterMenuCommand(QStringLiteral("mmBackup"), [](int) { backup::MenuBackup(); });
    RegisterMenuCommand(QStringLiteral("mmRest"), [](int) { backup::MenuRestore(); });
    RegisterMenuCommand(QStringLiteral("mmReBuildData"), [](int) { backup::MenuCompact(); });
    return true;
}();

} // namespace

TfrmClose::TfrmClose(QWidget* parent) : TfrmBase(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmClose"));
    setFixedSize(505, 292);
    setColours(this, Qt::white, Qt::black);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, 505, 29);
    setColours(Panel1, QColor(235, 235, 235), QColor(64, 64, 64));
    SpeedButton1 = new QToolButton(Panel1);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("X"));
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    // The left edge is 476, so the 25 pixel button ends 4 pixels short of the right edge.
    SpeedButton1->setGeometry(505 - 29, 2, 25, 25);
    // The title, in the strip and for the window list.
    setWindowTitle(QStringLiteral("退出系统"));
    auto* title = new QLabel(windowTitle(), Panel1);
    title->setObjectName(QStringLiteral("lbTitle"));
    title->setGeometry(10, 2, 300, 25);

    SpeedButton2 = bigButton(this, "SpeedButton2", QStringLiteral("直接退出"), QRect(45, 70, 190, 120));
    SpeedButton3 = bigButton(this, "SpeedButton3", QStringLiteral("备份退出"), QRect(270, 70, 190, 120));
    // Enter picks the exit with a backup unless the focus has moved to another button.
    SpeedButton3->setDefault(true);

    Label1 = new QLabel(QStringLiteral("正在备份...请不要执行任何操作"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(45, 215, 415, 22);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->hide();
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(45, 245, 415, 20);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();

    auto* frame = new QFrame(this); // the one-pixel grey frame
    frame->setGeometry(0, 0, 505, 292);
    frame->setFrameShape(QFrame::Box);
    setColours(frame, Qt::white, QColor(160, 160, 160));
    // setColours has just switched the fill on. Only the box line is wanted here, drawn in the
    // WindowText colour.
    frame->setAutoFillBackground(false);
    // The frame spans the whole dialog, so it lets the mouse through and is lowered beneath the
    // other widgets.
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    frame->lower();

    connect(SpeedButton1, &QToolButton::clicked, this, &TfrmClose::SpeedButton1Click);
    connect(SpeedButton2, &QPushButton::clicked, this, &TfrmClose::SpeedButton2Click);
    connect(SpeedButton3, &QPushButton::clicked, this, &TfrmClose::SpeedButton3Click);

    // The dialog owns a layer only if it created one. Otherwise frmLayer stays null and the layer
    // already up is left to its owner.
    if (!TfrmLayer::Find()) {
        frmLayer = CreateLayerIfNone();
        FisClose = true;
    }
}

TfrmClose::~TfrmClose() { FreeLayer(frmLayer); }

void TfrmClose::SpeedButton1Click()
{
    // reject() comes through here as well, so this one test also keeps Esc from closing the dialog
    // during a backup.
    if (running_)
        return;
    FisClose = false;
    done(QDialog::Rejected);
}

void TfrmClose::SpeedButton2Click()
{
    if (running_)
        return;
    FisClose = true;
    done(QDialog::Accepted);
}

void TfrmClose::SpeedButton3Click()
{
    if (running_)
        return;
    // Set before ExitBackup starts, because events handled during the backup can reach the other
    // handlers.
    running_ = true;
    FisClose = true;
    for (QWidget* w : {static_cast<QWidget*>(SpeedButton1), static_cast<QWidget*>(SpeedButton2),
                       static_cast<QWidget*>(SpeedButton3)})
        w->setEnabled(false);
    backup::TProgress progress;
    progress.start = [this](qint64 maximum) {
        // The bar counts bytes; the widget holds an int, which the announced
        // size never exceeds.
        ProgressBar1->setRange(0, int(qMin<qint64>(maximum, INT_MAX)));
        ProgressBar1->setValue(0);
        ProgressBar1->show();
        Label1->show();
        // Paints the bar and label at once, as control does not return to the event loop until the
        // backup ends. User input stays queued, so no click gets in between.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    progress.step = [this](qint64 count) {
        // The sum is formed in 64 bits and capped at the maximum: 90 of 100 plus a count of 20
        // gives 100.
        ProgressBar1->setValue(int(qMin<qint64>(ProgressBar1->value() + count, ProgressBar1->maximum())));
    };
    progress.finish = [this] {
        Label1->hide();
        ProgressBar1->hide();
    };
    // Runs synchronously, so progress and the captured dialog outlive each callback. The buttons
    // stay disabled afterwards because done() follows in either case.
    const bool ends = backup::ExitBackup(progress);
    running_ = false;
    // A cancelled backup: the operator chose to go on working.
    FisClose = ends;
    done(ends ? QDialog::Accepted : QDialog::Rejected);
}

// Esc and the window's close go on working, as "X" does.
void TfrmClose::reject() { SpeedButton1Click(); }

bool ConfirmProgramExit()
{
    TfrmClose dlg(nullptr);
    ExecModal(dlg);
    // FisClose decides, not the dialog's result code. The destructor then gives up the layer this
    // dialog created.
    return dlg.FisClose;
}
