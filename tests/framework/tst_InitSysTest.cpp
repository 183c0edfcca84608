// System initialisation: the ticked rows are cleared, a document kind's
// lines together with its headers, every other table untouched; the
// question and the warning before anything runs; a second click while the
// tables are being cleared starts nothing.
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "documents/StockRecount.h"
#include "framework/SystemInit.h"
#include "framework/UnitMain.h"
#include "framework/Unit_InitSys.h"
#include "ui/MainWindow.h"
#include "core/Progress.h"
#include "support/Fixtures.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"

#include <QLabel>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

namespace tst_InitSysTest {

using namespace testing_support;

namespace {

// Seeds one goods row and three document kinds with one header and two lines apiece. Unequal
// counts let a test tell a cleared table, an untouched one and a header table from its line table
// by row count alone.
struct Books : FileAccountSet {
    Books() : FileAccountSet(QString())
    {
        // Amounts are stored as ten-thousandths: 50000 is a stock of 5 and 20000 a cost price of
        // 2. The opening document test below depends on these two figures.
        exec("INSERT INTO ZlSpInfo (SpCode, SpName, SpCount, SpCosPrice, SpCosQty) VALUES ('S1', 'g', 50000, 20000, 50000)");
        for (const char* kind : {"CKJH", "SXCH", "SXSK"}) {
            const QString k = QString::fromLatin1(kind);
            // QString::arg replaces both places of %1, so the table name also becomes the start of
            // the bill code: CKJH gets the header CKJH-1.
            exec(QStringLiteral("INSERT INTO %1 (BillCode) VALUES ('%1-1')").arg(k));
            exec(QStringLiteral("INSERT INTO %1_2 (BillCode) VALUES ('%1-1')").arg(k));
            exec(QStringLiteral("INSERT INTO %1_2 (BillCode) VALUES ('%1-1')").arg(k));
        }
    }
    static void exec(const QString& sql) { dm->ADOCon.Execute(sql); }
    static int rows(const QString& table) { return dm->ADOCon.Scalar(QStringLiteral("SELECT count(*) FROM ") + table).toInt(); }
    // Looks a row up by its description, so the tests don't depend on the order of ClearActions.
    // The index is used directly as the row number of the form's list, which works because the
    // form lists the actions in that same order. Returns -1 when no description matches.
    static int row(const QString& description)
    {
        const QList<TClearAction>& a = ClearActions();
        for (int i = 0; i < a.size(); ++i)
            if (a[i].description == description)
                return i;
        return -1;
    }
};

} // namespace

class InitSysTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void list()
    {
        Books b;
        TfrmInitSys f;
        QCOMPARE(f.windowTitle(), QStringLiteral("系统初始化\\清除所有系统数据"));
        QCOMPARE(f.lstView->topLevelItemCount(), ClearActions().size());
        // Rows 11 and 22 pin the order of the list by position, one by its description and one by
        // its table name.
        QCOMPARE(f.lstView->topLevelItem(11)->text(1), QStringLiteral("清空库存表"));
        QCOMPARE(f.lstView->topLevelItem(22)->text(0), QStringLiteral("JHFK"));
        // Two rows are offered but the count grows by one: a table name of blanks is dropped, and
        // the other name is trimmed before it is stored.
        f.AddTableItem(QStringLiteral("  "), QStringLiteral("x"));
        f.AddTableItem(QStringLiteral("  ZlDW "), QStringLiteral("y"));
        QCOMPARE(f.lstView->topLevelItemCount(), ClearActions().size() + 1);
        QCOMPARE(f.lstView->topLevelItem(23)->text(0), QStringLiteral("ZlDW"));
        // The two radio buttons tick and untick the list; its first row and row 22 stand for the
        // rest.
        f.RadioButton1->click();
        QVERIFY(f.Checked(0) && f.Checked(22));
        f.RadioButton2->click();
        QVERIFY(!f.Checked(0) && !f.Checked(22));
    }

