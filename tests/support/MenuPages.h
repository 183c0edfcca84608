#pragma once
// The pages that menu items open: the page of a menu item, its target
// checked and made through the page registered under that name, and the
// checks of a manager page that only shows (nothing to add, change,
// delete, view or print).
#include "framework/MainMenu.h"
#include "framework/UnitBaseBaseInfoManagerForm.h"
#include "support/GridTitles.h"

#include <QList>
#include <QStringList>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace testing_support {

// The page that the menu item `menuItem` opens, as a `Page`: the item's
// target is `pageClass` and a page is registered under it. Null when a
// check failed.
template <class Page = QWidget>
std::unique_ptr<Page> MenuPage(const QString& menuItem, const QString& pageClass)
{
    std::unique_ptr<Page> out;
    [&] {
        const TMenuItemDef* item = FindMenuItem(menuItem);
        QVERIFY(item);
        QCOMPARE(QString::fromUtf16(item->target), pageClass);
        const TPageFactory factory = FindPage(pageClass);
        QVERIFY(factory);
        std::unique_ptr<QWidget> page(factory());
        QVERIFY(qobject_cast<Page*>(page.get()));
        out.reset(qobject_cast<Page*>(page.release()));
    }();
    return out;
}

// A manager page that only shows: its caption, the titles of its grid's
// visible columns in order, 新增, 修改, 删除, 查看 and 打印 hidden and
// off, the buttons `shown` visible and on.
inline void CheckShowingPage(TfrmBaseBaseInfoManager& page, const QString& caption, const QStringList& titles,
                             const QList<QToolButton*>& shown)
{
    QCOMPARE(page.windowTitle(), caption);
    QCOMPARE(VisibleTitles(*page.DBGrid), titles);
    for (QToolButton* b : {page.btnAdd, page.btnMod, page.btnDel, page.btnView, page.btnPrint})
        QVERIFY2(b->isHidden() && !b->isEnabled(), qPrintable(b->objectName()));
    for (QToolButton* b : shown)
        QVERIFY2(!b->isHidden() && b->isEnabled(), qPrintable(b->objectName()));
}

} // namespace testing_support
