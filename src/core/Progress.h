#pragma once
// Long work that says how far it is and can be stopped, without widgets.
//
//   TProgress work(u"正在导入数据..."_s);    // the current work from here on
//   work.SetStage(u"正在保存..."_s, rows.size());
//   for (...) { ...; work.Step(); }          // raises ECancelled after 取消
//
// While a work is current, every statement of the database layer can be
// stopped on the engine (TAdoConnection): 取消 interrupts a running SQLite
// statement and cancels a running server statement, and the statement then
// raises ECancelled; the work's own error handling rolls back its
// transaction and removes a file it was writing, as after any failure. The
// database layer sees a work as TDbWork (core/db/DbWork.h, where ECancelled
// is), which this implements: the layer includes nothing of this file.
//
// The window that shows a work (UnitProcess) comes half a second after the
// work began, so short work shows nothing and runs as without it; from
// then on the work lets the window messages through a few times a second.
#include "core/db/DbWork.h"

#include <QElapsedTimer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

enum class TProgressUnit { Items, Bytes };

class TProgress : public TDbWork {
public:
    // How long work runs before its window shows.
    static constexpr int kShowAfterMs = 500;

    explicit TProgress(const QString& caption = QString());
    ~TProgress() override;
    TProgress(const TProgress&) = delete;
    TProgress& operator=(const TProgress&) = delete;

    // The innermost work running, or none. A work begun inside another is
    // shown in the outer one's window and stopped with it.
    static TProgress* Current();

    // A new step of the work: its text, and how much there is to do (below
    // 0: not known, the window shows a moving bar). The count starts at 0.
    void SetStage(const QString& text, qint64 total = -1, TProgressUnit unit = TProgressUnit::Items);
    void SetTotal(qint64 total);
    // How much is done; raises ECancelled when the work was cancelled.
    void SetDone(qint64 done) override;
    void Step(qint64 n = 1) { SetDone(done_ + n); }
    // Lets the window messages through when it is time; raises ECancelled
    // when the work was cancelled.
    void Check() override;
    // The same without raising (for engine callbacks): true when cancelled.
    bool Poll();

    // Where the count comes from while the engine or the system works on
    // its own (the bytes of a file being written): asked at every pass.
    void SetMeter(std::function<qint64()> meter);

    // The steps that put things back after a failure or 取消 (opening the
    // account set again) run to their end: no work is current meanwhile.
    class TSuspend {
    public:
        TSuspend();
        ~TSuspend();
        TSuspend(const TSuspend&) = delete;
        TSuspend& operator=(const TSuspend&) = delete;

    private:
        TProgress* suspended_;
    };

    // Asks the work to stop: a statement running on the engine is stopped
    // at once, the work stops at its next check.
    void Cancel() override;
    bool Cancelled() const override;

    const QString& Caption() const { return caption_; }
    const QString& Stage() const { return stage_; }
    qint64 Done() const { return done_; }
    qint64 Total() const { return total_; }
    TProgressUnit Unit() const { return unit_; }
    qint64 ElapsedMs() const { return clock_.elapsed(); }
    // Seconds still to go, guessed from the pace of the step so far; -1
    // while that cannot be guessed (nothing to count, too early).
    int SecondsLeft() const;
    // "1,234 / 5,000", "1.2 MB / 3.4 MB", or the count alone when the total
    // is not known; empty before anything is counted.
    QString CountText() const;

    // While a statement runs, what stops it on its engine (TInterrupt, set
    // and taken back by the database layer around the statement) is kept by
    // the outermost work, which calls it at its Cancel.

    // What shows the work: made by the window layer once the work has run
    // for kShowAfterMs, updated at every pass, deleted with the work.
    class TView {
    public:
        virtual ~TView() = default;
        virtual void Update(const TProgress& shown) = 0;
    };
    using TViewFactory = std::function<std::unique_ptr<TView>(TProgress& work)>;
    static void SetViewFactory(TViewFactory factory);

    // Tests: called at every check and poll of any work, before it looks at
    // the cancel request.
    static void SetPollHook(std::function<void(TProgress&)> hook);

    // True while the window messages are let through in the middle of a
    // running statement: the database layer refuses any other statement
    // then (a timer's, a click's) instead of running it inside the first.
    static bool InsideStatement();
    // Runs the window messages as at a check, marked as inside a statement.
    // For the database layer while its statement runs; true when cancelled.
    bool PollInStatement() override;

protected:
    size_t addInterrupt(std::function<void()> stop) override;
    void dropInterrupt(size_t slot) override;

private:
    TProgress* root();
    void pump();
    // The database layer's hooks, installed before main.
    static const bool hooksInstalled_;

    QString caption_, stage_;
    qint64 done_ = 0, total_ = -1;
    TProgressUnit unit_ = TProgressUnit::Items;
    QElapsedTimer clock_, stageClock_;
    qint64 lastPumpMs_ = -1000;
    std::atomic<bool> cancelled_{false};
    TProgress* outer_ = nullptr;
    std::unique_ptr<TView> view_;
    std::function<qint64()> meter_;
    std::vector<std::function<void()>> interrupts_;
    bool pumping_ = false;
};
