#include "documents/TradingSave.h"

#include "core/UnitDm.h"
#include "core/RunState.h"
#include "core/db/TAdoStatement.h"
#include "documents/TradingPosting.h"
#include "framework/BillInputRules.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// How often a new document is stored again under the next number when
// other workstations keep taking the one just drawn.
constexpr int kNumberAttempts = 8;

TParams headerParams(const TTradingHeader& h)
{
    return {
        {u"dDate"_s, h.date},
        {u"sMan"_s, h.handler.trimmed()},
        {u"sUnitCode"_s, h.unitCode.trimmed()},
        {u"sTheUnit"_s, h.theUnit.trimmed()},
        {u"sUnitAddr"_s, h.unitAddr},
        {u"sUnitPhone"_s, h.unitPhone},
        {u"sUnitMan"_s, h.unitMan},
        {u"sMoneyType"_s, h.moneyType.trimmed()},
        {u"sDBillCode"_s, h.dBillCode.trimmed()},
        {u"mBillMoney"_s, QVariant::fromValue(h.billMoney)},
        {u"mBillQty"_s, QVariant::fromValue(h.billQty)},
        {u"mNotGetMoney"_s, QVariant::fromValue(h.notGetMoney)},
        {u"sNote"_s, h.note.trimmed()},
        {u"sFpCode"_s, h.fpCode.trimmed()},
        {u"bIsFp"_s, !h.fpCode.trimmed().isEmpty()},
        {u"sOperMan"_s, h.operMan.trimmed()},
        {u"tNow"_s, QDateTime::currentDateTime()},
    };
}

// Stores the lines of a document with one multi-row insert (more only for
// documents beyond the bound values one statement takes).
void insertLines(TAdoConnection& con, const TTradingKind& k, const QString& billCode,
                 const QList<TTradingLine>& lines)
{
    constexpr int kValuesPerLine = 13;
    const int perStatement = TradingRowsPerStatement(kValuesPerLine);
    for (qsizetype from = 0; from < lines.size(); from += perStatement) {
        const qsizetype n = std::min<qsizetype>(perStatement, lines.size() - from);
        QStringList rows;
        QVariantList values;
        for (qsizetype i = 0; i < n; ++i) {
            const TTradingLine& l = lines.at(from + i);
            rows << u"(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s;
            values << billCode << l.sh << l.spCode.trimmed() << l.spName.trimmed() << l.spColor.trimmed()
                   << l.spKg.trimmed() << l.spDw.trimmed() << QVariant::fromValue(l.qty) << QVariant::fromValue(l.price)
                   << QVariant::fromValue(l.jk) << QVariant::fromValue(l.jkPrice) << QVariant::fromValue(l.money)
                   << l.note.trimmed();
        }
        TAdoStatement insert(con, u"INSERT INTO %1 (BillCode, SH, SpCode, SpName, SpColor, SpKg, SpDw, SpQty, "
                                  "SpPrice, JK, JKPrice, SpMoney, SpNote) VALUES %2"_s.arg(k.lineTable,
                                                                                          rows.join(u", "_s)));
        const int stored = insert.ExecuteValues(values);
        if (stored != n)
            throw EDatabaseError(u"单据明细没有全部保存（%1 / %2）。"_s.arg(stored).arg(n));
    }
}

bool numberStored(TAdoConnection& con, const TTradingKind& k, const QString& code)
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

// The engine's refusal of a duplicate in a unique key ("23505" on the
// server, "UNIQUE constraint failed" in a file account set).
bool isUniqueClash(const std::exception& e)
{
    const QString m = QString::fromUtf8(e.what());
    return m.contains(u"23505"_s) || m.contains(u"duplicate key"_s, Qt::CaseInsensitive) ||
           m.contains(u"UNIQUE constraint failed"_s, Qt::CaseInsensitive);
}

