// Values of a record set: the conversions of a value as the engine gives it
// and as a program gives it to a field's kind, the display text, and TField.
#include "core/db/TRecordSet.h"
#include "core/db/TRecordSetValues.h"

#include "core/RunState.h"

#include <QHash>
#include <cmath>
#include <optional>

namespace {

// Converts values to a field's kind and to text, and gives TField its typed access. Values from
// the engine and from a program take separate entry points because a plain number means different
// things: for the money kinds the engine's integer is a raw scaled count, a program's integer a
// whole amount. Null, and input that cannot be converted, becomes an invalid QVariant instead of
// an error. TField fetches its value from the record set, and most of its typed readers pass it
// through the program-side conversion, then replace null with a default such as zero or false.
bool isMoneyValue(const QVariant& v) { return v.userType() == qMetaTypeId<Money>(); }

// The wall-clock time as the engine returned it, as a local date and time.
QVariant wallClock(const QDateTime& dt)
{
    if (!dt.isValid())
        return {};
    // Only the date and the clock reading are taken over, so a zone is dropped and not converted:
    // 08:00 UTC becomes 08:00 local.
    return QDateTime(dt.date(), dt.time());
}

// The stored form "yyyy-MM-dd hh:mm:ss" of a file account set's dates, read
// without the general parser: that one builds a parser and asks the C
// library for the time zone (a look at the zone file) at every value, which
// made reading a month's list twenty times as slow as the query. A list's
// dates repeat from row to row, so the last texts read are kept, up to
// kDateTextsKept of them (thousands: far more than a list's different dates).
constexpr qsizetype kDateTextsKept = 4096;
std::optional<QDateTime> storedDateTime(const QString& s)
{
    // The length is tested first, which keeps the fixed positions below within the text. Any other
    // form is left to the slower parsing in parseDateText.
    if (s.size() != 19 || s[4] != u'-' || s[7] != u'-' || s[10] != u' ' || s[13] != u':' || s[16] != u':')
        return std::nullopt;
    auto num = [&s](int from, int len) {
        int n = 0;
        for (int i = from; i < from + len; ++i) {
            if (s[i] < u'0' || s[i] > u'9')
                return -1;
            n = n * 10 + (s[i].unicode() - u'0');
        }
        return n;
    };
    const QDate d(num(0, 4), num(5, 2), num(8, 2));
    const QTime t(num(11, 2), num(14, 2), num(17, 2));
    if (!d.isValid() || !t.isValid())
        return std::nullopt;
    // One cache per thread, so no lock is needed. Only texts that gave a valid date and time get
    // this far.
    thread_local QHash<QString, QDateTime> seen;
    if (auto it = seen.constFind(s); it != seen.cend())
        return *it;
    // A full cache is emptied as a whole and fills again from the current text, which bounds its
    // size without tracking ages.
    if (seen.size() >= kDateTextsKept)
        seen.clear();
    const QDateTime dt(d, t);
    seen.insert(s, dt);
    return dt;
}

// The fixed stored form is tried first as the cheap and frequent one, then the looser forms, then
// ISO. Blank text is null, as is text that no form fits.
QVariant parseDateText(const QString& text)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return {};
    if (const auto dt = storedDateTime(s))
        return *dt;
    // A format has to match the whole text, so "2024-3-5" fails the first three and is read by the
    // last, as midnight.
    static const char* const formats[] = {"yyyy-M-d H:m:s", "yyyy-M-d H:m:s.z", "yyyy-M-d H:m", "yyyy-M-d"};
    for (const char* f : formats) {
        QDateTime dt = QDateTime::fromString(s, QString::fromLatin1(f));
        if (dt.isValid())
            return wallClock(dt);
    }
    QDateTime iso = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!iso.isValid())
        iso = QDateTime::fromString(s, Qt::ISODate);
    // An ISO text with a zone keeps its clock reading too: "2024-03-05T08:00:00Z" becomes 08:00
    // local. If both attempts failed, wallClock turns the invalid date into null.
    return wallClock(iso);
}

