// The bank journal page on a file account set: the page of its menu item,
// its columns, toolbar and the month it opens on; "查询(&S)" with one
// account, then "刷新" with all; the footer; a failing query's error box
// leaving the grid empty; a look at it.
#include "core/Common.h"
#include "ui/DataGrid.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "core/db/Money.h"
#include "core/db/TRecordSet.h"
#include "framework/MainMenu.h"
#include "money/BankComboBox.h"
#include "money/BankJournal.h"
#include "money/Unit_BankDetail.h"
#include "support/FailingReads.h"
#include "support/Fixtures.h"
#include "support/Grab.h"
#include "support/GridTitles.h"
#include "support/MenuPages.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"

#include <QDateEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace tst_BankDetailTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

Money M(const QString& text) { return Money::Parse(text).value(); }

} // namespace

// init() builds a fresh file account set and seeds it before each test. The pages are locals of
// the tests, so they are gone before cleanup() drops the set they read from.
class BankDetailTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FileAccountSet> fx_;
    int a_ = 0, b_ = 0;
    // The connection of the global dm, asked for on each call because the account set is built
    // anew for every test.
    TAdoConnection& con() { return dm->ADOCon; }

    // This month: an income of 100 into A, a payment of 30.5 out of B; last
    // month an expense of 7 out of A.
    void seed()
    {
        con().Execute(u"DELETE FROM ZlBank"_s);
        for (const char* c : {"A", "B"})
            con().Execute(u"INSERT INTO ZlBank (BankName, BankCode, BankMoney, BankInitMoney) VALUES (:n, :c, 0, 0)"_s,
                          {{u"n"_s, u"银行"_s + QLatin1String(c)}, {u"c"_s, QString::fromLatin1(c)}});
        a_ = con().Scalar(u"SELECT iID FROM ZlBank WHERE BankCode = 'A'"_s).toInt();
        b_ = con().Scalar(u"SELECT iID FROM ZlBank WHERE BankCode = 'B'"_s).toInt();
        // The page opens on the current month, so the documents are dated relative to today; fixed
        // dates would soon fall outside it.
        const QDate first(QDate::currentDate().year(), QDate::currentDate().month(), 1);
        con().Execute(u"INSERT INTO SRDJ (BillCode, dDate, BillMoney, BankID, BankName, BankCode, SRRemark, IsSH) "
                      "VALUES ('SR.1', :d, :m, :b, '银行A', 'A', '房租收入', 1)"_s,
                      {{u"d"_s, QDateTime(first, QTime(8, 0))}, {u"m"_s, M(u"100"_s).toVariant()}, {u"b"_s, a_}});
        // Dated 23:00 on the last day of the month, so it shows only if the whole last day is
        // included. IFYF 0 means it was not paid from an advance, which would keep it out of the
        // journal.
        con().Execute(u"INSERT INTO JHFK (BillCode, dDate, UnitCode, GetedMoney, BankID, BankName, BankCode, FKNote, "
                      "IFYF, IsSH) VALUES ('FK.1', :d, 'K1', :m, :b, '银行B', 'B', '货款', 0, 1)"_s,
                      {{u"d"_s, QDateTime(LastDayOfMonth(first), QTime(23, 0))}, {u"m"_s, M(u"30.5"_s).toVariant()},
                       {u"b"_s, b_}});
        // No note is given, so its row has an empty third part: "ZC.1|日常支出||-7".
        con().Execute(u"INSERT INTO ZCDJ (BillCode, dDate, BillMoney, BankID, IsSH) VALUES ('ZC.1', :d, :m, :b, 1)"_s,
                      {{u"d"_s, QDateTime(first.addDays(-1), QTime(12, 0))}, {u"m"_s, M(u"7"_s).toVariant()}, {u"b"_s, a_}});
    }

    // Reads the record set behind the grid. A set that is not open gives an empty list, as after a
    // failed query, and sorting makes the result independent of the query's order.
    static QStringList rows(TfrmBankDetail& page)
    {
        const TRecordSet* rs = page.DBGrid->RecordSet();
        QStringList out;
        if (!rs->Active())
            return out;
        for (int r = 0; r < rs->RecordCount(); ++r)
            out << rs->FieldAt(r, BankJournalCol::BillCode).AsString() + u'|' +
                       rs->FieldAt(r, BankJournalCol::Kind).AsString() + u'|' +
                       rs->FieldAt(r, BankJournalCol::Note).AsString() + u'|' +
                       rs->FieldAt(r, BankJournalCol::Amount).AsMoney().ToString();
        out.sort();
        return out;
    }
    static QString footer(TfrmBankDetail& page)
    {
        // The position is looked up by column name, so the footer is still found if the columns
        // are rearranged.
        return page.DBGrid->FooterText(page.DBGrid->ColumnPosition(BankJournalCol::Amount));
    }

