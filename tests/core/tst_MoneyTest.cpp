// Fixed-point money: parsing, display formats, rounding of products and
// quotients, the limits of the 64-bit count, and values stored through a
// connection on both engines.
#include "core/db/Money.h"
#include "core/db/MoneyInput.h"
#include "core/db/Schema.h"
#include "core/db/TAdoConnection.h"
#include "support/Fixtures.h"
#include "support/TestRegistry.h"

#include <QTemporaryDir>
#include <QTest>
#include <limits>
#include <stdexcept>

namespace tst_MoneyTest {

using testing_support::PgServer;

namespace {

// Both limits are raw counts of ten-thousandths, which is why they read as amounts with four
// decimals. The negative side reaches one count further than the positive side, so negating kMin
// does not fit in a qint64; the tests therefore check the two ends separately.
constexpr qint64 kMax = std::numeric_limits<qint64>::max(); //  922337203685477.5807
constexpr qint64 kMin = std::numeric_limits<qint64>::min(); // -922337203685477.5808

// Builds a value from literal text and throws when the text does not parse, so a mistyped literal
// stops the test instead of passing as some default amount. The text goes through the normal
// rounding: "1.23456" becomes 1.2346.
Money M(const char* text)
{
    auto m = Money::Parse(QString::fromUtf8(text));
    if (!m)
        throw std::invalid_argument(text);
    return *m;
}

} // namespace

// Qt Test pairs a slot with the one of the same name ending in _data: the data slot fills a table,
// then the test slot runs once per row. checkStored stands outside the slots section because it
// needs an open connection and is called by the two stored tests.
class MoneyTest : public QObject {
    Q_OBJECT

private:
    // Writes the values through bound parameters, reads them back, and
    // multiplies pairs with the engine's MMUL.
    void checkStored(TAdoConnection& con);

private Q_SLOTS:
    void parse_data();
    void parse();
    void format_data();
    void format();
    void exactText();
    void mulDiv_data();
    void mulDiv();
    void outOfRange();
    void typedValues_data();
    void typedValues();
    void fromDouble_data();
    void fromDouble();
    void storedSqlite();
    void storedServer();
};

// Column names and types here must match the QFETCH calls in parse(). In rows with ok set to false
// the raw column is a filler, since parse() then expects its own fallback value.
void MoneyTest::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("raw");

    QTest::newRow("whole") << "12" << true << qint64(120000);
    QTest::newRow("negative") << "-1.5" << true << qint64(-15000);
    QTest::newRow("five places round") << "1.23456" << true << qint64(12346);
    // The text is 12344.5 counts, exactly halfway, so the even neighbour 12344 wins. In the next
    // row 12345.5 goes up to 12346 by the same rule.
    QTest::newRow("tie down to even") << "1.23445" << true << qint64(12344);
    QTest::newRow("tie up to even") << "1.23455" << true << qint64(12346);
    // Digits beyond the fifth place still matter: 12344.50001 counts is more than half, so the
    // result is 12345 and not the even 12344.
    QTest::newRow("past the tie") << "1.234450001" << true << qint64(12345);
    QTest::newRow("negative tie") << "-1.23445" << true << qint64(-12344);
    QTest::newRow("smallest tie to zero") << "0.00005" << true << qint64(0);
    QTest::newRow("smallest tie up") << "0.00015" << true << qint64(2);
    QTest::newRow("blanks and plus") << "  +3.1 " << true << qint64(31000);
    QTest::newRow("currency and groups") << "￥1,234.50" << true << qint64(12345000);
    QTest::newRow("no integer digits") << ".5" << true << qint64(5000);
    QTest::newRow("trailing point") << "7." << true << qint64(70000);
    QTest::newRow("maximum") << "922337203685477.5807" << true << kMax;
    QTest::newRow("minimum") << "-922337203685477.5808" << true << kMin;
    // The range is judged after rounding. This text is 0.4 of a count above kMax and rounds back
    // down to it.
    QTest::newRow("maximum after rounding") << "922337203685477.58074" << true << kMax;
    QTest::newRow("above maximum") << "922337203685477.5808" << false << qint64(0);
    // Half a count above kMax is a tie, and kMax is odd, so rounding to even would go up to a
    // count that does not fit.
    QTest::newRow("rounds above maximum") << "922337203685477.58075" << false << qint64(0);
    QTest::newRow("below minimum") << "-922337203685477.5809" << false << qint64(0);
    // These digits exceed even an unsigned 64-bit integer before any scaling to four places, so
    // the overflow has to be noticed while the whole part is read.
    QTest::newRow("twenty digits") << "99999999999999999999" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("blank") << "   " << false << qint64(0);
    QTest::newRow("sign only") << "-" << false << qint64(0);
    QTest::newRow("point only") << "." << false << qint64(0);
    QTest::newRow("letters") << "12a" << false << qint64(0);
    QTest::newRow("two points") << "1.2.3" << false << qint64(0);
    QTest::newRow("exponent") << "1e5" << false << qint64(0);
    QTest::newRow("two signs") << "--1" << false << qint64(0);
    QTest::newRow("inner blank") << "1 000" << false << qint64(0);
    // A comma needs a digit before it and may not follow the decimal point. The last row fixes the
    // order of the prefixes: a minus in front of the currency sign is refused.
    QTest::newRow("leading group") << ",5" << false << qint64(0);
    QTest::newRow("group after point") << "1.2,5" << false << qint64(0);
    QTest::newRow("sign after currency only") << "-￥5" << false << qint64(0);
}

