// The four money lists (receipts, payments, other income, other expense) on
// real account sets, as one table over the pages where they share a
// behaviour: the page, its columns, formats, footer and detail titles; the
// search by field and by state; the texts of an empty list; delete (also of
// a document reviewed on another connection, and a failing line delete);
// the rights rows of the toolbar. The receipt and payment detail (the
// settled documents as stored now, returns negated, a line of a missing
// document left out) and review and un-review from the list on both
// engines; a look at each page.
#include "ui/DataGrid.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "core/db/Money.h"
#include "core/db/TRecordSet.h"
#include "framework/MainMenu.h"
#include "money/MoneyKinds.h"
#include "money/MoneyLists.h"
#include "money/Unit_JHFK.h"
#include "money/Unit_SRDJ.h"
#include "money/Unit_SXSK.h"
#include "money/Unit_ZCDJ.h"
#include "printing/ReportPreview.h"
#include "printing/Unit_Report.h"
#include "support/CashAccount.h"
#include "support/EngineRows.h"
#include "support/EntrySteps.h"
#include "support/FailingReads.h"
#include "support/Fixtures.h"
#include "support/Grab.h"
#include "support/GridTitles.h"
#include "support/ListSteps.h"
#include "support/ModalDriver.h"
#include "support/TableRows.h"
#include "support/TestRegistry.h"
#include "TestDirs.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace tst_MoneyListsTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

Money M(const QString& text) { return Money::Parse(text).value(); }

std::unique_ptr<TfrmDocumentList> makePage(TMoneyKindId kind)
{
    switch (kind) {
    case mkReceipt: return std::make_unique<TfrmSXSK>();
    case mkPayment: return std::make_unique<TfrmJHFK>();
    case mkIncome: return std::make_unique<TfrmSRDJ>();
    case mkExpense: break;
    }
    return std::make_unique<TfrmZCDJ>();
}

const QStringList kTables{u"SXSK"_s, u"SXSK_2"_s, u"JHFK"_s,        u"JHFK_2"_s,   u"SRDJ"_s,  u"SRDJ_2"_s,
                          u"ZCDJ"_s, u"ZCDJ_2"_s, u"SXCH"_s,        u"SXTH"_s,     u"CKJH"_s,  u"CKTH"_s,
                          u"ZlInitMoney"_s,       u"ZlCustom"_s,    u"ZlBank"_s};

} // namespace

class MoneyListsTest : public QObject, ListAccount {
    Q_OBJECT

public:
    MoneyListsTest() : ListAccount(u"moneylists"_s) {}

private:
    int bank_ = 0;

    void exec(const QString& sql, const TParams& p = {}) { con().Execute(sql, p); }
    QString money(const QString& sql, const TParams& p = {})
    {
        return Money::fromVariant(con().Scalar(sql, p)).ToString();
    }

