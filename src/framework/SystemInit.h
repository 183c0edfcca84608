#pragma once
// Emptying chosen tables of the open account set, to start the books
// afresh: the 23 clear actions of the system initialisation in list order.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TAdoConnection;

struct TClearAction {
    QString table;       // the table the row names
    QString description; // "清空商品品牌表" ...
};

// The actions in list order.
const QList<TClearAction>& ClearActions();

// Runs one action on `con`: "清空库存表" sets stock, cost price and cost
// quantity of every goods record to 0; every other action deletes all rows
// of its table, and for a document kind the rows of its line table (the
// table's name + "_2") with them, in one transaction (the caller's when
// one is open), so that no lines
// outlive their header. Where the server holds the rights
// (core/ServerRights.h) the deletes run through the server's function for
// the initialisation, which only the holder of its right may call and
// which clears reviewed documents as well. Raises EDatabaseError; a failed
// action changes nothing.
void RunClearAction(TAdoConnection& con, const TClearAction& action);

// The initialisation: runs `actions` in their order and then writes the
// kept stock down (RecordKeptStock), all in one transaction, so that a
// run cut short (killed, a full disk, 取消) leaves the account set as it
// was: never documents cleared with their stock not written down. An
// action that fails is taken back by itself and the others go on; its
// error is in `failures`. `steps` are told where the run is (the form
// shows it; `before` may raise ECancelled, which rolls everything back).
// Raises EDatabaseError (or ECancelled) after rolling back.
struct TInitSteps {
    std::function<void(int index)> before;
    std::function<void(int index)> done;
    std::function<void()> recording;    // before the kept stock is written down
    std::function<void()> beforeCommit; // the tests make it fail
};
struct TInitFailure {
    int index;
    QString message;
    QString nativeCode; // the engine's code of the error
};
struct TInitOutcome {
    int cleared = 0;
    QList<TInitFailure> failures;
    QStringList opening; // the numbers of the opening documents written
};
TInitOutcome RunSystemInit(TAdoConnection& con, const QList<TClearAction>& actions, const QString& operMan,
                           const TInitSteps& steps = {});

// The action that empties the stock figures ("清空库存表").
inline const QString kClearStockAction = QStringLiteral("清空库存表");

// Stock on hand that the initialisation keeps while it clears documents
// would be held by no document, and the next stock recount would take it
// away. The goods documents register the recorder that writes it down as
// reviewed opening documents (documents/StockRecount.h); it is given the
// tables cleared and decides whether any of them held stock documents, and
// returns the numbers of the documents it wrote. Raises EDatabaseError.
using TKeptStockRecorder =
    std::function<QStringList(TAdoConnection& con, const QStringList& clearedTables, const QString& operMan)>;
void RegisterKeptStockRecorder(TKeptStockRecorder recorder);

// After a run of clear actions: unless the stock figures were emptied
// (kClearStockAction among `cleared`), the registered recorder writes the
// kept stock down. Returns the numbers of the documents written; none when
// nothing was to be written or no recorder is registered.
QStringList RecordKeptStock(TAdoConnection& con, const QList<TClearAction>& cleared, const QString& operMan);
