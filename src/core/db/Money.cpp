/*
 * Parses, calculates and formats counts of ten-thousandths. Arithmetic runs in __int128 and
 * returns to 64 bits through checked64, which throws when the result does not fit, while text that
 * cannot be read gives an empty optional instead. Two rounding rules live side by side: Parse, Mul
 * and Div send ties to even, RoundedTo and Format send them away from zero. MoneyInput puts the
 * operator's limit on top of Money::Parse.
 */
#include "core/db/Money.h"

#include "core/db/MoneyInput.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// The texts of the exceptions, which the program's error boxes show.
const QByteArray& outOfRangeText()
{
    static const QByteArray t = MoneyTexts::OutOfRange.toUtf8();
    return t;
}
const char* const kDivisionByZero = "计算时除数为零。";

int64_t checked64(__int128 x)
{
    if (x > std::numeric_limits<int64_t>::max() || x < std::numeric_limits<int64_t>::min())
        throw std::overflow_error(outOfRangeText().constData());
    return int64_t(x);
}

// In 128 bits even the smallest int64_t has a positive counterpart, which it lacks in 64 bits.
__int128 abs128(__int128 x) { return x < 0 ? -x : x; }

} // namespace

int64_t RoundHalfEvenDiv(__int128 num, __int128 divisor)
{
    if (divisor == 0)
        throw std::domain_error(kDivisionByZero);
    // The tie test below compares a magnitude with the divisor, so the divisor must be positive.
    if (divisor < 0) {
        num = -num;
        divisor = -divisor;
    }
    __int128 q = num / divisor; // truncates toward zero
    __int128 r = num % divisor;
    __int128 twice = abs128(r) * 2;
    // 25/10 leaves q 2, r 5: a tie with q even, so 2 stays. 35/10 gives 4, and -35/10 gives -4.
    // The direction comes from `num`, because q may be 0 and carry no sign: -7/10 becomes -1.
    if (twice > divisor || (twice == divisor && (q % 2) != 0))
        q += (num < 0) ? -1 : 1;
    return checked64(q);
}

