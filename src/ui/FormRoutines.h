#pragma once
// Routines that work on a whole editor form or grid: clearing and locking an
// editor's inputs, limiting its text fields to their columns, widening grid
// columns to their contents.
#include "core/TextColumns.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <qnamespace.h>

class QLineEdit;
class QWidget;
class DataGrid;

// Return or the keypad's Enter.
inline bool IsEnterKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// Grey text in the edit (a hint shown in place of a value), or black again.
void SetGreyText(QLineEdit* edit, bool grey);

// A new record starts: empties every one-line edit and multi-line edit of
// the form (not the edits inside spin boxes, date pickers or combo boxes)
// and sets every date or time picker to now. Nothing for a widget that is
// not a form (a dialog or a window).
void ClearInput(QWidget* AForm);

// View mode: disables every input control of the form (buttons, edits,
// pickers, combo and check boxes, grids and lists) and every label, then
// enables again the controls named "btnClose" or "btnPrint" in any letter
// case, so that the values show greyed and only closing and printing are
// left. Panels and tab pages stay enabled so that every page can be looked
// at. Nothing for a widget that is not a form.
void LockInput(QWidget* AForm);

// A text field of a form and the column that stores what it holds.
struct TColumnField {
    QWidget* field;
    QString table;
    QString column;
};
// Each field takes at most its column's width in characters, so that no
// save fails on a text that is too long: a one-line edit (or the edit of an
// editable combo box) by its maximum length, which also cuts pasted text
// and text the program sets; a multi-line edit by dropping what goes beyond
// the width (the characters just typed or pasted before the cursor, else
// the end). A combo box that takes no typing is left alone, and so is a null
// field (one the form's kind does not have). Throws as TextColumnWidth does.
void LimitToColumns(const QList<TColumnField>& fields);

// The width of a text as the grids count it: its length in bytes of the
// GBK code page, so two for a Chinese character and one for ASCII and for
// each character GBK lacks (written there as "?").
int AnsiTextWidth(QStringView text);

// For grids whose columns are the record set's fields: each column becomes
// as wide as its longest trimmed value or its title (counted in bytes of the
// GBK code page, so a Chinese character counts two), plus five characters;
// a column whose field is empty on the current row starts from 10 instead
// of its title. The current row stays where it was.
void AutoColWidth(DataGrid* AGrid);
