// Storing goods documents: a new document with its number drawn in the
// save's transaction and its exact line values (the trading kinds and the
// stock kinds with their own header and line columns), a changed draft of
// each kind with added, changed, deleted and blanked lines (only the saved
// lines are stored and reviewed), an edit refused once the document is
// reviewed, the stock grid's rows that become lines, two workstations
// saving under the same proposed number at once, the statements of a save
// and a review, which do not grow with the lines, the engine errors known
// as a unique key's refusal, and the number drawn again only on those.
#include "core/db/TTransaction.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "documents/TradingPosting.h"
#include "documents/TradingSave.h"
#include "framework/BillInputRules.h"
#include "support/EngineRows.h"
#include "support/Fixtures.h"
#include "support/StockBills.h"
#include "support/TestRegistry.h"

#include <QDate>
#include <QScopeGuard>
#include <QTest>
#include <atomic>
#include <memory>
#include <thread>
#include <tuple>

namespace tst_TradingSaveTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

Money M(const char* text) { return Money::Parse(QString::fromLatin1(text)).value(); }

TTradingHeader header()
{
    TTradingHeader h;
    h.date = QDate(2026, 3, 14);
    h.handler = u"张三"_s;
    h.unitCode = u"K00001"_s;
    h.theUnit = u"供应商甲"_s;
    h.unitAddr = u"北京路1号"_s;
    h.moneyType = u"现金"_s;
    h.billMoney = M("13.70");
    h.billQty = M("3");
    h.notGetMoney = M("0.7");
    h.note = u"首批"_s;
    h.fpCode = u"FP01"_s;
    h.operMan = u"tester"_s;
    return h;
}

TTradingLine line(int sh, const QString& code, const char* qty, const char* price, const char* money)
{
    return TradingLine(sh, code, qty, price, money);
}

QString today() { return QDate::currentDate().toString(u"yyyyMMdd"_s); }

TStockHeader stockHeader()
{
    TStockHeader h;
    h.date = QDate(2026, 3, 14);
    h.handler = u" 张三 "_s;
    h.note = u"月初"_s;
    h.remark = u"仓库甲 "_s;
    h.inOutType = u"赠品"_s;
    h.billMoney = M("12.3457");
    h.billQty = M("3.5");
    h.operMan = u"tester"_s;
    return h;
}

// Stock-in and stock-out: qty price money; stocktaking: counted book difference.
TStockLine stockLine(const TTradingKind& k, int sh, const QString& code, const char* a, const char* b, const char* c)
{
    TStockLine l;
    l.sh = sh;
    l.spCode = code;
    l.spName = u"商品"_s + code;
    l.spDw = u"个"_s;
    l.note = u"备注"_s + code;
    if (k.id == tkStocktaking) {
        l.pdQty = M(a);
        l.sysQty = M(b);
        l.qty = M(c);
    } else {
        l.qty = M(a);
        l.price = M(b);
        l.money = M(c);
    }
    return l;
}

// "SH:SpCode:SpName:three values:SpNote" of the stored lines of a stock
// document (stock-in, stock-out: SpQty SpPrice SpMoney; stocktaking:
// SpPdQty SpSysQty SpQty).
QStringList storedStockLines(TAdoConnection& con, const TTradingKind& k, const QString& code)
{
    const QString values = k.id == tkStocktaking ? u"SpPdQty, SpSysQty, SpQty"_s : u"SpQty, SpPrice, SpMoney"_s;
    QStringList out;
    QSqlQuery q = con.Exec(u"SELECT SH, SpCode, SpName, %1, SpNote FROM %2 WHERE BillCode=:c ORDER BY SH"_s.arg(
                               values, k.lineTable),
                           {{u"c"_s, code}});
    while (q.next())
        out << u"%1:%2:%3:%4 %5 %6:%7"_s.arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                             Money::fromVariant(q.value(3)).ToString(),
                                             Money::fromVariant(q.value(4)).ToString(),
                                             Money::fromVariant(q.value(5)).ToString(), q.value(6).toString());
    return out;
}

void addStockKinds()
{
    QTest::addColumn<int>("kind");
    for (TTradingKindId id : {tkStockIn, tkStockOut, tkStocktaking})
        QTest::newRow(qPrintable(TradingKind(id).headerTable)) << int(id);
}

