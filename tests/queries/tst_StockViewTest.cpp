// The stock view: the colour of a row; the listing by class subtree, by a
// search (a literal "%" matches itself) and under the settings ShowZero and
// SpState; the setting of cost prices, single and in batches, on both
// engines; and the page itself opened from the main menu: the recount
// leaves the grid as it was until 刷新, a failing query is shown, the cost
// menu asks and refuses as it should; 库存金额 in the money format in the
// grid, its footer, the printout and the workbook, on both engines.
#include "basicinfo/Unit_SelectSp.h"
#include "ui/ClassTree.h"
#include "ui/DataGrid.h"
#include "ui/GridExport.h"
#include "ui/InputPrompt.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/UnitDm.h"
#include "ui/UnitLogin.h"
#include "core/db/TRecordSet.h"
#include "documents/TradingPosting.h"
#include "framework/UnitMain.h"
#include "printing/Unit_Report.h"
#include "queries/StockView.h"
#include "queries/Unit_ViewStock.h"
#include "support/EngineRows.h"
#include "support/EntrySteps.h"
#include "support/Fixtures.h"
#include "support/Grab.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"
#include "support/ZipPart.h"
#include "StockViewFixture.h"
#include "core/db/SqliteFunctions.h"
#include "support/FailingReads.h"
#include "ui/MainWindow.h"
#include "TestDirs.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

Q_DECLARE_METATYPE(TStockColour)

namespace tst_StockViewTest {

using namespace Qt::StringLiterals;
using namespace testing_support;
using stock_view_fixture::M;

namespace {

QString costs(std::initializer_list<std::pair<const char16_t*, const char16_t*>> pairs)
{
    QStringList out;
    for (const auto& [code, cost] : pairs)
        out << QString::fromUtf16(code) + u':' + M(QString::fromUtf16(cost)).ToString();
    return out.join(u' ');
}

QTreeWidgetItem* findNode(QTreeWidget* tree, const QString& name)
{
    const auto found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// Answers the cost prompt with `text`.
std::function<int(QDialog&)> answerPrompt(const QString& text)
{
    return [text](QDialog& d) {
        auto* p = qobject_cast<TfrmInputPrompt*>(&d);
        if (!p)
            return int(QDialog::Rejected);
        p->edtValue->setText(text);
        return int(QDialog::Accepted);
    };
}

} // namespace

class StockViewTest : public QObject {
    Q_OBJECT

    EngineAccountSet db_{QStringLiteral("stockview")};
    TAdoConnection* con_ = nullptr;
    QMap<QString, int> classes_;

    bool open(const QString& engine)
    {
        con_ = &db_.Open(engine, stock_view_fixture::Tables());
        classes_ = stock_view_fixture::Write(*con_);
        return true;
    }

    QStringList listed(const TStockCondition& c, int showZero = 0, int spState = 0)
    {
        const TStockQuery q = StockQuery(c, showZero, spState);
        QStringList out;
        QSqlQuery r = con_->Exec(q.sql, q.params);
        while (r.next())
            out << r.value(u"SpCode"_s).toString();
        return out;
    }

