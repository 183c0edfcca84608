// The operation log of everything but the goods documents' own postings on
// a file account set: one table of changes (basic information, advances,
// opening balances, settlements, stock and money work, operators, rights,
// the account set's events), each checked for the last row written, its
// columns and its details; a refused change writes none; and no password,
// stored form or hint answer reaches any row.
#include "basicinfo/ClassRules.h"
#include "basicinfo/EmployeeRules.h"
#include "basicinfo/FeeClassRules.h"
#include "basicinfo/GoodsRules.h"
#include "basicinfo/PartnerRules.h"
#include "core/LoginService.h"
#include "core/OpLog.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/UnitDm.h"
#include "core/UserRights.h"
#include "core/db/TRecordSet.h"
#include "documents/StockRecount.h"
#include "framework/BackupService.h"
#include "framework/SqlConsole.h"
#include "framework/SystemInit.h"
#include "money/AdvanceBill.h"
#include "money/BankRecount.h"
#include "money/MoneyKinds.h"
#include "money/OpeningBalances.h"
#include "money/SettlementPosting.h"
#include "queries/StockView.h"
#include "support/CashAccount.h"
#include "support/Fixtures.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"

#include <QTest>
#include <functional>
#include <map>
#include <memory>

namespace tst_OperationLogTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// The text has to be one that Money::Parse accepts, since the result is unwrapped with no
// fallback.
Money M(const char* text) { return Money::Parse(QString::fromLatin1(text)).value(); }

// Runs on the global dm connection, so it can be called only once init() has built the account
// set.
void exec(const QString& sql, const TParams& p = {}) { dm->ADOCon.Execute(sql, p); }

// Builds the values of a goods in the seeded class 1; callers vary only the code and the price.
// The unit and the sale price are not set by seed(), so an update of S1 can log more fields than
// SpPrice, and the table therefore looks for single details instead of comparing the whole list.
TGoodsValues goods(const char* code, const char* price)
{
    TGoodsValues v;
    v.SpCode = QString::fromLatin1(code);
    v.SpName = u"绿茶"_s;
    v.SpClass = 1;
    v.SpDw = u"瓶"_s;
    v.SpPrice = M(price);
    v.SpOutPrice = M("4");
    return v;
}

// Repeats the code and name of the seeded K1, so that UpdatePartner finds the record and the
// discount is the difference to look for. The discount is passed as text: "0.9" is expected in the
// log as 0.9000.
TPartnerInput partner(const char* discount)
{
    TPartnerInput in;
    in.code = u"K1"_s;
    in.name = u"客户甲"_s;
    in.discount = QString::fromLatin1(discount);
    in.type = kCusTypeCustomer;
    return in;
}

// The account set every case starts from: a goods class, the goods S1
// (price 2.5, stock 0), the customer K1, a reviewed sale SX.1 of 500 to
// K1, a cash account, the operator op1.
void seed()
{
    // MainID is given explicitly because the goods below, and those built by goods(), refer to
    // class 1.
    exec(u"INSERT INTO ZlSpClass (MainID, ParentID, ClsName) VALUES (1, 0, '饮料')"_s);
    exec(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpClass, SpPrice, SpCount, SpCosPrice) VALUES ('S1', '绿茶', 1, :p, 0, :c)"_s,
         {{u"p"_s, M("2.5").toVariant()}, {u"c"_s, M("2").toVariant()}});
    exec(u"INSERT INTO ZlCustom (CusCode, CusName, CusPrice, YsMoney, YfMoney) VALUES ('K1', '客户甲', :d, 0, 0)"_s,
         {{u"d"_s, M("1").toVariant()}});
    // Nothing is received on the sale yet, so its whole 500 is open: a receipt of 200 fits, one of
    // 900 does not.
    exec(u"INSERT INTO SXCH (BillCode, UnitCode, BillMoney, NotGetMoney, GetedMoney, IsSH) "
         "VALUES ('SX.1', 'K1', :b, 0, 0, 1)"_s,
         {{u"b"_s, M("500").toVariant()}});
    // The goods line sells 5 of S1 while SpCount is stored as 0. That mismatch is what the stock
    // recount corrects, to -5.
    exec(u"INSERT INTO SXCH_2 (BillCode, SH, SpCode, SpQty, SpMoney) VALUES ('SX.1', 1, 'S1', :q, :m)"_s,
         {{u"q"_s, M("5").toVariant()}, {u"m"_s, M("500").toVariant()}});
    AddCashAccount(dm->ADOCon);
    TOperatorStore(dm->ADOCon).AddOperator({u"op1"_s, u"张三"_s, u"pw-op1"_s, u"pw-op1"_s, u"使用"_s,
                                            u"我的小学"_s, u"answer-op1"_s, QString()});
}

