/*
 * Adds, renames and deletes fee items, keeping the table and the list's record set in step. Each
 * store and its log entry run in one transaction, and the record set is touched only after that
 * has returned. A failed store therefore leaves the shown rows alone. Edit and delete take their
 * target from the current row.
 */
#include "basicinfo/FeeClassRules.h"

#include "core/OpLog.h"

#include "core/db/TRecordSet.h"

#include <QDateTime>
#include <QSqlQuery>

namespace {

const QString kRowById = QStringLiteral("SELECT * FROM ZlFeeClass WHERE ID=:ID");

// Throws when the record set is closed or has no current row. Callers read the ID before they open
// a transaction, so this case never starts one.
QVariant currentId(const TRecordSet& rs)
{
    if (!rs.Active() || rs.CurrentRow() < 0)
        throw EDatabaseError(QStringLiteral("当前没有费用项目记录。"));
    return rs.FieldByName(QStringLiteral("ID")).Value();
}

} // namespace

int AddFeeItem(TAdoConnection& con, TRecordSet* rs, const QString& name, const QString& operMan)
{
    const int id = oplog::InOneTransaction(con, [&] {
        // RETURNING hands back the ID the database gave the new row, which the log entry and the
        // refresh both need.
        QSqlQuery q = con.Exec(QStringLiteral("INSERT INTO ZlFeeClass (FeeName, OperMan, InputDate) "
                                              "VALUES (:sName, :sOper, :dNow) RETURNING ID"),
                               {{QStringLiteral("sName"), name.trimmed()},
                                {QStringLiteral("sOper"), operMan.trimmed()},
                                {QStringLiteral("dNow"), QDateTime::currentDateTime()}});
        if (!q.next())
            throw EDatabaseError(QStringLiteral("新增的费用项目没有返回编号。"));
        const int stored = q.value(0).toInt();
        // The ID has been read by now, and finishing the query releases its result before the log
        // writes on the same connection.
        q.finish();
        oplog::Write(con, LogEntry(QStringLiteral("ZlFeeClass"), QString::number(stored), QStringLiteral("新增"),
                                   {TLogChange{QStringLiteral("FeeName"), {}, name.trimmed()}}));
        return stored;
    });
    // `rs` may be null or closed; the item is stored all the same and only the refresh is left
    // out.
    if (rs && rs->Active())
        rs->RefreshRow(con, QStringLiteral("ID"), id, kRowById, {{QStringLiteral("ID"), id}});
    return id;
}

void EditFeeItem(TAdoConnection& con, TRecordSet& rs, const QString& name, const QString& operMan)
{
    const QVariant id = currentId(rs);
    oplog::InOneTransaction(con, [&] {
        oplog::TRecordLog log(con, QStringLiteral("ZlFeeClass"), QStringLiteral("ID"), id);
        // An edit needs the row to exist, so zero changed rows is an error here, unlike in
        // DeleteFeeItem.
        if (con.Execute(QStringLiteral("UPDATE ZlFeeClass SET FeeName=:sName, OperMan=:sOper WHERE ID=:ID"),
                        {{QStringLiteral("sName"), name.trimmed()},
                         {QStringLiteral("sOper"), operMan.trimmed()},
                         {QStringLiteral("ID"), id}}) == 0)
            throw EDatabaseError(QStringLiteral("该费用项目已被删除。"));
        log.Write(QStringLiteral("修改"), id.toString());
    });
    rs.RefreshRow(con, QStringLiteral("ID"), id, kRowById, {{QStringLiteral("ID"), id}});
}

void DeleteFeeItem(TAdoConnection& con, TRecordSet& rs)
{
    const QVariant id = currentId(rs);
    oplog::InOneTransaction(con, [&] {
        oplog::TRecordLog log(con, QStringLiteral("ZlFeeClass"), QStringLiteral("ID"), id);
        // A row another workstation deleted first is gone all the same.
        if (con.Execute(QStringLiteral("DELETE FROM ZlFeeClass WHERE ID=:ID"), {{QStringLiteral("ID"), id}}) > 0)
            log.Write(QStringLiteral("删除"), id.toString());
    });
    // Reached also when the DELETE found no row, so an item that is already gone leaves the list
    // as well.
    rs.DeleteCurrent();
}
