#pragma once

#include "model/Error.h"

#include <QByteArrayView>
#include <QString>

namespace wf {

// Replaces the file at `path` with `bytes`, or leaves it as it was. The bytes
// go to a temporary file in the same folder, which takes the file's place by
// rename only once it is complete, so a failure never leaves a half-written
// file where a good one stood. On failure throws wf::Error with the system's
// description of what went wrong, and no temporary file is left behind.
void saveWholeFile(const QString &path, QByteArrayView bytes);

// Replaces the file at `path` with a copy of the file at `source`, in the
// same way: complete or not at all. The copy is made by the system where it
// can (without passing the bytes through the program), else a megabyte at a
// time, so a file of any size is copied without being held in memory. Throws
// wf::Error "Cannot read <source>: <reason>" or "Cannot write <path>:
// <reason>", with the system's description of what went wrong; the first as
// a SourceError, so that a caller can tell the two apart.
class SourceError : public Error
{
public:
    using Error::Error;
};
void copyWholeFile(const QString &source, const QString &path);

} // namespace wf
