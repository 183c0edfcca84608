#pragma once
// Partner records (customers, suppliers, other parties; table ZlCustom)
// without widgets: what the editor stores, the checks before a save, the
// change of a partner code through every document and balance that names
// it, the checks before a delete, the list's kinds and the pinyin rebuild.
#include "core/db/Money.h"
#include "core/db/TAdoConnection.h"

#include <QString>
#include <QStringList>

// The three kinds of partner as ZlCustom.CusType stores them.
inline const QString kCusTypeCustomer = QStringLiteral("客户");
inline const QString kCusTypeSupplier = QStringLiteral("供应商");
inline const QString kCusTypeOther = QStringLiteral("其它");
// The states of a partner.
inline const QString kCusStateOn = QStringLiteral("启用");
inline const QString kCusStateOff = QStringLiteral("停用");

// What the editor stores: its inputs, trimmed when they are taken.
struct TPartnerInput {
    QString code, name, state, discount;
    QString man, phone, fax, addr, email, url, bank, accNo, taxNo, note;
    QString type;   // kCusTypeCustomer, kCusTypeSupplier or kCusTypeOther
    QString imCode;
};

// The first fault of the inputs before a save, in the editor's order.
struct TPartnerCheck {
    enum TField { fNone, fCode, fName, fState };
    TField field = fNone;
    QString message;           // the warning to show; "" when the inputs pass
    bool ok() const { return field == fNone; }
};

// The checks of the editor that need no widget: code, name and state given,
// a code that can travel in a picked text, and (testUnique: adding a typed
// code, not an automatic one, which the save draws again) a code that no
// partner has yet. The disable question and the blank discount ("1") are
// the editor's own steps.
TPartnerCheck CheckPartnerInput(TAdoConnection& con, const TPartnerInput& in, bool testUnique);

// The discount as stored: a blank text is 1; a text that is no number
// raises EConvertError.
Money PartnerDiscount(const QString& text);

// Stores a new partner (advance balances 0, input and change dates now,
// the operator CurUserName) or the edited partner of `in.code` (its
// input date and advance balances kept). Raises EDatabaseError or
// EConvertError; nothing is stored then. An edit of a partner that is no
// longer stored (another workstation deleted it) raises EDatabaseError.
void InsertPartner(TAdoConnection& con, const TPartnerInput& in);
void UpdatePartner(TAdoConnection& con, const TPartnerInput& in);

// The SELECT that reads one partner by its code (:sCode), for re-reading a
// saved row into the list's record set.
QString PartnerRowSql();

// True when a partner has this (trimmed) code.
bool PartnerCodeExists(TAdoConnection& con, const QString& code);

// The columns that carry a partner code, in the order the change rewrites
// them: the six document headers, advance documents, opening balances and
// the partner itself.
struct TCodeColumn {
    QString table;
    QString column;
};
const QList<TCodeColumn>& PartnerCodeColumns();

// Rewrites the partner code `oldCode` to `newCode` in every column of
// PartnerCodeColumns in one transaction of `con`: all or nothing. Raises
// EDatabaseError after rolling back, also when no partner has the old code
// (so documents never move to a code that names no partner).
void ChangePartnerCode(TAdoConnection& con, const QString& oldCode, const QString& newCode);

// The refusal of a delete: "" when no document, opening balance or
// advance document names the partner, else the warning to show.
QString PartnerDeleteRefusal(TAdoConnection& con, const QString& code);
// Raises EDatabaseError when no partner has the code (deleted meanwhile).
void DeletePartner(TAdoConnection& con, const QString& code);

// The list's type tree: the condition a node gives the list
// (" WHERE CusType = '客户'" ...), "" for the root and any other node.
QString PartnerKindWhere(const QString& nodeText);
// The tree's nodes in order: the root, then its three children.
QStringList PartnerKindNodes();

// The pinyin rebuild of the listed partners: for each (code, name) pair
// the stored IMCode becomes StoredIMCode of the name; the walk stops at the
// first error (EDatabaseError), what was rewritten stays.
struct TCodeName {
    QString code;
    QString name;
};
void RebuildPartnerIMCodes(TAdoConnection& con, const QList<TCodeName>& rows);
