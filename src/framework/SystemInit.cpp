/*
 * Clears chosen tables of an account set in one transaction and reports what was cleared and what
 * failed. RunSystemInit gives each action its own savepoint, hands the successful ones to the
 * registered kept-stock recorder, writes the log entry and only then commits. An exception that
 * leaves it earlier skips the commit.
 */
#include "framework/SystemInit.h"

#include "core/OpLog.h"
#include "core/Progress.h"
#include "core/ServerRights.h"
#include "core/db/Schema.h"
#include "core/db/TAdoConnection.h"
#include "core/db/TTransaction.h"

const QList<TClearAction>& ClearActions()
{
    // ZlSpInfo stands here twice, once for the goods and once for the stock, so the table name
    // alone does not identify an action.
    static const QList<TClearAction> actions{
        {QStringLiteral("ZlSpPinPai"), QStringLiteral("清空商品品牌表")},
        {QStringLiteral("ZlSpKg"), QStringLiteral("清空商品规格表")},
        {QStringLiteral("ZlSpColor"), QStringLiteral("清空商品颜色表")},
        {QStringLiteral("ZlEmployee"), QStringLiteral("清空职员信息表")},
        {QStringLiteral("ZlCustom"), QStringLiteral("清空往来单位表")},
        {QStringLiteral("ZlSpClass"), QStringLiteral("清空商品类别表")},
        {QStringLiteral("ZlSpInfo"), QStringLiteral("清空商品资料表")},
        {QStringLiteral("ZlFeeClass"), QStringLiteral("清空费用项目类别表")},
        {QStringLiteral("ZlBank"), QStringLiteral("清空银行帐户信息表")},
        {QStringLiteral("ZlInitMoney"), QStringLiteral("清空期初账款表")},
        {QStringLiteral("YsYfMoney"), QStringLiteral("清空预收预付款表")},
        {QStringLiteral("ZlSpInfo"), QStringLiteral("清空库存表")},
        {QStringLiteral("CKJH"), QStringLiteral("清空采购入库表")},
        {QStringLiteral("CKTH"), QStringLiteral("清空采购退货表")},
        {QStringLiteral("SXCH"), QStringLiteral("清空销售出库表")},
        {QStringLiteral("SXTH"), QStringLiteral("清空销售退货表")},
        {QStringLiteral("SPRK"), QStringLiteral("清空其它入库表")},
        {QStringLiteral("SPCK"), QStringLiteral("清空其它出库表")},
        {QStringLiteral("KCPD"), QStringLiteral("清空库存盘点表")},
        {QStringLiteral("SRDJ"), QStringLiteral("清空收入单据表")},
        {QStringLiteral("ZCDJ"), QStringLiteral("清空支出单据表")},
        {QStringLiteral("SXSK"), QStringLiteral("清空销售收款表")},
        {QStringLiteral("JHFK"), QStringLiteral("清空采购付款表")},
    };
    return actions;
}

// Takes one of three ways: the stock action zeroes columns, an installed server function does the
// clearing, or plain DELETE statements run here.
void RunClearAction(TAdoConnection& con, const TClearAction& action)
{
    // Compared by description because the goods action names the same table. The goods rows stay;
    // only their quantity and cost columns become 0.
    if (action.description == kClearStockAction) {
        con.Execute(QStringLiteral("update zlspinfo set spcount=0,SpCosPrice=0,SpCosQty=0"));
        return;
    }
    // Where the server holds the rights, the deletes of documents and the
    // reviewed documents are closed to the operators: the server's function
    // clears what the initialisation clears, for the holder of its right.
    // Inside a transaction (the initialisation's) the action is part of it.
    if (server_rights::Installed(con)) {
        oplog::InOneTransaction(con, [&] { server_rights::InitClear(con, action.table); });
        return;
    }
    // For CKJH the name looked up is CKJH_2. When the schema has no such table, a single DELETE is
    // enough.
    const QString lines = action.table + QStringLiteral("_2");
    if (!Schema::Instance().Table(lines, QStringLiteral("account"))) {
        con.Execute(QStringLiteral("DELETE FROM ") + action.table);
        return;
    }
    // The _2 rows go first and both deletes share one transaction, so a failure between them
    // cannot leave one table emptied without the other.
    oplog::InOneTransaction(con, [&] {
        con.Execute(QStringLiteral("DELETE FROM ") + lines);
        con.Execute(QStringLiteral("DELETE FROM ") + action.table);
    });
}

