// The bank balance page on a file account set: the page of its menu item,
// its columns, toolbar and footers, the balance with an empty amount
// counted as 0; the recount from its button with its message, the grid
// unchanged until "刷新"; a failing recount's warning changing nothing;
// the rights rows of its buttons; a look at it.
#include "ui/DataGrid.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "core/db/Money.h"
#include "core/db/TRecordSet.h"
#include "framework/MainMenu.h"
#include "money/Unit_ViewBankMoney.h"
#include "support/FailingReads.h"
#include "support/Fixtures.h"
#include "support/Grab.h"
#include "support/GridTitles.h"
#include "support/MenuPages.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"

#include <QTest>
#include <QToolButton>
#include <memory>

namespace tst_ViewBankMoneyTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

Money M(const QString& text) { return Money::Parse(text).value(); }

} // namespace

class ViewBankMoneyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FileAccountSet> fx_;
    TAdoConnection& con() { return dm->ADOCon; }

    // Account A: moved 10, opening 5, an income of 100 reviewed; account B:
    // nothing moved yet (empty), opening 2.5.
    void seed()
    {
        con().Execute(u"DELETE FROM ZlBank"_s);
        con().Execute(u"INSERT INTO ZlBank (BankName, BankCode, BankMoney, BankInitMoney) VALUES ('工商银行', 'A', :m, :i)"_s,
                      {{u"m"_s, M(u"10"_s).toVariant()}, {u"i"_s, M(u"5"_s).toVariant()}});
        con().Execute(u"INSERT INTO ZlBank (BankName, BankCode, BankMoney, BankInitMoney) VALUES ('现金', 'B', NULL, :i)"_s,
                      {{u"i"_s, M(u"2.5"_s).toVariant()}});
        const int a = con().Scalar(u"SELECT iID FROM ZlBank WHERE BankCode = 'A'"_s).toInt();
        con().Execute(u"INSERT INTO SRDJ (BillCode, dDate, BillMoney, BankID, IsSH) VALUES ('SR.1', :d, :m, :b, 1)"_s,
                      {{u"d"_s, QDate(2026, 1, 5)}, {u"m"_s, M(u"100"_s).toVariant()}, {u"b"_s, a}});
    }

    // The shown values of the column titled `title`, by account code.
    static QStringList shown(TfrmViewBankMoney& page, const QString& field)
    {
        const TRecordSet* rs = page.DBGrid->RecordSet();
        QStringList out;
        for (int r = 0; r < rs->RecordCount(); ++r)
            out << rs->FieldAt(r, u"BankCode"_s).AsString() + u'=' + rs->FieldAt(r, field).AsMoney().ToString();
        out.sort();
        return out;
    }

    QString footer(TfrmViewBankMoney& page, const QString& field)
    {
        return page.DBGrid->FooterText(page.DBGrid->ColumnPosition(field));
    }

private Q_SLOTS:
    void init()
    {
        fx_ = std::make_unique<FileAccountSet>(u"admin"_s);
        CurUserCode = u"admin"_s;
        gMoneySet = u"0.00"_s;
        seed();
    }
    void cleanup() { fx_.reset(); }

    void pageOfItsMenu()
    {
        const std::unique_ptr<TfrmViewBankMoney> page =
            MenuPage<TfrmViewBankMoney>(u"mmBankView"_s, u"TfrmViewBankMoney"_s);
        QVERIFY(page);
        CheckShowingPage(*page, u"银行帐户余额查询"_s,
                         {u"帐户名称"_s, u"卡号"_s, u"开户地址"_s, u"开户人"_s, u"流动金额"_s, u"期初金额"_s,
                          u"本帐户余额"_s},
                         {page->btnRefresh, page->btnExcel, page->btnClose, page->btnSet, page->ToolButton1});
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(page->ToolButton1->text(), u"更新余额"_s);
    }

    // The balance counts an empty amount as 0; the footers sum all accounts.
    void balanceAndFooters()
    {
        TfrmViewBankMoney page;
        QCOMPARE(shown(page, u"BMoney"_s), (QStringList{u"A=15"_s, u"B=2.5"_s}));
        QCOMPARE(footer(page, u"BankMoney"_s), u"10.00"_s);
        QCOMPARE(footer(page, u"BankInitMoney"_s), u"7.50"_s);
        QCOMPARE(footer(page, u"BMoney"_s), u"17.50"_s);
    }

    // The recount stores the rebuilt values and says so; the grid shows the
    // old ones until "刷新".
    void recountThenRefresh()
    {
        TfrmViewBankMoney page;
        ModalDriver driver;
        page.ToolButton1->click();
        QCOMPARE(driver.titledBoxes(u": "_s), QStringList{u"友情提示: 更新余额成功，请点击本窗口的刷新按钮查看最新帐户状态。"_s});
        QCOMPARE(shown(page, u"BankMoney"_s), (QStringList{u"A=10"_s, u"B=0"_s}));
        QCOMPARE(Money::fromVariant(con().Scalar(u"SELECT BankMoney FROM ZlBank WHERE BankCode = 'A'"_s)).ToString(),
                 u"100"_s);
        page.btnRefresh->click();
        QCOMPARE(shown(page, u"BankMoney"_s), (QStringList{u"A=100"_s, u"B=0"_s}));
        QCOMPARE(shown(page, u"BMoney"_s), (QStringList{u"A=105"_s, u"B=2.5"_s}));
        QCOMPARE(footer(page, u"BMoney"_s), u"107.50"_s);
    }

    void failedRecountWarns()
    {
        TfrmViewBankMoney page;
        const QStringList shownBoxes = BoxesWithTableAway(con(), u"JHFK"_s, [&] { page.ToolButton1->click(); });
        QCOMPARE(shownBoxes.size(), 1);
        QVERIFY2(shownBoxes[0].startsWith(u"系统警告: 核算失败。"_s) && shownBoxes[0].size() > 12,
                 qPrintable(shownBoxes[0]));
        QCOMPARE(Money::fromVariant(con().Scalar(u"SELECT BankMoney FROM ZlBank WHERE BankCode = 'A'"_s)).ToString(),
                 u"10"_s);
        QVERIFY(con().Scalar(u"SELECT BankMoney FROM ZlBank WHERE BankCode = 'B'"_s).isNull());
    }

    // The rights rows under the menu item: a refused row disables its button.
    void rightsRows_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("button");
        QTest::newRow("export") << 51401 << u"btnExcel"_s;
        QTest::newRow("recount") << 51402 << u"ToolButton1"_s;
    }
    void rightsRows()
    {
        QFETCH(int, key);
        QFETCH(QString, button);
        QCOMPARE(con().Scalar(u"SELECT ModuleEnName FROM ZlFunModule WHERE MainKey = :k AND UpKey = 514"_s,
                              {{u"k"_s, key}})
                     .toString(),
                 button);
        con().Execute(u"UPDATE ZlUserModule SET CanPop = 0 WHERE UserCode = 'admin' AND MainKey = :k"_s, {{u"k"_s, key}});
        TfrmViewBankMoney page;
        for (QToolButton* b : {page.btnExcel, page.ToolButton1, page.btnRefresh})
            QCOMPARE(b->isEnabled(), b->objectName() != button);
    }
};

JXC_TEST(ViewBankMoneyTest)

} // namespace tst_ViewBankMoneyTest
#include "tst_ViewBankMoneyTest.moc"