    // Headers and lines of the ticked kinds go together; the rest stays.
    void clearsChosenKinds()
    {
        Books b;
        TfrmInitSys f;
        f.SetChecked(Books::row(QStringLiteral("清空采购入库表")), true);
        f.SetChecked(Books::row(QStringLiteral("清空销售收款表")), true);
        // The stock is ticked as well, so no stock is kept and no opening document has to be
        // announced. That is why a single box, the question, is expected below.
        f.SetChecked(Books::row(QStringLiteral("清空库存表")), true);
        ModalDriver boxes;
        f.btnYesClick();
        QCOMPARE(boxes.shown.size(), 1);
        QVERIFY(boxes.shown.first().question);
        for (const char* t : {"CKJH", "CKJH_2", "SXSK", "SXSK_2"})
            QCOMPARE(Books::rows(QString::fromLatin1(t)), 0);
        QCOMPARE(Books::rows(QStringLiteral("SXCH")), 1);
        QCOMPARE(Books::rows(QStringLiteral("SXCH_2")), 2);
        // The sum starts at 50000 + 20000 + 50000 = 120000, so a column left at its seeded value
        // would keep it above 0.
        QCOMPARE(dm->ADOCon.Scalar(QStringLiteral("SELECT SpCount + SpCosPrice + SpCosQty FROM ZlSpInfo")).toInt(), 0);
        QCOMPARE(f.Status(Books::row(QStringLiteral("清空采购入库表"))), QStringLiteral("已清除"));
        // A row that was not ticked keeps an empty status, which sets it apart from one that was
        // cleared or failed.
        QCOMPARE(f.Status(Books::row(QStringLiteral("清空销售出库表"))), QString());
    }

    // Documents cleared and the stock kept: the stock is written down as a
    // reviewed opening stock-in, and the recount keeps it.
    void keptStockBecomesAnOpeningDocument()
    {
        Books b;
        // The name ends up as the reviewer of the opening document. It is a global, so the test
        // empties it again at its end.
        CurUserName = QStringLiteral("管理员");
        TfrmInitSys f;
        // The goods documents and the receipts are ticked while 清空库存表 is left out; this
        // combination leaves a stock with no document behind it.
        for (const char* d : {"清空采购入库表", "清空采购退货表", "清空销售出库表", "清空销售退货表", "清空其它入库表",
                              "清空其它出库表", "清空库存盘点表", "清空销售收款表"})
            f.SetChecked(Books::row(QString::fromUtf8(d)), true);
        ModalDriver boxes;
        f.btnYesClick();
        const QString code = dm->ADOCon.Scalar(QStringLiteral("SELECT BillCode FROM SPRK")).toString();
        QCOMPARE(code.left(3), QStringLiteral("RK."));
        QCOMPARE(boxes.messages().last(), QStringLiteral("保留的商品库存已写入已审核的期初库存单（其它入库单）：%1。").arg(code));
        // Three columns are joined in SQL so that one comparison covers the kind, the reviewed
        // mark 1 and the reviewer.
        QCOMPARE(dm->ADOCon.Scalar(QStringLiteral("SELECT InOutType || '/' || IsSH || '/' || SHMan FROM SPRK")).toString(),
                 QStringLiteral("期初库存/1/管理员"));
        // The line's money is quantity times price in stored units: 50000 * 20000 / 10000 =
        // 100000, which is 5 pieces at 2 making 10.
        QCOMPARE(dm->ADOCon.Scalar(QStringLiteral("SELECT SpCode || '/' || SpQty || '/' || SpPrice || '/' || SpMoney "
                                                  "FROM SPRK_2 WHERE BillCode = :c"),
                                   {{QStringLiteral("c"), code}})
                     .toString(),
                 QStringLiteral("S1/50000/20000/100000"));
        // The recount has to arrive at the same 50000 that the opening line carries; without that
        // line the goods would have no document to account for them.
        StockRecount(dm->ADOCon);
        QCOMPARE(dm->ADOCon.Scalar(QStringLiteral("SELECT SpCount FROM ZlSpInfo")).toInt(), 50000);
        CurUserName.clear();
    }

