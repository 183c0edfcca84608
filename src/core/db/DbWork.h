#pragma once
// Long work as the database layer sees it. While a work is current, every
// statement of the layer belongs to it (TAdoConnection): the statement is a
// point where the work can stop, what stops it on its engine is handed to
// the work while it runs, the window messages get through meanwhile, and a
// statement that was stopped raises ECancelled; a long read says how many
// rows it has read (TRecordSet).
//
// The work itself, with its window and its 取消, is TProgress
// (core/Progress.h): it implements this and installs the hooks below when
// the program starts. The database layer knows nothing else of it.
#include "core/db/TAdoConnection.h"

#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <functional>
#include <memory>

inline const QString kCancelledText = QStringLiteral("已取消。");

// The work was stopped by the operator; nothing of it is kept.
class ECancelled : public EDatabaseError {
public:
    ECancelled() : EDatabaseError(kCancelledText, TDbErrorKind::Cancelled) {}
};

class TDbWork {
public:
    virtual ~TDbWork() = default;

    // The innermost work running, or none.
    static TDbWork* Current();
    // True while the window messages are let through in the middle of a
    // running statement: the layer refuses any other statement then.
    static bool InsideStatement();
    // A work of the layer's own for a long read begun while none is current,
    // shown and stopped as any other; none while no work can be made (the
    // hooks not installed).
    static std::unique_ptr<TDbWork> Begin(const QString& caption, const QString& stage);

    // Lets the window messages through when it is time; raises ECancelled
    // when the work was cancelled.
    virtual void Check() = 0;
    virtual bool Cancelled() const = 0;
    // Asks the work to stop: a statement running on the engine is stopped
    // at once, the work stops at its next check.
    virtual void Cancel() = 0;
    // Runs the window messages as at a check, marked as inside a statement;
    // true when cancelled.
    virtual bool PollInStatement() = 0;
    // How much is done; raises ECancelled when the work was cancelled.
    virtual void SetDone(qint64 done) = 0;

    // While a statement runs: what stops it on its engine (a null work:
    // nothing).
    class TInterrupt {
    public:
        TInterrupt(TDbWork* work, std::function<void()> stop);
        ~TInterrupt();
        TInterrupt(const TInterrupt&) = delete;
        TInterrupt& operator=(const TInterrupt&) = delete;

    private:
        TDbWork* work_;
        size_t slot_ = 0;
    };

protected:
    // The stops of running statements, kept by the work that Cancel calls
    // them from: `addInterrupt` returns the slot that `dropInterrupt` frees.
    virtual size_t addInterrupt(std::function<void()> stop) = 0;
    virtual void dropInterrupt(size_t slot) = 0;

    // What the statics above ask of the implementation, installed once
    // before main.
    struct THooks {
        TDbWork* (*current)() = nullptr;
        bool (*insideStatement)() = nullptr;
        std::unique_ptr<TDbWork> (*begin)(const QString& caption, const QString& stage) = nullptr;
    };
    static bool InstallHooks(const THooks& hooks);

private:
    static THooks& hooks();
};