    // Customers-and-suppliers K1 (华联超市) and K2 (百货公司) with advances of
    // 1000 each way, account B1 at 0; of K1 reviewed: a sale 500 less 20
    // with 200 settled, a return 100 with 30 settled, an opening receivable
    // 400 with 50 settled, and the same for purchases (JH, TH, YF).
    // Of the kind: X.1 draft by 张三 of K1 (1.5), X.2 reviewed by 李四 of K2
    // (2.25), X.3 draft by "张%" of K1 on the month's last second (3.0001),
    // X.0 last month, X.9 on the next month's first second.
    void open(const QString& engine, const TMoneyKind& k)
    {
        if (engine == QLatin1String("pg")) {
            UseServer();
            for (const TMoneyKindId id : {mkReceipt, mkPayment, mkIncome, mkExpense})
                exec(u"DROP TRIGGER IF EXISTS keep_lines ON "_s + MoneyKind(id).lineTable);
            for (const QString& t : kTables)
                exec(u"DELETE FROM "_s + t);
        }
        exec(u"INSERT INTO ZlCustom (CusCode, CusName, YsMoney, YfMoney) VALUES ('K1', '华联超市', :m, :m)"_s,
             {{u"m"_s, M(u"1000"_s).toVariant()}});
        exec(u"INSERT INTO ZlCustom (CusCode, CusName, YsMoney, YfMoney) VALUES ('K2', '百货公司', :m, :m)"_s,
             {{u"m"_s, M(u"1000"_s).toVariant()}});
        bank_ = AddCashAccount(con());
        const auto doc = [&](const char* table, const char* c, const char* bill, const char* discount,
                             const char* settled) {
            exec(u"INSERT INTO %1 (BillCode, UnitCode, BillMoney, NotGetMoney, GetedMoney, IsSH) "
                 "VALUES (:c, 'K1', :b, :n, :g, 1)"_s.arg(QLatin1String(table)),
                 {{u"c"_s, QString::fromLatin1(c)},
                  {u"b"_s, M(QString::fromLatin1(bill)).toVariant()},
                  {u"n"_s, M(QString::fromLatin1(discount)).toVariant()},
                  {u"g"_s, M(QString::fromLatin1(settled)).toVariant()}});
        };
        doc("SXCH", "SX.1", "500", "20", "200");
        doc("SXTH", "ST.1", "100", "0", "30");
        doc("CKJH", "JH.1", "500", "20", "200");
        doc("CKTH", "TH.1", "100", "0", "30");
        for (const auto& [c, type] : {std::pair{"YS.1", 1}, std::pair{"YF.1", 2}})
            exec(u"INSERT INTO ZlInitMoney (BillCode, BillType, UnitCode, BillMoney, GetedMoney, IsSH) "
                 "VALUES (:c, :t, 'K1', :b, :g, 1)"_s,
                 {{u"c"_s, QString::fromLatin1(c)},
                  {u"t"_s, type},
                  {u"b"_s, M(u"400"_s).toVariant()},
                  {u"g"_s, M(u"50"_s).toVariant()}});

        const QDate t = QDate::currentDate();
        addBill(k, code(k, 1), ThisMonth(1), false, u"张三"_s, u"K1"_s, u"1.5"_s);
        addBill(k, code(k, 2), ThisMonth(2, 9), true, u"李四"_s, u"K2"_s, u"2.25"_s);
        addBill(k, code(k, 3), QDateTime(QDate(t.year(), t.month(), t.daysInMonth()), QTime(23, 59, 59)), false,
                u"张%"_s, u"K1"_s, u"3.0001"_s);
        addBill(k, code(k, 0), ThisMonth(1).addSecs(-1), false, u"张三"_s, u"K1"_s, u"7"_s);
        addBill(k, code(k, 9), ThisMonth(1).addMonths(1), false, u"张三"_s, u"K1"_s, u"9"_s);
    }

    void addBill(const TMoneyKind& k, const QString& billCode, const QDateTime& when, bool reviewed,
                 const QString& handler, const QString& partner, const QString& total)
    {
        TParams p{{u"BillCode"_s, billCode},        {u"dDate"_s, when},
                  {u"IsSH"_s, reviewed ? 1 : 0},    {k.handlerColumn, handler},
                  {k.totalColumn, M(total).toVariant()}, {u"BankID"_s, bank_}};
        if (k.settles) {
            p.insert(u"UnitCode"_s, partner);
            p.insert(u"TheUnit"_s, partner == u"K1"_s ? u"华联超市"_s : u"百货公司"_s);
            p.insert(k.advanceColumn, 0);
        }
        InsertRow(con(), k.headerTable, p);
    }

    // A settlement line "number|kind text|amount" at `sh`, its snapshot
    // columns filled with figures the detail must not show.
    void addSettleLine(const TMoneyKind& k, const QString& billCode, int sh, const QString& line)
    {
        const QStringList f = line.split(u'|');
        exec(u"INSERT INTO %1 (BillCode, SH, BusBillCode, BillType, BillMoney, GetedMoney, ThisGet, GetNote) "
             "VALUES (:c, :sh, :b, :t, 1, 2, :g, :n)"_s.arg(k.lineTable),
             {{u"c"_s, billCode}, {u"sh"_s, sh}, {u"b"_s, f[0]}, {u"t"_s, f[1]}, {u"g"_s, M(f[2]).toVariant()},
              {u"n"_s, u"备注"_s + QString::number(sh)}});
    }
    void addFeeLine(const TMoneyKind& k, const QString& billCode, int sh, const QString& fee, const QString& amount)
    {
        exec(u"INSERT INTO %1 (BillCode, SH, FeeName, FeeMoney, FeeNote) VALUES (:c, :sh, :f, :m, '')"_s.arg(k.lineTable),
             {{u"c"_s, billCode}, {u"sh"_s, sh}, {u"f"_s, fee}, {u"m"_s, M(amount).toVariant()}});
    }
    // Lines of X.1 whose sum is its total 1.5 (receipts and payments settle
    // the sale or purchase).
    void addLinesOfFirst(const TMoneyKind& k)
    {
        if (k.settles)
            addSettleLine(k, code(k, 1), 1, k.settledKinds.at(0).codeLetters + u".1|"_s + k.settledKinds.at(0).kindText
                                                + u"|1.5"_s);
        else {
            addFeeLine(k, code(k, 1), 1, u"水费"_s, u"1"_s);
            addFeeLine(k, code(k, 1), 2, u"电费"_s, u"0.5"_s);
        }
    }
    int lineCount(const TMoneyKind& k, const QString& billCode)
    {
        return con().Scalar(u"SELECT COUNT(*) FROM %1 WHERE BillCode = :c"_s.arg(k.lineTable), {{u"c"_s, billCode}})
            .toInt();
    }
    int headerCount(const TMoneyKind& k, const QString& billCode)
    {
        return con().Scalar(u"SELECT COUNT(*) FROM %1 WHERE BillCode = :c"_s.arg(k.headerTable), {{u"c"_s, billCode}})
            .toInt();
    }