// Runs the actions in the order given. The index passed to the step callbacks and kept in each
// failure is the position in that list, and a callback that is not set is skipped.
TInitOutcome RunSystemInit(TAdoConnection& con, const QList<TClearAction>& actions, const QString& operMan,
                           const TInitSteps& steps)
{
    TInitOutcome out;
    QList<TClearAction> cleared;
    TTransaction tx(con);
    for (int i = 0; i < actions.size(); ++i) {
        if (steps.before)
            steps.before(i);
        // Each action by itself: a failing one is taken back alone and
        // the others go on.
        con.Execute(QStringLiteral("SAVEPOINT init_action"));
        // An action joins the cleared list only after its savepoint is released, so that list
        // never holds one whose work was rolled back.
        try {
            RunClearAction(con, actions[i]);
            con.Execute(QStringLiteral("RELEASE SAVEPOINT init_action"));
            cleared << actions[i];
            if (steps.done)
                steps.done(i);
        } catch (const ECancelled&) {
            // A cancellation ends the whole run before the commit instead of being counted as one
            // failed action.
            throw;
        } catch (const EDatabaseError& e) {
            // The engine may have ended the whole transaction (a full
            // disk): then nothing is kept, and the error says why.
            con.Execute(QStringLiteral("ROLLBACK TO SAVEPOINT init_action"));
            // Rolling back to a savepoint leaves it defined, so it is released as well before the
            // next action sets one of the same name.
            con.Execute(QStringLiteral("RELEASE SAVEPOINT init_action"));
            out.failures.append({i, e.Message(), e.NativeCode()});
        }
    }
    if (steps.recording)
        steps.recording();
    // Runs inside the transaction, after all the actions, because it depends on which of them
    // succeeded.
    out.opening = RecordKeptStock(con, cleared, operMan);
    // What was cleared, what failed and kept, and the documents that
    // keep the stock on hand.
    QList<TLogChange> done;
    for (const TClearAction& a : cleared)
        done << TLogChange{a.description, QString(), QStringLiteral("已清空")};
    // The stored index leads back to the description: a failure at index 2 is logged under the
    // third action.
    for (const TInitFailure& f : out.failures)
        done << TLogChange{actions.value(f.index).description, QString(), QStringLiteral("未清空：") + f.message};
    if (!out.opening.isEmpty())
        done << TLogChange{QStringLiteral("保留库存"), QString(), out.opening.join(u' ')};
    oplog::Write(con, LogEvent(oplog::kSystem, QString(), QStringLiteral("初始化"), done));
    // The last callback before the commit; an exception thrown here still prevents it.
    if (steps.beforeCommit)
        steps.beforeCommit();
    tx.Commit();
    out.cleared = cleared.size();
    return out;
}

namespace {
TKeptStockRecorder& keptStockRecorder()
{
    // Created on first use, so a registration made during static initialisation in another file
    // finds it ready.
    static TKeptStockRecorder recorder;
    return recorder;
}
} // namespace

// One recorder is held at a time; a later registration replaces the earlier one.
void RegisterKeptStockRecorder(TKeptStockRecorder recorder) { keptStockRecorder() = std::move(recorder); }

// Returns what the recorder returns, or an empty list when the stock itself was cleared, nothing
// was cleared or no recorder is registered.
QStringList RecordKeptStock(TAdoConnection& con, const QList<TClearAction>& cleared, const QString& operMan)
{
    QStringList tables;
    for (const TClearAction& a : cleared) {
        if (a.description == kClearStockAction)
            return {};
        // The recorder gets table names only, in the order the actions succeeded.
        tables << a.table;
    }
    if (tables.isEmpty() || !keptStockRecorder())
        return {};
    return keptStockRecorder()(con, tables, operMan);
}
