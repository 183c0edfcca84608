/*
 * Pins down how text becomes a pinyin input code. GetIMCode() is tested with Unicode text and
 * GetIMCodeFromGbk() with raw GBK bytes, including sequences that no text produces. Below them
 * lies a table that maps a lead and trail byte to a syllable number, with 0 for no reading, and a
 * list that maps the number to its name. The last test walks that table over its whole byte range,
 * so an edit to either the table or the list shows up there even when the sample characters still
 * pass.
 */
#include "core/AnsiText.h"
#include "core/PinYin.h"
#include "support/TestRegistry.h"

#include <QTest>

namespace tst_PinyinTest {

using namespace Qt::StringLiterals;

class PinyinTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void codeOfText_data();
    void codeOfText();
    void codeOfBytes_data();
    void codeOfBytes();
    void syllableOfCharacter_data();
    void syllableOfCharacter();
    void tableShape();
};

void PinyinTest::codeOfText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("maxLen");
    QTest::addColumn<QString>("expected");

    const int callers = imMarkUnreadable;
    // Traced: 钢 gives G, 笔 gives B, the blank goes, a becomes A, the hyphen goes and 1 stays,
    // which makes GBA1.
    QTest::newRow("blank and hyphen dropped, letters upper-cased")
        << u"钢笔 a-1"_s << callers << 255 << u"GBA1"_s;
    QTest::newRow("initials") << u"中国"_s << callers << 255 << u"ZG"_s;
    QTest::newRow("full syllables") << u"中国"_s << int(imFullSyllables) << 255 << u"ZHONGGUO"_s;
    QTest::newRow("level-1 ends at zuo") << u"啊座"_s << int(imFullSyllables) << 255 << u"AZUO"_s;
    QTest::newRow("u-umlaut written v") << u"绿女"_s << int(imFullSyllables) << 255 << u"LVNV"_s;
    // Unlike the ASCII a in the first row, a full-width a is narrowed but not upper-cased.
    QTest::newRow("full-width small letter stays small") << u"ａ"_s << callers << 255 << u"a"_s;
    QTest::newRow("full-width digit and capital") << u"９Ｚ"_s << callers << 255 << u"9Z"_s;
    QTest::newRow("full-width punctuation dropped") << u"－"_s << callers << 255 << QString();
    QTest::newRow("full-width punctuation kept with flag 4")
        << u"－"_s << int(imKeepAllSingleByte) << 255 << u"-"_s;
    QTest::newRow("circled digit") << u"①号"_s << callers << 255 << u"1H"_s;
    // One symbol can give two characters: 20, 20 and 12 are joined to 202012.
    QTest::newRow("two-digit numbered symbols") << u"⒇⒛Ⅻ"_s << callers << 255 << u"202012"_s;
    QTest::newRow("small roman ten") << u"ⅹ"_s << callers << 255 << u"10"_s;
    QTest::newRow("omega") << u"Ω"_s << callers << 255 << u"O"_s;
    QTest::newRow("phi psi") << u"ΦΨ"_s << callers << 255 << u"PHPS"_s;
    QTest::newRow("small greek same as capital") << u"φψθ"_s << callers << 255 << u"PHPSTH"_s;
    // The same symbol with and without the marking flag: a question mark in this row, nothing in
    // the next.
    QTest::newRow("row A1 symbol marked") << u"、"_s << callers << 255 << u"?"_s;
    QTest::newRow("row A1 symbol dropped without flag 2") << u"、"_s << 0 << 255 << QString();
    // Keeping punctuation does not switch off upper-casing: a-b c becomes A-B C.
    QTest::newRow("ascii punctuation kept with flag 4")
        << u"a-b c"_s << (callers | imKeepAllSingleByte) << 255 << u"A-B C"_s;
    QTest::newRow("character outside GBK dropped") << u"한a"_s << callers << 255 << u"A"_s;
    // The limit counts characters of the code, not of the text. ZGRM is cut to ZGR here, and
    // ZHONGGUO to its first seven letters in the next row.
    QTest::newRow("cut to the maximum length") << u"中国人民"_s << callers << 3 << u"ZGR"_s;
    QTest::newRow("syllables cut mid-word") << u"中国"_s << int(imFullSyllables) << 7 << u"ZHONGGU"_s;
    QTest::newRow("zero length") << u"中国"_s << callers << 0 << QString();
    QTest::newRow("300 characters give 255 initials")
        << QString(300, QChar(0x4E2D)) << callers << 255 << QString(255, u'Z');
    // As a bit mask, -1 would have every flag set, yet the result must be empty; a negative value
    // is a case of its own.
    QTest::newRow("negative flags") << u"中国"_s << -1 << 255 << QString();
    QTest::newRow("empty") << QString() << callers << 255 << QString();
}

