#pragma once
// The two advance document kinds described as data: advance receipts from
// customers ("RS.", BillType 1) and advance payments to suppliers ("RF.",
// BillType 2), both rows of YSYFMoney. The partner's advance balance, the
// direction the account moves, the rights key, the list's record set and
// every text the form, the lists and the posting show are data here; the
// posting, the form and the list are written once and read these values.
//
//   const TAdvanceKind& k = AdvanceKind(2);
//   con.Execute(u"UPDATE ZlCustom SET %1 = ..."_s.arg(k.balanceColumn), ...);
#include <QString>
#include <QStringList>

struct TAdvanceKind {
    int billType = 1;     // YSYFMoney.BillType: 1 receipt, 2 payment
    QString numberPrefix; // "RS." / "RF."
    QString kindName;     // "预收款" / "预付款"
    // ZlCustom's advance balance the review raises by the amount.
    QString balanceColumn; // "YsMoney" / "YfMoney"
    // The account moves by bankSign × amount on review (+1 receipts, -1 payments).
    int bankSign = 1;

    // The list page.
    QString rightsKey;     // "mmRs"
    QString listRecordSet; // "dsQryRsMoney"
    QString listCaption;   // "预收款单据管理"
    QString amountTitle;   // the amount's column and footer: "预收款金额"
    QString partnerCodeTitle; // "客户编码"
    QString partnerNameTitle; // "客户名称"
    QString bankCodeTitle;    // "银行帐户" / "银行帐号"
    bool operatorFirst = true; // 操作员 before 审核人 (receipts), else after

    // Refusals and questions of the list.
    QString listEmptyText;   // edit, delete, view of an empty list: "当前没有预收款信息。"
    QString reviewEmptyText; // review, un-review of an empty list: "没有预收款单据。"
    QString deleteQuestion;  // "是否真的要删除当前选中的预收款信息。"

    // Refusals of the posting.
    QString consumedText; // un-review of an advance already used by receipts
    QString shortText;    // a negative advance beyond the balance
};

// The kind of BillType 1 or 2; any other value gives the receipt kind's
// data with billType 0, which matches no stored document.
const TAdvanceKind& AdvanceKind(int billType);

// Texts common to both kinds.
namespace AdvanceTexts {
// The list's review and un-review.
inline const QString AlreadyReviewed = QStringLiteral("此单据已经处于审核状态，不需执行此操作。");
inline const QString NotReviewed = QStringLiteral("此单据已经处于未审核状态，不需执行此操作。");
inline const QString ReviewOk = QStringLiteral("单据审核成功。");
inline const QString UnReviewOk = QStringLiteral("单据去审核成功。");
inline const QString ReviewFailed = QStringLiteral("单据审核失败。");
inline const QString UnReviewFailed = QStringLiteral("单据去审核失败。");
inline const QString EditReviewed = QStringLiteral("本单据已审核，修改失败，请作去审处理后再修改。");
inline const QString DeleteReviewed = QStringLiteral("本单据已审核不能删除，请作去审处理后再删除。");
inline const QString Deleted = QStringLiteral("删除成功。");
inline const QString DeleteFailed = QStringLiteral("删除失败。错误信息：");
inline const QString OpenFailed = QStringLiteral("打开窗体失败。");
// The entry form.
inline const QString BlankNumber = QStringLiteral("单据编号不能为空。");
inline const QString BlankAccount = QStringLiteral("结算帐户不能为空。");
inline const QString BlankHandler = QStringLiteral("经办人不能为空。");
inline const QString BlankAmount = QStringLiteral("本次金额不能为空。");
inline const QString BadAmount = QStringLiteral("请输入本次金额。");
inline const QString BlankPartner = QStringLiteral("请选择往来单位。");
inline const QString Saved = QStringLiteral("已成功保存为草稿单据，需【审核】后单据才能生效入账。");
inline const QString SaveFailed = QStringLiteral("保存失败");
inline const QString NotSavedHere = QStringLiteral("单据未保存，不能执行审核过程。");
inline const QString NotStored = QStringLiteral("本单据尚未保存，不能执行审核操作。");
inline const QString FormReviewOk = QStringLiteral("单据审核成功,本单已生效！");
inline const QString FormReviewFailed = QStringLiteral("单据（审核）失败！");
inline const QString Gone = QStringLiteral("单据已经不存在。");
} // namespace AdvanceTexts
