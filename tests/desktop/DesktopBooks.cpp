/*
 * Builds the global state a desktop test runs on and puts it back afterwards. The constructor
 * copies the globals, writes and loads a settings file in a temporary folder, opens an account set
 * through a new `dm`, logs in and waits for the main window. A step that fails leaves its reason
 * in failure_ and skips the rest, yet the destructor still undoes what was done. Since `dm`,
 * `frmMain` and the settings are shared by the whole process, keep one such object alive at a
 * time.
 */
#include "DesktopBooks.h"

#include "core/RunState.h"
#include "core/Settings.h"
#include "core/UnitDm.h"
#include "framework/UnitMain.h"
#include "support/MenuSteps.h"
#include "ui/MainWindow.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace desktop {

QByteArray DesktopBooks::FirstRunSettings()
{
    return "[FloatSet]\nPriceSet=0.00\nMoneySet=0.00\nCountSet=0.\n"
           "[SysSet]\nSysTip=1\nStartWarning=0\nFirstRun=1\nSaveAndSh=0\nSavedPopPrint=0\nSameRec=0\n"
           "IfCosPrice=0\nNoOutStock=0\n";
}

QByteArray DesktopBooks::FirstRunSettingsWithHandler()
{
    QByteArray settings = FirstRunSettings();
    // The section header is the anchor: it is written back with the new key right behind it, so
    // the key lands inside [SysSet].
    settings.replace("[SysSet]\n", "[SysSet]\nDefaultEmp=张三\n");
    return settings;
}

// The initialisers copy the globals before the body loads the settings over them; the destructor
// can only restore what was copied here.
DesktopBooks::DesktopBooks(const TConnectionParams* server, const QByteArray& settings)
    : priceSet_(gPriceSet), moneySet_(gMoneySet), countSet_(gCountSet), defaultEmp_(gDefaultEmp),
      userName_(CurUserName), userCode_(CurUserCode), accountSet_(AccountSetName), saveAndSh_(gSaveAndSh),
      popPrint_(gSavedPopPrint), noOutStock_(gNoOutStock), sameRec_(gSameRec), ifCosPrice_(gIfCosPrice),
      engine_(gEngine), sysTip_(gSysTip)
{
    if (!server)
        app_.CreateAccountSet();
    app_.WriteFile(kSettingsFileName, settings);
    LoadRunTimeSettings(app_.file(kSettingsFileName), app_.path());
    Tdm::SetProgramFolder(app_.path());
    AccountSetName = u"默认账套"_s;
    delete dm;
    dm = new Tdm;
    try {
        if (server) {
            gEngine = TEngine::Server;
            AppPath = app_.path();
            dm->ADOCon.Open(*server);
            dm->InitVar();
        } else {
            gEngine = TEngine::File;
            if (!dm->DataModuleCreate()) {
                failure_ = u"the account set did not open"_s;
                return;
            }
        }
    } catch (const EDatabaseError& e) {
        failure_ = u"the account set did not open: "_s + e.Message();
        return;
    }
    main_ = testing_support::LogInAndShowMainWindow(app_.file(kSettingsFileName));
    if (!main_) {
        failure_ = u"admin could not log in"_s;
        return;
    }
    if (!QTest::qWaitForWindowActive(main_, 10000))
        failure_ = u"the main window did not become the active window"_s;
}

DesktopBooks::~DesktopBooks()
{
    // The window goes while the data module still exists, so nothing in its teardown meets a
    // deleted `dm`.
    delete frmMain;
    frmMain = nullptr;
    main_ = nullptr;
    delete dm;
    dm = nullptr;
    Tdm::SetProgramFolder(QString());
    gPriceSet = priceSet_;
    gMoneySet = moneySet_;
    gCountSet = countSet_;
    gDefaultEmp = defaultEmp_;
    CurUserName = userName_;
    CurUserCode = userCode_;
    AccountSetName = accountSet_;
    gSaveAndSh = saveAndSh_;
    gSavedPopPrint = popPrint_;
    gNoOutStock = noOutStock_;
    gSameRec = sameRec_;
    gIfCosPrice = ifCosPrice_;
    gEngine = engine_;
    gSysTip = sysTip_;
}

TAdoConnection& DesktopBooks::Con() const { return dm->ADOCon; }

void DesktopBooks::AddGoodsAndPartners()
{
    TAdoConnection& con = dm->ADOCon;
    // Amounts are stored as integers scaled by 10000: SpOutPrice 150000 is a price of 15.00, and
    // SpCount 100000 is 10 pieces.
    con.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpDw, SpSn, SpState, SpPrice, SpOutPrice, SpCount, "
                "SpCosPrice) VALUES ('S00001', '十字螺丝', 'M4', '盒', '6900000000011', '启用', 60000, 150000, "
                "100000, 50000), ('S00002', '六角螺母', 'M6', '包', '6900000000028', '启用', 25000, 40000, 0, 0)"_s);
    con.Execute(u"INSERT INTO ZlCustom (CusCode, CusName, CusType, CusState, CusAddr, CusPhone, CusMan, CusPrice) "
                "VALUES ('K00001', '华东五金', '客户', '启用', '上海路8号', '021-5550101', '王经理', 10000)"_s);
    con.Execute(u"INSERT INTO ZlEmployee (EmpCode, EmpName, EmpState) VALUES ('E00001', '张三', '在职')"_s);
}

} // namespace desktop
