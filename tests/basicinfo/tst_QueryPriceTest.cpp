// The recent prices: the document's query for one goods and one partner
// over the current month, reviewed and draft documents alike, on both
// engines; the dialog's own re-query over another range keeping the goods
// and partner; picking a row's price, discount and price after discount as
// plain decimal text; nothing picked on an empty grid or when closed; a
// failing query reported as the documents report it.
#include "basicinfo/PickerRules.h"
#include "basicinfo/Unit_QueryPrice.h"
#include "ui/DataGrid.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "support/EngineRows.h"
#include "support/FilledAccountSets.h"
#include "support/Fixtures.h"
#include "support/Grab.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"

#include <QDateEdit>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace tst_QueryPriceTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Purchases of goods G001 from supplier S001 in February and March 2026
// (reviewed and drafts, one on the last day of March), and lines that must
// not show: another supplier, another goods, a sale to the same partner.
void fillDocuments(TAdoConnection& con)
{
    // One document with a single line. The table is that of the header; the lines table follows
    // from it. Prices are kept as decimal text so that Money parses them exactly, without a detour
    // through a binary fraction.
    struct Doc {
        const char16_t *table, *code, *unit, *sp, *man;
        QDate date;
        bool reviewed;
        const char *price, *jk, *jkPrice;
    };
    // The price after discount is stored as written here and not calculated, so the three numbers
    // of a row have to agree by hand: 11 at 0.9 gives 9.9, and 12.25 at 0.8 gives 9.8.
    const Doc docs[] = {
        {u"CKJH", u"JH-1", u"S001", u"G001", u"张三", QDate(2026, 3, 5), true, "12.5", "1", "12.5"},
        {u"CKJH", u"JH-2", u"S001", u"G001", u"李四", QDate(2026, 3, 20), false, "11", "0.9", "9.9"},
        {u"CKJH", u"JH-3", u"S001", u"G001", u"张三", QDate(2026, 2, 10), true, "10", "1", "10"},
        {u"CKJH", u"JH-4", u"S002", u"G001", u"张三", QDate(2026, 3, 10), true, "13", "1", "13"},
        {u"CKJH", u"JH-5", u"S001", u"G002", u"张三", QDate(2026, 3, 12), true, "14", "1", "14"},
        {u"CKJH", u"JH-6", u"S001", u"G001", u"王五", QDate(2026, 3, 31), false, "12.25", "0.8", "9.8"},
        {u"SXCH", u"SX-1", u"S001", u"G001", u"赵六", QDate(2026, 3, 6), true, "20", "1", "20"},
    };
    // Each document becomes a header and a line joined by BillCode. The partner, date and review
    // mark sit in the header, the goods and prices in the line, so the query under test has to
    // combine both.
    for (const Doc& d : docs) {
        const QString header = QString::fromUtf16(d.table);
        // The result is dereferenced without a check, so a table added to the list above must be a
        // kind this lookup knows.
        const auto src = RecentPriceSourceOf(header);
        // The handler's column differs between kinds and is therefore put into the text by name,
        // while the values are bound.
        con.Execute(u"INSERT INTO %1 (BillCode, dDate, UnitCode, %2, IsSH) VALUES (:c, :d, :u, :m, :sh)"_s.arg(
                        header, src->handler),
                    {{u"c"_s, QString::fromUtf16(d.code)},
                     {u"d"_s, d.date.startOfDay()},
                     {u"u"_s, QString::fromUtf16(d.unit)},
                     {u"m"_s, QString::fromUtf16(d.man)},
                     {u"sh"_s, d.reviewed}});
        con.Execute(u"INSERT INTO %1 (BillCode, SH, SpCode, SpQty, SpPrice, JK, JKPrice) "
                    "VALUES (:c, 1, :sp, :q, :p, :jk, :jkp)"_s.arg(src->lines),
                    {{u"c"_s, QString::fromUtf16(d.code)},
                     {u"sp"_s, QString::fromUtf16(d.sp)},
                     {u"q"_s, QVariant::fromValue(Money::FromInt(1))},
                     {u"p"_s, QVariant::fromValue(*Money::Parse(QString::fromLatin1(d.price)))},
                     {u"jk"_s, QVariant::fromValue(*Money::Parse(QString::fromLatin1(d.jk)))},
                     {u"jkp"_s, QVariant::fromValue(*Money::Parse(QString::fromLatin1(d.jkPrice)))}});
    }
}

