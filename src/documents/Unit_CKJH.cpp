#include "documents/Unit_CKJH.h"

#include "ui/DataGrid.h"
#include "framework/MainMenu.h"

TfrmCKJH* frmCKJH = nullptr;

TfrmCKJH::TfrmCKJH(QWidget* parent) : TfrmDocumentList(GoodsListKind(TradingKind(tkPurchase)), parent)
{
    TrackUnitVariable(frmCKJH);
    struct Col {
        const char* field;
        QString title;
        int width;
        bool visible;
    };
    const Col cols[] = {
        {"BillCode", QStringLiteral("单据编号"), 120, true},
        {"dDate", QStringLiteral("业务日期"), 80, true},
        {"JhMan", QStringLiteral("经办人"), 60, true},
        {"UnitCode", QStringLiteral("供应商编码"), 80, true},
        {"TheUnit", QStringLiteral("供应商名称"), 140, true},
        {"UnitAddr", QStringLiteral("联系地址"), 140, false},
        {"UnitPhone", QStringLiteral("联系电话"), 90, false},
        {"UnitMan", QStringLiteral("联系人"), 60, false},
        {"DBillCode", QStringLiteral("订单号码"), 90, true},
        {"BillMoney", QStringLiteral("单据金额"), 80, true},
        {"GetedMoney", QStringLiteral("已付金额"), 80, true},
        {"NoPay", QStringLiteral("未付金额"), 80, false},
        {"JhNote", QStringLiteral("摘要说明"), 140, true},
        {"IsSH", QStringLiteral("审核状态"), 60, true},
        {"IsOver", QString(), 40, false},
        {"IsPrint", QString(), 40, false},
        {"OperMan", QStringLiteral("操作员"), 60, true},
        {"InputDate", QStringLiteral("录入时间"), 130, true},
        {"LastDate", QStringLiteral("最后修改时间"), 130, true},
        {"FpCode", QStringLiteral("发票号码"), 90, true},
        {"IsFp", QStringLiteral("开票状态"), 60, true},
        {"SHMan", QStringLiteral("审核人"), 60, true},
        {"MoneyType", QStringLiteral("结算方式"), 70, true},
        {"BillQty", QStringLiteral("单据数量"), 70, true},
        {"GetPay", QStringLiteral("本单应付"), 80, true},
        {"NotGetMoney", QStringLiteral("优惠金额"), 80, true},
    };
    for (const Col& c : cols)
        AddListColumn(QString::fromLatin1(c.field), c.title, c.width, c.visible);

    StartList();
    ApplyRightsAndLayout();
}

TfrmCKJH::~TfrmCKJH() = default;

JXC_REGISTER_PAGE(TfrmCKJH)