// "SH:SpCode:SpQty:SpMoney" of the stored lines of a number.
QStringList storedLines(TAdoConnection& con, const QString& code, const QString& lineTable = u"CKJH_2"_s)
{
    QStringList out;
    QSqlQuery q = con.Exec(u"SELECT SH, SpCode, SpQty, SpMoney FROM %1 WHERE BillCode=:c ORDER BY SH"_s.arg(lineTable),
                           {{u"c"_s, code}});
    while (q.next())
        out << u"%1:%2:%3:%4"_s.arg(q.value(0).toString(), q.value(1).toString(),
                                     Money::fromVariant(q.value(2)).ToString(),
                                     Money::fromVariant(q.value(3)).ToString());
    return out;
}

} // namespace

class TradingSaveTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void newDocument();
    void editedDraft_data();
    void editedDraft();
    void editRefusedOnceReviewed();
    void newStockDocument_data();
    void newStockDocument();
    void editedStockDraft_data();
    void editedStockDraft();
    void stockLinesFromGrid_data();
    void stockLinesFromGrid();
    void concurrentSameNumberOnServer_data();
    void concurrentSameNumberOnServer();
    void statementsIndependentOfLines_data();
    void statementsIndependentOfLines();
    void uniqueViolation_data();
    void uniqueViolation();
    void storeUnderNewNumber_data();
    void storeUnderNewNumber();

private:
    std::unique_ptr<FileAccountSet> fx_;
};

void TradingSaveTest::init() { fx_ = std::make_unique<FileAccountSet>(QString()); }

void TradingSaveTest::cleanup() { fx_.reset(); }

void TradingSaveTest::newDocument()
{
    const TTradingKind& k = TradingKind(tkPurchase);
    TTradingHeader h = header();
    h.billCode = u"JH.19990101-00009"_s; // a stale proposal is not what is stored
    const TTradingSaveOutcome first = SaveNewTradingBill(
        dm->ADOCon, k, h, {line(1, u"S00001"_s, "1.2345", "3.3333", "4.11"), line(3, u"S00002"_s, "2", "4.8", "9.6")});
    QCOMPARE(first.result, tsSaved);
    QCOMPARE(first.billCode, u"JH."_s + today() + u"-00001"_s);
    const TTradingSaveOutcome second = SaveNewTradingBill(dm->ADOCon, k, header(), {});
    QCOMPARE(second.billCode, u"JH."_s + today() + u"-00002"_s);

    TRecordSet rs;
    rs.Open(dm->ADOCon, u"SELECT * FROM CKJH WHERE BillCode=:c"_s, {{u"c"_s, first.billCode}});
    QCOMPARE(rs.RecordCount(), 1);
    QCOMPARE(rs.FieldByName(u"dDate"_s).AsDate(), QDate(2026, 3, 14));
    QCOMPARE(rs.FieldByName(u"JhMan"_s).AsString(), u"张三"_s);
    QCOMPARE(rs.FieldByName(u"TheUnit"_s).AsString(), u"供应商甲"_s);
    QCOMPARE(rs.FieldByName(u"BillMoney"_s).AsMoney(), M("13.7"));
    QCOMPARE(rs.FieldByName(u"NotGetMoney"_s).AsMoney(), M("0.7"));
    QCOMPARE(rs.FieldByName(u"GetedMoney"_s).AsMoney(), Money());
    QCOMPARE(rs.FieldByName(u"JhNote"_s).AsString(), u"首批"_s);
    QVERIFY(rs.FieldByName(u"IsFp"_s).AsBoolean());
    QVERIFY(!rs.FieldByName(u"IsSH"_s).AsBoolean());
    QVERIFY(rs.FieldByName(u"InputDate"_s).AsDateTime().isValid());
    // The lines keep their four-place values and their own line numbers.
    QCOMPARE(storedLines(dm->ADOCon, first.billCode),
             (QStringList{u"1:S00001:1.2345:4.11"_s, u"3:S00002:2:9.6"_s}));
    QVERIFY(storedLines(dm->ADOCon, second.billCode).isEmpty());
}

void TradingSaveTest::editedDraft_data()
{
    QTest::addColumn<int>("kind");
    for (const TTradingKind* k : TradingKinds())
        QTest::newRow(qPrintable(k->headerTable)) << int(k->id);
}

