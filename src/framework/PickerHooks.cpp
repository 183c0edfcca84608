#include "framework/PickerHooks.h"

namespace {
TGoodsPickerHook& goodsHook()
{
    static TGoodsPickerHook h;
    return h;
}
TEmpPickerHook& empHook()
{
    static TEmpPickerHook h;
    return h;
}
TCustomPickerHook& customHook()
{
    static TCustomPickerHook h;
    return h;
}
TFeePickerHook& feeHook()
{
    static TFeePickerHook h;
    return h;
}
TClassPickerHook& classHook()
{
    static TClassPickerHook h;
    return h;
}
} // namespace

void SetGoodsPicker(TGoodsPickerHook hook) { goodsHook() = std::move(hook); }
void SetEmpPicker(TEmpPickerHook hook) { empHook() = std::move(hook); }
void SetCustomPicker(TCustomPickerHook hook) { customHook() = std::move(hook); }
void SetFeePicker(TFeePickerHook hook) { feeHook() = std::move(hook); }
void SetClassPicker(TClassPickerHook hook) { classHook() = std::move(hook); }

TGoodsPick PickGoods(const QString& kind, bool snScan)
{
    return goodsHook() ? goodsHook()(kind, snScan) : TGoodsPick{};
}
QString PickEmp() { return empHook() ? empHook()() : QString(); }
QString PickCustom() { return customHook() ? customHook()() : QString(); }
QString PickFee() { return feeHook() ? feeHook()() : QString(); }
QString PickClass() { return classHook() ? classHook()() : QString(); }
