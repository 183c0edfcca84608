// The operation log of goods documents on a file account set: the row each
// save, edit, review, un-review and delete writes in its own transaction
// (its columns, and an edit's header fields and lines old → new), none for
// a change that was rolled back, and the rows of two workstations changing
// one document in the order they stored.
#include "core/OpLog.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "documents/TradingPosting.h"
#include "documents/TradingSave.h"
#include "support/Fixtures.h"
#include "support/StockBills.h"
#include "support/TestRegistry.h"

#include <QDate>
#include <QTest>
#include <memory>

namespace tst_DocumentLogTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

Money M(const char* text) { return Money::Parse(QString::fromLatin1(text)).value(); }

TTradingHeader header()
{
    TTradingHeader h;
    h.date = QDate(2026, 12, 17);
    h.handler = u"张三"_s;
    h.unitCode = u"K00001"_s;
    h.theUnit = u"客户甲"_s;
    h.billMoney = M("13.7");
    h.billQty = M("3");
    h.note = u"首批"_s;
    h.operMan = u"tester"_s;
    return h;
}

TTradingLine line(int sh, const QString& code, const char* qty, const char* price, const char* money)
{
    return TradingLine(sh, code, qty, price, money);
}

TStockLine stockLine(int sh, const QString& code, const char* qty)
{
    TStockLine l;
    l.sh = sh;
    l.spCode = code;
    l.spName = u"商品"_s + code;
    l.qty = M(qty);
    l.pdQty = M(qty);
    l.price = M("2");
    l.money = M("2").Mul(M(qty));
    return l;
}

void addGoods(TAdoConnection& con, const QStringList& codes)
{
    for (const QString& c : codes)
        con.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpCount, SpCosPrice) VALUES (:c, :c, :n, :p)"_s,
                    {{u"c"_s, c}, {u"n"_s, M("100").toVariant()}, {u"p"_s, M("1").toVariant()}});
}

QList<oplog::TLogRow> history(const TTradingKind& k, const QString& code)
{
    return oplog::History(dm->ADOCon, k.headerTable, code);
}

QStringList actions(const QList<oplog::TLogRow>& rows)
{
    QStringList out;
    for (const oplog::TLogRow& r : rows)
        out << r.action;
    return out;
}

// "field old→new" of each detail.
QStringList changes(const oplog::TLogRow& r)
{
    QStringList out;
    for (const TLogChange& c : r.details)
        out << u"%1 %2→%3"_s.arg(c.field, c.oldValue, c.newValue);
    return out;
}

qint64 logRows() { return dm->ADOCon.Scalar(u"SELECT COUNT(*) FROM SysLog"_s).toLongLong(); }

} // namespace

class DocumentLogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { fx_ = std::make_unique<FileAccountSet>(u"王五"_s); }
    void cleanup() { fx_.reset(); }

    void lifeOfADocument_data();
    void lifeOfADocument();
    void rolledBackWritesNone();
    void twoWorkstationsInStoringOrder();
    void detailsKeepTheirWidth();

private:
    std::unique_ptr<FileAccountSet> fx_;
};

void DocumentLogTest::lifeOfADocument_data()
{
    QTest::addColumn<int>("kind");
    for (TTradingKindId id : {tkSale, tkPurchase, tkStockIn, tkStocktaking})
        QTest::newRow(qPrintable(TradingKind(id).headerTable)) << int(id);
}

