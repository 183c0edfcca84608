#include "documents/TradingSave.h"

#include "core/UnitDm.h"
#include "core/OpLog.h"
#include "core/RunState.h"
#include "core/db/EngineChecks.h"
#include "core/db/SqlDialect.h"
#include "core/db/TAdoStatement.h"
#include "core/db/TTransaction.h"
#include "documents/TradingPosting.h"
#include "framework/BillInputRules.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Stores the lines of a document with one multi-row insert (more only for
// documents beyond the bound values one statement takes), its rows bound
// as the engine takes many rows best (TEngineDialect::InsertRows).
void insertLines(TAdoConnection& con, const TBillTables& k, const QString& billCode, const TBillColumns& bill)
{
    const int valuesPerLine = 2 + int(bill.lineColumns.size());
    const int perStatement = TradingRowsPerStatement(valuesPerLine);
    const QString columns = (QStringList{u"BillCode"_s, u"SH"_s} + bill.lineColumns).join(u", "_s);
    for (qsizetype from = 0; from < bill.lines.size(); from += perStatement) {
        const qsizetype n = std::min<qsizetype>(perStatement, bill.lines.size() - from);
        QList<QVariantList> rows;
        for (qsizetype i = 0; i < n; ++i) {
            const TBillColumns::Line& l = bill.lines.at(from + i);
            Q_ASSERT(l.values.size() == bill.lineColumns.size());
            rows << (QVariantList{billCode, l.sh} + l.values);
        }
        const TBoundRows source = con.Dialect().InsertRows(rows);
        TAdoStatement insert(con, u"INSERT INTO %1 (%2) %3"_s.arg(k.lineTable, columns, source.sql));
        const int stored = insert.ExecuteValues(source.values);
        if (stored != n)
            throw EDatabaseError(u"单据明细没有全部保存（%1 / %2）。"_s.arg(stored).arg(n));
    }
}

// The named parameter of a header column.
QString param(int i) { return u"p%1"_s.arg(i); }

bool numberStored(TAdoConnection& con, const TBillTables& k, const QString& code)
{
    if (code.isEmpty())
        return false;
    try {
        return con.Scalar(u"SELECT COUNT(*) FROM %1 WHERE BillCode=:sCode"_s.arg(k.headerTable), {{u"sCode"_s, code}})
                   .toLongLong() > 0;
    } catch (const EDatabaseError&) {
        return false;
    }
}

// The goods cells that the trading and the stock grids share (the same
// columns in both), read into a line of either.
static_assert(TradingCol::SH == StockCol::SH && TradingCol::Code == StockCol::Code &&
              TradingCol::Name == StockCol::Name && TradingCol::Color == StockCol::Color &&
              TradingCol::Kg == StockCol::Kg && TradingCol::Dw == StockCol::Dw);
template <class Line>
void readGoodsCells(const TBillGridData& g, int r, Line& l)
{
    namespace C = TradingCol;
    l.sh = g.Cells(C::SH, r).trimmed().toInt();
    l.spCode = g.Cells(C::Code, r).trimmed();
    l.spName = g.Cells(C::Name, r).trimmed();
    l.spColor = g.Cells(C::Color, r).trimmed();
    l.spKg = g.Cells(C::Kg, r).trimmed();
    l.spDw = g.Cells(C::Dw, r).trimmed();
}

// The stored goods columns of a line of either, first of its line columns.
const QStringList kGoodsLineColumns{u"SpCode"_s, u"SpName"_s, u"SpColor"_s, u"SpKg"_s, u"SpDw"_s};
template <class Line>
QVariantList goodsValues(const Line& l)
{
    return {l.spCode.trimmed(), l.spName.trimmed(), l.spColor.trimmed(), l.spKg.trimmed(), l.spDw.trimmed()};
}

} // namespace

QList<TTradingLine> TradingLinesFromGrid(const TBillGridData& g)
{
    namespace C = TradingCol;
    QList<TTradingLine> lines;
    for (int r = 1; r < g.RowCount(); ++r) {
        if (g.IsBlank(C::Code, r) || g.IsBlank(C::Amount, r))
            continue;
        TTradingLine l;
        readGoodsCells(g, r, l);
        l.qty = g.Value(C::Qty, r);
        l.price = g.Value(C::Price, r);
        l.jk = g.Value(C::Discount, r);
        l.jkPrice = g.Value(C::DiscPrice, r);
        l.money = g.Value(C::Amount, r);
        l.note = g.Cells(C::Note, r).trimmed();
        lines << l;
    }
    return lines;
}

