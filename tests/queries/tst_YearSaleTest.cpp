// The year page's statement against the one built from its sources alone
// (the grouping of the year's lines by way of their documents), on both
// engines and both kinds: the same rows in the same order, the same
// footer (the texts compared without regard to letter case, the shown
// spelling of a group being any of its own). The lines hold the cases where the two could part: a goods code
// and a name each stored in two letter cases, a goods renamed between two
// sales, part quantities, NULL texts, a draft, documents on the first and
// the last moment of the year and just outside it, lines whose document
// number is spelt in another letter case, returns.
#include "core/db/AccountSetUpgrade.h"
#include "core/db/Money.h"
#include "core/db/Schema.h"
#include "core/db/TRecordSet.h"
#include "framework/ReportPage.h"
#include "queries/SalesReports.h"
#include "support/EngineRows.h"
#include "support/Fixtures.h"
#include "support/TestRegistry.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTest>
#include <tuple>

namespace tst_YearSaleTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

QVariant M(const char* text) { return Money::Parse(QString::fromLatin1(text)).value().toVariant(); }

// A text of the line, or NULL for nullptr.
QVariant T(const char* text) { return text ? QVariant(QString::fromUtf8(text)) : QVariant(QMetaType(QMetaType::QString)); }

struct Line {
    const char *code, *name, *kg, *color, *unit, *qty, *money;
};

void AddDocument(TAdoConnection& con, const QString& table, const QString& billCode, const QDateTime& date,
                 const QString& unit, int reviewed, std::initializer_list<Line> lines)
{
    con.Execute(u"INSERT INTO %1 (BillCode, dDate, UnitCode, SXMan, IsSH) VALUES (:c, :d, :u, '张三', :s)"_s.arg(table),
                {{u"c"_s, billCode}, {u"d"_s, date}, {u"u"_s, unit}, {u"s"_s, reviewed}});
    int sh = 0;
    for (const Line& l : lines)
        con.Execute(u"INSERT INTO %1_2 (BillCode, SH, SpCode, SpName, SpKg, SpColor, SpDw, SpQty, SpMoney) "
                    "VALUES (:c, :sh, :g, :n, :k, :co, :dw, :q, :m)"_s.arg(table),
                    {{u"c"_s, billCode}, {u"sh"_s, ++sh}, {u"g"_s, T(l.code)}, {u"n"_s, T(l.name)}, {u"k"_s, T(l.kg)},
                     {u"co"_s, T(l.color)}, {u"dw"_s, T(l.unit)}, {u"q"_s, M(l.qty)}, {u"m"_s, M(l.money)}});
}

QDateTime At(int y, int m, int d, int h = 0, int min = 0, int s = 0) { return {QDate(y, m, d), QTime(h, min, s)}; }

