/*
 * Lays out the columns of the money document lists from a kind's data, one builder for receipts
 * and payments and one for income and expense. Both put their own columns first and then append
 * the same block of times, account and reviewer, so a change to that block shows in all four
 * lists.
 */
#include "money/MoneyListColumns.h"

namespace {

// What every money list shows after its state: the entry and change
// times, the account and the reviewer.
QList<TKindListColumn> TimesAccountReviewer(const TMoneyKind& kind)
{
    return {
        {QStringLiteral("InputDate"), kind.listInputDateTitle, 130},
        {QStringLiteral("LastDate"), QStringLiteral("最后修改时间"), 130},
        {QStringLiteral("BankID"), QString(), 40, false},
        {QStringLiteral("BankCode"), QStringLiteral("银行卡号"), 120},
        {QStringLiteral("BankName"), kind.listBankNameTitle, 100},
        {QStringLiteral("SHMan"), QStringLiteral("审核人"), 60},
    };
}

} // namespace

// Meant for kinds that settle: income and expense leave partnerRole and advanceColumn empty, which
// would give a column without a field name. A receipt yields 10 + 6 + 1 = 17 columns, its untitled
// one being SKMoney.
QList<TKindListColumn> SettlementListColumns(const TMoneyKind& kind)
{
    QList<TKindListColumn> cols{
        {QStringLiteral("BillCode"), QStringLiteral("单据编号"), 120},
        {QStringLiteral("dDate"), QStringLiteral("业务日期"), 80},
        {kind.handlerColumn, QStringLiteral("经手人"), 60},
        {QStringLiteral("UnitCode"), kind.partnerRole + QStringLiteral("编码"), 80},
        {QStringLiteral("TheUnit"), kind.partnerRole + QStringLiteral("名称"), 140},
        {kind.noteColumn, QStringLiteral("摘要说明"), 140},
        {kind.totalColumn, kind.listTotalTitle, 80},
        {kind.codeLetters + QStringLiteral("Money"), QString(), 80, false},
        {QStringLiteral("OperMan"), QStringLiteral("操作员"), 60},
        {QStringLiteral("IsSH"), QStringLiteral("审核状态"), 60},
    };
    cols << TimesAccountReviewer(kind);
    // Added after the shared block, so the advance option stands last.
    cols << TKindListColumn{kind.advanceColumn, kind.listAdvanceTitle, 70};
    return cols;
}

// Needs remarkColumn and remarkCaption, which only income and expense fill. The result has 9 + 6 =
// 15 columns.
QList<TKindListColumn> FeeListColumns(const TMoneyKind& kind)
{
    QList<TKindListColumn> cols{
        {QStringLiteral("BillCode"), QStringLiteral("单据编号"), 120},
        {QStringLiteral("dDate"), QStringLiteral("业务日期"), 80},
        {kind.handlerColumn, QStringLiteral("经手人"), 60},
        {kind.totalColumn, kind.listTotalTitle, 80},
        {kind.noteColumn, QStringLiteral("摘要说明"), 140},
        {kind.remarkColumn, kind.remarkCaption, 140},
        {QStringLiteral("IsSH"), QStringLiteral("审核状态"), 60},
        {QStringLiteral("IsPrint"), QString(), 40, false},
        {QStringLiteral("OperMan"), QStringLiteral("操作员"), 60},
    };
    return cols << TimesAccountReviewer(kind);
}
