#include "money/Unit_SXSK.h"

#include "framework/MainMenu.h"
#include "money/MoneyLists.h"

TfrmSXSK* frmSXSK = nullptr;

TfrmSXSK::TfrmSXSK(QWidget* parent) : TfrmDocumentList(MoneyListKind(MoneyKind(mkReceipt)), parent)
{
    TrackUnitVariable(frmSXSK);
    AddListColumns(SettlementListColumns(MoneyKind(mkReceipt)));
    StartList();
    ApplyRightsAndLayout();
}

TfrmSXSK::~TfrmSXSK() = default;

JXC_REGISTER_PAGE(TfrmSXSK)

QList<TKindListColumn> SettlementListColumns(const TMoneyKind& kind)
{
    const bool receipt = kind.id == mkReceipt;
    const QString partner = receipt ? QStringLiteral("客户") : QStringLiteral("供应商");
    return {
        {QStringLiteral("BillCode"), QStringLiteral("单据编号"), 120},
        {QStringLiteral("dDate"), QStringLiteral("业务日期"), 80},
        {kind.handlerColumn, QStringLiteral("经手人"), 60},
        {QStringLiteral("UnitCode"), partner + QStringLiteral("编码"), 80},
        {QStringLiteral("TheUnit"), partner + QStringLiteral("名称"), 140},
        {kind.noteColumn, QStringLiteral("摘要说明"), 140},
        {QStringLiteral("GetedMoney"), receipt ? QStringLiteral("收款金额") : QStringLiteral("付款金额"), 80},
        {kind.codeLetters + QStringLiteral("Money"), QString(), 80, false},
        {QStringLiteral("OperMan"), QStringLiteral("操作员"), 60},
        {QStringLiteral("IsSH"), QStringLiteral("审核状态"), 60},
        {QStringLiteral("InputDate"), QStringLiteral("录入时间"), 130},
        {QStringLiteral("LastDate"), QStringLiteral("最后修改时间"), 130},
        {QStringLiteral("BankID"), QString(), 40, false},
        {QStringLiteral("BankCode"), QStringLiteral("银行卡号"), 120},
        {QStringLiteral("BankName"), receipt ? QStringLiteral("帐户名称") : QStringLiteral("银行名称"), 100},
        {QStringLiteral("SHMan"), QStringLiteral("审核人"), 60},
        {kind.advanceColumn, receipt ? QStringLiteral("预收款结算") : QStringLiteral("预付款结算"), 70},
    };
}
