/*
 * Defines the system log page: a descriptor that reads SysLog by date, operator, kind, action and
 * key, and a page class that adds a grid with the details of the current row. A row's sDetail text
 * goes through oplog::ParseDetail into that grid whenever the current row changes or the rows are
 * refreshed. The descriptor turns the report page's print button into the clearing of the log, so
 * the class adds a print button of its own.
 */
#include "queries/SysLogReport.h"

#include "core/OpLog.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "framework/ChangeHistory.h"
#include "framework/MainMenu.h"
#include "ui/DataGrid.h"
#include "ui/UnitMsgDialog.h"

#include <QBoxLayout>
#include <QItemSelectionModel>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>

using namespace Qt::StringLiterals;

int ClearSysLog(TAdoConnection& con) { return oplog::Clear(con); }

namespace {

// "清空": the whole log, whatever period and operator the panel shows.
bool ClearLogAction()
{
    if (!ShowQuestion(u"是否要清空所有日志记录。"_s))
        return false;
    // Only database errors are reported here; the result is true only after the log was cleared.
    try {
        ClearSysLog(dm->ADOCon);
    } catch (const EDatabaseError& e) {
        ShowError(e.Message());
        return false;
    }
    ShowInfo(u"日志已清空。"_s);
    return true;
}

// The actions a row may name, for the action filter's list.
QString actionList()
{
    // A fixed list, not read from the log: a new action text written elsewhere, as StockView.cpp
    // writes 设置成本价, has to be added here to be offered.
    const QStringList actions{u"新增"_s, u"修改"_s,   u"删除"_s,     u"审核"_s,     u"去审"_s,     u"打印"_s,
                              u"导出"_s, u"结算"_s,   u"改编码"_s,   u"登录"_s,     u"登录失败"_s, u"退出"_s,
                              u"锁定"_s, u"解锁"_s,   u"授权"_s,     u"设置"_s,     u"初始化"_s,   u"备份"_s,
                              u"恢复"_s, u"压缩"_s,   u"执行SQL"_s,  u"清空日志"_s, u"重算库存"_s, u"设置成本价"_s,
                              u"更新余额"_s, u"导入"_s};
    QStringList selects;
    // The filter takes its list as SQL, so the texts become rows: "SELECT '新增' AS sAction UNION
    // ALL SELECT '修改' AS sAction ...". They are placed between quotes as they stand and must not
    // contain a single quote.
    for (const QString& a : actions)
        selects << u"SELECT '%1' AS sAction"_s.arg(a);
    return selects.join(u" UNION ALL "_s);
}

} // namespace

// The key filter's list query returns no rows, so a key is typed rather than picked.
TReportDef SysLogReport()
{
    TReportDef d;
    d.formName = u"frmSysLog"_s;
    d.caption = u"系统日志跟踪"_s;
    d.recordSet = u"dsQryLog"_s;
    d.columns = {ReportColumn(u"iID"_s, u"iID"_s, TFieldKind::Integer, TReportFormat::None, false, false),
                 ReportColumn(u"dDate"_s, u"时间"_s, TFieldKind::Date, TReportFormat::DateTime),
                 ReportColumn(u"sUserName"_s, u"操作员"_s),
                 ReportColumn(u"sNote"_s, u"内容"_s),
                 ReportColumn(u"sAction"_s, u"操作"_s),
                 ReportColumn(u"sKind"_s, u"对象类型"_s),
                 ReportColumn(u"sKey"_s, u"对象编号"_s),
                 ReportColumn(u"sHost"_s, u"工作站"_s),
                 ReportColumn(u"sDetail"_s, u"明细"_s, TFieldKind::Text, TReportFormat::None, false, false)};
    // sDetail has to stay in this list, since ShowDetails reads it from the current row.
    d.sources = {ReportSource(u"iID, dDate, sUserName, sNote, sAction, sKind, sKey, sHost, sDetail"_s, u"SysLog"_s)};
    d.dateColumn = u"dDate"_s;
    d.review = TReviewChoice::None;

    // The operator: a combo without check box, applied when not blank;
    // its list holds the operators' names, and a name may be typed. The
    // kind, the action and the key the same way.
    d.filters = {ReportFilter(u"sUserName"_s, QString(), u"cbbOperMan"_s, u"操作员 "_s, TPickerKind::Handler, true,
                              u"SELECT UserName FROM ZlUserInfo"_s),
                 ReportFilter(u"sKind"_s, QString(), u"cbbKind"_s, u"对象类型 "_s, TPickerKind::Handler, true,
                              u"SELECT DISTINCT sKind FROM SysLog WHERE sKind IS NOT NULL ORDER BY sKind"_s),
                 ReportFilter(u"sAction"_s, QString(), u"cbbAction"_s, u"操作 "_s, TPickerKind::Handler, true,
                              actionList()),
                 ReportFilter(u"sKey"_s, QString(), u"cbbKey"_s, u"对象编号 "_s, TPickerKind::Handler, true,
                              u"SELECT sKey FROM SysLog WHERE 1 = 0"_s)};

    d.failureLead = u"读取系统日志错误,请重试："_s;
    d.failureAsError = false;
    d.showView = false;
    d.printCaption = u"清空"_s;
    d.printAction = ClearLogAction;
    return d;
}

