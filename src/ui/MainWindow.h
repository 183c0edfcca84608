#pragma once
// The program's main window while it is up (TfrmMain sets it when created
// and clears it when destroyed), else null. The message and busy boxes, the
// dimming layer and the dialogs centre on it and take it as their owner.
class QWidget;

extern QWidget* frmMain;
