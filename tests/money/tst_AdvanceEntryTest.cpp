// The advance entry form and the two advance lists driven as the operator
// uses them on a file account set: the amount's key filter and the checks
// before a save; a save that draws the number, then a review that posts
// what was stored whatever the window shows since; the lists in number
// order with their own column order and footer; deletes and edits of
// reviewed documents refused, also from a list row that another
// workstation reviewed after the list was read; a look at form and lists.
#include "ui/DataGrid.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "core/db/Money.h"
#include "core/db/TRecordSet.h"
#include "framework/PickerHooks.h"
#include "money/AdvanceKinds.h"
#include "money/BankComboBox.h"
#include "money/Unit_RfMoney.h"
#include "money/Unit_YsYfMoney.h"
#include "money/Unit_YsYfMoneyBill.h"
#include "support/StoredPicks.h"
#include "support/CashAccount.h"
#include "support/EntrySteps.h"
#include "support/Fixtures.h"
#include "support/Grab.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace tst_AdvanceEntryTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

QString money(const QString& sql) { return Money::fromVariant(dm->ADOCon.Scalar(sql)).ToString(); }

} // namespace

class AdvanceEntryTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FileAccountSet> fx_;
    int bank_ = 0;

    void exec(const QString& sql, const TParams& p = {}) { dm->ADOCon.Execute(sql, p); }

    // Opens the form of `type` for a new document and runs `scenario` in it.
    void runNew(int type, ModalDriver& driver, const std::function<void(TfrmYsYfMoneyBill&)>& scenario)
    {
        bool ran = false;
        driver.onDialog = RunsForm(ran, scenario);
        TfrmYsYfMoneyBill f;
        f.iBillType = type;
        f.AddRecord();
        QVERIFY(ran);
    }

    // Fills the form: the account B1 from its list, the partner and the
    // handler from their pickers, the amount typed.
    void fill(TfrmYsYfMoneyBill& f, const QString& amount)
    {
        f.edtBank->showPopup();
        f.edtBank->setCurrentIndex(f.edtBank->findText(u"%1)现金)B1"_s.arg(bank_)));
        f.edtBank->hidePopup();
        pressPickerButton(f.edtCustom);
        pressPickerButton(f.edtMan);
        f.edtMoney->clear();
        QTest::keyClicks(f.edtMoney, amount);
    }

    void addStored(int type, const QString& code, const char* amount, bool reviewed, const QString& oper = u"甲"_s)
    {
        exec(u"INSERT INTO YSYFMoney (BillCode, BillType, dDate, yyMan, CusCode, CusName, yyMoney, BankID, BankCode, "
             "BankName, ISSH, OperMan, SHMan) VALUES (:c, :t, :d, '张三', 'C1', '甲公司', :m, :b, 'B1', '现金', :s, :o, '乙')"_s,
             {{u"c"_s, code}, {u"t"_s, type}, {u"d"_s, QDate(2026, 12, 1)},
              {u"m"_s, Money::Parse(QString::fromLatin1(amount)).value().toVariant()}, {u"b"_s, bank_},
              {u"s"_s, reviewed ? 1 : 0}, {u"o"_s, oper}});
    }

