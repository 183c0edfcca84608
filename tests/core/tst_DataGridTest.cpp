// The list grid: footer sums, title-click sorting, the empty-grid text, red
// unreviewed rows, the current row shared with the record set, the layout
// file in GridDB (save, restore, first open, hand-edited files), widening
// columns to their contents, finding a text (Ctrl+F); and the routines that
// clear and lock an editor form.
#include "ui/DataGrid.h"
#include "ui/FormRoutines.h"
#include "core/AnsiText.h"
#include "core/GridFind.h"
#include "ui/GridFindDialog.h"
#include "core/IniFile.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "core/db/TRecordSet.h"
#include "support/Fixtures.h"
#include "support/Grab.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"
#include "ui/DmWindows.h"

#include <QApplication>
#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <memory>

namespace tst_DataGridTest {

using namespace Qt::StringLiterals;
using testing_support::ModalDriver;
using testing_support::TempAppFolder;

namespace {

// Four documents, one without an amount, one unreviewed, one with an empty
// review flag.
void fillDocuments(TRecordSet& rs)
{
    // The field kinds matter to the tests: the amount, the quantity and the rate are numeric, so
    // they are shown with two decimals and can be summed. The last argument is the title, which
    // DBGridEhSum matches against instead of the field name.
    rs.CreateDataSet({TFieldDef(QStringLiteral("BillCode"), TFieldKind::Text, QStringLiteral("单据编号")),
                      TFieldDef(QStringLiteral("BillMoney"), TFieldKind::Money, QStringLiteral("单据金额")),
                      TFieldDef(QStringLiteral("BillQty"), TFieldKind::Count, QStringLiteral("单据数量")),
                      TFieldDef(QStringLiteral("Rate"), TFieldKind::Price, QStringLiteral("Rate")),
                      TFieldDef(QStringLiteral("IsSH"), TFieldKind::Boolean, QStringLiteral("审核"))});
    struct R {
        const char* code;
        QVariant money, qty, rate, sh;
    };
    // The footer tests rest on these numbers: amounts 100.5 + 1.5 + 99.5 = 201.50, quantities 1 +
    // 2 + 3 + 0.5 = 6.50, rates 0.1 + 0.2 + 0.3 = 0.60. The codes are out of order so that sorting
    // by code visibly moves rows.
    const QList<R> rows = {
        {"JH-003", QStringLiteral("100.5"), QStringLiteral("1"), QStringLiteral("0.1"), true},
        {"JH-001", QStringLiteral("1.5"), QStringLiteral("2"), QStringLiteral("0.2"), false},
        {"JH-002", QVariant(), QStringLiteral("3"), QStringLiteral("0.3"), QVariant()},
        {"JH-004", QStringLiteral("99.5"), QStringLiteral("0.5"), QVariant(), true},
    };
    for (const R& r : rows)
        rs.AppendRow({{QStringLiteral("BillCode"), QString::fromLatin1(r.code)},
                      {QStringLiteral("BillMoney"), r.money},
                      {QStringLiteral("BillQty"), r.qty},
                      {QStringLiteral("Rate"), r.rate},
                      {QStringLiteral("IsSH"), r.sh}});
    // Appending leaves the last added row current; going back to the first gives each test a start
    // at row 0.
    rs.First();
}

// The codes in the record set's present row order, which is how the tests see the effect of a
// sort. Rows are read by index, so the current row need not be moved.
QStringList codes(const TRecordSet& rs)
{
    QStringList l;
    for (int r = 0; r < rs.RecordCount(); ++r)
        l << rs.FieldAt(r, QStringLiteral("BillCode")).AsString();
    return l;
}

// Field names from left to right as displayed, hidden columns included. The positions are display
// positions, not the header's logical indexes, which differ once a column has been moved.
QStringList order(const DataGrid& g)
{
    QStringList l;
    for (int pos = 0; pos < g.ColumnCount(); ++pos)
        l << g.ColumnFieldName(pos);
    return l;
}

// A grid as a list page makes it: named, bound to its record set, shown.
struct GridFixture {
    // Declared before the grid, so it is destroyed after it: the grid holds a pointer to this
    // record set and must not outlive it.
    TRecordSet rs;
    DataGrid grid;
    GridFixture()
    {
        // The object name becomes the first part of the keys in the layout file, as in
        // "DBGrid.BillCode". The layout tests depend on it.
        grid.setObjectName(QStringLiteral("DBGrid"));
        grid.resize(640, 240);
        fillDocuments(rs);
        // Bound after filling, so the grid has its five columns as soon as the fixture exists.
        grid.SetRecordSet(&rs);
    }
};

} // namespace

// QTest runs the private slots one after another, initTestCase before the others. A slot whose
// name ends in _data fills the table for the slot of the same name without that ending, which then
// runs once for each row and fetches the values by column name.
class DataGridTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Pins the number formats, which are global settings, so that expected texts such as
        // "100.50" or "99999.00" do not depend on what the settings held before.
        gMoneySet = gPriceSet = gCountSet = QStringLiteral("0.00");
    }

    void columnsFollowTheFields()
    {
        GridFixture f;
        QCOMPARE(order(f.grid), QStringList({"BillCode", "BillMoney", "BillQty", "Rate", "IsSH"}));
        QCOMPARE(f.grid.ColumnTitle(1), QStringLiteral("单据金额"));
        QCOMPARE(f.grid.model()->index(0, 1).data().toString(), QStringLiteral("100.50"));

        // Reopening with the same fields keeps the columns as the operator
        // left them; a query with other fields keeps what it still has.
        f.grid.SetColumnWidth(1, 155);
        // Position 3 is Rate. Hiding it must survive both the move below and the reopening.
        f.grid.SetColumnVisible(3, false);
        // The quantity goes to the front, which pushes the amount from position 1 to 2. Its width
        // of 155 is therefore looked for at position 2 afterwards.
        f.grid.MoveColumn(2, 0);
        fillDocuments(f.rs);
        QCOMPARE(order(f.grid), QStringList({"BillQty", "BillCode", "BillMoney", "Rate", "IsSH"}));
        QCOMPARE(f.grid.ColumnWidth(2), 155);
        QVERIFY(!f.grid.ColumnVisible(3));
        // The header keeps its sections by logical index, so the display position has to be
        // translated before the real section size can be compared with what the grid reports.
        QCOMPARE(f.grid.horizontalHeader()->sectionSize(f.grid.horizontalHeader()->logicalIndex(2)), 155);

        // The new query lists the amount before the code, yet the code stays first: fields that
        // remain keep their order on screen, and the new field Note is added behind them.
        f.rs.CreateDataSet({TFieldDef(QStringLiteral("BillMoney"), TFieldKind::Money),
                            TFieldDef(QStringLiteral("Note")), TFieldDef(QStringLiteral("BillCode"))});
        QCOMPARE(order(f.grid), QStringList({"BillCode", "BillMoney", "Note"}));
        // The amount now stands at position 1 and still has the width set before the two
        // reopenings.
        QCOMPARE(f.grid.ColumnWidth(1), 155);

        // Columns of the page's own: only those, with its titles; a field
        // the query lacks shows empty cells.
        fillDocuments(f.rs);
        // The first column added by the page replaces those made from the fields; the second one
        // joins it. Without that replacement the order below would have seven entries instead of
        // two.
        f.grid.AddColumn(QStringLiteral("BillMoney"), QStringLiteral("金额"), 80);
        f.grid.AddColumn(QStringLiteral("Missing"), QStringLiteral("无此列"), 230);
        QCOMPARE(order(f.grid), QStringList({"BillMoney", "Missing"}));
        // The widths given reach the header, the added column's too.
        QCOMPARE(f.grid.horizontalHeader()->sectionSize(0), 80);
        QCOMPARE(f.grid.horizontalHeader()->sectionSize(1), 230);
        QCOMPARE(f.grid.ColumnTitle(0), QStringLiteral("金额"));
        // Row 1 is JH-001 with 1.5. A column added by the page still formats its value by the kind
        // of the field.
        QCOMPARE(f.grid.model()->index(1, 0).data().toString(), QStringLiteral("1.50"));
        QVERIFY(f.grid.model()->index(1, 1).data().toString().isEmpty());
    }

    void footerSums_data()
    {
        QTest::addColumn<QString>("captions");
        QTest::addColumn<QStringList>("footers");
        // The missing amount of JH-002 adds nothing to the sum. The label goes under the first
        // column, and columns not named in the list stay blank.
        QTest::newRow("amount and quantity") << QStringLiteral("单据金额,单据数量")
                                             << QStringList({"合计", "201.50", "6.50", "", ""});
        QTest::newRow("letter case ignored") << QStringLiteral("rate") << QStringList({"合计", "", "", "0.60", ""});
        // The list is split at the commas only. The leading blank stays with the first title and
        // the trailing one with the second, so neither equals a column title and just the label
        // appears.
        QTest::newRow("blanks match nothing") << QStringLiteral(" 单据金额,单据数量 ")
                                              << QStringList({"合计", "", "", "", ""});
        QTest::newRow("empty pieces dropped") << QStringLiteral(",,单据数量,")
                                              << QStringList({"合计", "", "6.50", "", ""});
        // A requested sum takes precedence over the label in the first column. The codes are not
        // numbers, so they add up to 0.00.
        QTest::newRow("the first column itself") << QStringLiteral("单据编号")
                                                 << QStringList({"0.00", "", "", "", ""});
        // The title under the first column shown.
        QTest::newRow("first column hidden") << QStringLiteral("单据数量")
                                             << QStringList({"", "合计", "6.50", "", ""});
    }

    void footerSums()
    {
        QFETCH(QString, captions);
        QFETCH(QStringList, footers);
        GridFixture f;
        QVERIFY(!f.grid.FooterVisible());
        // The column has to be hidden before the footers are set: the label is given to a column
        // at that moment and does not move later.
        if (QByteArray(QTest::currentDataTag()) == "first column hidden")
            f.grid.SetColumnVisible(0, false);
        DBGridEhSum(&f.grid, captions, fvtSum);
        QVERIFY(f.grid.FooterVisible());
        QStringList shown;
        // Hidden columns are read too, so the expected lists have five entries in every case, with
        // an empty text for the hidden one.
        for (int pos = 0; pos < f.grid.ColumnCount(); ++pos)
            shown << f.grid.FooterText(pos);
        QCOMPARE(shown, footers);
    }

    void footerFollowsTheRows()
    {
        GridFixture f;
        DBGridEhSum(&f.grid, QStringLiteral("单据金额"), fvtSum);
        // A count instead of a sum: it gives the number of rows. The row appended next has no
        // quantity and is counted all the same, which makes 5.
        f.grid.SetColumnFooter(2, fvtCount);
        f.rs.AppendRow({{QStringLiteral("BillCode"), QStringLiteral("JH-005")},
                        {QStringLiteral("BillMoney"), QStringLiteral("-1.25")}});
        // 201.50 - 1.25 = 200.25: the footer is worked out anew when a row is added, without
        // another call to DBGridEhSum.
        QCOMPARE(f.grid.FooterText(1), QStringLiteral("200.25"));
        QCOMPARE(f.grid.FooterText(2), QStringLiteral("5"));
        // Row 0 is JH-003 with 100.50, so 200.25 falls to 99.75.
        f.rs.DeleteRow(0);
        QCOMPARE(f.grid.FooterText(1), QStringLiteral("99.75"));
        // Moving the amount column takes its footer along; "合计" stays with
        // the column it was given to.
        f.grid.MoveColumn(1, 3);
        QCOMPARE(f.grid.FooterText(3), QStringLiteral("99.75"));
        QCOMPARE(f.grid.FooterText(0), QStringLiteral("合计"));
        // A closed record set has no rows to sum; the footer must become empty and not keep the
        // last total.
        f.rs.Close();
        QVERIFY(f.grid.FooterText(3).isEmpty());
    }

    void titleClickSorts()
    {
        GridFixture f;
        f.grid.show();
        // The clicks below need real header geometry, which is dependable only once the window has
        // been shown.
        QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
        QHeaderView* h = f.grid.horizontalHeader();
        // Clicks a title by display position. The middle of the section is used because a press
        // near its edge would take hold of the column border for resizing.
        auto clickTitle = [&](int pos) {
            const int l = h->logicalIndex(pos);
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                              QPoint(h->sectionViewportPosition(l) + h->sectionSize(l) / 2, h->height() / 2));
        };

        clickTitle(1); // amount: ascending, the empty amount first
        // Amounts compare as numbers: 1.5, 99.5, 100.5. Compared as text, 100.5 would come before
        // 99.5 and JH-003 before JH-004.
        QCOMPARE(codes(f.rs), QStringList({"JH-002", "JH-001", "JH-004", "JH-003"}));
        QCOMPARE(f.grid.SortColumn(), 1);
        QCOMPARE(h->sortIndicatorSection(), h->logicalIndex(1));
        QCOMPARE(h->sortIndicatorOrder(), Qt::AscendingOrder);
        clickTitle(1); // reversed
        // The exact reverse, so the empty amount is now last.
        QCOMPARE(codes(f.rs), QStringList({"JH-003", "JH-004", "JH-001", "JH-002"}));
        QCOMPARE(h->sortIndicatorOrder(), Qt::DescendingOrder);
        clickTitle(1);
        QCOMPARE(f.grid.SortOrder(), Qt::AscendingOrder);

        // Another column starts ascending, whatever the last one was.
        f.grid.TitleClick(1);
        // The amount column is left descending on purpose; only then does the next click show that
        // a new column does not inherit the direction.
        QCOMPARE(f.grid.SortOrder(), Qt::DescendingOrder);
        clickTitle(0);
        QCOMPARE(codes(f.rs), QStringList({"JH-001", "JH-002", "JH-003", "JH-004"}));
        QCOMPARE(f.grid.SortColumn(), 0);
        QCOMPARE(f.grid.SortOrder(), Qt::AscendingOrder);

        // A column the page excludes changes nothing, marker included.
        f.grid.SetNoSortFields({QStringLiteral("billqty")});
        // Position 2 is the quantity, excluded above by a name in small letters, so field names
        // match whatever their letter case. A sort by quantity would have put JH-004 first with
        // its 0.5.
        clickTitle(2);
        QCOMPARE(codes(f.rs), QStringList({"JH-001", "JH-002", "JH-003", "JH-004"}));
        QCOMPARE(h->sortIndicatorSection(), h->logicalIndex(0));
        QCOMPARE(h->sortIndicatorOrder(), Qt::AscendingOrder);

        // The current record stays current through the sorts.
        f.rs.Locate(QStringLiteral("BillCode"), QStringLiteral("JH-004"));
        // The codes are already ascending, so this call turns them round and JH-004 moves from row
        // 3 to row 0. The record set and the grid both have to follow the record and not the row
        // number.
        f.grid.TitleClick(0);
        QCOMPARE(f.rs.FieldByName(QStringLiteral("BillCode")).AsString(), QStringLiteral("JH-004"));
        QCOMPARE(f.grid.currentIndex().row(), f.rs.CurrentRow());
    }

    void currentRowIsShared()
    {
        GridFixture f;
        // Binding alone already selects the record set's current row, before anyone has clicked.
        QVERIFY(f.grid.selectionModel()->isRowSelected(0, {}));
        // From the record set to the grid; the selection made in the grid further down goes the
        // other way.
        f.rs.SetCurrentRow(2);
        QVERIFY(f.grid.selectionModel()->isRowSelected(2, {}));
        f.grid.selectRow(3);
        QCOMPARE(f.rs.CurrentRow(), 3);
        QCOMPARE(f.grid.editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(f.grid.selectionBehavior(), QAbstractItemView::SelectRows);
    }

    void emptyGridShowsItsText()
    {
        // Open with a field but without rows: the grid has a column title, and its text appears in
        // the empty body.
        TRecordSet rs;
        rs.CreateDataSet({TFieldDef(QStringLiteral("BillCode"), TFieldKind::Text, QStringLiteral("单据编号"))});
        DataGrid grid;
        grid.resize(400, 200);
        grid.SetRecordSet(&rs);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));

        // Counts the dark pixels where the text is expected, centred and 8 pixels below the top of
        // the viewport. The place is computed here from the grid's font, so a change to where the
        // grid paints its text must be repeated in this function.
        auto textPixels = [&grid] {
            const QImage img = grid.viewport()->grab().toImage();
            const QRect area = QFontMetrics(grid.font())
                                   .boundingRect(img.rect().adjusted(0, 8, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                                                 DataGrid::EmptyText());
            int n = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    if (img.pixelColor(x, y).lightness() < 200)
                        ++n;
            return n;
        };
        // The threshold is loose, as the number of dark pixels varies with the font and its
        // smoothing.
        QVERIFY(textPixels() > 20);
        rs.AppendRow({{QStringLiteral("BillCode"), QStringLiteral("X")}});
        // The cell text "X" stands at the left, outside the measured area, so one row is enough to
        // bring the count to zero.
        QCOMPARE(textPixels(), 0);
    }

    void unreviewedRowsInRed()
    {
        GridFixture f;
        // An invalid value means that the model leaves the text colour to the view, which is how
        // rows that are not red are recognised.
        auto colour = [&](int row) { return f.grid.model()->index(row, 0).data(Qt::ForegroundRole); };
        // The rule is off by default, even for a row whose flag is false.
        QVERIFY(!colour(1).isValid());
        f.grid.SetUnreviewedInRed(true);
        QCOMPARE(colour(1).value<QBrush>().color(), QColor(Qt::red)); // IsSH false
        QVERIFY(!colour(0).isValid());                                  // reviewed
        QVERIFY(!colour(2).isValid());                                  // empty flag
        // The rule follows the record set when it opens again.
        fillDocuments(f.rs);
        QCOMPARE(colour(1).value<QBrush>().color(), QColor(Qt::red));
        // Rows alternate their background, the first one grey.
        QCOMPARE(f.grid.model()->index(0, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(246, 246, 246));
        QCOMPARE(f.grid.model()->index(1, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::white));
    }

    void fontSizeFromTheSettings()
    {
        // The size is a global setting that the grid reads while it is constructed. It is put back
        // before the first check, because a failing QCOMPARE returns at once and would leave 14 to
        // the tests that follow.
        const int keep = gFontSize;
        gFontSize = 14;
        DataGrid grid;
        gFontSize = keep;
        QCOMPARE(grid.font().pointSize(), 14);
        QVERIFY(grid.RowHeight() >= QFontMetrics(grid.font()).height());
    }

    void layoutRoundTrip()
    {
        // Layout files are written below the application folder; a temporary one keeps this test's
        // files apart from the others.
        TempAppFolder app;
        {
            GridFixture f;
            // The two widths are set before the move: code 140, quantity 60. The quantity then
            // shifts from position 2 to 3, where the restored grid is checked for it.
            f.grid.SetColumnWidth(0, 140);
            f.grid.SetColumnWidth(2, 60);
            f.grid.SetColumnVisible(3, false);
            f.grid.MoveColumn(4, 1); // IsSH second
            // Sorts by IsSH, now at position 1, so that the file has a sorted column to record.
            f.grid.TitleClick(1);
            SaveDBGridCol(QStringLiteral("frmCKJH"), &f.grid);
        }
        TIniFile ini(app.file(QStringLiteral("GridDB/frmCKJH.db")));
        QCOMPARE(ini.ReadSections(), QStringList({"DBGridParams"}));
        // An entry starts with the display position and the width; the fourth number tells whether
        // the column is shown. Here that is position 0, width 140, shown.
        QCOMPARE(ini.ReadString(QStringLiteral("DBGridParams"), QStringLiteral("DBGrid.BillCode"), {}),
                 QStringLiteral("0,140,0,1,0,7,0,0,1"));
        // Position 1 with the default width of 100. The third and the fifth number are 1 here and
        // 0 in the other two entries checked, as this is the sorted column.
        QCOMPARE(ini.ReadString(QStringLiteral("DBGridParams"), QStringLiteral("DBGrid.IsSH"), {}),
                 QStringLiteral("1,100,1,1,1,7,0,0,1"));
        // The hidden column is still written, with its position 4 and width, and with 0 as the
        // fourth number.
        QCOMPARE(ini.ReadString(QStringLiteral("DBGridParams"), QStringLiteral("DBGrid.Rate"), {}),
                 QStringLiteral("4,100,0,0,0,7,0,0,1"));
        QCOMPARE(ini.ReadString(QStringLiteral("DBGridParams"), QStringLiteral("(Default)"), {}),
                 QStringLiteral("20,0"));

        GridFixture g;
        // A width that differs from the saved one, so that the 140 found below can only have come
        // from the file.
        g.grid.SetColumnWidth(0, 30);
        GetDBGridCol(QStringLiteral("frmCKJH"), &g.grid);
        QCOMPARE(order(g.grid), QStringList({"BillCode", "IsSH", "BillMoney", "BillQty", "Rate"}));
        QCOMPARE(g.grid.ColumnWidth(0), 140);
        QCOMPARE(g.grid.ColumnWidth(3), 60);
        QVERIFY(!g.grid.ColumnVisible(4));
        QVERIFY(g.grid.ColumnVisible(1));
        QCOMPARE(g.grid.SortColumn(), -1); // sort markers are not restored
        // The restored width has to reach the header as well, not just the grid's own list of
        // columns.
        QCOMPARE(g.grid.horizontalHeader()->sectionSize(g.grid.horizontalHeader()->logicalIndex(0)), 140);
    }

    void firstOpenSetsWidth100()
    {
        TempAppFolder app;
        GridFixture f;
        // Widths from 40 to 44, none of them 100, so a column that the call skipped would be
        // noticed.
        for (int pos = 0; pos < f.grid.ColumnCount(); ++pos)
            f.grid.SetColumnWidth(pos, 40 + pos);
        GetDBGridCol(QStringLiteral("frmNeverSaved"), &f.grid);
        for (int pos = 0; pos < f.grid.ColumnCount(); ++pos)
            QCOMPARE(f.grid.ColumnWidth(pos), 100);
    }

    void nothingWhileTheRecordSetIsClosed()
    {
        TempAppFolder app;
        GridFixture f;
        f.rs.Close();
        f.grid.SetColumnWidth(0, 40);
        // No file exists under this name, so with an open record set this would set all widths to
        // 100 as on a first open. The 40 that remains shows that the call left the grid alone.
        GetDBGridCol(QStringLiteral("frmX"), &f.grid);
        QCOMPARE(f.grid.ColumnWidth(0), 40);
        SaveDBGridCol(QStringLiteral("frmX"), &f.grid);
        // Saving does nothing either while closed; an empty layout must not be written.
        QVERIFY(!QFile::exists(app.file(QStringLiteral("GridDB/frmX.db"))));
    }

    void handEditedLayout_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<QList<bool>>("visible");
        const QList<bool> allShown{true, true, true, true, true};

        // Rate and IsSH missing: they keep their places among the others.
        QTest::newRow("columns missing") << QByteArray("[DBGridParams]\n"
                                                       "DBGrid.BillQty=0,70,0,1,0,7,0,0,1\n"
                                                       "DBGrid.BillMoney=1,80,0,0,0,7,0,0,1\n"
                                                       "DBGrid.BillCode=2,90,0,1,0,7,0,0,1\n")
                                         << QStringList({"BillQty", "BillMoney", "BillCode", "Rate", "IsSH"})
                                         << QList<int>({70, 80, 90, 100, 100})
                                         << QList<bool>({true, false, true, true, true});
        // An entry for a field the grid lacks is passed over, and so is one that belongs to a grid
        // of another name. IsSH moves to the front, the others close up behind it in their old
        // order, and columns without an entry get width 100.
        QTest::newRow("unknown columns and other grids")
            << QByteArray("[DBGridParams]\n"
                          "DBGrid.Gone=0,10,0,0,0,7,0,0,1\n"
                          "DBGridDetail.BillCode=4,10,0,0,0,7,0,0,1\n"
                          "DBGrid.IsSH=0,55,0,1,0,7,0,0,1\n"
                          "(Default)=20,0\n")
            << QStringList({"IsSH", "BillCode", "BillMoney", "BillQty", "Rate"})
            << QList<int>({55, 100, 100, 100, 100}) << allShown;
        // Unreadable or negative numbers are ignored one by one, leaving the column its place and
        // a width of 100. A short entry such as "0,65" still gives position and width, and the
        // column stays shown. The key's letter case does not matter, and position 99, beyond the
        // last column, puts IsSH at the end with width 70, hidden.
        QTest::newRow("values that are not numbers")
            << QByteArray("[DBGridParams]\n"
                          "DBGrid.BillCode=x,abc\n"
                          "DBGrid.BillMoney=,-5,0,1\n"
                          "DBGrid.BillQty=\n"
                          "DBGrid.Rate=0,65\n"
                          "dbgrid.isSH=99,70,0,0\n")
            << QStringList({"Rate", "BillCode", "BillMoney", "BillQty", "IsSH"})
            << QList<int>({65, 100, 100, 100, 70}) << QList<bool>({true, true, true, true, false});
        // A file without the section is treated like a first open: the order stays and all widths
        // are 100.
        QTest::newRow("no section") << QByteArray("[Other]\nA=1\n")
                                    << QStringList({"BillCode", "BillMoney", "BillQty", "Rate", "IsSH"})
                                    << QList<int>({100, 100, 100, 100, 100}) << allShown;
    }

    void handEditedLayout()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, order);
        QFETCH(QList<int>, widths);
        QFETCH(QList<bool>, visible);
        TempAppFolder app;
        app.WriteFile(QStringLiteral("GridDB/frmEdited.db"), file);
        GridFixture f;
        GetDBGridCol(QStringLiteral("frmEdited"), &f.grid);
        // Qualified because the local variable fetched above hides the helper of the same name.
        QCOMPARE(tst_DataGridTest::order(f.grid), order);
        QList<int> w;
        QList<bool> v;
        for (int pos = 0; pos < f.grid.ColumnCount(); ++pos) {
            w << f.grid.ColumnWidth(pos);
            v << f.grid.ColumnVisible(pos);
        }
        QCOMPARE(w, widths);
        QCOMPARE(v, visible);
    }

    void saveReplacesTheSection()
    {
        TempAppFolder app;
        // Prepared with a foreign section and an entry for a column that no longer exists, to tell
        // what a save removes from what it keeps.
        app.WriteFile(QStringLiteral("GridDB/frmOld.db"), "[Keep]\nA=1\n[DBGridParams]\nDBGrid.Gone=0,10,0,1,0,7,0,0,1\n");
        GridFixture f;
        SaveDBGridCol(QStringLiteral("frmOld"), &f.grid);
        TIniFile ini(app.file(QStringLiteral("GridDB/frmOld.db")));
        QVERIFY(!ini.ValueExists(QStringLiteral("DBGridParams"), QStringLiteral("DBGrid.Gone")));
        // One entry for each of the five columns and one named "(Default)".
        QCOMPARE(ini.ReadSection(QStringLiteral("DBGridParams")).size(), 6);
        QCOMPARE(ini.ReadString(QStringLiteral("Keep"), QStringLiteral("A"), {}), QStringLiteral("1"));

        // A layout that cannot be written is given up silently.
        app.WriteFile(QStringLiteral("GridDB/frmDir.db/x"), "x");
        // Writing a file below it has made frmDir.db a folder, so it cannot be opened as a layout
        // file. The test passes if the call simply returns.
        SaveDBGridCol(QStringLiteral("frmDir"), &f.grid);
    }

    void autoColWidth()
    {
        TRecordSet rs;
        rs.CreateDataSet({TFieldDef(QStringLiteral("BillCode"), TFieldKind::Text, QStringLiteral("单据编号")),
                          TFieldDef(QStringLiteral("TheUnit"), TFieldKind::Text, QStringLiteral("单位")),
                          TFieldDef(QStringLiteral("Note"), TFieldKind::Text, QStringLiteral("备注说明文字"))});
        // The unit has blanks around it, which are not counted: eight Chinese characters make 16
        // bytes.
        rs.AppendRow({{QStringLiteral("BillCode"), QStringLiteral("JH-1")},
                      {QStringLiteral("TheUnit"), QStringLiteral(" 张三商贸有限公司  ")},
                      {QStringLiteral("Note"), QStringLiteral("ab")}});
        rs.AppendRow({{QStringLiteral("BillCode"), QStringLiteral("JH-2")}, {QStringLiteral("TheUnit"), QStringLiteral("李四")}});
        DataGrid grid;
        grid.SetRecordSet(&rs); // the current row is the second: its note is empty
        AutoColWidth(&grid);
        // The unit of measure is the width of the digit 0 in the grid's own font. A column is its
        // byte count plus 5 such digits, plus 4 pixels.
        const int w0 = QFontMetrics(grid.font()).horizontalAdvance(u'0');
        // Bytes in the Chinese code page: the title (8) for the code, the
        // longest trimmed value (16) for the unit, 10 for the empty note.
        QCOMPARE(grid.ColumnWidth(0), (8 + 5) * w0 + 4);
        QCOMPARE(grid.ColumnWidth(1), (16 + 5) * w0 + 4);
        // The title of this column has 12 bytes, yet 10 is counted: an empty value in the current
        // row puts 10 in the title's place, and the other row's "ab" is shorter.
        QCOMPARE(grid.ColumnWidth(2), (10 + 5) * w0 + 4);
        // All rows are looked at, but the record set must stay where it was.
        QCOMPARE(rs.CurrentRow(), 1);
    }

    // A character counts its bytes in the Chinese code page: two for Chinese
    // and for the Latin letters and signs GBK has, one for ASCII, for a sign
    // GBK writes in one byte and for each half of a character GBK lacks.
    void autoColWidthCountsCodePageBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("chars");
        QTest::newRow("ASCII") << u"ab12"_s << 4;
        QTest::newRow("Chinese") << u"可口可乐"_s << 8;
        // Two Chinese characters make 4, the blank 1 and "330ml" 5, together 10.
        QTest::newRow("mixed") << u"可乐 330ml"_s << 10;
        QTest::newRow("trimmed") << u"  张三  "_s << 4;
        // The three plain letters count one each and the é two, as GBK has it.
        QTest::newRow("pinyin letter") << u"café"_s << 5;
        QTest::newRow("letter GBK lacks") << u"niño"_s << 4;
        QTest::newRow("euro, one byte") << u"€9.99"_s << 5;
        QTest::newRow("middle dot") << u"王·五"_s << 6;
        // The character is stored as a surrogate pair. Each half counts one, and the two letters
        // bring it to 4.
        QTest::newRow("outside the BMP") << u"😀ok"_s << 4;
    }

    void autoColWidthCountsCodePageBytes()
    {
        QFETCH(QString, text);
        QFETCH(int, chars);
        // AnsiTextWidth counts without building the encoded text; its result has to equal the
        // length that the real encoding would have.
        QCOMPARE(AnsiTextWidth(QStringView(text).trimmed()), int(EncodeGbk(text.trimmed()).size()));
        TRecordSet rs;
        // A title of one byte, so that the value decides the width.
        rs.CreateDataSet({TFieldDef(u"Name"_s, TFieldKind::Text, u"A"_s)});
        rs.AppendRow({{u"Name"_s, text}});
        // This row becomes the current one. Being filled, it keeps the 10 for an empty value out
        // of the calculation, and with one byte it never is the widest.
        rs.AppendRow({{u"Name"_s, u"x"_s}});
        DataGrid grid;
        grid.SetRecordSet(&rs);
        AutoColWidth(&grid);
        const int w0 = QFontMetrics(grid.font()).horizontalAdvance(u'0');
        QCOMPARE(grid.ColumnWidth(0), (chars + 5) * w0 + 4);
    }

    // The report page and the document lists widen the columns of results
    // of tens of thousands of rows: in a blink, not in seconds, with the
    // widest text anywhere counted.
    void autoColWidthOverALargeGrid()
    {
        constexpr int rows = 100'000;
        TRecordSet rs;
        rs.CreateDataSet({TFieldDef(u"SpName"_s, TFieldKind::Text, u"商品名称"_s),
                          TFieldDef(u"SpKg"_s, TFieldKind::Text, u"规格"_s),
                          TFieldDef(u"BillMoney"_s, TFieldKind::Money, u"金额"_s)});
        QList<QVariantList> values;
        // Ordinary names have at most 15 bytes, five Chinese characters and five digits. The
        // specifications repeat every 977 rows, which the sort at the end makes use of.
        for (int r = 0; r < rows; ++r)
            values << QVariantList{u"测试商品%1号"_s.arg(r), u"Type-%1 规格"_s.arg(r % 977),
                                   QVariant::fromValue(Money::FromInt(r))};
        // Placed in the middle, so that looking only at the first, the last or the current rows
        // would miss it. It counts 2 * 11 + 12 = 34.
        values[rows / 2][0] = u"最长的一个商品名称 Extra Long 名字"_s; // 11 Chinese, 12 ASCII
        // The values of each row are taken in the order of the field names given here.
        rs.AppendRows({u"SpName"_s, u"SpKg"_s, u"BillMoney"_s}, values);
        DataGrid grid;
        grid.SetRecordSet(&rs);
        QElapsedTimer clock;
        // Only the widening is timed, not the building of the rows or the binding.
        clock.start();
        AutoColWidth(&grid);
        const qint64 took = clock.elapsed();
        qInfo("widths of %d rows of 3 columns in %lld ms", rows, took);
        const int w0 = QFontMetrics(grid.font()).horizontalAdvance(u'0');
        QCOMPARE(grid.ColumnWidth(0), (2 * 11 + 12 + 5) * w0 + 4);
        // The longest specification ends its number at 976: nine ASCII characters and two Chinese
        // ones of two bytes each, 13 in all.
        QCOMPARE(grid.ColumnWidth(1), (int(u"Type-976 "_s.size()) + 4 + 5) * w0 + 4);
        QCOMPARE(grid.ColumnWidth(2), (int(u"99999.00"_s.size()) + 5) * w0 + 4);
        // Converting each cell's text anew took about two seconds here.
        QVERIFY2(took < 1000, qPrintable(u"%1 ms"_s.arg(took)));

        // Rows stored together sort as rows stored one by one: equal texts
        // together, in the order they came.
        rs.Sort(u"SpKg"_s);
        QCOMPARE(rs.Value(0, u"SpKg"_s).toString(), u"Type-0 规格"_s);
        QCOMPARE(rs.Value(1, u"SpKg"_s).toString(), u"Type-0 规格"_s);
        // The specification "Type-0" belongs to rows 0, 977, 1954 and so on. Second place for
        // number 977 shows that the sort is stable.
        QCOMPARE(rs.Value(1, u"SpName"_s).toString(), u"测试商品977号"_s);
    }

    void clearAndLockAnEditor()
    {
        QDialog form;
        auto* edit = new QLineEdit(QStringLiteral("S00001"), &form);
        auto* memo = new QTextEdit(QStringLiteral("备注"), &form);
        auto* date = new QDateEdit(QDate(2001, 2, 3), &form);
        auto* combo = new QComboBox(&form);
        combo->setEditable(true);
        combo->setEditText(QStringLiteral("个"));
        auto* spin = new QSpinBox(&form);
        spin->setValue(7);
        auto* label = new QLabel(QStringLiteral("商品编号"), &form);
        auto* tabs = new QTabWidget(&form);
        // Has no parent yet; addTab takes it over. The check box on it tests that locking reaches
        // controls nested below a tab page.
        auto* page = new QWidget;
        auto* check = new QCheckBox(page);
        tabs->addTab(page, QStringLiteral("其它"));
        auto* panel = new QFrame(&form);
        auto* save = new QPushButton(QStringLiteral("保存"), panel);
        save->setObjectName(QStringLiteral("btnSave"));
        auto* close = new QPushButton(QStringLiteral("关闭"), panel);
        // Written in capitals on purpose: the buttons that stay usable are recognised by name,
        // whatever the letter case.
        close->setObjectName(QStringLiteral("BTNCLOSE"));
        auto* print = new QPushButton(QStringLiteral("打印"), panel);
        print->setObjectName(QStringLiteral("btnPrint"));

        // Not a form: nothing happens.
        ClearInput(panel);
        // The panel holds the save button, so a lock that accepted any widget would have disabled
        // it.
        LockInput(panel);
        QVERIFY(save->isEnabled());

        // Text fields become empty and dates become today. The combo box and the spin box keep
        // their values.
        ClearInput(&form);
        QVERIFY(edit->text().isEmpty());
        QVERIFY(memo->toPlainText().isEmpty());
        QCOMPARE(date->date(), QDate::currentDate());
        QCOMPARE(combo->currentText(), QStringLiteral("个"));
        QCOMPARE(spin->value(), 7);

        LockInput(&form);
        // Labels are locked as well, and so is the save button.
        for (QWidget* w : QList<QWidget*>{edit, memo, date, combo, spin, label, check, save})
            QVERIFY2(!w->isEnabled(), w->metaObject()->className());
        // Qt disables children together with their parent, so these two checks also show that the
        // panel around the buttons stays enabled.
        QVERIFY(close->isEnabled());
        QVERIFY(print->isEnabled());
        QVERIFY(tabs->isEnabled()); // every page can still be looked at
    }

    void findInGrid_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("columns");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<QPoint>("from"); // (column, row); row -1: before the first cell
        QTest::addColumn<QPoint>("found"); // (-1, -1): nothing

        const QList<int> all = {0, 1, 2};
        // Both have the same value but play different parts: a start before the first cell, and no
        // cell found.
        const QPoint none(-1, -1), start(-1, -1);
        QTest::newRow("all, from the start") << u"钢"_s << all << true << true << start << QPoint(1, 0);
        // The search begins behind the given cell, not at it; otherwise the same match would be
        // found for ever.
        QTest::newRow("all, after a match") << u"钢"_s << all << true << true << QPoint(1, 0) << QPoint(1, 2);
        QTest::newRow("one column, from another") << u"钢"_s << QList<int>{2} << true << true << QPoint(1, 0)
                                                << QPoint(2, 3);
        QTest::newRow("letter case ignored") << u"aBC"_s << QList<int>{2} << true << true << QPoint(2, 0)
                                             << QPoint(2, 1);
        QTest::newRow("text around the typed blanks") << u" 钢笔 "_s << all << true << true << start << QPoint(1, 0);
        // The columns are searched in the order listed. After column 1 of row 0 comes column 0 of
        // the same row, where JH-003 matches; in plain index order the next match would be in row
        // 1.
        QTest::newRow("columns in display order") << u"JH-00"_s << QList<int>{1, 0} << true << true << QPoint(1, 0)
                                                  << QPoint(0, 0);
        QTest::newRow("upwards") << u"钢"_s << all << false << true << QPoint(1, 2) << QPoint(1, 0);
        // Going up from before the first cell continues at the last one, so this case needs
        // wrapping.
        QTest::newRow("upwards from the start") << u"钢"_s << all << false << true << start << QPoint(2, 3);
        QTest::newRow("wraps downwards") << u"钢"_s << all << true << true << QPoint(2, 3) << QPoint(1, 0);
        QTest::newRow("stops at the end") << u"钢"_s << all << true << false << QPoint(2, 3) << none;
        QTest::newRow("wraps upwards") << u"钢"_s << all << false << true << QPoint(1, 0) << QPoint(2, 3);
        QTest::newRow("stops at the top") << u"钢"_s << all << false << false << QPoint(1, 0) << none;
        // With wrapping the search goes full circle and ends with the starting cell itself; the
        // next case, without wrapping, never gets back to it.
        QTest::newRow("the only match found again") << u"橡皮"_s << all << true << true << QPoint(1, 3)
                                                    << QPoint(1, 3);
        QTest::newRow("the only match, no wrap") << u"橡皮"_s << all << true << false << QPoint(1, 3) << none;
        QTest::newRow("nowhere") << u"圆规"_s << all << true << true << start << none;
        // The text is trimmed first. What is left is empty and finds nothing, although an empty
        // text is contained in any cell.
        QTest::newRow("blank text") << u"  "_s << all << true << true << start << none;
        QTest::newRow("no columns") << u"钢"_s << QList<int>() << true << true << start << none;
    }

    void findInGrid()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, columns);
        QFETCH(bool, forward);
        QFETCH(bool, wrap);
        QFETCH(QPoint, from);
        QFETCH(QPoint, found);

        // A plain item model of four rows and three columns: the search works on the model's texts
        // and needs no grid.
        QStandardItemModel model(4, 3);
        const QStringList cells = {u"JH-003"_s, u"钢笔"_s, u"Abc"_s, u"JH-001"_s, u"铅笔"_s, u"abc"_s,
                                   u"JH-002"_s, u"钢尺"_s, QString(),  u"JH-004"_s, u"橡皮"_s, u"ABC钢"_s};
        // The list is written row by row, so entry 11 goes to row 3, column 2.
        for (int i = 0; i < cells.size(); ++i)
            model.setItem(i / 3, i % 3, new QStandardItem(cells[i]));

        TGridFindRequest req{text, columns, forward, wrap};
        // The points are (column, row) while a cell is given as row first, hence y before x. The
        // start (-1, -1) turns into row -1.
        const auto cell = FindInGrid(model, req, TGridCell{from.y(), from.x()});
        QCOMPARE(cell ? QPoint(cell->column, cell->row) : QPoint(-1, -1), found);
    }

    // Ctrl+F on a grid: the dialog's columns, finding in one column and in
    // all shown columns, both directions, the messages.
    void findDialog()
    {
        GridFixture f;
        // Collects the message boxes the dialog raises, so that their texts can be compared and no
        // box is left waiting for an operator.
        ModalDriver boxes;
        f.grid.show();
        QApplication::setActiveWindow(&f.grid);
        f.grid.setFocus();
        // The key and the focus need an active window; without waiting, the shortcut might come
        // too early.
        QVERIFY(QTest::qWaitForWindowActive(&f.grid));
        QTest::keyClick(&f.grid, Qt::Key_F, Qt::ControlModifier);
        TfrmGridFind* dlg = f.grid.FindDialog();
        QVERIFY(dlg);
        QVERIFY(dlg->isVisible());
        QCOMPARE(dlg->windowTitle(), u"查找"_s);
        QStringList items;
        // The entry for all columns comes first, so a shown column stands one place further down
        // than in the grid while no column is hidden.
        for (int i = 0; i < dlg->cbbColumn->count(); ++i)
            items << dlg->cbbColumn->itemText(i);
        QCOMPARE(items, (QStringList{u"所有列"_s, u"单据编号"_s, u"单据金额"_s, u"单据数量"_s, u"Rate"_s, u"审核"_s}));

        // One column, downwards from the current row, going on from the top.
        dlg->edtFind->setText(u"jh-00"_s);
        dlg->cbbColumn->setCurrentIndex(1);
        QList<int> rows;
        // Starts at row 0, whose own code matches too but is passed over: rows 1, 2, 3, then round
        // to 0.
        for (int i = 0; i < 4; ++i) {
            dlg->btnFindNext->click();
            rows << f.rs.CurrentRow();
        }
        QCOMPARE(rows, (QList<int>{1, 2, 3, 0}));
        testing_support::GrabIfAsked(*dlg, u"grid-find.png"_s);
        dlg->rbUp->setChecked(true);
        // Upwards from row 0 there is nothing left, so the search goes on from the bottom, at row
        // 3.
        dlg->btnFindNext->click();
        QCOMPARE(f.rs.CurrentRow(), 3);
        QVERIFY(boxes.shown.isEmpty());

        // All shown columns: the amount as the grid shows it.
        dlg->rbDown->setChecked(true);
        dlg->cbbColumn->setCurrentIndex(0);
        f.rs.SetCurrentRow(0);
        dlg->edtFind->setText(u"99.50"_s);
        dlg->btnFindNext->click();
        // The stored amount is 99.5; "99.50" exists only in the displayed text, so that is what is
        // searched.
        QCOMPARE(f.rs.CurrentRow(), 3);
        QCOMPARE(f.grid.currentIndex().column(), 1);

        // Not found, blank.
        dlg->edtFind->setText(u"JH-009"_s);
        QVERIFY(!dlg->btnFindNextClick());
        // A search without result leaves the current row where the last match put it.
        QCOMPARE(f.rs.CurrentRow(), 3);
        dlg->edtFind->setText(u" "_s);
        QVERIFY(!dlg->btnFindNextClick());
        // One message for each failure, in order. Successful searches have added none.
        QCOMPARE(boxes.messages(), (QStringList{u"找不到“JH-009”。"_s, u"请输入查找内容。"_s}));

        // A hidden column is not searched, and leaves the list on the next show.
        f.grid.SetColumnVisible(0, false);
        dlg->edtFind->setText(u"JH-001"_s);
        QVERIFY(!dlg->btnFindNextClick());
        f.grid.ShowFindDialog();
        // The entry for all columns and the four columns still shown; the list is rebuilt when the
        // dialog is shown again.
        QCOMPARE(dlg->cbbColumn->count(), 5);
        QCOMPARE(dlg->cbbColumn->itemText(1), u"单据金额"_s);
        QCOMPARE(f.grid.FindDialog(), dlg); // one dialog per grid
    }
};

JXC_TEST(DataGridTest)

} // namespace tst_DataGridTest
#include "tst_DataGridTest.moc"
