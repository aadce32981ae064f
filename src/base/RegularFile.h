#pragma once

#include <QFile>
#include <QString>

namespace wf {

// Wrenfold reads and writes regular files only. A named pipe, a device or a
// socket in the place of one of its files would make an open wait for ever
// (a pipe without a writer) or feed it endless bytes (/dev/zero); a folder
// there is no file at all. These look at the entry itself: a symbolic link
// is never followed (see FolderPaths.h), whatever it points to.
//
// The system-dependent side of Wrenfold's file handling lives here: POSIX
// calls on Unix, Qt's portable ones elsewhere.

// Why the entry at `path` is not a file Wrenfold reads or writes: "it is a
// symbolic link, and Wrenfold does not read or write through links", or "it
// is a named pipe, not a regular file, and Wrenfold reads and writes only
// regular files" (a folder, a character or block device, a socket alike).
// Empty when it is a regular file, or when nothing is there. For "Cannot
// write X: " + this.
QString fileKindProblem(const QString &path);

// Throws wf::Error naming `path` when fileKindProblem() has something
// against it: "<path> is a named pipe, not a regular file: ...".
void refuseNonRegular(const QString &path);

// Whether anything stands at `path`: a file, a folder, a special file, or a
// symbolic link, also one that leads nowhere (QFileInfo::exists() follows a
// link, and takes one that leads nowhere for nothing at all).
bool entryExists(const QString &path);

// Opens the regular file at `path` for reading into `file` (`extra` may add
// QIODevice::Unbuffered), so that nothing can make the open wait: the system
// opens it without waiting (non-blocking) and without following a link in
// the file's place, and the open file is looked at before a byte is read.
// Returns empty when `file` is open; otherwise why not, `file` closed: the
// system's reason ("No such file or directory", "Permission denied") or
// fileKindProblem()'s words. `file` has no name of its own then (it was
// opened from the system's handle): callers name the file by `path`.
QString openRegularFile(QFile &file, const QString &path, QIODevice::OpenMode extra = {});

} // namespace wf
