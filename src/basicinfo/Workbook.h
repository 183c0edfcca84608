#pragma once
// Reading spreadsheet workbooks for the imports of goods, partners and
// employees: a workbook is a list of sheets, a sheet rows of typed cells.
// ".xls" workbooks (BIFF5 or BIFF8 records in a compound file) are read by a
// reader of our own, ".xlsx" workbooks through minizip and the sheet XML;
// which reader serves a file is decided by its first bytes, so a workbook
// whose extension lies still reads.
//
// A workbook is outside input: what the readers and the sheet table allocate
// follows the cells present, never the dimensions a sheet states or the
// position of its farthest cell.
//
// Every failure (not a workbook, encrypted, damaged, an empty sheet, a sheet
// too large) raises EWorkbookError with a message for the operator.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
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

// Only implicitly shared Qt values and numbers: cells move as bytes when
// their list grows.
Q_DECLARE_TYPEINFO(TWorkbookCell, Q_RELOCATABLE_TYPE);

using TWorkbookRow = QList<TWorkbookCell>;

// The most cells with a value a sheet may hold, and the most cells its table
// (rows with a value times columns with a value) may span; beyond them the
// sheet is refused as too large to show (the preview of a table this large
// takes some seconds).
inline constexpr qsizetype kMaxSheetCells = 500'000;

// The cells of a sheet that hold a value, as a reader found them.
struct TWorkbookSheet {
    struct Cell {
        int row = 0;    // from 0
        int column = 0; // from 0
        TWorkbookCell value;
    };
    QString name;
    QList<Cell> cells; // in row order, within a row in column order, once each
    // Told every few thousand cells how many rows are read (the row of the
    // last cell, from 1); it may raise to stop the reading.
    std::function<void(int rows)> onRows;

    explicit TWorkbookSheet(QString sheetName = QString()) : name(std::move(sheetName)) {}
    // Keeps a cell with a value (an empty one is left out); raises
    // EWorkbookError when the sheet grows past kMaxSheetCells.
    void Add(int row, int column, TWorkbookCell value);
    // Puts the cells in order; of two at one place the one added last stays.
    void Finish();
};
Q_DECLARE_TYPEINFO(TWorkbookSheet::Cell, Q_RELOCATABLE_TYPE);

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
    // The cells with a value of a sheet; raises EWorkbookError for a sheet
    // the workbook does not have.
    TWorkbookSheet ReadSheet(int index);
    // The sheets read from now on tell it their rows read (onRows).
    std::function<void(int rows)> OnRows;

protected:
    // Reads a sheet that the workbook has, into a sheet made by NewSheet.
    virtual TWorkbookSheet readSheet(int index) = 0;
    TWorkbookSheet NewSheet(const QString& name) const;
};

// Opens a workbook file; raises EWorkbookError when it cannot be read.
std::unique_ptr<TWorkbook> OpenWorkbook(const QString& path);

// One sheet as a table of the rows and columns that hold a value: the first
// row with any value gives the column names (an empty title becomes "F" and
// the sheet column's number, a repeated title gets that number appended);
// the rows with a value after it are the data rows. Rows and columns without
// any value are left out, so a stray value far away adds one row or column.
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

// The table of a sheet; raises EWorkbookError naming `sheetName` when the
// sheet holds no value at all or its table would span more than
// kMaxSheetCells cells.
TSheetTable SheetTable(const TWorkbookSheet& sheet, const QString& sheetName);
// The same, taking the cells' values out of a sheet no longer needed.
TSheetTable SheetTable(TWorkbookSheet&& sheet, const QString& sheetName);
// The same over rows of cells from row 1 (an empty row is an empty list).
TSheetTable SheetTable(const QList<TWorkbookRow>& rows, const QString& sheetName);

// The readers behind OpenWorkbook (Workbook_Xls.cpp, Workbook_Xlsx.cpp).
std::unique_ptr<TWorkbook> OpenXlsWorkbook(const QString& path);
std::unique_ptr<TWorkbook> OpenXlsxWorkbook(const QString& path);

// True when cells of the number format `id` show a date or a time: by its
// format code when the workbook defines one (`code` not null), or as a
// built-in date or time format of that number.
bool WorkbookFormatIsDate(int id, const QString* code);

// The streams directly in the root storage of a compound file
// (Workbook_Cfb.cpp), found by name without regard to letter case. Raises
// EWorkbookError naming `fileName` when the file is damaged.
class TCompoundFile {
public:
    TCompoundFile(QByteArray bytes, const QString& fileName);
    bool HasStream(const QString& name) const;
    // The stream's bytes; empty when there is no such stream.
    QByteArray Stream(const QString& name) const;

private:
    struct Entry {
        quint32 start;
        quint64 size;
    };
    [[noreturn]] void damaged() const;
    qsizetype sectorOffset(quint32 sector) const;
    QByteArray chainBytes(const QList<quint32>& table, quint32 start, int unit, bool mini, qsizetype size) const;

    QByteArray bytes_;
    QString name_;
    int sectorSize_ = 512;
    bool version3_ = true;
    quint32 miniCutoff_ = 4096;
    QList<quint32> fat_;
    QList<quint32> miniFat_;
    QByteArray miniStream_;
    QHash<QString, Entry> streams_;
};

// Serial day numbers of the workbook's date system as a date and time: the
// 1900 system counts 1 as 1900-01-01 (and keeps the fictitious 1900-02-29,
// so serials from 61 on are one day late before correction), the 1904
// system counts 0 as 1904-01-01. Rounded to the second.
QDateTime WorkbookSerialToDateTime(double serial, bool date1904);