void AddLines(TAdoConnection& con)
{
    const QString sale = u"SXCH"_s, ret = u"SXTH"_s;
    AddDocument(con, sale, u"X1"_s, At(2026, 1, 1), u"C1"_s, 1,
                {{"G1", "Cola", "K1", "红", "瓶", "1.5", "7.5"},
                 {"g1", "cola", "K1", "红", "瓶", "2", "10"},
                 {"G2", "雪碧", "K2", nullptr, "瓶", "0.0001", "0.0003"},
                 {"G3", nullptr, nullptr, nullptr, nullptr, "3", "9.9999"}});
    AddDocument(con, sale, u"X2"_s, At(2026, 6, 30, 13, 5), u"C2"_s, 1,
                {{"G1", "COLA", "k1", "红", "瓶", "4.25", "21.25"},
                 {"G2", "雪碧（新）", "K2", nullptr, "瓶", "1", "3"},
                 {"G3", nullptr, nullptr, nullptr, nullptr, "1", "3.3333"},
                 {"G4", "Ab", "", "白", "箱", "1", "1"},
                 {"G4", "aB", "", "白", "箱", "2", "2"}});
    // X3 has a line more below, its number spelt in lower case.
    AddDocument(con, sale, u"X3"_s, At(2026, 12, 31, 23, 59, 59), u"C1"_s, 1,
                {{"G2", "雪碧", "K2", nullptr, "瓶", "5", "15"}, {"G5", "果汁", "K5", "橙", "瓶", "1", "4"}});
    AddDocument(con, sale, u"X4"_s, At(2026, 3, 3), u"C1"_s, 0, {{"G1", "Cola", "K1", "红", "瓶", "100", "500"}});
    AddDocument(con, sale, u"X5"_s, At(2025, 12, 31, 23, 59, 59), u"C1"_s, 1, {{"G1", "Cola", "K1", "红", "瓶", "7", "35"}});
    AddDocument(con, sale, u"X6"_s, At(2027, 1, 1), u"C1"_s, 1, {{"G1", "Cola", "K1", "红", "瓶", "8", "40"}});
    AddDocument(con, sale, u"x7"_s, At(2025, 5, 5), u"C2"_s, 1, {{"G2", "雪碧", "K2", nullptr, "瓶", "2", "6"}});
    // Spelt in another case than its document of the year before.
    con.Execute(u"INSERT INTO SXCH_2 (BillCode, SH, SpCode, SpName, SpKg, SpColor, SpDw, SpQty, SpMoney) "
                "VALUES ('X7', 2, 'G1', 'Cola', 'K1', '红', '瓶', :q, :m)"_s,
                {{u"q"_s, M("6")}, {u"m"_s, M("30")}});
    AddDocument(con, ret, u"R1"_s, At(2026, 2, 2), u"C1"_s, 1,
                {{"G1", "cola", "K1", "红", "瓶", "0.5", "2.5"}, {"G1", "Cola", "K1", "红", "瓶", "1", "5"},
                 {"G3", nullptr, nullptr, nullptr, nullptr, "1", "3.3333"}});
    AddDocument(con, ret, u"R2"_s, At(2026, 11, 1), u"C2"_s, 0, {{"G5", "果汁", "K5", "橙", "瓶", "1", "4"}});
    AddDocument(con, ret, u"R3"_s, At(2025, 8, 8), u"C1"_s, 1, {{"g1", "COLA", "k1", "红", "瓶", "2", "10"}});
    con.Execute(u"INSERT INTO SXCH_2 (BillCode, SH, SpCode, SpName, SpKg, SpColor, SpDw, SpQty, SpMoney) "
                "VALUES ('x3', 3, 'G5', '果汁', 'K5', '橙', '瓶', :q, :m)"_s,
                {{u"q"_s, M("0.5")}, {u"m"_s, M("2")}});
    // A line whose document is gone names no document in either form.
    con.Execute(u"INSERT INTO SXCH_2 (BillCode, SH, SpCode, SpName, SpQty, SpMoney) VALUES ('X9', 1, 'G1', 'Cola', :q, :m)"_s,
                {{u"q"_s, M("9")}, {u"m"_s, M("9")}});
}

TReportChoices Choices(QDate begin, QDate end, int kind, TReviewState review,
                       const QMap<QString, QString>& filters = {})
{
    TReportChoices c;
    c.period = {begin, end};
    c.kind = kind;
    c.review = review;
    c.filters = filters;
    return c;
}

// The rows in the order read, each column as the record set reads it (the
// texts in lower case), and
// the footer's count and sums as the page takes them from the rows.
QStringList ReadLowered(TAdoConnection& con, const TReportDef& def, const TReportChoices& choices)
{
    TRecordSet rs;
    OpenReport(con, rs, def, choices);
    const QStringList fields{u"年份"_s, u"商品编码"_s, u"商品名称"_s, u"规格型号"_s, u"颜色"_s, u"单位"_s,
                             u"总销售数量"_s, u"总销售金额"_s};
    QStringList out;
    Money qty = Money::FromRaw(0), money = Money::FromRaw(0);
    for (int r = 0; r < rs.RecordCount(); ++r) {
        QStringList cells;
        for (const QString& f : fields) {
            const TField field = rs.FieldAt(r, f);
            cells << (field.IsNull() ? u"∅"_s : field.AsString());
        }
        qty = qty + rs.FieldAt(r, u"总销售数量"_s).AsMoney();
        money = money + rs.FieldAt(r, u"总销售金额"_s).AsMoney();
        out << cells.join(u'|');
    }
    for (QString& row : out)
        row = row.toLower();
    out << u"footer %1 %2 %3"_s.arg(rs.RecordCount()).arg(qty.ToString(), money.ToString());
    return out;
}

