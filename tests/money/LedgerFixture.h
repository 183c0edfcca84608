#pragma once
// A small account set of trading documents and opening balances for the
// ledger and statement tests: both sides, reviewed and draft, inside the
// period of March 2026 and on either side of it.
#include "core/db/Money.h"
#include "core/db/TAdoConnection.h"
#include "core/db/TRecordSet.h"
#include "support/Fixtures.h"

#include <QDateTime>
#include <QStringList>

namespace ledger_fixture {

using namespace Qt::StringLiterals;

inline QVariant M(const char* text) { return Money::Parse(QString::fromLatin1(text)).value().toVariant(); }

inline const QDate kBegin(2026, 3, 1);
inline const QDate kEnd(2026, 3, 31);
inline QDateTime At(int month, int day, int hour = 0) { return {QDate(2026, month, day), QTime(hour, 0)}; }

struct TDoc {
    const char* table;
    const char* code;
    const char* unit;
    const char* name;
    const char* bill;
    const char* discount; // nullptr: left empty
    const char* settled;  // nullptr: left empty
    int reviewed;
    QDateTime date;
};

inline void AddDocument(TAdoConnection& con, const TDoc& d)
{
    const QString table = QString::fromLatin1(d.table);
    const bool sale = table.startsWith(u"SX"_s);
    const QString man = sale ? u"SXMan"_s : table == u"CKJH"_s ? u"JhMan"_s : u"ThMan"_s;
    const QString note = sale ? u"SxNote"_s : table == u"CKJH"_s ? u"JhNote"_s : u"ThNote"_s;
    const QString code = QString::fromUtf8(d.code);
    const auto amount = [](const char* v) { return v ? M(v) : QVariant(); };
    con.Execute(u"INSERT INTO %1 (BillCode, dDate, UnitCode, TheUnit, %2, %3, DBillCode, FpCode, BillMoney, "
                "NotGetMoney, GetedMoney, IsSH, OperMan, SHMan) VALUES (:c, :d, :u, :n, :h, :t, :o, :f, :b, :x, :g, "
                ":s, 'op', 'sh')"_s.arg(table, man, note),
                {{u"c"_s, code}, {u"d"_s, d.date}, {u"u"_s, QString::fromUtf8(d.unit)},
                 {u"n"_s, QString::fromUtf8(d.name)}, {u"h"_s, u"h-"_s + code}, {u"t"_s, u"n-"_s + code},
                 {u"o"_s, u"o-"_s + code}, {u"f"_s, u"f-"_s + code}, {u"b"_s, amount(d.bill)},
                 {u"x"_s, amount(d.discount)}, {u"g"_s, amount(d.settled)}, {u"s"_s, d.reviewed}});
}

inline void AddOpening(TAdoConnection& con, const char* code, int billType, const char* unit, const char* name,
                       const char* bill, const char* settled, const QDateTime& date)
{
    const QString c = QString::fromUtf8(code);
    con.Execute(u"INSERT INTO ZlInitMoney (BillCode, BillType, dDate, UnitCode, TheUnit, InMan, InNote, BillMoney, "
                "GetedMoney, IsSH, OperMan, SHMan) VALUES (:c, :t, :d, :u, :m, :h, :n, :b, :g, 1, 'op', 'sh')"_s,
                {{u"c"_s, c}, {u"t"_s, billType}, {u"d"_s, date}, {u"u"_s, QString::fromUtf8(unit)},
                 {u"m"_s, QString::fromUtf8(name)}, {u"h"_s, u"h-"_s + c}, {u"n"_s, u"n-"_s + c}, {u"b"_s, M(bill)},
                 {u"g"_s, settled ? M(settled) : QVariant()}});
}

inline const QStringList kTables{u"SXCH"_s, u"SXTH"_s, u"CKJH"_s, u"CKTH"_s, u"ZlInitMoney"_s};

// The documents of both sides. Receivables: partner C1 holds the example
// sale of 1000 (discount 100, 600 received) and an unrefunded return of 200
// on the last day of the period; C2 an opening receivable on the first day
// and a fully refunded return; C3 a fully received sale under two copied
// names. Payables mirror C1 as P1 and add an opening payable for P2.
inline void AddAll(TAdoConnection& con)
{
    const TDoc docs[] = {
        {"SXCH", "SX1", "C1", "甲", "1000", "100", "600", 1, At(3, 10)},
        {"SXTH", "ST1", "C1", "甲", "200", nullptr, nullptr, 1, At(3, 31, 15)},
        {"SXCH", "SX2", "C1", "甲", "500", "0", "0", 0, At(3, 12)},    // draft
        {"SXCH", "SX3", "C1", "甲", "70", "0", "0", 1, At(4, 1)},      // the day after
        {"SXCH", "SX4", "C1", "甲", "90", "0", "0", 1, At(2, 28, 23)}, // the day before
        {"SXTH", "ST2", "C2", "乙", "50", "0", "50", 1, At(3, 20)},
        {"SXCH", "SX5", "C3", "丙", "100", "0", "100", 1, At(3, 5)},
        {"SXCH", "SX6", "C3", "丙公司", "40", "0", "40", 1, At(3, 6)},
        {"CKJH", "JH1", "P1", "供甲", "1000", "100", "600", 1, At(3, 10)},
        {"CKTH", "TH1", "P1", "供甲", "200", "0", "0", 1, At(3, 31)},
        {"CKTH", "TH2", "P1", "供甲", "30", "0", "0", 0, At(3, 15)}, // draft
    };
    for (const TDoc& d : docs)
        AddDocument(con, d);
    AddOpening(con, "YS1", 1, "C2", "乙", "300", nullptr, At(3, 1));
    AddOpening(con, "YS2", 1, "C3", "丙", "80", "0", At(2, 1)); // before the period
    AddOpening(con, "YF1", 2, "P2", "供乙", "250", "50", At(3, 31));
}

// The rows of an open record set as "f1 f2 ... fn" of `fields`, sorted.
inline QStringList Rows(const TRecordSet& rs, const QStringList& fields)
{
    QStringList out;
    for (int r = 0; r < rs.RecordCount(); ++r) {
        QStringList cells;
        for (const QString& f : fields) {
            const TField v = rs.FieldAt(r, f);
            cells << (v.Kind() == TFieldKind::Money ? v.AsMoney().ToString() : v.AsString());
        }
        out << cells.join(u' ');
    }
    out.sort();
    return out;
}

} // namespace ledger_fixture
