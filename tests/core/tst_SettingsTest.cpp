/*
 * Checks how the program's settings are written to, and read back from, SysSet.ini: the first-run
 * file, the defaults for missing keys, the global run-time copies, the input method, the start
 * switches, the server link and the stored passwords. A typical test makes a temporary application
 * folder, writes the INI text itself or through the writer under test, calls a reader and compares
 * the results. The run-time copies, the environment and DefaultLookupHost are shared by the whole
 * process, so tests spoil the copies before a load and restore the other two through scope
 * objects. Password tests also watch whether SysSet.key appears, since that file is made by
 * sealing a non-empty secret and not by reading.
 */
#include "core/IniFile.h"
#include "core/RunState.h"
#include "core/Secrets.h"
#include "core/Settings.h"
#include "support/Fixtures.h"
#include "support/TestRegistry.h"

#include <QFile>
#include <QScopeGuard>
#include <QTest>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>
#include "support/UnprivilegedFiles.h"

namespace tst_SettingsTest {

namespace {

using testing_support::UnprivilegedFiles;

// Sets (or, for a null value, removes) an environment variable for one scope.
class EnvVar {
public:
    // The old state is saved in the initializers, before the body changes the variable. Only a
    // null value removes it: an empty but non-null QString sets it to empty text, a difference the
    // inputMethod rows use. The name is kept as a bare pointer, so it must outlive the object, as
    // the string literals passed here do.
    EnvVar(const char* name, const QString& value) : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toUtf8());
    }
    // Puts back the exact earlier state, so a failing comparison that returns early from a test
    // cannot leak its environment into the next one.
    ~EnvVar()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    // Tells a variable that was not set from one set to empty text; old_ has no characters in
    // either case.
    bool had_;
    QByteArray old_;
};

// Values no reader default produces, so that a copy the load forgets shows.
void spoilRunTimeCopies()
{
    // The copies are globals that keep their values from one test to the next. Without this step a
    // load that skips a key could pass on what an earlier test left behind.
    gPriceSet = gMoneySet = gCountSet = gDefaultEmp = gIME = gAutoDir = gLastLoginUser = gServerIP =
        QStringLiteral("spoilt");
    // No test expects -5, so a number that survives the load fails its comparison.
    gFontSize = gShowBlue = gShowGreen = gShowZero = gSavedPopPrint = gSaveAndSh = gAutoSpCode = gAutoCusCode =
        gAutoEmpCode = gFirstRun = gNoOutStock = gIfLogin = gPendingStockWarning = gIfCosPrice = gSameRec = gSpState =
            gSysTip = gLinkFlag = -5;
    // The opposite of the default engine: tests that expect TEngine::File pass only if the load
    // really sets it.
    gEngine = TEngine::Server;
}

} // namespace