// The rows in the order read, each column as the record set reads it.
QStringList ReadExact(TAdoConnection& con, const TReportDef& def, const TReportChoices& choices)
{
    TRecordSet rs;
    OpenReport(con, rs, def, choices);
    QStringList out;
    for (int r = 0; r < rs.RecordCount(); ++r) {
        QStringList cells;
        for (const QString& f : rs.FieldNames()) {
            const TField field = rs.FieldAt(r, f);
            cells << (field.IsNull() ? u"∅"_s : field.AsString());
        }
        out << cells.join(u'|');
    }
    return out;
}

// Every row of the page's result, each column as the record set reads it
// and lowered, in sorted order (the month pages promise no order).
QStringList ReadSorted(TAdoConnection& con, const TReportDef& def, const TReportChoices& choices)
{
    TRecordSet rs;
    OpenReport(con, rs, def, choices);
    rs.FetchAll();
    QStringList out;
    for (int r = 0; r < rs.RecordCount(); ++r) {
        QStringList cells;
        for (const QString& f : rs.FieldNames()) {
            const TField field = rs.FieldAt(r, f);
            cells << (field.IsNull() ? u"∅"_s : field.AsString().toLower());
        }
        out << cells.join(u'|');
    }
    out.sort();
    return out;
}

// `def` with its members reading the lines by the plain join of the
// documents and their lines, without a statement of the page's own.
TReportDef PlainJoin(TReportDef def)
{
    def.query = nullptr;
    for (TReportSource& s : def.sources)
        s.documents.clear();
    for (TReportKind& k : def.kinds)
        for (TReportSource& s : k.sources)
            s.documents.clear();
    for (TReportGrouping& g : def.groupings)
        g.documents.clear();
    return def;
}

const QStringList kSalesTables{u"SXCH"_s, u"SXCH_2"_s, u"SXTH"_s, u"SXTH_2"_s, u"ZlSpInfo"_s};

} // namespace

class YearSaleTest : public QObject {
    Q_OBJECT
    EngineAccountSet db_{u"yearsale"_s};

private Q_SLOTS:
    void cleanup() { db_.Close(); }

    void sameAsByDocuments_data()
    {
        AddEngineColumn();
        QTest::addColumn<TReportChoices>("choices");
        QTest::addColumn<int>("rows");
        const QDate y1(2026, 1, 1), y2(2026, 12, 31);
        const auto reviewed = TReviewState::Reviewed, all = TReviewState::All, drafts = TReviewState::Unreviewed;
        for (const QString& en : Engines()) {
            EngineRow(en, "year reviewed") << Choices(y1, y2, 0, reviewed) << 6;
            EngineRow(en, "year with drafts") << Choices(y1, y2, 0, all) << 6;
            EngineRow(en, "drafts") << Choices(y1, y2, 0, drafts) << 1;
            EngineRow(en, "returns") << Choices(y1, y2, 1, all) << 3;
            EngineRow(en, "part of the year") << Choices(QDate(2026, 6, 30), y2, 0, reviewed) << 6;
            EngineRow(en, "partner") << Choices(y1, y2, 0, reviewed, {{u"cbbUnit"_s, u"C2)乙"_s}}) << 4;
            EngineRow(en, "goods code other case") << Choices(y1, y2, 0, all, {{u"cbbSpCode"_s, u" g1 "_s}}) << 1;
            EngineRow(en, "goods and partner")
                << Choices(y1, y2, 0, reviewed, {{u"cbbSpCode"_s, u"G2"_s}, {u"cbbUnit"_s, u"C1)甲"_s}}) << 1;
            EngineRow(en, "name and model")
                << Choices(y1, y2, 0, reviewed, {{u"cbbSpName"_s, u"cola"_s}, {u"cbbSpKg"_s, u"K1"_s}}) << 1;
            EngineRow(en, "two years") << Choices(QDate(2025, 1, 1), y2, 0, reviewed) << 8;
            EngineRow(en, "three years, the first empty, two in part")
                << Choices(QDate(2024, 3, 1), QDate(2026, 6, 30), 0, all) << 7;
            EngineRow(en, "returns over two years, filtered")
                << Choices(QDate(2025, 1, 1), QDate(2027, 12, 31), 1, all, {{u"cbbSpCode"_s, u"g1"_s}}) << 2;
            EngineRow(en, "start after end") << Choices(y2, y1, 0, reviewed) << 0;
            EngineRow(en, "empty year") << Choices(QDate(2024, 1, 1), QDate(2024, 12, 31), 0, all) << 0;
        }
    }

