#pragma once
// The process-wide run-time state: the logged-in operator, the program
// folder, the open account set, the database kind and the copies of the
// settings and of the own company's record. Read and written directly by
// the forms and services; everything runs on the one user-interface thread.
// The main window is the window layer's (ui/MainWindow.h).
#include "core/db/TEngine.h"

#include <QString>

class Tdm;

extern Tdm* dm;

extern QString CurUserCode;
extern QString CurUserName;
extern QString AppPath;          // program folder, always ending in "/"
extern QString AccountSetName;
extern QString HelpFile;
extern TEngine gEngine;       // the open account set's engine (a file by default)

extern QString gPriceSet, gMoneySet, gCountSet;
extern int gFontSize;
extern int gShowBlue, gShowGreen, gShowZero;
extern QString gDefaultEmp;
extern QString gIME;
extern QString gAutoDir;
extern int gSavedPopPrint, gSaveAndSh;
extern QString gCompanyName, gCompanyPhone, gCompanyFax, gCompanyMan, gCompanyEmail, gCompanyAddr;
extern int gAutoSpCode, gAutoCusCode, gAutoEmpCode;
extern int gFirstRun;
extern int gNoOutStock;
extern int gIfLogin;
extern QString gLastLoginUser;
extern int gPendingStockWarning;
extern int gIfCosPrice;
extern int gSameRec;
extern int gSpState;
extern int gSysTip;
extern int gLinkFlag;
extern QString gServerIP;
extern QString gServerPath;

extern int gWaitShSXCH, gWaitShSXTH, gWaitShCKJH, gWaitShCKTH, gWaitShSPRK, gWaitShSPCK, gWaitShKCPD,
    gWaitShSXSK, gWaitShJHFK;
extern int gWaitPaySXCH, gWaitPaySXTH, gWaitPayCKJH, gWaitPayCKTH;

// Sets the process-wide display formats (dates "yyyy-MM-dd", times
// "hh:mm:ss", currency "￥", thousands separator ","), once at start.
void SetDisplayFormats();
QString FormatDate(const class QDate& d);          // "yyyy-MM-dd"
QString FormatDateTime(const class QDateTime& dt); // "yyyy-MM-dd hh:mm:ss"
QString FormatTime(const class QTime& t);          // "hh:mm:ss"
extern const QString CurrencySymbol;               // "￥"
