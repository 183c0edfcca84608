#include "money/Unit_JHFK.h"

#include "framework/MainMenu.h"
#include "money/MoneyLists.h"

TfrmJHFK* frmJHFK = nullptr;

TfrmJHFK::TfrmJHFK(QWidget* parent) : TfrmDocumentList(MoneyListKind(MoneyKind(mkPayment)), parent)
{
    TrackUnitVariable(frmJHFK);
    AddListColumns({
        {"BillCode", u"单据编号", 120},
        {"dDate", u"业务日期", 80},
        {"FKMan", u"经手人", 60},
        {"UnitCode", u"供应商编码", 80},
        {"TheUnit", u"供应商名称", 140},
        {"FKNote", u"摘要说明", 140},
        {"GetedMoney", u"付款金额", 80},
        {"FKMoney", u"", 80, false},
        {"OperMan", u"操作员", 60},
        {"IsSH", u"审核状态", 60},
        {"InputDate", u"录入时间", 130},
        {"LastDate", u"最后修改时间", 130},
        {"BankID", u"", 40, false},
        {"BankCode", u"银行卡号", 120},
        {"BankName", u"银行名称", 100},
        {"SHMan", u"审核人", 60},
        {"IFYF", u"预付款结算", 70},
    });
    StartList();
    ApplyRightsAndLayout();
}

TfrmJHFK::~TfrmJHFK() = default;

JXC_REGISTER_PAGE(TfrmJHFK)