    void sameAsByDocuments()
    {
        QFETCH(QString, engine);
        QFETCH(TReportChoices, choices);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        TAdoConnection& con = db_.Open(engine, {u"SXCH"_s, u"SXCH_2"_s, u"SXTH"_s, u"SXTH_2"_s});
        AddLines(con);
        const TReportDef def = SalesByPeriodReport(TSalesPeriod::Year);
        // The statement from the sources; on the server, where the page's
        // own gives its rows in the goods' order, in that order too.
        TReportDef byDocuments = def;
        byDocuments.query = [own = def.query](const TReportDef& d, const TReportChoices& c,
                                              const SqlDialect& dialect) -> std::optional<TReportSql> {
            TReportDef plain = d;
            plain.query = nullptr;
            TReportSql q = ReportQuery(plain, c, dialect);
            if (dialect.Engine() == TEngine::Server && own(d, c, dialect))
                q.sql = u"SELECT * FROM ("_s + q.sql +
                        u") o ORDER BY \"年份\", \"商品编码\", \"商品名称\", \"规格型号\", \"单位\", \"颜色\""_s;
            return q;
        };
        const QStringList got = ReadLowered(con, def, choices);
        QCOMPARE(got, ReadLowered(con, byDocuments, choices));
        QFETCH(int, rows);
        QCOMPARE(got.size() - 1, rows);
    }

    // The hand-worked year: the two spellings of G1 and of G4 are one row
    // each, the renamed G2 two rows, the NULL texts of G3 one; the draft,
    // the documents outside the year and the line without its document are
    // left out, the line spelt as X3 kept.
    void handWorked_data()
    {
        AddEngineRows();
    }

    void handWorked()
    {
        QFETCH(QString, engine);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        TAdoConnection& con = db_.Open(engine, {u"SXCH"_s, u"SXCH_2"_s, u"SXTH"_s, u"SXTH_2"_s});
        AddLines(con);
        QStringList rows = ReadLowered(con, SalesByPeriodReport(TSalesPeriod::Year),
                                       Choices(QDate(2026, 1, 1), QDate(2026, 12, 31), 0, TReviewState::Reviewed));
        const QString footer = rows.takeLast();
        QCOMPARE(rows, (QStringList{u"2026|g1|cola|k1|红|瓶|7.75|38.75"_s, u"2026|g2|雪碧|k2|∅|瓶|5.0001|15.0003"_s,
                                    u"2026|g2|雪碧（新）|k2|∅|瓶|1|3"_s, u"2026|g3|∅|∅|∅|∅|4|13.3332"_s,
                                    u"2026|g4|ab||白|箱|3|3"_s, u"2026|g5|果汁|k5|橙|瓶|1.5|6"_s}));
        QCOMPARE(footer, u"footer 6 22.2501 79.0835"_s);
    }

