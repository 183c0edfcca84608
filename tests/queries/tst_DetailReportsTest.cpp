// The detail reports of the goods and money documents on both engines over
// one fixture: which lines are listed (goods gone, headers without lines,
// the exact class, returns as stored, stocktaking quantities, filters and
// review states, a receipt settling three documents, fee items), and the
// registered pages' names, captions, filters, footers and print types.
#include "core/UnitDm.h"
#include "framework/ReportPage.h"
#include "queries/DetailReports.h"
#include "ReportsFixture.h"
#include "support/EngineRows.h"
#include "support/Fixtures.h"
#include "support/TestRegistry.h"

#include <QTest>

namespace tst_DetailReportsTest {

using namespace Qt::StringLiterals;
using namespace testing_support;
using namespace reports_fixture;

namespace {

// The descriptor of the detail page over `table` (a header table) and the
// fields that tell its rows apart.
TReportDef DetailOf(const QString& table, QStringList* fields)
{
    // The enumerators are walked as integers, so the loop covers a kind only if its value lies
    // between tkPurchase and tkStocktaking. Goods kinds are tried before money kinds, and the
    // first one whose header table matches decides.
    for (int k = tkPurchase; k <= tkStocktaking; ++k)
        if (TradingKind(TTradingKindId(k)).headerTable == table) {
            *fields = {u"BillCode"_s, u"SpCode"_s, u"SpQty"_s};
            // A stocktaking line is told apart by three quantities, so its expected texts carry
            // two more numbers than those of the other goods documents: "KCPD-1 G1 -2 3 5" is
            // SpQty -2, SpPdQty 3, SpSysQty 5.
            if (k == tkStocktaking)
                *fields << u"SpPdQty"_s << u"SpSysQty"_s;
            return GoodsDetailReport(TTradingKindId(k));
        }
    // For the money kinds, `settles` picks the fields: a settling document shows the settled bill
    // and the amount put against it, the others the fee item and its money.
    for (int k = mkReceipt; k <= mkExpense; ++k)
        if (MoneyKind(TMoneyKindId(k)).headerTable == table) {
            *fields = MoneyKind(TMoneyKindId(k)).settles
                          ? QStringList{u"BillCode"_s, u"BusBillCode"_s, u"ThisGet"_s}
                          : QStringList{u"BillCode"_s, u"FeeName"_s, u"FeeMoney"_s};
            return MoneyDetailReport(TMoneyKindId(k));
        }
    // With no matching table the caller gets a default descriptor, and `*fields` stays as it was
    // passed in, which is empty in rows().
    return {};
}

// Puts the table name before each row text, so one list of expectations serves several documents:
// for SXCH, "-1 G1 2" becomes "SXCH-1 G1 2". The leading dash belongs to the bill code and is not
// a minus sign.
QStringList Prefixed(const QString& table, const QStringList& rows)
{
    QStringList out;
    for (const QString& r : rows)
        out << table + r;
    // QStringList compares element by element, so order counts. The expectations written out in
    // full below are already in this sorted order.
    out.sort();
    return out;
}

} // namespace

// rows() runs the reports against a database of either engine, while pages() and hiddenColumns()
// look only at the descriptors and the data module. The data rows share `db_`, so no row may count
// on what an earlier one left open.
class DetailReportsTest : public QObject {
    Q_OBJECT
    EngineAccountSet db_{u"detailreports"_s};

private Q_SLOTS:
    // Qt Test calls this after each data row, also when a failed check has left the test function
    // early. It therefore runs too after the tests that open no database.
    void cleanup() { db_.Close(); }

