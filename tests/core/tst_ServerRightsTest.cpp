// The rights that move stock and money, held by the real server as the
// administrator installs them (scripts/operator_logins.sql, then
// scripts/server_rights.sql): each operator logs in as a role of its own,
// which is not a superuser; the rights page's rows give and take the
// rights; the program's own postings run through the server's functions
// and store what they store on a file account set.
#include "core/db/TTransaction.h"
#include "core/RunState.h"
#include "core/ServerRights.h"
#include "core/UnitDm.h"
#include "core/db/TAdoConnection.h"
#include "documents/StockRecount.h"
#include "documents/TradingPosting.h"
#include "framework/SqlConsole.h"
#include "framework/SystemInit.h"
#include "money/AdvancePosting.h"
#include "money/BankRecount.h"
#include "money/MoneyKinds.h"
#include "money/SettlementPosting.h"
#include "support/Fixtures.h"
#include "support/ServerLogins.h"
#include "support/ServerOperators.h"
#include "support/StockBills.h"
#include "support/TableRows.h"
#include "support/TestRegistry.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QScopeGuard>
#include <QTest>
#include <functional>

namespace tst_ServerRightsTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

using TRight = TRightName;

// The governed document kinds: rights page, header table, BillType (0:
// none), the review and the un-review control.
struct TDocKind {
    const char* name;
    QString page, table;
    int billType;
    QString review, unReview;
};
QList<TDocKind> DocKinds()
{
    const QString sh = u"btnSh"_s, noSh = u"btnNoSh"_s;
    return {{"purchase", u"mmCKJH"_s, u"CKJH"_s, 0, sh, noSh},
            {"purchase return", u"mmCKTH"_s, u"CKTH"_s, 0, sh, noSh},
            {"sale", u"mmSXCH"_s, u"SXCH"_s, 0, sh, noSh},
            {"sale return", u"mmSXTH"_s, u"SXTH"_s, 0, sh, noSh},
            {"other stock-in", u"mmRKDJ"_s, u"SPRK"_s, 0, sh, noSh},
            {"other stock-out", u"mmCKDJ"_s, u"SPCK"_s, 0, sh, noSh},
            {"stocktaking", u"mmKCPD"_s, u"KCPD"_s, 0, sh, noSh},
            {"income", u"mmSRDJ"_s, u"SRDJ"_s, 0, sh, noSh},
            {"expense", u"mmZCDJ"_s, u"ZCDJ"_s, 0, sh, noSh},
            {"receipt", u"mmSXSK"_s, u"SXSK"_s, 0, sh, noSh},
            {"payment", u"mmCKFK"_s, u"JHFK"_s, 0, sh, noSh},
            {"advance receipt", u"mmRs"_s, u"YSYFMoney"_s, 1, u"ToolButton1"_s, u"ToolButton2"_s},
            {"advance payment", u"mmRf"_s, u"YSYFMoney"_s, 2, u"ToolButton1"_s, u"ToolButton2"_s}};
}

// The money kinds: their headers name the account (and the partner) that
// the server's posting moves.
bool PostedByServer(const TDocKind& k)
{
    return QStringList{u"SRDJ"_s, u"ZCDJ"_s, u"SXSK"_s, u"JHFK"_s, u"YSYFMoney"_s}.contains(k.table);
}

// A header of `k` numbered `code`, reviewed or not; a money document names
// the account B1 and the partner C1, so that the server can post it.
QString HeaderInsert(const TDocKind& k, const QString& code, bool reviewed)
{
    QString columns = u"BillCode"_s, values = u"'%1'"_s.arg(code);
    if (k.billType) {
        columns += u", BillType"_s;
        values += u", %1"_s.arg(k.billType);
    }
    if (PostedByServer(k)) {
        columns += u", BankID"_s;
        values += u", (SELECT iID FROM ZlBank WHERE BankCode = 'B1')"_s;
    }
    if (k.table == u"SXSK" || k.table == u"JHFK" || k.table == u"YSYFMoney") {
        columns += k.billType ? u", CusCode"_s : u", UnitCode"_s;
        values += u", 'C1'"_s;
    }
    return u"INSERT INTO %1 (%2, IsSH) VALUES (%3, %4)"_s.arg(k.table, columns, values).arg(reviewed ? 1 : 0);
}

// What a posting leaves: the goods' stock and cost, the balances, every
// header's state.
QStringList Snapshot(TAdoConnection& con)
{
    QStringList out;
    const auto rows = [&](const QString& sql) { out << QueryRows(con, sql); };
    rows(u"SELECT SpCode, SpCount, SpCosPrice FROM ZlSpInfo ORDER BY SpCode"_s);
    rows(u"SELECT BankCode, BankMoney FROM ZlBank ORDER BY BankCode"_s);
    rows(u"SELECT CusCode, YsMoney, YfMoney FROM ZlCustom ORDER BY CusCode"_s);
    for (const char* t : {"CKJH", "CKTH", "SXCH", "SXTH", "SPRK", "SPCK", "KCPD", "SRDJ", "ZCDJ", "YSYFMoney"})
        rows(u"SELECT '%1', BillCode, IsSH, SHMan FROM %1 ORDER BY BillCode"_s.arg(QLatin1String(t)));
    return out;
}