using TChange = std::function<void(TAdoConnection&)>;

// The changes of the table, by the name of their row.
const std::map<QString, TChange>& changes()
{
    // Built once and kept for all rows, while the account set is new for each one. The functions
    // therefore capture nothing and take the connection as a parameter.
    static const std::map<QString, TChange> c{
        {u"goods added"_s, [](TAdoConnection& con) { InsertGoods(con, goods("S2", "3"), u"tester"_s, QDateTime::currentDateTime()); }},
        {u"goods price"_s, [](TAdoConnection& con) { UpdateGoods(con, goods("S1", "3.125"), u"tester"_s, QDateTime::currentDateTime()); }},
        {u"goods code"_s, [](TAdoConnection& con) { ChangeGoodsCode(con, u"S1"_s, u"S9"_s); }},
        {u"goods deleted"_s, [](TAdoConnection& con) { DeleteGoods(con, u"S1"_s); }},
        {u"partner discount"_s, [](TAdoConnection& con) { UpdatePartner(con, partner("0.9")); }},
        {u"partner deleted"_s, [](TAdoConnection& con) { DeletePartner(con, u"K1"_s); }},
        {u"employee added"_s,
         [](TAdoConnection& con) {
             TEmployeeInput e;
             e.code = u"E1"_s;
             e.name = u"王五"_s;
             InsertEmployee(con, e);
         }},
        {u"fee item added"_s, [](TAdoConnection& con) { AddFeeItem(con, nullptr, u"房租"_s, u"tester"_s); }},
        {u"name list"_s,
         [](TAdoConnection& con) {
             TRecordSet rows;
             rows.Open(con, NameListQuery(*NameListKind(1)));
             AddListName(con, *NameListKind(1), rows, u"红"_s);
         }},
        {u"advance"_s,
         [](TAdoConnection& con) {
             // The id is looked up because AddCashAccount() assigns it; the input wants the
             // account as "id)name", the same shape as the partner.
             const int bank = con.Scalar(u"SELECT MIN(iID) FROM ZlBank"_s).toInt();
             TAdvanceInput in;
             in.date = QDate(2026, 12, 17);
             in.partner = u"K1)客户甲"_s;
             in.account = u"%1)现金"_s.arg(bank);
             in.amount = u"100"_s;
             // Saved twice: the first save draws the number, which is carried into the second so
             // that it edits the same bill. The last row is then the edit, 100.0000→120.5000, and
             // not the adding.
             const TAdvanceSave s = SaveAdvance(con, 1, in, u"tester"_s, true);
             in.billCode = s.billCode;
             in.amount = u"120.5"_s;
             SaveAdvance(con, 1, in, u"tester"_s, false);
         }},
        {u"opening balance"_s,
         [](TAdoConnection& con) {
             TOpeningInput in;
             in.date = QDate(2026, 1, 1);
             in.partner = u"K1)客户甲"_s;
             in.amount = u"400"_s;
             // The outcome is not looked at here; a refused add would show in change() as a log
             // that has not grown.
             AddOpeningBalance(con, OpeningKind(1), in, u"tester"_s, nullptr);
         }},
        {u"receipt settles"_s,
         [](TAdoConnection& con) {
             const TMoneyKind& k = MoneyKind(mkReceipt);
             const int bank = con.Scalar(u"SELECT MIN(iID) FROM ZlBank"_s).toInt();
             // The line and the head are written directly as a draft (IsSH 0), so the review below
             // is the step that settles the 200 against SX.1.
             con.Execute(u"INSERT INTO SXSK_2 (BillCode, SH, BusBillCode, BillType, ThisGet) "
                         "VALUES ('SK.1', 1, 'SX.1', '销售出货单', :g)"_s,
                         {{u"g"_s, M("200").toVariant()}});
             // The advance column's name comes from the money kind and is put in with arg(),
             // because a column name cannot be bound as a parameter.
             con.Execute(u"INSERT INTO SXSK (BillCode, UnitCode, GetedMoney, BankID, %1, IsSH) "
                         "VALUES ('SK.1', 'K1', :g, :b, 0, 0)"_s.arg(k.advanceColumn),
                         {{u"g"_s, M("200").toVariant()}, {u"b"_s, bank}});
             // On failure QVERIFY leaves only this function, not the test, which is why change()
             // asks currentTestFailed() afterwards.
             QVERIFY(ReviewSettlement(con, k, u"SK.1"_s, u"tester"_s).ok());
         }},
        {u"stock recount"_s, [](TAdoConnection& con) { StockRecount(con); }},
        {u"cost price"_s, [](TAdoConnection& con) { CostService(con).SetPresetPrice(u"S1"_s); }},
        {u"balances"_s,
         [](TAdoConnection& con) {
             // Writes 7 into every account directly, past any posting, so the recount starts from
             // a balance that no document explains.
             con.Execute(u"UPDATE ZlBank SET BankMoney = :m"_s, {{u"m"_s, M("7").toVariant()}});
             BankRecount(con);
         }},
        {u"rights"_s,
         [](TAdoConnection& con) {
             // The module's key is looked up by its name; the log row is expected to show the
             // module's caption with 0→1, not this key.
             const int key = con.Scalar(u"SELECT MainKey FROM ZlFunModule WHERE ModuleEnName = 'mmLog'"_s).toInt();
             TOperatorStore(con).SaveRights(u"op1"_s, {{key, 1}});
         }},
        {u"password"_s, [](TAdoConnection& con) { TOperatorStore(con).SetPassword(u"op1"_s, u"pw-new"_s); }},
        {u"hint"_s, [](TAdoConnection& con) { TOperatorStore(con).SetHint(u"op1"_s, u"我的小学"_s, u"answer-new"_s); }},
        {u"failed login"_s,
         [](TAdoConnection& con) {
             TLoginService(con).Login(u"op1"_s, u"张三"_s, u"wrong-pw"_s, AppPath + u"SysSet.ini"_s);
         }},
        {u"console"_s,
         [](TAdoConnection& con) { RunConsoleScript(con, u"UPDATE ZlSpInfo SET SpNote = 'x' WHERE SpCode = 'S1'"_s); }},
        {u"print of a reviewed sale"_s,
         [](TAdoConnection& con) {
             // A draft's print is no event; the reviewed sale's is.
             con.Execute(u"INSERT INTO SXCH (BillCode, UnitCode, IsSH) VALUES ('SX.2', 'K1', 0)"_s);
             // The reviewed sale goes first and the draft second. As lastRow() reads the newest
             // row, finding SX.1 there also shows that the call for SX.2 wrote nothing.
             oplog::LogReviewedOutput(con, u"SXCH"_s, u"SX.1"_s, u"打印"_s);
             oplog::LogReviewedOutput(con, u"SXCH"_s, u"SX.2"_s, u"打印"_s);
         }},
        {u"initialisation"_s,
         [](TAdoConnection& con) {
             // The actions are picked by position, so reordering ClearActions() changes what is
             // cleared here and can break the expected detail about the colour table.
             RunSystemInit(con, {ClearActions().at(2), ClearActions().at(12)}, u"tester"_s);
         }},
        {u"exit backup"_s,
         [](TAdoConnection& con) {
             // Copied before the backup, which closes the connection; it is opened again at the
             // end because change() still has to read the log through it.
             const TConnectionParams params = con.Params();
             // Has to exist before the backup runs, as it handles the message box the backup shows
             // and keeps its text.
             ModalDriver boxes;
             gAutoDir.clear();
             backup::ExitBackupFile();
             QVERIFY(!con.Connected()); // the program is ending
             // Only the nine characters of the fixed beginning are compared, since what follows
             // varies. With no box shown, value(0) is an empty text and the comparison fails
             // without reading out of range.
             QCOMPARE(boxes.messages().value(0).left(9), u"数据已成功备份至："_s);
             con.Open(params);
         }},
    };
    return c;
}

