// The login and the password recovery: the stored form of secrets, the
// check of code and password with the upgrade of plain stored values, the
// opening of the login form, recovery by hint question, and both forms
// driven through the modal seam.
#include "core/IniFile.h"
#include "core/PasswordHash.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/UnitDm.h"
#include "ui/UnitLogin.h"
#include "ui/Unit_GetPassWord.h"
#include "support/Fixtures.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"

#include <QAbstractItemView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <memory>

namespace tst_LoginTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

using TResult = TLoginService::TLoginResult;

// An operator beside the built-in "admin" (empty password); `password` and
// `answer` are the values as stored.
void addOperator(const QString& code, const QString& name, const QString& password, int useState = 1,
                 const QString& question = QString(), const QString& answer = QString())
{
    // Writes past TLoginService, so that a row can hold a plain password, a plain answer or a
    // disabled state just as the test needs it.
    dm->ADOCon.Execute(u"INSERT INTO ZlUserInfo (UserCode, UserName, UserPassWord, UseState, UserWenTi, UserDaan) "
                       u"VALUES (:c, :n, :p, :s, :q, :a)"_s,
                       {{u"c"_s, code}, {u"n"_s, name}, {u"p"_s, password}, {u"s"_s, useState},
                        {u"q"_s, question}, {u"a"_s, answer}});
}

QString column(const QString& code, const QString& col)
{
    // A column name cannot be a bound value, so it goes into the SQL text and must be a literal of
    // the test; the code is bound.
    return dm->ADOCon.Scalar(u"SELECT %1 FROM ZlUserInfo WHERE UserCode = :c"_s.arg(col), {{u"c"_s, code}}).toString();
}

QString lastLoginUser()
{
    return TIniFile(SettingsFilePath(AppPath)).ReadString(kSecSysSet, u"LastLoginUser"_s, u"<none>"_s);
}

// Message boxes of the login (the platform's box) as "title|text".
struct TPlainBoxes {
    QStringList shown;
    // Returns false and records nothing when the dialog is not a message box, so a handler can go
    // on to treat it as a form.
    bool take(QDialog& dlg)
    {
        auto* box = qobject_cast<QMessageBox*>(&dlg);
        if (!box)
            return false;
        shown << box->windowTitle() + u'|' + box->text();
        return true;
    }
};

// Answers the two new-password prompts in order; an empty answer list
// element cancels. Records the prompts and whether they were masked.
struct TPrompts {
    QStringList answers; // a null string cancels
    QStringList prompts;
    // Starts true and can only fall to false, so it also holds when no prompt was shown; the count
    // of prompts has to be checked separately.
    bool allMasked = true;
    // Sets `result` only when it returns true; for other dialogs the caller's preset answer
    // stands.
    bool take(QDialog& dlg, int& result)
    {
        auto* in = qobject_cast<QInputDialog*>(&dlg);
        if (!in)
            return false;
        prompts << in->labelText();
        const auto edits = in->findChildren<QLineEdit*>();
        // Looks at the dialog's echo mode and at the line edit inside it, since the second is what
        // draws the characters.
        allMasked = allMasked && in->textEchoMode() == QLineEdit::Password && !edits.isEmpty()
                    && edits.first()->echoMode() == QLineEdit::Password;
        // When the list is used up the answer is a null string, so a prompt too many is cancelled
        // and still shows in `prompts`.
        const QString a = answers.isEmpty() ? QString() : answers.takeFirst();
        // Tests for null, not for empty: u""_s would be accepted as an empty password, while
        // QString() cancels.
        if (a.isNull()) {
            result = QDialog::Rejected;
        } else {
            in->setTextValue(a);
            result = QDialog::Accepted;
        }
        return true;
    }
};

// The program's own message boxes among what the driver saw.
QStringList programBoxes(const ModalDriver& driver)
{
    // The driver also records forms and prompts, so the boxes are picked out by object name, in
    // the order they were shown.
    QStringList out;
    for (const TShownBox& b : driver.shown) {
        if (b.objectName == u"frmMsgDialog")
            out << b.title + u'|' + b.message;
    }
    return out;
}

// A dialog handed to the driver is shown, as the real modal loop would.
void showAsModal(QDialog& d)
{
    // The driver receives the dialog in place of a modal loop, so the handler has to show it
    // before sending keys and clicks. A QVERIFY that fails here leaves only this helper: the test
    // is marked as failed but goes on.
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
}

} // namespace

// Runs the login and recovery rules twice over: through TLoginService directly and through the two
// forms. init() runs before each data row and gives it a new account set, a new global dm and
// known values in the global user variables, so no row sees what another one stored.
class LoginTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Hashing is slow by design, so the tests use a cost below the program's own. The setting
    // holds for the whole process; the call returns the one before it, which cleanupTestCase puts
    // back.
    void initTestCase() { savedCost_ = SetSecretHashCost({1, 8192}); }
    void cleanupTestCase() { SetSecretHashCost(savedCost_); }
    void init();
    void cleanup();

    void storedFormMatches_data();
    void storedFormMatches();
    void storedFormIsSaltedArgon2id();
    void serverFormAnswersOnlyWithTheSecret();

    void login_data();
    void login();
    void upgradedPlainPasswordStillChecks();

    void recoveryLookup_data();
    void recoveryLookup();
    void recoveryUpdatesTheRowItFoundByCode();

    void formOpening_data();
    void formOpening();
    void formLogsInAfterAFailedAttempt();
    void formCancelReturnsFalse_data();
    void formCancelReturnsFalse();
    void choosingANameFillsTheCode();
    void typingOpensTheRefreshedList();
    void passwordIsMaskedAndFormRenders();
    void linkOpensRecoveryEachTime();

    void recoveryForm_data();
    void recoveryForm();
    void recoveryEnterKeys();

    void serverEngine();

