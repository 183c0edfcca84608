#include "documents/Unit_SPRK.h"

#include "framework/MainMenu.h"

TfrmSPRK* frmSPRK = nullptr;

TfrmSPRK::TfrmSPRK(QWidget* parent) : TfrmDocumentList(GoodsListKind(TradingKind(tkStockIn)), parent)
{
    TrackUnitVariable(frmSPRK);
    AddListColumns(StockListColumns(TradingKind(tkStockIn)));
    StartList();
    ApplyRightsAndLayout();
}

TfrmSPRK::~TfrmSPRK() = default;

JXC_REGISTER_PAGE(TfrmSPRK)

QList<TKindListColumn> StockListColumns(const TTradingKind& kind)
{
    QList<TKindListColumn> cols = {
        {QStringLiteral("BillCode"), QStringLiteral("单据编号"), 120},
        {QStringLiteral("dDate"), QStringLiteral("业务日期"), 80},
        {kind.handlerColumn, QStringLiteral("经手人"), 60},
        {kind.noteColumn, QStringLiteral("摘要说明"), 140},
        {kind.remarkColumn, kind.remarkLabel, 140},
        {QStringLiteral("IsSH"), QStringLiteral("审核状态"), 60},
        {QStringLiteral("IsPrint"), QString(), 40, false},
        {QStringLiteral("OperMan"), QStringLiteral("操作员"), 60},
        {QStringLiteral("InputDate"), QStringLiteral("录入时间"), 130},
        {QStringLiteral("LastDate"), QStringLiteral("最后修改时间"), 130},
        {QStringLiteral("SHMan"), QStringLiteral("审核人"), 60},
    };
    const TKindListColumn type{QStringLiteral("InOutType"), kind.typeLabel, 80};
    const TKindListColumn amount{QStringLiteral("BillMoney"), QStringLiteral("单据金额"), 80};
    if (kind.hasInOutType)
        cols << (kind.id == tkStockIn ? amount : type) << (kind.id == tkStockIn ? type : amount);
    if (kind.hasTotals)
        cols << TKindListColumn{QStringLiteral("BillQty"), QStringLiteral("单据数量"), 70};
    return cols;
}
