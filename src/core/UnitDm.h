#pragma once
// The data module: the connection to the open account set through which the
// whole program reaches it, the connection to the server's list of account
// sets, the shared record sets and the shared services.
#include "core/db/Money.h"
#include "core/db/TAdoConnection.h"
#include "core/db/TRecordSet.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class Tdm : public QObject {
    Q_OBJECT
public:
    explicit Tdm(QObject* parent = nullptr);
    ~Tdm() override;

    TAdoConnection ADOCon;       // the open account set
    TAdoConnection ADOMutilCon;  // the server's list of account sets (server only)

    // Creation: sets AppPath and HelpFile, connects by gEngine, loads the
    // settings and the company record and, unless gSysTip is set, the
    // reminder counts. On a failed connection shows the error (and on the
    // server the server settings dialog) and returns false: the program ends.
    bool DataModuleCreate();
    // After the login: on a server whose workstation lists as the listing
    // role the account set is checked and its settings loaded only now, in
    // the operator's own session (the list database's connection moves to
    // it too). On a server the report pages' reader connection starts to log
    // in meanwhile, in the background (OpenReaderAhead, core/db/TRecordSet.h).
    // True when nothing was left or it succeeded; on a failure the error was
    // shown.
    bool CompleteAfterLogin();

    void ConnToAccess();     // throws EDatabaseError with the text to show
    void ConnToMSSQL2000();  // throws EDatabaseError with the text to show
    void ConnToMutil();      // throws EDatabaseError with the text to show
    void SetDBTimeOut();
    void InitVar();
    QString GetIME();
    void GetSysTip();

    // --- shared record sets --------------------------------------------
    // A list page, its entry form or editor and its printout share the
    // record set of the same stem. Each starts closed; the page that shows
    // it opens it, with its design query (SQLOf) or a text of its own.

    // Document headers; the four trading ones also compute GetPay and NoPay.
    TRecordSet dsQryCKJH1, dsQryCKTH1, dsQrySXCH1, dsQrySXTH1, dsQrySPRK1, dsQrySPCK1, dsQryKCPD1, dsQrySK1,
        dsQryFK1, dsQrySRDJ1, dsQryZCDJ1;
    // Advance receipts and payments (YSYFMoney), opening receivables and payables (ZlInitMoney).
    TRecordSet dsQryRsMoney, dsQryRfMoney, dsQryYsMoney, dsQryYfMoney;
    // Basic information and the goods picker's rows.
    TRecordSet dsQrySp, dsQryZlCustom, dsQryZlEmployee, dsQryBank, dsQryFeeClass, dsQryUser, dsQrySelectSp;
    // Line-detail reports: header joined with its lines (goods kinds also with
    // ZlSpInfo as c, for SpClass); a report page cuts the text at WHERE and
    // appends its own filter.
    TRecordSet dsQryCKJHDetail, dsQryCKTHDetail, dsQrySXCHDetail, dsQrySXTHDetail, dsQrySpRKDetail,
        dsQrySpCKDetail, dsQryKCPDDetail, dsQrySRDJDetail, dsQryZCDJDetail, dsQrySXSKDetail, dsQryJHFKDetail;
    // Reports whose page sets the whole query.
    TRecordSet dsQryDaySale, dsQryMonthSale, dsQryYearSale, dsQryCustomSale, dsQryInOutDetail, dsQryInOutSum,
        dsQryViewStock, dsQryCountSpCos, dsQryCountNotGet, dsQryCountNotPay, dsQryYsSum, dsQryYfSum,
        dsQryBankDetail, dsQryCKJHCount, dsQryCKTHCount, dsQrySXCHCount, dsQrySXTHCount, dsQrySPRKCount,
        dsQrySPCKCount, dsQrySXSKCount, dsQryJHFKCount;
    // Page services: stock warning (IfShowStockWarning), bank balances with
    // BMoney = BankMoney + BankInitMoney, open documents to settle, recent
    // prices, the operation log.
    TRecordSet dsQryShowWarning, dsQryViewBankMoney, dsQrySelectBill, dsQryQueryPrice, dsQryLog;
    // Scratch: single lookups (dsQryBase); document lines and review lookups (dsQryShare).
    TRecordSet dsQryBase, dsQryShare;
    // On ADOMutilCon: the server's OtherInfo.
    TRecordSet dsQryOtherInfo;
    // In memory: goods chosen for labels, and one row per label copy; the
    // label dialog creates them with BarCodeFields / PrintBarCodeFields.
    TRecordSet cdsBarCode, cdsPrintBarCode;

    static QList<TFieldDef> BarCodeFields();      // SpCode, SpName, Spkg, SpDw, SpPinPai, IMCode, SpSn, SpColor, SpOutPrice, SpNote, SpPrintQty
    static QList<TFieldDef> PrintBarCodeFields(); // SpCode, SpName, SpKg, SpDw, IMCode, SpSN, SpColor, SpOutPrice, SpPrintQty, SpNote, SpPinPai

    // The record set's command text: the last one it opened (kept after
    // Close), or its design query while it has opened none.
    static QString SQLOf(const TRecordSet& rs);
    // The shared record set of that name ("dsQryCKJH1"; letter case ignored), or none.
    TRecordSet* FindRecordSet(const QString& name);
    // Names of the shared record sets, in declaration order.
    static QStringList RecordSetNames();
    // Closes every shared record set (their command texts stay).
    void CloseAllRecordSets();
    // Adds the calculated GetPay and NoPay to a trading header record set
    // (once per record set; the four trading headers have them from creation).
    static void CaleField(TRecordSet& DataSet);

    // --- numbers, codes and lookups ---------------------------------------
    // Table and column names must be those of the account-set schema (they
    // come from the calling code); any other name raises EDatabaseError and
    // no SQL runs. Values always travel as parameters.

    // The next document number: trimmed prefix + today as yyyymmdd + "-" +
    // one more than the highest five-digit serial stored under that stem
    // ("00001" for the first); "" when an argument is blank. A stored
    // serial that is not a number raises EConvertError. The overload runs
    // on the given connection, e.g. inside the save's own transaction.
    QString GetBillCode(const QString& ATableName, const QString& AFieldName, const QString& ABillCodeHeader);
    QString GetBillCode(TAdoConnection& con, const QString& ATableName, const QString& AFieldName,
                        const QString& ABillCodeHeader);
    // The number a new document is stored under, drawn inside the open
    // transaction on `con` that stores it (EDatabaseError without one): as
    // GetBillCode, but on the server the kind's day (table and stem) is
    // held first until that transaction ends, so that a second workstation
    // drawing for the same kind and day waits for the first one's commit
    // and then reads the number it stored, instead of drawing the same one
    // and being refused. A file account set's transaction holds the write
    // lock from its begin, which serialises the draws already.
    QString DrawBillCode(TAdoConnection& con, const QString& ATableName, const QString& AFieldName,
                         const QString& ABillCodeHeader);
    // Runs `store` in one transaction on `con` and commits; the numbers of
    // the new documents it stores are drawn there with DrawBillCode. When
    // the unique key refuses a number all the same (one stored by a program
    // that drew it without holding the day) the transaction is rolled back
    // and `store` runs again, drawing anew, at most StoreNumberAttempts
    // times in all. Any other failure rolls back and reaches the caller,
    // and so does the last refusal.
    static void StoreNewDocuments(TAdoConnection& con, const std::function<void()>& store);
    static constexpr int StoreNumberAttempts = 8;
    // How many numbers the unique key has refused to StoreNewDocuments in
    // this program (on every connection) since it started.
    static qint64 RefusedNumbers();
    // Stores one new document under the next number (StoreNewDocuments):
    // draws the number and runs `store` with it; returns the number.
    QString StoreUnderNewNumber(TAdoConnection& con, const QString& ATableName, const QString& AFieldName,
                                const QString& ABillCodeHeader, const std::function<void(const QString& code)>& store);
    // The next record code: prefix + five digits, one more than the highest
    // code stored with that prefix; "" when an argument is blank. Any
    // failure shows "获取自动编码失败…" (information box) and gives "".
    QString GetAutoCode(const QString& ATableName, const QString& AFieldName, const QString& ABillCodeHeader);
    QString GetAutoCode(TAdoConnection& con, const QString& ATableName, const QString& AFieldName,
                        const QString& ABillCodeHeader);
    // True when the goods of the (trimmed) code has stock on hand below the
    // quantity; false for a code no goods has. File account sets: a goods
    // without a stored stock is never below; server: it counts as 0.
    bool CheckStock(const QString& sSpCode, Money spQty);
    // The goods' moving-average cost; 0 when no goods has the code.
    Money GetCosPrice(const QString& sSpCode);
    // One column of ZlSpInfo of the goods as text ("" when there is no such goods).
    QString GetSpField(const QString& SpCode, const QString& SpField);
    // True when a row of the table holds the trimmed value in the (text)
    // column, compared as the engines compare text (letter case ignored).
    bool HaveValue(const QString& ATableName, const QString& AFieldName, const QString& AFieldValue);

    // --- rights ----------------------------------------------------------
    // What the rights say, without windows:
    // the main-menu rights rows (IfForm 1) of CurUserCode, by item name;
    // raises the database's error when they cannot be read.
    struct TMenuRight {
        QString name;
        bool allowed; // CanPop 1
    };
    QList<TMenuRight> MenuRights();
    // The trimmed names of the rights rows of CurUserCode with CanPop 0
    // under the operator's row named AParentName. When the rights cannot be
    // read raises EDatabaseError saying so.
    QSet<QString> RefusedControls(const QString& AParentName);

    // The window layer applies both to the main menu and to a form's
    // controls (ui/DmWindows.h).

    // --- stock warning and compaction -------------------------------------
    // Opens dsQryShowWarning on the goods outside their stock limits (a
    // limit of 0 is none); true when there are any.
    bool IfShowStockWarning();
    // Compacts a file account set: ADOCon and every shared record set are
    // closed, the file is copied compacted beside itself and the copy put
    // in its place by one rename, so that the old file or the complete
    // compacted one is there at every moment; ADOCon is opened again in
    // every case. False without a box when the file does not exist; on an
    // error shows it (error box) and gives false.
    bool CompressDB(const QString& sFileName);

    // The server settings dialog, shown after a failed server connection;
    // installed by the dialog's unit.
    static std::function<void()> ShowNetConfig;
    // How long the address lookup may take, in milliseconds.
    static int LookupTimeoutMs;

    // The program folder (AppPath), by the rule of core/ProgramFolder.h;
    // tests point it elsewhere.
    static QString ProgramFolder();
    static void SetProgramFolder(const QString& folder); // empty = the folder core/ProgramFolder.h chooses

private:
    // Gives the shared record sets their names, design queries and
    // calculated fields when the module is created (the member below,
    // declared after them).
    struct TRecordSetSetUp {
        explicit TRecordSetSetUp(Tdm* dm);
    };
    TRecordSetSetUp recordSetSetUp_{this};

    // The schema check, the settings and the reminders of the open account
    // set (the rest of DataModuleCreate, or CompleteAfterLogin's).
    bool openAccountSet();
    bool openedAfterLogin_ = false;

    void connectServer(TAdoConnection& con, const QString& database, const QString& defaultPort,
                       const QString& busyLabel, const QString& failure);
};

// True when an account-set name can name a file in the data folder: not
// blank, no path separator, not "." or "..", no control character.
bool IsSafeAccountSetName(const QString& name);
