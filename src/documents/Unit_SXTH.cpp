#include "documents/Unit_SXTH.h"

#include "framework/MainMenu.h"

TfrmSXTH* frmSXTH = nullptr;

TfrmSXTH::TfrmSXTH(QWidget* parent) : TfrmDocumentList(GoodsListKind(TradingKind(tkSalesReturn)), parent)
{
    TrackUnitVariable(frmSXTH);
    AddListColumns({
        {"BillCode", u"单据编号", 120},
        {"dDate", u"业务日期", 80},
        {"SXMan", u"经办人", 60},
        {"UnitCode", u"客户编码", 80},
        {"TheUnit", u"客户名称", 140},
        {"UnitAddr", u"联系地址", 140, false},
        {"UnitPhone", u"联系电话", 90, false},
        {"UnitMan", u"联系人", 60, false},
        {"DBillCode", u"订单号码", 90},
        {"BillMoney", u"单据金额", 80},
        {"GetedMoney", u"已退金额", 80},
        {"NoPay", u"未退金额", 80, false},
        {"SxNote", u"摘要说明", 140},
        {"IsSH", u"审核状态", 60},
        {"IsOver", u"", 40, false},
        {"IsPrint", u"", 40, false},
        {"OperMan", u"操作员", 60},
        {"InputDate", u"录入时间", 130},
        {"LastDate", u"最后修改时间", 130},
        {"IsFp", u"开票状态", 60},
        {"FpCode", u"发票号码", 90},
        {"SHMan", u"审核人", 60},
        {"MoneyType", u"结算方式", 70},
        {"BillQty", u"单据数量", 70},
        {"GetPay", u"本单应退", 80},
        {"NotGetMoney", u"优惠金额", 80},
    });
    StartList();
    ApplyRightsAndLayout();
}

TfrmSXTH::~TfrmSXTH() = default;

JXC_REGISTER_PAGE(TfrmSXTH)
