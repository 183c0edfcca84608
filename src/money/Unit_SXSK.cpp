#include "money/Unit_SXSK.h"

#include "framework/MainMenu.h"
#include "money/MoneyLists.h"

TfrmSXSK* frmSXSK = nullptr;

TfrmSXSK::TfrmSXSK(QWidget* parent) : TfrmDocumentList(MoneyListKind(MoneyKind(mkReceipt)), parent)
{
    TrackUnitVariable(frmSXSK);
    AddListColumns({
        {"BillCode", u"单据编号", 120},
        {"dDate", u"业务日期", 80},
        {"SKMan", u"经手人", 60},
        {"UnitCode", u"客户编码", 80},
        {"TheUnit", u"客户名称", 140},
        {"SKNote", u"摘要说明", 140},
        {"GetedMoney", u"收款金额", 80},
        {"SKMoney", u"", 80, false},
        {"OperMan", u"操作员", 60},
        {"IsSH", u"审核状态", 60},
        {"InputDate", u"录入时间", 130},
        {"LastDate", u"最后修改时间", 130},
        {"BankID", u"", 40, false},
        {"BankCode", u"银行卡号", 120},
        {"BankName", u"帐户名称", 100},
        {"SHMan", u"审核人", 60},
        {"IFYS", u"预收款结算", 70},
    });
    StartList();
    ApplyRightsAndLayout();
}

TfrmSXSK::~TfrmSXSK() = default;

JXC_REGISTER_PAGE(TfrmSXSK)
