/*
 * Works form a chain through outer_, with gCurrent at the innermost. The outermost work holds the
 * view, the pump clock and the interrupts for the whole chain, while stage, counts and meter
 * belong to each work. SetStage, SetTotal, SetDone and SetMeter store their value and then go
 * through Check and Poll, so any of them may pump window messages or raise ECancelled. Works must
 * end in the reverse order of their start.
 */
#include "core/Progress.h"

#include <QCoreApplication>
#include <QLocale>

namespace {

TProgress* gCurrent = nullptr;
// Set by a static initializer of the window layer, perhaps before this
// file's own globals are made: constructed on first use.
TProgress::TViewFactory& viewFactory()
{
    static TProgress::TViewFactory factory;
    return factory;
}
std::function<void(TProgress&)> gPollHook;
// A counter, not a flag: a poll inside a statement can run messages that poll again.
int gInsideStatement = 0;

// Window messages a few times a second are enough for the bar and a click.
constexpr qint64 kPumpEveryMs = 40;

// Numbers with thousands separators and "." as the point.
QLocale numbers()
{
    // The C locale leaves out group separators by default; the default number options bring them
    // back.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::DefaultNumberOptions);
    return c;
}

// The unit is chosen before rounding: 1536 gives "1.5 KB", and 1048575, one byte short of a
// megabyte, gives "1,024.0 KB".
QString bytesText(qint64 n)
{
    const QLocale c = numbers();
    if (n < 1024 * 1024)
        return c.toString(double(n) / 1024.0, 'f', 1) + QStringLiteral(" KB");
    if (n < 1024LL * 1024 * 1024)
        return c.toString(double(n) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
    return c.toString(double(n) / (1024.0 * 1024.0 * 1024.0), 'f', 2) + QStringLiteral(" GB");
}

} // namespace

TProgress::TProgress(const QString& caption) : caption_(caption), stage_(caption), outer_(gCurrent)
{
    clock_.start();
    stageClock_.start();
    gCurrent = this;
}

TProgress::~TProgress()
{
    view_.reset();
    // During a TSuspend gCurrent is null and stays so.
    if (gCurrent == this)
        gCurrent = outer_;
}

TProgress* TProgress::Current() { return gCurrent; }

TProgress* TProgress::root()
{
    TProgress* p = this;
    while (p->outer_)
        p = p->outer_;
    return p;
}

void TProgress::SetStage(const QString& text, qint64 total, TProgressUnit unit)
{
    stage_ = text;
    // The old meter counted the previous stage and would overwrite the new count at the next pump.
    meter_ = nullptr;
    total_ = total;
    unit_ = unit;
    done_ = 0;
    stageClock_.restart();
    root()->lastPumpMs_ = -1000; // show the new step at once
    Check();
}

void TProgress::SetTotal(qint64 total)
{
    total_ = total;
    Check();
}

void TProgress::SetDone(qint64 done)
{
    done_ = done;
    Check();
}

void TProgress::SetMeter(std::function<qint64()> meter)
{
    meter_ = std::move(meter);
    Check();
}

// A work begun while suspended gets no outer_, so a cancelled outer work does not stop it.
TProgress::TSuspend::TSuspend() : suspended_(gCurrent) { gCurrent = nullptr; }

TProgress::TSuspend::~TSuspend() { gCurrent = suspended_; }

void TProgress::Check()
{
    if (Poll())
        throw ECancelled();
}

bool TProgress::Poll()
{
    if (gPollHook)
        gPollHook(*this);
    if (!Cancelled())
        pump();
    // Asked again because the messages just pumped may have called Cancel.
    return Cancelled();
}

bool TProgress::PollInStatement()
{
    ++gInsideStatement;
    const bool cancelled = Poll();
    --gInsideStatement;
    return cancelled;
}

bool TProgress::InsideStatement() { return gInsideStatement > 0; }

void TProgress::pump()
{
    TProgress* r = root();
    // processEvents can run a handler that checks a work again; the flag sits on the root so that
    // the whole chain is covered.
    if (r->pumping_)
        return;
    const qint64 now = r->clock_.elapsed();
    // Short work runs as if nothing watched it: no window, no messages.
    if (!r->view_ && now < kShowAfterMs)
        return;
    if (now - r->lastPumpMs_ < kPumpEveryMs)
        return;
    r->lastPumpMs_ = now;
    r->pumping_ = true;
    if (meter_)
        done_ = meter_();
    if (!r->view_ && viewFactory() && now >= kShowAfterMs && QCoreApplication::instance())
        r->view_ = viewFactory()(*r);
    // The view gets the work that polled, not the root, so it shows the innermost stage.
    if (r->view_)
        r->view_->Update(*this);
    // The window keeps every other window from input while it shows;
    // without one (no window layer) nothing may reach the page whose work runs.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(r->view_ ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    r->pumping_ = false;
}

void TProgress::Cancel()
{
    // Marks this work and those around it; works inside it notice because Cancelled looks
    // outwards.
    for (TProgress* p = this; p; p = p->outer_)
        p->cancelled_ = true;
    TProgress* r = root();
    for (const std::function<void()>& stop : r->interrupts_)
        if (stop)
            stop();
}

bool TProgress::Cancelled() const
{
    for (const TProgress* p = this; p; p = p->outer_)
        if (p->cancelled_)
            return true;
    return false;
}

int TProgress::SecondsLeft() const
{
    const qint64 ms = stageClock_.elapsed();
    // Example: 200 of 1000 done in 3000 ms gives 3000 * 800 / 200 / 1000 = 12 seconds. Adding
    // 0.999 rounds a fraction up, so 12.3 becomes 13.
    if (total_ <= 0 || done_ <= 0 || done_ >= total_ || ms < 1000)
        return -1;
    const double left = double(ms) * double(total_ - done_) / double(done_) / 1000.0;
    return int(left + 0.999);
}

QString TProgress::CountText() const
{
    if (done_ <= 0 && total_ <= 0)
        return QString();
    const auto text = [this](qint64 n) {
        return unit_ == TProgressUnit::Bytes ? bytesText(n) : numbers().toString(n);
    };
    if (total_ < 0)
        return text(done_);
    return text(done_) + QStringLiteral(" / ") + text(total_);
}

size_t TProgress::addInterrupt(std::function<void()> stop)
{
    TProgress* r = root();
    r->interrupts_.push_back(std::move(stop));
    return r->interrupts_.size() - 1;
}

void TProgress::dropInterrupt(size_t slot)
{
    TProgress* r = root();
    r->interrupts_[slot] = nullptr;
    // Only empty slots at the end are removed, so the indexes still held by others stay valid:
    // dropping slot 0 of two just empties it, and dropping slot 1 then removes both.
    while (!r->interrupts_.empty() && !r->interrupts_.back())
        r->interrupts_.pop_back();
}

const bool TProgress::hooksInstalled_ = TDbWork::InstallHooks({
    []() -> TDbWork* { return gCurrent; },
    [] { return gInsideStatement > 0; },
    [](const QString& caption, const QString& stage) -> std::unique_ptr<TDbWork> {
        auto own = std::make_unique<TProgress>(caption);
        // Raises ECancelled at once if an outer work is already cancelled; own then frees the new
        // work.
        own->SetStage(stage);
        return own;
    },
});

void TProgress::SetViewFactory(TViewFactory factory) { viewFactory() = std::move(factory); }

void TProgress::SetPollHook(std::function<void(TProgress&)> hook) { gPollHook = std::move(hook); }
