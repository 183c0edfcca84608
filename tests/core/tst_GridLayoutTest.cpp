/*
 * Checks how stored layouts are turned into usable ones, with damaged values as the main concern.
 * The form tests write an ini file into a temporary folder, read it through ReadFormLayout and
 * compare the window size and column widths. The order tests skip the file: they build column
 * entries from text with ParseGridColumnLayout and compare the display order that GridLayoutOrder
 * makes of them.
 */
#include "core/GridLayout.h"
#include "core/IniFile.h"
#include "support/Fixtures.h"
#include "support/TestRegistry.h"

#include <QTest>

namespace tst_GridLayoutTest {

using namespace Qt::StringLiterals;

// The entry forms' layout files (GridDB/<form>.ini) as GetFormInfo reads them:
// whatever a file holds gives a size and widths a window can take.
class GridLayoutTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void formLayout_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QList<int>>("columns"); // 商品名称, 数量; -1: none stored

        const QByteArray grid = "[FormGrid]\n商品名称=222\n";
        // The key is a lower-case x here and X in later rows; both must be read. 数量 has no entry,
        // so its width stays unset.
        QTest::newRow("as saved") << "[FormXY]\nx=900\nY=560\n" + grid << 900 << 560 << QList<int>{222, -1};
        QTest::newRow("nothing stored") << QByteArray("[Other]\nA=1\n") << 862 << 530 << QList<int>{-1, -1};
        // A width that is missing stays unset, while one that is present but unreadable becomes
        // 80.
        QTest::newRow("not numbers") << QByteArray("[FormXY]\nX=wide\nY=\n[FormGrid]\n数量=x\n") << 862 << 530
                                     << QList<int>{-1, 80};
        // The smallest integer minus the frame no longer fits in an integer.
        QTest::newRow("smallest integer") << "[FormXY]\nX=-2147483648\nY=-$80000000\n" + grid << 862 << 530
                                          << QList<int>{222, -1};
        QTest::newRow("zero and negative") << QByteArray("[FormXY]\nX=0\nY=-5\n[FormGrid]\n数量=-1\n") << 862
                                           << 530 << QList<int>{-1, 80};
        // 32768 and 10001 are each one past the limits accepted in the next row. Zero is kept as a
        // column width, though as a window size it falls back to the default.
        QTest::newRow("beyond any screen")
            << QByteArray("[FormXY]\nX=2147483647\nY=32768\n[FormGrid]\n商品名称=10001\n数量=0\n") << 862 << 530
            << QList<int>{80, 0};
        QTest::newRow("largest accepted") << QByteArray("[FormXY]\nX=32767\nY=1\n[FormGrid]\n数量=10000\n")
                                          << 32767 << 1 << QList<int>{-1, 10000};
    }
    void formLayout()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QList<int>, columns);
        testing_support::TempAppFolder app;
        app.WriteFile(u"GridDB/frmCKJHBill.ini"_s, file);
        // Widths come back in the order of the names passed here, which is the order of the
        // expected list.
        const TFormLayout l = ReadFormLayout(TIniFile(app.file(u"GridDB/frmCKJHBill.ini"_s)), {u"商品名称"_s, u"数量"_s});
        QCOMPARE(l.width, width);
        QCOMPARE(l.height, height);
        QList<int> got;
        // An unset width shows as -1. It cannot be confused with a stored -1, which is read as 80.
        for (const auto& w : l.columnWidths)
            got << w.value_or(-1);
        QCOMPARE(got, columns);
    }

    // Positions from a damaged page layout still give every column one place.
    void orderIsAPermutation_data()
    {
        QTest::addColumn<QList<int>>("stored"); // per column its stored position, -1 none
        QTest::addColumn<int>("columns");
        QTest::addColumn<QList<int>>("order");

        // The result lists columns by position: column 1 is stored at 0, column 2 at 1 and column
        // 0 at 2, giving 1, 2, 0.
        QTest::newRow("as saved") << QList<int>{2, 0, 1} << 3 << QList<int>{1, 2, 0};
        // Column 0 keeps position 1, column 1 wanted it too and moves on to 2, and column 2, with
        // none stored, fills 0.
        QTest::newRow("same position twice") << QList<int>{1, 1, -1} << 3 << QList<int>{2, 0, 1};
        QTest::newRow("beyond the end") << QList<int>{2147483647, -1, -1} << 3 << QList<int>{1, 2, 0};
        // Entries past the number of columns are ignored, so 5 and 4 have no effect.
        QTest::newRow("more stored than columns") << QList<int>{1, 0, 5, 4} << 2 << QList<int>{1, 0};
        QTest::newRow("no columns") << QList<int>{0} << 0 << QList<int>{};
    }
    void orderIsAPermutation()
    {
        QFETCH(QList<int>, stored);
        QFETCH(int, columns);
        QFETCH(QList<int>, order);
        QList<TGridColumnLayout> items;
        // A stored 2 becomes the text "2,100"; a negative one becomes "x,100", whose position is
        // not a number and so counts as none.
        for (int p : stored)
            items << ParseGridColumnLayout(p < 0 ? u"x,100"_s : QString::number(p) + u",100"_s);
        QCOMPARE(GridLayoutOrder(items, columns), order);
    }
};

JXC_TEST(GridLayoutTest)

} // namespace tst_GridLayoutTest
#include "tst_GridLayoutTest.moc"
