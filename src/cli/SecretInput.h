#pragma once

#include <QString>

#include <optional>

namespace wf {

// Reads one line from standard input, for a secret (the FTP password): on a
// terminal `prompt` is written to standard error first and what is typed
// is not shown; from a pipe or a file the first line is taken as it is.
// The line break is left out. Nothing when standard input ends before a
// line begins.
std::optional<QString> readSecretLine(const QString &prompt);

} // namespace wf
