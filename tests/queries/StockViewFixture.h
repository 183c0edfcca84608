#pragma once
// The goods, classes and purchases the stock view's tests share, written
// onto an open account set of either engine.
//
// Classes: 五金 with the sub-class 螺丝, 电料, and 空类 without goods.
//   A01 螺丝10%  螺丝  stock 5  cost 2.50  preset 3.00  limits 1..4   in use
//   a02 螺丝100  螺丝  stock 0  cost 1.00  preset 1.20                in use
//   A03 扳手     五金  stock 3  cost 7.00  preset 8.00                disabled
//   B01 电线     电料  stock 2  cost 0.50  preset 0.60  limits 0.5..0.5 in use
// Purchases (InputDate, dDate, reviewed, lines "code SH price"):
//   JH.0001  01-10 10:00  03-01  yes  A01 1 3.00
//   JH.0002  02-01 09:00  01-01  yes  A01 1 4.00, A01 2 4.50    <- A01's last: the later input, then SH
//   JH.0003  05-01 08:00  05-01  no   A01 1 9.00, B01 1 0.90    draft
//   JH.0004  02-01 09:00  02-01  yes  a02 2 5.00
//   JH.0005  02-01 09:00  02-01  yes  A02 1 6.00                <- a02's last: the higher BillCode
#include "core/db/Money.h"
#include "core/db/TAdoConnection.h"

#include <QDateTime>
#include <QMap>
#include <QStringList>

namespace stock_view_fixture {

using namespace Qt::StringLiterals;

inline Money M(const QString& text) { return Money::Parse(text).value(); }

inline QStringList Tables() { return {u"ZlSpInfo"_s, u"ZlSpClass"_s, u"CKJH"_s, u"CKJH_2"_s}; }

// Writes the fixture; returns the class numbers by name.
inline QMap<QString, int> Write(TAdoConnection& con)
{
    QMap<QString, int> ids;
    auto addClass = [&](const QString& name, int parent) {
        con.Execute(u"INSERT INTO ZlSpClass (ParentID, ClsName) VALUES (:p, :n)"_s, {{u"p"_s, parent}, {u"n"_s, name}});
        ids[name] = con.Scalar(u"SELECT MainID FROM ZlSpClass WHERE ClsName = :n"_s, {{u"n"_s, name}}).toInt();
    };
    addClass(u"五金"_s, 0);
    addClass(u"螺丝"_s, ids[u"五金"_s]);
    addClass(u"电料"_s, 0);
    addClass(u"空类"_s, 0);

    struct G {
        const char16_t *code, *name, *cls, *count, *cost, *preset, *low, *high, *state;
    };
    for (const G& g : {G{u"A01", u"螺丝10%", u"螺丝", u"5", u"2.5", u"3", u"1", u"4", u"启用"},
                       G{u"a02", u"螺丝100", u"螺丝", u"0", u"1", u"1.2", u"0", u"0", u"启用"},
                       G{u"A03", u"扳手", u"五金", u"3", u"7", u"8", u"0", u"0", u"停用"},
                       G{u"B01", u"电线", u"电料", u"2", u"0.5", u"0.6", u"0.5", u"0.5", u"启用"}})
        con.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpClass, SpCount, SpCosPrice, SpPrice, SpOutPrice, "
                    "SpLow, SpHi, SpState, SpDw, SpNote) VALUES (:c, :n, :k, :q, :p, :pp, :op, :lo, :hi, :st, '个', '')"_s,
                    {{u"c"_s, QString::fromUtf16(g.code)},
                     {u"n"_s, QString::fromUtf16(g.name)},
                     {u"k"_s, ids[QString::fromUtf16(g.cls)]},
                     {u"q"_s, M(QString::fromUtf16(g.count)).toVariant()},
                     {u"p"_s, M(QString::fromUtf16(g.cost)).toVariant()},
                     {u"pp"_s, M(QString::fromUtf16(g.preset)).toVariant()},
                     {u"op"_s, M(u"10"_s).toVariant()},
                     {u"lo"_s, M(QString::fromUtf16(g.low)).toVariant()},
                     {u"hi"_s, M(QString::fromUtf16(g.high)).toVariant()},
                     {u"st"_s, QString::fromUtf16(g.state)}});

    struct P {
        const char16_t* bill;
        QDateTime input;
        QDate date;
        bool reviewed;
        QStringList lines;
    };
    const QTime t9(9, 0);
    for (const P& p : {P{u"JH.0001", QDateTime(QDate(2026, 1, 10), QTime(10, 0)), QDate(2026, 3, 1), true,
                         {u"A01 1 3"_s}},
                       P{u"JH.0002", QDateTime(QDate(2026, 2, 1), t9), QDate(2026, 1, 1), true,
                         {u"A01 1 4"_s, u"A01 2 4.5"_s}},
                       P{u"JH.0003", QDateTime(QDate(2026, 5, 1), QTime(8, 0)), QDate(2026, 5, 1), false,
                         {u"A01 1 9"_s, u"B01 1 0.9"_s}},
                       P{u"JH.0004", QDateTime(QDate(2026, 2, 1), t9), QDate(2026, 2, 1), true, {u"a02 2 5"_s}},
                       P{u"JH.0005", QDateTime(QDate(2026, 2, 1), t9), QDate(2026, 2, 1), true, {u"A02 1 6"_s}}}) {
        const QString bill = QString::fromUtf16(p.bill);
        con.Execute(u"INSERT INTO CKJH (BillCode, dDate, InputDate, IsSH, UnitCode, TheUnit) "
                    "VALUES (:b, :d, :i, :s, 'K1', '供应商')"_s,
                    {{u"b"_s, bill}, {u"d"_s, p.date}, {u"i"_s, p.input}, {u"s"_s, p.reviewed ? 1 : 0}});
        for (const QString& l : p.lines) {
            const QStringList f = l.split(u' ');
            con.Execute(u"INSERT INTO CKJH_2 (BillCode, SH, SpCode, SpQty, SpPrice, JKPrice, SpMoney) "
                        "VALUES (:b, :sh, :c, :q, :p, :p, :p)"_s,
                        {{u"b"_s, bill}, {u"sh"_s, f[1].toInt()}, {u"c"_s, f[0]},
                         {u"q"_s, M(u"1"_s).toVariant()}, {u"p"_s, M(f[2]).toVariant()}});
        }
    }
    return ids;
}

// "code:cost" of every goods in code order.
inline QStringList Costs(TAdoConnection& con)
{
    QStringList out;
    QSqlQuery q = con.Exec(u"SELECT SpCode, SpCosPrice FROM ZlSpInfo ORDER BY SpCode"_s);
    while (q.next())
        out << q.value(0).toString() + u':' + Money::fromVariant(q.value(1)).ToString();
    return out;
}

} // namespace stock_view_fixture
