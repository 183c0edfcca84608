// The operation log of a server account set, written by the server itself
// (scripts/oplog.sql and the marks of the postings): every case as an
// operator's own login (never a superuser), changing the tables through
// plain SQL as the program does or as psql would; the rows the commit
// leaves, their columns and details; what an operator cannot do to the log.
#include "core/ServerRights.h"
#include "core/db/Schema.h"
#include "core/db/TTransaction.h"
#include "core/db/TAdoConnection.h"
#include "support/Fixtures.h"
#include "support/ServerOperators.h"
#include "support/TableRows.h"
#include "support/TestRegistry.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QThread>
#include <atomic>
#include <thread>

namespace tst_ServerOperationLogTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// The names the two logins are added under in initTestCase ("rv" and "clerk"). The log's sUserName
// holds these names rather than the login codes, and the expected rows below spell them out as
// literals, so a name changed here has to be changed there as well.
const QString kReviewer = u"审核员乙"_s;
const QString kClerk = u"营业员"_s;

// The log's rows from `from` on, oldest first: "action kind key operator
// note", and the details of each as "field old>new" joined by "; ".
struct TLogRow {
    // `head` joins five columns with '|', an empty column leaving nothing between two bars:
    // "清空日志|System||审核员乙|…" has no key.
    QString head, detail;
};
// `from` is inclusive, so it pairs with NextLogId taken before the action under test; the default
// 0 reads the whole log. The rows are ordered by iID, which the cases take as the order in which
// the server wrote them.
QList<TLogRow> LogRows(TAdoConnection& con, int from = 0)
{
    QList<TLogRow> out;
    // The first five columns make the head and must stay in this order, and sDetail must stay
    // sixth, because the loop below reads them by position.
    QSqlQuery q = con.Exec(u"SELECT sAction, sKind, sKey, sUserName, sNote, sDetail, sHost FROM SysLog "
                           "WHERE iID >= :f ORDER BY iID"_s,
                           {{u"f"_s, from}});
    while (q.next()) {
        TLogRow r;
        QStringList head;
        // A null column turns into an empty string here, so null and '' look the same in a head.
        for (int i = 0; i < 5; ++i)
            head << q.value(i).toString();
        r.head = head.join(u'|');
        QStringList parts;
        // Details that are not a JSON array are put into the text with a prefix, so the comparison
        // fails with the stored text in view. array() of such a document is empty, and the loop
        // below then adds nothing.
        const QJsonDocument d = QJsonDocument::fromJson(q.value(5).toString().toUtf8());
        if (!d.isArray())
            parts << u"not an array: "_s + q.value(5).toString();
        for (const QJsonValue& v : d.array()) {
            // A member missing from an entry reads as an empty string. A value that appears
            // therefore shows as "JhNote >加急", and one that goes away as "G4 删除明细>".
            const QJsonObject o = v.toObject();
            parts << o.value(u"field"_s).toString() + u' ' + o.value(u"old"_s).toString() + u'>' +
                         o.value(u"new"_s).toString();
        }
        r.detail = parts.join(u"; "_s);
        out << r;
    }
    return out;
}
// The number from which later rows count: with rows 1 to 7 in the log it gives 8, with an empty
// log 1. It is read before the action, and LogRows from it then leaves out what was there already.
int NextLogId(TAdoConnection& con) { return con.Scalar(u"SELECT coalesce(max(iID), 0) + 1 FROM SysLog"_s).toInt(); }

} // namespace

// One account set serves all the tests. Those that change data call seed() first, so none depends
// on what an earlier one left; the owner's or an administrator's connection prepares and reads,
// while the operator under test works through its own Login.
class ServerOperationLogTest : public QObject {
    Q_OBJECT

    TServerOperators server_;

    // Goods G1..G4, customer C1, account B1; P2 a draft purchase (lines G1
    // 2 × 3.0000, G2, G4), R1 a reviewed purchase of 1 × G1 (in its
    // stock); S1 a reviewed sale of C1 of 100.0000, K1 a draft receipt
    // settling 40.0000 of it into B1; Y1 a draft advance receipt of C1 of
    // 5.0000 into B1. The log then empty.
    void seed()
    {
        // The owner's connection prepares the tables. The operators in ZlUserInfo are not touched
        // here, so they last from initTestCase to cleanupTestCase.
        TAdoConnection& o = server_.Owner();
        // Lines go before their headers, and documents before the goods, partners and bank
        // accounts they name.
        for (const char* t : {"YSYFMoney", "SXSK_2", "SXSK", "SXCH_2", "SXCH", "CKJH_2", "CKJH", "ZlSpInfo", "ZlCustom",
                              "ZlBank"})
            o.Execute(u"DELETE FROM "_s + QLatin1String(t));
        // Amounts, prices and quantities are integers of ten-thousandths: SpPrice 100000 is
        // 10.0000, SpCount 100000 is a stock of 10 and SpCosPrice 25000 a cost of 2.5000. The log
        // writes them with four decimals.
        o.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpPrice, SpCount, SpCosPrice) VALUES "
                  "('G1', '螺丝', 100000, 100000, 25000), ('G2', '螺母', 0, 0, 0), ('G3', '垫片', 0, 0, 0), "
                  "('G4', '弹簧', 0, 0, 0)"_s);
        // CusPrice is a factor in the same scale: 10000 is 1.0000, no discount.
        o.Execute(u"INSERT INTO ZlCustom (CusCode, CusName, CusPrice) VALUES ('C1', '客户一', 10000)"_s);
        o.Execute(u"INSERT INTO ZlBank (BankName, BankCode, BankMoney) VALUES ('现金', 'B1', 0)"_s);
        // P2's 70000 is the sum of its lines below, 60000 + 10000 + 0. R1 is stored as reviewed
        // directly, without the server's function, so its SHMan is empty and G1's stock of 10 is
        // taken to contain its one piece.
        o.Execute(u"INSERT INTO CKJH (BillCode, dDate, BillMoney, IsSH) VALUES "
                  "('P2', '2026-12-17 09:30:00', 70000, 0), ('R1', '2026-12-16 09:00:00', 25000, 1)"_s);
        // G4's line has a quantity but no price: its review moves the stock and leaves the cost at
        // 0, which is why no cost entry is expected for it.
        o.Execute(u"INSERT INTO CKJH_2 (BillCode, SH, SpCode, SpQty, SpPrice, JKPrice, SpMoney) VALUES "
                  "('P2', 1, 'G1', 20000, 30000, 30000, 60000), ('P2', 2, 'G2', 10000, 10000, 10000, 10000), "
                  "('P2', 3, 'G4', 10000, 0, 0, 0), ('R1', 1, 'G1', 10000, 25000, 25000, 25000)"_s);
        o.Execute(u"INSERT INTO SXCH (BillCode, UnitCode, BillMoney, GetedMoney, IsSH) VALUES ('S1', 'C1', 1000000, 0, 1)"_s);
        // BankID is the account's generated iID, so it is looked up by the code B1 instead of
        // being written as a number.
        o.Execute(u"INSERT INTO SXSK (BillCode, UnitCode, GetedMoney, BankID, IsSH) "
                  "SELECT 'K1', 'C1', 400000, iID, 0 FROM ZlBank WHERE BankCode = 'B1'"_s);
        // The line ties K1 to the sale S1: its review is to raise S1's GetedMoney by 400000, that
        // is by 40.0000.
        o.Execute(u"INSERT INTO SXSK_2 (BillCode, SH, BusBillCode, BillType, ThisGet) VALUES "
                  "('K1', 1, 'S1', '销售出货单', 400000)"_s);
        // BillType 1 makes Y1 an advance receipt, named 预收款单 in the log; type 2 is named 预付款单.
        o.Execute(u"INSERT INTO YSYFMoney (BillCode, BillType, CusCode, yyMoney, BankID, ISSH) "
                  "SELECT 'Y1', 1, 'C1', 50000, iID, 0 FROM ZlBank WHERE BankCode = 'B1'"_s);
        // The case that gives the clerk this right commits it, and ZlUserModule is not refilled
        // between tests. Without this reset that case would find 1 already there and log no
        // change, and the clerk's clearing of the log would no longer be refused.
        o.Execute(u"UPDATE ZlUserModule SET CanPop = 0 WHERE UserCode = 'clerk' AND ModuleEnName = 'mmLog'"_s);
        // Must stay last: it also removes whatever rows the statements above have left in the log.
        o.Execute(u"DELETE FROM SysLog"_s);
    }