// Saved, edited (a header field, a line's quantity, a line added and one
// removed), reviewed, un-reviewed and deleted: one row each, oldest first,
// with the operator, the workstation, the summary and the details.
void DocumentLogTest::lifeOfADocument()
{
    QFETCH(int, kind);
    const TTradingKind& k = TradingKind(TTradingKindId(kind));
    const bool stock = k.id == tkStockIn || k.id == tkStocktaking;
    TAdoConnection& con = dm->ADOCon;
    addGoods(con, {u"S00001"_s, u"S00002"_s, u"S00003"_s});

    QString code;
    if (stock) {
        TStockHeader h;
        h.date = QDate(2026, 12, 17);
        h.handler = u"张三"_s;
        h.operMan = u"tester"_s;
        code = SaveNewStockBill(con, k, h, {stockLine(1, u"S00001"_s, "1"), stockLine(2, u"S00002"_s, "2")}).billCode;
        h.billCode = code;
        h.handler = u"李四"_s;
        QCOMPARE(SaveEditedStockBill(con, k, h, {stockLine(1, u"S00001"_s, "1.5"), stockLine(2, u"S00003"_s, "3")})
                     .result,
                 tsSaved);
    } else {
        code = SaveNewTradingBill(con, k, header(),
                                  {line(1, u"S00001"_s, "1", "2", "2"), line(2, u"S00002"_s, "2", "2", "4")})
                   .billCode;
        TTradingHeader h = header();
        h.billCode = code;
        h.handler = u"李四"_s;
        QCOMPARE(SaveEditedTradingBill(con, k, h,
                                       {line(1, u"S00001"_s, "1.5", "2", "3"), line(2, u"S00003"_s, "3", "2", "6")},
                                       {})
                     .result,
                 tsSaved);
    }
    QVERIFY(ReviewBill(con, k, code, u"王五"_s).ok());
    QVERIFY(UnReviewBill(con, k, code, u"王五"_s).ok());
    QVERIFY(DeleteBill(con, k, code).ok());

    const QList<oplog::TLogRow> rows = history(k, code);
    QCOMPARE(actions(rows), (QStringList{u"新增"_s, u"修改"_s, u"审核"_s, u"去审"_s, u"删除"_s}));
    for (const oplog::TLogRow& r : rows) {
        QCOMPARE(r.userName, u"王五"_s);
        QCOMPARE(r.kind, k.headerTable);
        QCOMPARE(r.key, code);
        QVERIFY(!r.host.isEmpty());
        QVERIFY(QDateTime::fromString(r.date, u"yyyy-MM-dd HH:mm:ss"_s).isValid());
        QCOMPARE(r.note, u"%1 %2 %3"_s.arg(r.action, oplog::KindName(k.headerTable), code));
        QVERIFY(r.note.size() <= 50);
    }
    QVERIFY(oplog::KindName(k.headerTable) != k.headerTable);
    const QString qty = k.id == tkStocktaking ? u"SpPdQty"_s : u"SpQty"_s;
    const QStringList edit = changes(rows.at(1));
    QVERIFY2(edit.contains(k.handlerColumn + u" 张三→李四"_s), qPrintable(edit.join(u" | "_s)));
    QVERIFY2(edit.contains(u"S00001:%1 1.0000→1.5000"_s.arg(qty)), qPrintable(edit.join(u" | "_s)));
    QVERIFY(edit.contains(u"S00003 →新增明细"_s));
    QVERIFY(edit.contains(u"S00002 删除明细→"_s));
    // Only what changed: the goods name and the date stayed.
    for (const QString& c : edit)
        QVERIFY2(!c.startsWith(u"dDate"_s) && !c.contains(u":SpName"_s), qPrintable(c));
    for (int i : {0, 2, 3, 4})
        QVERIFY(rows.at(i).details.isEmpty());
}

