#pragma once
// The windows behind what code without widgets shows: the message box
// (TfrmMsgDialog) for ShowInfo … ShowQuestion, the busy box (TBusyBox) for
// TBusyStep, the toolkit's opener of files where the desktop's tools are
// missing. Installed once at start-up, by the program and by the tests'
// main, before anything can show a message.
void InstallWindowServices();
