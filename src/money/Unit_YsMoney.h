#pragma once
// The opening balance lists (tabbed pages): "应收账款期初管理" of the
// opening receivables and "应付账款期初管理" of the opening payables, the
// grid of Tdm::dsQryYsMoney / dsQryYfMoney and the opening balance editor
// for adding and changing. A balance that a receipt or payment line names
// can be neither changed nor deleted. No search bar, no printout.
#include "framework/UnitBaseBaseInfoNotLeftManager.h"
#include "money/OpeningBalances.h"

class TfrmInitMoneyList : public TfrmBaseBaseInfoNotLeftManager {
    Q_OBJECT
public:
    TfrmInitMoneyList(int billType, QWidget* parent);

    void AddRecord() override;
    void EditRecord() override;
    void DelRecord() override;
    void ViewRecord() override;
    void RefreshRecord(const QString& AWhere) override;

    const TOpeningKind& Kind() const { return kind_; }
    TRecordSet& RecordSet() const;

private:
    const TOpeningKind& kind_;
};

class TfrmYsMoney : public TfrmInitMoneyList {
    Q_OBJECT
public:
    explicit TfrmYsMoney(QWidget* parent = nullptr);
    ~TfrmYsMoney() override;

protected:
    void FormClose() override;
};

extern TfrmYsMoney* frmYsMoney;
