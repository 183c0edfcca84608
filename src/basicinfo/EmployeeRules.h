#pragma once
// Employee records (the handlers documents name; table ZlEmployee) without
// widgets: what the editor stores, the checks before a save, the default
// handler in the settings file, the change of an employee code, the checks
// before a delete and the pinyin rebuild.
#include "basicinfo/PartnerRules.h"
#include "core/db/TAdoConnection.h"

#include <QDate>
#include <QString>

inline const QString kEmpSexMale = QStringLiteral("男性");
inline const QString kEmpSexFemale = QStringLiteral("女性");
inline const QString kEmpSexUnknown = QStringLiteral("未知");
inline const QString kEmpStateIn = QStringLiteral("在职");
inline const QString kEmpStateOut = QStringLiteral("离职");

// What the editor stores: its inputs, trimmed when they are taken.
struct TEmployeeInput {
    QString code, name, sex, state, phone, addr, note, imCode;
    QDate inDate; // stored as the day at 00:00:00
};

struct TEmployeeCheck {
    enum TField { fNone, fCode, fName, fSex, fState };
    TField field = fNone;
    QString message; // the warning to show; "" when the inputs pass
    bool ok() const { return field == fNone; }
};

// Code, name, sex and state given, a code that can travel in a picked
// text, and (testUnique: adding a typed code, not an automatic one, which
// the save draws again) a code no employee has yet.
TEmployeeCheck CheckEmployeeInput(TAdoConnection& con, const TEmployeeInput& in, bool testUnique);

// Stores a new employee (input and change dates now, the operator
// CurUserName) or the edited employee of `in.code` (its input date and
// IfDefault kept). Raises EDatabaseError; nothing is stored then. An edit
// of an employee that is no longer stored (another workstation deleted it)
// raises EDatabaseError.
void InsertEmployee(TAdoConnection& con, const TEmployeeInput& in);
void UpdateEmployee(TAdoConnection& con, const TEmployeeInput& in);

// The SELECT that reads one employee by its code (:sCode).
QString EmployeeRowSql();

bool EmployeeCodeExists(TAdoConnection& con, const QString& code);

// One update of ZlEmployee.EmpCode; documents name employees by name and
// keep theirs. Raises EDatabaseError when no employee has the old code.
void ChangeEmployeeCode(TAdoConnection& con, const QString& oldCode, const QString& newCode);

// The handler columns of the documents that keep an employee from being
// deleted, in the order they are tested.
const QList<TCodeColumn>& EmployeeHandlerColumns();
// "" when no purchase, purchase return, sale, sales return, payment or
// receipt names the (trimmed) employee name as its handler, else the
// warning to show.
QString EmployeeDeleteRefusal(TAdoConnection& con, const QString& name);
// Raises EDatabaseError when no employee has the code (deleted meanwhile).
void DeleteEmployee(TAdoConnection& con, const QString& code);

// The default handler: the trimmed name into [SysSet] DefaultEmp of
// SysSet.ini in `appPath` and into gDefaultEmp. Raises EFileWriteError when
// the file cannot be written (gDefaultEmp then keeps its value).
void SaveDefaultEmp(const QString& appPath, const QString& name);

// For each (code, name) pair the stored IMCode becomes StoredIMCode of the
// name; the walk stops at the first error (EDatabaseError).
void RebuildEmployeeIMCodes(TAdoConnection& con, const QList<TCodeName>& rows);
