#pragma once
// Pinyin initials (拼音简码): the search code of goods, partners and employees,
// so that 钢笔 is found by typing GB.
#include <QByteArray>
#include <QString>

// Flags of GetIMCode (bit set).
enum IMCodeFlag {
    imFullSyllables = 1,    // whole syllables (ZHONGGUO) instead of initials (ZG)
    imMarkUnreadable = 2,   // "?" for a double-byte character without a reading
    imKeepAllSingleByte = 4 // every single-byte character, not only letters and digits
};

// The code of a text: converted to GBK, then walked byte by byte. Letters and
// digits are kept and upper-cased, Chinese characters give their initial (or
// syllable), numbered symbols their digits, Greek letters a transliteration.
// The result is cut to AMaxLen characters; negative flags give "".
QString GetIMCode(const QString& AText, int AFlags, int AMaxLen);

// The same walk over bytes already in GBK.
QString GetIMCodeFromGbk(const QByteArray& AGbk, int AFlags, int AMaxLen);

// The syllable number the table gives the double-byte code lead/trail (0: no
// reading), and the syllable of a number (1..405, lower case; "" otherwise).
int PinyinSyllableNumber(unsigned char lead, unsigned char trail);
QString PinyinSyllableName(int number);
