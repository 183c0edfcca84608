// Operators and rights without widgets: who may do what on the operator
// page, the editor's checks and characters, and the storage of operators
// and rights on both engines (all-or-nothing adds, deletes and rights
// saves; the stored forms of passwords and answers; the own password and
// hint question).
#include "core/PasswordHash.h"
#include "core/UserRights.h"
#include "core/db/TAdoConnection.h"
#include "support/EngineRows.h"
#include "support/FailingReads.h"
#include "support/Fixtures.h"
#include "support/TestRegistry.h"

#include <QSqlQuery>
#include <QTest>
#include <memory>

// Checks operator permissions, editor input and operator storage, with expected results held in
// data tables. The permission, input and character checks call plain functions and need no
// database. The storage checks open an account set for the engine named in the current row, work
// through a TOperatorStore on con_, and compare what it stored using its own reads and direct SQL.
// The connection must be open before a store is built on it, and cleanup closes it after each row.
// The enums are declared as metatypes so that QTest columns can carry them.
Q_DECLARE_METATYPE(TOperatorAction)
Q_DECLARE_METATYPE(TEditMode)
Q_DECLARE_METATYPE(TInputField)

namespace tst_UserRightsTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {


// The texts of the operator page's refusals.
const QString kNotAdminOther = u"您不是系统管理员，不能更改其它操作员信息，请联系管理员来操作。"_s;
// Expected when an ordinary operator tries any of the three rights actions on the operator's own
// row. Another operator's row gives kNotAdminOther or kNotAdminSave instead.
const QString kNotAdminOwnRights = u"您不是系统管理员，不能更改操作员权限，请联系管理员来操作。"_s;
const QString kNotAdminSave = u"您不是系统管理员，不能保存其它操作员信息，请联系管理员来操作。"_s;
const QString kNotAdminModify = u"您不是系统管理员，不能修改其它操作员信息。"_s;
const QString kNotAdminDelete = u"不是系统管理员，不能删除操作员，请用系统管理员登陆再操作。"_s;
const QString kBuiltInSelectAll = u"当前选中的为系统操作员，已捅有全权，不需再执行此操作。"_s;
const QString kBuiltInClean = u"系经内置的管理员帐号，不能修改权限。"_s;
// Expected on the built-in row whoever is logged in. For saving rights the built-in check
// therefore wins over the administrator check, while select-all and clear answer an ordinary
// operator with kNotAdminOther.
const QString kBuiltInSave = u"当前选中的为系统管理员，不能更改权限。"_s;
const QString kBuiltInDelete = u"系统内置的管理员帐号不能删除。"_s;

// Builds an input that passes the editor's checks unless the caller spoils it: both password
// fields get the same text, and the question and answer have defaults because adding refuses blank
// ones. Tests of kept values must pass empty strings for them explicitly.
TOperatorInput input(const QString& code, const QString& name, const QString& password = QString(),
                     const QString& question = u"我的生日是多少"_s, const QString& answer = u"Spring"_s)
{
    TOperatorInput in;
    in.code = code;
    in.name = name;
    in.password = password;
    in.password2 = password;
    in.state = kStateInUse;
    in.question = question;
    in.answer = answer;
    // The blanks around the note are deliberate: addOperator expects the stored note without them.
    in.note = u" 仓库 "_s;
    return in;
}

} // namespace

// Each storage row gets its own open and close, so the members carry nothing from one row to the
// next except the saved hash cost. Data left in the server database does carry over, and open()
// removes it.
class UserRightsTest : public QObject {
    Q_OBJECT

    EngineAccountSet db_{u"rights"_s};
    // Points at the connection that db_ hands out. It is null outside a storage test and must not
    // be used once db_ is closed.
    TAdoConnection* con_ = nullptr;
    QString engine_;
    // What SetSecretHashCost returned in initTestCase, passed back to it in cleanupTestCase.
    TSecretHashCost savedCost_{};

