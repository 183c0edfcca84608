#pragma once
// The employees import dialog: the shared spreadsheet import over the employees descriptor.
#include "basicinfo/SpreadsheetImportForm.h"

class TfrmExceltoEmp : public TfrmSpreadsheetImport {
    Q_OBJECT
public:
    explicit TfrmExceltoEmp(QWidget* parent = nullptr);
};
