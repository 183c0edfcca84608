/*
 * Moves receipt and payment settlements between the entry grid and the database. Picked documents
 * fill grid rows, the window checks judge them, SettlementLinesFromGrid turns them into plain
 * lines, and the save functions build columns from those lines and check the stored documents
 * again during the save. Loading goes the other way, through one query. A grid row counts from 1
 * and is in use once its Code cell is filled. Return amounts are negative in grid and lines, and
 * the kind's sign turns them only where they meet stored amounts.
 */
#include "money/SettlementBill.h"

#include "core/db/EngineChecks.h"
#include "core/Common.h"
#include "core/db/SqlDialect.h"
#include "framework/BillInputRules.h"
#include "money/BankRules.h"

#include <QMap>
#include <QPair>
#include <QStringList>
#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;
namespace SetC = SettleCol;

// --- picking -----------------------------------------------------------------

TPickFillResult FillOpenDocuments(TBillGridData& g, const TMoneyKind& kind, const QList<TOpenDocument>& docs,
                                  int currentRow)
{
    TPickFillResult r;
    if (docs.isEmpty())
        return r;
    const bool single = docs.size() == 1;
    // A document already on a row refuses the whole pick; a single pick
    // replaces its own row.
    for (const TOpenDocument& d : docs) {
        // This search ends for all picked documents before the first cell is written, so a refusal
        // leaves the grid as it was.
        const QString code = d.billCode.trimmed();
        for (int row = 1; row < g.RowCount(); ++row) {
            if (single && row == currentRow)
                continue;
            // A blank number would equal the blank Code cells of unused rows, so it never counts
            // as a duplicate.
            if (g.Cells(SetC::Code, row).trimmed().compare(code, Qt::CaseInsensitive) == 0 && !code.isEmpty()) {
                r.outcome = TPickFillResult::pfRefused;
                r.code = code;
                return r;
            }
        }
    }
    r.outcome = TPickFillResult::pfFilled;
    for (const TOpenDocument& d : docs) {
        int row = -1;
        if (single) {
            row = currentRow;
        } else {
            // Writing Code below marks the row as taken, so the next document finds a later one; a
            // document of unknown kind leaves its blank row to its successor.
            for (int i = 1; i < g.RowCount(); ++i)
                if (g.IsBlank(SetC::Code, i)) {
                    row = i;
                    break;
                }
        }
        // Catches a multiple pick with no blank row left (row is still -1) and a single pick whose
        // currentRow lies outside the lines. Rows placed earlier stay.
        if (row < 1 || row >= g.RowCount()) {
            r.outcome = TPickFillResult::pfTruncated;
            return r;
        }
        const TSettledKind* sk = SettledKindOfBillCode(kind, d.billCode);
        if (!sk)
            continue;
        g.SetCells(SetC::Code, row, d.billCode.trimmed());
        g.SetCells(SetC::Kind, row, sk->kindText);
        g.SetCells(SetC::BillMoney, row, d.billMoney.ToString());
        g.SetCells(SetC::Discount, row, d.discount.ToString());
        g.SetCells(SetC::Due, row, d.due.ToString());
        g.SetCells(SetC::Settled, row, d.settled.ToString());
        g.SetCells(SetC::Outstanding, row, d.outstanding.ToString());
        g.SetCells(SetC::ThisGet, row, d.outstanding.ToString());
        ++r.placed;
        r.lastRow = row;
    }
    return r;
}

QString PickFillMessage(const TPickFillResult& r)
{
    switch (r.outcome) {
    case TPickFillResult::pfRefused: return SettlementTexts::Duplicate + r.code;
    case TPickFillResult::pfTruncated: return SettlementTexts::GridFull;
    default: return {};
    }
}

// --- total and checks ----------------------------------------------------------

