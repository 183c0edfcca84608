// The stored layouts in GridDB over any file content: the window size and
// line-grid widths of an entry form (<form>.ini) and the column layouts of a
// page's grid (<page>.db, section DBGridParams), read as the forms read them.
// Whatever the file holds gives sizes in range and a display order that is a
// permutation of the columns.
#include "FuzzSupport.h"
#include "core/GridLayout.h"
#include "core/IniFile.h"

namespace {

const FuzzScratch& scratch()
{
    static FuzzScratch s;
    return s;
}

void checkOrder(const QList<TGridColumnLayout>& items, int n)
{
    const QList<int> order = GridLayoutOrder(items, n);
    FUZZ_CHECK(order.size() == qMax(n, 0), "one place per column");
    QList<bool> seen(order.size(), false);
    for (int pos : order) {
        FUZZ_CHECK(pos >= 0 && pos < n, "places hold columns");
        FUZZ_CHECK(!seen[pos], "each column once");
        seen[pos] = true;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = scratch().write(QStringLiteral("frmFuzz.ini"), bytes);
    const TIniFile ini(path);

    // Entry form: the titles the file names, and two it may lack.
    QStringList titles = ini.ReadSection(QStringLiteral("FormGrid")).mid(0, 100);
    titles << QStringLiteral("商品编号") << QStringLiteral("数量");
    const TFormLayout form = ReadFormLayout(ini, titles);
    FUZZ_CHECK(form.width >= 1 && form.width <= kMaxStoredWindowSize, "window width in range");
    FUZZ_CHECK(form.height >= 1 && form.height <= kMaxStoredWindowSize, "window height in range");
    FUZZ_CHECK(form.columnWidths.size() == titles.size(), "one width per title");
    for (qsizetype i = 0; i < titles.size(); ++i) {
        const auto& w = form.columnWidths[i];
        FUZZ_CHECK(w.has_value() == ini.ValueExists(QStringLiteral("FormGrid"), titles[i]),
                   "a width exactly for the titles stored");
        if (w)
            FUZZ_CHECK(*w >= 0 && *w <= kMaxGridColumnWidth, "column width in range");
    }

    // Page grid: the columns of grid "gdGrid" the file names, in file order.
    QList<TGridColumnLayout> items;
    const QString sec = QStringLiteral("DBGridParams");
    for (const QString& key : ini.ReadSection(sec).mid(0, 200)) {
        if (!key.startsWith(QStringLiteral("gdGrid."), Qt::CaseInsensitive))
            continue;
        const TGridColumnLayout it = ParseGridColumnLayout(ini.ReadString(sec, key, QString()));
        FUZZ_CHECK(!it.index || *it.index >= 0, "positions are not negative");
        FUZZ_CHECK(!it.width || (*it.width >= 1 && *it.width <= kMaxGridColumnWidth), "widths in range");
        items << it;
    }
    const int n = int(items.size());
    checkOrder(items, n);
    checkOrder(items, n + 3); // the grid has columns the file lacks
    checkOrder(items, n / 2); // the file names columns the grid no longer has
    checkOrder(items, 0);
    return 0;
}
