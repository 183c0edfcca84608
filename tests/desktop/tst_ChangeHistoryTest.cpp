// 修改记录 on the desktop: a sale saved, changed, reviewed, un-reviewed,
// changed again and reviewed again through the list and its entry form;
// Ctrl+H on the list then shows its six rows, oldest first, with the
// changed fields of each edit.
#include "DesktopBooks.h"
#include "DesktopInput.h"
#include "DesktopSteps.h"

#include "core/RunState.h"
#include "core/UnitDm.h"
#include "framework/ChangeHistory.h"
#include "ui/DataGrid.h"
#include "support/TestRegistry.h"

#include <QApplication>
#include <QTableWidget>
#include <QTest>

namespace tst_ChangeHistoryTest {

using namespace Qt::StringLiterals;
using namespace desktop;

namespace {

// Gives null while a window of another class, or none, is modal. The steps that use the result
// come after WaitModal("TfrmChangeHistory"), so they dereference it without a check.
TfrmChangeHistory* ActiveHistory() { return qobject_cast<TfrmChangeHistory*>(QApplication::activeModalWidget()); }

// In the open entry form: the summary field emptied and `note` typed, 保存,
// the review question answered 否, the form closed.
void changeNote(DesktopScript& s, const QString& note)
{
    // Nothing is clicked while this function runs: the calls add steps that Run carries out later,
    // so each widget is named by a lambda that finds the form at that moment. Ctrl+A matters on
    // the second round, when the field already holds note1 and the new note has to replace it.
    s.WaitModal("TfrmSXCHBill")
        .Click(u"the summary field"_s, [] { return ActiveTradingForm()->edtRemark; })
        .WaitFocus(u"the summary field"_s, [] { return ActiveTradingForm() ? ActiveTradingForm()->edtRemark : nullptr; })
        .Key(Qt::Key_A, Qt::ControlModifier)
        .Type(note)
        .Click(u"保存"_s, [] { return ActiveTradingForm()->btnSave; })
        .AnswerBox(Qt::Key_Escape, 20000)
        .WaitModal("TfrmSXCHBill")
        .Click(u"关闭"_s, [] { return ActiveTradingForm()->btnClose; })
        .WaitNoModal();
}

} // namespace

// The one slot builds a single script for the whole life of the sale, runs it, and then compares
// the rows copied out of the history window.
class ChangeHistoryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { JXC_REQUIRE_DESKTOP(); }

    void sixRowsOfASale()
    {
        const QByteArray settings = DesktopBooks::FirstRunSettingsWithHandler();
        DesktopBooks books(nullptr, settings);
        QVERIFY2(books.Ready(), qPrintable(books.Failure()));
        books.AddGoodsAndPartners();

        // The steps fill these two by reference while the script runs, so both must outlive the
        // Run call.
        TfrmDocumentList* page = nullptr;
        QList<oplog::TLogRow> rows;
        DesktopScript s;
        OpenListFromMenu(s, u"mmSXCH"_s, u"TfrmSXCH"_s, &page).Click(u"新开单"_s, [&] { return page->btnAdd; });
        FillTradingForm(s, "TfrmSXCHBill", u"S00001"_s, u"2"_s);
        // Esc on the review question keeps the sale a draft; a 是 here would put 审核 in front of the
        // first 修改 in the expected rows.
        s.Click(u"保存"_s, [] { return ActiveTradingForm()->btnSave; })
            .AnswerBox(Qt::Key_Escape, 20000)
            .WaitModal("TfrmSXCHBill")
            .Click(u"关闭"_s, [] { return ActiveTradingForm()->btnClose; })
            .WaitNoModal()
            .Click(u"修改"_s, [&] { return page->btnMod; });
        changeNote(s, u"note1"_s);
        // The un-review may show up to two question boxes; each is answered if it comes, and the
        // script goes on if it does not.
        s.Click(u"审核"_s, [&] { return page->btnSh; })
            .AnswerBox(Qt::Key_Return, 20000)
            .WaitNoModal()
            .Click(u"去审"_s, [&] { return page->btnNoSh; })
            .AnswerBoxIfShown(Qt::Key_Return, 3000)
            .AnswerBoxIfShown(Qt::Key_Return, 3000)
            .WaitNoModal()
            .Click(u"修改"_s, [&] { return page->btnMod; });
        changeNote(s, u"note2"_s);
        s.Click(u"审核"_s, [&] { return page->btnSh; })
            .AnswerBox(Qt::Key_Return, 20000)
            .WaitNoModal()
            // The sale's row, then Ctrl+H on the list.
            .Until(u"a click on the sale's row"_s,
                   [&] {
                       // Returning false makes the step try again, so the click waits until the
                       // list has its row.
                       DataGrid* g = page->DBGridMain;
                       if (!g->model() || g->model()->rowCount() < 1)
                           return false;
                       XInput::Click(g->viewport(), g->visualRect(g->model()->index(0, 1)).center());
                       return true;
                   })
            .Key(Qt::Key_H, Qt::ControlModifier)
            .WaitModal("TfrmChangeHistory")
            .Do(u"the rows shown"_s, [&] { rows = ActiveHistory()->Rows(); })
            .Check(u"a row in the grid for each"_s, [&] { return ActiveHistory()->grdRows->rowCount() == rows.size(); })
            .Do(u"a picture"_s, [] { GrabScreenIfAsked(u"ChangeHistory"_s); })
            .Key(Qt::Key_Escape)
            .WaitNoModal();
        QVERIFY2(s.Run(120000), qPrintable(s.Failure()));

        // The rows were copied while the window was open; Esc had closed it before these
        // comparisons.
        QStringList actions;
        for (const oplog::TLogRow& r : rows)
            actions << r.action;
        QCOMPARE(actions, (QStringList{u"新增"_s, u"修改"_s, u"审核"_s, u"去审"_s, u"修改"_s, u"审核"_s}));
        // Gives the summary's change as old→new, or an empty string when the row has no SxNote
        // entry.
        const auto noteChange = [](const oplog::TLogRow& r) {
            for (const TLogChange& c : r.details)
                if (c.field.compare(u"SxNote"_s, Qt::CaseInsensitive) == 0)
                    return c.oldValue + u"→"_s + c.newValue;
            return QString();
        };
        // Rows 1 and 4 are the two edits. The sale was first saved without a summary, so the first
        // change has nothing before the arrow.
        QCOMPARE(noteChange(rows.at(1)), u"→note1"_s);
        QCOMPARE(noteChange(rows.at(4)), u"note1→note2"_s);
        for (const oplog::TLogRow& r : rows)
            QCOMPARE(r.userName, CurUserName);
    }
};

JXC_TEST(ChangeHistoryTest)

} // namespace tst_ChangeHistoryTest
#include "tst_ChangeHistoryTest.moc"
