#pragma once
// What the data module's rights and stored grid layouts do to windows. The
// rights are read by the module's GUI-free side (Tdm::MenuRights,
// Tdm::RefusedControls); here they reach the menus and the controls. The
// object names the rights rows and the layout files key on are the widgets'
// own (menu items "mmCKJH" …, grids "DBGrid" …).
#include "ui/DataGrid.h"

#include <QSet>
#include <QString>

class QMenuBar;
class QWidget;
class Tdm;

// Enables (CanPop 1) or disables (any other value) the items directly under
// each top-level menu of the main window's menu bar that have a main-menu
// rights row (IfForm 1) of CurUserCode, the name compared without regard to
// letter case. Top menus, deeper items and items without a row keep their
// state. When the rights cannot be read every governed item is disabled and
// the database's error is raised.
void MenuPop(Tdm& dm, QWidget* AMainWindow);
void MenuPop(Tdm& dm, QMenuBar* AMenuBar);
// Disables every widget of the form whose object name equals exactly
// (letter case counts) the trimmed name of a rights row of CurUserCode
// with CanPop 0 under the operator's row named AParentName. Enables
// nothing; actions (menu items) and menus are left alone. When the
// rights cannot be read, every control the rights template places under
// AParentName is disabled and EDatabaseError is raised, saying so.
// Returns the trimmed names of the refused rows.
QSet<QString> ModuleIfTrue(Tdm& dm, const QString& AParentName, QWidget* Frm);

// Grid layouts and footers (ui/UnitDmGrid.cpp).
// Layout file AppPath + "GridDB/" + AFileName + ".db", section "DBGridParams".
void GetDBGridCol(const QString& AFileName, DataGrid* AGrid);
void SaveDBGridCol(const QString& AFileName, DataGrid* AGrid);
// Shows the footer: "合计" under the first column shown and the footer kind
// under each column whose title is one of the comma-separated names.
void DBGridEhSum(DataGrid* gdGrid, const QString& AstrFieldNameList, TFooterValueType FvtType);