    static void addKinds()
    {
        QTest::addColumn<int>("kind");
        for (TMoneyKindId id : {mkReceipt, mkPayment, mkIncome, mkExpense})
            QTest::newRow(qPrintable(MoneyKind(id).headerTable)) << int(id);
    }
    static void addKindsAndEngines(std::initializer_list<TMoneyKindId> kinds = {mkReceipt, mkPayment, mkIncome,
                                                                                 mkExpense})
    {
        AddEngineKindRows(kinds, [](TMoneyKindId id) { return MoneyKind(id).headerTable; });
    }

#define FETCH_KIND()                                                                            \
    QFETCH(int, kind);                                                                          \
    const TMoneyKind& k = MoneyKind(TMoneyKindId(kind))

private Q_SLOTS:
    void init()
    {
        Start();
        CurUserName = u"王五"_s;
        gMoneySet = u"0.000"_s;
    }
    void cleanup() { End(); }
    void cleanupTestCase() { Drop(); }

    // The page of the kind: name, caption, its visible columns in order and
    // the hidden ones, no invoice radios, the detail's titles; the menu item
    // opens it, and closing it clears its unit variable. The total in the
    // money format, its footer the sum of the rows shown whatever their
    // state, "合计" in the first column.
    void pageOfKind_data()
    {
        QTest::addColumn<int>("kind");
        AddListPageColumns();
        QTest::addColumn<QString>("sumTitle");
        QTest::addColumn<QStringList>("detailTitles");
        const QStringList settleTail{u"操作员"_s, u"审核状态"_s, u"录入时间"_s, u"最后修改时间"_s, u"银行卡号"_s};
        const QStringList fee{u"序号"_s, u"费用项目"_s, u"金额"_s, u"备注"_s};
        QTest::newRow("SXSK") << int(mkReceipt) << u"收款单据管理"_s << u"TfrmSXSK"_s << u"mmSXSK"_s
                              << QStringList{u"单据编号"_s, u"业务日期"_s, u"经手人"_s, u"客户编码"_s, u"客户名称"_s,
                                             u"摘要说明"_s, u"收款金额"_s} +
                                     settleTail + QStringList{u"帐户名称"_s, u"审核人"_s, u"预收款结算"_s}
                              << QStringList{u"SKMoney"_s, u"BankID"_s} << u"收款金额"_s
                              << QStringList{u"序号"_s,     u"业务单据号"_s, u"单据类型"_s, u"单据金额"_s,
                                             u"优惠金额"_s, u"本单应收"_s,   u"已收金额"_s, u"未收金额"_s,
                                             u"本次收款"_s, u"备注"_s};
        QTest::newRow("JHFK") << int(mkPayment) << u"采购付款单据管理"_s << u"TfrmJHFK"_s << u"mmCKFK"_s
                              << QStringList{u"单据编号"_s, u"业务日期"_s, u"经手人"_s, u"供应商编码"_s,
                                             u"供应商名称"_s, u"摘要说明"_s, u"付款金额"_s} +
                                     settleTail + QStringList{u"银行名称"_s, u"审核人"_s, u"预付款结算"_s}
                              << QStringList{u"FKMoney"_s, u"BankID"_s} << u"付款金额"_s
                              << QStringList{u"序号"_s,     u"业务单据号"_s, u"单据类型"_s, u"单据金额"_s,
                                             u"优惠金额"_s, u"本单应付"_s,   u"已付金额"_s, u"未付金额"_s,
                                             u"本次付款"_s, u"备注"_s};
        QTest::newRow("SRDJ") << int(mkIncome) << u"日常收入管理"_s << u"TfrmSRDJ"_s << u"mmSRDJ"_s
                              << QStringList{u"单据编号"_s, u"业务日期"_s, u"经手人"_s,   u"单据金额"_s,
                                             u"摘要说明"_s, u"收入说明"_s, u"审核状态"_s, u"操作员"_s,
                                             u"入录时间"_s, u"最后修改时间"_s, u"银行卡号"_s, u"帐户名称"_s,
                                             u"审核人"_s}
                              << QStringList{u"IsPrint"_s, u"BankID"_s} << u"单据金额"_s << fee;
        QTest::newRow("ZCDJ") << int(mkExpense) << u"日常支出管理"_s << u"TfrmZCDJ"_s << u"mmZCDJ"_s
                              << QStringList{u"单据编号"_s, u"业务日期"_s, u"经手人"_s,   u"单据金额"_s,
                                             u"摘要说明"_s, u"支出说明"_s, u"审核状态"_s, u"操作员"_s,
                                             u"录入时间"_s, u"最后修改时间"_s, u"银行卡号"_s, u"帐户名称"_s,
                                             u"审核人"_s}
                              << QStringList{u"IsPrint"_s, u"BankID"_s} << u"单据金额"_s << fee;
    }
    void pageOfKind()
    {
        FETCH_KIND();
        QFETCH(QString, sumTitle);
        QFETCH(QStringList, detailTitles);
        open(u"sqlite"_s, k);
        const std::unique_ptr<TfrmDocumentList> page = MenuListPage(k.listFormName);
        if (!page)
            return;
        DataGrid* g = page->DBGridMain;
        QVERIFY(!page->btnIsFp && !page->btnIsNoFp && !page->N19);
        QCOMPARE(page->findChildren<QRadioButton*>().size(), 3);

        // Formats and footer over the draft, the reviewed and the last-second draft.
        TRecordSet& rs = *page->List();
        QVERIFY(select(*page, code(k, 3)));
        QCOMPARE(rs.DisplayText(rs.CurrentRow(), rs.FieldIndex(k.totalColumn)), u"3.000"_s);
        QCOMPARE(g->ColumnTitle(g->ColumnPosition(k.totalColumn)), sumTitle);
        QCOMPARE(g->FooterText(g->ColumnPosition(k.totalColumn)), u"6.750"_s);
        QCOMPARE(g->FooterText(0), u"合计"_s);
        QCOMPARE(ColumnTitles(*page->DBGridDetail), detailTitles);

        QWidget* const* var = kind == mkReceipt  ? reinterpret_cast<QWidget* const*>(&frmSXSK)
                              : kind == mkPayment ? reinterpret_cast<QWidget* const*>(&frmJHFK)
                              : kind == mkIncome  ? reinterpret_cast<QWidget* const*>(&frmSRDJ)
                                                  : reinterpret_cast<QWidget* const*>(&frmZCDJ);
        CheckClosingClears(var, *page);
    }

