/*
 * Describes the fee item list as data and leaves the work to TfrmSimpleList: the texts, columns,
 * delete routine and editor factory go into one TSimpleListKind handed to the base constructor.
 */
#include "basicinfo/Unit_ZlFeeClass.h"

#include "basicinfo/FeeClassRules.h"
#include "basicinfo/Unit_EditFeeClass.h"
#include "core/UnitDm.h"
#include "framework/MainMenu.h"

namespace {

TSimpleListKind makeFeeClassList()
{
    TSimpleListKind k;
    k.formName = QStringLiteral("frmZlFeeClass");
    k.logTable = QStringLiteral("ZlFeeClass");
    k.logKey = QStringLiteral("ID");
    k.title = QStringLiteral("费用项目(名称)管理");
    // A pointer to member, so the description can be built without touching a data module object.
    k.recordSet = &Tdm::dsQryFeeClass;
    k.rowKey = QStringLiteral("ID");
    k.columns = {
        {QStringLiteral("ID"), QStringLiteral("ID"), 60, false},
        {QStringLiteral("FeeName"), QStringLiteral("费用名称"), 220},
        {QStringLiteral("OperMan"), QStringLiteral("操作员"), 100},
        {QStringLiteral("InputDate"), QStringLiteral("录入时间"), 150},
    };
    k.editEmptyText = QStringLiteral("当前没有费用项目记录。");
    k.viewEmptyText = QStringLiteral("当前没有费用项目类别记录。");
    // Copies the text set just above, so the order of these two lines matters.
    k.deleteEmptyText = k.viewEmptyText;
    k.viewKeyColumn = QStringLiteral("FeeName");
    k.deleteQuestion = QStringLiteral("是否真的要删除当前选中的费用项目类别。");
    k.deleteRecord = &DeleteFeeItem;
    // The editor has no parent, so its caller must free it.
    k.newEditor = []() -> TfrmBaseBaseInfoInput* { return new TfrmEditFeeClass(nullptr); };
    return k;
}

const TSimpleListKind& feeClassList()
{
    // Built on first use and kept until the program ends, so references to it stay valid for every
    // page.
    static const TSimpleListKind kind = makeFeeClassList();
    return kind;
}

} // namespace

TfrmZlFeeClass::TfrmZlFeeClass(QWidget* parent) : TfrmSimpleList(feeClassList(), parent) {}

JXC_REGISTER_PAGE(TfrmZlFeeClass)
