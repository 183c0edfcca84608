#include "money/Unit_SelectBill.h"

namespace {
TOpenDocPickerHook& pickerHook()
{
    static TOpenDocPickerHook hook;
    return hook;
}
} // namespace

void SetOpenDocPicker(TOpenDocPickerHook hook) { pickerHook() = std::move(hook); }

QList<TOpenDocument> PickOpenDocuments(const QString& type, const QString& partnerCode)
{
    if (pickerHook())
        return pickerHook()(type, partnerCode);
    return {};
}

// The dialog's widgets and behaviour follow.
TfrmSelectBill::TfrmSelectBill(QWidget* parent) : QDialog(parent) {}
TfrmSelectBill::~TfrmSelectBill() = default;
void TfrmSelectBill::ShowBillInfo() {}
int TfrmSelectBill::ShowModal() { return 0; }
QList<TOpenDocument> TfrmSelectBill::SelectedDocuments() const { return {}; }
void TfrmSelectBill::btnSelectClick() {}
void TfrmSelectBill::showEvent(QShowEvent* e) { QDialog::showEvent(e); }
void TfrmSelectBill::closeEvent(QCloseEvent* e) { QDialog::closeEvent(e); }
void TfrmSelectBill::done(int r) { QDialog::done(r); }