void PinyinTest::codeOfText()
{
    QFETCH(QString, text);
    QFETCH(int, flags);
    QFETCH(int, maxLen);
    QFETCH(QString, expected);
    QCOMPARE(GetIMCode(text, flags, maxLen), expected);
}

// Byte sequences that no text converts to: lone lead bytes, unassigned codes.
void PinyinTest::codeOfBytes_data()
{
    QTest::addColumn<QByteArray>("gbk");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("expected");

    QTest::newRow("lone trailing lead byte dropped") << QByteArray("AB\xB0") << 2 << u"AB"_s;
    // A kept lead byte comes out as the character with the same number, B0 as U+00B0.
    QTest::newRow("lone trailing lead byte kept with flag 4")
        << QByteArray("ab\xB0") << 4 << u"AB\u00B0"_s;
    // The literal is split because a hex escape takes all hex digits that follow, and "\xB01"
    // would be one oversized escape. The byte 1 (0x31) is too low for a trail byte, so B0 is
    // dropped alone and 1 is still read.
    QTest::newRow("lead byte before a low byte is single")
        << QByteArray("\xB0" "1") << 2 << u"1"_s;
    // The two bytes are consumed as one pair and give one mark, not a mark and the letter P
    // (0x50).
    QTest::newRow("row A2 below A1 marked") << QByteArray("\xA2\x50") << 2 << u"?"_s;
    QTest::newRow("row A2 below A1 dropped") << QByteArray("\xA2\x50") << 0 << QString();
    // Even with the marking flag this code gives nothing, in contrast to A250 above; the two kinds
    // of gap in row A2 must stay apart.
    QTest::newRow("row A2 unassigned gives nothing") << QByteArray("\xA2\xAB") << 2 << QString();
    // FF is consumed as a trail byte: one mark for the pair, then the 1 that follows.
    QTest::newRow("row A2 trail byte FF marked") << QByteArray("\xA2\xFF" "1") << 2 << u"?1"_s;
    QTest::newRow("row A2 last trail byte") << QByteArray("\xA2\xFE") << 2 << QString();
    QTest::newRow("row A6 between the alphabets marked") << QByteArray("\xA6\xB9") << 2 << u"?"_s;
    QTest::newRow("unassigned code in level 1 marked") << QByteArray("\xD7\xFA") << 2 << u"?"_s;
    QTest::newRow("last row has no reading") << QByteArray("\xFE\x50") << 2 << u"?"_s;
}

void PinyinTest::codeOfBytes()
{
    QFETCH(QByteArray, gbk);
    QFETCH(int, flags);
    QFETCH(QString, expected);
    QCOMPARE(GetIMCodeFromGbk(gbk, flags, 255), expected);
}

void PinyinTest::syllableOfCharacter_data()
{
    QTest::addColumn<QString>("ch");
    QTest::addColumn<QString>("syllable");
    QTest::addColumn<int>("number"); // 0: any

    QTest::newRow("first of level 1") << u"啊"_s << u"a"_s << 1;
    // Readings found in level 1 are numbered from 1 to 393. The numbers 404 and 397 in later rows
    // belong to the extra syllables listed at the end of tableShape().
    QTest::newRow("last of level 1") << u"座"_s << u"zuo"_s << 393;
    QTest::newRow("guo") << u"国"_s << u"guo"_s << 0;
    QTest::newRow("zhong") << u"中"_s << u"zhong"_s << 0;
    QTest::newRow("block opened by a polyphone") << u"都"_s << u"du"_s << 0;
    QTest::newRow("lv block") << u"驴"_s << u"lv"_s << 404;
    QTest::newRow("lue block") << u"略"_s << u"lue"_s << 0;
    QTest::newRow("fo stands under fu") << u"佛"_s << u"fu"_s << 0;
    QTest::newRow("fixed reading of the first GBK code") << u"丂"_s << u"yu"_s << 0;
    QTest::newRow("GBK extension") << u"丄"_s << u"shang"_s << 0;
    QTest::newRow("level 2") << u"亍"_s << u"chu"_s << 0;
    QTest::newRow("level 2, reading outside level 1") << u"嗯"_s << u"n"_s << 397;
}

