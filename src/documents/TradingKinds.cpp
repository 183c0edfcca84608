/*
 * Describes the seven goods document kinds as constant records, so that code such as the stock
 * recount can read tables, signs and captions from a record instead of branching on the kind. The
 * builders start from a related record and overwrite what differs: the purchase is the base of the
 * purchase return and the sale, the sale of the sales return, and MakeStock of the three stock
 * kinds. AllKinds builds the records once, on first use. The public functions hand out pointers
 * and references into that one array, found by position, by bill kind or by the leading letters of
 * a bill number.
 */
#include "documents/TradingKinds.h"

namespace {

// The control names and captions of the rights on a kind's list. MakePurchase and MakeStock both
// take this set and no derived kind replaces it, so an entry added or removed here changes the
// list rights of all seven kinds.
QList<TRightsControl> ListRights()
{
    return {
        {QStringLiteral("btnAdd"), QStringLiteral("新开单")},
        {QStringLiteral("btnMod"), QStringLiteral("修改")},
        {QStringLiteral("btnDel"), QStringLiteral("删除")},
        {QStringLiteral("btnView"), QStringLiteral("查看")},
        {QStringLiteral("btnExcel"), QStringLiteral("导出")},
        {QStringLiteral("btnPrint"), QStringLiteral("打印")},
        {QStringLiteral("btnSh"), QStringLiteral("审核")},
        {QStringLiteral("btnNoSh"), QStringLiteral("去审")},
    };
}

// Builds the thirteen search fields of a trading kind. The handler and note columns come in as
// names because they differ between the tables (JhMan, ThMan, SXMan), while the partner columns
// are UnitCode and TheUnit throughout and just their captions change with the supplier or
// customer.
QList<TTradingField> SearchFields(const QString& handler, const QString& note, const QString& partnerCode,
                                  const QString& partnerName, bool nameFirst)
{
    QList<TTradingField> f;
    f << TTradingField{QStringLiteral("BillCode"), QStringLiteral("单据编号")}
      << TTradingField{handler, QStringLiteral("经手人")};
    const TTradingField code{QStringLiteral("UnitCode"), partnerCode};
    const TTradingField name{QStringLiteral("TheUnit"), partnerName};
    // The order of the two partner fields is part of the result: the purchase puts the code first;
    // the purchase return and the sale put the name first, and the sales return takes over the
    // sale's list.
    if (nameFirst)
        f << name << code;
    else
        f << code << name;
    f << TTradingField{QStringLiteral("UnitMan"), QStringLiteral("联系人")}
      << TTradingField{QStringLiteral("UnitPhone"), QStringLiteral("联系电话")}
      << TTradingField{QStringLiteral("UnitAddr"), QStringLiteral("联系地址")}
      << TTradingField{QStringLiteral("DBillCode"), QStringLiteral("订单号码")}
      << TTradingField{note, QStringLiteral("摘要说明")}
      << TTradingField{QStringLiteral("FpCode"), QStringLiteral("发票号码")}
      << TTradingField{QStringLiteral("MoneyType"), QStringLiteral("结算方式")}
      << TTradingField{QStringLiteral("SHMan"), QStringLiteral("审核人")}
      << TTradingField{QStringLiteral("OperMan"), QStringLiteral("操作员")};
    return f;
}

// The twelve line columns of the four trading kinds. Each billColWidths list of those kinds has
// twelve numbers as well, so a column added or dropped here needs the same change in the purchase,
// purchase return, sale and sales return widths.
QList<TDetailColumn> TradingDetail()
{
    return {
        {QStringLiteral("SH"), QStringLiteral("序号")},         {QStringLiteral("SpCode"), QStringLiteral("商品编码")},
        {QStringLiteral("SpName"), QStringLiteral("商品名称")}, {QStringLiteral("SpKg"), QStringLiteral("规格型号")},
        {QStringLiteral("SpColor"), QStringLiteral("颜色")},    {QStringLiteral("SpDw"), QStringLiteral("单位")},
        {QStringLiteral("SpQty"), QStringLiteral("数量"), dfCount},
        {QStringLiteral("SpPrice"), QStringLiteral("单价"), dfPrice},
        {QStringLiteral("JK"), QStringLiteral("折扣")},
        {QStringLiteral("JKPrice"), QStringLiteral("折后价"), dfPrice},
        {QStringLiteral("SpMoney"), QStringLiteral("金额"), dfMoney},
        {QStringLiteral("SpNote"), QStringLiteral("备注")},
    };
}

// The ten line columns of a stock kind: six that name the goods, three that depend on the flag,
// and the remark. Both branches add three, which keeps the count equal to the ten widths that each
// stock kind sets in billColWidths.
QList<TDetailColumn> StockDetail(bool stocktaking)
{
    QList<TDetailColumn> d = {
        {QStringLiteral("SH"), QStringLiteral("序号")},         {QStringLiteral("SpCode"), QStringLiteral("商品编码")},
        {QStringLiteral("SpName"), QStringLiteral("商品名称")}, {QStringLiteral("SpKg"), QStringLiteral("规格型号")},
        {QStringLiteral("SpColor"), QStringLiteral("颜色")},    {QStringLiteral("SpDw"), QStringLiteral("单位")},
    };
    // SpQty has two meanings here. In a stocktaking it is the difference, shown after the counted
    // and the book quantity: 95 counted against 100 in stock is -5, which the sign +1 leaves as
    // -5, so stock falls by five. In the other stock kinds it is the quantity moved, and the
    // kind's sign gives the direction.
    if (stocktaking)
        d << TDetailColumn{QStringLiteral("SpPdQty"), QStringLiteral("实际数量"), dfCount}
          << TDetailColumn{QStringLiteral("SpSysQty"), QStringLiteral("库存数量"), dfCount}
          << TDetailColumn{QStringLiteral("SpQty"), QStringLiteral("损溢数量"), dfCount};
    else
        d << TDetailColumn{QStringLiteral("SpQty"), QStringLiteral("数量"), dfCount}
          << TDetailColumn{QStringLiteral("SpPrice"), QStringLiteral("单价"), dfPrice}
          << TDetailColumn{QStringLiteral("SpMoney"), QStringLiteral("金额"), dfMoney};
    d << TDetailColumn{QStringLiteral("SpNote"), QStringLiteral("备注")};
    return d;
}

// Besides describing the purchase, this is the base record for MakePurchaseReturn and MakeSale,
// and through the latter for MakeSalesReturn. A field added or changed here shows up in those
// three kinds too unless they set it themselves, so check them with every edit.
TTradingKind MakePurchase()
{
    TTradingKind k;
    k.id = tkPurchase;
    k.billKind = QStringLiteral("CKJH");
    k.pickKind = QStringLiteral("JH");
    // This copies the text as it is now, so a derived kind that changes pickKind has to assign
    // pickerKind again, or its picker would keep the letters of its base.
    k.pickerKind = k.pickKind;
    k.kindName = QStringLiteral("采购入库单");
    k.headerTable = QStringLiteral("CKJH");
    k.lineTable = QStringLiteral("CKJH_2");
    k.numberPrefix = QStringLiteral("JH.");
    // The letters are the number prefix without its dot, "JH" for "JH.", and TradingKindOfBillCode
    // tells a bill's kind by them. They must be two characters long and differ between all the
    // kinds; change them together with numberPrefix.
    k.codeLetters = QStringLiteral("JH");
    k.handlerColumn = QStringLiteral("JhMan");
    k.noteColumn = QStringLiteral("JhNote");
    k.partnerRole = QStringLiteral("供应商");
    k.partnerMissingText = QStringLiteral("请选择供应商。");
    k.priceSource = psPurchasePrice;
    // The stock recount and the movement pages take a kind's direction from this sign: a reviewed
    // purchase line of 10 counts as +10, a sale line of 10 as -10. A wrong sign would make the
    // recount overwrite SpCount with wrong stock.
    k.stockSign = +1;
    k.movesCost = true;
    k.postAmountColumn = QStringLiteral("SpMoney");
    // The trading kinds name the discounted price, JKPrice, as the posting price. The lines of the
    // stock kinds have no discount columns, which is why MakeStock names SpPrice in this place.
    k.postPriceColumn = QStringLiteral("JKPrice");
    k.settleLineTable = QStringLiteral("JHFK_2");
    k.settleColumn = QStringLiteral("BusBillCode");
    k.printKind = btCKJH;
    k.rightsKey = QStringLiteral("mmCKJH");
    k.listRecordSet = QStringLiteral("dsQryCKJH1");
    k.listFormName = QStringLiteral("frmCKJH");
    k.listCaption = QStringLiteral("采购入库单管理");
    k.billFormName = QStringLiteral("frmCKJHBill");
    k.addCaption = QStringLiteral("新建采购入库单");
    k.editCaption = QStringLiteral("编辑采购入库单");
    k.viewCaption = QStringLiteral("查看采购入库单");
    k.getPayCaption = QStringLiteral("本单应付");
    // Across the seven kinds this flag goes with the sign: it is true for the three that take
    // stock away (purchase return, sale, other stock-out) and false for the four with sign +1. A
    // derived kind that turns the sign round must set the flag as well.
    k.stockCheckOnSave = false;
    k.settledCaption = QStringLiteral("已付金额");
    k.listColumnsSwapped = {QStringLiteral("IsFp"), QStringLiteral("NotGetMoney")};
    k.partnerLabelName = QStringLiteral("Label2");
    k.partnerLabel = QStringLiteral("供 应 商");
    k.moneyTypeLabelName = QStringLiteral("Tabel1");
    k.billWidth = 889;
    k.billHeight = 531;
    k.billColWidths = {40, 78, 111, 51, 106, 44, 52, 53, 58, 66, 62, 137};
    k.linesIncompleteText = QStringLiteral("表格中的商品资料填写不完整 如：数量、单价等商品信息。");
    k.queryPricePartnerText = QStringLiteral("请选择供应商。");
    k.remarkEnterEdits = true;
    k.openCaption = QStringLiteral("未付金额");
    // The sums are listed by their captions, and three of these repeat getPayCaption,
    // settledCaption and openCaption. Every trading kind keeps them equal, so a caption that is
    // reworded there has to be reworded here too.
    k.footerSums = QStringLiteral("单据金额,优惠金额,本单应付,已付金额,未付金额,单据数量");
    k.searchFields = SearchFields(QStringLiteral("JhMan"), QStringLiteral("JhNote"), QStringLiteral("供应商编码"),
                                  QStringLiteral("供应商名称"), false);
    k.moneyColumns = {QStringLiteral("BillMoney"), QStringLiteral("GetedMoney"), QStringLiteral("NotGetMoney"),
                      QStringLiteral("GetPay"),    QStringLiteral("NoPay"),      QStringLiteral("BillQty")};
    k.detailColumns = TradingDetail();
    k.listEmptyText = QStringLiteral("当前没有采购入库单记录。");
    // A copy of the text, not a link to it. The derived kinds repeat this assignment after setting
    // their own listEmptyText; without it they would show the purchase's wording when there is
    // nothing to view.
    k.viewEmptyText = k.listEmptyText;
    k.editBlankNumberText = QStringLiteral("单据编号不能为空。");
    k.deleteEmptyText = QStringLiteral("当前没有采购进货单记录。");
    k.editReviewedText = QStringLiteral("已审核单据不能修改，请去审后再修改。");
    k.deleteReviewedText = QStringLiteral("已审核的单据不能删除，请去审后再删除。");
    k.deleteQuestion = QStringLiteral("是否真的要删除当前选中的采购入库单？");
    k.viewBlankNumberText = QStringLiteral("单据编号为空，不能查看。");
    k.invoiceEmptyText = QStringLiteral("没有采购入库单据。");
    k.deleteFailedPrefix = QStringLiteral("删除失败。错误信息：");
    k.reviewEmptyText = QStringLiteral("当前没有采购入库单据。");
    k.alreadyReviewedText = QStringLiteral("单据已经处于审核状态，不需再执行此操作。");
    k.unReviewEmptyText = QStringLiteral("没有采购入库单据。");
    k.notReviewedText = QStringLiteral("单据已经处于未审核状态，不需再执行此操作。");
    k.settledText = QStringLiteral("单据去审失败，已发生付款记录，此单据不能去审。");
    k.notSavedText = QStringLiteral("单据尚未保存，不能执行审核操作。");
    k.formReviewFailPrefix = QStringLiteral("错误：");
    k.formReviewFailIsError = true;
    k.listRights = ListRights();
    k.billRights = {};
    return k;
}

// Begins with the finished purchase record and so keeps its supplier role, purchase price source,
// settlement table JHFK_2, posting columns, money and line columns and rights. What follows is
// what differs: own tables and numbers, stock going out, and money coming back instead of being
// paid.
TTradingKind MakePurchaseReturn()
{
    TTradingKind k = MakePurchase();
    k.id = tkPurchaseReturn;
    // The purchase's two column names came along with the copy. They are removed here because this
    // kind has none of its own to put in their place.
    k.listColumnsSwapped.clear();
    k.billKind = QStringLiteral("CKTH");
    k.pickKind = QStringLiteral("TH");
    k.pickerKind = k.pickKind;
    k.kindName = QStringLiteral("采购退货单");
    k.headerTable = QStringLiteral("CKTH");
    k.lineTable = QStringLiteral("CKTH_2");
    k.numberPrefix = QStringLiteral("TH.");
    k.codeLetters = QStringLiteral("TH");
    k.handlerColumn = QStringLiteral("ThMan");
    k.noteColumn = QStringLiteral("ThNote");
    k.partnerMissingText = QStringLiteral("请选择待退货的供应商名称。");
    k.stockSign = -1;
    // The purchase return moves the cost as the purchase does, though its stock sign is negative.
    // The sign and the cost flag are independent: the sale, also -1, leaves the cost alone, and so
    // does the sales return with +1.
    k.movesCost = true;
    k.printKind = btCKTH;
    k.rightsKey = QStringLiteral("mmCKTH");
    k.listRecordSet = QStringLiteral("dsQryCKTH1");
    k.listFormName = QStringLiteral("frmCKTH");
    k.listCaption = QStringLiteral("采购退货单管理");
    k.billFormName = QStringLiteral("frmCKTHBill");
    k.addCaption = QStringLiteral("新建采购退货单");
    k.editCaption = QStringLiteral("编辑采购退货单");
    k.viewCaption = QStringLiteral("浏览采购退货单");
    k.getPayCaption = QStringLiteral("本单应退");
    k.stockCheckOnSave = true;
    k.partnerLabelName = QStringLiteral("Label3");
    k.partnerLabel = QStringLiteral("供 应  商");
    k.moneyTypeLabelName = QStringLiteral("Label2");
    k.billWidth = 875;
    k.billHeight = 529;
    k.billColWidths = {40, 76, 124, 48, 109, 41, 61, 64, 59, 63, 63, 88};
    k.linesIncompleteText = QStringLiteral("表格中的商品资料填写不完整。如数量、单价等商品信息");
    k.settledCaption = QStringLiteral("已收金额");
    k.openCaption = QStringLiteral("未收金额");
    k.footerSums = QStringLiteral("单据金额,已收金额,未收金额,本单应退,优惠金额,单据数量");
    k.searchFields = SearchFields(QStringLiteral("ThMan"), QStringLiteral("ThNote"), QStringLiteral("供应商简码"),
                                  QStringLiteral("供应商名称"), true);
    k.listEmptyText = QStringLiteral("当前没有采购退货单记录。");
    k.viewEmptyText = k.listEmptyText;
    k.deleteEmptyText = QStringLiteral("当前没有采购退货单记录。");
    k.editReviewedText = QStringLiteral("已审核的单据不能修改，请去审后再修改。");
    k.deleteQuestion = QStringLiteral("是否真的要删除当前选中的采购退货单？");
    k.viewBlankNumberText = QStringLiteral("单据编号不能为空。");
    k.invoiceEmptyText = QStringLiteral("没有采购退货单据。");
    k.reviewEmptyText = QStringLiteral("当前没有采购退货单据。");
    k.alreadyReviewedText = QStringLiteral("单据已经处于审核状态，不能执行此操作。");
    k.unReviewEmptyText = QStringLiteral("当前没有采购退货单据。");
    k.notReviewedText = QStringLiteral("单据已经处于未审核状态。不需执行此操作。");
    k.settledText = QStringLiteral("单据去审失败，已有付款记录，不能去审。");
    return k;
}

// Takes the purchase record and turns it to the customer's side: role, sale price source, sign and
// settlement table SXSK_2 are replaced. The money columns, the line columns and the posting
// columns stay the purchase's. MakeSalesReturn builds on this record, so changes here reach it as
// well.
TTradingKind MakeSale()
{
    TTradingKind k = MakePurchase();
    k.id = tkSale;
    k.listColumnsSwapped = {QStringLiteral("IsSH")};
    k.billKind = QStringLiteral("SXCH");
    k.pickKind = QStringLiteral("SX");
    k.pickerKind = k.pickKind;
    k.kindName = QStringLiteral("销售出货单");
    k.headerTable = QStringLiteral("SXCH");
    k.lineTable = QStringLiteral("SXCH_2");
    k.numberPrefix = QStringLiteral("SX.");
    k.codeLetters = QStringLiteral("SX");
    k.handlerColumn = QStringLiteral("SXMan");
    k.noteColumn = QStringLiteral("SxNote");
    k.partnerRole = QStringLiteral("客户");
    k.partnerMissingText = QStringLiteral("请选择销售出库客户。");
    k.priceSource = psSalePrice;
    k.stockSign = -1;
    k.movesCost = false;
    k.settleLineTable = QStringLiteral("SXSK_2");
    k.printKind = btSXCH;
    k.rightsKey = QStringLiteral("mmSXCH");
    k.listRecordSet = QStringLiteral("dsQrySXCH1");
    k.listFormName = QStringLiteral("frmSXCH");
    k.listCaption = QStringLiteral("销售出库单管理");
    k.billFormName = QStringLiteral("frmSXCHBill");
    k.addCaption = QStringLiteral("新建销售出库单");
    k.editCaption = QStringLiteral("编辑销售出库单");
    k.viewCaption = QStringLiteral("浏览销售出库单");
    k.getPayCaption = QStringLiteral("本单应收");
    k.stockCheckOnSave = true;
    k.partnerLabelName = QStringLiteral("Label3");
    k.partnerLabel = QStringLiteral("销售客户");
    k.moneyTypeLabelName = QStringLiteral("Label2");
    k.billWidth = 912;
    k.billHeight = 518;
    k.billColWidths = {40, 80, 122, 51, 89, 51, 55, 63, 52, 63, 74, 124};
    k.linesIncompleteText = QStringLiteral("表格中的商品资料填写不完整。如：数量、单价等商品信息");
    k.queryPricePartnerText = QStringLiteral("请选择客户。");
    k.remarkEnterEdits = false;
    k.settledCaption = QStringLiteral("已收金额");
    k.openCaption = QStringLiteral("未收金额");
    k.footerSums = QStringLiteral("单据金额,已收金额,未收金额,本单应收,优惠金额,单据数量");
    k.searchFields = SearchFields(QStringLiteral("SXMan"), QStringLiteral("SxNote"), QStringLiteral("客户编码"),
                                  QStringLiteral("客户名称"), true);
    k.listEmptyText = QStringLiteral("当前没有销售出货单记录。");
    k.viewEmptyText = k.listEmptyText;
    k.deleteEmptyText = QStringLiteral("当前没有销售出货单记录。");
    k.editReviewedText = QStringLiteral("已审核的单据不能修改，请去审后再修改。");
    k.deleteReviewedText = QStringLiteral("单据已审核不能删除，请去审后再删除。");
    k.deleteQuestion = QStringLiteral("是否真的要删除当前选中的销售出货单？");
    k.viewBlankNumberText = QStringLiteral("单据编号不能为空。");
    k.invoiceEmptyText = QStringLiteral("没有销售出库单据。");
    k.deleteFailedPrefix = QStringLiteral("单据删除失败。错误信息：");
    k.reviewEmptyText = QStringLiteral("当前没有销售出货单据。");
    k.alreadyReviewedText = QStringLiteral("单据已经处于审核状态，不需执行此操作。");
    k.unReviewEmptyText = QStringLiteral("当前没有销售出货单据。");
    k.notReviewedText = QStringLiteral("单据已经处于未审核状态，不需执行此操作。");
    k.settledText = QStringLiteral("单据去审失败，已有收款记录，不能去审。");
    k.formReviewFailPrefix = QStringLiteral("提示：");
    // The prefix and this flag are set as a pair. The sale shows a failed review as a hint where
    // the purchase shows an error, and the sales return inherits the pair from here.
    k.formReviewFailIsError = false;
    return k;
}

// Built on the sale, so the customer role, the sale price source, the handler and note columns
// (SXMan, SxNote), the search fields and the settlement table SXSK_2 are the sale's. The sign goes
// back to +1, and with it the stock check on saving is switched off again.
TTradingKind MakeSalesReturn()
{
    TTradingKind k = MakeSale();
    k.id = tkSalesReturn;
    k.listColumnsSwapped = {QStringLiteral("NotGetMoney")};
    k.billKind = QStringLiteral("SXTH");
    k.pickKind = QStringLiteral("ST");
    k.pickerKind = k.pickKind;
    k.kindName = QStringLiteral("销售退货单");
    k.headerTable = QStringLiteral("SXTH");
    k.lineTable = QStringLiteral("SXTH_2");
    k.numberPrefix = QStringLiteral("ST.");
    k.codeLetters = QStringLiteral("ST");
    k.partnerMissingText = QStringLiteral("请选择销退的客户名称。");
    k.stockSign = +1;
    k.movesCost = false;
    k.printKind = btSXTH;
    k.rightsKey = QStringLiteral("mmSXTH");
    k.listRecordSet = QStringLiteral("dsQrySXTH1");
    k.listFormName = QStringLiteral("frmSXTH");
    k.listCaption = QStringLiteral("销售退货单管理");
    k.billFormName = QStringLiteral("frmSXTHBill");
    k.addCaption = QStringLiteral("新建销售退货单");
    k.editCaption = QStringLiteral("编辑销售退货单");
    k.viewCaption = QStringLiteral("浏览销售退货单");
    k.getPayCaption = QStringLiteral("本单应退");
    k.stockCheckOnSave = false;
    k.billWidth = 888;
    k.billHeight = 518;
    k.billColWidths = {40, 76, 116, 48, 99, 50, 52, 60, 51, 58, 71, 118};
    k.linesIncompleteText = QStringLiteral("表格中的商品资料填写不完整。如数量、单价等");
    // The return list's own texts where they differ from the sale's.
    k.settledCaption = QStringLiteral("已退金额");
    k.openCaption = QStringLiteral("未退金额");
    k.footerSums = QStringLiteral("单据金额,已退金额,未退金额,优惠金额,本单应退,单据数量");
    k.listEmptyText = QStringLiteral("当前没有销售退货单记录。");
    k.viewEmptyText = k.listEmptyText;
    k.editReviewedText = QStringLiteral("已审核单据不能修改，请去审后再修改。。。");
    k.deleteReviewedText = QStringLiteral("已审核的单据不能删除，请去审后再删除。");
    // Both texts would otherwise be inherited, the edit text from the purchase by way of the sale
    // and the view text from the sale. Clearing them leaves this kind without a message of its own
    // for a blank number.
    k.editBlankNumberText.clear();
    k.viewBlankNumberText.clear();
    k.deleteEmptyText = QStringLiteral("当前没有销售退货单记录。");
    k.deleteQuestion = QStringLiteral("是否真的要删除当前选中的销售退货单？");
    k.invoiceEmptyText = QStringLiteral("没有销售退货单据。");
    k.reviewEmptyText = QStringLiteral("当前没有销售退货单据。");
    k.alreadyReviewedText = QStringLiteral("单据已经处于审核状态。不需要执行此操作");
    k.unReviewEmptyText = QStringLiteral("当前没有销售退货单据。");
    k.notReviewedText = QStringLiteral("单据已经处于未审核状态。不需要执行此操作");
    k.settledText = QStringLiteral("单据去审失败，已有收款记录，不能去审。");
    k.notSavedText = QStringLiteral("本单据尚未保存，不能执行审核操作。");
    return k;
}

// The short search list of a stock kind: bill number, handler and, when a caption is given, the
// in/out type. The stocktaking passes no caption and gets two fields, in line with its
// hasInOutType being false; the other two get three.
QList<TTradingField> StockSearchFields(const QString& handler, const QString& typeCaption)
{
    QList<TTradingField> f{{QStringLiteral("BillCode"), QStringLiteral("单据编号")},
                           {handler, QStringLiteral("经手人")}};
    if (!typeCaption.isEmpty())
        f << TTradingField{QStringLiteral("InOutType"), typeCaption};
    return f;
}

// What the three stock kinds share; trading-only fields stay empty.
TTradingKind MakeStock()
{
    // Starts from an empty record rather than from the purchase, so that no partner, settlement or
    // discount setting slips in. The record is not usable yet: the caller must still add the id,
    // tables, number letters, sign, cost flag and widths.
    TTradingKind k;
    k.trading = false;
    k.hasTotals = true;
    k.hasInOutType = true;
    k.priceSource = psPurchasePrice;
    k.stockCheckOnSave = false;
    k.remarkEnterEdits = false;
    k.getPayCaption.clear();
    k.billWidth = 838;
    k.billHeight = 480;
    k.linesIncompleteText = QStringLiteral("表格中的商品资料填写不完整。");
    k.footerSums = QStringLiteral("单据金额,单据数量");
    k.moneyColumns = {QStringLiteral("BillMoney"), QStringLiteral("BillQty")};
    k.detailColumns = StockDetail(false);
    k.postAmountColumn = QStringLiteral("SpMoney");
    k.postPriceColumn = QStringLiteral("SpPrice");
    k.editReviewedText = QStringLiteral("已审核的单据不能修改，请去审后再修改。");
    k.deleteReviewedText = QStringLiteral("单据已审核不能删除，请去审后再删除。");
    k.deleteFailedPrefix = QStringLiteral("单据删除失败。错误信息：");
    k.listRights = ListRights();
    k.billRights = {{QStringLiteral("btnSave"), QStringLiteral("保存单据")}};
    return k;
}

// The stock-in that adds goods and moves their cost. StoreUnheldStockAsOpening looks this record
// up by tkStockIn and passes it on for the opening stock documents it stores, so changed tables or
// number letters affect those documents too.
TTradingKind MakeStockIn()
{
    TTradingKind k = MakeStock();
    k.id = tkStockIn;
    k.listColumnsSwapped = {QStringLiteral("InOutType")};
    k.billKind = QStringLiteral("SPRK");
    k.pickKind = QStringLiteral("RK");
    k.pickerKind = k.pickKind;
    k.kindName = QStringLiteral("其它入库单");
    k.headerTable = QStringLiteral("SPRK");
    k.lineTable = QStringLiteral("SPRK_2");
    k.numberPrefix = QStringLiteral("RK.");
    k.codeLetters = QStringLiteral("RK");
    k.handlerColumn = QStringLiteral("RKMan");
    k.noteColumn = QStringLiteral("RKNote");
    k.remarkColumn = QStringLiteral("RKRemark");
    k.typeMissingText = QStringLiteral("请选择入库类型。");
    k.typeLabel = QStringLiteral("入库类型");
    k.remarkLabel = QStringLiteral("入库说明");
    k.totalsEnterScans = true;
    k.stockSign = +1;
    k.movesCost = true;
    k.printKind = btSPRK;
    k.rightsKey = QStringLiteral("mmRKDJ");
    k.listRecordSet = QStringLiteral("dsQrySPRK1");
    k.listFormName = QStringLiteral("frmSPRK");
    k.listCaption = QStringLiteral("其它入库单管理");
    k.billFormName = QStringLiteral("frmSPRKBill");
    k.addCaption = QStringLiteral("新建其它入库单");
    k.editCaption = QStringLiteral("编辑其它入库单");
    k.viewCaption = QStringLiteral("浏览其它入库单");
    k.billColWidths = {40, 84, 130, 59, 125, 57, 62, 68, 80, 119};
    k.searchFields = StockSearchFields(QStringLiteral("RKMan"), QStringLiteral("入库类型"));
    k.listEmptyText = QStringLiteral("当前没有商品入库单记录。");
    k.viewEmptyText = k.listEmptyText;
    k.deleteEmptyText = k.listEmptyText;
    k.deleteQuestion = QStringLiteral("是否真的要删除当前选中的商品入库单？");
    k.reviewEmptyText = QStringLiteral("没有商品入库单据。");
    k.alreadyReviewedText = QStringLiteral("单据已经处于审核状态，不需执行此操作。");
    k.unReviewEmptyText = QStringLiteral("当前没有其它入库单据。");
    k.notReviewedText = QStringLiteral("单据已经处于未审核状态，不需执行此操作。");
    k.notSavedText = QStringLiteral("单据尚未保存，不能执行审核操作。");
    k.formReviewFailPrefix = QStringLiteral("提示：");
    k.formReviewFailIsError = false;
    return k;
}

// The outgoing counterpart of the stock-in. It replaces three shared or mirrored settings
// together: the sale price source instead of the purchase price, the sign -1, and the stock check
// on saving, which MakeStock switches off.
TTradingKind MakeStockOut()
{
    TTradingKind k = MakeStock();
    k.id = tkStockOut;
    k.billKind = QStringLiteral("SPCK");
    k.pickKind = QStringLiteral("CK");
    k.pickerKind = k.pickKind;
    k.kindName = QStringLiteral("其它出库单");
    k.headerTable = QStringLiteral("SPCK");
    k.lineTable = QStringLiteral("SPCK_2");
    k.numberPrefix = QStringLiteral("CK.");
    k.codeLetters = QStringLiteral("CK");
    k.handlerColumn = QStringLiteral("CKMan");
    k.noteColumn = QStringLiteral("CKNote");
    k.remarkColumn = QStringLiteral("CKRemark");
    k.typeMissingText = QStringLiteral("请选择出库类型。");
    k.typeLabel = QStringLiteral("出库类型");
    k.remarkLabel = QStringLiteral("出库说明");
    k.priceSource = psSalePrice;
    k.stockSign = -1;
    k.movesCost = false;
    k.stockCheckOnSave = true;
    k.printKind = btSPCK;
    k.rightsKey = QStringLiteral("mmCKDJ");
    k.listRecordSet = QStringLiteral("dsQrySPCK1");
    k.listFormName = QStringLiteral("frmSPCK");
    k.listCaption = QStringLiteral("其它出库单管理");
    k.billFormName = QStringLiteral("frmSPCKBill");
    k.addCaption = QStringLiteral("新建商品出库单");
    k.editCaption = QStringLiteral("编辑其它出库单");
    k.viewCaption = QStringLiteral("浏览其它出库单");
    k.billColWidths = {40, 84, 127, 59, 119, 67, 66, 79, 79, 104};
    k.searchFields = StockSearchFields(QStringLiteral("CKMan"), QStringLiteral("出库类型"));
    k.listEmptyText = QStringLiteral("当前没有商品出库单记录。");
    k.viewEmptyText = k.listEmptyText;
    k.deleteEmptyText = k.listEmptyText;
    k.editBlankNumberText = QStringLiteral("单据编号不能为空。");
    k.deleteQuestion = QStringLiteral("是否真的要删除当前选中的商品出库？");
    k.reviewEmptyText = QStringLiteral("当前没有商品出库单据。");
    k.alreadyReviewedText = QStringLiteral("单据已经处于审核状态。。。不需要执行此操作。");
    k.unReviewEmptyText = QStringLiteral("当前没有商品出库单据。");
    k.notReviewedText = QStringLiteral("单据已经处于未审核状态。不需执行此操作。。。");
    k.notSavedText = QStringLiteral("本单据尚未保存，不能执行审核操作。");
    k.formReviewFailPrefix = QStringLiteral("审核失败。");
    k.formReviewFailIsError = true;
    return k;
}

// A stock kind without type, amounts or prices. The shared record has all of these, so they are
// taken back one by one below: the two flags, the type texts, the posting columns, the footer sums
// and the money columns. A new amount setting in MakeStock would have to be cleared here as well.
TTradingKind MakeStocktaking()
{
    TTradingKind k = MakeStock();
    k.id = tkStocktaking;
    k.billKind = QStringLiteral("KCPD");
    k.pickKind = QStringLiteral("PD");
    k.pickerKind.clear(); // the picker shows neither price
    k.kindName = QStringLiteral("库存盘点单");
    k.headerTable = QStringLiteral("KCPD");
    k.lineTable = QStringLiteral("KCPD_2");
    k.numberPrefix = QStringLiteral("PD.");
    k.codeLetters = QStringLiteral("PD");
    k.handlerColumn = QStringLiteral("PDMan");
    k.noteColumn = QStringLiteral("PDNote");
    k.remarkColumn = QStringLiteral("PDRemark");
    k.hasInOutType = false;
    k.hasTotals = false;
    k.typeMissingText.clear();
    k.typeLabel.clear();
    k.remarkLabel = QStringLiteral("盘点说明");
    // The review adds each line's stored difference (counted less book).
    k.stockSign = +1;
    k.movesCost = false;
    k.postAmountColumn.clear();
    k.postPriceColumn.clear();
    k.printKind = btKCPD;
    k.rightsKey = QStringLiteral("mmKCPD");
    k.listRecordSet = QStringLiteral("dsQryKCPD1");
    k.listFormName = QStringLiteral("frmKCPD");
    k.listCaption = QStringLiteral("商品库存盘点单管理");
    k.billFormName = QStringLiteral("frmKCPDBill");
    k.addCaption = QStringLiteral("新建商品盘点单");
    k.editCaption = QStringLiteral("编辑商品盘点单");
    k.viewCaption = QStringLiteral("浏览商品盘点单");
    k.billHeight = 540;
    k.billColWidths = {40, 75, 118, 67, 96, 57, 83, 74, 81, 133};
    k.linesIncompleteText = QStringLiteral("表格中的商品资料填写不完整。如：数量等信息");
    k.footerSums.clear();
    k.moneyColumns.clear();
    k.detailColumns = StockDetail(true);
    k.searchFields = StockSearchFields(QStringLiteral("PDMan"), QString());
    k.listEmptyText = QStringLiteral("当前没有库存盘点单记录。");
    k.viewEmptyText = QStringLiteral("当前没有商品库存盘点单记录。");
    k.deleteEmptyText = k.viewEmptyText;
    k.editReviewedText = QStringLiteral("已审核的单据不能修改，请去审后再修改。");
    k.deleteReviewedText = QStringLiteral("已审核的单据不能删除，请去审后再删除。");
    k.deleteQuestion = QStringLiteral("是否真的要删除当前选中的商品库存盘点单？");
    k.reviewEmptyText = QStringLiteral("当前没有商品库存盘点单据。");
    k.alreadyReviewedText = QStringLiteral("单据已经处于审核状态，不需再执行此操作。");
    k.unReviewEmptyText = QStringLiteral("当前没有商品库存盘点单据。");
    k.notReviewedText = QStringLiteral("单据已经处于未审核状态，不需执行此操作。");
    k.notSavedText = QStringLiteral("本单据尚未保存，不能执行审核操作。");
    k.formReviewFailPrefix = QStringLiteral("错误：");
    k.formReviewFailIsError = true;
    // Appends to the save right that MakeStock already put in, so this form has two rights where
    // the stock-in and stock-out forms have one.
    k.billRights << TRightsControl{QStringLiteral("BitBtn1"), QStringLiteral("导入盘点机数据")};
    return k;
}

// The single home of the records. Being local to the function, the array is built at the first
// call, once even when several threads call, and then lives until the program ends, so the
// pointers handed out stay valid and can be compared by address.
const TTradingKind* AllKinds()
{
    // The position in this array is a contract: the two lists below pick entries by index, and
    // TradingKind uses the id as that index. A new kind belongs at the end, with its enum value
    // and its entry in DocumentKinds added to match.
    static const TTradingKind kinds[] = {MakePurchase(), MakePurchaseReturn(), MakeSale(),    MakeSalesReturn(),
                                         MakeStockIn(),  MakeStockOut(),       MakeStocktaking()};
    return kinds;
}

} // namespace

