#pragma once
// The seven goods document kinds described as data: the four trading kinds
// (purchase, purchase return, sale, sales return) and the three stock kinds
// (other stock-in, other stock-out, stocktaking). Everything in which they
// differ — tables, columns, number prefix, the direction of the stock
// movement and whether the cost moves, the line columns a review posts, the
// settlement lines that block an un-review, the printout, the rights key and
// the rights rows of the controls, the captions and the messages — is data
// here; the partner, the price source and the invoice belong to the trading
// kinds only. The entry forms, the list, the save and the posting service
// are written once and read these values.
//
//   const TTradingKind& k = TradingKind(tkPurchase);
//   con.Exec("SELECT * FROM " + k.lineTable + " WHERE BillCode = :sCode", ...);
#include "printing/BillTypes.h"

#include <QList>
#include <QString>
#include <QMetaType>
#include <QStringList>

enum TTradingKindId {
    tkPurchase, tkPurchaseReturn, tkSale, tkSalesReturn, // trading
    tkStockIn, tkStockOut, tkStocktaking,                // stock
};
// Carried in QVariant (data tables, item data).
Q_DECLARE_METATYPE(TTradingKindId)

// Where a new goods line takes its starting price.
enum TPriceSource {
    psPurchasePrice, // ZlSpInfo.SpPrice (purchases, purchase returns)
    psSalePrice,     // ZlSpInfo.SpOutPrice (sales, sales returns)
};

// A control of the kind's pages that the rights template names: the
// control's object name and the caption of its row in the rights tree.
struct TRightsControl {
    QString name;
    QString caption;
};

// A searchable header column of the list: the column and its caption.
struct TTradingField {
    QString enName;
    QString chName;
};

// A column of the list's detail grid: the line column, its title and the
// display format it takes.
enum TDetailFormat { dfNone, dfCount, dfPrice, dfMoney };
struct TDetailColumn {
    QString field;
    QString caption;
    TDetailFormat format = dfNone;
};

struct TTradingKind {
    TTradingKindId id;
    // A trading kind: a partner, a price source, discounts, an invoice and
    // settlement; the stock kinds have none of these.
    bool trading = true;
    QString billKind;     // "CKJH": the entry form's kind and the header table
    QString pickKind;     // "JH": the goods picker and the filling of goods lines
    QString kindName;     // "采购入库单"

    // Tables and columns.
    QString headerTable;  // "CKJH"
    QString lineTable;    // "CKJH_2"
    QString numberPrefix; // "JH." (the number is prefix + date + serial)
    QString codeLetters;  // "JH": the first two letters of the kind's numbers
    QString handlerColumn; // "JhMan"
    QString noteColumn;    // "JhNote"
    QString remarkColumn;  // stock kinds: the third header line ("RKRemark"); empty for trading
    bool hasInOutType = false; // stock-in and stock-out: InOutType
    bool hasTotals = true;     // BillMoney and BillQty in the header (not stocktaking)
    QString typeMissingText;   // at save, a blank type: "请选择入库类型。"
    // Stock kinds' entry form: the type's label ("入库类型"), the label of
    // the third header line ("入库说明"), and whether Enter in a total field
    // takes the barcode field's text (stock-in).
    QString typeLabel;
    QString remarkLabel;
    bool totalsEnterScans = false;
    // The goods picker's kind ("JH" ...; empty hides both price columns) and
    // the goods lines' filling kind (pickKind).
    QString pickerKind;

    // The partner.
    QString partnerRole;       // "供应商" or "客户"
    QString partnerMissingText; // at save: "请选择供应商。"

    TPriceSource priceSource;

    // Review: the stock moves by stockSign × quantity (+1 adds stock); the
    // moving-average cost moves for purchases and purchase returns only.
    // Un-review moves the other way.
    int stockSign;
    bool movesCost;
    // The line columns a review posts besides SpQty: the amount and the
    // price that the cost takes for stock coming onto none or a shortfall
    // ("JKPrice" for the trading kinds, "SpPrice" for stock-in); empty
    // where the kind has none (stocktaking posts its difference SpQty only).
    QString postAmountColumn;
    QString postPriceColumn;

    // The settlement lines whose BusBillCode naming a document refuses its
    // un-review: payments for the purchase kinds, receipts for the sale
    // kinds; empty for the stock kinds.
    QString settleLineTable; // "JHFK_2"
    QString settleColumn;    // "BusBillCode"