// Only the listed words count, in any case and with blanks around them. Other text is null, not
// false, so "2" gives null although the number 2 gives true in toBool.
QVariant boolFromText(const QString& text)
{
    const QString s = text.trimmed().toLower();
    if (s.isEmpty())
        return {};
    if (s == u"1" || s == u"-1" || s == u"true" || s == u"t" || s == u"yes" || s == u"y")
        return true;
    if (s == u"0" || s == u"false" || s == u"f" || s == u"no" || s == u"n")
        return false;
    return {};
}

// A plain date becomes midnight of that day, because date fields hold a date with a time. Numbers
// are not read as dates and give null.
QVariant toDate(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return wallClock(v.toDateTime());
    case QMetaType::QDate:
        return v.toDate().isValid() ? QVariant(QDateTime(v.toDate(), QTime(0, 0))) : QVariant();
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return parseDateText(record_set::textOf(v));
    default:
        return {};
    }
}

// Any number other than zero is true, including negative ones and fractions; texts go by the word
// list of boolFromText.
QVariant toBool(const QVariant& v)
{
    if (isMoneyValue(v))
        return !v.value<Money>().isZero();
    const int t = v.typeId();
    if (t == QMetaType::Bool)
        return v.toBool();
    if (record_set::isIntegral(t))
        return v.toLongLong() != 0;
    if (record_set::isFloating(t))
        return v.toDouble() != 0.0;
    if (t == QMetaType::QString || t == QMetaType::QByteArray)
        return boolFromText(record_set::textOf(v));
    return {};
}

// A boolean is written as 1 or 0, which boolFromText can read back.
QVariant toText(const QVariant& v)
{
    if (isMoneyValue(v))
        return v.value<Money>().ToString();
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return FormatDateTime(v.toDateTime());
    case QMetaType::QDate:
        return FormatDate(v.toDate());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return record_set::textOf(v);
    }
}

