/*
 * Turns the painted texts of a laid-out report into a grid of cells and writes that grid as CSV,
 * HTML or an Excel workbook. Each exporter first calls ReportTable, which gathers the left edges
 * of the whole document into columns and then splits every page into rows. CSV and HTML are built
 * as one string in memory and go out through writeFile, while the workbook library writes to a
 * path itself and so needs its own rename step. Failed writes surface as EReportError.
 */
#include "printing/ReportExport.h"

#include "printing/ReportEngine.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <xlsxwriter.h>

using namespace Qt::StringLiterals;

namespace {

constexpr double kTolerance = 1.5; // millimetres

// Starts of clusters of sorted values: a value more than the tolerance past
// the cluster's first value starts the next one.
QList<double> clusterStarts(QList<double> values)
{
    std::sort(values.begin(), values.end());
    QList<double> starts;
    // Measured from the cluster's first value, not its latest, so a run of small steps cannot grow
    // into one wide column: 10, 11, 11.4, 11.6 gives the starts 10 and 11.6.
    for (double v : values)
        if (starts.isEmpty() || v - starts.last() > kTolerance)
            starts << v;
    return starts;
}

// Relies on sorted starts. With 10 and 11.6 an edge at 11.4 belongs to index 0. The result is also
// 0 when no start fits, so it is a valid index only for values the starts were made from.
int clusterOf(const QList<double>& starts, double v)
{
    // The last start at or before v (within the tolerance).
    int at = 0;
    for (int i = 0; i < starts.size(); ++i)
        if (starts[i] <= v + 1e-9)
            at = i;
    return at;
}

void writeFile(const QString& fileName, const QByteArray& bytes)
{
    // QSaveFile replaces the target only in commit(); leaving by the exception before that
    // discards the new bytes and keeps the old file.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw EReportError(u"不能写入文件“%1”：%2"_s.arg(fileName, f.errorString()));
}

QString csvField(const QString& s)
{
    if (!s.contains(u',') && !s.contains(u'"') && !s.contains(u'\n') && !s.contains(u'\r'))
        return s;
    QString q = s;
    // Inner quotes are doubled before the outer ones are added, or the outer ones would be doubled
    // as well.
    q.replace(u"\""_s, u"\"\""_s);
    return u'"' + q + u'"';
}

struct WorkbookCloser {
    void operator()(lxw_workbook* wb) const
    {
        if (wb)
            workbook_close(wb);
    }
};

QString sheetName(const QString& title)
{
    // Excel refuses the characters below, names longer than 31 characters and an apostrophe at
    // either end. The second trim is there because cutting can leave a blank at the end.
    QString s = title.trimmed();
    for (QChar& c : s)
        if (u"[]:*?/\\"_s.contains(c) || c.category() == QChar::Other_Control)
            c = u'_';
    s = s.left(31).trimmed();
    while (s.startsWith(u'\''))
        s.remove(0, 1);
    while (s.endsWith(u'\''))
        s.chop(1);
    return s.isEmpty() ? u"Sheet1"_s : s;
}

} // namespace

TReportTable ReportTable(const TReportDocument& doc)
{
    QList<double> lefts;
    // Columns come from all pages before any row is built, so a cell index means the same column
    // on each page. The filter must match the one in the loop below, or a text could lack a column
    // of its own.
    for (int p = 0; p < doc.PageCount(); ++p)
        for (const TReportItem& it : doc.Items(p))
            if (it.kind == TReportItem::Text && !it.text.trimmed().isEmpty())
                lefts << it.rect.left();
    const QList<double> cols = clusterStarts(lefts);

    TReportTable table;
    table.columns = int(cols.size());
    for (int p = 0; p < doc.PageCount(); ++p) {
        QList<const TReportItem*> texts;
        for (const TReportItem& it : doc.Items(p))
            if (it.kind == TReportItem::Text && !it.text.trimmed().isEmpty())
                texts << &it;
        // The row split below needs ascending tops; stable sorting keeps the painting order of
        // texts at the same spot. The pointers lead into the document's own lists, so doc must not
        // change meanwhile.
        std::stable_sort(texts.begin(), texts.end(), [](const TReportItem* a, const TReportItem* b) {
            return a->rect.top() < b->rect.top() || (a->rect.top() == b->rect.top() && a->rect.left() < b->rect.left());
        });
        QList<QStringList> rows;
        double rowTop = 0;
        for (const TReportItem* it : texts) {
            // rowTop stays at the row's first text: tops 20, 21.2 and 21.8 make two rows, since
            // 21.8 lies 1.8 below 20.
            if (rows.isEmpty() || it->rect.top() - rowTop > kTolerance) {
                rows << QStringList(table.columns);
                rowTop = it->rect.top();
            }
            QString& cell = rows.last()[clusterOf(cols, it->rect.left())];
            cell = cell.isEmpty() ? it->text : cell + u' ' + it->text;
        }
        // Added even when the page has no texts, so that the index in pages keeps matching the
        // page.
        table.pages << rows;
    }
    return table;
}

