#pragma once
// The program as an operator finds it on the desktop: a program folder of
// its own with the settings of a first run, an account set (a fresh file
// one, or a database on a PostgreSQL server), "admin" logged in, the main
// window shown and active. The run-time settings the program changes are
// put back when it goes, the main window and the data module with them.
#include "core/db/TAdoConnection.h"
#include "support/Fixtures.h"

#include <QByteArray>
#include <QString>

class TfrmMain;

namespace desktop {

class DesktopBooks {
public:
    // The settings written to SysSet.ini: a first run, two decimals, the
    // review asked after a save, no print after it.
    static QByteArray FirstRunSettings();
    // The same with 张三 as the default handler of new documents.
    static QByteArray FirstRunSettingsWithHandler();

    // A fresh file account set; with `server`, that database instead.
    explicit DesktopBooks(const TConnectionParams* server = nullptr,
                          const QByteArray& settings = FirstRunSettings());
    ~DesktopBooks();
    DesktopBooks(const DesktopBooks&) = delete;
    DesktopBooks& operator=(const DesktopBooks&) = delete;

    // False (and Failure()) when the account set did not open, the login
    // failed or the main window did not become active.
    bool Ready() const { return failure_.isEmpty(); }
    QString Failure() const { return failure_; }

    testing_support::TempAppFolder& App() { return app_; }
    TfrmMain* Main() const { return main_; }
    TAdoConnection& Con() const;

    // Goods S00001 (10 in stock at 5.00, sold at 15.00), S00002 (none in
    // stock), the customer-and-supplier K00001 "华东五金", the employee
    // 张三 "E00001".
    void AddGoodsAndPartners();

private:
    testing_support::TempAppFolder app_;
    TfrmMain* main_ = nullptr;
    QString failure_;
    QString priceSet_, moneySet_, countSet_, defaultEmp_, userName_, userCode_, accountSet_;
    int saveAndSh_, popPrint_, noOutStock_, sameRec_, ifCosPrice_;
    TEngine engine_;
    int sysTip_;
};

} // namespace desktop
