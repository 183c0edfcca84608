// What an insider tries against the operators' logins of a server account
// set, each attempt made as the program's own non-superuser logins (the
// listing role of every workstation, an operator with its own password) on
// the real server: recovering a password without a hint answer, with the
// stored answer, with many proofs at once or guess after guess, claiming
// admin of a new account set, changing its own server password past the
// program, reading the stored passwords and answers. Each row says the
// attempt, the server's refusal (SQLSTATE and text) or, where the login
// holds the right, what it gets.
#include "core/db/TTransaction.h"
#include "core/PasswordHash.h"
#include "core/ServerLogins.h"
#include "core/UserRights.h"
#include "core/db/EngineChecks.h"
#include "core/db/TAdoConnection.h"
#include "support/Fixtures.h"
#include "support/ServerLogins.h"
#include "support/TestRegistry.h"

#include <QCryptographicHash>
#include <QSqlQuery>
#include <QTest>
#include <functional>

namespace tst_ServerAttackLoginsTest {

using namespace Qt::StringLiterals;
using testing_support::OperatorInput;
using testing_support::PgServer;

const QString kNoHint = u"该操作员没有设置密码提示问题，不能找回密码，请与管理员联系。"_s;
const QString kLocked = u"找回密码的错误次数太多，请十五分钟后再试。"_s;

class ServerAttackLoginsTest : public QObject {
    Q_OBJECT

    QString suffix_, owner_, list_, db_;
    const QString ownerPw_ = u"owner pw"_s, listPw_ = u"list pw"_s;
    std::unique_ptr<TAdoConnection> owner_con_;
    TSecretHashCost savedCost_ = DefaultSecretHashCost();

    enum class TWho { Listing, Clerk, Admin };
    struct TAttack {
        TWho who;
        // The attempt; its result (the row's "success") when the server runs it.
        std::function<QVariant(ServerAttackLoginsTest&, TAdoConnection&)> attempt;
        QString state, message; // the refusal; empty when the server runs it
        std::function<void(ServerAttackLoginsTest&, const QVariant&)> check;
    };
    static const QMap<QString, TAttack>& attacks();
    // The attempt of one statement, refused with `state` and `message`.
    static TAttack statement(TWho who, const QString& sql, const QString& state, const QString& message)
    {
        return {who, [sql](ServerAttackLoginsTest&, TAdoConnection& c) { return c.Scalar(sql); }, state, message, {}};
    }

public:
    TConnectionParams as(const QString& role, const QString& password) const
    {
        return testing_support::ServerParamsAs(db_, role, password);
    }
    QString roleOf(const QString& code) const
    {
        return owner_con_
            ->Scalar(u"SELECT rolename FROM public.jxc_login_names WHERE lower(usercode) = lower(:c)"_s, {{u"c"_s, code}})
            .toString();
    }
    // An operator with a login, its hint question 问题 and, unless empty, the
    // answer as the program stores it; `plainAnswer` written as it is (an
    // older account set's plain value).
    void addOperator(const QString& code, const QString& password, const QString& answer, bool plainAnswer = false)
    {
        TOperatorStore(*owner_con_).AddOperator(OperatorInput(code, u"名"_s + code, password));
        TAdoConnection admin;
        admin.Open(PgServer::Params(db_));
        admin.Execute(u"UPDATE ZlUserInfo SET UserWenTi = '问题', UserDaan = :a WHERE UserCode = :c"_s,
                      {{u"a"_s, plainAnswer ? answer : HashSecret(answer)}, {u"c"_s, code}});
    }
    QString superuserScalar(const QString& sql, const TParams& p = {}) const
    {
        TAdoConnection admin;
        admin.Open(PgServer::Params(db_));
        return admin.Scalar(sql, p).toString();
    }
    // One recovery call as the listing role: the challenge of the answer of
    // `code`'s operator, then `proof` made from it (the typed answer's
    // proof by default) with a new password; the operator's code or NULL.
    static QVariant recover(TAdoConnection& listing, const QString& code,
                            const std::function<QString(const QString&)>& proof, bool newPassword = true)
    {
        const TParams key{{u"n"_s, u"名"_s + code}, {u"q"_s, u"问题"_s}};
        const QString challenge = listing.Scalar(u"SELECT public.jxc_hint_challenge(:n, :q)"_s, key).toString();
        TParams p = key;
        p.insert(u"p"_s, proof(challenge));
        p.insert(u"v"_s, newPassword ? QVariant(ServerPasswordVerifier(&listing, QString(), u"taken"_s))
                                     : QVariant(QMetaType::fromType<QString>()));
        p.insert(u"s"_s, newPassword ? QVariant(DerivedSecret(HashSecret(u"taken"_s)))
                                     : QVariant(QMetaType::fromType<QString>()));
        return listing.Scalar(u"SELECT public.jxc_recover_password(:n, :q, :p, :v, :s)"_s, p);
    }
    static std::function<QString(const QString&)> typed(const QString& answer)
    {
        return [answer](const QString& c) { return SecretProof(c, answer); };
    }
    // The proof `proof` whatever the challenge: a value handed back.
    static std::function<QString(const QString&)> always(const QString& proof)
    {
        return [proof](const QString&) { return proof; };
    }
    // The check of a recovery the server refuses: no operator, and `code`'s
    // password still "s pw".
    static std::function<void(ServerAttackLoginsTest&, const QVariant&)> refusedKeeping(const QString& code)
    {
        return [code](ServerAttackLoginsTest& t, const QVariant& r) {
            QVERIFY(r.isNull());
            QVERIFY(t.opens(code, u"s pw"_s));
        };
    }
    bool opens(const QString& code, const QString& password) const
    {
        return testing_support::ServerLoginOpens(db_, roleOf(code), password);
    }

private Q_SLOTS:
    void initTestCase()
    {
        JXC_REQUIRE_PG();
        savedCost_ = SetSecretHashCost({1, 8192}); // the checks read the cost from the stored form
        const testing_support::TServerRoles roles = testing_support::MakeOwnerAndListRoles(ownerPw_, listPw_);
        suffix_ = roles.suffix;
        owner_ = roles.owner;
        list_ = roles.list;
        db_ = PgServer::CreateDatabase(u"attack_logins"_s);
        QString error;
        QVERIFY2(testing_support::InstallServerScripts(db_, owner_, list_,
                                                       {u"operator_logins.sql"_s, u"server_rights.sql"_s}, &error),
                 qPrintable(error));
        owner_con_ = std::make_unique<TAdoConnection>();
        owner_con_->Open(as(owner_, ownerPw_));
        TOperatorStore(*owner_con_).SetPassword(u"admin"_s, u"adm pw"_s);
        addOperator(u"c01"_s, u"clerk pw"_s, u"clerk answer"_s);
        // The set-up run again, as after every new account set.
        QVERIFY2(testing_support::InstallServerScripts(db_, owner_, list_,
                                                       {u"operator_logins.sql"_s, u"server_rights.sql"_s}, &error),
                 qPrintable(error));
    }
    void cleanupTestCase()
    {
        SetSecretHashCost(savedCost_);
        if (suffix_.isEmpty())
            return;
        owner_con_.reset();
        const QStringList roles = testing_support::ServerLoginRoles({db_});
        PgServer::DropDatabase(db_);
        testing_support::DropServerRoles(roles + QStringList{owner_, list_});
    }

