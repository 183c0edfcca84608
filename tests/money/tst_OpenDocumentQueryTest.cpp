// The open documents a receipt or payment may settle, on both engines: the
// amounts of sales, returns and opening balances as listed (returns
// negated, empty amounts as 0), what is left out (fully settled, nothing
// due, unreviewed, another partner, the other side's documents), the kind
// compared without letter case, and the period with its first and last day.
#include "core/db/TRecordSet.h"
#include "money/OpenDocumentQuery.h"
#include "support/EngineRows.h"
#include "support/Fixtures.h"
#include "support/TestRegistry.h"

#include <QDateTime>
#include <QTest>
#include <memory>

namespace tst_OpenDocumentQueryTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

QVariant M(const char* text) { return Money::Parse(QString::fromLatin1(text)).value().toVariant(); }
const QVariant kNull;

// The partner whose documents are listed; the quote shows it travels bound.
const QString kPartner = u"C'01"_s;

// The engine's account set of `set`, the documents' tables empty.
struct Account {
    TAdoConnection* con;

    Account(EngineAccountSet& set, const QString& engine)
        : con(&set.Open(engine, {u"SXCH"_s, u"SXTH"_s, u"CKJH"_s, u"CKTH"_s, u"ZlInitMoney"_s}))
    {
    }

    // A trading document: its handler and note columns carry the number, so
    // that a row shows which columns it was read from.
    void document(const QString& table, const QString& code, const QVariant& bill, const QVariant& discount,
                  const QVariant& settled, int reviewed = 1, const QString& unit = kPartner,
                  const QDateTime& date = QDateTime(QDate(2026, 3, 10), QTime(0, 0)))
    {
        const QString handler = table.startsWith(u"SX"_s) ? u"SXMan"_s : table == u"CKJH"_s ? u"JhMan"_s : u"ThMan"_s;
        const QString note = table.startsWith(u"SX"_s) ? u"SxNote"_s : table == u"CKJH"_s ? u"JhNote"_s : u"ThNote"_s;
        con->Execute(u"INSERT INTO %1 (BillCode, dDate, UnitCode, TheUnit, %2, %3, BillMoney, NotGetMoney, "
                     "GetedMoney, IsSH) VALUES (:c, :d, :u, '某公司', :h, :n, :b, :x, :g, :s)"_s.arg(table, handler, note),
                     {{u"c"_s, code}, {u"d"_s, date}, {u"u"_s, unit}, {u"h"_s, u"h-"_s + code}, {u"n"_s, u"n-"_s + code},
                      {u"b"_s, bill}, {u"x"_s, discount}, {u"g"_s, settled}, {u"s"_s, reviewed}});
    }

    void opening(const QString& code, int billType, const QVariant& bill, const QVariant& settled,
                 const QString& unit = kPartner, const QDate& date = QDate(2026, 1, 1), int reviewed = 1)
    {
        con->Execute(u"INSERT INTO ZlInitMoney (BillCode, BillType, dDate, UnitCode, TheUnit, InMan, InNote, "
                     "BillMoney, GetedMoney, IsSH) VALUES (:c, :t, :d, :u, '某公司', :h, :n, :b, :g, :s)"_s,
                     {{u"c"_s, code}, {u"t"_s, billType}, {u"d"_s, date}, {u"u"_s, unit}, {u"h"_s, u"h-"_s + code},
                      {u"n"_s, u"n-"_s + code}, {u"b"_s, bill}, {u"g"_s, settled}, {u"s"_s, reviewed}});
    }

