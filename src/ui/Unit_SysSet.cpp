/*
 * Loads, edits and stores three groups of settings: the company row in the database, and the
 * decimal places and system parameters in the ini file. Free functions load and save; the dialog
 * on top of them loads a page when it is first shown and keeps a snapshot of it, which later
 * decides whether a page not in view has changed. SaveSettings is the common path for both ini
 * groups: it writes the file, logs the keys that differ and then updates the run-time globals.
 * Company data reaches its globals through ApplyCompany, after the commit.
 */
#include "ui/Unit_SysSet.h"

#include "core/OpLog.h"
#include "ui/FormRoutines.h"
#include "core/IniFile.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "core/db/TAdoConnection.h"
#include "core/db/TTransaction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

// Two places give "0.00"; 0 or a negative number gives "0.", with the dot still there for
// GetDecimalCount to find.
QString GetDecimalFormat(int n)
{
    return QStringLiteral("0.") + QString(qMax(0, n), u'0');
}

// Counts the characters behind the first dot, whatever they are: "0.00" has size 4 and its dot at
// 1, so 4 - 1 - 1 = 2, and "0." gives 0.
int GetDecimalCount(const QString& format)
{
    const qsizetype dot = format.indexOf(u'.');
    return int(dot < 0 ? format.size() : format.size() - dot - 1);
}

// --- company --------------------------------------------------------------------

namespace {
struct TCompanyField {
    const char* column;
    QString TCompanyRecord::*member;
};
// SaveCompany builds both of its statements from this list and LoadCompany reads by it, so a
// column added here needs no change to the SQL. The dialog's edits are tied to the members
// separately, in companyFields.
constexpr TCompanyField kCompanyFields[] = {
    {"CompanyName", &TCompanyRecord::CompanyName}, {"CompanyMan", &TCompanyRecord::CompanyMan},
    {"CompanyAddr", &TCompanyRecord::CompanyAddr}, {"CompanyPhone", &TCompanyRecord::CompanyPhone},
    {"CompanyEMail", &TCompanyRecord::CompanyEMail}, {"CompanyNote", &TCompanyRecord::CompanyNote},
    {"CompanyUrl", &TCompanyRecord::CompanyUrl}, {"CompanyFax", &TCompanyRecord::CompanyFax},
    {"CompanyYB", &TCompanyRecord::CompanyYB},
};
} // namespace

// Takes the first row the engine returns, each text trimmed. An empty table is no error: it gives
// a record of blank texts, and SaveCompany inserts the row later.
TCompanyRecord LoadCompany(TAdoConnection& con)
{
    TCompanyRecord r;
    QSqlQuery q = con.Exec(QStringLiteral("SELECT * FROM ZlCompany"));
    if (!q.next())
        return r;
    for (const TCompanyField& f : kCompanyFields)
        r.*f.member = q.value(QString::fromLatin1(f.column)).toString().trimmed();
    return r;
}

void SaveCompany(TAdoConnection& con, const TCompanyRecord& r)
{
    TParams params;
    QStringList columns, names, sets;
    for (const TCompanyField& f : kCompanyFields) {
        const QString c = QString::fromLatin1(f.column);
        columns << c;
        names << u':' + c;
        sets << c + QStringLiteral(" = :") + c;
        params.insert(c, (r.*f.member).trimmed());
    }
    oplog::InOneTransaction(con, [&] {
        // The table has no key and one row: the log compares that row.
        oplog::TRecordLog log(con, QStringLiteral("ZlCompany"), QStringLiteral("1"), 1);
        // An UPDATE would change nothing while the table is still empty, so the row count picks
        // INSERT for the first save. Both statements bind the same named parameters.
        const int rows = con.Scalar(QStringLiteral("SELECT COUNT(*) FROM ZlCompany")).toInt();
        if (rows == 0) {
            con.Execute(QStringLiteral("INSERT INTO ZlCompany (%1) VALUES (%2)").arg(columns.join(u','), names.join(u',')),
                        params);
        } else {
            // The first row is the engine's first row.
            const QString first =
                QStringLiteral("%1 = (SELECT %1 FROM ZlCompany LIMIT 1)").arg(con.Dialect().RowAddress());
            // The row address stands in for the missing key; without the WHERE every row would be
            // overwritten if the table held more than one.
            con.Execute(QStringLiteral("UPDATE ZlCompany SET %1 WHERE %2").arg(sets.join(u','), first), params);
        }
        log.Write(QStringLiteral("设置"), QString());
    });
}

