#pragma once
// The operation log view: the SysLog rows of a period, optionally of one
// operator, and the clearing of the whole log.
#include "framework/ReportDef.h"

class TAdoConnection;

// Deletes every row of SysLog, whatever a page shows; returns how many
// rows went. A database error reaches the caller.
int ClearSysLog(TAdoConnection& con);

// The page's descriptor. Its print button reads "清空": after the
// operator's yes it clears the log on the data module's connection.
TReportDef SysLogReport();
