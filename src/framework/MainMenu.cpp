/*
 * Holds the whole main menu as a constant table and, beside it, two maps that turn the names in
 * the table into something that can be opened. A row carries only text: the target of a page is
 * the key for FindPage, the target of a dialog the key for FindMenuCommand. Pages and dialogs add
 * themselves through RegisterPage and RegisterMenuCommand, so the table needs none of their
 * headers. A lookup made before the matching registration gives an empty function, which the
 * caller must test. The table is fixed at compile time, while the maps can change as the program
 * runs.
 */
#include "framework/MainMenu.h"

#include <QHash>

namespace {

using K = TMenuKind;

// clang-format off
constexpr TMenuItemDef kItems[] = {
    // name                  caption                 shortcut parent            kind          target                 arg hidden
    {u"mmSystem",           u"系统管理",             u"", u"",                K::Top,       u""},
    {u"mmSysSet",           u"系统全局参数设置",     u"", u"mmSystem",        K::Dialog,    u"TfrmSysSet",         0, false, u"打开窗体失败。"},
    {u"mmNetConne",         u"服务器连接设置",       u"", u"mmSystem",        K::Action,    u"NetConfig"},
    {u"",                   u"",                     u"", u"mmSystem",        K::Separator, u""},
    {u"mmOperMan",          u"系统操作员管理",       u"", u"mmSystem",        K::Page,      u"TfrmUserManager"},
    {u"mmModWenTi",         u"修改密码提示问题",     u"", u"mmSystem",        K::Dialog,    u"TfrmModWenTi"},
    {u"mmModPas",           u"修改我的登陆密码",     u"", u"mmSystem",        K::Dialog,    u"TfrmModPWD"},
    {u"",                   u"",                     u"", u"mmSystem",        K::Separator, u""},
    {u"mmBackup",           u"备份当前账套数据",     u"", u"mmSystem",        K::Dialog,    u"mmBackup"},
    {u"mmRest",             u"恢复旧的账套数据",     u"", u"mmSystem",        K::Dialog,    u"mmRest"},
    {u"mmReBuildData",      u"压缩整理当前账套",     u"", u"mmSystem",        K::Dialog,    u"mmReBuildData"},
    {u"",                   u"",                     u"", u"mmSystem",        K::Separator, u""},
    {u"mmSQL",              u"SQL脚本维护工具",      u"", u"mmSystem",        K::Dialog,    u"TfrmSQL"},
    {u"mmLog",              u"系统操作日志跟踪",     u"", u"mmSystem",        K::Page,      u"TfrmSysLog"},
    {u"mmClean",            u"系统状态初始化管理",   u"", u"mmSystem",        K::Dialog,    u"TfrmInitSys"},
    {u"",                   u"",                     u"", u"mmSystem",        K::Separator, u""},
    {u"mmClose",            u"关闭打开的所有页面",   u"", u"mmSystem",        K::Action,    u"CloseAll"},
    {u"N9",                 u"重启软件",             u"", u"mmSystem",        K::Action,    u"Restart"},
    {u"mmLock",             u"锁定系统",             u"", u"mmSystem",        K::Dialog,    u"TfrmLockSys"},
    {u"mmOut",              u"退出系统",             u"", u"mmSystem",        K::Action,    u"Exit"},

    {u"mmBaseInfo",         u"基础资料",             u"", u"",                K::Top,       u""},
    {u"mmEmp",              u"公司职员管理",         u"", u"mmBaseInfo",      K::Page,      u"TfrmZlEmployee"},
    {u"mmCustom",           u"客户供应商管理",       u"", u"mmBaseInfo",      K::Page,      u"TfrmZlCustom"},
    {u"",                   u"",                     u"", u"mmBaseInfo",      K::Separator, u""},
    {u"mmCls",              u"商品分类管理",         u"", u"mmBaseInfo",      K::Dialog,    u"TfrmEditSpClass"},
    {u"mmPinPai",           u"商品品牌管理",         u"", u"mmBaseInfo",      K::Dialog,    u"TfrmGroup",          2},
    {u"mmKg",               u"商品规格管理",         u"", u"mmBaseInfo",      K::Dialog,    u"TfrmGroup",          3},
    {u"mmDW",               u"计量单位管理",         u"", u"mmBaseInfo",      K::Dialog,    u"TfrmGroup",          6},
    {u"mmColor",            u"商品颜色管理",         u"", u"mmBaseInfo",      K::Dialog,    u"TfrmGroup",          1},
    {u"mmSpInfo",           u"商品资料管理",         u"", u"mmBaseInfo",      K::Page,      u"TfrmZlSp"},
    {u"",                   u"",                     u"", u"mmBaseInfo",      K::Separator, u""},
    {u"mmMoneyType",        u"结算方式管理",         u"", u"mmBaseInfo",      K::Dialog,    u"TfrmGroup",          5},
    {u"mmBank",             u"银行帐户管理",         u"", u"mmBaseInfo",      K::Page,      u"TfrmZlBank"},
    {u"mmFeeClass",         u"日常费用项目",         u"", u"mmBaseInfo",      K::Page,      u"TfrmZlFeeClass"},

    {u"mmTrade",            u"进销管理",             u"", u"",                K::Top,       u""},
    {u"mmCKJH",             u"采购入库单管理",       u"", u"mmTrade",         K::Page,      u"TfrmCKJH"},
    {u"mmCKTH",             u"采购退货单管理",       u"", u"mmTrade",         K::Page,      u"TfrmCKTH"},
    {u"",                   u"",                     u"", u"mmTrade",         K::Separator, u""},
    {u"mmSXCH",             u"销售出库单管理",       u"", u"mmTrade",         K::Page,      u"TfrmSXCH"},
    {u"mmSXTH",             u"销售退货单管理",       u"", u"mmTrade",         K::Page,      u"TfrmSXTH"},

    {u"mmStore",            u"仓库管理",             u"", u"",                K::Top,       u""},
    {u"mmInOutType",        u"出入库类型设置",       u"", u"mmStore",         K::Dialog,    u"TfrmGroup",          4},
    {u"",                   u"",                     u"", u"mmStore",         K::Separator, u""},
    {u"mmRKDJ",             u"其它入库单据管理",     u"", u"mmStore",         K::Page,      u"TfrmSPRK"},
    {u"mmCKDJ",             u"其它出库单据管理",     u"", u"mmStore",         K::Page,      u"TfrmSPCK"},
    {u"mmKCPD",             u"仓库盘点单据管理",     u"", u"mmStore",         K::Page,      u"TfrmKCPD"},
    {u"",                   u"",                     u"", u"mmStore",         K::Separator, u""},
    {u"mmViewStock",        u"查看商品库存状况",     u"", u"mmStore",         K::Page,      u"TfrmViewStock"},
    {u"mmInOutDetail",      u"商品库存明细报表",     u"", u"mmStore",         K::Page,      u"TfrmInOutDetail"},
    {u"N21",                u"商品进出存汇总表",     u"", u"mmStore",         K::Page,      u"TfrmInOutSum"},

    {u"mmFinance",          u"财务管理",             u"", u"",                K::Top,       u""},
    {u"mmYsInit",           u"期初应收款管理",       u"", u"mmFinance",       K::Page,      u"TfrmYsMoney"},
    {u"mmYfInit",           u"期初应付款管理",       u"", u"mmFinance",       K::Page,      u"TfrmYfMoney"},
    {u"",                   u"",                     u"", u"mmFinance",       K::Separator, u""},
    {u"mmSRDJ",             u"日常收入单管理",       u"", u"mmFinance",       K::Page,      u"TfrmSRDJ"},
    {u"mmZCDJ",             u"日常支出单管理",       u"", u"mmFinance",       K::Page,      u"TfrmZCDJ"},
    {u"",                   u"",                     u"", u"mmFinance",       K::Separator, u""},
    {u"mmRs",               u"预收款单据管理",       u"", u"mmFinance",       K::Page,      u"TfrmYsYfMoney"},
    {u"mmRf",               u"预付款单据管理",       u"", u"mmFinance",       K::Page,      u"TfrmRfMoney"},
    {u"",                   u"",                     u"", u"mmFinance",       K::Separator, u""},
    {u"mmSXSK",             u"销售收款单管理",       u"", u"mmFinance",       K::Page,      u"TfrmSXSK"},
    {u"mmCKFK",             u"采购付款单管理",       u"", u"mmFinance",       K::Page,      u"TfrmJHFK"},
    {u"",                   u"",                     u"", u"mmFinance",       K::Separator, u""},
    {u"mmYsSum",            u"应收客户账款总帐",     u"", u"mmFinance",       K::Page,      u"TfrmYsSum"},
    {u"mmYfSum",            u"应付供应商账款总帐",   u"", u"mmFinance",       K::Page,      u"TfrmYfSum"},
    {u"mmYSCount",          u"应收客户账款对账单",   u"", u"mmFinance",       K::Page,      u"TfrmYsGetCount"},
    {u"mmYfCount",          u"应付供应商账款对账单", u"", u"mmFinance",       K::Page,      u"TfrmYfPayCount"},
    {u"",                   u"",                     u"", u"mmFinance",       K::Separator, u""},
    {u"mmBankDetail",       u"资金帐户收支明细",     u"", u"mmFinance",       K::Page,      u"TfrmBankDetail"},
    {u"mmBankView",         u"资金帐户余额查询",     u"", u"mmFinance",       K::Page,      u"TfrmViewBankMoney"},

    {u"mmDetailReport",     u"明细报表",             u"", u"",                K::Top,       u""},
    {u"mmCKJHDetail",       u"采购入库明细报表",     u"", u"mmDetailReport",  K::Page,      u"TfrmCKJHDetail"},
    {u"mmCKTHDetail",       u"采购退货明细报表",     u"", u"mmDetailReport",  K::Page,      u"TfrmCKTHDetail"},
    {u"mmSXCHDetail",       u"销售出库明细报表",     u"", u"mmDetailReport",  K::Page,      u"TfrmSXCHDetail"},
    {u"mmSXTHDetail",       u"销售退货明细报表",     u"", u"mmDetailReport",  K::Page,      u"TfrmSXTHDetail"},
    {u"",                   u"",                     u"", u"mmDetailReport",  K::Separator, u""},
    {u"mmSPRKDetail",       u"其它入库明细报表",     u"", u"mmDetailReport",  K::Page,      u"TfrmSpRKDetail"},
    {u"mmSPCKDetail",       u"其它出库明细报表",     u"", u"mmDetailReport",  K::Page,      u"TfrmSPCKDetail"},
    {u"mmKCPDDetail",       u"库存盘点明细报表",     u"", u"mmDetailReport",  K::Page,      u"TfrmKCPDDetail"},
    {u"",                   u"",                     u"", u"mmDetailReport",  K::Separator, u""},
    {u"mmSRDJDetail",       u"日常收入明细报表",     u"", u"mmDetailReport",  K::Page,      u"TfrmSRDJDetail"},
    {u"mmZCDJDetail",       u"日常支出明细报表",     u"", u"mmDetailReport",  K::Page,      u"TfrmZCDJDetail"},
    {u"mmSKDetail",         u"销售收款明细报表",     u"", u"mmDetailReport",  K::Page,      u"TfrmSXSKDetail"},
    {u"mmFKDetail",         u"采购付款明细报表",     u"", u"mmDetailReport",  K::Page,      u"TfrmJHFKDetail"},

    {u"mmCountReport",      u"统计报表",             u"", u"",                K::Top,       u""},
    {u"mmDaySaleReport",    u"每日销售状况报表",     u"", u"mmCountReport",   K::Page,      u"TfrmDaySale"},
    {u"mmMonthSaleReport",  u"月度销售状况报表",     u"", u"mmCountReport",   K::Page,      u"TfrmMonthSale"},
    {u"mmYearSaleReport",   u"年终销售状况报表",     u"", u"mmCountReport",   K::Page,      u"TfrmYearSale"},
    {u"mmCustomSaleReport", u"客户销售排行榜",       u"", u"mmCountReport",   K::Page,      u"TfrmCustomSale"},
    {u"mmSpCos",            u"商品销售利润统计",     u"", u"mmCountReport",   K::Page,      u"TfrmCountSpCos"},
    {u"",                   u"",                     u"", u"mmCountReport",   K::Separator, u""},
    {u"mmCKJHCount",        u"采购入库统计报表",     u"", u"mmCountReport",   K::Page,      u"TfrmCKJHCount"},
    {u"mmCKTHCount",        u"采购退货统计报表",     u"", u"mmCountReport",   K::Page,      u"TfrmCKTHCount"},
    {u"mmSXCHCount",        u"销售出库统计报表",     u"", u"mmCountReport",   K::Page,      u"TfrmSXCHCount"},
    {u"mmSXTHCount",        u"销售退货统计报表",     u"", u"mmCountReport",   K::Page,      u"TfrmSXTHCount"},
    {u"mmSPRKCount",        u"其它入库统计报表",     u"", u"mmCountReport",   K::Page,      u"TfrmSPRKCount"},
    {u"mmSPCKCount",        u"其它出库统计报表",     u"", u"mmCountReport",   K::Page,      u"TfrmSPCKCount"},
    {u"mmSXSKCount",        u"销售收款统计报表",     u"", u"mmCountReport",   K::Page,      u"TfrmSXSKCount"},
    {u"mmJHFKCount",        u"采购付款统计报表",     u"", u"mmCountReport",   K::Page,      u"TfrmJHFKCount"},
    {u"",                   u"",                     u"", u"mmCountReport",   K::Separator, u""},
    {u"mmJYGK",             u"经营概况",             u"", u"mmCountReport",   K::Page,      u"TfrmJYGK"},

    {u"mmHelp",             u"系统帮助",             u"", u"",                K::Top,       u""},
    {u"N5",                 u"操作手册",             u"", u"mmHelp",          K::Action,    u"Manual"},
    {u"",                   u"",                     u"", u"mmHelp",          K::Separator, u""},
    {u"N3",                 u"一键升级到网络版",     u"", u"mmHelp",          K::Action,    u"ToServer",           0, true},
    {u"N13",                u"一键转换为单机版",     u"", u"mmHelp",          K::Action,    u"ToFile",             0, true},
    {u"mmUpdate",           u"在线更新",             u"", u"mmHelp",          K::Action,    u"Update",             0, true},
    {u"N65",                u"关于...",              u"", u"mmHelp",          K::Dialog,    u"TfrmAbout"},
};
// clang-format on

QHash<QString, TPageFactory>& pages()
{
    // Created on the first call, not at program start. JXC_REGISTER_PAGE registers from static
    // initialisers in other source files, whose order against this one is not fixed; a plain
    // global could still be unconstructed when the first page arrives.
    static QHash<QString, TPageFactory> p;
    return p;
}

// Dialogs and commands have a map of their own, so a page class and a command may share a name
// without one replacing the other. Keys are compared exactly, unlike item names in FindMenuItem: a
// command registered as "mmBackup" is not found as "mmbackup".
QHash<QString, TMenuCommand>& commands()
{
    // Built on first use for the same reason as in pages(): a registration may come from a static
    // initialiser. The map has no lock, so registering and looking up belong on one thread.
    static QHash<QString, TMenuCommand> c;
    return c;
}

} // namespace

