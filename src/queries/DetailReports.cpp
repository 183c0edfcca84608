/*
 * Builds the page descriptors of the goods and money detail reports from two constant tables. A
 * kind picks its row, the row's texts fill the placeholders of a column layout, and ParseColumns
 * turns the result into entries that serve both as the grid's columns and as the SELECT list.
 * DetailDef assembles the part common to both families; GoodsDetailReport and MoneyDetailReport
 * then add filters, failure texts, the view and the print type. The layout helpers and
 * GoodsFilters have external linkage, so other report descriptors can use them too.
 */
#include "queries/DetailReports.h"

#include "framework/ReportPage.h"
#include "queries/ReportViews.h"

using namespace Qt::StringLiterals;

namespace {

// Kind and format are held apart because neither follows from the other: SpMoney and BillMoney are
// both Money, but only SpMoney has a display format.
struct TFieldStyle {
    TFieldKind kind;
    TReportFormat format;
};

// The kind and display format of a report field, by its name (fields not
// listed are texts).
TFieldStyle StyleOf(const QString& field)
{
    // Built once, on the first call, and only read afterwards.
    static const QMap<QString, TFieldStyle> styles{
        {u"dDate"_s, {TFieldKind::Date, TReportFormat::None}},
        {u"IsSH"_s, {TFieldKind::Boolean, TReportFormat::None}},
        {u"SpClass"_s, {TFieldKind::Integer, TReportFormat::None}},
        {u"SpQty"_s, {TFieldKind::Count, TReportFormat::Count}},
        {u"SpPdQty"_s, {TFieldKind::Count, TReportFormat::Count}},
        {u"SpSysQty"_s, {TFieldKind::Count, TReportFormat::Count}},
        {u"Qty"_s, {TFieldKind::Count, TReportFormat::Count}},
        {u"SpPrice"_s, {TFieldKind::Price, TReportFormat::Price}},
        {u"JK"_s, {TFieldKind::Price, TReportFormat::None}},
        {u"JKPrice"_s, {TFieldKind::Price, TReportFormat::None}},
        {u"SpMoney"_s, {TFieldKind::Money, TReportFormat::Money}},
        {u"BillMoney"_s, {TFieldKind::Money, TReportFormat::None}},
        {u"ThisGet"_s, {TFieldKind::Money, TReportFormat::Money}},
        {u"FeeMoney"_s, {TFieldKind::Money, TReportFormat::Money}},
        {u"Amount"_s, {TFieldKind::Money, TReportFormat::Money}},
        {u"Discount"_s, {TFieldKind::Money, TReportFormat::Money}},
    };
    // A QMap lookup is case-sensitive, so the keys are scanned instead: a layout that writes
    // "b.spqty" still gets the style of "SpQty". Two keys differing only in case would make the
    // later one unreachable.
    for (auto it = styles.cbegin(); it != styles.cend(); ++it)
        if (it.key().compare(field, Qt::CaseInsensitive) == 0)
            return it.value();
    // A new numeric or date column needs an entry above, otherwise it lands here and is treated as
    // text.
    return {TFieldKind::Text, TReportFormat::None};
}

// ---------------------------------------------------------------- goods

// The grid of the four trading kinds: {P} partner word, {h} handler title,
// {q}/{p}/{m} quantity, price and amount titles, {C} the contact columns
// in the member's order.
const QString kTradingColumns =
    u"a.BillCode=单据编号;a.dDate=业务日期;a.UnitCode={P}编码;a.TheUnit={P}名称;a.{H}={h};"
    "a.DBillCode=订单号码;a.IsSH=审核状态;b.SpCode=商品编码;b.SpName=商品名称;b.SpKg=规格型号;b.SpDw=单位;"
    "b.SpQty={q}+;b.SpPrice={p}+;b.SpMoney={m}+;b.SpNote=备注;b.SpColor=颜色;a.FpCode=发票号码;b.JK=折扣;"
    "b.JKPrice=折后价;a.MoneyType=结算方式;a.{N}=摘要说明;{C}"_s;
// Other stock-in and stock-out: {t} the type's title; the header's remark
// is selected but not shown.
const QString kStockColumns =
    u"a.BillCode=单据编号;a.dDate=业务日期;a.{H}={h};a.IsSH=审核状态;b.SpCode=商品编码;b.SpName=商品名称;"
    "b.SpKg=规格型号;b.SpDw=单位;b.SpQty=数量+;b.SpNote=备注;b.SpColor=颜色;a.BillMoney=单据金额;a.InOutType={t};"
    "b.SpPrice=单价;b.SpMoney=金额+;a.{N}=摘要说明;-a.{R}"_s;
// Uses only {H}, {h} and {N}; the stocktaking row can therefore leave its price, amount and
// contact texts empty.
const QString kStocktakingColumns =
    u"a.BillCode=单据编号;a.dDate=业务日期;a.{H}={h};a.IsSH=审核状态;b.SpCode=商品编码;b.SpName=商品名称;"
    "b.SpKg=规格型号;b.SpDw=单位;b.SpQty=损溢数量+;b.SpNote=备注;b.SpPdQty=盘点数量+;b.SpSysQty=系统库存+;"
    "b.SpColor=颜色;a.{N}=摘要说明"_s;

// The contact lists hold the same three columns in different orders. Each replaces {C} as a whole,
// so its semicolons become item separators when the layout is split.
const QString kContactsSale = u"a.UnitAddr=联系地址;a.UnitPhone=联系电话;a.UnitMan=联系人"_s;
const QString kContactsPurchase = u"a.UnitAddr=联系地址;a.UnitMan=联系人;a.UnitPhone=联系电话"_s;
const QString kContactsPurchaseReturn = u"a.UnitPhone=联系电话;a.UnitMan=联系人;a.UnitAddr=联系地址"_s;

// One row per goods document kind. The texts are UTF-8 literals that go through Utf8 when a
// descriptor is built; columns and contacts point at the layout strings above, so those must have
// static storage.
struct TGoodsDetailMember {
    TTradingKindId kind;
    const char* name;          // "SXCH": the form "frmSXCHDetail"
    // Written out rather than derived from the name, since the two can differ in case: stock-out
    // is "SPCK" but its record set is "dsQrySpCKDetail".
    const char* recordSet;
    const char* caption;
    const QString* columns;
    // {P} {h} {q} {p} {m} {C} {t} as the column table uses them.
    const char* partner;       // "" : no partner filter
    const char* partnerFilter; // the partner row's caption
    // The title of the handler column in the grid; the filter row has its own caption in the next
    // field, and the two texts may differ.
    const char* handlerTitle;
    const char* handlerFilter;
    const char* qty;
    const char* price;
    const char* amount;
    // Null for the kinds whose layout has no {C}; GoodsDetailReport turns null into an empty
    // string before the replacement.
    const QString* contacts;
    const char* typeTitle;
    const char* specFilter;
    const char* failureLead;
    bool failureAsError;
    TBillType print;
};

// Rows are found by their kind, not by position, so their order is free, but each kind may appear
// only once: RowOf returns the first match.
const TGoodsDetailMember kGoodsDetail[] = {
    {tkPurchase, "CKJH", "dsQryCKJHDetail", "采购入库明细统计", &kTradingColumns, "供应商", "供  应  商", "经手人",
     "经  手  人", "采购数量", "采购价格", "采购金额", &kContactsPurchase, "", "规格规号",
     "生成采购入库明细报表出错,请重试：", false, btJHDetail},
    {tkPurchaseReturn, "CKTH", "dsQryCKTHDetail", "采购退货明细报表", &kTradingColumns, "供应商", "供  应  商",
     "经手人", "经  手  人", "退货数量", "退货价格", "退货金额", &kContactsPurchaseReturn, "", "规格规号",
     "生成采购退货明细报表出错,请重试：", false, btTHDetail},
    {tkSale, "SXCH", "dsQrySXCHDetail", "销售出库明细报表", &kTradingColumns, "客户", "客户名称", "经办人",
     "经  手  人", "销售数量", "单价", "销售金额", &kContactsSale, "", "规格型号", "生成销售出货明细报表出错：", true,
     btSXDetail},
    {tkSalesReturn, "SXTH", "dsQrySXTHDetail", "销售退货明细报表", &kTradingColumns, "客户", "客户名称", "经手人",
     "经  手  人", "退货数量", "单价", "退货金额", &kContactsSale, "", "规格型号",
     "生成销售退货明细报表出错,请重试：", false, btSTDetail},
    {tkStockIn, "SpRK", "dsQrySpRKDetail", "其它入库明细报表", &kStockColumns, "", "", "经办人", "经手人", "", "", "",
     nullptr, "入库类型", "规格型号", "生成其它入库明细报表出错,请重试：", false, btRKDetail},
    {tkStockOut, "SPCK", "dsQrySpCKDetail", "其它出库明细报表", &kStockColumns, "", "", "经手人", "经手人", "", "", "",
     nullptr, "出库类型", "规格型号", "生成其它出库明细报表出错,请重试：", false, btCKDetail},
    {tkStocktaking, "KCPD", "dsQryKCPDDetail", "库存盘点明细报表", &kStocktakingColumns, "", "", "经手人", "经手人", "",
     "", "", nullptr, "", "规格型号", "生成库存盘点明细报表出错,请重试：", false, btPDDetail},
};

// ---------------------------------------------------------------- money

const QString kSettlingColumns =
    u"a.BillCode=单据编号;a.dDate=业务日期;a.UnitCode={P}编码;a.TheUnit={P}名称;a.{H}=经手人;a.IsSH=审核状态;"
    "b.BusBillCode=业务单据号;b.BillType=单据类型;b.ThisGet={m}+;b.GetNote=备注;a.BankCode=卡号;a.BankName={b};"
    "a.{N}=摘要说明"_s;
// Names no partner and no review state; the fee name, amount and note come from the lines b, the
// rest from the header a.
const QString kFeeColumns =
    u"a.BillCode=单据编号;a.dDate=业务日期;a.{H}=经手人;b.FeeName=费用项目名称;b.FeeMoney={m}+;b.FeeNote={n};"
    "a.BankCode=卡号;a.BankName={b};a.{N}=摘要说明;a.{R}={r}"_s;

// One row per money document kind. The partner text also decides the page's shape: when empty,
// MoneyDetailReport replaces the partner filter with a fee item filter.
struct TMoneyDetailMember {
    TMoneyKindId kind;
    const char* name;
    const char* caption;
    const QString* columns;
    const char* partner;       // "": no partner filter (and no review choice)
    const char* partnerFilter;
    const char* handlerFilter;
    const char* amount;
    const char* bank;
    // Fills {n}, as the remark below fills {r}. Only the fee layout has these two placeholders, so
    // receipt and payment leave both empty.
    const char* lineNote;
    const char* remark;
    const char* failureLead;
    bool failureAsError;
    TBillType print;
};

const TMoneyDetailMember kMoneyDetail[] = {
    {mkReceipt, "SXSK", "销售收款单明细", &kSettlingColumns, "客户", "客户名称", "经  手  人", "收款金额", "收入银行",
     "", "", "生成销售收款明细报表出错,请重试：", false, btSKDetail},
    {mkPayment, "JHFK", "采购付款单据明细", &kSettlingColumns, "供应商", "供应商", "经手人", "付款金额", "支出银行", "",
     "", "生成采购付款明细报表出错,请重试：", false, btFKDetail},
    {mkIncome, "SRDJ", "收入单据明细报表", &kFeeColumns, "", "", "经手人", "收入金额", "收入银行", "备注", "收入说明",
     "生成收入单据明细报表出错：", true, btSRDetail},
    {mkExpense, "ZCDJ", "支出单据明细报表", &kFeeColumns, "", "", "经手人", "支出金额", "支出银行", "描述", "支出说明",
     "生成支出单据明细报表出错：", true, btZCDetail},
};

// The descriptor's parts every detail page shares: its names, its columns
// and the document lines of `headerTable` and `lineTable` (`from`, `join`)
// as its source.
TReportDef DetailDef(const QString& name, const QString& recordSet, const QString& caption,
                     const std::vector<TColumnEntry>& columns, const QString& headerTable, const QString& lineTable,
                     const QString& from, const QString& join)
{
    // The visible columns and the SELECT list come from the same entries, which keeps them in
    // step. The tables in `from` must carry the aliases a (header) and b (lines), because the
    // layouts refer to them. The join condition comes either in `join` or already inside `from`,
    // with `join` empty.
    TReportDef d;
    d.formName = u"frm"_s + name + u"Detail"_s;
    d.recordSet = recordSet;
    d.caption = caption;
    d.columns = ColumnsOf(columns);
    d.sources = {DocumentLines(headerTable, lineTable, ReportSource(SelectList(columns), from, join))};
    return d;
}

// The partner's filter (a page with a partner) and the handler's.
void AddPartnerAndHandler(TReportDef& d, const char* partnerFilter, const QString& handlerColumn,
                          const char* handlerFilter)
{
    // The test is for a null pointer, not for an empty text: a caller without a partner must pass
    // nullptr, or the page would get a filter with a blank caption.
    if (partnerFilter)
        d.filters.push_back(
            ReportFilter(u"a.UnitCode"_s, u"btnUnit"_s, u"cbbUnit"_s, Utf8(partnerFilter), TPickerKind::Partner));
    d.filters.push_back(ReportFilter(u"a."_s + handlerColumn, u"btnMan"_s, u"cbbMan"_s, Utf8(handlerFilter),
                                     TPickerKind::Handler));
}

} // namespace