    // The listed rows as "number handler note | amount discount due settled outstanding", sorted.
    QStringList listed(const TOpenDocRequest& request, QList<QDate>* dates = nullptr)
    {
        TRecordSet rs;
        OpenOpenDocuments(*con, rs, request);
        QStringList out;
        if (!rs.Active())
            return {u"(closed)"_s};
        if (rs.FieldNames() != OpenDocCol::All())
            return {u"columns: "_s + rs.FieldNames().join(u',')};
        for (int r = 0; r < rs.RecordCount(); ++r) {
            const TOpenDocument d = OpenDocumentAt(rs, r);
            if (d.unitCode != kPartner || d.unit != u"某公司"_s)
                out << u"partner: "_s + d.unitCode + d.unit;
            out << u"%1 %2 %3 | %4 %5 %6 %7 %8"_s.arg(d.billCode, d.handler, d.note, d.billMoney.ToString(),
                                                      d.discount.ToString(), d.due.ToString(), d.settled.ToString(),
                                                      d.outstanding.ToString());
            if (dates)
                *dates << d.date;
        }
        out.sort();
        return out;
    }
};

} // namespace

class OpenDocumentQueryTest : public QObject {
    Q_OBJECT
    EngineAccountSet db_{u"opendocs"_s};

private Q_SLOTS:
    void cleanup() { db_.Close(); }

    void listed_data()
    {
        AddEngineColumn();
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("expected");
        const QStringList receipt{
            u"S1 h-S1 n-S1 | 500 0 500 200 300"_s,   // partly settled
            u"S6 h-S6 n-S6 | 80 0 80 0 80"_s,        // discount and settled left empty
            u"S7 h-S7 n-S7 | 100 10 90 95 -5"_s,     // settled beyond what is due
            u"T1 h-T1 n-T1 | -100 0 -100 0 -100"_s,  // a return, negated
            u"T2 h-T2 n-T2 | -100 -10 -90 -30 -60"_s,
            u"YS1 h-YS1 n-YS1 | 1000 0 1000 400 600"_s, // opening receivable
        };
        const QStringList payment{
            u"J1 h-J1 n-J1 | 700 50 650 0 650"_s,
            u"J4 h-J4 n-J4 | 60 0 60 0 60"_s,
            u"K1 h-K1 n-K1 | -40 0 -40 -10 -30"_s,
            u"YF1 h-YF1 n-YF1 | 250 0 250 0 250"_s, // opening payable
        };
        for (const QString& e : Engines()) {
            EngineRow(e, "OUT") << u"OUT"_s << receipt;
            EngineRow(e, "out") << u"out"_s << receipt;
            EngineRow(e, "In") << u"In"_s << payment;
            EngineRow(e, "other") << u"SK"_s << QStringList{u"(closed)"_s};
            EngineRow(e, "blank") << QString() << QStringList{u"(closed)"_s};
        }
    }

    void listed()
    {
        QFETCH(QString, engine);
        QFETCH(QString, type);
        QFETCH(QStringList, expected);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        Account a(db_, engine);
        a.document(u"SXCH"_s, u"S1"_s, M("500"), M("0"), M("200"));
        a.document(u"SXCH"_s, u"S2"_s, M("300"), M("20"), M("280"));   // fully settled
        a.document(u"SXCH"_s, u"S3"_s, M("0"), M("0"), M("0"));        // nothing due, nothing settled
        a.document(u"SXCH"_s, u"S4"_s, M("100"), M("0"), M("0"), 0);   // not reviewed
        a.document(u"SXCH"_s, u"S5"_s, M("100"), M("0"), M("0"), 1, u"C02"_s); // another partner
        a.document(u"SXCH"_s, u"S6"_s, M("80"), kNull, kNull);
        a.document(u"SXCH"_s, u"S7"_s, M("100"), M("10"), M("95"));
        a.document(u"SXCH"_s, u"S8"_s, kNull, kNull, kNull);           // empty is nothing due
        a.document(u"SXTH"_s, u"T1"_s, M("100"), M("0"), M("0"));
        a.document(u"SXTH"_s, u"T2"_s, M("100"), M("10"), M("30"));
        a.document(u"SXTH"_s, u"T3"_s, M("100"), M("0"), M("100"));    // fully settled return
        a.document(u"CKJH"_s, u"J1"_s, M("700"), M("50"), M("0"));
        a.document(u"CKJH"_s, u"J2"_s, M("700"), M("50"), M("650"));
        a.document(u"CKJH"_s, u"J3"_s, M("60"), M("0"), M("0"), 0);
        a.document(u"CKJH"_s, u"J4"_s, M("60"), kNull, M("0"));
        a.document(u"CKTH"_s, u"K1"_s, M("40"), M("0"), M("10"));
        a.document(u"CKTH"_s, u"K2"_s, M("40"), M("0"), M("0"), 1, u"C02"_s);
        a.opening(u"YS1"_s, 1, M("1000"), M("400"));
        a.opening(u"YS2"_s, 1, M("500"), M("500"), u"C03"_s);         // settled, another partner
        a.opening(u"YS3"_s, 1, M("90"), M("0"), u"C02"_s);            // another partner
        a.opening(u"YF1"_s, 2, M("250"), kNull);
        a.opening(u"YX1"_s, 3, M("70"), M("0"));                      // neither kind
        QCOMPARE(a.listed({type, kPartner, std::nullopt}), expected);
    }