void TradingSaveTest::editedDraft()
{
    QFETCH(int, kind);
    const TTradingKind& k = TradingKind(TTradingKindId(kind));
    for (const char* g : {"S00001", "S00002", "S00003", "S00004"})
        dm->ADOCon.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpCount, SpCosPrice) VALUES (:c, :c, :n, :p)"_s,
                           {{u"c"_s, QString::fromLatin1(g)}, {u"n"_s, M("100").toVariant()},
                            {u"p"_s, M("1").toVariant()}});
    const QString code =
        SaveNewTradingBill(dm->ADOCon, k, header(),
                           {line(1, u"S00001"_s, "1", "1", "1"), line(2, u"S00002"_s, "2", "2", "4"),
                            line(3, u"S00003"_s, "3", "3", "9")})
            .billCode;
    TTradingHeader h = header();
    h.billCode = code;
    h.handler = u"李四"_s;
    h.fpCode = u"  "_s;
    h.billMoney = M("30.5");
    // Line 2 deleted in the window (and named so), line 3 blanked (not
    // named): neither is among the lines saved.
    const TTradingSaveOutcome r = SaveEditedTradingBill(
        dm->ADOCon, k, h, {line(1, u"S00001"_s, "1.5", "1", "1.5"), line(4, u"S00004"_s, "4", "4", "16")}, {2});
    QCOMPARE(r.result, tsSaved);
    QCOMPARE(storedLines(dm->ADOCon, code, k.lineTable), (QStringList{u"1:S00001:1.5:1.5"_s, u"4:S00004:4:16"_s}));
    TRecordSet rs;
    rs.Open(dm->ADOCon, u"SELECT * FROM %1 WHERE BillCode=:c"_s.arg(k.headerTable), {{u"c"_s, code}});
    QCOMPARE(rs.FieldByName(k.handlerColumn).AsString(), u"李四"_s);
    QCOMPARE(rs.FieldByName(u"BillMoney"_s).AsMoney(), M("30.5"));
    QVERIFY(!rs.FieldByName(u"IsFp"_s).AsBoolean());
    QCOMPARE(rs.FieldByName(u"FpCode"_s).AsString(), QString());

    // The review moves what the header adds up: the saved lines only.
    QVERIFY(ReviewBill(dm->ADOCon, k, code, u"审核人"_s).ok());
    const auto stock = [&](const char* g) {
        return Money::fromVariant(dm->ADOCon.Scalar(u"SELECT SpCount FROM ZlSpInfo WHERE SpCode=:c"_s,
                                                    {{u"c"_s, QString::fromLatin1(g)}}));
    };
    QCOMPARE(stock("S00001"), M("100") + (k.stockSign > 0 ? M("1.5") : -M("1.5")));
    QCOMPARE(stock("S00002"), M("100"));
    QCOMPARE(stock("S00003"), M("100"));
    QCOMPARE(stock("S00004"), M("100") + (k.stockSign > 0 ? M("4") : -M("4")));
}

void TradingSaveTest::editRefusedOnceReviewed()
{
    const TTradingKind& k = TradingKind(tkPurchase);
    const QString code = SaveNewTradingBill(dm->ADOCon, k, header(), {line(1, u"S00001"_s, "1", "1", "1")}).billCode;
    // Another workstation reviews it while the window is open.
    dm->ADOCon.Execute(u"UPDATE CKJH SET IsSH=1 WHERE BillCode=:c"_s, {{u"c"_s, code}});
    TTradingHeader h = header();
    h.billCode = code;
    h.handler = u"李四"_s;
    const TTradingSaveOutcome r =
        SaveEditedTradingBill(dm->ADOCon, k, h, {line(1, u"S00001"_s, "9", "9", "81")}, {1});
    QCOMPARE(r.result, tsReviewed);
    QCOMPARE(storedLines(dm->ADOCon, code), QStringList{u"1:S00001:1:1"_s});
    QCOMPARE(dm->ADOCon.Scalar(u"SELECT JhMan FROM CKJH WHERE BillCode=:c"_s, {{u"c"_s, code}}).toString(),
             u"张三"_s);
    QVERIFY(!dm->ADOCon.InTransaction());

    h.billCode = u"JH.19990101-00001"_s;
    QCOMPARE(SaveEditedTradingBill(dm->ADOCon, k, h, {}, {}).result, tsMissing);
}