    // Opens the account set and brings a server database back to its starting rows. The trigger
    // has to go as well: PostgreSQL refuses to create a second one of the same name on the table,
    // and a leftover would go on refusing updates. The trigger's function may stay, since it is
    // created with OR REPLACE.
    void open(const QString& engine)
    {
        engine_ = engine;
        con_ = &db_.Open(engine);
        if (engine == QLatin1String("pg")) {
            // One server database serves every test: back to the first rows.
            con_->Execute(u"DROP TRIGGER IF EXISTS trg_refuse ON ZlUserModule"_s);
            // Codes are reused between tests. For example, addOperator leaves u02 behind, and
            // addOperatorAllOrNothing later expects that u02 does not exist.
            con_->Execute(u"DELETE FROM ZlUserInfo WHERE UserCode <> 'admin'"_s);
            // Rights need their own delete because a rights row can exist without an operator:
            // addOperatorAllOrNothing plants one for u02 and expects no operator to be stored for
            // it.
            con_->Execute(u"DELETE FROM ZlUserModule WHERE UserCode <> 'admin'"_s);
        }
    }

    // Reads one value as an integer, either a count or a single stored column such as CanPop. A
    // null value also comes out as 0.
    int count(const QString& sql, const TParams& p = {}) { return con_->Scalar(sql, p).toInt(); }

    // Makes every UPDATE of the rights row `mainKey` fail.
    void refuseUpdatesOf(int mainKey)
    {
        // PostgreSQL triggers call a separate function, while SQLite takes the trigger's body
        // inline, so the two engines need different statements.
        if (engine_ == QLatin1String("pg")) {
            con_->Execute(u"CREATE OR REPLACE FUNCTION refuse_update() RETURNS trigger AS $$ BEGIN "
                          u"RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql"_s);
            // The key is put into the text because the statement defines a trigger and cannot take
            // a bound parameter there. The WHEN condition leaves updates of other keys working, so
            // a save can get part of the way before it fails.
            con_->Execute(u"CREATE TRIGGER trg_refuse BEFORE UPDATE ON ZlUserModule FOR EACH ROW "
                          u"WHEN (NEW.MainKey = %1) EXECUTE FUNCTION refuse_update()"_s.arg(mainKey));
        } else {
            EnableStoredCode(*con_);
            // RAISE(ABORT) undoes only the failing statement and leaves SQLite's transaction open.
            // Updates made earlier in the same save disappear only if the store itself rolls back,
            // which is what the caller checks.
            con_->Execute(u"CREATE TRIGGER trg_refuse BEFORE UPDATE ON ZlUserModule WHEN NEW.MainKey = %1 "
                          u"BEGIN SELECT RAISE(ABORT, 'refused'); END"_s.arg(mainKey));
        }
    }

private Q_SLOTS:
    // Runs once before all tests. The cost is a setting outside this object, so the returned value
    // is kept and put back at the end.
    void initTestCase() { savedCost_ = SetSecretHashCost({1, 8192}); }
    void cleanupTestCase()
    {
        SetSecretHashCost(savedCost_);
    }
    // QTest runs this after each data row, also when a check has failed. The policy, input and
    // character rows open nothing, so Close must accept being called without an open account set.
    void cleanup()
    {
        db_.Close();
        con_ = nullptr;
    }

    // --- who may do what --------------------------------------------------------