private Q_SLOTS:
    void init()
    {
        fx_ = std::make_unique<FileAccountSet>(u"录入员"_s);
        bank_ = AddCashAccount(dm->ADOCon);
        exec(u"INSERT INTO ZlCustom (CusCode, CusName, YsMoney, YfMoney) VALUES ('C1', '甲公司', 0, 0)"_s);
        SetCustomPicker([] { return u"C1)甲公司"_s; });
        SetEmpPicker(testing_support::StoredEmployee(u"张三"_s));
    }
    void cleanup()
    {
        SetCustomPicker({});
        SetEmpPicker({});
        fx_.reset();
    }

    // The key filter keeps digits, "." and "-"; the checks refuse in order.
    void checks_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("field"); // emptied before the save
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("warning");
        QTest::addRow("zero") << u"0"_s << u""_s << u"0"_s << u"请输入本次金额。"_s;
        QTest::addRow("zero with decimals") << u"0.00"_s << u""_s << u"0.00"_s << u"请输入本次金额。"_s;
        QTest::addRow("minus alone") << u"-"_s << u""_s << u"-"_s << u"请输入本次金额。"_s;
        QTest::addRow("minus inside") << u"1-2"_s << u""_s << u"1-2"_s << u"请输入本次金额。"_s;
        QTest::addRow("letters dropped") << u"a,b "_s << u""_s << u""_s << u"本次金额不能为空。"_s;
        QTest::addRow("no account") << u"5"_s << u"account"_s << u"5"_s << u"结算帐户不能为空。"_s;
        QTest::addRow("no handler") << u"5"_s << u"handler"_s << u"5"_s << u"经办人不能为空。"_s;
        QTest::addRow("no partner") << u"5"_s << u"partner"_s << u"5"_s << u"请选择往来单位。"_s;
        QTest::addRow("handler before amount") << u"0"_s << u"handler"_s << u"0"_s << u"经办人不能为空。"_s;
    }
    void checks()
    {
        QFETCH(QString, typed);
        QFETCH(QString, field);
        QFETCH(QString, shown);
        QFETCH(QString, warning);
        ModalDriver d;
        runNew(1, d, [&](TfrmYsYfMoneyBill& f) {
            fill(f, typed);
            QCOMPARE(f.edtMoney->text(), shown);
            if (field == u"account"_s)
                f.edtBank->SetAccountText(QString());
            else if (field == u"handler"_s)
                f.edtMan->clear();
            else if (field == u"partner"_s)
                f.edtCustom->clear();
            QTest::mouseClick(f.btnSave, Qt::LeftButton);
            QVERIFY(f.btnSave->isEnabled());
            QVERIFY(!f.IfSave());
        });
        QCOMPARE(d.boxTexts(), QStringList{warning});
        QCOMPARE(dm->ADOCon.Scalar(u"SELECT COUNT(*) FROM YSYFMoney"_s).toInt(), 0);
    }

    // A negative advance receipt saved (its number drawn by the save), the
    // fields changed afterwards, then reviewed: the stored amount, partner
    // and account are posted; "新增(&A)" then starts an empty document.
    void reviewPostsWhatIsStored()
    {
        exec(u"UPDATE ZlCustom SET YsMoney = 1000000"_s); // 100
        exec(u"INSERT INTO ZlCustom (CusCode, CusName) VALUES ('C2', '乙公司')"_s);
        const QString code = u"RS."_s + QDate::currentDate().toString(u"yyyyMMdd"_s) + u"-00001"_s;
        ModalDriver d;
        runNew(1, d, [&](TfrmYsYfMoneyBill& f) {
            QCOMPARE(f.windowTitle(), u"新增记录"_s);
            QCOMPARE(f.edtMan->text(), gDefaultEmp);
            QTest::mouseClick(f.btnSH, Qt::LeftButton);
            fill(f, u"-50"_s);
            f.edtNote->setText(u"退订金"_s);
            GrabIfAsked(f, u"advance-entry.png"_s);
            QTest::mouseClick(f.btnSave, Qt::LeftButton);
            QVERIFY(f.IfSave());
            QVERIFY(!f.btnSave->isEnabled());
            QVERIFY(f.btnAdd->isEnabled());
            QCOMPARE(f.edtCode->text(), code);
            f.edtMoney->setText(u"999"_s);
            f.edtCustom->setText(u"C2)乙公司"_s);
            QTest::mouseClick(f.btnSH, Qt::LeftButton);
            QVERIFY(!f.btnSH->isEnabled());
            QTest::mouseClick(f.btnAdd, Qt::LeftButton);
            QVERIFY(!f.IfSave());
            // 新增 proposes the default handler again.
            QCOMPARE(f.edtMan->text(), gDefaultEmp);
            QVERIFY(f.edtMoney->text().isEmpty());
            QCOMPARE(f.edtCode->text(), code.left(code.size() - 1) + u"2"_s);
        });
        QCOMPARE(d.boxTexts(), (QStringList{u"单据未保存，不能执行审核过程。"_s,
                                        u"已成功保存为草稿单据，需【审核】后单据才能生效入账。"_s,
                                        u"单据审核成功,本单已生效！"_s}));
        QCOMPARE(money(u"SELECT YsMoney FROM ZlCustom WHERE CusCode = 'C1'"_s), u"50"_s);
        QCOMPARE(money(u"SELECT COALESCE(YsMoney, 0) FROM ZlCustom WHERE CusCode = 'C2'"_s), u"0"_s);
        QCOMPARE(money(u"SELECT BankMoney FROM ZlBank"_s), u"-50"_s);
        QCOMPARE(dm->ADOCon.Scalar(u"SELECT yyNote || '|' || SHMan || '|' || OperMan FROM YSYFMoney"_s).toString(),
                 u"退订金|录入员|录入员"_s);
    }

    // A new document saved here and deleted on another workstation before
    // its review: the review says it is not stored and posts nothing.
    void reviewOfADeletedDraft()
    {
        ModalDriver d;
        runNew(1, d, [&](TfrmYsYfMoneyBill& f) {
            fill(f, u"30"_s);
            QTest::mouseClick(f.btnSave, Qt::LeftButton);
            QVERIFY(f.IfSave());
            exec(u"DELETE FROM YSYFMoney"_s);
            d.shown.clear();
            QTest::mouseClick(f.btnSH, Qt::LeftButton);
            QVERIFY(f.btnSH->isEnabled());
        });
        QCOMPARE(d.boxTexts(), (QStringList{u"本单据尚未保存，不能执行审核操作。"_s, u"单据（审核）失败！"_s}));
        QCOMPARE(money(u"SELECT YsMoney FROM ZlCustom WHERE CusCode = 'C1'"_s), u"0"_s);
        QCOMPARE(money(u"SELECT BankMoney FROM ZlBank"_s), u"0"_s);
    }

    // Each page lists its kind in number order, with its column order and
    // the amount's sum in the footer.
    void listsInNumberOrder_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("titles");
        QTest::addRow("receipts") << 1
                                  << QStringList{u"单据编号"_s, u"业务日期"_s, u"经手人"_s, u"客户编码"_s,
                                                 u"客户名称"_s, u"预收款金额"_s, u"银行帐户"_s, u"银行名称"_s,
                                                 u"备注"_s, u"审核状态"_s, u"操作员"_s, u"审核人"_s};
        QTest::addRow("payments") << 2
                                  << QStringList{u"单据编号"_s, u"业务日期"_s, u"经手人"_s, u"供应商编码"_s,
                                                 u"供应商名称"_s, u"预付款金额"_s, u"银行帐号"_s, u"银行名称"_s,
                                                 u"备注"_s, u"审核状态"_s, u"审核人"_s, u"操作员"_s};
    }
    void listsInNumberOrder()
    {
        QFETCH(int, type);
        QFETCH(QStringList, titles);
        addStored(type, u"R.3"_s, "3.5", false);
        addStored(type, u"R.1"_s, "1.25", true);
        addStored(3 - type, u"X.1"_s, "7", false);
        addStored(type, u"R.2"_s, "-0.75", false);
        std::unique_ptr<TfrmAdvanceList> page;
        if (type == 1)
            page = std::make_unique<TfrmYsYfMoney>();
        else
            page = std::make_unique<TfrmRfMoney>();
        page->resize(1100, 360);
        page->show();
        QStringList shownTitles;
        int amountPos = -1;
        for (int c = 0; c < page->DBGrid->ColumnCount(); ++c) {
            if (page->DBGrid->ColumnVisible(c))
                shownTitles << page->DBGrid->ColumnTitle(c);
            if (page->DBGrid->ColumnTitle(c) == AdvanceKind(type).amountTitle)
                amountPos = c;
        }
        QCOMPARE(shownTitles, titles);
        const TRecordSet& rs = *page->DBGrid->RecordSet();
        QStringList order;
        for (int r = 0; r < rs.RecordCount(); ++r)
            order << rs.Value(r, u"BillCode"_s).toString();
        QCOMPARE(order, (QStringList{u"R.1"_s, u"R.2"_s, u"R.3"_s}));
        QCOMPARE(page->DBGrid->FooterText(amountPos),
                 Money::Parse(u"4"_s).value().Format(gMoneySet));
        QCOMPARE(page->ToolButton1->text(), u"审核"_s);
        QCOMPARE(page->ToolButton2->text(), u"去审"_s);
        GrabIfAsked(*page, u"advance-list-%1.png"_s.arg(type));
    }

    // Reviewed documents are neither edited nor deleted, also when another
    // workstation reviewed them after the list was read; the refusal then
    // comes from the database and the list shows the row as it stands.
    void reviewedRefused()
    {
        addStored(1, u"R.1"_s, "10", true);
        addStored(1, u"R.2"_s, "20", false);
        TfrmYsYfMoney page;
        ModalDriver d;
        QVERIFY(page.DBGrid->RecordSet()->Locate(u"BillCode"_s, u"R.1"_s));
        page.DelRecord();
        page.EditRecord();
        page.ConfirRecord();
        QCOMPARE(d.boxTexts(), (QStringList{u"本单据已审核不能删除，请作去审处理后再删除。"_s,
                                        u"本单据已审核，修改失败，请作去审处理后再修改。"_s,
                                        u"此单据已经处于审核状态，不需执行此操作。"_s}));

        // R.2 reviewed on another workstation while the list still shows a draft.
        d.shown.clear();
        QVERIFY(page.DBGrid->RecordSet()->Locate(u"BillCode"_s, u"R.2"_s));
        exec(u"UPDATE YSYFMoney SET ISSH = 1 WHERE BillCode = 'R.2'"_s);
        page.DelRecord();
        QCOMPARE(d.boxTexts(), (QStringList{u"是否真的要删除当前选中的预收款信息。"_s,
                                        u"本单据已审核不能删除，请作去审处理后再删除。"_s}));
        QCOMPARE(dm->ADOCon.Scalar(u"SELECT COUNT(*) FROM YSYFMoney"_s).toInt(), 2);
        QVERIFY(page.DBGrid->RecordSet()->FieldByName(u"ISSH"_s).AsBoolean());

        // Un-reviewed, it deletes after the question.
        d.shown.clear();
        exec(u"UPDATE YSYFMoney SET ISSH = 0 WHERE BillCode = 'R.2'"_s);
        page.RefreshRecord(QString());
        QVERIFY(page.DBGrid->RecordSet()->Locate(u"BillCode"_s, u"R.2"_s));
        page.DelRecord();
        QCOMPARE(d.boxTexts(), (QStringList{u"是否真的要删除当前选中的预收款信息。"_s, u"删除成功。"_s}));
        QCOMPARE(dm->ADOCon.Scalar(u"SELECT COUNT(*) FROM YSYFMoney"_s).toInt(), 1);
    }

    // Review and un-review from the list move the balances and show the state.
    void reviewFromList()
    {
        addStored(2, u"R.1"_s, "200", false);
        TfrmRfMoney page;
        ModalDriver d;
        page.CancelRecord();
        page.ConfirRecord();
        QCOMPARE(money(u"SELECT YfMoney FROM ZlCustom"_s), u"200"_s);
        QCOMPARE(money(u"SELECT BankMoney FROM ZlBank"_s), u"-200"_s);
        QVERIFY(page.DBGrid->RecordSet()->FieldByName(u"ISSH"_s).AsBoolean());
        page.CancelRecord();
        QCOMPARE(money(u"SELECT YfMoney FROM ZlCustom"_s), u"0"_s);
        QCOMPARE(money(u"SELECT BankMoney FROM ZlBank"_s), u"0"_s);
        QCOMPARE(d.boxTexts(), (QStringList{u"此单据已经处于未审核状态，不需执行此操作。"_s, u"单据审核成功。"_s,
                                        u"单据去审核成功。"_s}));
        exec(u"DELETE FROM YSYFMoney"_s);
        page.RefreshRecord(QString());
        d.shown.clear();
        page.ConfirRecord();
        page.DelRecord();
        QCOMPARE(d.boxTexts(), (QStringList{u"没有预付款单据。"_s, u"当前没有预付款信息。"_s}));
    }
    // Edit from the list loads the stored draft and saves it changed, the
    // form staying open; the view shows a document read-only, and nothing
    // for a number that is gone.
    void editAndViewFromList()
    {
        addStored(2, u"R.1"_s, "20", false);
        TfrmRfMoney page;
        ModalDriver d;
        QStringList seen;
        d.onDialog = [&](QDialog& dlg) -> int {
            auto& f = static_cast<TfrmYsYfMoneyBill&>(dlg);
            seen << f.windowTitle() + u"|"_s + f.edtCode->text() + u"|"_s + f.edtMoney->text() + u"|"_s +
                        f.edtCustom->text() + u"|"_s + f.edtBank->AccountText() + u"|"_s +
                        (f.btnSave->isVisibleTo(&f) ? u"save"_s : u"nosave"_s);
            if (f.Opt() == otEdit) {
                f.edtMoney->setText(u"25.5"_s);
                QTest::mouseClick(f.btnSave, Qt::LeftButton);
                if (f.btnAdd->isEnabled())
                    seen << u"add enabled after an edit"_s;
            }
            return int(QDialog::Accepted);
        };
        page.EditRecord();
        page.ViewRecord();
        TfrmYsYfMoneyBill gone;
        gone.iBillType = 2;
        gone.ViewRecord(u"R.9"_s);
        const QString acc = u"%1)现金)B1"_s.arg(bank_);
        QCOMPARE(seen, (QStringList{u"修改记录|R.1|20|C1)甲公司|"_s + acc + u"|save"_s,
                                    u"查看记录|R.1|25.5|C1)甲公司|"_s + acc + u"|nosave"_s,
                                    u"查看记录||||"_s + u"|nosave"_s}));
        QCOMPARE(d.boxTexts(), QStringList{u"已成功保存为草稿单据，需【审核】后单据才能生效入账。"_s});
        QCOMPARE(money(u"SELECT yyMoney FROM YSYFMoney"_s), u"25.5"_s);
        QCOMPARE(page.DBGrid->RecordSet()->FieldByName(u"yyMoney"_s).AsMoney().ToString(), u"25.5"_s);
    }

    // The rights rows of each page's toolbar: a button whose row the
    // operator is not allowed is disabled.
    void rightsRows_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("upKey");
        QTest::addRow("receipts") << 1 << 505;
        QTest::addRow("payments") << 2 << 506;
    }
    void rightsRows()
    {
        QFETCH(int, type);
        QFETCH(int, upKey);
        QCOMPARE(dm->ADOCon.Scalar(u"SELECT ModuleEnName FROM ZlFunModule WHERE MainKey = :k"_s, {{u"k"_s, upKey}})
                     .toString(),
                 AdvanceKind(type).rightsKey);
        const QStringList names{u"btnAdd"_s, u"btnMod"_s, u"btnDel"_s, u"btnExcel"_s, u"ToolButton1"_s, u"ToolButton2"_s};
        QSqlQuery q = dm->ADOCon.Exec(u"SELECT MainKey, ModuleEnName FROM ZlFunModule WHERE UpKey = :u ORDER BY MainKey"_s,
                                      {{u"u"_s, upKey}});
        QStringList rows;
        while (q.next()) {
            QCOMPARE(q.value(0).toInt(), upKey * 100 + int(rows.size()) + 1);
            rows << q.value(1).toString();
        }
        QCOMPARE(rows, names);
        CurUserCode = u"admin"_s; // the fixture puts the operator back
        exec(u"UPDATE ZlUserModule SET CanPop = 0 WHERE UserCode = 'admin' AND MainKey IN (:a, :b)"_s,
             {{u"a"_s, upKey * 100 + 3}, {u"b"_s, upKey * 100 + 5}});
        std::unique_ptr<TfrmAdvanceList> page;
        if (type == 1)
            page = std::make_unique<TfrmYsYfMoney>();
        else
            page = std::make_unique<TfrmRfMoney>();
        for (const QString& n : names) {
            auto* b = page->findChild<QToolButton*>(n);
            QVERIFY2(b, qPrintable(n));
            QCOMPARE(b->isEnabled(), n != u"btnDel"_s && n != u"ToolButton1"_s);
        }
    }
};

JXC_TEST(AdvanceEntryTest)

} // namespace tst_AdvanceEntryTest
#include "tst_AdvanceEntryTest.moc"
