// The opening balance editor and its two list pages driven as the operator
// drives them on a file account set: adding from the list (the editor stays
// open with a new number and the list shows the row at once), the amount's
// key filter, the pickers, editing and viewing, the refusals while a
// receipt line names the balance (also one saved while the delete question
// is open), the delete question, and each page showing only its own kind
// with its footers.
#include "basicinfo/ClassesFixture.h"
#include "ui/DataGrid.h"
#include "ui/Dialogs.h"
#include "framework/PickerHooks.h"
#include "money/OpeningBalanceView.h"
#include "money/Unit_EditInitMoney.h"
#include "money/Unit_YfMoney.h"
#include "money/Unit_YsMoney.h"
#include "support/StoredPicks.h"
#include "support/Grab.h"
#include "support/TestRegistry.h"

#include <QAction>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <functional>
#include <utility>

namespace tst_OpeningBalanceEntryTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

void pick(QLineEdit* e) { e->findChild<QAction*>(e->objectName() + u"Button"_s)->trigger(); }

QString today() { return QDate::currentDate().toString(u"yyyyMMdd"_s); }

void storeBalance(EngineAccount& db, const QString& code, int billType, const QString& unit, const QString& money,
                  const QString& geted = u"0"_s)
{
    // Its handler is a stored employee, as the editor's save asks.
    db.exec(u"INSERT INTO ZlEmployee (EmpCode, EmpName, EmpState) SELECT 'E1', '张三', '在职' "
            "WHERE NOT EXISTS (SELECT 1 FROM ZlEmployee WHERE EmpName = '张三')"_s);
    db.exec(u"INSERT INTO ZlInitMoney (BillCode, BillType, dDate, InMan, UnitCode, TheUnit, BillMoney, GetedMoney, "
            "IsSH, InputDate, LastDate) VALUES (:c, :t, '2026-01-01 00:00:00', '张三', :u, '某公司', :m, :g, 1, "
            "'2026-01-01 08:00:00', '2026-01-01 08:00:00')"_s,
            {{u"c"_s, code},
             {u"t"_s, billType},
             {u"u"_s, unit},
             {u"m"_s, QVariant::fromValue(*Money::Parse(money))},
             {u"g"_s, QVariant::fromValue(*Money::Parse(geted))}});
}

} // namespace

class OpeningBalanceEntryTest : public QObject {
    Q_OBJECT
    QString partner_;

private Q_SLOTS:
    void init()
    {
        SetCustomPicker([this] { return partner_; });
        SetEmpPicker(testing_support::StoredEmployee(u"张三"_s));
    }
    void cleanup()
    {
        SetCustomPicker({});
        SetEmpPicker({});
    }