private Q_SLOTS:
    // Runs once before the tests. The account set and both operators have to exist before the
    // first seed(), which updates the clerk's rights.
    void initTestCase()
    {
        JXC_REQUIRE_PG();
        QString error;
        QVERIFY2(server_.Make(u"oplog"_s, &error), qPrintable(error));
        // Added without a list: the reviewer can do what the cases ask of it, reviewing,
        // un-reviewing, giving rights and clearing the log.
        server_.Add(u"rv"_s, kReviewer);
        // The pairs are what the clerk has to do without: later cases expect its review of a
        // purchase and its clearing of the log to be refused with 42501, while it still edits
        // goods, partners and drafts.
        server_.Add(u"clerk"_s, kClerk,
                    {{u"mmCKJH"_s, u"btnSh"_s}, {u"mmCKJH"_s, u"btnNoSh"_s}, {u"mmLog"_s, QString()},
                     {u"mmOperMan"_s, QString()}});
        // The operators' grants are made again on every run of the server's
        // files: what follows holds on a set installed twice.
        QVERIFY2(server_.Reinstall(&error), qPrintable(error));
    }
    void cleanupTestCase() { server_.Drop(); }

    // A change made by operator `who` in one transaction, committed: the
    // rows the log then holds (head: action, kind, key, operator, note) and
    // the details of the last one.
    void change_data()
    {
        // The values streamed into a row must follow the order of these columns, and change()
        // fetches them by name and type. `heads` is the complete log after the commit, so an
        // unexpected extra row fails too.
        QTest::addColumn<QString>("who");
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QStringList>("heads");
        QTest::addColumn<QString>("detail");
        // The tail of the note: document name and number. The action is put before it in each
        // case.
        const QString p2 = u"采购入库单 P2"_s;
        // P1 is not in the seed, so this is a new document. Its 12.5000 is the sum of the lines in
        // p1Lines, 10.0000 + 2.5000.
        const QString p1 = u"INSERT INTO CKJH (BillCode, dDate, JhMan, BillMoney, IsSH) "
                           "VALUES ('P1', '2026-12-17 10:00:00', '张三', 125000, 0)"_s;
        // Quantities 1 and 0.5, without prices. The cost that P1's review later works out
        // therefore rests on SpMoney or on the price it derives from it: (25 + 10) / 11 = 3.1818
        // for G1.
        const QString p1Lines = u"INSERT INTO CKJH_2 (BillCode, SH, SpCode, SpQty, SpMoney) VALUES "
                                "('P1', 1, 'G1', 10000, 100000), ('P1', 2, 'G2', 5000, 25000)"_s;
        // Two statements, one row. Columns the INSERT did not name show up with the zeros they
        // were filled with, columns left null are absent, and the lines follow the header's fields
        // as one entry each, without their values.
        QTest::newRow("a purchase saved with its lines")
            << u"clerk"_s
            << QStringList{p1, p1Lines}
            << QStringList{u"新增|CKJH|P1|营业员|新增 采购入库单 P1"_s}
            << u"BillCode >P1; dDate >2026-12-17 10:00:00; JhMan >张三; BillQty >0.0000; BillMoney >12.5000; "
               "NotGetMoney >0.0000; GetedMoney >0.0000; IsSH >0; IsOver >0; IsPrint >0; IsFp >0; G1 >新增明细; "
               "G2 >新增明细"_s;
        // A record or document stored alone, named and spelled as any
        // other row: amounts with their decimals, dates, quotes kept, an
        // advance's name by its type.
        QTest::newRow("a goods added")
            << u"clerk"_s
            << QStringList{u"INSERT INTO ZlSpInfo (SpCode, SpName, SpPrice, InputDate) "
                           "VALUES ('G7', '螺\"丝\\x', 12345, '2026-12-17 10:11:12')"_s}
            << QStringList{u"新增|ZlSpInfo|G7|营业员|新增 商品 G7"_s}
            << u"SpCode >G7; SpName >螺\"丝\\x; SpPrice >1.2345; SpOutPrice >0.0000; SpCount >0.0000; "
               "SpCosPrice >0.0000; SpCosQty >0.0000; SpLow >0.0000; SpHi >0.0000; InputDate >2026-12-17 10:11:12"_s;
        // A date given without a time is logged with 00:00:00.
        QTest::newRow("an advance payment stored")
            << u"clerk"_s
            << QStringList{u"INSERT INTO YSYFMoney (BillCode, BillType, dDate, CusName, yyMoney, ISSH) "
                           "VALUES ('Y2', 2, '2026-12-17', '甲', 50000, 0)"_s}
            << QStringList{u"新增|YSYFMoney|Y2|营业员|新增 预付款单 Y2"_s}
            << u"BillCode >Y2; BillType >2; dDate >2026-12-17 00:00:00; CusName >甲; yyMoney >5.0000; ISSH >0"_s;
        // A new document's lines as they stand at the commit.
        QTest::newRow("a new purchase's line changed and one taken out before the commit")
            << u"clerk"_s
            << QStringList{p1, p1Lines, u"UPDATE CKJH_2 SET SpQty = 20000 WHERE BillCode = 'P1' AND SpCode = 'G1'"_s,
                           u"DELETE FROM CKJH_2 WHERE BillCode = 'P1' AND SpCode = 'G2'"_s}
            << QStringList{u"新增|CKJH|P1|营业员|新增 采购入库单 P1"_s}
            << u"BillCode >P1; dDate >2026-12-17 10:00:00; JhMan >张三; BillQty >0.0000; BillMoney >12.5000; "
               "NotGetMoney >0.0000; GetedMoney >0.0000; IsSH >0; IsOver >0; IsPrint >0; IsFp >0; G1 >新增明细"_s;
        // The header was absent before the transaction and is absent after it, so nothing of it is
        // logged. The two lines remain, and their change is filed under the document's number as
        // 修改, not 新增.
        QTest::newRow("a header stored and deleted again, its lines left")
            << u"clerk"_s << QStringList{p1, p1Lines, u"DELETE FROM CKJH WHERE BillCode = 'P1'"_s}
            << QStringList{u"修改|CKJH|P1|营业员|修改 采购入库单 P1"_s} << u"G1 >新增明细; G2 >新增明细"_s;
        // A document deleted and stored again under its number is an edit.
        QTest::newRow("a draft deleted and stored again")
            << u"clerk"_s
            << QStringList{u"DELETE FROM CKJH WHERE BillCode = 'P2'"_s, u"DELETE FROM CKJH_2 WHERE BillCode = 'P2'"_s,
                           u"INSERT INTO CKJH (BillCode, dDate, BillMoney, IsSH) VALUES ('P2', '2026-12-17 09:30:00', 90000, 0)"_s,
                           u"INSERT INTO CKJH_2 (BillCode, SH, SpCode, SpQty, SpPrice, JKPrice, SpMoney) VALUES "
                           "('P2', 1, 'G1', 30000, 30000, 30000, 90000), ('P2', 2, 'G2', 10000, 10000, 10000, 10000)"_s}
            << QStringList{u"修改|CKJH|P2|营业员|修改 "_s + p2}
            << u"BillMoney 7.0000>9.0000; G1:SpQty 2.0000>3.0000; G1:SpMoney 6.0000>9.0000; G4 删除明细>"_s;
        // As the program stores an edit: the header, then every line again.
        QTest::newRow("a draft changed, its lines stored again")
            << u"clerk"_s
            << QStringList{u"UPDATE CKJH SET JhNote = '加急', BillMoney = 90000 WHERE BillCode = 'P2' AND IsSH = 0"_s,
                           u"DELETE FROM CKJH_2 WHERE BillCode = 'P2'"_s,
                           u"INSERT INTO CKJH_2 (BillCode, SH, SpCode, SpQty, SpPrice, JKPrice, SpMoney) VALUES "
                           "('P2', 1, 'G4', 10000, 0, 0, 0), ('P2', 2, 'G1', 30000, 30000, 30000, 90000), "
                           "('P2', 3, 'G3', 10000, 0, 0, 0)"_s}
            << QStringList{u"修改|CKJH|P2|营业员|修改 "_s + p2}
            << u"BillMoney 7.0000>9.0000; JhNote >加急; G1:SpQty 2.0000>3.0000; G1:SpMoney 6.0000>9.0000; "
               "G2 删除明细>; G3 >新增明细"_s;
        // The statement touches the lines' table alone, yet the row carries the header's kind and
        // number, with the goods code naming the line.
        QTest::newRow("a line changed alone")
            << u"clerk"_s << QStringList{u"UPDATE CKJH_2 SET SpNote = '换货' WHERE BillCode = 'P2' AND SpCode = 'G2'"_s}
            << QStringList{u"修改|CKJH|P2|营业员|修改 "_s + p2} << u"G2:SpNote >换货"_s;
        // The mirror of a new document: old values with nothing after the '>', null fields such as
        // JhNote left out, and a single 删除明细 for each line.
        QTest::newRow("a draft deleted")
            << u"rv"_s
            << QStringList{u"DELETE FROM CKJH WHERE BillCode = 'P2' AND IsSH = 0"_s,
                           u"DELETE FROM CKJH_2 WHERE BillCode = 'P2'"_s}
            << QStringList{u"删除|CKJH|P2|审核员乙|删除 "_s + p2}
            << u"BillCode P2>; dDate 2026-12-17 09:30:00>; BillQty 0.0000>; BillMoney 7.0000>; NotGetMoney 0.0000>; "
               "GetedMoney 0.0000>; IsSH 0>; IsOver 0>; IsPrint 0>; IsFp 0>; G1 删除明细>; G2 删除明细>; G4 删除明细>"_s;
        // The review's stock and cost are its own row's, not the goods'.
        QTest::newRow("a review")
            << u"rv"_s << QStringList{u"SELECT jxc_review_ckjh(' p2 ')"_s}
            << QStringList{u"审核|CKJH|P2|审核员乙|审核 "_s + p2}
            << u"IsSH 0>1; SHMan >审核员乙; G1:SpCount 10.0000>12.0000; G1:SpCosPrice 2.5000>2.5833; "
               "G2:SpCount 0.0000>1.0000; G2:SpCosPrice 0.0000>1.0000; G4:SpCount 0.0000>1.0000"_s;
        // A review that is not the first change of its transaction is
        // folded at the commit like any other change; one that is writes
        // its row at its end: the same row either way, each in its place.
        const QString p2Review = u"IsSH 0>1; SHMan >审核员乙; G1:SpCount 10.0000>12.0000; G1:SpCosPrice 2.5000>2.5833; "
                                 "G2:SpCount 0.0000>1.0000; G2:SpCosPrice 0.0000>1.0000; G4:SpCount 0.0000>1.0000"_s;
        // Put before and after the same review in the next two cases, to show that the rows keep
        // the order of the changes.
        const QString rename = u"UPDATE ZlCustom SET CusName = '客户甲' WHERE CusCode = 'C1'"_s;
        // The costs are weighted averages: G1 had 10 at 2.5000 and gets 2 at 3.0000, so (25 + 6) /
        // 12 = 2.5833; G2 had none and gets 1 at 1.0000. G4 goes from 0 to 1 at no price, so its
        // cost stays 0 and is not listed.
        QTest::newRow("a review after another change")
            << u"rv"_s << QStringList{rename, u"SELECT jxc_review_ckjh('P2')"_s}
            << QStringList{u"修改|ZlCustom|C1|审核员乙|修改 往来单位 C1"_s, u"审核|CKJH|P2|审核员乙|审核 "_s + p2} << p2Review;
        // The detail compared is that of the last row, here the partner's; the review's own is
        // checked in the case before.
        QTest::newRow("a review, then another change")
            << u"rv"_s << QStringList{u"SELECT jxc_review_ckjh('P2')"_s, rename}
            << QStringList{u"审核|CKJH|P2|审核员乙|审核 "_s + p2, u"修改|ZlCustom|C1|审核员乙|修改 往来单位 C1"_s}
            << u"CusName 客户一>客户甲"_s;
        // A posting's mark set by the operator is no mark: what the
        // server's functions change is logged all the same.
        QTest::newRow("a receipt's review under a mark set by hand")
            << u"rv"_s
            << QStringList{u"SELECT set_config('jxc.log_posting', 'sxch:' || md5('x'), true)"_s,
                           u"SELECT jxc_review_sxsk('K1')"_s}
            << QStringList{u"审核|SXSK|K1|审核员乙|审核 销售收款单 K1"_s}
            << u"IsSH 0>1; SHMan >审核员乙; S1 0.0000>40.0000; B1:BankMoney 0.0000>40.0000"_s;
        // Taking one piece at 2.5000 out of ten leaves 22.5 / 9 = 2.5000, so the cost does not
        // change and has no entry. SHMan was empty in the seed and now names who took the review
        // back.
        QTest::newRow("an un-review")
            << u"rv"_s << QStringList{u"SELECT jxc_unreview_ckjh('R1')"_s}
            << QStringList{u"去审|CKJH|R1|审核员乙|去审 采购入库单 R1"_s}
            << u"IsSH 1>0; SHMan >审核员乙; G1:SpCount 10.0000>9.0000"_s;
        // What the review changes in other tables is told in the receipt's row: S1 is the sale,
        // whose received amount goes from 0 to 40.0000, and B1 the bank account. Neither gets a
        // row of its own.
        QTest::newRow("a receipt's review settles a sale")
            << u"rv"_s << QStringList{u"SELECT jxc_review_sxsk('K1')"_s}
            << QStringList{u"审核|SXSK|K1|审核员乙|审核 销售收款单 K1"_s}
            << u"IsSH 0>1; SHMan >审核员乙; S1 0.0000>40.0000; B1:BankMoney 0.0000>40.0000"_s;
        // This table spells its flag ISSH, and the log follows the table's spelling. The 50000 of
        // Y1 goes both into the bank account and into the partner's advance balance.
        QTest::newRow("an advance's review")
            << u"rv"_s << QStringList{u"SELECT jxc_review_ysyfmoney('Y1')"_s}
            << QStringList{u"审核|YSYFMoney|Y1|审核员乙|审核 预收款单 Y1"_s}
            << u"ISSH 0>1; SHMan >审核员乙; B1:BankMoney 0.0000>5.0000; C1:YsMoney 0.0000>5.0000"_s;
        // 100000 to 125000 in the table is 10.0000 to 12.5000 in the log.
        QTest::newRow("a goods' price")
            << u"clerk"_s << QStringList{u"UPDATE ZlSpInfo SET SpPrice = 125000 WHERE SpCode = 'G1'"_s}
            << QStringList{u"修改|ZlSpInfo|G1|营业员|修改 商品 G1"_s} << u"SpPrice 10.0000>12.5000"_s;
        // The stock of a goods set by hand (the right of the stock view) is
        // a change of the goods.
        QTest::newRow("a goods' stock set by an update")
            << u"rv"_s << QStringList{u"UPDATE ZlSpInfo SET SpCount = 0, SpCosPrice = 1 WHERE SpCode = 'G1'"_s}
            << QStringList{u"修改|ZlSpInfo|G1|审核员乙|修改 商品 G1"_s}
            << u"SpCount 10.0000>0.0000; SpCosPrice 2.5000>0.0001"_s;
        // A changed code has an action of its own, and the row is filed under the new code; the
        // old one is found only in the detail.
        QTest::newRow("a goods' code")
            << u"clerk"_s << QStringList{u"UPDATE ZlSpInfo SET SpCode = 'G9' WHERE SpCode = 'G3'"_s}
            << QStringList{u"改编码|ZlSpInfo|G9|营业员|改编码 商品 G9"_s} << u"SpCode G3>G9"_s;
        // 9000 is 0.9000, ten percent off the seed's 1.0000.
        QTest::newRow("a partner's discount")
            << u"clerk"_s << QStringList{u"UPDATE ZlCustom SET CusPrice = 9000 WHERE CusCode = 'C1'"_s}
            << QStringList{u"修改|ZlCustom|C1|营业员|修改 往来单位 C1"_s} << u"CusPrice 1.0000>0.9000"_s;
        // The statement changes ZlUserModule, but the row belongs to the operator whose right it
        // is: kind ZlUserInfo, key clerk. The entry names the right by its titles instead of
        // mmLog, and the 0 is the one seed() puts back.
        QTest::newRow("an operator's right given")
            << u"rv"_s
            << QStringList{u"UPDATE ZlUserModule SET CanPop = 1 WHERE UserCode = 'clerk' AND ModuleEnName = 'mmLog'"_s}
            << QStringList{u"授权|ZlUserInfo|clerk|审核员乙|授权 操作员 clerk"_s} << u"系统管理/系统操作日志跟踪 0>1"_s;
        // Three statements, two rows: both changes of G1 fold into one, which keeps the place of
        // the first of them and so stands before C1's although G1 was also changed last.
        QTest::newRow("two objects in one transaction")
            << u"clerk"_s
            << QStringList{u"UPDATE ZlSpInfo SET SpName = '长螺丝' WHERE SpCode = 'G1'"_s,
                           u"UPDATE ZlCustom SET CusName = '客户甲' WHERE CusCode = 'C1'"_s,
                           u"UPDATE ZlSpInfo SET SpName = '短螺丝' WHERE SpCode = 'G1'"_s}
            << QStringList{u"修改|ZlSpInfo|G1|营业员|修改 商品 G1"_s, u"修改|ZlCustom|C1|营业员|修改 往来单位 C1"_s}
            << u"CusName 客户一>客户甲"_s;
        // The entries do not follow the statements: SpName stands before SpPrice although the
        // price was changed first.
        QTest::newRow("one goods changed twice in one transaction")
            << u"clerk"_s
            << QStringList{u"UPDATE ZlSpInfo SET SpPrice = 125000 WHERE SpCode = 'G1'"_s,
                           u"UPDATE ZlSpInfo SET SpName = '长螺丝' WHERE SpCode = 'G1'"_s}
            << QStringList{u"修改|ZlSpInfo|G1|营业员|修改 商品 G1"_s} << u"SpName 螺丝>长螺丝; SpPrice 10.0000>12.5000"_s;
        // Absent before and absent after, so the fold leaves no row. With an empty log the detail
        // column is not compared.
        QTest::newRow("stored and deleted again")
            << u"clerk"_s
            << QStringList{u"INSERT INTO ZlSpInfo (SpCode, SpName) VALUES ('T1', '临时')"_s,
                           u"DELETE FROM ZlSpInfo WHERE SpCode = 'T1'"_s}
            << QStringList{} << QString();
        // The row is updated, but old and new values are equal, and that is not a change to the
        // log.
        QTest::newRow("an update that changes nothing")
            << u"clerk"_s << QStringList{u"UPDATE CKJH SET JhNote = JhNote WHERE BillCode = 'P2'"_s} << QStringList{}
            << QString();
        // A new document around the rest of its transaction: what the
        // server keeps of it until the commit follows the statements, the
        // savepoints and the constraints made immediate, with or without
        // the log's library.
        const QString p1Row = u"新增|CKJH|P1|营业员|新增 采购入库单 P1"_s;
        // The detail of P1 saved with both lines, used by the cases below that must end in the
        // very row of a plain save.
        const QString p1Detail = u"BillCode >P1; dDate >2026-12-17 10:00:00; JhMan >张三; BillQty >0.0000; "
                                 "BillMoney >12.5000; NotGetMoney >0.0000; GetedMoney >0.0000; IsSH >0; IsOver >0; "
                                 "IsPrint >0; IsFp >0; G1 >新增明细; G2 >新增明细"_s;
        // 'p1' and 'P1' are one document: the lines of both spellings land in the one row, under
        // the header's spelling.
        QTest::newRow("a new purchase's lines naming it in other letters")
            << u"clerk"_s
            << QStringList{p1, u"INSERT INTO CKJH_2 (BillCode, SH, SpCode, SpQty, SpMoney) VALUES "
                               "('p1', 1, 'G1', 10000, 100000), ('P1', 2, 'G2', 5000, 25000)"_s}
            << QStringList{p1Row} << p1Detail;
        // One INSERT whose lines belong to two documents: P1's two go into its row of 新增, the
        // third makes a row of 修改 for P2, whose detail is the one compared.
        QTest::newRow("a new purchase's lines stored with another document's")
            << u"clerk"_s
            << QStringList{p1, u"INSERT INTO CKJH_2 (BillCode, SH, SpCode, SpQty, SpMoney) VALUES "
                               "('P1', 1, 'G1', 10000, 100000), ('P1', 2, 'G2', 5000, 25000), ('P2', 4, 'G3', 0, 0)"_s}
            << QStringList{p1Row, u"修改|CKJH|P2|营业员|修改 采购入库单 P2"_s} << u"G3 >新增明细"_s;
        // Both headers come from one statement and each gets its own row. The lines are P1's, so
        // P3's detail, the one compared, ends with the header's fields.
        QTest::newRow("two new purchases by one statement")
            << u"clerk"_s
            << QStringList{u"INSERT INTO CKJH (BillCode, dDate, BillMoney, IsSH) VALUES "
                           "('P1', '2026-12-17 10:00:00', 0, 0), ('P3', '2026-12-17 11:00:00', 10000, 0)"_s,
                           p1Lines}
            << QStringList{p1Row, u"新增|CKJH|P3|营业员|新增 采购入库单 P3"_s}
            << u"BillCode >P3; dDate >2026-12-17 11:00:00; BillQty >0.0000; BillMoney >1.0000; NotGetMoney >0.0000; "
               "GetedMoney >0.0000; IsSH >0; IsOver >0; IsPrint >0; IsFp >0"_s;
        // An update after the save does not add a row: 新增 shows the values as they stand at the
        // commit. JhNote enters just before IsSH. replace() changes its string in place, hence the
        // copy of p1Detail.
        QTest::newRow("a new purchase, then its header changed")
            << u"clerk"_s << QStringList{p1, p1Lines, u"UPDATE CKJH SET JhNote = '急' WHERE BillCode = 'P1'"_s}
            << QStringList{p1Row} << QString(p1Detail).replace(u"IsSH >0"_s, u"JhNote >急; IsSH >0"_s);
        // Header and lines both go with the savepoint, so nothing may be left over from what was
        // kept for them.
        QTest::newRow("a new purchase taken back to a savepoint")
            << u"clerk"_s << QStringList{u"SAVEPOINT a"_s, p1, p1Lines, u"ROLLBACK TO SAVEPOINT a"_s} << QStringList{}
            << QString();
        // The header is stored inside the savepoint and the lines after its release; they still
        // have to meet in one row.
        QTest::newRow("a new purchase under a savepoint released")
            << u"clerk"_s << QStringList{u"SAVEPOINT a"_s, p1, u"RELEASE SAVEPOINT a"_s, p1Lines} << QStringList{p1Row}
            << p1Detail;
        // Taking back the goods' change must remove that change alone: P1, stored before the
        // savepoint, keeps its complete row.
        QTest::newRow("a new purchase, then a change taken back to a savepoint")
            << u"clerk"_s
            << QStringList{p1, p1Lines, u"SAVEPOINT a"_s, u"UPDATE ZlSpInfo SET SpPrice = 1 WHERE SpCode = 'G1'"_s,
                           u"ROLLBACK TO SAVEPOINT a"_s}
            << QStringList{p1Row} << p1Detail;
        // The counterpart of the case before: released instead of taken back, the price change
        // stays and gets its own row. SpPrice 1 is one ten-thousandth, 0.0001.
        QTest::newRow("a new purchase, then a change under a savepoint released")
            << u"clerk"_s
            << QStringList{p1, p1Lines, u"SAVEPOINT a"_s, u"UPDATE ZlSpInfo SET SpPrice = 1 WHERE SpCode = 'G1'"_s,
                           u"RELEASE SAVEPOINT a"_s}
            << QStringList{p1Row, u"修改|ZlSpInfo|G1|营业员|修改 商品 G1"_s} << u"SpPrice 10.0000>0.0001"_s;
        // With immediate constraints the fold runs at the end of a statement instead of at the
        // commit. The header's row is written before its lines exist, and the lines then come as a
        // change of a document already logged.
        QTest::newRow("a new purchase with the constraints made immediate")
            << u"clerk"_s << QStringList{u"SET CONSTRAINTS ALL IMMEDIATE"_s, p1, p1Lines}
            << QStringList{p1Row, u"修改|CKJH|P1|营业员|修改 采购入库单 P1"_s} << u"G1 >新增明细; G2 >新增明细"_s;
        // SET CONSTRAINTS also applies to what is already waiting: the header's row is written at
        // that statement, so the result is the same as when it stands first.
        QTest::newRow("a new purchase, the constraints made immediate before its lines")
            << u"clerk"_s << QStringList{p1, u"SET CONSTRAINTS ALL IMMEDIATE"_s, p1Lines}
            << QStringList{p1Row, u"修改|CKJH|P1|营业员|修改 采购入库单 P1"_s} << u"G1 >新增明细; G2 >新增明细"_s;
        // One row for the document of one transaction: its review is in its
        // row of 新增.
        QTest::newRow("a new purchase reviewed in its transaction")
            << u"rv"_s << QStringList{p1, p1Lines, u"SELECT jxc_review_ckjh('P1')"_s}
            << QStringList{u"新增|CKJH|P1|审核员乙|新增 采购入库单 P1"_s}
            << QString(p1Detail).replace(u"IsSH >0"_s, u"IsSH >1; SHMan >审核员乙"_s) +
                   u"; G1:SpCount 10.0000>11.0000; G1:SpCosPrice 2.5000>3.1818; G2:SpCount 0.0000>0.5000"_s;
    }
    // The flow of every data row: seed, log in as `who`, run the statements in one transaction,
    // then read the log through the owner's connection and compare.
    void change()
    {
        QFETCH(QString, who);
        QFETCH(QStringList, statements);
        QFETCH(QStringList, heads);
        QFETCH(QString, detail);
        seed();
        auto op = server_.Login(who);
        // An exception must not leave a test slot, so a database error becomes a failure with its
        // message. The transaction lives inside the try and has been ended by the time the handler
        // runs.
        try {
            TTransaction tx(*op);
            for (const QString& sql : statements)
                op->Exec(sql);
            tx.Commit();
        } catch (const EDatabaseError& e) {
            QFAIL(qPrintable(e.Message()));
        }
        // Read after the commit, because the rows are as a rule written by the commit itself.
        const QList<TLogRow> rows = LogRows(server_.Owner());
        QStringList got;
        for (const TLogRow& r : rows)
            got << r.head;
        // Heads first: a missing or extra row is then reported as such, not as a difference in the
        // detail of the wrong row.
        QCOMPARE(got, heads);
        if (!rows.isEmpty())
            QCOMPARE(rows.last().detail, detail);
    }

    // Every account table but the menu's, the log's and the version's is
    // logged, its fields named as the schema spells them.
    void everyAccountTableSpelledAsTheSchema()
    {
        // Guards additions to the schema: a new account table or column that is not registered in
        // jxc_log_tables makes the lists differ. One line is a table's name followed by its
        // columns.
        QStringList expected, got;
        for (const TTableDef& t : Schema::Instance().Tables(u"account"_s)) {
            if (t.name == u"ZlFunModule"_s || t.name == u"SysLog"_s || t.name == u"SysSchema"_s)
                continue;
            // The columns are joined in the schema's order and in its spelling, so a wrong order
            // or a wrong letter case fails as well.
            QStringList columns;
            for (const TColumnDef& c : t.columns)
                columns << c.name;
            // The table name is lower-cased because PostgreSQL folds unquoted names; the column
            // names keep their letters, since they are what the details show.
            expected << t.name.toLower() + u' ' + columns.join(u' ');
        }
        TAdoConnection admin;
        admin.Open(PgServer::Params(server_.Database()));
        got = QueryRows(admin, u"SELECT table_name || ' ' || spelled FROM jxc_log_tables"_s);
        // Neither side has a defined order of tables, so both are sorted before the comparison.
        expected.sort();
        got.sort();
        QCOMPARE(got, expected);
    }

    // The row's time is the server's, its workstation the program's name
    // for it (application_name holds ASCII only); without one the client's
    // address.
    void timeAndWorkstation()
    {
        seed();
        // No transaction is opened here, so each statement commits alone and the two updates leave
        // two rows.
        auto op = server_.Login(u"clerk"_s);
        // What follows the '@' becomes the row's workstation: 'jxc@front-1' gives front-1.
        op->Exec(u"SET application_name = 'jxc@front-1'"_s);
        op->Exec(u"UPDATE ZlSpInfo SET SpNote = 'a' WHERE SpCode = 'G1'"_s);
        op->Exec(u"SET application_name = 'psql'"_s);
        op->Exec(u"UPDATE ZlSpInfo SET SpNote = 'b' WHERE SpCode = 'G1'"_s);
        // dDate carries no time zone, so now() is turned into local time of the server's
        // log_timezone before the two are subtracted. A minute either way allows for a slow run.
        const QStringList rows = QueryRows(server_.Owner(), u"SELECT sHost, abs(extract(epoch FROM dDate - "
                                                            "(now() AT TIME ZONE current_setting('log_timezone')))) < 60 "
                                                            "FROM SysLog ORDER BY iID"_s);
        QCOMPARE(rows, (QStringList{u"front-1 true"_s, u"127.0.0.1 true"_s}));
    }

    // A document of more lines than the details' column holds: its row
    // keeps what fits, the rest counted in a last entry.
    void detailsCutAtTheColumn()
    {
        seed();
        auto op = server_.Login(u"clerk"_s);
        TTransaction tx(*op);
        op->Exec(u"INSERT INTO CKJH (BillCode, dDate, JhMan, BillMoney, IsSH) "
                 "VALUES ('P1', '2026-12-17 10:00:00', '张三', 125000, 0)"_s);
        // All 600 lines have the same goods and differ in SH alone. They are not merged: each
        // counts as one entry.
        op->Exec(u"INSERT INTO CKJH_2 (BillCode, SH, SpCode, SpQty, SpMoney) "
                 "SELECT 'P1', g, 'G1', 10000, 100000 FROM generate_series(1, 600) g"_s);
        tx.Commit();
        const QString text = server_.Owner().Scalar(u"SELECT sDetail FROM SysLog WHERE sKey = 'P1'"_s).toString();
        // The limit is on characters of the stored text, not on entries.
        QVERIFY(text.size() <= 20000);
        const QJsonArray a = QJsonDocument::fromJson(text.toUtf8()).array();
        // Text cut in the middle of an entry would not parse and would give an empty array,
        // failing here. The check also makes sure that the positions used below exist.
        QVERIFY(a.size() > 100);
        QCOMPARE(a.at(0).toObject().value(u"field"_s).toString(), u"BillCode"_s);
        // The entry before the last is still an ordinary line, so exactly one closing entry has
        // been added.
        QCOMPARE(a.at(a.size() - 2).toObject().value(u"field"_s).toString(), u"G1"_s);
        // The closing entry does not count itself: an array of 501 entries lists 500 of the 611
        // and must say that 111 are left out.
        const QJsonObject last = a.last().toObject();
        QCOMPARE(last.value(u"field"_s).toString(), u"…"_s);
        // 11 header fields and 600 lines in all.
        QCOMPARE(last.value(u"new"_s).toString(), u"另有 %1 项未列出"_s.arg(611 - (a.size() - 1)));
    }

    // With the log's library a new document is kept in the server's
    // process until its row is written at the commit: a commit that would
    // leave it unwritten (its fold taken off the table by the owner) is
    // refused, and nothing of it stays.
    void unwrittenNewDocumentRefused()
    {
        // The schema jxc_native stands for the library: where it is absent, a new document is not
        // kept in the process and there is nothing to test.
        if (!server_.Owner().Scalar(u"SELECT to_regnamespace('jxc_native') IS NOT NULL"_s).toBool())
            QSKIP("the log's library is not loaded in this run");
        seed();
        // The fold is switched off before the operator's transaction begins, so its commit finds
        // the new document still unwritten.
        server_.Owner().Execute(u"ALTER TABLE CKJH DISABLE TRIGGER jxc_log_folded"_s);
        auto op = server_.Login(u"clerk"_s);
        // Stays empty when the commit goes through, and the check for P1 below then fails.
        QString refused;
        try {
            TTransaction tx(*op);
            op->Exec(u"INSERT INTO CKJH (BillCode, IsSH) VALUES ('P1', 0)"_s);
            op->Exec(u"INSERT INTO CKJH_2 (BillCode, SH, SpCode) VALUES ('P1', 1, 'G1')"_s);
            // The refusal is expected here, at the commit: the two inserts before it run.
            tx.Commit();
        } catch (const EDatabaseError& e) {
            refused = e.Message();
        }
        // Put back before the first check: a failing QVERIFY2 returns from the function and would
        // leave the tests after it without the fold. ALWAYS makes the trigger fire whatever the
        // session's replication role is.
        server_.Owner().Execute(u"ALTER TABLE CKJH ENABLE ALWAYS TRIGGER jxc_log_folded"_s);
        // The message has to name the document that would have gone unlogged.
        QVERIFY2(refused.contains(u"P1"_s), qPrintable(refused));
        QCOMPARE(server_.Owner().Scalar(u"SELECT count(*) FROM CKJH WHERE BillCode = 'P1'"_s).toInt(), 0);
        QCOMPARE(server_.Owner().Scalar(u"SELECT count(*) FROM SysLog"_s).toInt(), 0);
        // The next transaction of the same process starts clean.
        TTransaction tx(*op);
        // The same connection, hence the same server process: P1 left over from the refused
        // transaction would refuse this commit too or add a row.
        op->Exec(u"INSERT INTO CKJH (BillCode, IsSH) VALUES ('P1', 0)"_s);
        tx.Commit();
        QCOMPARE(LogRows(server_.Owner()).size(), 1);
    }

    // The library writes the very rows the server's scripts write: the save
    // and the review of a purchase of more goods than the details hold, once
    // with the library, then on goods and a document alike with its schema
    // out of the way.
    void libraryRowsAsTheScripts()
    {
        // The owner's connection prepares the goods and reads both runs' rows; the saves and
        // reviews go through a login of rv.
        TAdoConnection& o = server_.Owner();
        if (!o.Scalar(u"SELECT to_regnamespace('jxc_native') IS NOT NULL"_s).toBool())
            QSKIP("the log's library is not loaded in this run");
        seed();
        // Two sets of 560 goods, 甲001 to 甲560 and 乙001 to 乙560, equal in everything but the first
        // character: number 7 has a stock of 7 and a cost of 2.5007 in both. The two runs can then
        // differ in that character alone.
        o.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpCount, SpCosPrice) "
                  "SELECT p || lpad(g::text, 3, '0'), '货', 10000 * g, 25000 + g "
                  "FROM generate_series(1, 560) g, unnest(ARRAY['甲', '乙']) p"_s);
        // Saves the document "<mark>单" and reviews it, and returns the log rows this made. `mark`
        // is also the first character of the goods codes it uses.
        const auto saveAndReview = [&](const QString& mark) -> QStringList {
            const int from = NextLogId(o);
            // A new login for each run, so the second one works in a session opened after the
            // schema has been renamed.
            auto op = server_.Login(u"rv"_s);
            TTransaction tx(*op);
            op->Exec(u"INSERT INTO CKJH (BillCode, dDate, JhMan, BillMoney, IsSH) "
                     "VALUES (:m || '单', '2026-12-17 10:00:00', '张三', 125000, 0)"_s,
                     {{u"m"_s, mark}});
            // Quantities and amounts grow with the line's number, so an entry in the wrong place
            // or with a neighbour's values shows in the comparison.
            op->Exec(u"INSERT INTO CKJH_2 (BillCode, SH, SpCode, SpQty, SpPrice, JKPrice, SpMoney) "
                     "SELECT :m || '单', g, :m || lpad(g::text, 3, '0'), 10000 + g, 30000, 30000, 30000 + g "
                     "FROM generate_series(1, 560) g"_s,
                     {{u"m"_s, mark}});
            // Committed before the review, which then is a transaction of its own and the first
            // change in it. The run gives two rows, 新增 and 审核, instead of one.
            tx.Commit();
            QStringList rows;
            // A review that does not return 1 adds a text of its own to the result, which spoils
            // the count of two or the comparison below.
            if (op->Scalar(u"SELECT jxc_review_ckjh(:m || '单')"_s, {{u"m"_s, mark}}).toInt() != 1)
                rows << u"the review of %1单 did nothing"_s.arg(mark);
            // sDetail is taken as stored, not parsed: spacing, escapes and the place of the cut
            // must agree too.
            QSqlQuery q = o.Exec(u"SELECT sAction, sKind, sKey, sNote, sDetail FROM SysLog WHERE iID >= :f ORDER BY iID"_s,
                                 {{u"f"_s, from}});
            while (q.next())
                rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                    q.value(3).toString(), q.value(4).toString()}
                            .join(u'|');
            return rows;
        };
        const QStringList library = saveAndReview(u"甲"_s);
        TAdoConnection admin;
        admin.Open(PgServer::Params(server_.Database()));
        // With the schema under another name the server no longer finds the library's functions
        // and the scripts do the work.
        admin.Execute(u"ALTER SCHEMA jxc_native RENAME TO jxc_native_aside"_s);
        const QStringList scripts = saveAndReview(u"乙"_s);
        // Renamed back before the comparisons, which return from the function when they fail;
        // later tests would otherwise run without the library.
        admin.Execute(u"ALTER SCHEMA jxc_native_aside RENAME TO jxc_native"_s);
        // The size is checked first, since the next line reads both positions.
        QCOMPARE(library.size(), 2);
        QVERIFY(library.at(0).startsWith(u"新增|"_s) && library.at(1).startsWith(u"审核|"_s));
        // Both details must have been cut, otherwise the agreement on where to cut and what to
        // count would not have been put to the test.
        for (const QString& r : library)
            QVERIFY2(r.contains(u"项未列出"_s), qPrintable(r.left(200)));
        // The first run's mark is changed to the second's, in keys, notes and goods codes, after
        // which the texts must be equal. replace() works in place, hence the copy.
        QCOMPARE(QString(library.join(u'\n')).replace(u'甲', u'乙'), scripts.join(u'\n'));
    }

    // Nothing is written for a change that does not commit: one rolled
    // back, one refused by the server.
    void rolledBackWritesNothing()
    {
        seed();
        // One session for both blocks: the second transaction begins where the first was rolled
        // back.
        auto op = server_.Login(u"clerk"_s);
        {
            TTransaction tx(*op); // rolled back
            op->Exec(u"UPDATE ZlSpInfo SET SpPrice = 1 WHERE SpCode = 'G1'"_s);
            op->Exec(u"INSERT INTO CKJH (BillCode, IsSH) VALUES ('P5', 0)"_s);
        }
        {
            TTransaction tx(*op); // refused, then rolled back
            op->Exec(u"UPDATE CKJH SET JhNote = 'x' WHERE BillCode = 'P2'"_s);
            // 42501 is PostgreSQL's insufficient_privilege: the clerk may not review. The refusal
            // aborts the transaction, and the note changed before it goes too.
            QCOMPARE(ServerRefusal(*op, u"SELECT jxc_review_ckjh('P2')"_s), u"42501"_s);
        }
        QCOMPARE(server_.Owner().Scalar(u"SELECT count(*) FROM SysLog"_s).toInt(), 0);
    }

    // A change taken back to a savepoint leaves the rest of the
    // transaction's row (the one kept first went with the savepoint).
    void savepointTakenBack()
    {
        seed();
        auto op = server_.Login(u"clerk"_s);
        TTransaction tx(*op);
        op->Exec(u"SAVEPOINT a"_s);
        // This is the transaction's first change of G1, so what the server keeps about it is made
        // after the savepoint and vanishes with it.
        op->Exec(u"UPDATE ZlSpInfo SET SpPrice = 1 WHERE SpCode = 'G1'"_s);
        op->Exec(u"ROLLBACK TO SAVEPOINT a"_s);
        // G1 has to be taken up afresh here: the row shows the name, and no trace of the price
        // that was taken back.
        op->Exec(u"UPDATE ZlSpInfo SET SpName = '长螺丝' WHERE SpCode = 'G1'"_s);
        tx.Commit();
        const QList<TLogRow> rows = LogRows(server_.Owner());
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().detail, u"SpName 螺丝>长螺丝"_s);
    }

    // Two workstations change one document: the second waits for the
    // first's lock; two rows in the order of the commits.
    void twoWorkstationsInCommitOrder()
    {
        // The first workstation holds its transaction open while the second runs in a thread. The
        // commit is not given until the server itself says that the second one waits.
        seed();
        auto first = server_.Login(u"rv"_s);
        TTransaction tx(*first);
        first->Exec(u"UPDATE CKJH SET JhNote = '第一' WHERE BillCode = 'P2'"_s);
        const int firstPid = first->Scalar(u"SELECT pg_backend_pid()"_s).toInt();
        // Worked out before the thread starts, so the thread does not have to touch server_.
        const TConnectionParams params = ServerParamsAs(server_.Database(), server_.RoleOf(u"clerk"_s), server_.password);
        // Zero until the second connection is open; the main thread polls it while the other one
        // writes it.
        std::atomic<int> secondPid{0};
        QString secondError;
        std::thread t([&] {
            // An exception leaving a std::thread ends the whole program, so the error is kept as
            // text and reported after the join.
            try {
                // Created, used and closed inside the thread: Qt allows an SQL connection to be
                // used from the thread that made it alone.
                TAdoConnection con(u"second-log"_s);
                con.Open(params);
                // The process number is handed over before the update, since the thread cannot do
                // so any more once it waits for the lock.
                secondPid = con.Scalar(u"SELECT pg_backend_pid()"_s).toInt();
                con.Exec(u"UPDATE CKJH SET JhNote = '第二' WHERE BillCode = 'P2'"_s);
            } catch (const EDatabaseError& e) {
                secondError = e.Message();
            }
        });
        // A third connection asks who blocks whom, apart from the two that take part.
        TAdoConnection admin;
        admin.Open(PgServer::Params(server_.Database()));
        QElapsedTimer waited;
        waited.start();
        bool blocked = false;
        // Ends when the wait is seen, when the second workstation fails, or after 20 seconds, so a
        // missing lock fails the test instead of hanging it.
        while (!blocked && secondError.isEmpty() && waited.elapsed() < 20000) {
            if (const int pid = secondPid)
                blocked = admin.Scalar(u"SELECT :a = ANY (pg_blocking_pids(:b))"_s, {{u"a"_s, firstPid}, {u"b"_s, pid}})
                              .toBool();
            QThread::msleep(10);
        }
        // The commit has to come before the join: the second update waits for this lock, and the
        // join would wait for it forever.
        tx.Commit();
        t.join();
        // Checked after the join, since returning with a thread still joinable ends the program.
        QVERIFY2(blocked, qPrintable(secondError));
        const QList<TLogRow> rows = LogRows(server_.Owner());
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).head, u"修改|CKJH|P2|审核员乙|修改 采购入库单 P2"_s);
        QCOMPARE(rows.at(0).detail, u"JhNote >第一"_s);
        QCOMPARE(rows.at(1).head, u"修改|CKJH|P2|营业员|修改 采购入库单 P2"_s);
        // The old value is 第一, not empty: the second update compared with the row as the first
        // commit left it.
        QCOMPARE(rows.at(1).detail, u"JhNote 第一>第二"_s);
    }

    // What an operator tries against the log with its own login: the
    // refusal's SQLSTATE; where the attempt runs, the change it makes is
    // logged all the same (the row `logged`).
    void attempt_data()
    {
        // An empty `state` means that the attempt runs, and `logged` then holds the head of the
        // one row it must leave. Refused attempts have a state and an empty `logged`.
        QTest::addColumn<QString>("who");
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("logged");
        // %1 is the action the operator claims for P2; the cases below fill in one that the server
        // refuses or one that it accepts.
        const QString event = u"SELECT jxc_log_event('CKJH', 'P2', '%1', '', '')"_s;
        // An SQL expression, put unquoted into the setval call: it finds the sequence behind iID
        // without naming it.
        const QString seq = u"pg_get_serial_sequence('syslog', 'iid')"_s;
        const QString price = u"UPDATE ZlSpInfo SET SpPrice = 1 WHERE SpCode = 'G1'"_s;
        const QString priceRow = u"修改|ZlSpInfo|G1|营业员|修改 商品 G1"_s;
        QTest::newRow("insert a row") << u"clerk"_s
                                      << QStringList{u"INSERT INTO SysLog (sUserName, sAction) VALUES ('x', '修改')"_s}
                                      << u"42501"_s << QString();
        QTest::newRow("change a row") << u"clerk"_s << QStringList{u"UPDATE SysLog SET sUserName = 'x'"_s} << u"42501"_s
                                      << QString();
        QTest::newRow("delete a row") << u"rv"_s << QStringList{u"DELETE FROM SysLog"_s} << u"42501"_s << QString();
        QTest::newRow("truncate") << u"rv"_s << QStringList{u"TRUNCATE SysLog"_s} << u"42501"_s << QString();
        // Setting the counter back would let later rows take numbers already used, and the order
        // of the log rests on them.
        QTest::newRow("move its numbers") << u"rv"_s << QStringList{u"SELECT setval("_s + seq + u", 1)"_s} << u"42501"_s
                                          << QString();
        QTest::newRow("write what is kept for the commit")
            << u"rv"_s
            << QStringList{u"INSERT INTO jxc_log_pending (kind, key, tbl, role) VALUES ('CKJH', 'X', 'ckjh', 'own')"_s}
            << u"42501"_s << QString();
        // The price change runs and is pending when the DELETE is refused. The transaction is then
        // not committed, so neither the change nor a row of it stays.
        QTest::newRow("take back what is kept for the commit")
            << u"clerk"_s << QStringList{price, u"DELETE FROM jxc_log_pending"_s} << u"42501"_s << QString();
        QTest::newRow("stop logging a table") << u"rv"_s << QStringList{u"DELETE FROM jxc_log_tables"_s} << u"42501"_s
                                              << QString();
        QTest::newRow("mark a posting") << u"rv"_s << QStringList{u"SELECT jxc_log_posting('ckjh', true)"_s}
                                        << u"42501"_s << QString();
        // If an operator could have the mark made for it, it could set it and have its own changes
        // taken for a posting's.
        QTest::newRow("make a posting's mark") << u"rv"_s << QStringList{u"SELECT jxc_log_own_mark('ckjh')"_s}
                                               << u"42501"_s << QString();
        QTest::newRow("read the mark's secret") << u"rv"_s << QStringList{u"SELECT * FROM jxc_log_secret"_s}
                                                << u"42501"_s << QString();
        // The setting itself may be written by anyone, and true keeps it to this transaction. The
        // value does not match the server's mark, so the price change is logged as usual.
        QTest::newRow("a change under a posting's mark set by hand")
            << u"clerk"_s
            << QStringList{u"SELECT set_config('jxc.log_posting', 'ckjh:' || md5('x'), true)"_s, price}
            << QString() << priceRow;
        // TRUNCATE does not fire the row triggers of a DELETE, so the rows would go without a
        // trace.
        QTest::newRow("truncate a table") << u"rv"_s << QStringList{u"TRUNCATE ZlSpColor"_s} << u"42501"_s << QString();
        QTest::newRow("triggers off") << u"rv"_s << QStringList{u"ALTER TABLE ZlSpInfo DISABLE TRIGGER ALL"_s}
                                      << u"42501"_s << QString();
        // In replica mode ordinary triggers do not fire.
        QTest::newRow("replication mode") << u"rv"_s << QStringList{u"SET session_replication_role = replica"_s}
                                          << u"42501"_s << QString();
        // Such a rule would turn updates of the goods into nothing; making one takes ownership of
        // the table.
        QTest::newRow("a rule of its own")
            << u"rv"_s << QStringList{u"CREATE RULE r AS ON UPDATE TO ZlSpInfo DO INSTEAD NOTHING"_s} << u"42501"_s
            << QString();
        // An operator can make functions in its temporary schema. The change inside one goes
        // through the same triggers and is logged under the operator's name.
        QTest::newRow("a change through its own function")
            << u"clerk"_s
            << QStringList{u"CREATE FUNCTION pg_temp.f() RETURNS void LANGUAGE sql AS $$ "_s + price + u" $$"_s,
                           u"SELECT pg_temp.f()"_s}
            << QString() << priceRow;
        // The fold runs at the end of the statement instead of at the commit. With a single change
        // the row is the same.
        QTest::newRow("the fold at once") << u"clerk"_s << QStringList{u"SET CONSTRAINTS ALL IMMEDIATE"_s, price}
                                          << QString() << priceRow;
        // Deletions and, in the next case, reviews are logged by the server from the change
        // itself; an operator cannot claim one that did not happen.
        QTest::newRow("a change as an event") << u"clerk"_s << QStringList{event.arg(u"删除"_s)} << u"42501"_s
                                              << QString();
        QTest::newRow("a review as an event") << u"clerk"_s << QStringList{event.arg(u"审核"_s)} << u"42501"_s
                                              << QString();
        // Printing changes no row, so the program reports it. With an empty note the server makes
        // one of the action and the key, "打印 P2".
        QTest::newRow("an event") << u"clerk"_s << QStringList{event.arg(u"打印"_s)} << QString()
                                  << u"打印|CKJH|P2|营业员|打印 P2"_s;
        // 22023 is invalid_parameter_value: details that do not parse are refused at the call, so
        // they never reach the log.
        QTest::newRow("an event's details not JSON")
            << u"clerk"_s << QStringList{u"SELECT jxc_log_event('System', '', '导出', '', 'x')"_s} << u"22023"_s
            << QString();
        // The clerk's right to the log page is the one seed() sets to 0.
        QTest::newRow("clear without the right") << u"clerk"_s << QStringList{u"SELECT jxc_clear_log()"_s} << u"42501"_s
                                                 << QString();
    }
    // Runs the statements in one transaction up to the first refusal, then goes one of two ways:
    // refused, with the log untouched, or committed, with exactly the expected row.
    void attempt()
    {
        QFETCH(QString, who);
        QFETCH(QStringList, statements);
        QFETCH(QString, state);
        QFETCH(QString, logged);
        seed();
        // A row to aim at: on an empty log an UPDATE or DELETE that got through would change
        // nothing and go unnoticed.
        server_.Owner().Execute(u"INSERT INTO SysLog (sUserName, sAction, sNote) VALUES ('admin', '登录', '登录')"_s);
        // Taken after the row just stored, so LogRows below leaves it out.
        const int next = NextLogId(server_.Owner());
        auto op = server_.Login(who);
        QString got;
        {
            TTransaction tx(*op); // committed when every statement ran
            // ServerRefusal gives the SQLSTATE, or an empty string when the statement ran. After a
            // refusal the rest is passed over, since PostgreSQL takes no more statements in an
            // aborted transaction.
            for (const QString& sql : statements)
                if (got.isEmpty())
                    got = ServerRefusal(*op, sql);
            if (got.isEmpty())
                tx.Commit();
        }
        if (!got.isEmpty()) {
            QCOMPARE(got, state);
            // The 登录 row must be there and be the only one: this fails when it was removed or
            // changed, and also when an earlier statement of the refused transaction left a row.
            QCOMPARE(server_.Owner().Scalar(u"SELECT string_agg(sAction, ',') FROM SysLog"_s).toString(), u"登录"_s);
            return;
        }
        // Reached when all statements ran; if a refusal was expected, the test fails here with
        // "ran".
        QVERIFY2(state.isEmpty(), "ran");
        const QList<TLogRow> rows = LogRows(server_.Owner(), next);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().head, logged);
    }

    // 清空 by a holder of the log page's right: every row goes, one row
    // says who cleared how many.
    void clearWithTheRight()
    {
        seed();
        auto clerk = server_.Login(u"clerk"_s);
        // Two statements outside a transaction are two commits, hence the two rows that the
        // clearing counts.
        clerk->Exec(u"UPDATE ZlSpInfo SET SpNote = 'a' WHERE SpCode = 'G1'"_s);
        clerk->Exec(u"UPDATE ZlSpInfo SET SpNote = 'b' WHERE SpCode = 'G1'"_s);
        auto rv = server_.Login(u"rv"_s);
        // The function returns how many rows it removed. Its own row is not among them and is the
        // one that remains.
        QCOMPARE(rv->Scalar(u"SELECT jxc_clear_log()"_s).toInt(), 2);
        const QList<TLogRow> rows = LogRows(server_.Owner());
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().head, u"清空日志|System||审核员乙|清空日志 共 2 条"_s);
        QCOMPARE(rows.first().detail, u"SysLog 2>0"_s);
    }

    // A posting's mark that the posting did not set skips nothing, not even
    // the statements of the role the server's functions run as (the
    // administrator who installed them).
    void markSetByHandSkipsNothing()
    {
        seed();
        // A connection with the administrator's parameters, not an operator's login: this role is
        // the one whose statements a posting's mark could apply to.
        TAdoConnection o;
        o.Open(PgServer::Params(server_.Database()));
        TTransaction tx(o);
        // The form of a mark for ckjh, but with a hash that is not the server's; true limits it to
        // the transaction, so it is still in force for the update below.
        o.Exec(u"SELECT set_config('jxc.log_posting', 'ckjh:' || md5('x'), true)"_s);
        o.Exec(u"UPDATE ZlSpInfo SET SpPrice = 125000 WHERE SpCode = 'G1'"_s);
        tx.Commit();
        const QList<TLogRow> rows = LogRows(o);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().detail, u"SpPrice 10.0000>12.5000"_s);
    }

    // An operator's password, hint and answer: the row says they changed,
    // no row holds any form of them.
    void noSecretInTheLog()
    {
        seed();
        auto clerk = server_.Login(u"clerk"_s);
        // Three fields, two treatments: the hint question is logged as it is, the password and the
        // answer just as 已修改.
        clerk->Exec(u"UPDATE ZlUserInfo SET UserPassWord = 'pw-secret-1', UserWenTi = '小学', UserDaan = 'answer-secret-2' "
                    "WHERE UserCode = 'clerk'"_s);
        // A second way in: a new operator's row is logged with its fields as well. new1 stays in
        // the set afterwards, since seed() does not clear the operators.
        server_.Add(u"new1"_s, u"新人"_s);
        const QList<TLogRow> rows = LogRows(server_.Owner());
        QVERIFY(!rows.isEmpty());
        QCOMPARE(rows.first().head, u"修改|ZlUserInfo|clerk|营业员|修改 操作员 clerk"_s);
        QCOMPARE(rows.first().detail, u"UserWenTi >小学; UserPassWord >已修改; UserDaan >已修改"_s);
        // The values as the table holds them, in whatever form that is, are looked for in the log
        // along with the plain texts given above.
        const QString stored =
            server_.Owner()
                .Scalar(u"SELECT string_agg(coalesce(UserPassWord, '') || ' ' || coalesce(UserDaan, ''), ' ') FROM ZlUserInfo"_s)
                .toString();
        // Whole rows as text, so a value would be found in any column and not just in the details.
        const QString all = server_.Owner().Scalar(u"SELECT string_agg(SysLog::text, ' ') FROM SysLog"_s).toString();
        // Shows that the new operator really was logged; otherwise finding no secret of it would
        // prove nothing.
        QVERIFY(all.contains(u"新增 操作员 new1"_s));
        // Empty parts are skipped because every string contains the empty one, which would fail
        // the check for no reason.
        for (const QString& secret : stored.split(u' ', Qt::SkipEmptyParts) + QStringList{u"pw-secret-1"_s, u"answer-secret-2"_s})
            QVERIFY2(!all.contains(secret), qPrintable(secret));
    }

    // The system initialisation's clearing: the counts of each table, in
    // the program's own row of the transaction.
    void initialisationCounts()
    {
        seed();
        auto rv = server_.Login(u"rv"_s);
        TTransaction tx(*rv);
        // The program's own row comes first in the transaction, with one entry of its own; the
        // clearing that follows adds its counts to it.
        rv->Scalar(u"SELECT jxc_log_event('System', '', '初始化', '系统初始化', "
                   "'[{\"field\":\"库存\",\"old\":\"\",\"new\":\"保留\"}]')"_s);
        // Clears both tables of the purchases: four lines (three of P2, one of R1) and two
        // headers, the 4>0 and 2>0 expected below.
        rv->Scalar(u"SELECT jxc_init_clear('ckjh')"_s);
        tx.Commit();
        const QList<TLogRow> rows = LogRows(server_.Owner());
        // One row in all: the documents cleared this way do not get a row of 删除 each.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().head, u"初始化|System||审核员乙|系统初始化"_s);
        QCOMPARE(rows.first().detail, u"库存 >保留; CKJH_2 4>0; CKJH 2>0"_s);
    }
};

JXC_TEST(ServerOperationLogTest)
} // namespace tst_ServerOperationLogTest
#include "tst_ServerOperationLogTest.moc"
