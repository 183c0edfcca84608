// The review and un-review of the goods documents on a server account set,
// which the server does itself, store what the program stores on a file
// account set from the same documents: stock, cost, state and reviewer, the
// same outcomes and texts, to the last decimal. The server's side runs as
// an operator's own login, which is not a superuser.
#include "core/ServerRights.h"
#include "core/db/MoneyInput.h"
#include "core/db/TAdoConnection.h"
#include "documents/TradingKinds.h"
#include "documents/TradingPosting.h"
#include "support/Fixtures.h"
#include "support/ServerOperators.h"
#include "support/TestRegistry.h"

#include <QTest>

namespace tst_ServerPostingTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

Money M(const QString& text) { return Money::Parse(text).value(); }

const QString kReviewer = u"审核员甲"_s;

// One document of `kind` numbered D1: its lines "code qty amount price"
// (the stocktaking's "code difference"), over goods "code count cost"; a
// payment or receipt line names it when `settled`.
struct TCase {
    TTradingKindId kind;
    QStringList goods, lines;
    bool settled = false;
};

void Store(TAdoConnection& con, const TCase& c)
{
    for (const TTradingKind* k : DocumentKinds()) {
        con.Execute(u"DELETE FROM "_s + k->lineTable);
        con.Execute(u"DELETE FROM "_s + k->headerTable);
    }
    for (const char* t : {"ZlSpInfo", "JHFK_2", "SXSK_2"})
        con.Execute(u"DELETE FROM "_s + QLatin1String(t));
    for (const QString& g : c.goods) {
        const QStringList f = g.split(u' ');
        con.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpCount, SpCosPrice) VALUES (:c, :c, :n, :p)"_s,
                    {{u"c"_s, f[0]}, {u"n"_s, M(f[1]).toVariant()}, {u"p"_s, M(f[2]).toVariant()}});
    }
    const TTradingKind& k = TradingKind(c.kind);
    con.Execute(u"INSERT INTO %1 (BillCode, dDate, IsSH) VALUES ('D1', :d, 0)"_s.arg(k.headerTable),
                {{u"d"_s, QDate(2026, 12, 1)}});
    int sh = 0;
    for (const QString& line : c.lines) {
        const QStringList f = line.split(u' ');
        TParams p{{u"sh"_s, ++sh}, {u"c"_s, f[0]}, {u"q"_s, M(f[1]).toVariant()}};
        QString columns = u"BillCode, SH, SpCode, SpQty"_s, values = u"'D1', :sh, :c, :q"_s;
        if (!k.postAmountColumn.isEmpty()) {
            columns += u", %1, %2"_s.arg(k.postAmountColumn, k.postPriceColumn);
            values += u", :a, :p"_s;
            p.insert(u"a"_s, M(f[2]).toVariant());
            p.insert(u"p"_s, M(f[3]).toVariant());
        }
        con.Execute(u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(k.lineTable, columns, values), p);
    }
    if (c.settled)
        con.Execute(u"INSERT INTO %1 (BillCode, SH, BusBillCode) VALUES ('S1', 1, 'D1')"_s.arg(k.settleLineTable));
}

// The steps ("R" review, "U" un-review of D1; "RX", "UX" of a number that
// is not there) on `con`: each outcome's result and text.
QStringList Post(TAdoConnection& con, TTradingKindId kind, const QStringList& steps)
{
    QStringList said;
    for (const QString& s : steps) {
        const QString code = s.endsWith(u'X') ? u"X9"_s : u"D1"_s;
        const TPostingOutcome r = s.startsWith(u'R') ? ReviewBill(con, TradingKind(kind), code, kReviewer)
                                                      : UnReviewBill(con, TradingKind(kind), code, kReviewer);
        said << u"%1 %2 %3"_s.arg(s).arg(int(r.result)).arg(r.message);
        if (con.InTransaction())
            said << u"left in a transaction"_s;
    }
    return said;
}

