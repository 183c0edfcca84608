// The printouts of receipts, payments, other income and other expense: each
// template lays out a stored document, header and lines as the print kind
// reads them, into a PDF that shows the title, the number, the partner or
// account, every column of a line and the total in capital numerals.
#include "PrintFixture.h"
#include "printing/ReportEngine.h"
#include "printing/ReportTemplate.h"
#include "support/EngineRows.h"
#include "support/TestRegistry.h"
#include "TestDirs.h"

#include <QTest>
#include <tuple>

namespace tst_MoneyTemplatesTest {

using namespace Qt::StringLiterals;
using namespace printing_test;
using namespace testing_support;

namespace {

// Lets the tables below give amounts as written, such as "820" or "-100". The SQL literals in this
// file hold the same amounts times 10000, so 2000000 there is 200.
Money M(const char* text) { return Money::Parse(QString::fromLatin1(text)).value(); }

} // namespace

// Two data-driven tests: printout() follows one stored document through to the text of its PDF,
// while outstandingLessDiscount() stops at the records OpenBillLines() returns and checks their
// arithmetic.
class MoneyTemplatesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void printout_data();
    void printout();
    void outstandingLessDiscount_data();
    void outstandingLessDiscount();
};

// Expected texts carry no blanks, because PdfText() strips white space before the comparison: the
// fixture's "O'Neil 商贸有限公司" is looked for as "O'Neil商贸有限公司".
void MoneyTemplatesTest::printout_data()
{
    AddPrintoutColumns();

    // The company name comes from PrintFixture's constructor and the other texts from the header
    // that printout() inserts, so a change to either place must be repeated here.
    const QStringList common = {u"O'Neil商贸有限公司"_s, u"业务日期：2024-01-05"_s, u"经手人：孙会计"_s,
                                u"制单：制单员"_s, u"审核：审核员"_s, u"工商银行"_s, u"6222000011112222"_s,
                                u"第1页/共1页"_s};
    // A sale of 500 settled by 300 now, and a return of 100 taken back in full.
    const QStringList settle = {u"SX.20240102-00001"_s, u"销售出货单"_s, u"ST.20240103-00001"_s, u"500.00"_s,
                                u"300.00"_s, u"-100.00"_s, u"200.00"_s, u"贰佰零拾零元零角零分"_s, u"行备注甲"_s};
    // Receipt and payment share the `settle` texts because printout() stores the same two lines
    // for both; only the captions differ, 收 against 付. The total is 300 - 100 = 200.00, in
    // capitals 贰佰零拾零元零角零分.
    QTest::newRow("receipt") << u"收款单"_s << int(btSXSK) << u"SK.20240105-00001"_s
                             << common + settle +
                                    QStringList{u"收款单"_s, u"单据编号：SK.20240105-00001"_s, u"K00001华联超市"_s,
                                                u"优惠金额"_s, u"已收金额"_s, u"未收金额"_s, u"本次收款"_s,
                                                u"预收款结算：否"_s,
                                                u"摘要说明：一月回款"_s};
    QTest::newRow("payment") << u"付款单"_s << int(btCKFK) << u"FK.20240105-00001"_s
                             << common + settle +
                                    QStringList{u"付款单"_s, u"单据编号：FK.20240105-00001"_s, u"K00001华联超市"_s,
                                                u"优惠金额"_s, u"已付金额"_s, u"未付金额"_s, u"本次付款"_s,
                                                u"预付款结算：否"_s,
                                                u"摘要说明：一月回款"_s};
    // The total is 1200.00 + 35.50 = 1235.50, and the capital form still writes out its empty last
    // place as 零分.
    const QStringList fee = {u"房租"_s, u"水电费"_s, u"1200.00"_s, u"35.50"_s, u"1235.50"_s,
                             u"壹仟贰佰叁拾伍元伍角零分"_s, u"行备注甲"_s, u"费用项目"_s, u"摘要说明：一月回款"_s};
    QTest::newRow("income") << u"收入单"_s << int(btSRDJ) << u"SR.20240105-00001"_s
                            << common + fee +
                                   QStringList{u"收入单"_s, u"单据编号：SR.20240105-00001"_s, u"收入金额"_s,
                                               u"收入说明：月末结转"_s};
    QTest::newRow("expense") << u"支出单"_s << int(btZCDJ) << u"ZC.20240105-00001"_s
                             << common + fee +
                                    QStringList{u"支出单"_s, u"单据编号：ZC.20240105-00001"_s, u"支出金额"_s,
                                                u"支出说明：月末结转"_s};
}

