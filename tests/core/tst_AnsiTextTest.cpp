// Text to GBK bytes: a whole text converts in one call to the bytes the
// conversion one character at a time gave (a character GBK lacks and each
// half of a surrogate pair "?", the euro sign its one byte 0x80, the rest
// of the text kept).
#include "core/AnsiText.h"
#include "support/TestRegistry.h"

#include <QTest>
#include <iconv.h>

namespace tst_AnsiTextTest {

using namespace Qt::StringLiterals;

namespace {

// The conversion as it was done before: each UTF-16 unit on its own,
// through UTF-8, with a converter of its own.
QByteArray gbkOneUnitAtATime(const QString& text)
{
    QByteArray out;
    for (QChar ch : text) {
        if (ch.isSurrogate()) {
            out += '?';
            continue;
        }
        const QByteArray u8 = QString(ch).toUtf8();
        iconv_t cd = iconv_open("GBK", "UTF-8");
        if (cd == (iconv_t)-1) {
            out += '?';
            continue;
        }
        char buf[16];
        char* src = const_cast<char*>(u8.constData());
        size_t srcLeft = size_t(u8.size());
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        const bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1) && srcLeft == 0;
        iconv_close(cd);
        out += ok ? QByteArray(buf, dst - buf) : QByteArray("?");
    }
    return out;
}

QString units(std::initializer_list<char16_t> us)
{
    QString s;
    for (char16_t u : us)
        s += QChar(u);
    return s;
}

} // namespace

class AnsiTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void encodesAsOneUnitAtATime_data();
    void encodesAsOneUnitAtATime();
    void everyUnitOfTheBasicPlane();
};

void AnsiTextTest::encodesAsOneUnitAtATime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("gbk"); // hex
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("ASCII") << u"SP-007 a"_s << QByteArray("53502d3030372061");
    QTest::newRow("Chinese") << u"中国"_s << QByteArray("d6d0b9fa");
    QTest::newRow("a NUL inside") << units({u'a', 0, u'b'}) << QByteArray("610062");
    QTest::newRow("full-width letter, middle dot, e acute")
        << units({0xFF41, 0x00B7, 0x00E9}) << QByteArray("a3e1a1a4a8a6");
    QTest::newRow("euro sign between Chinese") << u"价€9"_s << QByteArray("bcdb8039");
    QTest::newRow("a character GBK lacks, then the rest") << units({0x0E01, u'x', 0x4E2D}) << QByteArray("3f78d6d0");
    QTest::newRow("lacking at the end") << units({u'a', 0x0E01}) << QByteArray("613f");
    QTest::newRow("surrogate pair") << u"中😀国"_s << QByteArray("d6d03f3fb9fa");
    QTest::newRow("lone high surrogate at the end") << units({u'a', 0xD83D}) << QByteArray("613f");
    QTest::newRow("lone low surrogate at the start") << units({0xDE00, 0x4E2D}) << QByteArray("3fd6d0");
    QTest::newRow("pairs side by side") << u"😀😀"_s << QByteArray("3f3f3f3f");
}

void AnsiTextTest::encodesAsOneUnitAtATime()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, gbk);
    QCOMPARE(EncodeGbk(text).toHex(), gbk);
    QCOMPARE(gbkOneUnitAtATime(text).toHex(), gbk);
    // Long enough that the output is far past any first guess of its size.
    const QString longText = (text + u"商品a€"_s).repeated(5000);
    QCOMPARE(EncodeGbk(longText), gbkOneUnitAtATime(longText));
}

// Every unit of the basic plane in one text, and surrogates among them:
// the same bytes as one unit at a time. Each unit takes one byte below
// 0x81 (ASCII, "?", the euro sign's 0x80) or two with a lead byte from
// 0x81 on, which the callers that count or cut by bytes walk.
void AnsiTextTest::everyUnitOfTheBasicPlane()
{
    QString all;
    QByteArray want;
    int lacking = 0;
    for (char32_t u = 0; u < 0x10000; ++u) {
        if (QChar::isSurrogate(u))
            continue;
        const QString one = units({char16_t(u)});
        const QByteArray g = gbkOneUnitAtATime(one);
        const bool shape = (g.size() == 1 && uchar(g[0]) < 0x81) || (g.size() == 2 && uchar(g[0]) >= 0x81);
        QVERIFY2(shape, qPrintable(QString::number(u, 16) + u' ' + QString::fromLatin1(g.toHex())));
        lacking += g == "?" && u != u'?';
        all += one;
        want += g;
        if (u % 4099 == 0) { // now and then a pair, a lone high and a lone low half
            all += u"😀"_s + QChar(0xD800) + u'x' + QChar(0xDC00);
            want += "???x?";
        }
    }
    QVERIFY2(lacking > 1000 && lacking < 60000, qPrintable(QString::number(lacking)));
    QCOMPARE(EncodeGbk(all), want);
}

JXC_TEST(AnsiTextTest)

} // namespace tst_AnsiTextTest
#include "tst_AnsiTextTest.moc"
