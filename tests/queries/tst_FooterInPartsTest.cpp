// The in/out summary and the goods profit read the rest of their goods in
// ranges at once, each on a connection of its own, on both engines: the
// rows are those of the page's one statement (in its order on SQLite),
// and the footer's count and sums, taken from the rows, are those the
// engine gives over that statement, to the last ten-thousandth. The data
// is awkward on purpose: goods without movement, returns of every kind,
// stock below zero, part quantities whose cost rounds, a goods whose lines
// spell it in other letters and name it twice, lines of goods gone from
// the goods list (one sorting before every goods, one after), drafts, and
// a period from the middle of a month to the last second of its end.
#include "core/db/TRecordSet.h"
#include "framework/ReportPage.h"
#include "InOutFixture.h"
#include "FooterChecks.h"
#include "ReportsFixture.h"
#include "support/EngineRows.h"
#include "support/Fixtures.h"
#include "support/TestRegistry.h"

#include <QSqlQuery>
#include <QTest>

namespace tst_FooterInPartsTest {

using namespace Qt::StringLiterals;
using namespace testing_support;
using namespace footer_checks;
using inout_fixture::AddDoc;
using inout_fixture::AddGoods;
using inout_fixture::M;
using inout_fixture::TRawLine;

namespace {

QDateTime At(int y, int m, int d, int h = 0, int min = 0, int s = 0) { return {QDate(y, m, d), QTime(h, min, s)}; }

// Eleven goods G01..G11 (G04 never moves, G05's stock is below zero),
// each with its cost, and documents of the seven kinds around and in
// 2026-03-15 .. 2026-09-14. With two keys in the first part and three
// ranges, the ranges begin at G03, G06 and G09: G06's lines spell it
// "g06" as well.
void AddGoodsAndMoves(TAdoConnection& con)
{
    const struct {
        const char* code;
        const char* name;
        const char* count;
        const char* cost;
    } goods[] = {{"G01", "螺丝", "12", "1.2345"},   {"G02", "螺母", "0.5", "0.3333"}, {"G03", "垫片", "7", "2"},
                 {"G04", "无动", "3", "1"},         {"G05", "缺货", "-3.5", "10.0001"}, {"G06", "边界", "4", "1.5"},
                 {"G07", "改名", "1", "0.0007"},    {"G08", "其它", "0", "5"},       {"G09", "九号", "2", "3.3333"},
                 {"G10", "十号", "9", "0.9999"},    {"G11", "十一", "1", "0"}};
    for (const auto& g : goods) {
        AddGoods(con, QString::fromUtf8(g.code), QString::fromUtf8(g.name), QString::fromUtf8(g.count));
        con.Execute(u"UPDATE ZlSpInfo SET SpCosPrice = :p WHERE SpCode = :c"_s,
                    {{u"p"_s, M(QString::fromUtf8(g.cost)).toVariant()}, {u"c"_s, QString::fromUtf8(g.code)}});
    }
    const auto line = [](const char* code, const char* name, const char* qty, const char* money) {
        return TRawLine{QString::fromUtf8(code), QString::fromUtf8(name), u"M8"_s, u"黑"_s,
                        QString::fromUtf8(qty), QString::fromUtf8(money)};
    };
    AddDoc(con, tkPurchase, u"CKJH-1"_s, At(2026, 3, 15), true,
           {line("G01", "螺丝", "10", "10.001"), line("G03", "垫片", "2.5", "5"), line("g06", "边界", "1", "1.5"),
            line("G09", "九号", "3", "9.9999"), line("A00", "旧货", "1", "1")});
    AddDoc(con, tkPurchase, u"CKJH-2"_s, At(2026, 3, 14, 23, 59, 59), true, {line("G01", "螺丝", "5", "5")});
    AddDoc(con, tkPurchase, u"CKJH-3"_s, At(2026, 4, 1), false, {line("G02", "螺母", "100", "100")});
    AddDoc(con, tkPurchaseReturn, u"CKTH-1"_s, At(2026, 5, 10), true, {line("G01", "螺丝", "1", "1.0001")});
    AddDoc(con, tkSale, u"SXCH-1"_s, At(2026, 6, 1), true,
           {line("G02", "螺母", "0.3333", "0.9999"), line("G05", "缺货", "20", "250"), line("G06", "边界", "2", "3.6"),
            line("G07", "改名", "0.0003", "0.01"), line("G10", "十号", "0.0003", "0.0005"),
            line("G99", "旧货", "1", "2")});
    AddDoc(con, tkSale, u"SXCH-2"_s, At(2026, 9, 14, 23, 59, 59), true,
           {line("G07", "旧名", "1", "1.5"), line("g06", "边界", "0.5", "0.75")});
    AddDoc(con, tkSale, u"SXCH-3"_s, At(2026, 9, 15), true, {line("G01", "螺丝", "1", "1")});
    AddDoc(con, tkSalesReturn, u"SXTH-1"_s, At(2026, 6, 2), true,
           {line("G05", "缺货", "2", "25"), line("G02", "螺母", "0.1111", "0.3333"),
            line("G10", "十号", "0.0001", "0.0002")});
    AddDoc(con, tkStockIn, u"SPRK-1"_s, At(2026, 7, 1), true,
           {line("G08", "其它", "4", "20"), line("G11", "十一", "1", "0")});
    AddDoc(con, tkStockOut, u"SPCK-1"_s, At(2026, 7, 2), true, {line("G08", "其它", "1", "5")});
    AddDoc(con, tkStocktaking, u"KCPD-1"_s, At(2026, 8, 1), true,
           {line("G03", "垫片", "-1", "0"), line("G05", "缺货", "0.5", "0")});
}

} // namespace

class FooterInPartsTest : public QObject {
    Q_OBJECT
    EngineAccountSet db_{u"footerinparts"_s};

private Q_SLOTS:
    void cleanup() { db_.Close(); }

