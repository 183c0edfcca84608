#pragma once
// A small account set for the sales reports and the log: sales and sales
// returns, drafts and reviewed, over two years; partner C1 renamed between
// its March documents; goods G9 sold but gone from ZlSpInfo, G3 only
// returned; two goods names that a LIKE pattern would confuse; log entries
// at the start of March, on its last day at 00:00, 18:00 and 23:59:59, and
// just outside it on both sides. Documents are dated at midnight, as the
// entry forms store them.
#include "core/db/Money.h"
#include "core/db/TAdoConnection.h"

#include <QDateTime>
#include <QStringList>

namespace sales_fixture {

using namespace Qt::StringLiterals;

// The tables the fixture fills (emptied first on the server).
inline QStringList Tables()
{
    return {u"SXCH"_s, u"SXCH_2"_s, u"SXTH"_s, u"SXTH_2"_s, u"ZlSpInfo"_s, u"SysLog"_s};
}

inline QDateTime At(int y, int m, int d, int h = 0, int min = 0, int s = 0) { return {QDate(y, m, d), QTime(h, min, s)}; }

inline QVariant M(const char* text) { return Money::Parse(QString::fromLatin1(text)).value().toVariant(); }

struct Line {
    const char* goods;
    const char* name;
    const char* qty;
    const char* money;
};

inline void AddDocument(TAdoConnection& con, const QString& table, const QString& code, const QDateTime& date,
                        const QString& unit, const QString& unitName, const QString& man, int reviewed,
                        std::initializer_list<Line> lines)
{
    con.Execute(u"INSERT INTO %1 (BillCode, dDate, UnitCode, TheUnit, SXMan, IsSH) VALUES (:c, :d, :u, :n, :m, :s)"_s
                    .arg(table),
                {{u"c"_s, code}, {u"d"_s, date}, {u"u"_s, unit}, {u"n"_s, unitName}, {u"m"_s, man}, {u"s"_s, reviewed}});
    int sh = 0;
    for (const Line& l : lines)
        con.Execute(u"INSERT INTO %1_2 (BillCode, SH, SpCode, SpName, SpKg, SpColor, SpDw, SpQty, SpMoney) "
                    "VALUES (:c, :sh, :g, :n, 'K1', '红', '瓶', :q, :m)"_s.arg(table),
                    {{u"c"_s, code}, {u"sh"_s, ++sh}, {u"g"_s, QString::fromUtf8(l.goods)},
                     {u"n"_s, QString::fromUtf8(l.name)}, {u"q"_s, M(l.qty)}, {u"m"_s, M(l.money)}});
}

inline void AddLog(TAdoConnection& con, const QDateTime& when, const QString& user, const QString& note)
{
    con.Execute(u"INSERT INTO SysLog (dDate, sUserName, sNote) VALUES (:d, :u, :n)"_s,
                {{u"d"_s, when}, {u"u"_s, user}, {u"n"_s, note}});
}

inline void AddSysLog(TAdoConnection& con)
{
    AddLog(con, At(2026, 2, 28, 23, 59, 59), u"admin"_s, u"before"_s);
    AddLog(con, At(2026, 3, 1), u"admin"_s, u"first"_s);
    AddLog(con, At(2026, 3, 31), u"张三"_s, u"last 00:00"_s);
    AddLog(con, At(2026, 3, 31, 18), u"张三"_s, u"last 18:00"_s);
    AddLog(con, At(2026, 3, 31, 23, 59, 59), u"o'50%_"_s, u"last 23:59:59"_s);
    AddLog(con, At(2026, 4, 1), u"o'50xy"_s, u"after"_s);
}

inline void Add(TAdoConnection& con)
{
    con.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpCosPrice) VALUES ('G1', '可乐', :c1), ('G2', '雪碧', :c2), "
                "('G3', '果汁', :c3)"_s,
                {{u"c1"_s, M("2.5")}, {u"c2"_s, M("1.2345")}, {u"c3"_s, M("3")}});
    const QString sale = u"SXCH"_s, ret = u"SXTH"_s;
    AddDocument(con, sale, u"S1"_s, At(2026, 3, 1), u"C1"_s, u"甲公司"_s, u"张三"_s, 1,
                {{"G1", "可乐", "10", "50"}, {"G2", "雪碧'50%_", "3", "9"}});
    AddDocument(con, sale, u"S2"_s, At(2026, 3, 31), u"C1"_s, u"甲商贸"_s, u"李四"_s, 1,
                {{"G1", "可乐", "5", "25"}, {"G9", "旧货", "2", "8"}});
    AddDocument(con, sale, u"S3"_s, At(2026, 3, 15), u"C2"_s, u"乙公司"_s, u"张三"_s, 0,
                {{"G1", "可乐", "4", "20"}, {"G2", "雪碧'50xy", "1", "3"}});
    AddDocument(con, sale, u"S4"_s, At(2026, 4, 1), u"C1"_s, u"甲商贸"_s, u"张三"_s, 1, {{"G1", "可乐", "7", "35"}});
    AddDocument(con, sale, u"S5"_s, At(2025, 3, 10), u"C2"_s, u"乙公司"_s, u"李四"_s, 1, {{"G1", "可乐", "6", "30"}});
    AddDocument(con, sale, u"S6"_s, At(2026, 2, 28), u"C2"_s, u"乙公司"_s, u"李四"_s, 1, {{"G2", "雪碧", "1", "3"}});
    AddDocument(con, ret, u"R1"_s, At(2026, 3, 20), u"C1"_s, u"甲商贸"_s, u"张三"_s, 1,
                {{"G1", "可乐", "2", "10"}, {"G3", "果汁", "1", "4"}});
    AddDocument(con, ret, u"R2"_s, At(2026, 3, 21), u"C2"_s, u"乙公司"_s, u"李四"_s, 0, {{"G1", "可乐", "1", "5"}});
    AddDocument(con, ret, u"R3"_s, At(2025, 3, 12), u"C2"_s, u"乙公司"_s, u"李四"_s, 1, {{"G1", "可乐", "1", "5"}});
    AddSysLog(con);
}

} // namespace sales_fixture