    void policy_data()
    {
        QTest::addColumn<QString>("curUser");
        QTest::addColumn<QString>("row");
        QTest::addColumn<TOperatorAction>("action");
        QTest::addColumn<QString>("refusal"); // empty: allowed
        using A = TOperatorAction;
        // A null string, which compares equal to the empty result expected for an allowed action.
        const QString ok;
        struct Who {
            const char* label;
            QString cur;
        };
        struct Row {
            const char* label;
            QString code;
        };
        // The administrator's own row is the built-in one; it is written in
        // another letter case to show that codes compare that way.
        const Who admin{"admin", u"admin"_s};
        const Who other{"other", u"u01"_s};
        // Index 0 belongs to the administrator and index 1 to the ordinary operator. The second is
        // written U01 while the login is u01, so recognising the own row has to ignore letter
        // case.
        const Row own[] = {{"own row", u"admin"_s}, {"own row", u"U01"_s}};
        const Row another{"another row", u"u02"_s};
        const Row builtIn{"built-in row", u"ADMIN"_s};
        // The five expected texts are matched to actions[] by position. A new action needs an
        // entry in both, and a larger array size and loop bound.
        const struct {
            Who who;
            Row row;
            QString expected[5]; // 全选, 清选, 保存权限, 修改, 删除
        } table[] = {
            {admin, own[0], {kBuiltInSelectAll, kBuiltInClean, kBuiltInSave, ok, kBuiltInDelete}},
            {admin, another, {ok, ok, ok, ok, ok}},
            {admin, builtIn, {kBuiltInSelectAll, kBuiltInClean, kBuiltInSave, ok, kBuiltInDelete}},
            {other, own[1], {kNotAdminOwnRights, kNotAdminOwnRights, kNotAdminOwnRights, ok, kNotAdminDelete}},
            {other, another, {kNotAdminOther, kNotAdminOther, kNotAdminSave, kNotAdminModify, kNotAdminDelete}},
            {other, builtIn, {kNotAdminOther, kNotAdminOther, kBuiltInSave, kNotAdminModify, kNotAdminDelete}},
        };
        // Must keep the order of the expected columns: expected[2], for instance, is the answer
        // for SaveRights.
        const struct {
            A action;
            const char* label;
        } actions[] = {{A::SelectAll, "全选"}, {A::Clean, "清选"}, {A::SaveRights, "保存权限"}, {A::Modify, "修改"},
                       {A::Delete, "删除"}};
        // Six pairs of login and row times five actions give 30 rows. The row added after the loop
        // makes 31.
        for (const auto& t : table)
            for (int i = 0; i < 5; ++i)
                QTest::addRow("%s, %s, %s", t.who.label, t.row.label, actions[i].label)
                    << t.who.cur << t.row.code << actions[i].action << t.expected[i];
        // The administrator logged in with the code typed in another case and blanks.
        QTest::newRow("admin typed ' Admin ', another row, 保存权限") << u" Admin "_s << u"u02"_s << A::SaveRights << ok;
    }
    // The login and row codes go in exactly as the table has them, so trimming and case folding
    // are left to OperatorActionRefusal.
    void policy()
    {
        QFETCH(QString, curUser);
        QFETCH(QString, row);
        QFETCH(TOperatorAction, action);
        QFETCH(QString, refusal);
        QCOMPARE(OperatorActionRefusal(action, curUser, row), refusal);
    }

    // --- the editor's checks --------------------------------------------------------

