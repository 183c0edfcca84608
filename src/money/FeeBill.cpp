/*
 * Turns the line grid of an income or expense form into a stored document and back again.
 * SaveFeeBill collects the filled rows, builds the columns and hands them to the shared bill save,
 * which fills in the account's name and code from its stored row. It runs none of the entry checks
 * itself, so CheckFeeBill must pass first. For display, FeeBillAt takes the header from a record
 * set and LoadFeeLines refills the grid. The kind supplies the table and column names throughout.
 */
#include "money/FeeBill.h"

#include "core/db/EngineChecks.h"
#include "core/Common.h"
#include "core/db/TRecordSet.h"
#include "framework/BillInputRules.h"

#include <QSqlQuery>
#include <stdexcept>

using namespace Qt::StringLiterals;

// FeeLinesFromGrid and FeeTotal both pick rows by this test, so the stored lines and the checked
// total cover the same rows.
bool IsFeeLine(const TBillGridData& g, int row)
{
    return !g.IsBlank(FeeCol::Fee, row) && !g.IsBlank(FeeCol::Amount, row);
}

QList<TFeeLine> FeeLinesFromGrid(const TBillGridData& g)
{
    QList<TFeeLine> lines;
    for (int r = 1; r < g.RowCount(); ++r) {
        if (!IsFeeLine(g, r))
            continue;
        // A label that is no number becomes 0 through toInt.
        lines << TFeeLine{g.Cells(FeeCol::SH, r).trimmed().toInt(), g.Cells(FeeCol::Fee, r).trimmed(),
                          g.Value(FeeCol::Amount, r), g.Cells(FeeCol::Note, r).trimmed()};
    }
    return lines;
}

Money FeeTotal(const TBillGridData& g)
{
    Money total;
    for (int r = 1; r < g.RowCount(); ++r)
        if (IsFeeLine(g, r))
            total += g.Value(FeeCol::Amount, r);
    return total;
}

// The first fault ends the checks, so a later one shows only after the earlier ones are corrected.
TFeeCheck CheckFeeBill(const TMoneyKind& kind, const TFeeHeader& h, const QString& totalText,
                       const TBillGridData& g)
{
    auto fault = [](TFeeCheck::TFault f, const QString& text) { return TFeeCheck{f, text}; };
    if (h.billCode.trimmed().isEmpty())
        return fault(TFeeCheck::fcNumber, QStringLiteral("单据编号不能为空。"));
    if (h.handler.trimmed().isEmpty())
        return fault(TFeeCheck::fcHandler, FeeTexts::BlankHandler);
    if (h.account.trimmed().isEmpty())
        return fault(TFeeCheck::fcAccount, kind.accountMissingText);
    if (totalText.trimmed().isEmpty())
        return fault(TFeeCheck::fcBlankTotal, FeeTexts::BlankTotal);
    // Typed amounts are refused before any summing, so that their own message appears and not one
    // about the total.
    const QString tooLarge = TypedValueRefusal(g, {FeeCol::Amount});
    if (!tooLarge.isEmpty())
        return fault(TFeeCheck::fcLines, tooLarge);
    Money total;
    try {
        total = FeeTotal(g);
    } catch (const std::overflow_error&) {
        // Amounts whose sum no amount can hold: as unreadable ones.
        return fault(TFeeCheck::fcLines, FeeTexts::LinesIncomplete);
    }
    // A grid without lines totals 0 and ends here, as do two lines of 50 and -50.
    if (total.isZero())
        return fault(TFeeCheck::fcZeroTotal, FeeTexts::ZeroTotal);
    bool anyLine = false;
    // FeeTotal leaves out a row with a fee but a blank amount, so this loop has to find it: with
    // 100 in row 1 and a fee alone in row 2 the total passes as 100, yet row 2 is refused. An
    // amount without a fee is passed over here.
    for (int r = 1; r < g.RowCount(); ++r) {
        if (g.IsBlank(FeeCol::Fee, r))
            continue;
        if (!g.Number(FeeCol::Amount, r))
            return fault(TFeeCheck::fcLines, FeeTexts::LinesIncomplete);
        anyLine = true;
    }
    if (!anyLine)
        return fault(TFeeCheck::fcLines, FeeTexts::LinesIncomplete);
    return {};
}

TFeeFill FillFeeToGrid(TAdoConnection& con, TBillGridData& g, int row, const QString& name)
{
    const QString fee = name.trimmed();
    if (fee.isEmpty() || row < 1 || row >= g.RowCount())
        return ffNothing;
    // The grid is searched before the database is asked. The comparison is exact after trimming,
    // so upper and lower case differ.
    for (int r = 1; r < g.RowCount(); ++r)
        if (g.Cells(FeeCol::Fee, r).trimmed() == fee)
            return ffSameFee;
    QSqlQuery q = con.Exec(u"SELECT FeeName FROM ZlFeeClass WHERE FeeName=:sName"_s, {{u"sName"_s, fee}});
    if (!q.next())
        return ffGone;
    g.SetCells(FeeCol::Fee, row, q.value(0).toString());
    return ffPlaced;
}

