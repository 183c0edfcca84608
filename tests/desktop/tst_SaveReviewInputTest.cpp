// 保存 and 审核 under the hands of an impatient operator, on the desktop: a
// real double click on either button, and Enter held down on the last line
// (which saves, and then answers the review question), while the save and
// the review take a second each. Whatever arrives meanwhile waits and finds
// the work done: one document stored, reviewed once, the stock moved once.
#include "DesktopBooks.h"
#include "DesktopInput.h"
#include "DesktopSteps.h"

#include "core/RunState.h"
#include "core/UnitDm.h"
#include "documents/TradingKinds.h"
#include "support/FailingReads.h"
#include "support/TestRegistry.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <sqlite3.h>

namespace tst_SaveReviewInputTest {

using namespace Qt::StringLiterals;
using namespace desktop;

namespace {

const QString kAsk = u"系统询问|单据信息已成功存入草稿，审核后单据正式生效，是否审核？"_s;
const QString kSavedAndReviewed = u"友情提示|单据信息已审核入账成功。"_s;
const QString kReviewed = u"友情提示|审核成功，本单据已生效！"_s;

void sleepMs(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    QThread::msleep(static_cast<unsigned long>(sqlite3_value_int(argv[0])));
    sqlite3_result_int(ctx, 1);
}

// Every store and every review of a sale takes a second: a trigger calls a
// function of the program's own connection that sleeps.
void slowSales()
{
    QVERIFY(testing_support::RegisterSqlFunction(dm->ADOCon, "SLEEP_MS", 1, sleepMs));
    dm->ADOCon.Execute(u"CREATE TRIGGER slow_store BEFORE INSERT ON SXCH BEGIN SELECT SLEEP_MS(1000); END"_s);
    dm->ADOCon.Execute(u"CREATE TRIGGER slow_review BEFORE UPDATE OF IsSH ON SXCH BEGIN SELECT SLEEP_MS(1000); END"_s);
}

qlonglong count(const QString& sql) { return dm->ADOCon.Scalar(sql).toLongLong(); }

} // namespace

class SaveReviewInputTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        JXC_REQUIRE_DESKTOP();
    }

    void secondInputWhileBusy_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("boxes"); // every message box shown, in order
        QTest::addColumn<QString>("stock");     // S00001: 10 before, the sale 2
        QTest::addColumn<int>("reviewed");

        QTest::newRow("double click on 保存, no review") << u"double click 保存, 否"_s << QStringList{kAsk} << u"10"_s << 0;
        QTest::newRow("double click on 保存, reviewed")
            << u"double click 保存, 是"_s << QStringList{kAsk, kSavedAndReviewed} << u"8"_s << 1;
        QTest::newRow("double click on 审核") << u"double click 审核"_s << QStringList{kAsk, kReviewed} << u"8"_s << 1;
        // Held on the last line, Enter saves; held on the question, it
        // answers "是". What repeats while the work runs finds a box that
        // was not there when it was typed, and is dropped.
        QTest::newRow("Enter held on the last line and on the question")
            << u"held Enter"_s << QStringList{kAsk, kSavedAndReviewed} << u"8"_s << 1;
    }
    void secondInputWhileBusy()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, boxes);
        QFETCH(QString, stock);
        QFETCH(int, reviewed);
        const QByteArray settings = DesktopBooks::FirstRunSettingsWithHandler();
        DesktopBooks books(nullptr, settings);
        QVERIFY2(books.Ready(), qPrintable(books.Failure()));
        books.AddGoodsAndPartners();
        slowSales();

        TfrmDocumentList* page = nullptr;
        QElapsedTimer clock;
        qint64 askedAfter = -1; // ms from the input to the question
        DesktopScript s;
        OpenListFromMenu(s, u"mmSXCH"_s, u"TfrmSXCH"_s, &page)
            .Click(u"新开单"_s, [&] { return page->btnAdd; });
        FillTradingForm(s, "TfrmSXCHBill", u"S00001"_s, u"2"_s);
        const auto measured = [&] {
            s.Do(u"the clock"_s, [&] { clock.start(); });
        };
        if (how.startsWith(u"double click 保存"_s)) {
            measured();
            s.DoubleClick(u"保存"_s, [] { return ActiveTradingForm()->btnSave; })
                .WaitModal("TfrmMsgDialog", 20000)
                .Do(u"the time"_s, [&] { askedAfter = clock.elapsed(); })
                .AnswerBox(how.endsWith(u"是"_s) ? Qt::Key_Return : Qt::Key_Escape);
            if (how.endsWith(u"是"_s))
                s.AnswerBox();
        } else if (how == u"double click 审核"_s) {
            s.Click(u"保存"_s, [] { return ActiveTradingForm()->btnSave; })
                .AnswerBox(Qt::Key_Escape)
                .WaitModal("TfrmSXCHBill");
            measured();
            s.DoubleClick(u"审核"_s, [] { return ActiveTradingForm()->btnSh; })
                .WaitModal("TfrmMsgDialog", 20000)
                .Do(u"the time"_s, [&] { askedAfter = clock.elapsed(); })
                .AnswerBox();
        } else {
            // Ctrl+End: the last line's last cell, where Enter saves.
            s.Key(Qt::Key_End, Qt::ControlModifier)
                .Until(u"the caret on the last line"_s, [] {
                    TfrmTradingBill* f = ActiveTradingForm();
                    return f->strGrid->Row() == f->strGrid->RowCount() - 1;
                });
            measured();
            auto question = std::make_shared<QPointer<QWidget>>();
            s.Hold(Qt::Key_Return, 900)
                .WaitModal("TfrmMsgDialog", 20000)
                .Do(u"the time"_s, [&] { askedAfter = clock.elapsed(); })
                // Held on the question: the first press answers "是".
                .Do(u"the question"_s, [question] { *question = ActiveMessageBox(); })
                .Hold(Qt::Key_Return, 900)
                .Until(u"the question answered"_s, [question] { return !*question || !(*question)->isVisible(); })
                .AnswerBox(Qt::Key_Return, 20000);
        }
        s.WaitModal("TfrmSXCHBill")
            .Do(u"a picture"_s, [&] { GrabScreenIfAsked(QString::fromUtf8(QTest::currentDataTag())); })
            .Click(u"关闭"_s, [] { return ActiveTradingForm()->btnClose; })
            .WaitNoModal();
        QVERIFY2(s.Run(90000), qPrintable(s.Failure()));

        // The slow work ran while the second input waited.
        QVERIFY2(askedAfter >= 900, qPrintable(u"the question came %1 ms after the input"_s.arg(askedAfter)));
        QCOMPARE(s.AllBoxes(), boxes);
        QCOMPARE(count(u"SELECT COUNT(*) FROM SXCH"_s), qlonglong(1));
        QCOMPARE(count(u"SELECT COUNT(*) FROM SXCH_2"_s), qlonglong(1));
        QCOMPARE(count(u"SELECT COUNT(*) FROM SXCH WHERE IsSH = 1"_s), qlonglong(reviewed));
        QCOMPARE(Money::fromVariant(dm->ADOCon.Scalar(u"SELECT SpCount FROM ZlSpInfo WHERE SpCode = 'S00001'"_s)),
                 Money::Parse(stock).value());
    }
};

JXC_TEST(SaveReviewInputTest)

} // namespace tst_SaveReviewInputTest
#include "tst_SaveReviewInputTest.moc"
