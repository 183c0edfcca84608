// The document summary reports on both engines over one fixture: header
// totals counted once per document under the partner and handler
// groupings, lines added under the goods grouping and on the stock kinds,
// a renamed goods in two rows, receipts and payments adding what their
// lines settle, the three review states; and the registered pages'
// names, groupings, footers, toolbar and print types.
#include "core/UnitDm.h"
#include "framework/ReportPage.h"
#include "queries/SummaryReports.h"
#include "ReportsFixture.h"
#include "support/EngineRows.h"
#include "support/Fixtures.h"
#include "support/TestRegistry.h"

#include <QTest>

namespace tst_SummaryReportsTest {

using namespace Qt::StringLiterals;
using namespace testing_support;
using namespace reports_fixture;

// Two table-driven tests share this class. rows() runs a summary report against the fixture on
// each engine and compares the text rows it gets, while pages() looks only at the registered
// definitions and never uses db_. Adding a kind or a grouping means touching both tables, because
// rows_data() picks groupings by index and pages_data() spells out their order.
class SummaryReportsTest : public QObject {
    Q_OBJECT
    EngineAccountSet db_{u"summaryreports"_s};

private Q_SLOTS:
    // Qt Test calls this after each data row, so every engine row starts with db_ closed. It also
    // runs after the pages() rows, which never open it.
    void cleanup() { db_.Close(); }

    void rows_data()
    {
        // The engine column comes first. EngineRow fills it, and the values streamed after it must
        // follow the order of the columns added below.
        AddEngineColumn();
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("grouping");
        QTest::addColumn<int>("review");
        QTest::addColumn<QStringList>("expected");
        // Enum values travel as plain ints because the columns are declared int and QFETCH must
        // ask for the same type. rows() casts them back.
        const int reviewed = int(TReviewState::Reviewed), drafts = int(TReviewState::Unreviewed),
                  all = int(TReviewState::All);
        // Fields are code, name, spec, colour, unit, quantity, amount. These rows add up to 13 and
        // 26, while the partner rows below add up to 14 and 36: goods figures come from the lines,
        // partner figures from the document headers.
        const QStringList goods{u"G1 甲'50%_ K-G1 C-G1 个 2 3"_s, u"G1 甲'50xy K-G1 C-G1 个 3 6"_s,
                                u"G2 乙 K-G2 C-G2 个 3 12"_s, u"G9 旧货 K-G9 C-G9 个 5 5"_s};
        // One expected list serves every engine, so a difference between the engines' SQL shows up
        // as a failure of that engine's row alone.
        for (const QString& en : Engines()) {
            // Documents 1 and 4 of C1 and 2 of C2: each header once, the
            // one without lines too, the draft and April's sale left out.
            EngineRow(en, "sale partner") << int(skSale) << 0 << reviewed
                                                << QStringList{u"C1 甲'公司%_ 9 22 1"_s, u"C2 乙 5 14 0"_s};
            // Grouping 1 is the handler for trading kinds. 张三 gets the same figures as C1 and 李四
            // the same as C2, so only the labels differ from the partner rows.
            EngineRow(en, "purchase handler") << int(skPurchase) << 1 << reviewed
                                                    << QStringList{u"张三 9 22 1"_s, u"李四 5 14 0"_s};
            // Only the unreviewed document counts here, and C2 has none, so it gets no row at all
            // rather than a row of zeros.
            EngineRow(en, "purchase return drafts") << int(skPurchaseReturn) << 0 << drafts
                                                          << QStringList{u"C1 甲'公司%_ 7 7 0"_s};
            // Reviewed plus draft: C1 has 9+7=16, 22+7=29 and 1+0=1, while C2 keeps its reviewed
            // figures.
            EngineRow(en, "sales return all") << int(skSalesReturn) << 0 << all
                                                    << QStringList{u"C1 甲'公司%_ 16 29 1"_s, u"C2 乙 5 14 0"_s};
            // Lines as stored: the renamed goods apart, G2 added over two
            // documents, the goods gone from ZlSpInfo still counted.
            EngineRow(en, "sale goods") << int(skSale) << 2 << reviewed << goods;
            // Goods is grouping 1 here, not 2, because stock kinds have no partner grouping in
            // front of it.
            EngineRow(en, "stock-out goods") << int(skStockOut) << 1 << reviewed << goods;
            // The stock kinds add lines under the handler too.
            EngineRow(en, "stock-in handler") << int(skStockIn) << 0 << reviewed
                                                    << QStringList{u"张三 8 12"_s, u"李四 5 14"_s};
            // The draft's lines join in: 8+7=15 and 12+7=19 for 张三.
            EngineRow(en, "stock-in handler all") << int(skStockIn) << 0 << all
                                                        << QStringList{u"张三 15 19"_s, u"李四 5 14"_s};
            // Money kinds carry a single amount after the partner's code and name, with no
            // quantity or discount.
            EngineRow(en, "receipts partner") << int(skReceipt) << 0 << reviewed
                                                    << QStringList{u"C1 甲'公司%_ 6"_s};
            // C2's 4 appears only when drafts are let in, so C2 is missing from the reviewed row
            // above.
            EngineRow(en, "receipts all") << int(skReceipt) << 0 << all
                                                << QStringList{u"C1 甲'公司%_ 6"_s, u"C2 乙 4"_s};
            EngineRow(en, "payments handler") << int(skPayment) << 1 << reviewed
                                                    << QStringList{u"张三 6"_s};
        }
    }

