/*
 * Holds the shared pointer to the main window, null at start.
 */
#include "ui/MainWindow.h"

QWidget* frmMain = nullptr;
