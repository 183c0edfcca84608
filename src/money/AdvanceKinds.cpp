/*
 * Builds the fixed data of the two advance kinds and hands out the one that fits a BillType. Each
 * kind is filled once by its own function and then only read, so a caller can keep the returned
 * reference for the life of the program. AdvancePosting works from these values instead of
 * branching on the kind.
 */
#include "money/AdvanceKinds.h"

namespace {

TAdvanceKind makeAdvanceReceipt()
{
    TAdvanceKind k;
    k.billType = 1;
    k.numberPrefix = QStringLiteral("RS.");
    k.kindName = QStringLiteral("预收款");
    // Spliced into the posting's UPDATE as a column name, so it must be a real column of ZlCustom.
    k.balanceColumn = QStringLiteral("YsMoney");
    k.bankSign = 1;
    k.rightsKey = QStringLiteral("mmRs");
    k.listRecordSet = QStringLiteral("dsQryRsMoney");
    k.listCaption = QStringLiteral("预收款单据管理");
    k.amountTitle = QStringLiteral("预收款金额");
    k.partnerCodeTitle = QStringLiteral("客户编码");
    k.partnerNameTitle = QStringLiteral("客户名称");
    k.bankCodeTitle = QStringLiteral("银行帐户");
    k.operatorFirst = true;
    k.listEmptyText = QStringLiteral("当前没有预收款信息。");
    k.reviewEmptyText = QStringLiteral("没有预收款单据。");
    k.deleteQuestion = QStringLiteral("是否真的要删除当前选中的预收款信息。");
    k.consumedText = QStringLiteral("该预收款已被收款单使用，请先将使用预收款结算的收款单去审。");
    k.shortText = QStringLiteral("预收款余额不足，不能审核本单据。");
    return k;
}

TAdvanceKind makeAdvancePayment()
{
    TAdvanceKind k;
    k.billType = 2;
    k.numberPrefix = QStringLiteral("RF.");
    k.kindName = QStringLiteral("预付款");
    k.balanceColumn = QStringLiteral("YfMoney");
    // Reviewing a payment of 200 raises YfMoney by 200 and lowers the account by 200.
    k.bankSign = -1;
    k.rightsKey = QStringLiteral("mmRf");
    k.listRecordSet = QStringLiteral("dsQryRfMoney");
    k.listCaption = QStringLiteral("预付款单据管理");
    k.amountTitle = QStringLiteral("预付款金额");
    k.partnerCodeTitle = QStringLiteral("供应商编码");
    k.partnerNameTitle = QStringLiteral("供应商名称");
    k.bankCodeTitle = QStringLiteral("银行帐号");
    k.operatorFirst = false;
    k.listEmptyText = QStringLiteral("当前没有预付款信息。");
    k.reviewEmptyText = QStringLiteral("没有预付款单据。");
    k.deleteQuestion = QStringLiteral("是否真的要删除当前选中的预付款信息。");
    k.consumedText = QStringLiteral("该预付款已被付款单使用，请先将使用预付款结算的付款单去审。");
    k.shortText = QStringLiteral("预付款余额不足，不能审核本单据。");
    return k;
}

} // namespace

const TAdvanceKind& AdvanceKind(int billType)
{
    static const TAdvanceKind receipt = makeAdvanceReceipt();
    static const TAdvanceKind payment = makeAdvancePayment();
    // Filled from the receipt kind so that texts and column name are never empty; AdvanceKind(3),
    // for instance, lands here with billType 0.
    static const TAdvanceKind none = [] {
        TAdvanceKind k = makeAdvanceReceipt();
        k.billType = 0;
        return k;
    }();
    return billType == 1 ? receipt : billType == 2 ? payment : none;
}