    // On SQLite a group shows the spelling of its first line in the order
    // of the goods index (the least document number, then quantity and
    // amount) among the period's: the rows as the user saw them, letter
    // case and all, whatever the lines stored before or after the period.
    void fileSpellingOfTheFirstLine_data()
    {
        QTest::addColumn<bool>("drawn");
        QTest::addColumn<TReportChoices>("choices");
        QTest::addColumn<QStringList>("rows");
        const QDate y2(2026, 12, 31);
        const auto reviewed = TReviewState::Reviewed, all = TReviewState::All;
        // The numbers as the program draws them (the kind's prefix and the
        // day it was drawn): the year's documents of one number-year, or,
        // with X3 numbered on the second day of the year after, of two.
        for (bool drawn : {false, true})
            for (const auto& [name, choices, rows] : std::initializer_list<std::tuple<const char*, TReportChoices, QStringList>>{
                     {"the year", Choices(QDate(2026, 1, 1), y2, 0, reviewed),
                      QStringList{u"2026|∅|Loose|∅|∅|∅|1|0.5"_s, u"2026|G1|Cola|K1|红|瓶|7.75|38.75"_s,
                                  u"2026|G2|雪碧|K2|∅|瓶|5.0001|15.0003"_s, u"2026|G2|雪碧（新）|K2|∅|瓶|1|3"_s,
                                  u"2026|G3|∅|∅|∅|∅|4|13.3332"_s, u"2026|G4|Ab||白|箱|3|3"_s, u"2026|G5|果汁|K5|橙|瓶|1.5|6"_s}},
                     {"from the last day of June", Choices(QDate(2026, 6, 30), y2, 0, all),
                      QStringList{u"2026|∅|Loose|∅|∅|∅|1|0.5"_s, u"2026|G1|COLA|k1|红|瓶|4.25|21.25"_s,
                                  u"2026|G2|雪碧|K2|∅|瓶|5|15"_s, u"2026|G2|雪碧（新）|K2|∅|瓶|1|3"_s, u"2026|G3|∅|∅|∅|∅|1|3.3333"_s,
                                  u"2026|G4|Ab||白|箱|3|3"_s, u"2026|G5|果汁|K5|橙|瓶|1.5|6"_s}},
                     {"from mid-December the year before", Choices(QDate(2025, 12, 18), y2, 0, reviewed),
                      QStringList{u"2025|∅|loose|∅|∅|∅|1|0.5"_s, u"2025|G1|Cola|K1|红|瓶|7|35"_s,
                                  u"2026|∅|Loose|∅|∅|∅|1|0.5"_s, u"2026|G1|Cola|K1|红|瓶|7.75|38.75"_s,
                                  u"2026|G2|雪碧|K2|∅|瓶|5.0001|15.0003"_s, u"2026|G2|雪碧（新）|K2|∅|瓶|1|3"_s,
                                  u"2026|G3|∅|∅|∅|∅|4|13.3332"_s, u"2026|G4|Ab||白|箱|3|3"_s, u"2026|G5|果汁|K5|橙|瓶|1.5|6"_s}},
                     {"returns over two years", Choices(QDate(2025, 1, 1), y2, 1, all),
                      QStringList{u"2025|g1|COLA|k1|红|瓶|-2|-10"_s, u"2026|G1|cola|K1|红|瓶|-1.5|-7.5"_s,
                                  u"2026|G3|∅|∅|∅|∅|-1|-3.3333"_s, u"2026|G5|果汁|K5|橙|瓶|-1|-4"_s}}}) {
                QTest::newRow(qPrintable(QString::fromUtf8(name) + (drawn ? u", numbers as drawn"_s : QString())))
                    << drawn << choices << rows;
            }
    }

