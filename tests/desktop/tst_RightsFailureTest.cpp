// A document list opened from the main menu when the query of its rights
// fails: the page says so and keeps shut what the rights govern (deleting,
// reviewing ...), as the main menu does when its own rights cannot be read.
// The failure: the rights table replaced by a view whose rows of the page's
// buttons cannot be read.
#include "DesktopBooks.h"
#include "DesktopInput.h"
#include "DesktopSteps.h"

#include "core/RunState.h"
#include "core/UnitDm.h"
#include "support/FailingReads.h"
#include "support/TestRegistry.h"

#include <QTest>
#include <sqlite3.h>

namespace tst_RightsFailureTest {

using namespace Qt::StringLiterals;
using namespace desktop;

namespace {

const char kRefusal[] = "权限表无法读取";

void refuse(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_error(ctx, kRefusal, -1); }

// The rights rows under `item` cannot be read any more; returns their names.
QStringList breakRightsOf(const QString& item)
{
    TAdoConnection& con = dm->ADOCon;
    QStringList governed;
    QSqlQuery q = con.Exec(u"SELECT ModuleEnName FROM ZlUserModule WHERE UserCode = 'admin' AND UpKey IN "
                           "(SELECT MainKey FROM ZlUserModule WHERE UserCode = 'admin' AND ModuleEnName = :n)"_s,
                           {{u"n"_s, item}});
    while (q.next())
        governed << q.value(0).toString().trimmed();
    q.finish();

    if (!testing_support::RegisterSqlFunction(con, "RIGHTS_REFUSED", 0, refuse))
        return {};
    con.Execute(u"ALTER TABLE ZlUserModule RENAME TO ZlUserModuleRows"_s);
    con.Execute(u"CREATE VIEW ZlUserModule AS SELECT UserCode, MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, "
                "CASE WHEN UpKey IN (SELECT MainKey FROM ZlUserModuleRows WHERE ModuleEnName = '%1') "
                "THEN RIGHTS_REFUSED() ELSE CanPop END AS CanPop FROM ZlUserModuleRows"_s.arg(item));
    return governed;
}

} // namespace

class RightsFailureTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        JXC_REQUIRE_DESKTOP();
    }

    void governedButtonsShut_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("pageClass");
        QTest::newRow("purchases") << u"mmCKJH"_s << u"TfrmCKJH"_s;
        QTest::newRow("sales") << u"mmSXCH"_s << u"TfrmSXCH"_s;
        QTest::newRow("stocktaking") << u"mmKCPD"_s << u"TfrmKCPD"_s;
        QTest::newRow("receipts") << u"mmSXSK"_s << u"TfrmSXSK"_s;
        QTest::newRow("income") << u"mmSRDJ"_s << u"TfrmSRDJ"_s;
    }
    void governedButtonsShut()
    {
        QFETCH(QString, item);
        QFETCH(QString, pageClass);
        DesktopBooks books;
        QVERIFY2(books.Ready(), qPrintable(books.Failure()));
        const QStringList governed = breakRightsOf(item);
        QVERIFY2(!governed.isEmpty(), "the page's rights rows");

        TfrmDocumentList* page = nullptr;
        DesktopScript s;
        // The page says so while it opens, then shows.
        WaitListPage(s.ChooseMenuItem(item).AnswerBox(), pageClass, &page)
            .Do(u"a picture"_s, [&] { GrabScreenIfAsked(item + u"-rights-failed"_s); });
        QVERIFY2(s.Run(), qPrintable(s.Failure()));

        QCOMPARE(s.AllBoxes().size(), 1);
        QVERIFY2(s.AllBoxes().first().startsWith(u"错误提示|"_s) &&
                     s.AllBoxes().first().contains(QString::fromUtf8(kRefusal)),
                 qPrintable(s.AllBoxes().first()));
        QStringList open;
        int found = 0;
        for (const QString& name : governed) {
            QWidget* w = page->findChild<QWidget*>(name);
            if (!w)
                continue;
            ++found;
            if (w->isEnabled())
                open << name;
        }
        QVERIFY2(found > 0, qPrintable(governed.join(u' ')));
        QVERIFY2(open.isEmpty(), qPrintable(u"enabled: "_s + open.join(u' ')));
    }
};

JXC_TEST(RightsFailureTest)

} // namespace tst_RightsFailureTest
#include "tst_RightsFailureTest.moc"