Money SettlementTotal(const TBillGridData& g)
{
    // A row lacking one of the six cells adds nothing, so a half-typed line does not disturb the
    // total; BillMoney and Discount may be blank.
    Money sum;
    for (int row = 1; row < g.RowCount(); ++row) {
        bool filled = true;
        for (int col : {SetC::Code, SetC::Kind, SetC::Due, SetC::Settled, SetC::Outstanding, SetC::ThisGet})
            filled = filled && !g.IsBlank(col, row);
        if (filled)
            sum += g.Value(SetC::ThisGet, row);
    }
    return sum;
}

std::optional<Money> SettlementFooterTotal(const TBillGridData& g)
{
    if (!TypedValueRefusal(g, {SetC::ThisGet}).isEmpty())
        return std::nullopt;
    return SettlementTotal(g);
}

namespace {

TSettlementCheck fault(TSettlementFault f, const QString& text) { return {f, text}; }

// Stricter than SettlementTotal: a numbered row also needs BillMoney and Discount, and a ThisGet
// that is no number fails here instead of counting as 0. A grid without a numbered row is
// incomplete too.
bool linesComplete(const TBillGridData& g)
{
    bool any = false;
    for (int row = 1; row < g.RowCount(); ++row) {
        if (g.IsBlank(SetC::Code, row))
            continue;
        // Relies on the columns from Kind to ThisGet having consecutive values.
        for (int col = SetC::Kind; col <= SetC::ThisGet; ++col)
            if (g.IsBlank(col, row))
                return false;
        if (!g.Number(SetC::ThisGet, row))
            return false;
        any = true;
    }
    return any;
}

} // namespace

TSettlementCheck CheckSettlementInput(const TMoneyKind& kind, const TSettlementInput& in, const TBillGridData& g)
{
    if (in.billCode.trimmed().isEmpty())
        return fault(sfNumber, SettlementTexts::BlankNumber);
    if (in.handler.trimmed().isEmpty())
        return fault(sfHandler, SettlementTexts::NoHandler);
    if (in.account.trimmed().isEmpty())
        return fault(sfAccount, kind.accountMissingText);
    if (in.partner.trimmed().isEmpty())
        return fault(sfPartner, kind.saveNoPartnerText);
    // Has to precede the advance comparison: an amount beyond the limit counts as 0 in
    // SettlementTotal and could slip under the balance.
    const QString tooLarge = TypedValueRefusal(g, {SetC::ThisGet});
    if (!tooLarge.isEmpty())
        return fault(sfLines, tooLarge);
    // An equal total passes: with a balance of 100, lines of 60 and 40 are accepted, 60 and 41
    // refused. Incomplete rows are not in this sum, but the next check refuses them.
    if (in.advance && SettlementTotal(g) > in.advanceBalance)
        return fault(sfAdvance, kind.advanceShortText);
    if (!linesComplete(g))
        return fault(sfLines, SettlementTexts::LinesIncomplete);
    return {};
}

QList<TSettlementLine> SettlementLinesFromGrid(const TBillGridData& g)
{
    QList<TSettlementLine> lines;
    for (int row = 1; row < g.RowCount(); ++row) {
        // Such rows are dropped without a message; CheckSettlementInput is what reports a numbered
        // row with no amount, so it belongs before this call.
        if (g.IsBlank(SetC::Code, row) || g.IsBlank(SetC::ThisGet, row))
            continue;
        TSettlementLine l;
        l.sh = g.Cells(SetC::SH, row).trimmed().toInt();
        l.busBillCode = g.Cells(SetC::Code, row).trimmed();
        l.billType = g.Cells(SetC::Kind, row).trimmed();
        l.thisGet = g.Value(SetC::ThisGet, row);
        l.note = g.Cells(SetC::Note, row).trimmed();
        l.billMoney = g.Value(SetC::BillMoney, row);
        l.geted = g.Value(SetC::Settled, row);
        lines << l;
    }
    return lines;
}

namespace {

// SQL for the amount due; the query using it must give the document's table the alias D. BillMoney
// 100 and NotGetMoney 5 give 95 with dueLessDiscount, otherwise 100.
QString dueOf(const TSettledKind& sk)
{
    return sk.dueLessDiscount ? u"COALESCE(D.BillMoney, 0) - COALESCE(D.NotGetMoney, 0)"_s
                              : u"COALESCE(D.BillMoney, 0)"_s;
}

} // namespace

