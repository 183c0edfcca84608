#pragma once
// An account set on either engine for the tests of the class tree, the name
// lists, fee items and bank accounts: the data module on a fresh account set
// of the test's own (a file, or a server database dropped when it goes), the
// modal driver answering every box, 张会计 the operator.
#include "core/RunState.h"
#include "support/EngineRows.h"
#include "support/RecordEditors.h"

#include <QSqlQuery>
#include <QStringList>

namespace testing_support {

class EngineAccount : public EditorAccount {
public:
    explicit EngineAccount(const QString& engine = QStringLiteral("sqlite"))
        : EditorAccount(engine, QStringLiteral("classes"))
    {
        CurUserName = QStringLiteral("张会计");
    }
    ~EngineAccount() { CurUserName.clear(); }

    // One column of a table, sorted (text compared exactly).
    QStringList column(const QString& table, const QString& col)
    {
        QStringList out;
        QSqlQuery q = data.ADOCon.Exec(QStringLiteral("SELECT %1 FROM %2").arg(col, table));
        while (q.next())
            out << q.value(0).toString();
        out.sort();
        return out;
    }
};

} // namespace testing_support
