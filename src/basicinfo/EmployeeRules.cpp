/*
 * Checks and stores employee records with SQL on the connection passed in. Insert and update build
 * their values in employeeParams, so both trim and stamp in the same way. Adding, editing,
 * deleting and changing a code each run in one transaction together with their log entry, and a
 * statement that finds no employee throws before the entry is written. Whether an employee may be
 * deleted is decided by name, because the documents hold the name, while the other lookups go by
 * code.
 */
#include "basicinfo/EmployeeRules.h"

#include "core/OpLog.h"

#include "core/IniFile.h"
#include "basicinfo/PinyinCode.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "framework/UnitBaseEditorRules.h"

#include <QDateTime>

namespace {

// Holds the parameter name without its colon; the SQL texts that use it spell it `:sCode`, and the
// two must stay the same.
const QString kEmpCodeParam = QStringLiteral("sCode");

// The keys are the column names of ZlEmployee as well as the parameter names, because the INSERT
// and the UPDATE are generated from them. A key added here is therefore written by both.
TParams employeeParams(const TEmployeeInput& in)
{
    // An invalid entry date becomes an empty QVariant, so the column gets NULL and no made-up day.
    // FitIMCode is given the table name along with the typed short code.
    return {
        {QStringLiteral("EmpCode"), in.code.trimmed()},
        {QStringLiteral("EmpName"), in.name.trimmed()},
        {QStringLiteral("EmpSex"), in.sex.trimmed()},
        {QStringLiteral("EmpPhone"), in.phone.trimmed()},
        {QStringLiteral("EmpAddr"), in.addr.trimmed()},
        {QStringLiteral("EmpInDate"), in.inDate.isValid() ? QVariant(QDateTime(in.inDate, QTime(0, 0))) : QVariant()},
        {QStringLiteral("EmpState"), in.state.trimmed()},
        {QStringLiteral("EmpNote"), in.note.trimmed()},
        {QStringLiteral("OperMan"), CurUserName},
        {QStringLiteral("IMCode"), FitIMCode(QStringLiteral("ZlEmployee"), in.imCode.trimmed())},
        {QStringLiteral("LastModDate"), QDateTime::currentDateTime()},
    };
}

} // namespace

TEmployeeCheck CheckEmployeeInput(TAdoConnection& con, const TEmployeeInput& in, bool testUnique)
{
    // The tests run in a fixed order and the first failure is returned, with the field it belongs
    // to. The lookup for an existing code comes last, so the database is asked only when the other
    // inputs have passed.
    const QString code = in.code.trimmed();
    if (code.isEmpty())
        return {TEmployeeCheck::fCode, QStringLiteral("工号不能为空。")};
    if (const QString refusal = CheckPickableCode(code); !refusal.isEmpty())
        return {TEmployeeCheck::fCode, refusal};
    if (in.name.trimmed().isEmpty())
        return {TEmployeeCheck::fName, QStringLiteral("姓名不能为空。")};
    if (in.sex.trimmed().isEmpty())
        return {TEmployeeCheck::fSex, QStringLiteral("请选择性别。")};
    if (in.state.trimmed().isEmpty())
        return {TEmployeeCheck::fState, QStringLiteral("请选择职员状态。")};
    if (testUnique && EmployeeCodeExists(con, code))
        return {TEmployeeCheck::fCode, QStringLiteral("系统已存在相同的工号。")};
    return {};
}

void InsertEmployee(TAdoConnection& con, const TEmployeeInput& in)
{
    TParams p = employeeParams(in);
    // InputDate copies the value already taken for LastModDate, so a new record carries two equal
    // times; a second reading of the clock could differ.
    p.insert(QStringLiteral("InputDate"), p.value(QStringLiteral("LastModDate")));
    const QStringList cols = p.keys();
    QStringList marks;
    // Names and placeholders come from the same key list in the same order, so column EmpCode
    // lines up with :EmpCode.
    for (const QString& c : cols)
        marks << u':' + c;
    const QString code = in.code.trimmed();
    oplog::InOneTransaction(con, [&] {
        oplog::TRecordLog log(con, QStringLiteral("ZlEmployee"), QStringLiteral("EmpCode"), code);
        con.Execute(QStringLiteral("INSERT INTO ZlEmployee (%1) VALUES (%2)").arg(cols.join(u", "), marks.join(u", ")), p);
        log.Write(QStringLiteral("新增"), code);
    });
}

void UpdateEmployee(TAdoConnection& con, const TEmployeeInput& in)
{
    const TParams p = employeeParams(in);
    QStringList sets;
    // EmpCode is left out of the SET list but stays in the parameters for the WHERE clause.
    // InputDate is not among them, which is how an edit keeps it.
    for (auto it = p.cbegin(); it != p.cend(); ++it)
        if (it.key() != QStringLiteral("EmpCode"))
            sets << QStringLiteral("%1 = :%1").arg(it.key());
    // Another workstation may have deleted the employee since the list read it.
    const QString code = in.code.trimmed();
    oplog::InOneTransaction(con, [&] {
        oplog::TRecordLog log(con, QStringLiteral("ZlEmployee"), QStringLiteral("EmpCode"), code);
        // Zero changed rows means that no employee has this code. The throw leaves the transaction
        // body before log.Write, so no change is logged.
        if (con.Execute(QStringLiteral("UPDATE ZlEmployee SET %1 WHERE EmpCode = :EmpCode").arg(sets.join(u", ")), p) == 0)
            throw EDatabaseError(QStringLiteral("职员资料【%1】已不存在，可能已被其他用户删除。").arg(code));
        log.Write(QStringLiteral("修改"), code);
    });
}