void TradingSaveTest::newStockDocument_data() { addStockKinds(); }

// A stock document goes in with its kind's header columns (stocktaking
// without type and totals) and its lines' exact values, under the kind's
// prefix, the date and the next serial.
void TradingSaveTest::newStockDocument()
{
    QFETCH(int, kind);
    const TTradingKind& k = TradingKind(TTradingKindId(kind));
    TStockHeader h = stockHeader();
    h.billCode = k.numberPrefix + u"19990101-00009"_s; // a stale proposal is not what is stored
    TStockLine quoted = stockLine(k, 3, u"S00002"_s, "2", "0", "0.0001");
    quoted.spName = u"引号\"反斜杠\\"_s;
    quoted.note.clear();
    const TTradingSaveOutcome first = SaveNewStockBill(
        dm->ADOCon, k, h, {stockLine(k, 1, u"S00001"_s, "1.2345", "3.3333", "-4.1151"), quoted});
    QCOMPARE(first.result, tsSaved);
    QCOMPARE(first.billCode, k.numberPrefix + today() + u"-00001"_s);
    const TTradingSaveOutcome second = SaveNewStockBill(dm->ADOCon, k, stockHeader(), {});
    QCOMPARE(second.billCode, k.numberPrefix + today() + u"-00002"_s);

    TRecordSet rs;
    rs.Open(dm->ADOCon, u"SELECT * FROM %1 WHERE BillCode=:c"_s.arg(k.headerTable), {{u"c"_s, first.billCode}});
    QCOMPARE(rs.RecordCount(), 1);
    QCOMPARE(rs.FieldByName(u"dDate"_s).AsDate(), QDate(2026, 3, 14));
    QCOMPARE(rs.FieldByName(k.handlerColumn).AsString(), u"张三"_s);
    QCOMPARE(rs.FieldByName(k.noteColumn).AsString(), u"月初"_s);
    QCOMPARE(rs.FieldByName(k.remarkColumn).AsString(), u"仓库甲"_s);
    QCOMPARE(rs.FieldByName(u"OperMan"_s).AsString(), u"tester"_s);
    QVERIFY(!rs.FieldByName(u"IsSH"_s).AsBoolean());
    QVERIFY(rs.FieldByName(u"InputDate"_s).AsDateTime().isValid());
    QCOMPARE(k.hasInOutType, k.id != tkStocktaking);
    QCOMPARE(k.hasTotals, k.id != tkStocktaking);
    if (k.hasInOutType)
        QCOMPARE(rs.FieldByName(u"InOutType"_s).AsString(), u"赠品"_s);
    if (k.hasTotals) {
        QCOMPARE(rs.FieldByName(u"BillMoney"_s).AsMoney(), M("12.3457"));
        QCOMPARE(rs.FieldByName(u"BillQty"_s).AsMoney(), M("3.5"));
    }
    rs.Close();
    QCOMPARE(storedStockLines(dm->ADOCon, k, first.billCode),
             (QStringList{u"1:S00001:商品S00001:1.2345 3.3333 -4.1151:备注S00001"_s,
                          u"3:S00002:引号\"反斜杠\\:2 0 0.0001:"_s}));
    QVERIFY(storedStockLines(dm->ADOCon, k, second.billCode).isEmpty());
}

void TradingSaveTest::editedStockDraft_data() { addStockKinds(); }