    // Adding from the receivables page: the checks, a save that keeps the
    // editor open with the next number and empty fields, the list showing
    // the stored row without a refresh.
    void addFromTheList()
    {
        EngineAccount db;
        db.exec(u"INSERT INTO ZlCustom (CusCode, CusName) VALUES ('K1', '甲公司'), ('K2', '乙公司')"_s);
        TfrmYsMoney page;
        EditorScript<TfrmEditInitMoney> editor(db);
        QStringList shown; // number|date|unit|man|money|note|caption after each step
        auto state = [&](TfrmEditInitMoney& f) {
            shown << QStringList{f.edtCode->text(), f.dDate->date().toString(u"yyyy-MM-dd"_s), f.edtUnit->text(),
                                 f.edtMan->text(), f.edtMoney->text(), f.edtNote->text(), f.windowTitle()}
                         .join(u'|');
        };
        int listRows = -1;
        editor.run = [&](TfrmEditInitMoney& f) {
            state(f);
            QVERIFY(f.edtCode->isReadOnly() && f.edtUnit->isReadOnly() && f.edtMan->isReadOnly());
            QVERIFY(!f.btnAdd->isEnabled());
            partner_ = u"K1)甲公司"_s;
            pick(f.edtUnit);
            pick(f.edtMan);
            QTest::keyClicks(f.edtMoney, u"0"_s);
            f.btnSave->click();
            f.edtMoney->clear();
            QTest::keyClicks(f.edtMoney, u"-1a2,.5x"_s);
            f.edtNote->setText(u"开账"_s);
            f.dDate->setDate(QDate(2026, 1, 2));
            GrabIfAsked(f, u"frmEditInitMoney.png"_s);
            f.btnSave->click();
            listRows = page.DBGrid->RecordSet()->RecordCount();
            state(f);
            // The same partner again, then a cancelled picker.
            pick(f.edtUnit);
            pick(f.edtMan);
            f.edtMoney->setText(u"3"_s);
            f.btnSave->click();
            partner_.clear();
            pick(f.edtUnit);
            f.btnSave->click();
        };
        page.AddRecord();
        const QString first = u"YS."_s + today() + u"-00001"_s;
        const QString next = u"YS."_s + today() + u"-00002"_s;
        const QString now = QDate::currentDate().toString(u"yyyy-MM-dd"_s);
        QCOMPARE(shown, (QStringList{first + u"|"_s + now + u"|||||新增记录"_s,
                                     next + u"|"_s + now + u"|||||新增记录"_s}));
        QCOMPARE(db.TakeBoxes(), (QStringList{u"系统警告|请输入期初金额。"_s, u"友情提示|保存成功，可继续录入下笔记录。"_s,
                                               u"系统警告|提示：此往来单位的期初金额已经录入，请选择其它的往来单位。"_s,
                                               u"系统警告|往来单位名称不能为空。"_s}));
        QCOMPARE(listRows, 1);
        TRecordSet& rs = db.data.dsQryYsMoney;
        QCOMPARE(rs.FieldByName(u"BillCode"_s).AsString(), first);
        QCOMPARE(rs.FieldByName(u"BillMoney"_s).AsMoney(), *Money::Parse(u"12.5"_s));
        QCOMPARE(rs.FieldByName(u"dDate"_s).AsDate(), QDate(2026, 1, 2));
        QCOMPARE(rs.FieldByName(u"TheUnit"_s).AsString(), u"甲公司"_s);
        QCOMPARE(rs.FieldByName(u"OperMan"_s).AsString(), u"张会计"_s);
    }

    // The amount takes digits, the point and Backspace only.
    void keyFilter()
    {
        EngineAccount db;
        TfrmEditInitMoney f;
        QTest::keyClicks(f.edtMoney, u"-1a2+,.5 -"_s);
        QCOMPARE(f.edtMoney->text(), u"12.5"_s);
        QTest::keyClick(f.edtMoney, Qt::Key_Backspace);
        QCOMPARE(f.edtMoney->text(), u"12."_s);
    }

