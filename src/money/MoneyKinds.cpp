/*
 * Fills one description record per money document kind and hands out the shared, read-only
 * records. The receipt is written out in full, the payment is a copy of it with the differing
 * values replaced, and income and expense come from one builder switched by a flag. MoneyKind
 * builds all four on its first call and keeps them. The two lookups search a kind's settled
 * documents, by stored text or by number, and return a pointer into that record.
 */
#include "money/MoneyKinds.h"

namespace {

// Also the base of MakePayment: a value changed or added here reaches payments too unless it is
// replaced there.
TMoneyKind MakeReceipt()
{
    TMoneyKind k;
    k.id = mkReceipt;
    k.kindName = QStringLiteral("销售收款单");
    k.headerTable = QStringLiteral("SXSK");
    k.lineTable = QStringLiteral("SXSK_2");
    k.numberPrefix = QStringLiteral("SK.");
    k.codeLetters = QStringLiteral("SK");
    k.handlerColumn = QStringLiteral("SKMan");
    k.noteColumn = QStringLiteral("SKNote");
    k.totalColumn = QStringLiteral("GetedMoney");
    k.settles = true;
    k.advanceColumn = QStringLiteral("IFYS");
    k.openDocType = QStringLiteral("OUT");
    k.advanceBalanceColumn = QStringLiteral("YsMoney");
    // Each entry gives table, number letters, stored text, sign, whether the discount lowers the
    // amount due, and the opening balance type. The text is matched against the one stored in
    // lines, so rewording it would leave existing lines unrecognised. A return settled with
    // ThisGet -30 raises that return's GetedMoney by 30, as the sign is -1.
    k.settledKinds = {
        {QStringLiteral("SXCH"), QStringLiteral("SX"), QStringLiteral("销售出货单"), 1, true, 0},
        {QStringLiteral("SXTH"), QStringLiteral("ST"), QStringLiteral("销售退货单"), -1, true, 0},
        {QStringLiteral("ZlInitMoney"), QStringLiteral("YS"), QStringLiteral("期初应收款"), 1, false, 1},
    };
    k.bankSign = 1;
    k.printKind = btSXSK;
    k.rightsKey = QStringLiteral("mmSXSK");
    k.listRecordSet = QStringLiteral("dsQrySK1");
    k.listFormName = QStringLiteral("frmSXSK");
    k.billFormName = QStringLiteral("frmSXSKBill");
    // Review and un-review of an empty list share one text here; income and expense word them
    // differently.
    k.listEmptyText = k.listEmptyUnReviewText = QStringLiteral("当前没有收款单据。");
    k.alreadyReviewedText = QStringLiteral("单据已经处于审核状态，不需执行此操作。");
    k.notReviewedText = QStringLiteral("单据已经处于未审核状态，不需执行此操作。");
    k.reviewOkText = QStringLiteral("单据审核已成功。");
    k.unReviewOkText = QStringLiteral("单据去审已成功。");
    k.reviewFailedText = QStringLiteral("单据审核失败。");
    k.unReviewFailedText = QStringLiteral("单据去审失败。");
    // formFailPrefix stays empty, so the box shows the reason alone under this title.
    k.formFailBox = mbError;
    k.formFailTitle = QStringLiteral("错误提示");
    k.formNotSavedText = QStringLiteral("本单据尚未保存，不能执行审核操作。");
    k.advanceShortText = QStringLiteral("客户预收款余额不足结算本次单据，请取消使用预收款结算。");
    k.partnerRole = QStringLiteral("客户");
    k.listTotalTitle = QStringLiteral("收款金额");
    k.listBankNameTitle = QStringLiteral("帐户名称");
    k.listAdvanceTitle = QStringLiteral("预收款结算");
    k.listInputDateTitle = QStringLiteral("录入时间");
    // The receipt and payment entry form
    k.partnerLabel = QStringLiteral("客户名称");
    k.advanceLabel = QStringLiteral("预收余额");
    k.advanceEditName = QStringLiteral("edtYs");
    k.advanceOptionText = QStringLiteral("是否使用预收款余额结算");
    k.advanceOptionName = QStringLiteral("btnYsMoney");
    k.totalLabel = QStringLiteral("本次收款");
    // The order is fixed: MakePayment replaces titles 5 to 8, counted from 0, by position.
    // Inserting a title before them means moving those indexes as well.
    k.lineTitles = {QStringLiteral("序号"),     QStringLiteral("业务单号"), QStringLiteral("单据类型"),
                    QStringLiteral("单据金额"), QStringLiteral("优惠金额"), QStringLiteral("本单应收"),
                    QStringLiteral("已收金额"), QStringLiteral("未收金额"), QStringLiteral("本次收款"),
                    QStringLiteral("备注说明")};
    k.addCaption = QStringLiteral("新建收款单");
    k.editCaption = QStringLiteral("编辑收款单");
    k.viewCaption = QStringLiteral("浏览收款单");
    k.pickNoPartnerText = QStringLiteral("请选择待收款的客户名称。");
    k.saveNoPartnerText = QStringLiteral("请选择待收款的客户名称。");
    k.accountMissingText = QStringLiteral("请选择收入帐户。");
    k.noAccountOpensList = false;
    k.loadFailedText = QStringLiteral("获取该收款单据失败。");
    k.amountBeyondOpenText = QStringLiteral("本次收款须与未收金额同号且不超过未收金额，请重新填写。单号：");
    return k;
}

TMoneyKind MakePayment()
{
    // What is not replaced below stays as for receipts, among it settles, the total column
    // GetedMoney, the review success and failure texts and the entry time title.
    TMoneyKind k = MakeReceipt();
    k.id = mkPayment;
    k.kindName = QStringLiteral("采购付款单");
    k.headerTable = QStringLiteral("JHFK");
    k.lineTable = QStringLiteral("JHFK_2");
    k.numberPrefix = QStringLiteral("FK.");
    k.codeLetters = QStringLiteral("FK");
    k.handlerColumn = QStringLiteral("FKMan");
    k.noteColumn = QStringLiteral("FKNote");
    k.advanceColumn = QStringLiteral("IFYF");
    k.openDocType = QStringLiteral("IN");
    k.advanceBalanceColumn = QStringLiteral("YfMoney");
    // Replaces the receipt's whole list. Opening balances sit in ZlInitMoney for both sides, so
    // the letters YF and type 2 tell payables from the receivables' YS and 1.
    k.settledKinds = {
        {QStringLiteral("CKJH"), QStringLiteral("JH"), QStringLiteral("采购入库单"), 1, true, 0},
        {QStringLiteral("CKTH"), QStringLiteral("TH"), QStringLiteral("采购退货单"), -1, true, 0},
        {QStringLiteral("ZlInitMoney"), QStringLiteral("YF"), QStringLiteral("期初应付款"), 1, false, 2},
    };
    // Paying 100 from an account moves it by -1 × 100 = -100; keeping the copied +1 would raise
    // the balance instead.
    k.bankSign = -1;
    k.printKind = btCKFK;
    k.rightsKey = QStringLiteral("mmCKFK");
    k.listRecordSet = QStringLiteral("dsQryFK1");
    k.listFormName = QStringLiteral("frmJHFK");
    k.billFormName = QStringLiteral("frmJHFKBill");
    k.listEmptyText = k.listEmptyUnReviewText = QStringLiteral("当前没有付款单据。");
    k.notReviewedText = QStringLiteral("单据已经处于去审状态，不需执行此操作。");
    k.formFailBox = mbWarning;
    k.formFailTitle = QStringLiteral("系统警告");
    k.formFailPrefix = QStringLiteral("提示：");
    k.advanceShortText = QStringLiteral("预付款余额不足结算本次单据，请取消使用预付款结算。");
    k.partnerRole = QStringLiteral("供应商");
    k.listTotalTitle = QStringLiteral("付款金额");
    k.listBankNameTitle = QStringLiteral("银行名称");
    k.listAdvanceTitle = QStringLiteral("预付款结算");
    // The receipt and payment entry form
    k.partnerLabel = QStringLiteral("供 应  商");
    k.advanceLabel = QStringLiteral("预付余额");
    k.advanceEditName = QStringLiteral("edtYf");
    k.advanceOptionText = QStringLiteral("是否使用预付款余额结算");
    k.advanceOptionName = QStringLiteral("btnYfMoney");
    k.totalLabel = QStringLiteral("付款金额");
    // Only the four titles that speak of receiving change; the number, type, amount, discount and
    // remark titles serve both kinds.
    k.lineTitles[5] = QStringLiteral("本单应付");
    k.lineTitles[6] = QStringLiteral("已付金额");
    k.lineTitles[7] = QStringLiteral("未付金额");
    k.lineTitles[8] = QStringLiteral("本次付款");
    k.addCaption = QStringLiteral("新建付款单");
    k.editCaption = QStringLiteral("编辑付款单");
    k.viewCaption = QStringLiteral("浏览付款单");
    k.pickNoPartnerText = QStringLiteral("请选择待付款的供应商。");
    k.saveNoPartnerText = QStringLiteral("请选择待付款的供应商名称。");
    k.accountMissingText = QStringLiteral("请选择付款银行。");
    k.noAccountOpensList = true;
    k.loadFailedText = QStringLiteral("获取该付款单据失败。");
    k.amountBeyondOpenText = QStringLiteral("本次付款须与未付金额同号且不超过未付金额，请重新填写。单号：");
    return k;
}

// Partner, advance and settlement values keep their defaults: settles is false and settledKinds is
// empty, so both lookups find nothing for these kinds.
TMoneyKind MakeFee(bool income)
{
    TMoneyKind k;
    k.id = income ? mkIncome : mkExpense;
    // Most column names grow from these letters: SR gives the prefix "SR.", SRMan, SRNote and
    // SRRemark. They must therefore match the database's column names.
    const QString t = income ? QStringLiteral("SR") : QStringLiteral("ZC");
    k.kindName = income ? QStringLiteral("日常收入单") : QStringLiteral("日常支出单");
    k.headerTable = income ? QStringLiteral("SRDJ") : QStringLiteral("ZCDJ");
    // Table, rights and form names derive from headerTable, which has to be set first: SRDJ gives
    // SRDJ_2, mmSRDJ, dsQrySRDJ1, frmSRDJ and frmSRDJBill.
    k.lineTable = k.headerTable + QStringLiteral("_2");
    k.numberPrefix = t + u'.';
    k.codeLetters = t;
    k.handlerColumn = t + QStringLiteral("Man");
    k.noteColumn = t + QStringLiteral("Note");
    k.remarkColumn = t + QStringLiteral("Remark");
    k.totalColumn = QStringLiteral("BillMoney");
    k.bankSign = income ? 1 : -1;
    k.printKind = income ? btSRDJ : btZCDJ;
    k.rightsKey = QStringLiteral("mm") + k.headerTable;
    k.listRecordSet = QStringLiteral("dsQry") + k.headerTable + u'1';
    k.listFormName = QStringLiteral("frm") + k.headerTable;
    k.billFormName = k.listFormName + QStringLiteral("Bill");
    k.listEmptyText = income ? QStringLiteral("没有收入单据记录。") : QStringLiteral("没有支出单据记录。");
    k.listEmptyUnReviewText = income ? QStringLiteral("当前没有收入单据记录。") : QStringLiteral("当前没有支出单据记录。");
    k.alreadyReviewedText = QStringLiteral("此单据已经处于审核状态，不需执行此操作。");
    k.notReviewedText = QStringLiteral("此单据已经处于未审核状态，不需执行此操作。");
    k.reviewOkText = QStringLiteral("单据审核成功。");
    k.unReviewOkText = QStringLiteral("单据去审成功。");
    k.reviewFailedText = QStringLiteral("单据审核失败。");
    k.unReviewFailedText = QStringLiteral("单据去审失败。");
    k.formFailBox = mbError;
    // No formFailTitle is set, so ShowFormReviewFailure falls back to the box's usual title.
    k.formFailPrefix = income ? QStringLiteral("审核失败。") : QStringLiteral("单据审核失败。");
    k.formNotSavedText = QStringLiteral("本单据尚未保存，不能执行审核操作。");
    k.busyCheckOnUnReview = income;
    k.listTotalTitle = QStringLiteral("单据金额");
    k.listBankNameTitle = QStringLiteral("帐户名称");
    k.listInputDateTitle = income ? QStringLiteral("入录时间") : QStringLiteral("录入时间");

    // The income and expense entry form
    const QString what = income ? QStringLiteral("收入") : QStringLiteral("支出");
    // For income this gives "新建日常收入单据"; the view caption below ends in 单 instead of 单据.
    k.addCaption = QStringLiteral("新建日常") + what + QStringLiteral("单据");
    k.editCaption = QStringLiteral("编辑日常") + what + QStringLiteral("单据");
    k.viewCaption = QStringLiteral("浏览日常") + what + QStringLiteral("单");
    k.summaryField = QStringLiteral("edt") + t + QStringLiteral("Note");
    k.remarkCaption = what + QStringLiteral("说明");
    k.amountTitle = what + QStringLiteral("金额");
    k.totalLabel = QStringLiteral("单据金额");
    k.feeColWidths = income ? QList<int>{40, 437, 104, 221} : QList<int>{40, 406, 111, 247};
    k.accountMissingText = income ? QStringLiteral("请选择收入帐户") : QStringLiteral("请选择支出帐户。");
    return k;
}

} // namespace