QString EmployeeRowSql() { return QStringLiteral("SELECT * FROM ZlEmployee WHERE EmpCode = :sCode"); }

bool EmployeeCodeExists(TAdoConnection& con, const QString& code)
{
    // A null result means that no row matched, since a row found by its EmpCode cannot hold a null
    // one.
    return !con.Scalar(QStringLiteral("SELECT EmpCode FROM ZlEmployee WHERE EmpCode = :sCode LIMIT 1"),
                       {{kEmpCodeParam, code.trimmed()}})
                .isNull();
}

void ChangeEmployeeCode(TAdoConnection& con, const QString& oldCode, const QString& newCode)
{
    oplog::InOneTransaction(con, [&] {
        if (con.Execute(QStringLiteral("UPDATE ZlEmployee SET EmpCode = :sNew WHERE EmpCode = :sOld"),
                        {{QStringLiteral("sNew"), newCode}, {QStringLiteral("sOld"), oldCode}}) == 0)
            throw EDatabaseError(QStringLiteral("职员资料【%1】已不存在，可能已被其他用户删除。").arg(oldCode.trimmed()));
        // The entry is filed under the new code and holds the old one as the previous value, so
        // the two can be linked later.
        oplog::Write(con, LogEntry(QStringLiteral("ZlEmployee"), newCode, QStringLiteral("改编码"),
                                   {TLogChange{QStringLiteral("EmpCode"), oldCode.trimmed(), newCode.trimmed()}}));
    });
}

const QList<TCodeColumn>& EmployeeHandlerColumns()
{
    // Each pair is a table and its handler column. SXCH and SXTH share the column name SXMan, so
    // the table has to travel with it.
    static const QList<TCodeColumn> cols = {
        {QStringLiteral("CKJH"), QStringLiteral("JHMan")}, {QStringLiteral("CKTH"), QStringLiteral("THMan")},
        {QStringLiteral("SXCH"), QStringLiteral("SXMan")}, {QStringLiteral("SXTH"), QStringLiteral("SXMan")},
        {QStringLiteral("JHFK"), QStringLiteral("FKMan")}, {QStringLiteral("SXSK"), QStringLiteral("SKMan")},
    };
    return cols;
}

QString EmployeeDeleteRefusal(TAdoConnection& con, const QString& name)
{
    for (const TCodeColumn& c : EmployeeHandlerColumns()) {
        // For the first pair this gives SELECT JHMan FROM CKJH WHERE JHMan = :sName LIMIT 1. One
        // hit is enough, and the tables after it are not asked.
        const QVariant hit = con.Scalar(QStringLiteral("SELECT %2 FROM %1 WHERE %2 = :sName LIMIT 1").arg(c.table, c.column),
                                        {{QStringLiteral("sName"), name.trimmed()}});
        if (!hit.isNull())
            return QStringLiteral("该人事资料已经开始使用，不能删除，如不使用请修改为离职状态。");
    }
    return QString();
}

void DeleteEmployee(TAdoConnection& con, const QString& code)
{
    oplog::InOneTransaction(con, [&] {
        oplog::TRecordLog log(con, QStringLiteral("ZlEmployee"), QStringLiteral("EmpCode"), code.trimmed());
        if (con.Execute(QStringLiteral("DELETE FROM ZlEmployee WHERE EmpCode = :sCode"), {{kEmpCodeParam, code.trimmed()}}) == 0)
            throw EDatabaseError(QStringLiteral("职员资料【%1】已不存在，可能已被其他用户删除。").arg(code.trimmed()));
        log.Write(QStringLiteral("删除"), code.trimmed());
    });
}

void SaveDefaultEmp(const QString& appPath, const QString& name)
{
    const QString n = name.trimmed();
    TIniFile ini(SettingsFilePath(appPath));
    // The file is written before the global changes, because an exception here must skip the
    // assignment.
    ini.WriteString(kSecSysSet, QStringLiteral("DefaultEmp"), n);
    gDefaultEmp = n;
}

void RebuildEmployeeIMCodes(TAdoConnection& con, const QList<TCodeName>& rows)
{
    // The row count is not looked at, so a code that no longer exists changes nothing and the walk
    // goes on.
    for (const TCodeName& r : rows)
        con.Execute(QStringLiteral("UPDATE ZlEmployee SET IMCode = :sIM WHERE EmpCode = :sCode"),
                    {{QStringLiteral("sIM"), StoredIMCode(QStringLiteral("ZlEmployee"), r.name)}, {kEmpCodeParam, r.code}});
}