void ExportReportCsv(const TReportDocument& doc, const QString& fileName)
{
    const TReportTable t = ReportTable(doc);
    QString out;
    for (const auto& rows : t.pages)
        for (const QStringList& row : rows) {
            QStringList fields;
            for (const QString& c : row)
                fields << csvField(c);
            out += fields.join(u',') + u"\r\n"_s;
        }
    writeFile(fileName, "\xEF\xBB\xBF" + out.toUtf8());
}

void ExportReportHtml(const TReportDocument& doc, const QString& fileName)
{
    const TReportTable t = ReportTable(doc);
    QString out = u"<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
                  "<style>table{border-collapse:collapse;margin-bottom:24px}"
                  "td{border:1px solid #bbb;padding:2px 6px;white-space:pre-wrap}</style>\n</head>\n<body>\n"_s
                      .arg(doc.Title().toHtmlEscaped());
    for (int p = 0; p < t.pages.size(); ++p) {
        out += u"<table class=\"page\" id=\"page%1\">\n"_s.arg(p + 1);
        for (const QStringList& row : t.pages[p]) {
            out += u"<tr>"_s;
            for (const QString& c : row)
                out += u"<td>"_s + c.toHtmlEscaped() + u"</td>"_s;
            out += u"</tr>\n"_s;
        }
        out += u"</table>\n"_s;
    }
    out += u"</body>\n</html>\n"_s;
    writeFile(fileName, out.toUtf8());
}

void ExportReportXlsx(const TReportDocument& doc, const QString& fileName)
{
    // Group 3 holds the decimals: 1284.50 captures 50, whose length 2 picks the format 0.00, while
    // -3 captures nothing and picks 0. 007 and 1.23456 do not match and are written as text.
    static const QRegularExpression number(u"^-?(0|[1-9][0-9]{0,13})(\\.([0-9]{1,4}))?$"_s);
    const TReportTable t = ReportTable(doc);
    const QString temp = fileName + u".part"_s;
    const QByteArray path = QFile::encodeName(temp);
    bool ok = false;
    {
        std::unique_ptr<lxw_workbook, WorkbookCloser> wb(workbook_new(path.constData()));
        if (wb) {
            const QByteArray name = sheetName(doc.Title()).toUtf8();
            lxw_worksheet* ws = workbook_add_worksheet(wb.get(), name.constData());
            lxw_format* textFmt = workbook_add_format(wb.get());
            format_set_num_format(textFmt, "@");
            lxw_format* decimals[5] = {};
            for (int d = 0; d < 5; ++d) {
                decimals[d] = workbook_add_format(wb.get());
                format_set_num_format(decimals[d], d == 0 ? "0" : ("0." + QByteArray(d, '0')).constData());
            }
            QList<int> widths(t.columns, 6);
            lxw_error err = ws ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED;
            lxw_row_t r = 0;
            for (const auto& rows : t.pages)
                for (const QStringList& row : rows) {
                    for (int c = 0; c < row.size() && err == LXW_NO_ERROR; ++c) {
                        if (row[c].isEmpty())
                            continue;
                        const auto m = number.match(row[c]);
                        if (m.hasMatch())
                            err = worksheet_write_number(ws, r, lxw_col_t(c), row[c].toDouble(),
                                                         decimals[m.captured(3).size()]);
                        else
                            err = worksheet_write_string(ws, r, lxw_col_t(c), row[c].left(32767).toUtf8().constData(),
                                                         textFmt);
                        int w = 0;
                        // Characters from U+2E80 on, the Chinese ones among them, count double: 合计
                        // measures 4, stays below the minimum of 6 and gets a column of 8.
                        for (const QChar ch : row[c])
                            w += ch.unicode() < 0x2E80 ? 1 : 2;
                        widths[c] = qMax(widths[c], w);
                    }
                    ++r;
                }
            for (int c = 0; c < t.columns && err == LXW_NO_ERROR; ++c)
                worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), qMin(widths[c] + 2, 80), nullptr);
            // release() comes first because workbook_close also frees the workbook, and the
            // deleter must not close it again. After an earlier error the deleter closes it at the
            // end of this block, before the temporary file is removed.
            ok = err == LXW_NO_ERROR && workbook_close(wb.release()) == LXW_NO_ERROR;
        }
    }
    // Renamed over the target once complete, so a failure leaves an earlier
    // file of that name as it was.
    ok = ok && std::rename(path.constData(), QFile::encodeName(fileName).constData()) == 0;
    if (!ok) {
        QFile::remove(temp);
        throw EReportError(u"不能写入文件“%1”"_s.arg(fileName));
    }
}