TfrmSysLog::TfrmSysLog(QWidget* parent) : TfrmReportPage(SysLogReport(), parent)
{
    // The details share a splitter with the rows, where the rows were.
    auto* body = qobject_cast<QSplitter*>(DBGrid->parentWidget());
    auto* split = new QSplitter(Qt::Vertical);
    split->setObjectName(u"splDetail"_s);
    split->setChildrenCollapsible(false);
    if (body)
        body->replaceWidget(body->indexOf(DBGrid), split);
    // replaceWidget leaves the grid without a parent and hidden; adding it here gives it its new
    // owner, and show() makes it visible again.
    split->addWidget(DBGrid);
    DBGrid->show();
    grdDetail = NewLogDetailGrid(split);
    split->addWidget(grdDetail);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    // The selection model changes when the grid is given another model, so this connection holds
    // only while the grid keeps its present one.
    connect(DBGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { ShowDetails(); });
    ShowDetails();

    // The page's print button is 清空: the log prints from a button of its
    // own before it.
    btnPrintLog = AddToolButton(ttBar, u"btnPrintLog"_s, u"打印"_s, u"打印当前日志记录"_s, QStyle::SP_FileDialogListView);
    // The button is taken out before the index of btnPrint is read, so its own old place cannot
    // shift that index. With btnPrint at 4, the new button gets 4 and btnPrint moves to 5.
    if (auto* lay = qobject_cast<QBoxLayout*>(ttBar->layout())) {
        lay->removeWidget(btnPrintLog);
        lay->insertWidget(lay->indexOf(btnPrint), btnPrintLog);
    }
    // Printing starts only once ReadAllRows reports success, as the grid may hold just part of the
    // result.
    connect(btnPrintLog, &QToolButton::clicked, this, [this] {
        if (!ResultRows())
            ShowWarning(u"没有数据可打印。"_s);
        else if (ReadAllRows(DBGrid))
            PrintPeriod(btSysLog);
    });
}

// The base class reloads the rows first; the details are then filled explicitly rather than
// relying on a change of the current row.
void TfrmSysLog::RefreshRecord()
{
    TfrmReportPage::RefreshRecord();
    ShowDetails();
}

// Without a current row the index is -1, and a row number may also lie beyond the rows now
// present; both cases pass an empty list, so details of an earlier row do not remain.
void TfrmSysLog::ShowDetails()
{
    const int row = DBGrid->currentIndex().row();
    QList<TLogChange> details;
    if (Rows().Active() && row >= 0 && row < Rows().RecordCount())
        details = oplog::ParseDetail(Rows().Value(row, u"sDetail"_s).toString());
    FillLogDetails(grdDetail, details);
}

JXC_REGISTER_REPORT(TfrmSysLog, SysLogReport)
// The page itself is the log's own, with its details under the rows.
static const bool jxc_syslog_page_registered =
    (RegisterPage(u"TfrmSysLog"_s, [] { return static_cast<QWidget*>(new TfrmSysLog); }), true);
