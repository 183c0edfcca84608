// Partner records: the editor's checks and saves (blank and malformed
// discount, the disable question, automatic codes drawn at the save), the
// code change through every document and balance in one transaction, the
// list's delete refusals, its type tree and its pinyin rebuild.
#include "basicinfo/PartnerRules.h"
#include "basicinfo/Unit_EditCustom.h"
#include "basicinfo/Unit_ZlCustom.h"
#include "ui/DataGrid.h"
#include "ui/InputPrompt.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "framework/UnitBaseEditorRules.h"
#include "support/EngineRows.h"
#include "support/FailingReads.h"
#include "support/Fixtures.h"
#include "support/Grab.h"
#include "support/ModalDriver.h"
#include "support/RecordEditors.h"
#include "support/TestRegistry.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <memory>

namespace tst_PartnerRecordsTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// The data module on a fresh account set of either engine, with the
// modal driver answering every box.
class Account : public EditorAccount {
public:
    // The base class opens the account on the engine. The user name set here is what a saved
    // partner must carry as OperMan. Automatic codes are off, so tests type their own codes unless
    // they turn them on afterwards.
    explicit Account(const QString& engine) : EditorAccount(engine, u"jxc_partner"_s)
    {
        CurUserCode = u"admin"_s;
        CurUserName = u"张会计"_s;
        gAutoCusCode = 0;
    }
    // Resets the setting also when a check failed halfway, so it does not leak into the next test.
    ~Account() { gAutoCusCode = 0; }

    // Writes straight to the table, past the editor's checks. The pinyin code is not filled in,
    // which the rebuild test relies on.
    void partner(const QString& code, const QString& name, const QString& type = kCusTypeCustomer)
    {
        exec(u"INSERT INTO ZlCustom (CusCode, CusName, CusType, CusState) VALUES (:c, :n, :t, '启用')"_s,
             {{u"c"_s, code}, {u"n"_s, name}, {u"t"_s, type}});
    }
    int count(const QString& table, const QString& column, const QString& code)
    {
        return value(u"SELECT COUNT(*) FROM %1 WHERE %2 = :c"_s.arg(table, column), {{u"c"_s, code}}).toInt();
    }
    // For tests that run the editor without the list page: the editor updates this data set and
    // they look up the result in it.
    void openList() { data.dsQryZlCustom.Open(data.ADOCon, u"SELECT * FROM ZlCustom ORDER BY CusCode"_s); }
};

// One row naming `code` in each table that carries a partner code, with
// a second partner's row beside it.
void fillReferences(Account& a, const QString& code, const QString& other)
{
    // Counts on through all tables, so no two rows get the same BillCode.
    int n = 0;
    for (const TCodeColumn& c : PartnerCodeColumns()) {
        // The partner's own table is among the code columns but holds the partner, not a reference
        // to it. Those rows come from partner().
        if (c.table == u"ZlCustom"_s)
            continue;
        // Leaves exactly one row per partner in each table, which is why the tests can compare the
        // counts with 1.
        for (const QString& k : {code, other})
            a.exec(u"INSERT INTO %1 (BillCode, %2) VALUES (:b, :c)"_s.arg(c.table, c.column),
                   {{u"b"_s, u"B%1"_s.arg(++n)}, {u"c"_s, k}});
    }
}

// Runs the editor's modal step: `fill` acts on the shown editor; other
// dialogs (the code prompt) get `prompt` typed and accepted, or are
// cancelled when it is null.
void driveEditor(Account& a, std::function<void(TfrmEditCustom&)> fill, const QString& prompt = QString(),
                 bool promptAccepted = true)
{
    // Only installs the handler. It has to be called before AddRecord or EditRecord, which run it
    // while they are waiting for the dialog.
    DriveEditor(a.driver, fill, prompt, promptAccepted);
}

const QString kDisableQuestion = u"是否要停用该往来单位信息？停用后在业务单据中将不能使用本信息，继续吗？"_s;
const QString kAdded = u"保存成功，可继续录入下笔记录。"_s;

} // namespace

