#pragma once
// The goods import dialog: the shared spreadsheet import over the goods descriptor.
#include "basicinfo/SpreadsheetImportForm.h"

class TfrmExcelToSp : public TfrmSpreadsheetImport {
    Q_OBJECT
public:
    explicit TfrmExcelToSp(QWidget* parent = nullptr);
};
