#pragma once
// "系统设置": the own company's record (ZlCompany), the display formats of
// [FloatSet] and the switches of [SysSet]. One 保存 stores every page that
// was changed (and the page shown) together. What is saved is copied into
// the run-time state at once, so forms opened afterwards apply it.
#include "ui/UnitBaseForm.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <span>
#include <utility>

class TAdoConnection;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;

// "0." followed by n zeros.
QString GetDecimalFormat(int n);
// The characters after the first "." of a format; the whole length when it
// has none.
int GetDecimalCount(const QString& format);

// --- the company page ---------------------------------------------------------

struct TCompanyRecord {
    QString CompanyName, CompanyAddr, CompanyMan, CompanyPhone, CompanyFax, CompanyEMail, CompanyYB,
        CompanyUrl, CompanyNote;
    bool operator==(const TCompanyRecord&) const = default;
};
// The first row of ZlCompany, each text trimmed; empty texts when the table
// is empty.
TCompanyRecord LoadCompany(TAdoConnection& con);
// Stores the texts, trimmed, in the first row (a row is added when the table
// is empty); raises EDatabaseError. Does not touch the run-time copies.
void SaveCompany(TAdoConnection& con, const TCompanyRecord& r);
// The run-time copies of the company record (gCompanyName ...).
void ApplyCompany(const TCompanyRecord& r);

// --- the decimal page ---------------------------------------------------------

struct TFloatSettings {
    int Price = 2, Count = 0, Money = 2; // places after the point, 0..4
    bool operator==(const TFloatSettings&) const = default;
};
// The places of the stored formats (read defaults "0.00", "0.", "0.00").
TFloatSettings LoadFloatSettings(const QString& iniPath);
// Writes the three formats in one write and sets gPriceSet, gCountSet and
// gMoneySet.
void SaveFloatSettings(const QString& iniPath, const TFloatSettings& f);

// --- the parameter page -------------------------------------------------------

// A check box of the parameter page, in display order.
struct TSysSwitch {
    const char* control;
    const char16_t* caption;
    const char* key;
    int readDefault;
    int* runTime;       // the copy set on saving; null when none
    bool hidden = false;
    bool inverted = false; // ticked is stored as 0 (SysTip)
};
std::span<const TSysSwitch> SysSwitches();

struct TSysParams {
    QHash<QString, bool> ticked; // by control name
    QString AutoDir;
    int FontSize = 8;
    QString IME;
    bool operator==(const TSysParams&) const = default;
};
// Reads every key with its read default (AutoDir: appPath + "Backup").
TSysParams LoadSysParams(const QString& iniPath, const QString& appPath);
// Writes the keys in their fixed order in one write, then sets the run-time
// copies (gIME and gAutoDir trimmed). The font size must be 8..22 or it is
// stored as 8.
void SaveSysParams(const QString& iniPath, const TSysParams& p);

// The formats and the parameters given (either may be null) in one write of
// the file, then their run-time copies; raises EFileWriteError, the
// run-time copies then unchanged.
void SaveSettings(const QString& iniPath, const TFloatSettings* f, const TSysParams* p);

// --- the dialog ---------------------------------------------------------------

class TfrmSysSet : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmSysSet(QWidget* parent = nullptr);

    // Loads the page shown the first time it is shown; what was typed on a
    // page stays while others are shown.
    void MainPageChange();
    // Saves the page shown and every other page changed since it was
    // loaded, in one step: the company record in a transaction that commits
    // only once the file took the formats and parameters; then closes. A
    // missing company name saves nothing and keeps the dialog open on the
    // company page; a failure saves nothing, says why and closes.
    void btnSaveClick();
    void btnAutoBackupClick();
    void SpeedButton1Click();
    void cbbIMEDropDown();

    QTabWidget* MainPage;
    QWidget* tbCompany;
    QWidget* tbFloat;
    QWidget* tbSysSet;
    QLineEdit *edtName, *edtAddr, *edtMan, *edtPhone, *edtFax, *edtEmail, *edtYB, *edtURL, *edtNote;
    QComboBox *cbbPrice, *cbbCnt, *cbbMoney;
    QHash<QString, QCheckBox*> switches; // by control name (btnOutTip ...)
    QLineEdit* edtAutoDir;
    QToolButton* SpeedButton1;
    QComboBox* cbbFontSize;
    QComboBox* cbbIME;
    QPushButton* btnSave;
    QPushButton* btnClose;

    // The folder chooser; tests replace it. Returns the folder or "".
    static std::function<QString(QWidget*, const QString&)> ChooseFolder;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadCompany();
    void loadFloat();
    void loadParams();
    // The company page's fields and the record's texts they show.
    QList<std::pair<QLineEdit*, QString TCompanyRecord::*>> companyFields() const;
    // What the pages show now.
    TCompanyRecord shownCompany() const;
    TFloatSettings shownFloat() const;
    TSysParams shownParams() const;
    QString iniPath_;
    // What each page loaded; unset until the page was first shown.
    std::optional<TCompanyRecord> company_;
    std::optional<TFloatSettings> float_;
    std::optional<TSysParams> params_;
};
