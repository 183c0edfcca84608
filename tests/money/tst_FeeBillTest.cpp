// The rules of the income and expense entry forms on a real account set:
// the checks before a save in their order for both kinds, a picked fee
// item put into the grid, the exact total stored whatever the display
// format shows, the row labels stored as the lines' SH, a document stored,
// read back and stored again, an edit of a document reviewed meanwhile, and
// the account list.
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "framework/BillInputRules.h"
#include "money/FeeBill.h"
#include "support/EngineRows.h"
#include "support/Fixtures.h"
#include "support/TestRegistry.h"

#include <QSqlQuery>
#include <QTest>
#include <memory>

namespace tst_FeeBillTest {

using namespace Qt::StringLiterals;
using namespace testing_support;
namespace C = FeeCol;

// The engine of a row: "pg" runs on the test server.
#define FEE_ENGINE()                                                                            \
    QFETCH(QString, engine);                                                                    \
    if (engine == u"pg"_s) {                                                                    \
        JXC_REQUIRE_PG();                                                                       \
        openServer();                                                                           \
    }

namespace {

Money M(const QString& t) { return Money::Parse(t).value(); }

// The account set under test: the file one (dm) or the server's.
TAdoConnection* gCon = nullptr;

// A grid of fee lines from "fee:amount:note|fee:amount|..." (one row each
// from row 1; "-" for an empty row), labelled 1, 2, ...
TBillGridData grid(const QString& rows)
{
    TBillGridData g(4, 101);
    g.NumberRows();
    int r = 1;
    for (const QString& row : rows.split(u'|', Qt::SkipEmptyParts)) {
        const QStringList c = row.split(u':');
        if (row != u"-"_s) {
            g.SetCells(C::Fee, r, c.value(0));
            g.SetCells(C::Amount, r, c.value(1));
            g.SetCells(C::Note, r, c.value(2));
        }
        ++r;
    }
    return g;
}

// The accounts 现金 (B1) and 银行 (B2).
void addAccounts()
{
    for (const auto& [name, code] : {std::pair{"现金", "B1"}, std::pair{"银行", "B2"}})
        gCon->Execute(u"INSERT INTO ZlBank (BankName, BankCode, BankMoney) VALUES (:n, :c, 0)"_s,
                      {{u"n"_s, QString::fromUtf8(name)}, {u"c"_s, QString::fromLatin1(code)}});
}

QString idOf(const QString& bankCode)
{
    return gCon->Scalar(u"SELECT iID FROM ZlBank WHERE BankCode=:c"_s, {{u"c"_s, bankCode}}).toString();
}

// The account's text in the account list.
QString accountOf(const QString& bankCode)
{
    QSqlQuery q = gCon->Exec(u"SELECT iID, BankName, BankCode FROM ZlBank WHERE BankCode=:c"_s, {{u"c"_s, bankCode}});
    return q.next() ? BankAccountText(q.value(0), q.value(1).toString(), q.value(2).toString()) : QString();
}

TFeeHeader header(const QString& account = accountOf(u"B1"_s))
{
    TFeeHeader h;
    h.billCode = u"SR.20261201-00001"_s;
    h.date = QDate(2026, 12, 1);
    h.handler = u"张三"_s;
    h.account = account;
    h.note = u"摘要"_s;
    h.remark = u"说明"_s;
    h.operMan = u"tester"_s;
    return h;
}

// The stored lines of a document, "SH:fee:amount:note" each, by SH.
QStringList storedLines(const TMoneyKind& k, const QString& code)
{
    QSqlQuery q = gCon->Exec(
        u"SELECT SH, FeeName, FeeMoney, FeeNote FROM %1 WHERE BillCode=:c ORDER BY SH"_s.arg(k.lineTable),
        {{u"c"_s, code}});
    QStringList out;
    while (q.next())
        out << u"%1:%2:%3:%4"_s.arg(q.value(0).toString(), q.value(1).toString(),
                                   Money::fromVariant(q.value(2)).ToString(), q.value(3).toString());
    return out;
}

// The stored header: handler|note|remark|BillMoney|BankID|BankName|BankCode|IsSH|dDate.
QString storedHeader(const TMoneyKind& k, const QString& code)
{
    QSqlQuery q = gCon->Exec(u"SELECT %2, %3, %4, BillMoney, BankID, BankName, BankCode, IsSH, dDate FROM %1 "
                                  "WHERE BillCode=:c"_s.arg(k.headerTable, k.handlerColumn, k.noteColumn,
                                                            k.remarkColumn),
                                  {{u"c"_s, code}});
    if (!q.next())
        return u"missing"_s;
    return QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                       Money::fromVariant(q.value(3)).ToString(), q.value(4).toString(), q.value(5).toString(),
                       q.value(6).toString(), QString::number(q.value(7).toLongLong()), q.value(8).toString().left(10)}
        .join(u'|');
}

// The labels and fee cells of the first rows: "label:fee:amount" each.
QStringList shownRows(const TBillGridData& g, int n)
{
    QStringList out;
    for (int r = 1; r <= n; ++r)
        out << g.Cells(C::SH, r) + u':' + g.Cells(C::Fee, r) + u':' + g.Cells(C::Amount, r);
    return out;
}

} // namespace

class FeeBillTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FileAccountSet> fx_;
    EngineAccountSet server_{u"feebill"_s};

    // The server's account set in place of the file one.
    void openServer()
    {
        gCon = &server_.Open(u"pg"_s, {u"SRDJ"_s, u"SRDJ_2"_s, u"ZCDJ"_s, u"ZCDJ_2"_s, u"ZlBank"_s});
        addAccounts();
    }

private Q_SLOTS:
    void init()
    {
        fx_ = std::make_unique<FileAccountSet>();
        gMoneySet = u"0.00"_s;
        for (const char* fee : {"房租", "水电费", "电话费"})
            dm->ADOCon.Execute(u"INSERT INTO ZlFeeClass (FeeName) VALUES (:n)"_s, {{u"n"_s, QString::fromUtf8(fee)}});
        gCon = &dm->ADOCon;
        addAccounts();
    }
    void cleanup()
    {
        server_.Close();
        gCon = nullptr;
        fx_.reset();
    }

    void checks_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("field"); // the header field left blank, or ""
        QTest::addColumn<QString>("total"); // the shown total
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("message"); // "" when the save may go on
        for (const TMoneyKindId id : {mkIncome, mkExpense}) {
            const TMoneyKind& k = MoneyKind(id);
            const char* n = id == mkIncome ? "income" : "expense";
            const int kind = int(id);
            QTest::addRow("%s: all blank, the number first", n)
                << kind << u"number,handler,account"_s << u""_s << u""_s << u"单据编号不能为空。"_s;
            QTest::addRow("%s: handler before account", n)
                << kind << u"handler,account"_s << u""_s << u""_s << u"请选择经手人。"_s;
            QTest::addRow("%s: account", n) << kind << u"account"_s << u"10.00"_s << u"房租:10"_s << k.accountMissingText;
            QTest::addRow("%s: total blank", n) << kind << u""_s << u" "_s << u"房租:10"_s << u"本次发生的单据金额不能为空。"_s;
            QTest::addRow("%s: no line", n) << kind << u""_s << u"0"_s << u""_s << u"本次发生的单据金额为0,请正确填写。"_s;
            QTest::addRow("%s: lines summing to 0", n)
                << kind << u""_s << u"0.00"_s << u"房租:10|水电费:-10"_s << u"本次发生的单据金额为0,请正确填写。"_s;
            QTest::addRow("%s: an amount without fee does not count", n)
                << kind << u""_s << u"0"_s << u":25"_s << u"本次发生的单据金额为0,请正确填写。"_s;
            QTest::addRow("%s: a fee without amount", n)
                << kind << u""_s << u"10.00"_s << u"房租:10|水电费:"_s << u"表格中的费用项目资料填写不完整。"_s;
            QTest::addRow("%s: an unreadable amount", n)
                << kind << u""_s << u"10.00"_s << u"房租:10|-|水电费:1-2"_s << u"表格中的费用项目资料填写不完整。"_s;
            QTest::addRow("%s: amounts beyond any total", n)
                << kind << u""_s << u"0"_s << u"房租:900000000000000|水电费:900000000000000"_s
                << u"表格中的费用项目资料填写不完整。"_s;
            QTest::addRow("%s: shown 0.00, exactly 0.004", n) << kind << u""_s << u"0.00"_s << u"房租:0.004"_s << u""_s;
            QTest::addRow("%s: a negative total passes", n)
                << kind << u""_s << u"-5.00"_s << u"房租:5|-|水电费:-10|:99"_s << u""_s;
        }
    }
    void checks()
    {
        QFETCH(int, kind);
        QFETCH(QString, field);
        QFETCH(QString, total);
        QFETCH(QString, rows);
        QFETCH(QString, message);
        TFeeHeader h = header();
        if (field.contains(u"number"_s))
            h.billCode = u"  "_s;
        if (field.contains(u"handler"_s))
            h.handler.clear();
        if (field.contains(u"account"_s))
            h.account = u" "_s;
        const TFeeCheck c = CheckFeeBill(MoneyKind(TMoneyKindId(kind)), h, total, grid(rows));
        QCOMPARE(c.message, message);
        QCOMPARE(c.ok(), message.isEmpty());
    }

    // A picked fee item goes into the current row, replacing its fee, as
    // the fee table spells it; one standing in any row (the current one
    // too) is refused, one no longer stored is not entered.
    void picking_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("fees"); // the fee cells of rows 1 to 3 afterwards
        QTest::newRow("empty row") << 3 << u" 电话费 "_s << int(ffPlaced) << u"房租|水电费|电话费"_s;
        QTest::newRow("replaces the row's fee") << 1 << u"电话费"_s << int(ffPlaced) << u"电话费|水电费|"_s;
        QTest::newRow("in another row") << 3 << u"水电费"_s << int(ffSameFee) << u"房租|水电费|"_s;
        QTest::newRow("in the current row") << 2 << u"水电费"_s << int(ffSameFee) << u"房租|水电费|"_s;
        QTest::newRow("deleted meanwhile") << 1 << u"办公费"_s << int(ffGone) << u"房租|水电费|"_s;
        QTest::newRow("nothing picked") << 1 << u" "_s << int(ffNothing) << u"房租|水电费|"_s;
    }
    void picking()
    {
        QFETCH(int, row);
        QFETCH(QString, name);
        QFETCH(int, result);
        QFETCH(QString, fees);
        TBillGridData g = grid(u"房租:10|水电费:5"_s);
        QCOMPARE(int(FillFeeToGrid(dm->ADOCon, g, row, name)), result);
        QCOMPARE(QStringList({g.Cells(C::Fee, 1), g.Cells(C::Fee, 2), g.Cells(C::Fee, 3)}).join(u'|'), fees);
        QCOMPARE(g.Cells(C::Amount, 1), u"10"_s);
    }

    // BillMoney is the exact sum of the lines; the money format only
    // formats it for the window.
    void exactTotalStored_data()
    {
        AddEngineColumn();
        QTest::addColumn<int>("kind");
        for (const QString& e : Engines()) {
            EngineRow(e, "income") << int(mkIncome);
            EngineRow(e, "expense") << int(mkExpense);
        }
    }
    void exactTotalStored()
    {
        FEE_ENGINE();
        QFETCH(int, kind);
        const TMoneyKind& k = MoneyKind(TMoneyKindId(kind));
        const TBillGridData g = grid(u"房租:10.004:一|水电费:10.004|:7"_s);
        QCOMPARE(FeeTotal(g), M(u"20.008"_s));
        QCOMPARE(FeeTotal(g).Format(gMoneySet), u"20.01"_s);
        const TTradingSaveOutcome r = SaveFeeBill(*gCon, k, header(), g, true);
        QCOMPARE(r.result, tsSaved);
        QVERIFY(r.billCode.startsWith(k.numberPrefix + QDate::currentDate().toString(u"yyyyMMdd"_s)));
        QCOMPARE(storedHeader(k, r.billCode), u"张三|摘要|说明|20.008|%1|现金|B1|0|2026-12-01"_s.arg(idOf(u"B1"_s)));
        QCOMPARE(storedLines(k, r.billCode), (QStringList{u"1:房租:10.004:一"_s, u"2:水电费:10.004:"_s}));
    }

    // A line deleted from the grid leaves the other rows their labels;
    // lines entered in them are stored under those labels.
    void labelsAfterADeleteStored()
    {
        const TMoneyKind& k = MoneyKind(mkIncome);
        TBillGridData g = grid(u"房租:1|水电费:2|电话费:3"_s);
        g.DeleteRow(3);
        g.SetCells(C::Fee, 3, u"电话费"_s);
        g.SetCells(C::Amount, 3, u"4"_s);
        const TTradingSaveOutcome r = SaveFeeBill(*gCon, k, header(), g, true);
        QCOMPARE(storedLines(k, r.billCode), (QStringList{u"1:房租:1:"_s, u"2:水电费:2:"_s, u"4:电话费:4:"_s}));
    }

    // Stored, read back as the edit shows it (rows after the last line
    // labelled on from its SH), changed and stored again under the same
    // number: the lines become exactly the grid's.
    void addThenEdit_data()
    {
        AddEngineRows();
    }
    void addThenEdit()
    {
        FEE_ENGINE();
        const TMoneyKind& k = MoneyKind(mkExpense);
        TBillGridData first = grid(u"房租:1.5|水电费:2|电话费:3:话"_s);
        first.DeleteRow(2);
        const QString code = SaveFeeBill(*gCon, k, header(), first, true).billCode;

        TRecordSet rs;
        rs.Open(*gCon, u"SELECT * FROM ZCDJ WHERE BillCode=:c"_s, {{u"c"_s, code}});
        const TStoredFeeBill b = FeeBillAt(k, rs, 0);
        QCOMPARE(b.header.billCode, code);
        QCOMPARE(b.header.date, QDate(2026, 12, 1));
        QCOMPARE(QStringList({b.header.handler, b.header.note, b.header.remark, b.header.account}).join(u'|'),
                 u"张三|摘要|说明|"_s + accountOf(u"B1"_s));
        QCOMPARE(b.total, M(u"4.5"_s));
        QVERIFY(!b.reviewed);
        TBillGridData g = grid(u"办公费:9|办公费:9|办公费:9|办公费:9"_s);
        LoadFeeLines(*gCon, k, u" %1 "_s.arg(code), g, gMoneySet);
        QCOMPARE(shownRows(g, 4), (QStringList{u"1:房租:1.50"_s, u"3:电话费:3.00"_s, u"4::"_s, u"5::"_s}));
        QCOMPARE(g.Cells(C::SH, 100), u"101"_s);

        // The first line goes, a new one in the next free row, the account
        // changed.
        g.DeleteRow(1);
        g.SetCells(C::Fee, 2, u"水电费"_s);
        g.SetCells(C::Amount, 2, u"-0.25"_s);
        TFeeHeader h = b.header;
        h.account = accountOf(u"B2"_s);
        h.operMan = u"乙"_s;
        const TTradingSaveOutcome r = SaveFeeBill(*gCon, k, h, g, false);
        QCOMPARE(r.result, tsSaved);
        QCOMPARE(r.billCode, code);
        QCOMPARE(storedHeader(k, code), u"张三|摘要|说明|2.75|%1|银行|B2|0|2026-12-01"_s.arg(idOf(u"B2"_s)));
        QCOMPARE(storedLines(k, code), (QStringList{u"3:电话费:3:话"_s, u"4:水电费:-0.25:"_s}));
        QCOMPARE(gCon->Scalar(u"SELECT OperMan FROM ZCDJ"_s).toString(), u"乙"_s);
        QCOMPARE(gCon->Scalar(u"SELECT COUNT(*) FROM ZCDJ"_s).toLongLong(), qlonglong(1));
    }

    // An edit stores nothing once the document was reviewed (or deleted)
    // on another workstation.
    void editOfAReviewedDraft_data()
    {
        AddEngineColumn();
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<int>("result");
        for (const QString& en : Engines()) {
            EngineRow(en, "reviewed") << u"UPDATE SRDJ SET IsSH = 1"_s << int(tsReviewed);
            EngineRow(en, "deleted") << u"DELETE FROM SRDJ"_s << int(tsMissing);
        }
    }
    void editOfAReviewedDraft()
    {
        FEE_ENGINE();
        QFETCH(QString, meanwhile);
        QFETCH(int, result);
        const TMoneyKind& k = MoneyKind(mkIncome);
        const QString code = SaveFeeBill(*gCon, k, header(), grid(u"房租:10"_s), true).billCode;
        gCon->Execute(meanwhile);
        TFeeHeader h = header();
        h.billCode = code;
        const TTradingSaveOutcome r = SaveFeeBill(*gCon, k, h, grid(u"房租:20|水电费:1"_s), false);
        QCOMPARE(int(r.result), result);
        QCOMPARE(storedLines(k, code), QStringList{u"1:房租:10:"_s});
        QVERIFY(!gCon->InTransaction());
    }

    // The account's name and number are stored as its row holds them, also
    // a name with ")" in it and under a list text that no longer matches
    // the row; an account deleted meanwhile stores nothing.
    void accountFromItsRow_data() { addThenEdit_data(); }
    void accountFromItsRow()
    {
        FEE_ENGINE();
        const TMoneyKind& k = MoneyKind(mkIncome);
        gCon->Execute(u"INSERT INTO ZlBank (BankName, BankCode, BankMoney) VALUES ('工商银行(城东支行)', '6222-01', 0)"_s);
        TFeeHeader h = header(accountOf(u"6222-01"_s));
        h.billCode = SaveFeeBill(*gCon, k, h, grid(u"房租:10"_s), true).billCode;
        QCOMPARE(storedHeader(k, h.billCode).section(u'|', 4, 6), idOf(u"6222-01"_s) + u"|工商银行(城东支行)|6222-01"_s);
        h.account = idOf(u"B2"_s) + u")旧名称)旧号"_s;
        QCOMPARE(SaveFeeBill(*gCon, k, h, grid(u"房租:10"_s), false).result, tsSaved);
        QCOMPARE(storedHeader(k, h.billCode).section(u'|', 4, 6), idOf(u"B2"_s) + u"|银行|B2"_s);

        const QString b1 = accountOf(u"B1"_s);
        gCon->Execute(u"DELETE FROM ZlBank WHERE BankCode = 'B1'"_s);
        for (bool isNew : {true, false}) {
            TFeeHeader gone = header(b1);
            if (!isNew)
                gone.billCode = h.billCode;
            const TTradingSaveOutcome r = SaveFeeBill(*gCon, k, gone, grid(u"水电费:5"_s), isNew);
            QCOMPARE(r.result, tsRefused);
            QCOMPARE(SaveRefusalText(r), u"找不到本单据的结算帐户。"_s);
        }
        QCOMPARE(gCon->Scalar(u"SELECT COUNT(*) FROM SRDJ"_s).toInt(), 1);
        QCOMPARE(storedLines(k, h.billCode), QStringList{u"1:房租:10:"_s});
    }

    void accountList_data() { addThenEdit_data(); }
    void accountList()
    {
        FEE_ENGINE();
        gCon->Execute(u"DELETE FROM ZlBank"_s);
        gCon->Execute(u"INSERT INTO ZlBank (BankName, BankCode) VALUES ('现金', '')"_s);
        gCon->Execute(u"INSERT INTO ZlBank (BankName, BankCode) VALUES ('工行', '6222')"_s);
        QSqlQuery q = gCon->Exec(u"SELECT iID FROM ZlBank ORDER BY iID"_s);
        QStringList expected;
        for (const char* t : {"%1)现金)", "%1)工行)6222"}) {
            QVERIFY(q.next());
            expected << QString::fromUtf8(t).arg(q.value(0).toInt());
        }
        QStringList items = BankAccountItems(*gCon);
        items.sort();
        expected.sort();
        QCOMPARE(items, expected);
        QCOMPARE(BankAccountText(QVariant(), u"现金"_s, u"B1"_s), QString());
    }
};

JXC_TEST(FeeBillTest)

#undef FEE_ENGINE

} // namespace tst_FeeBillTest
#include "tst_FeeBillTest.moc"
