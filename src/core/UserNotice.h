#pragma once
// What the program says to the operator, asks him and shows while a long
// step runs, for code that knows no windows. The window layer installs its
// message box and busy box here at start-up (ui/WindowServices.h); without
// them (the build tools, worker processes) messages go to the standard
// error stream, questions are answered "否" and a busy step shows nothing.
//
// Titles by kind: "友情提示" (information, tip), "系统警告" (warning),
// "错误提示" (error), "系统询问" (yes/no question).
#include <QString>
#include <memory>

enum class TNoticeKind { Info, Warning, Error, Tip };

// What shows that a long step runs; it goes when it is freed.
class TBusyView {
public:
    virtual ~TBusyView() = default;
    virtual void SetLabel(const QString& text) = 0;
};

class TUserNotice {
public:
    virtual ~TUserNotice() = default;
    // Shows the message and returns once the operator has read it.
    virtual void Show(TNoticeKind kind, const QString& msg, const QString& title) = 0;
    // True when the operator answers "是".
    virtual bool Ask(const QString& msg, const QString& title) = 0;
    // The busy box of a long step (an empty label keeps the box's own text).
    virtual std::unique_ptr<TBusyView> Busy(const QString& label) = 0;
};

// Installs what shows messages (not owned; null restores the default) and
// returns what was installed before.
TUserNotice* SetUserNotice(TUserNotice* notice);

void ShowInfo(const QString& sMsg, const QString& sTitle = QStringLiteral("友情提示"));
void ShowWarning(const QString& sMsg, const QString& sTitle = QStringLiteral("系统警告"));
void ShowError(const QString& sMsg, const QString& sTitle = QStringLiteral("错误提示"));
void ShowTip(const QString& sMsg, const QString& sTitle = QStringLiteral("友情提示"));
bool ShowQuestion(const QString& sMsg, const QString& sTitle = QStringLiteral("系统询问"));

// Around a long step:
//     TBusyStep busy(QStringLiteral("正在载入系统提醒信息，请稍后..."));
// shows the installed busy box until it goes, also when the step throws.
class TBusyStep {
public:
    explicit TBusyStep(const QString& label = QString());
    ~TBusyStep();
    TBusyStep(const TBusyStep&) = delete;
    TBusyStep& operator=(const TBusyStep&) = delete;
    void SetLabel(const QString& text);

private:
    std::unique_ptr<TBusyView> view_;
};
