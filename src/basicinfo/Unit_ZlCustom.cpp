#include "basicinfo/Unit_ZlCustom.h"

#include "basicinfo/PartnerRules.h"
#include "basicinfo/Unit_EditCustom.h"
#include "ui/DataGrid.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "ui/UnitProcess.h"
#include "framework/MainMenu.h"
#include "framework/UnitBaseEditorRules.h"
#include "framework/AppGuard.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>

TfrmZlCustom* frmZlCustom = nullptr;

TfrmZlCustom::TfrmZlCustom(QWidget* parent) : TfrmBaseBaseInfoLeftManager(parent)
{
    setObjectName(QStringLiteral("frmZlCustom"));
    setWindowTitle(QStringLiteral("客户,供应商资料管理"));
    frmZlCustom = this;

    tvClass = new QTreeWidget(splBody);
    tvClass->setObjectName(QStringLiteral("tvClass"));
    tvClass->setHeaderHidden(true);
    tvClass->setMinimumWidth(150);
    const QStringList nodes = PartnerKindNodes();
    auto* root = new QTreeWidgetItem(tvClass, {nodes.first()});
    for (int i = 1; i < nodes.size(); ++i)
        new QTreeWidgetItem(root, {nodes[i]});
    splBody->insertWidget(0, tvClass);
    splBody->setStretchFactor(0, 0);
    splBody->setStretchFactor(1, 1);
    splBody->setSizes({170, 900});

    BitBtn1 = new QPushButton(QStringLiteral("生成拼音简码"), pnlSearch);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoDefault(false);
    auto* searchLay = static_cast<QHBoxLayout*>(pnlSearch->layout());
    searchLay->insertWidget(searchLay->count() - 1, BitBtn1);

    btnPrint->setText(QStringLiteral("导入"));
    btnPrint->setVisible(true);
    btnPrint->setEnabled(true);

    DBGrid->SetRecordSet(&dm->dsQryZlCustom);
    SetRowKey(QStringLiteral("CusCode"));
    struct Col {
        const char16_t* field;
        const char16_t* title;
        int width;
    };
    static const Col cols[] = {
        {u"CusCode", u"编码", 80},        {u"CusName", u"名称", 180},          {u"CusMan", u"联系人", 80},
        {u"CusAddr", u"联系地址", 180},   {u"CusPhone", u"联系电话", 110},     {u"CusEmail", u"电子邮箱", 120},
        {u"CusUrl", u"网站地址", 120},    {u"CusFax", u"传真号码", 110},       {u"CusNote", u"备注说明", 140},
        {u"CusBank", u"开户银行", 120},   {u"CusAccNo", u"开户帐号", 140},     {u"CusTaxNo", u"企业税号", 140},
        {u"CusType", u"类型", 70},        {u"CusState", u"状态", 60},          {u"InputDate", u"录入时间", 150},
        {u"LastModDate", u"最后修改时间", 150}, {u"OperMan", u"操作员", 80},   {u"YsMoney", u"预收款余额", 100},
        {u"YfMoney", u"预付款余额", 100}, {u"CusPrice", u"商品折扣", 80},      {u"IMCode", u"拼音简码", 90},
    };
    for (const Col& c : cols)
        DBGrid->AddColumn(QString::fromUtf16(c.field), QString::fromUtf16(c.title), c.width);
    DBGrid->SetColumnVisible(DBGrid->ColumnPosition(QStringLiteral("YsMoney")), false);
    DBGrid->SetColumnVisible(DBGrid->ColumnPosition(QStringLiteral("YfMoney")), false);

    connect(tvClass, &QTreeWidget::currentItemChanged, this, [this] { tvClassChange(); });
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmZlCustom::BitBtn1Click);
    // The print button imports: the base's print step first, then the import.
    disconnect(btnPrint, &QToolButton::clicked, nullptr, nullptr);
    connect(btnPrint, &QToolButton::clicked, this, &TfrmZlCustom::btnPrintClick);
}

TfrmZlCustom::~TfrmZlCustom()
{
    if (frmZlCustom == this)
        frmZlCustom = nullptr;
}

void TfrmZlCustom::showEvent(QShowEvent* e)
{
    TfrmBaseBaseInfoLeftManager::showEvent(e);
    if (shown_)
        return;
    shown_ = true;
    FormShow();
}

void TfrmZlCustom::FormShow()
{
    tvClass->expandAll();
    GuardedCall([this] { dm->ModuleIfTrue(QStringLiteral("mmCustom"), this); });
    RefreshRecord(QString());
    RestoreGridLayout();
}

void TfrmZlCustom::FormClose()
{
    TfrmBaseBaseInfoLeftManager::FormClose();
    if (frmZlCustom == this)
        frmZlCustom = nullptr;
}

