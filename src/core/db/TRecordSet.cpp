#include "core/db/TRecordSet.h"

#include "core/Progress.h"
#include "core/RunState.h"
#include "core/db/EngineChecks.h"
#include "core/db/TAdoConnectionCursor.h"

#include <QCollator>
#include <QCoreApplication>
#include <QThread>
#include <QCollatorSortKey>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlRecord>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <numeric>
#include <optional>
#include <thread>
#include <vector>

namespace {

// The first place where `text` holds `word` as a whole word (letter case
// ignored; word boundaries as a regular expression's \b takes them, a
// letter, digit or underscore of any script being a word character), as
// the text spells it there; `word` itself when it stands nowhere.
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c.isMark(); }
bool boundaryAt(const QString& text, qsizetype pos)
{
    const bool before = pos > 0 && isWordChar(text.at(pos - 1));
    const bool after = pos < text.size() && isWordChar(text.at(pos));
    return before != after;
}
QString spellingInText(const QString& text, const QString& word)
{
    if (word.isEmpty())
        return word;
    for (qsizetype at = text.indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(word, at + 1, Qt::CaseInsensitive))
        if (boundaryAt(text, at) && boundaryAt(text, at + word.size()))
            return text.mid(at, word.size());
    return word;
}

QString fold(const QString& s) { return s.toCaseFolded(); }

bool isIntegerKind(TFieldKind k) { return k == TFieldKind::Integer || k == TFieldKind::AutoInc; }

bool isMoneyValue(const QVariant& v) { return v.userType() == qMetaTypeId<Money>(); }

bool isIntegral(int t)
{
    switch (t) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isFloating(int t) { return t == QMetaType::Double || t == QMetaType::Float; }

QString textOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

// The wall-clock time as the engine returned it, as a local date and time.
QVariant wallClock(const QDateTime& dt)
{
    if (!dt.isValid())
        return {};
    return QDateTime(dt.date(), dt.time());
}

// The stored form "yyyy-MM-dd hh:mm:ss" of a file account set's dates, read
// without the general parser: that one builds a parser and asks the C
// library for the time zone (a look at the zone file) at every value, which
// made reading a month's list twenty times as slow as the query. A list's
// dates repeat from row to row, so the last texts read are kept.
std::optional<QDateTime> storedDateTime(const QString& s)
{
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
    thread_local QHash<QString, QDateTime> seen;
    if (auto it = seen.constFind(s); it != seen.cend())
        return *it;
    if (seen.size() >= 4096)
        seen.clear();
    const QDateTime dt(d, t);
    seen.insert(s, dt);
    return dt;
}

QVariant parseDateText(const QString& text)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return {};
    if (const auto dt = storedDateTime(s))
        return *dt;
    static const char* const formats[] = {"yyyy-M-d H:m:s", "yyyy-M-d H:m:s.z", "yyyy-M-d H:m", "yyyy-M-d"};
    for (const char* f : formats) {
        QDateTime dt = QDateTime::fromString(s, QString::fromLatin1(f));
        if (dt.isValid())
            return wallClock(dt);
    }
    QDateTime iso = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!iso.isValid())
        iso = QDateTime::fromString(s, Qt::ISODate);
    return wallClock(iso);
}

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

QVariant toDate(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return wallClock(v.toDateTime());
    case QMetaType::QDate:
        return v.toDate().isValid() ? QVariant(QDateTime(v.toDate(), QTime(0, 0))) : QVariant();
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return parseDateText(textOf(v));
    default:
        return {};
    }
}

QVariant toBool(const QVariant& v)
{
    if (isMoneyValue(v))
        return !v.value<Money>().isZero();
    const int t = v.typeId();
    if (t == QMetaType::Bool)
        return v.toBool();
    if (isIntegral(t))
        return v.toLongLong() != 0;
    if (isFloating(t))
        return v.toDouble() != 0.0;
    if (t == QMetaType::QString || t == QMetaType::QByteArray)
        return boolFromText(textOf(v));
    return {};
}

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
        return textOf(v);
    }
}

QVariant moneyVar(Money m) { return QVariant::fromValue(m); }