// The amount in whole units, or nothing when rounding throws. After rounding to no decimals the
// raw count is a multiple of Scale, so the division is exact: if Scale were 10000, 12.6 would
// become raw 130000 and give 13.
std::optional<qint64> roundedUnits(Money m)
{
    try {
        return m.RoundedTo(0).raw() / Money::Scale;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Def returns a reference, so an invalid field needs a definition that outlives the call.
const TFieldDef& emptyDef()
{
    static const TFieldDef d;
    return d;
}

} // namespace

// ---------------------------------------------------------------------------
// conversions

QVariant RecordValueFromDb(const QVariant& v, TFieldKind kind)
{
    if (!v.isValid() || v.isNull())
        return {};
    const int t = v.typeId();
    switch (kind) {
    case TFieldKind::Text:
        return toText(v);
    case TFieldKind::Money:
    case TFieldKind::Price:
    case TFieldKind::Count: {
        if (isMoneyValue(v))
            return v;
        // An engine's integer is already the raw count and is not scaled again.
        if (record_set::isIntegral(t))
            return record_set::moneyVar(Money::FromRaw(v.toLongLong()));
        if (record_set::isFloating(t)) {
            double d = v.toDouble();
            // The limit lies just below the largest 64-bit integer, about 9.22e18; beyond it, or
            // for NaN and infinity, llround has no usable result, so the value becomes null.
            if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
                return {};
            return record_set::moneyVar(Money::FromRaw(std::llround(d)));
        }
        if (t == QMetaType::Bool)
            return record_set::moneyVar(Money::FromInt(v.toBool() ? 1 : 0));
        if (t == QMetaType::QString || t == QMetaType::QByteArray) {
            const QString s = record_set::textOf(v).trimmed();
            bool ok = false;
            qlonglong n = s.toLongLong(&ok);
            if (ok)
                return record_set::moneyVar(Money::FromRaw(n));
            // A decimal text of a raw count (a server's exact numeric).
            if (auto m = Money::Parse(s)) {
                // Parse has scaled the text once too often: "12500.0" arrives as 12500 times
                // Scale, and dividing by Scale gives back the count 12500. A failure here ends in
                // null below.
                try {
                    return record_set::moneyVar(Money::FromRaw(RoundHalfEvenDiv(m->raw(), Money::Scale)));
                } catch (const std::exception&) {
                }
            }
        }
        return {};
    }
    case TFieldKind::Integer:
    case TFieldKind::AutoInc: {
        // A Money gives its raw count here, not its amount; RecordValueFromUser handles Money
        // itself and does not get this far with one.
        if (isMoneyValue(v))
            return qint64(v.value<Money>().raw());
        if (record_set::isIntegral(t))
            return qint64(v.toLongLong());
        if (record_set::isFloating(t)) {
            double d = v.toDouble();
            if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
                return {};
            return qint64(std::llround(d));
        }
        if (t == QMetaType::Bool)
            return qint64(v.toBool() ? 1 : 0);
        if (t == QMetaType::QString || t == QMetaType::QByteArray) {
            const QString s = record_set::textOf(v).trimmed();
            bool ok = false;
            qlonglong n = s.toLongLong(&ok);
            if (ok)
                return qint64(n);
            // Text with decimals, such as "12.0", fails as an integer and is rounded to whole
            // units instead.
            if (auto m = Money::Parse(s))
                if (auto u = roundedUnits(*m))
                    return *u;
        }
        return {};
    }
    case TFieldKind::Date:
        return toDate(v);
    case TFieldKind::Boolean:
        return toBool(v);
    }
    return {};
}

// Takes numbers as amounts: the integer 5 for a money field is five units, where RecordValueFromDb
// would make it a raw count of 5. The kinds without a scale share the engine's conversion, apart
// from a Money given to an integer field.
QVariant RecordValueFromUser(const QVariant& v, TFieldKind kind)
{
    if (!v.isValid() || v.isNull())
        return {};
    const int t = v.typeId();
    if (IsScaledKind(kind)) {
        if (isMoneyValue(v))
            return v;
        // An integer too large to be scaled throws in FromInt and is turned into null.
        try {
            if (record_set::isIntegral(t))
                return record_set::moneyVar(Money::FromInt(v.toLongLong()));
        } catch (const std::exception&) {
            return {};
        }
        if (record_set::isFloating(t)) {
            auto m = Money::FromDouble(v.toDouble());
            return m ? record_set::moneyVar(*m) : QVariant();
        }
        if (t == QMetaType::Bool)
            return record_set::moneyVar(Money::FromInt(v.toBool() ? 1 : 0));
        if (t == QMetaType::QString || t == QMetaType::QByteArray) {
            auto m = Money::Parse(record_set::textOf(v));
            return m ? record_set::moneyVar(*m) : QVariant();
        }
        return {};
    }
    if (record_set::isIntegerKind(kind)) {
        // Rounded to whole units, so an amount of 12.6 gives 13 and not its raw count.
        if (isMoneyValue(v)) {
            auto u = roundedUnits(v.value<Money>());
            return u ? QVariant(*u) : QVariant();
        }
        return RecordValueFromDb(v, kind);
    }
    return RecordValueFromDb(v, kind);
}

// Text for showing, with null as empty text. It follows the field's own format and its true and
// false texts, unlike TField::AsString.
QString RecordDisplayText(const QVariant& v, const TFieldDef& def)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (def.kind) {
    case TFieldKind::Money:
    case TFieldKind::Price:
    case TFieldKind::Count: {
        QString fmt = def.displayFormat;
        // The field's own format wins; without one the shared setting of the kind is read at each
        // call, so a changed setting applies from the next display on.
        if (fmt.isEmpty())
            fmt = def.kind == TFieldKind::Money ? gMoneySet : def.kind == TFieldKind::Price ? gPriceSet : gCountSet;
        return Money::fromVariant(v).Format(fmt);
    }
    case TFieldKind::Integer:
    case TFieldKind::AutoInc:
        return QString::number(v.toLongLong());
    case TFieldKind::Date: {
        QDateTime dt = v.toDateTime();
        // Without a format of its own a date shows the day only, even if it carries a time.
        return dt.toString(def.displayFormat.isEmpty() ? QStringLiteral("yyyy-MM-dd") : def.displayFormat);
    }
    case TFieldKind::Boolean:
        return v.toBool() ? def.trueText : def.falseText;
    case TFieldKind::Text:
        break;
    }
    return v.toString();
}