// The last row of the log: sKind|sKey|sAction|sUserName and its details
// as "field old→new".
struct TLastRow {
    QString columns;
    QStringList details;
};

TLastRow lastRow(TAdoConnection& con)
{
    // The newest row is taken by iID, not by time, so rows written within the same moment still
    // have a definite last one.
    QSqlQuery q = con.Exec(u"SELECT sKind, sKey, sAction, sUserName, sDetail, sNote, sHost FROM SysLog "
                           "ORDER BY iID DESC LIMIT 1"_s);
    TLastRow r;
    // With an empty log the columns stay blank, which matches no row of the table.
    if (!q.next())
        return r;
    r.columns = QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()}
                    .join(u'|');
    // An added field has no old value and a deleted one no new value, giving "SpPrice →3.0000" and
    // "SpName 绿茶→".
    for (const TLogChange& c : oplog::ParseDetail(q.value(4).toString()))
        r.details << u"%1 %2→%3"_s.arg(c.field, c.oldValue, c.newValue);
    // The note must have 1 to 50 characters and the host must not be blank. A breach is appended
    // to the columns, so the caller's QCOMPARE fails and its message names the reason.
    if (q.value(5).toString().isEmpty() || q.value(5).toString().size() > 50 || q.value(6).toString().isEmpty())
        r.columns += u" (note or host wrong)"_s;
    return r;
}

} // namespace

