#pragma once
// The add buttons of the pickers: the editors of basic information store
// through their list page's record set, so a picker whose list page is
// closed opens that set empty for the editor and closes it again after.
#include <functional>

class TRecordSet;

// Runs `addRecord` (the editor's AddRecord) with `list` open. When the set
// cannot be opened the database's message is shown and false comes back;
// nothing is run then.
bool AddThroughListRecordSet(TRecordSet& list, const std::function<void()>& addRecord);