// A changed stock draft: its header and exactly the window's lines; once
// reviewed on another workstation, an edit stores nothing.
void TradingSaveTest::editedStockDraft()
{
    QFETCH(int, kind);
    const TTradingKind& k = TradingKind(TTradingKindId(kind));
    const QString code = SaveNewStockBill(dm->ADOCon, k, stockHeader(),
                                          {stockLine(k, 1, u"S00001"_s, "1", "1", "1"),
                                           stockLine(k, 2, u"S00002"_s, "2", "2", "4"),
                                           stockLine(k, 3, u"S00003"_s, "3", "3", "9")})
                             .billCode;
    // A state left empty counts as a draft, as for the review and the delete.
    dm->ADOCon.Execute(u"UPDATE %1 SET IsSH=NULL WHERE BillCode=:c"_s.arg(k.headerTable), {{u"c"_s, code}});
    TStockHeader h = stockHeader();
    h.billCode = code;
    h.handler = u"李四"_s;
    h.remark = u"改过"_s;
    h.inOutType = u"其它"_s;
    h.billMoney = M("7.5");
    TTradingSaveOutcome r = SaveEditedStockBill(dm->ADOCon, k, h,
                                                {stockLine(k, 1, u"S00001"_s, "1.5", "1", "1.5"),
                                                 stockLine(k, 4, u"S00004"_s, "4", "4", "-16")});
    QCOMPARE(r.result, tsSaved);
    const QStringList edited{u"1:S00001:商品S00001:1.5 1 1.5:备注S00001"_s,
                             u"4:S00004:商品S00004:4 4 -16:备注S00004"_s};
    QCOMPARE(storedStockLines(dm->ADOCon, k, code), edited);
    const auto column = [&](const QString& c) {
        return dm->ADOCon.Scalar(u"SELECT %1 FROM %2 WHERE BillCode=:c"_s.arg(c, k.headerTable), {{u"c"_s, code}});
    };
    QCOMPARE(column(k.handlerColumn).toString(), u"李四"_s);
    QCOMPARE(column(k.remarkColumn).toString(), u"改过"_s);
    if (k.hasInOutType)
        QCOMPARE(column(u"InOutType"_s).toString(), u"其它"_s);
    if (k.hasTotals)
        QCOMPARE(Money::fromVariant(column(u"BillMoney"_s)), M("7.5"));

    // Another workstation reviews it while the window is open.
    dm->ADOCon.Execute(u"UPDATE %1 SET IsSH=1 WHERE BillCode=:c"_s.arg(k.headerTable), {{u"c"_s, code}});
    h.handler = u"王五"_s;
    r = SaveEditedStockBill(dm->ADOCon, k, h, {stockLine(k, 1, u"S00009"_s, "9", "9", "81")});
    QCOMPARE(r.result, tsReviewed);
    QCOMPARE(storedStockLines(dm->ADOCon, k, code), edited);
    QCOMPARE(column(k.handlerColumn).toString(), u"李四"_s);
    QVERIFY(!dm->ADOCon.InTransaction());

    h.billCode = k.numberPrefix + u"19990101-00001"_s;
    QCOMPARE(SaveEditedStockBill(dm->ADOCon, k, h, {}).result, tsMissing);
}

void TradingSaveTest::stockLinesFromGrid_data() { addStockKinds(); }

// The rows that become lines (stock-in and stock-out: code and quantity
// filled; stocktaking: code and difference filled), with the exact values
// behind the cells whatever the display format shows.
void TradingSaveTest::stockLinesFromGrid()
{
    QFETCH(int, kind);
    const TTradingKind& k = TradingKind(TTradingKindId(kind));
    namespace C = StockCol;
    TBillGridData g(10, 101);
    g.NumberRows();
    // Row 1: every value kept behind a rounded text.
    g.SetCells(C::Code, 1, u" S00001 "_s);
    g.SetCells(C::Name, 1, u" 商品一 "_s);
    g.SetCells(C::Dw, 1, u"个"_s);
    g.SetValue(C::Qty, 1, M("1.2345"), u"0."_s);
    g.SetValue(C::Price, 1, M("3.3333"), u"0.00"_s);
    g.SetValue(C::Amount, 1, M("1.6"), u"0."_s);
    g.SetCells(C::Note, 1, u" 甲 "_s);
    QCOMPARE(g.Cells(C::Amount, 1), u"2"_s);
    // Row 2: no code.
    g.SetCells(C::Qty, 2, u"5"_s);
    g.SetCells(C::Amount, 2, u"5"_s);
    // Row 3: code and the last of the three only (a stocktaking line).
    g.SetCells(C::Code, 3, u"S00003"_s);
    g.SetCells(C::Amount, 3, u"-2"_s);
    // Row 4: code and the first of the three only, typed (a stock-in or stock-out line).
    g.SetCells(C::Code, 4, u"S00004"_s);
    g.SetCells(C::Qty, 4, u" 2.5 "_s);
    // Row 5: a blank code.
    g.SetCells(C::Code, 5, u"  "_s);
    g.SetCells(C::Qty, 5, u"1"_s);
    g.SetCells(C::Amount, 5, u"1"_s);

    QStringList got;
    for (const TStockLine& l : StockLinesFromGrid(k, g)) {
        const bool taking = k.id == tkStocktaking;
        got << u"%1:%2:%3:%4:%5 %6 %7:%8"_s.arg(l.sh)
                   .arg(l.spCode, l.spName, l.spDw)
                   .arg((taking ? l.pdQty : l.qty).ToString(), (taking ? l.sysQty : l.price).ToString(),
                        (taking ? l.qty : l.money).ToString(), l.note);
    }
    if (k.id == tkStocktaking)
        QCOMPARE(got, (QStringList{u"1:S00001:商品一:个:1.2345 3.3333 1.6:甲"_s, u"3:S00003:::0 0 -2:"_s}));
    else
        QCOMPARE(got, (QStringList{u"1:S00001:商品一:个:1.2345 3.3333 1.6:甲"_s, u"4:S00004:::2.5 0 0:"_s}));
}