    void rows()
    {
        QFETCH(QString, engine);
        QFETCH(int, kind);
        QFETCH(int, grouping);
        QFETCH(int, review);
        // Only pg rows pass through this requirement; rows for other engines go straight on.
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        const TReportDef def = SummaryReport(TSummaryKindId(kind));
        TReportChoices c = March(TReviewState(review));
        c.grouping = grouping;
        QStringList fields;
        // Fields are taken from the chosen grouping's own columns, so the expected strings also
        // pin the column order: five values for a sale by partner, seven by goods.
        for (const TReportColumn& col : def.ColumnsFor(grouping))
            fields << col.field;
        QTEST(FixtureRows(db_, engine, def, c, fields), "expected");
    }

    void pages_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("formName");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("recordSet");
        QTest::addColumn<int>("print");
        QTest::addColumn<QString>("groupings");  // caption: grid titles, footer titles marked "+"
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("stockIn");
        // Builds the text that pages() assembles from a definition, so spaces, colons and bars
        // must match exactly. With 供应商 and 采购总数量 the first part reads "按供应商统计: 供应商编码 供应商名称 采购总数量+
        // ...". The discount total belongs to the partner and handler groupings but not to goods.
        const auto trading = [](const char* partner, const char* by, const char* q, const char* m) {
            const QString p = QString::fromUtf8(partner), qty = QString::fromUtf8(q), amount = QString::fromUtf8(m);
            const QString sums = qty + u"+ "_s + amount + u"+ 优惠总金额+"_s;
            return QString::fromUtf8(by) + u": "_s + p + u"编码 "_s + p + u"名称 "_s + sums + u" | 按经手人统计: 经手人 "_s +
                   sums + u" | 按商品统计: 商品编码 商品名称 规格型号 颜色 单位 "_s + qty + u"+ "_s + amount + u'+';
        };
        // Stock kinds have no partner and no discount, so both groupings end in the same two
        // summed columns.
        const auto stock = [](const char* q, const char* m) {
            const QString sums = QString::fromUtf8(q) + u"+ "_s + QString::fromUtf8(m) + u'+';
            return u"按经手人统计: 经手人 "_s + sums + u" | 按商品统计: 商品编码 商品名称 规格型号 颜色 单位 "_s + sums;
        };
        // Money kinds have two groupings and one footer sum; there is no goods grouping.
        const auto money = [](const char* partner, const char* by, const char* m) {
            const QString p = QString::fromUtf8(partner), amount = QString::fromUtf8(m);
            return QString::fromUtf8(by) + u": "_s + p + u"编码 "_s + p + u"名称 "_s + amount +
                   u"+ | 按经手人统计: 经手人 "_s + amount + u'+';
        };
        QTest::newRow("purchase") << u"TfrmCKJHCount"_s << u"frmCKJHCount"_s << u"采购入库单统计报表"_s
                                  << u"dsQryCKJHCount"_s << int(btCKJHCount)
                                  << trading("供应商", "按供应商统计", "采购总数量", "采购总金额")
                                  << u"生成采购统计报表出错,请重试："_s << false;
        QTest::newRow("purchase return") << u"TfrmCKTHCount"_s << u"frmCKTHCount"_s << u"采购退货单统计报表"_s
                                         << u"dsQryCKTHCount"_s << int(btCKTHCount)
                                         << trading("供应商", "按供应商统计", "退货总数量", "退货总金额")
                                         << u"生成采购退货统计报表出错,请重试："_s << false;
        QTest::newRow("sale") << u"TfrmSXCHCount"_s << u"frmSXCHCount"_s << u"销售出库单统计报表"_s
                              << u"dsQrySXCHCount"_s << int(btSXCHCount)
                              << trading("客户", "按销售客户统计", "销售总数量", "销售总金额")
                              << u"生成销售统计报表出错,请重试："_s << false;
        QTest::newRow("sales return") << u"TfrmSXTHCount"_s << u"frmSXTHCount"_s << u"销售退货单统计报表"_s
                                      << u"dsQrySXTHCount"_s << int(btSXTHCount)
                                      << trading("客户", "按销售客户统计", "退货总数量", "退货总金额")
                                      << u"生成销售退货统计报表出错,请重试："_s << false;
        // The only row with stockIn true, which flips the button checks at the end of pages().
        QTest::newRow("stock-in") << u"TfrmSPRKCount"_s << u"frmSPRKCount"_s << u"其它入库单统计报表"_s
                                  << u"dsQrySPRKCount"_s << int(btSPRKCount) << stock("入库总数量", "入库总金额")
                                  << u"生成入库统计报表出错,请重试："_s << true;
        QTest::newRow("stock-out") << u"TfrmSPCKCount"_s << u"frmSPCKCount"_s << u"其它出库单统计报表"_s
                                   << u"dsQrySPCKCount"_s << int(btSPCKCount) << stock("出库总数量", "出库总金额")
                                   << u"生成出库统计报表出错,请重试："_s << false;
        QTest::newRow("receipts") << u"TfrmSXSKCount"_s << u"frmSXSKCount"_s << u"销售收款单统计报表"_s
                                  << u"dsQrySXSKCount"_s << int(btSXSKCount)
                                  << money("客户", "按销售客户统计", "收款总额") << u"生成收款统计报表出错,请重试："_s
                                  << false;
        QTest::newRow("payments") << u"TfrmJHFKCount"_s << u"frmJHFKCount"_s << u"采购付款单统计报表"_s
                                  << u"dsQryJHFKCount"_s << int(btJHFKCount)
                                  << money("供应商", "按供应商统计", "付款总额") << u"生成付款统计报表出错,请重试："_s
                                  << false;
    }

