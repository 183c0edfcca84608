// Money text: what Parse takes, how Format and ToString show it, and the
// arithmetic on what was parsed. Input: a text for Parse; after a NUL byte,
// a display format; eight bytes before the NUL also serve as a double.
#include "FuzzSupport.h"
#include "core/db/Money.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

// Rounding to display places either gives a value or refuses with
// overflow_error (a value at the edge of the range rounds beyond it).
std::optional<Money> rounded(Money m, int decimals)
{
    try {
        return m.RoundedTo(decimals);
    } catch (const std::overflow_error&) {
        return std::nullopt;
    }
}

void checkShown(Money m)
{
    FUZZ_CHECK(Money::Parse(m.ToString()) == m, "ToString parses back exactly");
    FUZZ_CHECK(Money::Parse(m.Format(QStringLiteral("0.0000"))) == m, "four places parse back exactly");
    for (const auto& [fmt, places] : {std::pair{"0.00", 2}, std::pair{"#,##0.00", 2}, std::pair{"0.", 0},
                                      std::pair{"0.0##", 3}, std::pair{"#,##0", 0}}) {
        const QString shown = m.Format(QString::fromLatin1(fmt));
        FUZZ_CHECK(!shown.isEmpty(), "a format shows something");
        FUZZ_CHECK(Money::Parse(shown) == rounded(m, places), "a display format shows the rounded value");
    }
}

template <class F>
void refusedOrValue(F f)
{
    try {
        f();
    } catch (const std::overflow_error&) {
    } catch (const std::domain_error&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype nul = bytes.indexOf('\0');
    const QString text = QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul));
    const QString fmt = nul < 0 ? QString() : QString::fromUtf8(bytes.mid(nul + 1));

    const std::optional<Money> m = Money::Parse(text);
    FUZZ_CHECK(Money::ParseOr(text, Money::FromRaw(-3)) == m.value_or(Money::FromRaw(-3)), "ParseOr agrees");
    if (m) {
        checkShown(*m);
        // A text that parses has digits, and at most four places survive.
        FUZZ_CHECK(Money::Parse(QStringLiteral("  ") + text + QStringLiteral(" ")) == m, "blanks around");
        if (!text.trimmed().startsWith(u'-') && !text.trimmed().startsWith(u'+') &&
            !text.trimmed().startsWith(QStringLiteral("￥")))
            FUZZ_CHECK(Money::Parse(u'-' + text.trimmed()) == -*m, "a minus sign negates");
        // Arithmetic on parsed values: a result or a refusal, never undefined.
        refusedOrValue([&] { (void)(*m + *m); });
        refusedOrValue([&] { (void)(*m - Money::FromRaw(std::numeric_limits<int64_t>::max())); });
        refusedOrValue([&] { (void)m->Mul(*m); });
        refusedOrValue([&] { (void)m->Div(Money::FromRaw(3)); });
        refusedOrValue([&] { (void)Money::FromInt(1).Div(*m); });
        refusedOrValue([&] { (void)m->MulInt(-1); });
        FUZZ_CHECK(Money::fromVariant(m->toVariant()) == *m, "the stored form reads back");
    }

    // The text as a display format, on values at the edges of the range.
    for (int64_t raw : {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), int64_t(0),
                        int64_t(-1), int64_t(5), int64_t(-15000), m ? m->raw() : int64_t(123456789)}) {
        (void)Money::FromRaw(raw).Format(fmt);
        (void)Money::FromRaw(raw).Format(text);
    }

    // The first eight bytes as a double (values from spreadsheets).
    if (size >= sizeof(double)) {
        double d;
        std::memcpy(&d, data, sizeof d);
        if (auto fd = Money::FromDouble(d))
            checkShown(*fd);
    }
    (void)Money::fromVariant(QVariant(text));
    return 0;
}
