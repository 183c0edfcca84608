// The open-document picker as the receipt and payment forms use it: the
// partner's open documents listed when it opens, the period applied only
// by "搜索(&F)", confirming an empty list refused with a box (the dialog
// stays open), a title click sorting without losing the selection, the
// selected rows handed back as values however the dialog closes, and none
// when nothing is selected.
#include "ui/DataGrid.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "core/db/TRecordSet.h"
#include "money/Unit_SelectBill.h"
#include "support/EntrySteps.h"
#include "support/Fixtures.h"
#include "support/Grab.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTest>

namespace tst_SelectBillTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

void sale(const QString& code, const QDate& date, const char* bill, const char* settled, const QString& unit = u"C01"_s)
{
    dm->ADOCon.Execute(u"INSERT INTO SXCH (BillCode, dDate, UnitCode, TheUnit, BillMoney, NotGetMoney, GetedMoney, "
                       "IsSH) VALUES (:c, :d, :u, '某公司', :b, 0, :g, 1)"_s,
                       {{u"c"_s, code}, {u"d"_s, date}, {u"u"_s, unit},
                        {u"b"_s, Money::Parse(QString::fromLatin1(bill)).value().toVariant()},
                        {u"g"_s, Money::Parse(QString::fromLatin1(settled)).value().toVariant()}});
}

QStringList listedCodes(const TfrmSelectBill&)
{
    QStringList codes;
    const TRecordSet& rs = dm->dsQrySelectBill;
    if (!rs.Active())
        return {u"(closed)"_s};
    for (int r = 0; r < rs.RecordCount(); ++r)
        codes << OpenDocumentAt(rs, r).billCode;
    return codes;
}

} // namespace

class SelectBillTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void periodOnlyBySearch();
    void selectionHandedBack();
    void emptyListRefusesConfirm();
};

void SelectBillTest::periodOnlyBySearch()
{
    FileAccountSet account;
    const QDate first(2026, 3, 1), last(2026, 3, 31);
    sale(u"SX.20260301-00001"_s, first, "100", "0");
    sale(u"SX.20260331-00001"_s, last, "200", "50");
    sale(u"SX.20260401-00001"_s, QDate(2026, 4, 1), "300", "0");
    sale(u"SX.20260302-00001"_s, first.addDays(1), "400", "0", u"C02"_s); // another customer

    ModalDriver driver;
    TfrmSelectBill frm;
    frm.FType = u"out"_s;
    frm.FCode = u"C01"_s;
    driver.onDialog = [&](QDialog& d) {
        d.show();
        [&] {
        QCOMPARE(listedCodes(frm).size(), 3);
        QVERIFY(!frm.dDate1->isEnabled());
        // Ticking and choosing dates changes nothing until searched.
        frm.btnCheck->setChecked(true);
        QVERIFY(frm.dDate1->isEnabled() && frm.dDate2->isEnabled());
        frm.dDate1->setDate(first);
        frm.dDate2->setDate(last);
        QCOMPARE(listedCodes(frm).size(), 3);
        frm.btnSearch->click();
        QStringList inMarch = listedCodes(frm);
        inMarch.sort();
        QCOMPARE(inMarch, (QStringList{u"SX.20260301-00001"_s, u"SX.20260331-00001"_s}));
        // Unticked and searched again: every date.
        frm.btnCheck->setChecked(false);
        frm.btnSearch->click();
        QCOMPARE(listedCodes(frm).size(), 3);
        }();
        d.close();
        return 0;
    };
    frm.ShowModal();
    QCOMPARE(driver.titledBoxes(u": "_s), QStringList());
}

void SelectBillTest::selectionHandedBack()
{
    FileAccountSet account;
    sale(u"SX.20260301-00002"_s, QDate(2026, 3, 1), "500", "200");
    sale(u"SX.20260301-00001"_s, QDate(2026, 3, 1), "80.125", "0");
    sale(u"SX.20260301-00003"_s, QDate(2026, 3, 1), "10", "0");

    ModalDriver driver;
    int calls = 0;
    driver.onDialog = [&](QDialog& d) {
        auto& frm = static_cast<TfrmSelectBill&>(d);
        frm.show();
        if (calls++ == 0) {
            if (!QTest::qWaitForWindowExposed(&frm))
                return 0;
            // Two documents selected, then the number's title clicked twice
            // (descending), then the window's close box: the selection is
            // still what counts, wherever the sort put the rows.
            selectRows(frm.DBGrid, OpenDocCol::BillCode, {u"SX.20260301-00003"_s, u"SX.20260301-00001"_s});
            clickTitle(frm.DBGrid, OpenDocCol::BillCode);
            clickTitle(frm.DBGrid, OpenDocCol::BillCode);
            if (listedCodes(frm).value(0) != u"SX.20260301-00003"_s)
                return 0;
            GrabIfAsked(frm, u"frmSelectBill.png"_s);
            frm.close();
        } else {
            // Closed without a selection.
            frm.btnSelect->click();
        }
        return 0;
    };
    const QList<TOpenDocument> picked = PickOpenDocuments(u"OUT"_s, u"C01"_s);
    QCOMPARE(picked.size(), 2);
    QCOMPARE(picked.at(0).billCode, u"SX.20260301-00003"_s);
    QCOMPARE(picked.at(1).billCode, u"SX.20260301-00001"_s);
    QCOMPARE(picked.at(1).outstanding, Money::Parse(u"80.125"_s).value());
    // The picker's record set is closed once the rows are read.
    QVERIFY(!dm->dsQrySelectBill.Active());

    QVERIFY(PickOpenDocuments(u"OUT"_s, u"C01"_s).isEmpty());
    QCOMPARE(calls, 2);
}

void SelectBillTest::emptyListRefusesConfirm()
{
    FileAccountSet account;
    ModalDriver driver;
    bool stillOpen = false;
    driver.onDialog = [&](QDialog& d) {
        auto& frm = static_cast<TfrmSelectBill&>(d);
        frm.show();
        frm.btnSelect->click();
        stillOpen = frm.result() == 0 && frm.isVisible();
        return 0;
    };
    QVERIFY(PickOpenDocuments(u"OUT"_s, u"NOBODY"_s).isEmpty());
    QCOMPARE(driver.titledBoxes(u": "_s), QStringList{u"友情提示: 当前没有业务单据信息。"_s});
    QVERIFY(stillOpen);
}

JXC_TEST(SelectBillTest)

} // namespace tst_SelectBillTest
#include "tst_SelectBillTest.moc"
