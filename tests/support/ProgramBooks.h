#pragma once
// The program as it stands after its start: a program folder of its own
// with a fresh account set and the settings of a first run (the start tip
// on, no stock warning), the data module connected to it, and a modal
// driver that answers every box. The main window and the data module go
// with it.
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "support/Fixtures.h"
#include "support/ModalDriver.h"
#include "ui/MainWindow.h"

#include <QStringList>

namespace testing_support {

struct ProgramBooks {
    ModalDriver boxes;
    TempAppFolder app;

    // `sql` runs on the account set once the data module is connected.
    explicit ProgramBooks(const QStringList& sql = {})
    {
        app.CreateAccountSet();
        app.WriteFile(QStringLiteral("SysSet.ini"), "[SysSet]\nSysTip=1\nStartWarning=0\nFirstRun=1\n");
        Tdm::SetProgramFolder(app.path());
        AccountSetName = QStringLiteral("默认账套");
        gEngine = TEngine::File;
        delete dm;
        dm = new Tdm;
        dm->DataModuleCreate();
        for (const QString& s : sql)
            dm->ADOCon.Execute(s);
    }
    ~ProgramBooks()
    {
        delete frmMain;
        frmMain = nullptr;
        delete dm;
        dm = nullptr;
        Tdm::SetProgramFolder(QString());
    }
    ProgramBooks(const ProgramBooks&) = delete;
    ProgramBooks& operator=(const ProgramBooks&) = delete;
};

} // namespace testing_support
