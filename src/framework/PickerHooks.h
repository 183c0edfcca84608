#pragma once
// The pickers of basic information (goods, partner, employee, fee) live in
// the basicinfo library, above the framework. Forms of the framework that
// open a picker (the document entry base) reach them through these hooks,
// which the picker units fill in when the program starts; tests put their
// own in. An unset hook behaves as a cancelled picker.
#include <QList>
#include <QString>
#include <functional>

// What the goods picker hands back: the code of its current row (trimmed,
// empty when cancelled) and, for callers that take several goods, the rows
// of Tdm::dsQrySelectSp selected in its grid, in the order the grid lists
// them. The record set stays open; the caller closes it after reading.
struct TGoodsPick {
    QString code;
    QList<int> rows;
};

// `kind` is the picking kind ("JH", "SX" ...); `snScan` true when the caller
// has opened Tdm::dsQrySelectSp with the rows to offer.
using TGoodsPickerHook = std::function<TGoodsPick(const QString& kind, bool snScan)>;
// Returns the chosen employee's name ("" when cancelled).
using TEmpPickerHook = std::function<QString()>;
// Returns the chosen partner as code + ")" + name ("" when cancelled).
using TCustomPickerHook = std::function<QString()>;
// Returns the chosen fee item's name ("" when cancelled).
using TFeePickerHook = std::function<QString()>;
// Returns the chosen goods class as MainID + ")" + ClsName ("" when
// cancelled): the class dialog TfrmEditSpClass shown modally.
using TClassPickerHook = std::function<QString()>;

void SetGoodsPicker(TGoodsPickerHook hook);
void SetEmpPicker(TEmpPickerHook hook);
void SetCustomPicker(TCustomPickerHook hook);
void SetFeePicker(TFeePickerHook hook);
void SetClassPicker(TClassPickerHook hook);

TGoodsPick PickGoods(const QString& kind, bool snScan = false);
QString PickEmp();
QString PickCustom();
QString PickFee();
QString PickClass();
