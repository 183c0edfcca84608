#include "documents/Unit_SPRK.h"

#include "framework/MainMenu.h"

TfrmSPRK* frmSPRK = nullptr;

TfrmSPRK::TfrmSPRK(QWidget* parent) : TfrmDocumentList(GoodsListKind(TradingKind(tkStockIn)), parent)
{
    TrackUnitVariable(frmSPRK);
    AddListColumns({
        {"BillCode", u"单据编号", 120},
        {"dDate", u"业务日期", 80},
        {"RKMan", u"经手人", 60},
        {"RKNote", u"摘要说明", 140},
        {"RKRemark", u"入库说明", 140},
        {"IsSH", u"审核状态", 60},
        {"IsPrint", u"", 40, false},
        {"OperMan", u"操作员", 60},
        {"InputDate", u"录入时间", 130},
        {"LastDate", u"最后修改时间", 130},
        {"SHMan", u"审核人", 60},
        {"BillMoney", u"单据金额", 80},
        {"InOutType", u"入库类型", 80},
        {"BillQty", u"单据数量", 70},
    });
    StartList();
    ApplyRightsAndLayout();
}

TfrmSPRK::~TfrmSPRK() = default;

JXC_REGISTER_PAGE(TfrmSPRK)
