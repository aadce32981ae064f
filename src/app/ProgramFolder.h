#pragma once

#include <QString>

namespace wf {

// The folder that holds everything Wrenfold keeps. A program that stands
// beside the portable marker file (WF_PORTABLE_MARKER, "Wrenfold.portable":
// the build puts one beside the programs it builds, and the demo beside its
// copy) keeps its files in its own folder, ending with a separator. Every
// other program, an installed one above all (/usr/bin/wrenfold, or a copy of
// a prefix without its documentation), keeps them in the user's own data
// folder, as does a portable one whose folder cannot be written: no user's
// files end up among the installed ones, and Setups can always be saved.
// Needs a QCoreApplication.
QString defaultProgramFolder();

// The choice defaultProgramFolder() makes for the program file in
// `programDir`, with `dataDir` the user's data folder: `programDir` when it
// holds the portable marker (a file, not a symbolic link) and can be
// written, else `dataDir`. Both with a separator at the end; creates neither.
QString programFolderFor(const QString &programDir, const QString &dataDir);

// `folder` with a separator at its end, unless it has one already.
QString withTrailingSeparator(const QString &folder);

} // namespace wf