// Collects the documents, reads each one's open amount, then judges the lines. Reading in key
// order, whatever the order of the lines, keeps two saves that share documents from locking them
// crosswise; judging by line makes the first faulty line the one named.
TSettlementCheck CheckSettledDocuments(TAdoConnection& con, const TMoneyKind& kind, const QString& partnerCode,
                                       const QList<TSettlementLine>& lines, bool lock)
{
    struct TDoc {
        const TSettledKind* kind = nullptr;
        QString code;               // as the first line naming it writes it
        std::optional<Money> open;  // what may still be settled; none: not the partner's reviewed document
        Money settled;              // what the lines so far settle of it
    };
    // The documents named, each once, read in the order in which the review
    // locks them (table, then number without letter case).
    QMap<QPair<QString, QString>, TDoc> docs;
    // Upper case lets lines that write one number as ab1 and AB1 share an entry, and so one
    // running sum.
    const auto keyOf = [](const TSettledKind& sk, const QString& code) {
        return QPair<QString, QString>{sk.table, code.toUpper()};
    };
    for (const TSettlementLine& l : lines) {
        const QString code = l.busBillCode.trimmed();
        if (const TSettledKind* sk = SettledKindByText(kind, l.billType); sk && !docs.contains(keyOf(*sk, code)))
            docs.insert(keyOf(*sk, code), TDoc{sk, code, std::nullopt, Money()});
    }
    const QString forUpdate = lock ? con.Dialect().ForUpdate() : QString();
    const QString partner = partnerCode.trimmed();
    for (TDoc& d : docs) {
        TParams p{{u"sCode"_s, d.code}, {u"sUnit"_s, partner}};
        QString extra;
        if (d.kind->initBillType != 0) {
            extra = u" AND D.BillType = :iType"_s;
            p.insert(u"iType"_s, d.kind->initBillType);
        }
        // A draft, another partner's document and a missing number all come back as no row, leave
        // `open` empty and get the same message below.
        QSqlQuery q = con.Exec(u"SELECT %2 - COALESCE(D.GetedMoney, 0) FROM %1 D WHERE D.BillCode = :sCode "
                               "AND D.IsSH = 1 AND D.UnitCode = :sUnit%3"_s.arg(d.kind->table, dueOf(*d.kind), extra) +
                                   forUpdate,
                               p);
        if (q.next())
            d.open = Money::fromVariant(q.value(0));
    }
    // The first fault in line order.
    for (const TSettlementLine& l : lines) {
        const QString code = l.busBillCode.trimmed();
        const TSettledKind* sk = SettledKindByText(kind, l.billType);
        if (!sk)
            return fault(sfDocument, SettlementTexts::NotPartnersDocument + code);
        // The key exists already, since the first loop inserted it for each line of a known kind.
        TDoc& d = docs[keyOf(*sk, code)];
        if (!d.open)
            return fault(sfDocument, SettlementTexts::NotPartnersDocument + code);
        // The open amount is read without a return's minus, so the line's sign is turned first.
        // For a return with 80 open, lines of -50 and -40 add up to 50, then 90, and the second is
        // the fault. A line of the wrong sign is refused even if the sum would fit.
        const Money delta = sk->sign >= 0 ? l.thisGet : -l.thisGet;
        d.settled += delta;
        if (delta.raw() < 0 || d.settled > *d.open)
            return fault(sfDocument, kind.amountBeyondOpenText + code);
    }
    return {};
}

// --- save and load -------------------------------------------------------------

