#include "basicinfo/Unit_ExcelToCustom.h"

#include "framework/MainMenu.h"

namespace {
// The list's "导入" button finds the dialog by this name.
const bool customImportRegistered = (RegisterDialogClass<TfrmExcelToCustom>(QStringLiteral("TfrmExcelToCustom")), true);
} // namespace

TfrmExcelToCustom::TfrmExcelToCustom(QWidget* parent) : TfrmSpreadsheetImport(TImportKind::ikPartners, parent)
{
    setObjectName(QStringLiteral("frmExcelToCustom"));
}
