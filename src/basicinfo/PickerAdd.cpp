/*
 * Lends an editor a list record set for one call, opening a closed one with WHERE 1=2 so that it
 * has its columns but no rows.
 */
#include "basicinfo/PickerAdd.h"

#include "core/Common.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "core/db/TRecordSet.h"

#include <QScopeGuard>

using namespace Qt::StringLiterals;

bool AddThroughListRecordSet(TRecordSet& list, const std::function<void()>& addRecord)
{
    const bool openedHere = !list.Active();
    try {
        if (openedHere)
            list.Open(dm->ADOCon, CutWhere(Tdm::SQLOf(list)) + u" WHERE 1=2"_s);
    } catch (const EDatabaseError& e) {
        ShowError(e.Message());
        return false;
    }
    // Runs even when addRecord throws; a set that was already open stays open.
    auto closeAgain = qScopeGuard([&] {
        if (openedHere)
            list.Close();
    });
    addRecord();
    return true;
}
