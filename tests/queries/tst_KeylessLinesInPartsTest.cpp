// The pages grouped by goods or customer that are read in parts by their
// key (the first keys, then the others, in ranges or not) keep the lines
// without a key: sales lines without a goods code, documents without a
// customer, as a file brought from elsewhere or edited outside the program
// holds them. Read in parts, a page gives the rows of its one statement
// (in its order on SQLite, where their group comes first, and a year's
// rows come before the next year's), the footer
// summed from them, and the statement that stands for the parts (the
// engine's totals, a requery) gives the same again.
#include "core/db/TRecordSet.h"
#include "framework/ReportPage.h"
#include "InOutFixture.h"
#include "FooterChecks.h"
#include "ReportsFixture.h"
#include "support/EngineRows.h"
#include "support/Fixtures.h"
#include "support/TestRegistry.h"

#include <QSqlQuery>
#include <algorithm>
#include <QTest>

namespace tst_KeylessLinesInPartsTest {

using namespace Qt::StringLiterals;
using namespace testing_support;
using namespace footer_checks;
using inout_fixture::AddDoc;
using inout_fixture::AddGoods;
using inout_fixture::M;
using inout_fixture::TRawLine;

namespace {

QDateTime At(int y, int m, int d) { return {QDate(y, m, d), QTime(10, 0)}; }

// Goods G1..G4 and customers C1..C4; purchases, sales and returns around
// March 2026, reviewed and drafts, with lines written "-" stored without
// a goods code and documents without a customer (the customer's
// code NULL) beside ordinary ones. The sale of December 2025 has goods of
// the first part and of the second: the year page over both years shows
// 2025's rows before 2026's.
void AddKeylessLines(TAdoConnection& con)
{
    const char* const goods[][3] = {{"G1", "螺丝", "1.2345"}, {"G2", "螺母", "0.3333"}, {"G3", "垫片", "2"},
                                    {"G4", "弹簧", "0.0007"}};
    for (const auto& g : goods) {
        AddGoods(con, QString::fromUtf8(g[0]), QString::fromUtf8(g[1]), u"5"_s);
        con.Execute(u"UPDATE ZlSpInfo SET SpCosPrice = :p WHERE SpCode = :c"_s,
                    {{u"p"_s, M(QString::fromUtf8(g[2])).toVariant()}, {u"c"_s, QString::fromUtf8(g[0])}});
    }
    for (const char* c : {"C1", "C2", "C3", "C4"})
        con.Execute(u"INSERT INTO ZlCustom (CusCode, CusName) VALUES (:c, :c)"_s, {{u"c"_s, QString::fromLatin1(c)}});
    const auto line = [](const char* code, const char* name, const char* qty, const char* money) {
        return TRawLine{QString::fromUtf8(code), QString::fromUtf8(name), u"M8"_s, u"黑"_s,
                        QString::fromUtf8(qty), QString::fromUtf8(money)};
    };
    AddDoc(con, tkPurchase, u"CKJH-1"_s, At(2026, 3, 2), true,
           {line("G1", "螺丝", "10", "12.345"), line("-", "散装", "2", "1.0001"), line("G3", "垫片", "1", "2")});
    AddDoc(con, tkSale, u"SXCH-1"_s, At(2026, 3, 5), true,
           {line("G1", "螺丝", "2", "3"), line("-", "散装", "1", "0.5"), line("G4", "弹簧", "0.3333", "0.9999")});
    AddDoc(con, tkSale, u"SXCH-2"_s, At(2026, 3, 6), false, {line("-", "散装", "3", "1.5"), line("G2", "螺母", "1", "1")});
    AddDoc(con, tkSale, u"SXCH-3"_s, At(2026, 3, 7), true, {line("G2", "螺母", "1", "0.6667"), line("G3", "垫片", "2", "5")});
    AddDoc(con, tkSale, u"SXCH-4"_s, At(2026, 3, 8), false, {line("G1", "螺丝", "1", "1.5")});
    AddDoc(con, tkSale, u"SXCH-5"_s, At(2025, 12, 20), true, {line("-", "零头", "1", "0.0001"), line("G1", "螺丝", "1", "1"), line("G3", "垫片", "1", "2.5")});
    AddDoc(con, tkSalesReturn, u"SXTH-1"_s, At(2026, 3, 9), true,
           {line("-", "散装", "0.5", "0.25"), line("G1", "螺丝", "1", "1.5")});
    AddDoc(con, tkSalesReturn, u"SXTH-2"_s, At(2026, 3, 10), true, {line("G3", "垫片", "1", "2.5")});
    for (const QString& t : {u"CKJH_2"_s, u"SXCH_2"_s, u"SXTH_2"_s})
        con.Execute(u"UPDATE %1 SET SpCode = NULL WHERE SpCode = '-'"_s.arg(t));
    // SXCH-3, SXCH-4 and SXTH-1 have no customer.
    const char* const customers[][3] = {{"SXCH", "SXCH-1", "C1"}, {"SXCH", "SXCH-2", "C3"}, {"SXCH", "SXCH-5", "C2"},
                                        {"SXTH", "SXTH-2", "C4"}};
    for (const auto& c : customers)
        con.Execute(u"UPDATE %1 SET UnitCode = :u, TheUnit = :u WHERE BillCode = :b"_s.arg(QString::fromLatin1(c[0])),
                    {{u"u"_s, QString::fromLatin1(c[2])}, {u"b"_s, QString::fromLatin1(c[1])}});
}

} // namespace

class KeylessLinesInPartsTest : public QObject {
    Q_OBJECT
    EngineAccountSet db_{u"keylessparts"_s};

private Q_SLOTS:
    void cleanup() { db_.Close(); }