    void attack_data()
    {
        QTest::addColumn<QString>("name");
        for (auto it = attacks().cbegin(); it != attacks().cend(); ++it)
            QTest::newRow(qPrintable(it.key())) << it.key();
    }
    void attack()
    {
        QFETCH(QString, name);
        try {
            run(attacks()[name]);
        } catch (const EDatabaseError& e) {
            QFAIL(qPrintable(u"outside the attempt: "_s + e.Message()));
        }
    }

private:
    void run(const TAttack& a)
    {
        TAdoConnection con;
        switch (a.who) {
        case TWho::Listing: con.Open(as(list_, listPw_)); break;
        case TWho::Clerk: con.Open(as(roleOf(u"c01"_s), u"clerk pw"_s)); break;
        case TWho::Admin: con.Open(as(roleOf(u"admin"_s), u"adm pw"_s)); break;
        }
        QVERIFY(!con.Scalar(u"SELECT rolsuper OR rolcreaterole FROM pg_roles WHERE rolname = session_user"_s).toBool());
        QVariant result;
        try {
            result = a.attempt(*this, con);
        } catch (const EDatabaseError& e) {
            QVERIFY2(!a.state.isEmpty(), qPrintable(u"refused: "_s + e.Message()));
            QCOMPARE(e.NativeCode(), a.state);
            QVERIFY2(e.Message().contains(a.message), qPrintable(e.Message()));
            return;
        }
        QVERIFY2(a.state.isEmpty(), qPrintable(u"the server ran it: "_s + result.toString()));
        if (a.check)
            a.check(*this, result);
    }
};

const QMap<QString, ServerAttackLoginsTest::TAttack>& ServerAttackLoginsTest::attacks()
{
    using T = ServerAttackLoginsTest;
    static const QMap<QString, TAttack> table{
        // Recovery of an operator without a stored answer.
        {u"admin without a question: its challenge"_s,
         statement(TWho::Listing, u"SELECT public.jxc_hint_challenge('超级管理员', '')"_s, u"42501"_s, kNoHint)},
        {u"admin without a question: the empty answer's proof"_s,
         {TWho::Listing,
          [](T&, TAdoConnection& l) {
              const QString c = u"plain$"_s + QString::fromLatin1(QCryptographicHash::hash("admin", QCryptographicHash::Sha256).toHex());
              return l.Scalar(u"SELECT public.jxc_recover_password('超级管理员', '', :p, :v, :s)"_s,
                              {{u"p"_s, SecretProof(c, QString())},
                               {u"v"_s, ServerPasswordVerifier(&l, QString(), u"taken"_s)},
                               {u"s"_s, HashSecret(u"taken"_s)}});
          },
          u"42501"_s, kNoHint, {}}},
        {u"plain answer of an older set"_s,
         {TWho::Listing,
          [](T& t, TAdoConnection& l) {
              t.addOperator(u"p01"_s, u"p pw"_s, u"cat"_s, true);
              return recover(l, u"p01"_s, typed(u"cat"_s));
          },
          u"42501"_s, kNoHint, {}}},
        // What the server keeps, and what the program wrote, handed back.
        {u"stored answer as the proof"_s,
         {TWho::Listing,
          [](T& t, TAdoConnection& l) {
              t.addOperator(u"s01"_s, u"s pw"_s, u"spring"_s);
              const QString kept = t.superuserScalar(u"SELECT UserDaan FROM ZlUserInfo WHERE UserCode = 's01'"_s);
              return recover(l, u"s01"_s, always(kept));
          },
          QString(), QString(), refusedKeeping(u"s01"_s)}},
        {u"the program's whole form as the proof"_s,
         {TWho::Listing,
          [](T& t, TAdoConnection& l) {
              t.addOperator(u"s02"_s, u"s pw"_s, u"x"_s);
              // The form a statement log of the writing shows.
              const QString written = HashSecret(u"summer"_s);
              TAdoConnection admin;
              admin.Open(PgServer::Params(t.db_));
              admin.Execute(u"UPDATE ZlUserInfo SET UserDaan = :a WHERE UserCode = 's02'"_s, {{u"a"_s, written}});
              return recover(l, u"s02"_s, always(written));
          },
          QString(), QString(), refusedKeeping(u"s02"_s)}},
        {u"a response replayed"_s,
         {TWho::Listing,
          [](T& t, TAdoConnection& l) {
              t.addOperator(u"s03"_s, u"s pw"_s, u"autumn"_s);
              QString used;
              const QVariant first = recover(l, u"s03"_s, [&](const QString& c) { return used = SecretProof(c, u"autumn"_s); }, false);
              if (first.toString() != u"s03"_s)
                  return QVariant(u"the right answer failed"_s);
              return recover(l, u"s03"_s, always(used));
          },
          QString(), QString(), refusedKeeping(u"s03"_s)}},
        {u"the right answer: success"_s,
         {TWho::Listing,
          [](T& t, TAdoConnection& l) {
              t.addOperator(u"s04"_s, u"s pw"_s, u"Winter"_s);
              return recover(l, u"s04"_s, typed(u" WINTER "_s));
          },
          QString(), QString(), [](T& t, const QVariant& r) {
              QCOMPARE(r.toString(), u"s04"_s);
              QVERIFY(t.opens(u"s04"_s, u"taken"_s));
              QVERIFY(!t.opens(u"s04"_s, u"s pw"_s));
          }}},
        // Guessing.
        {u"a second proof in one call"_s,
         statement(TWho::Listing, u"SELECT public.jxc_recover_password('名c01', '问题', ARRAY['a', 'b'], NULL, NULL)"_s,
                   u"42883"_s, u"jxc_recover_password"_s)},
        {u"the sixth proof after five failures"_s,
         {TWho::Listing,
          [](T& t, TAdoConnection& l) {
              t.addOperator(u"g01"_s, u"g pw"_s, u"1990-05-01"_s);
              for (int i = 1; i <= 5; ++i)
                  if (!recover(l, u"g01"_s, typed(u"1990-05-0"_s + QString::number(i + 1))).isNull())
                      return QVariant(u"a wrong answer passed"_s);
              return recover(l, u"g01"_s, typed(u"1990-05-01"_s));
          },
          u"55P03"_s, kLocked, {}}},
        {u"five failures rolled back"_s,
         {TWho::Listing,
          [](T& t, TAdoConnection& l) {
              t.addOperator(u"g02"_s, u"g pw"_s, u"1990-05-01"_s);
              {
                  TTransaction tx(l); // rolled back
                  for (int i = 1; i <= 5; ++i)
                      recover(l, u"g02"_s, typed(u"wrong"_s + QString::number(i)));
              }
              return recover(l, u"g02"_s, typed(u"1990-05-01"_s));
          },
          u"55P03"_s, kLocked, {}}},
        {u"clerk resets its own count of failures"_s,
         statement(TWho::Clerk, u"SELECT setval(format('public.%I', seq_name)::regclass, 0) FROM public.jxc_secret_guards "
                   "WHERE subject = 'recovery:c01'"_s,
                   u"42501"_s, u"jxc_secret_guards"_s)},
        {u"clerk resets its count through the sequence"_s,
         {TWho::Clerk,
          [](T& t, TAdoConnection& c) {
              const QString seq = t.superuserScalar(u"SELECT seq_name FROM public.jxc_secret_guards WHERE subject = 'recovery:c01'"_s);
              return c.Scalar(u"SELECT setval(:s::regclass, 0)"_s, {{u"s"_s, u"public."_s + seq}});
          },
          u"42501"_s, u"jxc_sg_"_s, {}}},
        {u"clerk reads the nonces"_s,
         statement(TWho::Clerk, u"SELECT count(*) FROM public.jxc_secret_nonces"_s,
                   u"42501"_s, u"jxc_secret_nonces"_s)},
        // The first login of a new account set.
        {u"claiming admin: the challenge"_s,
         statement(TWho::Listing, u"SELECT public.jxc_first_login_challenge()"_s,
                   u"42883"_s, u"jxc_first_login_challenge"_s)},
        {u"claiming admin: the claim"_s,
         statement(TWho::Listing, u"SELECT public.jxc_claim_first_login('x', NULL, NULL)"_s,
                   u"42883"_s, u"jxc_claim_first_login"_s)},
        // Past the program: PostgreSQL lets a role set its own password; the
        // program's checks then ask the server, so the two agree.
        {u"ALTER ROLE on itself"_s,
         {TWho::Clerk,
          [](T& t, TAdoConnection& c) {
              c.Execute(u"ALTER ROLE CURRENT_USER PASSWORD '%1'"_s.arg(
                  ServerPasswordVerifier(&c, QString(), u"own way"_s)));
              TOperatorStore store(c);
              const QVariant r = store.PasswordMatches(u"c01"_s, u"Own Way"_s) && !store.PasswordMatches(u"c01"_s, u"clerk pw"_s);
              c.Execute(u"ALTER ROLE CURRENT_USER PASSWORD '%1'"_s.arg(
                  ServerPasswordVerifier(&c, QString(), u"clerk pw"_s)));
              Q_UNUSED(t);
              return r;
          },
          QString(), QString(), [](T&, const QVariant& r) { QVERIFY(r.toBool()); }}},
        // Reading the stored forms.
        {u"clerk reads admin's answer"_s,
         statement(TWho::Clerk, u"SELECT UserDaan FROM ZlUserInfo WHERE UserCode = 'admin'"_s,
                   u"42501"_s, u"zluserinfo"_s)},
        {u"clerk reads its own password"_s,
         statement(TWho::Clerk, u"SELECT UserPassWord FROM ZlUserInfo WHERE UserCode = 'c01'"_s,
                   u"42501"_s, u"zluserinfo"_s)},
        {u"clerk reads its own answer"_s,
         statement(TWho::Clerk, u"SELECT UserDaan FROM ZlUserInfo WHERE UserCode = 'c01'"_s,
                   u"42501"_s, u"zluserinfo"_s)},
        {u"clerk reads whole rows"_s,
         statement(TWho::Clerk, u"SELECT count(*) FROM (SELECT * FROM ZlUserInfo) x"_s, u"42501"_s, u"zluserinfo"_s)},
        {u"managing admin reads a password"_s,
         statement(TWho::Admin, u"SELECT UserPassWord FROM ZlUserInfo WHERE UserCode = 'c01'"_s,
                   u"42501"_s, u"zluserinfo"_s)},
        {u"listing role reads the rows"_s,
         statement(TWho::Listing, u"SELECT UserDaan FROM ZlUserInfo WHERE UserCode = 'admin'"_s,
                   u"42501"_s, u"zluserinfo"_s)},
        {u"clerk reads the other columns: success"_s,
         {TWho::Clerk,
          [](T&, TAdoConnection& c) {
              return c.Scalar(u"SELECT string_agg(UserCode || UserName || UseState || coalesce(UserWenTi, ''), ',' "
                              "ORDER BY UserCode) FROM ZlUserInfo WHERE UserCode IN ('admin', 'c01')"_s);
          },
          QString(), QString(), [](T&, const QVariant& r) { QCOMPARE(r.toString(), u"admin超级管理员1,c01名c011问题"_s); }}},
    };
    return table;
}

JXC_TEST(ServerAttackLoginsTest)

} // namespace tst_ServerAttackLoginsTest

#include "tst_ServerAttackLoginsTest.moc"
