#include "queries/SysLogReport.h"

#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "framework/ReportPage.h"

using namespace Qt::StringLiterals;

int ClearSysLog(TAdoConnection& con) { return con.Execute(u"DELETE FROM SysLog"_s); }

namespace {

// "清空": the whole log, whatever period and operator the panel shows.
bool ClearLogAction()
{
    if (!ShowQuestion(u"是否要清空所有日志记录。"_s))
        return false;
    try {
        ClearSysLog(dm->ADOCon);
    } catch (const EDatabaseError& e) {
        ShowError(e.Message());
        return false;
    }
    ShowInfo(u"日志已清空。"_s);
    return true;
}

} // namespace

TReportDef SysLogReport()
{
    TReportDef d;
    d.formName = u"frmSysLog"_s;
    d.caption = u"系统日志跟踪"_s;
    d.recordSet = u"dsQryLog"_s;
    d.columns = {ReportColumn(u"iID"_s, u"iID"_s, TFieldKind::Integer, TReportFormat::None, false, false),
                 ReportColumn(u"dDate"_s, u"时间"_s, TFieldKind::Date, TReportFormat::DateTime), ReportColumn(u"sUserName"_s, u"操作员"_s),
                 ReportColumn(u"sNote"_s, u"内容"_s)};
    d.sources = {ReportSource(u"iID, dDate, sUserName, sNote"_s, u"SysLog"_s)};
    d.dateColumn = u"dDate"_s;
    d.review = TReviewChoice::None;

    // The operator: a combo without check box, applied when not blank;
    // its list holds the operators' names, and a name may be typed.
    d.filters = {ReportFilter(u"sUserName"_s, QString(), u"cbbOperMan"_s, u"操作员 "_s, TPickerKind::Handler, true,
                              u"SELECT UserName FROM ZlUserInfo"_s)};

    d.failureLead = u"读取系统日志错误,请重试："_s;
    d.failureAsError = false;
    d.showView = false;
    d.printCaption = u"清空"_s;
    d.printAction = ClearLogAction;
    return d;
}

JXC_REGISTER_REPORT(TfrmSysLog, SysLogReport)