std::vector<TColumnEntry> ParseColumns(const QString& layout, const QMap<QString, QString>& vars)
{
    QString text = layout;
    // Replacement is case-sensitive, so {P} and {p} are different placeholders. The map is walked
    // in key order over the text as changed so far, so a value should not itself contain a
    // placeholder. Keys the layout does not use have no effect; a placeholder without a key stays
    // in the text.
    for (auto it = vars.cbegin(); it != vars.cend(); ++it)
        text.replace(u'{' + it.key() + u'}', it.value());
    std::vector<TColumnEntry> out;
    // Splitting after the replacement lets one value supply several columns, as {C} does. Empty
    // items are dropped, so an empty value or a trailing semicolon adds no column. The item is a
    // copy because the markers are cut off it below.
    for (QString item : text.split(u';', Qt::SkipEmptyParts)) {
        TColumnEntry s;
        // Both markers are removed before the item is divided, otherwise "-" would end up in the
        // SQL expression and "+" in the title. For example "b.SpQty=销售数量+" sets the footer sum and
        // goes on as "b.SpQty=销售数量".
        if (item.startsWith(u'-')) {
            s.column.visible = false;
            item.remove(0, 1);
        }
        if (item.endsWith(u'+')) {
            s.column.footerSum = true;
            item.chop(1);
        }
        // The first "=" divides the item, so a title may contain one but an expression may not.
        const qsizetype eq = item.indexOf(u'=');
        s.expr = (eq < 0 ? item : item.left(eq)).trimmed();
        // The last " AS " counts, in either case. In "SUM(b.SpMoney) AS Amount" it is found at 14,
        // and the text from 18 on gives the field "Amount". Without an alias the text after the
        // first dot is taken, "b.SpQty" giving "SpQty"; with no dot either, indexOf returns -1 and
        // the whole expression is the field. An expression with an inner AS, such as a cast,
        // therefore needs an alias of its own.
        const qsizetype as = s.expr.lastIndexOf(u" AS "_s, -1, Qt::CaseInsensitive);
        s.column.field = as >= 0 ? s.expr.mid(as + 4).trimmed() : s.expr.mid(s.expr.indexOf(u'.') + 1);
        s.column.title = eq < 0 ? s.column.field : item.mid(eq + 1).trimmed();
        // The style follows the resulting field, so the choice of alias matters: a sum named
        // Amount is shown as money, while an unlisted alias is shown as text.
        const TFieldStyle style = StyleOf(s.column.field);
        s.column.kind = style.kind;
        s.column.format = style.format;
        out.push_back(s);
    }
    return out;
}