    void rows_data()
    {
        // rows() fetches an "engine" column that is not declared by name here; it comes from this
        // helper. That is why the values streamed after EngineRow begin with the table.
        AddEngineColumn();
        QTest::addColumn<QString>("table");
        QTest::addColumn<TReportChoices>("choices");
        QTest::addColumn<QStringList>("expected");
        const auto all = TReviewState::All;
        // Each case is entered once per engine with the same expected list, so a difference
        // between the two SQL dialects shows up as one engine's row failing.
        for (const QString& en : Engines()) {
            // The line of the goods gone from ZlSpInfo, the header without
            // lines, the draft and the next month's document are out;
            // returns keep their stored quantities.
            for (int k = tkPurchase; k <= tkStockOut; ++k) {
                // Stocktaking is left out of this loop because its rows have more fields. The
                // kinds up to tkStockOut must all give the same lines apart from the table name.
                const QString t = TradingKind(TTradingKindId(k)).headerTable;
                // Documents 1 and 2 are the reviewed ones, with two listed lines each, and
                // document 3 is the draft with one.
                EngineRow(en, t + u" reviewed"_s)
                    << t << March() << Prefixed(t, {u"-1 G1 2"_s, u"-1 G2 1"_s, u"-2 G1 3"_s, u"-2 G2 2"_s});
                EngineRow(en, t + u" drafts"_s) << t << March(TReviewState::Unreviewed) << Prefixed(t, {u"-3 G2 7"_s});
                // All states together give the four reviewed lines plus the one draft line, five
                // in total. The header without lines and the next month's document stay out here
                // as well.
                EngineRow(en, t + u" all"_s) << t << March(all)
                    << Prefixed(t, {u"-1 G1 2"_s, u"-1 G2 1"_s, u"-2 G1 3"_s, u"-2 G2 2"_s, u"-3 G2 7"_s});
                // Class 2 holds G1 only: G2 sits in its sub-class 3.
                EngineRow(en, t + u" class"_s) << t << March(all, {{u"cbbClass"_s, u"2)饮料"_s}})
                                                          << Prefixed(t, {u"-1 G1 2"_s, u"-2 G1 3"_s});
                // This handler stands on document 2 only, so both of its lines remain, while
                // document 1 and the draft drop out.
                EngineRow(en, t + u" handler"_s) << t << March(all, {{u"cbbMan"_s, u"李四"_s}})
                                                            << Prefixed(t, {u"-2 G1 3"_s, u"-2 G2 2"_s});
            }
            // SpQty is expected as its own figure and not as a difference worked out by the
            // report: the first row fits 3 - 5 = -2, but the last expects 7 where 1 - 7 would give
            // -6.
            EngineRow(en, "stocktaking") << u"KCPD"_s << March(all)
                                               << QStringList{u"KCPD-1 G1 -2 3 5"_s, u"KCPD-1 G2 3 4 1"_s,
                                                              u"KCPD-3 G2 7 1 7"_s};
            // The colour belongs to the goods, so the filter works on lines: document 1 keeps its
            // G1 line and loses its G2 line.
            EngineRow(en, "stocktaking colour") << u"KCPD"_s
                                                      << March(TReviewState::Reviewed, {{u"cbbColor"_s, u"C-G1"_s}})
                                                      << QStringList{u"KCPD-1 G1 -2 3 5"_s};
            EngineRow(en, "partner") << u"SXCH"_s << March(all, {{u"cbbUnit"_s, u"C2)乙"_s}})
                                           << QStringList{u"SXCH-2 G1 3"_s, u"SXCH-2 G2 2"_s};
            // A partner text without the bracket must give an empty list. Falling back to the
            // unfiltered rows would present other partners' documents as the answer.
            EngineRow(en, "partner without )") << u"CKTH"_s << March(all, {{u"cbbUnit"_s, u"C2"_s}})
                                                     << QStringList{};
            // The name as stored on the line, matched as itself only.
            EngineRow(en, "name with quote percent underscore")
                << u"CKJH"_s << March(all, {{u"cbbSpName"_s, u"甲'50%_"_s}}) << QStringList{u"CKJH-1 G1 2"_s};
            // Both filters point at the same goods, so the G2 line of each of the three documents
            // remains, the draft's included because all states are asked for.
            EngineRow(en, "code and model")
                << u"SPRK"_s << March(all, {{u"cbbSpCode"_s, u"G2"_s}, {u"cbbkg"_s, u"K-G2"_s}})
                << QStringList{u"SPRK-1 G2 1"_s, u"SPRK-2 G2 2"_s, u"SPRK-3 G2 7"_s};
            // A combo holding just a blank counts as no filter: the four reviewed lines come back,
            // as if no handler had been given.
            EngineRow(en, "blank filter") << u"SXTH"_s << March(TReviewState::Reviewed, {{u"cbbMan"_s, u" "_s}})
                                                << QStringList{u"SXTH-1 G1 2"_s, u"SXTH-1 G2 1"_s, u"SXTH-2 G1 3"_s,
                                                               u"SXTH-2 G2 2"_s};
            // One row per settled document; the one without lines is out.
            EngineRow(en, "receipts") << u"SXSK"_s << March()
                                            << QStringList{u"SXSK-1 SXCH-1 5"_s, u"SXSK-1 SXCH-2 3"_s,
                                                           u"SXSK-1 SXTH-1 -2"_s};
            // The mirror of the receipts on the purchase side. The settled return counts against
            // the payment, hence -2 beside 5 and 3.
            EngineRow(en, "payments") << u"JHFK"_s << March()
                                            << QStringList{u"JHFK-1 CKJH-1 5"_s, u"JHFK-1 CKJH-2 3"_s,
                                                           u"JHFK-1 CKTH-1 -2"_s};
            EngineRow(en, "receipt drafts") << u"SXSK"_s << March(TReviewState::Unreviewed)
                                                  << QStringList{u"SXSK-2 SXCH-3 4"_s};
            // The payment found here is a draft, absent from the reviewed list above, so the case
            // needs all review states to have a row.
            EngineRow(en, "payments partner") << u"JHFK"_s << March(all, {{u"cbbUnit"_s, u"C2)乙"_s}})
                                                    << QStringList{u"JHFK-2 CKJH-3 4"_s};
            // Income and expense know no review state.
            EngineRow(en, "income") << u"SRDJ"_s << March()
                                          << QStringList{u"SRDJ-1 房租'%_ 100"_s, u"SRDJ-1 水电 20"_s,
                                                         u"SRDJ-2 水电 5"_s};
            // Asking for drafts must change nothing: the three rows are those the income case
            // lists for reviewed documents.
            EngineRow(en, "expense drafts asked") << u"ZCDJ"_s << March(TReviewState::Unreviewed)
                                                        << QStringList{u"ZCDJ-1 房租'%_ 100"_s, u"ZCDJ-1 水电 20"_s,
                                                                       u"ZCDJ-2 水电 5"_s};
            // The quote would end a literal pasted into the SQL, and % and _ are wildcards under
            // LIKE. The name must be found as plain text, and the other fee of the same document
            // must stay out.
            EngineRow(en, "fee") << u"SRDJ"_s << March(all, {{u"cbbFee"_s, u"房租'%_"_s}})
                                       << QStringList{u"SRDJ-1 房租'%_ 100"_s};
            EngineRow(en, "fee nobody stored") << u"ZCDJ"_s << March(all, {{u"cbbFee"_s, u"杂项"_s}})
                                                     << QStringList{};
            EngineRow(en, "expense handler") << u"ZCDJ"_s << March(all, {{u"cbbMan"_s, u"李四"_s}})
                                                   << QStringList{u"ZCDJ-2 水电 5"_s};
        }
    }

