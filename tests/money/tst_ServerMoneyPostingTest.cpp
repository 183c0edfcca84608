// The money documents reviewed and un-reviewed by the server itself
// (scripts/money_postings.sql), through the program's own postings as an
// operator's own login: every case stores on the server what the same
// postings store on a file account set (balances, settled amounts, advance
// balances, states, to the last decimal) and says the same.
#include "core/ServerRights.h"
#include "core/UnitDm.h"
#include "money/AdvanceBill.h"
#include "money/AdvancePosting.h"
#include "money/MoneyKinds.h"
#include "money/SettlementPosting.h"
#include "support/ServerOperators.h"
#include "support/TableRows.h"
#include "support/TestRegistry.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

namespace tst_ServerMoneyPostingTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Kept in parentheses so that it can stand as a value inside an INSERT. The account's iID is
// looked up by its number because Seed inserts the row without giving one, so the same case text
// works on both engines whatever iID each assigns.
const QString kBank = u"(SELECT iID FROM ZlBank WHERE BankCode = 'B1')"_s;

// Seed empties these tables before each case. A table that a new case writes to has to be added
// here, or its rows could carry over into the next case and show up in that case's Snapshot.
const QStringList kTables{u"ZlBank"_s, u"ZlCustom"_s,  u"SRDJ"_s,   u"SRDJ_2"_s, u"ZCDJ"_s, u"ZCDJ_2"_s,
                          u"SXSK"_s,   u"SXSK_2"_s,    u"JHFK"_s,   u"JHFK_2"_s, u"SXCH"_s, u"SXTH"_s,
                          u"CKJH"_s,   u"CKTH"_s,      u"ZlInitMoney"_s, u"YSYFMoney"_s};

// The account B1 with 1,000, the customer and supplier C1 with advances of
// 50 each, C2 with none; then the case's own rows (`%B` the account's iID).
void Seed(TAdoConnection& con, const QStringList& rows)
{
    for (const QString& t : kTables)
        con.Execute(u"DELETE FROM "_s + t);
    // Money columns hold whole ten-thousandths, so 10000000 is the 1,000 of the account and 500000
    // an advance of 50. Raw amounts in the cases below read the same way: 1 is 0.0001.
    con.Execute(u"INSERT INTO ZlBank (BankName, BankCode, BankMoney) VALUES ('现金', 'B1', 10000000)"_s);
    con.Execute(u"INSERT INTO ZlCustom (CusCode, CusName, YsMoney, YfMoney) VALUES ('C1', '甲', 500000, 500000), "
                "('C2', '乙', 0, 0)"_s);
    // The replacement works on a copy, as QString::replace changes its object in place. `%B` gets
    // this far intact because QString::arg fills only numbered places such as %1, so the row
    // builders can leave it in their text.
    for (const QString& sql : rows)
        con.Execute(QString(sql).replace(u"%B"_s, kBank));
}

// What the postings leave.
QStringList Snapshot(TAdoConnection& con)
{
    // Two snapshots are compared as plain lists, so each query over several rows has a fixed
    // order. ZlBank needs none, since Seed gives it a single row. iID and BankID are left out
    // because the engines may number the account differently.
    QStringList out;
    const auto rows = [&](const QString& sql) { out << QueryRows(con, sql); };
    rows(u"SELECT BankCode, BankMoney FROM ZlBank"_s);
    rows(u"SELECT CusCode, YsMoney, YfMoney FROM ZlCustom ORDER BY CusCode"_s);
    // The table name is selected as a literal so that a differing row tells where it came from.
    // One arg call fills both places: SXCH gives SELECT 'SXCH', BillCode, GetedMoney FROM SXCH
    // ORDER BY BillCode.
    for (const char* t : {"SXCH", "SXTH", "CKJH", "CKTH", "ZlInitMoney"})
        rows(u"SELECT '%1', BillCode, GetedMoney FROM %1 ORDER BY BillCode"_s.arg(QLatin1String(t)));
    // SHMan is part of the comparison because the server run is given a false operator name; a
    // difference here would show that the client's name had been stored.
    for (const char* t : {"SRDJ", "ZCDJ", "SXSK", "JHFK", "YSYFMoney"})
        rows(u"SELECT '%1', BillCode, IsSH, SHMan FROM %1 ORDER BY BillCode"_s.arg(QLatin1String(t)));
    return out;
}

