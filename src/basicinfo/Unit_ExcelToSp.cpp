#include "basicinfo/Unit_ExcelToSp.h"

#include "framework/MainMenu.h"

namespace {
// The list's "导入" button finds the dialog by this name.
const bool goodsImportRegistered = (RegisterDialogClass<TfrmExcelToSp>(QStringLiteral("TfrmExcelToSp")), true);
} // namespace

TfrmExcelToSp::TfrmExcelToSp(QWidget* parent) : TfrmSpreadsheetImport(TImportKind::ikGoods, parent)
{
    setObjectName(QStringLiteral("frmExcelToSp"));
}