// Each test opens an account of its own, so none depends on what another has stored.
class PartnerRecordsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void addChecksAndStores_data();
    void addChecksAndStores();
    void addStoresEveryField();
    void editKeepsBalancesAndAsksAgain();
    void recordDeletedMeanwhile_data();
    void recordDeletedMeanwhile();
    void autoCodeDrawnAtSave_data();
    void autoCodeDrawnAtSave();

    void codeChange_data();
    void codeChange();
    void codeChangeRollsBackWhole_data();
    void codeChangeRollsBackWhole();

    void deleteRefusals_data();
    void deleteRefusals();
    void emptyListWarns();
    void typeTree();
    void pinyinRebuildOfListedRows();

    void formsLookAsDesigned();
};

// ---------------------------------------------------------------------------
// Editor

void PartnerRecordsTest::addChecksAndStores_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<bool>("answer");          // to the disable question
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("storedPrice");  // "" when nothing is stored

    const QString on = kCusStateOn, off = kCusStateOff;
    QTest::newRow("blank code") << u"  "_s << u"华联"_s << on << u"1"_s << true
                                << QStringList{u"往来单位编码不能为空。"_s} << QString();
    // The expected text is taken from the rule itself, so the test checks that the editor applies
    // the rule and shows its message.
    QTest::newRow("code with the separator") << u"K)1"_s << u"华联"_s << on << u"1"_s << true
                                             << QStringList{CheckPickableCode(u")"_s)} << QString();
    QTest::newRow("blank name") << u"K1"_s << u" "_s << on << u"1"_s << true
                                << QStringList{u"往来单位名称不能为空。"_s} << QString();
    // The test stores K2 beforehand, so "k2" is taken although its letter case differs.
    QTest::newRow("code taken, other letter case") << u"k2"_s << u"华联"_s << on << u"1"_s << true
                                                   << QStringList{u"系统已存在相同的往来单位名称，重新录入。"_s} << QString();
    QTest::newRow("discount with two points") << u"K1"_s << u"华联"_s << on << u"1.2.3"_s << true
                                              << QStringList{u"提示：'1.2.3' 不是有效的数值"_s} << QString();
    // An empty discount is no error; it is stored as 1.
    QTest::newRow("blank discount is 1") << u"K1"_s << u"华联"_s << on << QString() << true
                                         << QStringList{kAdded} << u"1"_s;
    QTest::newRow("discount kept") << u"K1"_s << u"华联"_s << on << u"0.85"_s << true << QStringList{kAdded}
                                   << u"0.85"_s;
    // The question is the only box: declining it ends the save without a further message and
    // without a stored row.
    QTest::newRow("disabled, declined") << u"K1"_s << u"华联"_s << off << u"1"_s << false
                                        << QStringList{kDisableQuestion} << QString();
    QTest::newRow("disabled, confirmed") << u"K1"_s << u"华联"_s << off << u"1"_s << true
                                         << QStringList{kDisableQuestion, kAdded} << u"1"_s;
}

void PartnerRecordsTest::addChecksAndStores()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, state);
    QFETCH(QString, discount);
    QFETCH(bool, answer);
    QFETCH(QStringList, messages);
    QFETCH(QString, storedPrice);

    Account a(u"sqlite"_s);
    a.partner(u"K2"_s, u"老客户"_s);
    // Answers the disable question. The rows that expect no question pass true and leave it
    // unused.
    a.driver.answers = {answer};
    QString codeAfter;
    driveEditor(a, [&](TfrmEditCustom& ed) {
        ed.edtCode->setText(code);
        ed.edtName->setText(name);
        ed.cbbState->setCurrentText(state);
        ed.edtJK->setText(discount);
        ed.btnSave->click();
        // Read right after the click while the editor is still open, since the form's state after
        // a save is part of what is tested.
        codeAfter = ed.edtCode->text();
    });
    TfrmEditCustom ed;
    ed.AddRecord();

    QCOMPARE(a.boxes(), messages);
    // Reads as null when no K1 has been stored, which is how the refused rows are recognised.
    const QVariant price = a.value(u"SELECT CusPrice FROM ZlCustom WHERE CusCode = 'K1'"_s);
    if (storedPrice.isEmpty()) {
        QVERIFY(price.isNull());
        QCOMPARE(codeAfter, code); // a refused save keeps the inputs
    } else {
        // The column holds a raw integer amount, so the expected text is parsed into Money and the
        // two amounts are compared, not their digits.
        QCOMPARE(Money::FromRaw(price.toLongLong()), *Money::Parse(storedPrice));
        QCOMPARE(codeAfter, QString()); // the next record starts empty
    }
}