// Each step "R kind number" (review) or "U kind number" (un-review), kind
// one of srdj zcdj sxsk jhfk rs rf, posted by the program's services; what
// each said.
QStringList Post(TAdoConnection& con, const QStringList& steps, const QString& operatorName)
{
    // A refused step does not stop the run: its message is kept and the next step follows. The
    // result therefore has exactly one entry per step, in step order, which is what the `said`
    // column is written against.
    QStringList said;
    for (const QString& step : steps) {
        // The step must have three words parted by single blanks. A missing word would index past
        // the end of the list, and a document number containing a blank would be cut off.
        const QStringList w = step.split(u' ');
        const bool review = w[0] == u"R";
        const QString& kind = w[1];
        const QString& code = w[2];
        TPostingOutcome r;
        if (kind == u"rs" || kind == u"rf") {
            // The same 1 and 2 stand in BillType of the YSYFMoney rows the `advance` builder
            // writes, so a number reviewed under the other kind is not found.
            const int type = kind == u"rs" ? 1 : 2;
            r = review ? ReviewAdvance(con, type, code, operatorName) : UnReviewAdvance(con, type, code, operatorName);
        } else if (kind == u"srdj" || kind == u"zcdj") {
            const TMoneyKind& k = MoneyKind(kind == u"srdj" ? mkIncome : mkExpense);
            r = review ? ReviewFeeBill(con, k, code, operatorName) : UnReviewFeeBill(con, k, code, operatorName);
        } else {
            // The last branch takes whatever the first two did not, and anything but sxsk is
            // posted as a payment. A misspelt kind in a step would thus run as jhfk instead of
            // failing.
            const TMoneyKind& k = MoneyKind(kind == u"sxsk" ? mkReceipt : mkPayment);
            r = review ? ReviewSettlement(con, k, code, operatorName) : UnReviewSettlement(con, k, code, operatorName);
        }
        said << r.message;
    }
    return said;
}

} // namespace

// Runs each case twice and compares. The file account set gives the expected rows, then the server
// gets the same seed and the same steps. On the server two connections share the work: the owner's
// seeds and reads the tables, while op_, logged in as an operator, does the posting.
class ServerMoneyPostingTest : public QObject {
    Q_OBJECT

    TServerOperators server_;
    std::unique_ptr<EngineAccountSet> file_;
    std::unique_ptr<TAdoConnection> op_;
    QString opName_;

private Q_SLOTS:
    void initTestCase()
    {
        JXC_REQUIRE_PG();
        QString error;
        QVERIFY2(server_.Make(u"moneypost"_s, &error), qPrintable(error));
        if (!dm)
            dm = new Tdm;
        const QString code = server_.OperatorWithout({});
        opName_ = TServerOperators::OperatorName(code);
        op_ = server_.Login(code);
        // A precondition for the whole class. If one of these tables were not posted by the
        // server, its cases could still pass through the client's own posting and would prove
        // nothing about the server's.
        for (const char* t : {"srdj", "zcdj", "sxsk", "jhfk", "ysyfmoney"})
            QVERIFY(server_rights::PostsOnServer(*op_, QString::fromLatin1(t)));
        file_ = std::make_unique<EngineAccountSet>(u"moneypost_file"_s);
    }
    void cleanupTestCase()
    {
        op_.reset();
        file_.reset();
        delete dm;
        // dm is global, so the null matters: a later test class that creates it under `if (!dm)`,
        // as initTestCase does here, would otherwise go on with a deleted object.
        dm = nullptr;
    }

