/*
 * Passes messages, questions and busy steps to whichever TUserNotice is installed, and falls back
 * to the standard error stream, a declined question or no display when there is none. These routes
 * read the one pointer behind installedNotice(), which SetUserNotice swaps.
 */
#include "core/UserNotice.h"

#include <cstdio>

namespace {

TUserNotice*& installedNotice()
{
    // Being local, the pointer is set up on first use, so static objects elsewhere may call in
    // during start-up.
    static TUserNotice* n = nullptr;
    return n;
}

// Nobody to show it to: the reason is kept on the standard error stream.
void toStderr(const QString& title, const QString& msg)
{
    std::fprintf(stderr, "jxc: %s: %s\n", qPrintable(title), qPrintable(msg));
    std::fflush(stderr);
}

void show(TNoticeKind kind, const QString& msg, const QString& title)
{
    if (TUserNotice* n = installedNotice())
        n->Show(kind, msg, title);
    else
        toStderr(title, msg);
}

} // namespace

TUserNotice* SetUserNotice(TUserNotice* notice)
{
    TUserNotice* before = installedNotice();
    installedNotice() = notice;
    return before;
}

void ShowInfo(const QString& sMsg, const QString& sTitle) { show(TNoticeKind::Info, sMsg, sTitle); }
void ShowWarning(const QString& sMsg, const QString& sTitle) { show(TNoticeKind::Warning, sMsg, sTitle); }
void ShowError(const QString& sMsg, const QString& sTitle) { show(TNoticeKind::Error, sMsg, sTitle); }
void ShowTip(const QString& sMsg, const QString& sTitle) { show(TNoticeKind::Tip, sMsg, sTitle); }

bool ShowQuestion(const QString& sMsg, const QString& sTitle)
{
    if (TUserNotice* n = installedNotice())
        return n->Ask(sMsg, sTitle);
    // Nobody can answer: the question is declined.
    toStderr(sTitle, sMsg + QStringLiteral(" → 否"));
    return false;
}

TBusyStep::TBusyStep(const QString& label)
{
    // The view is fetched once: a notice installed later does not affect a step already running.
    if (TUserNotice* n = installedNotice())
        view_ = n->Busy(label);
}

TBusyStep::~TBusyStep() = default;

void TBusyStep::SetLabel(const QString& text)
{
    if (view_)
        view_->SetLabel(text);
}
