#pragma once
// The four money document kinds described as data: receipts from customers
// (SXSK), payments to suppliers (JHFK), other income (SRDJ) and other
// expense (ZCDJ). Tables, columns, number prefix, the documents a receipt
// or payment settles, the texts and boxes of review and un-review, the
// printout, the rights key and the list's record set are data here; the
// posting and the forms are written once and read these values.
//
//   const TMoneyKind& k = MoneyKind(mkReceipt);
//   for (const TSettledKind& s : k.settledKinds) ...
#include "core/db/Money.h"
#include "printing/BillTypes.h"

#include <QList>
#include <QMetaType>
#include <QString>

enum TMoneyKindId { mkReceipt, mkPayment, mkIncome, mkExpense };
// Carried in QVariant (data tables, item data).
Q_DECLARE_METATYPE(TMoneyKindId)

// A kind of document that a receipt or payment line settles.
struct TSettledKind {
    QString table;       // "SXCH", "SXTH", "ZlInitMoney" ...
    QString codeLetters; // "SX": the first two letters of its numbers (the entry form's line kind)
    QString kindText;    // "销售出货单": the stored BillType of the line (the list's line kind)
    // +1: a line's ThisGet adds to the document's GetedMoney and is not
    // negative (sales, purchases, opening balances); -1: it is subtracted
    // and is not positive (returns, shown negated).
    int sign = 1;
    // The amount due: BillMoney less the discount NotGetMoney, or BillMoney
    // alone (opening balances).
    bool dueLessDiscount = true;
    // ZlInitMoney.BillType of an opening balance (1 receivable, 2 payable);
    // 0 for the other tables.
    int initBillType = 0;
};

// How an entry point reports a failed review.
enum TMoneyBox { mbInfo, mbWarning, mbError };

struct TMoneyKind {
    TMoneyKindId id;
    QString kindName; // "销售收款单"

    // Tables and columns.
    QString headerTable;   // "SXSK"
    QString lineTable;     // "SXSK_2"
    QString numberPrefix;  // "SK." (prefix + yyyymmdd + "-" + five-digit serial)
    QString codeLetters;   // "SK"
    QString handlerColumn; // "SKMan"
    QString noteColumn;    // "SKNote"
    QString remarkColumn;  // income and expense: "SRRemark"; empty for receipts and payments
    QString totalColumn;   // the header's total: "GetedMoney" (receipt, payment), "BillMoney"

    // Receipts and payments: the partner and the advance option.
    bool settles = false;
    QString advanceColumn;        // header: "IFYS" / "IFYF"
    QString advanceBalanceColumn; // ZlCustom: "YsMoney" / "YfMoney"
    QList<TSettledKind> settledKinds;
    // The open documents offered to its lines: "OUT" (sales, sales returns,
    // opening receivables) or "IN" (purchases, purchase returns, opening
    // payables).
    QString openDocType;

    // The bank moves by bankSign × total on review (receipts and income +1,
    // payments and expense -1) when the document is not paid out of an
    // advance; un-review moves it back.
    int bankSign = 1;

    // Pages, data sets, printout, rights.
    TBillType printKind;   // btSXSK
    QString rightsKey;     // "mmSXSK"
    QString listRecordSet; // "dsQrySK1"
    QString listFormName;  // "frmSXSK"
    QString billFormName;  // "frmSXSKBill"

    // Review and un-review from the list: the refusals (warnings), the
    // success (information) and the failure prefix (error box, + message).
    QString listEmptyText;       // review of an empty list: "当前没有收款单据。"
    QString listEmptyUnReviewText; // un-review of an empty list
    QString alreadyReviewedText; // "单据已经处于审核状态，不需执行此操作。"
    QString notReviewedText;     // un-review of a draft
    QString reviewOkText;        // "单据审核已成功。"
    QString unReviewOkText;      // "单据去审已成功。"
    QString reviewFailedText;    // "单据审核失败。"
    QString unReviewFailedText;  // "单据去审失败。"
    // The entry form's failed review: its box, title and the text put before
    // the message (receipts: the error box with the message alone; payments:
    // "提示：" in the warning box).
    TMoneyBox formFailBox = mbError;
    QString formFailTitle;
    QString formFailPrefix;
    QString formNotSavedText; // "本单据尚未保存，不能执行审核操作。"