void TradingSaveTest::concurrentSameNumberOnServer_data()
{
    QTest::addColumn<int>("kind");
    for (TTradingKindId id : {tkPurchase, tkStockIn, tkStocktaking})
        QTest::newRow(qPrintable(TradingKind(id).headerTable)) << int(id);
}

void TradingSaveTest::concurrentSameNumberOnServer()
{
    JXC_REQUIRE_PG();
    QFETCH(int, kind);
    const TTradingKind& k = TradingKind(TTradingKindId(kind));
    const QString db = PgServer::CreateDatabase(u"jxc_tradingsave"_s);
    auto drop = qScopeGuard([&db] { PgServer::DropDatabase(db); });

    QString codeA, codeB, errorB;
    {
        // Workstation A draws the number and stores its document, not yet committed.
        TAdoConnection a(u"tradingsave_a"_s);
        a.Open(PgServer::Params(db));
        TTransaction txA(a);
        codeA = dm->GetBillCode(a, k.headerTable, u"BillCode"_s, k.numberPrefix);
        a.Execute(u"INSERT INTO %1 (BillCode, %2, IsSH) VALUES (:c, 'A', 0)"_s.arg(k.headerTable, k.handlerColumn),
                  {{u"c"_s, codeA}});
        a.Execute(u"INSERT INTO %1 (BillCode, SH, SpCode) VALUES (:c, 1, 'SA')"_s.arg(k.lineTable), {{u"c"_s, codeA}});

        // Workstation B saves meanwhile: it draws the same number and waits
        // on the unique key until A commits.
        std::atomic<bool> done{false};
        std::thread b([&] {
            try {
                TAdoConnection con(u"tradingsave_b"_s);
                con.Open(PgServer::Params(db));
                if (k.trading) {
                    TTradingHeader h = header();
                    h.handler = u"B"_s;
                    codeB = SaveNewTradingBill(con, k, h, {line(1, u"SB"_s, "2", "3", "6")}).billCode;
                } else {
                    TStockHeader h = stockHeader();
                    h.handler = u"B"_s;
                    codeB = SaveNewStockBill(con, k, h, {stockLine(k, 1, u"SB"_s, "2", "3", "6")}).billCode;
                }
            } catch (const std::exception& e) {
                errorB = QString::fromUtf8(e.what());
            }
            done = true;
        });
        QTest::qWait(800);
        const bool bWaited = !done;
        txA.Commit();
        b.join();
        QVERIFY(bWaited);
    }
    QVERIFY2(errorB.isEmpty(), qPrintable(errorB));
    QCOMPARE(codeA, k.numberPrefix + today() + u"-00001"_s);
    QCOMPARE(codeB, k.numberPrefix + today() + u"-00002"_s);

    TAdoConnection check(u"tradingsave_check"_s);
    check.Open(PgServer::Params(db));
    QCOMPARE(check.Scalar(u"SELECT %1 FROM %2 WHERE BillCode=:c"_s.arg(k.handlerColumn, k.headerTable),
                          {{u"c"_s, codeB}})
                 .toString(),
             u"B"_s);
    QCOMPARE(check.Scalar(u"SELECT COUNT(*) FROM %1"_s.arg(k.headerTable)).toInt(), 2);
    const auto goodsOf = [&](const QString& code) {
        QStringList out;
        QSqlQuery q = check.Exec(u"SELECT SpCode FROM %1 WHERE BillCode=:c ORDER BY SH"_s.arg(k.lineTable),
                                 {{u"c"_s, code}});
        while (q.next())
            out << q.value(0).toString();
        return out;
    };
    QCOMPARE(goodsOf(codeA), QStringList{u"SA"_s});
    QCOMPARE(goodsOf(codeB), QStringList{u"SB"_s});
}

