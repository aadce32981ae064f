#pragma once

#include <QString>

namespace wf {

// The version of this build, as the project and its Debian package name it
// ("1.1.0"; the package adds its own revision after a hyphen). Both programs
// answer --version with it, and the about box shows it.
QString programVersion();

} // namespace wf
