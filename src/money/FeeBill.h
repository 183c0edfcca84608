#pragma once
// The rules of the other income and expense entry forms without widgets,
// over the cells of the line grid (TBillGridData): which rows are lines,
// the exact total, the checks before a save in their order, a picked fee
// item put into the grid, the document stored new or changed, the stored
// document read back into a grid, and the account list.
//
// A row is a line when both its fee item and its amount are filled; other
// rows are not totalled, not stored, and checked only for a fee without a
// readable amount. The document's BillMoney is the exact sum of its stored
// lines; the display format only formats what the window shows.
//
//   TFeeCheck c = CheckFeeBill(kind, header, edtMoney->text(), grid);
//   if (!c.ok()) ShowWarning(c.message);
//   TTradingSaveOutcome r = SaveFeeBill(con, kind, header, grid, true);
#include "core/db/Money.h"
#include "core/db/TAdoConnection.h"
#include "documents/TradingSave.h"
#include "framework/BillInputRules.h"
#include "money/BankRules.h"
#include "money/MoneyKinds.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class TBillGridData;
class TRecordSet;

// The columns of the fee grid: FeeCol (framework/BillInputRules.h).

namespace FeeTexts {
inline const QString BlankHandler = QStringLiteral("请选择经手人。");
inline const QString BlankTotal = QStringLiteral("本次发生的单据金额不能为空。");
inline const QString ZeroTotal = QStringLiteral("本次发生的单据金额为0,请正确填写。");
inline const QString LinesIncomplete = QStringLiteral("表格中的费用项目资料填写不完整。");
inline const QString SameFee = QStringLiteral("表格中已存在相同的行信息，请重新选择。");
} // namespace FeeTexts

// True when the row's fee item and amount are both filled (trimmed).
bool IsFeeLine(const TBillGridData& g, int row);

struct TFeeLine {
    int sh = 0; // the row's label
    QString feeName;
    Money money;
    QString note;
};

// The lines of the grid from the top, trimmed, with the exact amounts (an
// unreadable amount reads 0: CheckFeeBill refuses it before a save).
QList<TFeeLine> FeeLinesFromGrid(const TBillGridData& g);
// The exact sum of the lines' amounts, an unreadable one counting 0.
// Raises std::overflow_error beyond the range of amounts.
Money FeeTotal(const TBillGridData& g);

// The header of a document as the window holds it.
struct TFeeHeader {
    QString billCode; // edits: the stored number; new documents: the proposal
    QDate date;
    QString handler;
    QString account; // iID + ")" + BankName + ")" + BankCode
    QString note;    // 摘要说明
    QString remark;  // 收入说明 / 支出说明
    QString operMan;
};

struct TFeeCheck {
    enum TFault { fcOk, fcNumber, fcHandler, fcAccount, fcBlankTotal, fcZeroTotal, fcLines };
    TFault fault = fcOk;
    QString message;
    bool ok() const { return fault == fcOk; }
};

// The checks before a save, in this order: number, handler, account (the
// kind's text), the shown total `totalText` not blank, the lines' total
// not 0 (a negative total passes), and from the top no row with a fee item
// whose amount is blank or no number, and at least one line.
TFeeCheck CheckFeeBill(const TMoneyKind& kind, const TFeeHeader& h, const QString& totalText,
                       const TBillGridData& g);

enum TFeeFill {
    ffPlaced,  // the fee item stands in the row's fee cell
    ffNothing, // no name given
    ffSameFee, // a row holds it already (the row itself too): nothing changed
    ffGone,    // no fee item of that name is stored: nothing changed, nothing said
};
// Puts the fee item `name` (trimmed) into the fee cell of `row`, replacing
// what stood there, as ZlFeeClass stores its name. Raises EDatabaseError.
TFeeFill FillFeeToGrid(TAdoConnection& con, TBillGridData& g, int row, const QString& name);

// The document's columns: dDate, the kind's handler, note and remark,
// BillMoney (the exact sum of `lines`), BankID (the iID the account item
// begins with), and BankName and BankCode empty for the save to copy from
// the account's row (TakeStoredAccount); the lines' FeeName, FeeMoney,
// FeeNote under their SH.
TBillColumns FeeBillColumns(const TMoneyKind& kind, const TFeeHeader& h, const QList<TFeeLine>& lines);
// Stores the window's document: a new one under a freshly drawn number, a
// changed draft only while it is stored unreviewed (tsReviewed, tsMissing:
// nothing stored), its lines becoming exactly the grid's; the account's
// name and number as its row holds them (tsRefused when no account has the
// iID). Raises EDatabaseError after rolling back.
TTradingSaveOutcome SaveFeeBill(TAdoConnection& con, const TMoneyKind& kind, const TFeeHeader& h,
                                const TBillGridData& g, bool isNew);

// A stored header (row `row` of `rs`, a record set over the kind's header
// table) as the window shows it.
struct TStoredFeeBill {
    TFeeHeader header;
    Money total;
    bool reviewed = false;
};
TStoredFeeBill FeeBillAt(const TMoneyKind& kind, const TRecordSet& rs, int row);
// Reads the stored lines of `billCode` into the grid, emptied first, in
// the order of their SH: label, fee item, amount (kept exactly, shown in
// `moneyFormat`), note; the rows after the last line are labelled on from
// its SH + 1 (from 1 without lines). Raises EDatabaseError.
void LoadFeeLines(TAdoConnection& con, const TMoneyKind& kind, const QString& billCode, TBillGridData& g,
                  const QString& moneyFormat);