std::vector<TReportColumn> ColumnsOf(const std::vector<TColumnEntry>& entries)
{
    std::vector<TReportColumn> out;
    for (const TColumnEntry& s : entries)
        out.push_back(s.column);
    return out;
}

// Hidden entries are selected as well, since their values must still reach the record set.
QString SelectList(const std::vector<TColumnEntry>& entries)
{
    QStringList exprs;
    for (const TColumnEntry& s : entries)
        exprs << s.expr;
    return exprs.join(u", "_s);
}

// The conditions name the alias b, so every source of a page using these filters must give its
// line table that alias.
std::vector<TReportFilter> GoodsFilters(const QString& kgCombo, const QString& kgCaption,
                                        const QString& colorCaption)
{
    return {ReportFilter(u"b.SpCode"_s, u"btnSpCode"_s, u"cbbSpCode"_s, u"商品编码"_s, TPickerKind::GoodsCode),
            ReportFilter(u"b.SpName"_s, u"btnSpName"_s, u"cbbSpName"_s, u"商品名称"_s, TPickerKind::GoodsName),
            ReportFilter(u"b.SpKg"_s, u"btnSpKg"_s, kgCombo, kgCaption, TPickerKind::GoodsKg),
            ReportFilter(u"b.SpColor"_s, u"btnColor"_s, u"cbbColor"_s, colorCaption, TPickerKind::GoodsColor)};
}