    // Editing the current row: the fields loaded, the save closing the
    // editor, the list row rewritten; viewing read-only; the payables page
    // shows only payables, with its own titles and footers.
    void editViewAndPages()
    {
        EngineAccount db;
        db.exec(u"INSERT INTO ZlCustom (CusCode, CusName) VALUES ('K1', '甲公司'), ('K2', '乙公司'), "
                "('K3', '丙公司')"_s);
        storeBalance(db, u"YS.1"_s, 1, u"K1"_s, u"100"_s, u"30"_s);
        storeBalance(db, u"YF.1"_s, 2, u"K2"_s, u"200.5"_s);
        storeBalance(db, u"YF.2"_s, 2, u"K3"_s, u"0.25"_s, u"0.25"_s);
        gMoneySet = u"0.00"_s;
        TfrmYfMoney payables;
        const TRecordSet& yf = *payables.DBGrid->RecordSet();
        QCOMPARE(yf.RecordCount(), 2);
        for (int r = 0; r < yf.RecordCount(); ++r)
            QCOMPARE(yf.FieldAt(r, u"BillType"_s).AsInteger(), 2);
        const int money = payables.DBGrid->ColumnPosition(u"BillMoney"_s);
        const int geted = payables.DBGrid->ColumnPosition(u"GetedMoney"_s);
        QCOMPARE(payables.DBGrid->ColumnTitle(money), u"期初应付金额"_s);
        QCOMPARE(payables.DBGrid->ColumnTitle(geted), u"已付金额"_s);
        QCOMPARE(payables.DBGrid->FooterText(money), u"200.75"_s);
        QCOMPARE(payables.DBGrid->FooterText(geted), u"0.25"_s);
        QCOMPARE(payables.windowTitle(), u"应付账款期初管理"_s);
        GrabIfAsked(payables, u"frmYfMoney.png"_s);

        EditorScript<TfrmEditInitMoney> editor(db);
        QStringList loaded;
        editor.run = [&](TfrmEditInitMoney& f) {
            loaded << QStringList{f.windowTitle(), f.edtCode->text(), f.edtUnit->text(), f.edtMoney->text(),
                                  QString::number(f.btnSave->isEnabled())}
                          .join(u'|');
            if (f.Opt() != otEdit)
                return;
            partner_ = u"K1)甲公司"_s;
            pick(f.edtUnit); // K1 has a receivable
            f.btnSave->click();
            f.edtMoney->setText(u"150"_s);
            partner_ = u"K2)乙公司"_s;
            pick(f.edtUnit);
            f.btnSave->click();
        };
        QVERIFY(db.data.dsQryYfMoney.Locate(u"BillCode"_s, u"YF.1"_s));
        Q_EMIT payables.DBGrid->doubleClicked(payables.DBGrid->model()->index(0, 0));
        QCOMPARE(db.TakeBoxes(), (QStringList{u"系统警告|提示：此往来单位的期初金额已经录入，请选择其它的往来单位。"_s,
                                               u"友情提示|保存成功，即将关闭该窗口。"_s}));
        QCOMPARE(db.data.dsQryYfMoney.FieldByName(u"BillMoney"_s).AsMoney(), Money::FromInt(150));
        QCOMPARE(payables.DBGrid->FooterText(money), u"150.25"_s);

        // The statements' view by number; a number no longer stored opens
        // the editor empty, read-only.
        ViewOpeningBalance(u"YS.1"_s);
        ViewOpeningBalance(u"YS.404"_s);
        QCOMPARE(loaded, (QStringList{u"修改记录|YF.1|K2)某公司|200.5|1"_s, u"查看记录|YS.1|K1)某公司|100|0"_s,
                                      u"查看记录||||0"_s}));
    }

    // Each page applies the rights of its own key to its toolbar: a button
    // refused to the operator is disabled there and only there.
    void rights_data()
    {
        QTest::addColumn<int>("refusedKey"); // the template row set to CanPop 0
        QTest::addColumn<QString>("ysDisabled");
        QTest::addColumn<QString>("yfDisabled");
        QTest::newRow("none") << 0 << u""_s << u""_s;
        QTest::newRow("receivables: delete") << 50103 << u"btnDel"_s << u""_s;
        QTest::newRow("receivables: edit") << 50102 << u"btnMod"_s << u""_s;
        QTest::newRow("payables: add") << 50201 << u""_s << u"btnAdd"_s;
        QTest::newRow("payables: export") << 50204 << u""_s << u"btnExcel"_s;
    }
    void rights()
    {
        QFETCH(int, refusedKey);
        QFETCH(QString, ysDisabled);
        QFETCH(QString, yfDisabled);
        EngineAccount db;
        CurUserCode = u"admin"_s;
        db.exec(u"UPDATE ZlUserModule SET CanPop=0 WHERE UserCode='admin' AND MainKey=:k"_s, {{u"k"_s, refusedKey}});
        auto disabled = [](TfrmInitMoneyList& page) {
            QStringList out;
            for (QToolButton* b : {page.btnAdd, page.btnMod, page.btnDel, page.btnRefresh, page.btnExcel})
                if (!b->isEnabled())
                    out << b->objectName();
            return out.join(u',');
        };
        TfrmYsMoney ys;
        TfrmYfMoney yf;
        CurUserCode.clear();
        QCOMPARE(disabled(ys), ysDisabled);
        QCOMPARE(disabled(yf), yfDisabled);
    }