// The rows `sql` changed; for a call of the server's posting, what it
// answered (the headers whose state it changed).
int Changed(TAdoConnection& con, const QString& sql)
{
    return sql.startsWith(u"SELECT"_s) ? con.Scalar(sql).toInt() : con.Execute(sql);
}

Money M(const char* text) { return Money::Parse(QString::fromLatin1(text)).value(); }

// What the system initialisation leaves: Snapshot, the documents' lines
// and the rest of its tables.
QStringList InitSnapshot(TAdoConnection& con)
{
    QStringList out = Snapshot(con);
    for (const char* t : {"CKJH_2", "CKTH_2", "SXCH_2", "SXTH_2", "SPCK_2", "KCPD_2", "SRDJ_2", "ZCDJ_2", "SXSK",
                          "SXSK_2", "JHFK", "JHFK_2", "ZlSpPinPai", "ZlInitMoney"})
        out << u"%1 %2"_s.arg(QLatin1String(t)).arg(con.Scalar(u"SELECT count(*) FROM "_s + QLatin1String(t)).toInt());
    for (const QString& r :
         QueryRows(con, u"SELECT BillCode, SpCode, SpQty, SpPrice, SpMoney FROM SPRK_2 ORDER BY BillCode, SpCode"_s))
        out << u"SPRK_2 "_s + r;
    return out;
}

// The program's own initialisation on `con`: the clear actions described
// in `which` in list order, then the kept stock written down; what each
// action answered ("" when it cleared, the SQLSTATE otherwise) and the
// opening documents.
QStringList Initialise(TAdoConnection& con, const QStringList& which, const QString& man)
{
    QList<TClearAction> actions;
    for (const TClearAction& a : ClearActions())
        if (which.contains(a.description))
            actions << a;
    const TInitOutcome o = RunSystemInit(con, actions, man);
    QStringList said(actions.size());
    for (const TInitFailure& f : o.failures)
        said[f.index] = f.nativeCode;
    said << u"opening %1"_s.arg(o.opening.size());
    return said;
}

} // namespace

class ServerRightsTest : public QObject {
    Q_OBJECT

    QString suffix_, owner_, list_, db_;
    const QString ownerPw_ = u"owner pw"_s, listPw_ = u"list pw"_s, opPw_ = u"op pw"_s;
    std::unique_ptr<TAdoConnection> owner_con_;
    int operators_ = 0;
    QString mover_; // an operator with every right

    TAdoConnection& owner() { return *owner_con_; }
    QString roleOf(const QString& code)
    {
        TAdoConnection admin;
        admin.Open(PgServer::Params(db_));
        return admin.Scalar(u"SELECT role_name FROM jxc_operator_logins WHERE usercode = :c"_s, {{u"c"_s, code}})
            .toString();
    }
    // A new operator with every rights row allowed but those of `denied`;
    // its code.
    QString operatorWithout(const QList<TRight>& denied)
    {
        const QString code = u"op%1"_s.arg(++operators_);
        AddOperatorWithout(owner(), code, u"操作员"_s + code, opPw_, denied);
        return code;
    }
    void allow(const QString& code, const TRight& right, bool on = true)
    {
        TOperatorStore store(owner());
        store.SaveRights(code, {{RightsKey(store.LoadRights(code), right.page, right.control), on ? 1 : 0}});
    }
    std::unique_ptr<TAdoConnection> login(const QString& code)
    {
        auto con = std::make_unique<TAdoConnection>(u"op-"_s + code);
        con->Open(ServerParamsAs(db_, roleOf(code), opPw_));
        return con;
    }

