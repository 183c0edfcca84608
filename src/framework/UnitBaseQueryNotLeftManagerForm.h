#pragma once
// The report page without the period panel (the stock view): the report
// page as it is, with nothing of its own.
#include "framework/UnitBaseQueryManagerForm.h"

class TfrmBaseQueryNotLeftManager : public TfrmBaseQueryManager {
    Q_OBJECT
public:
    using TfrmBaseQueryManager::TfrmBaseQueryManager;
};
