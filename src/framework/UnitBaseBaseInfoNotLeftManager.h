#pragma once
// The list page of basic information without a search bar (bank accounts,
// fee items, the opening-balance, advance and bank views): the list base as
// it is.
#include "framework/UnitBaseBaseInfoManagerForm.h"

class TfrmBaseBaseInfoNotLeftManager : public TfrmBaseBaseInfoManager {
    Q_OBJECT
public:
    using TfrmBaseBaseInfoManager::TfrmBaseBaseInfoManager;
};
