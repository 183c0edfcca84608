#pragma once
// The open documents a receipt or a payment may settle, without widgets:
// the query behind the document picker of the receipt and payment forms
// and the rows it hands back.
//
// For one partner it lists every reviewed document with an amount still
// outstanding: for a receipt ("OUT") the sales, the sales returns and the
// opening receivable; for a payment ("IN") the purchases, the purchase
// returns and the opening payable. Returns are stored with positive
// amounts and listed negated, so that a return lowers what is owed. An
// empty amount counts as 0 everywhere, also in the comparison that leaves
// out what is fully settled.
#include "core/db/Money.h"
#include "core/db/TAdoConnection.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class TRecordSet;

// The result columns, the same for every kind of row, in this order.
// The SQL terms of a document's amounts that the open-document query and
// the ledgers read: the document's amount, the discount given at its
// settlement, and what was settled.
namespace DocAmount {
inline const QString Bill = QStringLiteral("COALESCE(BillMoney, 0)");
inline const QString Discount = QStringLiteral("COALESCE(NotGetMoney, 0)");
inline const QString Settled = QStringLiteral("COALESCE(GetedMoney, 0)");
} // namespace DocAmount

namespace OpenDocCol {
inline const QString BillCode = QStringLiteral("单据编号");
inline const QString Date = QStringLiteral("业务日期");
inline const QString UnitCode = QStringLiteral("往来单位简码");
inline const QString Unit = QStringLiteral("往来单位");
inline const QString Handler = QStringLiteral("经手人");
inline const QString BillMoney = QStringLiteral("单据金额");
inline const QString Discount = QStringLiteral("优惠金额");
inline const QString Due = QStringLiteral("应收应付");
inline const QString Settled = QStringLiteral("已结金额");
inline const QString Outstanding = QStringLiteral("未结金额");
inline const QString Note = QStringLiteral("备注");
QStringList All();
} // namespace OpenDocCol

// The period the picker narrows the list to: both days included.
struct TOpenDocPeriod {
    QDate from;
    QDate to;
};

struct TOpenDocRequest {
    QString type;        // "OUT" receipt, "IN" payment, letter case ignored; anything else lists nothing
    QString partnerCode; // ZlCustom.CusCode, the documents' UnitCode
    std::optional<TOpenDocPeriod> period;
};

struct TOpenDocQuery {
    QString sql; // empty for a type that lists nothing
    TParams params;
    bool IsEmpty() const { return sql.isEmpty(); }
};

// The query of the request: one text for both engines, every value bound.
TOpenDocQuery BuildOpenDocumentQuery(const TOpenDocRequest& request);

// Closes `rs` and, unless the type lists nothing, opens it on the query of
// the request: the amount columns as money, the date as a date. A database
// error reaches the caller.
void OpenOpenDocuments(TAdoConnection& con, TRecordSet& rs, const TOpenDocRequest& request);

// One listed document, as the calling form takes it.
struct TOpenDocument {
    QString billCode;
    QDate date;
    QString unitCode;
    QString unit;
    QString handler;
    Money billMoney;
    Money discount;
    Money due;
    Money settled;
    Money outstanding;
    QString note;
};

// The document on a row (0-based) of a record set opened by OpenOpenDocuments.
TOpenDocument OpenDocumentAt(const TRecordSet& rs, int row);
