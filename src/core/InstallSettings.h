#pragma once
// Defaults of the installation that hold secrets: the password a new account
// set gets when none is typed, and the server password the server settings
// show while SysSet.ini has none. They are not part of the program: the
// program folder's Install.ini holds them (section [Install], values in the
// stored form of core/Secrets.h), and the copy shipped with the program
// gives the first values when the folder has no file or the file lacks a
// key.
#include <QString>

inline const QString kInstallFileName = QStringLiteral("Install.ini");

// appPath + "Install.ini" (appPath with or without its final "/").
QString InstallFilePath(const QString& appPath);

// Writes the shipped Install.ini into the program folder unless it has one.
void StageInstallSettings(const QString& appPath);

// An empty appPath reads the shipped values only.
QString DefaultAccountSetPassword(const QString& appPath);
QString DefaultServerPassword(const QString& appPath);