// The span is a view of the table, not a copy, and stays valid for the life of the program.
// Separators are part of it, so a caller must expect rows with an empty name. Rows may also share
// a target and differ in arg: TfrmGroup serves colours with 1, brands with 2, specifications with
// 3, in/out types with 4, payment methods with 5 and units with 6.
std::span<const TMenuItemDef> MainMenuItems() { return kItems; }

// Walks the table from the top and returns the first row whose name matches.
// FindMenuItem("mmckjh") gives the mmCKJH row, whose target "TfrmCKJH" is then the key for
// FindPage. Top menus and rows marked hidden are found too, so a caller that cares must look at
// kind and hidden itself.
const TMenuItemDef* FindMenuItem(const QString& name)
{
    // Separators have empty names, so without the kind test a search for "" would return the first
    // separator as if it were an item. The loop variable must stay a reference: the address
    // returned has to be that of the table row, not of a copy that ends with the loop.
    for (const TMenuItemDef& d : kItems)
        if (d.kind != TMenuKind::Separator && name.compare(QString::fromUtf16(d.name), Qt::CaseInsensitive) == 0)
            return &d;
    // Reached for an unknown name and also for an empty one, since no row but a separator has an
    // empty name. Callers have to test for null before reading the row.
    return nullptr;
}

// Only stores the factory; no page is created here. The factory runs when someone fetches it with
// FindPage and calls it, which lets registration happen during static initialisation, before there
// is a QApplication that a widget could be created under.
void RegisterPage(const QString& pageClass, TPageFactory create)
{
    // An empty function is never stored, so each entry in the map can be called. Removing a class
    // that was not registered does nothing. Since insert replaces the value of an existing key,
    // the last registration of a name wins, whichever source file it comes from.
    if (create)
        pages().insert(pageClass, std::move(create));
    else
        pages().remove(pageClass);
}

// The name has to match the target column of the table, not the name column. For mmSysSet the key
// is "TfrmSysSet"; for mmBackup both columns hold the same text. One command can serve several
// rows, told apart by the arg it receives.
void RegisterMenuCommand(const QString& name, TMenuCommand run)
{
    if (run)
        commands().insert(name, std::move(run));
    else
        commands().remove(name);
}

// value() gives a copy of the stored factory, or an empty function when the class is unknown, and
// adds no key as operator[] would. Calling an empty std::function throws std::bad_function_call,
// so test the result first.
TPageFactory FindPage(const QString& pageClass) { return pages().value(pageClass); }

// Works like FindPage on the other map. As the caller holds its own copy, a command may replace or
// remove its own entry while it runs.
TMenuCommand FindMenuCommand(const QString& name) { return commands().value(name); }