// Collects the document numbers of the result and sorts them, so a comparison depends on which
// documents were found and not on the order the query gives them.
QStringList numbers(const TRecordSet& rs)
{
    QStringList out;
    for (int r = 0; r < rs.RecordCount(); ++r)
        out << rs.FieldAt(r, u"单据编号"_s).AsString();
    out.sort();
    return out;
}

} // namespace

// The account sets are filled once for the whole class and opened and closed around each data row
// by init and cleanup, which Qt Test calls for every row. The cases only read the documents, so
// one filling serves them all.
class QueryPriceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void recentPrices_data();
    void recentPrices();
    void pickTakesPlainDecimals();
    void nothingPicked();

private:
    void connectTo(const QString& engine);

    // Holds the name of the sets and the function that fills them; the slots below just pass on
    // the steps of its life.
    FilledAccountSets books_{u"jxc_queryprice"_s, fillDocuments};
};

void QueryPriceTest::initTestCase() { books_.FillServer(); }

void QueryPriceTest::cleanupTestCase() { books_.DropServer(); }

void QueryPriceTest::init() { books_.StartCase(); }

void QueryPriceTest::cleanup() { books_.EndCase(); }

// Switches to the server for the pg rows. For another engine name it does nothing, and the case
// keeps the data module that init prepared.
void QueryPriceTest::connectTo(const QString& engine)
{
    if (engine == u"pg"_s) {
        JXC_REQUIRE_PG();
        books_.server.OpenDataModule();
    }
}

// A pair of empty dates means that the dialog's own button is not pressed and the first query's
// result is compared.
void QueryPriceTest::recentPrices_data()
{
    AddEngineColumn();
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QDate>("from"); // the dialog's range; invalid: only the document's month
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("bills");
    struct Case {
        const char* tag;
        QString kind;
        QDate from, to;
        QStringList bills;
    };
    // The ranges include both ends: 1 to 28 February finds JH-3 of the 10th, and a range from 20
    // to 20 March still finds JH-2. A reversed range gives an empty list and no error message.
    const QList<Case> cases = {
        {"the month, reviewed and drafts, last day included", u"CKJH"_s, {}, {}, {u"JH-1"_s, u"JH-2"_s, u"JH-6"_s}},
        {"the sales of the same partner and goods", u"SXCH"_s, {}, {}, {u"SX-1"_s}},
        {"a kind without documents", u"CKTH"_s, {}, {}, {}},
        {"wider range finds earlier documents", u"CKJH"_s, QDate(2026, 2, 1), QDate(2026, 3, 31),
         {u"JH-1"_s, u"JH-2"_s, u"JH-3"_s, u"JH-6"_s}},
        {"earlier month only", u"CKJH"_s, QDate(2026, 2, 1), QDate(2026, 2, 28), {u"JH-3"_s}},
        {"one day", u"CKJH"_s, QDate(2026, 3, 20), QDate(2026, 3, 20), {u"JH-2"_s}},
        {"from after to", u"CKJH"_s, QDate(2026, 3, 31), QDate(2026, 3, 1), {}},
    };
    for (const QString& engine : Engines())
        for (const Case& c : cases)
            EngineRow(engine, c.tag) << c.kind << c.from << c.to << c.bills;
}

// Opens the month as a document would and, where the row has a range, lets the dialog query again
// into the same record set.
void QueryPriceTest::recentPrices()
{
    QFETCH(QString, engine);
    QFETCH(QString, kind);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, bills);
    connectTo(engine);

    ModalDriver driver;
    TfrmQueryPrice frm;
    TRecordSet& rs = dm->dsQryQueryPrice;
    // The document date of 15 March stands for its whole month, so JH-6 of 31 March is found and
    // JH-3 of 10 February is not. The returned condition goes into sWhere, from which the dialog's
    // re-query keeps the goods and the partner.
    frm.sWhere = OpenRecentPrices(rs, dm->ADOCon, *RecentPriceSourceOf(kind), u"G001"_s, u"S001"_s,
                                  QDate(2026, 3, 15));
    // Just the first date is tested, so a data row must give both dates or neither.
    if (from.isValid()) {
        frm.dt1->setDate(from);
        frm.dt2->setDate(to);
        frm.BitBtn1->click();
    }
    // Checked before the numbers, because a failing query is reported in a box; its text then
    // appears as the reason for the failure.
    QVERIFY2(driver.boxTexts().isEmpty(), qPrintable(driver.boxTexts().join(u'\n')));
    QCOMPARE(numbers(rs), bills);
}

