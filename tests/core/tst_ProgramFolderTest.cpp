/*
 * Checks where the program keeps its data and how that folder is filled from the installed
 * templates. ChooseProgramFolder() picks the folder and, where it has to be filled, names the
 * template folder; PrepareProgramFolder() then copies and is called again at every simulated
 * start. All state is in files below a temporary directory, and an upgrade is played by writing
 * the templates again with a new version and preparing once more. File contents are short texts
 * that tell whether a file is a template, and of which version, or the user's own.
 */
#include "core/IniFile.h"
#include "core/ProgramFolder.h"
#include "support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace tst_ProgramFolderTest {

using namespace Qt::StringLiterals;

namespace {

// Creates missing parent folders and replaces what the file held. If opening fails, QVERIFY2
// records the failure but leaves just this helper, so the calling test runs on.
void put(const QString& file, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(file).path());
    QFile f(file);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(file));
    f.write(bytes);
}

// A file that cannot be opened yields a marker text, which keeps it apart from an empty file and
// shows up readably in a failed comparison.
QByteArray get(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// An installed program in `root`: usr/bin (the executable's folder) and the
// templates in usr/share/jxc, each file holding `version`.
struct TInstalled {
    QString root;
    QString bin() const { return root + u"/usr/bin"_s; }
    // Ends in a slash, unlike bin(), because relative file names are appended to it directly.
    QString templates() const { return root + u"/usr/share/jxc/"_s; }
    // Content is the relative name plus the version, such as "Install.ini 1", so a file copied to
    // the wrong place is noticed as well as a stale one. A second call overwrites the same files,
    // which is how the tests upgrade.
    void install(const QByteArray& version) const
    {
        QDir().mkpath(bin());
        for (const QString& rel : {u"data/qvSale.MDB"_s, u"data/默认账套.MDB"_s, u"data/MultiDB.MDB"_s, u"Install.ini"_s,
                                   u"Reports/收款单.jxr"_s, u"Excel/职员模板.xlsx"_s})
            put(templates() + rel, rel.toUtf8() + ' ' + version);
    }
};

} // namespace

class ProgramFolderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void choice_data();
    void choice();
    void firstStartFillsTheFolderAndLaterStartsKeepTheUsersFiles();
    void upgradeRefreshesOnlyUnchangedTemplates_data();
    void upgradeRefreshesOnlyUnchangedTemplates();
};

void ProgramFolderTest::choice_data()
{
    QTest::addColumn<bool>("ownData");   // the executable's folder holds data/
    QTest::addColumn<bool>("installed"); // ../share/jxc holds the templates
    QTest::addColumn<QString>("xdg");    // XDG_DATA_HOME; "@" stands for the temporary root
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("filled");

    QTest::newRow("build folder") << true << false << u"@/xdg"_s << u"@/usr/bin/"_s << false;
    // A data folder beside the executable wins even when templates are installed, and then nothing
    // is to be filled.
    QTest::newRow("build folder beside templates") << true << true << u"@/xdg"_s << u"@/usr/bin/"_s << false;
    QTest::newRow("installed, XDG_DATA_HOME set") << false << true << u"@/xdg"_s << u"@/xdg/jxc/"_s << true;
    // The slash at the end must not be doubled: the result equals that of the row above.
    QTest::newRow("installed, XDG_DATA_HOME with slash") << false << true << u"@/xdg/"_s << u"@/xdg/jxc/"_s << true;
    QTest::newRow("installed, XDG_DATA_HOME empty") << false << true << QString() << u"@/home/.local/share/jxc/"_s << true;
    // A relative path counts as not set. It has no "@" to replace, so it reaches the function as
    // plain "xdg" and the folder under home is expected, as for the empty value.
    QTest::newRow("installed, XDG_DATA_HOME relative") << false << true << u"xdg"_s << u"@/home/.local/share/jxc/"_s
                                                       << true;
    // With no data and no templates the executable's folder is the fallback.
    QTest::newRow("neither") << false << false << u"@/xdg"_s << u"@/usr/bin/"_s << false;
}

void ProgramFolderTest::choice()
{
    QFETCH(bool, ownData);
    QFETCH(bool, installed);
    QFETCH(QString, xdg);
    QFETCH(QString, expected);
    QFETCH(bool, filled);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const TInstalled inst{tmp.path()};
    // Needed for the rows without an installation, where nothing else creates the executable's
    // folder.
    QDir().mkpath(inst.bin());
    if (ownData)
        QDir().mkpath(inst.bin() + u"/data"_s);
    if (installed)
        inst.install("1");
    xdg.replace(u'@', tmp.path());
    expected.replace(u'@', tmp.path());

    // The XDG value and the home folder are passed as arguments, so the expected paths stay inside
    // the temporary root.
    const TProgramFolderChoice c = ChooseProgramFolder(inst.bin(), xdg, tmp.path() + u"/home"_s);
    QCOMPARE(c.folder, expected);
    // An empty template path means that there is nothing to copy from; the second test passes this
    // field on to PrepareProgramFolder().
    QCOMPARE(c.templates, filled ? inst.templates() : QString());
}

