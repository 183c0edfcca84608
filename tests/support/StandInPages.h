#pragma once
// Pages of the main window's registry that a test puts in place of the
// real ones: a page that keeps the page bases' contract, and the
// registrations a test replaces, put back as they were when it goes.
#include "framework/MainMenu.h"
#include "framework/UnitMain.h"

#include <QCloseEvent>
#include <QList>
#include <QPair>
#include <QWidget>

namespace testing_support {

// A page that keeps the contract of the page bases: its close gives up its
// tab and frees it.
class StandInPage : public QWidget {
public:
    explicit StandInPage(const QString& caption) { setWindowTitle(caption); }

protected:
    void closeEvent(QCloseEvent* e) override
    {
        if (TfrmMain* m = MainForm())
            m->CloseMPISheet(this);
        e->accept();
        deleteLater();
    }
};

// The page classes a test registers anew, each put back (in the reverse
// order) to what was registered before when this goes.
class ReplacedPages {
public:
    ReplacedPages() = default;
    ~ReplacedPages()
    {
        for (auto it = saved_.crbegin(); it != saved_.crend(); ++it)
            RegisterPage(it->first, it->second);
    }
    ReplacedPages(const ReplacedPages&) = delete;
    ReplacedPages& operator=(const ReplacedPages&) = delete;

    void add(const QString& cls, TPageFactory make)
    {
        saved_.append({cls, FindPage(cls)});
        RegisterPage(cls, std::move(make));
    }
    // A stand-in page with the caption `caption`.
    void add(const QString& cls, const QString& caption)
    {
        add(cls, [caption] { return new StandInPage(caption); });
    }

private:
    QList<QPair<QString, TPageFactory>> saved_;
};

} // namespace testing_support
