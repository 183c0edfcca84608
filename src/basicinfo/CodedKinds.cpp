/*
 * Describes partners and employees as data, so that one editor, one list and one picker can serve
 * both. Each builder fills a TCodedKind with table and column names, texts, grid columns and
 * pointers to the rules of its kind. CodedKind builds both once and hands out references to them.
 * Switches and record sets are stored as pointers, so their current state is read when a form uses
 * them, not when the kind is built.
 */
#include "basicinfo/CodedKinds.h"

#include "basicinfo/EmployeeRules.h"
#include "basicinfo/PartnerRules.h"
#include "basicinfo/PickerRules.h"
#include "basicinfo/Unit_EditCustom.h"
#include "basicinfo/Unit_EditEmployee.h"
#include "core/RunState.h"
#include "core/UnitDm.h"

using namespace Qt::StringLiterals;

namespace {

TCodedKind partnerKind()
{
    // The pointers to the switch, the record set and most rules have no default value, so a
    // builder must assign each of them; kindWhere alone starts as null.
    TCodedKind k;
    k.id = ckPartner;
    k.table = u"ZlCustom"_s;
    k.codeColumn = u"CusCode"_s;
    k.nameColumn = u"CusName"_s;
    k.codeLetter = u"K"_s;
    // The address is stored, not the value, so a setting changed later still reaches
    // TfrmCodedEdit::AutoCode.
    k.autoCodeSwitch = &gAutoCusCode;
    // A pointer to a member needs no Tdm object yet; it is applied to dm at the time of use, as in
    // dm->*k.listRecordSet.
    k.listRecordSet = &Tdm::dsQryZlCustom;
    k.rowSql = &PartnerRowSql;
    k.rightsKey = u"mmCustom"_s;

    // TfrmCodedEdit also sets this as the editor's object name.
    k.editFormName = u"frmEditCustom"_s;
    k.codeLabel = u"编        号"_s;
    // Because this text is not empty, btn1Click asks it before the code change is written, and a
    // refusal leaves everything as it was.
    k.codeChangeQuestion = u"将对所有与该资料相关的信息更新，如果使用的是网络版，请其它客户端停止软件的操作\r\n"
                           u"点击“是” 开始执行更新,点击”否“ 取消操作。"_s;
    k.codeChangedText = u"编码更新成功，将关闭该窗口。"_s;
    k.codeExists = &PartnerCodeExists;
    k.changeCode = &ChangePartnerCode;
    // The return type is spelled out because a lambda returning TfrmEditCustom* would not convert
    // to a function pointer returning TfrmCodedEdit*. The editor gets no parent, so whoever calls
    // this must see to its deletion.
    k.newEditor = [] () -> TfrmCodedEdit* { return new TfrmEditCustom(nullptr); };

    k.listFormName = u"frmZlCustom"_s;
    k.listTitle = u"客户,供应商资料管理"_s;
    // The third value is the width; the false on YsMoney and YfMoney hides those two balances
    // until a stored layout shows them.
    k.listColumns = {
        {u"CusCode"_s, u"编码"_s, 80},          {u"CusName"_s, u"名称"_s, 180},
        {u"CusMan"_s, u"联系人"_s, 80},         {u"CusAddr"_s, u"联系地址"_s, 180},
        {u"CusPhone"_s, u"联系电话"_s, 110},    {u"CusEmail"_s, u"电子邮箱"_s, 120},
        {u"CusUrl"_s, u"网站地址"_s, 120},      {u"CusFax"_s, u"传真号码"_s, 110},
        {u"CusNote"_s, u"备注说明"_s, 140},     {u"CusBank"_s, u"开户银行"_s, 120},
        {u"CusAccNo"_s, u"开户帐号"_s, 140},    {u"CusTaxNo"_s, u"企业税号"_s, 140},
        {u"CusType"_s, u"类型"_s, 70},          {u"CusState"_s, u"状态"_s, 60},
        {u"InputDate"_s, u"录入时间"_s, 150},   {u"LastModDate"_s, u"最后修改时间"_s, 150},
        {u"OperMan"_s, u"操作员"_s, 80},        {u"YsMoney"_s, u"预收款余额"_s, 100, false},
        {u"YfMoney"_s, u"预付款余额"_s, 100, false}, {u"CusPrice"_s, u"商品折扣"_s, 80},
        {u"IMCode"_s, u"拼音简码"_s, 90},
    };
    // The captions are separate from the grid's: CusMan is titled 联系人 there and 负责人 here. Grid
    // columns such as CusNote, CusType and the dates are not offered for searching.
    k.searchFields = {
        {u"CusCode"_s, u"编码"_s},       {u"CusName"_s, u"客户,供应商名称"_s}, {u"CusMan"_s, u"负责人"_s},
        {u"CusAddr"_s, u"联系地址"_s},   {u"CusPhone"_s, u"联系电话"_s},      {u"CusEmail"_s, u"电子邮箱"_s},
        {u"CusUrl"_s, u"单位网址"_s},    {u"CusFax"_s, u"传真号码"_s},        {u"CusBank"_s, u"开户行"_s},
        {u"CusAccNo"_s, u"帐号"_s},      {u"CusTaxNo"_s, u"税号"_s},          {u"CusState"_s, u"状态"_s},
        {u"IMCode"_s, u"拼音简码"_s},
    };
    // The nodes and the condition belong together: the text of a node is what kindWhere receives.
    k.kindNodes = PartnerKindNodes();
    k.kindWhere = &PartnerKindWhere;
    k.editEmptyText = u"当前没有客户,供应商资料记录。"_s;
    k.viewEmptyText = u"当前没有客户,供应商记录。"_s;
    // Copied from the line above, so viewEmptyText must be set first.
    k.deleteEmptyText = k.viewEmptyText;
    k.rebuildEmptyText = u"当前没有往来单位记录。"_s;
    k.deleteQuestion = u"是否真的要删除当前选中的客户,供应商信息。"_s;
    // Partners are looked up by their trimmed code, while employees below are looked up by name.
    // The lambda captures nothing, which lets it be stored as a plain function pointer.
    k.deleteRefusal = [](TAdoConnection& con, const TRecordSet& rs) {
        return PartnerDeleteRefusal(con, rs.FieldByName(u"CusCode"_s).AsString().trimmed());
    };
    k.deleteRecord = &DeletePartner;
    k.rebuildIMCodes = &RebuildPartnerIMCodes;
    k.importClass = u"TfrmExcelToCustom"_s;

    k.pickerFormName = u"frmSelectCustom"_s;
    k.pickerTitle = u"往来单位选择"_s;
    k.pickerSize = QSize(860, 500);
    // The picker shows eight of the list's columns under its own titles and widths; each is
    // visible, as none changes the default.
    k.pickerColumns = {
        {u"CusCode"_s, u"往来单位简码"_s, 90}, {u"CusName"_s, u"往来单位名称"_s, 160}, {u"CusMan"_s, u"联系人"_s, 70},
        {u"CusAddr"_s, u"联系地址"_s, 150},    {u"CusPhone"_s, u"联系电话"_s, 100},    {u"CusEmail"_s, u"电子邮箱"_s, 110},
        {u"CusUrl"_s, u"企业网址"_s, 110},     {u"CusFax"_s, u"传真号码"_s, 90},
    };
    k.pickerToolTip = u"双击可选中往来单位信息"_s;
    k.pickerEmptyText = u"没有往来单位信息。"_s;
    k.pickerListSql = kCustomPickerSql;
    k.pickerSelectCaption = u"确定(&Y)"_s;
    k.pickerAddCaption = u"新客户供应商录入(&A)"_s;
    k.pickerCloseCaption = u"取消(&C)"_s;
    return k;
}

TCodedKind employeeKind()
{
    // Three members stay at their defaults here: without codeChangeQuestion a new code is written
    // with no question asked, and with empty kindNodes and a null kindWhere the kind has no tree.
    TCodedKind k;
    k.id = ckEmployee;
    k.table = u"ZlEmployee"_s;
    k.codeColumn = u"EmpCode"_s;
    k.nameColumn = u"EmpName"_s;
    k.codeLetter = u"E"_s;
    k.autoCodeSwitch = &gAutoEmpCode;
    k.listRecordSet = &Tdm::dsQryZlEmployee;
    k.rowSql = &EmployeeRowSql;
    k.rightsKey = u"mmEmp"_s;

    k.editFormName = u"frmEditEmployee"_s;
    k.codeLabel = u"职员工号"_s;
    k.codeChangedText = u"更新成功。将关闭该窗口。"_s;
    k.codeExists = &EmployeeCodeExists;
    k.changeCode = &ChangeEmployeeCode;
    k.newEditor = [] () -> TfrmCodedEdit* { return new TfrmEditEmployee(nullptr); };

    k.listFormName = u"frmZlEmployee"_s;
    k.listTitle = u"公司职员信息管理"_s;
    // No column sets the visible flag, so the whole grid shows until a stored layout says
    // otherwise.
    k.listColumns = {
        {u"EmpCode"_s, u"职员工号"_s, 80},      {u"EmpName"_s, u"职员姓名"_s, 100},
        {u"EmpSex"_s, u"职员性别"_s, 70},       {u"EmpPhone"_s, u"联系电话"_s, 110},
        {u"EmpAddr"_s, u"联系地址"_s, 180},     {u"EmpInDate"_s, u"入职日期"_s, 100},
        {u"EmpNote"_s, u"职员说明"_s, 150},     {u"EmpState"_s, u"职员状态"_s, 70},
        {u"OperMan"_s, u"操作员"_s, 80},        {u"InputDate"_s, u"录入时间"_s, 150},
        {u"LastModDate"_s, u"最后修改时间"_s, 150}, {u"IfDefault"_s, u"是否默认"_s, 70},
        {u"IMCode"_s, u"拼音简码"_s, 90},
    };
    k.searchFields = {
        {u"EmpCode"_s, u"工号"_s},         {u"EmpName"_s, u"姓名"_s},         {u"EmpSex"_s, u"性别"_s},
        {u"EmpPhone"_s, u"联系电话"_s},    {u"EmpAddr"_s, u"联系地址"_s},     {u"EmpInDate"_s, u"入职日期"_s},
        {u"EmpState"_s, u"职员状态"_s},    {u"IMCode"_s, u"拼音简码"_s},
    };
    // Employees use one text for all four actions, so the three lines below copy it and must stay
    // after it.
    k.editEmptyText = u"当前没有职员记录。"_s;
    k.viewEmptyText = k.editEmptyText;
    k.deleteEmptyText = k.editEmptyText;
    k.rebuildEmptyText = k.editEmptyText;
    k.deleteQuestion = u"是否真的要删除该人事资料。"_s;
    // Documents name their handler by name.
    k.deleteRefusal = [](TAdoConnection& con, const TRecordSet& rs) {
        return EmployeeDeleteRefusal(con, rs.FieldByName(u"EmpName"_s).AsString().trimmed());
    };
    k.deleteRecord = &DeleteEmployee;
    k.rebuildIMCodes = &RebuildEmployeeIMCodes;
    k.importClass = u"TfrmExceltoEmp"_s;

    k.pickerFormName = u"frmSelectEmp"_s;
    k.pickerTitle = u"员工选择"_s;
    k.pickerSize = QSize(820, 460);
    k.pickerColumns = {
        {u"EmpCode"_s, u"工号"_s, 80},       {u"EmpName"_s, u"姓名"_s, 90},      {u"EmpSex"_s, u"性别"_s, 50},
        {u"EmpPhone"_s, u"联系电话"_s, 110}, {u"EmpAddr"_s, u"联系地址"_s, 180}, {u"EmpInDate"_s, u"入职日期"_s, 90},
        {u"EmpNote"_s, u"描述"_s, 160},
    };
    k.pickerToolTip = u"双击可选中经手人信息"_s;
    k.pickerEmptyText = u"没有经手人信息。"_s;
    // The base query only; conditions are added to it by the picker.
    k.pickerListSql = kEmpPickerSql;
    k.pickerSelectCaption = u"选中(&S)"_s;
    k.pickerAddCaption = u"增加员工"_s;
    k.pickerCloseCaption = u"返回(&C)"_s;
    return k;
}

} // namespace

const TCodedKind& CodedKind(TCodedKindId id)
{
    // The enum value is the index, ckPartner 0 and ckEmployee 1, so the entries must keep the
    // order of TCodedKindId and a new kind needs its place in both. Both are built on the first
    // call and live until the program ends, which the reference held by each TfrmCodedEdit relies
    // on.
    static const TCodedKind kinds[] = {partnerKind(), employeeKind()};
    return kinds[id];
}
