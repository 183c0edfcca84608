#pragma once
// Appending goods, partners or employees from a workbook sheet to the open
// account set, in one transaction: every row or none. The three imports are
// one routine over a descriptor of each kind (target table, the column
// mapping with its combo boxes, the fixed values, the texts); the dialogs
// TfrmExcelToSp, TfrmExcelToCustom and TfrmExceltoEmp are built from the
// same descriptor.
//
// Duplicate codes are left to the unique key of the code column: the first
// duplicate, inside the sheet or against the account set, fails its insert
// and the whole run is rolled back.
#include "basicinfo/Workbook.h"
#include "core/db/TAdoConnection.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

enum class TImportKind { ikGoods, ikPartners, ikEmployees };

// How a chosen sheet column's cell becomes the target column's value.
enum class TCellRule {
    TrimmedText, // the cell as text, trimmed; no value when empty
    Text,        // the cell as text; no value when empty
    Amount,      // a four-decimal number; 0 when empty
    AmountOrOne, // a four-decimal number; 1 when empty (a partner's discount)
    DateTime,    // a date and time; no value when empty
};

// The value of a target column when no sheet column is chosen for it.
enum class TUnchosen { EmptyText, Zero, One, Now };

struct TImportColumn {
    QString column;   // the target column
    QString box;      // the combo box (cbbSpCode ...)
    QString label;    // its label ("商品编码")
    TCellRule rule;
    TUnchosen unchosen;
};

// How a fixed-value box's chosen item becomes the value of every row.
enum class TFixedRule {
    IdBeforeParen, // the integer before ")" ("3)日用品" -> 3)
    TextAfterParen,// the text after ")" ("2)供应商" -> "供应商")
    Text,          // the item as it is
};

struct TImportFixed {
    QString column;
    QString box;
    QString label;
    QStringList items;    // empty: the goods classes, read when the box drops down
    int defaultIndex;     // -1: nothing chosen at first
    TFixedRule rule;
    QString warning;      // shown when nothing is chosen
    // A value that names a row which must stay while the import runs (the
    // goods class): its table and key column, and the refusal when the row
    // is gone. Empty when the value names no row.
    QString keptTable = {};
    QString keptKey = {};
    QString goneText = {};
};

struct TImportKindDef {
    TImportKind kind;
    QString table;
    QString caption;
    QString groupCaption;
    QString templateFile;      // in the folder Excel of the program folder
    bool boldRequiredLabels;   // the four required labels bold as well as red
    bool trimPath;             // the chosen file's path trimmed
    // Code first, name second, then the optional columns.
    QList<TImportColumn> columns;
    QString codeWarning;
    QString nameWarning;
    QList<TImportFixed> fixed; // in the order of their warnings
    QList<std::pair<QString, QVariant>> constants;
    QString emptyNameText;
    bool emptyNameIsWarning;   // a warning box instead of the error box
    QString successText;
    QString duplicateText;     // empty: no duplicate text, the message with failurePrefix
    QString failurePrefix;
    QStringList helpLines;

    const TImportColumn& Code() const { return columns[0]; }
    const TImportColumn& Name() const { return columns[1]; }
};

const TImportKindDef& ImportKindDef(TImportKind kind);

// What the operator chose: target column -> sheet column name (absent or
// empty: none chosen), and fixed target column -> the chosen item.
struct TImportChoices {
    QHash<QString, QString> columns;
    QHash<QString, QString> fixed;
    QString file; // the workbook and sheet read, for the log
};

struct TMissingChoice {
    QString box;
    QString warning;
};
// The first required choice not made (code column, name column, then the
// fixed values in order), or nothing.
std::optional<TMissingChoice> FirstMissingChoice(const TImportKindDef& def, const TImportChoices& choices);

// The items of the goods class box: "MainID)ClsName" for every class.
QStringList GoodsClassItems(TAdoConnection& con);

enum class TImportOutcome {
    Imported,   // committed; message: the success text and the counts
    EmptyName,  // rolled back at a row with a code and no name
    Failed,     // rolled back (or nothing begun): duplicate code, bad cell, missing column ...
    Cancelled,  // stopped by 取消 (core/Progress.h), rolled back; message "已取消。"
};

struct TImportResult {
    TImportOutcome outcome = TImportOutcome::Failed;
    int imported = 0; // rows stored (0 unless Imported)
    int skipped = 0;  // rows with values but an empty or blank code
    QString message;  // for the operator, ready to show
};

// Runs the import of `sheet` into the account set on `con`. The required
// choices must have been checked (FirstMissingChoice). Rows without any
// value are passed over and not counted; a row with values and an empty
// code is skipped and counted; a code that a picked text could not carry
// (CheckPickableCode) refuses the import. Rolls back before it returns
// anything but Imported, whatever went wrong; nothing is thrown.
TImportResult RunSpreadsheetImport(TAdoConnection& con, const TImportKindDef& def, const TSheetTable& sheet,
                                   const TImportChoices& choices, const QString& operMan,
                                   const QDateTime& now = QDateTime::currentDateTime());
