#pragma once
// The account sets of an installation as the account-set manager keeps
// them: on the file engine the list MultiDBTable in data/MultiDB.MDB, one
// file data/<name>.MDB per account set (a copy of the template
// data/qvSale.MDB); on the server the list in its database MutilDB, all
// rows or those of one customer key (hosted server).
//
// Account-set passwords are kept in the stored form of core/PasswordHash.h;
// a plain value in the list still compares (letter case ignored). The
// password guards deleting the account set and changing the password only.
//
// The file engine's list has no database password of its own: SQLite files
// have no counterpart of one.
#include "core/db/TAdoConnection.h"

#include <QList>
#include <QString>
#include <optional>

struct TAccountSetRow {
    QString name;    // DBName
    QString created; // DBData
    QString note;    // DBNote
};

// What an operation tells the operator: the box kind and its text.
struct TManagerReply {
    enum TKind { Info, Warning, Error };
    TKind kind = Info;
    QString text;
    bool ok = false;
    // Create: which field a refusal points at ("name"), so the form can
    // focus it; empty otherwise.
    QString field;
};

class TAccountSetManager {
public:
    TAdoConnection con; // the list's connection

    // Opens data/MultiDB.MDB of the program folder `appPath` (ending in
    // "/"). Raises EDatabaseError with the text to show.
    void OpenFileList(const QString& appPath);
    // Opens the server's list database with `p`.
    void OpenServerList(const TConnectionParams& p);
    void Close() { con.Close(); }

    // The rows in the order the database returns them; with a customer key
    // only the rows whose UID is the iID of the customer with that UKEY.
    QList<TAccountSetRow> List(const QString& customerKey = QString(), bool byCustomer = false);
    // The SQL of List (the manager's grid opens it) and its parameters.
    static QString ListSql(bool byCustomer);

    // Names that can name a file in data/: not blank, no path separator,
    // no character that file names cannot hold, not "." or "..".
    static bool IsPlainFileName(const QString& name);

    // Creates the account set `name` (trimmed) as a copy of the template,
    // never replacing a file, and lists it with the stored form of the
    // password (the trimmed `password`, or `defaultPassword` when blank).
    TManagerReply Create(const QString& name, const QString& password, const QString& note,
                         const QString& defaultPassword);

    // The checks before deleting or changing a password: no list, blank
    // name, no file (the form asks its questions after these pass).
    TManagerReply CheckDelete(bool haveRows, const QString& name) const;
    TManagerReply CheckChangePassword(bool haveRows, const QString& name) const;
    // Deletes the account set's file and its list rows when `password`
    // matches a row of that name.
    TManagerReply Delete(const QString& name, const QString& password);
    // Stores the new password when the old one matches a row of that name.
    TManagerReply ChangePassword(const QString& name, const QString& oldPassword, const QString& newPassword,
                                 const QString& repeated);

    QString DataFolder() const { return dataFolder_; }

private:
    QString fileOf(const QString& name) const { return dataFolder_ + name.trimmed() + QStringLiteral(".MDB"); }
    // The stored password of the row of `name` that `password` matches, or none.
    std::optional<QString> matchingRow(const QString& name, const QString& password);

    QString dataFolder_;
};
