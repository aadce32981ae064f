/*
 * Tells what kind of entry stands at a path without following a symbolic link, and opens a file
 * for reading so that the open cannot wait. On Unix this uses lstat() on the path and, for
 * opening, open() with O_NOFOLLOW and O_NONBLOCK followed by fstat() on the descriptor. Elsewhere,
 * QFileInfo tests come before QFile::open(). fileKindProblem() and refuseNonRegular() share
 * specialKind() and test for a link first, because specialKind() passes links over.
 */
#include "base/RegularFile.h"

#include "base/Error.h"
#include "base/FolderPaths.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace wf {

namespace {

QString notRegular(const QString &kind)
{
    return QStringLiteral("it is %1, not a regular file, and Wrenfold reads and writes only regular files").arg(kind);
}

#ifdef Q_OS_UNIX
// Reached only for modes that are neither regular files nor links; any kind not listed falls to "a
// special file".
QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISCHR(mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("a special file");
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
#endif

// What stands at `path` when it is neither a regular file nor a link ("a
// named pipe"); empty when it is one of those, or nothing is there.
QString specialKind(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat info;
    // Any failure of lstat, not only a missing entry, gives empty, as do a regular file and a
    // link; links are left to linkProblem().
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || S_ISREG(info.st_mode) || S_ISLNK(info.st_mode))
        return QString();
    return kindOf(info.st_mode);
#else
    const QFileInfo info(path);
    // The link test comes first because exists() and isFile() follow a link.
    if (info.isSymLink() || !info.exists() || info.isFile())
        return QString();
    // Without Unix file modes only a folder is named; every other kind is "a special file".
    return info.isDir() ? QStringLiteral("a folder") : QStringLiteral("a special file");
#endif
}

} // namespace

QString fileKindProblem(const QString &path)
{
    // The link test comes first because specialKind() answers empty for a link.
    if (QString link = linkProblem(path); !link.isEmpty())
        return link;
    const QString kind = specialKind(path);
    return kind.isEmpty() ? QString() : notRegular(kind);
}

void refuseNonRegular(const QString &path)
{
    // refuseLink() throws for a link, which specialKind() would pass over as empty.
    refuseLink(path);
    if (const QString kind = specialKind(path); !kind.isEmpty())
        throw Error(QStringLiteral("%1 is %2, not a regular file: Wrenfold reads and writes only regular files. Remove "
                                   "it, or put the file itself in its place")
                        .arg(QDir::toNativeSeparators(path), kind));
}

bool entryExists(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat info;
    // lstat succeeds for a link that leads nowhere, unlike a test that follows the link.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
#else
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
#endif
}

QString openRegularFile(QFile &file, const QString &path, QIODevice::OpenMode extra)
{
#ifdef Q_OS_UNIX
    // O_NONBLOCK keeps the open of a pipe with no writer from waiting, and O_NOFOLLOW refuses a
    // link as the last part of the path.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        // O_NOFOLLOW refuses a link in the file's place with ELOOP.
        if (error == ELOOP) {
            // ELOOP can also come from too many links among the folders of the path; linkProblem()
            // tells whether the entry itself is a link, and otherwise the system's words stand.
            if (QString link = linkProblem(path); !link.isEmpty())
                return link;
        }
        return systemError(error);
    }
    struct stat info;
    // The kind is read from the open descriptor, so it belongs to the file actually opened.
    if (::fstat(fd, &info) != 0) {
        const QString problem = systemError(errno);
        ::close(fd);
        return problem;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return notRegular(kindOf(info.st_mode));
    }
    // A regular file never makes a read wait; the flag goes, so that no
    // later read takes a short count for the end of a pipe's data.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // On success `file` owns the descriptor and closes it later; on failure it does not, so it is
    // closed here.
    if (!file.open(fd, QIODevice::ReadOnly | extra, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return file.errorString();
    }
    return QString();
#else
    // Without descriptor calls the kind is checked by path before the open, and QFile opens by
    // name.
    if (const QString problem = fileKindProblem(path); !problem.isEmpty())
        return problem;
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly | extra))
        return file.errorString();
    return QString();
#endif
}

} // namespace wf