    bool serverTriggers_ = false;
    void refuseUpdatesOf(const QString& code)
    {
        if (con_->Engine() == TEngine::Server) {
            serverTriggers_ = true;
            con_->Execute(u"CREATE FUNCTION stockview_refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                          "RAISE EXCEPTION 'refused %', NEW.SpCode; END $$"_s);
            con_->Execute(u"CREATE TRIGGER stockview_refuse BEFORE UPDATE ON ZlSpInfo FOR EACH ROW "
                          "WHEN (NEW.SpCode = '%1') EXECUTE FUNCTION stockview_refuse()"_s.arg(code));
        } else {
            EnableStoredCode(*con_);
            con_->Execute(u"CREATE TRIGGER stockview_refuse BEFORE UPDATE ON ZlSpInfo "
                          "WHEN NEW.SpCode = '%1' BEGIN SELECT RAISE(ABORT, 'refused'); END"_s.arg(code));
        }
    }

#define OPEN_ENGINE()                                                                           \
    JXC_FETCH_ENGINE();                                                                         \
    QVERIFY(open(engine))

private Q_SLOTS:
    void init()
    {
        if (!dm)
            dm = new Tdm;
    }
    void cleanup()
    {
        if (con_ && serverTriggers_) {
            con_->Execute(u"DROP TRIGGER IF EXISTS stockview_refuse ON ZlSpInfo"_s);
            con_->Execute(u"DROP FUNCTION IF EXISTS stockview_refuse()"_s);
            con_->Execute(u"DROP TRIGGER IF EXISTS stockview_hold ON ZlSpInfo"_s);
            con_->Execute(u"DROP FUNCTION IF EXISTS stockview_hold()"_s);
        }
        serverTriggers_ = false;
        con_ = nullptr;
        db_.Close();
    }

    // --- the colour of a row ----------------------------------------------------

    void colour_data()
    {
        QTest::addColumn<QString>("stock");
        QTest::addColumn<QString>("low");
        QTest::addColumn<QString>("high");
        QTest::addColumn<QString>("threshold");
        QTest::addColumn<bool>("warning");
        QTest::addColumn<int>("blue");
        QTest::addColumn<int>("green");
        QTest::addColumn<TStockColour>("expected");
        using C = TStockColour;
        auto row = [](const char* name, const char* stock, const char* low, const char* high, const char* threshold,
                      bool warning, int blue, int green, TStockColour expected) {
            QTest::newRow(name) << QString::fromUtf8(stock) << QString::fromUtf8(low) << QString::fromUtf8(high)
                                << QString::fromUtf8(threshold) << warning << blue << green << expected;
        };
        row("below threshold", "4.9999", "0", "0", "5", true, 1, 1, C::Red);
        row("at threshold", "5", "0", "0", "5", true, 1, 1, C::Black);
        row("threshold with places", "1.2", "0", "0", "1.25", true, 1, 1, C::Red);
        row("warning off", "1", "0", "0", "5", false, 1, 1, C::Black);
        row("blank threshold", "1", "0", "0", " ", true, 1, 1, C::Black);
        row("threshold no number", "1", "0", "0", "1.2.3", true, 1, 1, C::Black);
        row("above high", "11", "0", "10", "", false, 1, 1, C::Blue);
        row("above high, blue off", "11", "0", "10", "", false, 0, 1, C::Black);
        row("blue over red", "11", "0", "10", "20", true, 1, 1, C::Blue);
        row("high 0 never blue", "11", "0", "0", "", false, 1, 1, C::Black);
        row("high 0.5 never blue", "11", "0", "0.5", "", false, 1, 1, C::Black);
        row("high 1.5 rounds to 2", "1.6", "0", "1.5", "", false, 1, 1, C::Blue);
        row("below low", "2", "3", "0", "", false, 1, 1, C::Green);
        row("below low, green off", "2", "3", "0", "", false, 1, 0, C::Black);
        row("green over red", "2", "3", "0", "5", true, 1, 1, C::Green);
        row("low 0 never green", "-1", "0", "0", "", false, 1, 1, C::Black);
        row("low 0.5 never green", "0.2", "0.5", "0", "", false, 1, 1, C::Black);
        row("red kept without limits", "2", "0.5", "0.5", "3", true, 1, 1, C::Red);
    }
    void colour()
    {
        QFETCH(QString, stock);
        QFETCH(QString, low);
        QFETCH(QString, high);
        QFETCH(QString, threshold);
        QFETCH(bool, warning);
        QFETCH(int, blue);
        QFETCH(int, green);
        QFETCH(TStockColour, expected);
        QCOMPARE(int(StockCellColour(M(stock), M(low), M(high), threshold, warning, blue, green)), int(expected));
    }

    // --- the listing --------------------------------------------------------------

    void listing_data() { AddEngineRows(); }
    void listing()
    {
        OPEN_ENGINE();
        const QStringList all{u"A01"_s, u"a02"_s, u"A03"_s, u"B01"_s};
        QCOMPARE(listed(StockAllCondition()), all);

        // The class subtree as the tree holds it.
        TRecordSet rows;
        rows.Open(*con_, u"SELECT MainID, ParentID, ClsName FROM ZlSpClass ORDER BY MainID"_s);
        QTreeWidget tree;
        FillClassTree(rows, &tree);
        auto under = [&](const QString& name) {
            QTreeWidgetItem* node = name.isEmpty() ? tree.topLevelItem(0) : findNode(&tree, name);
            return StockClassCondition(ClassKeysUnder(node));
        };
        QCOMPARE(listed(under(QString())), all);
        QCOMPARE(listed(under(u"五金"_s)), (QStringList{u"A01"_s, u"a02"_s, u"A03"_s}));
        QCOMPARE(listed(under(u"螺丝"_s)), (QStringList{u"A01"_s, u"a02"_s}));
        QCOMPARE(listed(under(u"空类"_s)), QStringList());

        // Searches: a "%" is a character, letter case is ignored, a blank
        // keyword lists everything.
        QCOMPARE(listed(StockSearchCondition(u"商品名称"_s, u"10%"_s, false)), QStringList{u"A01"_s});
        QCOMPARE(listed(StockSearchCondition(u"商品名称"_s, u" 螺丝10% "_s, true)), QStringList{u"A01"_s});
        QCOMPARE(listed(StockSearchCondition(u"商品名称"_s, u"螺丝10"_s, true)), QStringList());
        QCOMPARE(listed(StockSearchCondition(u"商品编码"_s, u"a0"_s, false)),
                 (QStringList{u"A01"_s, u"a02"_s, u"A03"_s}));
        QCOMPARE(listed(StockSearchCondition(u"计量单位"_s, u"'个' OR 1=1"_s, true)), QStringList());
        QCOMPARE(listed(StockSearchCondition(u"商品名称"_s, u"  "_s, true)), all);

        // ShowZero and SpState, also under a class and a search.
        QCOMPARE(listed(StockAllCondition(), 1, 0), (QStringList{u"A01"_s, u"A03"_s, u"B01"_s}));
        QCOMPARE(listed(under(u"螺丝"_s), 1, 0), QStringList{u"A01"_s});
        QCOMPARE(listed(StockAllCondition(), 0, 1), (QStringList{u"A01"_s, u"a02"_s, u"B01"_s}));
        QCOMPARE(listed(StockSearchCondition(u"商品编码"_s, u"A"_s, false), 1, 1), QStringList{u"A01"_s});

        // 库存金额 is cost times stock.
        const TStockQuery q = StockQuery(StockSearchCondition(u"商品编码"_s, u"A01"_s, true), 0, 0);
        TRecordSet rs;
        rs.Open(*con_, q.sql, q.params);
        QCOMPARE(rs.RecordCount(), 1);
        QCOMPARE(rs.FieldByName(u"SpMoney"_s).AsMoney(), M(u"12.5"_s));
        QCOMPARE(StockMoneyOutOfRange(rs), QString());

        // A cost times stock beyond the stored range ends no listing: the
        // goods is listed without 库存金额, the goods after it as ever, and
        // the warning names it.
        con_->Execute(u"UPDATE ZlSpInfo SET SpCosPrice = :p, SpCount = :q WHERE SpCode = 'a02'"_s,
                      {{u"p"_s, M(u"6901234567892"_s).toVariant()}, {u"q"_s, M(u"-10000"_s).toVariant()}});
        const TStockQuery everything = StockQuery(StockAllCondition(), 0, 0);
        rs.Open(*con_, everything.sql, everything.params);
        QCOMPARE(rs.RecordCount(), 4);
        QVERIFY(rs.FieldAt(1, u"SpMoney"_s).IsNull());
        QCOMPARE(rs.FieldAt(3, u"SpMoney"_s).AsMoney(), M(u"1"_s));
        QCOMPARE(StockMoneyOutOfRange(rs),
                 u"以下商品的成本均价乘以库存数量超出允许范围，库存金额无法计算，请重新设置其成本价：\na02 螺丝100"_s);
    }

    // A listing read on demand gives what the whole read gives: the sums of
    // the footer, the goods beyond the range (all of them past the first
    // rows read) and the codes a batch changes, the rest still unread.
    void listingOnDemand_data() { AddEngineRows(); }
    void listingOnDemand()
    {
        OPEN_ENGINE();
        // 1,000 goods X10001 ... X11000 after the fixture's, stock g, cost 1;
        // from the 360th on every 60th has a cost times stock beyond the range.
        con_->Execute(u"WITH RECURSIVE s(g) AS (SELECT 1 UNION ALL SELECT g + 1 FROM s WHERE g < 1000) "
                      "INSERT INTO ZlSpInfo (SpCode, SpName, SpState, SpCount, SpCosPrice) "
                      "SELECT 'X' || (10000 + g), '批量' || g, '启用', "
                      "CASE WHEN g >= 360 AND g % 60 = 0 THEN CAST(:q AS BIGINT) ELSE g * 10000 END, "
                      "CASE WHEN g >= 360 AND g % 60 = 0 THEN CAST(:p AS BIGINT) ELSE 10000 END FROM s"_s,
                      {{u"p"_s, M(u"6901234567892"_s).toVariant()}, {u"q"_s, M(u"-10000"_s).toVariant()}});
        const TStockQuery q = StockQuery(StockAllCondition(), 0, 0);
        TRecordSet part, whole;
        for (TRecordSet* rs : {&part, &whole})
            rs->SetFieldKind(u"SpMoney"_s, TFieldKind::Count);
        part.SetFetchBatch(kPageFetchBatch);
        part.Open(*con_, q.sql, q.params);
        whole.Open(*con_, q.sql, q.params);
        QCOMPARE(part.RecordCount(), kPageFetchBatch);

        const QStringList summed{u"SpCount"_s, u"SpCosPrice"_s, u"SpMoney"_s};
        const TRecordSet::TTotals a = part.Totals(summed), b = whole.Totals(summed);
        QCOMPARE(a.count, qint64(1004));
        QCOMPARE(a.count, b.count);
        QCOMPARE(a.sums, b.sums);
        const QString beyond = StockMoneyOutOfRange(part);
        QVERIFY2(beyond.contains(u"X10360 批量360"_s) && beyond.endsWith(u"……共 11 种商品"_s), qPrintable(beyond));
        QCOMPARE(beyond, StockMoneyOutOfRange(whole));
        const QStringList codes = StockListedCodes(part);
        QCOMPARE(codes.size(), 1004);
        QCOMPARE(codes, StockListedCodes(whole));
        QVERIFY(part.CanFetchMore());
    }

    // 库存金额 is cost times stock rounded to ten-thousandths, ties to even,
    // whether the stock is whole or a part, positive or negative; none
    // without a cost or a stock, or beyond the range. The listing's rows,
    // the footer's sum over them and the sum of every goods (the overview's
    // stock value) agree with the engine's own rounded product of each goods.
    void moneyOfWholeAndPartStocks_data() { AddEngineRows(); }
    void moneyOfWholeAndPartStocks()
    {
        OPEN_ENGINE();
        con_->Execute(u"DELETE FROM ZlSpInfo"_s);
        struct G {
            const char16_t *code, *count, *cost, *money;  // null: no value
        };
        const G goods[] = {
            {u"W1", u"5", u"2.5432", u"12.716"},         {u"W2", u"-3", u"7.0001", u"-21.0003"},
            {u"W3", u"0", u"9", u"0"},                   {u"P1", u"0.5", u"0.0001", u"0"},
            {u"P2", u"1.5", u"0.0001", u"0.0002"},       {u"P3", u"2.5", u"0.0001", u"0.0002"},
            {u"P4", u"-0.5", u"0.0003", u"-0.0002"},     {u"P5", u"-1.2345", u"3.3333", u"-4.115"},
            {u"N1", nullptr, u"2", nullptr},             {u"N2", u"4", nullptr, nullptr},
            {u"X1", u"20000", u"6901234567892", nullptr}, {u"X2", u"1.5", u"6901234567892", u"10351851851838"},
        };
        for (const G& g : goods) {
            const auto value = [](const char16_t* v) {
                return v ? M(QString::fromUtf16(v)).toVariant() : QVariant(QMetaType::fromType<qlonglong>());
            };
            con_->Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpState, SpCount, SpCosPrice) "
                          "VALUES (:c, :n, '启用', :q, :p)"_s,
                          {{u"c"_s, QString::fromUtf16(g.code)}, {u"n"_s, QString::fromUtf16(g.code)},
                           {u"q"_s, value(g.count)}, {u"p"_s, value(g.cost)}});
        }
        // The engine's rounded product of each goods, where it fits.
        QMap<QString, QVariant> rounded;
        QSqlQuery r = con_->Exec(u"SELECT SpCode, CASE WHEN ABS(CAST(SpCosPrice AS DOUBLE PRECISION) * SpCount) "
                                 "< 9.2e22 THEN MMUL(SpCosPrice, SpCount) END FROM ZlSpInfo"_s);
        while (r.next())
            rounded[r.value(0).toString()] = r.value(1);