namespace {

// The refusal of a save's check, carried out of the transaction it rolls back.
struct ESaveRefused {
    QString text;
};

// Runs the check on a copy of the document's columns; raises ESaveRefused.
TBillColumns checked(const TBillColumns& bill, const TSaveCheck& check)
{
    TBillColumns b = bill;
    if (check)
        if (QString refusal = check(b); !refusal.isEmpty())
            throw ESaveRefused{std::move(refusal)};
    return b;
}

// Stores a new document under `number` inside the open transaction:
// unreviewed, or reviewed by `reviewer` when it is not empty.
void storeNew(TAdoConnection& con, const TBillTables& k, const TBillColumns& bill, const QString& operMan,
              const QString& number, const QString& reviewer = QString())
{
    QStringList columns{u"BillCode"_s, u"IsSH"_s, u"OperMan"_s, u"InputDate"_s, u"LastDate"_s};
    QStringList marks{u":sCode"_s, reviewer.isEmpty() ? u"0"_s : u"1"_s, u":sOperMan"_s, u":tNow"_s, u":tNow"_s};
    TParams p{{u"sCode"_s, number}, {u"sOperMan"_s, operMan.trimmed()}, {u"tNow"_s, QDateTime::currentDateTime()}};
    if (!reviewer.isEmpty()) {
        columns << u"SHMan"_s;
        marks << u":sSHMan"_s;
        p.insert(u"sSHMan"_s, reviewer.trimmed());
    }
    int i = 0;
    for (const auto* part : {&bill.header, &bill.newOnly})
        for (const auto& [column, value] : *part) {
            columns << column;
            marks << u":"_s + param(i);
            p.insert(param(i++), value);
        }
    // A document stored reviewed gets its lines before its header: where the
    // server holds the rights, the lines of a reviewed header are closed to
    // every operator (scripts/server_rights.sql).
    if (!reviewer.isEmpty())
        insertLines(con, k, number, bill);
    con.Execute(u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(k.headerTable, columns.join(u", "_s), marks.join(u", "_s)),
                p);
    if (reviewer.isEmpty())
        insertLines(con, k, number, bill);
    oplog::Write(con, LogEntry(k.headerTable, number, u"新增"_s));
}

// What names a line in the log: its goods, the document it settles, or
// its line number.
QString lineKeyColumn(const TBillColumns& bill)
{
    for (const QString& c : {u"SpCode"_s, u"BusBillCode"_s})
        if (bill.lineColumns.contains(c))
            return c;
    return u"SH"_s;
}

// The columns of each line of `bill`, by name.
QList<std::pair<QString, oplog::TColumnValues>> lineValues(const TBillColumns& bill)
{
    QList<std::pair<QString, oplog::TColumnValues>> out;
    const QString keyColumn = lineKeyColumn(bill);
    const qsizetype code = bill.lineColumns.indexOf(keyColumn);
    for (const TBillColumns::Line& l : bill.lines) {
        oplog::TColumnValues v;
        for (qsizetype i = 0; i < bill.lineColumns.size() && i < l.values.size(); ++i)
            v.append({bill.lineColumns.at(i), l.values.at(i)});
        out.append({code >= 0 ? l.values.value(code).toString().trimmed() : QString::number(l.sh), v});
    }
    return out;
}

// What an edit is about to change, read before it writes: the stored
// header's columns and the stored lines, each line by its goods code.
struct TStoredBill {
    oplog::TColumnValues header;
    QList<std::pair<QString, oplog::TColumnValues>> lines;
};

// The stored header's columns of the edit, read before it writes.
oplog::TColumnValues readStoredHeader(TAdoConnection& con, const TBillTables& k, const QString& code,
                                      const TBillColumns& bill)
{
    QStringList columns;
    for (const auto& [column, value] : bill.header)
        columns << column;
    oplog::TColumnValues values;
    if (columns.isEmpty())
        return values;
    QSqlQuery h = con.Exec(u"SELECT %1 FROM %2 WHERE BillCode=:sCode"_s.arg(columns.join(u", "_s), k.headerTable),
                           {{u"sCode"_s, code}});
    if (h.next())
        for (int i = 0; i < columns.size(); ++i)
            values.append({columns.at(i), h.value(i)});
    return values;
}

// Deletes the stored lines of the edit and hands back what they held, in
// their line order, each by its goods code (or what else names a line):
// one statement, the delete the edit runs anyway.
QList<std::pair<QString, oplog::TColumnValues>> deleteStoredLines(TAdoConnection& con, const TBillTables& k,
                                                                 const QString& code, const TBillColumns& bill)
{
    const QString keyColumn = lineKeyColumn(bill);
    const QStringList columns = QStringList{u"SH"_s, keyColumn} + bill.lineColumns;
    QSqlQuery l = con.Exec(u"DELETE FROM %1 WHERE BillCode=:sCode RETURNING %2"_s.arg(k.lineTable, columns.join(u", "_s)),
                           {{u"sCode"_s, code}});
    std::vector<std::pair<int, std::pair<QString, oplog::TColumnValues>>> lines;
    while (l.next()) {
        oplog::TColumnValues v;
        v.reserve(bill.lineColumns.size());
        for (int i = 0; i < bill.lineColumns.size(); ++i)
            v.append({bill.lineColumns.at(i), l.value(2 + i)});
        lines.push_back({l.value(0).toInt(), {l.value(1).toString().trimmed(), std::move(v)}});
    }
    CheckReadEnd(con, l);
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<std::pair<QString, oplog::TColumnValues>> out;
    for (auto& l2 : lines)
        out.append(std::move(l2.second));
    return out;
}

// The changes of an edit: header columns old → new, then the lines matched
// by their goods code (a code's second line with its second line ...).
QList<TLogChange> billChanges(const TBillTables& k, const TStoredBill& before, const TBillColumns& bill)
{
    QList<TLogChange> out;
    oplog::CompareColumns(out, k.headerTable, before.header, bill.header);
    const auto now = lineValues(bill);
    // Each code's lines, in order, by the code without letter case.
    using TByCode = QHash<QString, QList<qsizetype>>;
    const auto byCode = [](const QList<std::pair<QString, oplog::TColumnValues>>& lines) {
        TByCode m;
        for (qsizetype i = 0; i < lines.size(); ++i)
            m[lines.at(i).first.toLower()].append(i);
        return m;
    };
    const TByCode oldLines = byCode(before.lines), newLines = byCode(now);
    auto label = [](const QString& code, qsizetype n) { return n == 0 ? code : u"%1#%2"_s.arg(code).arg(n + 1); };
    QHash<QString, qsizetype> seen;
    for (const auto& [code, values] : now) {
        const QString key = code.toLower();
        const qsizetype n = seen[key]++;
        const QList<qsizetype> olds = oldLines.value(key);
        if (n < olds.size())
            oplog::CompareColumns(out, k.lineTable, before.lines.at(olds.at(n)).second, values, label(code, n) + u':');
        else
            out << TLogChange{label(code, n), QString(), u"新增明细"_s};
    }
    seen.clear();
    for (const auto& [code, values] : before.lines) {
        const QString key = code.toLower();
        const qsizetype n = seen[key]++;
        if (n >= newLines.value(key).size())
            out << TLogChange{label(code, n), u"删除明细"_s, QString()};
    }
    return out;
}

} // namespace