namespace {

TBillColumns settlementColumns(const TMoneyKind& k, const TSettlementHeader& h, const QList<TSettlementLine>& lines)
{
    // Summed from the lines themselves, because the posting refuses a document whose header total
    // differs from their sum.
    Money total;
    for (const TSettlementLine& l : lines)
        total += l.thisGet;
    // A negative id is stored as null. Below, the partner text is split at its bracket: K01)Name
    // gives UnitCode K01 and TheUnit Name.
    const int bankId = GetBankID(h.account);
    TBillColumns b;
    // The save copies the account's name and number from its row.
    b.header = {
        {u"dDate"_s, h.date},
        {k.handlerColumn, h.handler.trimmed()},
        {u"UnitCode"_s, StrBefore(h.partner, u")"_s).trimmed()},
        {u"TheUnit"_s, StrAfter(h.partner, u")"_s).trimmed()},
        {u"BankID"_s, bankId < 0 ? QVariant() : QVariant(bankId)},
        {u"BankName"_s, QVariant()},
        {u"BankCode"_s, QVariant()},
        {k.noteColumn, h.note.trimmed()},
        {k.advanceColumn, h.advance ? 1 : 0},
        {k.totalColumn, QVariant::fromValue(total)},
    };
    // The values of each line below are given in this order.
    b.lineColumns = {u"BusBillCode"_s, u"BillType"_s, u"ThisGet"_s, u"GetNote"_s, u"BillMoney"_s, u"GetedMoney"_s};
    for (const TSettlementLine& l : lines)
        b.lines << TBillColumns::Line{l.sh,
                                      {l.busBillCode.trimmed(), l.billType.trimmed(), QVariant::fromValue(l.thisGet),
                                       l.note.trimmed(), QVariant::fromValue(l.billMoney),
                                       QVariant::fromValue(l.geted)}};
    return b;
}

TBillTables tablesOf(const TMoneyKind& k) { return {k.headerTable, k.lineTable, k.numberPrefix}; }

// Inside the save's transaction: the account as its row holds it, and the
// settled documents checked again with their rows locked, so that none is
// un-reviewed, deleted or settled further before the save commits.
TSaveCheck settlementCheck(TAdoConnection& con, const TMoneyKind& kind, const TSettlementHeader& h,
                           const QList<TSettlementLine>& lines)
{
    // Captures by reference, so the check may run only while the arguments of the calling save
    // function live. A refused account ends it before any document is read or locked; an empty
    // string lets the save go on.
    return [&con, &kind, &h, &lines](TBillColumns& b) {
        if (QString refusal = TakeStoredAccount(con, b); !refusal.isEmpty())
            return refusal;
        const TSettlementCheck c =
            CheckSettledDocuments(con, kind, StrBefore(h.partner, u")"_s).trimmed(), lines, true);
        return c.ok() ? QString() : c.message;
    };
}

} // namespace

TTradingSaveOutcome SaveNewSettlement(TAdoConnection& con, const TMoneyKind& kind, const TSettlementHeader& header,
                                      const QList<TSettlementLine>& lines)
{
    return SaveNewBill(con, tablesOf(kind), settlementColumns(kind, header, lines), header.operMan,
                       settlementCheck(con, kind, header, lines));
}

TTradingSaveOutcome SaveEditedSettlement(TAdoConnection& con, const TMoneyKind& kind, const TSettlementHeader& header,
                                         const QList<TSettlementLine>& lines)
{
    // Unlike for a new document, header.billCode matters here: it picks the stored one. Columns
    // and check are shared, so a rule added to settlementCheck holds for both saves.
    return SaveEditedBill(con, tablesOf(kind), header.billCode, settlementColumns(kind, header, lines),
                          header.operMan, settlementCheck(con, kind, header, lines));
}