// Stores the header and lines with plain SQL, reads them back through the fixture, prints them and
// searches the PDF. The type alone decides the tables and column names.
void MoneyTemplatesTest::printout()
{
    QFETCH(QString, templ);
    QFETCH(int, type);
    QFETCH(QString, code);
    QFETCH(QStringList, expected);
    // A fresh account set for each row, so document numbers cannot collide. No CopyTemplates() is
    // needed, since PrintDocument() loads the template from the source tree.
    PrintFixture fx;
    const TBillTypeInfo& info = BillTypeInfo(TBillType(type));
    // The header table is the line table without its two-character suffix; a line table named by
    // another pattern would send the header inserts to a wrong table.
    const QString table = info.lineTable.chopped(2);
    const bool settlement = type == btSXSK || type == btCKFK;
    const TParams header{{u"c"_s, code}, {u"d"_s, QDateTime(QDate(2024, 1, 5), QTime(0, 0))}};
    if (settlement) {
        // The prefix builds the column names, SKMan and SKNote or FKMan and FKNote. The flag
        // column is stored as 0, which the printout has to show as 否.
        const QString p = type == btSXSK ? u"SK"_s : u"FK"_s;
        const QString flag = type == btSXSK ? u"IFYS"_s : u"IFYF"_s;
        // GetedMoney 2000000 is 200.00, worked out by hand from the lines' ThisGet of 300 and
        // -100. Nothing here adds them up, so changing a line means changing this too.
        fx.con.Execute(u"INSERT INTO %1 (BillCode, dDate, %2Man, UnitCode, TheUnit, %2Note, GetedMoney, BankName, "
                       "BankCode, %3, IsSH, SHMan, OperMan) VALUES (:c, :d, '孙会计', 'K00001', '华联超市', "
                       "'一月回款', 2000000, '工商银行', '6222000011112222', 0, 1, '审核员', '制单员')"_s
                           .arg(table, p, flag),
                       header);
        struct Line {
            int sh;
            const char *bus, *kind, *money, *done, *now, *note;
        };
        // The test does not store the documents these lines settle, so discounts are left to
        // outstandingLessDiscount().
        const Line lines[] = {{1, "SX.20240102-00001", "销售出货单", "500", "0", "300", "行备注甲"},
                              {3, "ST.20240103-00001", "销售退货单", "-100", "0", "-100", ""}};
        // Kind and note hold Chinese text and need fromUtf8; the document numbers are plain ASCII,
        // for which fromLatin1 is enough.
        for (const Line& l : lines)
            fx.con.Execute(u"INSERT INTO %1 (BillCode, SH, BusBillCode, BillType, BillMoney, GetedMoney, ThisGet, "
                           "GetNote) VALUES (:b, :sh, :bus, :k, :m, :g, :t, :n)"_s.arg(info.lineTable),
                           {{u"b"_s, code},
                            {u"sh"_s, l.sh},
                            {u"bus"_s, QString::fromLatin1(l.bus)},
                            {u"k"_s, QString::fromUtf8(l.kind)},
                            {u"m"_s, QVariant::fromValue(M(l.money))},
                            {u"g"_s, QVariant::fromValue(M(l.done))},
                            {u"t"_s, QVariant::fromValue(M(l.now))},
                            {u"n"_s, QString::fromUtf8(l.note)}});
    } else {
        // Any type other than btSRDJ that reaches this branch is taken for an expense.
        const QString p = type == btSRDJ ? u"SR"_s : u"ZC"_s;
        fx.con.Execute(u"INSERT INTO %1 (BillCode, dDate, %2Man, BillMoney, %2Note, %2Remark, BankName, BankCode, "
                       "IsSH, SHMan, OperMan) VALUES (:c, :d, '孙会计', 12355000, '一月回款', '月末结转', '工商银行', "
                       "'6222000011112222', 1, '审核员', '制单员')"_s.arg(table, p),
                       header);
        // 12000000 + 355000 = 12355000, the BillMoney of the header above; the two must be kept
        // equal by hand.
        fx.con.Execute(u"INSERT INTO %1 (BillCode, SH, FeeName, FeeMoney, FeeNote) VALUES (:b, 1, '房租', 12000000, "
                       "'行备注甲'), (:b, 2, '水电费', 355000, '')"_s.arg(info.lineTable),
                       {{u"b"_s, code}});
    }
    // Must follow the inserts, as it reads the header and lines that the printout is built from.
    fx.OpenDocument(TBillType(type), table, code);

    const QString pdf = fx.app.file(u"printout.pdf"_s);
    fx.PrintDocument(templ, pdf);

    // PdfPages() gives -1 when it finds no page count, so a PDF that was not written fails here,
    // before the text search.
    QCOMPARE(PdfPages(pdf), 1);
    const QString text = PdfText(pdf);
    for (const QString& s : expected)
        QVERIFY2(text.contains(s), qPrintable(s + u" in "_s + text));
}

