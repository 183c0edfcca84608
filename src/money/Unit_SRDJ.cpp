#include "money/Unit_SRDJ.h"

#include "framework/MainMenu.h"
#include "money/MoneyLists.h"

TfrmSRDJ* frmSRDJ = nullptr;

TfrmSRDJ::TfrmSRDJ(QWidget* parent) : TfrmDocumentList(MoneyListKind(MoneyKind(mkIncome)), parent)
{
    TrackUnitVariable(frmSRDJ);
    AddListColumns(FeeListColumns(MoneyKind(mkIncome)));
    StartList();
    ApplyRightsAndLayout();
}

TfrmSRDJ::~TfrmSRDJ() = default;

JXC_REGISTER_PAGE(TfrmSRDJ)

QList<TKindListColumn> FeeListColumns(const TMoneyKind& kind)
{
    return {
        {QStringLiteral("BillCode"), QStringLiteral("单据编号"), 120},
        {QStringLiteral("dDate"), QStringLiteral("业务日期"), 80},
        {kind.handlerColumn, QStringLiteral("经手人"), 60},
        {QStringLiteral("BillMoney"), QStringLiteral("单据金额"), 80},
        {kind.noteColumn, QStringLiteral("摘要说明"), 140},
        {kind.remarkColumn, kind.remarkCaption, 140},
        {QStringLiteral("IsSH"), QStringLiteral("审核状态"), 60},
        {QStringLiteral("IsPrint"), QString(), 40, false},
        {QStringLiteral("OperMan"), QStringLiteral("操作员"), 60},
        {QStringLiteral("InputDate"), kind.id == mkIncome ? QStringLiteral("入录时间") : QStringLiteral("录入时间"), 130},
        {QStringLiteral("LastDate"), QStringLiteral("最后修改时间"), 130},
        {QStringLiteral("BankID"), QString(), 40, false},
        {QStringLiteral("BankCode"), QStringLiteral("银行卡号"), 120},
        {QStringLiteral("BankName"), QStringLiteral("帐户名称"), 100},
        {QStringLiteral("SHMan"), QStringLiteral("审核人"), 60},
    };
}
