#pragma once
// Reading spreadsheet workbooks for the imports of goods, partners and
// employees: a workbook is a list of sheets, a sheet rows of typed cells.
// ".xls" workbooks (BIFF) are read through freexl, ".xlsx" workbooks through
// minizip and the sheet XML; which reader serves a file is decided by its
// first bytes, so a workbook whose extension lies still reads.
//
// Every failure (not a workbook, encrypted, damaged, an empty sheet) raises
// EWorkbookError with a message for the operator.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <exception>
#include <memory>

enum class TCellType { Empty, Text, Number, Date };

struct TWorkbookCell {
    TCellType type = TCellType::Empty;
    QString text;      // Text
    double number = 0; // Number
    QDateTime date;    // Date (local wall-clock time, no zone)

    static TWorkbookCell Text(const QString& t);
    static TWorkbookCell Number(double d);
    static TWorkbookCell Date(const QDateTime& d);

    // No value: an empty cell; a text cell of no characters counts as empty.
    bool IsEmpty() const;
    // The cell read as text: text as written (leading zeros kept), numbers
    // without exponent or trailing zeros up to 15 significant digits
    // ("12", "0.5", "6901234567890"), dates "yyyy-MM-dd" with " hh:mm:ss"
    // when the time is not midnight; empty for an empty cell.
    QString AsText() const;
};

using TWorkbookRow = QList<TWorkbookCell>;

class EWorkbookError : public std::exception {
public:
    explicit EWorkbookError(QString message) : msg_(std::move(message)), utf8_(msg_.toUtf8()) {}
    const QString& Message() const { return msg_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString msg_;
    QByteArray utf8_;
};

class TWorkbook {
public:
    virtual ~TWorkbook() = default;
    // The worksheets in the order the workbook keeps them.
    virtual QStringList SheetNames() const = 0;
    // Every row of a sheet from row 1 to its last row with a cell; an empty
    // row is an empty list, a row stops at its last cell.
    virtual QList<TWorkbookRow> ReadSheet(int index) = 0;
};

// Opens a workbook file; raises EWorkbookError when it cannot be read.
std::unique_ptr<TWorkbook> OpenWorkbook(const QString& path);

// One sheet as a table: the first row with any value gives the column names
// (an empty title becomes "F" and the column's number, a repeated title gets
// its column's number appended); the rows after it are the data rows.
struct TSheetTable {
    QStringList columns;
    QList<TWorkbookRow> rows;
    QList<int> rowNumbers; // the sheet's row number (from 1) of each data row

    // The column of that name, letter case ignored; -1 when there is none.
    int ColumnIndex(const QString& name) const;
    // A cell of a data row; an empty cell past the row's end.
    const TWorkbookCell& Cell(int row, int column) const;
    // True when every cell of the data row is empty.
    bool RowIsEmpty(int row) const;
};

// The table of a sheet's rows; raises EWorkbookError naming `sheetName`
// when the sheet holds no value at all.
TSheetTable SheetTable(const QList<TWorkbookRow>& rows, const QString& sheetName);

// The readers behind OpenWorkbook (Workbook_Xls.cpp, Workbook_Xlsx.cpp).
std::unique_ptr<TWorkbook> OpenXlsWorkbook(const QString& path);
std::unique_ptr<TWorkbook> OpenXlsxWorkbook(const QString& path);

// Serial day numbers of the workbook's date system as a date and time: the
// 1900 system counts 1 as 1900-01-01 (and keeps the fictitious 1900-02-29,
// so serials from 61 on are one day late before correction), the 1904
// system counts 0 as 1904-01-01. Rounded to the second.
QDateTime WorkbookSerialToDateTime(double serial, bool date1904);
