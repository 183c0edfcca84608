#include "basicinfo/Workbook.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <type_traits>

using namespace Qt::StringLiterals;

TWorkbookCell TWorkbookCell::Text(const QString& t)
{
    TWorkbookCell c;
    c.type = TCellType::Text;
    c.text = t;
    return c;
}

TWorkbookCell TWorkbookCell::Number(double d)
{
    TWorkbookCell c;
    c.type = TCellType::Number;
    c.number = d;
    return c;
}

TWorkbookCell TWorkbookCell::Date(const QDateTime& d)
{
    TWorkbookCell c;
    c.type = TCellType::Date;
    c.date = d;
    return c;
}

bool TWorkbookCell::IsEmpty() const
{
    switch (type) {
    case TCellType::Empty:
        return true;
    case TCellType::Text:
        return text.isEmpty();
    case TCellType::Number:
        return false;
    case TCellType::Date:
        return !date.isValid();
    }
    return true;
}

QString TWorkbookCell::AsText() const
{
    switch (type) {
    case TCellType::Empty:
        return {};
    case TCellType::Text:
        return text;
    case TCellType::Number: {
        if (!std::isfinite(number))
            return {};
        // Whole numbers up to 15 digits as integers (bar codes, phone
        // numbers typed as numbers); others with 15 significant digits.
        if (number == std::trunc(number) && std::fabs(number) < 1e15)
            return QString::number(qint64(number));
        QString s = QString::number(number, 'f', qMax(0, 14 - int(std::floor(std::log10(std::fabs(number))))));
        if (s.contains(u'.')) {
            while (s.endsWith(u'0'))
                s.chop(1);
            if (s.endsWith(u'.'))
                s.chop(1);
        }
        return s;
    }
    case TCellType::Date:
        if (!date.isValid())
            return {};
        return date.time() == QTime(0, 0) ? date.date().toString(u"yyyy-MM-dd"_s)
                                          : date.toString(u"yyyy-MM-dd hh:mm:ss"_s);
    }
    return {};
}

QDateTime WorkbookSerialToDateTime(double serial, bool date1904)
{
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466.0) // up to 9999-12-31
        return {};
    qint64 seconds = qint64(std::llround(serial * 86400.0));
    qint64 days = seconds / 86400;
    const qint64 rest = seconds % 86400;
    QDate base;
    if (date1904) {
        base = QDate(1904, 1, 1);
    } else {
        // 1 is 1900-01-01; 60 is the fictitious 1900-02-29, read as 02-28.
        base = QDate(1899, 12, 31);
        if (days >= 61)
            days -= 1;
        else if (days == 60)
            days = 59;
    }
    return QDateTime(base.addDays(days), QTime(0, 0).addSecs(int(rest)));
}