void TradingSaveTest::statementsIndependentOfLines_data()
{
    AddEngineRows();
}

// Saving, changing, reviewing and un-reviewing a purchase of 5 and of 50
// lines (each its own goods) take the same number of statements.
void TradingSaveTest::statementsIndependentOfLines()
{
    QFETCH(QString, engine);
    std::unique_ptr<TAdoConnection> server;
    QString db;
    auto drop = qScopeGuard([&] {
        server.reset();
        if (!db.isEmpty())
            PgServer::DropDatabase(db);
    });
    if (engine == u"pg"_s) {
        JXC_REQUIRE_PG();
        db = PgServer::CreateDatabase(u"jxc_statements"_s);
        server = std::make_unique<TAdoConnection>(u"statements"_s);
        server->Open(PgServer::Params(db));
    }
    TAdoConnection& con = server ? *server : dm->ADOCon;
    const TTradingKind& k = TradingKind(tkPurchase);
    for (int i = 1; i <= 50; ++i)
        con.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpCount, SpCosPrice) VALUES (:c, :c, :n, :p)"_s,
                    {{u"c"_s, u"G%1"_s.arg(i, 3, 10, QChar(u'0'))}, {u"n"_s, M("10").toVariant()},
                     {u"p"_s, M("2").toVariant()}});

    const auto statements = [&](int lineCount) {
        QList<TTradingLine> lines;
        for (int i = 1; i <= lineCount; ++i)
            lines << line(i, u"G%1"_s.arg(i, 3, 10, QChar(u'0')), "1", "3", "3");
        QList<qint64> counts;
        qint64 before = con.StatementCount();
        TTradingHeader h = header();
        h.billCode = SaveNewTradingBill(con, k, h, lines).billCode;
        counts << con.StatementCount() - before;
        before = con.StatementCount();
        lines.removeLast();
        if (SaveEditedTradingBill(con, k, h, lines, {}).result != tsSaved)
            return QList<qint64>{-1};
        counts << con.StatementCount() - before;
        before = con.StatementCount();
        if (!ReviewBill(con, k, h.billCode, u"u"_s).ok())
            return QList<qint64>{-2};
        counts << con.StatementCount() - before;
        before = con.StatementCount();
        if (!UnReviewBill(con, k, h.billCode, u"u"_s).ok())
            return QList<qint64>{-3};
        counts << con.StatementCount() - before;
        return counts;
    };
    // The first posting on a connection asks once whether the server posts
    // the kind itself.
    QCOMPARE(statements(1).size(), 4);
    const QList<qint64> few = statements(5);
    QCOMPARE(few.size(), 4);
    QCOMPARE(statements(50), few);
    // The review moved every goods: the 50-line document's review and
    // un-review left the stock as it was.
    QCOMPARE(Money::fromVariant(con.Scalar(u"SELECT SUM(SpCount) FROM ZlSpInfo"_s)), M("500"));
}

namespace {

// The connection of a test row: the file account set of the fixture, or a
// fresh server database.
struct EngineConnection {
    std::unique_ptr<TAdoConnection> server;
    QString db;
    TAdoConnection* con = nullptr;
    explicit EngineConnection(const QString& engine)
    {
        if (engine == u"pg"_s) {
            db = PgServer::CreateDatabase(u"jxc_unique"_s);
            server = std::make_unique<TAdoConnection>(u"unique"_s);
            server->Open(PgServer::Params(db));
            con = server.get();
        } else {
            con = &dm->ADOCon;
        }
    }
    ~EngineConnection()
    {
        server.reset();
        if (!db.isEmpty())
            PgServer::DropDatabase(db);
    }
};

} // namespace

void TradingSaveTest::uniqueViolation_data()
{
    AddEngineColumn();
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("unique");
    const QList<std::tuple<const char*, QString, bool>> cases{
        {"same number", u"INSERT INTO CKJH (BillCode) VALUES ('JH.1')"_s, true},
        {"number in other letter case", u"INSERT INTO CKJH (BillCode) VALUES ('jh.1')"_s, true},
        {"key over two columns", u"INSERT INTO ZlUserModule (UserCode, MainKey) VALUES ('U1', 7)"_s, true},
        {"empty where a value is required", u"INSERT INTO must_have (a) VALUES (NULL)"_s, false},
        {"no such table", u"INSERT INTO NoSuchTable (BillCode) VALUES ('JH.1')"_s, false},
    };
    for (const QString& engine : Engines())
        for (const auto& [name, sql, unique] : cases)
            EngineRow(engine, name) << sql << unique;
}