    void postsAsOnFile_data()
    {
        // `rows` is SQL that Seed runs after its own rows, `steps` is what Post reads, and `said`
        // holds the full message expected for each step. The same `said` has to come from both
        // engines.
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("said");

        // Messages are compared whole, so the small differences count: settlements say 已成功 where
        // fee documents say 成功, and un-reviewing an advance says 去审核 where the others say 去审.
        // Reviewing an advance shares feeOk, and `failed` is the prefix common to the refused
        // reviews.
        const QString feeOk = u"单据审核成功。"_s, feeUnOk = u"单据去审成功。"_s, failed = u"单据审核失败。"_s;
        const QString setOk = u"单据审核已成功。"_s, setUnOk = u"单据去审已成功。"_s;
        const QString advUnOk = u"单据去审核成功。"_s;
        const QString notOpen = u"业务单据的未结金额不足本次结算，或已不是该往来单位已审核的单据。单号："_s;

        const auto fee = [](const char* table, const char* code, const char* total, const char* lines) {
            const QString t = QString::fromLatin1(table);
            QStringList out{u"INSERT INTO %1 (BillCode, BillMoney, BankID, IsSH) VALUES ('%2', %3, %B, 0)"_s.arg(
                t, QString::fromLatin1(code), QString::fromLatin1(total))};
            int sh = 0;
            for (const QString& m : QString::fromLatin1(lines).split(u' ', Qt::SkipEmptyParts))
                out << u"INSERT INTO %1_2 (BillCode, SH, FeeName, FeeMoney) VALUES ('%2', %3, '费%3', %4)"_s
                           .arg(t, QString::fromLatin1(code))
                           .arg(++sh)
                           .arg(m);
            return out;
        };
        // A reviewed goods document or opening balance to settle: table,
        // number, partner, amount, discount, settled.
        const auto due = [](const char* table, const char* code, const char* unit, const char* bill,
                            const char* discount, const char* geted) {
            // What is left to settle is amount less discount less settled: 1000000, 100000 and
            // 100000 leave 800000. IsSH is 1 because a settlement refuses documents that are not
            // reviewed.
            return u"INSERT INTO %1 (BillCode, UnitCode, BillMoney, NotGetMoney, GetedMoney, IsSH) "
                   "VALUES ('%2', '%3', %4, %5, %6, 1)"_s.arg(QString::fromLatin1(table), QString::fromLatin1(code),
                                                            QString::fromLatin1(unit), QString::fromLatin1(bill),
                                                            QString::fromLatin1(discount), QString::fromLatin1(geted));
        };
        // Type 1 is an opening receivable and type 2 an opening payable, both in one table and
        // here always of partner C1. There is no discount, so the open amount is simply the amount
        // less what is settled.
        const auto opening = [](int type, const char* code, const char* bill, const char* geted) {
            return u"INSERT INTO ZlInitMoney (BillCode, BillType, UnitCode, BillMoney, GetedMoney, IsSH) "
                   "VALUES ('%1', %2, 'C1', %3, %4, 1)"_s.arg(QString::fromLatin1(code))
                .arg(type)
                .arg(QString::fromLatin1(bill), QString::fromLatin1(geted));
        };
        // A receipt or payment: table, number, partner, total, from the
        // advance, lines "number kind amount".
        const auto settle = [](const char* table, const char* code, const char* unit, const char* total, bool advance,
                               const QStringList& lines) {
            const QString t = QString::fromLatin1(table);
            // The flag for settling out of the advance has a different column in each table, IFYS
            // for receipts and IFYF for payments. The five strings are filled by one arg call and
            // the number by a second, as the overload with several arguments takes strings only.
            QStringList out{u"INSERT INTO %1 (BillCode, UnitCode, GetedMoney, BankID, %2, IsSH) "
                            "VALUES ('%3', '%4', %5, %B, %6, 0)"_s
                                .arg(t, t == u"SXSK" ? u"IFYS"_s : u"IFYF"_s, QString::fromLatin1(code),
                                     QString::fromLatin1(unit), QString::fromLatin1(total))
                                .arg(advance ? 1 : 0)};
            int sh = 0;
            // One document may stand on several lines, in either letter case; SH keeps the lines
            // apart. The lines are not added up here, so a header total that does not match them
            // is stored as given.
            for (const QString& l : lines) {
                const QStringList f = l.split(u' ');
                out << u"INSERT INTO %1_2 (BillCode, SH, BusBillCode, BillType, ThisGet) VALUES ('%2', %3, '%4', '%5', %6)"_s
                           .arg(t, QString::fromLatin1(code))
                           .arg(++sh)
                           .arg(f[0], f[1], f[2]);
            }
            return out;
        };
        const auto advance = [](const char* code, int type, const char* unit, const char* amount, const QString& bank) {
            // `bank` is spliced in unquoted because it is SQL, either the kBank subselect or NULL
            // for an advance without an account.
            return u"INSERT INTO YSYFMoney (BillCode, BillType, CusCode, yyMoney, BankID, ISSH) VALUES ('%1', %2, '%3', %4, %5, 0)"_s
                .arg(QString::fromLatin1(code))
                .arg(type)
                .arg(QString::fromLatin1(unit), QString::fromLatin1(amount), bank);
        };

        // SR1 is reviewed again as "sr1", and the step after it, written "SR1", is told the
        // document is already reviewed. Both spellings therefore reach the same document, on the
        // server as well as on the file.
        QTest::newRow("income and expense, both directions")
            << fee("SRDJ", "SR1", "1234567", "1000000 234567") + fee("ZCDJ", "ZC1", "333", "333")
            << QStringList{u"R srdj SR1"_s, u"R zcdj ZC1"_s, u"U srdj SR1"_s, u"R srdj sr1"_s, u"R srdj SR1"_s,
                           u"U zcdj ZC1"_s, u"U zcdj ZC1"_s}
            << QStringList{feeOk, feeOk, feeUnOk, feeOk, u"此单据已经处于审核状态，不需执行此操作。"_s, feeUnOk,
                           u"此单据已经处于未审核状态，不需执行此操作。"_s};
        // SR1's line is 99 against a total of 100, a gap of 0.0001, and that is enough to refuse
        // it. SR9 does not exist, and its message comes without the `failed` prefix. The UPDATE
        // needs no WHERE because ZC1 is the only ZCDJ row.
        QTest::newRow("fee refusals")
            << fee("SRDJ", "SR1", "100", "99") + fee("ZCDJ", "ZC1", "100", "100") +
                   QStringList{u"UPDATE ZCDJ SET BankID = NULL"_s}
            << QStringList{u"R srdj SR1"_s, u"R zcdj ZC1"_s, u"R srdj SR9"_s}
            << QStringList{failed + u"单据金额与明细合计不一致，请重新保存本单据后再审核。"_s,
                           failed + u"找不到本单据的结算帐户。"_s, u"没有收入单据记录。"_s};
        // SX1 has 90 open after its discount, and 30.0001 of it is settled, so a value rounded to
        // two places would show in the snapshot. The second review passes only if the un-review
        // freed the receipt again.
        QTest::newRow("receipt settles in part, then un-reviewed")
            << QStringList{due("SXCH", "SX1", "C1", "1000000", "100000", "0")} +
                   settle("SXSK", "SK1", "C1", "300001", false, {u"SX1 销售出货单 300001"_s})
            << QStringList{u"R sxsk SK1"_s, u"U sxsk SK1"_s, u"R sxsk SK1"_s}
            << QStringList{setOk, setUnOk, setOk};
        // ST1's second line is +100000 where a return takes negative amounts. The lines add up to
        // 1200000 against a header of 1000000, yet the message expected is the one naming ST1, so
        // a line's refusal comes ahead of the total's.
        QTest::newRow("a return's line with the sale's sign")
            << QStringList{due("SXCH", "SX1", "C1", "1000000", "100000", "100000"),
                           due("SXTH", "ST1", "C1", "200000", "0", "0"), opening(1, "YS1", "500000", "0")} +
                   settle("SXSK", "SK1", "C1", "1000000", false,
                          {u"SX1 销售出货单 500000"_s, u"ST1 销售退货单 -200000"_s, u"YS1 期初应收款 500000"_s,
                           u"sx1 销售出货单 300000"_s, u"ST1 销售退货单 100000"_s})
            << QStringList{u"R sxsk SK1"_s} << QStringList{failed + notOpen + u"ST1"_s};
        // SX1 has 1000000 - 100000 - 100000 = 800000 open, taken up exactly by 500000 under "SX1"
        // and 300000 under "sx1". With the return's -200000 and the opening's 500000 the lines
        // make the header's 1100000.
        QTest::newRow("receipt settles in whole: sale, return, opening, one number twice")
            << QStringList{due("SXCH", "SX1", "C1", "1000000", "100000", "100000"),
                           due("SXTH", "ST1", "C1", "200000", "0", "0"), opening(1, "YS1", "500000", "0")} +
                   settle("SXSK", "SK1", "C1", "1100000", false,
                          {u"SX1 销售出货单 500000"_s, u"ST1 销售退货单 -200000"_s, u"YS1 期初应收款 500000"_s,
                           u"sx1 销售出货单 300000"_s})
            << QStringList{u"R sxsk SK1"_s, u"U sxsk SK1"_s, u"R sxsk SK1"_s}
            << QStringList{setOk, setUnOk, setOk};
        // One fault per receipt: SK1 takes 20 where 10 is open, SK2 names C2's sale, SK3 a
        // purchase kind, SK4 a negative sale amount, SK5 a total of 2 over lines of 1, SK6 and SK7
        // no known partner, SK8 no account. Un-reviewing SK1 then finds it un-reviewed, so the
        // refusal left its state alone.
        QTest::newRow("receipt refusals")
            << QStringList{due("SXCH", "SX1", "C1", "1000000", "0", "900000"), due("SXCH", "SX2", "C2", "1000000", "0", "0"),
                           due("SXCH", "SX3", "C1", "1000000", "0", "0")} +
                   settle("SXSK", "SK1", "C1", "200000", false, {u"SX1 销售出货单 200000"_s}) +
                   settle("SXSK", "SK2", "C1", "10000", false, {u"SX2 销售出货单 10000"_s}) +
                   settle("SXSK", "SK3", "C1", "10000", false, {u"SX3 采购入库单 10000"_s}) +
                   settle("SXSK", "SK4", "C1", "-10000", false, {u"SX3 销售出货单 -10000"_s}) +
                   settle("SXSK", "SK5", "C1", "20000", false, {u"SX3 销售出货单 10000"_s}) +
                   settle("SXSK", "SK6", "", "0", false, {}) +
                   settle("SXSK", "SK7", "C9", "0", false, {}) +
                   settle("SXSK", "SK8", "C1", "10000", false, {u"SX3 销售出货单 10000"_s}) +
                   QStringList{u"UPDATE SXSK SET BankID = 999999 WHERE BillCode = 'SK8'"_s}
            << QStringList{u"R sxsk SK1"_s, u"R sxsk SK2"_s, u"R sxsk SK3"_s, u"R sxsk SK4"_s, u"R sxsk SK5"_s,
                           u"R sxsk SK6"_s, u"R sxsk SK7"_s, u"R sxsk SK8"_s, u"U sxsk SK1"_s, u"R sxsk SK9"_s}
            << QStringList{failed + notOpen + u"SX1"_s,
                           failed + notOpen + u"SX2"_s,
                           failed + u"单据明细中有不能识别的业务单据类型。单号：SX3"_s,
                           failed + notOpen + u"SX3"_s,
                           failed + u"单据金额与明细合计不一致，请重新保存本单据后再审核。"_s,
                           failed + u"找不到本单据的往来单位。"_s,
                           failed + u"找不到本单据的往来单位。"_s,
                           failed + u"找不到本单据的结算帐户。"_s,
                           u"单据已经处于未审核状态，不需执行此操作。"_s,
                           u"当前没有收款单据。"_s};
        // C1's advance is 500000. SK1 takes 300000 and leaves 200000, too little for SK2; once SK1
        // is un-reviewed the 500000 are back and SK2 passes. SX1 has enough open for both, so only
        // the advance can refuse.
        QTest::newRow("receipt out of the advance, and the advance short")
            << QStringList{due("SXCH", "SX1", "C1", "1000000", "0", "0")} +
                   settle("SXSK", "SK1", "C1", "300000", true, {u"SX1 销售出货单 300000"_s}) +
                   settle("SXSK", "SK2", "C1", "300000", true, {u"SX1 销售出货单 300000"_s})
            << QStringList{u"R sxsk SK1"_s, u"R sxsk SK2"_s, u"U sxsk SK1"_s, u"R sxsk SK2"_s}
            << QStringList{setOk, failed + u"客户预收款余额不足结算本次单据，请取消使用预收款结算。"_s, setUnOk, setOk};
        // FK1 adds up as 750000 - 100000 + 300000 = 950000. FK2 is refused because YS1 is a
        // receivable. FK3 uses the whole advance of 500000, with a zero line that is allowed, and
        // leaves 250000 of JH1 open, so FK1's 750000 no longer fits.
        QTest::newRow("payment: purchase, return, opening payable, advance")
            << QStringList{due("CKJH", "JH1", "C1", "800000", "50000", "0"), due("CKTH", "TH1", "C1", "100000", "0", "0"),
                           opening(2, "YF1", "300000", "0"), opening(1, "YS1", "300000", "0")} +
                   settle("JHFK", "FK1", "C1", "950000", false,
                          {u"JH1 采购入库单 750000"_s, u"TH1 采购退货单 -100000"_s, u"YF1 期初应付款 300000"_s}) +
                   settle("JHFK", "FK2", "C1", "100000", false, {u"YS1 期初应付款 100000"_s}) +
                   settle("JHFK", "FK3", "C1", "500000", true, {u"YF1 期初应付款 0"_s, u"JH1 采购入库单 500000"_s})
            << QStringList{u"R jhfk FK1"_s, u"R jhfk FK2"_s, u"U jhfk FK1"_s, u"R jhfk FK3"_s, u"R jhfk FK1"_s,
                           u"U jhfk FK3"_s}
            << QStringList{setOk, failed + notOpen + u"YS1"_s, setUnOk, setOk,
                           failed + notOpen + u"JH1"_s, setUnOk};
        // RS1 raises C1's advance from 500000 to 600001, and SK1 uses all of it, so RS1 cannot be
        // taken back while SK1 stands. RF1 would bring C2 below zero by 1. RF2 is a payment
        // advance, hence not found when asked for as rs.
        QTest::newRow("advances: both kinds, consumed, short, the other kind")
            << QStringList{advance("RS1", 1, "C1", "100001", kBank), advance("RF1", 2, "C2", "-1", kBank),
                           advance("RF2", 2, "C1", "20000", kBank), advance("RS2", 1, "", "1", kBank),
                           advance("RS3", 1, "C1", "1", u"NULL"_s),
                           due("SXCH", "SX1", "C1", "1000000", "0", "0")} +
                   settle("SXSK", "SK1", "C1", "600001", true, {u"SX1 销售出货单 600001"_s})
            << QStringList{u"R rs RS1"_s, u"R rf RF1"_s, u"R rf RF2"_s, u"R sxsk SK1"_s, u"U rs RS1"_s,
                           u"R rs RF2"_s, u"U rf RF2"_s, u"U rf RF2"_s, u"R rs RS2"_s, u"R rs RS3"_s}
            << QStringList{feeOk,
                           failed + u"预付款余额不足，不能审核本单据。"_s,
                           feeOk,
                           setOk,
                           u"单据去审核失败。该预收款已被收款单使用，请先将使用预收款结算的收款单去审。"_s,
                           u"没有预收款单据。"_s,
                           advUnOk,
                           u"此单据已经处于未审核状态，不需执行此操作。"_s,
                           failed + u"找不到本单据的往来单位。"_s,
                           failed + u"找不到本单据的结算帐户。"_s};
    }
    void postsAsOnFile()
    {
        QFETCH(QStringList, rows);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, said);