    // The family's search with the money members: the period half-open,
    // the state radios, the kind's fields (the handler exactly and by
    // substring, "%" only itself; the partner's name for receipts and
    // payments).
    void search_data() { addKindsAndEngines(); }
    void search()
    {
        FETCH_KIND();
        JXC_OPEN_ROW_ENGINE(k);
        std::unique_ptr<TfrmDocumentList> page = makePage(k.id);
        TfrmDocumentList& p = *page;
        CheckHandlerSearch(p, k, [&](const QStringList& fields) {
            const QStringList expected = k.settles ? QStringList{u"单据编号"_s, u"经手人"_s, u"往来单位名称"_s,
                                                                 u"往来单位简码"_s}
                                                   : QStringList{u"单据编号"_s, u"经手人"_s};
            QCOMPARE(fields, expected);
        });
        if (QTest::currentTestFailed())
            return;
        const QString c1 = code(k, 1), c2 = code(k, 2), c3 = code(k, 3);
        if (k.settles) {
            p.cbbField->setCurrentIndex(2);
            p.edtKey->setText(u"华联"_s);
            p.btnSearch->click();
            QCOMPARE(codes(*p.List()), (QStringList{c1, c3}));
            p.btnNotSh->click();
            p.cbbField->setCurrentIndex(3);
            p.edtKey->setText(u"K2"_s);
            p.cbxLike->setChecked(true);
            p.btnSearch->click();
            QCOMPARE(codes(*p.List()), QStringList{});
            p.btnShed->click();
            QCOMPARE(codes(*p.List()), QStringList{c2});
        }
    }