// Updates the run-time copies and stores nothing. CompanyNote, CompanyUrl and CompanyYB have no
// copy that is set here.
void ApplyCompany(const TCompanyRecord& r)
{
    gCompanyName = r.CompanyName.trimmed();
    gCompanyPhone = r.CompanyPhone.trimmed();
    gCompanyFax = r.CompanyFax.trimmed();
    gCompanyMan = r.CompanyMan.trimmed();
    gCompanyEmail = r.CompanyEMail.trimmed();
    gCompanyAddr = r.CompanyAddr.trimmed();
}

// --- decimals -------------------------------------------------------------------

TFloatSettings LoadFloatSettings(const QString& iniPath)
{
    // A missing key counts as its default text, so PriceSet and MoneySet fall back to 2 places.
    // The counts are not bounded here; loadFloat does that for its boxes.
    const TIniFile ini(iniPath);
    TFloatSettings f;
    f.Price = GetDecimalCount(ini.ReadString(kSecFloatSet, QStringLiteral("PriceSet"), QStringLiteral("0.00")));
    f.Count = GetDecimalCount(ini.ReadString(kSecFloatSet, QStringLiteral("CountSet"), kCountSetDialogDefault));
    f.Money = GetDecimalCount(ini.ReadString(kSecFloatSet, QStringLiteral("MoneySet"), QStringLiteral("0.00")));
    return f;
}

namespace {
void writeFloat(TIniFile& ini, const TFloatSettings& f)
{
    ini.WriteString(kSecFloatSet, QStringLiteral("PriceSet"), GetDecimalFormat(f.Price));
    ini.WriteString(kSecFloatSet, QStringLiteral("CountSet"), GetDecimalFormat(f.Count));
    ini.WriteString(kSecFloatSet, QStringLiteral("MoneySet"), GetDecimalFormat(f.Money));
}

void applyFloat(const TFloatSettings& f)
{
    gMoneySet = GetDecimalFormat(f.Money);
    gPriceSet = GetDecimalFormat(f.Price);
    gCountSet = GetDecimalFormat(f.Count);
}
} // namespace

// The null keeps the system parameters out of the write, the log and the globals.
void SaveFloatSettings(const QString& iniPath, const TFloatSettings& f) { SaveSettings(iniPath, &f, nullptr); }

// --- parameters -----------------------------------------------------------------

