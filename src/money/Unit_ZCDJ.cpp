#include "money/Unit_ZCDJ.h"

#include "framework/MainMenu.h"
#include "money/MoneyLists.h"

TfrmZCDJ* frmZCDJ = nullptr;

TfrmZCDJ::TfrmZCDJ(QWidget* parent) : TfrmDocumentList(MoneyListKind(MoneyKind(mkExpense)), parent)
{
    TrackUnitVariable(frmZCDJ);
    AddListColumns({
        {"BillCode", u"单据编号", 120},
        {"dDate", u"业务日期", 80},
        {"ZCMan", u"经手人", 60},
        {"BillMoney", u"单据金额", 80},
        {"ZCNote", u"摘要说明", 140},
        {"ZCRemark", u"支出说明", 140},
        {"IsSH", u"审核状态", 60},
        {"IsPrint", u"", 40, false},
        {"OperMan", u"操作员", 60},
        {"InputDate", u"录入时间", 130},
        {"LastDate", u"最后修改时间", 130},
        {"BankID", u"", 40, false},
        {"BankCode", u"银行卡号", 120},
        {"BankName", u"帐户名称", 100},
        {"SHMan", u"审核人", 60},
    });
    StartList();
    ApplyRightsAndLayout();
}

TfrmZCDJ::~TfrmZCDJ() = default;

JXC_REGISTER_PAGE(TfrmZCDJ)