    // A balance named by a receipt line (of a draft) is neither edited,
    // also by a double click, nor deleted; a line saved while the delete
    // question is open still refuses the delete. Without a line: No keeps
    // the row, Yes removes it without a further box.
    void refusalsAndDelete()
    {
        EngineAccount db;
        storeBalance(db, u"YS.1"_s, 1, u"K1"_s, u"100"_s);
        storeBalance(db, u"YS.2"_s, 1, u"K2"_s, u"5"_s);
        TfrmYsMoney page;
        EditorScript<TfrmEditInitMoney> editor(db);
        int opened = 0;
        editor.run = [&](TfrmEditInitMoney&) { ++opened; };
        TRecordSet& rs = db.data.dsQryYsMoney;
        QVERIFY(rs.Locate(u"BillCode"_s, u"YS.1"_s));
        db.exec(u"INSERT INTO SXSK_2 (BillCode, SH, BusBillCode) VALUES ('SK.draft', 1, 'YS.1')"_s);
        page.EditRecord();
        Q_EMIT page.DBGrid->doubleClicked(page.DBGrid->model()->index(rs.CurrentRow(), 0));
        page.DelRecord();
        const QString edit = u"系统警告|不能修改，原因：在销售收款单管理中已有本单据的收款记录"_s;
        QCOMPARE(db.TakeBoxes(), (QStringList{edit, edit, u"系统警告|不能删除，原因：在销售收款单管理中已有本单据的收款记录"_s}));
        QCOMPARE(opened, 0);

        // The line is saved while the question is open.
        QVERIFY(rs.Locate(u"BillCode"_s, u"YS.2"_s));
        const TModalDriver answering = SetModalDriver({});
        bool lineSaved = false;
        SetModalDriver([&](QDialog& d) {
            if (!std::exchange(lineSaved, true))
                db.exec(u"INSERT INTO SXSK_2 (BillCode, SH, BusBillCode) VALUES ('SK.late', 1, 'YS.2')"_s);
            return answering(d);
        });
        page.DelRecord();
        SetModalDriver(answering);
        QCOMPARE(db.TakeBoxes(), (QStringList{u"系统询问|是否真的要删除当前选中的期初账款信息。"_s,
                                               u"系统警告|不能删除，原因：在销售收款单管理中已有本单据的收款记录"_s}));
        QCOMPARE(rs.RecordCount(), 2);

        db.exec(u"DELETE FROM SXSK_2"_s);
        db.driver.answers = {false};
        page.DelRecord();
        QCOMPARE(rs.RecordCount(), 2);
        QVERIFY(rs.Locate(u"BillCode"_s, u"YS.2"_s));
        page.DelRecord();
        QCOMPARE(db.TakeBoxes(), (QStringList{u"系统询问|是否真的要删除当前选中的期初账款信息。"_s,
                                               u"系统询问|是否真的要删除当前选中的期初账款信息。"_s}));
        QCOMPARE(rs.RecordCount(), 1);
        QCOMPARE(db.column(u"ZlInitMoney"_s, u"BillCode"_s), QStringList{u"YS.1"_s});
        GrabIfAsked(page, u"frmYsMoney.png"_s);

        // An empty list.
        db.exec(u"DELETE FROM ZlInitMoney"_s);
        page.RefreshRecord(QString());
        page.EditRecord();
        page.DelRecord();
        QCOMPARE(db.TakeBoxes(), (QStringList(2, u"系统警告|当前没有期初账款管理记录。"_s)));
    }
};

JXC_TEST(OpeningBalanceEntryTest)

} // namespace tst_OpeningBalanceEntryTest
#include "tst_OpeningBalanceEntryTest.moc"