namespace {
// clang-format off
const TSysSwitch kSwitches[] = {
    {"btnOutTip",        u"退出系统时不显示提示信息框",               "OutIfTip",      0, nullptr},
    {"btnZero",          u"不允许负库存",                             "IfZeroStock",   0, nullptr, true},
    {"btnIfOut",         u"当出库数量大于库存数量时给出信息提示",     "NoOutStock",    0, &gNoOutStock},
    {"btnWarning",       u"启动时显示商品库存警报信息",               "StartWarning",  0, nullptr},
    {"btnUpUser",        u"记住上次登陆的用户名",                     "IfLogin",       0, &gIfLogin},
    {"btnAutoBackup",    u"设置备份目录",                             "AutoBackup",    0, nullptr},
    {"btnShowZero",      u"不显示库存数量为0的记录",                  "ShowZero",      0, &gShowZero},
    {"btnHiColor",       u"当库存数量大于库存上限时以蓝色字体显示",   "ShowBlue",      0, &gShowBlue},
    {"btnLowColor",      u"当库存数量小于库存下限时以绿色字体显示",   "ShowGreen",     0, &gShowGreen},
    {"btnCosPrice",      u"入库时使用成本均价作为参考价格",           "IfCosPrice",    0, &gIfCosPrice},
    {"btnSpAutoCode",    u"商品资料自动编码",                         "AutoSpCode",    1, &gAutoSpCode},
    {"btnCusAutoCode",   u"客户供应商自动编码",                       "AutoCusCode",   1, &gAutoCusCode},
    {"btnEmpAutoCode",   u"职员档案自动编码",                         "AutoEmpCode",   1, &gAutoEmpCode},
    {"btnSavedPopPrint", u"单据保存成功后弹出打印窗口",               "SavedPopPrint", 0, &gSavedPopPrint},
    {"btnSaveAndSh",     u"单据保存成功后自动执行审核过程",           "SaveAndSh",     0, &gSaveAndSh},
    {"btnTip",           u"显示系统提醒信息",                         "SysTip",        0, nullptr, false, true},
    {"btnSame",          u"单据表格允许选择相同商品",                 "SameRec",       0, &gSameRec},
};
// clang-format on

// The order in which the keys are written.
const char* const kWriteOrder[] = {"OutIfTip", "IfZeroStock", "NoOutStock", "StartWarning", "IfLogin",
                                   "AutoBackup", "AutoDir", "ShowZero", "FontSize", "ShowBlue", "ShowGreen",
                                   "IfCosPrice", "AutoSpCode", "AutoEmpCode", "SameRec", "AutoCusCode",
                                   "SavedPopPrint", "SaveAndSh", "SysTip", "IME"};

// Gives null for a key that has no check box (AutoDir, FontSize, IME); writeParams relies on this
// to reach its own branches for them.
const TSysSwitch* switchOfKey(const char* key)
{
    for (const TSysSwitch& s : kSwitches)
        if (qstrcmp(s.key, key) == 0)
            return &s;
    return nullptr;
}

// A size outside 8 to 22 becomes 8, not the nearest bound: 22 stays 22, but 23 gives 8.
int storedFontSize(int size) { return size >= 8 && size <= 22 ? size : 8; }
} // namespace

std::span<const TSysSwitch> SysSwitches() { return kSwitches; }

// Ticks are keyed by control name, not by ini key, because the dialog looks them up by the object
// names of its check boxes. FontSize is passed on as read and may lie outside 8 to 22; writing and
// applying send it through storedFontSize.
TSysParams LoadSysParams(const QString& iniPath, const QString& appPath)
{
    const TIniFile ini(iniPath);
    TSysParams p;
    for (const TSysSwitch& s : kSwitches) {
        const QString key = QString::fromLatin1(s.key);
        const QString control = QString::fromLatin1(s.control);
        // A missing key reads as 0, which is not 1, so an inverted switch starts ticked. For the
        // other switches readDefault stands in for a missing key, and a stored number other than 0
        // means ticked.
        if (s.inverted)
            p.ticked[control] = ini.ReadInteger(kSecSysSet, key, 0) != 1; // ticked unless SysTip is 1
        else
            p.ticked[control] = ini.ReadInteger(kSecSysSet, key, s.readDefault) != 0;
    }
    p.AutoDir = ini.ReadString(kSecSysSet, QStringLiteral("AutoDir"), appPath + QStringLiteral("Backup"));
    p.FontSize = ini.ReadInteger(kSecSysSet, QStringLiteral("FontSize"), 8);
    p.IME = ini.ReadString(kSecSysSet, QStringLiteral("IME"), kIMEDialogDefault);
    return p;
}

