#include "ui/WindowServices.h"

#include "core/Common.h"
#include "core/UserNotice.h"
#include "ui/HelpWindow.h"
#include "ui/UnitMsgDialog.h"
#include "ui/UnitProcess.h"

#include <QDesktopServices>

namespace {

class TBusyBoxView : public TBusyView {
public:
    explicit TBusyBoxView(const QString& label) : box_(label) {}
    void SetLabel(const QString& text) override { box_.SetLabel(text); }

private:
    TBusyBox box_;
};

class TWindowNotice : public TUserNotice {
public:
    void Show(TNoticeKind, const QString& msg, const QString& title) override
    {
        TfrmMsgDialog box;
        box.ShowMessage(title, msg, false);
    }
    bool Ask(const QString& msg, const QString& title) override
    {
        TfrmMsgDialog box;
        return box.ShowMessage(title, msg, true);
    }
    std::unique_ptr<TBusyView> Busy(const QString& label) override { return std::make_unique<TBusyBoxView>(label); }
};

} // namespace

void InstallWindowServices()
{
    static TWindowNotice notice;
    SetUserNotice(&notice);
    SetDesktopFallback([](const QUrl& url) { return QDesktopServices::openUrl(url); });
    // F1 on any window of the program opens its section of the manual (once
    // the application object exists).
    InstallHelpKey();
}

// A program that takes the window layer whole (the program, the bench) has
// the windows from its start even before its main installs them.
[[maybe_unused]] const bool windowServicesInstalled = (InstallWindowServices(), true);
