#pragma once
// Brings an account set made by an earlier version of the program up to the
// schema this one reads (resources/schema/schema.txt, "version N"): the
// indexes added since, and the version itself in the table SysSchema, which
// sets made before the version was kept lack. Every step leaves what exists
// as it is, so an upgrade run again, or one that another workstation
// finished meanwhile, changes nothing. The program runs it on every open
// of an account set, after the schema check.
#include "core/db/TAdoConnection.h"

#include <functional>

// The table that holds the account set's schema version (one row).
inline const QString SchemaVersionTable = QStringLiteral("SysSchema");

// The version of the account sets' schema this program reads (the line
// "version N" of resources/schema/schema.txt).
int AccountSetSchemaVersion();

// The version the account set open on `con` records; 1 for a set made
// before the version was kept.
int StoredSchemaVersion(TAdoConnection& con);

enum class TSchemaUpgrade {
    Current,   // already at this program's version (or beyond): nothing done
    Upgraded,  // brought up to it now
    ReadOnly,  // older, but the file cannot be written, or the server login
               // is not the owner of the tables: opened as it is
};

// Upgrades the account set open on `con` to AccountSetSchemaVersion(),
// in one transaction: on any failure it is rolled back, so the set stays as
// it was, and the EDatabaseError raised. On the server the upgrade of one
// database runs on one connection at a time (an advisory lock), and the
// version is read again under it. `beforeCommit` runs last inside the
// transaction (the tests make it fail).
TSchemaUpgrade UpgradeAccountSet(TAdoConnection& con, const std::function<void()>& beforeCommit = {});

// The warning for an account set open on `con` that a newer version of the
// program made (its schema version beyond this program's), naming both
// versions; "" otherwise. Such a set still opens: its upgrade leaves it.
QString NewerSchemaWarning(TAdoConnection& con);

// Records the schema's version in a new account set (its builder).
void RecordSchemaVersion(TAdoConnection& con);

// The schema version of the account set the program has open, as its
// opening left it: an older one when the upgrade could not run (a file
// that cannot be written, an operator's own server login), whose
// statements then do without what came later. This program's version
// until an opening records one (the tests' and tools' own sets are new).
int OpenAccountSetSchemaVersion();
// Records what StoredSchemaVersion reads on `con` as the open set's
// version; a set whose version cannot be read counts as the first.
void RecordOpenAccountSetSchemaVersion(TAdoConnection& con);
// Whether the open server set has the schema's index of `column`'s folded
// text in `table` (a "foldedindex"; those came with version 4).
bool OpenAccountSetHasFoldedIndex(const QString& table, const QString& column);
// Whether the open file set has the schema's indexes of `table` led by the
// year its document numbers were drawn in (a "numberyearindex"), the
// version that gave them to it being the open set's or an earlier one.
bool OpenAccountSetHasNumberYearIndex(const QString& table);