void MoneyTest::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qint64, raw);
    auto m = Money::Parse(text);
    QCOMPARE(m.has_value(), ok);
    if (ok)
        QCOMPARE(qint64(m->raw()), raw);
    // The fallback of -7 counts differs from the raw value in all the rows, so a returned fallback
    // cannot be mistaken for a parsed amount or for zero.
    QCOMPARE(Money::ParseOr(text, Money::FromRaw(-7)).raw(), ok ? raw : qint64(-7));
}

void MoneyTest::format_data()
{
    QTest::addColumn<qint64>("raw");
    QTest::addColumn<QString>("fmt");
    QTest::addColumn<QString>("text");

    // Display rounding takes halves away from zero.
    QTest::newRow("two places") << qint64(12345) << "0.00" << "1.23";
    QTest::newRow("two places half up") << qint64(12350) << "0.00" << "1.24";
    // This row tells the two rounding rules apart: 1.225 shows as 1.23, while ties to even would
    // give 1.22. The row before it, 1.235, gives 1.24 under either rule.
    QTest::newRow("two places half, even below") << qint64(12250) << "0.00" << "1.23";
    QTest::newRow("two places negative half") << qint64(-12350) << "0.00" << "-1.24";
    // The sign follows the rounded digits: -0.0040 rounds to zero, so no minus is shown.
    QTest::newRow("tiny negative shows no sign") << qint64(-40) << "0.00" << "0.00";
    QTest::newRow("zero") << qint64(0) << "0.00" << "0.00";
    // A format ending in the point asks for no decimals, and the point itself is left out of the
    // text. 2.5 shows as 3, where ties to even would give 2.
    QTest::newRow("no places half") << qint64(25000) << "0." << "3";
    QTest::newRow("no places negative half") << qint64(-25000) << "0." << "-3";
    QTest::newRow("no places below half") << qint64(4999) << "0." << "0";
    QTest::newRow("four places pads") << qint64(15000) << "0.0000" << "1.5000";
    QTest::newRow("more zeros than places") << qint64(15000) << "0.000000" << "1.500000";
    QTest::newRow("four places exact") << qint64(-12346) << "0.0000" << "-1.2346";
    QTest::newRow("one place half") << qint64(500) << "0.0" << "0.1";
    QTest::newRow("one place below") << qint64(400) << "0.0" << "0.0";
    QTest::newRow("groups") << qint64(12345678910) << "#,##0.00" << "1,234,567.89";
    QTest::newRow("groups negative") << qint64(-12345000) << "#,##0.00" << "-1,234.50";
    // Rounding comes before grouping: 999.9950 carries to 1000.00, and the new fourth digit needs
    // a comma that the unrounded number did not have.
    QTest::newRow("groups carry") << qint64(9999950) << "#,##0.00" << "1,000.00";
    QTest::newRow("groups small") << qint64(5000) << "#,##0.00" << "0.50";
    QTest::newRow("maximum two places") << kMax << "0.00" << "922337203685477.58";
    QTest::newRow("maximum no places") << kMax << "0." << "922337203685478";
    // The magnitude of kMin is one more than a qint64 can hold, so formatting cannot simply negate
    // the count and print it as a positive number.
    QTest::newRow("minimum no places") << kMin << "0." << "-922337203685478";
    QTest::newRow("minimum one place") << kMin << "0.0" << "-922337203685477.6";
    QTest::newRow("minimum groups") << kMin << "#,##0.00" << "-922,337,203,685,477.58";
}