// The printed lines of a receipt or payment: the outstanding amount is the
// document's amount less its discount and what was settled before, as the
// entry form shows it (a return's negated; an opening balance has no
// discount), on both engines.
void MoneyTemplatesTest::outstandingLessDiscount_data()
{
    // The engine column comes first; the rows below add only the type after what EngineRow() has
    // started.
    AddEngineColumn();
    QTest::addColumn<int>("type");
    for (const QString& e : Engines()) {
        EngineRow(e, "receipt") << int(btSXSK);
        EngineRow(e, "payment") << int(btCKFK);
    }
}

void MoneyTemplatesTest::outstandingLessDiscount()
{
    QFETCH(QString, engine);
    QFETCH(int, type);
    if (engine == u"pg"_s)
        JXC_REQUIRE_PG();
    const bool receipt = type == btSXSK;
    const QString lineTable = BillTypeInfo(TBillType(type)).lineTable;
    // A receipt settles sales and their returns, a payment purchases and theirs; the rest of the
    // test is the same for both.
    const QString docs = receipt ? u"SXCH"_s : u"CKJH"_s, returns = receipt ? u"SXTH"_s : u"CKTH"_s;
    const QString a = receipt ? u"SX.1"_s : u"JH.1"_s, r = receipt ? u"ST.1"_s : u"TH.1"_s,
                  o = receipt ? u"YS.1"_s : u"YF.1"_s;
    testing_support::EngineAccountSet db(u"moneyprint"_s);
    TAdoConnection& con = db.Open(engine, {docs, returns, u"ZlInitMoney"_s, lineTable});
    // Returns are stored with positive amounts, 100 with a discount of 10; only the settlement
    // line and the printout negate them.
    for (const auto& [table, code, bill, discount] :
         {std::tuple{docs, a, "820", "20"}, std::tuple{returns, r, "100", "10"}})
        con.Execute(u"INSERT INTO %1 (BillCode, UnitCode, BillMoney, NotGetMoney, GetedMoney, IsSH) "
                    "VALUES (:c, 'K1', :b, :n, 0, 1)"_s.arg(table),
                    {{u"c"_s, code}, {u"b"_s, M(bill).toVariant()}, {u"n"_s, M(discount).toVariant()}});
    // An opening balance of 400 with 50 already settled, which leaves 350.
    con.Execute(u"INSERT INTO ZlInitMoney (BillCode, BillType, UnitCode, BillMoney, GetedMoney, IsSH) "
                "VALUES (:c, 1, 'K1', 4000000, 500000, 1)"_s,
                {{u"c"_s, o}});
    // The lines as the entry form stores them: the amount and what was
    // settled before as shown, the returns negated.
    struct Line {
        int sh;
        QString bus;
        const char *money, *before, *now;
    };
    // Each line settles its document in full, so ThisGet equals the outstanding amount expected
    // below. No header is stored for K.1, as only the lines are read.
    for (const Line& l : {Line{1, a, "820", "0", "800"}, Line{2, r, "-100", "0", "-90"}, Line{3, o, "400", "50", "350"}})
        con.Execute(u"INSERT INTO %1 (BillCode, SH, BusBillCode, BillType, BillMoney, GetedMoney, ThisGet) "
                    "VALUES ('K.1', :sh, :bus, '', :m, :g, :t)"_s.arg(lineTable),
                    {{u"sh"_s, l.sh},
                     {u"bus"_s, l.bus},
                     {u"m"_s, M(l.money).toVariant()},
                     {u"g"_s, M(l.before).toVariant()},
                     {u"t"_s, M(l.now).toVariant()}});
    TRecordSet lines;
    OpenBillLines(TBillType(type), lines, con, u"K.1"_s);
    QStringList shown;
    for (int row = 0; row < lines.RecordCount(); ++row)
        shown << QStringList{lines.FieldAt(row, u"序号"_s).AsString(),
                             lines.FieldAt(row, u"优惠金额"_s).AsMoney().ToString(),
                             lines.FieldAt(row, receipt ? u"未收金额"_s : u"未付金额"_s).AsMoney().ToString()}
                     .join(u'|');
    // Sorting makes the comparison independent of the order the engine returns rows in; each text
    // starts with its line number, 1 to 3.
    shown.sort();
    // 820 - 20 - 0 = 800; -100 + 10 - 0 = -90; 400 - 0 - 50 = 350.
    QCOMPARE(shown, (QStringList{u"1|20|800"_s, u"2|-10|-90"_s, u"3|0|350"_s}));
}

JXC_TEST(MoneyTemplatesTest)

} // namespace tst_MoneyTemplatesTest
#include "tst_MoneyTemplatesTest.moc"