// Picks once with the button and once by double click, each time from the record set's current
// row.
void QueryPriceTest::pickTakesPlainDecimals()
{
    ModalDriver driver;
    TfrmQueryPrice frm;
    TRecordSet& rs = dm->dsQryQueryPrice;
    frm.sWhere = OpenRecentPrices(rs, dm->ADOCon, *RecentPriceSourceOf(u"CKJH"_s), u"G001"_s, u"S001"_s,
                                  QDate(2026, 3, 15));
    frm.show();
    GrabIfAsked(frm, u"frmQueryPrice.png"_s);
    // The column must arrive as a date without a time of day, whichever way the engine stores it.
    QCOMPARE(rs.FieldByName(u"业务日期"_s).Kind(), TFieldKind::Date);

    // Moves the current row to the document wanted; the pick has no other way to know it.
    QVERIFY(rs.Locate(u"单据编号"_s, u"JH-1"_s));
    frm.BitBtn2->click();
    QVERIFY(!frm.isVisible());
    QCOMPARE(frm.FstrPrice, u"12.5"_s);
    QCOMPARE(frm.FJK, u"1"_s);
    QCOMPARE(frm.FJKPrice, u"12.5"_s);
    // Picking closes the record set, so the second dialog has to open the query again before it
    // can locate a row.
    QVERIFY(!rs.Active());

    TfrmQueryPrice second;
    second.sWhere = OpenRecentPrices(rs, dm->ADOCon, *RecentPriceSourceOf(u"CKJH"_s), u"G001"_s, u"S001"_s,
                                     QDate(2026, 3, 15));
    QVERIFY(rs.Locate(u"单据编号"_s, u"JH-6"_s));
    second.show();
    // The slot is called directly in place of a mouse event, and the values must follow the same
    // rule as the button's.
    second.DBGridEh1DblClick();
    QCOMPARE(second.FstrPrice, u"12.25"_s);
    QCOMPARE(second.FJK, u"0.8"_s);
    QCOMPARE(second.FJKPrice, u"9.8"_s);
}

// The two blocks share one driver, so the boxes of the first are cleared before those of the
// second are counted.
void QueryPriceTest::nothingPicked()
{
    ModalDriver driver;
    TRecordSet& rs = dm->dsQryQueryPrice;
    {
        // A month without documents: nothing to pick, the dialog stays.
        TfrmQueryPrice frm;
        // January has no documents in the sets, so the query succeeds with zero rows.
        frm.sWhere = OpenRecentPrices(rs, dm->ADOCon, *RecentPriceSourceOf(u"CKJH"_s), u"G001"_s, u"S001"_s,
                                      QDate(2026, 1, 15));
        frm.show();
        QCOMPARE(rs.RecordCount(), 0);
        frm.BitBtn2->click();
        QVERIFY(frm.isVisible());
        QCOMPARE(driver.boxTexts(), QStringList{u"没有数据可选择。"_s});
        QCOMPARE(driver.shown.first().title, u"友情提示"_s);
        // Closed by its window button.
        frm.close();
        QCOMPARE(frm.FstrPrice, QString());
    }
    {
        // A query that fails is reported and leaves nothing picked.
        driver.shown.clear();
        // This dialog is shown without a call to OpenRecentPrices, so its condition was never set
        // and its own query is expected to fail. Only the start of the message is compared, as the
        // rest comes from the failure itself.
        TfrmQueryPrice frm;
        frm.show();
        frm.BitBtn1->click();
        QCOMPARE(driver.boxTexts().size(), 1);
        QVERIFY(driver.boxTexts().first().startsWith(u"查询近期价格失败："_s));
        QCOMPARE(frm.FstrPrice, QString());
    }
}

JXC_TEST(QueryPriceTest)

} // namespace tst_QueryPriceTest
#include "tst_QueryPriceTest.moc"