        TAdoConnection& sqlite = file_->Open(u"sqlite"_s);
        Seed(sqlite, rows);
        // Taken before any posting, to hold the server's seed against it further down.
        const QStringList before = Snapshot(sqlite);
        QCOMPARE(Post(sqlite, steps, opName_), said);
        const QStringList fileRows = Snapshot(sqlite);

        Seed(server_.Owner(), rows);
        // Makes sure both engines start from the same rows; otherwise a difference after the
        // posting could come from the seed and not from the posting.
        QCOMPARE(Snapshot(server_.Owner()), before);
        // The file run stored opName_ as the reviewer. Passing another name here and still
        // expecting equal snapshots shows that the server takes SHMan from the login and ignores
        // what the client sends.
        QCOMPARE(Post(*op_, steps, u"client's name, not stored"_s), said);
        QCOMPARE(Snapshot(server_.Owner()), fileRows);
        // Many cases end in a refusal, and a refused posting too must leave no transaction open on
        // the operator's connection.
        QVERIFY(!op_->InTransaction());
    }

    // The program's own entry of an advance on the server: stored, its
    // draft changed (SHMan being the server's alone), then reviewed.
    void advanceEnteredAndPosted()
    {
        Seed(server_.Owner(), {});
        // The outer parentheses are cut off kBank to run it as a statement of its own.
        const int bank = server_.Owner().Scalar(kBank.mid(1).chopped(1)).toInt();
        TAdvanceInput in;
        in.date = QDate(2026, 12, 1);
        in.account = u"%1)现金)B1"_s.arg(bank);
        in.partner = u"C1)甲"_s;
        in.amount = u"10"_s;
        in.handler = u"张三"_s;
        const TAdvanceSave added = SaveAdvance(*op_, 1, in, opName_, true);
        QCOMPARE(added.result, asSaved);
        in.billCode = added.billCode;
        in.amount = u"12.5"_s;
        // With the last argument false the call changes the draft named by in.billCode instead of
        // adding one, so the number assigned by the first save has to be copied into the input
        // before.
        QCOMPARE(SaveAdvance(*op_, 1, in, opName_, false).result, asSaved);
        QVERIFY(ReviewAdvance(*op_, 1, added.billCode, opName_).ok());
        // The seeded advance of 50 plus the changed 12.5 makes 62.5. A result of 60 would mean the
        // review had used the amount from before the change.
        QCOMPARE(Money::fromVariant(server_.Owner().Scalar(u"SELECT YsMoney FROM ZlCustom WHERE CusCode = 'C1'"_s)),
                 Money::Parse(u"62.5"_s).value());
        // The same input that was accepted as a draft is turned away once the document is
        // reviewed.
        QCOMPARE(SaveAdvance(*op_, 1, in, opName_, false).result, asReviewed);
    }
};

JXC_TEST(ServerMoneyPostingTest)
} // namespace tst_ServerMoneyPostingTest
#include "tst_ServerMoneyPostingTest.moc"
