#pragma once
// Picker hooks that hand back what the real pickers can: an employee stored
// in the open account set (added under a code of its own when missing), so
// that the saves, which take a handler only while it names a stored
// employee, accept it.
#include "core/UnitDm.h"
#include "framework/PickerHooks.h"

#include <QString>

namespace testing_support {

inline void StoreEmployee(const QString& name)
{
    if (!dm->HaveValue(QStringLiteral("ZlEmployee"), QStringLiteral("EmpName"), name))
        dm->ADOCon.Execute(QStringLiteral("INSERT INTO ZlEmployee (EmpCode, EmpName, EmpState) VALUES (:c, :n, '在职')"),
                           {{QStringLiteral("c"), QStringLiteral("T-") + name}, {QStringLiteral("n"), name}});
}

// Stored at once when an account set is open (documents the test stores
// itself may name the employee too), else when the picker is asked.
inline TEmpPickerHook StoredEmployee(const QString& name)
{
    if (dm && dm->ADOCon.Connected())
        StoreEmployee(name);
    return [name] {
        StoreEmployee(name);
        return name;
    };
}

} // namespace testing_support
