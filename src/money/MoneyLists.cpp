/*
 * Builds the descriptors that let the shared document list serve receipts, payments, income and
 * expenses. The first call of MoneyListKind fills one descriptor per kind from its TMoneyKind data
 * and the texts of DataOf; later calls return the stored ones. Each descriptor carries its detail
 * query together with the columns that show it, and both come from DetailColumnsOf, so the field
 * names match. Review, un-review, delete and form creation are stored as callbacks that hand the
 * kind on to the posting functions.
 */
#include "money/MoneyLists.h"

#include "money/MoneyBillForms.h"
#include "money/SettlementBill.h"
#include "money/SettlementPosting.h"

using namespace Qt::StringLiterals;

namespace {

// The texts in which the four lists differ.
struct TMoneyListData {
    QString caption;
    QString emptyText;
    QString editReviewedText;
    QString deleteReviewedText;
    QString deleteQuestion;
    QString deleteFailedPrefix;
};

TMoneyListData DataOf(TMoneyKindId id)
{
    const QString editReviewed = u"已审核的单据不能修改，请去审后再修改。"_s;
    const QString failed = u"单据删除失败。错误信息："_s;
    switch (id) {
    case mkReceipt:
        return {u"收款单据管理"_s, u"当前没有收款单记录。"_s, editReviewed, u"已审核的单据不能删除，请作去审处理后再删除。"_s,
                u"是否真的要删除当前选中的收款单？"_s, u"删除失败。错误信息："_s};
    case mkPayment:
        return {u"采购付款单据管理"_s, u"当前没有付款单记录。"_s, editReviewed,
                u"已审核的单据不能删除，请作去审处理后再删除。"_s, u"是否真的要删除当前选中的付款单？"_s, failed};
    case mkIncome:
        return {u"日常收入管理"_s, u"当前没有收入单据记录。"_s, u"已审核的单据不能修改，请作去审处理后再修改。"_s,
                u"单据已审核不能删除，请作去审处理后再删除。"_s, u"是否真的要删除当前选中的收入单据？"_s, failed};
    case mkExpense:
        break;
    }
    return {u"日常支出管理"_s, u"当前没有支出单据记录。"_s, u"本单据已审核，修改失败，请作去审处理后再修改。"_s,
            u"本单据已审核不能删除，请作去审处理后再删除。"_s, u"是否真的要删除当前选中的支出单据？"_s, failed};
}

// The list's search fields: the number and the handler, and the partner
// of a receipt or payment.
QList<TTradingField> SearchFieldsOf(const TMoneyKind& kind)
{
    QList<TTradingField> fields{{u"BillCode"_s, u"单据编号"_s}, {kind.handlerColumn, u"经手人"_s}};
    if (kind.settles)
        fields << TTradingField{u"TheUnit"_s, u"往来单位名称"_s} << TTradingField{u"UnitCode"_s, u"往来单位简码"_s};
    return fields;
}

// The detail of a receipt or payment titles its amounts as the entry
// form's grid does.
QList<TDetailColumn> DetailColumnsOf(const TMoneyKind& kind)
{
    if (!kind.settles)
        return {{u"SH"_s, u"序号"_s}, {u"FeeName"_s, u"费用项目"_s}, {u"FeeMoney"_s, u"金额"_s, dfMoney},
                {u"FeeNote"_s, u"备注"_s}};
    // The query names its columns by their titles.
    const auto col = [](const QString& t, TDetailFormat f = dfNone) { return TDetailColumn{t, t, f}; };
    // The ten columns stand in the order of the value list in MoneyDetailQuery, which pairs the
    // two by position; a column added or moved here must be added or moved there too. The titles
    // from `lineTitles` also become the aliases of the query.
    return {col(u"序号"_s),         col(u"业务单据号"_s),      col(u"单据类型"_s),
            col(u"单据金额"_s, dfMoney), col(u"优惠金额"_s, dfMoney), col(kind.lineTitles.at(SettleCol::Due), dfMoney),
            col(kind.lineTitles.at(SettleCol::Settled), dfMoney), col(kind.lineTitles.at(SettleCol::Outstanding), dfMoney),
            col(kind.lineTitles.at(SettleCol::ThisGet), dfMoney), col(u"备注"_s)};
}

// The parameter of the detail query's part `i`: sCode, sCode1, sCode2 ...
QString PartParam(qsizetype i) { return i == 0 ? u"sCode"_s : u"sCode%1"_s.arg(i); }

} // namespace