void PartnerRecordsTest::addStoresEveryField()
{
    Account a(u"sqlite"_s);
    a.openList();
    driveEditor(a, [](TfrmEditCustom& ed) {
        // The spaces around code, name and contact must be gone in the table: the query below
        // finds the record as 'K7'.
        ed.edtCode->setText(u" K7 "_s);
        ed.edtName->setText(u" 北京华联 "_s);
        ed.edtMan->setText(u" 王经理 "_s);
        ed.edtAddr->setText(u"长安街1号"_s);
        ed.edtTax->setText(u"91110000"_s);
        // Chooses the supplier type, which is not the default of partner() above and is expected
        // as CusType below.
        ed.btnGy->setChecked(true);
        ed.btnSave->click();
        // The next record keeps state and type.
        QVERIFY(ed.btnGy->isChecked());
        QCOMPARE(ed.cbbState->currentText(), kCusStateOn);
    });
    TfrmEditCustom ed;
    ed.AddRecord();

    QCOMPARE(a.boxes(), QStringList{kAdded});
    // Read from the table and not from the list, so that it shows what was really stored.
    QSqlQuery q = a.data.ADOCon.Exec(u"SELECT CusName, CusMan, CusAddr, CusTaxNo, CusType, CusState, IMCode, OperMan, "
                                     u"YsMoney, YfMoney, InputDate, LastModDate FROM ZlCustom WHERE CusCode = 'K7'"_s);
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), u"北京华联"_s);
    QCOMPARE(q.value(1).toString(), u"王经理"_s);
    QCOMPARE(q.value(2).toString(), u"长安街1号"_s);
    QCOMPARE(q.value(3).toString(), u"91110000"_s);
    QCOMPARE(q.value(4).toString(), kCusTypeSupplier);
    QCOMPARE(q.value(5).toString(), kCusStateOn);
    // Nobody typed it: the save derives the initials from the trimmed name 北京华联.
    QCOMPARE(q.value(6).toString(), u"BJHL"_s);
    // The current user's name as set by Account, not the user code "admin".
    QCOMPARE(q.value(7).toString(), u"张会计"_s);
    QCOMPARE(q.value(8).toLongLong(), 0);
    QCOMPARE(q.value(9).toLongLong(), 0);
    QVERIFY(!q.value(10).isNull());
    QVERIFY(!q.value(11).isNull());
    // The list shows the stored partner at once.
    QVERIFY(a.data.dsQryZlCustom.Locate(u"CusCode"_s, u"K7"_s));
    QCOMPARE(a.data.dsQryZlCustom.FieldByName(u"CusName"_s).AsString(), u"北京华联"_s);
}

void PartnerRecordsTest::editKeepsBalancesAndAsksAgain()
{
    Account a(u"sqlite"_s);
    // A type that is none of the known ones, a partner already disabled, a balance and an old
    // input date: values that the editor has to replace, ask about or leave alone.
    a.exec(u"INSERT INTO ZlCustom (CusCode, CusName, CusType, CusState, YsMoney, InputDate) "
           u"VALUES ('K1', '旧名', '怪', '停用', 50000, '2020-01-02 03:04:05')"_s);
    a.openList();
    // Noted while the editor is open and checked after it has closed.
    bool openedAsCustomer = false, codeLocked = false, changeShown = false;
    driveEditor(a, [&](TfrmEditCustom& ed) {
        openedAsCustomer = ed.btnKh->isChecked();
        codeLocked = !ed.edtCode->isEnabled();
        // Asks whether the button would be visible within its form, which works whether or not the
        // form is on screen.
        changeShown = ed.btn1->isVisibleTo(&ed);
        ed.edtName->setText(u"新名"_s);
        // The state is still the disabled one that was loaded. The save asks about it again
        // although the user has not changed it.
        ed.btnSave->click();
    });
    TfrmEditCustom ed;
    ed.EditRecord(u"K1"_s);

    QVERIFY(openedAsCustomer);
    QVERIFY(codeLocked);
    QVERIFY(changeShown);
    QCOMPARE(a.boxes(), (QStringList{kDisableQuestion, u"保存成功，即将关闭该窗口。"_s}));
    QSqlQuery q = a.data.ADOCon.Exec(u"SELECT CusName, CusType, YsMoney, InputDate FROM ZlCustom WHERE CusCode = 'K1'"_s);
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), u"新名"_s);
    // The unknown type opened as customer, and saving stores what the editor showed.
    QCOMPARE(q.value(1).toString(), kCusTypeCustomer);
    // The balance and the input date belong to the record, not to the editor; a save that wrote
    // all columns anew would reset them.
    QCOMPARE(q.value(2).toLongLong(), 50000);
    QCOMPARE(q.value(3).toString(), u"2020-01-02 03:04:05"_s);
    QCOMPARE(a.data.dsQryZlCustom.FieldByName(u"CusName"_s).AsString(), u"新名"_s);
}

