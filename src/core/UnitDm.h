#pragma once
// The data module: the connection to the open account set through which the
// whole program reaches it, the connection to the server's list of account
// sets, and the shared services.
#include "core/db/TAdoConnection.h"

#include <QObject>
#include <QString>
#include <functional>

class DataGrid;

// Footer kinds of a grid column.
enum TFooterValueType { fvtNon, fvtSum, fvtCount, fvtAvg, fvtStaticText };

class Tdm : public QObject {
    Q_OBJECT
public:
    explicit Tdm(QObject* parent = nullptr);
    ~Tdm() override;

    TAdoConnection ADOCon;       // the open account set
    TAdoConnection ADOMutilCon;  // the server's list of account sets (server only)

    // Creation: sets AppPath and HelpFile, connects by gDBType, loads the
    // settings and the company record and, unless gSysTip is set, the
    // reminder counts. On a failed connection shows the error (and on the
    // server the server settings dialog) and returns false: the program ends.
    bool DataModuleCreate();

    void ConnToAccess();     // throws EDatabaseError with the text to show
    void ConnToMSSQL2000();  // throws EDatabaseError with the text to show
    void ConnToMutil();      // throws EDatabaseError with the text to show
    void SetDBTimeOut();
    void InitVar();
    QString GetIME();
    void GetSysTip();

    // Grid layouts and footers (the grid's own file: UnitDmGrid.cpp).
    // Layout file AppPath + "GridDB/" + AFileName + ".db", section "DBGridParams".
    void GetDBGridCol(const QString& AFileName, DataGrid* AGrid);
    void SaveDBGridCol(const QString& AFileName, DataGrid* AGrid);
    void DBGridEhSum(DataGrid* gdGrid, const QString& AstrFieldNameList, TFooterValueType FvtType);

    // The server settings dialog, shown after a failed server connection;
    // installed by the dialog's unit.
    static std::function<void()> ShowNetConfig;
    // How long the address lookup may take, in milliseconds.
    static int LookupTimeoutMs;

    // The folder the program file lies in; tests point it elsewhere.
    static QString ProgramFolder();
    static void SetProgramFolder(const QString& folder); // empty = the program file's folder

private:
    void connectServer(TAdoConnection& con, const QString& database, const QString& defaultPort,
                       const QString& busyLabel, const QString& failure);
};

// True when an account-set name can name a file in the data folder: not
// blank, no path separator, not "." or "..", no control character.
bool IsSafeAccountSetName(const QString& name);
