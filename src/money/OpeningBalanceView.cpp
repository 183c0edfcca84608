/*
 * Shows one opening balance in its editor and turns a standard exception on the way into an error
 * message for the user.
 */
#include "money/OpeningBalanceView.h"

#include "core/Common.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "framework/UnitBaseEditorRules.h"
#include "money/Unit_EditInitMoney.h"

using namespace Qt::StringLiterals;

void ViewOpeningBalance(const QString& billCode)
{
    const QString code = billCode.trimmed();
    if (code.isEmpty())
        return;
    try {
        // A balance deleted since the page was read opens the editor empty.
        TfrmEditInitMoney editor(nullptr);
        // Set before ViewRecord; a number without the "YF." prefix counts as receivable.
        editor.iBillType = code.startsWith(u"YF."_s, Qt::CaseInsensitive) ? 2 : 1;
        editor.ViewRecord(code);
    } catch (const std::exception& e) {
        ShowError(u"打开窗体失败。"_s + ExceptionMessage(e));
    }
}