    void fileSpellingOfTheFirstLine()
    {
        QFETCH(bool, drawn);
        QFETCH(TReportChoices, choices);
        QFETCH(QStringList, rows);
        TAdoConnection& con = db_.Open(u"sqlite"_s, {u"SXCH"_s, u"SXCH_2"_s, u"SXTH"_s, u"SXTH_2"_s});
        AddLines(con);
        // Lines without a goods code: their group comes first.
        con.Execute(u"INSERT INTO SXCH_2 (BillCode, SH, SpName, SpQty, SpMoney) VALUES ('X2', 9, 'Loose', :q, :m), "
                    "('X5', 2, 'loose', :q, :m)"_s,
                    {{u"q"_s, M("1")}, {u"m"_s, M("0.5")}});
        if (drawn) {
            // Each spelling its own: x3 and x7 stay in lower case.
            static const char* const numbers[][2] = {
                {"X1", "SX.20260101-00001"}, {"X2", "SX.20260630-00001"}, {"X3", "SX.20270102-00001"},
                {"x3", "sx.20270102-00001"}, {"X4", "SX.20260303-00001"}, {"X5", "SX.20251231-00001"},
                {"X6", "SX.20270101-00001"}, {"x7", "sx.20250505-00001"}, {"X7", "SX.20250505-00001"},
                {"X9", "SX.20260101-00009"}, {"R1", "ST.20260202-00001"}, {"R2", "ST.20261101-00001"},
                {"R3", "ST.20250808-00001"}};
            for (const QString& t : {u"SXCH"_s, u"SXCH_2"_s, u"SXTH"_s, u"SXTH_2"_s})
                for (const auto& n : numbers)
                    con.Execute(u"UPDATE %1 SET BillCode = :n WHERE BillCode = :o COLLATE BINARY"_s.arg(t),
                                {{u"n"_s, QString::fromLatin1(n[1])}, {u"o"_s, QString::fromLatin1(n[0])}});
        }
        QCOMPARE(ReadExact(con, SalesByPeriodReport(TSalesPeriod::Year), choices), rows);
    }

    // A file set of the version before the lines' index by the year of
    // their numbers reads the year along the goods index (so does one its
    // upgrade cannot write); upgraded, it has the index and the page the
    // same rows, letter case and all, and the footer's sums.
    void fileSetOfTheVersionBefore()
    {
        TAdoConnection& con = db_.Open(u"sqlite"_s, {u"SXCH"_s, u"SXCH_2"_s, u"SXTH"_s, u"SXTH_2"_s});
        AddLines(con);
        const TReportDef def = SalesByPeriodReport(TSalesPeriod::Year);
        const TReportChoices periods[] = {
            Choices(QDate(2026, 1, 1), QDate(2026, 12, 31), 0, TReviewState::Reviewed),
            Choices(QDate(2025, 12, 18), QDate(2026, 12, 31), 0, TReviewState::All),
            Choices(QDate(2025, 1, 1), QDate(2026, 12, 31), 1, TReviewState::All)};
        const auto read = [&] {
            QStringList out;
            for (const TReportChoices& c : periods)
                out << ReadExact(con, def, c) << ReadLowered(con, def, c).constLast();
            return out;
        };
        const auto byNumberYear = [&] {
            return ReportQuery(def, periods[0], SqlDialect(TEngine::File)).sql.contains(Schema::NumberYear(u"b.BillCode"_s));
        };
        const QStringList own = read();
        QVERIFY(byNumberYear());
        const auto recorded = qScopeGuard([&] { RecordOpenAccountSetSchemaVersion(con); });
        const auto numberYearIndexes = [&] {
            QStringList names;
            QSqlQuery q = con.Exec(u"SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'ix_%_billcodeyear_%'"_s);
            while (q.next())
                names << q.value(0).toString();
            names.sort();
            return names;
        };
        const QStringList indexes = numberYearIndexes();
        QCOMPARE(indexes.size(), 2);
        for (const QString& ix : indexes)
            con.Execute(u"DROP INDEX "_s + ix);
        con.Execute(u"UPDATE SysSchema SET Version = 6"_s);
        RecordOpenAccountSetSchemaVersion(con);
        QVERIFY(!byNumberYear());
        QCOMPARE(read(), own);

        QCOMPARE(int(UpgradeAccountSet(con)), int(TSchemaUpgrade::Upgraded));
        RecordOpenAccountSetSchemaVersion(con);
        QCOMPARE(numberYearIndexes(), indexes);
        QVERIFY(byNumberYear());
        QCOMPARE(read(), own);
    }

