#pragma once
// Where the program keeps its files (AppPath): data/ with the account sets
// and their list, SysSet.ini, GridDB/, Backup/, Reports/ and Excel/.
//
// The one rule, decided from the folder of the executable:
//   1. the folder holds its own data/ (a build folder such as build/app, or
//      a copy of one): that folder itself;
//   2. otherwise, when ../share/jxc beside it holds the installed templates
//      (an installed program, /usr/bin/jxc with /usr/share/jxc): the user's
//      own folder $XDG_DATA_HOME/jxc, by default ~/.local/share/jxc, filled
//      from those templates;
//   3. otherwise the executable's folder, as in 1.
#include <QString>

struct TProgramFolderChoice {
    QString folder;    // the program folder, ending in "/"
    QString templates; // the installed templates to fill it from; empty in cases 1 and 3
};

// The rule above. `xdgDataHome` and `home` are the values of XDG_DATA_HOME
// and HOME; an empty or relative XDG_DATA_HOME counts as unset.
TProgramFolderChoice ChooseProgramFolder(const QString& exeDir, const QString& xdgDataHome, const QString& home);

// The rule for this process: its executable's folder and environment.
TProgramFolderChoice ChooseOwnProgramFolder();

// The name of the record, in the program folder, of the templates last
// installed there: one line "<sha256 in hex>  <path below the folder>" each,
// as sha256sum writes them.
inline const QString kTemplateRecordName = QStringLiteral(".templates.sha256");

// Fills `folder` from `templates` and makes its folders (data, Reports,
// Excel, GridDB, Backup); a folder made new is open to its owner only. Says
// nothing; raises EFileWriteError with the
// file that could not be written.
//   - The account sets, their list and Install.ini are copied only when the
//     folder lacks them; they are never replaced.
//   - The refreshable templates (Reports/, Excel/, data/qvSale.MDB) are
//     copied when missing and replaced by a newer installed one only while
//     the user's copy is still the one installed last (its checksum in the
//     record); a copy the user has changed, or one that was there before
//     any was installed, stays as it is.
//   - SysSet.ini is the program's own (written at the first start) and is
//     not part of the templates.
void PrepareProgramFolder(const QString& templates, const QString& folder);

// The manual (in place of the program folder's "Help.chm"): the first of
// `appPath`/manual/, <exeDir>/../manual/ (a build folder: build/app beside
// build/manual) and <exeDir>/../share/jxc/manual/ (an installed program)
// that holds its contents page index.html; that page's path, or
// `appPath`/manual/index.html when none does.
QString ManualIndexFile(const QString& appPath, const QString& exeDir);
// The same for this process's executable.
QString OwnManualIndexFile(const QString& appPath);
// The installed manual is read where it is installed and never copied into
// a user's program folder.
inline const QString kManualFolderName = QStringLiteral("manual");
