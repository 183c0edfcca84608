// The system menu's dialogs that live in the core library, registered here
// because the program takes the page libraries, not the core, whole. (The
// server settings go through the data module's hook, set by the program's
// entry.)
#include "ui/Unit_SysSet.h"
#include "framework/MainMenu.h"

static const bool jxc_system_dialogs_registered = [] {
    RegisterDialogClass<TfrmSysSet>(QStringLiteral("TfrmSysSet"));
    return true;
}();