TBillColumns FeeBillColumns(const TMoneyKind& kind, const TFeeHeader& h, const QList<TFeeLine>& lines)
{
    // Summed from the very lines being stored, not from the total the window shows.
    Money total;
    for (const TFeeLine& l : lines)
        total += l.money;
    const QString account = h.account.trimmed();
    TBillColumns b;
    b.header = {
        {u"dDate"_s, h.date},
        {kind.handlerColumn, h.handler.trimmed()},
        {u"BillMoney"_s, QVariant::fromValue(total)},
        {kind.noteColumn, h.note.trimmed()},
        {kind.remarkColumn, h.remark.trimmed()},
        // The save copies the account's name and number from its row.
        {u"BankID"_s, GetBankID(account)},
        {u"BankName"_s, QVariant()},
        {u"BankCode"_s, QVariant()},
    };
    // The values of each line below follow these names by position, so both lists must change
    // together.
    b.lineColumns = {u"FeeName"_s, u"FeeMoney"_s, u"FeeNote"_s};
    for (const TFeeLine& l : lines)
        b.lines << TBillColumns::Line{l.sh, {l.feeName.trimmed(), QVariant::fromValue(l.money), l.note.trimmed()}};
    return b;
}

// For a new document h.billCode is not used, as SaveNewBill gets only the number prefix; an edit
// finds its stored row by it.
TTradingSaveOutcome SaveFeeBill(TAdoConnection& con, const TMoneyKind& kind, const TFeeHeader& h,
                                const TBillGridData& g, bool isNew)
{
    const TBillColumns bill = FeeBillColumns(kind, h, FeeLinesFromGrid(g));
    const TBillTables tables{kind.headerTable, kind.lineTable, kind.numberPrefix};
    const auto account = [&con](TBillColumns& b) { return TakeStoredAccount(con, b); };
    return isNew ? SaveNewBill(con, tables, bill, h.operMan, account)
                 : SaveEditedBill(con, tables, h.billCode, bill, h.operMan, account);
}

TStoredFeeBill FeeBillAt(const TMoneyKind& kind, const TRecordSet& rs, int row)
{
    auto s = [&](const QString& f) { return rs.FieldAt(row, f).AsString().trimmed(); };
    TStoredFeeBill b;
    b.header.billCode = s(u"BillCode"_s);
    b.header.date = rs.FieldAt(row, u"dDate"_s).AsDate();
    b.header.handler = s(kind.handlerColumn);
    b.header.note = s(kind.noteColumn);
    b.header.remark = s(kind.remarkColumn);
    // Gives the text form from which FeeBillColumns takes the iID again when the document is
    // saved.
    b.header.account = BankAccountText(rs.FieldAt(row, u"BankID"_s).Value(), s(u"BankName"_s), s(u"BankCode"_s));
    b.header.operMan = s(u"OperMan"_s);
    b.total = rs.FieldAt(row, u"BillMoney"_s).AsMoney();
    b.reviewed = rs.FieldAt(row, u"IsSH"_s).AsBoolean();
    return b;
}

void LoadFeeLines(TAdoConnection& con, const TMoneyKind& kind, const QString& billCode, TBillGridData& g,
                  const QString& moneyFormat)
{
    for (int r = 1; r < g.RowCount(); ++r)
        g.ClearRow(r);
    QSqlQuery q = con.Exec(u"SELECT SH, FeeName, FeeMoney, FeeNote FROM %1 WHERE BillCode=:sCode ORDER BY SH ASC"_s
                               .arg(kind.lineTable),
                           {{u"sCode"_s, billCode.trimmed()}});
    int row = 1, lastSH = 0;
    // The row limit is tested first, so no record is fetched that has no grid row to go to.
    while (row < g.RowCount() && q.next()) {
        lastSH = q.value(0).toInt();
        g.SetCells(FeeCol::SH, row, QString::number(lastSH));
        g.SetCells(FeeCol::Fee, row, q.value(1).toString().trimmed());
        g.SetValue(FeeCol::Amount, row, Money::fromVariant(q.value(2)), moneyFormat);
        g.SetCells(FeeCol::Note, row, q.value(3).toString().trimmed());
        ++row;
    }
    // next() returns false at the end and on a read error alike, so the two are told apart here.
    // When the grid is full the limit ended the loop, and the query need not be at its end.
    if (row < g.RowCount())
        CheckReadEnd(con, q);
    // With stored labels 1, 2 and 5 the next free row is 4 and gets label 6.
    g.NumberRows(row, lastSH + 1);
}