    // DetailOf has to run before FixtureRows, since it also fills the field list from which the
    // row texts are built.
    void rows()
    {
        QFETCH(QString, engine);
        QFETCH(QString, table);
        QFETCH(TReportChoices, choices);
        // The PostgreSQL requirement is asked for only on that engine's rows and before any
        // database is opened, so the SQLite rows do not depend on a server.
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        QStringList fields;
        const TReportDef def = DetailOf(table, &fields);
        QTEST(FixtureRows(db_, engine, def, choices, fields), "expected");
    }

    void pages_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("formName");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("recordSet");
        QTest::addColumn<int>("print");
        QTest::addColumn<QString>("filters");  // check box: caption / combo, in panel order
        QTest::addColumn<QString>("footers");
        QTest::addColumn<int>("review");
        QTest::addColumn<QString>("failure");  // "E:" error box, "W:" warning box
        // The filters shared by the goods pages, with %1 left open for the model caption, which is
        // not the same on every page. Pages with a partner put their btnUnit entry in front, as
        // the order in the panel is part of the comparison.
        const QString goods = u"btnMan:经  手  人/cbbMan btnSpCode:商品编码/cbbSpCode btnSpName:商品名称/cbbSpName "
                              "btnSpKg:%1/cbbkg btnColor:商品颜色/cbbColor btnClass:所属类别/cbbClass"_s;
        // replace() changes the string it is called on, so it works on a copy and `goods` keeps
        // its spaced handler caption for the other rows.
        const QString stock = QString(goods).replace(u"经  手  人"_s, u"经手人"_s).arg(u"规格型号"_s);
        const int radios = int(TReviewChoice::Radios), none = int(TReviewChoice::None);
        QTest::newRow("purchase") << u"TfrmCKJHDetail"_s << u"frmCKJHDetail"_s << u"采购入库明细统计"_s
                                  << u"dsQryCKJHDetail"_s << int(btJHDetail)
                                  << u"btnUnit:供  应  商/cbbUnit "_s + goods.arg(u"规格规号"_s)
                                  << u"采购数量,采购价格,采购金额"_s << radios << u"W:生成采购入库明细报表出错,请重试："_s;
        QTest::newRow("purchase return") << u"TfrmCKTHDetail"_s << u"frmCKTHDetail"_s << u"采购退货明细报表"_s
                                         << u"dsQryCKTHDetail"_s << int(btTHDetail)
                                         << u"btnUnit:供  应  商/cbbUnit "_s + goods.arg(u"规格规号"_s)
                                         << u"退货数量,退货价格,退货金额"_s << radios
                                         << u"W:生成采购退货明细报表出错,请重试："_s;
        // Among the goods pages this is the one whose failure is shown in an error box; the others
        // use the warning box.
        QTest::newRow("sale") << u"TfrmSXCHDetail"_s << u"frmSXCHDetail"_s << u"销售出库明细报表"_s
                              << u"dsQrySXCHDetail"_s << int(btSXDetail)
                              << u"btnUnit:客户名称/cbbUnit "_s + goods.arg(u"规格型号"_s) << u"销售数量,单价,销售金额"_s
                              << radios << u"E:生成销售出货明细报表出错："_s;
        QTest::newRow("sales return") << u"TfrmSXTHDetail"_s << u"frmSXTHDetail"_s << u"销售退货明细报表"_s
                                      << u"dsQrySXTHDetail"_s << int(btSTDetail)
                                      << u"btnUnit:客户名称/cbbUnit "_s + goods.arg(u"规格型号"_s)
                                      << u"退货数量,单价,退货金额"_s << radios << u"W:生成销售退货明细报表出错,请重试："_s;
        QTest::newRow("stock-in") << u"TfrmSpRKDetail"_s << u"frmSpRKDetail"_s << u"其它入库明细报表"_s
                                  << u"dsQrySpRKDetail"_s << int(btRKDetail) << stock << u"数量,金额"_s << radios
                                  << u"W:生成其它入库明细报表出错,请重试："_s;
        // The page and form names are spelled SPCK but the record set SpCK. The comparison is
        // case-sensitive, so the three spellings cannot be evened out at will.
        QTest::newRow("stock-out") << u"TfrmSPCKDetail"_s << u"frmSPCKDetail"_s << u"其它出库明细报表"_s
                                   << u"dsQrySpCKDetail"_s << int(btCKDetail) << stock << u"数量,金额"_s << radios
                                   << u"W:生成其它出库明细报表出错,请重试："_s;
        QTest::newRow("stocktaking") << u"TfrmKCPDDetail"_s << u"frmKCPDDetail"_s << u"库存盘点明细报表"_s
                                     << u"dsQryKCPDDetail"_s << int(btPDDetail) << stock
                                     << u"损溢数量,盘点数量,系统库存"_s << radios
                                     << u"W:生成库存盘点明细报表出错,请重试："_s;
        QTest::newRow("receipts") << u"TfrmSXSKDetail"_s << u"frmSXSKDetail"_s << u"销售收款单明细"_s
                                  << u"dsQrySXSKDetail"_s << int(btSKDetail)
                                  << u"btnUnit:客户名称/cbbUnit btnMan:经  手  人/cbbMan"_s << u"收款金额"_s << radios
                                  << u"W:生成销售收款明细报表出错,请重试："_s;
        // The handler caption has no inner spaces here, unlike on the receipts page; captions are
        // compared to the letter.
        QTest::newRow("payments") << u"TfrmJHFKDetail"_s << u"frmJHFKDetail"_s << u"采购付款单据明细"_s
                                  << u"dsQryJHFKDetail"_s << int(btFKDetail)
                                  << u"btnUnit:供应商/cbbUnit btnMan:经手人/cbbMan"_s << u"付款金额"_s << radios
                                  << u"W:生成采购付款明细报表出错,请重试："_s;
        // Income and expense have no partner filter and no review choice; the fee item takes the
        // partner's place as the second way to narrow them down.
        QTest::newRow("income") << u"TfrmSRDJDetail"_s << u"frmSRDJDetail"_s << u"收入单据明细报表"_s
                                << u"dsQrySRDJDetail"_s << int(btSRDetail)
                                << u"btnMan:经手人/cbbMan btnFee:费用项目/cbbFee"_s << u"收入金额"_s << none
                                << u"E:生成收入单据明细报表出错："_s;
        QTest::newRow("expense") << u"TfrmZCDJDetail"_s << u"frmZCDJDetail"_s << u"支出单据明细报表"_s
                                 << u"dsQryZCDJDetail"_s << int(btZCDetail)
                                 << u"btnMan:经手人/cbbMan btnFee:费用项目/cbbFee"_s << u"支出金额"_s << none
                                 << u"E:生成支出单据明细报表出错："_s;
    }

