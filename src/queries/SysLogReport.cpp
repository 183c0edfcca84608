#include "queries/SysLogReport.h"

#include "core/RunState.h"
#include "core/UnitDm.h"
#include "core/UnitMsgDialog.h"
#include "framework/ReportPage.h"

using namespace Qt::StringLiterals;

int ClearSysLog(TAdoConnection& con) { return con.Execute(u"DELETE FROM SysLog"_s); }

namespace {

TReportColumn Column(const QString& field, const QString& title, TFieldKind kind, bool visible = true)
{
    TReportColumn c;
    c.field = field;
    c.title = title;
    c.kind = kind;
    c.visible = visible;
    return c;
}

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
    d.columns = {Column(u"iID"_s, u"iID"_s, TFieldKind::Integer, false), Column(u"dDate"_s, u"时间"_s, TFieldKind::Date),
                 Column(u"sUserName"_s, u"操作员"_s, TFieldKind::Text), Column(u"sNote"_s, u"内容"_s, TFieldKind::Text)};
    TReportSource s;
    s.select = u"iID, dDate, sUserName, sNote"_s;
    s.from = u"SysLog"_s;
    d.sources = {s};
    d.dateColumn = u"dDate"_s;
    d.review = TReviewChoice::None;

    // The operator: a combo without check box, applied when not blank;
    // its list holds the operators' names, and a name may be typed.
    TReportFilter op;
    op.column = u"sUserName"_s;
    op.comboName = u"cbbOperMan"_s;
    op.caption = u"操作员 "_s;
    op.picker = TPickerKind::Handler;
    op.typingAllowed = true;
    op.listSql = u"SELECT UserName FROM ZlUserInfo"_s;
    d.filters = {op};

    d.failureLead = u"读取系统日志错误,请重试："_s;
    d.failureAsError = false;
    d.showView = false;
    d.printCaption = u"清空"_s;
    d.printAction = ClearLogAction;
    return d;
}

JXC_REGISTER_REPORT(TfrmSysLog, SysLogReport)
