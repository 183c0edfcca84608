#pragma once
// The find dialog of a grid (Ctrl+F on any DataGrid): a text looked for in
// one column or in all visible columns, downwards or upwards from the
// current cell, letter case ignored, going on from the other end of the
// grid. It stays open beside the grid while the operator finds the next
// match; a text found nowhere is said so.
#include <QDialog>
#include <QPointer>

class DataGrid;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TfrmGridFind : public QDialog {
    Q_OBJECT
public:
    explicit TfrmGridFind(DataGrid* grid);

    // Fills the column list anew from the grid's visible columns (keeping
    // the chosen column when it is still shown), selects the text and shows
    // the dialog.
    void ShowFor();

    QLineEdit* edtFind;
    QComboBox* cbbColumn;   // "所有列", then the visible columns' titles
    QRadioButton* rbDown;
    QRadioButton* rbUp;
    QPushButton* btnFindNext;
    QPushButton* btnClose;

public Q_SLOTS:
    // Moves the grid to the next match; false (after a message) when there
    // is none or no text was given.
    bool btnFindNextClick();

private:
    void fillColumns();

    QPointer<DataGrid> grid_;
};
