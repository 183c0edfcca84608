#pragma once
// Export of a grid to a workbook (.xlsx): the visible columns in display
// order, their titles in the first row, then one row per record with typed
// cells: amounts, prices, quantities and integers as numbers in the field's
// display format, dates as dates, everything else (codes, barcodes, names,
// notes) as text exactly as stored, so that leading zeros and long digit
// strings survive. The clipboard is not touched.
#include "core/Common.h" // OpenFileWithProgram

#include <QString>
#include <QStringList>
#include <functional>

class DataGrid;
class TRecordSet;
struct lxw_workbook;
struct lxw_worksheet;

// The sheet an export has written, handed to what adds to the workbook
// (a page's chart) before it is closed: record r is on sheet row r + 1
// (row 0 holds the titles); `fields` names the field of each sheet column.
struct TExportedSheet {
    lxw_workbook* workbook = nullptr;
    lxw_worksheet* sheet = nullptr;
    QString sheetName;
    QStringList fields;
    const TRecordSet* records = nullptr;
};
// Adds to the workbook; throws std::runtime_error to fail the export.
using TWorkbookAddition = std::function<void(const TExportedSheet&)>;

// The workbook's number format for a display format of ours ("0.00").
QString WorkbookNumberFormat(const QString& displayFormat);
// A text's width in the spreadsheet's character units: wide (CJK)
// characters count two.
int WorkbookTextWidth(const QString& s);

// The file name an export uses: trimmed, with ".xlsx" appended unless it
// ends in ".xlsx" already (letter case ignored). "" for a blank name.
QString NormalizeExportFileName(const QString& fileName);

// Writes the grid's visible columns of `records` (normally the grid's own
// record set) into a new workbook with one sheet named `sheetName` (trimmed;
// characters a sheet name cannot hold become "_", at most 31 characters,
// "Sheet1" when blank) under NormalizeExportFileName(filePath), replacing a
// file of that name. Shows the rows written in the progress window; after
// 取消 nothing is written (an earlier file of that name stays) and it
// raises ECancelled. False at once when the record set is not open or
// holds no row, or the name is blank; false when the file cannot be
// written. The record set's current row is kept.
// `addition`, when given, runs on the written sheet before the file closes.
bool GridToExcel(DataGrid* grid, TRecordSet* records, const QString& sheetName, const QString& filePath,
                 const TWorkbookAddition& addition = {});

// What the list and report pages do once the operator has chosen a file
// name in the save dialog (a blank name ends the export silently):
// refuses a normalised name that exists ("文件已经存在，请输入其它的文件名。"),
// writes it with GridToExcel ("导出文件失败，请您重新试一下次。" when that
// fails), then asks "文件已经成功导出，是否现在打开该文件？" and on yes opens
// that same file; after 取消 it says "已取消。". True when the workbook was
// written.
bool ExportGridToWorkbook(DataGrid* grid, TRecordSet* records, const QString& sheetName, const QString& chosenFile,
                          const TWorkbookAddition& addition = {});
