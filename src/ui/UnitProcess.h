#pragma once
// The busy box shown around long database and export steps, and the guard
// that shows it with the wait cursor and always takes both away again.
#include "core/Progress.h"
#include "ui/UnitBaseForm.h"

#include <QList>
#include <QPointer>
#include <initializer_list>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

// Borderless, caption "下载数据", 511 × 44, visible from its creation and
// centred on the main window; the panel Panel1 (RGB 255, 255, 215) holds the
// centred grey label Label1 "正在获取数据...请稍后！".
class TfrmProcess : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmProcess(QWidget* parent = nullptr);
    QFrame* Panel1;
    QLabel* Label1;
};

// Around a long step:
//     TBusyBox busy(QStringLiteral("正在存入数据，请稍后..."));
//     ... work ...
// sets the wait cursor, creates the busy box (owner: `owner`, else the main
// window), lets the window messages through once so that it paints; the
// destructor frees the box and restores the cursor, also when the work
// throws. Keys and clicks that arrive meanwhile wait until the work is done:
// the box never lets them reach the form whose step is running. The
// spreadsheet export and the connection steps call Form()->CentreOnDesktop().
class TBusyBox {
public:
    explicit TBusyBox(const QString& label = QString(), QWidget* owner = nullptr);
    ~TBusyBox();
    TBusyBox(const TBusyBox&) = delete;
    TBusyBox& operator=(const TBusyBox&) = delete;
    // Replaces the label's text and lets the box repaint.
    void SetLabel(const QString& text);
    TfrmProcess* Form() const { return form_; }
    // The busy box currently shown, if any (for tests and nested steps).
    static TfrmProcess* Current();

private:
    QPointer<TfrmProcess> form_;
    QPointer<TfrmProcess> previous_;
};

// The window of long work that can be counted (core/Progress.h): the step's
// text, a bar with the count done and the count to do (a moving bar while
// the count is not known), the time left once it can be guessed, and 取消.
// It shows only once the work has run for half a second, stays above the
// window it came from, and keeps input from every other window while it
// shows. 取消, Esc and closing it stop the work.
class TfrmProgress : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmProgress(TProgress& work, QWidget* parent = nullptr);
    void ShowWork(const TProgress& shown);
    // The window of the work running, if it shows (for tests).
    static TfrmProgress* Current();

    QLabel* lblStage;
    QProgressBar* pbWork;
    QLabel* lblCount;
    QLabel* lblLeft;
    QPushButton* btnCancel;

protected:
    void reject() override;
    void closeEvent(QCloseEvent* e) override;

private:
    void cancel();
    TProgress& work_;
};

// Long work started from a form: the current work (TProgress) and the wait
// cursor, both taken away again when it goes, also when the work throws.
//     TProgressRun work(u"正在核算库存..."_s);
//     try { StockRecount(dm->ADOCon); }
//     catch (const ECancelled&) { ShowInfo(kCancelledText); return; }
class TProgressRun : public TProgress {
public:
    explicit TProgressRun(const QString& caption);
    ~TProgressRun();
};

// One run of a form's action that must not start again while it runs (a
// save, a review, clearing tables): a second click, an Enter that leads to
// the same action, or a trigger from a nested event loop finds the form's
// flag set and does nothing.
//     TActionRun run(saving_, {pnlButtons});
//     if (!run.Started())
//         return;
// The widgets given are disabled for the whole run and enabled again
// afterwards when they were enabled before; pass widgets whose own state the
// action leaves alone (a panel around the buttons keeps each button's own
// state, which the action may change).
class TActionRun {
public:
    explicit TActionRun(bool& running, std::initializer_list<QWidget*> disable = {});
    ~TActionRun();
    TActionRun(const TActionRun&) = delete;
    TActionRun& operator=(const TActionRun&) = delete;
    // False when the action was running already.
    bool Started() const { return started_; }

private:
    bool& running_;
    bool started_ = false;
    QList<QPointer<QWidget>> disabled_;
};