    void pages()
    {
        QFETCH(QString, page);
        QFETCH(bool, stockIn);
        // Checked first because the next line calls whatever value() returns, and a missing name
        // would yield no usable factory.
        QVERIFY2(RegisteredReports().contains(page), qPrintable(page));
        const TReportDef d = RegisteredReports().value(page)();
        QTEST(d.formName, "formName");
        QTEST(d.caption, "caption");
        QTEST(d.recordSet, "recordSet");
        // QVERIFY leaves the function on failure, so the optional is never dereferenced while
        // empty.
        QVERIFY(d.printType.has_value());
        QTEST(int(*d.printType), "print");
        QStringList groupings;
        // Folds every grouping into one string, so a single comparison covers the number and order
        // of groupings, their column titles and which columns have a footer sum.
        for (size_t g = 0; g < d.groupings.size(); ++g) {
            QStringList titles;
            for (const TReportColumn& c : d.ColumnsFor(int(g)))
                titles << c.title + (c.footerSum ? u"+"_s : QString());
            groupings << d.groupings[g].caption + u": "_s + titles.join(u' ');
        }
        QTEST(groupings.join(u" | "_s), "groupings");
        QTEST(d.failureLead, "failure");
        QVERIFY(!d.failureAsError);
        QCOMPARE(d.review, TReviewChoice::Radios);
        QVERIFY(d.filters.empty());
        QCOMPARE(d.restoreLayout, TLayoutRestore::Never);
        QVERIFY(d.autoColWidth);
        // 查看 and 打印 hidden, 刷新 with its own caption; the stock-in page
        // shows a 查看 that opens nothing and hides 刷新.
        QCOMPARE(d.showView, stockIn);
        // Exactly one of the two buttons is visible on any page: 刷新 everywhere except stock-in,
        // which has 查看 instead.
        QCOMPARE(d.showRefresh, !stockIn);
        QVERIFY(!d.showPrint);
        QCOMPARE(d.refreshCaption, u"    刷新    "_s);
        QVERIFY(!d.view);
        // A fresh data module is enough to check that the record set name resolves; no fixture
        // database is opened for it.
        Tdm data;
        QVERIFY2(data.FindRecordSet(d.recordSet) != nullptr, qPrintable(d.recordSet));
    }
};

// Stays inside the namespace so the unqualified class name resolves. The moc include has to follow
// the class, since Q_OBJECT is used in a source file.
JXC_TEST(SummaryReportsTest)

} // namespace tst_SummaryReportsTest
#include "tst_SummaryReportsTest.moc"
