#pragma once
// The master-data editor tests: a data module of the test's own on a fresh
// account set of either engine, with the modal driver answering every box,
// and the driver's answer to an editor and its code prompt.
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "support/Fixtures.h"
#include "support/ModalDriver.h"
#include "ui/InputPrompt.h"

#include <QDialog>
#include <QLineEdit>
#include <functional>

namespace testing_support {

// `data` as the data module on a fresh account set: "sqlite", a file in a
// program folder of its own; "pg", a database of the test server (named
// from `serverPrefix`) dropped when the account goes.
class TestAccount {
public:
    explicit TestAccount(const QString& engine = QStringLiteral("sqlite"), const QString& serverPrefix = QString())
    {
        if (engine == QLatin1String("pg")) {
            pgDb_ = PgServer::CreateDatabase(serverPrefix);
            data.ADOCon.Open(PgServer::Params(pgDb_));
            gEngine = TEngine::Server;
        } else {
            TConnectionParams p;
            p.fileName = app.CreateAccountSet();
            data.ADOCon.Open(p);
            gEngine = TEngine::File;
        }
        dm = &data;
    }
    ~TestAccount()
    {
        data.CloseAllRecordSets();
        data.ADOCon.Close();
        dm = nullptr;
        gEngine = TEngine::File;
        if (!pgDb_.isEmpty())
            PgServer::DropDatabase(pgDb_);
    }
    TestAccount(const TestAccount&) = delete;
    TestAccount& operator=(const TestAccount&) = delete;

    void exec(const QString& sql, const TParams& p = {}) { data.ADOCon.Execute(sql, p); }
    QVariant value(const QString& sql, const TParams& p = {}) { return data.ADOCon.Scalar(sql, p); }
    // The server database, for a second connection; empty on "sqlite".
    const QString& ServerDatabase() const { return pgDb_; }

    TempAppFolder app;
    Tdm data;

private:
    QString pgDb_;
};

// The same for the editor tests, with the modal driver answering every box.
class EditorAccount : public TestAccount {
public:
    using TestAccount::TestAccount;
    // The message boxes shown, without the other dialogs.
    QStringList boxes() const { return driver.boxTexts(); }

    ModalDriver driver;
};

// The driver's answer to an editor's modal step: `fill` acts on the shown
// `Editor`, whose result is the answer; the code prompt gets `prompt`
// typed and is accepted, or cancelled when `promptAccepted` is false;
// other dialogs are cancelled.
template <class Editor>
void DriveEditor(ModalDriver& driver, std::function<void(Editor&)> fill, const QString& prompt = QString(),
                 bool promptAccepted = true)
{
    driver.onDialog = [fill, prompt, promptAccepted](QDialog& dlg) -> int {
        if (auto* ed = qobject_cast<Editor*>(&dlg)) {
            fill(*ed);
            return ed->result();
        }
        if (auto* p = qobject_cast<TfrmInputPrompt*>(&dlg)) {
            p->edtValue->setText(prompt);
            return promptAccepted ? QDialog::Accepted : QDialog::Rejected;
        }
        return QDialog::Rejected;
    };
}

// The list page `page` deletes the record `code` (its row in `list` found
// by `keyField`) as 删除 does; `meanwhile` runs once the row is chosen.
template <class Page>
void DeleteFromList(Page& page, TRecordSet& list, const QString& keyField, const QString& code,
                    const std::function<void()>& meanwhile = {})
{
    page.RefreshRecord(QString());
    QVERIFY(list.Locate(keyField, code));
    if (meanwhile)
        meanwhile();
    page.DelRecord();
}

// What the editor showed after EditDeletedRecord: still open (its save or
// code change refused), and the text of its name box then.
struct TDeletedRecordEdit {
    bool stillOpen = false;
    QString nameAfter;
};

// The editor `Editor` on the record `code`, which another workstation
// deletes as soon as the editor shows (`deleteThere`): `type` types into
// it, then 保存 ("save") or the code change to `newCode` (any other
// action).
template <class Editor>
TDeletedRecordEdit EditDeletedRecord(EditorAccount& a, const QString& code, const QString& action,
                                     const QString& newCode, const std::function<void()>& deleteThere,
                                     const std::function<void(Editor&)>& type)
{
    TDeletedRecordEdit out;
    DriveEditor<Editor>(
        a.driver,
        [&](Editor& ed) {
            deleteThere();
            type(ed);
            if (action == QLatin1String("save"))
                ed.btnSave->click();
            else
                ed.btn1->click();
            out.stillOpen = ed.result() != QDialog::Accepted;
            out.nameAfter = ed.edtName->text();
        },
        newCode);
    Editor ed;
    ed.EditRecord(code);
    return out;
}

} // namespace testing_support
