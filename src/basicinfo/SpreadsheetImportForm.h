#pragma once
// The spreadsheet import dialog shared by goods, partners and employees:
// open a workbook, choose a sheet, see it in the preview grid, say which
// sheet column feeds which table column, fix the values every row gets,
// and import (RunSpreadsheetImport). The controls come from the kind's
// descriptor; TfrmExcelToSp, TfrmExcelToCustom and TfrmExceltoEmp only
// name their kind.
#include "basicinfo/SpreadsheetImport.h"
#include "ui/UnitBaseForm.h"
#include "core/db/TRecordSet.h"

#include <QComboBox>
#include <QHash>
#include <functional>
#include <memory>

class DataGrid;
class QGroupBox;
class QLabel;
class QPushButton;

// A combo box that runs a step before its list drops down (the column lists
// and the class list are read then).
class TDropDownComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    std::function<void()> onDropDown;
    void showPopup() override;
};

class TfrmSpreadsheetImport : public TfrmBase {
    Q_OBJECT
public:
    TfrmSpreadsheetImport(TImportKind kind, QWidget* parent = nullptr);
    ~TfrmSpreadsheetImport() override;

    const TImportKindDef& Def() const { return def_; }
    // A combo box of the dialog by its name (cbbSheet, cbbSpCode, ...).
    QComboBox* Box(const QString& name) const;

    QPushButton* btnExcel;
    QPushButton* btnMoudle;
    QPushButton* btnYes;
    QPushButton* btnHelp;
    QPushButton* btnClose;
    TDropDownComboBox* cbbSheet;
    DataGrid* DBGrid;
    QGroupBox* GroupBox1;

    // The handlers of the buttons and boxes.
    void btnExcelClick();
    void cbbSheetChange();
    void btnMoudleClick();
    void btnHelpClick();
    void btnYesClick();
    void btnCloseClick();

protected:
    bool FormKeyPress(QKeyEvent* e) override;

private:
    // True when the workbook was opened and its sheets listed.
    bool OpenExcelFile(const QString& path);
    void OpenExcelSheet(const QString& sheet);
    void fillColumnBox(TDropDownComboBox* box);
    TImportChoices choices() const;

    const TImportKindDef& def_;
    QString strExcel;
    std::unique_ptr<TWorkbook> workbook_;
    std::unique_ptr<TSheetTable> sheet_; // the open sheet; none before a workbook is open
    TRecordSet ADOQuery1;                // the preview's rows
    QHash<QString, TDropDownComboBox*> boxes_;
    bool filling_ = false;
};