void MoneyTest::format()
{
    QFETCH(qint64, raw);
    QFETCH(QString, fmt);
    QFETCH(QString, text);
    QCOMPARE(Money::FromRaw(raw).Format(fmt), text);
}

void MoneyTest::exactText()
{
    // ToString takes no format: it shows up to four places and drops trailing zeros, so 5 has no
    // point and -0.5 has one decimal.
    QCOMPARE(M("1.23456").ToString(), QStringLiteral("1.2346"));
    QCOMPARE(M("5").ToString(), QStringLiteral("5"));
    QCOMPARE(M("-0.5").ToString(), QStringLiteral("-0.5"));
    QCOMPARE(Money::FromRaw(kMin).ToString(), QStringLiteral("-922337203685477.5808"));
    // The exact text parses back to the same value.
    for (qint64 raw : {kMax, kMin, qint64(-1), qint64(123456789)})
        QCOMPARE(qint64(M(Money::FromRaw(raw).ToString().toUtf8().constData()).raw()), raw);
}

void MoneyTest::mulDiv_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("quotient");

    // Products and quotients round to four places with ties to even.
    QTest::newRow("product tie to zero") << "0.0001" << "0.5" << "0" << "0.0002";
    // The exact product is 1.5 counts, a tie that goes to the even 2, shown as 0.0002. In the row
    // above, half a count goes to 0.
    QTest::newRow("product tie up") << "0.0003" << "0.5" << "0.0002" << "0.0006";
    QTest::newRow("negative tie") << "-0.0003" << "0.5" << "-0.0002" << "-0.0006";
    // 1.23455 is 12345.5 counts and goes up to 12346; in the next row 1.23465 is 12346.5 counts
    // and goes down to the same 12346. Rounding halves away from zero would give 1.2347 there.
    QTest::newRow("tie to even up") << "12.3455" << "0.1" << "1.2346" << "123.455";
    QTest::newRow("tie to even down") << "12.3465" << "0.1" << "1.2346" << "123.465";
    QTest::newRow("quotient thirds") << "2" << "3" << "6" << "0.6667";
    // Division follows the same rule: one count divided by two is half a count and becomes 0,
    // while three counts divided by two make 1.5 and become 2.
    QTest::newRow("quotient tie") << "0.0001" << "2" << "0.0002" << "0";
    QTest::newRow("quotient tie up") << "0.0003" << "2" << "0.0006" << "0.0002";
    QTest::newRow("price times quantity") << "3.3333" << "3" << "9.9999" << "1.1111";
    QTest::newRow("both negative") << "-1.5" << "-2.5" << "3.75" << "0.6";
}

void MoneyTest::mulDiv()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, product);
    QFETCH(QString, quotient);
    Money x = Money::ParseOr(a), y = Money::ParseOr(b);
    QCOMPARE(x.Mul(y).ToString(), product);
    // Swapping the factors must not change the rounded product. The quotient is checked in one
    // direction, a divided by b.
    QCOMPARE(y.Mul(x).ToString(), product);
    QCOMPARE(x.Div(y).ToString(), quotient);
}

void MoneyTest::outOfRange()
{
    // tick is one count, 0.0001, the smallest step by which a sum can leave the range.
    const Money max = Money::FromRaw(kMax), min = Money::FromRaw(kMin), tick = Money::FromRaw(1);
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, max + tick);
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, min - tick);
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, max.Mul(Money::FromInt(2)));
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, max.MulInt(2));
    // The divisor is minus one, so the exact quotient is the magnitude of kMin, one count above
    // kMax.
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, min.Div(Money::FromRaw(-Money::Scale)));
    // Division by zero has its own exception type, so a caller can tell it from a result that is
    // too large.
    QVERIFY_THROWS_EXCEPTION(std::domain_error, tick.Div(Money()));
    // The operator reads what went wrong in Chinese.
    try {
        (void)(max + tick);
    } catch (const std::overflow_error& e) {
        // The throw itself is already required by the checks above; this block compares the
        // message, which is UTF-8 in what().
        QCOMPARE(QString::fromUtf8(e.what()),
                 QStringLiteral("数值超出允许范围（金额、单价或数量过大），无法计算，请检查输入的数据。"));
    }
    try {
        (void)tick.Div(Money());
    } catch (const std::domain_error& e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("计算时除数为零。"));
    }
    // The edges themselves are reachable.
    QCOMPARE(qint64((max - tick + tick).raw()), kMax);
    // Multiplying the two raw counts gives kMax times 10000, far beyond 64 bits, before the scale
    // is divided out again. The result fits, so the intermediate product must not be what triggers
    // the range error.
    QCOMPARE(qint64(max.Mul(Money::FromInt(1)).raw()), kMax);
    QCOMPARE(qint64(min.Div(Money::FromInt(1)).raw()), kMin);
}