TSettlementLinesQuery SettlementLinesQuery(const TMoneyKind& kind, const QString& billCode)
{
    // Builds one SELECT per settled kind, each joined to that kind's table, and a last one for
    // other kinds. The line's BillType decides which part returns it, so UNION ALL can join them
    // without removing duplicates.
    TSettlementLinesQuery q;
    q.params.insert(u"sCode"_s, billCode.trimmed());
    const QString line = u"L.SH, L.BusBillCode, L.BillType, L.ThisGet, L.GetNote"_s;
    QStringList parts, kinds;
    for (int i = 0; i < kind.settledKinds.size(); ++i) {
        const TSettledKind& sk = kind.settledKinds[i];
        // The index keeps the parameter names apart: the first kind binds t0, and i0 if it filters
        // by type.
        const QString t = u"t%1"_s.arg(i);
        q.params.insert(t, sk.kindText);
        kinds << u":"_s + t;
        // A return with BillMoney 100, GetedMoney 30 and no discount reads -100, 0, -100, -30,
        // -70.
        const QString neg = sk.sign < 0 ? u"-"_s : QString();
        const QString bill = u"COALESCE(D.BillMoney, 0)"_s;
        const QString discount = sk.dueLessDiscount ? u"COALESCE(D.NotGetMoney, 0)"_s : u"0"_s;
        const QString due = dueOf(sk);
        const QString settled = u"COALESCE(D.GetedMoney, 0)"_s;
        // The type condition belongs in ON: in WHERE it would drop the lines without a document
        // that the LEFT JOIN keeps.
        QString on = u"D.BillCode = L.BusBillCode"_s;
        if (sk.initBillType != 0) {
            const QString it = u"i%1"_s.arg(i);
            q.params.insert(it, sk.initBillType);
            on += u" AND D.BillType = :"_s + it;
        }
        parts << u"SELECT %1, %2(%3) AS BillMoney, %2(%4) AS Discount, %2(%5) AS Due, %2(%6) AS Settled, "
                 "%2(%5 - %6) AS Outstanding FROM %7 L LEFT JOIN %8 D ON %9 "
                 "WHERE L.BillCode = :sCode AND L.BillType = :%10"_s.arg(line, neg, bill, discount, due, settled,
                                                                        kind.lineTable, sk.table, on, t);
    }
    // A line of a kind none of these names keeps its place with zeros.
    parts << u"SELECT %1, 0 AS BillMoney, 0 AS Discount, 0 AS Due, 0 AS Settled, 0 AS Outstanding FROM %2 L "
             "WHERE L.BillCode = :sCode AND (L.BillType IS NULL OR L.BillType NOT IN (%3))"_s.arg(
                 line, kind.lineTable, kinds.join(u", "_s));
    q.sql = parts.join(u" UNION ALL "_s) + u" ORDER BY 1"_s;
    return q;
}

int LoadSettlementLines(TAdoConnection& con, const TMoneyKind& kind, const QString& billCode, TBillGridData& g,
                        const QString& moneyFormat)
{
    for (int row = 1; row < g.RowCount(); ++row)
        g.ClearRow(row);
    const TSettlementLinesQuery query = SettlementLinesQuery(kind, billCode);
    QSqlQuery q = con.Exec(query.sql, query.params);
    int row = 1, lastSH = 0, n = 0;
    for (; row < g.RowCount() && q.next(); ++row, ++n) {
        const int sh = q.value(0).toInt();
        lastSH = sh;
        g.SetCells(SetC::SH, row, QString::number(sh));
        g.SetCells(SetC::Code, row, q.value(1).toString().trimmed());
        g.SetCells(SetC::Kind, row, q.value(2).toString().trimmed());
        g.SetValue(SetC::ThisGet, row, Money::fromVariant(q.value(3)), moneyFormat);
        g.SetCells(SetC::Note, row, q.value(4).toString().trimmed());
        // Relies on result columns 5 to 9 and the grid columns from BillMoney on having the same
        // order.
        for (int i = 0; i < 5; ++i)
            g.SetValue(SetC::BillMoney + i, row, Money::fromVariant(q.value(5 + i)), moneyFormat);
    }
    // With rows to spare, the loop ended on a false next(), which Qt gives at the end and on a
    // read error alike. A full grid stops before asking for another line, so there is nothing to
    // check.
    if (row < g.RowCount())
        CheckReadEnd(con, q);
    g.NumberRows(row, lastSH + 1);
    return n;
}