    // The goods, account and partner every posting scenario starts from,
    // written by `con` (the account set's owner on the server).
    static void seed(TAdoConnection& con)
    {
        for (const char* t : {"ZlSpInfo", "ZlBank", "ZlCustom", "CKJH", "CKJH_2", "CKTH", "CKTH_2", "SXCH", "SXCH_2",
                              "SXTH", "SXTH_2", "SPRK", "SPRK_2", "SPCK", "SPCK_2", "KCPD", "KCPD_2", "SRDJ", "SRDJ_2",
                              "ZCDJ", "ZCDJ_2", "YSYFMoney"})
            con.Execute(u"DELETE FROM "_s + QLatin1String(t));
        const auto goods = [&](const char* code, const char* count, const char* cost) {
            con.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpCount, SpCosPrice) VALUES (:c, :c, :n, :p)"_s,
                        {{u"c"_s, QString::fromLatin1(code)}, {u"n"_s, M(count).toVariant()},
                         {u"p"_s, M(cost).toVariant()}});
        };
        goods("G1", "10", "2.5");
        goods("G2", "0", "0");
        goods("G3", "-2", "3.3333");
        con.Execute(u"INSERT INTO ZlBank (BankName, BankCode, BankMoney) VALUES ('现金', 'B1', 1000000)"_s);
        con.Execute(u"INSERT INTO ZlCustom (CusCode, CusName, YsMoney, YfMoney) VALUES ('C1', '甲公司', 500000, 500000)"_s);
    }

    // The program's own postings of every kind, through its services on
    // `con`, by the operator named `man` (the server's own reviews name the
    // operator of the login): each returns its outcome's message, in order.
    static QStringList post(TAdoConnection& con, const QString& man)
    {
        QStringList said;
        const QDate day(2026, 12, 1);
        QList<QPair<const TTradingKind*, QString>> bills;
        const QList<QPair<TTradingKindId, QStringList>> lines{
            {tkPurchase, {u"G1 3"_s, u"G2 7"_s, u"G3 5"_s, u"G1 0.0007"_s}},
            {tkPurchaseReturn, {u"G1 1.3"_s}},
            {tkSale, {u"G1 4"_s, u"G3 1"_s}},
            {tkSalesReturn, {u"G2 0.3333"_s}},
            {tkStockIn, {u"G3 2.5"_s, u"G2 1"_s}},
            {tkStockOut, {u"G2 9"_s}},
            {tkStocktaking, {u"G1 -0.5"_s}}};
        for (const auto& [id, ls] : lines)
            bills.append({&TradingKind(id), StoreStockBill(con, TradingKind(id), day, ls)});
        for (const auto& [kind, code] : bills)
            said << ReviewBill(con, *kind, code, man).message;
        said << UnReviewBill(con, TradingKind(tkPurchaseReturn), bills[1].second, man).message;

        const int bank = con.Scalar(u"SELECT iID FROM ZlBank WHERE BankCode = 'B1'"_s).toInt();
        for (const TMoneyKind* k : {&MoneyKind(mkIncome), &MoneyKind(mkExpense)}) {
            const QString code = k->numberPrefix + u"1"_s;
            con.Execute(u"INSERT INTO %1 (BillCode, dDate, %2, BillMoney, BankID, IsSH) VALUES (:c, :d, '张三', :m, :b, 0)"_s
                            .arg(k->headerTable, k->handlerColumn),
                        {{u"c"_s, code}, {u"d"_s, day}, {u"m"_s, M("123.4567").toVariant()}, {u"b"_s, bank}});
            con.Execute(u"INSERT INTO %1 (BillCode, SH, FeeName, FeeMoney) VALUES (:c, 1, '房租', :m)"_s.arg(k->lineTable),
                        {{u"c"_s, code}, {u"m"_s, M("123.4567").toVariant()}});
            said << ReviewFeeBill(con, *k, code, man).message;
        }
        said << UnReviewFeeBill(con, MoneyKind(mkExpense), MoneyKind(mkExpense).numberPrefix + u"1"_s, man).message;
        for (int type : {1, 2}) {
            const QString code = u"YS%1"_s.arg(type);
            con.Execute(u"INSERT INTO YSYFMoney (BillCode, BillType, dDate, yyMan, CusCode, CusName, yyMoney, BankID, "
                        "BankCode, BankName, ISSH) VALUES (:c, :t, :d, '张三', 'C1', '甲公司', :m, :b, 'B1', '现金', 0)"_s,
                        {{u"c"_s, code}, {u"t"_s, type}, {u"d"_s, day}, {u"m"_s, M("10.0001").toVariant()},
                         {u"b"_s, bank}});
            said << ReviewAdvance(con, type, code, man).message;
        }
        said << UnReviewAdvance(con, 2, u"YS2"_s, man).message;
        return said;
    }

