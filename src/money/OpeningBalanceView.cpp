#include "money/OpeningBalanceView.h"

#include "core/Common.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "core/UnitMsgDialog.h"
#include "framework/UnitBaseEditorRules.h"
#include "money/Unit_EditInitMoney.h"

using namespace Qt::StringLiterals;

void ViewOpeningBalance(const QString& billCode)
{
    const QString code = billCode.trimmed();
    try {
        if (code.isEmpty() ||
            !dm->ADOCon.Exec(u"SELECT BillCode FROM ZlInitMoney WHERE BillCode=:sCode"_s, {{u"sCode"_s, code}})
                 .next())
            return;
        TfrmEditInitMoney editor(nullptr);
        editor.iBillType = code.startsWith(u"YF."_s, Qt::CaseInsensitive) ? 2 : 1;
        editor.ViewRecord(code);
    } catch (const std::exception& e) {
        ShowError(u"打开窗体失败。"_s + ExceptionMessage(e));
    }
}