TReportDef GoodsDetailReport(TTradingKindId kind)
{
    // A new kind needs a row in the table: without one, RowOf asserts in a debug build and falls
    // back to the first row, purchase, where assertions are off.
    const TGoodsDetailMember* m = &RowOf(kGoodsDetail, &TGoodsDetailMember::kind, kind);
    const TTradingKind& k = TradingKind(kind);
    // One set of values serves all three goods layouts; each takes the placeholders it has and
    // ignores the rest.
    QMap<QString, QString> vars{{u"P"_s, Utf8(m->partner)}, {u"H"_s, k.handlerColumn},
                                {u"h"_s, Utf8(m->handlerTitle)}, {u"N"_s, k.noteColumn},
                                {u"R"_s, k.remarkColumn},       {u"q"_s, Utf8(m->qty)},
                                {u"p"_s, Utf8(m->price)},       {u"m"_s, Utf8(m->amount)},
                                {u"t"_s, Utf8(m->typeTitle)},
                                {u"C"_s, m->contacts ? *m->contacts : QString()}};
    // The two tables are listed with a comma, so the condition on BillCode passed last is what
    // ties each line to its header.
    TReportDef d = DetailDef(Utf8(m->name), Utf8(m->recordSet), Utf8(m->caption), ParseColumns(*m->columns, vars),
                             k.headerTable, k.lineTable, k.headerTable + u" a, "_s + k.lineTable + u" b"_s,
                             u"a.BillCode = b.BillCode"_s);
    // The goods' class, hidden: the goods are joined for the class filter
    // only (the lines keep every other field the page shows). Without it
    // the goods' key alone keeps out the lines of goods deleted since, as
    // the join does.
    d.columns.push_back(ReportColumn(u"SpClass"_s, u"所属类别"_s, TFieldKind::Integer, TReportFormat::None, false, false));
    // DetailDef has put exactly one source in the list, so front() is valid. SpClass is not in the
    // parsed layout and so not in the SELECT list; the two select texts here both yield a field of
    // that name for the hidden column. "cbbClass" must stay equal to the combo name of the class
    // filter below, whose condition uses the alias c that only this join introduces.
    d.sources.front().filterJoin = TReportSource::TFilterJoin{
        u"ZlSpInfo c"_s, u"b.SpCode = c.SpCode"_s, u"c.SpClass"_s, u"NULL AS SpClass"_s,
        u"EXISTS (SELECT 1 FROM ZlSpInfo c WHERE c.SpCode = b.SpCode)"_s, {u"cbbClass"_s}};
    // The kinds with an empty partner text also have an empty filter caption, so the emptiness is
    // turned into the null pointer that AddPartnerAndHandler tests.
    AddPartnerAndHandler(d, *m->partner ? m->partnerFilter : nullptr, k.handlerColumn, m->handlerFilter);
    for (TReportFilter& f : GoodsFilters(u"cbbkg"_s, Utf8(m->specFilter), u"商品颜色"_s))
        d.filters.push_back(std::move(f));
    d.filters.push_back(
        ReportFilter(u"c.SpClass"_s, u"btnClass"_s, u"cbbClass"_s, u"所属类别"_s, TPickerKind::GoodsClass));
    d.failureLead = Utf8(m->failureLead);
    d.failureAsError = m->failureAsError;
    d.view = ViewGoodsDocument(kind);
    d.printType = m->print;
    return d;
}