    void inputChecks_data()
    {
        QTest::addColumn<TEditMode>("mode");
        QTest::addColumn<QStringList>("fields"); // code, name, password, password2, state, question, answer
        QTest::addColumn<QString>("message");
        QTest::addColumn<TInputField>("field");
        using M = TEditMode;
        using F = TInputField;
        const QString q = u"我的生日是多少"_s;
        const QString use = kStateInUse, off = kStateDisabled;
        // Name, question and answer are blank here too, so this row also fixes the order: the code
        // is complained about first.
        QTest::newRow("code blank") << M::otAdd << QStringList{u"  "_s, u""_s, "", "", use, "", ""}
                                    << u"用户编码不能为空。"_s << F::Code;
        QTest::newRow("name blank") << M::otAdd << QStringList{u"u1"_s, u" "_s, "", "", use, q, "a"}
                                    << u"用户名称不能为空。"_s << F::Name;
        // The passwords differ as well, x against y, yet the question is named. The hint fields
        // are therefore checked before the passwords, and the next row shows the same for the
        // answer.
        QTest::newRow("adding: question blank") << M::otAdd << QStringList{u"u1"_s, u"张三"_s, "x", "y", use, " ", "a"}
                                                << u"请输入密码提示问题，用于找回密码。"_s << F::Question;
        QTest::newRow("adding: answer blank") << M::otAdd << QStringList{u"u1"_s, u"张三"_s, "x", "y", use, q, ""}
                                              << u"请输入密码提示问题的回答，用于找回客码。"_s << F::Answer;
        // With the same two passwords but in edit mode, blank hint fields are passed over and the
        // mismatch is reached.
        QTest::newRow("editing: question and answer may stay blank, passwords differ")
            << M::otEdit << QStringList{u"u1"_s, u"张三"_s, "x", "y", use, "", ""}
            << u"两次输入的用户密码不一致，请重新输入。"_s << F::Password2;
        QTest::newRow("passwords equal once trimmed") << M::otAdd << QStringList{u"u1"_s, u"张三"_s, " x", "x ", use, q, "a"}
                                                      << QString() << F::None;
        QTest::newRow("state blank") << M::otAdd << QStringList{u"u1"_s, u"张三"_s, "", "", "", q, "a"}
                                     << u"请选择该用户的状态。"_s << F::State;
        // The code is written in capitals, so the built-in account must be recognised whatever its
        // letter case. A disabled ordinary operator passes, as the row for u7 in edit mode shows.
        QTest::newRow("built-in disabled") << M::otEdit << QStringList{u"ADMIN"_s, u"超级管理员"_s, "", "", off, "", ""}
                                           << u"系统内置帐号，不能停用。"_s << F::State;
        QTest::newRow("adding: code taken (any case)") << M::otAdd << QStringList{u"U7"_s, u"李四"_s, "", "", use, q, "a"}
                                                       << u"系统已存在相同的用户编码，请重新输入。"_s << F::Code;
        QTest::newRow("adding: the built-in code") << M::otAdd << QStringList{u"Admin"_s, u"李四"_s, "", "", use, q, "a"}
                                                   << u"该用户为系统内置帐户，不能添加，请重新输入。"_s << F::Code;
        // The code u9 is free and only the name is reserved, yet the field reported is still the
        // code. The blanks show that the name is trimmed before it is compared.
        QTest::newRow("adding: the built-in name") << M::otAdd << QStringList{u"u9"_s, u" 超级管理员 "_s, "", "", use, q, "a"}
                                                   << u"该用户为系统内置帐户，不能添加，请重新输入。"_s << F::Code;
        // The lookup would report u7 as existing, so this row passes only if the search for taken
        // codes is limited to adding.
        QTest::newRow("editing: a taken code is the own one") << M::otEdit << QStringList{u"u7"_s, u"李四"_s, "", "", off, "", ""}
                                                              << QString() << F::None;
        // The lookup ignores letter case but does not trim. It can match only if
        // CheckOperatorInput removes the blanks before it asks.
        QTest::newRow("adding: name taken (any case)") << M::otAdd << QStringList{u"u8"_s, u" li si "_s, "", "", use, q, "a"}
                                                       << u"系统已存在相同的登陆名称，请重新输入。"_s << F::Name;
        QTest::newRow("editing: another operator's name") << M::otEdit << QStringList{u"u8"_s, u"LI SI"_s, "", "", use, "", ""}
                                                          << u"系统已存在相同的登陆名称，请重新输入。"_s << F::Name;
        QTest::newRow("editing: the own name") << M::otEdit << QStringList{u"U7"_s, u"Li Si"_s, "", "", use, "", ""}
                                               << QString() << F::None;
    }
    // Unpacks the list by position, in the order given beside the fields column, and checks the
    // message together with the field it belongs to. The note is left empty and no row depends on
    // it.
    void inputChecks()
    {
        QFETCH(TEditMode, mode);
        QFETCH(QStringList, fields);
        QFETCH(QString, message);
        QFETCH(TInputField, field);
        TOperatorInput in;
        in.code = fields[0];
        in.name = fields[1];
        in.password = fields[2];
        in.password2 = fields[3];
        in.state = fields[4];
        in.question = fields[5];
        in.answer = fields[6];
        // Stored: u7 named "Li Si" (the built-in row is not asked about: the
        // fixture has none).
        const TInputCheck c = CheckOperatorInput(
            mode, in, [](const QString& code) { return code.compare(u"u7"_s, Qt::CaseInsensitive) == 0; },
            [](const QString& name, const QString& code) {
                // Follows the same rule as TOperatorStore::NameTaken: a name is taken only if it
                // belongs to an operator with another code. LI SI is refused for u8 and accepted
                // for U7.
                return name.compare(u"Li Si"_s, Qt::CaseInsensitive) == 0 &&
                       code.compare(u"u7"_s, Qt::CaseInsensitive) != 0;
            });
        QCOMPARE(c.message, message);
        QCOMPARE(c.field, field);
    }