private Q_SLOTS:
    void initTestCase()
    {
        JXC_REQUIRE_PG();
        const testing_support::TServerRoles roles = testing_support::MakeOwnerAndListRoles(ownerPw_, listPw_);
        suffix_ = roles.suffix;
        owner_ = roles.owner;
        list_ = roles.list;
        db_ = PgServer::CreateDatabase(u"rights"_s);
        QString error;
        QVERIFY2(InstallServerScripts(db_, owner_, list_, {u"operator_logins.sql"_s, u"server_rights.sql"_s}, &error),
                 qPrintable(error));
        // Run again, as every run of the set-up script does: nothing changes.
        QVERIFY2(InstallServerScripts(db_, owner_, list_, {u"operator_logins.sql"_s, u"server_rights.sql"_s}, &error),
                 qPrintable(error));
        owner_con_ = std::make_unique<TAdoConnection>(u"owner"_s);
        owner_con_->Open(ServerParamsAs(db_, owner_, ownerPw_));
        QVERIFY(!owner().Scalar(u"SELECT rolsuper FROM pg_roles WHERE rolname = current_user"_s).toBool());
        QVERIFY(server_rights::Installed(owner()));
        if (!dm)
            dm = new Tdm;
        seed(owner());
    }
    void cleanupTestCase()
    {
        if (suffix_.isEmpty())
            return;
        owner_con_.reset();
        delete dm;
        dm = nullptr;
        const QStringList roles = ServerLoginRoles({db_});
        PgServer::DropDatabase(db_);
        DropServerRoles(roles + QStringList{owner_, list_});
    }

    // Each right that moves stock or money, sent directly: refused with
    // 42501 to an operator that holds every other right (but `other`, a
    // page that gives the same), allowed once the rights page stores that
    // one, refused again when it is taken away.
    void serverHoldsTheRight_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("other");
        int n = 0;
        for (const TDocKind& k : DocKinds()) {
            const QString type = k.billType ? u" AND BillType = %1"_s.arg(k.billType) : QString();
            const QString a = u"A%1"_s.arg(++n), b = u"B%1"_s.arg(n);
            // Where the server reviews the kind itself, through its functions.
            const bool own = server_rights::PostsOnServer(owner(), k.table);
            const QString table = k.table.toLower();
            QTest::addRow("%s review", k.name)
                << k.page << k.review << HeaderInsert(k, a, false)
                << (own ? u"SELECT jxc_review_%1('%2')"_s.arg(table, a)
                        : u"UPDATE %1 SET IsSH = 1, SHMan = '审核员' WHERE BillCode = '%2'%3"_s.arg(k.table, a, type))
                << QString();
            QTest::addRow("%s un-review", k.name)
                << k.page << k.unReview << HeaderInsert(k, b, true)
                << (own ? u"SELECT jxc_unreview_%1('%2')"_s.arg(table, b)
                        : u"UPDATE %1 SET IsSH = 0, SHMan = '去审员' WHERE BillCode = '%2'%3"_s.arg(k.table, b, type))
                << QString();
            // The advances: the operator holds the other BillType's delete.
            const QString d = u"D%1"_s.arg(n);
            QTest::addRow("%s delete", k.name) << k.page << u"btnDel"_s << HeaderInsert(k, d, false)
                                               << u"DELETE FROM %1 WHERE BillCode = '%2'%3"_s.arg(k.table, d, type)
                                               << QString();
        }
        QTest::newRow("opening stock stored reviewed")
            << u"mmViewStock"_s << QString() << QString()
            << u"INSERT INTO SPRK (BillCode, InOutType, IsSH) VALUES ('N1', '期初库存', 1)"_s << u"mmClean"_s;
        QTest::newRow("goods cost") << u"mmViewStock"_s << QString() << QString()
                                    << u"UPDATE ZlSpInfo SET SpCosPrice = 31234 WHERE SpCode = 'G1'"_s << u"mmClean"_s;
        QTest::newRow("goods stock") << u"mmViewStock"_s << QString() << QString()
                                     << u"UPDATE ZlSpInfo SET SpCount = SpCount + 1 WHERE SpCode = 'G1'"_s << u"mmClean"_s;
        QTest::newRow("new goods with stock")
            << u"mmViewStock"_s << QString() << QString()
            << u"INSERT INTO ZlSpInfo (SpCode, SpName, SpCount) VALUES ('N1', '新品', 10000)"_s << u"mmClean"_s;
        QTest::newRow("stock cleared") << u"mmClean"_s << QString() << QString()
                                       << u"UPDATE ZlSpInfo SET SpCount = 0, SpCosPrice = 0 WHERE SpCode = 'G2'"_s << u"mmViewStock"_s;
        QTest::newRow("bank balance") << u"mmBankView"_s << u"ToolButton1"_s << QString()
                                      << u"UPDATE ZlBank SET BankMoney = BankMoney + 1 WHERE BankCode = 'B1'"_s << QString();
        QTest::newRow("new account with a balance")
            << u"mmBankView"_s << u"ToolButton1"_s << QString()
            << u"INSERT INTO ZlBank (BankName, BankCode, BankMoney) VALUES ('新帐户', 'N1', 5)"_s << QString();
    }
    void serverHoldsTheRight()
    {
        QFETCH(QString, page);
        QFETCH(QString, control);
        QFETCH(QString, setup);
        QFETCH(QString, statement);
        QFETCH(QString, other);
        if (!setup.isEmpty())
            owner().Execute(setup);
        // One operator with every right for all the rows: the row's right
        // (and `other`) taken for the row, and given back after it.
        if (mover_.isEmpty())
            mover_ = operatorWithout({});
        const QString code = mover_;
        allow(code, {page, control}, false);
        if (!other.isEmpty())
            allow(code, {other, QString()}, false);
        const auto giveBack = qScopeGuard([&] {
            allow(code, {page, control});
            if (!other.isEmpty())
                allow(code, {other, QString()});
        });
        auto op = login(code);
        QCOMPARE(ServerRefusal(*op, u"BEGIN"_s), QString());
        QCOMPARE(ServerRefusal(*op, statement), u"42501"_s);
        QCOMPARE(ServerRefusal(*op, u"ROLLBACK"_s), QString());
        allow(code, {page, control});
        {
            TTransaction tx(*op); // rolled back: the next rows start from the same goods and accounts
            QCOMPARE(Changed(*op, statement), 1);
        }
        allow(code, {page, control}, false);
        QCOMPARE(ServerRefusal(*op, statement), u"42501"_s);
    }

    // A reviewed document stays as it was reviewed, whatever rights the
    // operator holds: its header is neither deleted nor changed in any
    // column, its lines are neither added (the number in other letter case too),
    // changed, moved in or out, nor deleted; an advance keeps its BillType.
    // The same statements pass on an unreviewed document (but the
    // BillType), and the owner is bound by none of it.
    void reviewedDocumentStaysAsReviewed_data()
    {
        QTest::addColumn<int>("kind"); // index into DocKinds()
        const QList<TDocKind> kinds = DocKinds();
        for (int i = 0; i < kinds.size(); ++i)
            QTest::addRow("%s", kinds[i].name) << i;
    }
    void reviewedDocumentStaysAsReviewed()
    {
        QFETCH(int, kind);
        const TDocKind k = DocKinds().at(kind);
        const QString table = k.table;
        const int billType = k.billType;
        const bool lines = billType == 0;
        const QString lineTable = table + u"_2"_s;
        const QString type = billType ? u" AND BillType = %1"_s.arg(billType) : QString();
        const QString reviewed = u"RV%1"_s.arg(kind), open = u"OP%1"_s.arg(kind), other = u"OT%1"_s.arg(kind);
        for (const QString& code : {reviewed, open, other}) {
            owner().Execute(HeaderInsert(k, code, code == reviewed));
            if (lines)
                owner().Execute(u"INSERT INTO %1 (BillCode, SH) VALUES ('%2', 1)"_s.arg(lineTable, code));
        }
        // The statements against document `code`.
        const auto statements = [&](const QString& code) {
            QStringList out{u"DELETE FROM %1 WHERE BillCode = '%2'%3"_s.arg(table, code, type),
                            u"UPDATE %1 SET BillCode = 'X%2' WHERE BillCode = '%2'%3"_s.arg(table, code, type),
                            u"UPDATE %1 SET OperMan = '改' WHERE BillCode = '%2'%3"_s.arg(table, code, type),
                            u"UPDATE %1 SET dDate = '2020-01-01' WHERE BillCode = '%2'%3"_s.arg(table, code, type)};
            if (lines)
                out << u"INSERT INTO %1 (BillCode, SH) VALUES ('%2', 2)"_s.arg(lineTable, code.toLower())
                    << u"UPDATE %1 SET SH = 3 WHERE BillCode = '%2'"_s.arg(lineTable, code)
                    << u"UPDATE %1 SET BillCode = '%2' WHERE BillCode = '%3'"_s.arg(lineTable, code, other)
                    << u"UPDATE %1 SET BillCode = '%3' WHERE BillCode = '%2'"_s.arg(lineTable, code, other)
                    << u"DELETE FROM %1 WHERE BillCode = '%2'"_s.arg(lineTable, code);
            return out;
        };
        const QString retype = u"UPDATE %1 SET BillType = %2 WHERE BillCode = '%3'"_s.arg(table).arg(3 - billType);
        if (mover_.isEmpty())
            mover_ = operatorWithout({});
        auto op = login(mover_);
        const auto answer = [](TAdoConnection& con, const QString& sql) {
            TTransaction tx(con); // rolled back
            try {
                return QString::number(con.Execute(sql));
            } catch (const EDatabaseError& e) {
                return e.NativeCode();
            }
        };
        for (const QString& sql : statements(reviewed))
            QVERIFY2(answer(*op, sql) == u"42501"_s, qPrintable(sql));
        for (const QString& sql : statements(open))
            QVERIFY2(answer(*op, sql) == u"1"_s, qPrintable(sql));
        for (const QString& sql : statements(reviewed))
            QVERIFY2(answer(owner(), sql) == u"1"_s, qPrintable(sql));
        if (billType) {
            QCOMPARE(answer(*op, retype.arg(open)), u"42501"_s);
            QCOMPARE(answer(owner(), retype.arg(open)), u"1"_s);
        }
    }

    // The program's own steps on the server: a reviewed document refuses
    // the edit and the delete as on a file account set; un-reviewed, it is
    // edited, reviewed again and, un-reviewed once more, deleted with its
    // lines. The opening stock the system initialisation stores reviewed
    // gets its lines.
    void programEditsAfterUnReview()
    {
        seed(owner());
        auto op = login(operatorWithout({}));
        const TTradingKind& kind = TradingKind(tkStockIn);
        const QString code = StoreStockBill(*op, kind, QDate(2026, 12, 1), {u"G1 3"_s, u"G2 1"_s});
        QVERIFY(ReviewBill(*op, kind, code, u"审核员"_s).ok());
        TStockHeader h;
        h.billCode = code;
        h.date = QDate(2026, 12, 2);
        h.handler = u"张三"_s;
        h.inOutType = u"其它"_s;
        h.operMan = u"tester"_s;
        TStockLine l;
        l.sh = 1;
        l.spCode = u"G2"_s;
        l.qty = M("5");
        l.price = M("2");
        l.money = M("10");
        QCOMPARE(SaveEditedStockBill(*op, kind, h, {l}).result, tsReviewed);
        QCOMPARE(DeleteBill(*op, kind, code).result, prAlreadyReviewed);
        QVERIFY(UnReviewBill(*op, kind, code, u"去审员"_s).ok());
        QCOMPARE(SaveEditedStockBill(*op, kind, h, {l}).result, tsSaved);
        QVERIFY(ReviewBill(*op, kind, code, u"审核员"_s).ok());
        QCOMPARE(Money::fromVariant(owner().Scalar(u"SELECT SpCount FROM ZlSpInfo WHERE SpCode = 'G2'"_s)), M("5"));
        QVERIFY(UnReviewBill(*op, kind, code, u"去审员"_s).ok());
        QVERIFY(DeleteBill(*op, kind, code).ok());
        QCOMPARE(owner().Scalar(u"SELECT count(*) FROM SPRK_2 WHERE BillCode = :c"_s, {{u"c"_s, code}}).toInt(), 0);

        const QStringList opening = StoreUnheldStockAsOpening(*op, QDate(2026, 12, 3), u"初始化"_s);
        QCOMPARE(opening.size(), 1);
        QCOMPARE(owner().Scalar(u"SELECT count(*) FROM SPRK_2 WHERE BillCode = :c"_s, {{u"c"_s, opening[0]}}).toInt(), 2);
    }

    // Other operators still change an unreviewed header; a reviewed one
    // takes its invoice number only.
    void headersStayOpenToEditing()
    {
        owner().Execute(u"INSERT INTO SXCH (BillCode, IsSH) VALUES ('E1', 0), ('E2', 1)"_s);
        const QString code = operatorWithout({{u"mmSXCH"_s, u"btnSh"_s}, {u"mmSXCH"_s, u"btnNoSh"_s}});
        auto op = login(code);
        QCOMPARE(op->Execute(u"UPDATE SXCH SET SxNote = '改', IsFp = 1, FpCode = 'F9' WHERE BillCode = 'E1'"_s), 1);
        QCOMPARE(op->Execute(u"UPDATE SXCH SET IsFp = 1, FpCode = 'F9' WHERE BillCode = 'E2'"_s), 1);
        QCOMPARE(ServerRefusal(*op, u"UPDATE SXCH SET SxNote = '改' WHERE BillCode = 'E2'"_s), u"42501"_s);
        QCOMPARE(ServerRefusal(*op, u"UPDATE SXCH SET SHMan = '冒名' WHERE BillCode = 'E2'"_s), u"42501"_s);
    }

    // The function that moves balances does so only inside the
    // transaction that has just changed that document's state, for a
    // holder of the right to that state; the goods documents' review, the
    // server's own, moves none.
    void movesBelongToTheDocumentsPosting_data()
    {
        QTest::addColumn<QString>("flip");
        QTest::addColumn<QString>("move");
        QTest::addColumn<QString>("answer");
        const QString bank = u"SELECT jxc_move_bank('SRDJ', 'M1', NULL, (SELECT iID FROM ZlBank WHERE BankCode = 'B1'), 5)"_s;
        const QString reviewSrdj = u"SELECT jxc_review_srdj('M1')"_s;
        // The accounts move through the server's postings of the money
        // documents alone: the move is no operator's, not even in the
        // transaction of a review.
        QTest::newRow("balance") << QString() << bank << u"42501"_s;
        QTest::newRow("balance after the review") << reviewSrdj << bank << u"42501"_s;
        QTest::newRow("balance through a goods document")
            << QString() << u"SELECT jxc_move_bank('CKJH', 'M1', NULL, 1, 5)"_s << u"42501"_s;
    }
    void movesBelongToTheDocumentsPosting()
    {
        QFETCH(QString, flip);
        QFETCH(QString, move);
        QFETCH(QString, answer);
        owner().Execute(u"DELETE FROM CKJH WHERE BillCode = 'M1'"_s);
        owner().Execute(u"DELETE FROM SRDJ WHERE BillCode = 'M1'"_s);
        owner().Execute(u"INSERT INTO CKJH (BillCode, IsSH) VALUES ('M1', 0)"_s);
        owner().Execute(u"INSERT INTO SRDJ (BillCode, BankID, IsSH) VALUES ('M1', (SELECT iID FROM ZlBank WHERE BankCode = 'B1'), 0)"_s);
        if (mover_.isEmpty())
            mover_ = operatorWithout({});
        auto op = login(mover_);
        QString got;
        {
            TTransaction tx(*op); // rolled back
            if (!flip.isEmpty())
                QCOMPARE(Changed(*op, flip), 1);
            try {
                got = op->Scalar(move).toString();
            } catch (const EDatabaseError& e) {
                got = e.NativeCode();
            }
        }
        QCOMPARE(got, answer);
    }

    // The program's review and un-review of every kind, by an operator
    // with the rights on the server, store exactly what they store on a
    // file account set: stock, cost, balances, states, to the last decimal.
    void programPostsAsOnFile()
    {
        const QString code = operatorWithout({});
        const QString man = u"操作员"_s + code;
        EngineAccountSet file(u"rights_file"_s);
        TAdoConnection& sqlite = file.Open(u"sqlite"_s);
        seed(sqlite);
        const QStringList fileSaid = post(sqlite, man);
        const QStringList fileRows = Snapshot(sqlite);

        seed(owner());
        auto op = login(code);
        const QStringList serverSaid = post(*op, man);
        QCOMPARE(serverSaid, fileSaid);
        QCOMPARE(Snapshot(*op), fileRows);
        // The scenario moved what it should: G1 has a new cost, B1 a new
        // balance.
        QVERIFY(!fileRows.contains(u"G1 100000 25000"_s));
        QVERIFY(!fileRows.contains(u"B1 1000000"_s));
    }

    // Without the right the program's own review is refused by the server
    // and changes nothing.
    void programReviewRefusedWithoutTheRight()
    {
        seed(owner());
        const QString code = operatorWithout({{u"mmCKJH"_s, u"btnSh"_s}, {u"mmSRDJ"_s, u"btnSh"_s}});
        auto op = login(code);
        const QString bill = StoreStockBill(*op, TradingKind(tkPurchase), QDate(2026, 12, 1), {u"G1 3"_s});
        const int bank = owner().Scalar(u"SELECT iID FROM ZlBank WHERE BankCode = 'B1'"_s).toInt();
        owner().Execute(u"INSERT INTO SRDJ (BillCode, BillMoney, BankID, IsSH) VALUES ('SR1', 10000, :b, 0)"_s,
                        {{u"b"_s, bank}});
        owner().Execute(u"INSERT INTO SRDJ_2 (BillCode, SH, FeeName, FeeMoney) VALUES ('SR1', 1, '房租', 10000)"_s);
        const QStringList before = Snapshot(owner());
        QCOMPARE(ReviewBill(*op, TradingKind(tkPurchase), bill, u"审核员"_s).result, prFailed);
        QCOMPARE(ReviewFeeBill(*op, MoneyKind(mkIncome), u"SR1"_s, u"审核员"_s).result, prFailed);
        QVERIFY(!op->InTransaction());
        QCOMPARE(Snapshot(owner()), before);
        allow(code, {u"mmCKJH"_s, u"btnSh"_s});
        QVERIFY(ReviewBill(*op, TradingKind(tkPurchase), bill, u"审核员"_s).ok());
    }

    // The recounts and the SQL console run as the operator's own role:
    // what its rights deny, they cannot do either.
    void recountsAndConsoleAreTheOperators()
    {
        seed(owner());
        const QString code = operatorWithout(
            {{u"mmViewStock"_s, QString()}, {u"mmBankView"_s, u"ToolButton1"_s}, {u"mmClean"_s, QString()}});
        auto op = login(code);
        const auto fails = [](const std::function<void()>& run) {
            try {
                run();
                return QString();
            } catch (const EDatabaseError& e) {
                return e.NativeCode();
            }
        };
        QCOMPARE(fails([&] { StockRecount(*op); }), u"42501"_s);
        QCOMPARE(fails([&] { BankRecount(*op); }), u"42501"_s);
        const TScriptResult console = RunConsoleScript(*op, u"UPDATE ZlSpInfo SET SpCount = 0"_s);
        QVERIFY(!console.ok);
        QCOMPARE(Money::fromVariant(owner().Scalar(u"SELECT SpCount FROM ZlSpInfo WHERE SpCode = 'G1'"_s)), M("10"));

        allow(code, {u"mmViewStock"_s, QString()});
        allow(code, {u"mmBankView"_s, u"ToolButton1"_s});
        QCOMPARE(StockRecount(*op), 3);
        BankRecount(*op);
        QCOMPARE(Money::fromVariant(owner().Scalar(u"SELECT SpCount FROM ZlSpInfo WHERE SpCode = 'G1'"_s)), M("0"));
        QCOMPARE(Money::fromVariant(owner().Scalar(u"SELECT BankMoney FROM ZlBank WHERE BankCode = 'B1'"_s)), M("0"));
        QVERIFY(RunConsoleScript(*op, u"UPDATE ZlSpInfo SET SpCosPrice = 1 WHERE SpCode = 'G1'"_s).ok);
    }

    // The system initialisation by an operator with its right clears the
    // reviewed documents of every kind with their lines and keeps what it
    // keeps, the stock written down as an opening document where it stays,
    // exactly as on a file account set.
    void initialisationClearsAsOnFile_data()
    {
        QTest::addColumn<QStringList>("which");
        QStringList documents;
        for (const TClearAction& a : ClearActions())
            if (!a.table.startsWith(u"Zl"_s))
                documents << a.description;
        QTest::newRow("documents, stock kept") << (documents << u"清空期初账款表"_s);
        QStringList all;
        for (const TClearAction& a : ClearActions())
            all << a.description;
        QTest::newRow("everything") << all;
    }
    void initialisationClearsAsOnFile()
    {
        QFETCH(QStringList, which);
        // Seeded by `con`, posted by `poster`.
        const auto books = [](TAdoConnection& con, TAdoConnection& poster, const QString& man) {
            seed(con);
            for (const char* t : {"SXSK_2", "SXSK", "JHFK_2", "JHFK", "ZlSpPinPai", "ZlInitMoney"})
                con.Execute(u"DELETE FROM "_s + QLatin1String(t));
            post(poster, man);
            con.Execute(u"INSERT INTO ZlSpPinPai (SpPinPai) VALUES ('牌子')"_s);
            con.Execute(u"INSERT INTO SXSK (BillCode, IsSH) VALUES ('SK1', 1)"_s);
        };
        const QString code = operatorWithout({});
        const QString man = u"操作员"_s + code;
        EngineAccountSet file(u"init_file"_s);
        TAdoConnection& sqlite = file.Open(u"sqlite"_s);
        books(sqlite, sqlite, man);
        const QStringList fileSaid = Initialise(sqlite, which, man);
        const QStringList fileRows = InitSnapshot(sqlite);

        auto op = login(code);
        books(owner(), *op, man);
        QVERIFY(owner().Scalar(u"SELECT count(*) FROM CKJH WHERE IsSH = 1"_s).toInt() > 0);
        QCOMPARE(Initialise(*op, which, man), fileSaid);
        QCOMPARE(InitSnapshot(*op), fileRows);
        QVERIFY(!op->InTransaction());
        // Everything ticked cleared, and what was kept is there.
        QCOMPARE(fileSaid.mid(0, fileSaid.size() - 1), QStringList(which.size(), QString()));
        QVERIFY(fileRows.contains(u"CKJH_2 0"_s) && fileRows.contains(u"SXSK 0"_s));
        QCOMPARE(fileSaid.last(), which.contains(u"清空库存表"_s) ? u"opening 0"_s : u"opening 1"_s);
        seed(owner());
    }

    // Only the holder of the initialisation's right clears through the
    // server's function, and only the initialisation's tables; no operator
    // gets past the checks of reviewed documents by setting what the
    // function sets.
    void initialisationHeldByTheServer_data()
    {
        QTest::addColumn<bool>("holder");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("answer");
        QTest::newRow("without the right") << false << QString() << u"SELECT jxc_init_clear('CKJH')"_s << u"42501"_s;
        QTest::newRow("with the right") << true << QString() << u"SELECT jxc_init_clear('CKJH')"_s << QString();
        QTest::newRow("a table it does not clear")
            << true << QString() << u"SELECT jxc_init_clear('jxc_operator_logins')"_s << u"22023"_s;
        QTest::newRow("its setting set, header") << true << u"SET LOCAL jxc.init_clear = 'on'"_s
                                                 << u"DELETE FROM CKJH WHERE BillCode = 'IR1'"_s << u"42501"_s;
        QTest::newRow("its setting set, lines")
            << true << u"SELECT set_config('jxc.init_clear', 'on', true)"_s
            << u"DELETE FROM CKJH_2 WHERE BillCode = 'IR1'"_s << u"42501"_s;
        QTest::newRow("its setting set, without the right")
            << false << u"SET LOCAL jxc.init_clear = 'on'"_s << u"DELETE FROM CKJH WHERE BillCode = 'IR1'"_s
            << u"42501"_s;
    }
    void initialisationHeldByTheServer()
    {
        QFETCH(bool, holder);
        QFETCH(QString, before);
        QFETCH(QString, statement);
        QFETCH(QString, answer);
        owner().Execute(u"DELETE FROM CKJH_2 WHERE BillCode = 'IR1'"_s);
        owner().Execute(u"DELETE FROM CKJH WHERE BillCode = 'IR1'"_s);
        owner().Execute(u"INSERT INTO CKJH (BillCode, IsSH) VALUES ('IR1', 1)"_s);
        owner().Execute(u"INSERT INTO CKJH_2 (BillCode, SH) VALUES ('IR1', 1)"_s);
        static QString holderCode, otherCode;
        QString& code = holder ? holderCode : otherCode;
        if (code.isEmpty())
            code = holder ? operatorWithout({}) : operatorWithout({{u"mmClean"_s, QString()}});
        auto op = login(code);
        QCOMPARE(ServerRefusal(*op, u"BEGIN"_s), QString());
        if (!before.isEmpty())
            QCOMPARE(ServerRefusal(*op, before), QString());
        QCOMPARE(ServerRefusal(*op, statement), answer);
        QCOMPARE(ServerRefusal(*op, u"ROLLBACK"_s), QString());
        QCOMPARE(owner().Scalar(u"SELECT count(*) FROM CKJH_2 WHERE BillCode = 'IR1'"_s).toInt(), 1);
    }
};

JXC_TEST(ServerRightsTest)
} // namespace tst_ServerRightsTest
#include "tst_ServerRightsTest.moc"
