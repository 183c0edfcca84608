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

// Per partner, the five sums of the period's reviewed documents; the
// "结算状态" box and combo narrow it; the chart of the open amounts under
// the grid. No document view.
class TfrmLedger : public TfrmBaseQueryLeftManager {
    Q_OBJECT
public:
    TfrmLedger(TLedgerSide side, QWidget* parent);

    QCheckBox* btnState; // "结算状态"
    QComboBox* cbbState; // "统计全部", "统计未结算", "统计已结算"

    void RefreshRecord() override;
    void PrintRecord() override;

protected:
    TLedgerSide side_;
    TRecordSet& rows_;
    TGridChart* chart_ = nullptr;
    // The refresh lets the window messages through while it reads: a
    // second 统计 meanwhile starts nothing.
    bool refreshing_ = false;
};

// One row per reviewed document and opening balance of the period; the
// partner, handler and settlement filters; "查看" opens the document by its
// number's prefix.
class TfrmStatement : public TfrmBaseQueryLeftManager {
    Q_OBJECT
public:
    TfrmStatement(TLedgerSide side, QWidget* parent);

    TReportFilterRow* unitRow; // btnUnit "往来单位" / cbbUnit
    TReportFilterRow* manRow;  // btnMan "经手人" / cbbMan
    QCheckBox* btnState;       // "结算状态"
    QComboBox* cbbState;

    void ViewRecord() override;
    void RefreshRecord() override;
    void PrintRecord() override;

protected:
    TLedgerSide side_;
    TRecordSet& rows_;
    bool refreshing_ = false;  // as the ledger's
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