    // Each row gives one typed text and what must remain of it in the code field and in the
    // password field.
    void characters_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::newRow("letters and digits") << u"aZ09"_s << u"aZ09"_s << u"aZ09"_s;
        // The four marks !._~ are kept in a password and dropped from a code.
        QTest::newRow("the password's marks") << u"a!._~b"_s << u"ab"_s << u"a!._~b"_s;
        QTest::newRow("other marks and blanks") << u"a-b c@#"_s << u"abc"_s << u"abc"_s;
        // The full-width １ counts as a digit in Unicode, so a filter built on Unicode's digit
        // class would let it through. Only the plain ASCII forms may remain.
        QTest::newRow("Chinese and full-width") << u"中a１"_s << u"a"_s << u"a"_s;
        // The emoji takes two QChar units in a QString. Both halves must be dropped, otherwise a
        // broken half would stay between x and y.
        QTest::newRow("a character outside the basic plane") << u"x😀y"_s << u"xy"_s << u"xy"_s;
    }
    void characters()
    {
        QFETCH(QString, typed);
        QFETCH(QString, code);
        QFETCH(QString, password);
        QCOMPARE(FilterChars(typed, IsOperatorCodeChar), code);
        QCOMPARE(FilterChars(typed, IsPasswordChar), password);
    }

    // --- storage ----------------------------------------------------------------

    void engines_data()
    {
        // Gives one row for each available engine. QTest does not run slots ending in _data as
        // tests, so this one can serve all the storage tests as a shared helper.
        AddEngineColumn();
        for (const QString& e : Engines())
            EngineRow(e);
    }

    // A new operator: its row with the stored forms, and every template row denied.
    void addOperator_data() { engines_data(); }
    void addOperator()
    {
        QFETCH(QString, engine);
        // con_ is null until the engine is open, so the store is built only after this.
        JXC_OPEN_ENGINE(engine);
        TOperatorStore store(*con_);
        store.AddOperator(input(u" u01 "_s, u" 张三 "_s, u" Secret1 "_s));
        const auto row = store.Read(u"U01"_s);
        // A failed QVERIFY leaves the function, so the lines below can dereference the optional
        // row.
        QVERIFY(row);
        // The code was typed as " u01 " and looked up as U01: it is stored trimmed in the letter
        // case typed, and found in any case.
        QCOMPARE(row->UserCode, u"u01"_s);
        QCOMPARE(row->UserName, u"张三"_s);
        QCOMPARE(row->UseState, 1);
        QCOMPARE(row->UserNote, u"仓库"_s);
        QCOMPARE(row->UserWenTi, u"我的生日是多少"_s);
        QVERIFY(IsHashedSecret(row->UserPassWord));
        QVERIFY(IsHashedSecret(row->UserDaan));
        // The password was given as " Secret1 ". Matching SECRET1 shows that blanks and letter
        // case do not count even though only a hash is stored.
        QVERIFY(SecretMatches(row->UserPassWord, u"SECRET1"_s));
        QVERIFY(SecretMatches(row->UserDaan, u"spring"_s));
        QVERIFY(store.CodeExists(u"U01 "_s));
        // Names as the login finds them: trimmed, letter case ignored.
        store.AddOperator(input(u"u02"_s, u"Wang"_s, u"x"_s));
        QVERIFY(store.NameTaken(u" 张三 "_s, u"u03"_s));
        QVERIFY(store.NameTaken(u"WANG"_s, u"u01"_s));
        QVERIFY(!store.NameTaken(u"张三"_s, u"U01"_s)); // the own name
        QVERIFY(!store.NameTaken(u"李四"_s, u"u03"_s));

        const int templ = count(u"SELECT count(*) FROM ZlFunModule"_s);
        // Guards the comparisons below: with an empty template they would all hold at zero rows.
        QVERIFY(templ > 100);
        QCOMPARE(count(u"SELECT count(*) FROM ZlUserModule WHERE UserCode = 'u01'"_s), templ);
        QCOMPARE(count(u"SELECT count(*) FROM ZlUserModule WHERE UserCode = 'u01' AND CanPop <> 0"_s), 0);
        // A copied right with a wrong value in any of the four joined columns would drop out of
        // the join and make the count smaller than the template's.
        QCOMPARE(count(u"SELECT count(*) FROM ZlUserModule m JOIN ZlFunModule f ON f.MainKey = m.MainKey "
                       u"AND f.UpKey = m.UpKey AND f.ModuleEnName = m.ModuleEnName AND f.IfForm = m.IfForm "
                       u"WHERE m.UserCode = 'u01'"_s),
                 templ);
        // Loaded parents first: ordered by UpKey.
        const QList<TRightRow> rights = store.LoadRights(u"u01"_s);
        QCOMPARE(rights.size(), templ);
        // Comparing neighbours is enough to prove the whole order. Equal keys are allowed, since
        // several rights can share a parent.
        for (int i = 1; i < rights.size(); ++i)
            QVERIFY(rights[i - 1].UpKey <= rights[i].UpKey);
    }

    // The rights insert fails: no operator row either.
    void addOperatorAllOrNothing_data() { engines_data(); }
    void addOperatorAllOrNothing()
    {
        QFETCH(QString, engine);
        JXC_OPEN_ENGINE(engine);
        // A stale rights row of the code collides with the template's rows.
        con_->Execute(u"INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, "
                      u"CanPop) VALUES ('u02', 301, 3, 'mmCKJH', '采购入库单管理', 1, 1)"_s);
        TOperatorStore store(*con_);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, store.AddOperator(input(u"u02"_s, u"李四"_s)));
        QVERIFY(!con_->InTransaction());
        QVERIFY(!store.CodeExists(u"u02"_s));
        // Only the planted row may remain. A higher count would mean that template rows inserted
        // before the collision had survived.
        QCOMPARE(count(u"SELECT count(*) FROM ZlUserModule WHERE UserCode = 'u02'"_s), 1);
        // The connection is usable afterwards.
        store.AddOperator(input(u"u03"_s, u"王五"_s));
        QVERIFY(store.CodeExists(u"u03"_s));
    }

    // Rights are saved in one transaction: every row or none.
    void saveRightsAllOrNothing_data() { engines_data(); }
    void saveRightsAllOrNothing()
    {
        QFETCH(QString, engine);
        JXC_OPEN_ENGINE(engine);
        TOperatorStore store(*con_);
        store.AddOperator(input(u"u04"_s, u"赵六"_s));
        // Each pair is a MainKey and its CanPop value. A new operator starts with all rights
        // denied, so granting 3 and 301 while leaving 302 at 0 makes exactly two granted rows.
        store.SaveRights(u"u04"_s, {{3, 1}, {301, 1}, {302, 0}});
        QCOMPARE(count(u"SELECT count(*) FROM ZlUserModule WHERE UserCode = 'u04' AND CanPop = 1"_s), 2);
        QCOMPARE(count(u"SELECT CanPop FROM ZlUserModule WHERE UserCode = 'u04' AND MainKey = 301"_s), 1);

        // The refused key stands third of four in the next save, with 301 and 302 listed ahead of
        // it and 304 after it.
        refuseUpdatesOf(303);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, store.SaveRights(u"u04"_s, {{301, 0}, {302, 1}, {303, 1}, {304, 1}}));
        QVERIFY(!con_->InTransaction());
        // The failed save asked for the opposite of both stored values, 301 to 0 and 302 to 1, so
        // either change surviving would show here or in the next check.
        QCOMPARE(count(u"SELECT CanPop FROM ZlUserModule WHERE UserCode = 'u04' AND MainKey = 301"_s), 1);
        QCOMPARE(count(u"SELECT CanPop FROM ZlUserModule WHERE UserCode = 'u04' AND MainKey = 302"_s), 0);
        // Another operator's rows are never touched.
        QCOMPARE(count(u"SELECT count(*) FROM ZlUserModule WHERE UserCode = 'admin' AND CanPop <> 1"_s), 0);
    }

    // Deleting takes the operator's row and rights, by code, and nothing else.
    void deleteOperator_data() { engines_data(); }
    void deleteOperator()
    {
        QFETCH(QString, engine);
        JXC_OPEN_ENGINE(engine);
        TOperatorStore store(*con_);
        store.AddOperator(input(u"u05"_s, u"甲"_s));
        store.AddOperator(input(u"u06"_s, u"乙"_s));
        const int before = count(u"SELECT count(*) FROM ZlUserModule"_s);
        const int per = count(u"SELECT count(*) FROM ZlFunModule"_s);
        store.DeleteOperator(u" U05 "_s);
        QVERIFY(!store.CodeExists(u"u05"_s));
        QVERIFY(store.CodeExists(u"u06"_s));
        QVERIFY(store.CodeExists(u"admin"_s));
        // The total must fall by exactly one template's worth of rows. Rights lost by u06 or admin
        // would make it fall further.
        QCOMPARE(count(u"SELECT count(*) FROM ZlUserModule"_s), before - per);
        QCOMPARE(count(u"SELECT count(*) FROM ZlUserModule WHERE UserCode = 'u06'"_s), per);
    }

    // Changing an operator: blank password, question and answer keep the stored ones.
    void updateOperator_data() { engines_data(); }
    void updateOperator()
    {
        QFETCH(QString, engine);
        JXC_OPEN_ENGINE(engine);
        TOperatorStore store(*con_);
        store.AddOperator(input(u"u07"_s, u"甲"_s, u"pw1"_s));
        const TOperatorRow before = *store.Read(u"u07"_s);

        // The empty question and answer are passed explicitly because the helper would otherwise
        // fill in its defaults and overwrite the stored hint.
        TOperatorInput keep = input(u"u07"_s, u" 甲二 "_s, QString(), QString(), QString());
        keep.state = kStateDisabled;
        store.UpdateOperator(u"u07"_s, keep);
        TOperatorRow after = *store.Read(u"u07"_s);
        QCOMPARE(after.UserName, u"甲二"_s);
        QCOMPARE(after.UseState, 0);
        // Compares the stored text itself rather than asking SecretMatches, so the column must be
        // left exactly as it was.
        QCOMPARE(after.UserPassWord, before.UserPassWord);
        QCOMPARE(after.UserWenTi, before.UserWenTi);
        QCOMPARE(after.UserDaan, before.UserDaan);

        // Fills all the fields, so every secret is replaced. The helper also sets the state to in
        // use, which turns UseState from 0 back to 1.
        store.UpdateOperator(u"u07"_s, input(u"u07"_s, u"甲"_s, u"pw2"_s, u"我的家乡在那里"_s, u"北京"_s));
        after = *store.Read(u"u07"_s);
        QVERIFY(SecretMatches(after.UserPassWord, u"PW2"_s));
        QVERIFY(!SecretMatches(after.UserPassWord, u"pw1"_s));
        QCOMPARE(after.UserWenTi, u"我的家乡在那里"_s);
        QVERIFY(SecretMatches(after.UserDaan, u"北京"_s));
        QCOMPARE(after.UseState, 1);
    }

    // An operator deleted on another workstation while a window still shows
    // it: a change of the record, the password or the hint stores nothing
    // and says so, rather than a success.
    void goneOperatorChangesRefused_data() { engines_data(); }
    void goneOperatorChangesRefused()
    {
        QFETCH(QString, engine);
        JXC_OPEN_ENGINE(engine);
        TOperatorStore store(*con_);
        // This local lambda hides the member count() within the function, so the call below takes
        // no SQL.
        const auto count = [&] { return con_->Scalar(u"SELECT COUNT(*) FROM ZlUserInfo WHERE UserCode = 'gone'"_s).toInt(); };
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, store.UpdateOperator(u"gone"_s, input(u"gone"_s, u"甲"_s, u"pw"_s)));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, store.SetPassword(u"gone"_s, u"pw"_s));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, store.SetHint(u"gone"_s, u"我的家乡在那里"_s, u"北京"_s));
        // The refused changes must not have created the missing operator either.
        QCOMPARE(count(), 0);
        QVERIFY(!con_->InTransaction());
    }

    // The own password and hint question: letter case ignored, plain stored
    // values still compare and are replaced, the hint needs all three.
    void ownSecrets_data() { engines_data(); }
    void ownSecrets()
    {
        QFETCH(QString, engine);
        JXC_OPEN_ENGINE(engine);
        // Written with direct SQL because the store would hash the password and the answer, and
        // this test needs them plain at the start.
        con_->Execute(u"INSERT INTO ZlUserInfo (UserCode, UserName, UserPassWord, UseState, UserWenTi, UserDaan) "
                      u"VALUES ('u08', '丙', 'OldPlain', 1, '我最爱的人是谁', 'Mama')"_s);
        TOperatorStore store(*con_);
        // One letter short of the stored password: the beginning of a plain value must not count
        // as a match.
        QVERIFY(!store.PasswordMatches(u"u08"_s, u"oldplai"_s));
        QVERIFY(!store.PasswordMatches(u"nobody"_s, QString()));
        QVERIFY(store.PasswordMatches(u"u08"_s, u" oldplain "_s));
        QVERIFY(IsHashedSecret(store.Read(u"u08"_s)->UserPassWord)); // replaced on the match
        // The same password again, now compared with the hash that the previous match put in place
        // of the plain text.
        QVERIFY(store.PasswordMatches(u"U08"_s, u"OLDPLAIN"_s));

        QCOMPARE(store.HintQuestion(u"u08"_s), u"我最爱的人是谁"_s);
        // This check and the next two each get one of password, question and answer wrong and the
        // others right, so none of the three can be skipped.
        QVERIFY(!store.HintMatches(u"u08"_s, u"wrong"_s, u"我最爱的人是谁"_s, u"mama"_s));
        QVERIFY(!store.HintMatches(u"u08"_s, u"oldplain"_s, u"我的生日是多少"_s, u"mama"_s));
        QVERIFY(!store.HintMatches(u"u08"_s, u"oldplain"_s, u"我最爱的人是谁"_s, u"papa"_s));
        QVERIFY(store.HintMatches(u"u08"_s, u"OldPlain"_s, u" 我最爱的人是谁 "_s, u" MAMA "_s));
        store.SetHint(u"u08"_s, u" 我的家乡在那里 "_s, u" Hangzhou "_s);
        QCOMPARE(store.HintQuestion(u"u08"_s), u"我的家乡在那里"_s);
        QVERIFY(IsHashedSecret(store.Read(u"u08"_s)->UserDaan));
        // The old password still works here, so SetHint changed the question and answer and left
        // the password alone.
        QVERIFY(store.HintMatches(u"u08"_s, u"oldplain"_s, u"我的家乡在那里"_s, u"hangzhou"_s));
    }
};

JXC_TEST(UserRightsTest)


} // namespace tst_UserRightsTest
#include "tst_UserRightsTest.moc"
