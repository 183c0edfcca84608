#pragma once
// The rules of the record editors without widgets: the editor's mode, the
// save protocol that the Save button runs, and the automatic codes of new
// goods, partners and employees.
#include <QString>
#include <exception>
#include <functional>
#include <optional>

// The mode of an editor or entry form, in this order: add a new record,
// edit an existing one, view one read-only.
enum TOpType { otAdd, otEdit, otView };

// The save protocol (the editor's Save button):
// 1. CheckInput; false (a fault was shown and focused) ends the save, the
//    form keeps its input.
// 2. By mode: otAdd runs SaveAddRecord, otEdit SaveEditRecord; otView saves
//    nothing and reports "保存失败，不是新增或修改状态。".
// 3. A save that returns true reports its success text; one that returns
//    false reports nothing; one that throws reports "保存失败，错误信息："
//    (adding) or "修改失败，错误信息：" (editing) followed by the message.
struct TSaveSteps {
    std::function<bool()> CheckInput;
    std::function<bool()> SaveAddRecord;
    std::function<bool()> SaveEditRecord;
};

struct TSaveOutcome {
    enum TKind {
        soAborted,  // CheckInput refused: nothing shown, nothing saved
        soNotSaved, // the save returned false: nothing shown
        soAdded,    // information "保存成功，可继续录入下笔记录。"; the form prepares the next record
        soEdited,   // information "保存成功，即将关闭该窗口。"; the form closes
        soFailed,   // error box with `message`; the form keeps its input and mode
    };
    TKind kind = soAborted;
    QString message; // the text of the box to show; "" when none
};

TSaveOutcome RunSaveProtocol(TOpType opt, const TSaveSteps& steps);

// The message of an exception as the error boxes show it: the engine's
// message of a database error, the text of a conversion error, else what().
QString ExceptionMessage(const std::exception& e);

// Automatic codes: the editor's form name, compared in lower case, selects
// the rule; it applies only while its switch of the run-time state is
// exactly 1:
//   "frmeditsp"        gAutoSpCode   ZlSpInfo.SpCode     "S"
//   "frmeditcustom"    gAutoCusCode  ZlCustom.CusCode    "K"
//   "frmeditemployee"  gAutoEmpCode  ZlEmployee.EmpCode  "E"
// Every other editor keeps an empty code.
struct TAutoCodeRule {
    QString table;
    QString column;
    QString letter;
};
std::optional<TAutoCodeRule> AutoCodeRuleFor(const QString& formName);

// Codes of goods, partners and employees travel in picked texts of the form
// code + ")" + name, which are split at the first ")": such a code may not
// hold ")". Empty when the code is acceptable, else the warning to show.
QString CheckPickableCode(const QString& code);
