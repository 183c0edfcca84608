#pragma once
// Fee items (ZlFeeClass: ID, FeeName, OperMan, InputDate) without widgets:
// the stores of the fee editor and the checks of the fee list. The record
// set given is the one the list shows (Tdm::dsQryFeeClass); after a store
// it holds the row as the database keeps it.
#include "core/db/TAdoConnection.h"

#include <QString>

class TRecordSet;

// Stores a new fee item with the trimmed name, the trimmed operator and the
// moment of creation; when `rs` is open the new row is appended to it and
// becomes current. Returns the new ID. Raises EDatabaseError.
int AddFeeItem(TAdoConnection& con, TRecordSet* rs, const QString& name, const QString& operMan);

// Renames the current fee item of `rs` (trimmed) and records the operator;
// InputDate keeps its value. Raises EDatabaseError (also with no current row).
void EditFeeItem(TAdoConnection& con, TRecordSet& rs, const QString& name, const QString& operMan);

// Deletes the current fee item of `rs` from the table and the record set.
// Documents that name it keep their lines: they hold the name, not a key.
// Raises EDatabaseError (also with no current row).
void DeleteFeeItem(TAdoConnection& con, TRecordSet& rs);
