/*
 * Runs the save of a record editor and holds two rules about codes. RunSaveProtocol calls the
 * editor's callbacks in order and turns their results or exceptions into a TSaveOutcome for the
 * form to show, with ExceptionMessage supplying the error text. AutoCodeRuleFor and
 * CheckPickableCode are independent of the save; the first reads its global switches anew at each
 * call.
 */
#include "framework/UnitBaseEditorRules.h"

#include "core/Common.h"
#include "core/RunState.h"
#include "core/db/TAdoConnection.h"

QString ExceptionMessage(const std::exception& e)
{
    // A dynamic_cast of a pointer gives null on a mismatch instead of throwing, so the types can
    // be tried in turn.
    if (auto* db = dynamic_cast<const EDatabaseError*>(&e))
        return db->Message();
    if (auto* conv = dynamic_cast<const EConvertError*>(&e))
        return conv->Message();
    return QString::fromUtf8(e.what());
}

TSaveOutcome RunSaveProtocol(TOpType opt, const TSaveSteps& steps)
{
    TSaveOutcome out;
    const bool adding = opt == otAdd;
    try {
        // An unset check counts as passed. The check runs before the mode is looked at, so a
        // refusal in otView ends as soAborted, without the message below.
        if (steps.CheckInput && !steps.CheckInput())
            return out; // soAborted
    } catch (const std::exception& e) {
        // A check that reads the database and fails there.
        out.kind = TSaveOutcome::soFailed;
        out.message = (adding ? QStringLiteral("保存失败，错误信息：") : QStringLiteral("修改失败，错误信息："))
                      + ExceptionMessage(e);
        return out;
    }

    if (opt == otView) {
        out.kind = TSaveOutcome::soFailed;
        out.message = QStringLiteral("保存失败，不是新增或修改状态。");
        return out;
    }

    // The caller has to set the function of the mode it uses: an empty one is skipped and counts
    // as saved.
    const auto& save = adding ? steps.SaveAddRecord : steps.SaveEditRecord;
    try {
        if (save && !save()) {
            out.kind = TSaveOutcome::soNotSaved;
            return out;
        }
    } catch (const std::exception& e) {
        out.kind = TSaveOutcome::soFailed;
        out.message = (adding ? QStringLiteral("保存失败，错误信息：") : QStringLiteral("修改失败，错误信息："))
                      + ExceptionMessage(e);
        return out;
    }
    out.kind = adding ? TSaveOutcome::soAdded : TSaveOutcome::soEdited;
    out.message = adding ? QStringLiteral("保存成功，可继续录入下笔记录。") : QStringLiteral("保存成功，即将关闭该窗口。");
    return out;
}

std::optional<TAutoCodeRule> AutoCodeRuleFor(const QString& formName)
{
    // The name is lowered first, so the literals below must stay in lower case.
    const QString name = formName.toLower();
    if (name == QStringLiteral("frmeditsp") && gAutoSpCode == 1)
        return TAutoCodeRule{QStringLiteral("ZlSpInfo"), QStringLiteral("SpCode"), QStringLiteral("S")};
    if (name == QStringLiteral("frmeditcustom") && gAutoCusCode == 1)
        return TAutoCodeRule{QStringLiteral("ZlCustom"), QStringLiteral("CusCode"), QStringLiteral("K")};
    if (name == QStringLiteral("frmeditemployee") && gAutoEmpCode == 1)
        return TAutoCodeRule{QStringLiteral("ZlEmployee"), QStringLiteral("EmpCode"), QStringLiteral("E")};
    return std::nullopt;
}

QString CheckPickableCode(const QString& code)
{
    if (code.contains(u')'))
        return QStringLiteral("编码中不能包含字符“)”，请重新输入。");
    return QString();
}