TReportDef MoneyDetailReport(TMoneyKindId kind)
{
    const TMoneyDetailMember* m = &RowOf(kMoneyDetail, &TMoneyDetailMember::kind, kind);
    const TMoneyKind& k = MoneyKind(kind);
    const QMap<QString, QString> vars{{u"P"_s, Utf8(m->partner)},  {u"H"_s, k.handlerColumn},
                                      {u"N"_s, k.noteColumn},       {u"R"_s, k.remarkColumn},
                                      {u"m"_s, Utf8(m->amount)},    {u"b"_s, Utf8(m->bank)},
                                      {u"n"_s, Utf8(m->lineNote)}, {u"r"_s, Utf8(m->remark)}};
    // Here the record set name is derived from the row's name: "SXSK" gives the form
    // "frmSXSKDetail" and the record set "dsQrySXSKDetail". The join condition is part of the FROM
    // text, hence the empty last argument.
    TReportDef d = DetailDef(Utf8(m->name), u"dsQry"_s + Utf8(m->name) + u"Detail"_s, Utf8(m->caption),
                             ParseColumns(*m->columns, vars), k.headerTable, k.lineTable,
                             k.headerTable + u" a INNER JOIN "_s + k.lineTable + u" b ON a.BillCode = b.BillCode"_s,
                             QString());
    // True for receipt and payment, which have a partner; income and expense have none and are
    // filtered by fee item instead.
    const bool settles = *m->partner != 0;
    AddPartnerAndHandler(d, settles ? m->partnerFilter : nullptr, k.handlerColumn, m->handlerFilter);
    if (!settles) {
        TReportFilter fee =
            ReportFilter(u"b.FeeName"_s, u"btnFee"_s, u"cbbFee"_s, u"费用项目"_s, TPickerKind::FeeItem);
        // Supplies the fee names from their own table; the filter itself compares the name stored
        // on the document line, b.FeeName.
        fee.listSql = u"SELECT FeeName FROM ZlFeeClass"_s;
        d.filters.push_back(fee);
        // Income and expense list drafts and reviewed documents together.
        d.review = TReviewChoice::None;
    }
    d.failureLead = Utf8(m->failureLead);
    d.failureAsError = m->failureAsError;
    d.view = ViewMoneyDocument(kind);
    d.printType = m->print;
    return d;
}