private:
    TSecretHashCost savedCost_{};
    // Stays null for the tests that init() leaves without an account set.
    std::unique_ptr<TempAppFolder> app_;
};

// The order counts: the folder, the account set and the engine are chosen first, and only then is
// Tdm made and connected.
void LoginTest::init()
{
    // Goes by the function's name, so a new test whose name begins with "storedForm" runs without
    // dm and must not touch it.
    if (QByteArray(QTest::currentTestFunction()).startsWith("storedForm"))
        return; // the stored form needs no account set
    app_ = std::make_unique<TempAppFolder>();
    app_->CreateAccountSet();
    Tdm::SetProgramFolder(app_->path());
    AccountSetName = u"默认账套"_s;
    gEngine = TEngine::File;
    gIfLogin = 0;
    gLastLoginUser = u"admin"_s;
    // A marker that no operator has as code or name. A refused login must leave it standing, which
    // an empty text could not show as clearly.
    CurUserCode = u"<before>"_s;
    CurUserName = u"<before>"_s;
    delete dm;
    dm = new Tdm;
    dm->ConnToAccess();
}

// Removes the data module first, then the folder its account set lies in. After a test that
// skipped the setup both are null, and deleting or resetting null does nothing.
void LoginTest::cleanup()
{
    delete dm;
    dm = nullptr;
    Tdm::SetProgramFolder(QString());
    app_.reset();
}

// ---------------------------------------------------------------------------
// The stored form

void LoginTest::storedFormMatches_data()
{
    QTest::addColumn<QString>("kind"); // "hash": HashSecret(value); "plain": value as stored
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("match");
    // Whether a match should ask the caller to store the secret anew, which is so for a plain
    // value that matched.
    QTest::addColumn<bool>("upgrade");

    QTest::newRow("hash, same") << u"hash"_s << u"Secret1"_s << u"Secret1"_s << true << false;
    // Blanks at the ends and letter case do not count, so "  sECRET1 " is the same secret as
    // "Secret1".
    QTest::newRow("hash, other case, blanks") << u"hash"_s << u"Secret1"_s << u"  sECRET1 "_s << true << false;
    QTest::newRow("hash, other secret") << u"hash"_s << u"Secret1"_s << u"Secret2"_s << false << false;
    // Only the outer blanks are dropped; one inside the secret still tells two secrets apart.
    QTest::newRow("hash, inner blank counts") << u"hash"_s << u"ab cd"_s << u"abcd"_s << false << false;
    QTest::newRow("hash, Chinese and Latin") << u"hash"_s << u"密码Ab"_s << u"密码aB"_s << true << false;
    // The hash of an empty secret is a proper stored form and needs no upgrade, unlike the empty
    // text stored as it is further down.
    QTest::newRow("hash of empty, blank typed") << u"hash"_s << QString() << u"   "_s << true << false;
    QTest::newRow("hash of empty, something typed") << u"hash"_s << QString() << u"a"_s << false << false;
    QTest::newRow("plain, other case") << u"plain"_s << u"Abc"_s << u"aBC"_s << true << true;
    QTest::newRow("plain with blanks") << u"plain"_s << u" abc "_s << u"abc"_s << true << true;
    // A value that did not match must not ask for an upgrade, or a wrong entry could replace the
    // stored one.
    QTest::newRow("plain, other secret") << u"plain"_s << u"abc"_s << u"abd"_s << false << false;
    QTest::newRow("empty stored, empty typed") << u"plain"_s << QString() << QString() << true << true;
    QTest::newRow("empty stored, something typed") << u"plain"_s << QString() << u"x"_s << false << false;
    // Begins like a hash but is not a complete one, so it has to count as plain text and be
    // compared without regard to case.
    QTest::newRow("plain that looks like a hash") << u"plain"_s << u"$argon2id$v=19$x"_s << u"$ARGON2ID$v=19$X"_s
                                                  << true << true;
}

void LoginTest::storedFormMatches()
{
    QFETCH(QString, kind);
    QFETCH(QString, value);
    QFETCH(QString, typed);
    QFETCH(bool, match);
    QFETCH(bool, upgrade);

    const QString stored = kind == u"hash" ? HashSecret(value) : value;
    QCOMPARE(IsHashedSecret(stored), kind == u"hash");
    // Preset to the opposite of what is expected, so the test fails if SecretMatches leaves the
    // flag unwritten, also when the secrets differ.
    bool needsUpgrade = !upgrade;
    QCOMPARE(SecretMatches(stored, typed, &needsUpgrade), match);
    QCOMPARE(needsUpgrade, upgrade);
}

void LoginTest::storedFormIsSaltedArgon2id()
{
    // The two differ only in the case of one letter, which makes them the same secret for
    // SecretMatches, yet the two texts must differ.
    const QString a = HashSecret(u"Geheim"_s), b = HashSecret(u"geheim"_s);
    QVERIFY(a.startsWith(u"$argon2id$"_s));
    QVERIFY(a != b); // salted: the same secret never gives the same text
    // Searches without the first letter and ignoring case, so it would find either spelling.
    QVERIFY(!a.contains(u"eheim"_s, Qt::CaseInsensitive));
    QVERIFY(a.size() < 128); // fits the 255-character columns with room

    // A hash made at another cost still checks and asks to be made again.
    const TSecretHashCost test = SetSecretHashCost({2, 16384});
    // The hash text carries the cost it was made with, so it can still be checked after the
    // setting has changed.
    const QString other = HashSecret(u"Geheim"_s);
    // Put back before the check, because the question whether to upgrade is decided against the
    // cost in force at that moment.
    SetSecretHashCost(test);
    bool upgrade = false;
    QVERIFY(SecretMatches(other, u"GEHEIM"_s, &upgrade));
    QVERIFY(upgrade);

    // The program's own cost: libsodium's interactive limits.
    const TSecretHashCost mine = SetSecretHashCost(DefaultSecretHashCost());
    const QString real = HashSecret(u"x"_s);
    // Restored before the check below, which returns on failure and would otherwise leave the
    // slower cost to all later tests.
    SetSecretHashCost(mine);
    // In an Argon2 text m counts KiB and t passes: 65536 KiB are 64 MiB, gone over twice.
    QVERIFY2(real.contains(u"$m=65536,t=2,"_s), qPrintable(real));
}