// The four kinds with a partner and settlement, which are the first four entries of the array. The
// pointers are the same ones DocumentKinds holds, not copies of the records.
const QList<const TTradingKind*>& TradingKinds()
{
    static const QList<const TTradingKind*> list = {&AllKinds()[0], &AllKinds()[1], &AllKinds()[2], &AllKinds()[3]};
    return list;
}

// All seven kinds, in the order of the array. Both text lookups search this list, and the id
// lookup indexes it, so a kind left out here cannot be found by any of them.
const QList<const TTradingKind*>& DocumentKinds()
{
    static const QList<const TTradingKind*> list = {&AllKinds()[0], &AllKinds()[1], &AllKinds()[2], &AllKinds()[3],
                                                    &AllKinds()[4], &AllKinds()[5], &AllKinds()[6]};
    return list;
}

// Uses the id's number as the position, without comparing it with the record's own id field. The
// stock-in is the fifth entry, so tkStockIn must have the value 4; if the two orders drift apart,
// callers silently get another kind's tables and sign. The id must be one of the listed kinds, as
// QList::at requires a valid index.
const TTradingKind& TradingKind(TTradingKindId id)
{
    return *DocumentKinds().at(int(id));
}

// Finds a kind by its full bill kind, ignoring letter case and surrounding spaces: " ckjh " gives
// the purchase. Text that matches no kind, blank text included, gives a null pointer, which the
// caller has to check for.
const TTradingKind* TradingKindByBillKind(const QString& billKind)
{
    for (const TTradingKind* k : DocumentKinds())
        if (k->billKind.compare(billKind.trimmed(), Qt::CaseInsensitive) == 0)
            return k;
    return nullptr;
}

// Tells the kind from a bill number by its first two letters, so "jh.0001" gives the purchase; the
// dot and the rest are not looked at. Do not pass a bill kind here: "CKJH" starts with CK and
// would come back as the other stock-out. Numbers shorter than two characters or with unknown
// letters give a null pointer.
const TTradingKind* TradingKindOfBillCode(const QString& billCode)
{
    const QString letters = billCode.trimmed().left(2);
    for (const TTradingKind* k : DocumentKinds())
        if (k->codeLetters.compare(letters, Qt::CaseInsensitive) == 0)
            return k;
    return nullptr;
}