namespace {
// Writes the keys listed in kWriteOrder and no others: a switch added to kSwitches but not to that
// list would be shown and loaded, but neither stored nor logged.
void writeParams(TIniFile& ini, const TSysParams& p)
{
    for (const char* key : kWriteOrder) {
        const QString k = QString::fromLatin1(key);
        if (const TSysSwitch* s = switchOfKey(key)) {
            const bool on = p.ticked.value(QString::fromLatin1(s->control));
            // An inverted switch stores the opposite of its tick, 0 for ticked and 1 for unticked,
            // to match the read in LoadSysParams.
            ini.WriteInteger(kSecSysSet, k, s->inverted ? (on ? 0 : 1) : (on ? 1 : 0));
        } else if (k == u"AutoDir") {
            ini.WriteString(kSecSysSet, k, p.AutoDir.trimmed());
        } else if (k == u"FontSize") {
            ini.WriteInteger(kSecSysSet, k, storedFontSize(p.FontSize));
        } else if (k == u"IME") {
            ini.WriteString(kSecSysSet, k, p.IME);
        }
    }
}

// A switch with no runTime pointer is not copied here. The font size goes through the same rule as
// the stored one, so the running program and the file agree on it.
void applyParams(const TSysParams& p)
{
    for (const TSysSwitch& s : kSwitches)
        if (s.runTime)
            *s.runTime = p.ticked.value(QString::fromLatin1(s.control)) ? 1 : 0;
    gAutoDir = p.AutoDir.trimmed();
    gFontSize = storedFontSize(p.FontSize);
    gIME = p.IME.trimmed();
}
} // namespace

void SaveSysParams(const QString& iniPath, const TSysParams& p) { SaveSettings(iniPath, nullptr, &p); }

namespace {

// The keys a save writes, each as "[section] key" with its stored text.
QList<std::pair<QString, QString>> storedKeys(const QString& iniPath, bool floats, bool params)
{
    const TIniFile ini(iniPath);
    QList<std::pair<QString, QString>> keys;
    // A key that is not in the file reads as an empty text, so its first write shows up as a
    // change from empty.
    if (floats)
        for (const char* k : {"PriceSet", "CountSet", "MoneySet"})
            keys.append({QStringLiteral("[FloatSet] ") + QLatin1String(k), ini.ReadString(kSecFloatSet, QLatin1String(k), QString())});
    if (params)
        for (const char* k : kWriteOrder)
            keys.append({QStringLiteral("[SysSet] ") + QLatin1String(k), ini.ReadString(kSecSysSet, QLatin1String(k), QString())});
    return keys;
}

} // namespace

// Either pointer may be null; that group is then neither written, logged nor applied. The order
// matters: the old texts are read before the write and the new ones after it, and the globals
// change last, so an exception on the way leaves them as they were.
void SaveSettings(const QString& iniPath, const TFloatSettings* f, const TSysParams* p)
{
    const auto before = storedKeys(iniPath, f, p);
    TIniFile ini(iniPath);
    ini.BeginUpdate();
    if (f)
        writeFloat(ini, *f);
    if (p)
        writeParams(ini, *p);
    // Has to come before the second storedKeys, which reads the file through a TIniFile of its
    // own.
    ini.EndUpdate();
    // The keys that changed, old → new, in the account set's log.
    QList<TLogChange> changed;
    const auto after = storedKeys(iniPath, f, p);
    // Both lists are built with the same flags and hold the same keys in the same order, so the
    // position pairs them. Going from 2 to 3 price places gives the change "0.00" to "0.000" for
    // PriceSet.
    for (qsizetype i = 0; i < after.size() && i < before.size(); ++i)
        if (after[i].second != before[i].second)
            changed << TLogChange{after[i].first, before[i].second, after[i].second};
    // Without dm there is no account set to log to; the settings are saved and applied all the
    // same.
    if (!changed.isEmpty() && dm)
        oplog::WriteQuietly(dm->ADOCon, LogEvent(oplog::kSystem, QString(), QStringLiteral("设置"), changed));
    if (f)
        applyFloat(*f);
    if (p)
        applyParams(*p);
}

// --- the dialog -----------------------------------------------------------------

std::function<QString(QWidget*, const QString&)> TfrmSysSet::ChooseFolder = [](QWidget* parent, const QString& start) {
    // A cancelled choice comes back as an empty text, which SpeedButton1Click ignores. Being a
    // static function object, the chooser can be swapped without changing the dialog.
    return QFileDialog::getExistingDirectory(parent, QStringLiteral("自动备份目录选择"), start);
};

