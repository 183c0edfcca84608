#pragma once
// Bank and cash accounts (ZlBank) without widgets: the stores of the
// account editor and the delete checks of the account list. The record set
// given is the one the list shows (Tdm::dsQryBank); after a store it holds
// the row as the database keeps it.
//
// The balance BankMoney belongs to the money documents' reviews and the
// bank recount: these stores never change it, and a new account starts
// with 0, so that its balance (BankMoney + BankInitMoney) is its opening
// balance.
#include "core/db/Money.h"
#include "core/db/TAdoConnection.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class TRecordSet;
struct TBillColumns;

struct TBankInput {
    QString BankName;
    QString BankCode;
    QString BankMan;
    QString BankInitMoney; // the opening balance as typed; blank is 0
    QString BankAddr;
    QString BankNote;
};

// The opening balance of the typed text: blank is 0; a text that is not a
// number raises EConvertError with the message to show.
Money BankOpeningBalance(const QString& text);

// Stores a new account (texts trimmed; operator, creation and change
// moments; BankMoney 0); when `rs` is open the new row is appended to it
// and becomes current. Returns the new iID. Raises EDatabaseError or
// EConvertError, storing nothing.
int AddBankAccount(TAdoConnection& con, TRecordSet* rs, const TBankInput& in, const QString& operMan);

// Updates the current account of `rs` (texts trimmed, operator, change
// moment); BankMoney and InputDate keep their values. Raises EDatabaseError
// (also with no current row) or EConvertError.
void EditBankAccount(TAdoConnection& con, TRecordSet& rs, const TBankInput& in, const QString& operMan);

// True while a document names the account: other income, other expense,
// payments, receipts (in this order) and advance receipts and payments.
bool BankAccountInUse(TAdoConnection& con, int iID);
// The refusal shown for an account in use.
inline QString BankAccountInUseText()
{
    return QStringLiteral("该银行帐户已经开始在使用，不能删除，如不使用本帐户请修改为停止状态。");
}

// Deletes the current account of `rs` from the table and the record set.
// Raises EDatabaseError (also with no current row).
void DeleteBankAccount(TAdoConnection& con, TRecordSet& rs);

// The account text of a stored account: iID + ")" + name + ")" + code;
// empty without an iID.
QString BankAccountText(const QVariant& id, const QString& name, const QString& code);
// Every account, in the order the database returns them, as account texts.
// Raises EDatabaseError.
QStringList BankAccountItems(TAdoConnection& con);

// Inside a money document's save: reads the account that the document's
// BankID column names and puts its stored name and number into the
// BankName and BankCode columns, so that the document copies the account
// row, never the text a list shows. Returns the refusal text when the
// column names no stored account, else an empty text. Raises
// EDatabaseError.
QString TakeStoredAccount(TAdoConnection& con, TBillColumns& bill);