std::optional<qint64> roundedUnits(Money m)
{
    try {
        return m.RoundedTo(0).raw() / Money::Scale;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

const TFieldDef& emptyDef()
{
    static const TFieldDef d;
    return d;
}

// The spelling of a column name as the schema writes it, so that a server
// that folds names to lower case still gives "BillCode".
QString schemaSpelling(const QString& name)
{
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> h;
        try {
            for (const TTableDef& t : Schema::Instance().Tables())
                for (const TColumnDef& c : t.columns)
                    h.insert(fold(c.name), c.name);
        } catch (const std::exception&) {
        }
        return h;
    }();
    return names.value(fold(name));
}

std::optional<TFieldKind> schemaKind(const QString& name)
{
    try {
        bool known = false;
        TFieldKind k = Schema::Instance().KindOfColumn(name, &known);
        if (known)
            return k;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

TFieldKind kindOfType(int t)
{
    if (t == QMetaType::Bool)
        return TFieldKind::Boolean;
    if (isIntegral(t) || isFloating(t))
        return TFieldKind::Integer;
    if (t == QMetaType::QDate || t == QMetaType::QDateTime)
        return TFieldKind::Date;
    return TFieldKind::Text;
}

EDatabaseError noField(const QString& name)
{
    return EDatabaseError(QStringLiteral("字段“%1”不存在").arg(name));
}

EDatabaseError notOpen() { return EDatabaseError(QStringLiteral("记录集未打开")); }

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
        if (isIntegral(t))
            return moneyVar(Money::FromRaw(v.toLongLong()));
        if (isFloating(t)) {
            double d = v.toDouble();
            if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
                return {};
            return moneyVar(Money::FromRaw(std::llround(d)));
        }
        if (t == QMetaType::Bool)
            return moneyVar(Money::FromInt(v.toBool() ? 1 : 0));
        if (t == QMetaType::QString || t == QMetaType::QByteArray) {
            const QString s = textOf(v).trimmed();
            bool ok = false;
            qlonglong n = s.toLongLong(&ok);
            if (ok)
                return moneyVar(Money::FromRaw(n));
            // A decimal text of a raw count (a server's exact numeric).
            if (auto m = Money::Parse(s)) {
                try {
                    return moneyVar(Money::FromRaw(RoundHalfEvenDiv(m->raw(), Money::Scale)));
                } catch (const std::exception&) {
                }
            }
        }
        return {};
    }
    case TFieldKind::Integer:
    case TFieldKind::AutoInc: {
        if (isMoneyValue(v))
            return qint64(v.value<Money>().raw());
        if (isIntegral(t))
            return qint64(v.toLongLong());
        if (isFloating(t)) {
            double d = v.toDouble();
            if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
                return {};
            return qint64(std::llround(d));
        }
        if (t == QMetaType::Bool)
            return qint64(v.toBool() ? 1 : 0);
        if (t == QMetaType::QString || t == QMetaType::QByteArray) {
            const QString s = textOf(v).trimmed();
            bool ok = false;
            qlonglong n = s.toLongLong(&ok);
            if (ok)
                return qint64(n);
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

QVariant RecordValueFromUser(const QVariant& v, TFieldKind kind)
{
    if (!v.isValid() || v.isNull())
        return {};
    const int t = v.typeId();
    if (IsScaledKind(kind)) {
        if (isMoneyValue(v))
            return v;
        try {
            if (isIntegral(t))
                return moneyVar(Money::FromInt(v.toLongLong()));
        } catch (const std::exception&) {
            return {};
        }
        if (isFloating(t)) {
            auto m = Money::FromDouble(v.toDouble());
            return m ? moneyVar(*m) : QVariant();
        }
        if (t == QMetaType::Bool)
            return moneyVar(Money::FromInt(v.toBool() ? 1 : 0));
        if (t == QMetaType::QString || t == QMetaType::QByteArray) {
            auto m = Money::Parse(textOf(v));
            return m ? moneyVar(*m) : QVariant();
        }
        return {};
    }
    if (isIntegerKind(kind)) {
        if (isMoneyValue(v)) {
            auto u = roundedUnits(v.value<Money>());
            return u ? QVariant(*u) : QVariant();
        }
        return RecordValueFromDb(v, kind);
    }
    return RecordValueFromDb(v, kind);
}

QString RecordDisplayText(const QVariant& v, const TFieldDef& def)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (def.kind) {
    case TFieldKind::Money:
    case TFieldKind::Price:
    case TFieldKind::Count: {
        QString fmt = def.displayFormat;
        if (fmt.isEmpty())
            fmt = def.kind == TFieldKind::Money ? gMoneySet : def.kind == TFieldKind::Price ? gPriceSet : gCountSet;
        return Money::fromVariant(v).Format(fmt);
    }
    case TFieldKind::Integer:
    case TFieldKind::AutoInc:
        return QString::number(v.toLongLong());
    case TFieldKind::Date: {
        QDateTime dt = v.toDateTime();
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

int TField::row() const { return row_ >= 0 ? row_ : (rs_ ? rs_->cur_ : -1); }

QVariant TField::Value() const
{
    if (!IsValid())
        return {};
    return rs_->Value(row(), field_);
}

bool TField::IsNull() const
{
    QVariant v = Value();
    return !v.isValid() || v.isNull();
}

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
        return dt.time() == QTime(0, 0) ? FormatDate(dt.date()) : FormatDateTime(dt);
    }
    case TFieldKind::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case TFieldKind::Text:
        break;
    }
    return v.toString();
}

Money TField::AsMoney() const
{
    QVariant v = RecordValueFromUser(Value(), TFieldKind::Money);
    return v.isValid() ? v.value<Money>() : Money();
}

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
    if (v.typeId() == QMetaType::QString) {
        auto m = Money::Parse(v.toString());
        return m ? m->toDouble() : 0.0;
    }
    return v.toDouble();
}

QDateTime TField::AsDateTime() const
{
    QVariant v = RecordValueFromUser(Value(), TFieldKind::Date);
    return v.isValid() ? v.toDateTime() : QDateTime();
}

QDate TField::AsDate() const { return AsDateTime().date(); }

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

// ---------------------------------------------------------------------------
// the rows, column by column

// Values are kept by column in the smallest form that holds them exactly:
// money, prices, quantities, integers, booleans and dates as one 64-bit
// integer each (a date as its day number and milliseconds), texts as an
// index into the column's own list of the different texts it holds (kinds,
// states, names and codes repeat from row to row).
struct TColumnStore {
    TFieldKind kind = TFieldKind::Text;
    std::vector<qint64> nums;
    std::vector<bool> nulls;      // numbers: true where the value is null
    std::vector<quint32> texts;   // 0: null, else 1 + index into dict
    QList<QString> dict;
    QHash<QString, quint32> ids;
    // Texts looked for so far; once nearly all of thousands were new (a
    // column of document numbers), the texts read after are added without
    // looking, which would find next to nothing to share. Names and codes
    // repeat far more often than that and stay shared.
    quint32 lookups = 0;
    bool mostlyNew = false;
    quint32 lastId = 0;
    // The last date read as the engine's text and its stored form: a
    // list's dates come in runs of the same day.
    QString lastDateText;
    qint64 lastDate = 0;

    bool isText() const { return kind == TFieldKind::Text; }
    size_t size() const { return isText() ? texts.size() : nums.size(); }

    quint32 intern(const QString& s)
    {
        if (mostlyNew) {
            dict.append(s);
            return quint32(dict.size());
        }
        if (++lookups % 4096 == 0 && quint64(dict.size()) * 100 >= quint64(lookups) * 99)
            mostlyNew = true;
        // The text of the row before first (states, kinds and operators
        // come in runs), then one probe: a new text's place is made with 0
        // and numbered then.
        if (lastId != 0 && s == dict[lastId - 1])
            return lastId;
        quint32& id = ids[s];
        if (id == 0) {
            dict.append(s);
            id = quint32(dict.size());
        }
        lastId = id;
        return id;
    }

    static qint64 encodeDate(const QDateTime& dt)
    {
        return dt.date().toJulianDay() * qint64(86400000) + dt.time().msecsSinceStartOfDay();
    }
    static QDateTime decodeDate(qint64 n)
    {
        // Building a local date-time asks for the zone's offset; a list's
        // dates repeat, so the last ones made are kept.
        thread_local QHash<qint64, QDateTime> made;
        if (auto it = made.constFind(n); it != made.cend())
            return *it;
        if (made.size() >= 4096)
            made.clear();
        const qint64 day = n >= 0 ? n / 86400000 : -((-n + 86399999) / 86400000);
        const QDateTime dt(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(n - day * 86400000)));
        made.insert(n, dt);
        return dt;
    }

    // The stored form of a value already in the column's kind.
    std::pair<qint64, bool> number(const QVariant& v) const
    {
        if (!v.isValid() || v.isNull())
            return {0, true};
        switch (kind) {
        case TFieldKind::Money:
        case TFieldKind::Price:
        case TFieldKind::Count:
            return {v.value<Money>().raw(), false};
        case TFieldKind::Date: {
            const QDateTime dt = v.toDateTime();
            return dt.isValid() ? std::pair{encodeDate(dt), false} : std::pair{qint64(0), true};
        }
        case TFieldKind::Boolean:
            return {v.toBool() ? 1 : 0, false};
        default:
            return {v.toLongLong(), false};
        }
    }
    // As push, but a text is added without looking for an equal one held
    // already (a set filled at once with mostly different texts, whose
    // equal texts share their characters anyway).
    void pushAsIs(const QVariant& v)
    {
        if (!isText()) {
            push(v);
            return;
        }
        if (!v.isValid() || v.isNull()) {
            texts.push_back(0);
            return;
        }
        dict.append(v.toString());
        texts.push_back(quint32(dict.size()));
    }
    // A value as the engine gave it (`cellFromDb` the conversion): the
    // forms an engine gives for the column's kind, a text or a whole
    // number (the server's driver gives 32- and unsigned 64-bit ones),
    // stored as they come, as the general conversion would store them;
    // any other converted first.
    void pushFromDb(QVariant&& v, QVariant (*convert)(QVariant&&, TFieldKind))
    {
        if (!v.isNull()) {
            const int t = v.typeId();
            switch (kind) {
            case TFieldKind::Text:
                if (t == QMetaType::QString) {
                    texts.push_back(intern(v.toString()));
                    return;
                }
                break;
            case TFieldKind::Money:
            case TFieldKind::Price:
            case TFieldKind::Count:
            case TFieldKind::Integer:
            case TFieldKind::AutoInc:
                if (isIntegral(t)) {
                    nums.push_back(v.toLongLong());
                    nulls.push_back(false);
                    return;
                }
                break;
            case TFieldKind::Boolean:
                if (isIntegral(t)) {
                    nums.push_back(v.toLongLong() != 0 ? 1 : 0);
                    nulls.push_back(false);
                    return;
                }
                break;
            case TFieldKind::Date:
                if (t == QMetaType::QString) {
                    QString text = v.toString();
                    if (!lastDateText.isNull() && text == lastDateText) {
                        nums.push_back(lastDate);
                        nulls.push_back(false);
                        return;
                    }
                    const auto [n, null] = number(convert(std::move(v), kind));
                    nums.push_back(n);
                    nulls.push_back(null);
                    if (!null) {
                        lastDateText = std::move(text);
                        lastDate = n;
                    }
                    return;
                }
                break;
            }
        }
        push(convert(std::move(v), kind));
    }
    void push(const QVariant& v)
    {
        if (isText()) {
            texts.push_back(!v.isValid() || v.isNull() ? 0 : intern(v.toString()));
            return;
        }
        const auto [n, null] = number(v);
        nums.push_back(n);
        nulls.push_back(null);
    }
    void set(size_t row, const QVariant& v)
    {
        if (isText()) {
            texts[row] = !v.isValid() || v.isNull() ? 0 : intern(v.toString());
            return;
        }
        const auto [n, null] = number(v);
        nums[row] = n;
        nulls[row] = null;
    }
    bool isNull(size_t row) const { return isText() ? texts[row] == 0 : bool(nulls[row]); }
    QVariant get(size_t row) const
    {
        if (isText()) {
            const quint32 id = texts[row];
            return id == 0 ? QVariant() : QVariant(dict[id - 1]);
        }
        if (nulls[row])
            return {};
        const qint64 n = nums[row];
        switch (kind) {
        case TFieldKind::Money:
        case TFieldKind::Price:
        case TFieldKind::Count:
            return QVariant::fromValue(Money::FromRaw(n));
        case TFieldKind::Date:
            return decodeDate(n);
        case TFieldKind::Boolean:
            return n != 0;
        default:
            return n;
        }
    }
    void erase(size_t row)
    {
        if (isText()) {
            texts.erase(texts.begin() + qsizetype(row));
        } else {
            nums.erase(nums.begin() + qsizetype(row));
            nulls.erase(nulls.begin() + qsizetype(row));
        }
    }
    void permute(const std::vector<int>& order)
    {
        if (isText()) {
            std::vector<quint32> t(order.size());
            for (size_t i = 0; i < order.size(); ++i)
                t[i] = texts[order[i]];
            texts = std::move(t);
        } else {
            std::vector<qint64> n(order.size());
            std::vector<bool> z(order.size());
            for (size_t i = 0; i < order.size(); ++i) {
                n[i] = nums[order[i]];
                z[i] = nulls[order[i]];
            }
            nums = std::move(n);
            nulls = std::move(z);
        }
    }
    void reserve(size_t n)
    {
        if (isText()) {
            texts.reserve(n);
        } else {
            nums.reserve(n);
            nulls.reserve(n);
        }
    }
};

struct TRowStore {
    std::vector<TColumnStore> columns; // per stored slot
    int count = 0;

    QVariant get(int row, int slot) const { return columns[size_t(slot)].get(size_t(row)); }
    void append(const QList<QVariant>& row)
    {
        for (size_t s = 0; s < columns.size(); ++s)
            columns[s].push(qsizetype(s) < row.size() ? row[qsizetype(s)] : QVariant());
        ++count;
    }
    void setRow(int row, const QList<QVariant>& values)
    {
        for (size_t s = 0; s < columns.size(); ++s)
            columns[s].set(size_t(row), qsizetype(s) < values.size() ? values[qsizetype(s)] : QVariant());
    }
    void erase(int row)
    {
        for (TColumnStore& c : columns)
            c.erase(size_t(row));
        --count;
    }
};

namespace {

// A server connection for results read on demand, logged in with `p`: the
// result stays open while the operator scrolls, so no time limit, also not
// for the transaction of its cursor.
std::unique_ptr<TAdoConnection> openReader(const QString& name, const TConnectionParams& p)
{
    auto own = std::make_unique<TAdoConnection>(name);
    own->Open(p);
    own->SetCommandTimeout(0);
    own->Execute(QStringLiteral("SET idle_in_transaction_session_timeout = 0"));
    own->Execute(QStringLiteral("SET cursor_tuple_fraction = 1.0"));
    return own;
}

QString readerName(const TAdoConnection& con)
{
    static std::atomic<int> serial{0};
    return QStringLiteral("%1-reader-%2").arg(con.Name()).arg(serial.fetch_add(1));
}

QString readerKey(const TConnectionParams& p)
{
    return QStringList{QString::number(int(p.engine)), p.host, QString::number(p.port), p.database, p.user, p.password}
        .join(QChar(0));
}

// A reader being opened ahead on a thread of its own. The thread logs in,
// hands the connection's driver over to the main thread (a connection is
// used only by the thread its driver belongs to) and ends; the main thread
// takes the connection once `opened` is ready.
struct TReaderAhead {
    QString key;
    std::thread worker;
    std::shared_future<bool> opened;
    std::unique_ptr<TAdoConnection> con; // written by the worker before `opened` is ready

    bool Ready() const { return opened.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
    // Waits for the opening; the connection, or none when it failed.
    std::unique_ptr<TAdoConnection> Take()
    {
        if (worker.joinable())
            worker.join();
        return std::move(con);
    }
    ~TReaderAhead()
    {
        if (worker.joinable())
            worker.join();
    }
};

// The server connections of results read on demand that were read to their
// end or stopped on the server when given up, kept for the next opening: a server login costs more than most first
// screens take. Two at most, of the settings last used, and one opening
// ahead, in the program's main thread only; they close when the application
// goes (an opening ahead that still runs then is waited for).
struct TReaderPool {
    QString key;
    std::vector<std::unique_ptr<TAdoConnection>> idle;
    std::unique_ptr<TReaderAhead> ahead;
};

TReaderPool* readerPool()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return nullptr;
    static TReaderPool* pool = nullptr;
    if (!pool) {
        pool = new TReaderPool;
        qAddPostRoutine([] {
            delete pool;
            pool = nullptr;
        });
    }
    return pool;
}

std::unique_ptr<TAdoConnection> takeReader(const TConnectionParams& p)
{
    TReaderPool* pool = readerPool();
    if (!pool)
        return nullptr;
    const QString key = readerKey(p);
    if (pool->key == key) {
        while (!pool->idle.empty()) {
            std::unique_ptr<TAdoConnection> c = std::move(pool->idle.back());
            pool->idle.pop_back();
            if (c->Connected())
                return c;
        }
    }
    // The reader opened ahead, waited for when it is still logging in: that
    // takes less than a login of its own would.
    if (pool->ahead && (pool->ahead->key == key || pool->ahead->Ready())) {
        std::unique_ptr<TReaderAhead> ahead = std::move(pool->ahead);
        std::unique_ptr<TAdoConnection> c = ahead->Take();
        if (ahead->key == key && c && c->Connected())
            return c;
    }
    return nullptr;
}

void keepReader(std::unique_ptr<TAdoConnection> c)
{
    TReaderPool* pool = readerPool();
    if (!pool || !c->Connected() || c->InTransaction())
        return; // closes as it goes
    const QString key = readerKey(c->Params());
    if (pool->key != key) {
        pool->idle.clear();
        pool->key = key;
    }
    if (pool->idle.size() < 2)
        pool->idle.push_back(std::move(c));
}

// Whether a server reads `sql` through a cursor: a query (SELECT, WITH,
// VALUES) that locks no rows; anything else runs as it is.
bool readsAsCursor(const QString& sql)
{
    static const QRegularExpression query(QStringLiteral(R"(^[\s(]*(SELECT|WITH|VALUES)\b)"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression locking(QStringLiteral(R"(\bFOR\s+(NO\s+KEY\s+)?(UPDATE|SHARE|KEY\s+SHARE)\b)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return query.match(sql).hasMatch() && !locking.match(sql).hasMatch();
}

} // namespace

// The engine's cursor of a result read on demand: the query left open, and
// for a server its own connection, so that other statements of the program
// neither wait for it nor end it.
//
// On the server the result is a cursor of that connection's own read-only
// transaction, read a batch at a time (FETCH): the server works out only the
// rows asked for, with a plan chosen for its first rows, and a result given
// up half-read ends with the transaction, at once, without a cancel or
// rows to drop. The transaction holds the snapshot of the rows, so the
// footer's count and sums are taken in it too; it takes no lock but the
// shared one of reading, which no posting on another connection waits for.
struct TRecordCursor {
    std::unique_ptr<TAdoConnection> own;
    TAdoConnection* con = nullptr;
    QSqlQuery q;
    struct Cell {
        int slot, column;
        TFieldKind kind;
    };
    std::vector<Cell> cells;
    bool done = false;
    bool server = false;   // a cursor of `own`'s transaction, read by FETCH
    int asked = 0;         // rows the FETCH in `q` was asked for
    bool unread = false;   // `q` holds a FETCH whose rows are not read yet
    bool snapshot = false; // the rows held are those of the cursor's snapshot

    static constexpr const char* kName = "jxc_rows";

    void fetch(int rows)
    {
        q = QSqlQuery();
        asked = rows;
        q = con->Exec(QStringLiteral("FETCH FORWARD %1 FROM %2").arg(rows).arg(QLatin1String(kName)));
        unread = true;
    }

    ~TRecordCursor()
    {
        q = QSqlQuery();
        bool idle = !own;
        if (own && server)
            idle = EndServerCursor(*own);
        else if (own)
            // A result read without a cursor has the server stop the
            // statement rather than read the rest only to drop it.
            idle = done || own->StopResult(q);
        q = QSqlQuery();
        if (own && idle)
            keepReader(std::move(own));
    }
};

// ---------------------------------------------------------------------------
// TRecordSet: opening

TRecordSet::TRecordSet(QObject* parent) : QObject(parent) {}

TRecordSet::~TRecordSet()
{
    if (!fields_.isEmpty() || RecordCount() > 0) {
        Q_EMIT AboutToReset();
        clearData();
        Q_EMIT WasReset();
    }
}

void TRecordSet::clearData()
{
    active_ = false;
    fields_.clear();
    store_.clear();
    calc_.clear();
    index_.clear();
    columns_.clear();
    rows_.reset();
    cursor_.reset();
    engineSorted_ = false;
    totals_.reset();
    totalsSql_.clear();
    totalsFields_.clear();
    totalsParams_.clear();
    cur_ = -1;
    eof_ = bof_ = true;
    sort_.clear();
}

int TRecordSet::RecordCount() const { return rows_ ? rows_->count : 0; }

void TRecordSet::detachRows()
{
    if (!rows_)
        makeStore();
    else if (rows_.use_count() > 1)
        rows_ = std::make_shared<TRowStore>(*rows_);
}

void TRecordSet::makeStore()
{
    auto store = std::make_shared<TRowStore>();
    int slots = 0;
    for (int s : store_)
        slots = qMax(slots, s + 1);
    store->columns.resize(size_t(slots));
    for (int f = 0; f < fields_.size(); ++f)
        if (store_[f] >= 0)
            store->columns[size_t(store_[f])].kind = fields_[f].kind;
    rows_ = std::move(store);
}

void TRecordSet::applySettings(TFieldDef& def) const
{
    auto it = settings_.constFind(fold(def.name));
    if (it == settings_.cend())
        return;
    if (it->kind && !def.calculated)
        def.kind = *it->kind;
    if (it->caption)
        def.caption = *it->caption;
    if (it->displayFormat)
        def.displayFormat = *it->displayFormat;
    if (it->boolTexts) {
        def.trueText = it->boolTexts->first;
        def.falseText = it->boolTexts->second;
    }
}

void TRecordSet::buildFields(const QSqlRecord& rec, const QString& sql)
{
    QSet<QString> taken;
    for (int i = 0; i < rec.count(); ++i) {
        const QString raw = rec.fieldName(i);
        QString name = schemaSpelling(raw);
        if (name.isEmpty()) {
            // An alias or a computed column: spelled as the query text writes it.
            name = spellingInText(sql, raw);
        }
        if (taken.contains(fold(name))) {
            int n = 1;
            while (taken.contains(fold(name + u'_' + QString::number(n))))
                ++n;
            name += u'_' + QString::number(n);
        }
        taken.insert(fold(name));

        TFieldDef def;
        def.name = name;
        def.caption = name;
        if (auto k = schemaKind(name))
            def.kind = *k;
        else
            def.kind = kindOfType(rec.field(i).metaType().id());
        applySettings(def);
        fields_.append(def);
        store_.append(i);
        calc_.append(TCalcFn());
        columns_.append(raw);
    }
}

void TRecordSet::appendCalcFields()
{
    rebuildIndex();
    for (const CalcDef& c : calcDefs_) {
        int f = FieldIndex(c.name);
        if (f < 0) {
            TFieldDef def;
            def.name = c.name;
            def.caption = c.name;
            fields_.append(def);
            store_.append(-1);
            calc_.append(TCalcFn());
            f = int(fields_.size()) - 1;
        }
        fields_[f].calculated = true;
        fields_[f].kind = c.kind;
        store_[f] = -1;
        calc_[f] = c.fn;
        applySettings(fields_[f]);
        index_.insert(fold(c.name), f);
    }
}

void TRecordSet::rebuildIndex()
{
    index_.clear();
    for (int f = int(fields_.size()) - 1; f >= 0; --f)
        index_.insert(fold(fields_[f].name), f);
}

namespace {

// A cell as the engine returned it, in its field's kind. The types each
// engine gives for a kind (text as QString, money and integers as 64-bit
// integers, server timestamps as local date-times) are taken as they are;
// any other value goes through the general conversion.
QVariant cellFromDb(QVariant&& v, TFieldKind kind)
{
    if (v.isNull())
        return {};
    const int t = v.typeId();
    switch (kind) {
    case TFieldKind::Text:
        if (t == QMetaType::QString)
            return std::move(v);
        break;
    case TFieldKind::Money:
    case TFieldKind::Price:
    case TFieldKind::Count:
        if (t == QMetaType::LongLong)
            return moneyVar(Money::FromRaw(v.toLongLong()));
        break;
    case TFieldKind::Integer:
    case TFieldKind::AutoInc:
        if (t == QMetaType::LongLong)
            return std::move(v);
        break;
    case TFieldKind::Date:
        if (t == QMetaType::QDateTime) {
            const QDateTime dt = v.toDateTime();
            if (dt.isValid() && dt.timeSpec() == Qt::LocalTime)
                return std::move(v);
        }
        break;
    case TFieldKind::Boolean:
        break;
    }
    return RecordValueFromDb(v, kind);
}

} // namespace

TRecordSet::Row TRecordSet::readRow(const QSqlQuery& q, const QList<int>& columnOfField) const
{
    int stored = 0;
    for (int s : store_)
        if (s >= 0)
            stored = qMax(stored, s + 1);
    Row r(stored);
    for (int f = 0; f < fields_.size(); ++f) {
        const int s = store_[f];
        if (s < 0)
            continue;
        const int col = columnOfField[f];
        if (col >= 0)
            r[s] = cellFromDb(q.value(col), fields_[f].kind);
    }
    return r;
}

bool TRecordSet::CanFetchMore() const { return cursor_ && !cursor_->done; }

int TRecordSet::readBatch(int want)
{
    if (!cursor_ || cursor_->done)
        return 0;
    TRecordCursor& c = *cursor_;
    if (!c.q.isActive())
        throw EDatabaseError(QStringLiteral("读取数据时查询已中断，请刷新后重试。"));
    detachRows();
    TRowStore& store = *rows_;
    // Long work (a report's refresh, reading the rest) shows the rows read
    // so far and can be stopped between them.
    TProgress* work = TProgress::Current();
    int got = 0;
    while (c.server && !c.done && (want < 0 || got < want)) {
        if (!c.unread)
            c.fetch(want < 0 ? 4096 : want - got);
        c.unread = false;
        int n = 0;
        while (c.q.next()) {
            for (const TRecordCursor::Cell& cell : c.cells)
                store.columns[size_t(cell.slot)].pushFromDb(c.q.value(cell.column), cellFromDb);
            ++store.count;
            ++got;
            ++n;
            if (work && store.count % 512 == 0)
                work->SetDone(store.count);
        }
        CheckReadEnd(*c.con, c.q);
        if (n < c.asked)
            c.done = true;
    }
    // The engine's steps between the rows (a grouping's next part) can be
    // stopped as the statement's first ones could.
    std::optional<TAdoConnection::TWatchedRead> watched;
    if (!c.server && work)
        watched.emplace(*c.con);
    while (!c.server && (want < 0 || got < want)) {
        if (!c.q.next()) {
            if (watched && watched->Cancelled()) {
                cursor_.reset(); // the engine stopped the statement
                throw ECancelled();
            }
            c.done = true;
            break;
        }
        for (const TRecordCursor::Cell& cell : c.cells)
            store.columns[size_t(cell.slot)].pushFromDb(c.q.value(cell.column), cellFromDb);
        ++store.count;
        ++got;
        if (work && store.count % 512 == 0)
            work->SetDone(store.count);
    }
    if (c.done) {
        std::shared_ptr<TRecordCursor> ended = std::move(cursor_);
        if (!ended->server)
            CheckReadEnd(*ended->con, ended->q);
    }
    return got;
}

int TRecordSet::FetchMore(int rows)
{
    if (!CanFetchMore())
        return 0;
    const int first = RecordCount();
    // The views hear of the rows once they are stored (also of those read
    // before a failure or 取消).
    struct Announce {
        TRecordSet* rs;
        int first;
        ~Announce()
        {
            if (rs->RecordCount() > first)
                Q_EMIT rs->RowsAppended(first, rs->RecordCount() - 1);
        }
    } announce{this, first};
    // A view that asks for more while a read lets the window messages
    // through (a server's fetch) waits for that read.
    if (reading_)
        return 0;
    reading_ = true;
    const auto done = qScopeGuard([this] { reading_ = false; });
    return readBatch(rows > 0 ? rows : qMax(batch_, 1));
}

void TRecordSet::FetchAll()
{
    if (!CanFetchMore())
        return;
    std::optional<TProgress> own;
    if (TProgress* work = TProgress::Current()) {
        work->Check(); // a 取消 before the rest is read stops it
    } else {
        own.emplace(QStringLiteral("读取数据"));
        own->SetStage(QStringLiteral("正在读取数据..."));
    }
    while (CanFetchMore())
        FetchMore(4096);
}

TRecordSet::TTotals TRecordSet::Totals(const QStringList& fields) const
{
    QList<int> idx;
    for (const QString& name : fields) {
        const int f = requireField(name);
        const TFieldKind k = fields_[f].kind;
        if (store_[f] < 0 || !(IsScaledKind(k) || isIntegerKind(k)))
            throw EDatabaseError(QStringLiteral("字段“%1”不能合计").arg(name));
        idx << f;
    }
    TTotals t;
    if (!CanFetchMore()) {
        t.count = RecordCount();
        for (int f : idx) {
            static const TColumnStore none;
            const TColumnStore& c = rows_ ? rows_->columns[size_t(store_[f])] : none;
            qint64 sum = 0;
            bool any = false;
            for (size_t r = 0; r < c.nums.size(); ++r)
                if (!c.nulls[r]) {
                    if (__builtin_add_overflow(sum, c.nums[r], &sum))
                        throw EDatabaseError(QStringLiteral("字段“%1”的合计超出范围").arg(fields_[f].name));
                    any = true;
                }
            t.sums << (any ? RecordValueFromDb(qlonglong(sum), fields_[f].kind) : QVariant());
        }
        return t;
    }
    if (totals_) {
        // The sums asked before, in whatever order the fields are asked now.
        const QStringList& had = totals_->first;
        bool all = true;
        for (const QString& name : fields)
            all = all && had.contains(name);
        if (all && (totals_->second.count >= 0 || !fields.isEmpty())) {
            TTotals kept;
            kept.count = totals_->second.count;
            for (const QString& name : fields)
                kept.sums << totals_->second.sums.value(int(had.indexOf(name)));
            return kept;
        }
    }
    // The page's own statement of the sums, when it names every field.
    QList<int> ownColumns;
    if (!totalsSql_.isEmpty() && !fields.isEmpty()) {
        const QStringList& named = totalsFields_;
        for (int f : idx)
            ownColumns << int(named.indexOf(fields_[f].name.toLower()));
        if (ownColumns.contains(-1))
            ownColumns.clear();
    }
    QString sql;
    if (!ownColumns.isEmpty()) {
        sql = totalsSql_;
    } else {
        QStringList select{QStringLiteral("COUNT(*)")};
        for (int f : idx)
            select << QStringLiteral("CAST(SUM(%1) AS BIGINT)").arg(quotedColumn(f));
        sql = QStringLiteral("SELECT %1 FROM (%2) q").arg(select.join(QStringLiteral(", ")), sql_);
    }
    // While the rows held are those of a server cursor's snapshot, the count
    // and sums are taken in it, so that they are those of the rows the
    // cursor gives, whatever was stored since; a failure (a sum out of
    // range) is undone to a savepoint, so the cursor reads on.
    TRecordCursor* c = cursor_.get();
    const bool inSnapshot = c->server && c->snapshot;
    TAdoConnection& on = inSnapshot ? *c->con : *con_;
    if (inSnapshot)
        on.Execute(QStringLiteral("SAVEPOINT jxc_totals"));
    try {
        QSqlQuery q = on.Exec(sql, ownColumns.isEmpty() ? params_ : totalsParams_);
        if (!q.next()) {
            CheckReadEnd(on, q);
            throw EDatabaseError(QStringLiteral("合计没有返回结果"));
        }
        if (ownColumns.isEmpty()) {
            t.count = q.value(0).toLongLong();
            for (int i = 0; i < idx.size(); ++i)
                t.sums << RecordValueFromDb(q.value(i + 1), fields_[idx[i]].kind);
        } else {
            t.count = -1; // not counted: TotalCount asks the query
            for (int i = 0; i < idx.size(); ++i)
                t.sums << RecordValueFromDb(q.value(ownColumns[i]), fields_[idx[i]].kind);
        }
    } catch (const EDatabaseError& e) {
        if (inSnapshot && !e.IsConnectionLost() && e.Kind() != TDbErrorKind::Cancelled)
            QSqlQuery(on.Database()).exec(QStringLiteral("ROLLBACK TO SAVEPOINT jxc_totals"));
        throw;
    } catch (...) {
        if (inSnapshot)
            QSqlQuery(on.Database()).exec(QStringLiteral("ROLLBACK TO SAVEPOINT jxc_totals"));
        throw;
    }
    totals_ = std::pair{fields, t};
    return t;
}

qint64 TRecordSet::TotalCount() const
{
    if (!CanFetchMore())
        return RecordCount();
    // The sums' statement counted the rows too, in the same snapshot.
    if (totals_ && totals_->second.count >= 0)
        return totals_->second.count;
    const std::optional<std::pair<QStringList, TTotals>> sums = totals_;
    const qint64 n = Totals({}).count;
    if (sums) {
        totals_ = sums;
        totals_->second.count = n;
    }
    return n;
}

void TRecordSet::SetTotalsQuery(const QString& sql, const QStringList& fields, const TParams& params)
{
    totalsSql_ = sql;
    totalsFields_.clear();
    for (const QString& f : fields)
        totalsFields_ << f.toLower();
    totalsParams_ = params;
    totals_.reset();
}


void TRecordSet::openText(TAdoConnection& con, const QString& execSql, const TParams& params)
{
    Q_EMIT AboutToReset();
    clearData();
    con_ = &con;
    sql_ = execSql;
    params_ = params;
    try {
        auto cursor = std::make_shared<TRecordCursor>();
        cursor->con = &con;
        if (batch_ > 0 && con.Engine() == TEngine::Server) {
            // A server reads a result on demand only on a connection that
            // runs nothing else meanwhile.
            auto fresh = [&] { return openReader(readerName(con), con.Params()); };
            const bool asCursor = readsAsCursor(execSql);
            auto start = [&] {
                TAdoConnection& reader = *cursor->con;
                if (!asCursor) {
                    cursor->q = reader.Exec(execSql, params);
                    return;
                }
                cursor->server = true;
                try {
                    DeclareServerCursor(reader, QLatin1String(TRecordCursor::kName), execSql, params);
                } catch (const EDatabaseError& e) {
                    // A text the server takes as a statement but not as the
                    // query of a cursor runs as it is, and says why it fails.
                    if (e.IsConnectionLost() || e.Kind() == TDbErrorKind::Cancelled || !EndServerCursor(reader))
                        throw;
                    cursor->server = false;
                    cursor->q = reader.Exec(execSql, params);
                    return;
                }
                cursor->fetch(batch_);
                cursor->snapshot = true;
            };
            cursor->own = takeReader(con.Params());
            const bool kept = cursor->own != nullptr;
            if (!kept)
                cursor->own = fresh();
            cursor->con = cursor->own.get();
            try {
                start();
            } catch (const EDatabaseError& e) {
                // A kept connection the server has ended meanwhile, or one
                // whose cancel of a statement reached the server only now:
                // the statement once more on a new one.
                const bool lateCancel =
                    e.Kind() != TDbErrorKind::Cancelled && e.NativeCode() == QLatin1String("57014");
                if (!kept || !(e.IsConnectionLost() || lateCancel))
                    throw;
                cursor->q = QSqlQuery();
                if (cursor->server)
                    EndServerCursor(*cursor->own);
                cursor->server = false;
                cursor->own = fresh();
                cursor->con = cursor->own.get();
                start();
            }
        } else {
            cursor->q = cursor->con->Exec(execSql, params);
        }
        buildFields(cursor->q.record(), execSql);
        QList<int> columns = store_; // the query's columns in field order
        appendCalcFields();
        columns.resize(fields_.size(), -1);
        for (int f = 0; f < fields_.size(); ++f)
            if (store_[f] >= 0 && columns[f] >= 0)
                cursor->cells.push_back({store_[f], columns[f], fields_[f].kind});
        makeStore();
        cursor_ = std::move(cursor);
        {
            reading_ = true;
            const auto done = qScopeGuard([this] { reading_ = false; });
            readBatch(batch_ > 0 ? batch_ : -1);
        }
        active_ = true;
    } catch (...) {
        clearData();
        Q_EMIT WasReset();
        Q_EMIT CurrentChanged(-1);
        throw;
    }
    if (!IsEmpty()) {
        cur_ = 0;
        bof_ = true;
        eof_ = false;
    }
    Q_EMIT WasReset();
    Q_EMIT CurrentChanged(cur_);
}

void TRecordSet::Open(TAdoConnection& con, const QString& sql, const TParams& params)
{
    openText(con, sql, params);
}

void TRecordSet::Requery()
{
    if (!con_)
        throw notOpen();
    const int keep = cur_;
    const QString sort = sort_;
    const QString order = engineSorted_ ? engineOrder(parseSort(sort)) : QString();
    if (!order.isEmpty())
        openSorted(sort, order); // in the order the engine gave before
    else
        Open(*con_, sql_, params_);
    if (!sort.isEmpty() && order.isEmpty())
        Sort(sort);
    if (keep >= 0 && !IsEmpty())
        SetCurrentRow(qMin(keep, RecordCount() - 1));
}

TRecordSet::TContents TRecordSet::Contents() const
{
    return {active_, con_,   sql_, params_, fields_, store_, calc_,         index_,
            columns_, rows_, cursor_, cur_,  eof_,   bof_,   sort_, engineSorted_, totalsSql_, totalsFields_, totalsParams_};
}

void TRecordSet::RestoreContents(const TContents& kept)
{
    Q_EMIT AboutToReset();
    active_ = kept.active;
    con_ = kept.con;
    sql_ = kept.sql;
    params_ = kept.params;
    fields_ = kept.fields;
    store_ = kept.store;
    calc_ = kept.calc;
    index_ = kept.index;
    columns_ = kept.columns;
    rows_ = kept.rows;
    cursor_ = kept.cursor;
    engineSorted_ = kept.engineSorted;
    totals_.reset();
    totalsSql_ = kept.totalsSql;
    totalsFields_ = kept.totalsFields;
    totalsParams_ = kept.totalsParams;
    cur_ = kept.cur;
    eof_ = kept.eof;
    bof_ = kept.bof;
    sort_ = kept.sort;
    Q_EMIT WasReset();
    Q_EMIT CurrentChanged(cur_);
}

void TRecordSet::Close()
{
    if (!active_ && fields_.isEmpty())
        return;
    Q_EMIT AboutToReset();
    clearData();
    Q_EMIT WasReset();
    Q_EMIT CurrentChanged(-1);
}

void TRecordSet::CreateDataSet(const QList<TFieldDef>& fields)
{
    Q_EMIT AboutToReset();
    clearData();
    con_ = nullptr;
    sql_.clear();
    params_.clear();
    int s = 0;
    for (TFieldDef def : fields) {
        def.calculated = false;
        if (def.caption.isEmpty())
            def.caption = def.name;
        applySettings(def);
        fields_.append(def);
        store_.append(s++);
        calc_.append(TCalcFn());
    }
    appendCalcFields();
    active_ = true;
    Q_EMIT WasReset();
    Q_EMIT CurrentChanged(-1);
}

// ---------------------------------------------------------------------------
// fields

int TRecordSet::FieldIndex(const QString& name) const { return index_.value(fold(name), -1); }

QStringList TRecordSet::FieldNames() const
{
    QStringList l;
    for (const TFieldDef& d : fields_)
        l << d.name;
    return l;
}

int TRecordSet::requireField(const QString& name) const
{
    int f = FieldIndex(name);
    if (f < 0)
        throw noField(name);
    return f;
}

TField TRecordSet::FieldByName(const QString& name) const { return TField(this, requireField(name), -1); }

TField TRecordSet::FindField(const QString& name) const
{
    int f = FieldIndex(name);
    return f < 0 ? TField() : TField(this, f, -1);
}

TField TRecordSet::FieldAt(int row, const QString& name) const
{
    int f = FieldIndex(name);
    return f < 0 ? TField() : TField(this, f, qMax(row, 0));
}

TRecordSet::FieldSettings& TRecordSet::settingsFor(const QString& name) { return settings_[fold(name)]; }

void TRecordSet::SetFieldKind(const QString& name, TFieldKind kind)
{
    settingsFor(name).kind = kind;
    const int f = FieldIndex(name);
    if (f < 0 || fields_[f].calculated || fields_[f].kind == kind)
        return;
    const TFieldKind old = fields_[f].kind;
    fields_[f].kind = kind;
    if (rows_) {
        detachRows();
        TColumnStore& from = rows_->columns[size_t(store_[f])];
        TColumnStore to;
        to.kind = kind;
        to.reserve(from.size());
        for (size_t r = 0; r < from.size(); ++r) {
            QVariant v = from.get(r);
            if (IsScaledKind(old) && v.isValid())
                v = qlonglong(v.value<Money>().raw()); // back to the stored count
            to.push(RecordValueFromDb(v, kind));
        }
        from = std::move(to);
    }
    if (cursor_)
        for (TRecordCursor::Cell& c : cursor_->cells)
            if (c.slot == store_[f])
                c.kind = kind;
    Q_EMIT FieldChanged(f);
}

void TRecordSet::SetFieldCaption(const QString& name, const QString& caption)
{
    settingsFor(name).caption = caption;
    const int f = FieldIndex(name);
    if (f >= 0) {
        fields_[f].caption = caption;
        Q_EMIT FieldChanged(f);
    }
}

void TRecordSet::SetDisplayFormat(const QString& name, const QString& format)
{
    settingsFor(name).displayFormat = format;
    const int f = FieldIndex(name);
    if (f >= 0) {
        fields_[f].displayFormat = format;
        Q_EMIT FieldChanged(f);
    }
}

void TRecordSet::SetBoolTexts(const QString& name, const QString& trueText, const QString& falseText)
{
    settingsFor(name).boolTexts = qMakePair(trueText, falseText);
    const int f = FieldIndex(name);
    if (f >= 0) {
        fields_[f].trueText = trueText;
        fields_[f].falseText = falseText;
        Q_EMIT FieldChanged(f);
    }
}

void TRecordSet::AddCalcField(const QString& name, TFieldKind kind, TCalcFn fn)
{
    auto it = std::find_if(calcDefs_.begin(), calcDefs_.end(),
                           [&](const CalcDef& c) { return fold(c.name) == fold(name); });
    if (it != calcDefs_.end()) {
        it->kind = kind;
        it->fn = std::move(fn);
    } else {
        calcDefs_.append(CalcDef{name, kind, std::move(fn)});
    }
    if (!active_)
        return;
    Q_EMIT AboutToReset();
    appendCalcFields();
    Q_EMIT WasReset();
}

void TRecordSet::AddPayFields()
{
    auto money = [](const TRecordSet& rs, int row, const char* name) {
        return rs.FieldAt(row, QString::fromLatin1(name)).AsMoney();
    };
    AddCalcField(QStringLiteral("GetPay"), TFieldKind::Money, [money](const TRecordSet& rs, int row) {
        return QVariant::fromValue(money(rs, row, "BillMoney") - money(rs, row, "NotGetMoney"));
    });
    AddCalcField(QStringLiteral("NoPay"), TFieldKind::Money, [money](const TRecordSet& rs, int row) {
        return QVariant::fromValue(money(rs, row, "BillMoney") - money(rs, row, "NotGetMoney") -
                                   money(rs, row, "GetedMoney"));
    });
}

// ---------------------------------------------------------------------------
// rows

QVariant TRecordSet::Value(int row, int field) const
{
    if (row < 0 || row >= RecordCount() || field < 0 || field >= fields_.size())
        return {};
    const int s = store_[field];
    if (s >= 0)
        return rows_->get(row, s);
    if (!calc_[field])
        return {};
    try {
        return RecordValueFromUser(calc_[field](*this, row), fields_[field].kind);
    } catch (const std::exception&) {
        return {};
    }
}

QVariant TRecordSet::Value(int row, const QString& field) const { return Value(row, FieldIndex(field)); }

QString TRecordSet::DisplayText(int row, int field) const
{
    if (field < 0 || field >= fields_.size())
        return {};
    return RecordDisplayText(Value(row, field), fields_[field]);
}

void TRecordSet::setCurrent(int row, bool notify)
{
    const bool changed = row != cur_;
    cur_ = row;
    if (notify && changed)
        Q_EMIT CurrentChanged(cur_);
}

void TRecordSet::First()
{
    setCurrent(IsEmpty() ? -1 : 0);
    bof_ = true;
    eof_ = IsEmpty();
}

void TRecordSet::Last()
{
    FetchAll();
    setCurrent(RecordCount() - 1);
    eof_ = true;
    bof_ = IsEmpty();
}

void TRecordSet::Next()
{
    if (IsEmpty()) {
        eof_ = bof_ = true;
        return;
    }
    if (cur_ >= RecordCount() - 1 && CanFetchMore())
        FetchMore();
    if (cur_ < RecordCount() - 1) {
        setCurrent(cur_ + 1);
        bof_ = eof_ = false;
    } else {
        eof_ = true;
    }
}

void TRecordSet::Prior()
{
    if (IsEmpty()) {
        eof_ = bof_ = true;
        return;
    }
    if (cur_ > 0) {
        setCurrent(cur_ - 1);
        bof_ = eof_ = false;
    } else {
        bof_ = true;
    }
}

void TRecordSet::SetCurrentRow(int row)
{
    if (row >= RecordCount() && CanFetchMore())
        FetchMore(row - RecordCount() + 1);
    if (IsEmpty()) {
        setCurrent(-1);
        eof_ = bof_ = true;
        return;
    }
    setCurrent(qBound(0, row, RecordCount() - 1));
    eof_ = bof_ = false;
}

namespace {

bool sameValue(const QVariant& have, const QVariant& want, const TFieldDef& def)
{
    const bool haveNull = !have.isValid() || have.isNull();
    if (!want.isValid() || want.isNull())
        return haveNull;
    if (def.kind == TFieldKind::Text)
        return QString::compare(haveNull ? QString() : have.toString(), textOf(want), Qt::CaseInsensitive) == 0;
    if (haveNull)
        return false;
    if (def.kind == TFieldKind::Date && want.typeId() == QMetaType::QDate)
        return have.toDateTime().date() == want.toDate();
    const QVariant w = RecordValueFromUser(want, def.kind);
    if (!w.isValid())
        return false;
    switch (def.kind) {
    case TFieldKind::Money:
    case TFieldKind::Price:
    case TFieldKind::Count:
        return have.value<Money>() == w.value<Money>();
    case TFieldKind::Integer:
    case TFieldKind::AutoInc:
        return have.toLongLong() == w.toLongLong();
    case TFieldKind::Date:
        return have.toDateTime() == w.toDateTime();
    case TFieldKind::Boolean:
        return have.toBool() == w.toBool();
    case TFieldKind::Text:
        break;
    }
    return false;
}

} // namespace

int TRecordSet::FindRow(const QStringList& fields, const QVariantList& values, int from) const
{
    if (fields.size() != values.size() || fields.isEmpty())
        return -1;
    QList<int> idx;
    for (const QString& f : fields)
        idx << requireField(f);
    for (int r = qMax(0, from); r < RecordCount(); ++r) {
        bool all = true;
        for (int i = 0; i < idx.size() && all; ++i)
            all = sameValue(Value(r, idx[i]), values[i], fields_[idx[i]]);
        if (all)
            return r;
    }
    return -1;
}

bool TRecordSet::Locate(const QStringList& fields, const QVariantList& values)
{
    int r = FindRow(fields, values);
    // Not among the rows read: read on, batch by batch, until it comes.
    while (r < 0 && CanFetchMore()) {
        const int from = RecordCount();
        FetchMore(qMax(batch_, 1024));
        r = FindRow(fields, values, from);
    }
    if (r < 0)
        return false;
    setCurrent(r);
    eof_ = bof_ = false;
    return true;
}

bool TRecordSet::Locate(const QString& field, const QVariant& value)
{
    return Locate(QStringList{field}, QVariantList{value});
}

void TRecordSet::Sort(const QString& field, Qt::SortOrder order)
{
    Sort(order == Qt::DescendingOrder ? field + QStringLiteral(" DESC") : field);
}

std::vector<std::pair<int, bool>> TRecordSet::parseSort(const QString& spec) const
{
    std::vector<std::pair<int, bool>> keys; // field, descending
    for (const QString& part : spec.split(u',', Qt::SkipEmptyParts)) {
        QStringList words = part.simplified().split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        bool desc = false;
        if (words.size() == 2 && words[1].compare(QStringLiteral("DESC"), Qt::CaseInsensitive) == 0)
            desc = true;
        else if (words.size() > 2 ||
                 (words.size() == 2 && words[1].compare(QStringLiteral("ASC"), Qt::CaseInsensitive) != 0))
            throw EDatabaseError(QStringLiteral("排序条件“%1”无效").arg(part.trimmed()));
        keys.emplace_back(requireField(words[0]), desc);
    }
    return keys;
}

void TRecordSet::openSorted(const QString& spec, const QString& order)
{
    TAdoConnection* con = con_;
    const QString sql = sql_;
    const TParams params = params_;
    openText(*con, QStringLiteral("SELECT * FROM (%1) q ORDER BY %2").arg(sql, order), params);
    sql_ = sql;
    sort_ = spec.trimmed();
    engineSorted_ = true;
}

void TRecordSet::Sort(const QString& spec)
{
    const std::vector<std::pair<int, bool>> keys = parseSort(spec);
    if (!keys.empty() && CanFetchMore()) {
        const QString order = engineOrder(keys);
        if (!order.isEmpty()) {
            // The engine sorts what is not read yet: the query again, in
            // that order, the current record found again where it can be.
            const int keepRow = cur_;
            QStringList names;
            QVariantList values;
            if (keepRow >= 0)
                for (int f = 0; f < fields_.size(); ++f)
                    if (store_[f] >= 0) {
                        names << fields_[f].name;
                        values << Value(keepRow, f);
                    }
            openSorted(spec, order);
            if (!names.isEmpty())
                Locate(names, values); // reads on as far as the record
            return;
        }
        FetchAll();
    }
    sort_ = spec.trimmed();
    engineSorted_ = false;
    if (keys.empty() || RecordCount() < 2)
        return;
    sortInMemory(spec, keys);
}

QString TRecordSet::quotedColumn(int field) const
{
    QString name = columns_.value(store_[field]);
    return u'"' + name.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString TRecordSet::engineOrder(const std::vector<std::pair<int, bool>>& keys) const
{
    QStringList parts;
    for (const auto& [f, desc] : keys) {
        const int s = store_[f];
        if (s < 0 || s >= columns_.size() || fields_[f].kind == TFieldKind::Text)
            return {};
        const QString c = quotedColumn(f);
        // Empty values first ascending and last descending, as in memory.
        parts << QStringLiteral("CASE WHEN %1 IS NULL THEN %2 ELSE %3 END").arg(c, desc ? QStringLiteral("1") : QStringLiteral("0"),
                                                                                  desc ? QStringLiteral("0") : QStringLiteral("1"))
              << c + (desc ? QStringLiteral(" DESC") : QString());
    }
    return parts.join(QStringLiteral(", "));
}

void TRecordSet::sortInMemory(const QString&, const std::vector<std::pair<int, bool>>& fieldKeys)
{
    struct Key {
        int field;
        bool desc;
        const TColumnStore* column = nullptr; // stored fields
        std::vector<QVariant> values;          // calculated fields
        std::vector<std::optional<QCollatorSortKey>> text;
    };
    std::vector<Key> keys;
    for (const auto& [f, desc] : fieldKeys)
        keys.push_back(Key{f, desc, nullptr, {}, {}});

    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const int n = RecordCount();
    for (Key& k : keys) {
        const bool text = fields_[k.field].kind == TFieldKind::Text;
        const int s = store_[k.field];
        if (s >= 0) {
            k.column = &rows_->columns[size_t(s)];
            if (text) {
                // One key per different text of the column.
                std::vector<std::optional<QCollatorSortKey>> byId;
                byId.reserve(size_t(k.column->dict.size()) + 1);
                byId.push_back(std::nullopt);
                for (const QString& t : k.column->dict)
                    byId.push_back(collator.sortKey(t));
                k.text = std::move(byId);
            }
            continue;
        }
        k.values.reserve(n);
        if (text)
            k.text.reserve(n);
        for (int r = 0; r < n; ++r) {
            QVariant v = Value(r, k.field);
            if (text)
                k.text.push_back(v.isValid() && !v.isNull() ? std::optional(collator.sortKey(v.toString()))
                                                          : std::nullopt);
            k.values.push_back(std::move(v));
        }
    }

    auto compareStored = [](const Key& k, int a, int b) -> int {
        const TColumnStore& c = *k.column;
        const bool na = c.isNull(size_t(a)), nb = c.isNull(size_t(b));
        if (na || nb)
            return na == nb ? 0 : (na ? -1 : 1);
        if (c.isText())
            return k.text[c.texts[size_t(a)]]->compare(*k.text[c.texts[size_t(b)]]);
        const qint64 x = c.nums[size_t(a)], y = c.nums[size_t(b)];
        return x < y ? -1 : (x > y ? 1 : 0);
    };
    auto compare = [&](const Key& k, int a, int b) -> int {
        if (k.column)
            return compareStored(k, a, b);
        const QVariant& va = k.values[a];
        const QVariant& vb = k.values[b];
        const bool na = !va.isValid() || va.isNull();
        const bool nb = !vb.isValid() || vb.isNull();
        if (na || nb)
            return na == nb ? 0 : (na ? -1 : 1);
        switch (fields_[k.field].kind) {
        case TFieldKind::Text:
            return k.text[a]->compare(*k.text[b]);
        case TFieldKind::Money:
        case TFieldKind::Price:
        case TFieldKind::Count: {
            const int64_t x = va.value<Money>().raw(), y = vb.value<Money>().raw();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        case TFieldKind::Integer:
        case TFieldKind::AutoInc: {
            const qint64 x = va.toLongLong(), y = vb.toLongLong();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        case TFieldKind::Date: {
            const QDateTime x = va.toDateTime(), y = vb.toDateTime();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        case TFieldKind::Boolean:
            return int(va.toBool()) - int(vb.toBool());
        }
        return 0;
    };

    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        for (const Key& k : keys) {
            int c = compare(k, a, b);
            if (k.desc)
                c = -c;
            if (c != 0)
                return c < 0;
        }
        return false;
    });

    Q_EMIT AboutToReset();
    detachRows();
    for (TColumnStore& c : rows_->columns)
        c.permute(order);
    int newCur = -1;
    for (int i = 0; i < n; ++i)
        if (order[i] == cur_)
            newCur = i;
    cur_ = newCur;
    Q_EMIT WasReset();
    Q_EMIT CurrentChanged(cur_);
}

namespace {

// The rows held no longer are those of the cursor's snapshot: the footer's
// count and sums come from the data as stored now.
void leaveSnapshot(const std::shared_ptr<TRecordCursor>& cursor)
{
    if (cursor)
        cursor->snapshot = false;
}

} // namespace

int TRecordSet::RefreshRow(TAdoConnection& con, const QString& keyField, const QVariant& keyValue, const QString& sql,
                           const TParams& params)
{
    if (!active_)
        throw notOpen();
    requireField(keyField);
    QSqlQuery q = con.Exec(sql, params);
    const QSqlRecord rec = q.record();
    QHash<QString, int> columnOf;
    for (int i = rec.count() - 1; i >= 0; --i)
        columnOf.insert(fold(rec.fieldName(i)), i);
    QList<int> columns;
    for (const TFieldDef& d : fields_)
        columns << (d.calculated ? -1 : columnOf.value(fold(d.name), -1));

    const bool found = q.next();
    int row = FindRow({keyField}, {keyValue});
    if (row < 0 && CanFetchMore()) {
        // It may be among the rows not read yet: read them, so that it is
        // neither appended twice nor left there when it is gone.
        Row r = found ? readRow(q, columns) : Row();
        FetchAll();
        row = FindRow({keyField}, {keyValue});
        if (!found) {
            if (row >= 0)
                DeleteRow(row);
            return -1;
        }
        return placeRow(row, std::move(r));
    }
    if (!found) {
        if (row >= 0)
            DeleteRow(row);
        return -1;
    }
    return placeRow(row, readRow(q, columns));
}

int TRecordSet::placeRow(int row, const Row& r)
{
    detachRows();
    totals_.reset();
    leaveSnapshot(cursor_);
    if (row >= 0) {
        rows_->setRow(row, r);
        Q_EMIT RowChanged(row);
        SetCurrentRow(row);
        return row;
    }
    const int at = RecordCount();
    Q_EMIT AboutToInsertRow(at);
    rows_->append(r);
    Q_EMIT RowInserted(at);
    SetCurrentRow(at);
    return at;
}

void TRecordSet::DeleteRow(int row)
{
    if (row < 0 || row >= RecordCount())
        return;
    Q_EMIT AboutToRemoveRow(row);
    detachRows();
    totals_.reset();
    leaveSnapshot(cursor_);
    rows_->erase(row);
    Q_EMIT RowRemoved(row);
    if (IsEmpty()) {
        setCurrent(-1, false);
        eof_ = bof_ = true;
        Q_EMIT CurrentChanged(-1);
        return;
    }
    if (row < cur_)
        setCurrent(cur_ - 1, false);
    else if (cur_ >= RecordCount())
        setCurrent(RecordCount() - 1, false);
    eof_ = bof_ = false;
    // The current record changed even where its index did not.
    Q_EMIT CurrentChanged(cur_);
}

void TRecordSet::DeleteCurrent() { DeleteRow(cur_); }

int TRecordSet::AppendRow(const QVariantMap& values)
{
    if (!active_)
        throw notOpen();
    int stored = 0;
    for (int s : store_)
        stored = qMax(stored, s + 1);
    Row r(stored);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const int f = requireField(it.key());
        if (fields_[f].calculated)
            throw EDatabaseError(QStringLiteral("计算字段“%1”不能赋值").arg(it.key()));
        r[store_[f]] = RecordValueFromUser(it.value(), fields_[f].kind);
    }
    FetchAll(); // appended after the query's last row
    const int at = RecordCount();
    Q_EMIT AboutToInsertRow(at);
    detachRows();
    totals_.reset();
    rows_->append(r);
    Q_EMIT RowInserted(at);
    SetCurrentRow(at);
    return at;
}

int TRecordSet::AppendRows(const QStringList& fields, const QList<QVariantList>& rows)
{
    if (!active_)
        throw notOpen();
    QList<int> named;
    for (const QString& name : fields) {
        const int f = requireField(name);
        if (fields_[f].calculated)
            throw EDatabaseError(QStringLiteral("计算字段“%1”不能赋值").arg(name));
        named << f;
    }
    FetchAll(); // appended after the query's last row
    const int at = RecordCount();
    if (rows.isEmpty())
        return -1;
    int stored = 0;
    for (int s : store_)
        stored = qMax(stored, s + 1);
    detachRows();
    totals_.reset();
    Row r(stored);
    for (const QVariantList& values : rows) {
        std::fill(r.begin(), r.end(), QVariant());
        for (qsizetype i = 0; i < named.size() && i < values.size(); ++i)
            r[store_[named[i]]] = RecordValueFromUser(values[i], fields_[named[i]].kind);
        for (size_t s = 0; s < rows_->columns.size(); ++s)
            rows_->columns[s].pushAsIs(r[qsizetype(s)]);
        ++rows_->count;
    }
    Q_EMIT RowsAppended(at, RecordCount() - 1);
    SetCurrentRow(at);
    return at;
}

void TRecordSet::SetValue(int row, const QString& field, const QVariant& value)
{
    const int f = requireField(field);
    if (fields_[f].calculated)
        throw EDatabaseError(QStringLiteral("计算字段“%1”不能赋值").arg(field));
    if (row < 0 || row >= RecordCount())
        return;
    detachRows();
    totals_.reset();
    leaveSnapshot(cursor_);
    rows_->columns[size_t(store_[f])].set(size_t(row), RecordValueFromUser(value, fields_[f].kind));
    Q_EMIT RowChanged(row);
}

std::shared_future<bool> OpenReaderAhead(const TAdoConnection& con)
{
    TReaderPool* pool = readerPool();
    if (!pool || con.Engine() != TEngine::Server || !con.Connected())
        return {};
    const QString key = readerKey(con.Params());
    if (pool->key == key)
        for (const auto& c : pool->idle)
            if (c->Connected())
                return {};
    if (pool->ahead) {
        if (pool->ahead->key == key)
            return pool->ahead->opened;
        if (!pool->ahead->Ready())
            return {};
        pool->ahead.reset();
    }
    auto ahead = std::make_unique<TReaderAhead>();
    ahead->key = key;
    std::promise<bool> opened;
    ahead->opened = opened.get_future().share();
    QThread* mainThread = QThread::currentThread();
    ahead->worker = std::thread([a = ahead.get(), done = std::move(opened), mainThread, name = readerName(con),
                                 params = con.Params()]() mutable {
        bool ok = false;
        try {
            std::unique_ptr<TAdoConnection> c = openReader(name, params);
            if (QSqlDriver* driver = c->Database().driver()) {
                driver->moveToThread(mainThread);
                if (driver->thread() == mainThread) {
                    a->con = std::move(c);
                    ok = true;
                }
            }
        } catch (...) {
            // The first result logs in itself, and says what fails then.
        }
        done.set_value(ok);
    });
    pool->ahead = std::move(ahead);
    return pool->ahead->opened;
}
