#pragma once
// Storing a goods document (the trading kinds: purchase, purchase return,
// sale, sales return; the stock kinds: other stock-in, other stock-out,
// stocktaking) without widgets: the header and its lines in one
// transaction on the given connection. One routine over the kind's columns
// does it for every kind; the trading and stock saves only put their
// values into those columns.
//
// A new document draws its number inside the transaction; when the unique
// key refuses it because another workstation stored the same number in the
// meantime, the whole store is rolled back and run again with the next
// number, so two documents never share a number or each other's lines.
//
// A changed draft is stored only while it is still unreviewed in the
// database (checked by the update of its header, inside the transaction);
// its stored lines are replaced by the window's lines in the same
// transaction, so a line deleted, emptied or cleared in the window is no
// longer stored (and no review moves it).
//
// Each store takes the same few statements whatever its number of lines:
// the lines go in with one multi-row insert.
#include "core/db/Money.h"
#include "core/db/TAdoConnection.h"
#include "documents/TradingKinds.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <utility>

class TBillGridData;

struct TTradingHeader {
    QString billCode;   // edits: the stored number; new documents: the proposal
    QDate date;
    QString handler;    // the kind's handler column (JhMan ...)
    QString unitCode, theUnit, unitAddr, unitPhone, unitMan;
    QString moneyType;
    QString dBillCode;
    Money billMoney;    // as displayed
    Money billQty;      // as displayed
    Money notGetMoney;  // the discount on the whole document
    QString note;       // the kind's note column (JhNote ...)
    QString fpCode;
    QString operMan;
};

struct TTradingLine {
    int sh = 0;
    QString spCode, spName, spColor, spKg, spDw;
    Money qty, price, jk, jkPrice, money;
    QString note;
};

// The lines of a trading grid to store: every row whose code and amount are
// filled, in grid order, with the exact values behind the cells.
QList<TTradingLine> TradingLinesFromGrid(const TBillGridData& grid);

enum TTradingSaveResult {
    tsSaved,
    tsReviewed, // an edit found the document reviewed in the meantime: nothing stored
    tsMissing,  // an edit found no stored document with that number: nothing stored
    tsRefused,  // the check inside the save refused the document (refusal says why): nothing stored
};

struct TTradingSaveOutcome {
    TTradingSaveResult result = tsSaved;
    QString billCode; // the number stored under
    QString refusal;  // tsRefused: the warning to show
};

// Stores a new document under a freshly drawn number (header.billCode is
// ignored); GetedMoney 0, unreviewed, InputDate and LastDate now. Raises
// EDatabaseError after rolling back.
TTradingSaveOutcome SaveNewTradingBill(TAdoConnection& con, const TTradingKind& kind, const TTradingHeader& header,
                                       const QList<TTradingLine>& lines);

// Stores a changed draft: the header's columns (not its number, input date,
// review state, settled amount), and `lines` as its only lines, each under
// its SH; every other stored line of the document is deleted (`deletedSH`,
// the lines the window deleted, are among them and need not be named).
// Raises EDatabaseError after rolling back.
TTradingSaveOutcome SaveEditedTradingBill(TAdoConnection& con, const TTradingKind& kind, const TTradingHeader& header,
                                          const QList<TTradingLine>& lines, const QList<int>& deletedSH);

// --- the routine over a kind's columns -------------------------------------

// A document as values of its kind's columns. The column names come from
// the kind's descriptor, never from the operator.
struct TBillColumns {
    // Header columns of every save, besides BillCode, IsSH, OperMan,
    // InputDate and LastDate, which the routine writes.
    QList<std::pair<QString, QVariant>> header;
    // Header columns written only when the document is new (GetedMoney 0 ...).
    QList<std::pair<QString, QVariant>> newOnly;
    // The line columns after BillCode and SH; each line its SH and one value
    // per column, in that order.
    QStringList lineColumns;
    struct Line {
        int sh = 0;
        QVariantList values;
    };
    QList<Line> lines;
};

// Where a kind's documents are stored: the header and line tables and the
// number prefix ("JH.", "SK." ...). Goods and money kinds alike.
struct TBillTables {
    QString headerTable;
    QString lineTable;
    QString numberPrefix;
};
inline TBillTables BillTablesOf(const TTradingKind& kind)
{
    return {kind.headerTable, kind.lineTable, kind.numberPrefix};
}