TTradingSaveOutcome SaveNewBill(TAdoConnection& con, const TBillTables& k, const TBillColumns& bill,
                                const QString& operMan, const TSaveCheck& check)
{
    try {
        const QString code = dm->StoreUnderNewNumber(
            con, k.headerTable, u"BillCode"_s, k.numberPrefix,
            [&](const QString& number) { storeNew(con, k, checked(bill, check), operMan, number); });
        return {tsSaved, code, {}};
    } catch (const ESaveRefused& r) {
        // StoreUnderNewNumber rolled the transaction back.
        return {tsRefused, QString(), r.text};
    }
}

TTradingSaveOutcome SaveEditedBill(TAdoConnection& con, const TBillTables& k, const QString& billCode,
                                   const TBillColumns& bill, const QString& operMan, const TSaveCheck& check)
{
    const QString code = billCode.trimmed();
    try {
        TTransaction tx(con);
        TBillColumns b = bill;
        if (check) {
            // The own header first, as the review takes its locks, then the
            // rows the check reads.
            QSqlQuery own = con.Exec(u"SELECT IsSH FROM %1 WHERE BillCode=:sCode"_s.arg(k.headerTable) +
                                         con.Dialect().ForUpdate(),
                                     {{u"sCode"_s, code}});
            const bool found = own.next();
            const bool reviewed = found && own.value(0).toLongLong() != 0;
            own.finish();
            if (!found || reviewed)
                return {found ? tsReviewed : tsMissing, code, {}};
            b = checked(bill, check);
        }
        QStringList sets{u"OperMan=:sOperMan"_s, u"LastDate=:tNow"_s};
        TParams p{{u"sOperMan"_s, operMan.trimmed()}, {u"tNow"_s, QDateTime::currentDateTime()}, {u"sCode"_s, code}};
        int i = 0;
        for (const auto& [column, value] : b.header) {
            sets << column + u"=:"_s + param(i);
            p.insert(param(i++), value);
        }
        // What the log compares the edit with, read before it is written.
        const bool logs = oplog::WritesRows(con);
        TStoredBill before;
        if (logs)
            before.header = readStoredHeader(con, k, code, b);
        // A state left empty is a draft, as the review and the delete take it.
        const QString updateHeader = u"UPDATE %1 SET %2 WHERE BillCode=:sCode AND (IsSH=0 OR IsSH IS NULL)"_s.arg(
            k.headerTable, sets.join(u", "_s));
        if (con.Execute(updateHeader, p) == 0)
            return {numberStored(con, k, code) ? tsReviewed : tsMissing, code, {}};
        // The stored lines become exactly the window's: those deleted,
        // emptied or cleared there go, whatever line numbers they had.
        if (logs)
            before.lines = deleteStoredLines(con, k, code, b);
        else
            con.Execute(u"DELETE FROM %1 WHERE BillCode=:sCode"_s.arg(k.lineTable), {{u"sCode"_s, code}});
        insertLines(con, k, code, b);
        if (logs)
            oplog::Write(con, LogEntry(k.headerTable, code, u"修改"_s, billChanges(k, before, b)));
        tx.Commit();
        return {tsSaved, code, {}};
    } catch (const ESaveRefused& r) {
        return {tsRefused, code, r.text};
    }
}

