/*
 * Builds and runs the query that lists one partner's unsettled documents, and turns a result row
 * back into a TOpenDocument. BuildOpenDocumentQuery chooses two document tables and one opening
 * type by the request, makes a SELECT of each and joins them with UNION ALL. OpenDocCol::All gives
 * every SELECT the same aliases, and OpenOpenDocuments and OpenDocumentAt find the columns by
 * those names.
 */
#include "money/OpenDocumentQuery.h"

#include "core/db/SqlDialect.h"
#include "core/db/TRecordSet.h"

using namespace Qt::StringLiterals;

QStringList OpenDocCol::All()
{
    return {BillCode, Date, UnitCode, Unit, Handler, BillMoney, Discount, Due, Settled, Outstanding, Note};
}

namespace {

struct TDocumentSource {
    QString table;
    QString handler;
    QString note;
    bool isReturn;
};

// The eleven columns of one source, named as the result columns.
QString selectOf(const QString& code, const QString& date, const QString& unitCode, const QString& unit,
                 const QString& handler, const QString& bill, const QString& discount, const QString& due,
                 const QString& settled, const QString& outstanding, const QString& note)
{
    // The values pair with OpenDocCol::All() by position, so both lists must keep the same eleven
    // entries in the same order.
    const QStringList values{code, date, unitCode, unit, handler, bill, discount, due, settled, outstanding, note};
    const QStringList names = OpenDocCol::All();
    QStringList columns;
    for (qsizetype i = 0; i < values.size(); ++i)
        columns << values.at(i) + u" AS \""_s + names.at(i) + u'"';
    return u"SELECT "_s + columns.join(u", "_s);
}


// The filter compares the stored amounts, before any negation. A bill of 100 with discount 10
// drops out at 90 settled; at 50 settled it is listed with 40 outstanding, or -40 for a return.
// Because the test is `<>`, a document settled beyond its due is listed as well.
QString documentSelect(const TDocumentSource& s, const QString& period)
{
    const QString due = DocAmount::Bill + u" - "_s + DocAmount::Discount;
    const QString open = due + u" - "_s + DocAmount::Settled;
    // The parentheses negate the whole term: 0 - (100 - 10) is -90, while without them the result
    // would be -110.
    const auto shown = [&s](const QString& v) { return s.isReturn ? u"0 - ("_s + v + u')' : v; };
    return selectOf(u"BillCode"_s, u"dDate"_s, u"UnitCode"_s, u"TheUnit"_s, s.handler, shown(DocAmount::Bill),
                    shown(DocAmount::Discount), shown(due), shown(DocAmount::Settled), shown(open), s.note) +
           u" FROM "_s + s.table + u" WHERE IsSH = 1 AND UnitCode = :sCode AND "_s + due + u" <> "_s + DocAmount::Settled +
           period;
}

// No discount is read for an opening balance, so that column is a constant 0 and due equals the
// bill amount. Both kinds share one table, and `billType` keeps them apart.
QString openingSelect(int billType, const QString& period)
{
    return selectOf(u"BillCode"_s, u"dDate"_s, u"UnitCode"_s, u"TheUnit"_s, u"InMan"_s, DocAmount::Bill, u"0"_s, DocAmount::Bill,
                    DocAmount::Settled, DocAmount::Bill + u" - "_s + DocAmount::Settled, u"InNote"_s) +
           u" FROM ZlInitMoney WHERE IsSH = 1 AND UnitCode = :sCode AND "_s + DocAmount::Bill + u" <> "_s + DocAmount::Settled +
           period + u" AND BillType = %1"_s.arg(billType);
}

} // namespace

TOpenDocQuery BuildOpenDocumentQuery(const TOpenDocRequest& request)
{
    const QString type = request.type.toUpper();
    QList<TDocumentSource> documents;
    int openingType = 0;
    if (type == u"OUT"_s) {
        documents = {{u"SXCH"_s, u"SXMan"_s, u"SXNote"_s, false}, {u"SXTH"_s, u"SXMan"_s, u"SXNote"_s, true}};
        openingType = 1;
    } else if (type == u"IN"_s) {
        documents = {{u"CKJH"_s, u"JhMan"_s, u"JhNote"_s, false}, {u"CKTH"_s, u"ThMan"_s, u"ThNote"_s, true}};
        openingType = 2;
    } else {
        return {};
    }
    TOpenDocQuery q;
    q.params.insert(u"sCode"_s, request.partnerCode);
    QString period;
    if (request.period) {
        // Whole days: a time of day on the last day still falls inside.
        period = u" AND "_s + SqlDialect::Period(u"dDate"_s);
        // Bound once, although the same period text goes into all three selects.
        SqlDialect::BindPeriod(q.params, request.period->from, request.period->to);
    }
    QStringList selects;
    for (const TDocumentSource& s : documents)
        selects << documentSelect(s, period);
    selects << openingSelect(openingType, period);
    q.sql = selects.join(u" UNION ALL "_s);
    return q;
}

void OpenOpenDocuments(TAdoConnection& con, TRecordSet& rs, const TOpenDocRequest& request)
{
    // The field kinds are set while `rs` is closed, before the query opens it. For a type that
    // lists nothing it stays closed.
    rs.Close();
    for (const QString& name : {OpenDocCol::BillMoney, OpenDocCol::Discount, OpenDocCol::Due, OpenDocCol::Settled,
                                OpenDocCol::Outstanding})
        rs.SetFieldKind(name, TFieldKind::Money);
    rs.SetFieldKind(OpenDocCol::Date, TFieldKind::Date);
    const TOpenDocQuery q = BuildOpenDocumentQuery(request);
    if (!q.IsEmpty())
        rs.Open(con, q.sql, q.params);
}

// A return's amounts come back negative, as the query lists them.
TOpenDocument OpenDocumentAt(const TRecordSet& rs, int row)
{
    const auto text = [&](const QString& f) { return rs.FieldAt(row, f).AsString(); };
    const auto money = [&](const QString& f) { return rs.FieldAt(row, f).AsMoney(); };
    TOpenDocument d;
    d.billCode = text(OpenDocCol::BillCode);
    d.date = rs.FieldAt(row, OpenDocCol::Date).AsDate();
    d.unitCode = text(OpenDocCol::UnitCode);
    d.unit = text(OpenDocCol::Unit);
    d.handler = text(OpenDocCol::Handler);
    d.billMoney = money(OpenDocCol::BillMoney);
    d.discount = money(OpenDocCol::Discount);
    d.due = money(OpenDocCol::Due);
    d.settled = money(OpenDocCol::Settled);
    d.outstanding = money(OpenDocCol::Outstanding);
    d.note = text(OpenDocCol::Note);
    return d;
}