// A save or posting that stored nothing leaves no row: an edit of a
// reviewed document, a review whose goods are gone, an un-review of a
// settled sale, a delete of a reviewed document.
void DocumentLogTest::rolledBackWritesNone()
{
    TAdoConnection& con = dm->ADOCon;
    const TTradingKind& k = TradingKind(tkSale);
    addGoods(con, {u"S00001"_s});
    const QString code = SaveNewTradingBill(con, k, header(), {line(1, u"S00001"_s, "1", "2", "2")}).billCode;
    con.Execute(u"DELETE FROM ZlSpInfo"_s);
    QCOMPARE(ReviewBill(con, k, code, u"王五"_s).result, prFailed);
    QCOMPARE(actions(history(k, code)), QStringList{u"新增"_s});

    addGoods(con, {u"S00001"_s});
    QVERIFY(ReviewBill(con, k, code, u"王五"_s).ok());
    const qint64 before = logRows();
    TTradingHeader h = header();
    h.billCode = code;
    h.handler = u"李四"_s;
    QCOMPARE(SaveEditedTradingBill(con, k, h, {line(1, u"S00001"_s, "5", "2", "10")}, {}).result, tsReviewed);
    QCOMPARE(DeleteBill(con, k, code).result, prAlreadyReviewed);
    con.Execute(u"INSERT INTO SXSK_2 (BillCode, SH, BusBillCode) VALUES ('SK.1', 1, :c)"_s, {{u"c"_s, code}});
    QCOMPARE(UnReviewBill(con, k, code, u"王五"_s).result, prSettled);
    QCOMPARE(logRows(), before);
}

// Two workstations, each its own connection to one file, edit the same
// draft one after the other: two rows, in the order they stored, each
// with its operator and what it changed.
void DocumentLogTest::twoWorkstationsInStoringOrder()
{
    const TTradingKind& k = TradingKind(tkSale);
    addGoods(dm->ADOCon, {u"S00001"_s});
    const QString code =
        SaveNewTradingBill(dm->ADOCon, k, header(), {line(1, u"S00001"_s, "1", "2", "2")}).billCode;
    TAdoConnection other(u"second-workstation"_s);
    other.Open(dm->ADOCon.Params());
    TTradingHeader h = header();
    h.billCode = code;
    CurUserName = u"甲"_s;
    QCOMPARE(SaveEditedTradingBill(other, k, h, {line(1, u"S00001"_s, "2", "2", "4")}, {}).result, tsSaved);
    CurUserName = u"乙"_s;
    QCOMPARE(SaveEditedTradingBill(dm->ADOCon, k, h, {line(1, u"S00001"_s, "3", "2", "6")}, {}).result, tsSaved);
    other.Close();

    const QList<oplog::TLogRow> rows = history(k, code);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(1).userName, u"甲"_s);
    QCOMPARE(changes(rows.at(1)), (QStringList{u"S00001:SpQty 1.0000→2.0000"_s, u"S00001:SpMoney 2.0000→4.0000"_s}));
    QCOMPARE(rows.at(2).userName, u"乙"_s);
    QCOMPARE(changes(rows.at(2)), (QStringList{u"S00001:SpQty 2.0000→3.0000"_s, u"S00001:SpMoney 4.0000→6.0000"_s}));
}

// An edit of many lines keeps the details within the column: what does
// not fit is counted in a last item, and the row is written.
void DocumentLogTest::detailsKeepTheirWidth()
{
    QList<TLogChange> many;
    for (int i = 0; i < 2000; ++i)
        many << TLogChange{u"S%1:SpQty"_s.arg(i, 5, 10, QChar(u'0')), u"1.0000"_s, u"2.0000"_s};
    const QString json = oplog::DetailJson(many);
    QVERIFY(json.size() <= 20000);
    const QList<TLogChange> back = oplog::ParseDetail(json);
    QVERIFY(back.size() > 100 && back.size() < many.size());
    QCOMPARE(back.first(), many.first());
    QVERIFY(back.last().newValue.contains(QString::number(many.size() - back.size() + 1)));
    oplog::Write(dm->ADOCon, LogEntry(u"SXCH"_s, u"SX.1"_s, u"修改"_s, many));
    QCOMPARE(oplog::History(dm->ADOCon, u"SXCH"_s, u"SX.1"_s).value(0).details, back);
}

JXC_TEST(DocumentLogTest)

} // namespace tst_DocumentLogTest
#include "tst_DocumentLogTest.moc"
