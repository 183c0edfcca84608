// Sorting a record set: in memory, or on the engine while not all rows are
// read.
#include "core/db/TRecordSet.h"
#include "core/db/TRecordSetStore.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <algorithm>
#include <numeric>
#include <optional>

// Sorts by a condition such as "QTY DESC, ID", which is first parsed into pairs of field and
// direction, so that a bad one throws before the set is touched. While rows are still unread and
// the engine can order by all the keys, the query is run again inside an ORDER BY and the current
// record is looked up in the new result. Otherwise the remaining rows are fetched, row numbers are
// sorted and each column is rearranged to match. Both ways record the condition in sort_, and
// engineSorted_ tells which of them made the order.
void TRecordSet::Sort(const QString& field, Qt::SortOrder order)
{
    Sort(order == Qt::DescendingOrder ? field + QStringLiteral(" DESC") : field);
}

// The keys come back in the order written, the first deciding before the next: "Qty desc, Id"
// gives Qty with true, then Id with false. Blank parts are skipped, so an empty condition gives no
// keys rather than an error.
std::vector<std::pair<int, bool>> TRecordSet::parseSort(const QString& spec) const
{
    std::vector<std::pair<int, bool>> keys; // field, descending
    for (const QString& part : spec.split(u',', Qt::SkipEmptyParts)) {
        QStringList words = part.simplified().split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        bool desc = false;
        // A second word must be ASC or DESC in either case; "Qty down" and "Qty DESC x" both
        // throw.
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
    // Copies, because opening the new text replaces the members they come from; con_ must be set.
    TAdoConnection* con = con_;
    const QString sql = sql_;
    const TParams params = params_;
    openText(*con, QStringLiteral("SELECT * FROM (%1) q ORDER BY %2").arg(sql, order), params);
    // The unwrapped query goes back into sql_, so the next sort wraps the original instead of
    // nesting one sorted query in another.
    sql_ = sql;
    sort_ = spec.trimmed();
    engineSorted_ = true;
}

void TRecordSet::Sort(const QString& spec)
{
    const std::vector<std::pair<int, bool>> keys = parseSort(spec);
    // Without keys nothing is fetched or reordered; only the condition is recorded further down.
    if (!keys.empty() && CanFetchMore()) {
        const QString order = engineOrder(keys);
        if (!order.isEmpty()) {
            // The engine sorts what is not read yet: the query again, in
            // that order, the current record found again where it can be.
            const int keepRow = cur_;
            QStringList names;
            QVariantList values;
            // The values must be taken before the set is reopened, which replaces the rows.
            // Calculated fields have no stored slot (below 0) and are left out of the search.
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
        // Sorting in memory needs the whole result, or rows read later would land unsorted behind
        // the sorted ones.
        FetchAll();
    }
    sort_ = spec.trimmed();
    engineSorted_ = false;
    if (keys.empty() || RecordCount() < 2)
        return;
    sortInMemory(keys);
}

// Works for stored fields only, which engineOrder checks first. A quote inside the name is
// doubled: A"B becomes "A""B".
QString TRecordSet::quotedColumn(int field) const
{
    QString name = columns_.value(store_[field]);
    return u'"' + name.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// An empty result means the engine cannot do it, and a single unsuitable key is enough. Texts are
// left to memory, where Chinese collation decides. QTY descending gives CASE WHEN "QTY" IS NULL
// THEN 1 ELSE 0 END, "QTY" DESC.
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

void TRecordSet::sortInMemory(const std::vector<std::pair<int, bool>>& fieldKeys)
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
            // This pointer is used only until the sort ends, before the columns are detached and
            // rearranged.
            k.column = &rows_->columns[size_t(s)];
            if (text) {
                // One key per different text of the column.
                std::vector<std::optional<QCollatorSortKey>> byId;
                byId.reserve(size_t(k.column->dict.size()) + 1);
                // Place 0 stands for null, so a row's text id indexes the table directly: the id 2
                // finds the key of dict[1].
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
        // Calculated values are worked out once per row here, not again at each comparison.
        for (int r = 0; r < n; ++r) {
            QVariant v = Value(r, k.field);
            if (text)
                k.text.push_back(v.isValid() && !v.isNull() ? std::optional(collator.sortKey(v.toString()))
                                                          : std::nullopt);
            k.values.push_back(std::move(v));
        }
    }

    // Nulls are settled first, since id 0 has no sort key to dereference. Numbers are compared,
    // not subtracted, as a difference could overflow.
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
    // The first key that differs decides, and rows equal in all keys keep their former order.
    // Negating the result for a descending key also moves its nulls to the end.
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
    // order[i] is the old row now at place i: with order 2, 0, 1 the current row 0 becomes 1.
    // Without a current row it stays -1.
    int newCur = -1;
    for (int i = 0; i < n; ++i)
        if (order[i] == cur_)
            newCur = i;
    cur_ = newCur;
    Q_EMIT WasReset();
    Q_EMIT CurrentChanged(cur_);
}
