/*
 * Keeps one replaceable function per picker and routes each Pick call to it, so that framework
 * forms can open pickers without linking to them. Setting a hook replaces the former one; an empty
 * function unsets it.
 */
#include "framework/PickerHooks.h"

#include <utility>

namespace {

struct TPickerHooks {
    TGoodsPickerHook goods;
    TEmpPickerHook emp;
    TCustomPickerHook custom;
    TFeePickerHook fee;
    TClassPickerHook cls;
};

TPickerHooks& pickerHooks()
{
    static TPickerHooks h;
    return h;
}

// The hook's answer; an unset hook answers as a cancelled picker.
template <class Hook, class... Args>
auto AskPicker(const Hook& hook, Args&&... args)
{
    using TAnswer = decltype(hook(std::forward<Args>(args)...));
    // Calling an empty std::function would throw, hence the test. TAnswer{} is an empty string, or
    // for goods an empty code with no rows. The decltype above only names the type and calls
    // nothing.
    return hook ? hook(std::forward<Args>(args)...) : TAnswer{};
}

} // namespace

void SetGoodsPicker(TGoodsPickerHook hook) { pickerHooks().goods = std::move(hook); }
void SetEmpPicker(TEmpPickerHook hook) { pickerHooks().emp = std::move(hook); }
void SetCustomPicker(TCustomPickerHook hook) { pickerHooks().custom = std::move(hook); }
void SetFeePicker(TFeePickerHook hook) { pickerHooks().fee = std::move(hook); }
void SetClassPicker(TClassPickerHook hook) { pickerHooks().cls = std::move(hook); }

TGoodsPick PickGoods(const QString& kind, bool snScan) { return AskPicker(pickerHooks().goods, kind, snScan); }
QString PickEmp() { return AskPicker(pickerHooks().emp); }
QString PickCustom() { return AskPicker(pickerHooks().custom); }
QString PickFee() { return AskPicker(pickerHooks().fee); }
QString PickClass() { return AskPicker(pickerHooks().cls); }
