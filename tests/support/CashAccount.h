#pragma once
// The account the money tests post to: "现金", numbered B1.
#include "core/db/Money.h"
#include "core/db/TAdoConnection.h"

namespace testing_support {

// Adds the cash account B1 holding `balance`; returns its iID.
inline int AddCashAccount(TAdoConnection& con, Money balance = {})
{
    con.Execute(QStringLiteral("INSERT INTO ZlBank (BankName, BankCode, BankMoney) VALUES ('现金', 'B1', :m)"),
                {{QStringLiteral("m"), balance.toVariant()}});
    return con.Scalar(QStringLiteral("SELECT iID FROM ZlBank WHERE BankCode = 'B1'")).toInt();
}

} // namespace testing_support