// What a server keeps (the derived form) still compares as the whole string
// does, but is not the whole string, and a proof answers the server's
// nonce with the typed secret only: the kept form, a proof without a nonce
// and a proof of another secret or nonce differ from the right one.
void LoginTest::serverFormAnswersOnlyWithTheSecret()
{
    const QString whole = HashSecret(u"Geheim"_s);
    const QString kept = DerivedSecret(whole);
    QVERIFY(IsDerivedSecret(kept) && !IsDerivedSecret(whole));
    // The kept form shares everything up to and including the last '$', that is the method, the
    // cost and the salt. Only the last part is replaced.
    QVERIFY(kept.startsWith(whole.left(whole.lastIndexOf(u'$') + 1)));
    QVERIFY(!kept.contains(whole.mid(whole.lastIndexOf(u'$') + 1)));
    // Deriving twice changes nothing, so a caller may pass a value without knowing whether it has
    // been derived already.
    QCOMPARE(DerivedSecret(kept), kept);
    // A plain value passes through unchanged, as there is no hash part to derive from.
    QCOMPARE(DerivedSecret(u"plain"_s), u"plain"_s);
    QVERIFY(IsHashedSecret(kept));
    // The kept form is enough to check a typed secret, by the same rule on case and outer blanks
    // as the whole one.
    QVERIFY(SecretMatches(kept, u" GEHEIM "_s));
    QVERIFY(!SecretMatches(kept, u"geheim2"_s));

    const QString prefix = whole.left(whole.lastIndexOf(u'$'));
    // A challenge is the method, cost and salt followed by "$n=" and 64 digits; the two here
    // differ in the nonce alone.
    const QString n1 = prefix + u"$n="_s + QString(64, u'1'), n2 = prefix + u"$n="_s + QString(64, u'2');
    const QString proof = SecretProof(n1, u"geheim"_s);
    QVERIFY(proof.startsWith(u"response$"_s));
    // The proof depends only on the challenge and the folded secret, so two sides can work it out
    // separately and compare the texts.
    QCOMPARE(SecretProof(n1, u" GEHEIM"_s), proof);
    QVERIFY(SecretProof(n2, u"geheim"_s) != proof);
    QVERIFY(SecretProof(n1, u"other"_s) != proof);
    QCOMPARE(SecretProof(prefix, u"geheim"_s), QString()); // no nonce, no proof
    QVERIFY(proof != kept && proof != whole);
}

// ---------------------------------------------------------------------------
// The login rules

void LoginTest::login_data()
{
    QTest::addColumn<QString>("storedKind"); // "hash", "plain" or "admin" (the built-in row)
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("useState");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("result");

    // The results travel through the table as int, and the test casts the service's answer the
    // same way before comparing.
    const int in = int(TResult::LoggedIn), no = int(TResult::Refused), blank = int(TResult::NameBlank);
    const QString n = u"王五"_s;
    QTest::newRow("stored form, same") << u"hash"_s << u"Pass9"_s << 1 << u"u01"_s << n << u"Pass9"_s << in;
    QTest::newRow("stored form, case and blanks") << u"hash"_s << u"Pass9"_s << 1 << u"u01"_s << n << u" pASS9  "_s << in;
    QTest::newRow("stored form, wrong") << u"hash"_s << u"Pass9"_s << 1 << u"u01"_s << n << u"Pass8"_s << no;
    QTest::newRow("plain, other case") << u"plain"_s << u"Pass9"_s << 1 << u"u01"_s << n << u"pass9"_s << in;
    QTest::newRow("plain, wrong") << u"plain"_s << u"Pass9"_s << 1 << u"u01"_s << n << u"Pass"_s << no;
    QTest::newRow("code and name with blanks") << u"hash"_s << u"Pass9"_s << 1 << u" u01 "_s << u" 王五 "_s
                                               << u"Pass9"_s << in;
    // The row stored is u01, so the test also shows that a right password under an unknown code
    // leaves u01 alone.
    QTest::newRow("unknown code") << u"hash"_s << u"Pass9"_s << 1 << u"u99"_s << n << u"Pass9"_s << no;
    // Blank code and blank password together must not pass as some operator with an empty
    // password.
    QTest::newRow("blank code and password") << u"hash"_s << u"Pass9"_s << 1 << u"  "_s << n << u" "_s << no;
    QTest::newRow("disabled operator") << u"hash"_s << u"Pass9"_s << 0 << u"u01"_s << n << u"Pass9"_s << no;
    QTest::newRow("disabled, plain") << u"plain"_s << u"Pass9"_s << 0 << u"u01"_s << n << u"Pass9"_s << no;
    // The code and the password are right, so this result shows that the blank name is reported
    // before they decide anything.
    QTest::newRow("blank name comes first") << u"hash"_s << u"Pass9"_s << 1 << u"u01"_s << u"  "_s << u"Pass9"_s
                                            << blank;
    // This row uses the operator that comes with the account set, whose stored password is empty,
    // so no operator is added for it.
    QTest::newRow("admin, empty password") << u"admin"_s << QString() << 1 << u"admin"_s << u"超级管理员"_s
                                           << QString() << in;
    QTest::newRow("admin, blanks") << u"admin"_s << QString() << 1 << u"admin"_s << u"超级管理员"_s << u"   "_s
                                   << in;
    QTest::newRow("admin, a password") << u"admin"_s << QString() << 1 << u"admin"_s << u"超级管理员"_s << u"1"_s
                                       << no;
}