// Runs each change against a fresh account set and reads the log back from SysLog. The table rows
// pair a name from changes() with the expected last row; the other tests do several steps of their
// own and look at the log as a whole.
class OperationLogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The account set must stand before seed(), which writes through dm. 王五 is the user the
        // log rows are expected to name, although many changes are passed "tester" as operator:
        // the log's user comes from the session, not from that argument.
        fx_ = std::make_unique<FileAccountSet>(u"王五"_s);
        seed();
    }
    // Released here and not by the next init(), where the assignment would build the new account
    // set while the old one was still alive.
    void cleanup() { fx_.reset(); }

    void change_data();
    void change();
    void refusedWritesNone();
    void noSecretInAnyRow();
    void historyThroughCodeChanges();

private:
    std::unique_ptr<FileAccountSet> fx_;
};

// The name of each row is also the key into changes(), so the two lists have to be kept in step: a
// name without an entry makes at() throw, and an entry without a row here is never run.
void OperationLogTest::change_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("columns");   // sKind|sKey|sAction|sUserName of the last row
    QTest::addColumn<QStringList>("details"); // among its details
    // The name goes in twice, as the row's tag and as the value of the column "change".
    const auto row = [](const char* name, const char* columns, const QStringList& details) {
        QTest::newRow(name) << QString::fromUtf8(name) << QString::fromUtf8(columns) << details;
    };
    row("goods added", "ZlSpInfo|S2|新增|王五", {u"SpPrice →3.0000"_s, u"SpName →绿茶"_s});
    row("goods price", "ZlSpInfo|S1|修改|王五", {u"SpPrice 2.5000→3.1250"_s});
    // A change of code is logged under the new code, with the old one only in the detail;
    // historyThroughCodeChanges() relies on this link.
    row("goods code", "ZlSpInfo|S9|改编码|王五", {u"SpCode S1→S9"_s});
    row("goods deleted", "ZlSpInfo|S1|删除|王五", {u"SpName 绿茶→"_s, u"SpCosPrice 2.0000→"_s});
    row("partner discount", "ZlCustom|K1|修改|王五", {u"CusPrice 1.0000→0.9000"_s});
    row("partner deleted", "ZlCustom|K1|删除|王五", {u"CusName 客户甲→"_s});
    row("employee added", "ZlEmployee|E1|新增|王五", {u"EmpName →王五"_s});
    row("fee item added", "ZlFeeClass|1|新增|王五", {u"FeeName →房租"_s});
    row("name list", "ZlSpColor|红|新增|王五", {u"SpColor →红"_s});
    // The bill number contains a part drawn at the save, so %1 stands in until change() has read
    // it from the table.
    row("advance", "YSYFMoney|%1|修改|王五", {u"yyMoney 100.0000→120.5000"_s});
    row("opening balance", "ZlInitMoney|%1|新增|王五", {u"BillMoney →400.0000"_s});
    row("receipt settles", "SXSK|SK.1|结算|王五", {u"SX.1 0.0000→200.0000"_s});
    // Stock 0 less the seeded sale of 5, with nothing bought, gives -5.
    row("stock recount", "System||重算库存|王五", {u"S1 0.0000→-5.0000"_s});
    // The cost price moves from the seeded 2 to 2.5, the figure seeded as SpPrice.
    row("cost price", "ZlSpInfo|S1|设置成本价|王五", {u"SpCosPrice 2.0000→2.5000"_s});
    row("balances", "System||更新余额|王五", {});
    row("rights", "ZlUserInfo|op1|授权|王五", {u"系统操作日志跟踪 0→1"_s});
    // The detail says only that the password was changed: the old value is blank and the new one a
    // fixed text, and the hint answer below is treated the same way.
    row("password", "ZlUserInfo|op1|修改|王五", {u"UserPassWord →（已修改）"_s});
    row("hint", "ZlUserInfo|op1|修改|王五", {u"UserDaan →（已修改）"_s});
    // The one row with another user: a failed login is logged under the name that was typed, not
    // under the session's 王五.
    row("failed login", "System||登录失败|张三", {u"UserName →张三"_s});
    row("console", "System||执行SQL|王五", {u"SQL →UPDATE ZlSpInfo SET SpNote = 'x' WHERE SpCode = 'S1'"_s});
    // With an empty list no detail is checked, only the columns.
    row("print of a reviewed sale", "SXCH|SX.1|打印|王五", {});
    row("initialisation", "System||初始化|王五", {u"清空商品颜色表 →已清空"_s});
    row("exit backup", "System||备份|王五", {});
}