// Qt Test runs the private slots, and for a slot with a partner named with _data it runs the slot
// once for each row, fetching columns by name. Because the class carries Q_OBJECT and is defined
// in a .cpp file, the .moc include at the end has to stay.
class SettingsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Compares the whole file as text, so the order of sections and keys, the line ends and the
    // empty values all count; a key added to the writer must be added here at the same place. The
    // folder path is joined to "Backup" with nothing between, so any separator has to come from
    // app.path().
    void firstRunFileIsExact()
    {
        testing_support::TempAppFolder app;
        const QString ini = SettingsFilePath(app.path());
        WriteFirstRunSettings(ini, app.path());
        QCOMPARE(QString::fromUtf8(app.ReadFile(QStringLiteral("SysSet.ini"))),
                 QStringLiteral("[FloatSet]\n"
                                "PriceSet=0.00\n"
                                "CountSet=0.\n"
                                "MoneySet=0.00\n"
                                "[SysSet]\n"
                                "SpState=0\n"
                                "UpdataCnt=0\n"
                                "SavedPopPrint=0\n"
                                "SaveAndSh=0\n"
                                "DefaultEmp=\n"
                                "ShowBlue=0\n"
                                "ShowGreen=0\n"
                                "FontSize=8\n"
                                "SysTip=0\n"
                                "SelectPrice=1\n"
                                "MultiDB=326\n"
                                "OutIfTip=0\n"
                                "IfZeroStock=0\n"
                                "NoOutStock=0\n"
                                "StartWarning=0\n"
                                "IfLogin=0\n"
                                "AutoBackup=0\n"
                                "AutoDir=%1Backup\n"
                                "IfCosPrice=0\n"
                                "FirstRun=0\n"
                                "HelpTip=0\n"
                                "DBType=326\n"
                                "AutoSpCode=1\n"
                                "AutoEmpCode=1\n"
                                "AutoCusCode=1\n"
                                "SameRec=0\n"
                                "LastLoginUser=admin\n"
                                "ShowZero=0\n"
                                "[Servercfg]\n"
                                "LinkFlag=1\n"
                                "ServerIP=127.0.0.1\n"
                                "LoginNetName=sa\n"
                                "PWD=\n"
                                "UKEY=\n")
                     .arg(app.path()));

        // What a fresh installation starts with.
        spoilRunTimeCopies();
        // Reads the file just written, which checks that writer and loader agree on section names,
        // key names and number forms.
        LoadRunTimeSettings(ini, app.path());
        // "0." can only come from the file, since the loader's own default for this key is "0.00".
        QCOMPARE(gCountSet, QStringLiteral("0."));
        QCOMPARE(gServerIP, QStringLiteral("127.0.0.1"));
        QCOMPARE(gAutoDir, app.path() + QStringLiteral("Backup"));
        QCOMPARE(gLastLoginUser, QStringLiteral("admin"));
        // Follows from DBType=326 in the file, the number that stands for the file engine.
        QCOMPARE(gEngine, TEngine::File);
    }

    // The first-run file cannot be written: the writer raises and leaves no
    // file (what the start does then: StartupTest).
    void firstRunWriteFailureRaises()
    {
        testing_support::TempAppFolder app;
        const QByteArray dir = QFile::encodeName(app.path());
        // Takes away write permission but leaves reading and searching, so creating a file fails
        // while the exists() check below still gets a real answer.
        QVERIFY(::chmod(dir.constData(), 0555) == 0);
        // Declared after dir, which it captures by reference, and before the switch to
        // unprivileged access. Locals are destroyed in reverse order, so the access switch ends
        // first, then the folder becomes writable again, and only then does app go. This also
        // holds when QSKIP or a failed check returns early.
        auto restore = qScopeGuard([&] { ::chmod(dir.constData(), 0700); });
        // Permission bits do not stop root, so under a root account the write would succeed and
        // the test would fail for the wrong reason. If the switch is not active, the test is
        // skipped.
        UnprivilegedFiles unprivileged;
        if (!unprivileged.active())
            QSKIP("cannot check file permissions as an unprivileged user here");
        const QString ini = SettingsFilePath(app.path());
        QVERIFY_THROWS_EXCEPTION(EFileWriteError, WriteFirstRunSettings(ini, app.path()));
        // Raising is not enough: no empty or partial file may stay behind for a later start to
        // read.
        QVERIFY(!QFile::exists(ini));
    }

    // Both rows expect the same results: a missing file and a file whose sections hold no keys
    // must be treated alike.
    void readDefaultsForMissingKeys_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file
        QTest::newRow("no file") << QByteArray();
        QTest::newRow("sections without keys") << QByteArray("[FloatSet]\n[SysSet]\n[Servercfg]\n");
    }
    void readDefaultsForMissingKeys()
    {
        QFETCH(QByteArray, content);
        testing_support::TempAppFolder app;
        // Tests for null, not for empty, because a null QByteArray means no file at all, while an
        // empty one would create a file without content.
        if (!content.isNull())
            app.WriteFile(QStringLiteral("SysSet.ini"), content);
        // With no stored IME the input method is looked up in these two variables. Both are
        // removed so that the expected empty gIME does not depend on the desktop running the test.
        EnvVar im("QT_IM_MODULE", QString());
        EnvVar xm("XMODIFIERS", QString());
        spoilRunTimeCopies();
        LoadRunTimeSettings(SettingsFilePath(app.path()), app.path());

        QCOMPARE(gPriceSet, QStringLiteral("0.00"));
        QCOMPARE(gCountSet, QStringLiteral("0.00")); // "0." only in the first-run file
        QCOMPARE(gMoneySet, QStringLiteral("0.00"));
        QCOMPARE(gFontSize, 8);
        QCOMPARE(gAutoSpCode, 1);
        QCOMPARE(gAutoEmpCode, 1);
        QCOMPARE(gAutoCusCode, 1);
        QCOMPARE(gLastLoginUser, QStringLiteral("admin"));
        QCOMPARE(gAutoDir, app.path() + QStringLiteral("Backup"));
        QCOMPARE(gEngine, TEngine::File);
        QCOMPARE(gLinkFlag, 1);
        QCOMPARE(gServerIP, QStringLiteral("127.0.0.1")); // the server dialog's default
        QCOMPARE(gDefaultEmp, QString());
        QCOMPARE(gIME, QString());
        // The copies whose default is 0. Those that start at 8 or 1 are compared singly above, so
        // a new setting belongs here only if its default is zero. A failure shows the value but
        // not which variable it came from.
        for (int v : {gSpState, gSavedPopPrint, gSaveAndSh, gShowBlue, gShowGreen, gSysTip, gNoOutStock,
                      gPendingStockWarning, gIfLogin, gIfCosPrice, gFirstRun, gSameRec, gShowZero})
            QCOMPARE(v, 0);
    }

    // Neighbouring number keys carry different values, so a copy filled from the next key's line
    // shows. The section names are written in other letter cases than the first-run file uses,
    // which requires the lookup to ignore case, and the Chinese texts require the file to be read
    // as UTF-8.
    void eachKeyLoadsItsCopy()
    {
        testing_support::TempAppFolder app;
        app.WriteFile(QStringLiteral("SysSet.ini"), QStringLiteral("[floatset]\n"
                                                                   "PriceSet=0.000\n"
                                                                   "CountSet=0.0\n"
                                                                   "MoneySet=0.0000\n"
                                                                   "[SYSSET]\n"
                                                                   "SpState=2\n"
                                                                   "SavedPopPrint=3\n"
                                                                   "SaveAndSh=4\n"
                                                                   "DefaultEmp=张三\n"
                                                                   "ShowBlue=5\n"
                                                                   "ShowGreen=6\n"
                                                                   "FontSize=12\n"
                                                                   "SysTip=7\n"
                                                                   "NoOutStock=8\n"
                                                                   "StartWarning=9\n"
                                                                   "IfLogin=10\n"
                                                                   "AutoDir=/srv/备份\n"
                                                                   "IfCosPrice=11\n"
                                                                   "FirstRun=12\n"
                                                                   "DBType=929\n"
                                                                   "AutoSpCode=13\n"
                                                                   "AutoEmpCode=14\n"
                                                                   "AutoCusCode=15\n"
                                                                   "SameRec=16\n"
                                                                   "LastLoginUser=0001\n"
                                                                   "ShowZero=17\n"
                                                                   "IME=rime\n"
                                                                   "[servercfg]\n"
                                                                   "LinkFlag=3\n"
                                                                   "ServerIP=db.local\n")
                                                        .toUtf8());
        spoilRunTimeCopies();
        LoadRunTimeSettings(SettingsFilePath(app.path()), app.path());
        QCOMPARE(gPriceSet, QStringLiteral("0.000"));
        QCOMPARE(gCountSet, QStringLiteral("0.0"));
        QCOMPARE(gMoneySet, QStringLiteral("0.0000"));
        QCOMPARE(gSpState, 2);
        QCOMPARE(gSavedPopPrint, 3);
        QCOMPARE(gSaveAndSh, 4);
        QCOMPARE(gDefaultEmp, QStringLiteral("张三"));
        QCOMPARE(gShowBlue, 5);
        QCOMPARE(gShowGreen, 6);
        QCOMPARE(gFontSize, 12);
        QCOMPARE(gSysTip, 7);
        QCOMPARE(gNoOutStock, 8);
        // The key is StartWarning although the copy has another name; the 9 ties the two together.
        QCOMPARE(gPendingStockWarning, 9);
        QCOMPARE(gIfLogin, 10);
        // A stored folder is taken as it stands and is not joined to the application path.
        QCOMPARE(gAutoDir, QStringLiteral("/srv/备份"));
        QCOMPARE(gIfCosPrice, 11);
        QCOMPARE(gFirstRun, 12);
        // DBType=929 selects the server engine; the number itself is not kept in a run-time copy
        // here.
        QCOMPARE(gEngine, TEngine::Server);
        QCOMPARE(gAutoSpCode, 13);
        QCOMPARE(gAutoEmpCode, 14);
        QCOMPARE(gAutoCusCode, 15);
        QCOMPARE(gSameRec, 16);
        // The user is text, not a number: the leading zeros must survive.
        QCOMPARE(gLastLoginUser, QStringLiteral("0001"));
        QCOMPARE(gShowZero, 17);
        QCOMPARE(gIME, QStringLiteral("rime"));
        QCOMPARE(gLinkFlag, 3);
        QCOMPARE(gServerIP, QStringLiteral("db.local"));
    }

    // Text and number settings treat bad input differently. A text key that is present keeps its
    // value even when empty, while a number key that cannot be read falls back to its own default:
    // "abc" gives 8 for FontSize and "yes" gives 1 for AutoSpCode.
    void emptyAndNonNumericValues()
    {
        testing_support::TempAppFolder app;
        app.WriteFile(QStringLiteral("SysSet.ini"),
                      "[FloatSet]\nCountSet=\n[SysSet]\nFontSize=abc\nAutoSpCode=yes\nSysTip=1x\n"
                      "LastLoginUser=\nAutoDir=\n");
        spoilRunTimeCopies();
        LoadRunTimeSettings(SettingsFilePath(app.path()), app.path());
        // QString comparison treats null and empty as equal, so this asks for no text, not for a
        // null string.
        QCOMPARE(gCountSet, QString()); // present but empty: not the default
        QCOMPARE(gLastLoginUser, QString());
        QCOMPARE(gAutoDir, QString());
        QCOMPARE(gFontSize, 8);
        QCOMPARE(gAutoSpCode, 1);
        // The whole value has to be a number. Reading just the leading digits of "1x" would give
        // 1, but the default 0 is expected.
        QCOMPARE(gSysTip, 0);
    }

    // Rows follow the order of precedence: a non-empty stored IME, then QT_IM_MODULE, then the
    // name after "@im=" in XMODIFIERS, and otherwise empty text.
    void inputMethod_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("qtIm");      // null: unset
        QTest::addColumn<QString>("xmodifiers"); // null: unset
        QTest::addColumn<QString>("expected");

        QTest::newRow("stored one wins") << QByteArray("[SysSet]\nIME=rime\n") << "fcitx" << QString() << "rime";
        QTest::newRow("empty takes the installed one") << QByteArray("[SysSet]\nIME=\n") << "fcitx" << QString() << "fcitx";
        // Blanks around the variable's value are trimmed: " ibus " gives "ibus".
        QTest::newRow("missing takes the installed one") << QByteArray("[SysSet]\n") << " ibus " << QString() << "ibus";
        QTest::newRow("from XMODIFIERS") << QByteArray("[SysSet]\n") << QString() << "@im=fcitx" << "fcitx";
        QTest::newRow("QT_IM_MODULE before XMODIFIERS") << QByteArray() << "ibus" << "@im=fcitx" << "ibus";
        QTest::newRow("none installed") << QByteArray("[SysSet]\nIME=\n") << QString() << QString() << "";
        // Here QT_IM_MODULE is set to empty text rather than removed, and "none" must not come
        // back as if it were the name of an input method.
        QTest::newRow("XMODIFIERS without an input method") << QByteArray() << "" << "@im=none" << "";
    }
    void inputMethod()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, qtIm);
        QFETCH(QString, xmodifiers);
        QFETCH(QString, expected);
        testing_support::TempAppFolder app;
        if (!content.isNull())
            app.WriteFile(QStringLiteral("SysSet.ini"), content);
        // Both objects must live until GetIME returns. Setting or removing both variables in each
        // row keeps the tester's own input method out of the result.
        EnvVar im("QT_IM_MODULE", qtIm);
        EnvVar xm("XMODIFIERS", xmodifiers);
        QCOMPARE(GetIME(SettingsFilePath(app.path())), expected);
    }

    // Each switch falls back to 326 on its own when its file, section or key is missing or its
    // value is not a number.
    void startSwitches_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file
        QTest::addColumn<int>("multiDB");
        QTest::addColumn<int>("dbType");

        QTest::newRow("no file") << QByteArray() << 326 << 326;
        // The keys exist but under another section, so their 929 must not be picked up.
        QTest::newRow("no section SysSet") << QByteArray("[FloatSet]\nMultiDB=929\nDBType=929\n") << 326 << 326;
        QTest::newRow("list of account sets") << QByteArray("[SysSet]\nMultiDB=929\n") << 929 << 326;
        // Section and key are both in lower case and still have to be found.
        QTest::newRow("server installation") << QByteArray("[sysset]\ndbtype=929\n") << 326 << 929;
        // An empty value and digits followed by a letter both count as unreadable, so "929a" gives
        // 326, not 929.
        QTest::newRow("not numbers") << QByteArray("[SysSet]\nMultiDB=\nDBType=929a\n") << 326 << 326;
    }
    void startSwitches()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, multiDB);
        QFETCH(int, dbType);
        testing_support::TempAppFolder app;
        if (!content.isNull())
            app.WriteFile(QStringLiteral("SysSet.ini"), content);
        // No row expects 0, so an output the function leaves unset is noticed.
        int m = 0, d = 0;
        ReadStartSwitches(SettingsFilePath(app.path()), m, d);
        QCOMPARE(m, multiDB);
        QCOMPARE(d, dbType);
    }

    // DBType's numbers and the engines: each engine's number reads back as
    // that engine, every other number as none.
    void storedEngineNumbers()
    {
        // Goes through the number and back, then the two numbers are fixed below: existing files
        // hold them, so a consistent change of both directions would still break those files.
        for (const TEngine e : {TEngine::File, TEngine::Server})
            QCOMPARE(EngineOfStoredNumber(StoredEngineNumber(e)), std::optional<TEngine>(e));
        QCOMPARE(StoredEngineNumber(TEngine::File), 326);
        QCOMPARE(StoredEngineNumber(TEngine::Server), 929);
        // The negation asks whether the optional is empty, not what the engine's value is. The
        // numbers include near misses: a wrong sign, a number close to 929, and 929 with a digit
        // added.
        for (const int other : {0, 1, 100, -326, 927, 9290})
            QVERIFY2(!EngineOfStoredNumber(other), qPrintable(QString::number(other)));
    }

    void serverLinkDefaults()
    {
        testing_support::TempAppFolder app;
        app.WriteFile(QStringLiteral("SysSet.ini"), "[Servercfg]\n");
        // The host is a global that ReadServerLink uses when WEBURL is missing. The guard puts it
        // back even if a comparison below returns early.
        const QString oldHost = DefaultLookupHost;
        auto restore = qScopeGuard([&] { DefaultLookupHost = oldHost; });
        // A name that differs from the normal setting shows that the default is taken from the
        // global at the time of the read.
        DefaultLookupHost = QStringLiteral("lookup.invalid");

        TServerLinkSettings l = ReadServerLink(SettingsFilePath(app.path()), app.path());
        QCOMPARE(l.LinkFlag, 1);
        QCOMPARE(l.ServerIP, QStringLiteral("127.0.0.1")); // the server dialog's default
        // The port stays an empty optional when its key is missing, because the right default
        // depends on the caller: Port() then gives 9296 for the account set and 1433 for the
        // server list.
        QVERIFY(!l.ServerPort.has_value());
        QCOMPARE(l.Port(kServerPortAccountSet), QStringLiteral("9296"));
        QCOMPARE(l.Port(kServerPortServerList), QStringLiteral("1433"));
        QCOMPARE(l.LoginNetName, QStringLiteral("sa"));
        QCOMPARE(l.PWD, QString());
        QCOMPARE(l.WanUser, QString());
        QCOMPARE(l.WanPsw, QString());
        QCOMPARE(l.WEBURL, QStringLiteral("lookup.invalid"));
        QCOMPARE(l.UKEY, QString());
        // A missing password is told apart here, while ReadServerLink gives plain empty text for
        // it. A password saved as empty yields an optional holding empty text, as
        // passwordRoundTrip checks.
        QVERIFY(!ReadServerPassword(SettingsFilePath(app.path()), app.path(), QStringLiteral("PWD")).has_value());

        // Keys saved empty by the server dialog stay empty: defaults are for
        // missing keys only.
        app.WriteFile(QStringLiteral("SysSet.ini"),
                      "[Servercfg]\nLinkFlag=2\nServerPort=\nLoginNetName=\nWanUser=u1\nWEBURL=ip.example\nUKEY=K9\n");
        l = ReadServerLink(SettingsFilePath(app.path()), app.path());
        QCOMPARE(l.LinkFlag, 2);
        QVERIFY(l.ServerPort.has_value());
        // The key is present, so Port() returns its empty text and leaves the default passed in
        // unused.
        QCOMPARE(l.Port(kServerPortAccountSet), QString());
        QCOMPARE(l.LoginNetName, QString());
        QCOMPARE(l.WanUser, QStringLiteral("u1"));
        QCOMPARE(l.WEBURL, QStringLiteral("ip.example"));
        QCOMPARE(l.UKEY, QStringLiteral("K9"));
    }

    // Blanks at both ends of what was typed are dropped before storing and those inside are kept,
    // so blanks alone become the empty password.
    void passwordRoundTrip_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("server password") << "PWD" << "s3cret" << "s3cret";
        QTest::newRow("stored trimmed") << "PWD" << "  p@ss w0rd \t" << "p@ss w0rd";
        QTest::newRow("Chinese password") << "PWD" << "密码123" << "密码123";
        QTest::newRow("lookup password") << "WanPsw" << "ip-pass" << "ip-pass";
        QTest::newRow("empty password") << "PWD" << "   " << "";
    }
    void passwordRoundTrip()
    {
        QFETCH(QString, key);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        testing_support::TempAppFolder app;
        const QString ini = SettingsFilePath(app.path());
        WriteFirstRunSettings(ini, app.path());
        WriteServerPassword(ini, app.path(), key, typed);

        // The fallback "missing" separates a key that was not written from one written empty.
        // WanPsw is not in the first-run file, so for that row the writer has to add the key.
        const QString stored = TIniFile(ini).ReadString(kSecServercfg, key, QStringLiteral("missing"));
        // An empty password is stored as an empty value without the marker, the same form the
        // first-run file has for PWD.
        if (expected.isEmpty()) {
            QCOMPARE(stored, QString());
        } else {
            // The marker is how a reader recognises the sealed form. The two checks after it make
            // sure that the typed text is readable neither in this value nor anywhere else in the
            // file.
            QVERIFY2(stored.startsWith(kProtectedSecretMarker), qPrintable(stored));
            QVERIFY(!stored.contains(expected));
            QVERIFY(!app.ReadFile(QStringLiteral("SysSet.ini")).contains(expected.toUtf8()));
        }
        TServerLinkSettings l = ReadServerLink(ini, app.path());
        // The key decides which field holds the result; both kinds of password go through the same
        // writing and reading.
        QCOMPARE(key == QStringLiteral("PWD") ? l.PWD : l.WanPsw, expected);
        QCOMPARE(ReadServerPassword(ini, app.path(), key), std::optional<QString>(expected));
        // The other keys of the section are untouched.
        QCOMPARE(l.LoginNetName, QStringLiteral("sa"));
        QCOMPARE(l.ServerIP, QStringLiteral("127.0.0.1"));
    }

    // Values without a marker are read as Base64 of GBK bytes, not of UTF-8. Files written in that
    // form must go on opening, so this path has to stay beside the sealed one.
    void legacyStoredForm_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Base64 of ASCII") << "c2VjcmV0" << "secret";
        QTest::newRow("Base64 of GBK bytes") << "w9zC6w==" << "密码";
        QTest::newRow("padded with blanks") << "  c2E=  " << "sa";
        QTest::newRow("empty value") << "" << "";
    }
    void legacyStoredForm()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        testing_support::TempAppFolder app;
        // The same text goes under both keys, so one row covers both password fields.
        app.WriteFile(QStringLiteral("SysSet.ini"),
                      ("[Servercfg]\nPWD=" + stored + "\nWanPsw=" + stored + "\n").toUtf8());
        TServerLinkSettings l = ReadServerLink(SettingsFilePath(app.path()), app.path());
        QCOMPARE(l.PWD, expected);
        QCOMPARE(l.WanPsw, expected);
        // Called directly with the row's text, blanks included, so the trimming cannot be left to
        // the INI reader alone.
        QCOMPARE(UnprotectSecret(app.path(), stored), expected);
        QVERIFY(!QFile::exists(SecretKeyFile(app.path()))); // reading never makes a key
    }

    // The listing login's password, kept unsealed: stored as the older
    // installations stored it wherever GBK holds the text, and read back as
    // typed, Chinese and characters beyond GBK too.
    void unsealedListingPassword_data()
    {
        QTest::addColumn<QString>("typed");
        // For the marked form only the marker is checked, along with the absence of the plain
        // text, and not the exact value.
        QTest::addColumn<QString>("stored"); // empty: the marked UTF-8 form
        QTest::addColumn<QString>("expected");
        QTest::newRow("ASCII") << " list pw " << "bGlzdCBwdw==" << "list pw";
        QTest::newRow("Chinese") << "密码" << "w9zC6w==" << "密码";
        QTest::newRow("beyond GBK") << QStringLiteral("钥匙\U0001F511") << "" << QStringLiteral("钥匙\U0001F511");
    }
    void unsealedListingPassword()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        testing_support::TempAppFolder app;
        const QString ini = SettingsFilePath(app.path());
        WriteFirstRunSettings(ini, app.path());
        // The listing login shares the PWD key with the server password, but this call is not
        // given the application folder and must leave no key file behind.
        WriteListingLogin(ini, QStringLiteral("lister"), typed);
        const QString kept = TIniFile(ini).ReadString(kSecServercfg, QStringLiteral("PWD"), QString());
        if (stored.isEmpty())
            QVERIFY2(kept.startsWith(kUnsealedUtf8Marker) && !kept.contains(expected), qPrintable(kept));
        else
            QCOMPARE(kept, stored);
        // ReadServerLink gets no hint about the form: it has to tell marked UTF-8, plain Base64
        // and sealed values apart from the stored text itself.
        QCOMPARE(ReadServerLink(ini, app.path()).PWD, expected);
        QVERIFY(!QFile::exists(SecretKeyFile(app.path())));
    }

    void protectedForm()
    {
        testing_support::TempAppFolder app;
        // Nothing to seal means no marker and no key file; the key is made with the first
        // non-empty secret.
        QCOMPARE(ProtectSecret(app.path(), QString()), QString());
        QVERIFY(!QFile::exists(SecretKeyFile(app.path())));

        const QString a = ProtectSecret(app.path(), QStringLiteral("pw"));
        const QByteArray key = app.ReadFile(QStringLiteral("SysSet.key"));
        // The key file holds exactly 32 raw bytes, without a line end or header.
        QCOMPARE(key.size(), 32);
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(SecretKeyFile(app.path())).constData(), &st) == 0);
        // The mask removes the file type bits that st_mode also carries, leaving only the
        // permissions.
        QCOMPARE(st.st_mode & 0777, mode_t(0600)); // the owner's alone, as SysSet.ini
        const QString b = ProtectSecret(app.path(), QStringLiteral("pw"));
        // Making a new key here would leave a, sealed with the first one, impossible to open.
        QCOMPARE(app.ReadFile(QStringLiteral("SysSet.key")), key); // the key is made once
        QVERIFY(a != b);                                             // a fresh nonce each time
        // The result becomes a value in an INI file, where a line break would cut it off.
        QVERIFY(!a.contains(u'\n') && !a.contains(u'\r'));
        QCOMPARE(UnprotectSecret(app.path(), a), QStringLiteral("pw"));
        QCOMPARE(UnprotectSecret(app.path(), b), QStringLiteral("pw"));

        // Blocks that do not open read as the empty password.
        testing_support::TempAppFolder other;
        QCOMPARE(UnprotectSecret(other.path(), a), QString()); // no key there
        // Called only for its side effect: it gives the second folder a key of its own, so the
        // next line tests a wrong key and not a missing one.
        ProtectSecret(other.path(), QStringLiteral("x"));
        QCOMPARE(UnprotectSecret(other.path(), a), QString()); // another installation's key
        QString damaged = a;
        // Ensures that the text really changes: 'A' becomes 'B' and any other character becomes
        // 'A'.
        damaged[damaged.size() - 3] = damaged[damaged.size() - 3] == u'A' ? u'B' : u'A';
        QCOMPARE(UnprotectSecret(app.path(), damaged), QString());
        // Text that has the marker but is too short or is not Base64 must also end in an empty
        // result; an exception here would fail the test.
        QCOMPARE(UnprotectSecret(app.path(), kProtectedSecretMarker + QStringLiteral("AAAA")), QString());
        QCOMPARE(UnprotectSecret(app.path(), kProtectedSecretMarker + QStringLiteral("not base64!")), QString());
    }

    // A regular file stands where the folder should be, so nothing can be created beneath it.
    // Unlike a permission bit this stops root as well, so no switch to unprivileged access is
    // needed.
    void keyFileCannotBeMade()
    {
        testing_support::TempAppFolder app;
        app.WriteFile(QStringLiteral("plain"), "x");
        const QString folder = app.file(QStringLiteral("plain/"));
        try {
            ProtectSecret(folder, QStringLiteral("pw"));
            // Reached only if the call returns normally. An exception of another type is not
            // caught here and fails the test too.
            QFAIL("no error raised");
        } catch (const EFileWriteError& e) {
            // The message has to name the key file's path, so that the user can see which file
            // could not be written.
            QVERIFY2(e.Message().contains(SecretKeyFile(folder)), qPrintable(e.Message()));
        }
    }
};

JXC_TEST(SettingsTest)

} // namespace tst_SettingsTest
#include "tst_SettingsTest.moc"