// Each registered name is "T" followed by the form name DetailDef builds from the row, upper and
// lower case included (SpRK but SPCK), so a change to a row's name has to be made here as well.
// The lambdas build a new descriptor on each call.
JXC_REGISTER_REPORT(TfrmCKJHDetail, [] { return GoodsDetailReport(tkPurchase); })
JXC_REGISTER_REPORT(TfrmCKTHDetail, [] { return GoodsDetailReport(tkPurchaseReturn); })
JXC_REGISTER_REPORT(TfrmSXCHDetail, [] { return GoodsDetailReport(tkSale); })
JXC_REGISTER_REPORT(TfrmSXTHDetail, [] { return GoodsDetailReport(tkSalesReturn); })
JXC_REGISTER_REPORT(TfrmSpRKDetail, [] { return GoodsDetailReport(tkStockIn); })
JXC_REGISTER_REPORT(TfrmSPCKDetail, [] { return GoodsDetailReport(tkStockOut); })
JXC_REGISTER_REPORT(TfrmKCPDDetail, [] { return GoodsDetailReport(tkStocktaking); })
JXC_REGISTER_REPORT(TfrmSRDJDetail, [] { return MoneyDetailReport(mkIncome); })
JXC_REGISTER_REPORT(TfrmZCDJDetail, [] { return MoneyDetailReport(mkExpense); })
JXC_REGISTER_REPORT(TfrmSXSKDetail, [] { return MoneyDetailReport(mkReceipt); })
JXC_REGISTER_REPORT(TfrmJHFKDetail, [] { return MoneyDetailReport(mkPayment); })