void PartnerRecordsTest::recordDeletedMeanwhile_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("messages");
    const QString gone = u"往来单位资料【K1】已不存在，可能已被其他用户删除。"_s;
    // The three actions report the same fact with different openings. The code change and the
    // delete ask their question first, so they show two boxes.
    QTest::newRow("save of the editor") << u"save"_s << QStringList{u"提示："_s + gone};
    QTest::newRow("code change")
        << u"code"_s
        << QStringList{u"将对所有与该资料相关的信息更新，如果使用的是网络版，请其它客户端停止软件的操作\r\n"
                       u"点击“是” 开始执行更新,点击”否“ 取消操作。"_s,
                       u"错误："_s + gone};
    QTest::newRow("delete from the list")
        << u"delete"_s << QStringList{u"是否真的要删除当前选中的客户,供应商信息。"_s, u"删除失败。错误信息："_s + gone};
}

// Another workstation deleted the partner after this one listed it: the
// editor's save, the code change and the list's delete report it instead
// of success, the editor keeps its inputs, and no document moves to a code
// that names no partner.
void PartnerRecordsTest::recordDeletedMeanwhile()
{
    QFETCH(QString, action);
    QFETCH(QStringList, messages);
    Account a(u"sqlite"_s);
    a.partner(u"K1"_s, u"华联"_s);
    a.partner(u"K2"_s, u"百货"_s);
    // Passed to the helpers, which run it between listing the partner and carrying out the action.
    // The page or editor therefore works on a row that is no longer in the table.
    const auto deleteThere = [&] { a.exec(u"DELETE FROM ZlCustom WHERE CusCode = 'K1'"_s); };

    if (action == u"delete"_s) {
        TfrmZlCustom page;
        DeleteFromList(page, a.data.dsQryZlCustom, u"CusCode"_s, u"K1"_s, deleteThere);
    } else {
        // Documents of the partner, which its delete would refuse.
        fillReferences(a, u"K1"_s, u"K2"_s);
        a.openList();
        QVERIFY(a.data.dsQryZlCustom.Locate(u"CusCode"_s, u"K1"_s));
        // K9 is the new code for the code change. The typed name lets the test see whether the
        // editor keeps its inputs after the refusal.
        const TDeletedRecordEdit edit = EditDeletedRecord<TfrmEditCustom>(
            a, u"K1"_s, action, u"K9"_s, deleteThere, [](TfrmEditCustom& ed) { ed.edtName->setText(u"华联商厦"_s); });
        QVERIFY(edit.stillOpen);
        QCOMPARE(edit.nameAfter, u"华联商厦"_s);
    }

    QCOMPARE(a.boxes(), messages);
    // A refused change must not leave its transaction open, or later writes on this connection
    // would fall into it.
    QVERIFY(!a.data.ADOCon.InTransaction());
    // Neither the deleted partner nor one under the new code: an update that hits no row must not
    // turn into an insert.
    QCOMPARE(a.value(u"SELECT COUNT(*) FROM ZlCustom WHERE CusCode IN ('K1', 'K9')"_s).toInt(), 0);
    // The documents written by fillReferences still carry K1. The delete case has none, so it is
    // left out.
    if (action != u"delete"_s)
        for (const TCodeColumn& c : PartnerCodeColumns())
            if (c.table != u"ZlCustom"_s)
                QCOMPARE(a.count(c.table, c.column, u"K1"_s), 1);
}

