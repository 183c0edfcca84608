#pragma once
// Fixed-point decimal with four places: amounts, prices, quantities, stock,
// discounts and balances. Stored as a signed 64-bit count of ten-thousandths
// in both engines, so that a value read back is exactly the value written.
#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>

class Money {
public:
    static constexpr int64_t Scale = 10000;

    constexpr Money() = default;
    static constexpr Money FromRaw(int64_t raw) { Money m; m.v_ = raw; return m; }
    static constexpr Money FromInt(int64_t units) { return FromRaw(units * Scale); }

    constexpr int64_t raw() const { return v_; }

    // Parses "12", "-1.5", "1.23456" (rounded to four places, ties to even),
    // with optional surrounding blanks, a leading "+", thousands separators
    // "," and a leading "￥". Empty or malformed text, or a value beyond the
    // 64-bit range, gives no value.
    static std::optional<Money> Parse(const QString& text);
    // As Parse, but a text that does not parse gives `fallback`.
    static Money ParseOr(const QString& text, Money fallback);
    static Money ParseOr(const QString& text) { return ParseOr(text, FromRaw(0)); }
    // The nearest four-place value of a double (ties to even); used only for
    // values that arrive as floating point (spreadsheets, old line quantities).
    static std::optional<Money> FromDouble(double d);

    double toDouble() const { return double(v_) / double(Scale); }

    // Display formats as the settings store them: "0." followed by n zeros
    // gives n decimals ("0.00", "0.", "0.0000"); "#,##0.00" groups thousands;
    // "#" after the point is an optional digit. Rounds halves away from zero
    // as display formats do.
    QString Format(const QString& fmt) const;
    // Exact text with as many decimals as needed ("1.2346", "5", "-0.5").
    QString ToString() const;

    // Products and quotients, rounded to four places with ties to even.
    // The intermediate is 128-bit; a result beyond the 64-bit range throws
    // std::overflow_error.
    Money Mul(Money other) const;
    Money Div(Money other) const; // throws std::domain_error on a zero divisor
    Money MulInt(int64_t n) const;

    Money operator+(Money o) const;
    Money operator-(Money o) const;
    Money operator-() const { return FromRaw(-v_); }
    Money& operator+=(Money o) { return *this = *this + o; }
    Money& operator-=(Money o) { return *this = *this - o; }
    auto operator<=>(const Money&) const = default;
    bool isZero() const { return v_ == 0; }

    // Rounds to `decimals` places (0..4), ties away from zero (the display
    // rounding); Format uses it.
    Money RoundedTo(int decimals) const;

    QVariant toVariant() const { return QVariant::fromValue<qlonglong>(v_); }
    static Money fromVariant(const QVariant& v);

private:
    int64_t v_ = 0;
};

// Rounds a 128-bit count of ten-thousandths times `divisor` to the nearest
// count, ties to even. Shared by Money and the SQL function MMUL.
int64_t RoundHalfEvenDiv(__int128 num, __int128 divisor); // throws std::overflow_error

Q_DECLARE_METATYPE(Money)