    // Checks the descriptor a page is registered with, without running its report.
    void pages()
    {
        QFETCH(QString, page);
        // Must come first: value() on an absent key returns a default entry, and the next line
        // calls what it gets.
        QVERIFY2(RegisteredReports().contains(page), qPrintable(page));
        const TReportDef d = RegisteredReports().value(page)();
        QTEST(d.formName, "formName");
        QTEST(d.caption, "caption");
        QTEST(d.recordSet, "recordSet");
        // Guards the dereference that follows; QVERIFY leaves the function when no print type is
        // set.
        QVERIFY(d.printType.has_value());
        QTEST(int(*d.printType), "print");
        QStringList filters;
        for (const TReportFilter& f : d.filters) {
            // Gives one text per filter, such as "btnUnit:客户名称/cbbUnit". Captions may contain
            // blanks themselves, so the joined text is compared as a whole and never split again.
            filters << f.checkName + u':' + f.caption + u'/' + f.comboName;
            // Only the class picker fills its combo alone; the fee list is
            // read from the fee items.
            QCOMPARE(f.typingAllowed, f.comboName != u"cbbClass"_s);
            QCOMPARE(f.listSql, f.comboName == u"cbbFee"_s ? u"SELECT FeeName FROM ZlFeeClass"_s : QString());
        }
        QTEST(filters.join(u' '), "filters");
        QTEST(d.FooterCaptions(), "footers");
        QTEST(int(d.review), "review");
        QTEST((d.failureAsError ? u"E:"_s : u"W:"_s) + d.failureLead, "failure");
        // Only the presence of the view is checked; it is not called.
        QVERIFY(bool(d.view));
        QCOMPARE(d.restoreLayout, TLayoutRestore::AtOpen);
        // The record set must exist in the data module under that name.
        Tdm data;
        QVERIFY2(data.FindRecordSet(d.recordSet) != nullptr, qPrintable(d.recordSet));
    }

    // The goods pages carry the class for its filter, and the stock-in and
    // stock-out pages their remark, in the record set only.
    void hiddenColumns_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("hidden");
        QTest::newRow("sale") << int(tkSale) << QStringList{u"SpClass"_s};
        QTest::newRow("stock-in") << int(tkStockIn) << QStringList{u"RKRemark"_s, u"SpClass"_s};
        QTest::newRow("stock-out") << int(tkStockOut) << QStringList{u"CKRemark"_s, u"SpClass"_s};
        QTest::newRow("stocktaking") << int(tkStocktaking) << QStringList{u"SpClass"_s};
    }

    // Collects the fields of invisible columns in descriptor order, so the expected lists name the
    // remark before SpClass. Showing one of these columns, or hiding another, changes the list.
    void hiddenColumns()
    {
        QFETCH(int, kind);
        QStringList hidden;
        for (const TReportColumn& c : GoodsDetailReport(TTradingKindId(kind)).columns)
            if (!c.visible)
                hidden << c.field;
        QTEST(hidden, "hidden");
    }
};

JXC_TEST(DetailReportsTest)

} // namespace tst_DetailReportsTest
#include "tst_DetailReportsTest.moc"
