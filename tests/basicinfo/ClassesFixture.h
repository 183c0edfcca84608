#pragma once
// An account set on either engine for the tests of the class tree, the name
// lists, fee items and bank accounts: the data module on a fresh account set
// of the test's own (a file, or a server database dropped when it goes), the
// modal driver answering every box, 张会计 the operator.
#include "core/RunState.h"
#include "support/EngineRows.h"
#include "support/RecordEditors.h"

#include <QDialog>
#include <QSqlQuery>
#include <QStringList>
#include <functional>

namespace testing_support {

class EngineAccount : public EditorAccount {
public:
    explicit EngineAccount(const QString& engine = QStringLiteral("sqlite"))
        : EditorAccount(engine, QStringLiteral("classes"))
    {
        CurUserName = QStringLiteral("张会计");
    }
    ~EngineAccount() { CurUserName.clear(); }

    // The message boxes shown since the last call, as "title|message".
    QStringList TakeBoxes()
    {
        QStringList out;
        for (const TShownBox& b : driver.shown)
            if (b.objectName == QLatin1String("frmMsgDialog"))
                out << b.title + u'|' + b.message;
        driver.shown.clear();
        return out;
    }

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

// Runs `run` on the `Editor` each time a page shows it; the dialogs shown
// are rejected.
template <class Editor>
struct EditorScript {
    std::function<void(Editor&)> run;
    explicit EditorScript(EngineAccount& db)
    {
        db.driver.onDialog = [this](QDialog& d) {
            if (auto* f = qobject_cast<Editor*>(&d); f && run)
                run(*f);
            return int(QDialog::Rejected);
        };
    }
    EditorScript(const EditorScript&) = delete;
    EditorScript& operator=(const EditorScript&) = delete;
};

} // namespace testing_support
