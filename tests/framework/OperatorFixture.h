#pragma once
// A program folder with a fresh file account set, its settings file and a
// connected data module as the global dm, the operator "admin" logged in;
// helpers for the operator pages' tests. Secrets are hashed at the lowest
// cost while the fixture lives.
#include "core/PasswordHash.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "core/UserRights.h"
#include "framework/UnitMain.h"
#include "support/Fixtures.h"
#include "ui/MainWindow.h"

#include <QDir>
#include <QList>
#include <QWidget>

namespace testing_support {

struct OperatorFixture {
    TempAppFolder app;
    TSecretHashCost savedCost = SetSecretHashCost({1, 8192});
    bool connected = false;

    explicit OperatorFixture(const QByteArray& ini = "[SysSet]\nSysTip=1\nStartWarning=0\nFirstRun=1\n")
    {
        app.CreateAccountSet();
        app.WriteFile(QStringLiteral("SysSet.ini"), ini);
        Tdm::SetProgramFolder(app.path());
        AccountSetName = QStringLiteral("默认账套");
        gEngine = TEngine::File;
        delete dm;
        dm = new Tdm;
        connected = dm->DataModuleCreate();
        LogIn(QStringLiteral("admin"), QStringLiteral("超级管理员"));
    }
    ~OperatorFixture()
    {
        delete frmMain;
        frmMain = nullptr;
        delete dm;
        dm = nullptr;
        Tdm::SetProgramFolder(QString());
        CurUserCode.clear();
        CurUserName.clear();
        SetSecretHashCost(savedCost);
    }

    static void LogIn(const QString& code, const QString& name)
    {
        CurUserCode = code;
        CurUserName = name;
    }

    // An operator in use with every right denied, as the editor adds it.
    static void AddOperator(const QString& code, const QString& name, const QString& password = QString())
    {
        TOperatorInput in;
        in.code = code;
        in.name = name;
        in.password = in.password2 = password;
        in.state = kStateInUse;
        in.question = QStringLiteral("我的生日是多少");
        in.answer = QStringLiteral("春天");
        TOperatorStore(dm->ADOCon).AddOperator(in);
    }
    // Sets CanPop of the operator's rows named (ModuleEnName).
    static void SetRight(const QString& code, const QString& module, int canPop)
    {
        dm->ADOCon.Execute(QStringLiteral("UPDATE ZlUserModule SET CanPop = :p WHERE UserCode = :c AND ModuleEnName = :m"),
                           {{QStringLiteral("p"), canPop}, {QStringLiteral("c"), code}, {QStringLiteral("m"), module}});
    }
    static int Count(const QString& sql, const TParams& p = {}) { return dm->ADOCon.Scalar(sql, p).toInt(); }

    // Saves a picture of the widget when JXC_GRAB_DIR names a folder.
    static void Grab(QWidget& w, const QString& name)
    {
        const QString dir = qEnvironmentVariable("JXC_GRAB_DIR");
        if (!dir.isEmpty())
            w.grab().save(QDir(dir).filePath(name));
    }
};

} // namespace testing_support