void rollbackQuietly(TAdoConnection& con)
{
    try {
        if (con.InTransaction())
            con.RollbackTrans();
    } catch (...) {
    }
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
        l.sh = g.Cells(C::SH, r).trimmed().toInt();
        l.spCode = g.Cells(C::Code, r).trimmed();
        l.spName = g.Cells(C::Name, r).trimmed();
        l.spColor = g.Cells(C::Color, r).trimmed();
        l.spKg = g.Cells(C::Kg, r).trimmed();
        l.spDw = g.Cells(C::Dw, r).trimmed();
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

TTradingSaveOutcome SaveNewTradingBill(TAdoConnection& con, const TTradingKind& k, const TTradingHeader& header,
                                       const QList<TTradingLine>& lines)
{
    const QString insertHeader =
        u"INSERT INTO %1 (BillCode, dDate, %2, UnitCode, TheUnit, UnitAddr, UnitPhone, UnitMan, MoneyType, "
        "DBillCode, BillMoney, BillQty, GetedMoney, NotGetMoney, %3, IsSH, IsOver, OperMan, InputDate, LastDate, "
        "IsFp, FpCode) VALUES (:sCode, :dDate, :sMan, :sUnitCode, :sTheUnit, :sUnitAddr, :sUnitPhone, :sUnitMan, "
        ":sMoneyType, :sDBillCode, :mBillMoney, :mBillQty, 0, :mNotGetMoney, :sNote, 0, 0, :sOperMan, :tNow, "
        ":tNow, :bIsFp, :sFpCode)"_s.arg(k.headerTable, k.handlerColumn, k.noteColumn);
    for (int attempt = 1;; ++attempt) {
        QString code;
        con.BeginTrans();
        try {
            code = dm->GetBillCode(con, k.headerTable, u"BillCode"_s, k.numberPrefix);
            TParams p = headerParams(header);
            p.insert(u"sCode"_s, code);
            con.Execute(insertHeader, p);
            insertLines(con, k, code, lines);
            con.CommitTrans();
            return {tsSaved, code};
        } catch (const std::exception& e) {
            rollbackQuietly(con);
            // Another workstation stored this number first: draw the next
            // one. It may have deleted that document again before the look
            // here, so the key's own refusal counts as well.
            if (attempt < kNumberAttempts && (isUniqueClash(e) || numberStored(con, k, code)))
                continue;
            throw;
        } catch (...) {
            rollbackQuietly(con);
            throw;
        }
    }
}

TTradingSaveOutcome SaveEditedTradingBill(TAdoConnection& con, const TTradingKind& k, const TTradingHeader& header,
                                          const QList<TTradingLine>& lines, const QList<int>& /*deletedSH*/)
{
    const QString code = header.billCode.trimmed();
    const QString updateHeader =
        u"UPDATE %1 SET dDate=:dDate, %2=:sMan, UnitCode=:sUnitCode, TheUnit=:sTheUnit, DBillCode=:sDBillCode, "
        "BillMoney=:mBillMoney, NotGetMoney=:mNotGetMoney, BillQty=:mBillQty, %3=:sNote, MoneyType=:sMoneyType, "
        "OperMan=:sOperMan, LastDate=:tNow, UnitAddr=:sUnitAddr, UnitPhone=:sUnitPhone, UnitMan=:sUnitMan, "
        "IsFp=:bIsFp, FpCode=:sFpCode WHERE BillCode=:sCode AND IsSH=0"_s.arg(k.headerTable, k.handlerColumn,
                                                                             k.noteColumn);
    con.BeginTrans();
    try {
        TParams p = headerParams(header);
        p.insert(u"sCode"_s, code);
        if (con.Execute(updateHeader, p) == 0) {
            const bool exists = numberStored(con, k, code);
            con.RollbackTrans();
            return {exists ? tsReviewed : tsMissing, code};
        }
        // The stored lines become exactly the window's: those deleted,
        // emptied or cleared there go, whatever line numbers they had.
        con.Execute(u"DELETE FROM %1 WHERE BillCode=:sCode"_s.arg(k.lineTable), {{u"sCode"_s, code}});
        insertLines(con, k, code, lines);
        con.CommitTrans();
        return {tsSaved, code};
    } catch (...) {
        rollbackQuietly(con);
        throw;
    }
}

QString EditReviewedMessage() { return u"该单据已经审核，不能保存修改。请关闭窗口，刷新后查看。"_s; }
QString EditMissingMessage() { return u"系统找不到该单据，可能已被删除，不能保存修改。"_s; }
