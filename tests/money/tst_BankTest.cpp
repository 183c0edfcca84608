// Bank accounts through their list page and editor on both engines: the
// checks of a new account, the opening balance (blank is 0, a bad number
// refused at saving, the key filter) that is the balance of a new account,
// changing an account without touching its balance, and deleting refused
// while any document names the account.
#include "basicinfo/ClassesFixture.h"
#include "money/Unit_EditBank.h"
#include "money/Unit_ZlBank.h"
#include "support/EngineRows.h"
#include "support/TestRegistry.h"

#include <QLineEdit>
#include <QPushButton>
#include <functional>

namespace tst_BankTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

void fill(TfrmEditBank& f, const QString& name, const QString& code, const QString& money)
{
    f.edtName->setText(name);
    f.edtCode->setText(code);
    f.edtMan->setText(u" 李四 "_s);
    f.edtInitMoney->setText(money);
    f.edtAddr->setText(u"人民路1号"_s);
    f.edtNote->setText(u"备用"_s);
}

} // namespace

class BankTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Adding: the checks in order, then the stored account with its opening
    // balance as its balance.
    void add_data() { AddEngineRows(); }
    void add()
    {
        JXC_FETCH_ENGINE();
        EngineAccount db(engine);
        TfrmZlBank page;
        EditorScript<TfrmEditBank> editor(db);
        QString blankMoneyAfterSave, caretAfterSave;
        editor.run = [&](TfrmEditBank& f) {
            fill(f, u"   "_s, u"6222"_s, QString());
            f.btnSave->click();
            fill(f, u"工商银行"_s, u"  "_s, QString());
            f.btnSave->click();
            fill(f, u"工商银行"_s, u"6222"_s, u"1.2.3"_s);
            f.btnSave->click();
            fill(f, u" 工商银行 "_s, u" 6222 "_s, u"100.5"_s);
            f.btnSave->click();
            // Ready for the next account, the caret in its first field.
            caretAfterSave = f.focusWidget() ? f.focusWidget()->objectName() : QString();
            fill(f, u"现金"_s, u"6222"_s, QString());
            f.btnSave->click();
            fill(f, u"现金"_s, u"0001"_s, QString());
            f.btnSave->click();
        };
        page.AddRecord();
        const QStringList boxes = db.TakeBoxes();
        QCOMPARE(boxes.size(), 6);
        QCOMPARE(boxes[0], u"系统警告|帐户名称不能为空。"_s);
        QCOMPARE(boxes[1], u"系统警告|银行帐号不能为空。"_s);
        QVERIFY2(boxes[2].startsWith(u"系统警告|提示："_s) && boxes[2].contains(u"1.2.3"_s), qPrintable(boxes[2]));
        QCOMPARE(boxes[3], u"友情提示|保存成功，可继续录入下笔记录。"_s);
        QCOMPARE(boxes[4], u"系统警告|系统已存在了相同的银行帐户，请输入另外一个。"_s);
        QCOMPARE(boxes[5], u"友情提示|保存成功，可继续录入下笔记录。"_s);
        QCOMPARE(caretAfterSave, u"edtName"_s);

        QSqlQuery q = db.data.ADOCon.Exec(
            u"SELECT BankName, BankCode, BankMan, BankInitMoney, BankMoney, OperMan, BankAddr, BankNote, "
            "InputDate, LastDate FROM ZlBank ORDER BY BankCode DESC"_s);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), u"工商银行"_s);
        QCOMPARE(q.value(1).toString(), u"6222"_s);
        QCOMPARE(q.value(2).toString(), u"李四"_s);
        QCOMPARE(q.value(3).toLongLong(), 1005000LL);
        QCOMPARE(q.value(4).toLongLong(), 0LL);
        QCOMPARE(q.value(5).toString(), u"张会计"_s);
        QVERIFY(!q.value(8).isNull() && !q.value(9).isNull());
        QVERIFY(q.next());
        QCOMPARE(q.value(3).toLongLong(), 0LL); // blank opening balance
        QVERIFY(!q.next());

        // The balance view shows a new account's opening balance.
        TRecordSet& view = db.data.dsQryViewBankMoney;
        view.Open(db.data.ADOCon, Tdm::SQLOf(view));
        QVERIFY(view.Locate(u"BankCode"_s, u"6222"_s));
        QCOMPARE(view.FieldByName(u"BMoney"_s).AsMoney(), *Money::Parse(u"100.5"_s));
        // The list shows what was stored.
        QCOMPARE(db.data.dsQryBank.RecordCount(), 2);
    }

    // Editing: the fields of the current row, the number open to change,
    // the balance untouched.
    void edit_data() { AddEngineRows(); }
    void edit()
    {
        JXC_FETCH_ENGINE();
        EngineAccount db(engine);
        db.exec(u"INSERT INTO ZlBank (BankName, BankCode, BankInitMoney, BankMoney, BankMan) "
                "VALUES ('工行', 'A1', 1000000, 300000, ' 王五 '), ('农行', 'B2', 0, 0, '')"_s);
        TfrmZlBank page;
        QVERIFY(db.data.dsQryBank.Locate(u"BankCode"_s, u"A1"_s));
        EditorScript<TfrmEditBank> editor(db);
        QStringList loaded;
        bool codeEnabled = false;
        QString takenSelected;
        editor.run = [&](TfrmEditBank& f) {
            loaded = {f.edtName->text(), f.edtCode->text(), f.edtMan->text(), f.edtInitMoney->text()};
            codeEnabled = f.edtCode->isEnabled();
            // Another account's number is refused as on adding, the number
            // selected, the editor open.
            f.edtCode->setText(u"B2"_s);
            f.edtInitMoney->setText(u"250"_s);
            f.btnSave->click();
            takenSelected = f.edtCode->selectedText();
            f.edtCode->setText(u"C3"_s);
            f.btnSave->click();
        };
        page.EditRecord();
        QCOMPARE(loaded, (QStringList{u"工行"_s, u"A1"_s, u"王五"_s, u"100"_s}));
        QVERIFY(codeEnabled);
        const QStringList boxes = db.TakeBoxes();
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[0], u"系统警告|系统已存在了相同的银行帐户，请输入另外一个。"_s);
        QCOMPARE(takenSelected, u"B2"_s);
        QCOMPARE(boxes[1], u"友情提示|保存成功，即将关闭该窗口。"_s);
        QSqlQuery q = db.data.ADOCon.Exec(u"SELECT BankInitMoney, BankMoney FROM ZlBank WHERE BankName='工行'"_s);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toLongLong(), 2500000LL);
        QCOMPARE(q.value(1).toLongLong(), 300000LL);
        QCOMPARE(db.data.dsQryBank.FieldByName(u"BankCode"_s).AsString(), u"C3"_s);
    }

    void keyFilter()
    {
        EngineAccount db;
        TfrmEditBank f;
        QTest::keyClicks(f.edtInitMoney, u"-1a2,.5 x"_s);
        QCOMPARE(f.edtInitMoney->text(), u"12.5"_s);
        QTest::keyClick(f.edtInitMoney, Qt::Key_Backspace);
        QCOMPARE(f.edtInitMoney->text(), u"12."_s);
    }

    void deleteRefused_data()
    {
        AddEngineColumn();
        QTest::addColumn<QString>("table");
        for (const QString& engine : Engines()) {
            for (const char* t : {"SRDJ", "ZCDJ", "JHFK", "SXSK", "YSYFMoney", ""})
                EngineRow(engine, *t ? t : "unused") << QString::fromLatin1(t);
        }
    }

    // An account named by a document of any kind stays; one that no
    // document names (another account's documents do not count) goes after
    // the question.
    void deleteRefused()
    {
        JXC_FETCH_ENGINE();
        QFETCH(QString, table);
        EngineAccount db(engine);
        db.exec(u"INSERT INTO ZlBank (BankName, BankCode) VALUES ('工行', 'A1'), ('农行', 'B2')"_s);
        const int a1 = db.data.ADOCon.Scalar(u"SELECT iID FROM ZlBank WHERE BankCode='A1'"_s).toInt();
        const int b2 = db.data.ADOCon.Scalar(u"SELECT iID FROM ZlBank WHERE BankCode='B2'"_s).toInt();
        for (const QString& t : {u"SRDJ"_s, u"ZCDJ"_s, u"JHFK"_s, u"SXSK"_s, u"YSYFMoney"_s})
            db.exec(u"INSERT INTO %1 (BillCode, BankID) VALUES (:c, :b)"_s.arg(t),
                    {{u"c"_s, t + u"-b2"_s}, {u"b"_s, b2}});
        if (!table.isEmpty())
            db.exec(u"INSERT INTO %1 (BillCode, BankID) VALUES ('X-1', :b)"_s.arg(table), {{u"b"_s, a1}});

        TfrmZlBank page;
        QVERIFY(db.data.dsQryBank.Locate(u"BankCode"_s, u"A1"_s));
        page.DelRecord();
        if (table.isEmpty()) {
            QCOMPARE(db.TakeBoxes(), QStringList{u"系统询问|是否真的要删除当前选中的银行帐户信息。"_s});
            QCOMPARE(db.column(u"ZlBank"_s, u"BankCode"_s), QStringList{u"B2"_s});
            QCOMPARE(db.data.dsQryBank.RecordCount(), 1);
        } else {
            QCOMPARE(db.TakeBoxes(), QStringList{u"系统警告|该银行帐户已经开始在使用，不能删除，如不使用本帐户请修改为停止状态。"_s});
            QCOMPARE(db.column(u"ZlBank"_s, u"BankCode"_s), (QStringList{u"A1"_s, u"B2"_s}));
        }
    }

    void emptyList()
    {
        EngineAccount db;
        TfrmZlBank page;
        page.EditRecord();
        page.ViewRecord();
        page.DelRecord();
        const QString w = u"系统警告|当前没有银行帐户信息。"_s;
        QCOMPARE(db.TakeBoxes(), (QStringList{w, w, w}));
    }
};

JXC_TEST(BankTest)

} // namespace tst_BankTest
#include "tst_BankTest.moc"
