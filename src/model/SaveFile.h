#pragma once

#include <QByteArrayView>
#include <QString>

namespace wf {

// Replaces the file at `path` with `bytes`, or leaves it as it was. The bytes
// go to a temporary file in the same folder, which takes the file's place by
// rename only once it is complete, so a failure never leaves a half-written
// file where a good one stood. On failure throws wf::Error with the system's
// description of what went wrong, and no temporary file is left behind.
void saveWholeFile(const QString &path, QByteArrayView bytes);

} // namespace wf
