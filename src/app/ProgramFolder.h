#pragma once

#include <QString>

namespace wf {

// The folder that holds everything Wrenfold keeps: the folder of the program
// file, ending with a separator. Where that folder cannot be written (a
// program installed under /usr, say) the user's own data folder is used
// instead, so that Setups can always be saved. Needs a QCoreApplication.
QString defaultProgramFolder();

// `folder` with a separator at its end, unless it has one already.
QString withTrailingSeparator(const QString &folder);

} // namespace wf
