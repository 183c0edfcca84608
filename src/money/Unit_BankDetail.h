#pragma once
// The bank journal page "银行帐户收支明细" (a tabbed page): every reviewed
// movement of the accounts in the chosen period, one row per document,
// signed as it moves the account, its sum in the footer; "查询(&S)" narrows
// it to the chosen account, "刷新" shows all accounts again. Exported, never
// printed; no rights.
#include "framework/UnitBaseBaseInfoNotLeftManager.h"

#include <optional>

class QDateEdit;
class QLabel;
class QPushButton;
class TBankComboBox;

class TfrmBankDetail : public TfrmBaseBaseInfoNotLeftManager {
    Q_OBJECT
public:
    explicit TfrmBankDetail(QWidget* parent = nullptr);
    ~TfrmBankDetail() override;

    // All accounts ("刷新" and its popup item pass no condition).
    void RefreshRecord(const QString& AWhere) override;
    // The journal of the period, of one account (ZlBank.iID) or of all; a
    // failure shows its error box and leaves the grid empty.
    void ShowJournal(std::optional<int> bank);
    void PrintRecord() override {}

    QFrame* pnlQuery;
    QLabel* lbDate1;
    QDateEdit* dDate1;
    QLabel* lbDate2;
    QDateEdit* dDate2;
    QLabel* lbBank;
    TBankComboBox* cbbBank;
    QPushButton* btnSearch;
    void btnSearchClick();

protected:
    void FormClose() override;
};

extern TfrmBankDetail* frmBankDetail;