        const TStockQuery q = StockQuery(StockAllCondition(), 0, 0);
        TRecordSet part, whole;
        for (TRecordSet* rs : {&part, &whole})
            rs->SetFieldKind(u"SpMoney"_s, TFieldKind::Money);
        part.SetFetchBatch(3);
        part.Open(*con_, q.sql, q.params);
        whole.Open(*con_, q.sql, q.params);
        QCOMPARE(whole.RecordCount(), int(std::size(goods)));
        Money sum;
        for (int row = 0; row < whole.RecordCount(); ++row) {
            const QString code = whole.FieldAt(row, u"SpCode"_s).AsString();
            const G* g = std::find_if(std::begin(goods), std::end(goods),
                                      [&](const G& x) { return QString::fromUtf16(x.code) == code; });
            const TField money = whole.FieldAt(row, u"SpMoney"_s);
            QCOMPARE(money.IsNull(), g->money == nullptr);
            QCOMPARE(rounded.value(code).isNull(), g->money == nullptr);
            if (g->money) {
                QCOMPARE(money.AsMoney(), M(QString::fromUtf16(g->money)));
                QCOMPARE(money.AsMoney(), Money::fromVariant(rounded.value(code)));
                sum = sum + money.AsMoney();
            }
        }
        QVERIFY(part.CanFetchMore());
        QCOMPARE(Money::fromVariant(part.Totals({u"SpMoney"_s}).sums.value(0)), sum);
        QCOMPARE(Money::fromVariant(whole.Totals({u"SpMoney"_s}).sums.value(0)), sum);
        const TStockQuery value = StockValueQuery(0, 0);
        QCOMPARE(Money::fromVariant(
                     con_->Scalar(u"SELECT CAST(SpMoney AS BIGINT) FROM (%1) v"_s.arg(value.sql), value.params)),
                 sum);
    }