namespace {

TBillColumns tradingColumns(const TTradingKind& k, const TTradingHeader& h, const QList<TTradingLine>& lines)
{
    TBillColumns b;
    const QString fp = h.fpCode.trimmed();
    b.header = {
        {u"dDate"_s, h.date},
        {k.handlerColumn, h.handler.trimmed()},
        {u"UnitCode"_s, h.unitCode.trimmed()},
        {u"TheUnit"_s, h.theUnit.trimmed()},
        {u"UnitAddr"_s, h.unitAddr},
        {u"UnitPhone"_s, h.unitPhone},
        {u"UnitMan"_s, h.unitMan},
        {u"MoneyType"_s, h.moneyType.trimmed()},
        {u"DBillCode"_s, h.dBillCode.trimmed()},
        {u"BillMoney"_s, QVariant::fromValue(h.billMoney)},
        {u"BillQty"_s, QVariant::fromValue(h.billQty)},
        {u"NotGetMoney"_s, QVariant::fromValue(h.notGetMoney)},
        {k.noteColumn, h.note.trimmed()},
        {u"IsFp"_s, fp.isEmpty() ? 0 : 1},
        {u"FpCode"_s, fp},
    };
    b.newOnly = {{u"GetedMoney"_s, QVariant::fromValue(Money())}, {u"IsOver"_s, 0}};
    b.lineColumns = kGoodsLineColumns;
    b.lineColumns << u"SpQty"_s << u"SpPrice"_s << u"JK"_s << u"JKPrice"_s << u"SpMoney"_s << u"SpNote"_s;
    for (const TTradingLine& l : lines)
        b.lines << TBillColumns::Line{l.sh, goodsValues(l)
                                                << QVariant::fromValue(l.qty) << QVariant::fromValue(l.price)
                                                << QVariant::fromValue(l.jk) << QVariant::fromValue(l.jkPrice)
                                                << QVariant::fromValue(l.money) << l.note.trimmed()};
    return b;
}

TBillColumns stockColumns(const TTradingKind& k, const TStockHeader& h, const QList<TStockLine>& lines)
{
    TBillColumns b;
    b.header = {
        {u"dDate"_s, h.date},
        {k.handlerColumn, h.handler.trimmed()},
        {k.noteColumn, h.note.trimmed()},
        {k.remarkColumn, h.remark.trimmed()},
    };
    if (k.hasInOutType)
        b.header.append({u"InOutType"_s, h.inOutType.trimmed()});
    if (k.hasTotals) {
        b.header.append({u"BillMoney"_s, QVariant::fromValue(h.billMoney)});
        b.header.append({u"BillQty"_s, QVariant::fromValue(h.billQty)});
    }
    const bool taking = k.id == tkStocktaking;
    b.lineColumns = kGoodsLineColumns;
    b.lineColumns << (taking ? QStringList{u"SpPdQty"_s, u"SpSysQty"_s, u"SpQty"_s}
                             : QStringList{u"SpQty"_s, u"SpPrice"_s, u"SpMoney"_s})
                  << u"SpNote"_s;
    for (const TStockLine& l : lines) {
        QVariantList v = goodsValues(l);
        if (taking)
            v << QVariant::fromValue(l.pdQty) << QVariant::fromValue(l.sysQty) << QVariant::fromValue(l.qty);
        else
            v << QVariant::fromValue(l.qty) << QVariant::fromValue(l.price) << QVariant::fromValue(l.money);
        v << l.note.trimmed();
        b.lines << TBillColumns::Line{l.sh, v};
    }
    return b;
}

} // namespace