private Q_SLOTS:
    void init()
    {
        fx_ = std::make_unique<FileAccountSet>();
        // The footer follows this global format, so 69.5 shows as "69.50". rows() uses ToString
        // and shows "-30.5".
        gMoneySet = u"0.00"_s;
        seed();
    }
    void cleanup() { fx_.reset(); }

    void pageOfItsMenu()
    {
        const std::unique_ptr<TfrmBankDetail> page = MenuPage<TfrmBankDetail>(u"mmBankDetail"_s, u"TfrmBankDetail"_s);
        QVERIFY(page);
        CheckShowingPage(*page, u"银行帐户收支明细"_s, BankJournalCol::All(),
                         {page->btnRefresh, page->btnExcel, page->btnClose, page->btnSet});
        // A failed check inside CheckShowingPage leaves only that helper, so the test has to stop
        // itself here.
        if (QTest::currentTestFailed())
            return;
        const QDate today = QDate::currentDate();
        QCOMPARE(page->dDate1->date(), QDate(today.year(), today.month(), 1));
        QCOMPARE(page->dDate2->date(), LastDayOfMonth(today));
        QCOMPARE(page->btnSearch->text(), u"查询(&S)"_s);
    }

    // The month's rows on opening; one account; "刷新" with all again; the
    // footer following each.
    void oneAccountThenRefresh()
    {
        TfrmBankDetail page;
        ModalDriver driver;
        const QStringList all{u"FK.1|采购支出|货款|-30.5"_s, u"SR.1|日常收入|房租收入|100"_s};
        // No button has been pressed yet: the page runs its query while it is being built.
        QCOMPARE(rows(page), all);
        // 100 - 30.5 = 69.50; the expense of last month is not part of it.
        QCOMPARE(footer(page), u"69.50"_s);
        // The list is opened and closed once before its entries are counted and searched. An entry
        // reads "id)name)code", and findText gives -1 if there is none.
        page.cbbBank->showPopup();
        page.cbbBank->hidePopup();
        QCOMPARE(page.cbbBank->count(), 2);
        page.cbbBank->setCurrentIndex(page.cbbBank->findText(u"%1)银行B)B"_s.arg(b_)));
        page.btnSearch->click();
        QCOMPARE(rows(page), QStringList{u"FK.1|采购支出|货款|-30.5"_s});
        QCOMPARE(footer(page), u"-30.50"_s);
        // Refresh drops the account that the search used, so both rows return although B was
        // chosen before.
        page.btnRefresh->click();
        QCOMPARE(rows(page), all);
        // The period now runs from the first of last month to the end of this one. That brings in
        // ZC.1, while FK.1 stays out because it belongs to B.
        page.dDate1->setDate(page.dDate1->date().addMonths(-1));
        page.cbbBank->setCurrentIndex(page.cbbBank->findText(u"%1)银行A)A"_s.arg(a_)));
        page.btnSearch->click();
        QCOMPARE(rows(page), (QStringList{u"SR.1|日常收入|房租收入|100"_s, u"ZC.1|日常支出||-7"_s}));
        QCOMPARE(driver.titledBoxes(u": "_s), QStringList());
    }

    void failedQueryShowsError()
    {
        TfrmBankDetail page;
        // SXSK is one of the journal's sources, so the query fails without it even though seed()
        // puts nothing there. The page is built beforehand, so its opening query still succeeds
        // and there are rows to lose.
        const QStringList shownBoxes = BoxesWithTableAway(con(), u"SXSK"_s, [&] { page.btnRefresh->click(); });
        QCOMPARE(shownBoxes.size(), 1);
        QVERIFY2(shownBoxes[0].contains(u"生成银行帐户收支明细时发生错误,请重试："_s), qPrintable(shownBoxes[0]));
        // The rows from the opening query must not stay on show after the failure.
        QCOMPARE(rows(page), QStringList());
    }
};

JXC_TEST(BankDetailTest)

} // namespace tst_BankDetailTest
#include "tst_BankDetailTest.moc"