// A step of a save that runs inside its transaction before the header is
// written (an edit: after its header row was found unreviewed and locked):
// it reads, and on the server locks, the rows the document names, may
// complete the document's columns from them, and returns the warning that
// refuses the save, or an empty text. A refusal rolls the save back and
// answers tsRefused.
using TSaveCheck = std::function<QString(TBillColumns& bill)>;

// Stores a new document under a number drawn inside the transaction, again
// under the next one while the unique key refuses it; unreviewed, OperMan
// `operMan`, InputDate and LastDate now. Raises EDatabaseError after
// rolling back.
TTradingSaveOutcome SaveNewBill(TAdoConnection& con, const TBillTables& tables, const TBillColumns& bill,
                                const QString& operMan, const TSaveCheck& check = {});
inline TTradingSaveOutcome SaveNewBill(TAdoConnection& con, const TTradingKind& kind, const TBillColumns& bill,
                                       const QString& operMan)
{
    return SaveNewBill(con, BillTablesOf(kind), bill, operMan);
}
// Stores a changed draft `billCode`: its header columns, OperMan and
// LastDate, only while it is stored unreviewed; its lines become exactly
// `bill.lines`. Raises EDatabaseError after rolling back.
TTradingSaveOutcome SaveEditedBill(TAdoConnection& con, const TBillTables& tables, const QString& billCode,
                                   const TBillColumns& bill, const QString& operMan, const TSaveCheck& check = {});
inline TTradingSaveOutcome SaveEditedBill(TAdoConnection& con, const TTradingKind& kind, const QString& billCode,
                                          const TBillColumns& bill, const QString& operMan)
{
    return SaveEditedBill(con, BillTablesOf(kind), billCode, bill, operMan);
}

// --- the stock kinds ---------------------------------------------------------

struct TStockHeader {
    QString billCode;  // edits: the stored number
    QDate date;
    QString handler;   // RKMan, CKMan, PDMan
    QString note;      // RKNote ... (摘要说明)
    QString remark;    // RKRemark ... (入库说明, 出库说明, 盘点说明)
    QString inOutType; // stock-in and stock-out
    Money billMoney;   // as displayed (not stocktaking)
    Money billQty;     // as displayed (not stocktaking)
    QString operMan;
};

struct TStockLine {
    int sh = 0;
    QString spCode, spName, spColor, spKg, spDw;
    Money qty;         // stock-in, stock-out: SpQty; stocktaking: the difference SpQty
    Money price, money; // stock-in, stock-out
    Money pdQty, sysQty; // stocktaking: counted and book
    QString note;
};

// The lines of a stock grid to store, with the exact values behind the
// cells: stock-in and stock-out every row whose code and quantity are
// filled, stocktaking every row whose code and difference are filled.
QList<TStockLine> StockLinesFromGrid(const TTradingKind& kind, const TBillGridData& grid);
TTradingSaveOutcome SaveNewStockBill(TAdoConnection& con, const TTradingKind& kind, const TStockHeader& header,
                                     const QList<TStockLine>& lines);
TTradingSaveOutcome SaveEditedStockBill(TAdoConnection& con, const TTradingKind& kind, const TStockHeader& header,
                                        const QList<TStockLine>& lines);
// Stores a new stock document as reviewed by `reviewer` (SHMan), inside the
// caller's open transaction, under the next number drawn there
// (Tdm::DrawBillCode: the kind's day is held until that transaction ends);
// returns the number. It records stock that is already on hand, so no stock
// moves. Raises EDatabaseError; the caller rolls back.
QString StoreReviewedStockBill(TAdoConnection& con, const TTradingKind& kind, const TStockHeader& header,
                               const QList<TStockLine>& lines, const QString& reviewer);

// The warning of a store that stored nothing (an edit of a document
// reviewed or deleted meanwhile, a refusal of the check inside the save);
// empty when the document was stored.
QString SaveRefusalText(const TTradingSaveOutcome& outcome);
// The warning of an edit refused because the document was reviewed meanwhile.
QString EditReviewedMessage();
// The warning of an edit whose document no longer exists.
QString EditMissingMessage();