QString MoneyDetailQuery(const TMoneyKind& kind)
{
    const QList<TDetailColumn> cols = DetailColumnsOf(kind);
    if (!kind.settles) {
        QStringList fields;
        for (const TDetailColumn& c : cols)
            fields << c.field;
        return u"SELECT %1 FROM %2 WHERE BillCode = :sCode"_s.arg(fields.join(u", "_s), kind.lineTable);
    }
    QStringList parts;
    for (qsizetype i = 0; i < kind.settledKinds.size(); ++i) {
        const TSettledKind& s = kind.settledKinds.at(i);
        // Each amount gets its own COALESCE because in SQL a single NULL operand would make the
        // whole difference NULL.
        const QString bill = u"COALESCE(b.BillMoney, 0)"_s;
        // With `dueLessDiscount`, a bill of 100 with discount 10 and 30 settled gives due 90 and
        // open 60. Without it the discount column shows 0, due is 100 and open is 70.
        const QString discount = s.dueLessDiscount ? u"COALESCE(b.NotGetMoney, 0)"_s : u"0"_s;
        const QString due = s.dueLessDiscount ? bill + u" - "_s + discount : bill;
        const QString settled = u"COALESCE(b.GetedMoney, 0)"_s;
        const QString open = due + u" - "_s + settled;
        // A return's amounts are shown negated, as the picker shows them.
        const auto shown = [&s](const QString& v) { return s.sign < 0 ? u"0 - ("_s + v + u')' : v; };
        // The line's own amount, `a.ThisGet`, does not go through `shown`, so it keeps its stored
        // sign in a return's row too.
        const QStringList values{u"a.SH"_s,      u"a.BusBillCode"_s, u"a.BillType"_s,
                                 shown(bill),    shown(discount),    shown(due),
                                 shown(settled), shown(open),        u"COALESCE(a.ThisGet, 0)"_s,
                                 u"a.GetNote"_s};
        QStringList select;
        for (qsizetype c = 0; c < values.size(); ++c)
            select << values.at(c) + u" AS \""_s + cols.at(c).field + u'"';
        // The inner join keeps only lines whose number is found in this part's table; lines of
        // another settled kind come in through their own part. One `arg` call fills all four
        // places, so inserted text is not searched for place markers.
        parts << u"SELECT %1 FROM %2 a INNER JOIN %3 b ON b.BillCode = a.BusBillCode WHERE a.BillCode = :%4"_s.arg(
            select.join(u", "_s), kind.lineTable, s.table, PartParam(i));
    }
    // The order applies to the joined result, so it names the output alias and not `a.SH`.
    return parts.join(u" UNION ALL "_s) + u" ORDER BY \"序号\""_s;
}

const TDocumentListKind& MoneyListKind(const TMoneyKind& k)
{
    // Built once, on first use, and kept until the program ends, so the returned reference stays
    // valid.
    static const auto kinds = [] {
        QList<TDocumentListKind> out;
        // The ids must stand in the order of their enum values, because the last line uses `k.id`
        // as the index into this list.
        for (TMoneyKindId id : {mkReceipt, mkPayment, mkIncome, mkExpense}) {
            // The callbacks below capture this pointer, so it must point to the lasting entry of
            // MoneyKind and not to a local copy.
            const TMoneyKind* kind = &MoneyKind(id);
            const TMoneyListData d = DataOf(id);
            TDocumentListKind l;
            l.listRecordSet = kind->listRecordSet;
            l.headerTable = kind->headerTable;
            l.listFormName = kind->listFormName;
            l.listCaption = d.caption;
            l.rightsKey = kind->rightsKey;
            l.numberPrefix = kind->numberPrefix;
            l.printKind = kind->printKind;
            l.searchFields = SearchFieldsOf(*kind);
            l.moneyColumns = {kind->totalColumn};
            l.footerSums = kind->listTotalTitle;
            l.detailSql = MoneyDetailQuery(*kind);
            l.detailColumns = DetailColumnsOf(*kind);
            if (kind->settles) {
                // One parameter name per part of the query: two settled kinds give sCode and
                // sCode1. PartParam is shared with MoneyDetailQuery so that the names agree.
                l.detailParams.clear();
                for (qsizetype i = 0; i < kind->settledKinds.size(); ++i)
                    l.detailParams << PartParam(i);
                l.detailClosedWhenEmpty = true;
            }
            l.listEmptyText = l.viewEmptyText = l.deleteEmptyText = d.emptyText;
            l.editReviewedText = d.editReviewedText;
            l.deleteReviewedText = d.deleteReviewedText;
            l.deleteQuestion = d.deleteQuestion;
            l.reviewEmptyText = kind->listEmptyText;
            l.unReviewEmptyText = kind->listEmptyUnReviewText;
            l.emptyReviewBox = kind->settles ? pbWarning : pbInfo;
            if (kind->settles) {
                l.review = [kind](TAdoConnection& con, const QString& code, const QString& op) {
                    return ReviewSettlement(con, *kind, code, op);
                };
                l.unReview = [kind](TAdoConnection& con, const QString& code, const QString& op) {
                    return UnReviewSettlement(con, *kind, code, op);
                };
            } else {
                l.review = [kind](TAdoConnection& con, const QString& code, const QString& op) {
                    return ReviewFeeBill(con, *kind, code, op);
                };
                l.unReview = [kind](TAdoConnection& con, const QString& code, const QString& op) {
                    return UnReviewFeeBill(con, *kind, code, op);
                };
            }
            // Captured by value, since `d` and `texts` end with this pass of the loop while the
            // callback lives on in the descriptor.
            const TDeleteTexts texts{d.deleteReviewedText, d.emptyText, d.deleteFailedPrefix};
            l.deleteBill = [kind, texts](TAdoConnection& con, const QString& code) {
                return DeleteBill(con, kind->headerTable, kind->lineTable, code, texts);
            };
            l.createForm = [id] { return CreateMoneyBillForm(id); };
            out << l;
        }
        return out;
    }();
    return kinds[k.id];
}
