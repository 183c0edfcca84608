/*
 * Groups the rows of a record set into chart categories and sums each series per category.
 * BuildChartData resolves the columns, adds up the rows under a folded key, folds the categories
 * beyond the top ones into one, and only then writes labels and values. Sums stay integers in
 * ten-thousandths until units() or a rate turns them into doubles, so adding loses no decimals.
 * ChartBars and ChartLine make the series definitions that steer this.
 */
#include "framework/ChartData.h"

#include "core/RunState.h"
#include "core/db/Money.h"
#include "core/db/SqlDialect.h"
#include "core/db/TRecordSet.h"

#include <QHash>
#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {

// A value in ten-thousandths: amounts as stored, whole numbers scaled.
int64_t rawValue(const TRecordSet& rows, int row, int field)
{
    const QVariant v = rows.Value(row, field);
    // A null field adds nothing to a sum.
    if (!v.isValid() || v.isNull())
        return 0;
    switch (rows.Field(field).kind) {
    case TFieldKind::Money:
    case TFieldKind::Price:
    case TFieldKind::Count: return Money::fromVariant(v).raw();
    case TFieldKind::Integer:
    // Whole numbers are brought to the scale of amounts, so 3 becomes 30000 and both kinds can be
    // added and divided alike.
    case TFieldKind::AutoInc: return v.toLongLong() * Money::Scale;
    // A number that Money can't take counts as 0.
    default: return Money::FromDouble(v.toDouble()).value_or(Money()).raw();
    }
}

// Zero passes only under All; the other signs compare strictly.
bool counts(int64_t v, TChartSign sign)
{
    return sign == TChartSign::All || (sign == TChartSign::Positive ? v > 0 : v < 0);
}

double units(int64_t raw) { return double(raw) / double(Money::Scale); }

// A key as the account set compares it: the file engine without regard to
// the letter case of A to Z, the server to that of every letter.
QString foldedKey(const QString& key)
{
    if (gEngine == TEngine::Server)
        return key.toLower();
    // Works on a copy, so the caller's key keeps its spelling. Full-width letters such as "Ａ" lie
    // outside the range and stay as they are.
    QString out = key;
    for (QChar& c : out)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return out;
}

} // namespace

TChartSeriesDef ChartBars(const QString& title, const QString& field, TChartSign sign)
{
    TChartSeriesDef s;
    s.title = title;
    s.field = field;
    s.sign = sign;
    return s;
}

// A divisor makes the line a rate in percent, the field's sum over the divisor's sum; with an
// empty one it shows the plain sum.
TChartSeriesDef ChartLine(const QString& title, const QString& field, const QString& divisor)
{
    TChartSeriesDef s;
    s.title = title;
    s.field = field;
    s.divisor = divisor;
    s.line = true;
    return s;
}

QString ChartOthersText() { return u"其他"_s; }

