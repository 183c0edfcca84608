#include "documents/Unit_KCPD.h"

#include "framework/MainMenu.h"

TfrmKCPD* frmKCPD = nullptr;

TfrmKCPD::TfrmKCPD(QWidget* parent) : TfrmDocumentList(GoodsListKind(TradingKind(tkStocktaking)), parent)
{
    TrackUnitVariable(frmKCPD);
    AddListColumns({
        {"BillCode", u"单据编号", 120},
        {"dDate", u"业务日期", 80},
        {"PDMan", u"经手人", 60},
        {"PDNote", u"摘要说明", 140},
        {"PDRemark", u"盘点说明", 140},
        {"IsSH", u"审核状态", 60},
        {"IsPrint", u"", 40, false},
        {"OperMan", u"操作员", 60},
        {"InputDate", u"录入时间", 130},
        {"LastDate", u"最后修改时间", 130},
        {"SHMan", u"审核人", 60},
    });
    StartList();
    ApplyRightsAndLayout();
}

TfrmKCPD::~TfrmKCPD() = default;

JXC_REGISTER_PAGE(TfrmKCPD)
