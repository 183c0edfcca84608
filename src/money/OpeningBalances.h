#pragma once
// Opening receivables and payables (ZlInitMoney) without widgets: the two
// kinds as data, the checks of the editor, and the stores of the editor and
// the lists.
//
// A balance is stored reviewed at once and settled by receipts (payables:
// payments), which raise its GetedMoney. A partner has at most one opening
// balance of either kind: the add and the edit test it inside their own
// transaction after locking the partner's ZlCustom row, so that two
// workstations cannot both give one partner a balance. A balance that a
// receipt or payment line names (a draft's line too) can be neither edited
// nor deleted; the edit and the delete test that in the same statement that
// changes the row.
#include "core/db/Money.h"
#include "core/db/TAdoConnection.h"

#include <QDate>
#include <QString>

class TRecordSet;

struct TOpeningKind {
    int billType;         // ZlInitMoney.BillType: 1 receivable, 2 payable
    QString prefix;       // number prefix "YS." / "YF."
    QString rightsKey;    // "mmYsInit" / "mmYfInit"
    QString caption;      // the list page's caption
    QString pageName;     // the list page's object name (its stored layout)
    QString moneyTitle;   // BillMoney column title
    QString settledTitle; // GetedMoney column title
    QString lineTable;    // the settling lines: "SXSK_2" / "JHFK_2"
    QString editRefused;  // refusal while a line names the balance
    QString deleteRefused;
};

// The kind of BillType 1 or 2; any other value gives the receivable kind.
const TOpeningKind& OpeningKind(int billType);

// The editor's fields as typed.
struct TOpeningInput {
    QString billCode; // the number shown (adding: replaced by the one drawn at the save)
    QDate date;
    QString partner;  // code + ")" + name
    QString handler;
    QString amount;
    QString note;
};

enum TOpeningField { ofNone, ofCode, ofUnit, ofMan, ofMoney };

struct TOpeningCheck {
    QString message; // the warning to show; "" when the save may go on
    TOpeningField field = ofNone;
    bool ok() const { return message.isEmpty(); }
};

// The editor's checks in their order: number, partner, handler, amount
// blank, then an amount that is not a number greater than 0.
TOpeningCheck CheckOpeningBalance(const TOpeningInput& in);

enum TOpeningResult {
    orStored,
    orPartnerTaken,   // the partner already has an opening balance
    orPartnerMissing, // no partner has the code
    orSettled,        // a receipt or payment line names the balance
    orMissing,        // no balance of the kind has the number
};

struct TOpeningOutcome {
    TOpeningResult result = orStored;
    QString billCode;
};

// The warning of a refused store; "" for orStored. `deleting` selects the
// delete refusal for orSettled.
QString OpeningRefusalText(const TOpeningKind& k, TOpeningResult r, bool deleting = false);

// Stores a new balance under a number drawn inside the save's transaction
// (the typed number is not used): reviewed, GetedMoney 0, SHMan and
// OperMan the operator, InputDate and LastDate now. When `rs` is open the
// stored row is appended to it and becomes current. Raises EDatabaseError
// or EConvertError (an amount the checks refuse), storing nothing.
TOpeningOutcome AddOpeningBalance(TAdoConnection& con, const TOpeningKind& k, const TOpeningInput& in,
                                  const QString& operMan, TRecordSet* rs = nullptr);
// Rewrites the balance `in.billCode`; InputDate and GetedMoney keep their
// values. When `rs` is open its row is read again.
TOpeningOutcome EditOpeningBalance(TAdoConnection& con, const TOpeningKind& k, const TOpeningInput& in,
                                   const QString& operMan, TRecordSet* rs = nullptr);
// Deletes the balance; when `rs` is open its row goes from it too.
TOpeningOutcome DeleteOpeningBalance(TAdoConnection& con, const TOpeningKind& k, const QString& billCode,
                                     TRecordSet* rs = nullptr);

// True while a receipt (payables: payment) line names the balance, whether
// its document is reviewed or not.
bool HasSettlementLine(TAdoConnection& con, const TOpeningKind& k, const QString& billCode);