// What an operator types is bounded so that a price times a quantity
// always fits; a number beyond the bound says so, a text that is no number
// does not.
void MoneyTest::typedValues_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("tooLarge");
    // At this bound the largest product is just under 100,000,000,000,000, well inside the limit
    // of about 922,337,203,685,477.
    QTest::newRow("the bound") << "9999999.9999" << true << false;
    QTest::newRow("the negative bound") << "-9,999,999.9999" << true << false;
    QTest::newRow("an everyday price") << "￥12.5" << true << false;
    QTest::newRow("rounds to the bound") << "9999999.99994" << true << false;
    // The bound applies after rounding. The fifth decimal makes a tie above an odd count, so the
    // value becomes 10000000.0000 and is too large, while the row above rounds down to the bound
    // itself.
    QTest::newRow("rounds beyond the bound") << "9999999.99995" << false << true;
    QTest::newRow("ten million") << "10000000" << false << true;
    QTest::newRow("below the negative bound") << "-10000000" << false << true;
    QTest::newRow("a pasted barcode") << "6901234567892" << false << true;
    // Money::Parse refuses this text as well, just as it refuses letters, yet the flag must still
    // report a number that is too large.
    QTest::newRow("beyond the stored range") << "99999999999999999999" << false << true;
    QTest::newRow("letters") << "12a" << false << false;
    QTest::newRow("empty") << "" << false << false;
}

void MoneyTest::typedValues()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(bool, tooLarge);
    // The flag starts as the opposite of the expected answer, so the test fails unless Parse
    // writes it, on success as well as on failure.
    bool large = !tooLarge;
    const std::optional<Money> m = MoneyInput::Parse(text, &large);
    QCOMPARE(m.has_value(), ok);
    QCOMPARE(large, tooLarge);
    if (ok) {
        QCOMPARE(*m, *Money::Parse(text));
        // Mul throws when a result leaves the range, so reaching the comparison already shows that
        // the square fits; a square is also never negative.
        QVERIFY(m->Mul(*m) >= Money()); // the product of two typed values fits
    }
}

void MoneyTest::fromDouble_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");

    // A double rounds like the decimal text it shows, not its binary value.
    QTest::newRow("shown tie") << 1.23455 << true << "1.2346";
    QTest::newRow("shown tie even") << 1.23445 << true << "1.2344";
    // The sum is stored as roughly 0.30000000000000004, and the excess disappears at four places.
    QTest::newRow("binary noise") << 0.1 + 0.2 << true << "0.3";
    QTest::newRow("negative") << -2.5 << true << "-2.5";
    // Not-a-number, infinity and values beyond the range give an empty optional instead of an
    // exception, so the text column goes unused in these rows.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << false << "";
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << false << "";
    QTest::newRow("too large") << 1e300 << false << "";
}

void MoneyTest::fromDouble()
{
    QFETCH(double, value);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    auto m = Money::FromDouble(value);
    QCOMPARE(m.has_value(), ok);
    if (ok)
        QCOMPARE(m->ToString(), text);
}

