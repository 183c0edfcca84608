#pragma once
// The bank journal without widgets: every reviewed movement of the bank
// and cash accounts in a period, one row per document, signed as it moves
// the account (the same six kinds, signs and exclusions as the balance
// recount, so that an account's journal over all dates adds up to its
// BankMoney).
#include "core/db/TAdoConnection.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

class TRecordSet;

// The result columns, in this order.
namespace BankJournalCol {
inline const QString BillCode = QStringLiteral("单据编号");
inline const QString Date = QStringLiteral("业务日期");
inline const QString Kind = QStringLiteral("收支类型");
inline const QString BankID = QStringLiteral("帐户编号");
inline const QString BankName = QStringLiteral("银行名称");
inline const QString BankCode = QStringLiteral("卡号");
inline const QString Note = QStringLiteral("摘要说明");
inline const QString Amount = QStringLiteral("收支金额");
QStringList All();
} // namespace BankJournalCol

// Both days included: a document dated any time on the last day is listed.
struct TBankJournalPeriod {
    QDate from;
    QDate to;
};

struct TBankJournalQuery {
    QString sql;
    TParams params;
};

// The journal of the period, of one account (ZlBank.iID) or of all: one
// text for both engines, the period and the account bound.
TBankJournalQuery BankJournalQuery(const TBankJournalPeriod& period, std::optional<int> bankId = std::nullopt);

// Closes `rs` and opens it on the journal: the amount as money, the date
// as a date. A database error reaches the caller.
void OpenBankJournal(TAdoConnection& con, TRecordSet& rs, const TBankJournalPeriod& period,
                     std::optional<int> bankId = std::nullopt);
