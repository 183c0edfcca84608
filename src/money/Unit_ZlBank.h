#pragma once
// The bank account list "银行帐户资料管理" (a tabbed page): the grid of
// Tdm::dsQryBank and the account editor for adding, changing and viewing.
// An account that documents name cannot be deleted. No search bar, no
// tree, no printout, no rights.
#include "framework/UnitBaseBaseInfoNotLeftManager.h"

class TfrmZlBank : public TfrmBaseBaseInfoNotLeftManager {
    Q_OBJECT
public:
    explicit TfrmZlBank(QWidget* parent = nullptr);
    ~TfrmZlBank() override;

    void AddRecord() override;
    void EditRecord() override;
    void DelRecord() override;
    void ViewRecord() override;
    void RefreshRecord(const QString& AWhere) override;
    void PrintRecord() override {}

protected:
    void FormClose() override;

private:
    bool hasRow() const;
};

extern TfrmZlBank* frmZlBank;
