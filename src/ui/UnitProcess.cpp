/*
 * Puts long work on screen: a plain busy box, a progress window that can cancel, and a guard that
 * keeps an action from running twice. A static initializer hands TProgress a factory, so counted
 * work gets its window through the TView interface without knowing a widget class. Update then
 * passes the figures to ShowWork, while the button, Esc and closing all end in cancel, which tells
 * the work to stop but leaves the window open. Cursor, box and disabled widgets are put back by
 * destructors, so nested guards must end in reverse order.
 */
#include "ui/UnitProcess.h"

#include "core/RunState.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QPointer<TfrmProcess> gCurrentBusy;
// Never cleared by hand: a QPointer turns null by itself when the window it points to is
// destroyed.
QPointer<TfrmProgress> gCurrentProgress;

class TProgressWindow : public TProgress::TView {
public:
    explicit TProgressWindow(TProgress& work)
    {
        QWidget* owner = QApplication::activeWindow();
        if (!owner)
            owner = frmMain;
        form_ = new TfrmProgress(work, owner);
        gCurrentProgress = form_;
        form_->show();
        form_->raise();
        form_->activateWindow();
    }
    // If the owner window was destroyed first, it took the form with it; the pointer is then null
    // and the delete does nothing.
    ~TProgressWindow() override { delete form_.data(); }
    void Update(const TProgress& shown) override
    {
        if (form_)
            form_->ShowWork(shown);
    }

private:
    QPointer<TfrmProgress> form_;
};

// The comma expression exists for its side effect: the factory is registered during static
// initialization, and the constant merely gives that call a place to run.
[[maybe_unused]] const bool progressWindowSet = (TProgress::SetViewFactory([](TProgress& work) -> std::unique_ptr<TProgress::TView> {
                                    return std::make_unique<TProgressWindow>(work);
                                }),
                                true);
} // namespace

// Keeps a reference to the work, which must therefore outlive the window. ShowWork at the end
// fills the labels before the first show.
TfrmProgress::TfrmProgress(TProgress& work, QWidget* parent)
    : TfrmBase(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      work_(work)
{
    setObjectName(QStringLiteral("frmProgress"));
    setWindowTitle(work.Caption().isEmpty() ? QStringLiteral("请稍候") : work.Caption());
    setWindowModality(Qt::ApplicationModal);
    setMinimumWidth(440);

    auto* v = new QVBoxLayout(this);
    lblStage = new QLabel(this);
    lblStage->setObjectName(QStringLiteral("lblStage"));
    lblStage->setWordWrap(true);
    v->addWidget(lblStage);
    pbWork = new QProgressBar(this);
    pbWork->setObjectName(QStringLiteral("pbWork"));
    pbWork->setTextVisible(false);
    v->addWidget(pbWork);
    auto* counts = new QHBoxLayout;
    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    lblLeft = new QLabel(this);
    lblLeft->setObjectName(QStringLiteral("lblLeft"));
    lblLeft->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    counts->addWidget(lblCount, 1);
    counts->addWidget(lblLeft);
    v->addLayout(counts);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnCancel);
    v->addLayout(buttons);
    connect(btnCancel, &QPushButton::clicked, this, [this] { cancel(); });
    ShowWork(work);
}

void TfrmProgress::ShowWork(const TProgress& shown)
{
    if (work_.Cancelled())
        return; // keeps "正在取消..."
    lblStage->setText(shown.Stage().isEmpty() ? shown.Caption() : shown.Stage());
    if (shown.Total() <= 0) {
        pbWork->setRange(0, 0); // the engine has not answered: a moving bar
    } else {
        pbWork->setRange(0, 1000);
        // In thousandths, because the bar takes int values: 250 done of 2000 gives 125. A count
        // that overruns its total stays at 1000.
        pbWork->setValue(int(qBound(qint64(0), shown.Done() * 1000 / shown.Total(), qint64(1000))));
    }
    const QString count = shown.CountText();
    lblCount->setText(count.isEmpty() ? QString() : QStringLiteral("已完成 ") + count);
    // Negative means that there is no estimate yet. 59 shows seconds only; 125 shows 2 minutes 5
    // seconds.
    const int left = shown.SecondsLeft();
    if (left < 0)
        lblLeft->clear();
    else if (left < 60)
        lblLeft->setText(QStringLiteral("剩余约 %1 秒").arg(left));
    else
        lblLeft->setText(QStringLiteral("剩余约 %1 分 %2 秒").arg(left / 60).arg(left % 60));
}

void TfrmProgress::cancel()
{
    if (work_.Cancelled())
        return;
    btnCancel->setEnabled(false);
    lblStage->setText(QStringLiteral("正在取消..."));
    lblLeft->clear();
    work_.Cancel();
}

// Esc arrives here. The base reject is not called, as it would close the window while the work is
// still stopping.
void TfrmProgress::reject() { cancel(); }

void TfrmProgress::closeEvent(QCloseEvent* e)
{
    e->ignore();
    cancel();
}

TfrmProgress* TfrmProgress::Current() { return gCurrentProgress; }

TProgressRun::TProgressRun(const QString& caption) : TProgress(caption)
{
    // Qt keeps override cursors on a stack, so each one set needs exactly one restore.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

TProgressRun::~TProgressRun() { QApplication::restoreOverrideCursor(); }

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
    // The box replaced here is already held in previous_, so nested boxes form a chain that the
    // destructors unwind.
    gCurrentBusy = form_;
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
    // A refused run leaves started_ false, so its destructor touches neither the flag nor the
    // widgets of the run in progress.
    if (running_)
        return;
    running_ = true;
    started_ = true;
    // WA_ForceDisabled marks a widget disabled by its own setEnabled(false). Testing isEnabled
    // instead would also skip one that is grey only because its parent is.
    for (QWidget* w : disable) {
        // Only what was enabled in its own right is enabled again.
        if (!w || w->testAttribute(Qt::WA_ForceDisabled))
            continue;
        w->setEnabled(false);
        disabled_ << w;
    }
}

TActionRun::~TActionRun()
{
    if (!started_)
        return;
    // A widget destroyed during the run has become null in the list and is passed over.
    for (const QPointer<QWidget>& w : disabled_)
        if (w)
            w->setEnabled(true);
    running_ = false;
}