    // On the server a month's pages read each document's lines through the
    // index of their folded numbers: the rows are those of the plain join,
    // lines that spell their number in another letter case than their
    // document among them (x3 in December, X7 whose document x7 is of May).
    void monthLinesByFoldedNumbers_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<TReportChoices>("choices");
        QTest::addColumn<int>("rows");
        const auto all = TReviewState::All;
        const TReportChoices december = Choices(QDate(2026, 12, 1), QDate(2026, 12, 31), 0, all),
                             may = Choices(QDate(2025, 5, 1), QDate(2025, 5, 31), 0, all),
                             returns = Choices(QDate(2026, 2, 1), QDate(2026, 2, 28), 1, all);
        QTest::newRow("sales detail, December") << u"TfrmSXCHDetail"_s << december << 3;
        QTest::newRow("sales detail, May") << u"TfrmSXCHDetail"_s << may << 2;
        QTest::newRow("returns detail") << u"TfrmSXTHDetail"_s << returns << 2;
        QTest::newRow("by day, December") << u"TfrmDaySale"_s << december << 2;
        QTest::newRow("by day, May") << u"TfrmDaySale"_s << may << 2;
        QTest::newRow("by day, returns") << u"TfrmDaySale"_s << returns << 2;
        QTest::newRow("by month, December") << u"TfrmMonthSale"_s << december << 2;
        QTest::newRow("customers, May") << u"TfrmCustomSale"_s << may << 1;
        QTest::newRow("customers, December") << u"TfrmCustomSale"_s << december << 1;
        QTest::newRow("customers, the year") << u"TfrmCustomSale"_s << Choices(QDate(2026, 1, 1), QDate(2026, 12, 31), 0, all)
                                             << 2;
        QTest::newRow("customers, returns") << u"TfrmCustomSale"_s << Choices(QDate(2026, 1, 1), QDate(2026, 12, 31), 1, all)
                                            << 2;
        QTest::newRow("profit, December") << u"TfrmCountSpCos"_s << december << 2;
    }

    void monthLinesByFoldedNumbers()
    {
        QFETCH(QString, page);
        QFETCH(TReportChoices, choices);
        JXC_REQUIRE_PG();
        TAdoConnection& con = db_.Open(u"pg"_s, kSalesTables);
        AddLines(con);
        con.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName) VALUES ('G1', 'Cola'), ('G2', '雪碧'), ('G5', '果汁')"_s);
        // A document of December without lines, of a customer of its own:
        // no row of a join.
        AddDocument(con, u"SXCH"_s, u"X8"_s, At(2026, 12, 5), u"C3"_s, 1, {});
        const TReportDef def = RegisteredReports().value(page)();
        const TReportSql q = ReportQuery(def, choices, SqlDialect(TEngine::Server));
        QVERIFY2(q.sql.contains(SqlDialect::ServerFolded(u"b.BillCode"_s) + u" = "_s +
                                SqlDialect::ServerFolded(u"a.BillCode"_s)),
                 qPrintable(q.sql));
        const QStringList got = ReadSorted(con, def, choices);
        QCOMPARE(got, ReadSorted(con, PlainJoin(def), choices));
        QFETCH(int, rows);
        QCOMPARE(got.size(), rows);
    }

    // A server set at the version before its lines' folded numbers were
    // indexed (its upgrade could not run: an operator's login opened it)
    // keeps the statement from the sources, whose rows are those of the
    // page's own (in the engine's order); brought to the version, it takes
    // the page's own again.
    void serverSetWithoutTheIndex()
    {
        JXC_REQUIRE_PG();
        TAdoConnection& con = db_.Open(u"pg"_s, {u"SXCH"_s, u"SXCH_2"_s, u"SXTH"_s, u"SXTH_2"_s});
        AddLines(con);
        const TReportDef def = SalesByPeriodReport(TSalesPeriod::Year);
        const TReportChoices year = Choices(QDate(2026, 1, 1), QDate(2026, 12, 31), 0, TReviewState::Reviewed);
        const QStringList own = ReadLowered(con, def, year);
        const TReportDef day = SalesByPeriodReport(TSalesPeriod::Day);
        const TReportChoices december = Choices(QDate(2026, 12, 1), QDate(2026, 12, 31), 0, TReviewState::All);
        const QStringList days = ReadSorted(con, day, december);
        const auto recorded = qScopeGuard([&] {
            con.Execute(u"UPDATE SysSchema SET Version = :v"_s, {{u"v"_s, AccountSetSchemaVersion()}});
            RecordOpenAccountSetSchemaVersion(con);
        });
        con.Execute(u"DROP INDEX ix_sxch_2_billcode_folded"_s);
        con.Execute(u"UPDATE SysSchema SET Version = 3"_s);
        RecordOpenAccountSetSchemaVersion(con);
        QCOMPARE(OpenAccountSetSchemaVersion(), 3);
        QVERIFY(!def.query(def, year, SqlDialect(TEngine::Server)));
        // The general statement's rows come in the engine's order.
        QStringList general = ReadLowered(con, def, year), sorted = own;
        general.sort();
        sorted.sort();
        QCOMPARE(general, sorted);
        // The month's lines by their numbers' own index.
        QVERIFY(!ReportQuery(day, december, SqlDialect(TEngine::Server)).sql.contains(SqlDialect::ServerFolded(u"b.BillCode"_s)));
        QCOMPARE(ReadSorted(con, day, december), days);

        QCOMPARE(int(UpgradeAccountSet(con)), int(TSchemaUpgrade::Upgraded));
        RecordOpenAccountSetSchemaVersion(con);
        QVERIFY(def.query(def, year, SqlDialect(TEngine::Server)));
        QCOMPARE(ReadLowered(con, def, year), own);
    }

    // On SQLite each year's lines are read through the index led by the
    // year their number was drawn in, in the goods' order (no sort of the
    // lines); only their groups are merged by goods, each year's of a
    // period over two in turn.
    void sqlitePlan()
    {
        TAdoConnection& con = db_.Open(u"sqlite"_s, {u"SXCH"_s, u"SXCH_2"_s, u"SXTH"_s, u"SXTH_2"_s});
        const TReportDef def = SalesByPeriodReport(TSalesPeriod::Year);
        // A period of one calendar year, and one over two (each year in turn).
        for (int kind : {0, 1, 2, 3}) {
            const QDate begin = kind < 2 ? QDate(2026, 1, 1) : QDate(2025, 12, 18);
            const TReportSql q = ReportQuery(
                def, Choices(begin, QDate(2026, 12, 31), kind % 2, TReviewState::Reviewed), SqlDialect(TEngine::File));
            QStringList plan;
            QSqlQuery p = con.Exec(u"EXPLAIN QUERY PLAN "_s + q.sql, q.params);
            while (p.next())
                plan << p.value(3).toString();
            const QString text = plan.join(u'\n');
            const int years = kind < 2 ? 1 : 2;
            QCOMPARE(text.count(QRegularExpression(
                         u"SEARCH (SX[CT]H_2 AS )?b USING COVERING INDEX ix_sx[ct]h_2_billcodeyear_\\S* \\(<expr>>\\? AND <expr><\\?\\)"_s)),
                     years);
            QCOMPARE(text.count(u"USE TEMP B-TREE FOR GROUP BY"_s), years);
            QVERIFY2(!text.contains(u"TEMP B-TREE FOR ORDER BY"_s), qPrintable(text));
        }
    }
};

JXC_TEST(YearSaleTest)

} // namespace tst_YearSaleTest
#include "tst_YearSaleTest.moc"