TChartData BuildChartData(const TChartDef& def, const TRecordSet& rows)
{
    TChartData out;
    if (def.IsEmpty() || !rows.Active() || rows.IsEmpty())
        return out;
    const int cat = rows.FieldIndex(def.category);
    // Without a key column the category text itself is the key.
    const int keyField = def.key.isEmpty() ? cat : rows.FieldIndex(def.key);
    if (cat < 0 || keyField < 0)
        return out;
    struct Sums {
        int field = -1, divisor = -1;
    };
    std::vector<Sums> cols;
    for (const TChartSeriesDef& s : def.series) {
        Sums c{rows.FieldIndex(s.field), s.divisor.isEmpty() ? -1 : rows.FieldIndex(s.divisor)};
        // One missing column leaves the whole chart empty, not just its series.
        if (c.field < 0 || (!s.divisor.isEmpty() && c.divisor < 0))
            return out;
        cols.push_back(c);
    }

    // Per category in order of first appearance: each series' sum and its
    // divisor's sum.
    QStringList names, keys, texts;
    QList<int> firstRows;
    QHash<QString, int> index;
    std::vector<std::vector<std::pair<int64_t, int64_t>>> sums;
    for (int r = 0; r < rows.RecordCount(); ++r) {
        const QString key = rows.DisplayText(r, keyField).trimmed();
        auto it = index.find(foldedKey(key));
        if (it == index.end()) {
            // A blank key gives a blank text even if the category column holds one, so all such
            // rows share the blank category.
            const QString text = key.isEmpty() ? QString() : rows.DisplayText(r, cat).trimmed();
            // The index is the size of names before the append below, so this must come first.
            // keys keeps the spelling of the category's first row.
            it = index.insert(foldedKey(key), int(names.size()));
            names << (text.isEmpty() ? def.blankCategory : text);
            keys << key;
            texts << text;
            firstRows << r;
            sums.emplace_back(def.series.size());
        }
        for (size_t s = 0; s < def.series.size(); ++s) {
            const int64_t v = rawValue(rows, r, cols[s].field);
            // A value the sign leaves out also keeps its divisor out, so a rate covers the counted
            // rows only.
            if (!counts(v, def.series[s].sign))
                continue;
            sums[*it][s].first += v;
            if (cols[s].divisor >= 0)
                sums[*it][s].second += rawValue(rows, r, cols[s].divisor);
        }
    }

    // The top categories by the first series, kept in the rows' order; the
    // rest folded into one.
    std::vector<int> kept(names.size());
    std::iota(kept.begin(), kept.end(), 0);
    std::vector<std::pair<int64_t, int64_t>> others(def.series.size());
    bool folded = false;
    if (def.top > 0 && int(kept.size()) > def.top) {
        std::vector<int> ranked = kept;
        // A stable sort lets the category that appeared first win a tie. With sums 10, 50, 30 and
        // a top of 2, the second and third are kept and 10 goes to the others.
        std::stable_sort(ranked.begin(), ranked.end(),
                         [&](int a, int b) { return sums[a][0].first > sums[b][0].first; });
        std::vector<bool> inTop(names.size(), false);
        for (int i = 0; i < def.top; ++i)
            inTop[ranked[i]] = true;
        kept.clear();
        for (int i = 0; i < int(names.size()); ++i) {
            if (inTop[i]) {
                kept.push_back(i);
                continue;
            }
            folded = true;
            for (size_t s = 0; s < def.series.size(); ++s) {
                // Field and divisor are folded separately, so the others' rate comes from their
                // sums and isn't a mean of rates.
                others[s].first += sums[i][s].first;
                others[s].second += sums[i][s].second;
            }
        }
    }

    // Taken over all categories, folded ones included, so the shares refer to the whole.
    int64_t total = 0;
    for (const auto& c : sums)
        total += c[0].first;

    // For a rate series this is the total of its field, not a rate.
    std::vector<int64_t> totals(def.series.size(), 0);
    for (const auto& c : sums)
        for (size_t s = 0; s < def.series.size(); ++s)
            totals[s] += c[s].first;
    for (int64_t t : totals)
        out.totals << units(t);

    auto add = [&](const QString& name, const std::vector<std::pair<int64_t, int64_t>>& v) {
        QString text = name;
        if (def.share && total != 0)
            text += u" (%1%)"_s.arg(QString::number(100.0 * double(v[0].first) / double(total), 'f', 1));
        out.categories << text;
        for (size_t s = 0; s < def.series.size(); ++s) {
            const bool rate = !def.series[s].divisor.isEmpty();
            // Both sums carry the same scale, which cancels out: 30 over 120 gives 25. A zero
            // divisor gives 0.
            out.series[s].values << (!rate           ? units(v[s].first)
                                     : v[s].second == 0 ? 0.0
                                                        : 100.0 * double(v[s].first) / double(v[s].second));
        }
    };
    // A name that two kept bars share is told apart by their keys (the
    // axis holds each text once).
    QHash<QString, int> named;
    for (int i : kept)
        ++named[names[i]];
    // The series must exist before add() runs, as it appends to them by index.
    for (const TChartSeriesDef& s : def.series)
        out.series.push_back({s.title, {}, s.line, !s.divisor.isEmpty()});
    for (int i : kept) {
        // A blank key can't tell bars apart, so that bar keeps its plain name.
        const bool apart = named.value(names[i]) > 1 && !keys[i].isEmpty();
        const QString label = apart ? u"%1 (%2)"_s.arg(names[i], keys[i]) : names[i];
        add(label, sums[i]);
        out.keys << keys[i];
        out.names << (apart ? label : texts[i]);
        out.firstRows << firstRows[i];
    }
    // The folded bar comes last, with blank key and name and row -1, which keeps these lists as
    // long as categories.
    if (folded) {
        add(ChartOthersText(), others);
        out.keys << QString();
        out.names << QString();
        out.firstRows << -1;
        out.folded = true;
    }
    return out;
}