void LoginTest::login()
{
    QFETCH(QString, storedKind);
    QFETCH(QString, stored);
    QFETCH(int, useState);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(int, result);

    // `account` is the row whose password is watched, while `code` is what is typed; the two
    // differ in the rows with blanks or an unknown code.
    QString account = u"admin"_s;
    if (storedKind != u"admin") {
        account = u"u01"_s;
        addOperator(account, u"王五"_s, storedKind == u"hash" ? HashSecret(stored) : stored, useState);
    }
    const QString before = column(account, u"UserPassWord"_s);

    TLoginService svc(dm->ADOCon);
    QCOMPARE(int(svc.Login(code, name, typed, SettingsFilePath(AppPath))), result);

    const QString after = column(account, u"UserPassWord"_s);
    if (result == int(TResult::LoggedIn)) {
        // The trimmed code and name are what the program goes on with, not the text as typed.
        QCOMPARE(CurUserCode, code.trimmed());
        QCOMPARE(CurUserName, name.trimmed());
        QCOMPARE(lastLoginUser(), code.trimmed());
        // A plain stored value (the built-in empty one too) gives way to the
        // stored form; a stored form stays as it was.
        QVERIFY(IsHashedSecret(after));
        // The hash was made at the cost still in force, so the login finds nothing to upgrade and
        // must leave the text as it was, character for character.
        if (storedKind == u"hash")
            QCOMPARE(after, before);
        QVERIFY(SecretMatches(after, typed));
    } else {
        // A login that fails must leave no trace: not in the current user, not in the settings and
        // not in the stored password.
        QCOMPARE(CurUserCode, u"<before>"_s);
        QCOMPARE(CurUserName, u"<before>"_s);
        QCOMPARE(lastLoginUser(), u"<none>"_s);
        QCOMPARE(after, before);
    }
}

// After the upgrade the stored form alone decides: same secret in any case
// logs in again, another one does not.
void LoginTest::upgradedPlainPasswordStillChecks()
{
    addOperator(u"u01"_s, u"王五"_s, u"Abc123"_s);
    TLoginService svc(dm->ADOCon);
    const QString ini = SettingsFilePath(AppPath);
    // This login still compares with the plain "Abc123" and then replaces it, so the calls after
    // it are checked against the hash.
    QCOMPARE(svc.Login(u"u01"_s, u"王五"_s, u"abc123"_s, ini), TResult::LoggedIn);
    QVERIFY(IsHashedSecret(column(u"u01"_s, u"UserPassWord"_s)));
    QCOMPARE(svc.Login(u"u01"_s, u"王五"_s, u"ABC123"_s, ini), TResult::LoggedIn);
    // A shortened secret must fail, and in the next check a lengthened one, so nothing is compared
    // by its beginning only.
    QCOMPARE(svc.Login(u"u01"_s, u"王五"_s, u"Abc12"_s, ini), TResult::Refused);
    QVERIFY(!svc.CheckLogin(u"u01"_s, u"Abc1234"_s));
}

// ---------------------------------------------------------------------------
// Recovery rules

void LoginTest::recoveryLookup_data()
{
    QTest::addColumn<bool>("answerHashed");
    QTest::addColumn<int>("useState");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("found");

    const QString n = u"张三"_s, q = u"我的生日？"_s, a = u"Blue Sky"_s;
    QTest::newRow("stored answer, other case") << true << 1 << n << q << u" blue sky "_s << true;
    QTest::newRow("plain answer") << false << 1 << n << q << u"BLUE SKY"_s << true;
    // The lookup ignores UseState: a disabled operator can set a new password, though logging in
    // remains refused.
    QTest::newRow("disabled operator may recover") << true << 0 << n << q << a << true;
    QTest::newRow("blanks around name and question") << true << 1 << u" 张三 "_s << u" 我的生日？ "_s << a << true;
    QTest::newRow("wrong name") << true << 1 << u"张四"_s << q << a << false;
    // Lacks the question mark at the end; the question has to agree as a whole, apart from outer
    // blanks.
    QTest::newRow("question typed differently") << true << 1 << n << u"我的生日"_s << a << false;
    QTest::newRow("wrong answer") << true << 1 << n << q << u"Blue"_s << false;
    QTest::newRow("wrong plain answer") << false << 1 << n << q << u"Red Sky"_s << false;
}

void LoginTest::recoveryLookup()
{
    QFETCH(bool, answerHashed);
    QFETCH(int, useState);
    QFETCH(QString, name);
    QFETCH(QString, question);
    QFETCH(QString, answer);
    QFETCH(bool, found);

    const QString a = u"Blue Sky"_s;
    addOperator(u"u07"_s, u"张三"_s, HashSecret(u"old"_s), useState, u"我的生日？"_s, answerHashed ? HashSecret(a) : a);
    TLoginService svc(dm->ADOCon);
    // The form fetches the question by name alone; the blanks around the name are dropped. An
    // unknown name gives no value rather than an empty question.
    QCOMPARE(svc.HintQuestion(u" 张三 "_s).value_or(u"<none>"_s), u"我的生日？"_s);
    QVERIFY(!svc.HintQuestion(u"张四"_s));

    // Starts as true, so for a hashed answer the lookup has to set it to false itself.
    bool upgrade = true;
    const auto op = svc.FindByHint(name, question, answer, &upgrade);
    QCOMPARE(op.has_value(), found);
    if (found) {
        QCOMPARE(op->Code, u"u07"_s);
        QCOMPARE(upgrade, !answerHashed);
    }
}