    // Income: the un-review is refused while the connection has a
    // transaction open ("系统正在忙。。。请稍后。").
    bool busyCheckOnUnReview = false;

    // Refusals of the settlement posting.
    QString advanceShortText; // "客户预收款余额不足结算本次单据，请取消使用预收款结算。"

    // Both entry forms: the window captions and the refusal of a save
    // without an account.
    QString addCaption;         // "新建收款单", "新建日常收入单据"
    QString editCaption;        // "编辑收款单"
    QString viewCaption;        // "浏览收款单"
    QString accountMissingText; // "请选择收入帐户。", "请选择付款银行。", "请选择收入帐户", "请选择支出帐户。"
    // The label of the total: under the grid "本次收款" / "付款金额", in the
    // header "单据金额".
    QString totalLabel;

    // The list's titles: the partner's role before 编码 and 名称 (receipts
    // and payments), the total's column (also the footer's sum), the
    // account name, the advance option and the entry time.
    QString partnerRole;         // "客户" / "供应商"
    QString listTotalTitle;      // "收款金额" / "付款金额" / "单据金额"
    QString listBankNameTitle;   // "帐户名称" / "银行名称"
    QString listAdvanceTitle;    // "预收款结算" / "预付款结算"
    QString listInputDateTitle;  // "录入时间"; income: "入录时间"

    // The receipt and payment entry form
    QString partnerLabel;          // "客户名称" / "供 应  商"
    QString advanceLabel;          // "预收余额" / "预付余额"
    QString advanceEditName;       // "edtYs" / "edtYf"
    QString advanceOptionText;     // "是否使用预收款余额结算"
    QString advanceOptionName;     // "btnYsMoney" / "btnYfMoney"
    QStringList lineTitles;        // the grid's column titles from 序号 to 备注说明
    QString pickNoPartnerText;     // picking without partner: "请选择待收款的客户名称。"
    QString saveNoPartnerText;     // saving without partner: "请选择待收款的客户名称。"
    bool noAccountOpensList = false; // the payment drops its account list open
    QString loadFailedText;        // "获取该收款单据失败。"
    // A line amount of the wrong sign or beyond what is open, + the number.
    QString amountBeyondOpenText;

    // The income and expense entry form
    QString summaryField;       // the summary edit's name: "edtSRNote"
    QString remarkCaption;      // the description's label: "收入说明"
    QString amountTitle;        // the grid's amount column: "收入金额"
    QList<int> feeColWidths;    // default widths of the grid's four columns
};

const TMoneyKind& MoneyKind(TMoneyKindId id);
// The settled kind of a line by its stored kind text (trimmed), or none.
const TSettledKind* SettledKindByText(const TMoneyKind& kind, const QString& kindText);
// The settled kind of a document number by its first two letters (letter
// case ignored), or none.
const TSettledKind* SettledKindOfBillCode(const TMoneyKind& kind, const QString& billCode);

// The texts the settlement posting refuses with, common to receipts and
// payments; the first two are followed by the settled document's number.
namespace MoneyTexts {
inline const QString NotOpen =
    QStringLiteral("业务单据的未结金额不足本次结算，或已不是该往来单位已审核的单据。单号：");
inline const QString NotReversible = QStringLiteral("业务单据已不存在或其已结金额已被改动，不能去审。单号：");
inline const QString UnknownKind = QStringLiteral("单据明细中有不能识别的业务单据类型。单号：");
inline const QString TotalDiffers = QStringLiteral("单据金额与明细合计不一致，请重新保存本单据后再审核。");
inline const QString PartnerMissing = QStringLiteral("找不到本单据的往来单位。");
inline const QString AccountMissing = QStringLiteral("找不到本单据的结算帐户。");
inline const QString Busy = QStringLiteral("系统正在忙。。。请稍后。");
} // namespace MoneyTexts
