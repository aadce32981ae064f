#include "app/ProgramVersion.h"

// The project's version comes from the build (CMakeLists.txt), for this
// file alone, so that a new version recompiles nothing else.
#ifndef WF_VERSION
#error "WF_VERSION must give the project's version"
#endif

namespace wf {

QString programVersion()
{
    return QStringLiteral(WF_VERSION);
}

} // namespace wf