// Two operators of the same name: the new password reaches only the one
// whose question and answer were given, and only its plain answer is
// replaced.
void LoginTest::recoveryUpdatesTheRowItFoundByCode()
{
    // The other operator of the same name is stored first, so a lookup that looked only at the
    // first row for 李四 would find the wrong question and fail.
    addOperator(u"a1"_s, u"李四"_s, u"first"_s, 1, u"宠物？"_s, u"cat"_s);
    addOperator(u"a2"_s, u"李四"_s, u"second"_s, 1, u"城市？"_s, u"Paris"_s);
    TLoginService svc(dm->ADOCon);
    bool upgrade = false;
    const auto op = svc.FindByHint(u"李四"_s, u"城市？"_s, u"paris"_s, &upgrade);
    QVERIFY(op);
    QCOMPARE(op->Code, u"a2"_s);
    // The answer is passed only if the stored one was plain, to be kept in hashed form;
    // std::nullopt leaves that column as it is. The blanks around the new password do not count,
    // as the next check shows.
    svc.SetPassword(op->Code, u" NewPw "_s, upgrade ? std::optional<QString>(u"paris"_s) : std::nullopt);

    QVERIFY(svc.CheckLogin(u"a2"_s, u"newpw"_s));
    QVERIFY(!svc.CheckLogin(u"a2"_s, u"second"_s));
    QVERIFY(IsHashedSecret(column(u"a2"_s, u"UserDaan"_s)));
    QVERIFY(SecretMatches(column(u"a2"_s, u"UserDaan"_s), u"PARIS"_s));
    // Still the plain text of the setup: an update by name instead of by code would have changed
    // this row too.
    QCOMPARE(column(u"a1"_s, u"UserPassWord"_s), u"first"_s);
    QCOMPARE(column(u"a1"_s, u"UserDaan"_s), u"cat"_s);
}

// ---------------------------------------------------------------------------
// The login form

void LoginTest::formOpening_data()
{
    QTest::addColumn<int>("ifLogin");
    QTest::addColumn<QString>("last");
    QTest::addColumn<int>("adminState");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("list");

    // u02 is disabled in every row of the table, so its name must not appear in any list.
    const QStringList all{u"超级管理员"_s, u"王五"_s};
    // With 0 the form offers admin whatever operator logged in last, so the stored u01 is ignored.
    QTest::newRow("IfLogin 0: admin and the full list") << 0 << u"u01"_s << 1 << u"admin"_s << u"超级管理员"_s << all;
    // The code is filled in all the same, but a disabled operator has no name to show, so the name
    // stays blank.
    QTest::newRow("IfLogin 0, admin disabled") << 0 << u"u01"_s << 0 << u"admin"_s << QString()
                                               << QStringList{u"王五"_s};
    // The stored code is trimmed before the lookup, and the list holds just the one name shown.
    QTest::newRow("IfLogin 1: the last operator, no list") << 1 << u"  u01 "_s << 1 << u"u01"_s << u"王五"_s
                                                           << QStringList{u"王五"_s};
    QTest::newRow("IfLogin 1, last operator disabled") << 1 << u"u02"_s << 1 << u"u02"_s << QString() << QStringList{};
}

void LoginTest::formOpening()
{
    QFETCH(int, ifLogin);
    QFETCH(QString, last);
    QFETCH(int, adminState);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QStringList, list);

    addOperator(u"u01"_s, u"王五"_s, u"p"_s);
    addOperator(u"u02"_s, u"赵六"_s, u"p"_s, 0);
    dm->ADOCon.Execute(u"UPDATE ZlUserInfo SET UseState = :s WHERE UserCode = 'admin'"_s, {{u"s"_s, adminState}});
    gIfLogin = ifLogin;
    gLastLoginUser = last;

    TfrmLogin frm;
    // Called directly and without showing the window. focusWidget() still answers, because a
    // window remembers which child is to have the focus.
    frm.FormShow();
    QCOMPARE(frm.edtCode->text(), code);
    QCOMPARE(frm.cbbName->currentText(), name);
    QStringList items;
    for (int i = 0; i < frm.cbbName->count(); ++i)
        items << frm.cbbName->itemText(i);
    QCOMPARE(items, list);
    QCOMPARE(frm.focusWidget(), frm.edtPassWord);

    // Without a name the login asks for one and checks nothing.
    if (name.isEmpty()) {
        TPlainBoxes boxes;
        ModalDriver driver;
        // Only message boxes are answered with Ok; any other dialog is rejected and does not get
        // into the list compared below.
        driver.onDialog = [&](QDialog& d) { return boxes.take(d) ? int(QMessageBox::Ok) : int(QDialog::Rejected); };
        frm.btnLoginClick();
        QCOMPARE(boxes.shown, QStringList{u"提示|用户名称不能为空。"_s});
        QVERIFY(!frm.CanLogin());
        QCOMPARE(CurUserCode, u"<before>"_s);
    }
}

void LoginTest::formLogsInAfterAFailedAttempt()
{
    addOperator(u"u01"_s, u"王五"_s, HashSecret(u"right"_s));
    gIfLogin = 1;
    gLastLoginUser = u"u01"_s;

    TPlainBoxes boxes;
    bool selectedAfterFailure = false;
    ModalDriver driver;
    // Called for the login form and again, nested inside that first call, for the message box that
    // the failed attempt opens.
    driver.onDialog = [&](QDialog& d) -> int {
        // Has to come first: the cast below takes for granted that the dialog is the login form.
        if (boxes.take(d))
            return QMessageBox::Ok;
        auto& frm = static_cast<TfrmLogin&>(d);
        showAsModal(frm);
        frm.edtPassWord->setText(u"wrong"_s);
        // The message box is opened and answered within this call, so the next line sees the form
        // as the operator finds it afterwards.
        QTest::keyClick(frm.edtPassWord, Qt::Key_Return); // Enter logs in
        selectedAfterFailure = frm.edtPassWord->selectedText() == u"wrong"_s && frm.focusWidget() == frm.edtPassWord;
        // Also shows that the second attempt follows the service's rule: " RIGHT " is accepted for
        // "right".
        frm.edtPassWord->setText(u" RIGHT "_s);
        frm.btnLogin->click();
        return frm.result();
    };
    QVERIFY(RunLogin());
    QCOMPARE(boxes.shown, QStringList{u"提示|登陆失败，登陆用户或密码错误，请重新输入您的密码。"_s});
    QVERIFY(selectedAfterFailure);
    QCOMPARE(CurUserCode, u"u01"_s);
    QCOMPARE(CurUserName, u"王五"_s);
    QCOMPARE(lastLoginUser(), u"u01"_s);
}