void TfrmZlCustom::FillComboBoxField()
{
    AddSearchField(QStringLiteral("CusCode"), QStringLiteral("编码"));
    AddSearchField(QStringLiteral("CusName"), QStringLiteral("客户,供应商名称"));
    AddSearchField(QStringLiteral("CusMan"), QStringLiteral("负责人"));
    AddSearchField(QStringLiteral("CusAddr"), QStringLiteral("联系地址"));
    AddSearchField(QStringLiteral("CusPhone"), QStringLiteral("联系电话"));
    AddSearchField(QStringLiteral("CusEmail"), QStringLiteral("电子邮箱"));
    AddSearchField(QStringLiteral("CusUrl"), QStringLiteral("单位网址"));
    AddSearchField(QStringLiteral("CusFax"), QStringLiteral("传真号码"));
    AddSearchField(QStringLiteral("CusBank"), QStringLiteral("开户行"));
    AddSearchField(QStringLiteral("CusAccNo"), QStringLiteral("帐号"));
    AddSearchField(QStringLiteral("CusTaxNo"), QStringLiteral("税号"));
    AddSearchField(QStringLiteral("CusState"), QStringLiteral("状态"));
    AddSearchField(QStringLiteral("IMCode"), QStringLiteral("拼音简码"));
}

void TfrmZlCustom::RefreshRecord(const QString& AWhere)
{
    TBusyBox busy(QString(), this);
    OpenListQuery(&dm->dsQryZlCustom, AWhere, QString(), QStringLiteral("ORDER BY CusCode ASC"));
}

void TfrmZlCustom::tvClassChange()
{
    QTreeWidgetItem* node = tvClass->currentItem();
    RefreshRecord(PartnerKindWhere(node ? node->text(0) : QString()));
}

bool TfrmZlCustom::hasRows() const
{
    const TRecordSet& rs = dm->dsQryZlCustom;
    return rs.Active() && !rs.IsEmpty();
}

QString TfrmZlCustom::currentCode() const
{
    return dm->dsQryZlCustom.FieldByName(QStringLiteral("CusCode")).AsString().trimmed();
}

namespace {
} // namespace

void TfrmZlCustom::AddRecord()
{
    RunEditorForm<TfrmEditCustom>([](TfrmEditCustom& f) { f.AddRecord(); });
}

void TfrmZlCustom::EditRecord()
{
    if (!hasRows()) {
        ShowWarning(QStringLiteral("当前没有客户,供应商资料记录。"));
        return;
    }
    const QString code = currentCode();
    if (code.isEmpty())
        return;
    RunEditorForm<TfrmEditCustom>([&](TfrmEditCustom& f) { f.EditRecord(code); });
}

void TfrmZlCustom::ViewRecord()
{
    if (!hasRows()) {
        ShowWarning(QStringLiteral("当前没有客户,供应商记录。"));
        return;
    }
    const QString code = currentCode();
    if (code.isEmpty())
        return;
    RunEditorForm<TfrmEditCustom>([&](TfrmEditCustom& f) { f.ViewRecord(code); });
}

void TfrmZlCustom::DelRecord()
{
    if (!hasRows()) {
        ShowWarning(QStringLiteral("当前没有客户,供应商记录。"));
        return;
    }
    const QString code = currentCode();
    if (code.isEmpty())
        return;
    try {
        if (const QString refusal = PartnerDeleteRefusal(dm->ADOCon, code); !refusal.isEmpty()) {
            ShowWarning(refusal);
            return;
        }
        if (!ShowQuestion(QStringLiteral("是否真的要删除当前选中的客户,供应商信息。")))
            return;
        DeletePartner(dm->ADOCon, code);
        dm->dsQryZlCustom.DeleteCurrent();
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("删除失败。错误信息：") + ExceptionMessage(e));
    }
}

void TfrmZlCustom::BitBtn1Click()
{
    TRecordSet& rs = dm->dsQryZlCustom;
    if (!hasRows()) {
        ShowWarning(QStringLiteral("当前没有往来单位记录。"));
        return;
    }
    QList<TCodeName> rows;
    for (int r = 0; r < rs.RecordCount(); ++r)
        rows.append({rs.FieldAt(r, QStringLiteral("CusCode")).AsString(), rs.FieldAt(r, QStringLiteral("CusName")).AsString()});
    try {
        RebuildPartnerIMCodes(dm->ADOCon, rows);
    } catch (const std::exception& e) {
        ShowInfo(QStringLiteral("错误:") + ExceptionMessage(e));
        return;
    }
    rs.First();
    ShowInfo(QStringLiteral("生成拼音简码成功。"));
}

void TfrmZlCustom::btnPrintClick()
{
    PrintRecord();
    // The partner import registers itself under its class name.
    if (const TMenuCommand import = FindMenuCommand(QStringLiteral("TfrmExcelToCustom")))
        import(0);
    RefreshRecord(QString());
}

JXC_REGISTER_PAGE(TfrmZlCustom)
