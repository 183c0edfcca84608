// TIniFile over any file content: UTF-8, GBK, UTF-16 with a byte-order mark,
// CRLF or LF, damaged lines. Every file reads; what the listings name can be
// read back, integers read as the profile readers read them, and a write
// changes only the key written.
#include "FuzzSupport.h"
#include "core/IniFile.h"

#include <QRegularExpression>
#include <climits>

namespace {

const FuzzScratch& scratch()
{
    static FuzzScratch s;
    return s;
}

// Decimal integers must read as their value when it fits in 32 bits.
void checkInteger(const TIniFile& ini, const QString& section, const QString& key, const QString& value)
{
    const int v = ini.ReadInteger(section, key, INT_MIN + 7);
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    if (decimal.match(value).hasMatch()) {
        bool ok = false;
        const qlonglong n = value.toLongLong(&ok);
        if (ok && n >= INT_MIN && n <= INT_MAX)
            FUZZ_CHECK(v == int(n), "a decimal integer reads as its value");
        else
            FUZZ_CHECK(v == INT_MIN + 7, "an integer out of range reads as the default");
    }
    FUZZ_CHECK(ini.ReadBool(section, key, false) == ini.ReadBool(section, key, true) || v == INT_MIN + 7,
               "a boolean that is an integer does not depend on the default");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = scratch().write(QStringLiteral("test.ini"), bytes);

    QStringList sections;
    QList<QStringList> values;
    {
        TIniFile ini(path);
        sections = ini.ReadSections();
        int lookups = 0;
        for (const QString& s : sections) {
            FUZZ_CHECK(ini.SectionExists(s), "a listed section exists");
            const QStringList keys = ini.ReadSection(s);
            const QStringList vals = ini.ReadSectionValues(s);
            FUZZ_CHECK(keys.size() == vals.size(), "one value line per key");
            values << vals;
            FUZZ_CHECK(s.isValidUtf16(), "section names are text a write keeps");
            for (qsizetype i = 0; i < keys.size() && lookups < 200; ++i, ++lookups) {
                const QString& k = keys[i];
                FUZZ_CHECK(!k.isEmpty(), "a key has a name");
                FUZZ_CHECK(ini.ValueExists(s, k), "a listed key exists");
                const QString v = ini.ReadString(s, k, QStringLiteral("\x01" "default"));
                FUZZ_CHECK(v != QStringLiteral("\x01" "default"), "a listed key reads");
                FUZZ_CHECK(v == v.trimmed(), "values are trimmed");
                FUZZ_CHECK(vals[i].isValidUtf16(), "keys and values are text a write keeps");
                checkInteger(ini, s, k, v);
            }
        }
    }
    if (sections.isEmpty())
        return 0;

    // Change the first key of the first section (or add one), then add a new
    // section; everything else must read as before.
    TIniFile ini(path);
    const QString s = sections.first();
    const QStringList keys = ini.ReadSection(s);
    const QString k = keys.isEmpty() ? QStringLiteral("NewKey") : keys.first();
    const QString written = QStringLiteral(" 改过 \r\n的值 ");
    ini.WriteString(s, k, written);
    ini.WriteInteger(QStringLiteral("Fuzz New Section"), QStringLiteral("n"), -2147483647 - 1);

    TIniFile again(path);
    FUZZ_CHECK(again.ReadString(s, k, QString()) == QStringLiteral("改过  的值"), "the written value reads back");
    FUZZ_CHECK(again.ReadInteger(QStringLiteral("fuzz new section"), QStringLiteral("N"), 0) == INT_MIN,
               "the written integer reads back");
    const bool hadNew = sections.contains(QStringLiteral("Fuzz New Section"), Qt::CaseInsensitive);
    {
        const QStringList after = again.ReadSections();
        FUZZ_CHECK(after.size() == sections.size() + (hadNew ? 0 : 1), "one section more");
        for (qsizetype i = 1; i < sections.size(); ++i) {
            FUZZ_CHECK(after[i] == sections[i], "the sections stay");
            // The first of two equal sections is the one written.
            if (QString::compare(sections[i], s, Qt::CaseInsensitive) != 0)
                FUZZ_CHECK(again.ReadSectionValues(after[i]) == values[i], "other sections keep their keys");
        }
    }
    return 0;
}
