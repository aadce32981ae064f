#pragma once

#include "cli/CommandLine.h"

namespace wf {

// The commands of wrenfold-cli, in the order --help lists them: each one's
// name, arguments, options, whether it writes, its help and what it runs.
// Adding a command is adding its entry here.
const QList<CommandDeclaration> &commandDeclarations();

} // namespace wf
