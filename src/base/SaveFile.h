#pragma once

#include "base/Error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QSaveFile>
#include <QString>

namespace wf {

// Replaces the file at `path` with `bytes`, or leaves it as it was. The bytes
// go to a temporary file in the same folder, which takes the file's place by
// rename only once it is complete, so a failure never leaves a half-written
// file where a good one stood. On failure throws wf::Error with the system's
// description of what went wrong, and no temporary file is left behind. A
// symbolic link, a folder or a special file in the file's place is left as
// it is, with fileKindProblem()'s words as the error (see RegularFile.h).
void saveWholeFile(const QString &path, QByteArrayView bytes);

// The same replacement, whole or not at all, without waiting until the disk
// holds the new file: the system is asked to begin writing it out, and the
// call returns. Only for a small file that is worth less than the wait: one
// that a system crash may take back to the version before, and whose older
// version errs on the safe side. (A sync waits for every write of the
// moment on the same disk; a server on this machine that has just received
// a large upload made it wait a quarter of a second.) Throws as
// saveWholeFile() does.
void saveWholeFileWithoutWaiting(const QString &path, QByteArrayView bytes);

// Waits until the disk holds the bytes written to the open `file`. Throws
// wf::Error with the system's reason.
void syncFileData(QFileDevice &file);

// A new file made in a folder without a name, so that a crash or a failure
// before it is whole leaves nothing behind, and named once it is. Only
// where the system can make such a file (Linux, on most file systems):
// elsewhere open() says so, and the caller writes another way.
class UnnamedFile
{
public:
    UnnamedFile() = default;
    // Closes the file; one never named is gone with it.
    ~UnnamedFile();
    UnnamedFile(const UnnamedFile &) = delete;
    UnnamedFile &operator=(const UnnamedFile &) = delete;

    // Makes the file in `folder`, open for writing (unbuffered: a write the
    // system refuses is seen when it happens). False, with nothing made,
    // where the system cannot make a file without a name; throws wf::Error
    // with the system's reason when it can but did not.
    bool open(const QString &folder);
    QFile &file() { return m_file; }
    // Waits until the disk holds the file's bytes. Throws wf::Error.
    void sync();
    // Gives the file the name `path` (not through a link), in place of a
    // file of that name, which stands until then: the file gets a name of
    // its own beside it first and is renamed over it. Throws wf::Error;
    // the file keeps no name then.
    void name(const QString &path);

private:
    QFile m_file;
};

// The same replacement written a piece at a time, for a file too large to
// be made in memory first: the pieces are gathered into writes of a
// megabyte, and the file takes the old one's place only at commit(). Throws
// wf::Error with the system's description from the constructor, write() or
// commit(); a file dropped without commit() leaves the old one as it was
// and no temporary file behind.
class StreamedSave
{
public:
    explicit StreamedSave(const QString &path);
    void write(QByteArrayView bytes);
    void commit();

private:
    void writeOut(QByteArrayView bytes);

    QSaveFile m_file;
    QByteArray m_buffer;
};

// Replaces the file at `path` with a copy of the file at `source`, in the
// same way: complete or not at all. The copy is made by the system where it
// can (without passing the bytes through the program), else a megabyte at a
// time, so a file of any size is copied without being held in memory. Each
// must be a regular file, never reached through a link (see RegularFile.h).
// Throws a CopyError "Cannot read <source>: <reason>" or "Cannot write
// <path>: <reason>", with the system's description of what went wrong; the
// first as a SourceError, so that a caller can tell the two apart.
class CopyError : public Error
{
public:
    CopyError(const QString &message, const QString &reason) : Error(message), m_reason(reason) {}
    // The system's description alone.
    const QString &reason() const noexcept { return m_reason; }

private:
    QString m_reason;
};
class SourceError : public CopyError
{
public:
    using CopyError::CopyError;
};
void copyWholeFile(const QString &source, const QString &path);

} // namespace wf
