#include "basicinfo/Unit_ZlEmployee.h"

#include "basicinfo/EmployeeRules.h"
#include "basicinfo/Unit_EditEmployee.h"
#include "ui/DataGrid.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "ui/UnitProcess.h"
#include "framework/MainMenu.h"
#include "framework/UnitBaseEditorRules.h"
#include "framework/AppGuard.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>

TfrmZlEmployee* frmZlEmployee = nullptr;

TfrmZlEmployee::TfrmZlEmployee(QWidget* parent) : TfrmBaseBaseInfoLeftManager(parent)
{
    setObjectName(QStringLiteral("frmZlEmployee"));
    setWindowTitle(QStringLiteral("公司职员信息管理"));
    frmZlEmployee = this;

    BitBtn1 = new QPushButton(QStringLiteral("生成拼音简码"), pnlSearch);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoDefault(false);
    auto* searchLay = static_cast<QHBoxLayout*>(pnlSearch->layout());
    searchLay->insertWidget(searchLay->count() - 1, BitBtn1);

    btnPrint->setText(QStringLiteral("导入"));
    btnPrint->setVisible(true);
    btnPrint->setEnabled(true);

    DBGrid->SetRecordSet(&dm->dsQryZlEmployee);
    SetRowKey(QStringLiteral("EmpCode"));
    struct Col {
        const char16_t* field;
        const char16_t* title;
        int width;
    };
    static const Col cols[] = {
        {u"EmpCode", u"职员工号", 80},   {u"EmpName", u"职员姓名", 100},     {u"EmpSex", u"职员性别", 70},
        {u"EmpPhone", u"联系电话", 110}, {u"EmpAddr", u"联系地址", 180},     {u"EmpInDate", u"入职日期", 100},
        {u"EmpNote", u"职员说明", 150},  {u"EmpState", u"职员状态", 70},     {u"OperMan", u"操作员", 80},
        {u"InputDate", u"录入时间", 150}, {u"LastModDate", u"最后修改时间", 150}, {u"IfDefault", u"是否默认", 70},
        {u"IMCode", u"拼音简码", 90},
    };
    for (const Col& c : cols)
        DBGrid->AddColumn(QString::fromUtf16(c.field), QString::fromUtf16(c.title), c.width);

    connect(BitBtn1, &QPushButton::clicked, this, &TfrmZlEmployee::BitBtn1Click);
    // The print button imports: the base's print step first, then the import.
    disconnect(btnPrint, &QToolButton::clicked, nullptr, nullptr);
    connect(btnPrint, &QToolButton::clicked, this, &TfrmZlEmployee::btnPrintClick);
}

TfrmZlEmployee::~TfrmZlEmployee()
{
    if (frmZlEmployee == this)
        frmZlEmployee = nullptr;
}

void TfrmZlEmployee::showEvent(QShowEvent* e)
{
    TfrmBaseBaseInfoLeftManager::showEvent(e);
    if (shown_)
        return;
    shown_ = true;
    FormShow();
}

void TfrmZlEmployee::FormShow()
{
    GuardedCall([this] { dm->ModuleIfTrue(QStringLiteral("mmEmp"), this); });
    RefreshRecord(QString());
    RestoreGridLayout();
}

void TfrmZlEmployee::FormClose()
{
    TfrmBaseBaseInfoLeftManager::FormClose();
    if (frmZlEmployee == this)
        frmZlEmployee = nullptr;
}

void TfrmZlEmployee::FillComboBoxField()
{
    AddSearchField(QStringLiteral("EmpCode"), QStringLiteral("工号"));
    AddSearchField(QStringLiteral("EmpName"), QStringLiteral("姓名"));
    AddSearchField(QStringLiteral("EmpSex"), QStringLiteral("性别"));
    AddSearchField(QStringLiteral("EmpPhone"), QStringLiteral("联系电话"));
    AddSearchField(QStringLiteral("EmpAddr"), QStringLiteral("联系地址"));
    AddSearchField(QStringLiteral("EmpInDate"), QStringLiteral("入职日期"));
    AddSearchField(QStringLiteral("EmpState"), QStringLiteral("职员状态"));
    AddSearchField(QStringLiteral("IMCode"), QStringLiteral("拼音简码"));
}

void TfrmZlEmployee::RefreshRecord(const QString& AWhere)
{
    TBusyBox busy(QString(), this);
    OpenListQuery(&dm->dsQryZlEmployee, AWhere, QString(), QStringLiteral("ORDER BY EmpCode ASC"));
}

bool TfrmZlEmployee::needRows() const
{
    const TRecordSet& rs = dm->dsQryZlEmployee;
    if (rs.Active() && !rs.IsEmpty())
        return true;
    ShowWarning(QStringLiteral("当前没有职员记录。"));
    return false;
}

namespace {
QString currentCode()
{
    return dm->dsQryZlEmployee.FieldByName(QStringLiteral("EmpCode")).AsString().trimmed();
}
} // namespace

void TfrmZlEmployee::AddRecord()
{
    RunEditorForm<TfrmEditEmployee>([](TfrmEditEmployee& f) { f.AddRecord(); });
}

void TfrmZlEmployee::EditRecord()
{
    if (!needRows())
        return;
    const QString code = currentCode();
    if (code.isEmpty())
        return;
    RunEditorForm<TfrmEditEmployee>([&](TfrmEditEmployee& f) { f.EditRecord(code); });
}

void TfrmZlEmployee::ViewRecord()
{
    if (!needRows())
        return;
    const QString code = currentCode();
    if (code.isEmpty())
        return;
    RunEditorForm<TfrmEditEmployee>([&](TfrmEditEmployee& f) { f.ViewRecord(code); });
}

void TfrmZlEmployee::DelRecord()
{
    if (!needRows())
        return;
    const QString code = currentCode();
    if (code.isEmpty())
        return;
    TRecordSet& rs = dm->dsQryZlEmployee;
    try {
        const QString name = rs.FieldByName(QStringLiteral("EmpName")).AsString().trimmed();
        if (const QString refusal = EmployeeDeleteRefusal(dm->ADOCon, name); !refusal.isEmpty()) {
            ShowWarning(refusal);
            return;
        }
        if (!ShowQuestion(QStringLiteral("是否真的要删除该人事资料。")))
            return;
        DeleteEmployee(dm->ADOCon, code);
        rs.DeleteCurrent();
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("删除失败。错误信息：") + ExceptionMessage(e));
    }
}

void TfrmZlEmployee::BitBtn1Click()
{
    if (!needRows())
        return;
    TRecordSet& rs = dm->dsQryZlEmployee;
    QList<TCodeName> rows;
    for (int r = 0; r < rs.RecordCount(); ++r)
        rows.append({rs.FieldAt(r, QStringLiteral("EmpCode")).AsString(), rs.FieldAt(r, QStringLiteral("EmpName")).AsString()});
    try {
        RebuildEmployeeIMCodes(dm->ADOCon, rows);
    } catch (const std::exception& e) {
        ShowInfo(QStringLiteral("错误:") + ExceptionMessage(e));
        return;
    }
    rs.First();
    ShowInfo(QStringLiteral("生成拼音简码成功。"));
}

void TfrmZlEmployee::btnPrintClick()
{
    PrintRecord();
    // The employee import registers itself under its class name.
    if (const TMenuCommand import = FindMenuCommand(QStringLiteral("TfrmExceltoEmp")))
        import(0);
    RefreshRecord(QString());
}

JXC_REGISTER_PAGE(TfrmZlEmployee)
