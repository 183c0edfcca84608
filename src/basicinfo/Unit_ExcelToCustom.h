#pragma once
// The partners import dialog: the shared spreadsheet import over the partners descriptor.
#include "basicinfo/SpreadsheetImportForm.h"

class TfrmExcelToCustom : public TfrmSpreadsheetImport {
    Q_OBJECT
public:
    explicit TfrmExcelToCustom(QWidget* parent = nullptr);
};
