/*
 * Describes the bank account list as one TSimpleListKind and hands it to the generic list page,
 * which runs on that description. The description names the record set, its key, the columns and
 * the message texts, and carries the functions that refuse a deletion, delete an account and make
 * the editor.
 */
#include "money/Unit_ZlBank.h"

#include "core/UnitDm.h"
#include "framework/MainMenu.h"
#include "money/BankRules.h"
#include "money/Unit_EditBank.h"

namespace {

TSimpleListKind makeBankList()
{
    TSimpleListKind k;
    k.formName = QStringLiteral("frmZlBank");
    k.logTable = QStringLiteral("ZlBank");
    k.logKey = QStringLiteral("BankCode");
    k.title = QStringLiteral("银行帐户资料管理");
    k.recordSet = &Tdm::dsQryBank;
    k.rowKey = QStringLiteral("iID");
    k.columns = {
        {QStringLiteral("iID"), QStringLiteral("iID"), 50, false},
        {QStringLiteral("BankName"), QStringLiteral("帐户名称"), 140},
        {QStringLiteral("BankCode"), QStringLiteral("银行卡号"), 160},
        {QStringLiteral("BankMan"), QStringLiteral("开户人"), 80},
        {QStringLiteral("BankInitMoney"), QStringLiteral("初始余额"), 100},
        {QStringLiteral("BankMoney"), QStringLiteral("帐户余额"), 100, false},
        {QStringLiteral("BankAddr"), QStringLiteral("开户行地址"), 160},
        {QStringLiteral("BankNote"), QStringLiteral("帐户备注"), 160},
        {QStringLiteral("OperMan"), QStringLiteral("操作员"), 80},
        {QStringLiteral("InputDate"), QStringLiteral("录入时间"), 140},
        {QStringLiteral("LastDate"), QStringLiteral("最后修改时间"), 140},
    };
    // The accounts are read once when the page is made.
    k.loadOnCreate = true;
    k.needsCurrentRow = true;
    k.editEmptyText = QStringLiteral("当前没有银行帐户信息。");
    k.viewEmptyText = k.editEmptyText;
    k.deleteEmptyText = k.editEmptyText;
    k.viewKeyColumn = QStringLiteral("iID");
    k.deleteQuestion = QStringLiteral("是否真的要删除当前选中的银行帐户信息。");
    // Looks the selected account up by its iID and gives the refusal text while it is in use, or
    // an empty string when nothing stands against deleting it.
    k.deleteRefusal = [](TAdoConnection& con, TRecordSet& rs) {
        return BankAccountInUse(con, int(rs.FieldByName(QStringLiteral("iID")).AsInteger())) ? BankAccountInUseText()
                                                                                            : QString();
    };
    k.deleteRecord = &DeleteBankAccount;
    k.newEditor = []() -> TfrmBaseBaseInfoInput* { return new TfrmEditBank(nullptr); };
    return k;
}

// The static is built on the first call and lives until the program ends, so the reference given
// to the base class stays valid for any page made later.
const TSimpleListKind& bankList()
{
    static const TSimpleListKind kind = makeBankList();
    return kind;
}

} // namespace

TfrmZlBank::TfrmZlBank(QWidget* parent) : TfrmSimpleList(bankList(), parent) {}

JXC_REGISTER_PAGE(TfrmZlBank)