    void footerOfTheRows_data()
    {
        AddEngineColumn();
        QTest::addColumn<QString>("page");
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<QDate>("end");
        for (const QString& e : Engines())
            for (const char* page : {"TfrmInOutSum", "TfrmCountSpCos"}) {
                EngineRow(e, QString::asprintf("%s from mid-March", page))
                    << QString::fromLatin1(page) << QDate(2026, 3, 15) << QDate(2026, 9, 14);
                EngineRow(e, QString::asprintf("%s two years", page))
                    << QString::fromLatin1(page) << QDate(2025, 1, 1) << QDate(2026, 12, 31);
            }
    }
    void footerOfTheRows()
    {
        QFETCH(QString, engine);
        QFETCH(QString, page);
        QFETCH(QDate, begin);
        QFETCH(QDate, end);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        TAdoConnection& con = db_.Open(engine, reports_fixture::Tables());
        AddGoodsAndMoves(con);
        const TReportDef def = RegisteredReports().value(page)();
        QVERIFY(def.restReaders > 1);
        TReportChoices c;
        c.period = {begin, end};
        const QStringList fields = FieldsOf(def), summed = SummedFields(def);

        TRecordSet whole, parts;
        OpenReport(con, whole, def, c);
        TReportDef inRanges = def;
        inRanges.partFirstKeys = 2;
        inRanges.restReaders = 3;
        OpenReportFirstRows(con, parts, inRanges, c, 1);
        parts.FetchAll();

        QStringList a = RowsInOrder(parts, fields), b = RowsInOrder(whole, fields);
        QVERIFY(b.size() > 6);
        if (engine == u"pg"_s) {
            a = CaseFolded(a);
            b = CaseFolded(b);
        }
        QCOMPARE(a, b);

        const TRecordSet::TTotals footer = parts.Totals(summed);
        QCOMPARE(footer.count, qint64(parts.RecordCount()));
        QCOMPARE(Shown(footer), Shown(EngineTotals(con, whole, summed)));
    }
};

JXC_TEST(FooterInPartsTest)

} // namespace tst_FooterInPartsTest
#include "tst_FooterInPartsTest.moc"
