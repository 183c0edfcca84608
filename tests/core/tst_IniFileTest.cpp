/*
 * Checks TIniFile against real files in a temporary folder: what it reads from given bytes, and
 * which bytes a write leaves behind. The reading tests write a file, open it and compare the
 * answer with a default that marks "not found". The writing tests change values through the object
 * and then compare the file's content, often the whole of it, so a lost comment, a moved line or a
 * changed line break shows. Several tests open a second object on the same path, to prove that a
 * value came from the disk and not from memory. The last test takes away the right to write and
 * checks that the failure is raised and the old value remains.
 */
#include "core/IniFile.h"
#include "support/Fixtures.h"
#include "support/TestRegistry.h"

#include <QFile>
#include <QScopeGuard>
#include <QTest>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>
#include "support/UnprivilegedFiles.h"

namespace tst_IniFileTest {

namespace {

using testing_support::UnprivilegedFiles;

} // namespace

// The tests share no state: each makes its own TempAppFolder, so they can run in any order or
// alone. A function ending in _data fills the table for the test of the same name, which Qt Test
// then runs once per row.
class IniFileTest : public QObject {
    Q_OBJECT

private:
    // Only builds the path and creates nothing, so missingFileReadsDefaults can use it to check
    // that no file has appeared.
    QString ini(testing_support::TempAppFolder& app) { return app.file(QStringLiteral("test.ini")); }

private Q_SLOTS:
    // The test passes "def" as the default, so a row that expects "def" says the key must not be
    // found.
    void readString_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        QTest::newRow("missing key reads the default") << QByteArray("[A]\nx=1\n") << "A" << "y" << "def";
        QTest::newRow("missing section reads the default") << QByteArray("[A]\nx=1\n") << "B" << "x" << "def";
        QTest::newRow("empty value reads empty, not the default") << QByteArray("[A]\nx=\n") << "A" << "x" << "";
        QTest::newRow("names are case-insensitive")
            << QByteArray("[SysSet]\nFontSize=10\n") << "sysset" << "FONTSIZE" << "10";
        // Blanks go at the ends only: "  my key  =  v w  " gives the key "my key" and the value "v
        // w", with the inner blanks kept.
        QTest::newRow("blanks around names and value")
            << QByteArray("  [ A ]  \n  my key  =  v w  \n") << "a" << "MY KEY" << "v w";
        // The line is split at its first '=', so k=a=b is the key k with the value a=b.
        QTest::newRow("value holds '='") << QByteArray("[A]\nk=a=b\n") << "A" << "k" << "a=b";
        // K is the same name as k here, since case does not count, and the earlier line wins.
        QTest::newRow("first of two equal keys") << QByteArray("[A]\nk=1\nK=2\n") << "A" << "k" << "1";
        // Section A ends where [B] begins, so a lookup must not run on into the next section.
        QTest::newRow("key of another section is not found")
            << QByteArray("[A]\n[B]\nk=1\n") << "A" << "k" << "def";
        QTest::newRow("line before any section is no key") << QByteArray("k=1\n[A]\n") << "A" << "k" << "def";
        QTest::newRow("commented key is no key") << QByteArray("[A]\n;k=1\n") << "A" << "k" << "def";
        // The carriage return belongs to the line break; left on the value it would give "v\r" and
        // the row would fail.
        QTest::newRow("CRLF lines") << QByteArray("[A]\r\nk=v\r\nj=w\r\n") << "A" << "k" << "v";
        QTest::newRow("no final line break") << QByteArray("[A]\nk=v") << "A" << "k" << "v";
    }
    void readString()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        testing_support::TempAppFolder app;
        app.WriteFile(QStringLiteral("test.ini"), content);
        QCOMPARE(TIniFile(ini(app)).ReadString(section, key, QStringLiteral("def")), expected);
    }

    void missingFileReadsDefaults()
    {
        testing_support::TempAppFolder app;
        TIniFile f(ini(app));
        QCOMPARE(f.ReadString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("def")), QStringLiteral("def"));
        QCOMPARE(f.ReadInteger(QStringLiteral("A"), QStringLiteral("k"), 7), 7);
        QVERIFY(!f.SectionExists(QStringLiteral("A")));
        QVERIFY(f.ReadSections().isEmpty());
        // Deleting from a file that does not exist must pass quietly and must not create it, which
        // the last check proves.
        f.DeleteKey(QStringLiteral("A"), QStringLiteral("k"));
        f.EraseSection(QStringLiteral("A"));
        QVERIFY(!QFile::exists(ini(app))); // nothing to delete writes nothing
    }

    // The test passes -99 as the default. None of the texts stands for -99, so that result can
    // only mean the text was refused as a number.
    void readInteger_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("expected");

        QTest::newRow("decimal") << "12" << 12;
        QTest::newRow("negative") << "-7" << -7;
        QTest::newRow("plus sign") << "+5" << 5;
        QTest::newRow("surrounding blanks") << "   42  " << 42;
        QTest::newRow("hex 0x") << "0x1F" << 31;
        QTest::newRow("hex $") << "$10" << 16;
        // Hexadecimal is taken as 32 bits in two's complement, so eight F digits are -1 and not an
        // overflow.
        QTest::newRow("hex all bits") << "$FFFFFFFF" << -1;
        QTest::newRow("negative hex") << "-0x10" << -16;
        // $80000000 is already the smallest int, and negating it in 32 bits gives the same value
        // again. The expected value is written as -2147483647 - 1 because the literal 2147483648
        // does not fit an int.
        QTest::newRow("negative hex of the smallest") << "-$80000000" << int(-2147483647 - 1);
        // All bits set is -1, and the minus sign in front turns it into 1.
        QTest::newRow("negative hex of all bits") << "-$FFFFFFFF" << 1;
        QTest::newRow("largest") << "2147483647" << 2147483647;
        QTest::newRow("smallest") << "-2147483648" << int(-2147483647 - 1);
        QTest::newRow("digits then letters") << "12abc" << -99;
        QTest::newRow("letters") << "abc" << -99;
        QTest::newRow("empty") << "" << -99;
        QTest::newRow("decimal point") << "1.5" << -99;
        QTest::newRow("inner blank") << "1 2" << -99;
        QTest::newRow("sign only") << "-" << -99;
        // One more than the largest int. Decimal text does not wrap round as the hexadecimal rows
        // do, so the default comes back.
        QTest::newRow("out of range") << "2147483648" << -99;
        QTest::newRow("far out of range") << "99999999999999999999" << -99;
    }
    void readInteger()
    {
        QFETCH(QString, value);
        QFETCH(int, expected);
        testing_support::TempAppFolder app;
        // The text goes into the file as it stands, so the row with surrounding blanks really
        // writes "k=   42  ".
        app.WriteFile(QStringLiteral("test.ini"), "[A]\nk=" + value.toUtf8() + "\n");
        QCOMPARE(TIniFile(ini(app)).ReadInteger(QStringLiteral("A"), QStringLiteral("k"), -99), expected);
    }

    void encodings_data()
    {
        QTest::addColumn<QByteArray>("content");

        // [设置] 经手人=经手人 in each encoding.
        const QByteArray gbkSection("\xC9\xE8\xD6\xC3");
        // Spelled as bytes because the text literals in this source are UTF-8, as the fromUtf8
        // calls below rely on.
        const QByteArray gbkText("\xBE\xAD\xCA\xD6\xC8\xCB");
        QTest::newRow("GBK from a Windows installation")
            << QByteArray("[" + gbkSection + "]\r\nk=" + gbkText + "\r\n");
        QTest::newRow("UTF-8") << QString::fromUtf8("[设置]\nk=经手人\n").toUtf8();
        QTest::newRow("UTF-8 with byte-order mark") << QByteArray("\xEF\xBB\xBF" + QString::fromUtf8("[设置]\nk=经手人\n").toUtf8());
        QTest::newRow("UTF-8 with three byte-order marks")
            << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF" + QString::fromUtf8("[设置]\nk=经手人\n").toUtf8());
        const QString text = QStringLiteral("[设置]\r\nk=经手人\r\n");
        // The mark FF FE announces little-endian order, so the loop adds the low byte first: '['
        // (U+005B) becomes 5B 00 and 设 (U+8BBE) becomes BE 8B. The bytes are appended one by one
        // because a literal with zero bytes would be cut at the first zero.
        QByteArray utf16("\xFF\xFE");
        for (QChar c : text) {
            utf16 += char(c.unicode() & 0xFF);
            utf16 += char(c.unicode() >> 8);
        }
        QTest::newRow("UTF-16 with byte-order mark") << utf16;
    }
    // Each row holds the same section and key, so one expected text serves all encodings. The
    // write that follows must convert the old lines too, not just add the new one in UTF-8.
    void encodings()
    {
        QFETCH(QByteArray, content);
        testing_support::TempAppFolder app;
        app.WriteFile(QStringLiteral("test.ini"), content);
        TIniFile f(ini(app));
        QCOMPARE(f.ReadString(QStringLiteral("设置"), QStringLiteral("k"), QString()), QStringLiteral("经手人"));

        // A write stores the whole file as UTF-8.
        f.WriteString(QStringLiteral("设置"), QStringLiteral("j"), QStringLiteral("仓库"));
        QByteArray bytes = app.ReadFile(QStringLiteral("test.ini"));
        QVERIFY(bytes.contains(QStringLiteral("[设置]").toUtf8()));
        QVERIFY(bytes.contains(QStringLiteral("k=经手人").toUtf8()));
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF") && !bytes.startsWith("\xFF\xFE"));
        // A new object has to decode the file from its bytes, so this also proves that the
        // converted file is recognised as UTF-8.
        QCOMPARE(TIniFile(ini(app)).ReadString(QStringLiteral("设置"), QStringLiteral("j"), QString()),
                 QStringLiteral("仓库"));
    }

    // Marks before the first line hide no section: both sections of the
    // file read, and a write to the first is read back from the first.
    void marksBeforeTheFirstSection()
    {
        testing_support::TempAppFolder app;
        // Three marks stand before a section with an empty name, and a second section of the same
        // empty name follows without a final line break.
        app.WriteFile(QStringLiteral("test.ini"), QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF[]\n[]"));
        TIniFile f(ini(app));
        // Sections of equal name are listed separately. If a mark stayed on the first line, that
        // line would not begin with '[' and only one name would come back.
        QCOMPARE(f.ReadSections(), (QStringList{QString(), QString()}));
        f.WriteString(QString(), QStringLiteral("k"), QStringLiteral("1"));
        // The key lands under the first of the two equal sections, the marks are gone, and the
        // last line has gained its line break.
        QCOMPARE(app.ReadFile(QStringLiteral("test.ini")), QByteArray("[]\nk=1\n[]\n"));
        QCOMPARE(TIniFile(ini(app)).ReadString(QString(), QStringLiteral("k"), QString()), QStringLiteral("1"));
    }

    // Half a surrogate pair in a damaged UTF-16 file reads as U+FFFD, so that
    // the key listed can be written and found again once the file is UTF-8.
    void loneSurrogateInUtf16()
    {
        // U+DC33 is the second half of a pair with no first half before it. UTF-8 has no form for
        // it, so a key kept that way in memory would not match the one read back after a write.
        const QString text = QStringLiteral("[A]\nk") + QChar(0xDC33) + QStringLiteral("=1\nj=2\n");
        QByteArray utf16("\xFF\xFE");
        for (QChar c : text) {
            utf16 += char(c.unicode() & 0xFF);
            utf16 += char(c.unicode() >> 8);
        }
        testing_support::TempAppFolder app;
        app.WriteFile(QStringLiteral("test.ini"), utf16);
        TIniFile f(ini(app));
        const QString key = f.ReadSection(QStringLiteral("A")).first();
        QCOMPARE(key, QStringLiteral("k") + QChar(QChar::ReplacementCharacter));
        f.WriteString(QStringLiteral("A"), key, QStringLiteral("3"));
        TIniFile again(ini(app));
        // Still two keys in the old order: the write replaced the value of the damaged key and did
        // not add a second one.
        QCOMPARE(again.ReadSection(QStringLiteral("A")), (QStringList{key, QStringLiteral("j")}));
        QCOMPARE(again.ReadString(QStringLiteral("A"), key, QString()), QStringLiteral("3"));
    }

    void writesKeepOrderAndComments()
    {
        testing_support::TempAppFolder app;
        app.WriteFile(QStringLiteral("test.ini"), QStringLiteral("; 安装时生成\r\n"
                                                                "[SysSet]\r\n"
                                                                "FontSize = 8\r\n"
                                                                "; 字体大小\r\n"
                                                                "a line of no key\r\n"
                                                                "\r\n"
                                                                "[FloatSet]\r\n"
                                                                "PriceSet=0.00\r\n")
                                                      .toUtf8());
        // The writes build on one another in a file with CRLF breaks. The comparison at the end
        // covers the whole text, so lines that no write names are checked as well.
        TIniFile f(ini(app));
        // "FontSize = 8" becomes "FontSize=10": the name keeps the file's letter case although the
        // call spells it differently, and the blanks around '=' go.
        f.WriteInteger(QStringLiteral("sysset"), QStringLiteral("fontsize"), 10); // in place, its own spelling
        // The new key goes after the last line with text in its section and before the blank line,
        // so the gap before [FloatSet] stays.
        f.WriteString(QStringLiteral("SYSSET"), QStringLiteral("IME"), QStringLiteral("fcitx")); // end of its section
        f.WriteString(QStringLiteral("Servercfg"), QStringLiteral("ServerIP"), QStringLiteral("10.0.0.1")); // new section
        // Must find the section that the write before it created; otherwise [Servercfg] would
        // stand in the file twice.
        f.WriteInteger(QStringLiteral("Servercfg"), QStringLiteral("LinkFlag"), 2);
        f.WriteString(QStringLiteral("FloatSet"), QStringLiteral("PriceSet"), QStringLiteral("0.0000"));
        QCOMPARE(QString::fromUtf8(app.ReadFile(QStringLiteral("test.ini"))),
                 QStringLiteral("; 安装时生成\r\n"
                                "[SysSet]\r\n"
                                "FontSize=10\r\n"
                                "; 字体大小\r\n"
                                "a line of no key\r\n"
                                "IME=fcitx\r\n"
                                "\r\n"
                                "[FloatSet]\r\n"
                                "PriceSet=0.0000\r\n"
                                "[Servercfg]\r\n"
                                "ServerIP=10.0.0.1\r\n"
                                "LinkFlag=2\r\n"));
    }

    // A settings file may hold a server login: whatever mode the file had
    // (older versions left it readable by all) or the process's umask, it
    // is written back as the owner's alone.
    void writtenForTheOwnerOnly()
    {
        testing_support::TempAppFolder app;
        // With this mask a file created in the usual way with 0666 would come out as 0644,
        // readable by others, so the 0600 below must be the class's own doing.
        const mode_t savedMask = ::umask(022);
        // The mask belongs to the whole process, and a failed QCOMPARE returns early, so the guard
        // puts it back on every path.
        const auto restore = qScopeGuard([&] { ::umask(savedMask); });
        const QByteArray path = QFile::encodeName(ini(app));
        const auto mode = [&] {
            struct stat st {};
            // A failed stat gives 07777, which no mode masked with 0777 can equal, so a missing
            // file fails the comparison.
            return ::stat(path.constData(), &st) == 0 ? st.st_mode & 0777 : mode_t(07777);
        };
        TIniFile(ini(app)).WriteString(QStringLiteral("Servercfg"), QStringLiteral("PWD"), QStringLiteral("x"));
        QCOMPARE(mode(), mode_t(0600));
        // The first write created the file; this opens an existing one to others, so the second
        // write has to narrow the mode again.
        QVERIFY(::chmod(path.constData(), 0644) == 0);
        TIniFile(ini(app)).WriteString(QStringLiteral("Servercfg"), QStringLiteral("PWD"), QStringLiteral("y"));
        QCOMPARE(mode(), mode_t(0600));
    }

    void deleteKeyAndEraseSection()
    {
        testing_support::TempAppFolder app;
        // "; about B" stands before the [B] line and so belongs to section A; it must outlive the
        // erasing of B, while "; inside B" goes with it.
        app.WriteFile(QStringLiteral("test.ini"), "[A]\nk=1\n; about B\nj=2\n[B]\n; inside B\nx=1\n[C]\ny=2\n");
        TIniFile f(ini(app));
        f.DeleteKey(QStringLiteral("a"), QStringLiteral("K"));
        f.EraseSection(QStringLiteral("b"));
        QCOMPARE(app.ReadFile(QStringLiteral("test.ini")), QByteArray("[A]\n; about B\nj=2\n[C]\ny=2\n"));
        QVERIFY(!f.ValueExists(QStringLiteral("A"), QStringLiteral("k")));
        QVERIFY(!f.SectionExists(QStringLiteral("B")));
    }

    void sectionsAndKeysListed()
    {
        testing_support::TempAppFolder app;
        app.WriteFile(QStringLiteral("test.ini"),
                      "[DBGridParams]\nColumn0 = SpCode \n;Column1=hidden\nColumn1=\nnot a key\n[FormXY]\nW=800\n");
        TIniFile f(ini(app));
        QCOMPARE(f.ReadSections(), (QStringList{QStringLiteral("DBGridParams"), QStringLiteral("FormXY")}));
        QCOMPARE(f.ReadSection(QStringLiteral("dbgridparams")),
                 (QStringList{QStringLiteral("Column0"), QStringLiteral("Column1")}));
        // The pairs come back rebuilt as name=value, so "Column0 = SpCode " loses its blanks, and
        // a key with an empty value keeps its '='.
        QCOMPARE(f.ReadSectionValues(QStringLiteral("DBGridParams")),
                 (QStringList{QStringLiteral("Column0=SpCode"), QStringLiteral("Column1=")}));
        QVERIFY(f.SectionExists(QStringLiteral("formxy")));
        QVERIFY(f.ValueExists(QStringLiteral("DBGRIDPARAMS"), QStringLiteral("column1"))); // empty value exists
        QVERIFY(!f.ValueExists(QStringLiteral("FormXY"), QStringLiteral("Column0")));
        QVERIFY(f.ReadSection(QStringLiteral("none")).isEmpty());
    }

    void writesReachOtherReadersAtOnce()
    {
        testing_support::TempAppFolder app;
        TIniFile a(ini(app));
        TIniFile b(ini(app));
        // Read while no file exists yet, so that an object which remembered "nothing there" would
        // be caught by the second read below.
        QCOMPARE(a.ReadString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("none")), QStringLiteral("none"));
        b.WriteString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("1"));
        QCOMPARE(app.ReadFile(QStringLiteral("test.ini")), QByteArray("[A]\nk=1\n"));
        QCOMPARE(a.ReadString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("none")), QStringLiteral("1"));

        // A change made by someone else is seen, and kept by the next write.
        app.WriteFile(QStringLiteral("test.ini"), "[A]\nk=2\nj=3\n");
        QCOMPARE(a.ReadInteger(QStringLiteral("A"), QStringLiteral("k"), 0), 2);
        // b last wrote when the file held only k=1. It has to read the file again before adding n,
        // or j=3 would be lost.
        b.WriteString(QStringLiteral("A"), QStringLiteral("n"), QStringLiteral("4"));
        QCOMPARE(app.ReadFile(QStringLiteral("test.ini")), QByteArray("[A]\nk=2\nj=3\nn=4\n"));
    }

    void lineBreaksCannotSplitAValue()
    {
        testing_support::TempAppFolder app;
        TIniFile f(ini(app));
        // A CRLF pair counts as one break and becomes one blank, so the value reads "one two
        // three" with no double blank.
        f.WriteString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("one\r\ntwo\nthree"));
        f.WriteString(QStringLiteral("A"), QStringLiteral("j"), QStringLiteral("x"));
        QCOMPARE(f.ReadString(QStringLiteral("A"), QStringLiteral("k"), QString()), QStringLiteral("one two three"));
        QCOMPARE(f.ReadSection(QStringLiteral("A")), (QStringList{QStringLiteral("k"), QStringLiteral("j")}));
    }

    void batchedWritesReachDiskTogether()
    {
        testing_support::TempAppFolder app;
        app.WriteFile(QStringLiteral("test.ini"), "[A]\nk=1\n");
        TIniFile f(ini(app));
        f.BeginUpdate();
        f.WriteString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"));
        f.WriteString(QStringLiteral("B"), QStringLiteral("j"), QStringLiteral("3"));
        // Between BeginUpdate and EndUpdate the object answers with its pending values while the
        // file still holds the old text.
        QCOMPARE(f.ReadString(QStringLiteral("A"), QStringLiteral("k"), QString()), QStringLiteral("2"));
        QCOMPARE(app.ReadFile(QStringLiteral("test.ini")), QByteArray("[A]\nk=1\n"));
        f.EndUpdate();
        QCOMPARE(app.ReadFile(QStringLiteral("test.ini")), QByteArray("[A]\nk=2\n[B]\nj=3\n"));
    }

    void writeFailureIsReported_data()
    {
        // Both cases make the write fail, but only the read-only folder holds a readable file with
        // an old value.
        QTest::addColumn<bool>("readOnlyFolder"); // else the folder's place holds a file
        QTest::newRow("read-only folder") << true;
        QTest::newRow("folder is a file") << false;
    }
    void writeFailureIsReported()
    {
        QFETCH(bool, readOnlyFolder);
        testing_support::TempAppFolder app;
        // Others may enter the temporary folder, so that the unprivileged
        // check below reaches the file.
        QVERIFY(::chmod(QFile::encodeName(app.path()).constData(), 0755) == 0);
        QString path;
        // Worked out for both cases because the guard below uses it. In the other case the folder
        // does not exist, and the guard's chmod simply fails.
        const QByteArray ro = QFile::encodeName(app.file(QStringLiteral("ro")));
        if (readOnlyFolder) {
            app.WriteFile(QStringLiteral("ro/test.ini"), "[A]\nk=1\n");
            path = app.file(QStringLiteral("ro/test.ini"));
            // Takes the write permission from the folder, not from the file in it.
            QVERIFY(::chmod(ro.constData(), 0555) == 0);
        } else {
            app.WriteFile(QStringLiteral("plain"), "x");
            // "plain" is a file, so no path beneath it can be opened, whatever the user's rights.
            path = app.file(QStringLiteral("plain/test.ini"));
        }
        // Declared after app and so run before app is destroyed: the folder is writable again by
        // the time the temporary files are removed.
        auto restore = qScopeGuard([&] { ::chmod(ro.constData(), 0755); });
        {
            // Root passes the permission checks, so the failure would not occur for it. The inner
            // block ends this state before the last read and before the guard's chmod.
            UnprivilegedFiles unprivileged;
            if (!unprivileged.active())
                QSKIP("cannot check file permissions as an unprivileged user here");
            TIniFile f(path);
            // Without this flag a write that quietly did nothing would pass, since the checks on
            // the message run only inside the handler.
            bool raised = false;
            try {
                f.WriteString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"));
            } catch (const EFileWriteError& e) {
                raised = true;
                QVERIFY2(e.Message().contains(path), qPrintable(e.Message()));
                QVERIFY(e.Message().contains(QStringLiteral("无法写入文件")));
            }
            QVERIFY(raised);
            // The value that was not written does not read as stored.
            QCOMPARE(f.ReadString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("none")),
                     QString::fromLatin1(readOnlyFolder ? "1" : "none"));
        }
        // The file itself must be whole and unchanged after the failed write, not emptied or half
        // written.
        if (readOnlyFolder)
            QCOMPARE(app.ReadFile(QStringLiteral("ro/test.ini")), QByteArray("[A]\nk=1\n"));
    }
};

JXC_TEST(IniFileTest)

} // namespace tst_IniFileTest
#include "tst_IniFileTest.moc"