void PartnerRecordsTest::autoCodeDrawnAtSave_data()
{
    QTest::addColumn<QString>("takenMeanwhile"); // a code another workstation stores after the editor opened
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("storedForName");

    // The editor shows K00001 when it opens. That code is stored by someone else before the save,
    // so the save draws K00002 and reports success as usual.
    QTest::newRow("shown code taken") << u"K00001"_s << QStringList{kAdded} << QStringList{u"K00002"_s};
    // KXYZ has no number after the K from which a next code could be counted. The save has to give
    // up with a message and store nothing.
    QTest::newRow("code cannot be drawn again")
        << u"KXYZ"_s
        << QStringList{u"获取自动编码失败，请在【系统管理--参数设置】界面把相关的自动编码选项的勾去掉。"_s}
        << QStringList();
}

void PartnerRecordsTest::autoCodeDrawnAtSave()
{
    QFETCH(QString, takenMeanwhile);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, storedForName);

    Account a(u"sqlite"_s);
    // Set after the account is built, because its constructor turns automatic codes off.
    gAutoCusCode = 1;
    QString shown;
    // Starts as true, so the check below also fails if the editor never opened.
    bool codeEnabled = true;
    driveEditor(a, [&](TfrmEditCustom& ed) {
        shown = ed.edtCode->text();
        codeEnabled = ed.edtCode->isEnabled();
        // Stored at the critical moment: the editor has already drawn its code but has not saved
        // yet.
        a.partner(takenMeanwhile, u"别处录入"_s);
        ed.edtName->setText(u"新客户"_s);
        ed.btnSave->click();
    });
    TfrmEditCustom ed;
    ed.AddRecord();

    QCOMPARE(shown, u"K00001"_s);
    QVERIFY(!codeEnabled);
    QCOMPARE(a.boxes(), messages);
    // Collects all codes stored under the name, so that a record saved twice would show up too.
    QStringList stored;
    QSqlQuery q = a.data.ADOCon.Exec(u"SELECT CusCode FROM ZlCustom WHERE CusName = '新客户'"_s);
    while (q.next())
        stored << q.value(0).toString();
    QCOMPARE(stored, storedForName);
}

// ---------------------------------------------------------------------------
// Code change

void PartnerRecordsTest::codeChange_data()
{
    AddEngineColumn();
    QTest::addColumn<QString>("newCode");
    QTest::addColumn<bool>("promptAccepted");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("codeAfter");

    const QString question = u"将对所有与该资料相关的信息更新，如果使用的是网络版，请其它客户端停止软件的操作\r\n"
                             u"点击“是” 开始执行更新,点击”否“ 取消操作。"_s;
    const QString exists = u"系统已存在该编码，请输入另一个。"_s;
    struct Case {
        const char* tag;
        QString code;
        bool accepted, answer;
        QStringList messages;
        QString after;
        // Rows with true also run on the server engine. The others end before the data is changed
        // and run on sqlite only.
        bool onServer;
    };
    // The partner's own code counts as taken, and a blank entry ends without a box like a
    // cancelled prompt. Only the last row changes anything; its spaces must be trimmed, so " K9 "
    // is stored as K9.
    const QList<Case> cases = {
        {"own code", u"K1"_s, true, true, {exists}, u"K1"_s, false},
        {"another partner's code in other letter case", u"k2"_s, true, true, {exists}, u"K1"_s, true},
        {"code with the separator", u"K)9"_s, true, true, {CheckPickableCode(u")"_s)}, u"K1"_s, false},
        {"blank", u"  "_s, true, true, {}, u"K1"_s, false},
        {"prompt cancelled", u"K9"_s, false, true, {}, u"K1"_s, false},
        {"question declined", u"K9"_s, true, false, {question}, u"K1"_s, false},
        {"changed everywhere", u" K9 "_s, true, true, {question, u"编码更新成功，将关闭该窗口。"_s}, u"K9"_s, true},
    };
    // Seven rows on sqlite and two on the server.
    for (const QString& engine : Engines())
        for (const Case& c : cases)
            if (c.onServer || engine == u"sqlite"_s)
                EngineRow(engine, c.tag) << c.code << c.accepted
                                                       << c.answer << c.messages << c.after;
}