void LoginTest::formCancelReturnsFalse_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("退 出(&C)") << false;
    QTest::newRow("close box") << true;
}

void LoginTest::formCancelReturnsFalse()
{
    QFETCH(bool, closeBox);
    ModalDriver driver;
    driver.onDialog = [&](QDialog& d) -> int {
        auto& frm = static_cast<TfrmLogin&>(d);
        showAsModal(frm);
        frm.edtPassWord->clear(); // admin's right password, never used
        // Both ways of leaving the form must end in the same result, so the checks after RunLogin
        // are shared.
        if (closeBox)
            frm.close();
        else
            frm.BitBtn2->click();
        return frm.result();
    };
    QVERIFY(!RunLogin());
    QCOMPARE(CurUserCode, u"<before>"_s);
    QCOMPARE(lastLoginUser(), u"<none>"_s);
    // A login that succeeded would have turned admin's plain empty password into a hash, so this
    // proves that none took place.
    QVERIFY(!IsHashedSecret(column(u"admin"_s, u"UserPassWord"_s)));
}

void LoginTest::choosingANameFillsTheCode()
{
    addOperator(u"u01"_s, u"王五"_s, u"pw"_s);
    TfrmLogin frm;
    frm.FormShow();
    QCOMPARE(frm.edtCode->text(), u"admin"_s);
    const int i = frm.cbbName->findText(u"王五"_s);
    QVERIFY(i >= 0);
    frm.cbbName->setCurrentIndex(i);
    // Qt sends activated() only for a choice by the user, not for setCurrentIndex(), so the test
    // sends it by hand.
    Q_EMIT frm.cbbName->activated(i);
    QCOMPARE(frm.edtCode->text(), u"u01"_s);
    QCOMPARE(frm.focusWidget(), frm.edtPassWord);

    ModalDriver driver;
    frm.edtPassWord->setText(u"PW"_s);
    // Logs in with the code that the choice filled in; if it were still admin's, the password "PW"
    // would be refused.
    frm.btnLoginClick();
    QVERIFY(frm.CanLogin());
    QCOMPARE(CurUserCode, u"u01"_s);
}

void LoginTest::typingOpensTheRefreshedList()
{
    gIfLogin = 1;
    gLastLoginUser = u"admin"_s;
    TfrmLogin frm;
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    QCOMPARE(frm.cbbName->count(), 1); // only the name shown

    addOperator(u"u01"_s, u"王五"_s, u"pw"_s); // arrives after the opening
    QTest::keyClick(frm.cbbName, Qt::Key_W);
    // Waits for the popup in the event loop instead of expecting it right after the key press.
    QTRY_VERIFY(frm.cbbName->view()->isVisible());
    QCOMPARE(frm.cbbName->currentText(), u"超级管理员"_s); // the key entered nothing
    // The second name was stored after the form had opened, so the list must have been read again
    // for the popup.
    QCOMPARE(frm.cbbName->count(), 2);
    QCOMPARE(frm.cbbName->itemText(1), u"王五"_s);
    frm.cbbName->hidePopup();
}

// Every password field shows "*" only, and the form's texts fit their
// places. JXC_LOGIN_GRAB names a folder for pictures of both forms.
void LoginTest::passwordIsMaskedAndFormRenders()
{
    TfrmLogin frm;
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    QCOMPARE(frm.windowTitle(), u"系统登陆"_s);
    QVERIFY(frm.edtCode->isHidden());
    QCOMPARE(frm.edtPassWord->maxLength(), 20);
    QTest::keyClicks(frm.edtPassWord, u"Secret"_s);
    QCOMPARE(frm.edtPassWord->text(), u"Secret"_s);
    // text() still gives the real entry while the display gives one asterisk for each of the six
    // letters.
    QCOMPARE(frm.edtPassWord->displayText(), u"******"_s);
    // As the default button of the dialog it is the one that Enter presses.
    QVERIFY(frm.btnLogin->isDefault());

    TfrmGetPassWord rec;
    rec.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rec));
    // Shown first, because the sizes compared here are final only once the layout and fonts of a
    // visible window are in place.
    for (QWidget* form : {static_cast<QWidget*>(&frm), static_cast<QWidget*>(&rec)}) {
        for (QLabel* l : form->findChildren<QLabel*>()) {
            // Hidden labels and those with a picture are passed over. For the rest, a size hint
            // wider than the label would mean that its text is cut off.
            if (l->isVisible() && l->pixmap().isNull())
                QVERIFY2(l->sizeHint().width() <= l->width() && l->geometry().right() < form->width(),
                         qPrintable(l->text()));
        }
        for (QPushButton* b : form->findChildren<QPushButton*>())
            QVERIFY2(b->sizeHint().width() <= b->width(), qPrintable(b->text()));
    }
    const QString dir = qEnvironmentVariable("JXC_LOGIN_GRAB");
    if (!dir.isEmpty()) {
        frm.grab().save(dir + u"/login.png"_s);
        rec.grab().save(dir + u"/recovery.png"_s);
    }
}

