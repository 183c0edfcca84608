#pragma once
// Routines that work on a whole editor form or grid: clearing and locking an
// editor's inputs, widening grid columns to their contents.
class QWidget;
class DataGrid;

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

// For grids whose columns are the record set's fields: each column becomes
// as wide as its longest trimmed value or its title (counted in bytes of the
// GBK code page, so a Chinese character counts two), plus five characters;
// a column whose field is empty on the current row starts from 10 instead
// of its title. The current row stays where it was.
void AutoColWidth(DataGrid* AGrid);