void ProgramFolderTest::firstStartFillsTheFolderAndLaterStartsKeepTheUsersFiles()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const TInstalled inst{tmp.path()};
    inst.install("1");
    const TProgramFolderChoice c = ChooseProgramFolder(inst.bin(), QString(), tmp.path() + u"/home"_s);
    const QString f = c.folder;
    // Choosing creates nothing; the folder comes into being with the first PrepareProgramFolder()
    // call.
    QVERIFY(!QFileInfo::exists(f));

    PrepareProgramFolder(c.templates, f);
    // Masks out the read bits for group and others and demands that both are off, as the folder
    // holds the user's accounts.
    QCOMPARE(QFileInfo(f).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    // GridDB and Backup have no file among the templates, so copying alone would not create them.
    for (const char* sub : {"data", "Reports", "Excel", "GridDB", "Backup"})
        QVERIFY2(QFileInfo(f + QString::fromLatin1(sub)).isDir(), sub);
    QCOMPARE(get(f + u"data/默认账套.MDB"_s), "data/默认账套.MDB 1");
    QCOMPARE(get(f + u"Reports/收款单.jxr"_s), "Reports/收款单.jxr 1");
    QCOMPARE(get(f + u"Install.ini"_s), "Install.ini 1");
    QVERIFY(!QFileInfo::exists(f + u"SysSet.ini"_s)); // the program writes its own at the start

    // The user works: settings, an account set changed and one added, a
    // report of their own, a template deleted.
    put(f + u"SysSet.ini"_s, "[SysSet]\nDBType=326\nFontSize=12\n");
    put(f + u"data/默认账套.MDB"_s, "purchases");
    put(f + u"data/分店.MDB"_s, "branch");
    put(f + u"data/MultiDB.MDB"_s, "two account sets");
    put(f + u"Reports/收款单.jxr"_s, "my layout");
    QFile::remove(f + u"Excel/职员模板.xlsx"_s);

    // Same templates as before, so any difference from what was written above would be the work of
    // this second start.
    PrepareProgramFolder(c.templates, f);
    QCOMPARE(get(f + u"SysSet.ini"_s), "[SysSet]\nDBType=326\nFontSize=12\n");
    QCOMPARE(get(f + u"data/默认账套.MDB"_s), "purchases");
    QCOMPARE(get(f + u"data/分店.MDB"_s), "branch");
    QCOMPARE(get(f + u"data/MultiDB.MDB"_s), "two account sets");
    QCOMPARE(get(f + u"Reports/收款单.jxr"_s), "my layout");
    QCOMPARE(get(f + u"Excel/职员模板.xlsx"_s), "Excel/职员模板.xlsx 1"); // a missing template comes back
}

void ProgramFolderTest::upgradeRefreshesOnlyUnchangedTemplates_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("userCopy"); // empty: left as installed
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("unchanged report") << u"Reports/收款单.jxr"_s << QByteArray() << QByteArray("Reports/收款单.jxr 2");
    QTest::newRow("unchanged import template") << u"Excel/职员模板.xlsx"_s << QByteArray()
                                               << QByteArray("Excel/职员模板.xlsx 2");
    // This file is refreshed although it lies in data/, where the account set and the account-set
    // list are kept. The rule therefore goes by file, not by folder.
    QTest::newRow("unchanged account-set template") << u"data/qvSale.MDB"_s << QByteArray()
                                                    << QByteArray("data/qvSale.MDB 2");
    QTest::newRow("changed report") << u"Reports/收款单.jxr"_s << QByteArray("mine") << QByteArray("mine");
    QTest::newRow("changed import template") << u"Excel/职员模板.xlsx"_s << QByteArray("mine") << QByteArray("mine");
    // The user's copy already equals version 2, so the expected bytes are the same whether it is
    // kept or replaced.
    QTest::newRow("report changed to the new one") << u"Reports/收款单.jxr"_s << QByteArray("Reports/收款单.jxr 2")
                                                   << QByteArray("Reports/收款单.jxr 2");
    // This row and the two after it leave the copy untouched and still expect version 1: these
    // files are filled once and then belong to the user, changed or not.
    QTest::newRow("account set") << u"data/默认账套.MDB"_s << QByteArray() << QByteArray("data/默认账套.MDB 1");
    QTest::newRow("account-set list") << u"data/MultiDB.MDB"_s << QByteArray() << QByteArray("data/MultiDB.MDB 1");
    QTest::newRow("installation settings") << u"Install.ini"_s << QByteArray() << QByteArray("Install.ini 1");
}

void ProgramFolderTest::upgradeRefreshesOnlyUnchangedTemplates()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, userCopy);
    QFETCH(QByteArray, expected);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const TInstalled inst{tmp.path()};
    inst.install("1");
    const QString f = tmp.path() + u"/home/jxc/"_s;
    PrepareProgramFolder(inst.templates(), f);
    // Written between the two starts, after version 1 was laid down, so the next start meets a
    // file that differs from what it installed.
    if (!userCopy.isEmpty())
        put(f + file, userCopy);

    inst.install("2");
    PrepareProgramFolder(inst.templates(), f);
    QCOMPARE(get(f + file), expected);
    // A third start of the same installation changes nothing more.
    PrepareProgramFolder(inst.templates(), f);
    // Repeating a start must be harmless: the upgrade before it must not make a kept file look
    // replaceable.
    QCOMPARE(get(f + file), expected);

    // A template the user had before any was installed is theirs too.
    if (file.startsWith(u"Reports/"_s)) {
        // A fresh folder, where the hand-made file exists before the first preparation.
        const QString g = tmp.path() + u"/other/jxc/"_s;
        put(g + file, "copied by hand");
        PrepareProgramFolder(inst.templates(), g);
        // The further version is what makes the check sharp. If the first run had taken the hand
        // copy for an installed template, the next would see it as unchanged and replace it with
        // "Reports/收款单.jxr 3".
        inst.install("3");
        PrepareProgramFolder(inst.templates(), g);
        QCOMPARE(get(g + file), "copied by hand");
    }
}

JXC_TEST(ProgramFolderTest)

} // namespace tst_ProgramFolderTest
#include "tst_ProgramFolderTest.moc"