namespace {
// A drop-down box that fills itself when it opens.
class TDropDownCombo : public QComboBox {
public:
    std::function<void()> OnDropDown;
    void showPopup() override
    {
        // Opening by mouse and by key both go through showPopup. The callback runs before the base
        // call so that the list opens with the fresh entries.
        if (OnDropDown)
            OnDropDown();
        QComboBox::showPopup();
    }
};

QLineEdit* companyField(QGridLayout* grid, int row, const char* name, const QString& caption)
{
    auto* label = new QLabel(caption);
    auto* e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(name));
    label->setBuddy(e);
    grid->addWidget(label, row, 0, Qt::AlignRight);
    grid->addWidget(e, row, 1);
    return e;
}

// The entries 0 to 4 stand at the positions 0 to 4. loadFloat and shownFloat use the index as the
// number of places, so the entries must keep this order.
QComboBox* decimalBox(QGridLayout* grid, int row, const char* name, const QString& caption)
{
    auto* label = new QLabel(caption);
    auto* c = new QComboBox;
    c->setObjectName(QString::fromLatin1(name));
    c->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                 QStringLiteral("4")});
    c->setFixedWidth(90);
    label->setBuddy(c);
    grid->addWidget(label, row, 0, Qt::AlignRight);
    grid->addWidget(c, row, 1, Qt::AlignLeft);
    return c;
}
} // namespace

