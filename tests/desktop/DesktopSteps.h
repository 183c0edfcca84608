#pragma once
// Steps of the desktop tests that several of them take: opening a list page
// from the main menu, a new document from its 新开单, the partner chosen in
// its picker, a line typed into the grid and its goods chosen in the goods
// picker, all by keys and clicks.
#include "DesktopInput.h"

#include "core/RunState.h"
#include "core/UnitDm.h"
#include "documents/DocumentList.h"
#include "documents/Unit_TradingBill.h"
#include "framework/UnitMain.h"
#include "ui/DataGrid.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDriver>
#include <QTest>

namespace desktop {

// In initTestCase: the test fails at once without an X server to type on.
#define JXC_REQUIRE_DESKTOP()                                                                  \
    do {                                                                                       \
        QString why_;                                                                          \
        if (!desktop::XInput::Available(&why_))                                                \
            QFAIL(qPrintable(why_));                                                           \
    } while (0)

// The grid of the open picker (the goods picker's gdGrid, the others' DBGrid).
inline DataGrid* PickerGrid()
{
    QWidget* m = QApplication::activeModalWidget();
    if (!m)
        return nullptr;
    if (auto* g = m->findChild<DataGrid*>(QStringLiteral("gdGrid")))
        return g;
    return m->findChild<DataGrid*>(QStringLiteral("DBGrid"));
}

// Until the list page of `pageClass` is open and in front; *page receives it.
inline DesktopScript& WaitListPage(DesktopScript& s, const QString& pageClass, TfrmDocumentList** page)
{
    return s.Until(QStringLiteral("the page %1").arg(pageClass), [=] {
        auto* m = qobject_cast<TfrmMain*>(frmMain);
        *page = m ? qobject_cast<TfrmDocumentList*>(m->OpenPage(pageClass)) : nullptr;
        return *page && (*page)->isVisible() && m->ActivePage() == *page;
    });
}

// The page of `pageClass` opened by its menu item `item`; *page receives it.
inline DesktopScript& OpenListFromMenu(DesktopScript& s, const QString& item, const QString& pageClass,
                                       TfrmDocumentList** page)
{
    return WaitListPage(s.ChooseMenuItem(item), pageClass, page);
}

// The active modal window as an entry form of the trading kinds.
inline TfrmTradingBill* ActiveTradingForm()
{
    return qobject_cast<TfrmTradingBill*>(QApplication::activeModalWidget());
}

// In the active trading form: the partner by the "..." of its field, the
// first row of the partner picker taken with Enter; then goods `code` typed
// into the first line's code cell, Enter, the first goods of the goods
// picker taken with Enter, and the quantity typed where the form puts the
// caret, then Enter.
inline DesktopScript& FillTradingForm(DesktopScript& s, const char* formClass, const QString& code,
                                      const QString& qty)
{
    s.WaitModal(formClass)
        .Click(QStringLiteral("the partner's ..."), [] { return PickerButton(ActiveTradingForm()->edtCustomName); })
        .WaitModal("TfrmSelectCustom")
        .Key(Qt::Key_Return)
        .WaitModal(formClass)
        .Check(QStringLiteral("the partner taken"),
               [] { return !ActiveTradingForm()->edtCustomName->text().isEmpty(); });
    // The click's point is the cell's centre, known only when the step runs.
    s.Until(QStringLiteral("a click on the first line's code cell"), [] {
        TfrmTradingBill* f = ActiveTradingForm();
        if (!f)
            return false;
        XInput::Click(f->strGrid, f->strGrid->CellRect(1, 1).center());
        return true;
    });
    return s.WaitFocus(QStringLiteral("the line grid or its editor"), [] {
                 TfrmTradingBill* f = ActiveTradingForm();
                 QWidget* w = QApplication::focusWidget();
                 return f && w && (w == f->strGrid || f->strGrid->isAncestorOf(w)) ? w : nullptr;
             })
        .Type(code)
        .Key(Qt::Key_Return)
        .WaitModal("TfrmSelectSp")
        .Key(Qt::Key_Return)
        .WaitModal(formClass)
        .Until(QStringLiteral("the goods in the first line"),
               [code] { return ActiveTradingForm()->strGrid->Cells(1, 1) == code; })
        .Type(qty)
        .Key(Qt::Key_Return);
}

} // namespace desktop
