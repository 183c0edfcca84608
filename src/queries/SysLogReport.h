#pragma once
// The operation log view: the SysLog rows of a period, optionally of one
// operator, kind of object, action and object key, the details of the
// selected row under them (字段, 原值, 新值), and the clearing of the whole
// log.
#include "framework/ReportDef.h"
#include "framework/ReportPage.h"

class TAdoConnection;
class QTableWidget;
class QToolButton;

// Clears the whole log, whatever a page shows, and writes the row saying
// who cleared how many (on the server the server does both); returns how
// many rows went. A database error reaches the caller.
int ClearSysLog(TAdoConnection& con);

// The page's descriptor. Its print button reads "清空": after the
// operator's yes it clears the log on the data module's connection.
TReportDef SysLogReport();

// The page (TfrmSysLog): the report page of the descriptor with the
// selected row's details in a grid under the rows, and 打印 beside 清空:
// the rows shown, all of them read first, in the shared table layout.
class TfrmSysLog : public TfrmReportPage {
    Q_OBJECT
public:
    explicit TfrmSysLog(QWidget* parent = nullptr);
    QTableWidget* grdDetail = nullptr;
    QToolButton* btnPrintLog = nullptr;

    void RefreshRecord() override;
    // Shows the details of the grid's current row.
    void ShowDetails();
};
