// The business overview on a 1366 × 768 desktop: the operator opens 经营概况
// from the reports menu, sees this month's tiles, trend and top lists
// whole, and clicks the gross-profit tile, which opens the goods profit
// page for the same month.
#include "DesktopBooks.h"
#include "DesktopInput.h"
#include "DesktopSteps.h"

#include "framework/ReportPage.h"
#include "framework/UnitMain.h"
#include "queries/Unit_JYGK.h"
#include "support/TestRegistry.h"

#include <QDate>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace tst_OverviewPageTest {

using namespace Qt::StringLiterals;
using namespace desktop;

// Puts two sales straight into the database, then drives the main window through a queued script
// that opens the overview from the menu, measures its tiles and clicks the profit one. The
// script's steps share the page pointer, which stays null until the step that waits for the
// overview sets it. The figures are compared after the script has run, against totals worked out
// from the inserted sales.
class OverviewPageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { JXC_REQUIRE_DESKTOP(); }

    void tilesAndProfit()
    {
        DesktopBooks books;
        QVERIFY2(books.Ready(), qPrintable(books.Failure()));
        books.AddGoodsAndPartners();
        // Two reviewed sales of this month: 4 and 2 of S00001 at 15.00.
        const QDate today = QDate::currentDate();
        int n = 0;
        for (const char* qty : {"4", "2"}) {
            const QString code = u"XS-%1"_s.arg(++n);
            const Money q = Money::ParseOr(QString::fromLatin1(qty));
            books.Con().Execute(u"INSERT INTO SXCH (BillCode, dDate, IsSH, UnitCode, TheUnit, BillQty, BillMoney) "
                                "VALUES (:c, :d, 1, 'K00001', '华东五金', :q, :m)"_s,
                                {{u"c"_s, code}, {u"d"_s, QDateTime(today, QTime(0, 0))}, {u"q"_s, q.toVariant()},
                                 {u"m"_s, q.MulInt(15).toVariant()}});
            // The goods' code, name and unit are copied from ZlSpInfo, so S00001 has to be there
            // already; without it the SELECT yields no row and the sale has no line.
            books.Con().Execute(u"INSERT INTO SXCH_2 (BillCode, SH, SpCode, SpName, SpDw, SpQty, SpPrice, SpMoney) "
                                "SELECT :c, 1, SpCode, SpName, SpDw, :q, :p, :m FROM ZlSpInfo WHERE SpCode = 'S00001'"_s,
                                {{u"c"_s, code}, {u"q"_s, q.toVariant()}, {u"p"_s, Money::FromInt(15).toVariant()},
                                 {u"m"_s, q.MulInt(15).toVariant()}});
        }

        TfrmJYGK* page = nullptr;
        DesktopScript s;
        s.ChooseMenuItem(u"mmJYGK"_s)
            .Until(u"the overview"_s, [&] {
                page = qobject_cast<TfrmJYGK*>(books.Main()->OpenPage(u"TfrmJYGK"_s));
                return page && page->isVisible() && books.Main()->ActivePage() == page;
            })
            .Pause(500)
            .Do(u"the picture"_s, [] { GrabScreenIfAsked(u"overview"_s); })
            .Check(u"every tile whole on the screen"_s, [&] {
                // A top-level window's geometry and mapToGlobal both give desktop coordinates, so
                // the two rectangles can be compared directly.
                const QRect screen = page->window()->geometry();
                for (const TOverviewTileDef& def : OverviewTiles()) {
                    QPushButton* b = page->Tile(def.id);
                    const QRect r(b->mapToGlobal(QPoint(0, 0)), b->size());
                    if (!screen.contains(r) || b->height() < 80)
                        return false;
                    // A label that wants more width than it has would show its text cut off. One
                    // pixel is tolerated: a hint of 101 in a width of 100 passes, 102 fails.
                    for (QLabel* l : b->findChildren<QLabel*>())
                        if (l->sizeHint().width() > l->width() + 1)
                            return false;
                }
                return true;
            })
            .Click(u"毛利"_s, [&] { return page->Tile(TOverviewTile::Profit); })
            .Until(u"the profit page"_s, [&] {
                auto* p = qobject_cast<TfrmReportPage*>(books.Main()->ActivePage());
                // The cast accepts a TfrmReportPage showing another report, so the object name
                // tells which one opened.
                return p && p->objectName() == u"frmCountSpCos"_s && p->isVisible();
            });
        // A failed run returns here, before the null page pointer could be dereferenced below.
        QVERIFY2(s.Run(), qPrintable(s.Failure()));
        // 4 × 15 + 2 × 15 = 60 + 30 = 90.00.
        QCOMPARE(page->TileText(TOverviewTile::Sales), u"90.00"_s);
        auto* profit = qobject_cast<TfrmReportPage*>(books.Main()->ActivePage());
        QCOMPARE(profit->Period().begin, QDate(today.year(), today.month(), 1));
        // Both sales are of S00001, so they add up to one row.
        QCOMPARE(profit->Rows().RecordCount(), 1);
        QVERIFY(s.AllBoxes().isEmpty());
    }
};

JXC_TEST(OverviewPageTest)
} // namespace tst_OverviewPageTest
#include "tst_OverviewPageTest.moc"
