#pragma once
// The fee item list "费用项目(名称)管理" (a tabbed page): the grid of
// Tdm::dsQryFeeClass and the fee editor for adding, changing and viewing.
// No search bar, no tree, no printout, no rights.
#include "framework/UnitBaseBaseInfoNotLeftManager.h"

class TfrmZlFeeClass : public TfrmBaseBaseInfoNotLeftManager {
    Q_OBJECT
public:
    explicit TfrmZlFeeClass(QWidget* parent = nullptr);
    ~TfrmZlFeeClass() override;

    void AddRecord() override;
    void EditRecord() override;
    void DelRecord() override;
    void ViewRecord() override;
    void RefreshRecord(const QString& AWhere) override;
    void PrintRecord() override {}

protected:
    void showEvent(QShowEvent* e) override;
    void FormClose() override;

private:
    bool hasRows() const;
    bool shown_ = false;
};

extern TfrmZlFeeClass* frmZlFeeClass;
