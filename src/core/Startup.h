#pragma once
// The program entry: display formats, the start switches, the account set,
// the data module, then the login and the main window.
int RunProgram(int argc, char** argv);
