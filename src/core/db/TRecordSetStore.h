#pragma once
// The rows of a record set, column by column (TRowStore), shared by the
// record set's files (TRecordSet*.cpp); nothing else includes this.
#include "core/db/TRecordSet.h"
#include "core/db/TRecordSetValues.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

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
    // How often, in texts looked for, the share of new ones is looked at,
    // and the share (in hundredths) from which on the texts count as new.
    static constexpr quint32 kShareCheckEvery = 4096;
    static constexpr quint32 kMostlyNewPercent = 99;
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
        if (++lookups % kShareCheckEvery == 0 &&
            quint64(dict.size()) * 100 >= quint64(lookups) * kMostlyNewPercent)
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

    // A date is stored as its day number times the milliseconds of a day
    // plus the milliseconds of its time of day.
    static constexpr qint64 kMsPerDay = 86400000;
    // The dates made from their stored form that are kept for the next
    // rows (thousands of days: far more than a list's different dates).
    static constexpr qsizetype kDatesKept = 4096;

    static qint64 encodeDate(const QDateTime& dt)
    {
        return dt.date().toJulianDay() * kMsPerDay + dt.time().msecsSinceStartOfDay();
    }
    static QDateTime decodeDate(qint64 n)
    {
        // Building a local date-time asks for the zone's offset; a list's
        // dates repeat, so the last ones made are kept.
        thread_local QHash<qint64, QDateTime> made;
        if (auto it = made.constFind(n); it != made.cend())
            return *it;
        if (made.size() >= kDatesKept)
            made.clear();
        const qint64 day = n >= 0 ? n / kMsPerDay : -((-n + kMsPerDay - 1) / kMsPerDay);
        const QDateTime dt(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(n - day * kMsPerDay)));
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
                if (record_set::isIntegral(t)) {
                    nums.push_back(v.toLongLong());
                    nulls.push_back(false);
                    return;
                }
                break;
            case TFieldKind::Boolean:
                if (record_set::isIntegral(t)) {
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
