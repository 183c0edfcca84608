#include "money/Unit_ZlBank.h"

#include "core/Common.h"
#include "ui/DataGrid.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "ui/UnitProcess.h"
#include "framework/MainMenu.h"
#include "framework/UnitBaseEditorRules.h"
#include "money/BankRules.h"
#include "money/Unit_EditBank.h"

TfrmZlBank* frmZlBank = nullptr;

TfrmZlBank::TfrmZlBank(QWidget* parent) : TfrmBaseBaseInfoNotLeftManager(parent)
{
    setObjectName(QStringLiteral("frmZlBank"));
    setWindowTitle(QStringLiteral("银行帐户资料管理"));
    frmZlBank = this;

    DBGrid->SetRecordSet(&dm->dsQryBank);
    SetRowKey(QStringLiteral("iID"));
    const QList<std::tuple<const char*, QString, int, bool>> cols = {
        {"iID", QStringLiteral("iID"), 50, false},
        {"BankName", QStringLiteral("帐户名称"), 140, true},
        {"BankCode", QStringLiteral("银行卡号"), 160, true},
        {"BankMan", QStringLiteral("开户人"), 80, true},
        {"BankInitMoney", QStringLiteral("初始余额"), 100, true},
        {"BankMoney", QStringLiteral("帐户余额"), 100, false},
        {"BankAddr", QStringLiteral("开户行地址"), 160, true},
        {"BankNote", QStringLiteral("帐户备注"), 160, true},
        {"OperMan", QStringLiteral("操作员"), 80, true},
        {"InputDate", QStringLiteral("录入时间"), 140, true},
        {"LastDate", QStringLiteral("最后修改时间"), 140, true},
    };
    for (const auto& [field, caption, width, visible] : cols) {
        DBGrid->AddColumn(QString::fromLatin1(field), caption, width);
        DBGrid->SetColumnVisible(DBGrid->ColumnCount() - 1, visible);
    }

    // Creation: the accounts are read once, then the stored layout.
    RefreshRecord(QString());
    RestoreGridLayout();
}

TfrmZlBank::~TfrmZlBank()
{
    if (frmZlBank == this)
        frmZlBank = nullptr;
}

void TfrmZlBank::FormClose()
{
    TfrmBaseBaseInfoNotLeftManager::FormClose();
    if (frmZlBank == this)
        frmZlBank = nullptr;
}

bool TfrmZlBank::hasRow() const
{
    const TRecordSet& rs = dm->dsQryBank;
    return rs.Active() && !rs.IsEmpty() && rs.CurrentRow() >= 0;
}

void TfrmZlBank::RefreshRecord(const QString& AWhere)
{
    TBusyBox busy(QString(), this);
    try {
        TRecordSet& rs = dm->dsQryBank;
        const QString sql = CutWhere(Tdm::SQLOf(rs)) + AWhere;
        rs.Close();
        rs.Open(dm->ADOCon, sql);
    } catch (const EDatabaseError& e) {
        ShowError(e.Message());
    }
}

namespace {
const QString kNoAccount = QStringLiteral("当前没有银行帐户信息。");
} // namespace

void TfrmZlBank::AddRecord()
{
    RunEditorForm<TfrmEditBank>([](TfrmEditBank& f) { f.AddRecord(); });
}

void TfrmZlBank::EditRecord()
{
    if (!hasRow()) {
        ShowWarning(kNoAccount);
        return;
    }
    RunEditorForm<TfrmEditBank>([](TfrmEditBank& f) { f.EditRecord(QString()); });
}

void TfrmZlBank::ViewRecord()
{
    if (!hasRow()) {
        ShowWarning(kNoAccount);
        return;
    }
    const QString id = dm->dsQryBank.FieldByName(QStringLiteral("iID")).AsString();
    RunEditorForm<TfrmEditBank>([&](TfrmEditBank& f) { f.ViewRecord(id); });
}

void TfrmZlBank::DelRecord()
{
    if (!hasRow()) {
        ShowWarning(kNoAccount);
        return;
    }
    TRecordSet& rs = dm->dsQryBank;
    try {
        if (BankAccountInUse(dm->ADOCon, int(rs.FieldByName(QStringLiteral("iID")).AsInteger()))) {
            ShowWarning(BankAccountInUseText());
            return;
        }
        if (!ShowQuestion(QStringLiteral("是否真的要删除当前选中的银行帐户信息。")))
            return;
        DeleteBankAccount(dm->ADOCon, rs);
    } catch (const EDatabaseError& e) {
        ShowError(QStringLiteral("删除失败。错误信息：") + e.Message());
    }
}

JXC_REGISTER_PAGE(TfrmZlBank)
