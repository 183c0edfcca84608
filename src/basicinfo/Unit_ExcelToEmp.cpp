#include "basicinfo/Unit_ExcelToEmp.h"

#include "framework/MainMenu.h"

namespace {
// The list's "导入" button finds the dialog by this name.
const bool employeeImportRegistered = (RegisterDialogClass<TfrmExceltoEmp>(QStringLiteral("TfrmExceltoEmp")), true);
} // namespace

TfrmExceltoEmp::TfrmExceltoEmp(QWidget* parent) : TfrmSpreadsheetImport(TImportKind::ikEmployees, parent)
{
    setObjectName(QStringLiteral("frmExceltoEmp"));
}