// Needs an open connection to a database without a MoneyRow table, because the table is created
// unconditionally. The BIGINT columns hold raw counts, and the engine's MMUL is held to the same
// results as Money::Mul.
void MoneyTest::checkStored(TAdoConnection& con)
{
    con.Execute(QStringLiteral("CREATE TABLE MoneyRow (iID INTEGER PRIMARY KEY, mA BIGINT, mB BIGINT)"));
    // The position in this list becomes iID, and later queries rely on it: row 0 is the rounded
    // value, row 1 holds kMax and row 2 holds kMin. Reordering the list means changing those
    // queries. In row 2 the product is -922337203685477.5808 counts, which rounds to
    // -922337203685478.
    const QList<QPair<Money, Money>> rows = {
        {M("1.23456"), M("3")},           // stored as 1.2346
        {Money::FromRaw(kMax), M("1")},
        {Money::FromRaw(kMin), M("0.0001")},
        {M("-0.0003"), M("0.5")},          // product tie: -0.0002
        {M("12.3455"), M("0.1")},          // product tie: 1.2346
        {Money(), M("-7.25")},
    };
    for (int i = 0; i < rows.size(); ++i)
        con.Execute(QStringLiteral("INSERT INTO MoneyRow (iID, mA, mB) VALUES (:id, :a, :b)"),
                    {{QStringLiteral("id"), i},
                     {QStringLiteral("a"), QVariant::fromValue(rows[i].first)},
                     {QStringLiteral("b"), QVariant::fromValue(rows[i].second)}});

    // The ordering by iID is what lets the loop match result row n with rows[n].
    QSqlQuery q = con.Exec(QStringLiteral("SELECT iID, mA, mB, MMUL(mA, mB) FROM MoneyRow ORDER BY iID"));
    int n = 0;
    while (q.next()) {
        const auto& [a, b] = rows[n];
        QCOMPARE(q.value(0).toInt(), n);
        QCOMPARE(Money::fromVariant(q.value(1)), a);
        QCOMPARE(Money::fromVariant(q.value(2)), b);
        QCOMPARE(Money::fromVariant(q.value(3)), a.Mul(b));
        ++n;
    }
    // Without this count, a query that returned no rows would skip the loop and pass.
    QCOMPARE(n, int(rows.size()));
    QCOMPARE(Money::fromVariant(con.Scalar(QStringLiteral("SELECT mA FROM MoneyRow WHERE iID = 0"))).ToString(),
             QStringLiteral("1.2346"));
    // A parameter compares with the stored count exactly.
    QCOMPARE(con.Scalar(QStringLiteral("SELECT iID FROM MoneyRow WHERE mA = :a"),
                        {{QStringLiteral("a"), QVariant::fromValue(Money::FromRaw(kMin))}})
                 .toInt(),
             2);
    // A product beyond the range is an error of the engine, not a wrapped
    // value, in the operator's words.
    try {
        // The literal is a raw count, so 20000 means 2.0000 and the product is twice kMax.
        con.Scalar(QStringLiteral("SELECT MMUL(mA, 20000) FROM MoneyRow WHERE iID = 1"));
        QFAIL("a product beyond the range was read");
    } catch (const EDatabaseError& e) {
        // A substring is enough here, so the engine or driver may put its own text around the
        // message.
        QVERIFY2(e.Message().contains(
                     QStringLiteral("金额计算超出允许范围（单价乘以数量的结果过大），请检查商品的单价和数量。")),
                 qPrintable(e.Message()));
    }
    // The product of the largest typed values fits, whatever their signs.
    const Money bound = Money::FromRaw(MoneyInput::Limit);
    // With opposite signs the product is about -99,999,999,998,000, which covers the negative
    // side. The factors come straight from bound parameters, so MMUL must accept those as well as
    // columns.
    QCOMPARE(Money::fromVariant(con.Scalar(QStringLiteral("SELECT MMUL(:a, :b)"),
                                           {{QStringLiteral("a"), QVariant::fromValue(bound)},
                                            {QStringLiteral("b"), QVariant::fromValue(-bound)}})),
             bound.Mul(-bound));
}

void MoneyTest::storedSqlite()
{
    // A new directory gives checkStored the empty database it needs. It is declared before the
    // connection, so the connection is destroyed first and the directory is removed afterwards.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TAdoConnection con;
    TConnectionParams p;
    p.fileName = dir.filePath(QStringLiteral("money.db"));
    con.Open(p);
    checkStored(con);
}

void MoneyTest::storedServer()
{
    JXC_REQUIRE_PG();
    const QString db = PgServer::CreateDatabase(QStringLiteral("money"), QString());
    {
        // The inner scope destroys the connection before DropDatabase runs, since PostgreSQL
        // refuses to drop a database that still has sessions.
        TAdoConnection con;
        con.Open(PgServer::Params(db));
        // PostgreSQL has no built-in MMUL, so the prelude statements run before the checks that
        // call it.
        for (const QString& s : Schema::ServerPrelude())
            con.Execute(s);
        // A failed comparison returns from checkStored alone, so control still comes back here and
        // the database is dropped.
        checkStored(con);
    }
    PgServer::DropDatabase(db);
}

JXC_TEST(MoneyTest)

} // namespace tst_MoneyTest
#include "tst_MoneyTest.moc"