    void partsKeepTheLinesWithoutKey_data()
    {
        AddEngineColumn();
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("kind");
        QTest::addColumn<TReviewState>("review");
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<int>("readers");
        // The key's column; empty: the page cannot show a row without it
        // (the in/out summary meets each goods in the goods list).
        QTest::addColumn<QString>("key");
        const auto all = TReviewState::All, reviewed = TReviewState::Reviewed;
        const QDate march(2026, 3, 1), endOfMarch(2026, 3, 31), december(2025, 12, 1);
        const struct {
            const char* page;
            int kind;
            TReviewState review;
            QDate begin, end;
            const char* key;
        } cases[] = {
            {"TfrmInOutSum", 0, reviewed, march, endOfMarch, ""},
            {"TfrmCountSpCos", 0, reviewed, december, endOfMarch, "商品编码"},
            {"TfrmYearSale", 0, all, QDate(2026, 1, 1), QDate(2026, 12, 31), "商品编码"},
            {"TfrmYearSale", 0, reviewed, QDate(2025, 1, 1), QDate(2026, 12, 31), "商品编码"},
            // Six calendar years: more than the years of a set without the
            // index by the numbers' year.
            {"TfrmYearSale", 0, reviewed, QDate(2021, 1, 1), QDate(2026, 12, 31), "商品编码"},
            {"TfrmYearSale", 1, all, QDate(2026, 1, 1), QDate(2026, 12, 31), "商品编码"},
            {"TfrmCustomSale", 0, all, december, endOfMarch, "客户简码"},
            {"TfrmCustomSale", 0, reviewed, march, endOfMarch, "客户简码"},
            {"TfrmCustomSale", 1, all, march, endOfMarch, "客户简码"},
        };
        for (const QString& e : Engines())
            for (const auto& c : cases)
                for (int readers : {0, 3})
                    EngineRow(e, QString::asprintf("%s kind %d %s %s..%s, %d readers", c.page, c.kind,
                                                   c.review == all ? "all" : "reviewed",
                                                   qPrintable(c.begin.toString(Qt::ISODate)),
                                                   qPrintable(c.end.toString(Qt::ISODate)), readers))
                        << QString::fromLatin1(c.page) << c.kind << c.review << c.begin << c.end << readers
                        << QString::fromUtf8(c.key);
    }
    void partsKeepTheLinesWithoutKey()
    {
        QFETCH(QString, engine);
        QFETCH(QString, page);
        QFETCH(int, kind);
        QFETCH(TReviewState, review);
        QFETCH(QDate, begin);
        QFETCH(QDate, end);
        QFETCH(int, readers);
        QFETCH(QString, key);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        TAdoConnection& con = db_.Open(engine, reports_fixture::Tables() << u"ZlCustom"_s);
        AddKeylessLines(con);
        const TReportDef def = RegisteredReports().value(page)();
        TReportChoices c;
        c.period = {begin, end};
        c.kind = kind;
        c.review = review;
        const QStringList fields = FieldsOf(def), summed = SummedFields(def);

        TRecordSet whole, parts;
        OpenReport(con, whole, def, c);
        // One key in the first part; the others in ranges or in one.
        TReportDef inParts = def;
        inParts.partFirstKeys = 1;
        inParts.restReaders = readers;
        OpenReportFirstRows(con, parts, inParts, c, 1);
        QVERIFY(parts.CommandText().contains(u":gs"_s));
        parts.FetchAll();

        const QStringList b = RowsInOrder(whole, fields);
        QVERIFY(b.size() > 1);
        if (!key.isEmpty()) {
            const qsizetype at = fields.indexOf(key);
            QVERIFY(std::any_of(b.cbegin(), b.cend(), [&](const QString& r) { return r.split(u'|')[at] == u"∅"_s; }));
        }
        // The server gives its groups in no order.
        const auto inOrder = [&](QStringList rows) {
            if (engine == u"pg"_s)
                rows.sort();
            return rows;
        };
        const QStringList a = RowsInOrder(parts, fields);
        QStringList sortedA = a, sortedB = b;
        sortedA.sort();
        sortedB.sort();
        QCOMPARE(sortedA, sortedB);
        QCOMPARE(inOrder(a), inOrder(b));
        const QStringList footer = Shown(whole.Totals(summed));
        QCOMPARE(Shown(parts.Totals(summed)), footer);
        QCOMPARE(Shown(EngineTotals(con, parts, summed)), footer);
        parts.Requery();
        parts.FetchAll();
        QCOMPARE(inOrder(RowsInOrder(parts, fields)), inOrder(a));
    }
};

JXC_TEST(KeylessLinesInPartsTest)

} // namespace tst_KeylessLinesInPartsTest
#include "tst_KeylessLinesInPartsTest.moc"