// What the postings touch: every goods' stock and cost (raw), the
// document's state and reviewer.
QStringList Snapshot(TAdoConnection& con, TTradingKindId kind)
{
    return QueryRows(con, u"SELECT SpCode, SpCount, SpCosPrice FROM ZlSpInfo ORDER BY SpCode"_s, true) +
           QueryRows(con, u"SELECT BillCode, IsSH, SHMan FROM %1 ORDER BY BillCode"_s.arg(TradingKind(kind).headerTable),
                     true);
}

} // namespace

class ServerPostingTest : public QObject {
    Q_OBJECT

    TServerOperators server_;
    std::unique_ptr<TAdoConnection> op_;

private Q_SLOTS:
    void initTestCase()
    {
        JXC_REQUIRE_PG();
        QString error;
        QVERIFY2(server_.Make(u"goodspost"_s, &error), qPrintable(error));
        server_.Add(u"rv"_s, kReviewer);
        op_ = server_.Login(u"rv"_s);
        for (const TTradingKind* k : DocumentKinds())
            QVERIFY(server_rights::PostsOnServer(*op_, k->headerTable));
    }
    void cleanupTestCase()
    {
        op_.reset();
        server_.Drop();
    }

    // Each row: the document, the steps, and a row the file account set's
    // result must hold (the rule itself, so that both engines agreeing on a
    // wrong figure does not pass).
    void postsAsOnFile_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("goods");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("settled");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("holds");
        const auto row = [](const char* name, TTradingKindId k, QStringList goods, QStringList lines,
                            QStringList steps, QString holds, bool settled = false) {
            QTest::newRow(name) << int(k) << goods << lines << settled << steps << holds;
        };
        // (1.0001 × 1 + 0.0002) ÷ 2 = 0.50015: the half goes to the even 0.5002.
        row("purchase, cost rounded half to even", tkPurchase, {u"G1 1 1.0001"_s}, {u"G1 1 0.0002 0.0002"_s},
            {u"R"_s}, u"G1 20000 5002"_s);
        // (1.0001 × 1 + 0) ÷ 2 = 0.50005: down to the even 0.5000.
        row("purchase, half down to even", tkPurchase, {u"G1 1 1.0001"_s}, {u"G1 1 0 0"_s}, {u"R"_s},
            u"G1 20000 5000"_s);
        row("purchase reviewed and un-reviewed", tkPurchase, {u"G1 3 1"_s}, {u"G1 7 10.0001 1.4286"_s},
            {u"R"_s, u"U"_s}, u"G1 30000 10000"_s);
        row("purchase onto none, onto a shortfall, twice the same goods", tkPurchase,
            {u"G1 0 5"_s, u"G3 -2 3.3333"_s}, {u"G1 2 3 1.5"_s, u"G3 5 10 2"_s, u"g1 1 0.3333 0.3333"_s}, {u"R"_s},
            u"G3 30000 20000"_s);
        row("purchase return to none, below none, to a negative cost", tkPurchaseReturn,
            {u"G1 2 1.5"_s, u"G2 1 1"_s, u"G3 4 1"_s}, {u"G1 2 3 1.5"_s, u"G2 3 3 1"_s, u"G3 1 10 10"_s},
            {u"R"_s, u"U"_s}, u"G3 40000 32500"_s);
        row("purchase return in part", tkPurchaseReturn, {u"G1 10 2.5"_s}, {u"G1 1.3 3.3333 2.5641"_s}, {u"R"_s},
            u"G1 87000 24904"_s);
        row("sale in part quantities", tkSale, {u"G1 10 2.5"_s, u"G2 0 0"_s}, {u"G1 4 12 3"_s, u"G2 0.0007 1 3"_s},
            {u"R"_s, u"U"_s, u"R"_s}, u"G2 -7 0"_s);
        row("sales return", tkSalesReturn, {u"G1 1 2.5"_s}, {u"G1 0.3333 1 3"_s}, {u"R"_s}, u"G1 13333 25000"_s);
        row("other stock-in, one goods in two letter cases", tkStockIn, {u"G1 2 1"_s},
            {u"g1 2.5 5.0001 2.0001"_s, u"G1 0.5 1 2"_s}, {u"R"_s, u"U"_s, u"R"_s}, u"G1 50000 16000"_s);
        row("other stock-out", tkStockOut, {u"G1 2 1"_s}, {u"G1 9 18 2"_s}, {u"R"_s}, u"G1 -70000 10000"_s);
        row("stocktaking up and down", tkStocktaking, {u"G1 10 2.5"_s, u"G2 1 1"_s}, {u"G1 -0.5"_s, u"G2 3"_s},
            {u"R"_s, u"U"_s, u"R"_s}, u"G1 95000 25000"_s);
        row("already in the state, or not there", tkSale, {u"G1 10 2.5"_s}, {u"G1 1 3 3"_s},
            {u"U"_s, u"R"_s, u"R"_s, u"RX"_s, u"UX"_s}, u"D1 1 "_s + kReviewer);
        row("goods no longer there", tkPurchase, {u"G1 1 1"_s}, {u"G1 1 1 1"_s, u"G9 2 2 1"_s}, {u"R"_s},
            u"G1 10000 10000"_s);
        row("beyond the stored range", tkPurchase, {u"G1 922337203685477.5807 1"_s}, {u"G1 0.0001 1 1"_s}, {u"R"_s},
            u"D1 0 null"_s);
        row("purchase paid", tkPurchase, {u"G1 1 1"_s}, {u"G1 1 3 3"_s}, {u"R"_s, u"U"_s}, u"G1 20000 20000"_s, true);
        row("sale received", tkSale, {u"G1 1 1"_s}, {u"G1 1 3 3"_s}, {u"R"_s, u"U"_s}, u"G1 0 10000"_s, true);
    }
    void postsAsOnFile()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, goods);
        QFETCH(QStringList, lines);
        QFETCH(bool, settled);
        QFETCH(QStringList, steps);
        QFETCH(QString, holds);
        const TCase c{TTradingKindId(kind), goods, lines, settled};

        EngineAccountSet file(u"goodspost_file"_s);
        TAdoConnection& sqlite = file.Open(u"sqlite"_s);
        Store(sqlite, c);
        const QStringList fileSaid = Post(sqlite, c.kind, steps);
        const QStringList fileRows = Snapshot(sqlite, c.kind);
        QVERIFY2(fileRows.contains(holds), qPrintable(fileRows.join(u" | ")));

        Store(server_.Owner(), c);
        QCOMPARE(Post(*op_, c.kind, steps), fileSaid);
        QCOMPARE(Snapshot(*op_, c.kind), fileRows);
    }

    // Whether the server posts the kind is asked once a connection: after
    // the first posting a review or un-review is the BEGIN, the server's
    // posting and the COMMIT, with no lookup beside the documents' locks;
    // a connection opened again asks again.
    void asksOnceAConnection()
    {
        Store(server_.Owner(), {tkPurchase, {u"G1 1 1"_s}, {u"G1 1 3 3"_s}});
        const std::unique_ptr<TAdoConnection> con = server_.Login(u"rv"_s);
        const auto statements = [&con](bool review) {
            const qint64 before = con->StatementCount();
            const TTradingKind& k = TradingKind(tkPurchase);
            const TPostingOutcome r = review ? ReviewBill(*con, k, u"D1"_s, kReviewer)
                                             : UnReviewBill(*con, k, u"D1"_s, kReviewer);
            return r.ok() ? con->StatementCount() - before : -1;
        };
        const qint64 first = statements(true);
        QCOMPARE(QList<qint64>({statements(false), statements(true), statements(false)}), QList<qint64>({3, 3, 3}));
        QVERIFY(first > 3);
        con->Open(con->Params());
        QCOMPARE(statements(true), first);
    }
};

JXC_TEST(ServerPostingTest)
} // namespace tst_ServerPostingTest
#include "tst_ServerPostingTest.moc"