void PartnerRecordsTest::codeChange()
{
    QFETCH(QString, engine);
    QFETCH(QString, newCode);
    QFETCH(bool, promptAccepted);
    QFETCH(bool, answer);
    QFETCH(QStringList, messages);
    QFETCH(QString, codeAfter);
    if (engine == u"pg"_s)
        JXC_REQUIRE_PG();

    Account a(engine);
    a.partner(u"K1"_s, u"华联"_s);
    a.partner(u"K2"_s, u"百货"_s);
    fillReferences(a, u"K1"_s, u"K2"_s);
    a.openList();
    QVERIFY(a.data.dsQryZlCustom.Locate(u"CusCode"_s, u"K1"_s));
    // Meant for the question before the update. Rows refused earlier never reach it.
    a.driver.answers = {answer};
    driveEditor(
        a,
        [](TfrmEditCustom& ed) {
            // Typed but not saved. The code change must not carry it into the table, which the
            // check of CusName at the end proves.
            ed.edtName->setText(u"未保存的名称"_s);
            ed.btn1->click();
        },
        newCode, promptAccepted);
    TfrmEditCustom ed;
    ed.EditRecord(u"K1"_s);

    QCOMPARE(a.boxes(), messages);
    // Here the partner table is included. Each table began with one K1 and one K2 row, so one row
    // with the new code means that K1 has moved, and the K2 count shows that the other partner was
    // left alone.
    for (const TCodeColumn& c : PartnerCodeColumns()) {
        QCOMPARE(a.count(c.table, c.column, codeAfter), 1);
        QCOMPARE(a.count(c.table, c.column, u"K2"_s), 1);
    }
    // Only the code moved: the other fields typed before were not saved, and
    // the list shows the new code.
    QCOMPARE(a.value(u"SELECT CusName FROM ZlCustom WHERE CusCode = :c"_s, {{u"c"_s, codeAfter}}).toString(), u"华联"_s);
    // The list was opened before the change, so finding the new code in it means that it was
    // refreshed.
    QVERIFY(a.data.dsQryZlCustom.Locate(u"CusCode"_s, codeAfter));
}

void PartnerRecordsTest::codeChangeRollsBackWhole_data()
{
    AddEngineRows();
}

void PartnerRecordsTest::codeChangeRollsBackWhole()
{
    QFETCH(QString, engine);
    if (engine == u"pg"_s)
        JXC_REQUIRE_PG();

    Account a(engine);
    a.partner(u"K1"_s, u"华联"_s);
    a.partner(u"K2"_s, u"百货"_s);
    // Gives each table a K1 row, so that the change has something to update in the table that will
    // refuse K9 as well as in those before it.
    fillReferences(a, u"K1"_s, u"K2"_s);
    // The opening balances, rewritten late in the change, refuse the new code.
    if (engine == u"pg"_s)
        a.exec(u"ALTER TABLE ZlInitMoney ADD CONSTRAINT no_k9 CHECK (UnitCode <> 'K9')"_s);
    else if (EnableStoredCode(a.data.ADOCon))
        a.exec(u"CREATE TRIGGER no_k9 BEFORE UPDATE ON ZlInitMoney WHEN NEW.UnitCode = 'K9' "
               u"BEGIN SELECT RAISE(ABORT, 'no K9 here'); END"_s);
    a.openList();
    QVERIFY(a.data.dsQryZlCustom.Locate(u"CusCode"_s, u"K1"_s));
    // K9 is typed and accepted in the prompt; the code itself is valid and unused, so the change
    // gets as far as its updates.
    driveEditor(a, [](TfrmEditCustom& ed) { ed.btn1->click(); }, u"K9"_s);
    TfrmEditCustom ed;
    ed.EditRecord(u"K1"_s);

    const QStringList boxes = a.boxes();
    // The question and the error. Only the start of the error is compared, because the rest comes
    // from the engine and differs between the two.
    QCOMPARE(boxes.size(), 2);
    QVERIFY2(boxes.last().startsWith(u"错误："_s), qPrintable(boxes.last()));
    QVERIFY(!a.data.ADOCon.InTransaction());
    // Includes the partner table and the tables rewritten before the failure: all must be back at
    // K1, with no K9 left anywhere.
    for (const TCodeColumn& c : PartnerCodeColumns()) {
        QCOMPARE(a.count(c.table, c.column, u"K1"_s), 1);
        QCOMPARE(a.count(c.table, c.column, u"K9"_s), 0);
    }
}

