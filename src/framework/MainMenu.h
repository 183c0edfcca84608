#pragma once
// The main menu as one table: every item with its object name (the key of
// the operator's rights rows, ZlUserModule.ModuleEnName), caption, shortcut,
// top menu and what it opens. The main window builds its menu bar from this
// table and nothing else.
//
// What an item opens is named, not linked: a page by its page class
// ("TfrmCKJH"), a dialog or command by the name it registers under
// (RegisterMenuCommand). An item whose target is not part of the program yet
// stays hidden and disabled; it appears as soon as its page or dialog
// registers itself, so no item looks as if it worked and opens nothing.
#include "ui/Dialogs.h"

#include <QString>
#include <functional>
#include <span>

class QWidget;

enum class TMenuKind {
    Top,       // one of the eight menus of the menu bar
    Page,      // a tabbed page through TfrmMain::ShowMPIForm
    Dialog,    // a modal dialog or a command registered by another unit
    Action,    // a command of the main window itself
    Separator, // a line between groups; no behaviour
};

struct TMenuItemDef {
    const char16_t* name;     // object name, the rights key; empty for a separator
    const char16_t* caption;  // shown as written: no accelerator keys
    const char16_t* shortcut; // QKeySequence portable text, empty for none
    const char16_t* parent;   // the top menu's name; empty for a top menu
    TMenuKind kind;
    const char16_t* target;   // page class, registered command, or the main window's action
    int arg = 0;              // the list type handed to a registered command (name lists)
    bool hidden = false;      // hidden by design: present, never made visible
    // A dialog whose showing fails: this plain message instead of the error.
    const char16_t* failText = nullptr;
};

// The whole menu in display order: each top menu followed by its items.
// The box shown for a menu item, or a home-page button, that the operator
// may not use.
inline const QString kNoRightText = QStringLiteral("对不起，您没有查看该应用的权限，请与管理员联系。");

std::span<const TMenuItemDef> MainMenuItems();
// The entry of an item by name (letter case ignored), or null.
const TMenuItemDef* FindMenuItem(const QString& name);

// The main window's own actions (TMenuKind::Action targets).
namespace MenuAction {
inline const QString NetConfig = QStringLiteral("NetConfig");   // 服务器连接设置
inline const QString CloseAll = QStringLiteral("CloseAll");     // 关闭打开的所有页面
inline const QString Restart = QStringLiteral("Restart");       // 重启软件
inline const QString Exit = QStringLiteral("Exit");             // 退出系统
inline const QString Manual = QStringLiteral("Manual");         // 操作手册
inline const QString ToServer = QStringLiteral("ToServer");     // 一键升级到网络版
inline const QString ToFile = QStringLiteral("ToFile");         // 一键转换为单机版
inline const QString Update = QStringLiteral("Update");         // 在线更新
} // namespace MenuAction

// --- registered targets -------------------------------------------------------

// Creates a tabbed page (a QWidget or a form derived from TfrmBase); the main
// window embeds it with the window flag Qt::Widget.
using TPageFactory = std::function<QWidget*()>;
// Runs a dialog or command chosen from the menu; `arg` is the item's arg.
using TMenuCommand = std::function<void(int arg)>;

// A page class registers its factory under its class name; a dialog under
// its class name ("TfrmSysSet"); the commands of other units (backup,
// restore, compaction) under the item's name ("mmBackup"). Registering again
// replaces; an empty function removes.
void RegisterPage(const QString& pageClass, TPageFactory create);
void RegisterMenuCommand(const QString& name, TMenuCommand run);
TPageFactory FindPage(const QString& pageClass);
TMenuCommand FindMenuCommand(const QString& name);

// The usual dialog item: create the dialog without owner, show it modally
// through ExecModal and free it.
template <class TDialog>
void RegisterDialogClass(const QString& name)
{
    RegisterMenuCommand(name, [](int) {
        TDialog dlg(nullptr);
        ExecModal(dlg);
    });
}

// In a page's .cpp: registers the page class under its own name at start.
//     JXC_REGISTER_PAGE(TfrmCKJH)
// The page's object file must be linked into the program (the program links
// the subsystem libraries whole).
#define JXC_REGISTER_PAGE(Class)                                                                \
    static const bool jxc_page_registered_##Class =                                             \
        (RegisterPage(QStringLiteral(#Class), [] { return static_cast<QWidget*>(new Class); }), true);
