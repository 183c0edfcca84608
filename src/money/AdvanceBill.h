#pragma once
// The advance receipt and payment document without widgets: the checks
// before a save in their order, the document stored new (under a number
// drawn inside the save's transaction) or changed, the delete, and the
// stored row read back as the window shows it.
//
// A save and a delete are each one statement: the store of a changed draft
// and the delete touch the row only while it is stored unreviewed, and the
// account's number and name are copied from the account row itself, so a
// document never names an account that does not exist.
//
//   TAdvanceCheck c = CheckAdvance(input);
//   if (!c.ok()) ShowWarning(c.message);
//   TAdvanceSave r = SaveAdvance(con, 1, input, CurUserName, true);
#include "core/db/Money.h"
#include "core/db/TAdoConnection.h"

#include <QDate>
#include <QString>

// The document as the window holds it.
struct TAdvanceInput {
    QString billCode; // edits: the stored number; new documents: ignored
    QDate date;
    QString account; // iID + ")" + BankName + ")" + BankCode
    QString partner; // CusCode + ")" + CusName
    QString amount;  // as typed
    QString handler;
    QString note;
};

struct TAdvanceCheck {
    enum TFault { acOk, acNumber, acAccount, acHandler, acBlankAmount, acBadAmount, acPartner };
    TFault fault = acOk;
    QString message;
    Money amount; // the amount read, when ok
    bool ok() const { return fault == acOk; }
};

// The checks in this order: number (only when `isNew` is false: a new
// document's number is drawn by the save), account, handler, amount not
// blank, amount a number other than 0 (negative passes), partner.
TAdvanceCheck CheckAdvance(const TAdvanceInput& in, bool isNew);

enum TAdvanceSaveResult {
    asSaved,
    asReviewed,  // an edit found the document reviewed: nothing stored
    asMissing,   // an edit or a delete found no such document: nothing stored
    asNoAccount, // the account is not stored: nothing stored
};

struct TAdvanceSave {
    TAdvanceSaveResult result = asSaved;
    QString billCode; // the number stored under
};

// The refusal text of a result other than asSaved.
QString AdvanceSaveText(TAdvanceSaveResult r);

// Stores the window's document of `billType` (1, 2), which must have passed
// CheckAdvance: a new one unreviewed under the next number of its kind
// (drawn inside the save's transaction, drawn again on a clash), or the
// changed draft `in.billCode`, its state kept. SHMan and OperMan become
// `operMan`. Raises EDatabaseError.
TAdvanceSave SaveAdvance(TAdoConnection& con, int billType, const TAdvanceInput& in, const QString& operMan,
                         bool isNew);

// Deletes the draft `billCode` of `billType`: asSaved when deleted,
// asReviewed when it is stored reviewed, asMissing without it. Raises
// EDatabaseError.
TAdvanceSaveResult DeleteAdvance(TAdoConnection& con, int billType, const QString& billCode);

struct TStoredAdvance {
    TAdvanceInput input; // amount as a plain decimal text
    bool reviewed = false;
};
// The stored document `billCode` of `billType`, or false without it.
// Raises EDatabaseError.
bool LoadAdvance(TAdoConnection& con, int billType, const QString& billCode, TStoredAdvance& out);