TfrmSysSet::TfrmSysSet(QWidget* parent)
    : TfrmBase(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmSysSet"));
    setWindowTitle(QStringLiteral("系统设置"));
    iniPath_ = SettingsFilePath(AppPath);

    MainPage = new QTabWidget(this);
    MainPage->setObjectName(QStringLiteral("MainPage"));

    // 企业信息设置
    tbCompany = new QWidget;
    tbCompany->setObjectName(QStringLiteral("tbCompany"));
    auto* cg = new QGridLayout(tbCompany);
    cg->setContentsMargins(24, 16, 24, 16);
    edtName = companyField(cg, 0, "edtName", QStringLiteral("企业名称"));
    edtAddr = companyField(cg, 1, "edtAddr", QStringLiteral("联系地址"));
    edtMan = companyField(cg, 2, "edtMan", QStringLiteral("联系人"));
    edtPhone = companyField(cg, 3, "edtPhone", QStringLiteral("联系电话"));
    edtFax = companyField(cg, 4, "edtFax", QStringLiteral("传真"));
    edtEmail = companyField(cg, 5, "edtEmail", QStringLiteral("电子邮箱"));
    edtYB = companyField(cg, 6, "edtYB", QStringLiteral("邮政编码"));
    edtURL = companyField(cg, 7, "edtURL", QStringLiteral("企业网址"));
    edtNote = companyField(cg, 8, "edtNote", QStringLiteral("企业描述"));
    const QString company = QStringLiteral("ZlCompany");
    LimitToColumns({{edtName, company, QStringLiteral("CompanyName")}, {edtAddr, company, QStringLiteral("CompanyAddr")},
                    {edtMan, company, QStringLiteral("CompanyMan")}, {edtPhone, company, QStringLiteral("CompanyPhone")},
                    {edtFax, company, QStringLiteral("CompanyFax")}, {edtEmail, company, QStringLiteral("CompanyEMail")},
                    {edtYB, company, QStringLiteral("CompanyYB")}, {edtURL, company, QStringLiteral("CompanyUrl")},
                    {edtNote, company, QStringLiteral("CompanyNote")}});
    cg->setRowStretch(9, 1);
    MainPage->addTab(tbCompany, QStringLiteral("企业信息设置"));

    // 小数点设置
    tbFloat = new QWidget;
    tbFloat->setObjectName(QStringLiteral("tbFloat"));
    auto* fg = new QGridLayout(tbFloat);
    fg->setContentsMargins(40, 24, 24, 16);
    cbbPrice = decimalBox(fg, 0, "cbbPrice", QStringLiteral("单价小数位数 "));
    cbbCnt = decimalBox(fg, 1, "cbbCnt", QStringLiteral("数量小数位数 "));
    cbbMoney = decimalBox(fg, 2, "cbbMoney", QStringLiteral("金额小数位数 "));
    auto* note = new QLabel(QStringLiteral("提示：建议在系统正式开帐前设置好小数位数，使用过程中设置小数点\n"
                                           "位数会影响已录入单据的小数点位数。"));
    note->setObjectName(QStringLiteral("lblFloatNote"));
    note->setStyleSheet(QStringLiteral("color: #b00000;"));
    fg->addWidget(note, 3, 0, 1, 3);
    fg->setColumnStretch(2, 1);
    fg->setRowStretch(4, 1);
    MainPage->addTab(tbFloat, QStringLiteral("小数点设置"));
    for (QComboBox* c : {cbbPrice, cbbCnt, cbbMoney})
        c->installEventFilter(this);

    // 系统参数
    tbSysSet = new QWidget;
    tbSysSet->setObjectName(QStringLiteral("tbSysSet"));
    auto* sg = new QGridLayout(tbSysSet);
    sg->setContentsMargins(16, 12, 16, 12);
    sg->setVerticalSpacing(4);
    int visibleIndex = 0;
    for (const TSysSwitch& s : kSwitches) {
        auto* box = new QCheckBox(QString::fromUtf16(s.caption), tbSysSet);
        box->setObjectName(QString::fromLatin1(s.control));
        switches.insert(box->objectName(), box);
        // A hidden box is still created and kept in switches: its stored value is loaded with the
        // others and written back by a save. It takes no visibleIndex, so the two columns show no
        // gap.
        if (s.hidden) {
            box->hide();
            continue;
        }
        sg->addWidget(box, visibleIndex / 2, visibleIndex % 2);
        ++visibleIndex;
    }
    // Rounds up to the first free row: 16 shown boxes fill rows 0 to 7 and give 8, while 17 would
    // give 9.
    int row = (visibleIndex + 1) / 2;
    auto* dirRow = new QHBoxLayout;
    dirRow->addWidget(new QLabel(QStringLiteral("自动备份目录：")));
    edtAutoDir = new QLineEdit;
    edtAutoDir->setObjectName(QStringLiteral("edtAutoDir"));
    edtAutoDir->setReadOnly(true);
    dirRow->addWidget(edtAutoDir, 1);
    SpeedButton1 = new QToolButton;
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("..."));
    dirRow->addWidget(SpeedButton1);
    sg->addLayout(dirRow, row++, 0, 1, 2);

    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(new QLabel(QStringLiteral("设置表格中的字体为")));
    cbbFontSize = new QComboBox;
    cbbFontSize->setObjectName(QStringLiteral("cbbFontSize"));
    // The same range that storedFontSize accepts; the two have to be changed together.
    for (int i = 8; i <= 22; ++i)
        cbbFontSize->addItem(QString::number(i));
    fontRow->addWidget(cbbFontSize);
    fontRow->addWidget(new QLabel(QStringLiteral("号")));
    fontRow->addSpacing(24);
    fontRow->addWidget(new QLabel(QStringLiteral("设置输入法 ")));
    auto* ime = new TDropDownCombo;
    ime->OnDropDown = [this] { cbbIMEDropDown(); };
    cbbIME = ime;
    cbbIME->setObjectName(QStringLiteral("cbbIME"));
    cbbIME->setEditable(true);
    cbbIME->setMinimumWidth(140);
    fontRow->addWidget(cbbIME);
    fontRow->addStretch(1);
    sg->addLayout(fontRow, row++, 0, 1, 2);
    sg->setRowStretch(row, 1);
    MainPage->addTab(tbSysSet, QStringLiteral("系统参数"));

    btnSave = new QPushButton(QStringLiteral("保存(&S)"));
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnClose = new QPushButton(QStringLiteral("关闭(&C)"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);

    auto* root = new QVBoxLayout(this);
    root->addWidget(MainPage, 1);
    root->addLayout(buttons);
    setFixedSize(640, 480);

    // Connected after the tabs are added, because the first addTab already changes the current
    // page, at a time when the later pages do not exist yet.
    connect(MainPage, &QTabWidget::currentChanged, this, [this] { MainPageChange(); });
    connect(btnSave, &QPushButton::clicked, this, &TfrmSysSet::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Unlike toggled, clicked is not sent by setChecked, so loading the page does not run
    // btnAutoBackupClick; loadParams enables the folder field itself.
    connect(switches.value(QStringLiteral("btnAutoBackup")), &QCheckBox::clicked, this,
            &TfrmSysSet::btnAutoBackupClick);
    connect(SpeedButton1, &QToolButton::clicked, this, &TfrmSysSet::SpeedButton1Click);

    // Page 0 is already current, so this sends no signal and the company page is loaded by the
    // direct call that follows. That load uses dm, which must be set before the dialog is built.
    MainPage->setCurrentIndex(0);
    MainPageChange();
}

bool TfrmSysSet::eventFilter(QObject* watched, QEvent* event)
{
    // The decimal boxes take no key: their values are chosen from the list.
    // Enter, Tab and Esc keep their meaning for the form.
    if (event->type() == QEvent::KeyPress &&
        (watched == cbbPrice || watched == cbbCnt || watched == cbbMoney)) {
        // Returning true ends the event here, so digits and arrow keys do not change the value
        // either.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Tab && key != Qt::Key_Backtab &&
            key != Qt::Key_Escape)
            return true;
    }
    return TfrmBase::eventFilter(watched, event);
}