void PinyinTest::syllableOfCharacter()
{
    QFETCH(QString, ch);
    QFETCH(QString, syllable);
    QFETCH(int, number);
    const QByteArray g = EncodeGbk(ch);
    // Must hold before g[0] and g[1] are read; a character that GBK lacks or encodes in one byte
    // stops here.
    QCOMPARE(g.size(), 2);
    const int n = PinyinSyllableNumber(uchar(g[0]), uchar(g[1]));
    QCOMPARE(PinyinSyllableName(n), syllable);
    if (number)
        QCOMPARE(n, number);
}

void PinyinTest::tableShape()
{
    // Symbol rows and the last row carry no readings.
    for (int lead : {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xFE})
        for (int trail = 0x40; trail <= 0xFE; ++trail)
            QVERIFY2(PinyinSyllableNumber(uchar(lead), uchar(trail)) == 0,
                     qPrintable(QString::number(lead * 256 + trail, 16)));

    // Level 1 is in reading order: every character has a syllable and the
    // initials never go back, except for 给 (B8F8), which the syllable list
    // can only give as ji.
    QChar last = u'a';
    // Rows B0 to D7 hold 94 codes each, except that D7 ends at F9: 39 × 94 + 89 = 3755 characters.
    // D7FA, just past the end, is the unassigned code in codeOfBytes_data().
    for (int lead = 0xB0; lead <= 0xD7; ++lead)
        for (int trail = 0xA1; trail <= (lead == 0xD7 ? 0xF9 : 0xFE); ++trail) {
            const QString s = PinyinSyllableName(PinyinSyllableNumber(uchar(lead), uchar(trail)));
            // The code in hex, such as b0a1, so that a failure names the table entry.
            const QString where = QString::number(lead * 256 + trail, 16);
            QVERIFY2(!s.isEmpty(), qPrintable(where));
            // The continue also skips the update of last. Were last set to j here, the next
            // character read with g would fail the order check.
            if (lead == 0xB8 && trail == 0xF8) {
                QCOMPARE(s, u"ji"_s);
                continue;
            }
            // Only first letters are compared, and equal ones pass. The check for an empty name
            // above is what makes s[0] valid.
            QVERIFY2(s[0] >= last, qPrintable(where));
            last = s[0];
        }
    // Ending at z shows that the walk covered the alphabet; a table filled with a alone would pass
    // the order check too.
    QCOMPARE(last, u'z');

    // Every number in the table names a syllable.
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            // Covers the full grid of 126 lead and 191 trail bytes, unassigned codes included, so
            // a number without a name cannot hide in a rarely used row.
            const int n = PinyinSyllableNumber(uchar(lead), uchar(trail));
            QVERIFY(n == 0 || !PinyinSyllableName(n).isEmpty());
        }

    // 394 is a gap between the level-1 syllables and the extras, and has no name.
    QCOMPARE(PinyinSyllableName(394), QString());
    QStringList extras;
    for (int n = 395; n <= 405; ++n)
        extras << PinyinSyllableName(n);
    // The position fixes the number: ei is 395, n is 397, lv is 404 and nv is 405. Inserting a
    // syllable in the middle would shift those after it.
    QCOMPARE(extras.join(u' '), u"ei m n dia cen nou jv qv xv lv nv"_s);
}

JXC_TEST(PinyinTest)

} // namespace tst_PinyinTest
#include "tst_PinyinTest.moc"
