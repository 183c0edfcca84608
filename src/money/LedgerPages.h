#pragma once
// The receivable and payable ledgers and statements as report pages: one
// class each with the side as data; TfrmYsSum / TfrmYfSum and
// TfrmYsGetCount / TfrmYfPayCount only name the side. The queries are in
// money/Ledgers.h. No page checks operator rights.
#include "framework/UnitBaseQueryLeftManagerForm.h"
#include "money/Ledgers.h"

class QCheckBox;
class QComboBox;
class TGridChart;

// What the ledger and the statement share: the side, the data module's
// record set they fill, the "结算状态" row, the first reading and a refresh
// that a second 统计 does not start again.
class TfrmLedgerPage : public TfrmBaseQueryLeftManager {
    Q_OBJECT
public:
    QCheckBox* btnState; // "结算状态"
    QComboBox* cbbState; // "统计全部", "统计未结算", "统计已结算"

protected:
    TfrmLedgerPage(TLedgerSide side, TRecordSet& rows, QWidget* parent);
    // The "结算状态" row of the filter panel.
    void AddStateRow();
    TSettledFilter StateFilter() const;
    // The page as it opens: the current month read and the stored layout
    // restored; a failure in the error box.
    void OpenFirst();
    // One refresh of the rows (`open`, in RunRefresh with `errorText`);
    // nothing while one runs.
    void RefreshOnce(const QString& errorText, const std::function<void()>& open);

    TLedgerSide side_;
    TRecordSet& rows_;

private:
    // The refresh lets the window messages through while it reads.
    bool refreshing_ = false;
};

// Per partner, the five sums of the period's reviewed documents; the
// "结算状态" box and combo narrow it; the chart of the open amounts under
// the grid. No document view.
class TfrmLedger : public TfrmLedgerPage {
    Q_OBJECT
public:
    TfrmLedger(TLedgerSide side, QWidget* parent);

    void RefreshRecord() override;
    void PrintRecord() override;

protected:
    TGridChart* chart_ = nullptr;
};

// One row per reviewed document and opening balance of the period; the
// partner, handler and settlement filters; "查看" opens the document by its
// number's prefix.
class TfrmStatement : public TfrmLedgerPage {
    Q_OBJECT
public:
    TfrmStatement(TLedgerSide side, QWidget* parent);

    TReportFilterRow* unitRow; // btnUnit "往来单位" / cbbUnit
    TReportFilterRow* manRow;  // btnMan "经手人" / cbbMan

    void ViewRecord() override;
    void RefreshRecord() override;
    void PrintRecord() override;
};

class TfrmYsSum : public TfrmLedger {
    Q_OBJECT
public:
    explicit TfrmYsSum(QWidget* parent = nullptr);
    ~TfrmYsSum() override;
};

class TfrmYfSum : public TfrmLedger {
    Q_OBJECT
public:
    explicit TfrmYfSum(QWidget* parent = nullptr);
    ~TfrmYfSum() override;
};

class TfrmYsGetCount : public TfrmStatement {
    Q_OBJECT
public:
    explicit TfrmYsGetCount(QWidget* parent = nullptr);
    ~TfrmYsGetCount() override;
};

class TfrmYfPayCount : public TfrmStatement {
    Q_OBJECT
public:
    explicit TfrmYfPayCount(QWidget* parent = nullptr);
    ~TfrmYfPayCount() override;
};

extern TfrmYsSum* frmYsSum;
extern TfrmYfSum* frmYfSum;
extern TfrmYsGetCount* frmYsGetCount;
extern TfrmYfPayCount* frmYfPayCount;