// The reference stays valid until the program ends, so callers may keep it. `id` must be one of
// the four enumerators, as it indexes the array unchecked.
const TMoneyKind& MoneyKind(TMoneyKindId id)
{
    // The order must follow TMoneyKindId, mkReceipt at 0 to mkExpense at 3; a new or moved
    // enumerator needs the same change here.
    static const TMoneyKind kinds[] = {MakeReceipt(), MakePayment(), MakeFee(true), MakeFee(false)};
    return kinds[id];
}

// The result points into `kind`, so it must not outlive that record; with one from MoneyKind it
// lasts. The comparison is exact apart from outer blanks.
const TSettledKind* SettledKindByText(const TMoneyKind& kind, const QString& kindText)
{
    const QString t = kindText.trimmed();
    for (const TSettledKind& s : kind.settledKinds)
        if (s.kindText == t)
            return &s;
    return nullptr;
}

const TSettledKind* SettledKindOfBillCode(const TMoneyKind& kind, const QString& billCode)
{
    // " st.0001" becomes "ST": a sales return for the receipt kind, nothing for the payment kind.
    // An empty or one-letter number matches none.
    const QString letters = billCode.trimmed().left(2).toUpper();
    for (const TSettledKind& s : kind.settledKinds)
        if (s.codeLetters == letters)
            return &s;
    return nullptr;
}
