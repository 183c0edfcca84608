/*
 * Turns stored layout text into values a form can apply, leaving bad column entries unset and
 * replacing bad sizes by defaults. Each column's text is parsed on its own, and the parsed
 * positions are then merged into one complete display order. Window sizes and line-grid widths
 * come straight from the ini file through a range check.
 */
#include "core/GridLayout.h"

#include "core/IniFile.h"

#include <algorithm>

namespace {

// No value for an absent or non-numeric part, which keeps it distinct from a stored 0.
std::optional<int> number(const QStringList& parts, int i)
{
    if (i >= parts.size())
        return std::nullopt;
    bool ok = false;
    const int v = parts[i].trimmed().toInt(&ok);
    return ok ? std::optional(v) : std::nullopt;
}

// An integer key whose value must lie in lo..hi: anything else reads as `def`.
int readInRange(const TIniFile& ini, const QString& section, const QString& key, int lo, int hi, int def)
{
    const int v = ini.ReadInteger(section, key, def);
    return v >= lo && v <= hi ? v : def;
}

} // namespace

TGridColumnLayout ParseGridColumnLayout(const QString& value)
{
    TGridColumnLayout it;
    if (value.isEmpty())
        return it;
    const QStringList parts = value.split(u',');
    if (auto index = number(parts, 0); index && *index >= 0)
        it.index = index;
    // Zero or negative leaves the width unset, while 12000 is cut to 10000.
    if (auto width = number(parts, 1); width && *width > 0)
        it.width = std::min(*width, kMaxGridColumnWidth);
    if (auto visible = number(parts, 3))
        it.visible = *visible != 0;
    return it;
}

QList<int> GridLayoutOrder(const QList<TGridColumnLayout>& byPosition, int n)
{
    if (n <= 0)
        return {};
    QList<int> stored, rest;
    for (int pos = 0; pos < n; ++pos) {
        if (pos < byPosition.size() && byPosition[pos].index)
            stored << pos;
        else
            rest << pos;
    }
    // Stable, so columns storing the same position keep their present order.
    std::stable_sort(stored.begin(), stored.end(),
                     [&](int a, int b) { return *byPosition[a].index < *byPosition[b].index; });
    QList<int> order(n, -1);
    auto freeFrom = [&](int at) {
        for (int i = 0; i < n; ++i) {
            const int s = (at + i) % n;
            if (order[s] < 0)
                return s;
        }
        return -1; // not reached: there are n columns for n places
    };
    // For stored positions 5, 0, 0 the sorted columns are 1, 2, 0: column 1 takes place 0, column
    // 2 moves on to 1, and column 0 is clamped to 2.
    for (int pos : stored)
        order[freeFrom(std::clamp(*byPosition[pos].index, 0, n - 1))] = pos;
    for (int pos : rest)
        order[freeFrom(0)] = pos;
    return order;
}

TFormLayout ReadFormLayout(const TIniFile& ini, const QStringList& columnTitles)
{
    TFormLayout l;
    // The keys as SaveFormInfo writes them; names compare without case.
    const QString xy = QStringLiteral("FormXY");
    l.width = readInRange(ini, xy, QStringLiteral("X"), 1, kMaxStoredWindowSize, l.width);
    l.height = readInRange(ini, xy, QStringLiteral("Y"), 1, kMaxStoredWindowSize, l.height);
    const QString grid = QStringLiteral("FormGrid");
    for (const QString& title : columnTitles) {
        std::optional<int> w;
        // Asked first because the read alone cannot tell a missing key from a stored 80.
        if (ini.ValueExists(grid, title))
            w = readInRange(ini, grid, title, 0, kMaxGridColumnWidth, 80);
        l.columnWidths << w;
    }
    return l;
}