// ---------------------------------------------------------------------------
// List

void PartnerRecordsTest::deleteRefusals_data()
{
    QTest::addColumn<QString>("table"); // the one table naming the partner; "" for none
    QTest::addColumn<QString>("column");
    // One row per table that can name a partner. A table added to PartnerCodeColumns gets its own
    // row here without further work.
    for (const TCodeColumn& c : PartnerCodeColumns())
        if (c.table != u"ZlCustom"_s)
            QTest::newRow(qPrintable(c.table)) << c.table << c.column;
    QTest::newRow("named nowhere") << QString() << QString();
}

void PartnerRecordsTest::deleteRefusals()
{
    QFETCH(QString, table);
    QFETCH(QString, column);

    Account a(u"sqlite"_s);
    a.partner(u"K1"_s, u"华联"_s);
    a.partner(u"K2"_s, u"百货"_s);
    // Another partner's documents never keep K1.
    fillReferences(a, u"K2"_s, u"K3"_s);
    // Written as 'k1' although the partner is K1: the reference has to be found without regard to
    // letter case.
    if (!table.isEmpty())
        a.exec(u"INSERT INTO %1 (BillCode, %2) VALUES ('X1', 'k1')"_s.arg(table, column));
    TfrmZlCustom page;
    DeleteFromList(page, a.data.dsQryZlCustom, u"CusCode"_s, u"K1"_s);

    if (table.isEmpty()) {
        // Only the question appears. Other partners' documents neither stop the delete nor add a
        // warning.
        QCOMPARE(a.boxes(), QStringList{u"是否真的要删除当前选中的客户,供应商信息。"_s});
        QCOMPARE(a.count(u"ZlCustom"_s, u"CusCode"_s, u"K1"_s), 0);
        // K2 is left, and the list has already dropped the deleted row.
        QCOMPARE(a.data.dsQryZlCustom.RecordCount(), 1);
    } else {
        // The refusal comes in place of the question, so the user is not asked about a delete that
        // cannot happen.
        QCOMPARE(a.boxes(), QStringList{u"该客户,供应商已经开始使用，不能删除，如不使用请修改为停用状态。"_s});
        QCOMPARE(a.driver.shown.first().title, u"系统警告"_s);
        QCOMPARE(a.count(u"ZlCustom"_s, u"CusCode"_s, u"K1"_s), 1);
    }
}

void PartnerRecordsTest::emptyListWarns()
{
    Account a(u"sqlite"_s);
    TfrmZlCustom page;
    page.RefreshRecord(QString());
    page.EditRecord();
    page.ViewRecord();
    page.DelRecord();
    page.BitBtn1Click();
    // One box for each of the four calls, in their order. The last one comes from the pinyin
    // rebuild, which words it differently.
    QCOMPARE(a.boxes(), (QStringList{u"当前没有客户,供应商资料记录。"_s, u"当前没有客户,供应商记录。"_s,
                                     u"当前没有客户,供应商记录。"_s, u"当前没有往来单位记录。"_s}));
    // No editor was opened.
    QCOMPARE(a.driver.shown.size(), 4);
}

