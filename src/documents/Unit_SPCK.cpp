#include "documents/Unit_SPCK.h"

#include "framework/MainMenu.h"

TfrmSPCK* frmSPCK = nullptr;

TfrmSPCK::TfrmSPCK(QWidget* parent) : TfrmDocumentList(GoodsListKind(TradingKind(tkStockOut)), parent)
{
    TrackUnitVariable(frmSPCK);
    AddListColumns({
        {"BillCode", u"单据编号", 120},
        {"dDate", u"业务日期", 80},
        {"CKMan", u"经手人", 60},
        {"CKNote", u"摘要说明", 140},
        {"CKRemark", u"出库说明", 140},
        {"IsSH", u"审核状态", 60},
        {"IsPrint", u"", 40, false},
        {"OperMan", u"操作员", 60},
        {"InputDate", u"录入时间", 130},
        {"LastDate", u"最后修改时间", 130},
        {"SHMan", u"审核人", 60},
        {"InOutType", u"出库类型", 80},
        {"BillMoney", u"单据金额", 80},
        {"BillQty", u"单据数量", 70},
    });
    StartList();
    ApplyRightsAndLayout();
}

TfrmSPCK::~TfrmSPCK() = default;

JXC_REGISTER_PAGE(TfrmSPCK)