void OperationLogTest::change()
{
    QFETCH(QString, change);
    QFETCH(QString, columns);
    QFETCH(QStringList, details);
    TAdoConnection& con = dm->ADOCon;
    const qint64 before = con.Scalar(u"SELECT COUNT(*) FROM SysLog"_s).toLongLong();
    changes().at(change)(con);
    if (QTest::currentTestFailed())
        return;
    // Asks for more rows and not for exactly one, because a change may log several; the advance,
    // for one, is saved twice.
    QVERIFY(con.Scalar(u"SELECT COUNT(*) FROM SysLog"_s).toLongLong() > before);
    const TLastRow r = lastRow(con);
    // A document number drawn by the change stands for %1.
    if (columns.contains(u"%1"_s)) {
        const QString table = columns.section(u'|', 0, 0);
        // The kind in the first column is also the table's name. MAX(BillCode) finds the drawn
        // number because seed() puts no bill into either of the tables concerned.
        columns = columns.arg(con.Scalar(u"SELECT MAX(BillCode) FROM %1"_s.arg(table)).toString());
    }
    QCOMPARE(r.columns, columns);
    for (const QString& d : details)
        QVERIFY2(r.details.contains(d), qPrintable(d + u" not in: "_s + r.details.join(u" | "_s)));
}

// Refused changes leave the log as it was: an edit of a goods whose class
// is gone, a receipt over the open amount, a delete of a partner deleted
// before.
void OperationLogTest::refusedWritesNone()
{
    TAdoConnection& con = dm->ADOCon;
    // Counted after init(), so whatever seed() itself logged is already included.
    const qint64 before = con.Scalar(u"SELECT COUNT(*) FROM SysLog"_s).toLongLong();
    TGoodsValues v = goods("S1", "9");
    // seed() creates only class 1, so 77 names no class.
    v.SpClass = 77;
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, UpdateGoods(con, v, u"tester"_s, QDateTime::currentDateTime()));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, DeletePartner(con, u"K9"_s));
    const TMoneyKind& k = MoneyKind(mkReceipt);
    const int bank = con.Scalar(u"SELECT MIN(iID) FROM ZlBank"_s).toInt();
    // 900 against an open amount of 500; the same draft with 200 is accepted in changes().
    con.Execute(u"INSERT INTO SXSK_2 (BillCode, SH, BusBillCode, BillType, ThisGet) "
                "VALUES ('SK.2', 1, 'SX.1', '销售出货单', :g)"_s,
                {{u"g"_s, M("900").toVariant()}});
    con.Execute(u"INSERT INTO SXSK (BillCode, UnitCode, GetedMoney, BankID, %1, IsSH) "
                "VALUES ('SK.2', 'K1', :g, :b, 0, 0)"_s.arg(k.advanceColumn),
                {{u"g"_s, M("900").toVariant()}, {u"b"_s, bank}});
    // Unlike the two calls above, a refused review reports its failure in the result and does not
    // throw.
    QCOMPARE(ReviewSettlement(con, k, u"SK.2"_s, u"tester"_s).result, prFailed);
    // One comparison covers all three refusals, so a row left behind by any of them fails it.
    QCOMPARE(con.Scalar(u"SELECT COUNT(*) FROM SysLog"_s).toLongLong(), before);
}