std::unique_ptr<TWorkbook> OpenWorkbook(const QString& path)
{
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        throw EWorkbookError(u"无法打开文件“%1”。"_s.arg(QFileInfo(path).fileName()));
    const QByteArray head = f.read(8);
    f.close();
    static const QByteArray zip("PK\x03\x04", 4);
    static const QByteArray cfb("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    if (head.startsWith(zip))
        return OpenXlsxWorkbook(path);
    if (head == cfb)
        return OpenXlsWorkbook(path);
    throw EWorkbookError(u"文件“%1”不是EXCEL工作簿（.xls或.xlsx），不能读取。"_s.arg(QFileInfo(path).fileName()));
}

int TSheetTable::ColumnIndex(const QString& name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const TWorkbookCell& TSheetTable::Cell(int row, int column) const
{
    static const TWorkbookCell empty;
    const TWorkbookRow& r = rows[row];
    return column >= 0 && column < r.size() ? r[column] : empty;
}

bool TSheetTable::RowIsEmpty(int row) const
{
    for (const TWorkbookCell& c : rows[row])
        if (!c.IsEmpty())
            return false;
    return true;
}

namespace {

[[noreturn]] void tooManyCells(const QString& sheet)
{
    throw EWorkbookError(u"工作表“%1”的数据太多（超过%2个单元格），不能显示和导入。请把它分成几个较小的工作表后再导入。"_s
                             .arg(sheet)
                             .arg(kMaxSheetCells));
}

} // namespace

void TWorkbookSheet::Add(int row, int column, TWorkbookCell value)
{
    if (value.IsEmpty())
        return;
    if (cells.size() >= kMaxSheetCells)
        tooManyCells(name);
    cells.append({row, column, std::move(value)});
    if (onRows && cells.size() % 2048 == 0)
        onRows(row + 1);
}

void TWorkbookSheet::Finish()
{
    // Readers add in row order nearly always; sort only when they did not.
    auto before = [](const Cell& a, const Cell& b) { return a.row != b.row ? a.row < b.row : a.column < b.column; };
    if (!std::is_sorted(cells.cbegin(), cells.cend(), before))
        std::stable_sort(cells.begin(), cells.end(), before);
    qsizetype out = 0;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (out > 0 && cells[out - 1].row == cells[i].row && cells[out - 1].column == cells[i].column)
            cells[out - 1] = std::move(cells[i]);
        else if (out != i)
            cells[out++] = std::move(cells[i]);
        else
            ++out;
    }
    cells.resize(out);
}

namespace {

bool cellsInOrder(const QList<TWorkbookSheet::Cell>& cells)
{
    // In order and once each: every cell strictly before the next.
    return std::adjacent_find(cells.cbegin(), cells.cend(), [](const auto& a, const auto& b) {
               return a.row != b.row ? a.row > b.row : a.column >= b.column;
           }) == cells.cend();
}

// The table of finished cells; from a list that may be changed the cells'
// values are moved into the table instead of copied.
template <class Cells>
TSheetTable tableOfCells(Cells& cells, const QString& sheetName)
{
    if (cells.isEmpty())
        throw EWorkbookError(u"工作表“%1”是空的，没有可导入的数据。"_s.arg(sheetName));

    // The columns that hold a value, in sheet order, and the rows.
    QList<int> sheetColumns;
    sheetColumns.reserve(cells.size());
    for (const auto& c : cells)
        sheetColumns << c.column;
    std::sort(sheetColumns.begin(), sheetColumns.end());
    sheetColumns.erase(std::unique(sheetColumns.begin(), sheetColumns.end()), sheetColumns.end());
    qsizetype rowCount = 0;
    for (qsizetype i = 0; i < cells.size(); ++i)
        if (i == 0 || cells[i].row != cells[i - 1].row)
            ++rowCount;
    const qsizetype dataRows = rowCount - 1;
    if (dataRows > 0 && sheetColumns.size() > kMaxSheetCells / dataRows)
        throw EWorkbookError(
            u"工作表“%1”太大（%2行、%3列有数据），不能显示和导入。请删除多余的行和列，或把它分成几个较小的工作表后再导入。"_s
                .arg(sheetName)
                .arg(rowCount)
                .arg(sheetColumns.size()));

    TSheetTable t;
    const int header = cells[0].row;
    qsizetype i = 0;
    QHash<int, QString> titles;
    for (; i < cells.size() && cells[i].row == header; ++i)
        titles.insert(cells[i].column, cells[i].value.AsText().trimmed());
    QHash<QString, int> seen;
    for (int col : std::as_const(sheetColumns)) {
        QString name = titles.value(col);
        if (name.isEmpty())
            name = u"F%1"_s.arg(col + 1);
        if (seen.contains(name.toCaseFolded()))
            name += QString::number(col + 1);
        seen.insert(name.toCaseFolded(), col);
        t.columns << name;
    }
    t.rows.reserve(dataRows);
    t.rowNumbers.reserve(dataRows);
    // Most rows fill the columns in order from the first: a cell's place is
    // then the next one, found without a search.
    const int* const colBegin = sheetColumns.constData();
    const int* const colEnd = colBegin + sheetColumns.size();
    while (i < cells.size()) {
        const int row = cells[i].row;
        TWorkbookRow r;
        r.reserve(sheetColumns.size());
        for (; i < cells.size() && cells[i].row == row; ++i) {
            const int column = cells[i].column;
            const qsizetype next = r.size();
            const qsizetype at = next < sheetColumns.size() && sheetColumns[next] == column
                                     ? next
                                     : std::lower_bound(colBegin, colEnd, column) - colBegin;
            while (r.size() < at)
                r << TWorkbookCell();
            if constexpr (std::is_const_v<Cells>)
                r << cells[i].value;
            else
                r << std::move(cells[i].value);
        }
        t.rows << std::move(r);
        t.rowNumbers << row + 1;
    }
    return t;
}

} // namespace

TSheetTable SheetTable(const TWorkbookSheet& source, const QString& sheetName)
{
    // The readers hand over finished sheets; others are finished on a copy.
    if (cellsInOrder(source.cells))
        return tableOfCells(source.cells, sheetName);
    TWorkbookSheet finished = source;
    finished.Finish();
    return tableOfCells(finished.cells, sheetName);
}

TSheetTable SheetTable(TWorkbookSheet&& source, const QString& sheetName)
{
    if (!cellsInOrder(source.cells))
        source.Finish();
    TSheetTable t = tableOfCells(source.cells, sheetName);
    source.cells.clear();
    return t;
}

TSheetTable SheetTable(const QList<TWorkbookRow>& rows, const QString& sheetName)
{
    TWorkbookSheet sheet(sheetName);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            sheet.Add(r, c, rows[r][c]);
    return SheetTable(sheet, sheetName);
}

namespace {

// Built-in number formats that show a date or a time (including those of the
// Chinese, Japanese and Korean editions, 27 to 36 and 50 to 58).
bool builtInDateFormat(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// A custom format code is a date or time format when its first section,
// without quoted text, escaped characters and bracketed parts (colours,
// locales, conditions; elapsed-time brackets [h] [mm] [ss] do count),
// holds one of the letters y m d h s (letter case ignored).
bool customDateFormat(const QString& code)
{
    bool inQuote = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar ch = code[i];
        if (inQuote) {
            if (ch == u'"')
                inQuote = false;
            continue;
        }
        if (ch == u'"') {
            inQuote = true;
        } else if (ch == u'\\' || ch == u'_' || ch == u'*') {
            ++i; // the next character is shown as it is (or is a fill)
        } else if (ch == u';') {
            return false;
        } else if (ch == u'[') {
            const int end = code.indexOf(u']', i);
            if (end < 0)
                return false;
            const QString inner = code.mid(i + 1, end - i - 1).toLower();
            static const QRegularExpression elapsed(u"^(h+|m+|s+)$"_s);
            if (elapsed.match(inner).hasMatch())
                return true;
            i = end;
        } else {
            const QChar l = ch.toLower();
            if (l == u'y' || l == u'm' || l == u'd' || l == u'h' || l == u's')
                return true;
        }
    }
    return false;
}

} // namespace

bool WorkbookFormatIsDate(int id, const QString* code)
{
    // A custom format may reuse a built-in number.
    return (code && customDateFormat(*code)) || (id >= 0 && id < 164 && builtInDateFormat(id));
}

TWorkbookSheet TWorkbook::NewSheet(const QString& name) const
{
    TWorkbookSheet sheet(name);
    sheet.onRows = OnRows;
    return sheet;
}

TWorkbookSheet TWorkbook::ReadSheet(int index)
{
    if (index < 0 || index >= SheetNames().size())
        throw EWorkbookError(QStringLiteral("工作簿中没有第%1个工作表。").arg(index + 1));
    return readSheet(index);
}