    // A kind whose lines cannot be cleared keeps its headers too; the rows
    // after it still run.
    void failedKindKeepsItsHeaders()
    {
        Books b;
        // Dropping only the line table makes clearing the lines fail while the header table is
        // still there to be checked.
        Books::exec(QStringLiteral("DROP TABLE CKJH_2"));
        TfrmInitSys f;
        f.RadioButton1->click();
        ModalDriver boxes;
        f.btnYesClick();
        QCOMPARE(f.Status(Books::row(QStringLiteral("清空采购入库表"))), QStringLiteral("已失败"));
        QCOMPARE(Books::rows(QStringLiteral("CKJH")), 1);
        QCOMPARE(f.Status(Books::row(QStringLiteral("清空采购付款表"))), QStringLiteral("已清除"));
        QCOMPARE(Books::rows(QStringLiteral("SXCH_2")), 0);
        QCOMPARE(Books::rows(QStringLiteral("ZlSpInfo")), 0);
        // Counting the cleared rows shows that the failure stayed with one row: the total must be
        // one less than the length of the list.
        int cleared = 0;
        for (int i = 0; i < f.lstView->topLevelItemCount(); ++i)
            cleared += f.Status(i) == QStringLiteral("已清除");
        QCOMPARE(cleared, f.lstView->topLevelItemCount() - 1);
        // The reason is said, not only the status.
        QVERIFY2(boxes.messages().contains(QStringLiteral("以下项目清除失败，其数据没有清除：\n清空采购入库表：") +
                                           f.lstView->topLevelItem(Books::row(QStringLiteral("清空采购入库表")))->toolTip(2)),
                 qPrintable(boxes.messages().join(u'|')));
        // The tooltip of the status column carries the database's reason, which has to name the
        // missing table.
        QVERIFY(f.lstView->topLevelItem(Books::row(QStringLiteral("清空采购入库表")))->toolTip(2).contains(
            QStringLiteral("CKJH_2")));
    }

    // The clearing and the kept stock's opening document are one step: cut
    // short anywhere (取消, a failing write at the end), nothing is cleared.
    void allOrNothing_data()
    {
        QTest::addColumn<QString>("cut");
        QTest::addColumn<QString>("message");
        QTest::newRow("取消 at the second row") << QStringLiteral("cancel")
                                             << QStringLiteral("系统初始化已取消，没有清除任何数据。");
        QTest::newRow("the opening document cannot be written")
            << QStringLiteral("opening") << QStringLiteral("系统初始化没有完成，没有清除任何数据。错误信息：");
    }
    // Both rows of data end in the same state: documents, lines and statuses as they were before
    // the click, whatever had already run.
    void allOrNothing()
    {
        QFETCH(QString, cut);
        QFETCH(QString, message);
        Books b;
        TfrmInitSys f;
        for (const char* d : {"清空采购入库表", "清空销售出库表", "清空销售收款表"})
            f.SetChecked(Books::row(QString::fromUtf8(d)), true);
        if (cut == u"cancel")
            TProgress::SetPollHook([](TProgress& p) {
                // Done() >= 1 lets the first ticked row finish before the cancel. One kind has
                // then already been cleared, and its rows must come back.
                if (p.Caption() == QStringLiteral("系统初始化") && p.Done() >= 1)
                    p.Cancel();
            });
        else // the kept stock's document has nowhere to go
            Books::exec(QStringLiteral("DROP TABLE SPRK_2"));
        ModalDriver boxes;
        f.btnYesClick();
        // The hook is shared by the whole program, so it is removed before the first check; a
        // failing check returns at once and would leave it set for later tests.
        TProgress::SetPollHook({});
        // Only the start is compared because the second message goes on with the database's own
        // error text.
        QVERIFY2(boxes.messages().last().startsWith(message), qPrintable(boxes.messages().last()));
        for (const char* t : {"CKJH", "SXCH", "SXSK"}) {
            QCOMPARE(Books::rows(QString::fromLatin1(t)), 1);
            QCOMPARE(Books::rows(QString::fromLatin1(t) + QStringLiteral("_2")), 2);
        }
        // Only SPRK_2 was dropped, so a header could still have been written to SPRK; it must not
        // remain there without its lines.
        QCOMPARE(Books::rows(QStringLiteral("SPRK")), 0);
        for (int i = 0; i < f.lstView->topLevelItemCount(); ++i)
            QCOMPARE(f.Status(i), QString());
    }

