#pragma once
// A laid-out printout written as a table: the texts of every page placed in
// rows and columns by where they print, for the spreadsheet (.xlsx), HTML
// and CSV exports of the preview.
//
// Texts whose tops lie within 1.5 mm of each other on a page form one row
// (rows top to bottom); texts whose left edges lie within 1.5 mm of each
// other anywhere in the document share one column (columns left to right),
// so the columns of a table's lines stay one above the other from page to
// page. Two texts that land in the same cell are joined with a blank.
#include <QList>
#include <QString>
#include <QStringList>

class TReportDocument;

struct TReportTable {
    int columns = 0;
    QList<QList<QStringList>> pages; // per page its rows, each `columns` cells wide
};

TReportTable ReportTable(const TReportDocument& doc);

// Each raises EReportError when the file cannot be written; a file of that
// name is replaced only once the new one is complete.
// One sheet named after the title: every page's rows one after another;
// texts that are plain decimal numbers ("1284.50", "-3") become number
// cells showing as many decimals, all others (codes with leading zeros,
// long digit strings, dates) stay text exactly as printed.
void ExportReportXlsx(const TReportDocument& doc, const QString& fileName);
// A UTF-8 page with the title and one table per printed page.
void ExportReportHtml(const TReportDocument& doc, const QString& fileName);
// Comma-separated, UTF-8 with a byte-order mark, lines ended by CR LF;
// fields holding a comma, a quote or a line break are quoted.
void ExportReportCsv(const TReportDocument& doc, const QString& fileName);