// Serves both directions, filling the edits and reading them back. shownCompany starts from a
// blank record, so a member left out here would be saved as an empty text.
QList<std::pair<QLineEdit*, QString TCompanyRecord::*>> TfrmSysSet::companyFields() const
{
    return {{edtName, &TCompanyRecord::CompanyName},   {edtAddr, &TCompanyRecord::CompanyAddr},
            {edtMan, &TCompanyRecord::CompanyMan},     {edtPhone, &TCompanyRecord::CompanyPhone},
            {edtFax, &TCompanyRecord::CompanyFax},     {edtEmail, &TCompanyRecord::CompanyEMail},
            {edtYB, &TCompanyRecord::CompanyYB},       {edtURL, &TCompanyRecord::CompanyUrl},
            {edtNote, &TCompanyRecord::CompanyNote}};
}

void TfrmSysSet::loadCompany()
{
    const TCompanyRecord r = LoadCompany(dm->ADOCon);
    for (const auto& [field, member] : companyFields())
        field->setText(r.*member);
    // The snapshot is taken from the edits and not from r: an edit may hold less than the record,
    // such as a text cut to its maximum length, and that alone should not count as a change.
    company_ = shownCompany();
}

void TfrmSysSet::loadFloat()
{
    const TFloatSettings f = LoadFloatSettings(iniPath_);
    // A count beyond the entries is shown as the nearest one: "0.000000" counts 6 and shows 4. The
    // snapshot then also holds 4, so merely opening the page is no change.
    cbbPrice->setCurrentIndex(qBound(0, f.Price, 4));
    cbbCnt->setCurrentIndex(qBound(0, f.Count, 4));
    cbbMoney->setCurrentIndex(qBound(0, f.Money, 4));
    float_ = shownFloat();
}

void TfrmSysSet::loadParams()
{
    const TSysParams p = LoadSysParams(iniPath_, AppPath);
    for (auto it = switches.cbegin(); it != switches.cend(); ++it)
        it.value()->setChecked(p.ticked.value(it.key()));
    edtAutoDir->setText(p.AutoDir);
    edtAutoDir->setEnabled(switches.value(QStringLiteral("btnAutoBackup"))->isChecked());
    // The box is not editable, so a size without an entry is not taken over: with 30 in the file
    // it stays at its first entry, 8.
    cbbFontSize->setCurrentText(QString::number(p.FontSize));
    cbbIME->setCurrentText(p.IME);
    params_ = shownParams();
}

TCompanyRecord TfrmSysSet::shownCompany() const
{
    TCompanyRecord r;
    for (const auto& [field, member] : companyFields())
        r.*member = field->text();
    return r;
}

TFloatSettings TfrmSysSet::shownFloat() const
{
    return {cbbPrice->currentIndex(), cbbCnt->currentIndex(), cbbMoney->currentIndex()};
}