void LoginTest::linkOpensRecoveryEachTime()
{
    TfrmLogin frm;
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    ModalDriver driver;
    QTest::mouseClick(frm.bitbtn1, Qt::LeftButton);
    // The second click shows that the link works again after the recovery form was closed, and the
    // count below expects two openings.
    QTest::mouseClick(frm.bitbtn1, Qt::LeftButton);
    QCOMPARE(driver.shown.size(), 2);
    for (const TShownBox& b : driver.shown) {
        QCOMPARE(b.objectName, u"frmGetPassWord"_s);
        QCOMPARE(b.title, u"找回密码"_s);
    }
    QVERIFY(frm.isVisible());
}

// ---------------------------------------------------------------------------
// The recovery form

void LoginTest::recoveryForm_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("entries"); // the two prompts' answers; null cancels
    QTest::addColumn<QStringList>("messages"); // "title|text" of the program's boxes
    // Empty where the test makes no demand on the focus.
    QTest::addColumn<QString>("focus");       // the field focused afterwards, "" when any
    QTest::addColumn<bool>("changed");

    const QString n = u"张三"_s, q = u"我的生日？"_s, a = u"Blue Sky"_s;
    const QStringList none;
    // The three fields are checked before anything is looked up, and the focus goes to the one
    // left blank. No prompt for a new password may appear.
    QTest::newRow("blank name") << u" "_s << q << a << none << QStringList{u"系统警告|请输入操作员名称。"_s}
                                << u"edtUserCode"_s << false;
    QTest::newRow("blank question") << n << QString() << a << none << QStringList{u"系统警告|请输入密码提示问题。"_s}
                                    << u"edtWen"_s << false;
    QTest::newRow("blank answer") << n << q << u"  "_s << none << QStringList{u"系统警告|请输入密码提示答案。"_s}
                                  << u"edtTi"_s << false;
    // A wrong name, question or answer all lead to the same message, which does not tell which of
    // them was wrong.
    QTest::newRow("wrong name") << u"张四"_s << q << a << none
                                << QStringList{u"系统警告|密码找回失败，请正确填入您的信息。"_s} << QString() << false;
    // Typed with the narrow '?' where the stored question has the full-width '？'; these are
    // different characters, so the question does not match.
    QTest::newRow("question typed differently") << n << u"我的生日?"_s << a << none
                                                << QStringList{u"系统警告|密码找回失败，请正确填入您的信息。"_s} << QString()
                                                << false;
    QTest::newRow("wrong answer") << n << q << u"Red"_s << none
                                  << QStringList{u"系统警告|密码找回失败，请正确填入您的信息。"_s} << QString() << false;
    QTest::newRow("entries differ") << n << q << a << QStringList{u"new1"_s, u"new2"_s}
                                    << QStringList{u"系统警告|两次输入的新密码不一致，请重新输入。"_s} << QString() << false;
    // The two entries are compared with regard to case, although the login later ignores it.
    QTest::newRow("entries differ in case") << n << q << a << QStringList{u"New1"_s, u"new1"_s}
                                            << QStringList{u"系统警告|两次输入的新密码不一致，请重新输入。"_s} << QString()
                                            << false;
    // The null string cancels at the first prompt: the second is not shown, no message appears and
    // nothing is stored.
    QTest::newRow("first prompt cancelled") << n << q << a << QStringList{QString()} << none << QString() << false;
    QTest::newRow("second prompt cancelled") << n << q << a << QStringList{u"new1"_s, QString()} << none << QString()
                                             << false;
    // The blanks around the second entry are dropped before the comparison, so "New1" and " New1 "
    // count as equal.
    QTest::newRow("new password set") << n << q << u"blue sky"_s << QStringList{u"New1"_s, u" New1 "_s}
                                      << QStringList{u"友情提示|新密码已生效，请使用新密码登陆。"_s} << QString() << true;
}

void LoginTest::recoveryForm()
{
    QFETCH(QString, name);
    QFETCH(QString, question);
    QFETCH(QString, answer);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, messages);
    QFETCH(QString, focus);
    QFETCH(bool, changed);

    // The operator is disabled and the answer is plain, so the successful row can check both the
    // upgrade of the answer and that login stays refused.
    addOperator(u"u07"_s, u"张三"_s, HashSecret(u"old"_s), 0, u"我的生日？"_s, u"Blue Sky"_s);
    const QString before = column(u"u07"_s, u"UserPassWord"_s);

    TPrompts prompts;
    prompts.answers = entries;
    ModalDriver driver;
    driver.onDialog = [&](QDialog& d) {
        // Prompts overwrite this; the program's own message boxes are not taken by `prompts` and
        // get Rejected.
        int r = QDialog::Rejected;
        prompts.take(d, r);
        return r;
    };
    TfrmGetPassWord frm;
    frm.edtUserCode->setText(name);
    frm.edtWen->setText(question);
    frm.edtTi->setText(answer);
    frm.btnYesClick();

    QCOMPARE(programBoxes(driver), messages);
    if (!focus.isEmpty())
        QCOMPARE(frm.focusWidget()->objectName(), focus);
    // The number of prompts follows from the entries: an empty list means none were reached, a
    // null first entry means one, and anything else means both.
    const QStringList expectedPrompts = QStringList{u"请输入新密码："_s, u"请再次输入新密码："_s}.mid(
        0, entries.isEmpty() ? 0 : (entries.first().isNull() ? 1 : 2));
    QCOMPARE(prompts.prompts, expectedPrompts);
    QVERIFY(prompts.allMasked);

    const QString after = column(u"u07"_s, u"UserPassWord"_s);
    if (changed) {
        QVERIFY(SecretMatches(after, u"new1"_s));
        // The plain answer was replaced by its stored form on the way.
        QVERIFY(IsHashedSecret(column(u"u07"_s, u"UserDaan"_s)));
        QVERIFY(SecretMatches(column(u"u07"_s, u"UserDaan"_s), u"BLUE SKY"_s));
        // Still disabled: recovery does not let the operator log in.
        QVERIFY(!TLoginService(dm->ADOCon).CheckLogin(u"u07"_s, u"new1"_s));
    } else {
        // In all failing and cancelled cases both secrets are untouched, so a right answer alone
        // does not yet convert the plain one.
        QCOMPARE(after, before);
        QCOMPARE(column(u"u07"_s, u"UserDaan"_s), u"Blue Sky"_s);
    }
}