TTradingSaveOutcome SaveNewTradingBill(TAdoConnection& con, const TTradingKind& k, const TTradingHeader& header,
                                       const QList<TTradingLine>& lines)
{
    return SaveNewBill(con, k, tradingColumns(k, header, lines), header.operMan);
}

TTradingSaveOutcome SaveEditedTradingBill(TAdoConnection& con, const TTradingKind& k, const TTradingHeader& header,
                                          const QList<TTradingLine>& lines, const QList<int>& /*deletedSH*/)
{
    return SaveEditedBill(con, k, header.billCode, tradingColumns(k, header, lines), header.operMan);
}

QList<TStockLine> StockLinesFromGrid(const TTradingKind& kind, const TBillGridData& g)
{
    namespace C = StockCol;
    const bool taking = kind.id == tkStocktaking;
    QList<TStockLine> lines;
    for (int r = 1; r < g.RowCount(); ++r) {
        if (g.IsBlank(C::Code, r) || g.IsBlank(taking ? C::Diff : C::Qty, r))
            continue;
        TStockLine l;
        readGoodsCells(g, r, l);
        if (taking) {
            l.pdQty = g.Value(C::Counted, r);
            l.sysQty = g.Value(C::Book, r);
            l.qty = g.Value(C::Diff, r);
        } else {
            l.qty = g.Value(C::Qty, r);
            l.price = g.Value(C::Price, r);
            l.money = g.Value(C::Amount, r);
        }
        l.note = g.Cells(C::Note, r).trimmed();
        lines << l;
    }
    return lines;
}

TTradingSaveOutcome SaveNewStockBill(TAdoConnection& con, const TTradingKind& k, const TStockHeader& header,
                                     const QList<TStockLine>& lines)
{
    return SaveNewBill(con, k, stockColumns(k, header, lines), header.operMan);
}

QString StoreReviewedStockBill(TAdoConnection& con, const TTradingKind& k, const TStockHeader& header,
                               const QList<TStockLine>& lines, const QString& reviewer)
{
    const QString number = dm->DrawBillCode(con, k.headerTable, u"BillCode"_s, k.numberPrefix);
    storeNew(con, BillTablesOf(k), stockColumns(k, header, lines), header.operMan, number, reviewer);
    return number;
}

TTradingSaveOutcome SaveEditedStockBill(TAdoConnection& con, const TTradingKind& k, const TStockHeader& header,
                                        const QList<TStockLine>& lines)
{
    return SaveEditedBill(con, k, header.billCode, stockColumns(k, header, lines), header.operMan);
}

QString EditReviewedMessage() { return u"该单据已经审核，不能保存修改。请关闭窗口，刷新后查看。"_s; }
QString EditMissingMessage() { return u"系统找不到该单据，可能已被删除，不能保存修改。"_s; }

QString SaveRefusalText(const TTradingSaveOutcome& outcome)
{
    switch (outcome.result) {
    case tsSaved: return QString();
    case tsReviewed: return EditReviewedMessage();
    case tsMissing: return EditMissingMessage();
    case tsRefused: return outcome.refusal;
    }
    return QString();
}