TSysParams TfrmSysSet::shownParams() const
{
    TSysParams p;
    for (auto it = switches.cbegin(); it != switches.cend(); ++it)
        p.ticked[it.key()] = it.value()->isChecked();
    p.AutoDir = edtAutoDir->text();
    bool ok = false;
    p.FontSize = cbbFontSize->currentText().trimmed().toInt(&ok);
    if (!ok)
        p.FontSize = 8;
    p.IME = cbbIME->currentText();
    return p;
}

// A page is loaded at its first showing; later visits find its snapshot set and keep what the
// operator has entered.
void TfrmSysSet::MainPageChange()
{
    QWidget* page = MainPage->currentWidget();
    if (page == tbCompany && !company_)
        loadCompany();
    else if (page == tbFloat && !float_)
        loadFloat();
    else if (page == tbSysSet && !params_)
        loadParams();
}

void TfrmSysSet::btnSaveClick()
{
    // The page shown is saved as the operator sees it; the others when
    // they were changed since they were loaded.
    QWidget* page = MainPage->currentWidget();
    // A page that was never opened has no snapshot, and its unfilled widgets must not overwrite
    // stored values. Example: the price places go from 2 to 3 and the operator returns to the
    // company page: company is true as the page shown, decimals is true because 3 differs from 2,
    // and params is false if its page was never opened.
    const bool company = page == tbCompany || (company_ && shownCompany() != *company_);
    const bool decimals = page == tbFloat || (float_ && shownFloat() != *float_);
    const bool params = page == tbSysSet || (params_ && shownParams() != *params_);
    if (company && edtName->text().trimmed().isEmpty()) {
        // Nothing has been stored yet at this point. The page is switched first, so the operator
        // sees the field that is about to take the focus.
        MainPage->setCurrentWidget(tbCompany);
        ShowWarning(QStringLiteral("企业名称不能为空，这里将作为所有报表的标题信息打印。"));
        edtName->setFocus();
        return;
    }
    const TCompanyRecord r = shownCompany();
    const TFloatSettings f = shownFloat();
    const TSysParams p = shownParams();
    TAdoConnection& con = dm->ADOCon;
    // Nothing is kept of a save that failed on the way: the company's
    // transaction ends with the block.
    const auto failed = [](const QString& why) { ShowError(QStringLiteral("保存失败，错误信息：") + why); };
    try {
        // Stays empty when the company is not being saved, so a change to the ini settings alone
        // opens no transaction here.
        std::optional<TTransaction> tx;
        if (company) {
            tx.emplace(con);
            SaveCompany(con, r);
        }
        // Placed before the commit: if writing the file raises an error, the company row is still
        // uncommitted and is dropped with tx.
        if (decimals || params)
            SaveSettings(iniPath_, decimals ? &f : nullptr, params ? &p : nullptr);
        if (company) {
            tx->Commit();
            // Comes after the commit, so the globals do not take on company data that the database
            // refused.
            ApplyCompany(r);
        }
        ShowInfo(QStringLiteral("参数已更改成功！"));
    } catch (const EDatabaseError& e) {
        failed(e.Message());
    } catch (const EFileWriteError& e) {
        failed(e.Message());
    }
    accept();
}

void TfrmSysSet::btnAutoBackupClick()
{
    const bool on = switches.value(QStringLiteral("btnAutoBackup"))->isChecked();
    edtAutoDir->setEnabled(on);
    // A blank folder is replaced by the default on a click in either direction, ticking or
    // unticking.
    if (edtAutoDir->text().trimmed().isEmpty())
        edtAutoDir->setText(AppPath + QStringLiteral("Backup"));
}

void TfrmSysSet::SpeedButton1Click()
{
    const QString chosen = ChooseFolder(this, edtAutoDir->text()).trimmed();
    if (!chosen.isEmpty())
        edtAutoDir->setText(chosen);
}

void TfrmSysSet::cbbIMEDropDown()
{
    const QStringList methods = InstalledInputMethods();
    // Clearing an editable box empties its text too, so the first method becomes the chosen one
    // when the list opens; with no methods the box is left blank.
    cbbIME->clear();
    cbbIME->addItems(methods);
    if (!methods.isEmpty())
        cbbIME->setCurrentIndex(0);
}