    // Pages, data sets, printout, rights.
    TBillType printKind;      // btCKJH
    QString rightsKey;        // "mmCKJH"
    QString listRecordSet;    // "dsQryCKJH1"
    QString listFormName;     // "frmCKJH"
    QString listCaption;      // "采购入库单管理"
    QString billFormName;     // "frmCKJHBill"
    QString addCaption, editCaption, viewCaption; // entry form window captions
    QString getPayCaption;    // "本单应付"
    bool stockCheckOnSave;    // the NoOutStock question before saving

    // The entry form's own layout and texts.
    QString partnerLabelName;    // "Label2": the object name of the partner's label
    QString partnerLabel;        // "供 应 商"
    QString moneyTypeLabelName;  // "Tabel1": the settlement method's label
    int billWidth, billHeight;   // the window as designed (889 x 531)
    QList<int> billColWidths;    // default widths of the grid columns 0 to 11
    QString linesIncompleteText; // at save: lines without quantity, price ...
    QString queryPricePartnerText; // recent prices without a partner (information)
    // Enter in the remark opens the editor of the first goods code cell
    // (purchase kinds); the sale kinds only move there.
    bool remarkEnterEdits;

    // The list.
    // Columns of the kind's list (TradingListColumns, StockListColumns)
    // that come after their right-hand neighbour on its page, as they
    // always have.
    QStringList listColumnsSwapped;
    QString settledCaption;   // "已付金额" (GetedMoney)
    QString openCaption;      // "未付金额" (NoPay)
    QString footerSums;       // titles of the summed columns, comma separated
    QList<TTradingField> searchFields;
    QStringList moneyColumns; // header columns shown in the money format
    QList<TDetailColumn> detailColumns; // the detail grid, in order

    // Messages of the list.
    QString listEmptyText;        // edit, view: "当前没有采购入库单记录。"
    QString deleteEmptyText;      // delete: "当前没有采购进货单记录。"
    QString editReviewedText;     // "已审核单据不能修改，请去审后再修改。"
    QString deleteReviewedText;   // "已审核的单据不能删除，请去审后再删除。"
    QString deleteQuestion;       // "是否真的要删除当前选中的采购入库单？"
    QString viewEmptyText;        // view on an empty list
    QString viewBlankNumberText;  // "单据编号为空，不能查看。"; empty: nothing is said
    QString editBlankNumberText;  // edit of a row without number; empty: nothing is said
    QString invoiceEmptyText;     // "没有采购入库单据。"
    QString deleteFailedPrefix;   // "删除失败。错误信息：" + the database's message

    // Messages of review and un-review.
    QString reviewEmptyText;      // information
    QString alreadyReviewedText;  // warning
    QString unReviewEmptyText;    // information
    QString notReviewedText;      // warning
    QString settledText;          // warning: a payment or receipt names it
    QString notSavedText;         // entry form: "单据尚未保存，不能执行审核操作。"
    // The entry form's failed review: "错误：" in the error box (purchase
    // kinds) or "提示：" in the warning box (sale kinds), then the message.
    QString formReviewFailPrefix;
    bool formReviewFailIsError;

    // Rights rows of the list's controls and of the entry form's controls
    // (under rightsKey).
    QList<TRightsControl> listRights;
    QList<TRightsControl> billRights;
};

const TTradingKind& TradingKind(TTradingKindId id);
// The four trading kinds.
const QList<const TTradingKind*>& TradingKinds();
// The seven goods document kinds: the trading kinds, then stock-in,
// stock-out and stocktaking.
const QList<const TTradingKind*>& DocumentKinds();
// The kind of a BillKind text ("CKJH", ... "KCPD"), or none.
const TTradingKind* TradingKindByBillKind(const QString& billKind);
// The kind of a document number by its first two letters ("JH", "TH",
// "SX", "ST", "RK", "CK", "PD"; letter case ignored), or none.
const TTradingKind* TradingKindOfBillCode(const QString& billCode);

// The texts common to the four kinds.
namespace TradingTexts {
inline const QString ReviewOk = QStringLiteral("单据审核成功。");
inline const QString ReviewFailed = QStringLiteral("单据审核失败。");
inline const QString UnReviewOk = QStringLiteral("单据去审成功。");
inline const QString UnReviewFailed = QStringLiteral("单据去审失败。");
inline const QString OpenFormFailed = QStringLiteral("打开窗体失败。");
inline const QString NothingToPrint = QStringLiteral("没有数据可打印。");
inline const QString BlankNumber = QStringLiteral("单据编号不能为空。");
inline const QString ChooseBill = QStringLiteral("请选择单据。");
inline const QString InvoiceUpdated = QStringLiteral("更新发票号码成功。");
} // namespace TradingTexts
