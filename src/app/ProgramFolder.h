#pragma once

#include <QString>

namespace wf {

// The folder that holds everything Wrenfold keeps: the folder of the program
// file, ending with a separator, while Wrenfold runs from where it was built
// or copied to. An installed program (/usr/bin/wrenfold, say) keeps its files
// in the user's own data folder instead, as does a program whose folder
// cannot be written, so that Setups can always be saved and no user's files
// end up among the installed ones. Needs a QCoreApplication.
QString defaultProgramFolder();

// The choice defaultProgramFolder() makes for the program file in
// `programDir`, with `dataDir` the user's data folder: `programDir` when it
// can be written and is not an installation (isInstalledProgram), else
// `dataDir`. Both with a separator at the end; creates neither.
QString programFolderFor(const QString &programDir, const QString &dataDir);

// `folder` with a separator at its end, unless it has one already.
QString withTrailingSeparator(const QString &folder);

} // namespace wf