    // The main window's reminder counts again when the initialisation ends,
    // as its own 刷新 does.
    void reminderCountsAgain()
    {
        Books b;
        const int sysTip = gSysTip;
        // Zero switches the reminder on; the counting call and the window built after it both need
        // that.
        gSysTip = 0;
        dm->GetSysTip();
        frmMain = CreateMainWindow();
        // A failing check leaves the test at once, so the cleanup sits in a guard. It is declared
        // after the books and therefore runs before they go, which removes the window while its
        // data module still exists.
        const auto closeMain = qScopeGuard([sysTip] {
            delete frmMain;
            frmMain = nullptr;
            gSysTip = sysTip;
        });
        auto* m = static_cast<TfrmMain*>(frmMain);
        m->show();
        const auto count = [m](const char* label) {
            return m->Panel1->findChild<QLabel*>(QString::fromLatin1(label))->text();
        };
        // The one unreviewed purchase header from the seeded books.
        QCOMPARE(count("lbWaitShCKJH"), QStringLiteral("1"));
        TfrmInitSys f;
        f.SetChecked(Books::row(QStringLiteral("清空采购入库表")), true);
        ModalDriver boxes;
        f.btnYesClick();
        QCOMPARE(count("lbWaitShCKJH"), QStringLiteral("0"));
        QCOMPARE(count("lbWaitShSXCH"), QStringLiteral("1"));
        QVERIFY(m->Panel1->isVisible());
    }

    // A click that waits in the queue while the clearing runs (the list
    // repaints between the rows) asks nothing and clears nothing again.
    void secondClickWhileClearing()
    {
        Books b;
        TfrmInitSys f;
        f.show();
        f.SetChecked(Books::row(QStringLiteral("清空采购入库表")), true);
        ModalDriver boxes;
        // A second yes is held ready, so a repeated question would be answered and show up in the
        // count instead of being refused.
        boxes.answers = {true, true};
        const QPointF p = QRectF(f.btnYes->rect()).center();
        const QPointF g = f.btnYes->mapToGlobal(p);
        // Posted events wait in the queue until something processes events, whereas
        // QTest::mouseClick below runs the click handler at once. The posted press and release
        // therefore arrive as a second click during the clearing, or at the latest in
        // processEvents.
        QCoreApplication::postEvent(f.btnYes, new QMouseEvent(QEvent::MouseButtonPress, p, g, Qt::LeftButton,
                                                              Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(f.btnYes, new QMouseEvent(QEvent::MouseButtonRelease, p, g, Qt::LeftButton,
                                                              Qt::NoButton, Qt::NoModifier));
        QTest::mouseClick(f.btnYes, Qt::LeftButton);
        QCoreApplication::processEvents();
        // Only questions are counted, since the kept stock may bring a message box of its own.
        int questions = 0;
        for (const TShownBox& box : boxes.shown)
            questions += box.question;
        QCOMPARE(questions, 1);
        QCOMPARE(f.Status(Books::row(QStringLiteral("清空采购入库表"))), QStringLiteral("已清除"));
        // The controls must be usable again once the clearing has ended.
        QVERIFY(f.btnYes->isEnabled() && f.RadioButton1->isEnabled());
    }

    void asksFirst_data()
    {
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("messages");
        const QString q = QStringLiteral("是否真的要执行系统初始化\\清除所有系统数据操作，系统初始化后，数据将不能再恢复，继续吗？");
        // The answer is yes here, and the missing tick is reported after it: the question comes
        // first and the selection is checked second.
        QTest::newRow("nothing ticked") << false << true << QStringList{q, QStringLiteral("至少要选中列表中的一个项目。")};
        QTest::newRow("answered no") << true << false << QStringList{q};
    }
    void asksFirst()
    {
        QFETCH(bool, ticked);
        QFETCH(bool, answer);
        QFETCH(QStringList, messages);
        Books b;
        TfrmInitSys f;
        if (ticked)
            f.RadioButton1->click();
        ModalDriver boxes;
        boxes.answers = {answer};
        f.btnYesClick();
        QCOMPARE(boxes.messages(), messages);
        // Both purchase lines are still there, so neither way out of the click has touched the
        // tables.
        QCOMPARE(Books::rows(QStringLiteral("CKJH_2")), 2);
        QCOMPARE(f.Status(0), QString());
    }
};

JXC_TEST(InitSysTest)

} // namespace tst_InitSysTest
#include "tst_InitSysTest.moc"
