#include "basicinfo/Workbook.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <cmath>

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

TSheetTable SheetTable(const QList<TWorkbookRow>& rows, const QString& sheetName)
{
    auto emptyRow = [](const TWorkbookRow& r) {
        for (const TWorkbookCell& c : r)
            if (!c.IsEmpty())
                return false;
        return true;
    };
    int header = 0;
    while (header < rows.size() && emptyRow(rows[header]))
        ++header;
    if (header >= rows.size())
        throw EWorkbookError(u"工作表“%1”是空的，没有可导入的数据。"_s.arg(sheetName));

    TSheetTable t;
    const TWorkbookRow& titles = rows[header];
    int width = titles.size();
    for (int i = header + 1; i < rows.size(); ++i)
        width = qMax(width, int(rows[i].size()));
    QHash<QString, int> seen;
    for (int c = 0; c < width; ++c) {
        QString name = c < titles.size() ? titles[c].AsText().trimmed() : QString();
        if (name.isEmpty())
            name = u"F%1"_s.arg(c + 1);
        if (seen.contains(name.toCaseFolded()))
            name += QString::number(c + 1);
        seen.insert(name.toCaseFolded(), c);
        t.columns << name;
    }
    // Trailing rows without any value are not part of the table.
    int last = int(rows.size()) - 1;
    while (last > header && emptyRow(rows[last]))
        --last;
    for (int i = header + 1; i <= last; ++i) {
        t.rows << rows[i];
        t.rowNumbers << i + 1;
    }
    return t;
}