// Enter in the name field fills the question and goes on to the answer;
// Enter in the answer submits.
void LoginTest::recoveryEnterKeys()
{
    addOperator(u"u07"_s, u"张三"_s, HashSecret(u"old"_s), 1, u"我的生日？"_s, HashSecret(u"Blue Sky"_s));
    TPrompts prompts;
    // One short password for both prompts; the check at the end types it as "N" to show that its
    // case does not count.
    prompts.answers = {u"n"_s, u"n"_s};
    ModalDriver driver;
    driver.onDialog = [&](QDialog& d) {
        int r = QDialog::Rejected;
        prompts.take(d, r);
        return r;
    };
    TfrmGetPassWord frm;
    frm.show();
    // Waits for the window to be active and not merely visible, as the keyboard focus depends on
    // it.
    QVERIFY(QTest::qWaitForWindowActive(&frm));
    QCOMPARE(frm.focusWidget(), frm.edtUserCode);
    frm.edtUserCode->setText(u"张三"_s);
    QTest::keyClick(frm.edtUserCode, Qt::Key_Return);
    // The question was not typed: Enter fetched it from the operator's row by the name alone.
    QCOMPARE(frm.edtWen->text(), u"我的生日？"_s);
    QCOMPARE(frm.focusWidget(), frm.edtTi);
    QVERIFY(frm.edtUserCode->text() == u"张三"_s); // Enter inserted nothing

    QTest::keyClicks(frm.edtTi, u"blue sky"_s);
    QTest::keyClick(frm.edtTi, Qt::Key_Return);
    // Enter in the answer field went through the whole recovery, so both prompts came up without a
    // click on the button.
    QCOMPARE(prompts.prompts.size(), 2);
    QCOMPARE(programBoxes(driver), QStringList{u"友情提示|新密码已生效，请使用新密码登陆。"_s});
    QVERIFY(TLoginService(dm->ADOCon).CheckLogin(u"u07"_s, u"N"_s));
    QVERIFY(frm.isVisible()); // stays open until closed
}

// ---------------------------------------------------------------------------
// The same rules on the server engine.

void LoginTest::serverEngine()
{
    JXC_REQUIRE_PG();
    const QString db = PgServer::CreateDatabase(u"login"_s);
    // Declared before the inner block, so the connection in it is closed by then; PostgreSQL
    // refuses to drop a database that is still in use.
    auto drop = qScopeGuard([&] { PgServer::DropDatabase(db); });
    {
        TAdoConnection con(u"login-pg"_s);
        con.Open(PgServer::Params(db));
        // Works on its own connection, not on dm's, so all reads and writes of this service go to
        // the server.
        TLoginService svc(con);
        const QString ini = SettingsFilePath(AppPath);
        // The stored code is "admin"; finding it as "ADMIN" shows that codes are compared without
        // regard to case on this engine too.
        QCOMPARE(svc.ActiveByCode(u"ADMIN"_s).value_or(TOperatorInfo{}).Name, u"超级管理员"_s);
        QCOMPARE(svc.Login(u"admin"_s, u"超级管理员"_s, QString(), ini), TResult::LoggedIn);
        QVERIFY(IsHashedSecret(con.Scalar(u"SELECT UserPassWord FROM ZlUserInfo WHERE UserCode = 'admin'"_s).toString()));

        // UseState is 0 from the start, so the refusal below is due to the state alone, as code,
        // name and password are right.
        con.Execute(u"INSERT INTO ZlUserInfo (UserCode, UserName, UserPassWord, UseState, UserWenTi, UserDaan) "
                    u"VALUES (:c, :n, :p, 0, :q, :a)"_s,
                    {{u"c"_s, u"u1"_s}, {u"n"_s, u"张三"_s}, {u"p"_s, u"Pw"_s}, {u"q"_s, u"Pet?"_s}, {u"a"_s, u"Cat"_s}});
        QCOMPARE(svc.Login(u"u1"_s, u"张三"_s, u"pw"_s, ini), TResult::Refused); // disabled
        QVERIFY(svc.ActiveNames().contains(u"超级管理员"_s));
        QVERIFY(!svc.ActiveNames().contains(u"张三"_s));
        bool upgrade = false;
        const auto op = svc.FindByHint(u"张三"_s, u"Pet?"_s, u"cat"_s, &upgrade);
        // The stored "Cat" is plain, so the lookup must both accept "cat" and ask for the answer
        // to be stored anew.
        QVERIFY(op && upgrade);
        svc.SetPassword(op->Code, u"neu"_s, u"cat"_s);
        // The new password was set while the operator was disabled; enabling the row is all that
        // the next login still needs.
        con.Execute(u"UPDATE ZlUserInfo SET UseState = 1 WHERE UserCode = 'u1'"_s);
        QCOMPARE(svc.Login(u"u1"_s, u"张三"_s, u"NEU"_s, ini), TResult::LoggedIn);
        QVERIFY(svc.FindByHint(u"张三"_s, u"pet?"_s, u"CAT"_s)); // the engine compares text ignoring case
    }
}

JXC_TEST(LoginTest)

} // namespace tst_LoginTest
#include "tst_LoginTest.moc"