    // --- cost prices ----------------------------------------------------------------

    void customPrice_data()
    {
        AddEngineColumn();
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("stored");
        const int done = CostService::crDone, bad = CostService::crBadNumber, large = CostService::crTooLarge;
        for (const QString& e : Engines()) {
            auto row = [&](const char* name) { return &EngineRow(e, name); };
            *row("plain") << u"12.5"_s << done << u"12.5"_s;
            *row("five places, half to even") << u" 1.23445 "_s << done << u"1.2344"_s;
            *row("zero") << u"0"_s << done << u"0"_s;
            *row("the bound of typed values") << u"9999999.9999"_s << done << u"9999999.9999"_s;
            *row("a pasted barcode") << u"6901234567892"_s << large << u"2.5"_s;
            *row("just beyond the bound") << u"10000000"_s << large << u"2.5"_s;
            *row("negative") << u"-1"_s << bad << u"2.5"_s;
            *row("no number") << u"abc"_s << bad << u"2.5"_s;
            *row("blank") << u" "_s << bad << u"2.5"_s;
        }
    }
    void customPrice()
    {
        OPEN_ENGINE();
        QFETCH(QString, text);
        QFETCH(int, result);
        QFETCH(QString, stored);
        CostService s(*con_);
        QCOMPARE(int(s.SetCustomPrice(u"A01"_s, text)), result);
        QCOMPARE(Money::fromVariant(con_->Scalar(u"SELECT SpCosPrice FROM ZlSpInfo WHERE SpCode = 'A01'"_s)),
                 M(stored));
    }

    // The last purchase: reviewed lines only, by input time, then the
    // higher number, then the higher line; goods matched without letter case.
    void singleChanges_data() { AddEngineRows(); }
    void singleChanges()
    {
        OPEN_ENGINE();
        CostService s(*con_);
        QCOMPARE(s.LastPurchasePrice(u"A01"_s), std::optional<Money>(M(u"4.5"_s)));
        QCOMPARE(s.LastPurchasePrice(u"a02"_s), std::optional<Money>(M(u"6"_s)));
        QVERIFY(!s.LastPurchasePrice(u"B01"_s).has_value()); // a draft only
        QCOMPARE(s.SetLastPurchasePrice(u"A03"_s), CostService::crNoPurchase);
        QCOMPARE(s.SetLastPurchasePrice(u"A01"_s), CostService::crDone);
        s.SetPresetPrice(u"a02"_s);
        QCOMPARE(stock_view_fixture::Costs(*con_).join(u' '),
                 costs({{u"A01", u"4.5"}, {u"a02", u"1.2"}, {u"A03", u"7"}, {u"B01", u"0.5"}}));

        // A goods deleted meanwhile changes nothing and says so.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, s.SetPresetPrice(u"Z99"_s));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, s.SetCustomPrice(u"Z99"_s, u"1"_s));
    }