// ---------------------------------------------------------------------------
// TField

const TFieldDef& TField::Def() const { return IsValid() ? rs_->fields_[field_] : emptyDef(); }

// A field with a fixed row keeps to it. With a negative row_ it follows the set's current row,
// looked up at each call, so the same TField gives other values after the cursor moves. Without a
// set the result is -1.
int TField::row() const { return row_ >= 0 ? row_ : (rs_ ? rs_->cur_ : -1); }

QVariant TField::Value() const
{
    if (!IsValid())
        return {};
    return rs_->Value(row(), field_);
}

// Also true for an invalid field, whose value is null.
bool TField::IsNull() const
{
    QVariant v = Value();
    return !v.isValid() || v.isNull();
}

// Text that does not depend on display settings: amounts are unformatted and booleans are True or
// False.
QString TField::AsString() const
{
    QVariant v = Value();
    if (!v.isValid() || v.isNull())
        return {};
    switch (Kind()) {
    case TFieldKind::Money:
    case TFieldKind::Price:
    case TFieldKind::Count:
        return Money::fromVariant(v).ToString();
    case TFieldKind::Integer:
    case TFieldKind::AutoInc:
        return QString::number(v.toLongLong());
    case TFieldKind::Date: {
        QDateTime dt = v.toDateTime();
        // A time of exactly midnight is left out, so such a value reads the same as a plain date.
        return dt.time() == QTime(0, 0) ? FormatDate(dt.date()) : FormatDateTime(dt);
    }
    case TFieldKind::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case TFieldKind::Text:
        break;
    }
    return v.toString();
}

// Null and unreadable text both give zero; IsNull tells a null from a real zero. An integer field
// holding 5 gives an amount of 5.
Money TField::AsMoney() const
{
    QVariant v = RecordValueFromUser(Value(), TFieldKind::Money);
    return v.isValid() ? v.value<Money>() : Money();
}

// Amounts are rounded to whole units, and null or unreadable content gives 0.
qint64 TField::AsInteger() const
{
    QVariant v = RecordValueFromUser(Value(), TFieldKind::Integer);
    return v.isValid() ? v.toLongLong() : 0;
}

double TField::AsFloat() const
{
    QVariant v = Value();
    if (!v.isValid() || v.isNull())
        return 0.0;
    if (isMoneyValue(v))
        return v.value<Money>().toDouble();
    // Text is read by Money's parser, the same one AsMoney relies on, and gives 0.0 when that
    // fails.
    if (v.typeId() == QMetaType::QString) {
        auto m = Money::Parse(v.toString());
        return m ? m->toDouble() : 0.0;
    }
    return v.toDouble();
}

// Text fields are parsed as dates too. Null or unreadable content gives an invalid QDateTime, and
// AsDate then an invalid QDate.
QDateTime TField::AsDateTime() const
{
    QVariant v = RecordValueFromUser(Value(), TFieldKind::Date);
    return v.isValid() ? v.toDateTime() : QDateTime();
}

QDate TField::AsDate() const { return AsDateTime().date(); }

// Null and unknown words count as false, so false alone does not prove that the field holds one.
bool TField::AsBoolean() const
{
    QVariant v = RecordValueFromUser(Value(), TFieldKind::Boolean);
    return v.isValid() && v.toBool();
}

QString TField::DisplayText() const
{
    if (!IsValid())
        return {};
    return RecordDisplayText(Value(), Def());
}
