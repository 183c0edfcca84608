#include "core/RunState.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

Tdm* dm = nullptr;

QString CurUserCode;
QString CurUserName;
QString AppPath;
QString AccountSetName;
QString HelpFile;
TEngine gEngine = TEngine::File;

QString gPriceSet = QStringLiteral("0.00"), gMoneySet = QStringLiteral("0.00"), gCountSet = QStringLiteral("0.00");
int gFontSize = 8;
int gShowBlue = 0, gShowGreen = 0, gShowZero = 0;
QString gDefaultEmp;
QString gIME;
QString gAutoDir;
int gSavedPopPrint = 0, gSaveAndSh = 0;
QString gCompanyName, gCompanyPhone, gCompanyFax, gCompanyMan, gCompanyEmail, gCompanyAddr;
int gAutoSpCode = 1, gAutoCusCode = 1, gAutoEmpCode = 1;
int gFirstRun = 0;
int gNoOutStock = 0;
int gIfLogin = 0;
QString gLastLoginUser;
int gPendingStockWarning = 0;
int gIfCosPrice = 0;
int gSameRec = 0;
int gSpState = 0;
int gSysTip = 0;
int gLinkFlag = 1;
QString gServerIP;
QString gServerPath;

int gWaitShSXCH = 0, gWaitShSXTH = 0, gWaitShCKJH = 0, gWaitShCKTH = 0, gWaitShSPRK = 0, gWaitShSPCK = 0,
    gWaitShKCPD = 0, gWaitShSXSK = 0, gWaitShJHFK = 0;
int gWaitPaySXCH = 0, gWaitPaySXTH = 0, gWaitPayCKJH = 0, gWaitPayCKTH = 0;

const QString CurrencySymbol = QStringLiteral("￥");

void SetDisplayFormats()
{
    // Every date and time the program shows, parses or stores goes through
    // the Format* routines below, whatever the system's regional settings say.
    // What Qt itself writes of dates (the calendar's month and day names) is
    // Chinese; numbers read and write as in the C locale: "." decimals, ","
    // thousands, none written.
    QLocale zh(QLocale::Chinese, QLocale::China);
    zh.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(zh);
}

QString FormatDate(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString(); }
QString FormatTime(const QTime& t) { return t.isValid() ? t.toString(QStringLiteral("hh:mm:ss")) : QString(); }
QString FormatDateTime(const QDateTime& dt)
{
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QString();
}
