// The home page: the first tab of the main window, its flow-chart buttons
// clicking their menu items, the refusal for an item the operator's rights
// disabled, the one stock page behind three buttons, and a page that never
// closes.
#include "OperatorFixture.h"
#include "framework/MainMenu.h"
#include "framework/UnitMain.h"
#include "framework/UnitUI.h"
#include "support/ModalDriver.h"
#include "support/StandInPages.h"
#include "support/TestRegistry.h"

#include <QAction>
#include <QCloseEvent>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace tst_HomePageTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Searches the named tab first because a caption alone is not unique: "查看库存" stands on three tabs.
// The first button with the caption wins, and a tab or caption that does not exist gives nullptr,
// so a changed caption surfaces in the callers as a missing button.
QToolButton* button(TfrmUI* home, const QString& tab, const QString& caption)
{
    for (int t = 0; t < home->UIPage->count(); ++t)
        if (home->UIPage->tabText(t) == tab)
            for (QToolButton* b : home->Buttons(t))
                if (b->text() == caption)
                    return b;
    return nullptr;
}

// Texts come out in tab order, so comparing the list checks the order of the tabs as well as their
// names.
QStringList tabTexts(QTabWidget* tabs)
{
    QStringList out;
    for (int i = 0; i < tabs->count(); ++i)
        out << tabs->tabText(i);
    return out;
}

} // namespace

class HomePageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The tabs, some buttons with their items, the first tab of the main window.
    void layout()
    {
        OperatorFixture f;
        ModalDriver boxes;
        TfrmMain* m = static_cast<TfrmMain*>(CreateMainWindow());
        // The cast gives null for a page of another class, so the check below also proves that a
        // new main window starts on the home page without anything having been opened.
        auto* home = qobject_cast<TfrmUI*>(m->ActivePage());
        QVERIFY(home);
        QCOMPARE(m->MainPage->tabText(0), u"软件首页"_s);
        // With the home page alone the tab strip stays hidden; clicks() sees it shown once three
        // pages are open.
        QVERIFY(!m->TabStripVisible());
        QCOMPARE(tabTexts(home->UIPage), (QStringList{u"基础资料"_s, u"进货管理"_s, u"销售管理"_s, u"仓库管理"_s,
                                                      u"财务管理"_s, u"明细报表"_s, u"汇总报表"_s, u"系统管理"_s}));
        // The home page starts on its third tab, index 2, not on the first.
        QCOMPARE(home->UIPage->tabText(home->UIPage->currentIndex()), u"销售管理"_s);

        const struct {
            const char16_t* tab;
            const char16_t* caption;
            const char16_t* item;
        } samples[] = {
            {u"基础资料", u"结算方式", u"mmMoneyType"}, {u"进货管理", u"应付款明细", u"mmYfCount"},
            {u"销售管理", u"销售开单", u"mmSXCH"},      {u"仓库管理", u"进出存汇总", u"N21"},
            {u"财务管理", u"收户余额", u"mmBankView"},  {u"明细报表", u"销售收款明细表", u"mmSKDetail"},
            {u"汇总报表", u"采购付款统计表", u"mmJHFKCount"}, {u"汇总报表", u"经营概况", u"mmJYGK"},
            {u"系统管理", u"退出系统", u"mmOut"},
        };
        // Two separate checks: the button carries the expected item name, and the menu really has
        // an item of that name. The second catches a name spelt wrongly both on the button and in
        // the table above.
        for (const auto& s : samples) {
            QToolButton* b = button(home, QString::fromUtf16(s.tab), QString::fromUtf16(s.caption));
            QVERIFY2(b, qPrintable(QString::fromUtf16(s.caption)));
            QCOMPARE(TfrmUI::MenuItemOf(b), QString::fromUtf16(s.item));
            QVERIFY(FindMenuItem(TfrmUI::MenuItemOf(b)));
        }
        // Index 4 is "财务管理" in the tab order checked above, so moving a tab or adding a button
        // there means changing this number.
        QCOMPARE(home->Buttons(4).size(), 14);
        QCOMPARE(home->Buttons(0).value(0)->palette().color(QPalette::Active, QPalette::ButtonText),
                 QColor::fromRgb(TfrmUI::CaptionColor));

        // Never closed: not by its own close, the strip's double click or "关闭打开的所有页面".
        QVERIFY(!m->ClosePage(home));
        // Only the home page is open here, so it must still be the active page afterwards.
        m->CloseAllPages();
        QCOMPARE(m->ActivePage(), home);

        m->resize(1100, 700);
        m->show();
        QVERIFY(QTest::qWaitForWindowExposed(m));
        // Tabs 1 and 4 go to home-1.png and home-4.png. The window is exposed first, so that the
        // pictures show a page that has been laid out.
        for (int t : {1, 4}) {
            home->UIPage->setCurrentIndex(t);
            OperatorFixture::Grab(*m, u"home-%1.png"_s.arg(t));
        }
        QVERIFY(boxes.shown.isEmpty());
    }

    // Buttons click their item while it is enabled and otherwise refuse.
    void clicks()
    {
        OperatorFixture f;
        // The two pages whose buttons are refused below are registered as well, so a refusal comes
        // from the operator's rights and not from a page that cannot be found.
        ReplacedPages pages;
        pages.add(u"TfrmCKJH"_s, u"采购入库单管理"_s);
        pages.add(u"TfrmZlSp"_s, u"商品资料管理"_s);
        pages.add(u"TfrmViewStock"_s, u"查看商品库存状况"_s);
        pages.add(u"TfrmSXCH"_s, u"销售出库单管理"_s);
        OperatorFixture::AddOperator(u"u01"_s, u"张三"_s);
        // Only these two items are granted. "采购入库单" and "商品资料" get no right, which is what the
        // refusals below rely on.
        for (const char* item : {"mmViewStock", "mmSXCH"})
            OperatorFixture::SetRight(u"u01"_s, QString::fromLatin1(item), 1);
        // Logging in comes before the main window is created, so the window starts with this
        // operator's rights.
        OperatorFixture::LogIn(u"u01"_s, u"张三"_s);

        ModalDriver boxes;
        TfrmMain* m = static_cast<TfrmMain*>(CreateMainWindow());
        auto* home = qobject_cast<TfrmUI*>(m->ActivePage());
        QVERIFY(home);

        // Denied: the refusal and no page; the goods button words it its own way.
        const struct {
            const char16_t* tab;
            const char16_t* caption;
            const char16_t* message;
        } refused[] = {
            {u"进货管理", u"采购入库单", u"对不起，您没有查看该应用的权限，请与管理员联系。"},
            {u"基础资料", u"商品资料", u"对不起，您没有查看该应用的权限，请您与管理员联系。"},
        };
        for (const auto& r : refused) {
            // messages() is compared as a whole list; without clearing, the second round would
            // still hold the first round's refusal.
            boxes.shown.clear();
            QToolButton* b = button(home, QString::fromUtf16(r.tab), QString::fromUtf16(r.caption));
            // A denied button stays enabled: the click itself brings the refusal.
            QVERIFY(b && b->isEnabled());
            b->click();
            QCOMPARE(boxes.messages(), QStringList{QString::fromUtf16(r.message)});
            QCOMPARE(boxes.shown.value(0).title, u"友情提示"_s);
            // Still 1, the home page alone, so the refused click added no tab.
            QCOMPARE(m->MainPage->count(), 1);
        }

        // Allowed: the page as from the menu; the three stock buttons open one page.
        boxes.shown.clear();
        button(home, u"销售管理"_s, u"销售开单"_s)->click();
        QCOMPARE(m->MainPage->count(), 2);
        // Null in the first round, which accepts whatever page opens; the two later rounds must
        // give the same pointer.
        QWidget* stock = nullptr;
        for (const char16_t* tab : {u"进货管理", u"销售管理", u"仓库管理"}) {
            button(home, QString::fromUtf16(tab), u"查看库存"_s)->click();
            QWidget* opened = m->OpenPage(u"TfrmViewStock"_s);
            QVERIFY(opened);
            QVERIFY(!stock || opened == stock);
            stock = opened;
            QCOMPARE(m->ActivePage(), stock);
        }
        // Home, sales and stock make 3, although the stock page was asked for six times: three
        // clicks and three OpenPage calls.
        QCOMPARE(m->MainPage->count(), 3);
        QVERIFY(m->TabStripVisible());
        QVERIFY(boxes.shown.isEmpty());

        // A button whose item is not part of the program cannot be clicked.
        if (!TfrmMain::TargetAvailable(*FindMenuItem(u"mmYfSum"_s)))
            QVERIFY(!button(home, u"进货管理"_s, u"应付款汇总"_s)->isEnabled());
    }

    // The sales return button and the three stock document buttons open
    // their list pages.
    void documentButtonsOpenTheirLists_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("pageClass");
        QTest::addColumn<QString>("pageCaption");
        QTest::newRow("sales return") << u"销售管理"_s << u"销售退货单"_s << u"TfrmSXTH"_s << u"销售退货单管理"_s;
        QTest::newRow("stock-in") << u"仓库管理"_s << u"其它入库单"_s << u"TfrmSPRK"_s << u"其它入库单管理"_s;
        QTest::newRow("stock-out") << u"仓库管理"_s << u"其它出库单"_s << u"TfrmSPCK"_s << u"其它出库单管理"_s;
        QTest::newRow("stocktaking") << u"仓库管理"_s << u"库存盘点"_s << u"TfrmKCPD"_s << u"商品库存盘点单管理"_s;
    }
    // No pages are replaced here, so each row runs against the program's own list page.
    void documentButtonsOpenTheirLists()
    {
        QFETCH(QString, tab);
        QFETCH(QString, caption);
        QFETCH(QString, pageClass);
        QFETCH(QString, pageCaption);
        OperatorFixture f;
        ModalDriver boxes;
        TfrmMain* m = static_cast<TfrmMain*>(CreateMainWindow());
        auto* home = qobject_cast<TfrmUI*>(m->ActivePage());
        QVERIFY(home);
        QToolButton* b = button(home, tab, caption);
        QVERIFY2(b && b->isEnabled(), qPrintable(caption));
        b->click();
        QWidget* page = m->OpenPage(pageClass);
        QVERIFY(page);
        QCOMPARE(m->ActivePage(), page);
        // pageClass is the key given to OpenPage and also the expected C++ class name, so a page
        // of another class under that key fails here.
        QCOMPARE(QString::fromLatin1(page->metaObject()->className()), pageClass);
        QCOMPARE(page->windowTitle(), pageCaption);
        QCOMPARE(m->MainPage->count(), 2);
        QVERIFY(boxes.shown.isEmpty());
    }

    // "退出系统" goes the way of the menu item: through the exit dialog.
    void exitButton()
    {
        OperatorFixture f;
        ModalDriver boxes;
        int asked = 0;
        // Answers the exit question with no and counts how often it is asked.
        TfrmMain::ConfirmExit = [&] {
            ++asked;
            return false;
        };
        // ConfirmExit is static and would outlive this test while its lambda refers to the local
        // counter. The guard empties it even when a check returns early, and runs before the
        // counter goes out of scope.
        const auto restore = qScopeGuard([] { TfrmMain::ConfirmExit = {}; });
        TfrmMain* m = static_cast<TfrmMain*>(CreateMainWindow());
        // Shown first, since the final visibility check would otherwise fail for a window that
        // never appeared.
        m->show();
        auto* home = qobject_cast<TfrmUI*>(m->ActivePage());
        button(home, u"系统管理"_s, u"退出系统"_s)->click();
        // Exactly one question: 0 would mean the click bypassed the dialog, 2 that it asked twice.
        QCOMPARE(asked, 1);
        QVERIFY(m->isVisible());
    }
};

JXC_TEST(HomePageTest)

} // namespace tst_HomePageTest
#include "tst_HomePageTest.moc"
