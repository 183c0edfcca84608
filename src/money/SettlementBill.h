#pragma once
// The rules of the receipt and payment entry forms without widgets: the
// picked open documents into the line grid, the total of the lines, the
// checks before saving (those of the window and those against the stored
// documents), the save of a new or changed document, and the lines of a
// stored document read back into the grid.
//
// The grid has ten columns: 序号, the settled document's number and kind
// text, its amount, discount, amount due, amount settled before and amount
// outstanding (returns negated, as the picker lists them), the amount
// settled now and the line note. Every amount is kept exactly behind its
// cell; the total is the exact four-place sum of the lines, which the
// header stores as its GetedMoney and the display format only formats.
//
//   TPickFillResult r = FillOpenDocuments(grid, MoneyKind(mkReceipt), picked, currentRow);
//   Money total = SettlementTotal(grid);
#include "core/db/Money.h"
#include "core/db/TAdoConnection.h"
#include "documents/TradingSave.h"
#include "framework/BillInputRules.h"
#include "money/MoneyKinds.h"
#include "money/OpenDocumentQuery.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

class TBillGridData;

// The columns of the settlement grid: SettleCol (framework/BillInputRules.h).

namespace SettlementTexts {
inline const QString BlankNumber = QStringLiteral("单据编号不能为空。");
inline const QString NoHandler = QStringLiteral("请选择经手人。");
inline const QString LinesIncomplete = QStringLiteral("表格中的业务单据信息填写不完整。");
inline const QString Duplicate = QStringLiteral("表格中已存在相同业务单据信息，请重新选择。单号：");
inline const QString GridFull =
    QStringLiteral("您批量选择的信息条数已超出表格现有的空行数，部份被截断，请在下一张单中录入。");
inline const QString NotPartnersDocument =
    QStringLiteral("表格中的业务单据不是该往来单位已审核的单据，请重新选择。单号：");
} // namespace SettlementTexts

// --- picking -----------------------------------------------------------------

struct TPickFillResult {
    enum TOutcome {
        pfNothing,   // nothing picked
        pfFilled,    // every picked document placed (those of an unknown kind left out)
        pfRefused,   // a picked document stands on another row (code names it); nothing placed
        pfTruncated, // the grid ran out of empty rows; `placed` of them stand
    };
    TOutcome outcome = pfNothing;
    QString code;
    int placed = 0;
    int lastRow = -1; // the row written last
};

// Puts the picked documents into the grid, in the order given: one onto
// `currentRow`, several onto the rows whose number column is empty from the
// top. A document already on a row (numbers compared without letter case)
// refuses the whole pick; a single pick does not count its own row. A
// number whose first two letters name none of the kind's settled kinds
// leaves its row untouched. Columns 3 to 7 take the picker's amounts as
// plain decimals and column 8 the outstanding amount.
TPickFillResult FillOpenDocuments(TBillGridData& grid, const TMoneyKind& kind, const QList<TOpenDocument>& docs,
                                  int currentRow);
// The warning of the outcome; empty when there is nothing to say.
QString PickFillMessage(const TPickFillResult& r);

// --- total and checks ----------------------------------------------------------

// The exact sum of column 8 over the rows whose columns 1, 2, 5, 6, 7 and 8
// are filled (a cell that is no number counts 0).
Money SettlementTotal(const TBillGridData& grid);
// The total the form's footer shows: SettlementTotal, or none while a line
// holds an amount typed beyond what an amount may be (it would count 0 and
// the footer show a sum the lines do not hold); the footer then keeps what
// it showed, and the save's check names the line.
std::optional<Money> SettlementFooterTotal(const TBillGridData& grid);

// What the window holds besides its lines.
struct TSettlementInput {
    QString billCode;
    QString handler;
    QString account; // the account item: iID + ")" + name + ")" + number
    QString partner; // code + ")" + name
    bool advance = false;
    Money advanceBalance;
};

enum TSettlementFault { sfNone, sfNumber, sfHandler, sfAccount, sfPartner, sfAdvance, sfLines, sfDocument };

struct TSettlementCheck {
    TSettlementFault fault = sfNone;
    QString message;
    bool ok() const { return fault == sfNone; }
};

// The checks of the window in their order: number, handler, account,
// partner, the advance balance (when the option is ticked, the total may
// not exceed it) and the lines (every row with a number has columns 2 to 8
// filled, column 8 a readable amount, and there is at least one).
TSettlementCheck CheckSettlementInput(const TMoneyKind& kind, const TSettlementInput& in, const TBillGridData& grid);

// One line to store.
struct TSettlementLine {
    int sh = 0;
    QString busBillCode;
    QString billType;
    Money thisGet;
    QString note;
    Money billMoney; // column 3 as shown at entry
    Money geted;     // column 6 as shown at entry
};

// The rows whose columns 1 and 8 are filled, in grid order.
QList<TSettlementLine> SettlementLinesFromGrid(const TBillGridData& grid);

// The checks against the database: every line names a reviewed document of
// the partner `partnerCode`, of the kind its kind text says, and the lines
// naming one document settle, taken together, zero or an amount with the
// sign of its outstanding amount and not beyond it. The first fault found
// in line order. With `lock` (inside a save's transaction) the documents'
// rows are locked on the server (FOR UPDATE) in the order the review locks
// them. A database error reaches the caller.
TSettlementCheck CheckSettledDocuments(TAdoConnection& con, const TMoneyKind& kind, const QString& partnerCode,
                                       const QList<TSettlementLine>& lines, bool lock = false);

// --- save and load -------------------------------------------------------------

struct TSettlementHeader {
    QString billCode; // edits: the stored number
    QDate date;
    QString handler;
    QString account; // the account item
    QString partner; // code + ")" + name
    QString note;
    bool advance = false;
    QString operMan;
};

// Stores a new receipt or payment under a number drawn in the transaction;
// its GetedMoney is the exact sum of the lines' amounts, its account's name
// and number those of the account's row. Inside the transaction the settled
// documents are checked again (CheckSettledDocuments, their rows locked):
// a fault, or an account no longer stored, stores nothing and answers
// tsRefused with the warning. Raises EDatabaseError after rolling back.
TTradingSaveOutcome SaveNewSettlement(TAdoConnection& con, const TMoneyKind& kind, const TSettlementHeader& header,
                                      const QList<TSettlementLine>& lines);
// Stores a changed draft (refused as tsReviewed once reviewed), checked
// inside its transaction as a new one; its lines become exactly `lines`.
TTradingSaveOutcome SaveEditedSettlement(TAdoConnection& con, const TMoneyKind& kind, const TSettlementHeader& header,
                                         const QList<TSettlementLine>& lines);

// The query of a stored document's lines with the current amounts of the
// documents they settle (returns negated), ordered by SH; one text for both
// engines, the number bound as :sCode. A line whose document is gone shows
// zeros, so that an edit keeps it until the operator removes it.
struct TSettlementLinesQuery {
    QString sql;
    TParams params;
};
TSettlementLinesQuery SettlementLinesQuery(const TMoneyKind& kind, const QString& billCode);

// Reads the stored lines into the grid (emptied first): 序号 = SH, the
// amounts in the money format `moneyFormat`; the rows after the last line
// numbered on from its SH + 1. Returns the number of lines read.
int LoadSettlementLines(TAdoConnection& con, const TMoneyKind& kind, const QString& billCode, TBillGridData& grid,
                        const QString& moneyFormat);
