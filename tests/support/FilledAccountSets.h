#pragma once
// The account sets of a test class whose cases read what one fill stores:
// for each case a file account set of its own, admin the operator, filled
// at its start, and one database of the test server filled once for all
// the cases' server rows.
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "support/Fixtures.h"

#include <functional>
#include <memory>

namespace testing_support {

class FilledAccountSets {
public:
    FilledAccountSets(const QString& serverPrefix, std::function<void(TAdoConnection&)> fill)
        : server(serverPrefix), fill_(std::move(fill))
    {
    }

    // In initTestCase and cleanupTestCase: the server database (nothing
    // without a server).
    void FillServer() { server.Fill(fill_); }
    void DropServer() { server.Drop(); }
    // In init and cleanup: the case's file account set as the data module.
    void StartCase()
    {
        fx_ = std::make_unique<FileAccountSet>(QStringLiteral("admin"));
        CurUserCode = QStringLiteral("admin");
        fill_(dm->ADOCon);
    }
    void EndCase() { fx_.reset(); }
    // The program folder of the current case.
    TempAppFolder& app() { return fx_->app(); }

    FilledServerDatabase server;

private:
    std::function<void(TAdoConnection&)> fill_;
    std::unique_ptr<FileAccountSet> fx_;
};

} // namespace testing_support