void PartnerRecordsTest::typeTree()
{
    Account a(u"sqlite"_s);
    a.partner(u"K1"_s, u"甲"_s, kCusTypeCustomer);
    a.partner(u"K2"_s, u"乙"_s, kCusTypeSupplier);
    a.partner(u"K3"_s, u"丙"_s, kCusTypeOther);
    a.partner(u"K4"_s, u"丁"_s, u"客户 "_s); // not one of the three texts
    TfrmZlCustom page;
    page.RefreshRecord(QString());
    // Reads the data set anew on each call, so it always gives the codes of the node chosen last.
    auto listed = [&] {
        QStringList out;
        const TRecordSet& rs = a.data.dsQryZlCustom;
        for (int r = 0; r < rs.RecordCount(); ++r)
            out << rs.FieldAt(r, u"CusCode"_s).AsString();
        return out;
    };
    // K4 has a trailing space in its type. It belongs to none of the three kinds and may appear
    // only under the node for all.
    const struct {
        QString node;
        QStringList codes;
    } cases[] = {
        {u"我的客户"_s, {u"K1"_s}},
        {u"我的供应商"_s, {u"K2"_s}},
        {u"其它往来单位"_s, {u"K3"_s}},
        {u"所有分类"_s, {u"K1"_s, u"K2"_s, u"K3"_s, u"K4"_s}},
    };
    for (const auto& c : cases) {
        // The search goes into the child nodes as well. Exactly one hit makes sure that the right
        // node is chosen.
        const auto items = page.tvClass->findItems(c.node, Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(items.size(), 1);
        // Changing the current item is enough to reload the list; no click is needed.
        page.tvClass->setCurrentItem(items.first());
        QCOMPARE(listed(), c.codes);
    }
    // The import button ends with every partner listed, whatever the tree shows.
    page.tvClass->setCurrentItem(page.tvClass->findItems(u"我的客户"_s, Qt::MatchRecursive).first());
    // The button keeps its name btnPrint but carries the import caption here.
    QCOMPARE(page.btnPrint->text(), u"导入"_s);
    QVERIFY(page.btnPrint->isEnabled());
    page.btnPrint->click();
    // From the one customer under the chosen node back to all four partners, K4 included.
    QCOMPARE(listed().size(), 4);
}

void PartnerRecordsTest::pinyinRebuildOfListedRows()
{
    Account a(u"sqlite"_s);
    a.partner(u"K1"_s, u"北京华联"_s, kCusTypeCustomer);
    a.partner(u"K2"_s, u"上海百货"_s, kCusTypeSupplier);
    TfrmZlCustom page;
    // Lists customers only, so K1 is the single row in the list when the rebuild runs.
    page.RefreshRecord(PartnerKindWhere(u"我的客户"_s));
    page.BitBtn1Click();

    QCOMPARE(a.boxes(), QStringList{u"生成拼音简码成功。"_s});
    QCOMPARE(a.value(u"SELECT IMCode FROM ZlCustom WHERE CusCode = 'K1'"_s).toString(), u"BJHL"_s);
    // K2 was not listed and keeps its empty code: the rebuild works on the listed rows, not on the
    // whole table.
    QCOMPARE(a.value(u"SELECT IMCode FROM ZlCustom WHERE CusCode = 'K2'"_s).toString(), QString());
}

void PartnerRecordsTest::formsLookAsDesigned()
{
    Account a(u"sqlite"_s);
    a.partner(u"K00001"_s, u"北京华联商厦"_s);
    a.partner(u"K00002"_s, u"上海百货批发"_s, kCusTypeSupplier);

    TfrmZlCustom page;
    page.resize(1100, 480);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // No refresh was called in this test; showing the page has loaded both partners.
    QCOMPARE(a.data.dsQryZlCustom.RecordCount(), 2);
    QVERIFY(page.tvClass->topLevelItem(0)->isExpanded());
    QVERIFY(!page.btnView->isVisibleTo(&page));
    // The balance column is looked up by its field name, so the check holds even if the columns
    // are put in another order.
    QVERIFY(!page.DBGrid->ColumnVisible(page.DBGrid->ColumnPosition(u"YsMoney"_s)));
    GrabIfAsked(page, u"partner-list.png"_s);

    // Moves the list to the partner that the editor is about to open.
    QVERIFY(a.data.dsQryZlCustom.Locate(u"CusCode"_s, u"K00002"_s));
    driveEditor(a, [](TfrmEditCustom& ed) {
        // Shown and hidden inside the handler, so that the grab gets a window that is really laid
        // out.
        ed.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ed));
        QCOMPARE(ed.windowTitle(), u"修改记录"_s);
        // K00002 was stored as a supplier, so the editor must open with that type chosen.
        QVERIFY(ed.btnGy->isChecked());
        // The code is derived from the name at the save, so the user cannot type it.
        QVERIFY(ed.edtIMCode->isReadOnly());
        GrabIfAsked(ed, u"partner-editor.png"_s);
        ed.hide();
    });
    TfrmEditCustom ed;
    ed.EditRecord(u"K00002"_s);
    page.close();
}

JXC_TEST(PartnerRecordsTest)

} // namespace tst_PartnerRecordsTest
#include "tst_PartnerRecordsTest.moc"
