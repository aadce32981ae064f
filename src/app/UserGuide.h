#pragma once

#include "base/UserPrompts.h"

#include <QString>
#include <QStringList>

namespace wf {

// The user guide is one HTML file. In the build tree it stands beside the
// program; installed, it stands in the program's data folder of the
// installation (share/wrenfold beside the program's bin folder), which a
// system keeps also when it leaves out documentation (share/doc/wrenfold
// only links to it there). `programDir` is the folder of the program file.

// Where the guide is looked for, in order: beside the program, then the
// installation's share/wrenfold. Clean absolute paths when `programDir` is
// absolute.
QStringList userGuidePlaces(const QString &programDir);

// Help: opens the first guide found in userGuidePlaces() with the system's
// handler for HTML files. When there is none, or no handler took it, says so
// in an error box that names the file or the places looked in.
void openUserGuide(UserPrompts &prompts, const QString &programDir);

} // namespace wf
