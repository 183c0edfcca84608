#pragma once
// The six simple name lists (colours, brands, models (规格), stock in/out
// types, settlement methods, units) without widgets: which table and column
// each list keeps, its texts, its query, and the adding, renaming and
// deleting of a name on the rows the list dialog shows.
//
// A list's rows are the record set of NameListQuery: one field "名称".
// Whoever picks a name stores the text itself, so changing or deleting a
// name changes nothing already stored.
#include "core/db/TAdoConnection.h"

#include <QString>

class TRecordSet;

struct TNameListKind {
    int tableType;        // 1 colours ... 6 units
    QString table;        // ZlSpColor
    QString column;       // SpColor
    QString caption;      // "商品颜色管理"
    QString addPrompt;    // "新增商品颜色"
    QString renamePrompt; // "输入新的商品颜色"
};

// The list of a table type (1 to 6), or null for any other value.
const TNameListKind* NameListKind(int tableType);

// "SELECT SpColor AS 名称 FROM ZlSpColor": the list's rows, unordered.
QString NameListQuery(const TNameListKind& kind);
// The field of the list's rows.
inline QString NameListField() { return QStringLiteral("名称"); }

enum class TNameAdd {
    Blank,     // nothing to add (blank answer)
    Duplicate, // a shown row holds exactly the trimmed answer: "已存在该名称，请重新输入。"
    Added,     // stored; the new row is shown and current
};

// Adds the trimmed answer unless it is blank or a row of `rows` holds
// exactly that text (letter case counts; the test runs on the rows shown,
// not on the table). Raises EDatabaseError when storing fails.
TNameAdd AddListName(TAdoConnection& con, const TNameListKind& kind, TRecordSet& rows, const QString& answer);

// Stores the trimmed answer in place of the current row's name; a blank
// answer changes nothing (false). No duplicate test. Raises EDatabaseError
// when storing fails or there is no current row, or when the shown name is
// no longer in the table (another workstation changed it).
bool RenameListName(TAdoConnection& con, const TNameListKind& kind, TRecordSet& rows, const QString& answer);

// Deletes the current row's name from the table and from the rows shown.
// Raises EDatabaseError when there is no current row or deleting fails, or
// when the shown name is no longer in the table.
void DeleteListName(TAdoConnection& con, const TNameListKind& kind, TRecordSet& rows);