// After an operator is added, its password, hint answer and rights
// changed and a login failed, no row holds a password, an answer or a
// stored form of either, in any column.
void OperationLogTest::noSecretInAnyRow()
{
    TAdoConnection& con = dm->ADOCon;
    TOperatorStore store(con);
    store.UpdateOperator(u"op1"_s, {u"op1"_s, u"张三"_s, u"pw-changed"_s, u"pw-changed"_s, u"使用"_s, u"我的小学"_s,
                                    u"answer-changed"_s, u"备注"_s});
    store.SetPassword(u"op1"_s, u"pw-again"_s);
    store.SetHint(u"op1"_s, u"我的小学"_s, u"answer-again"_s);
    // A wrong password is a secret too, as it may be close to the right one, so the typed text is
    // searched for as well.
    TLoginService(con).Login(u"op1"_s, u"张三"_s, u"pw-typed-wrong"_s, AppPath + u"SysSet.ini"_s);
    // Read after the last change, so these are only the final stored forms; the search for
    // "$argon2", the start of an encoded Argon2 hash, covers earlier ones in that format.
    const QString storedPassword = con.Scalar(u"SELECT UserPassWord FROM ZlUserInfo WHERE UserCode = 'op1'"_s).toString();
    const QString storedAnswer = con.Scalar(u"SELECT UserDaan FROM ZlUserInfo WHERE UserCode = 'op1'"_s).toString();
    // An empty text is contained in every string, so a blank stored form would make the search
    // below fail for the wrong reason.
    QVERIFY(!storedPassword.isEmpty() && !storedAnswer.isEmpty());
    // In SQL a NULL operand makes the whole concatenation NULL, so a row without details or key
    // would otherwise hide its note from the search.
    QSqlQuery q = con.Exec(u"SELECT sNote || '|' || COALESCE(sDetail, '') || '|' || COALESCE(sKey, '') FROM SysLog"_s);
    int rows = 0;
    while (q.next()) {
        ++rows;
        const QString text = q.value(0).toString();
        for (const QString& secret : {u"pw-op1"_s, u"pw-changed"_s, u"pw-again"_s, u"pw-typed-wrong"_s, u"answer-op1"_s,
                                      u"answer-changed"_s, u"answer-again"_s, storedPassword, storedAnswer,
                                      u"$argon2"_s})
            QVERIFY2(!text.contains(secret), qPrintable(text));
    }
    // The adding in seed(), the update, the password, the hint and the failed login make five.
    // Without this bound the test would also pass on an empty log.
    QVERIFY(rows >= 5);
}

// A record's history keeps its rows under the codes it had; a record
// given a code another had before shows none of the other's rows.
void OperationLogTest::historyThroughCodeChanges()
{
    TAdoConnection& con = dm->ADOCon;
    const QDateTime now = QDateTime::currentDateTime();
    // The first goods goes S1, S9, S5 and is edited under its first two codes. The new S1 can be
    // inserted only after the first change of code has freed that code.
    UpdateGoods(con, goods("S1", "3"), u"tester"_s, now);
    ChangeGoodsCode(con, u"S1"_s, u"S9"_s);
    UpdateGoods(con, goods("S9", "3.5"), u"tester"_s, now);
    InsertGoods(con, goods("S1", "8"), u"tester"_s, now);
    ChangeGoodsCode(con, u"S9"_s, u"S5"_s);
    // Gives each history row as "key action", so the comparison shows both the order and the code
    // each row was written under.
    const auto actions = [&](const char* code) {
        QStringList out;
        for (const oplog::TLogRow& r : oplog::History(con, u"ZlSpInfo"_s, QString::fromLatin1(code)))
            out << r.key + u' ' + r.action;
        return out;
    };
    // History is followed back through both changes of code, oldest row first. The later insert
    // under S1 is absent because it belongs to the other goods.
    QCOMPARE(actions("S5"), (QStringList{u"S1 修改"_s, u"S9 改编码"_s, u"S9 修改"_s, u"S5 改编码"_s}));
    QCOMPARE(actions("S1"), QStringList{u"S1 新增"_s});
    // Rows keyed S9 do exist, but no goods has that code any more; they belong to the history of
    // S5.
    QCOMPARE(actions("S9"), QStringList{});
}

JXC_TEST(OperationLogTest)

} // namespace tst_OperationLogTest
#include "tst_OperationLogTest.moc"