    // With nothing in the range every action answers the kind's text in its
    // box; the receipt and payment detail stays closed.
    void emptyList_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("expected");
        const auto w = [](const QString& t) { return u"系统警告: "_s + t; };
        const auto i = [](const QString& t) { return u"友情提示: "_s + t; };
        const QString print = u"没有数据可打印。"_s;
        QTest::newRow("SXSK") << int(mkReceipt)
                              << QStringList{w(u"当前没有收款单记录。"_s), w(u"当前没有收款单记录。"_s),
                                             w(u"当前没有收款单记录。"_s), w(print), w(u"当前没有收款单据。"_s),
                                             w(u"当前没有收款单据。"_s)};
        QTest::newRow("JHFK") << int(mkPayment)
                              << QStringList{w(u"当前没有付款单记录。"_s), w(u"当前没有付款单记录。"_s),
                                             w(u"当前没有付款单记录。"_s), w(print), w(u"当前没有付款单据。"_s),
                                             w(u"当前没有付款单据。"_s)};
        QTest::newRow("SRDJ") << int(mkIncome)
                              << QStringList{w(u"当前没有收入单据记录。"_s), w(u"当前没有收入单据记录。"_s),
                                             w(u"当前没有收入单据记录。"_s), w(print), i(u"没有收入单据记录。"_s),
                                             i(u"当前没有收入单据记录。"_s)};
        QTest::newRow("ZCDJ") << int(mkExpense)
                              << QStringList{w(u"当前没有支出单据记录。"_s), w(u"当前没有支出单据记录。"_s),
                                             w(u"当前没有支出单据记录。"_s), w(print), i(u"没有支出单据记录。"_s),
                                             i(u"当前没有支出单据记录。"_s)};
    }
    void emptyList()
    {
        FETCH_KIND();
        QFETCH(QStringList, expected);
        std::unique_ptr<TfrmDocumentList> page = makePage(k.id);
        ModalDriver driver;
        QVERIFY(page->List()->IsEmpty());
        QCOMPARE(page->DBGridDetail->RecordSet()->Active(), !k.settles);
        for (QToolButton* b : {page->btnMod, page->btnView, page->btnDel, page->btnPrint, page->btnSh, page->btnNoSh})
            b->click();
        QCOMPARE(driver.titledBoxes(u": "_s), expected);
    }

    // The documents a receipt or payment settles, ordered by 序号: a return
    // negated with its line's amount as stored, the sale's and the opening
    // balance's settled amounts as stored now (not the line's snapshot),
    // a line naming a document that is gone left out; every amount in the
    // money format.
    void settledDetail_data() { addKindsAndEngines({mkReceipt, mkPayment}); }
    void settledDetail()
    {
        FETCH_KIND();
        JXC_OPEN_ROW_ENGINE(k);
        const TSettledKind& doc = k.settledKinds.at(0);
        const TSettledKind& ret = k.settledKinds.at(1);
        const TSettledKind& init = k.settledKinds.at(2);
        const QString c = code(k, 1);
        addSettleLine(k, c, 2, doc.codeLetters + u".1|"_s + doc.kindText + u"|200"_s);
        addSettleLine(k, c, 1, ret.codeLetters + u".1|"_s + ret.kindText + u"|-60"_s);
        addSettleLine(k, c, 3, doc.codeLetters + u".9|"_s + doc.kindText + u"|10"_s);
        addSettleLine(k, c, 4, init.codeLetters + u".1|"_s + init.kindText + u"|150.5"_s);
        addSettleLine(k, code(k, 2), 1, doc.codeLetters + u".1|"_s + doc.kindText + u"|1"_s);
        std::unique_ptr<TfrmDocumentList> page = makePage(k.id);
        QVERIFY(select(*page, c));
        const TRecordSet& d = *page->DBGridDetail->RecordSet();
        QStringList rows;
        for (int r = 0; r < d.RecordCount(); ++r) {
            QStringList cells;
            for (int f = 0; f < d.FieldCount(); ++f)
                cells << d.DisplayText(r, f);
            rows << cells.join(u'|');
        }
        const QStringList expected{
            u"1|%1.1|%2|-100.000|0.000|-100.000|-30.000|-70.000|-60.000|备注1"_s.arg(ret.codeLetters, ret.kindText),
            u"2|%1.1|%2|500.000|20.000|480.000|200.000|280.000|200.000|备注2"_s.arg(doc.codeLetters, doc.kindText),
            u"4|%1.1|%2|400.000|0.000|400.000|50.000|350.000|150.500|备注4"_s.arg(init.codeLetters, init.kindText),
        };
        QCOMPARE(rows, expected);
        // Settled further by another receipt: the detail reads it now.
        exec(u"UPDATE %1 SET GetedMoney = :g WHERE BillCode = :c"_s.arg(doc.table),
             {{u"g"_s, M(u"480"_s).toVariant()}, {u"c"_s, doc.codeLetters + u".1"_s}});
        page->DBGridMainCellClick();
        QCOMPARE(d.DisplayText(1, d.FieldIndex(k.id == mkReceipt ? u"未收金额"_s : u"未付金额"_s)), u"0.000"_s);
        // An empty range closes the detail.
        QListWidgetItem* lastYear = page->lsbYear->findItems(u"去年"_s, Qt::MatchExactly).value(0);
        QVERIFY(lastYear);
        page->lsbYearClick(lastYear);
        QVERIFY(page->List()->IsEmpty());
        QVERIFY(!d.Active());
    }

    // The fee lines of an income or expense, the amount in the money format.
    void feeDetail_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("SRDJ") << int(mkIncome);
        QTest::newRow("ZCDJ") << int(mkExpense);
    }
    void feeDetail()
    {
        FETCH_KIND();
        open(u"sqlite"_s, k);
        addLinesOfFirst(k);
        std::unique_ptr<TfrmDocumentList> page = makePage(k.id);
        QVERIFY(select(*page, code(k, 1)));
        const TRecordSet& d = *page->DBGridDetail->RecordSet();
        QStringList rows;
        for (int r = 0; r < d.RecordCount(); ++r)
            rows << d.DisplayText(r, 0) + u'|' + d.DisplayText(r, 1) + u'|' + d.DisplayText(r, 2);
        rows.sort();
        QCOMPARE(rows, (QStringList{u"1|水费|1.000"_s, u"2|电费|0.500"_s}));
    }

    // Edit and delete of a reviewed document refused with the kind's texts.
    // Delete: refused for a document reviewed on another connection while
    // the list still shows it as a draft (the row then shows it reviewed);
    // the kind's question; a draft goes with its lines, the settled
    // documents untouched, the other documents' lines stay.
    void deleteFromList_data()
    {
        AddEngineColumn();
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("editReviewed");
        QTest::addColumn<QString>("deleteReviewed");
        QTest::addColumn<QString>("question");
        struct Row {
            TMoneyKindId kind;
            const char16_t* edit;
            const char16_t* del;
            const char16_t* question;
        };
        const Row rows[] = {
            {mkReceipt, u"已审核的单据不能修改，请去审后再修改。", u"已审核的单据不能删除，请作去审处理后再删除。",
             u"是否真的要删除当前选中的收款单？"},
            {mkPayment, u"已审核的单据不能修改，请去审后再修改。", u"已审核的单据不能删除，请作去审处理后再删除。",
             u"是否真的要删除当前选中的付款单？"},
            {mkIncome, u"已审核的单据不能修改，请作去审处理后再修改。", u"单据已审核不能删除，请作去审处理后再删除。",
             u"是否真的要删除当前选中的收入单据？"},
            {mkExpense, u"本单据已审核，修改失败，请作去审处理后再修改。", u"本单据已审核不能删除，请作去审处理后再删除。",
             u"是否真的要删除当前选中的支出单据？"},
        };
        for (const QString& e : Engines())
            for (const Row& r : rows)
                EngineRow(e, MoneyKind(r.kind).headerTable)
                    << int(r.kind) << QString::fromUtf16(r.edit)
                    << QString::fromUtf16(r.del) << QString::fromUtf16(r.question);
    }
    void deleteFromList()
    {
        FETCH_KIND();
        JXC_OPEN_ROW_ENGINE(k);
        QFETCH(QString, editReviewed);
        QFETCH(QString, deleteReviewed);
        QFETCH(QString, question);
        addLinesOfFirst(k);
        if (k.settles)
            addSettleLine(k, code(k, 3), 1, k.settledKinds.at(0).codeLetters + u".1|"_s +
                                                 k.settledKinds.at(0).kindText + u"|3"_s);
        else
            addFeeLine(k, code(k, 3), 1, u"水费"_s, u"3.0001"_s);
        std::unique_ptr<TfrmDocumentList> page = makePage(k.id);
        ModalDriver driver;
        QVERIFY(select(*page, code(k, 2)));
        page->btnMod->click();
        page->btnDel->click();
        QCOMPARE(driver.titledBoxes(u": "_s), (QStringList{u"系统警告: "_s + editReviewed, u"系统警告: "_s + deleteReviewed}));

        {
            TAdoConnection other;
            other.Open(con().Params());
            QCOMPARE(other.Execute(u"UPDATE %1 SET IsSH = 1 WHERE BillCode = :c"_s.arg(k.headerTable),
                                   {{u"c"_s, code(k, 3)}}),
                     1);
        }
        QVERIFY(select(*page, code(k, 3)));
        QVERIFY(!page->List()->FieldByName(u"IsSH"_s).AsBoolean());
        driver.shown.clear();
        page->btnDel->click();
        QCOMPARE(driver.titledBoxes(u": "_s), (QStringList{u"系统询问: "_s + question, u"系统警告: "_s + deleteReviewed}));
        QVERIFY(page->List()->FieldByName(u"IsSH"_s).AsBoolean());
        QCOMPARE(headerCount(k, code(k, 3)), 1);
        QCOMPARE(lineCount(k, code(k, 3)), 1);

        const QString settledBefore = k.settles ? money(u"SELECT GetedMoney FROM %1 WHERE BillCode = :c"_s.arg(
                                                            k.settledKinds.at(0).table),
                                                        {{u"c"_s, k.settledKinds.at(0).codeLetters + u".1"_s}})
                                                : QString();
        QVERIFY(select(*page, code(k, 1)));
        driver.shown.clear();
        driver.answers = {false};
        page->btnDel->click();
        QCOMPARE(headerCount(k, code(k, 1)), 1);
        page->btnDel->click();
        QCOMPARE(codes(*page->List()), (QStringList{code(k, 2), code(k, 3)}));
        QCOMPARE(headerCount(k, code(k, 1)), 0);
        QCOMPARE(lineCount(k, code(k, 1)), 0);
        QCOMPARE(lineCount(k, code(k, 3)), 1);
        if (k.settles)
            QCOMPARE(money(u"SELECT GetedMoney FROM %1 WHERE BillCode = :c"_s.arg(k.settledKinds.at(0).table),
                           {{u"c"_s, k.settledKinds.at(0).codeLetters + u".1"_s}}),
                     settledBefore);
    }

    // A line delete that fails rolls the header's delete back: both stay,
    // the list keeps the row and shows the kind's failure text with the
    // database's message.
    void failingLineDelete_data() { addKindsAndEngines(); }
    void failingLineDelete()
    {
        FETCH_KIND();
        JXC_OPEN_ROW_ENGINE(k);
        addLinesOfFirst(k);
        if (engine == u"pg"_s) {
            exec(u"CREATE OR REPLACE FUNCTION keep_lines() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'lines kept'; "
                 "END $$ LANGUAGE plpgsql"_s);
            exec(u"CREATE TRIGGER keep_lines BEFORE DELETE ON %1 FOR EACH ROW EXECUTE FUNCTION keep_lines()"_s.arg(
                k.lineTable));
        } else {
            QVERIFY(EnableStoredCode(con()));
            exec(u"CREATE TRIGGER keep_lines BEFORE DELETE ON %1 BEGIN SELECT RAISE(ABORT, 'lines kept'); END"_s.arg(
                k.lineTable));
        }
        std::unique_ptr<TfrmDocumentList> page = makePage(k.id);
        ModalDriver driver;
        QVERIFY(select(*page, code(k, 1)));
        page->btnDel->click();
        const QStringList shown = driver.titledBoxes(u": "_s);
        QCOMPARE(shown.size(), 2);
        const QString prefix = k.id == mkReceipt ? u"删除失败。错误信息："_s : u"单据删除失败。错误信息："_s;
        QVERIFY2(shown.at(1).startsWith(u"错误提示: "_s + prefix) && shown.at(1).contains(u"lines kept"_s),
                 qPrintable(shown.at(1)));
        QCOMPARE(headerCount(k, code(k, 1)), 1);
        QCOMPARE(lineCount(k, code(k, 1)), k.settles ? 1 : 2);
        QCOMPARE(codes(*page->List()), (QStringList{code(k, 1), code(k, 2), code(k, 3)}));
        QVERIFY(!con().InTransaction());
    }

    // Review and un-review from the list post the stored document: the
    // settled amount or the account moves and comes back, the row shows the
    // stored state and reviewer, the kind's message in its box; a second
    // review is refused.
    void reviewFromList_data()
    {
        AddEngineColumn();
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("reviewOk");
        QTest::addColumn<QString>("unReviewOk");
        for (const QString& e : Engines()) {
            EngineRow(e, "SXSK") << int(mkReceipt) << u"单据审核已成功。"_s
                                         << u"单据去审已成功。"_s;
            EngineRow(e, "SRDJ") << int(mkIncome) << u"单据审核成功。"_s
                                         << u"单据去审成功。"_s;
        }
    }
    void reviewFromList()
    {
        FETCH_KIND();
        JXC_OPEN_ROW_ENGINE(k);
        QFETCH(QString, reviewOk);
        QFETCH(QString, unReviewOk);
        addLinesOfFirst(k);
        const auto settledSale = [&] { return money(u"SELECT GetedMoney FROM SXCH WHERE BillCode = 'SX.1'"_s); };
        const auto bank = [&] {
            return money(u"SELECT BankMoney FROM ZlBank WHERE iID = :i"_s, {{u"i"_s, bank_}});
        };
        std::unique_ptr<TfrmDocumentList> page = makePage(k.id);
        ModalDriver driver;
        QVERIFY(select(*page, code(k, 1)));
        // The detail shows the settled sale as it is stored after each step.
        const TRecordSet& detail = *page->DBGridDetail->RecordSet();
        const auto shownSettled = [&] {
            return detail.FieldByName(k.id == mkReceipt ? u"已收金额"_s : u"已付金额"_s).AsMoney().ToString();
        };
        page->btnSh->click();
        QCOMPARE(driver.titledBoxes(u": "_s), QStringList{u"友情提示: "_s + reviewOk});
        QCOMPARE(bank(), M(u"1.5"_s).ToString());
        if (k.settles) {
            QCOMPARE(settledSale(), M(u"201.5"_s).ToString());
            QCOMPARE(shownSettled(), M(u"201.5"_s).ToString());
        }
        TRecordSet& rs = *page->List();
        QVERIFY(rs.FieldByName(u"IsSH"_s).AsBoolean());
        QCOMPARE(rs.FieldByName(u"SHMan"_s).AsString(), u"王五"_s);
        QCOMPARE(rs.FieldByName(u"BillCode"_s).AsString(), code(k, 1));

        driver.shown.clear();
        page->btnSh->click();
        QCOMPARE(driver.titledBoxes(u": "_s), QStringList{u"系统警告: "_s + k.alreadyReviewedText});
        QCOMPARE(bank(), M(u"1.5"_s).ToString());

        driver.shown.clear();
        CurUserName = u"赵六"_s;
        page->btnNoSh->click();
        QCOMPARE(driver.titledBoxes(u": "_s), QStringList{u"友情提示: "_s + unReviewOk});
        QCOMPARE(bank(), M(u"0"_s).ToString());
        if (k.settles) {
            QCOMPARE(settledSale(), M(u"200"_s).ToString());
            QCOMPARE(shownSettled(), M(u"200"_s).ToString());
        }
        QVERIFY(!rs.FieldByName(u"IsSH"_s).AsBoolean());
        QCOMPARE(rs.FieldByName(u"SHMan"_s).AsString(), u"赵六"_s);
        QCOMPARE(stored(u"SELECT SHMan FROM %1 WHERE BillCode = :c"_s.arg(k.headerTable), {{u"c"_s, code(k, 1)}}),
                 u"赵六"_s);
    }

    // The toolbar's rights rows and the entry form's save button: an
    // operator whose row of a button is not allowed finds it disabled.
    void rightsRows_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("upKey");
        QTest::newRow("SRDJ") << int(mkIncome) << 503;
        QTest::newRow("ZCDJ") << int(mkExpense) << 504;
        QTest::newRow("SXSK") << int(mkReceipt) << 507;
        QTest::newRow("JHFK") << int(mkPayment) << 508;
    }
    void rightsRows()
    {
        FETCH_KIND();
        QFETCH(int, upKey);
        QCOMPARE(stored(u"SELECT ModuleEnName FROM ZlFunModule WHERE MainKey = %1"_s.arg(upKey)), k.rightsKey);
        CheckToolbarRightsRows(con(), upKey, [&] { return makePage(k.id); });
    }

    // "打印" through the report dialog and its preview to a PDF: the kind's
    // title, the number and a line.
    void printToPdf_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("line");
        QTest::newRow("SXSK") << int(mkReceipt) << u"收款单"_s << u"SX.1"_s;
        QTest::newRow("JHFK") << int(mkPayment) << u"付款单"_s << u"JH.1"_s;
        QTest::newRow("SRDJ") << int(mkIncome) << u"收入单"_s << u"水费"_s;
        QTest::newRow("ZCDJ") << int(mkExpense) << u"支出单"_s << u"水费"_s;
    }
    void printToPdf()
    {
        FETCH_KIND();
        QFETCH(QString, title);
        QFETCH(QString, line);
        open(u"sqlite"_s, k);
        addLinesOfFirst(k);
        app().CopyReports();
        std::unique_ptr<TfrmDocumentList> page = makePage(k.id);
        ModalDriver driver;
        const QString pdf =
            QDir(qEnvironmentVariable("JXC_GRAB_DIR", app().path())).filePath(k.headerTable + u"-list.pdf"_s);
        QFile::remove(pdf);
        driver.onDialog = [&](QDialog& d) { return PrintToPdf(d, pdf); };
        QVERIFY(select(*page, code(k, 1)));
        page->btnPrint->click();
        QVERIFY2(QFile::exists(pdf), qPrintable(driver.titledBoxes(u": "_s).join(u'\n')));
        const QString text = PdfText(pdf);
        for (const QString& s : {title, code(k, 1), line})
            QVERIFY2(text.contains(s), qPrintable(s + u" in "_s + text));
    }
};

JXC_TEST(MoneyListsTest)

#undef FETCH_KIND

} // namespace tst_MoneyListsTest
#include "tst_MoneyListsTest.moc"