    void batches_data() { AddEngineRows(); }
    void batches()
    {
        OPEN_ENGINE();
        CostService s(*con_);
        const QStringList shown{u"B01"_s, u"A03"_s, u"a02"_s, u"A01"_s};
        QCOMPARE(s.BatchLastPurchasePrice(shown), 2);
        QCOMPARE(stock_view_fixture::Costs(*con_).join(u' '),
                 costs({{u"A01", u"4.5"}, {u"a02", u"6"}, {u"A03", u"7"}, {u"B01", u"0.5"}}));
        // Only the goods shown.
        QCOMPARE(s.BatchPresetPrice({u"A01"_s, u"B01"_s}), 2);
        QCOMPARE(stock_view_fixture::Costs(*con_).join(u' '),
                 costs({{u"A01", u"3"}, {u"a02", u"6"}, {u"A03", u"7"}, {u"B01", u"0.6"}}));
    }

    // A goods refused part way: neither batch changes anything.
    void batchFailureChangesNothing_data() { AddEngineRows(); }
    void batchFailureChangesNothing()
    {
        OPEN_ENGINE();
        con_->Execute(u"UPDATE ZlSpInfo SET SpPrice = 99"_s);
        const QStringList before = stock_view_fixture::Costs(*con_);
        refuseUpdatesOf(u"a02"_s);
        CostService s(*con_);
        const QStringList shown{u"B01"_s, u"A03"_s, u"a02"_s, u"A01"_s};
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, s.BatchPresetPrice(shown));
        QVERIFY(!con_->InTransaction());
        QCOMPARE(stock_view_fixture::Costs(*con_), before);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, s.BatchLastPurchasePrice(shown));
        QVERIFY(!con_->InTransaction());
        QCOMPARE(stock_view_fixture::Costs(*con_), before);
        // A goods gone from the list meanwhile fails the batch too.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, s.BatchPresetPrice({u"A01"_s, u"Z99"_s}));
        QCOMPARE(stock_view_fixture::Costs(*con_), before);
    }

    // On the server, a purchase under review when the last price is set:
    // the setting waits for the review and takes the purchase's price; it
    // never writes the older price over the newer purchase.
    void lastPurchaseWaitsForAReview_data()
    {
        QTest::addColumn<bool>("batch");
        QTest::newRow("single goods") << false;
        QTest::newRow("batch") << true;
    }
    void lastPurchaseWaitsForAReview()
    {
        QFETCH(bool, batch);
        JXC_REQUIRE_PG();
        QVERIFY(open(u"pg"_s));
        con_->Execute(u"INSERT INTO CKJH (BillCode, dDate, InputDate, IsSH, UnitCode, TheUnit) "
                      "VALUES ('JH.0006', '2026-06-01', '2026-06-01 08:00:00', 0, 'K1', '供应商')"_s);
        con_->Execute(u"INSERT INTO CKJH_2 (BillCode, SH, SpCode, SpQty, SpPrice, JKPrice, SpMoney) "
                      "VALUES ('JH.0006', 1, 'A01', :q, :p, :p, :p)"_s,
                      {{u"q"_s, M(u"1"_s).toVariant()}, {u"p"_s, M(u"8"_s).toVariant()}});
        // The workstation that sets the switch holds its goods update open
        // for a while before it commits.
        serverTriggers_ = true;
        con_->Execute(u"CREATE FUNCTION stockview_hold() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                      "IF current_setting('jxc.test_hold', true) = 'on' THEN PERFORM pg_sleep(2); END IF; "
                      "RETURN NULL; END $$"_s);
        con_->Execute(u"CREATE TRIGGER stockview_hold AFTER UPDATE ON ZlSpInfo FOR EACH STATEMENT "
                      "EXECUTE FUNCTION stockview_hold()"_s);

        TPostingOutcome review;
        std::unique_ptr<QThread> t(QThread::create([&] {
            TAdoConnection con(u"stockview-review"_s);
            con.Open(PgServer::Params(db_.ServerDatabase()));
            con.Execute(u"SET jxc.test_hold = 'on'"_s);
            review = ReviewBill(con, TradingKind(tkPurchase), u"JH.0006"_s, u"乙"_s);
            con.Close();
        }));
        t->start();
        QDeadlineTimer deadline(20000);
        while (con_->Scalar(u"SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                            "AND wait_event = 'PgSleep'"_s)
                   .toInt() == 0) {
            QVERIFY2(!deadline.hasExpired(), "the review never reached its hold");
            QThread::msleep(20);
        }
        CostService s(*con_);
        if (batch)
            QCOMPARE(s.BatchLastPurchasePrice({u"B01"_s, u"A01"_s, u"a02"_s}), 2);
        else
            QCOMPARE(s.SetLastPurchasePrice(u"A01"_s), CostService::crDone);
        QVERIFY(t->wait(30000));
        QVERIFY2(review.ok(), qPrintable(review.message));
        QCOMPARE(stock_view_fixture::Costs(*con_).join(u' '),
                 costs({{u"A01", u"8"}, {u"a02", batch ? u"6" : u"1"}, {u"A03", u"7"}, {u"B01", u"0.5"}}));
    }

    // 库存金额 is an amount: the money format of the settings wherever the
    // stock view shows it; 成本均价 a cost price: the price format; the stock
    // the quantity format. A01's value 5 × 2.5432 = 12.716, the whole
    // 34.716; the costs 2.5432 + 1 + 7 + 0.5 = 11.0432.
    void moneyColumn_data()
    {
        AddEngineColumn();
        QTest::addColumn<QString>("moneySet");
        QTest::addColumn<QString>("countSet");
        QTest::addColumn<QString>("priceSet");
        QTest::addColumn<QString>("value");  // A01's 库存金额 as shown
        QTest::addColumn<QString>("total");  // the footer's
        QTest::addColumn<QString>("stock");  // A01's stock as shown
        QTest::addColumn<QString>("cost");   // A01's 成本均价 as shown
        QTest::addColumn<QString>("costs");  // its footer
        for (const QString& e : Engines()) {
            EngineRow(e, "three places, quantities one, prices two")
                << u"0.000"_s << u"0.0"_s << u"0.00"_s << u"12.716"_s << u"34.716"_s << u"5.0"_s << u"2.54"_s
                << u"11.04"_s;
            EngineRow(e, "four places, whole quantities, prices four")
                << u"0.0000"_s << u"0."_s << u"0.0000"_s << u"12.7160"_s << u"34.7160"_s << u"5"_s
                << u"2.5432"_s << u"11.0432"_s;
        }
    }

    void moneyColumn()
    {
        QFETCH(QString, engine);
        QFETCH(QString, moneySet);
        QFETCH(QString, countSet);
        QFETCH(QString, priceSet);
        QFETCH(QString, value);
        QFETCH(QString, total);
        QFETCH(QString, stock);
        QFETCH(QString, cost);
        QFETCH(QString, costs);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        FileAccountSet fx(u"admin"_s);
        QString database;
        if (engine == u"pg"_s) {
            database = PgServer::CreateDatabase(u"stockmoney"_s);
            dm->ADOCon.Open(PgServer::Params(database));
            gEngine = TEngine::Server;
        }
        stock_view_fixture::Write(dm->ADOCon);
        dm->ADOCon.Execute(u"UPDATE ZlSpInfo SET SpCosPrice = :p WHERE SpCode = 'A01'"_s,
                           {{u"p"_s, M(u"2.5432"_s).toVariant()}});
        fx.app().CopyReports();
        gMoneySet = moneySet;
        gCountSet = countSet;
        gPriceSet = priceSet;
        gShowZero = 0;
        gSpState = 0;
        {
            ModalDriver driver;
            TfrmViewStock page;
            TRecordSet& rs = dm->dsQryViewStock;
            QCOMPARE(rs.RecordCount(), 4);
            QCOMPARE(rs.FieldAt(0, u"SpCode"_s).AsString(), u"A01"_s);
            const auto cell = [&](const QString& field) {
                const int column = page.DBGrid->ColumnPosition(field);
                return page.DBGrid->model()->index(0, column).data().toString();
            };
            const auto footer = [&](const QString& field) {
                return page.DBGrid->FooterText(page.DBGrid->ColumnPosition(field));
            };
            QCOMPARE(cell(u"SpMoney"_s), value);
            QCOMPARE(cell(u"SpCount"_s), stock);
            QCOMPARE(cell(u"SpCosPrice"_s), cost);
            QCOMPARE(footer(u"SpMoney"_s), total);
            QCOMPARE(footer(u"SpCosPrice"_s), costs);

            const QString pdf = fx.app().file(u"stock.pdf"_s);
            driver.onDialog = [&](QDialog& d) { return PrintToPdf(d, pdf); };
            page.btnPrint->click();
            const QString printed = PdfText(pdf);
            for (const QString& shown : {value, total, cost, costs})
                QVERIFY2(printed.contains(shown), qPrintable(shown + u" / "_s + printed));

            const QString book = fx.app().file(u"stock.xlsx"_s);
            QVERIFY(GridToExcel(page.DBGrid, &rs, page.windowTitle(), book));
            // Each column's own number format (the workbook names no
            // built-in one for these): the cost's is the price format.
            const QString styles = QString::fromUtf8(ZipPart(book, u"xl/styles.xml"_s));
            const QString sheet = QString::fromUtf8(ZipPart(book, u"xl/worksheets/sheet1.xml"_s));
            QVERIFY2(styles.contains(u"formatCode=\"%1\""_s.arg(moneySet)), qPrintable(styles));
            QVERIFY2(styles.contains(u"formatCode=\"%1\""_s.arg(priceSet)), qPrintable(styles));
            // The preview's word that the file was written, nothing else.
            QCOMPARE(driver.boxTexts(), QStringList{u"已导出到 "_s + pdf});
        }
        if (!database.isEmpty()) {
            dm->ADOCon.Close();
            PgServer::DropDatabase(database);
        }
    }

    // --- the page -------------------------------------------------------------------

    void page()
    {
        auto app = std::make_unique<TempAppFolder>();
        app->CreateAccountSet();
        app->WriteFile(kSettingsFileName, "[FloatSet]\nPriceSet=0.00\nMoneySet=0.00\nCountSet=0.00\n"
                                          "[SysSet]\nSysTip=1\nStartWarning=0\nFirstRun=1\nShowZero=0\n"
                                          "SpState=0\nShowBlue=1\nShowGreen=1\n");
        app->CopyReports();
        const QString countSet = gCountSet;
        LoadRunTimeSettings(app->file(kSettingsFileName), app->path());
        Tdm::SetProgramFolder(app->path());
        AccountSetName = u"默认账套"_s;
        gEngine = TEngine::File;
        delete dm;
        dm = new Tdm;
        QVERIFY(dm->DataModuleCreate());
        TAdoConnection& con = dm->ADOCon;
        stock_view_fixture::Write(con);
        TLoginService login(con);
        QCOMPARE(login.Login(u"admin"_s, u"超级管理员"_s, QString(), app->file(kSettingsFileName)),
                 TLoginService::TLoginResult::LoggedIn);
        std::unique_ptr<QWidget> mainWindow(CreateMainWindow());
        auto* main = static_cast<TfrmMain*>(mainWindow.get());
        QVERIFY(main);
        main->show();

        ModalDriver driver;
        QAction* item = main->MenuItem(u"mmViewStock"_s);
        QVERIFY(item && item->isEnabled());
        item->trigger();
        auto* page = qobject_cast<TfrmViewStock*>(main->OpenPage(u"TfrmViewStock"_s));
        QVERIFY(page);
        QCOMPARE(page->objectName(), u"frmViewStock"_s);
        QCOMPARE(page->windowTitle(), u"查看商品库存"_s);
        QVERIFY(page->btnView->isHidden());
        QCOMPARE(page->cbbField->currentText(), u"商品编码"_s);
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, u"规"_s);
        QApplication::sendEvent(page->cbbField, &typed);
        QCOMPARE(page->cbbField->currentText(), u"商品编码"_s);
        QCOMPARE(page->N2->title(), u"批量修改成本价"_s);
        TRecordSet& rs = dm->dsQryViewStock;
        QCOMPARE(rs.RecordCount(), 4);
        QCOMPARE(rs.FieldAt(0, u"SpMoney"_s).DisplayText(), u"12.50"_s);
        QCOMPARE(page->DBGrid->RecordSet(), &rs);

        // Colours: the threshold turns A03 (3) red, B01 (2) too; A01's upper
        // limit 4 is below its stock 5: blue.
        QTest::keyClicks(page->edtCount, u"3.5x"_s);
        QCOMPARE(page->edtCount->text(), u"3.5"_s);
        page->btnCheckCount->setChecked(true);
        auto colourOf = [&](int row) {
            return page->DBGrid->GridModel()->Source()->data(page->DBGrid->GridModel()->Source()->index(row, 0),
                                                             Qt::ForegroundRole).value<QColor>();
        };
        QCOMPARE(colourOf(0), QColor(Qt::blue));
        QCOMPARE(colourOf(2), QColor(Qt::red));
        QCOMPARE(colourOf(3), QColor(Qt::red));
        page->btnCheckCount->setChecked(false);
        QCOMPARE(colourOf(2), QColor(Qt::black));
        page->btnCheckCount->setChecked(true);
        GrabIfAsked(*main, u"stockview.png"_s);

        // The class tree and the search replace each other.
        page->tvSpClass->setCurrentItem(findNode(page->tvSpClass, u"螺丝"_s));
        QCOMPARE(rs.RecordCount(), 2);
        page->cbbField->setCurrentText(u"商品名称"_s);
        page->edtKey->setText(u"电"_s);
        page->btnSearch->click();
        QCOMPARE(rs.RecordCount(), 1);
        page->btnRefresh->click();
        QCOMPARE(rs.RecordCount(), 4);

        // The recount asks first, saying what it counts; "否" changes nothing.
        con.Execute(u"UPDATE ZlSpInfo SET SpCount = 777"_s);
        page->btnRefresh->click();
        const QString recountQuestion = u"重算库存将只按已审核的单据重新计算每个商品的库存数量：草稿单据不计算，"
                                        "没有记入已审核单据的库存将被清除。确定要重算库存吗？"_s;
        driver.shown.clear();
        driver.answers = {false};
        page->ToolButton1->click();
        QCOMPARE(driver.boxTexts(), QStringList{recountQuestion});
        QCOMPARE(Money::fromVariant(con.Scalar(u"SELECT SpCount FROM ZlSpInfo WHERE SpCode = 'A01'"_s)),
                 Money::FromRaw(777));
        // The recount: stored at once, shown after 刷新.
        driver.shown.clear();
        driver.answers = {true};
        page->ToolButton1->click();
        QCOMPARE(driver.boxTexts(), (QStringList{recountQuestion, u"核算库存成功，请点击本窗口的刷新按钮查看最新库存状态。"_s}));
        QCOMPARE(Money::fromVariant(con.Scalar(u"SELECT SpCount FROM ZlSpInfo WHERE SpCode = 'A01'"_s)), M(u"3"_s));
        QCOMPARE(rs.FieldAt(0, u"SpCount"_s).AsMoney(), Money::FromRaw(777));
        page->btnRefresh->click();
        QCOMPARE(rs.FieldAt(0, u"SpCount"_s).AsMoney(), M(u"3"_s));

        // 自定义成本价: an empty answer stops, no number and a negative
        // price are refused, a price is stored (the grid left as it was).
        rs.SetCurrentRow(0);
        const auto custom = [&](const QString& answer) {
            driver.shown.clear();
            driver.onDialog = answerPrompt(answer);
            page->N3->trigger();
            return driver.boxTexts();
        };
        const QString ask = u"确定要设置当前的库存成本吗？"_s;
        QCOMPARE(custom(QString()), QStringList{ask});
        QCOMPARE(custom(u"abc"_s), (QStringList{ask, u"请输入合法数字。"_s}));
        QCOMPARE(custom(u"-2"_s), (QStringList{ask, u"请输入合法数字。"_s}));
        // A pasted barcode is no cost: it says why.
        QCOMPARE(custom(u"6901234567892"_s),
                 (QStringList{ask, u"输入的数值太大：金额、单价和数量的绝对值不能超过 9999999.9999。"_s}));
        QCOMPARE(Money::fromVariant(con.Scalar(u"SELECT SpCosPrice FROM ZlSpInfo WHERE SpCode = 'A01'"_s)),
                 M(u"2.5"_s));
        QCOMPARE(custom(u"8.5"_s),
                 (QStringList{ask, u"商品编码： A01 的商品成本价修改成功，点刷新按钮获取最新数据。"_s}));
        QCOMPARE(Money::fromVariant(con.Scalar(u"SELECT SpCosPrice FROM ZlSpInfo WHERE SpCode = 'A01'"_s)),
                 M(u"8.5"_s));
        QCOMPARE(rs.FieldAt(0, u"SpCosPrice"_s).AsMoney(), M(u"2.5"_s));

        // 设为最后一次采购价 on a goods without a reviewed purchase.
        rs.SetCurrentRow(3);
        driver.shown.clear();
        page->N1->trigger();
        QCOMPARE(driver.boxTexts(), (QStringList{u"确定要设置当前库存成本为最后一次采购价吗？"_s, u"没有采购进货记录"_s}));

        // Printing hands the listing to the report output dialog.
        driver.shown.clear();
        QString printed;
        driver.onDialog = [&](QDialog& d) {
            if (auto* r = qobject_cast<TfrmReport*>(&d))
                printed = QFileInfo(r->ReportFileName()).completeBaseName();
            return int(QDialog::Rejected);
        };
        page->btnPrint->click();
        QCOMPARE(printed, BillTypeInfo(btStockView).templateName);
        driver.onDialog = nullptr;

        // A cost stored before typed values were bounded: cost times stock
        // beyond the range. Every goods is listed, the warning names the
        // one without 库存金额, and its cost can be set back there.
        con.Execute(u"UPDATE ZlSpInfo SET SpCosPrice = :p, SpCount = :q WHERE SpCode = 'A03'"_s,
                    {{u"p"_s, M(u"6901234567892"_s).toVariant()}, {u"q"_s, M(u"10000"_s).toVariant()}});
        driver.shown.clear();
        page->btnRefresh->click();
        QCOMPARE(driver.boxTexts(), QStringList{u"以下商品的成本均价乘以库存数量超出允许范围，库存金额无法计算，"
                                            "请重新设置其成本价：\nA03 扳手"_s});
        QCOMPARE(rs.RecordCount(), 4);
        QVERIFY(rs.FieldAt(2, u"SpMoney"_s).IsNull());
        QCOMPARE(rs.FieldAt(3, u"SpCode"_s).AsString(), u"B01"_s);
        rs.SetCurrentRow(2);
        QCOMPARE(custom(u"7"_s).value(1), u"商品编码： A03 的商品成本价修改成功，点刷新按钮获取最新数据。"_s);
        driver.shown.clear();
        page->btnRefresh->click();
        QCOMPARE(driver.boxTexts(), QStringList());
        QCOMPARE(rs.FieldAt(2, u"SpMoney"_s).AsMoney(), M(u"70000"_s));

        // A read that fails after its first row is shown like any failed
        // query, with nothing of it in the grid: with part stocks every row
        // asks for the rounded product, and the second one raises.
        con.Execute(u"UPDATE ZlSpInfo SET SpCount = SpCount + 1"_s);
        QVERIFY(FailMmulAtCall(con, 2));
        driver.shown.clear();
        page->btnRefresh->click();
        QStringList failed = driver.boxTexts();
        QCOMPARE(failed.size(), 1);
        QVERIFY2(failed[0].startsWith(u"查询商品库存出错,请重试：read failed at this row"_s), qPrintable(failed[0]));
        QVERIFY(!rs.Active() || rs.IsEmpty());
        QCOMPARE(page->DBGrid->model()->rowCount(), 0);
        {
            QSqlDatabase db = con.Database();
            RegisterSqliteFunctions(db);
        }

        // A failing query is shown and leaves the grid empty.
        con.Execute(u"ALTER TABLE ZlSpInfo RENAME TO ZlSpInfoAway"_s);
        driver.shown.clear();
        page->btnRefresh->click();
        const QStringList shown = driver.boxTexts();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].startsWith(u"查询商品库存出错,请重试："_s) && shown[0].size() > 13, qPrintable(shown[0]));
        QVERIFY(!rs.Active() || rs.IsEmpty());
        // Printing and the cost menu then refuse.
        driver.shown.clear();
        page->btnPrint->click();
        page->N5->trigger();
        QCOMPARE(driver.boxTexts(), (QStringList{u"没有数据可打印。"_s, u"没有库存数据。"_s}));
        con.Execute(u"ALTER TABLE ZlSpInfoAway RENAME TO ZlSpInfo"_s);

        mainWindow.reset();
        frmMain = nullptr;
        delete dm;
        dm = nullptr;
        Tdm::SetProgramFolder(QString());
        gCountSet = countSet;
        gEngine = TEngine::File;
    }
};

JXC_TEST(StockViewTest)

#undef OPEN_ENGINE

} // namespace tst_StockViewTest
#include "tst_StockViewTest.moc"