    void period_data()
    {
        AddEngineRows();
    }

    // A period of March: the documents of its first and last day (also one
    // stored with a time of day) are listed, those of the days around it
    // not; the opening balances are narrowed the same way.
    void period()
    {
        QFETCH(QString, engine);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        Account a(db_, engine);
        const auto at = [](int month, int day, int hour = 0) {
            return QDateTime(QDate(2026, month, day), QTime(hour, 30));
        };
        a.document(u"SXCH"_s, u"S-0228"_s, M("10"), M("0"), M("0"), 1, kPartner, at(2, 28, 23));
        a.document(u"SXCH"_s, u"S-0301"_s, M("10"), M("0"), M("0"), 1, kPartner, QDateTime(QDate(2026, 3, 1), {}));
        a.document(u"SXTH"_s, u"T-0331"_s, M("10"), M("0"), M("0"), 1, kPartner, at(3, 31, 0));
        a.document(u"SXCH"_s, u"S-0331"_s, M("10"), M("0"), M("0"), 1, kPartner, at(3, 31, 23));
        a.document(u"SXCH"_s, u"S-0401"_s, M("10"), M("0"), M("0"), 1, kPartner, QDateTime(QDate(2026, 4, 1), {}));
        a.opening(u"YS-0315"_s, 1, M("10"), M("0"), kPartner, QDate(2026, 3, 15));
        a.opening(u"YS-0401"_s, 1, M("10"), M("0"), kPartner, QDate(2026, 4, 1));
        a.opening(u"YS-0331"_s, 1, M("10"), M("0"), kPartner, QDate(2026, 3, 31));

        QList<QDate> dates;
        QStringList codes;
        for (const QString& row : a.listed({u"OUT"_s, kPartner, TOpenDocPeriod{QDate(2026, 3, 1), QDate(2026, 3, 31)}},
                                           &dates))
            codes << row.section(u' ', 0, 0);
        QCOMPARE(codes, (QStringList{u"S-0301"_s, u"S-0331"_s, u"T-0331"_s, u"YS-0315"_s, u"YS-0331"_s}));
        std::sort(dates.begin(), dates.end());
        QCOMPARE(dates.first(), QDate(2026, 3, 1));
        QCOMPARE(dates.last(), QDate(2026, 3, 31));

        // A single day.
        codes.clear();
        for (const QString& row : a.listed({u"OUT"_s, kPartner, TOpenDocPeriod{QDate(2026, 3, 31), QDate(2026, 3, 31)}}))
            codes << row.section(u' ', 0, 0);
        QCOMPARE(codes, (QStringList{u"S-0331"_s, u"T-0331"_s, u"YS-0331"_s}));

        // Without a period every date is listed.
        QCOMPARE(a.listed({u"OUT"_s, kPartner, std::nullopt}).size(), 8);
    }
};

JXC_TEST(OpenDocumentQueryTest)

} // namespace tst_OpenDocumentQueryTest
#include "tst_OpenDocumentQueryTest.moc"