std::optional<Money> Money::Parse(const QString& text)
{
    QString s = text.trimmed();
    if (s.startsWith(QStringLiteral("￥")))
        s = s.mid(1).trimmed();
    if (s.isEmpty())
        return std::nullopt;
    bool neg = false;
    int i = 0;
    // The sign is looked for after the currency mark, so "￥-5" is read and "-￥5" is refused.
    if (s[0] == u'-' || s[0] == u'+') {
        neg = s[0] == u'-';
        i = 1;
    }
    __int128 units = 0;
    int digits = 0;
    bool point = false;
    int frac = 0;         // fraction digits kept (up to 5: four plus the rounding one)
    bool sticky = false;  // a non-zero digit beyond the fifth
    __int128 fracVal = 0; // first five fraction digits
    for (; i < s.size(); ++i) {
        QChar c = s[i];
        // Commas may stand anywhere between the first digit and the point; groups of three are not
        // checked. After the point a comma fails the digit test.
        if (c == u',' && !point) {
            if (digits == 0)
                return std::nullopt;
            continue;
        }
        if (c == u'.') {
            if (point)
                return std::nullopt;
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return std::nullopt;
        int d = c.unicode() - u'0';
        ++digits;
        if (!point) {
            units = units * 10 + d;
            // Stops a long text before `units` could overflow 128 bits; the exact range is tested
            // after scaling.
            if (units > (__int128)std::numeric_limits<int64_t>::max())
                return std::nullopt;
        } else if (frac < 5) {
            fracVal = fracVal * 10 + d;
            ++frac;
        } else if (d != 0) {
            sticky = true;
        }
    }
    // Refuses "-" and "."; ".5" and "5." both pass.
    if (digits == 0)
        return std::nullopt;
    while (frac < 5) {
        fracVal *= 10;
        ++frac;
    }
    // fracVal now holds five digits; round to four, ties to even, with any
    // further non-zero digit breaking the tie upward.
    __int128 raw = units * Scale + fracVal / 10;
    int last = int(fracVal % 10);
    // 1.23455 gives raw 12345 and last 5: odd, so 12346. 1.23465 stays at 12346, but 1.234651 has
    // `sticky` set and gives 12347.
    if (last > 5 || (last == 5 && (sticky || (raw % 2) != 0)))
        raw += 1;
    // Negated only after rounding, so both signs round alike and the smallest int64_t can still be
    // reached.
    if (neg)
        raw = -raw;
    if (raw > std::numeric_limits<int64_t>::max() || raw < std::numeric_limits<int64_t>::min())
        return std::nullopt;
    return FromRaw(int64_t(raw));
}

std::optional<Money> MoneyInput::Parse(const QString& text, bool* tooLarge)
{
    // Parse gives nothing beyond the 64-bit range: still a number, too large.
    static const QRegularExpression number(QStringLiteral("^\\s*(￥\\s*)?[-+]?[0-9][0-9,]*(\\.[0-9]*)?\\s*$"));
    std::optional<Money> m = Money::Parse(text);
    // 10000000 parses to raw 100000000000, one above Limit, and is large. Without a value, the
    // pattern tells a number beyond 64 bits from text that is no number.
    const bool large = m ? !WithinLimit(*m) : number.match(text).hasMatch();
    if (tooLarge)
        *tooLarge = large;
    return large ? std::nullopt : m;
}

MoneyInput::TTyped MoneyInput::Take(const QString& text, const QString& notANumber)
{
    bool large = false;
    TTyped t;
    t.value = Parse(text, &large);
    if (!t.value)
        t.refusal = large ? MoneyTexts::InputTooLarge : notANumber;
    return t;
}

Money Money::ParseOr(const QString& text, Money fallback)
{
    auto m = Parse(text);
    return m ? *m : fallback;
}

std::optional<Money> Money::FromDouble(double d)
{
    if (!std::isfinite(d))
        return std::nullopt;
    // Ten places first, so that 1.23455 held as 1.2345499999... rounds like
    // the text the user saw.
    return Parse(QString::number(d, 'f', 10));
}

Money Money::RoundedTo(int decimals) const
{
    if (decimals >= 4)
        return *this;
    if (decimals < 0)
        decimals = 0;
    int64_t unit = 1;
    for (int i = decimals; i < 4; ++i)
        unit *= 10;
    __int128 q = v_ / unit;
    __int128 r = v_ % unit;
    // 1.2350 to two places: unit 100, q 123, r 50, so q becomes 124 and the result 1.2400.
    if (abs128(r) * 2 >= unit)
        q += v_ < 0 ? -1 : 1;
    return FromRaw(checked64(q * unit));
}

QString Money::Format(const QString& fmt) const
{
    // Split the format into integer and fraction parts.
    int dot = fmt.indexOf(u'.');
    QString intPart = dot < 0 ? fmt : fmt.left(dot);
    QString fracPart = dot < 0 ? QString() : fmt.mid(dot + 1);
    bool group = intPart.contains(u',');
    int minFrac = 0, maxFrac = 0;
    // Reading stops at the first character other than "0" and "#", so anything after it has no
    // effect.
    for (QChar c : fracPart) {
        if (c == u'0') {
            ++minFrac;
            ++maxFrac;
        } else if (c == u'#') {
            ++maxFrac;
        } else {
            break;
        }
    }
    int minInt = 0;
    for (QChar c : intPart)
        if (c == u'0')
            ++minInt;
    const int shownMin = minFrac; // zeros beyond the fourth place are padding
    if (maxFrac > 4)
        maxFrac = 4;
    if (minFrac > 4)
        minFrac = 4;

    // Round the magnitude in 128 bits: a value near the limit may round to a
    // count that no longer fits in 64 bits, and must still be shown.
    int64_t unit = 1;
    for (int i = maxFrac; i < 4; ++i)
        unit *= 10;
    __int128 a = abs128(v_) / unit;
    if ((abs128(v_) % unit) * 2 >= unit)
        ++a;
    a *= unit;
    // Decided after rounding, so that -0.004 in "0.00" shows as "0.00" and not "-0.00".
    const bool negative = v_ < 0 && a != 0;
    __int128 whole = a / Scale;
    int64_t frac = int64_t(a % Scale);

    QString ws;
    if (whole == 0) {
        ws = minInt > 0 ? QStringLiteral("0") : QString();
    } else {
        while (whole > 0) {
            ws.prepend(QChar(u'0' + int(whole % 10)));
            whole /= 10;
        }
    }
    // Padding comes before grouping, so 5 in "0,000" shows as "0,005".
    while (ws.size() < minInt)
        ws.prepend(u'0');
    if (group && ws.size() > 3) {
        // Goes from right to left, so an inserted comma does not shift the places still to come.
        for (int i = ws.size() - 3; i > 0; i -= 3)
            ws.insert(i, u',');
    }
    QString fs = QStringLiteral("%1").arg(frac, 4, 10, QChar(u'0')).left(maxFrac);
    while (fs.size() > minFrac && fs.endsWith(u'0'))
        fs.chop(1);
    while (fs.size() < shownMin)
        fs.append(u'0');
    QString out = ws;
    if (!fs.isEmpty())
        out += u'.' + fs;
    // Zero in a format such as "#.##" leaves neither part, and would otherwise show as nothing.
    if (out.isEmpty())
        out = QStringLiteral("0");
    if (negative)
        out.prepend(u'-');
    return out;
}

QString Money::ToString() const { return Format(QStringLiteral("0.####")); }

// The product of two counts carries Scale twice, so one is divided out: 15000 * 20000 / 10000 =
// 30000, which is 3.
Money Money::Mul(Money o) const { return FromRaw(RoundHalfEvenDiv((__int128)v_ * o.v_, Scale)); }

Money Money::Div(Money o) const
{
    if (o.v_ == 0)
        throw std::domain_error(kDivisionByZero);
    // Scaled up before dividing to keep four places: 1/3 is 100000000 / 30000, giving 3333.
    return FromRaw(RoundHalfEvenDiv((__int128)v_ * Scale, o.v_));
}

Money Money::MulInt(int64_t n) const { return FromRaw(checked64((__int128)v_ * n)); }

Money Money::operator+(Money o) const { return FromRaw(checked64((__int128)v_ + o.v_)); }
Money Money::operator-(Money o) const { return FromRaw(checked64((__int128)v_ - o.v_)); }

Money Money::fromVariant(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return Money();
    if (v.canConvert<Money>() && v.userType() == qMetaTypeId<Money>())
        return v.value<Money>();
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Long:
        // A plain integer is a raw count, the inverse of toVariant: 15000 means 1.5. Doubles and
        // texts below follow the same rule, so the text "1.5" is no count and gives zero.
        return FromRaw(v.toLongLong());
    case QMetaType::Double:
        return FromRaw(std::llround(v.toDouble()));
    default: {
        bool ok = false;
        qlonglong n = v.toString().toLongLong(&ok);
        return ok ? FromRaw(n) : Money();
    }
    }
}
