#pragma once
// A statement prepared once on a connection and run again with new values.
// Loops over the lines of a document prepare their statements before the
// loop instead of at every line: on the server each prepare is a round trip
// of its own (and its release another), which made a 50-line review three
// times as slow as the statements themselves.
//
//   TAdoStatement upd(con, "UPDATE ZlSpInfo SET SpCount = SpCount + :n WHERE SpCode = :sCode");
//   for (...) upd.Execute({{"n", qty.toVariant()}, {"sCode", code}});
//
// Values are bound as TAdoConnection binds them; every run binds all the
// statement's parameters. Failures raise EDatabaseError as the connection's
// own calls do. The statement must not outlive the connection's opening.
#include "core/db/TAdoConnection.h"

class TAdoStatement {
public:
    TAdoStatement(TAdoConnection& con, const QString& sql);
    TAdoStatement(const TAdoStatement&) = delete;
    TAdoStatement& operator=(const TAdoStatement&) = delete;

    // Runs it; returns the number of rows it changed.
    int Execute(const TParams& params);
    // Runs it and hands back its cursor, positioned before the first row;
    // valid until the next run of this statement.
    QSqlQuery& Exec(const TParams& params);
    // The same for a text with positional marks ("?"), the values in their
    // order. Long lists of values bind in time linear in their number,
    // which named marks do not on SQLite.
    QSqlQuery& ExecValues(const QVariantList& values);
    int ExecuteValues(const QVariantList& values);

private:
    [[noreturn]] void failed();

    QSqlQuery q_;
    TAdoConnection* con_;
};
