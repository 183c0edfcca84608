/*
 * Shows a small frameless box with the wait cursor while a long step keeps the window busy, and
 * keeps an action from being started twice. TBusyBox creates and shows a TfrmProcess, and its
 * destructor takes the box and the cursor away. Boxes nest through gCurrentBusy, so they must end
 * in the reverse order of their start. TActionRun holds a caller's flag and disables widgets until
 * it goes.
 */
#include "core/UnitProcess.h"

#include "core/RunState.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace {
QPointer<TfrmProcess> gCurrentBusy;
}

TfrmProcess::TfrmProcess(QWidget* parent) : TfrmBase(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmProcess"));
    setWindowTitle(QStringLiteral("下载数据"));
    setFixedSize(511, 44);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Box);
    Panel1->setAutoFillBackground(true);
    QPalette pal = Panel1->palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 215));
    pal.setColor(QPalette::WindowText, QColor(160, 160, 160)); // the frame
    Panel1->setPalette(pal);
    v->addWidget(Panel1);

    auto* pv = new QVBoxLayout(Panel1);
    pv->setContentsMargins(0, 0, 0, 0);
    Label1 = new QLabel(QStringLiteral("正在获取数据...请稍后！"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    QFont f = Label1->font();
    f.setPixelSize(13);
    Label1->setFont(f);
    QPalette lp = Label1->palette();
    lp.setColor(QPalette::WindowText, QColor(128, 128, 128));
    Label1->setPalette(lp);
    pv->addWidget(Label1);

    show();
}

TBusyBox::TBusyBox(const QString& label, QWidget* owner) : previous_(gCurrentBusy)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    form_ = new TfrmProcess(owner ? owner : frmMain);
    if (!label.isEmpty())
        form_->Label1->setText(label);
    gCurrentBusy = form_;
    // The step that follows holds up the event loop, so the box is painted here; clicks and keys
    // stay queued and cannot start another action from inside this call.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

TBusyBox::~TBusyBox()
{
    gCurrentBusy = previous_;
    delete form_.data();
    QApplication::restoreOverrideCursor();
}

void TBusyBox::SetLabel(const QString& text)
{
    if (!form_)
        return;
    form_->Label1->setText(text);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

TfrmProcess* TBusyBox::Current() { return gCurrentBusy; }

TActionRun::TActionRun(bool& running, std::initializer_list<QWidget*> disable) : running_(running)
{
    // A second run finds the flag set and leaves started_ alone, so its destructor neither clears
    // the flag nor enables the widgets of the first.
    if (running_)
        return;
    running_ = true;
    started_ = true;
    for (QWidget* w : disable) {
        // Only what was enabled in its own right is enabled again.
        if (!w || w->testAttribute(Qt::WA_ForceDisabled))
            continue;
        // This sets WA_ForceDisabled, so a widget listed twice is recorded once.
        w->setEnabled(false);
        disabled_ << w;
    }
}

TActionRun::~TActionRun()
{
    if (!started_)
        return;
    for (const QPointer<QWidget>& w : disabled_)
        if (w)
            w->setEnabled(true);
    running_ = false;
}