// The kind comes from the engine's code: a refused duplicate is a unique
// violation, another refusal (also another constraint) is not.
void TradingSaveTest::uniqueViolation()
{
    QFETCH(QString, engine);
    QFETCH(QString, sql);
    QFETCH(bool, unique);
    if (engine == u"pg"_s)
        JXC_REQUIRE_PG();
    EngineConnection e(engine);
    TAdoConnection& con = *e.con;
    con.Execute(u"INSERT INTO CKJH (BillCode) VALUES ('JH.1')"_s);
    con.Execute(u"INSERT INTO ZlUserModule (UserCode, MainKey) VALUES ('U1', 7)"_s);
    con.Execute(u"CREATE TEMP TABLE must_have (a INTEGER NOT NULL)"_s);
    try {
        con.Execute(sql);
        QFAIL("the statement was not refused");
    } catch (const EDatabaseError& err) {
        QVERIFY2(err.IsUniqueViolation() == unique, qPrintable(err.NativeCode() + u' ' + err.Message()));
        QVERIFY(!err.NativeCode().isEmpty());
    }
}

void TradingSaveTest::storeUnderNewNumber_data()
{
    AddEngineColumn();
    QTest::addColumn<QString>("failure"); // the statement that fails in the first `failing` attempts
    QTest::addColumn<int>("failing");
    QTest::addColumn<int>("attempts");
    QTest::addColumn<bool>("stored");
    const QString clash = u"INSERT INTO ZlSpInfo (SpCode) VALUES ('G1')"_s;
    const QString other = u"INSERT INTO NoSuchTable (SpCode) VALUES ('G1')"_s;
    for (const QString& e : Engines()) {
        EngineRow(e, "clash once") << clash << 1 << 2 << true;
        EngineRow(e, "clash every time") << clash << 100 << int(Tdm::StoreNumberAttempts) << false;
        EngineRow(e, "other failure") << other << 100 << 1 << false;
    }
}

// Only a unique key's refusal draws the number again, a bounded number of
// times; every failed attempt leaves nothing behind.
void TradingSaveTest::storeUnderNewNumber()
{
    QFETCH(QString, engine);
    QFETCH(QString, failure);
    QFETCH(int, failing);
    QFETCH(int, attempts);
    QFETCH(bool, stored);
    if (engine == u"pg"_s)
        JXC_REQUIRE_PG();
    EngineConnection e(engine);
    TAdoConnection& con = *e.con;
    con.Execute(u"INSERT INTO ZlSpInfo (SpCode) VALUES ('G1')"_s);
    int calls = 0;
    QString code, error;
    try {
        code = dm->StoreUnderNewNumber(con, u"CKJH"_s, u"BillCode"_s, u"JH."_s, [&](const QString& number) {
            ++calls;
            con.Execute(u"INSERT INTO CKJH (BillCode, JhMan) VALUES (:c, :m)"_s,
                        {{u"c"_s, number}, {u"m"_s, u"attempt %1"_s.arg(calls)}});
            if (calls <= failing)
                con.Execute(failure);
        });
    } catch (const EDatabaseError& err) {
        error = err.Message();
    }
    QCOMPARE(calls, attempts);
    QVERIFY(!con.InTransaction());
    QCOMPARE(error.isEmpty(), stored);
    QCOMPARE(con.Scalar(u"SELECT COUNT(*) FROM CKJH"_s).toInt(), stored ? 1 : 0);
    if (stored) {
        QCOMPARE(code, u"JH."_s + today() + u"-00001"_s);
        QCOMPARE(con.Scalar(u"SELECT JhMan FROM CKJH WHERE BillCode = :c"_s, {{u"c"_s, code}}).toString(),
                 u"attempt %1"_s.arg(attempts));
    }
}

JXC_TEST(TradingSaveTest)

} // namespace tst_TradingSaveTest
#include "tst_TradingSaveTest.moc"
